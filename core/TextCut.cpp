/*
 * Tells the user, in an information box with an OK button, that a text was stored cut and in what
 * form. Both entry points hand the shared Tell a lookup that turns a text number and German
 * default into wording: one uses the program's LangText, the other a caller's TDVLanguage.
 */
#include "core/TextCut.h"

#include "core/DVLNGClass.h"
#include "core/TextFormat.h"
#include "platform/shell/Services.h"

#include <functional>

namespace
{

void Tell(const std::function<QString(int, const char *)> &text, const QString &fieldCaption,
          const QString &stored)
{
    // An empty caption picks the template without a field name, which takes only the stored text
    // as its argument.
    const QString message =
        fieldCaption.isEmpty()
            ? FormatText(text(40956, "Der Text passt nicht unverändert in das Feld und wird "
                                     "als \"%s\" gespeichert."),
                         stored)
            : FormatText(text(90231, "Der Text passt nicht unverändert in das Feld \"%s\" "
                                     "und wird als \"%s\" gespeichert."),
                         fieldCaption, stored);
    dv::shell::messageDlg(message, dv::shell::MsgIcon::Information, dv::shell::kOk);
}

} // namespace

void TellTextCut(const QString &fieldCaption, const QString &stored)
{
    Tell([](int id, const char *german) { return LangText(id, german); }, fieldCaption, stored);
}

void TellTextCut(const TDVLanguage &language, const QString &fieldCaption, const QString &stored)
{
    Tell(
        [&language](int id, const char *german) {
            // Translate takes a QString, so the UTF-8 default is converted first.
            return language.Translate(id, QString::fromUtf8(german));
        },
        fieldCaption, stored);
}
