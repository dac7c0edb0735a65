// Status bar, page control, heading and hints of the main window.
#include "app/DVMain.h"

#include "core/Mnemonic.h"

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "data/DVDBUnit.h"
#include "platform/dbui/DBControls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

// --- TPageTabs -------------------------------------------------------------------------------

void TPageTabs::SetNoneChosen(bool none)
{
    if (m_noneChosen == none)
        return;
    m_noneChosen = none;
    update();
}

QStyleOptionTab TPageTabs::TabOption(int index) const
{
    QStyleOptionTab option;
    initStyleOption(&option, index);
    return option;
}

void TPageTabs::initStyleOption(QStyleOptionTab *option, int tabIndex) const
{
    QTabBar::initStyleOption(option, tabIndex);
    if (!m_noneChosen)
        return;
    option->state &= ~QStyle::State_Selected;
    option->selectedPosition = QStyleOptionTab::NotAdjacent;
}

// --- TPageControl ----------------------------------------------------------------------------

TPageControl::TPageControl(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabs = new TPageTabs(this);
    m_tabs->setObjectName(QStringLiteral("PageTabs"));
    m_tabs->setExpanding(false);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_tabs);
    column->addWidget(m_stack, 1);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < m_stack->count() && m_stack->currentIndex() != index)
            setActivePage(page(index));
    });
    // While an information sheet shows, the tab bar's current tab is still the last record
    // page's (drawn as not chosen): a click on it brings the page back, though the tab bar's
    // choice does not change.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0 && index < m_stack->count() && m_stack->currentIndex() != index)
            setActivePage(page(index));
    });
}

// Each page scrolls inside its room: a low window shows the top of a page and a scroll bar
// instead of asking the window to grow for the page's tallest layout.
void TPageControl::addPage(QWidget *page, bool withTab)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The page's controls take the focus, never the room around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(page);
    m_stack->addWidget(scroll);
    if (withTab) {
        const QSignalBlocker block(m_tabs);
        m_tabs->addTab(page->objectName());
        // A hidden tab bar does not tell its layout that it has tabs now: the height the
        // layout asked for before the first tab would stay.
        m_tabs->updateGeometry();
    }
}

QWidget *TPageControl::activePage() const
{
    return page(m_stack->currentIndex());
}

void TPageControl::SetTabsEnabled(bool on)
{
    // A tab switched off passes the tab bar's choice on to another tab: the page shown is not
    // to follow it, and the choice comes back to the page shown.
    const QSignalBlocker block(m_tabs);
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabEnabled(i, on);
    if (m_stack->currentIndex() < m_tabs->count())
        m_tabs->setCurrentIndex(m_stack->currentIndex());
}

void TPageControl::showPage(QWidget *page)
{
    if (pageIndex(page) < 0)
        return;
    if (page == activePage())
        emit changed();
    else
        setActivePage(page);
}

void TPageControl::setActivePage(QWidget *page)
{
    const int index = pageIndex(page);
    if (index < 0 || m_stack->currentIndex() == index)
        return;
    m_stack->setCurrentIndex(index);
    m_tabs->SetNoneChosen(index >= m_tabs->count());
    if (index < m_tabs->count()) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    emit changed();
}

int TPageControl::pageIndex(const QWidget *page) const
{
    for (int i = 0; page && i < m_stack->count(); ++i)
        if (this->page(i) == page)
            return i;
    return -1;
}

QWidget *TPageControl::page(int index) const
{
    const auto *scroll = qobject_cast<QScrollArea *>(m_stack->widget(index));
    return scroll ? scroll->widget() : nullptr;
}

int TPageControl::pageCount() const
{
    return m_stack->count();
}

// --- TStatusPanels ---------------------------------------------------------------------------

TStatusPanels::TStatusPanels(QWidget *parent) : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < PanelCount; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setTextFormat(Qt::PlainText);
        // The first panel grows up to the width it is given, the last takes the room that the
        // others leave.
        row->addWidget(l, i == 0 ? 100 : i == PanelCount - 1 ? 1 : 0);
        m_panels << l;
        m_widths << 0;
    }
    m_panels[1]->setAlignment(Qt::AlignCenter);
}

QString TStatusPanels::panelText(int index) const
{
    return index >= 0 && index < PanelCount ? m_panels.at(index)->text() : QString();
}

