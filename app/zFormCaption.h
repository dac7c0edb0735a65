// The caption strip (TzFormCaption): a bar inside the window that shows up to three texts side
// by side, each in its own font and colour: the application name, the caption and a hint. When
// the bar is too narrow the hint goes first, then the caption, and what remains is cut with
// "...". The window title keeps the caption for the window manager; a new title moves into the
// strip's caption text, which may also be set on its own. An empty application name shows the
// program's title while UseApplTitle is on; with it off, a name equal to that title is not
// shown. OnActivate and OnDeactivate are called with the window when it becomes the active
// window or stops being it.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

// One of the three texts.
struct TCaptionPart {
    QString Caption;
    QFont Font;
    QColor Color;
    bool Visible = true;
};

// Where the three texts go in a bar of a given width, and what each shows (empty: not drawn).
struct TCaptionLayout {
    std::array<int, 3> X{};
    std::array<QString, 3> Shown;
};

// Index of the texts: application name, caption, hint.
enum TCaptionIndex { AppNameIndex = 0, CaptionIndex = 1, HintIndex = 2 };

// Measures a text in the font of part `index`.
using TCaptionMeasure = std::function<int(int index, const QString &text)>;

// Fits the texts into `available` pixels: W1 is the application name plus three blanks, W2 the
// caption plus three blanks, W3 the hint; the hint is dropped when even the first two do not
// fit, then the caption when the name alone is wider than the bar; each remaining text is cut
// with "..." to the room left for it.
TCaptionLayout FitCaption(int available, const std::array<QString, 3> &texts,
                          const std::array<bool, 3> &visible, const TCaptionMeasure &measure);

// Cuts characters off the end of text until text + "..." fits into limit ("..." only when any
// character is left); a text that fits stays whole.
QString CutCaptionText(const QString &text, int limit,
                       const std::function<int(const QString &)> &width);

class TzFormCaption : public QWidget
{
    Q_OBJECT
public:
    // A strip for the window `form`; it shows the form's title as its caption.
    explicit TzFormCaption(QWidget *form, QWidget *parent = nullptr);

    TCaptionPart AppNameText;
    TCaptionPart CaptionText;
    TCaptionPart HintText;
    bool UseApplTitle = true;
    std::function<void(QWidget *form)> OnActivate;
    std::function<void(QWidget *form)> OnDeactivate;

    QSize sizeHint() const override;
    // What the strip lays out at its present width.
    TCaptionLayout Layout() const;
    // The application name as shown: see UseApplTitle.
    QString AppName() const;
    bool Active() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FollowActivation();
    QWidget *m_form;
    bool m_active = true;
    bool m_activeKnown = false;
};
