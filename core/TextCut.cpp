#include "core/TextCut.h"

#include "core/DVLNGClass.h"
#include "core/TextFormat.h"
#include "platform/shell/Services.h"

void TellTextCut(const QString &fieldCaption, const QString &stored)
{
    const QString text =
        fieldCaption.isEmpty()
            ? FormatText(LangText(40956, "Der Text passt nicht unverändert in das Feld und wird "
                                         "als \"%s\" gespeichert."),
                         stored)
            : FormatText(LangText(90231, "Der Text passt nicht unverändert in das Feld \"%s\" "
                                         "und wird als \"%s\" gespeichert."),
                         fieldCaption, stored);
    dv::shell::messageDlg(text, dv::shell::MsgIcon::Information, dv::shell::kOk);
}
