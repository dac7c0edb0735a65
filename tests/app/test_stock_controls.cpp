// The cellar-book page's controls: the buttons and menu items start their movements, the
// panels show the in and out icons.
#include "tests/app/test_stock_fixture.h"

#include "app/DVMain.h"
#include "core/DVLNGClass.h"
#include "platform/dbui/DBPanelList.h"
#include "tests/support/AnswerModal.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace dv::test;

namespace
{

// The parts of the main window that the page uses, by their component names.
struct Form {
    QWidget window;
    QWidget *page = nullptr;
    dv::dbui::DBPanelList *list = nullptr;
    QLabel *inIcon = nullptr;
    QLabel *outIcon = nullptr;

    explicit Form(TDaMo &dm)
    {
        page = new QWidget(&window);
        page->setObjectName(QStringLiteral("TSKeller"));
        auto *layout = new QVBoxLayout(page);
        list = new dv::dbui::DBPanelList(page);
        list->setObjectName(QStringLiteral("DBGKellerbuch"));
        list->setOnCreatePanel([](QFrame &panel, int) {
            auto *row = new QHBoxLayout(&panel);
            auto *icon = new QLabel(&panel);
            icon->setObjectName(QStringLiteral("iKellerIcon"));
            row->addWidget(icon);
        });
        list->setRowCount(3);
        layout->addWidget(list);
        for (const char *name : {"SBEinlagern", "SBEntnehmen", "SBBearbeiten", "SBLoeschen",
                                 "SPBestandUP", "SPBestandDOWN", "Preis_KaufBtn"}) {
            auto *b = new QToolButton(page);
            b->setObjectName(QString::fromLatin1(name));
            layout->addWidget(b);
        }
        for (const char *name : {"m_Bearb_Zugangbuchen", "m_Bearb_Abgangbuchen"}) {
            auto *a = new QAction(&window);
            a->setObjectName(QString::fromLatin1(name));
        }
        inIcon = new QLabel(&window);
        inIcon->setObjectName(QStringLiteral("IEinIcon"));
        QPixmap in(8, 8);
        in.fill(Qt::green);
        inIcon->setPixmap(in);
        inIcon->hide();
        outIcon = new QLabel(&window);
        outIcon->setObjectName(QStringLiteral("IAusIcon"));
        outIcon->hide();
        list->setDataSource(&dm.DKeller);
    }
    QImage icon(int panel) const
    {
        return list->panel(panel)
            ->findChild<QLabel *>(QStringLiteral("iKellerIcon"))
            ->pixmap()
            .toImage();
    }
};

} // namespace

class StockControlsTest : public StockTest
{
};

TEST_F(StockControlsTest, PanelsShowTheIconOfTheirMovementWhileThePageShows)
{
    const qint64 wine = addWine(QStringLiteral("Icons"), {{QStringLiteral("W_Bestand"), 5}});
    addBooking(wine, 6, QDate(2024, 1, 1));
    addBooking(wine, -1, QDate(2024, 1, 2));
    addBooking(wine, 0, QDate(2024, 1, 3));
    TDaMo &dm = openOn(wine);
    Form form(dm);
    form.window.show();
    auto *controls = new TStockControls(&form.window, dm);
    form.list->repaintPanels();

    // Newest first: the empty row, the withdrawal, the storing.
    EXPECT_TRUE(form.icon(0).isNull());
    EXPECT_EQ(form.icon(1), form.outIcon->pixmap().toImage());
    EXPECT_FALSE(form.icon(1).isNull()); // a picture of its own where the window has none
    EXPECT_EQ(form.icon(2), form.inIcon->pixmap().toImage());

    delete controls;
}

TEST_F(StockControlsTest, ControlsFoundByNameStartTheirCommands)
{
    const qint64 wine = addWine(QStringLiteral("Knöpfe"), {{QStringLiteral("W_Bestand"), 2}});
    addBooking(wine, 2, QDate(2024, 1, 1), {{QStringLiteral("K_Anlass"), QStringLiteral("Kauf")}});
    TDaMo &dm = openOn(wine);
    Form form(dm);
    int saves = 0;
    // A refused save of a new wine: each movement stops right after it, before its dialog.
    TStockControls controls(&form.window, dm, [&] {
        ++saves;
        dm.TWein.cancel();
    });
    int expected = 0;
    for (const char *name : {"SBEinlagern", "SBEntnehmen", "SBBearbeiten", "SPBestandUP",
                             "SPBestandDOWN", "m_Bearb_Zugangbuchen", "m_Bearb_Abgangbuchen"}) {
        SCOPED_TRACE(name);
        dm.TWein.append();
        if (auto *b = form.window.findChild<QToolButton *>(QString::fromLatin1(name)))
            b->click();
        else
            form.window.findChild<QAction *>(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(saves, ++expected);
        EXPECT_FALSE(dm.TWein.isEditing());
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from WKeller")), 1);

    shell.prompter->answers << dv::shell::MsgResult::No;
    form.window.findChild<QToolButton *>(QStringLiteral("SBLoeschen"))->click();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Wollen Sie den Kellerbucheintrag \"Kauf\" wirklich löschen?"));

    EXPECT_EQ(controls.PriceCurrency(), 0);
    form.window.findChild<QToolButton *>(QStringLiteral("Preis_KaufBtn"))->setProperty("Tag", 1);
    EXPECT_EQ(controls.PriceCurrency(), 1);
    controls.SetTakeOutEnabled(false);
    EXPECT_FALSE(form.window.findChild<QWidget *>(QStringLiteral("SBEntnehmen"))->isEnabled());
}

