// libDVSetup.so: the settings dialog, called by the main program's settings command.
#include "core/CompanionLibs.h"
#include "platform/shell/QtServices.h"
#include "setup/DVSetupMain.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int32_t ShowKonfigDLL()
{
    return dv::companion::RunLibraryEntry([] {
        dv::shell::ensureQtServices();
        return dv::setup::ShowKonfig(dv::companion::ProgramFolder()) ? 1 : 0;
    });
}

static_assert(std::is_same_v<decltype(&ShowKonfigDLL), ShowKonfigDLLFn>);
