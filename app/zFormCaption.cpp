/*
 * Lays out and draws the caption strip. FitCaption decides which of the three texts fit and where
 * each starts, CutCaptionText shortens a text with "...", and TzFormCaption feeds both its fonts
 * and its width. The strip watches its form through an event filter: new window titles are copied
 * into the caption text, and activation changes repaint the strip and call OnActivate or
 * OnDeactivate. Painting recomputes the layout each time from the present width, so nothing is
 * kept between resizes.
 */
#include "app/zFormCaption.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

namespace
{
const QString kBlanks = QStringLiteral("   ");
const QString kEllipsis = QStringLiteral("...");
} // namespace

QString CutCaptionText(const QString &text, int limit,
                       const std::function<int(const QString &)> &width)
{
    // A text that fits is returned whole, without "...".
    if (width(text) <= limit)
        return text;
    QString cut = text;
    // Shortens one character at a time and measures each candidate together with "...". For
    // "Riesling" with a limit that holds "Ries...", four chops are needed. When not even "..."
    // fits, everything goes and an empty string is returned, so the part is not drawn.
    while (!cut.isEmpty() && width(cut + kEllipsis) > limit)
        cut.chop(1);
    return cut.isEmpty() ? QString() : cut + kEllipsis;
}

TCaptionLayout FitCaption(int available, const std::array<QString, 3> &texts,
                          const std::array<bool, 3> &visible, const TCaptionMeasure &measure)
{
    // A part counts only when it is visible and has text, so a hidden or empty part takes no
    // width.
    std::array<bool, 3> shown{};
    for (int i = 0; i < 3; ++i)
        shown[size_t(i)] = visible[size_t(i)] && !texts[size_t(i)].isEmpty();
    // The three trailing blanks after the name and the caption are the gap to the next part. The
    // hint comes last, so it is measured without them.
    const int w1 = shown[AppNameIndex] ? measure(AppNameIndex, texts[AppNameIndex] + kBlanks) : 0;
    const int w2 = shown[CaptionIndex] ? measure(CaptionIndex, texts[CaptionIndex] + kBlanks) : 0;
    const int w3 = shown[HintIndex] ? measure(HintIndex, texts[HintIndex]) : 0;

    TCaptionLayout layout;
    // The start positions come from the full widths, even when a part before is later cut.
    layout.X[AppNameIndex] = 0;
    layout.X[CaptionIndex] = w1;
    layout.X[HintIndex] = w1 + w2;
    // The hint goes first; the caption only when the name alone does not fit.
    if (available < w1 + w2 + w3) {
        // The hint is dropped only when the name and caption together overflow. For example, with
        // available 300, w1 80, w2 150 and w3 120, the hint stays and is cut to 70.
        if (shown[HintIndex] && available < w1 + w2)
            shown[HintIndex] = false;
        // The caption goes only after the hint is gone and the name alone is wider than the bar.
        // The name is then cut to the full width.
        if (!shown[HintIndex] && shown[CaptionIndex] && available < w1)
            shown[CaptionIndex] = false;
    }
    // Each part's room is what remains after the full widths of the parts before it. The room may
    // be zero or negative, and CutCaptionText then returns an empty text.
    const std::array<int, 3> limits{available, available - w1, available - w1 - w2};
    for (int i = 0; i < 3; ++i) {
        if (!shown[size_t(i)])
            continue;
        layout.Shown[size_t(i)] =
            CutCaptionText(texts[size_t(i)], limits[size_t(i)],
                           [&measure, i](const QString &t) { return measure(i, t); });
    }
    return layout;
}

