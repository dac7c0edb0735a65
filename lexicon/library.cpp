// libDVAbc.so: the wine lexicon's entry point (core/CompanionLibs.h).
#include "core/CompanionLibs.h"
#include "lexicon/ABCMain.h"
#include "platform/shell/QtServices.h"

#include <type_traits>

extern "C" void ShowAbcDLL(const TABDLLPara *para)
{
    dv::companion::RunLibraryEntry([para] {
        dv::shell::ensureQtServices();
        // The record is the caller's: the library keeps a copy.
        TABDLLPara copy{};
        if (para)
            copy = *para;
        TABCForm form(ParaText(copy.DbDir));
        if (form.DatabaseReady())
            form.exec();
        return 0;
    });
}

static_assert(std::is_same_v<decltype(&ShowAbcDLL), ShowAbcDLLFn>);
