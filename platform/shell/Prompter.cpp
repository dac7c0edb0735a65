/*
 * Free functions that hand every question to the installed prompter, plus the default caption of
 * each icon. messageDlg and showMessage pass an empty title through messageBox, so the prompter
 * picks the caption; QtPrompter takes defaultTitle and then the application's name. inputBox and
 * inputQuery make the same input request and differ only in what a cancelled box gives back.
 */
#include "platform/shell/Prompter.h"

#include "platform/shell/Services.h"

namespace dv::shell
{

// None gives an empty caption, so a box without an icon falls back further, in QtPrompter to the
// application's display name.
QString defaultTitle(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QStringLiteral("Information");
    case MsgIcon::Warning:
        return QStringLiteral("Warnung");
    case MsgIcon::Error:
        return QStringLiteral("Fehler");
    case MsgIcon::Confirmation:
        return QStringLiteral("Bestätigen");
    case MsgIcon::None:
        break;
    }
    return {};
}

MsgResult messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons,
                     int helpContext, std::optional<MsgButton> defaultButton)
{
    return prompter().message(
        MessageRequest{title, text, icon, buttons, helpContext, defaultButton});
}

MsgResult messageDlg(const QString &text, MsgIcon icon, MsgButtons buttons, int helpContext,
                     std::optional<MsgButton> defaultButton)
{
    return messageBox(QString(), text, icon, buttons, helpContext, defaultButton);
}

void showMessage(const QString &text)
{
    // The result is dropped: a box with only OK has nothing to decide.
    messageBox(QString(), text, MsgIcon::None, kOk);
}

QString inputBox(const QString &title, const QString &prompt, const QString &value)
{
    // value_or turns a cancel into the proposed text, so the caller sees the same result for a
    // cancel and for OK on unchanged text.
    return prompter().input(InputRequest{title, prompt, value}).value_or(value);
}

bool inputQuery(const QString &title, const QString &prompt, QString &value)
{
    const auto entered = prompter().input(InputRequest{title, prompt, value});
    // On cancel this returns before the assignment, so `value` keeps the caller's text.
    if (!entered)
        return false;
    value = *entered;
    return true;
}

} // namespace dv::shell