TEST_F(StockControlsTest, WithoutASaveCommandAnEditedWineIsPosted)
{
    const qint64 wine = addWine(QStringLiteral("Alt"));
    TDaMo &dm = openOn(wine);
    Form form(dm);
    TStockControls controls(&form.window, dm);
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Gespeichert"));
    shell.prompter->answers << dv::shell::MsgResult::Yes;
    controls.SaveWine();
    EXPECT_FALSE(dm.TWein.isEditing());
    EXPECT_EQ(wineValue(wine, "W_Name").toString(), QStringLiteral("Gespeichert"));
}

// The cellar-book page deletes an entry and the stock follows in the record page; from the
// first showing on, its buttons and panels follow the cellar book.
TEST_F(MainWindowStockTest, CellarBookPageDeletesAnEntryAndTheStockFollows)
{
    const qint64 wine =
        addCatalogWine(QStringLiteral("Fenster"), {{QStringLiteral("W_Bestand"), 4}});
    addBooking(wine, 6, QDate(2024, 1, 1));
    addBooking(wine, -2, QDate(2024, 2, 1), {{QStringLiteral("K_Anlass"), QStringLiteral("Fest")}});
    showOn(wine);
    ASSERT_TRUE(dm->TWein.findKey({wine}));
    for (const char *button : {"SBEinlagern", "SBEntnehmen", "SBBearbeiten", "SBLoeschen"})
        EXPECT_TRUE(control(button)->isEnabled()) << button;
    showCellarBook();
    EXPECT_EQ(dm->TKeller.field(QStringLiteral("K_Anzahl"))->asInteger(), -2);
    // The newest entry first; the panels without an entry show nothing.
    EXPECT_EQ(panels({"lbKDatum", "lbKAnzahl"}), QStringList({"01.02.2024 -2", "01.01.2024 6"}));

    shell.prompter->answers << dv::shell::MsgResult::Yes << dv::shell::MsgResult::Yes;
    control<QAbstractButton>("SBLoeschen")->click();
    EXPECT_EQ(asked(), QStringList({QStringLiteral("Wollen Sie den Kellerbucheintrag \"Fest\" "
                                                   "wirklich löschen?"),
                                    SaveQuestion}));
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 6);
    EXPECT_EQ(control<QLineEdit>("DBBestand")->text(), QStringLiteral("6"));
    EXPECT_EQ(dm->TKeller.recordCount(), 1);
    EXPECT_TRUE(control("SBEntnehmen")->isEnabled());
}

// A movement started while a new wine is typed saves it as the save command does: with the
// name protection on, the name field is locked again once the wine is stored.
TEST_F(MainWindowStockTest, MovementSavesTheTypedWineThroughTheSaveCommand)
{
    showOn(addCatalogWine(QStringLiteral("Alt")));
    // The name protection switched on in the View menu.
    ASSERT_FALSE(control<QAction>("m_Ans_NameSchutz")->isChecked());
    control<QAction>("m_Ans_NameSchutz")->trigger();
    ASSERT_TRUE(control<QAction>("m_Ans_NameSchutz")->isChecked());
    control<QAction>("m_Data_neu")->trigger();
    auto *name = control<QLineEdit>("DBName");
    ASSERT_FALSE(name->isReadOnly());
    QTest::keyClicks(name, QStringLiteral("Zweigelt"));

    // The entry dialog is left with Cancel: the save before it stands.
    answerEntryDialog([](TKellerbuch_Dlg &dialog) { dialog.reject(); });
    shell.prompter->answers << dv::shell::MsgResult::Yes;
    control<QAbstractButton>("SBEinlagern")->click();
    EXPECT_FALSE(dm->TWein.isEditing());
    EXPECT_EQ(count(QStringLiteral("select count(*) from WWein where W_Name = 'Zweigelt'")), 1);
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_EQ(form->Controls().TreeViewWeine->currentItem()->text(0), QStringLiteral("Zweigelt"));
}