TzFormCaption::TzFormCaption(QWidget *form, QWidget *parent) : QWidget(parent), m_form(form)
{
    setObjectName(QStringLiteral("zFormCaption1"));
    QFont caption(QStringLiteral("Times New Roman"));
    caption.setPixelSize(13);
    caption.setBold(true);
    caption.setItalic(true);
    CaptionText.Font = caption;
    QFont hint(QStringLiteral("Arial"));
    hint.setPixelSize(13);
    hint.setBold(true);
    HintText.Font = hint;
    QFont app(QStringLiteral("Tahoma"));
    app.setPixelSize(14);
    app.setBold(true);
    AppNameText.Font = app;
    AppNameText.Color = Qt::yellow;
    // The name part starts hidden, so a new strip draws only the caption and the hint.
    AppNameText.Visible = false;
    AppNameText.Caption = QStringLiteral("Debug!");
    // Both texts take the highlighted-text colour because the band behind them is painted in the
    // highlight colour.
    CaptionText.Color = HintText.Color =
        palette().color(QPalette::Active, QPalette::HighlightedText);
    if (m_form) {
        CaptionText.Caption = m_form->windowTitle();
        // The filter is the only way title and activation changes reach the strip. Without a form,
        // the strip counts as active.
        m_form->installEventFilter(this);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString TzFormCaption::AppName() const
{
    const QString title = QGuiApplication::applicationDisplayName();
    // With no name of its own and UseApplTitle on, the display name is shown. With UseApplTitle
    // off, a name equal to the display name comes back empty and is not drawn.
    if (AppNameText.Caption.isEmpty() && UseApplTitle)
        return title;
    if (!UseApplTitle && AppNameText.Caption == title)
        return QString();
    return AppNameText.Caption;
}

void TzFormCaption::FollowActivation()
{
    const bool active = !m_form || m_form->isActiveWindow();
    // The first call always reports. After that, only a real change repaints the strip and calls a
    // handler, even when several of the filtered events arrive for the same change.
    if (m_activeKnown && active == m_active)
        return;
    m_active = active;
    m_activeKnown = true;
    update();
    if (active && OnActivate)
        OnActivate(m_form);
    else if (!active && OnDeactivate)
        OnDeactivate(m_form);
}

QSize TzFormCaption::sizeHint() const
{
    const int text =
        std::max({QFontMetrics(CaptionText.Font).height(), QFontMetrics(HintText.Font).height(),
                  QFontMetrics(AppNameText.Font).height()});
    // The height is the tallest of the three fonts plus six pixels. The width of 200 is only a
    // hint.
    return {200, text + 6};
}

TCaptionLayout TzFormCaption::Layout() const
{
    const std::array<const TCaptionPart *, 3> parts{&AppNameText, &CaptionText, &HintText};
    const std::array<QString, 3> texts{AppName(), CaptionText.Caption, HintText.Caption};
    const std::array<bool, 3> visible{AppNameText.Visible, CaptionText.Visible, HintText.Visible};
    // Four pixels of margin come off each side. paintEvent adds the left four back to each X.
    return FitCaption(width() - 8, texts, visible, [&parts](int i, const QString &t) {
        return QFontMetrics(parts[size_t(i)]->Font).horizontalAdvance(t);
    });
}

void TzFormCaption::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Before the first activation event has been seen, the form is asked for its state directly.
    const bool active = m_activeKnown ? m_active : !m_form || m_form->isActiveWindow();
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    QLinearGradient band(rect().topLeft(), rect().topRight());
    band.setColorAt(0, palette().color(group, QPalette::Highlight));
    band.setColorAt(1, palette().color(group, QPalette::Highlight).lighter(150));
    p.fillRect(rect(), band);
    const std::array<const TCaptionPart *, 3> parts{&AppNameText, &CaptionText, &HintText};
    const TCaptionLayout layout = Layout();
    for (int i = 0; i < 3; ++i) {
        if (layout.Shown[size_t(i)].isEmpty())
            continue;
        const TCaptionPart &part = *parts[size_t(i)];
        p.setFont(part.Font);
        // An inactive window draws every text in the one inactive colour.
        p.setPen(active ? part.Color
                        : palette().color(QPalette::Inactive, QPalette::HighlightedText));
        // Each rectangle runs from the part's start to the right edge. The layout has already cut
        // the text to fit.
        const QRect r(4 + layout.X[size_t(i)], 0, width() - 4 - layout.X[size_t(i)], height());
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   layout.Shown[size_t(i)]);
    }
}

bool TzFormCaption::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        switch (event->type()) {
        case QEvent::WindowTitleChange:
            // A new title moves into the caption text.
            if (!m_form->windowTitle().isEmpty())
                CaptionText.Caption = m_form->windowTitle();
            update();
            break;
        case QEvent::ActivationChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            FollowActivation();
            break;
        default:
            break;
        }
    }
    // The base filter's result is returned, so the form still receives these events.
    return QWidget::eventFilter(watched, event);
}
