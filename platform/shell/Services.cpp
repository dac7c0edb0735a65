/*
 * Keeps one installed Services set in a function-local static and swaps it in and out under a
 * mutex. Each accessor hands out its service by reference and throws std::logic_error when that
 * pointer is empty.
 */
#include "platform/shell/Services.h"

#include <QMutex>

#include <stdexcept>

namespace dv::shell
{

namespace
{
QMutex &mutex()
{
    static QMutex m;
    return m;
}
Services &current()
{
    static Services s;
    return s;
}

// Turns an empty pointer into a std::logic_error that names the service, so a call made before
// installation fails at once instead of dereferencing null.
template <typename T> T &get(const std::shared_ptr<T> &p, const char *what)
{
    if (!p)
        throw std::logic_error(std::string("shell service not installed: ") + what);
    return *p;
}
} // namespace

Services installServices(Services services)
{
    QMutexLocker lock(&mutex());
    // After the swap the parameter holds the previous set, which is returned so that ServicesScope
    // can put it back.
    std::swap(current(), services);
    return services;
}

bool servicesInstalled()
{
    QMutexLocker lock(&mutex());
    // Only the prompter is tested, so a set with a prompter counts as installed even when its
    // other pointers are empty.
    return current().prompter != nullptr;
}

const Services &services()
{
    return current();
}

Prompter &prompter()
{
    return get(current().prompter, "prompter");
}
FileDialogs &fileDialogs()
{
    return get(current().fileDialogs, "file dialogs");
}
PrintDialogs &printDialogs()
{
    return get(current().printDialogs, "print dialogs");
}
Opener &opener()
{
    return get(current().opener, "opener");
}
ProcessStarter &processes()
{
    return get(current().processes, "process starter");
}
LibraryLoader &libraries()
{
    return get(current().libraries, "library loader");
}
HelpService &help()
{
    return get(current().help, "help");
}
Clock &clockService()
{
    return get(current().clock, "clock");
}
SoundPlayer &sounds()
{
    return get(current().sounds, "sounds");
}

} // namespace dv::shell
