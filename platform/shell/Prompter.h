// Message boxes and input boxes. Every question the program asks goes through the installed
// Prompter (Services.h), so that tests can answer it from a script.
#pragma once

#include <QFlags>
#include <QString>

#include <optional>

namespace dv::shell
{

enum class MsgIcon {
    None, // a plain box
    Information,
    Warning,
    Error,
    Confirmation, // question mark
};

enum class MsgButton : unsigned {
    Ok = 0x001,
    Cancel = 0x002,
    Yes = 0x004,
    No = 0x008,
    Abort = 0x010,
    Retry = 0x020,
    Ignore = 0x040,
    All = 0x080,
    NoToAll = 0x100,
    YesToAll = 0x200,
    Help = 0x400, // calls the help service with the box's context; the box stays open
};
Q_DECLARE_FLAGS(MsgButtons, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtons)

inline constexpr MsgButtons kOk{MsgButton::Ok};
inline constexpr MsgButtons kOkCancel = MsgButton::Ok | MsgButton::Cancel;
inline constexpr MsgButtons kYesNo = MsgButton::Yes | MsgButton::No;
inline constexpr MsgButtons kYesNoCancel = MsgButton::Yes | MsgButton::No | MsgButton::Cancel;
inline constexpr MsgButtons kAbortRetryIgnore =
    MsgButton::Abort | MsgButton::Retry | MsgButton::Ignore;

// The button that closed the box; Closed when the user closed it otherwise (Esc without a
// Cancel button, the window's close box).
enum class MsgResult { Closed, Ok, Cancel, Yes, No, Abort, Retry, Ignore, All, NoToAll, YesToAll };

struct MessageRequest {
    QString title; // empty: the default caption of the icon, or the application's name
    QString text;  // as the caller built it; "\r\n" is shown as a line break
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = kOk;
    int helpContext = 0;
    // The button that Enter presses; none: the box's first. A question whose Yes destroys
    // something of the user's names No here.
    std::optional<MsgButton> defaultButton;
    bool operator==(const MessageRequest &) const = default;
};

struct InputRequest {
    QString title;
    QString prompt;
    QString value; // proposed text
    bool operator==(const InputRequest &) const = default;
};

class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual MsgResult message(const MessageRequest &request) = 0;
    // The text entered, or nothing when the user cancelled.
    virtual std::optional<QString> input(const InputRequest &request) = 0;
};

// The caption a box of this icon gets when the caller names none.
QString defaultTitle(MsgIcon icon);

// Shortcuts over the installed prompter.
MsgResult messageDlg(const QString &text, MsgIcon icon, MsgButtons buttons, int helpContext = 0,
                     std::optional<MsgButton> defaultButton = std::nullopt);
MsgResult messageBox(const QString &title, const QString &text, MsgIcon icon, MsgButtons buttons,
                     int helpContext = 0, std::optional<MsgButton> defaultButton = std::nullopt);
// A plain box with an OK button.
void showMessage(const QString &text);
// Cancel gives the proposed value back.
QString inputBox(const QString &title, const QString &prompt, const QString &value);
// Cancel gives false and leaves `value` unchanged.
bool inputQuery(const QString &title, const QString &prompt, QString &value);

} // namespace dv::shell
