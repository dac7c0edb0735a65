/*
 * Builds a frameless tool popup of fixed size: a coloured panel with a bold plain-text title and a
 * read-only text area below it. ShowDetails fills both and starts the timer. When the timer fires,
 * Timer1Timer hides the popup. Each time it is shown, showEvent centres it over its owner's
 * window.
 */
#include "app/DVTicker.h"

#include "core/Colors.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// Stored colours of the popup (0x00BBGGRR).
constexpr uint32_t PanelColor = 0xA6CAF0;
constexpr uint32_t MemoColor = 0xFFFBF0;

// Background roles only paint when auto-fill is on; without it the palette colour would not show.
void SetBackground(QWidget *w, QPalette::ColorRole role, uint32_t bgr)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(role, ColorFromBGR(bgr));
    w->setPalette(pal);
}
} // namespace

TTickerDetailForm::TTickerDetailForm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TickerDetailForm"));
    setFixedSize(ClientWidth, ClientHeight);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    SetBackground(Panel1, QPalette::Window, PanelColor);
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The viewport paints the text area. Its colour is set there and also on the edit's own
    // palette.
    SetBackground(Memo1->viewport(), QPalette::Base, MemoColor);
    QPalette memoPal = Memo1->palette();
    memoPal.setColor(QPalette::Base, ColorFromBGR(MemoColor));
    Memo1->setPalette(memoPal);

    auto *inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(Label1);
    inner->addWidget(Memo1, 1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(ShowTime);
    // A precise timer keeps the display time close to ShowTime milliseconds.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TTickerDetailForm::Timer1Timer);
}

void TTickerDetailForm::ShowDetails(const QString &currentLine, const QStringList &lines)
{
    Label1->setText(currentLine);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    // Switching on a timer that already runs leaves it running; starting it again would
    // restart the three seconds.
    if (!Timer1->isActive())
        Timer1->start();
    show();
}

void TTickerDetailForm::Timer1Timer()
{
    // The timer is not single-shot. Without this stop it would fire again every ShowTime, and the
    // next ShowDetails would find it still active and not restart it.
    Timer1->stop();
    hide();
}

void TTickerDetailForm::showEvent(QShowEvent *event)
{
    // The popup's centre is placed on the owner window's centre. For an owner centred at
    // (500,400), the 328×119 rect has its centre at (163,59), so the popup moves to (337,341).
    // Without a parent it stays where it is.
    if (const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr)
        move(owner->frameGeometry().center() - rect().center());
    QWidget::showEvent(event);
}
