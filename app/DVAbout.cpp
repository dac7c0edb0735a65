/*
 * Builds the about box and its scrolling credits. The box shows one of two white panels inside
 * Panel1: the picture panel, or the credits panel. The other panel waits on the hidden TabSheet1
 * until ShowCredits or HideCredits moves the two panels between parents. An event filter on the
 * picture, the labels and both panels turns clicks into actions: open the web address, close the
 * box, or go back to the picture. TScrollText moves its lines with a timer, back and forth over a
 * fixed number of steps.
 */
#include "app/DVAbout.h"

#include "app/DVSplash.h"
#include "core/DVTypes.h"
#include "core/OpenAddress.h"
#include "platform/shell/System.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace
{
// The dialog, both panels and the hidden holder all use this fixed size.
constexpr int AboutWidth = 362;
constexpr int AboutHeight = 238;

// White background through the palette; autoFillBackground is needed for the colour to be painted
// at all.
QFrame *WhitePanel(QWidget *parent, const QString &name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    return panel;
}

// A left-button release counts as a click, so the press must be swallowed separately wherever a
// click is handled.
bool IsClick(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton;
}
} // namespace

// --- Scrolling text -------------------------------------------------------------------------

TScrollText::TScrollText(QWidget *parent) : QWidget(parent), FTimer(new QTimer(this))
{
    FTimer->setInterval(Interval);
    connect(FTimer, &QTimer::timeout, this, &TScrollText::Advance);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void TScrollText::SetLines(const QStringList &lines)
{
    FLines = lines;
    update();
}

// Every start goes back to the first step and upward, so the credits always begin from the same
// place.
void TScrollText::Start()
{
    FStep = 0;
    FDirection = 1;
    FTimer->start();
    update();
}

void TScrollText::Stop()
{
    FTimer->stop();
}

bool TScrollText::Scrolling() const
{
    return FTimer->isActive();
}

// The step runs 0 → Steps, turns, and runs back to 0. With Steps 300 and Interval 50 ms, one trip
// up and down takes 600 ticks, which is 30 seconds. The turn is made on the tick that reaches an
// end, so each end is shown once.
void TScrollText::Advance()
{
    FStep += FDirection;
    if (FStep >= Steps || FStep <= 0)
        FDirection = -FDirection;
    update();
}

void TScrollText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetrics fm(font());
    const int lineHeight = fm.height();
    const int textHeight = lineHeight * int(FLines.size());
    // The text never leaves the area empty: text taller than the area runs from its first line
    // at the top (step 0) to its last line at the bottom (the last step); shorter text rises
    // from the bottom to the top.
    const int start = std::max(0, height() - textHeight);
    // Example: area 200 px high, 10 lines of 15 px, so the text is 150 px. Then start is 50 and
    // travel is 50; at step 150, y = 50 − 25 = 25. With 20 lines (300 px), start is 0 and travel
    // is 100, so the last step puts y at −100 and the last line ends at the bottom edge.
    const int travel = std::abs(textHeight - height());
    int y = start - (travel * FStep) / Steps;
    for (const QString &line : FLines) {
        const QRect r(0, y, width(), lineHeight);
        // The grey copy, drawn one pixel down and to the right, is the shadow; the text in the
        // palette colour is drawn over it.
        p.setPen(QColor(128, 128, 128));
        p.drawText(r.translated(1, 1), Qt::AlignHCenter | Qt::AlignVCenter, line);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

// Emitted on release, like a button, so a press that is dragged off and released elsewhere still
// counts only if it ends on the widget.
void TScrollText::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

// --- About box ------------------------------------------------------------------------------

TAbout_Dlg::TAbout_Dlg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("About_Dlg"));
    setFixedSize(AboutWidth, AboutHeight);

    // Panel1 is the only visible container; its layout always holds exactly one of Panel2 and
    // Panel3.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, AboutWidth, AboutHeight);
    Panel1Layout = new QVBoxLayout(Panel1);
    Panel1Layout->setContentsMargins(0, 0, 0, 0);

    Panel2 = WhitePanel(Panel1, QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ImageSplash = new QLabel(Panel2);
    ImageSplash->setObjectName(QStringLiteral("ImageSplash"));
    ImageSplash->setPixmap(SplashPicture());
    LVersion = new QLabel(Panel2);
    LVersion->setObjectName(QStringLiteral("LVersion"));
    LVersion->setAlignment(Qt::AlignCenter);
    lbWWW = new QLabel(Panel2);
    lbWWW->setObjectName(QStringLiteral("lbWWW"));
    lbWWW->setTextFormat(Qt::PlainText);
    lbWWW->setAlignment(Qt::AlignCenter);
    lbWWW->setCursor(Qt::PointingHandCursor);
    QPalette link = lbWWW->palette();
    link.setColor(QPalette::WindowText, Qt::blue);
    lbWWW->setPalette(link);
    ImageBtn = new QToolButton(Panel2);
    ImageBtn->setObjectName(QStringLiteral("ImageBtn"));
    ImageBtn->setAutoRaise(true);
    ImageBtn->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    ImageBtn->setIconSize(QSize(12, 12));

    auto *upper = new QVBoxLayout(Panel2);
    upper->setContentsMargins(3, 3, 3, 3);
    upper->setSpacing(2);
    upper->addWidget(ImageSplash, 0, Qt::AlignTop | Qt::AlignHCenter);
    upper->addWidget(LVersion);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(lbWWW, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addWidget(ImageBtn, 0, Qt::AlignRight | Qt::AlignBottom);
    upper->addLayout(bottom);
    upper->addStretch(1);
    Panel1Layout->addWidget(Panel2);

    // Placed below the visible area and hidden, so a panel parked here is never drawn.
    TabSheet1 = new QWidget(this);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet1->setGeometry(0, AboutHeight, AboutWidth, AboutHeight);
    TabSheet1->hide();
    Panel3 = WhitePanel(TabSheet1, QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Raised);
    LMDScrollText1 = new TScrollText(Panel3);
    LMDScrollText1->setObjectName(QStringLiteral("LMDScrollText1"));
    auto *credits = new QVBoxLayout(Panel3);
    credits->setContentsMargins(3, 3, 3, 3);
    credits->addWidget(LMDScrollText1);
    Panel3->setGeometry(0, 0, AboutWidth, AboutHeight);

    LVersion->setText(QStringLiteral("[Release 5.5]  V") + VersionRec.FileVersion);
    setWindowTitle(QString::fromUtf8("Info über ") + LVersion->text());

    // Every click target is filtered here rather than subclassed; the order of the checks in
    // eventFilter decides what each click does.
    for (QObject *o : {static_cast<QObject *>(ImageSplash), static_cast<QObject *>(Panel2),
                       static_cast<QObject *>(LVersion), static_cast<QObject *>(lbWWW),
                       static_cast<QObject *>(Panel3)})
        o->installEventFilter(this);
    connect(ImageBtn, &QToolButton::clicked, this, &TAbout_Dlg::ShowCredits);
    connect(LMDScrollText1, &TScrollText::clicked, this, &TAbout_Dlg::HideCredits);
}

void TAbout_Dlg::SetWebsite(const QString &website)
{
    lbWWW->setText(website);
}

void TAbout_Dlg::SetCreditLines(const QStringList &lines)
{
    LMDScrollText1->SetLines(lines);
}

void TAbout_Dlg::showEvent(QShowEvent *event)
{
    // Centred on the owner's top-level window when there is one; without an owner, the position is
    // left to the window system.
    if (const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->frameGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TAbout_Dlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TAbout_Dlg::eventFilter(QObject *watched, QEvent *event)
{
    // Presses and double clicks are swallowed along with the click they belong to, so the labels
    // never start a drag or a selection.
    const bool press =
        event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (watched == lbWWW) {
        if (IsClick(event))
            // Only an http address with a host is handed to the desktop.
            OpenAddressForUser(QStringLiteral("http://") + lbWWW->text());
        return press || IsClick(event);
    }
    // The release line eats its mouse events; otherwise they would pass up to Panel2, whose click
    // closes the box.
    if (watched == LVersion)
        return press || IsClick(event);
    // A click on the picture or its panel closes the box the same way Escape does.
    if (watched == ImageSplash || watched == Panel2) {
        if (IsClick(event)) {
            reject();
            return true;
        }
        return press;
    }
    // The margin around the scrolling text leads back to the picture; the text itself does the
    // same through its clicked signal.
    if (watched == Panel3 && IsClick(event)) {
        HideCredits();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Panel2 is taken out of the layout before it changes parent, so the layout keeps no entry for a
// widget it no longer holds.
void TAbout_Dlg::ShowCredits()
{
    Panel1Layout->removeWidget(Panel2);
    // setParent hides a widget, so the incoming panel has to be shown again; the outgoing one
    // stays hidden on TabSheet1.
    Panel2->setParent(TabSheet1);
    Panel3->setParent(Panel1);
    Panel1Layout->addWidget(Panel3);
    Panel3->show();
    LMDScrollText1->Start();
}

// The timer stops first, so no repaint is scheduled for the parked credits panel.
void TAbout_Dlg::HideCredits()
{
    LMDScrollText1->Stop();
    Panel1Layout->removeWidget(Panel3);
    Panel3->setParent(TabSheet1);
    Panel2->setParent(Panel1);
    Panel1Layout->addWidget(Panel2);
    Panel2->show();
}
