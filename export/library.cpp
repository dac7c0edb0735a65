// The print library's entry points. Each runs its body inside RunLibraryEntry, so that no
// error crosses into the host program.
#include "core/CompanionLibs.h"
#include "export/ExportMain.h"
#include "platform/shell/QtServices.h"

#include <type_traits>

extern "C" void ShowExportDLL(const TExDLLPara *para)
{
    dv::companion::RunLibraryEntry([para] {
        dv::shell::ensureQtServices();
        if (para)
            dv::exportlib::ShowExportDialog(*para);
        return 0;
    });
}

extern "C" void ShowExcelExportDLG(const TExDLLPara *para, uint8_t version)
{
    dv::companion::RunLibraryEntry([para, version] {
        dv::shell::ensureQtServices();
        if (para)
            dv::exportlib::ShowExcelExportDialog(*para, version);
        return 0;
    });
}

// The entry points have the types the host looks them up as.
static_assert(std::is_same_v<decltype(&ShowExportDLL), ShowExportDLLFn>);
static_assert(std::is_same_v<decltype(&ShowExcelExportDLG), ShowExcelExportDLGFn>);
