// The layout handlers of the main window: resizing, the splitter, the logo, the news ticker,
// the count panel of the status bar, and the clicks on the window's pictures and panels.
#include "app/DVMain.h"

#include "app/DVAbout.h"
#include "app/DVTicker.h"
#include "app/DVWineCommands.h"
#include "core/Colors.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVTree.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTreeWidget>

#include <utility>

// What the layouts do not do by themselves. The notes end 10 pixels above the address field
// and the cellar book shows as many entries as fit: both are their pages' layouts.
void TMainForm::FormResize()
{
    if (!m_shown)
        return;
    // The splitter's handle is offered on a wide window only.
    if (auto *splitter = m_ui.MainSplitter; splitter && splitter->count() > 1)
        splitter->handle(1)->setEnabled(width() > 1000);
    // The status bar ends 5 pixels before the toolbar does.
    StatusBar1->setContentsMargins(0, 0, 5, 0);
}

void TMainForm::FitIntoScreen()
{
    const QScreen *screen = this->screen();
    if (!screen || isMaximized() || isFullScreen())
        return;
    const QRect area = screen->availableGeometry();
    // The window system draws its frame only once the window is shown: room is kept for a
    // title bar and borders.
    const QMargins frame(4, 30, 4, 4);
    const QSize room = area.size().shrunkBy(frame).expandedTo(minimumSizeHint());
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
}

void TMainForm::MainSplitterMoved()
{
    // The view box spans the logo's and the tree's width: its row is the tree panel's.
    const QWidget *pages = m_ui.Panel6;
    StatusBar1->setPanelWidth(0, pages->mapTo(this, QPoint()).x() -
                                     StatusBar1->mapTo(this, QPoint()).x());
}

void TMainForm::DVImageClick()
{
    QWidget *logo = m_ui.DVImage;
    auto *panel = m_ui.DorvanePanel;
    const bool fold = !logo->isHidden();
    logo->setVisible(!fold);
    // Folded, the panel keeps a narrow strip in the logo's colour: a click on it brings the
    // logo back.
    panel->layout()->setContentsMargins(fold ? 8 : 0, 0, 0, 0);
    panel->setAutoFillBackground(fold);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window,
                 fold ? palette().color(QPalette::Highlight) : palette().color(QPalette::Window));
    panel->setPalette(pal);
}

// --- News ticker ------------------------------------------------------------------------------

QStringList TMainForm::TickerLines() const
{
    return {LangText(2030, "Willkommen bei Dorvane 2000 - Ihr Weinkeller im Griff"),
            LangText(2031, "Tipp: Strg+Alt und der Anfangsbuchstabe wechseln die Ansicht"),
            LangText(2032, "Tipp: Essen + Trinken (Strg+S) zeigt, welcher Wein zu welcher "
                           "Speise passt"),
            LangText(2033, "Tipp: Ein Doppelklick auf das Namensfeld schützt den Namen")};
}

void TMainForm::ToggleTicker()
{
    auto *ticker = m_ui.TickerPanel;
    const bool start = !m_tickerTimer.isActive();
    ticker->setAutoFillBackground(true);
    QPalette pal = ticker->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::WindowText,
                 palette().color(QPalette::Active, QPalette::HighlightedText));
    ticker->setPalette(pal);
    ticker->setVisible(start);
    if (start) {
        m_tickerLine = 0;
        ticker->setText(TickerLines().value(0));
        m_tickerTimer.start();
        m_tickerPopup = new TTickerDetailForm(this);
    } else {
        m_tickerTimer.stop();
        delete m_tickerPopup;
    }
}

void TMainForm::TickerPanelClick()
{
    if (auto *popup = qobject_cast<TTickerDetailForm *>(m_tickerPopup.data()))
        popup->ShowDetails(m_ui.TickerPanel->text(), TickerLines());
}

// --- Status bar -------------------------------------------------------------------------------

void TMainForm::StatusBar1DrawPanel()
{
    QLabel *panel = StatusBar1->panel(1);
    TDaMo *dm = DataModule();
    QPalette pal = StatusBar1->palette();
    if (dm && dm->ShowFinished && Setup)
        pal.setColor(QPalette::WindowText, ColorFromBGR(Setup->cColor4.Heading));
    panel->setPalette(pal);
}

// --- Heading ----------------------------------------------------------------------------------

void TMainForm::ShowRecordHeading()
{
    const QTreeWidgetItem *node = TreeViewWeine->currentItem();
    TDaMo *dm = DataModule();
    // A group's node stands for its wines, not for the one the record pages show.
    if (!node || IsGroupNode(node) || !dm || !dm->TWein.isActive())
        return;
    if (dm->TWein.isEmpty() && !dm->TWein.isEditing())
        return;
    ShowWineHeading(true, !dm->TWein.field(QStringLiteral("W_LandID"))->isNull());
}

// --- Clicks -----------------------------------------------------------------------------------

bool TMainForm::WindowMouseEvent(QWidget *watched, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    // A click is a release over the control that was pressed.
    const bool click = !doubleClick && watched->rect().contains(mouse->position().toPoint());
    const auto run = [](QAction *item) {
        if (item && item->isEnabled())
            item->trigger();
    };

    if (watched == m_ui.DVImage || watched == m_ui.DorvanePanel) {
        if (doubleClick) {
            m_logoClick.stop();
            // The release that ends the double-click is no click of its own.
            m_logoDoubleClicked = true;
            // The help menu's about box, with its web address and credits: a box whose credits
            // button showed an empty area would be a dead end.
            QTimer::singleShot(0, this, [this] { m_Hilfe_InfoClick(); });
        } else if (std::exchange(m_logoDoubleClicked, false)) {
        } else if (click) {
            m_logoClick.start();
        }
        return true;
    }
    if (doubleClick && watched == m_ui.DBName) {
        run(m_ui.m_Ans_NameSchutz);
        return true;
    }
    if (doubleClick && watched == m_ui.PanelWebSearch) {
        run(m_ui.m_Ans_WebSuche);
        return true;
    }
    if (click && watched == m_ui.ISpeisen) {
        if (QAction *a = m_ui.m_Fkt_EssenTrinken; a && a->isEnabled())
            m_Fkt_EssenTrinkenClick();
        return true;
    }
    if (click && watched == m_ui.TickerPanel) {
        TickerPanelClick();
        return true;
    }
    return false;
}
