// The print library's entry points. Each runs its body inside RunLibraryEntry, so that no
// error crosses into the host program.
#include "core/CompanionLibs.h"
#include "export/ExportMain.h"

#include <QString>

#include <type_traits>

#include <dlfcn.h>

namespace
{

// The file this library was loaded from; its version is recorded when the assistant opens.
QString OwnFile()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&OwnFile), &info) && info.dli_fname)
        return QString::fromLocal8Bit(info.dli_fname);
    return {};
}

} // namespace

extern "C" void ShowExportDLL(const TExDLLPara *para)
{
    dv::companion::RunLibraryEntry([para] {
        if (para)
            dv::exportlib::ShowExportDialog(*para, OwnFile());
        return 0;
    });
}

extern "C" void ShowExcelExportDLG(const TExDLLPara *para, uint8_t version)
{
    dv::companion::RunLibraryEntry([para, version] {
        if (para)
            dv::exportlib::ShowExcelExportDialog(*para, version);
        return 0;
    });
}

// The entry points have the types the host looks them up as.
static_assert(std::is_same_v<decltype(&ShowExportDLL), ShowExportDLLFn>);
static_assert(std::is_same_v<decltype(&ShowExcelExportDLG), ShowExcelExportDLGFn>);