// A panel shows one line: a text of several (a picture's hint: its kind, then its size) has
// its lines side by side, so that the bar never grows higher and the pages above it lower.
void TStatusPanels::setPanelText(int index, const QString &text)
{
    if (index < 0 || index >= PanelCount)
        return;
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
    if (lines.size() > 1)
        for (QString &line : lines)
            line = line.trimmed();
    m_panels.at(index)->setText(lines.join(QStringLiteral(" - ")));
    fitPanel(index);
}

void TStatusPanels::setPanelWidth(int index, int width)
{
    if (index < 0 || index >= PanelCount)
        return;
    m_widths[index] = width;
    fitPanel(index);
}

// Panel 0 has the width it is given as far as the bar allows (its hints are cut at its end);
// the panels with a figure or a caption grow to show their whole text; the last one fills the
// rest of the bar.
void TStatusPanels::fitPanel(int index)
{
    QLabel *panel = m_panels.at(index);
    if (index == 0) {
        // On a narrow window it gives way first, so that the window never has to be wider
        // than the screen for it.
        panel->setMinimumWidth(std::min(40, std::max(0, m_widths.at(0))));
        panel->setMaximumWidth(std::max(0, m_widths.at(0)));
        return;
    }
    if (index == PanelCount - 1) {
        panel->setMinimumWidth(m_widths.at(index));
        return;
    }
    const int needed = panel->fontMetrics().horizontalAdvance(panel->text()) +
                       2 * panel->frameWidth() + 2 * panel->margin() + 8;
    panel->setFixedWidth(std::max(m_widths.at(index), needed));
}

QRect TStatusPanels::panelRect(int index) const
{
    return index >= 0 && index < PanelCount ? m_panels.at(index)->geometry() : QRect();
}

// --- TMainForm -------------------------------------------------------------------------------

void TMainForm::BuildStatusBar()
{
    StatusBar1 = new TStatusPanels(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    struct Design {
        const char *text;
        int width;
        int hintId;
        const char *hint;
    };
    static constexpr Design kPanels[TStatusPanels::PanelCount] = {
        {"", 254, 50000, "Statusbar"},
        {"0/0", 80, 50001, "Datensatz / Anzahl Datensätze"},
        {"Bestand", 60, 50002, "Bestand dieses Weines"},
        {"Wert", 80, 50003, "Gesamtwert dieses Weines"},
        {"Lg-Nr.", 80, 50004, "Lagernummer"},
        {"-frei-", 80, 50005, "Datenbank-Status"},
        {" sortiert nach?", 135, 50006, "Aktuelle Sortierung"},
        {"", 22, 0, nullptr},
    };
    for (int i = 0; i < TStatusPanels::PanelCount; ++i) {
        StatusBar1->setPanelText(i, QString::fromUtf8(kPanels[i].text));
        StatusBar1->setPanelWidth(i, kPanels[i].width);
        if (kPanels[i].hint)
            StatusBar1->panel(i)->setToolTip(
                Language
                    ? Language->Translate(kPanels[i].hintId, QString::fromUtf8(kPanels[i].hint))
                    : QString::fromUtf8(kPanels[i].hint));
    }
    // The bottle-tag state stands at the start of the last panel, inside it.
    QLabel *last = StatusBar1->panel(TStatusPanels::PanelCount - 1);
    auto *cuvora = new QLabel(last);
    cuvora->setObjectName(QStringLiteral("imCuvora"));
    cuvora->setFixedSize(14, 14);
    auto *lastRow = new QHBoxLayout(last);
    lastRow->setContentsMargins(2, 0, 0, 0);
    lastRow->addWidget(cuvora);
    lastRow->addStretch(1);
    last->setMinimumWidth(cuvora->width() + 2 * last->frameWidth() + 4);
    cuvora->setToolTip(Language ? Language->Translate(50007, QStringLiteral("Cuvorá Tag Status"))
                                : QStringLiteral("Cuvorá Tag Status"));
    auto *dummy = new QLabel(StatusBar1);
    dummy->setObjectName(QStringLiteral("lbStBDummy"));
    dummy->hide();
}

void TMainForm::SetStatusPanel(int panel, const QString &text)
{
    StatusBar1->setPanelText(panel, text);
}

void TMainForm::ShowWineHeading(bool heading, bool flag)
{
    m_ui.Label1000->setVisible(heading);
    m_ui.DBLabel1000->setVisible(heading);
    m_ui.DBIFlagge->setVisible(flag);
}

// The hint of the control under the mouse, in status panel 0; only the German texts have
// hints written for the status bar.
void TMainForm::ApplicationHint(const QString &hint)
{
    if (!Language || Language->Filter != QLatin1String("DE"))
        return;
    if (isActiveWindow())
        StatusBar1->setPanelText(0, hint);
}