// The whole way through the window: a new wine typed and saved by its keys, six bottles stored
// and two taken out through the cellar-book page's buttons.
TEST_F(MainWindowStockTest, NewWineStoredAndTakenOutThroughItsButtons)
{
    showOn(addCatalogWine(QStringLiteral("Alt")));
    QTest::keyClick(form->Controls().TreeViewWeine, Qt::Key_F2);
    QTest::keyClicks(control<QLineEdit>("DBName"), QStringLiteral("Zweigelt"));
    shell.prompter->answers << dv::shell::MsgResult::Yes;
    QTest::keyClick(form->Controls().TreeViewWeine, Qt::Key_F10);
    ASSERT_FALSE(dm->TWein.isEditing());
    showCellarBook();

    const struct {
        const char *button;
        DialogInput input;
    } moves[] = {
        {"SBEinlagern", {6, QStringLiteral("12,50"), QDate(2024, 3, 1), QStringLiteral("Kauf")}},
        {"SBEntnehmen", {2, {}, QDate(2024, 4, 1), QStringLiteral("Fest")}}};
    for (const auto &m : moves) {
        answerEntryDialog([this, input = m.input](TKellerbuch_Dlg &dialog) {
            Fill(dialog, input);
            dialog.OKBtnClick();
            agreeToSave(dialog);
        });
        auto *button = control<QAbstractButton>(m.button);
        ASSERT_TRUE(button->isEnabled()) << m.button;
        button->click();
    }

    EXPECT_EQ(form->Controls().TreeViewWeine->currentItem()->text(0), QStringLiteral("Zweigelt"));
    EXPECT_EQ(control<QLineEdit>("DBBestand")->text(), QStringLiteral("4"));
    EXPECT_EQ(count(QStringLiteral("select W_Bestand from WWein where W_Name = 'Zweigelt'")), 4);
    // date, quantity, stock before the movement, occasion
    EXPECT_EQ(panels({"lbKDatum", "lbKAnzahl", "lbKBestand", "lbKAnlass"}),
              QStringList({"01.04.2024 -2 6 Fest", "01.03.2024 6 0 Kauf"}));
    EXPECT_EQ(control<QLabel>("LKEintraege")->text(), QStringLiteral("Einträge: 2"));
    // Each panel shows the picture of its movement: one for taken out, one for stored in.
    auto *list = control<dv::dbui::DBPanelList>("DBGKellerbuch");
    auto picture = [list](int panel) {
        return list->panel(panel)
            ->findChild<QLabel *>(QStringLiteral("iKellerIcon"))
            ->pixmap()
            .toImage();
    };
    EXPECT_FALSE(picture(0).isNull());
    EXPECT_FALSE(picture(1).isNull());
    EXPECT_NE(picture(0), picture(1));
}

// The panel icons follow the wine also when it changed while another page was shown, and are
// there on the first visit of the page.
TEST_F(MainWindowStockTest, PanelIconsFollowTheWineWhenThePageComesUp)
{
    const qint64 first =
        addCatalogWine(QStringLiteral("Erster"), {{QStringLiteral("W_Bestand"), 4}});
    addBooking(first, 6, QDate(2024, 1, 1));
    addBooking(first, -2, QDate(2024, 2, 1));
    const qint64 second =
        addCatalogWine(QStringLiteral("Zweiter"), {{QStringLiteral("W_Bestand"), 3}});
    addBooking(second, 4, QDate(2024, 1, 9));
    addBooking(second, -1, QDate(2024, 1, 1));
    showOn(first);
    ASSERT_TRUE(dm->TWein.findKey({first}));
    auto *list = control<dv::dbui::DBPanelList>("DBGKellerbuch");
    const auto icon = [list](int panel) {
        return list->panel(panel)
            ->findChild<QLabel *>(QStringLiteral("iKellerIcon"))
            ->pixmap()
            .toImage();
    };
    showCellarBook();
    const QImage out = icon(0), in = icon(1);
    EXPECT_FALSE(out.isNull());
    EXPECT_FALSE(in.isNull());
    EXPECT_NE(out, in);

    // Another wine chosen while the record page shows: its newest entry stored bottles in.
    form->Controls().PageControl->setActivePage(control("TSStamm"));
    ASSERT_TRUE(dm->TWein.findKey({second}));
    showCellarBook();
    EXPECT_EQ(icon(0), in);
    EXPECT_EQ(icon(1), out);
    ASSERT_TRUE(dm->TWein.findKey({first}));
    EXPECT_EQ(icon(0), out);
}
