// The set of shell services in use. The program installs the Qt implementations at start
// (installQtServices, QtServices.h); tests install scripted ones (ScriptedServices.h). Nothing
// is installed by itself: calling a service before anything was installed throws
// std::logic_error, so that a test can never end up waiting on a real dialog. The interfaces
// need no widgets: the layers below the windows use them.
//
// A companion library links its own copy of this layer: its entry points install the Qt
// services (ensureQtServices) when none are installed.
#pragma once

#include "platform/shell/Dialogs.h"
#include "platform/shell/Prompter.h"
#include "platform/shell/System.h"

#include <memory>

namespace dv::shell
{

struct Services {
    std::shared_ptr<Prompter> prompter;
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<PrintDialogs> printDialogs;
    std::shared_ptr<Opener> opener;
    std::shared_ptr<ProcessStarter> processes;
    std::shared_ptr<LibraryLoader> libraries;
    std::shared_ptr<HelpService> help;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<SoundPlayer> sounds;
};

// Replaces the installed set and returns the one it replaced.
Services installServices(Services services);
bool servicesInstalled();
const Services &services();

// Accessors of the installed services; each throws std::logic_error when none is installed.
Prompter &prompter();
FileDialogs &fileDialogs();
PrintDialogs &printDialogs();
Opener &opener();
ProcessStarter &processes();
LibraryLoader &libraries();
HelpService &help();
// (not clock(): that name belongs to <ctime>)
Clock &clockService();
SoundPlayer &sounds();

// Installs a set for the lifetime of the object and puts the previous one back afterwards.
class ServicesScope
{
public:
    explicit ServicesScope(Services services) : m_previous(installServices(std::move(services))) {}
    ~ServicesScope() { installServices(std::move(m_previous)); }
    ServicesScope(const ServicesScope &) = delete;
    ServicesScope &operator=(const ServicesScope &) = delete;

private:
    Services m_previous;
};

} // namespace dv::shell
