// libDVPalm.so: the handheld export's entry point (core/CompanionLibs.h).
#include "core/CompanionLibs.h"
#include "palm/PalmMain.h"
#include "platform/shell/QtServices.h"

#include <type_traits>

extern "C" void ShowPalmExportDLG(const char *dbPath, const char *params)
{
    dv::companion::RunLibraryEntry([dbPath, params] {
        dv::shell::ensureQtServices();
        // A null dbPath or params is read as an empty string. The function's return value of 0
        // does not depend on how the export ended.
        TExPalmForm form(QString::fromUtf8(dbPath ? dbPath : ""),
                         QString::fromUtf8(params ? params : ""));
        form.exec();
        return 0;
    });
}

// The build fails if this signature ever differs from the declared type ShowPalmExportDLGFn.
static_assert(std::is_same_v<decltype(&ShowPalmExportDLG), ShowPalmExportDLGFn>);
