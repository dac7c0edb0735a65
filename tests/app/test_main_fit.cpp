// The main window on a laptop screen: whatever page, tab or bar it shows, it can be made as
// small as a 1366 x 768 screen leaves it, also after it was larger, and every control of the
// page shown can still be reached.
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/InsertRow.h"

#include "platform/dbui/DataLink.h"

#include <QBuffer>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

namespace
{

// The room that a 1366 x 768 screen leaves the window's own area: a task bar of 48 pixels and
// the frame, a title bar of 32 pixels and borders of 4.
const QSize Laptop(1366 - 2 * 4, 768 - 48 - 32 - 4);
// A larger window before each step: what the page grew to there must not stay.
const QSize Tall(1366 - 2 * 4, 1200);

class WindowFitTest : public MainEventLoopTest
{
protected:
    // A wine with a country, region and producer, so that each view has groups and the flag
    // shows; a second wine without them.
    void SetUp() override
    {
        MainEventLoopTest::SetUp();
        createModule();
        dv::db::Database &db = damo->DbDV;
        const qint64 germany =
            dv::test::insertRow(db, QStringLiteral("WLand"),
                                {{QStringLiteral("L_Name"), QStringLiteral("Deutschland")},
                                 {QStringLiteral("L_GFlagge"), flag()}});
        const qint64 region =
            dv::test::insertRow(db, QStringLiteral("WGebiet"),
                                {{QStringLiteral("G_Name"), QStringLiteral("Rheinhessen")},
                                 {QStringLiteral("G_LandID"), germany}});
        const qint64 producer =
            dv::test::insertRow(db, QStringLiteral("WAdress"),
                                {{QStringLiteral("Z_Name2"), QStringLiteral("Gut Hermannsberg")},
                                 {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
        for (dv::db::Table *t : {&damo->TLand, &damo->TGebiet, &damo->TAdressen})
            t->refresh();
        wine(QStringLiteral("Riesling Kabinett"),
             QStringLiteral("W_LandID = %1, W_GebietID = %2, W_Erzeuger = %3, W_Jahrgang = 2019")
                 .arg(germany)
                 .arg(region)
                 .arg(producer));
        wine(QStringLiteral("Tafelwein"));
        damo->TWein.refresh();
        show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    static QByteArray flag()
    {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }
    // The window resized as the user drags its frame, and the size it then has.
    QSize resizeTo(const QSize &size)
    {
        form->resize(size);
        QTest::qWait(20);
        return form->size();
    }
    // Every data control of the page shown can be brought into view.
    void expectControlsReachable()
    {
        QWidget *page = form->Controls().PageControl->activePage();
        auto *scroll = qobject_cast<QScrollArea *>(
            page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr);
        for (QWidget *w : page->findChildren<QWidget *>()) {
            if (!dynamic_cast<dv::dbui::DataLink *>(w) || !w->isVisibleTo(page))
                continue;
            if (scroll) {
                const QPoint centre = w->mapTo(page, w->rect().center());
                scroll->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1,
                                      w->height() / 2 + 1);
            }
            QWidget *shown = scroll ? scroll->viewport() : page;
            const QRect at(w->mapTo(shown, QPoint()), w->size());
            EXPECT_TRUE(shown->rect().contains(at))
                << page->objectName().toStdString() << ": " << w->objectName().toStdString()
                << " at " << at.x() << "," << at.y() << " " << at.width() << "x" << at.height()
                << " in " << shown->width() << "x" << shown->height();
        }
    }
};

// The window's first size is no larger than its screen's free area: the status bar is not
// below the screen's edge at the start (the test's screen is smaller than the window's design
// size).
TEST_F(WindowFitTest, ANewWindowStandsWhollyOnItsScreen)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect area = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << area.width() << "x" << area.height();
    EXPECT_FALSE(form->isMaximized());
}

TEST_F(WindowFitTest, EveryPageTabAndBarFitsALaptopScreen)
{
    const auto menuItem = [this](const char *menu, const char *item) {
        return [this, menu, item] { clickItem(openMenu(menu), item); };
    };
    const auto tab = [this](int index) {
        return [this, index] {
            chooseView(0);
            clickNode(QStringLiteral("Riesling Kabinett"));
            clickTab(index);
        };
    };
    // A view's first group: its information sheet.
    const auto group = [this](int view) {
        return [this, view] {
            chooseView(view);
            QTreeWidget *tree = form->Controls().TreeViewWeine;
            ASSERT_GT(tree->topLevelItemCount(), 0);
            clickNode(tree->topLevelItem(0)->text(0));
        };
    };
    const struct {
        const char *what;
        std::function<void()> step;
        const char *page;
    } steps[] = {
        {"Stammdaten", tab(0), "TSStamm"},
        {"Lagerdaten", tab(1), "TSLager"},
        {"Bewertung", tab(2), "TSBewertung"},
        {"Notizen", tab(3), "TSNotizen"},
        {"Kellerbuch", tab(4), "TSKeller"},
        {"Speisen", tab(5), "TSSpeise"},
        {"Bestand", group(1), "TSFlaschen"},
        {"Erzeuger", group(2), "TSAdress"},
        {"Gebiet", group(3), "TSDetails"},
        {"Jahrgang", group(5), "TSJahrgang"},
        {"Kaufpreis", group(6), "TSLeer"},
        {"Land", group(8), "TSLand"},
        {"Speisen (Ansicht)", group(11), "TSRegeln"},
        {"Trinkreife", group(12), "TSStatistik"},
        {"Flagge",
         [this, tab] {
             tab(0)();
             QTest::mouseClick(find("DBIFlagge"), Qt::LeftButton);
         },
         "TSFlaggen"},
        {"Essen + Trinken", menuItem("M_Funktionen", "m_Fkt_EssenTrinken"), "TSRegeln"},
        {"Lagerbestand", menuItem("M_Statistik", "m_Stat_Lagerwert"), "TSStatistik2"},
        {"Weinflaschen", menuItem("M_Statistik", "m_Stat_Weinflasch"), "TSStatistik"},
        {"Verbrauch", menuItem("M_Statistik", "m_Stat_Verbrauch"), "TSVerbrauch"},
        {"Web-Suche", menuItem("M_Ansicht", "m_Ans_WebSuche"), nullptr},
        {"Kellerbuch mit Web-Suche", tab(4), "TSKeller"},
        {"Nachrichtenzeile",
         [this] {
             QTest::keyClick(form.get(), Qt::Key_T,
                             Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
         },
         nullptr},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(resizeTo(Tall).height(), Tall.height());
        ASSERT_EQ(RunInEventLoop(s.step), BodyDone);
        if (s.page) {
            EXPECT_EQ(page(), QLatin1String(s.page));
        }
        const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
        EXPECT_LE(least.width(), Laptop.width());
        EXPECT_LE(least.height(), Laptop.height());
        const QSize made = resizeTo(Laptop);
        EXPECT_EQ(made.width(), Laptop.width());
        EXPECT_EQ(made.height(), Laptop.height());
        // The status bar stays inside the window.
        EXPECT_LE(form->StatusBar1->mapTo(form.get(), QPoint(0, form->StatusBar1->height())).y(),
                  form->height());
        expectControlsReachable();
        // The cellar book shows as many entries as its room holds, the buttons below them.
        if (page() == QLatin1String("TSKeller")) {
            auto *scroll = find<QScrollArea>("TSKellerScroll");
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
            const QWidget *button = find("SBEinlagern");
            EXPECT_LE(button->mapTo(scroll->viewport(), QPoint(0, button->height())).y(),
                      scroll->viewport()->height());
        }
    }
}

} // namespace
