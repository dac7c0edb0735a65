// The bookings of the stock-rule table made as a user makes them, in the program's event loop:
// on the cellar-book page with clicks on Einlagern, Entnehmen, Bearbeiten and Löschen and on the
// entry dialog's OK, and by a tag's code typed into the quick withdrawal that Ctrl+Q opens.
// Each leaves the wine as the rule says, stored and shown; a booking that the database refuses
// leaves the window showing what is stored.
#include "app/Startup.h"
#include "data/DVTagCode.h"
#include "tests/app/test_eventloop_driver.h"
#include "tests/app/test_stock_fixture.h"
#include "tests/data/stock_rule_cases.h"
#include "tests/support/EventDelivery.h"
#include "tests/support/PdfTools.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace dv::test;

namespace
{

class StockRuleWindowTest : public MainWindowStockTest
{
protected:
    void SetUp() override
    {
        MainWindowStockTest::SetUp();
        previousDelivery = setEventDelivery(DeliverShowingErrors);
    }
    void TearDown() override
    {
        setEventDelivery(previousDelivery);
        answerers.reset();
        MainWindowStockTest::TearDown();
    }

    // Every case's wine, in the catalogue so that the window shows it.
    QList<StockRuleWine> storeCases()
    {
        QList<StockRuleWine> wines;
        for (const StockRuleCase &c : StockRuleCases)
            wines << StoreStockRuleWine(
                db, c, {{QStringLiteral("W_Katalog"), QString::fromLatin1(CatalogMarker)}});
        return wines;
    }

    // The user on the cellar-book page of the wine: the entry's panel clicked where the change
    // needs one, the page's button clicked, the entry dialog filled and its OK clicked, and the
    // questions answered as a new user answers them (delete: yes; the save of the wine: yes).
    void bookOnThePage(const StockRuleCase &c, const StockRuleWine &w)
    {
        chooseWine(c);
        ASSERT_EQ(dm->TWein.field(QStringLiteral("W_WeinID"))->asInteger(), w.wine);
        clickTab(TSKellerTab());
        ASSERT_EQ(form->Controls().PageControl->activePage()->objectName(),
                  QStringLiteral("TSKeller"));
        if (c.row >= 0) {
            // Newest first: the book's last row is in the first panel.
            auto *list = control<dv::dbui::DBPanelList>("DBGKellerbuch");
            QFrame *panel = list->panel(int(c.book.size()) - 1 - c.row);
            QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(4, 4));
            ASSERT_EQ(dm->TKeller.field(QStringLiteral("K_BuchID"))->asInteger(),
                      w.bookings[c.row]);
        }
        const char *button = "SBLoeschen";
        switch (c.change) {
        case StockChange::StoreIn:
            button = "SBEinlagern";
            break;
        case StockChange::TakeOut:
            button = "SBEntnehmen";
            break;
        case StockChange::Correct:
            button = "SBBearbeiten";
            break;
        case StockChange::Delete:
            shell.prompter->answers << MsgResult::Yes; // "Kellerbucheintrag ... löschen?"
            break;
        }
        if (c.change != StockChange::Delete) {
            answerEntryDialog([this, c](TKellerbuch_Dlg &dialog) {
                Fill(dialog, {c.quantity, std::nullopt, c.date});
                QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("OKBtn")),
                                  Qt::LeftButton);
                agreeToSave(dialog);
            });
        } else {
            shell.prompter->answers << MsgResult::Yes; // the save of the wine
        }
        auto *b = control<QAbstractButton>(button);
        ASSERT_TRUE(b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The user takes the bottle of the wine's tag out: Ctrl+Q, the tag's seven digits typed
    // into the quick withdrawal as a scanner types them, Enter, then Schließen.
    void bookByQuickWithdrawal(const QString &digits, bool *answered)
    {
        AnswerNextWindow(
            answerers.get(),
            [digits](QWidget &window) {
                auto *edit = window.findChild<QLineEdit *>(QStringLiteral("edBarcode"));
                QTest::mouseClick(edit, Qt::LeftButton);
                edit->setFocus();
                QTest::keyClicks(edit, digits);
                QTest::keyClick(edit, Qt::Key_Return);
                Press(window, QStringLiteral("Schließen"));
            },
            answered);
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    }

    // Shows every wine in the tree, drunk-up ones too, as the view menu's item does.
    void showDrunkUpWines()
    {
        QAction *shown = control<QAction>("m_Ans_Getrunken");
        if (!shown->isChecked())
            shown->trigger();
        ASSERT_TRUE(shown->isChecked());
    }
    // The case's wine chosen with a click on its node in the tree.
    void chooseWine(const StockRuleCase &c)
    {
        ClickTreeNode(form->Controls().TreeViewWeine, StockRuleWineName(c));
    }

    int TSKellerTab() const { return form->Controls().PageControl->pageIndex(control("TSKeller")); }
    void clickTab(int tab)
    {
        QTabBar *tabs = form->Controls().PageControl->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    }

    // What the window shows of the current wine's stock: the record page's field and the
    // status bar's panel.
    QString shownStock() const { return control<QLineEdit>("DBBestand")->text(); }
    QString panelStock() const { return form->StatusBar1->panelText(2); }

    EventDelivery previousDelivery;
    std::unique_ptr<QObject> answerers = std::make_unique<QObject>();
};

} // namespace

TEST_F(StockRuleWindowTest, EveryBookingOnTheCellarBookPageLeavesTheWineAsTheRuleSays)
{
    const QList<StockRuleWine> wines = storeCases();
    showOn(wines.first().wine);
    showDrunkUpWines();
    for (size_t i = 0; i < std::size(StockRuleCases); ++i) {
        const StockRuleCase &c = StockRuleCases[i];
        SCOPED_TRACE(c.name);
        setup->DefSetEmty = c.emptyIsFinished;
        shell.prompter->messages.clear();
        const int result = RunInEventLoop([&] { bookOnThePage(c, wines[int(i)]); });
        ASSERT_EQ(result, BodyDone);
        EXPECT_TRUE(shell.prompter->answers.isEmpty())
            << shell.prompter->shownTexts().toStdString();
        EXPECT_EQ(StoredWineStock(db, wines[int(i)].wine), c.after);
        EXPECT_EQ(StoredChangeStamp(db, wines[int(i)].wine), StockNow);
        // The page still shows the wine, with the stock it now has.
        EXPECT_EQ(dm->TWein.field(QStringLiteral("W_WeinID"))->asInteger(), wines[int(i)].wine);
        EXPECT_EQ(shownStock(), QString::number(c.after.stock));
        EXPECT_EQ(panelStock(), QString::number(c.after.stock));
        EXPECT_EQ(control("SBEntnehmen")->isEnabled(), c.after.stock > 0);
    }
}

TEST_F(StockRuleWindowTest, EveryQuickWithdrawalLeavesTheWineAsTheRuleSays)
{
    const QList<StockRuleWine> wines = storeCases();
    int tags = 0;
    for (size_t i = 0; i < std::size(StockRuleCases); ++i)
        if (StockRuleCases[i].quickCan())
            insert(QStringLiteral("WCuvora"),
                   {{QStringLiteral("V_TagCode"), TagCode(QStringLiteral("A0001"), tags++)},
                    {QStringLiteral("V_WeinID"), wines[int(i)].wine},
                    {QStringLiteral("V_Consumed"), false},
                    {QStringLiteral("V_Locked"), false}});
    showOn(wines.first().wine);
    showDrunkUpWines();
    int tag = 0;
    for (size_t i = 0; i < std::size(StockRuleCases); ++i) {
        const StockRuleCase &c = StockRuleCases[i];
        if (!c.quickCan())
            continue;
        SCOPED_TRACE(c.name);
        setup->DefSetEmty = c.emptyIsFinished;
        // The wine is the one the record page shows.
        ASSERT_EQ(RunInEventLoop([&] { chooseWine(c); }), BodyDone);
        ASSERT_EQ(dm->TWein.field(QStringLiteral("W_WeinID"))->asInteger(), wines[int(i)].wine);
        bool answered = false;
        const QString digits = TagCode(QStringLiteral("A0001"), tag++).right(7);
        const int result = RunInEventLoop([&] { bookByQuickWithdrawal(digits, &answered); });
        ASSERT_EQ(result, BodyDone);
        EXPECT_TRUE(answered);
        EXPECT_EQ(StoredWineStock(db, wines[int(i)].wine), c.after);
        EXPECT_EQ(StoredChangeStamp(db, wines[int(i)].wine), StockNow);
        // The tree is built again after a withdrawal; the wine chosen again shows its stock.
        ASSERT_EQ(RunInEventLoop([&] { chooseWine(c); }), BodyDone);
        EXPECT_EQ(dm->TWein.field(QStringLiteral("W_WeinID"))->asInteger(), wines[int(i)].wine);
        EXPECT_EQ(shownStock(), QString::number(c.after.stock));
        EXPECT_EQ(panelStock(), QString::number(c.after.stock));
        EXPECT_EQ(dm->TWein.field(QStringLiteral("W_Datum_E"))->asDate(), c.after.lastStored);
    }
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
}

// The database refuses the wine's new stock: nothing of the movement is stored, and the window
// never shows the bottles or the entry it did not store. Once the fault is gone, the next
// movement is stored and shown.
TEST_F(StockRuleWindowTest, AMovementTheDatabaseRefusesShowsNothingItDidNotStore)
{
    const qint64 wine =
        addCatalogWine(QStringLiteral("Abgelehnt"),
                       {{QStringLiteral("W_Bestand"), 2}, {QStringLiteral("W_Datum_E"), D1}});
    addBooking(wine, 2, D1);
    showOn(wine);
    clickTab(TSKellerTab());
    ASSERT_EQ(control<QLabel>("LKEintraege")->text(), QStringLiteral("Einträge: 1"));
    // What the window is told while the movement runs, and whether it was stored by then.
    struct Told {
        QString what;
        bool inTransaction;
    };
    QList<Told> told;
    QObject::connect(dm, &TDaMo::wineChanged, form.get(), [&](const TWineFigures &w) {
        told.append({QStringLiteral("stock %1").arg(w.Stock), dm->DbDV.inTransaction()});
    });
    QObject::connect(dm, &TDaMo::bookChanged, form.get(), [&](const TBookFigures &b) {
        told.append({QStringLiteral("rows %1").arg(b.Rows), dm->DbDV.inTransaction()});
    });
    db.execute(QStringLiteral("create trigger refused before update of W_Bestand on WWein "
                              "begin select raise(abort, 'disk full'); end"));
    const auto storeThree = [&] {
        answerEntryDialog([this](TKellerbuch_Dlg &dialog) {
            Fill(dialog, {3, std::nullopt, StockToday});
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("OKBtn")),
                              Qt::LeftButton);
            agreeToSave(dialog);
        });
        QTest::mouseClick(control<QAbstractButton>("SBEinlagern"), Qt::LeftButton);
    };
    ASSERT_EQ(RunInEventLoop(storeThree), BodyDone);

    // The error is shown, in German, and nothing was stored.
    ASSERT_EQ(shell.prompter->messages.size(), 2) << shell.prompter->shownTexts().toStdString();
    EXPECT_EQ(shell.prompter->messages[1].icon, dv::shell::MsgIcon::Error);
    EXPECT_EQ(StoredWineStock(db, wine), (WineStock{2, false, D1}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WKeller")).toInt(), 1);
    for (const Told &t : told) {
        EXPECT_FALSE(t.inTransaction) << t.what.toStdString() << " told before the commit";
        EXPECT_NE(t.what, QStringLiteral("stock 5"));
        EXPECT_NE(t.what, QStringLiteral("rows 2"));
    }
    EXPECT_EQ(shownStock(), QStringLiteral("2"));
    EXPECT_EQ(panelStock(), QStringLiteral("2"));
    EXPECT_EQ(control<QLabel>("LKEintraege")->text(), QStringLiteral("Einträge: 1"));
    EXPECT_EQ(panels({"lbKDatum", "lbKAnzahl"}), QStringList({"05.01.2024 2"}));
    // The wine is no longer being edited: its entry and its two bottles can be worked on.
    for (const char *button : {"SBEntnehmen", "SBBearbeiten", "SBLoeschen"})
        EXPECT_TRUE(control(button)->isEnabled()) << button;
    saveShot(*form, QStringLiteral("stock-refused"));

    // The fault gone, the same movement is stored, and told once, after it is stored.
    db.execute(QStringLiteral("drop trigger refused"));
    told.clear();
    shell.prompter->messages.clear();
    ASSERT_EQ(RunInEventLoop(storeThree), BodyDone);
    EXPECT_EQ(StoredWineStock(db, wine), (WineStock{5, false, StockToday}));
    ASSERT_EQ(told.size(), 2);
    for (const Told &t : told)
        EXPECT_FALSE(t.inTransaction) << t.what.toStdString() << " told before the commit";
    EXPECT_EQ(told[0].what + QLatin1Char(',') + told[1].what, QStringLiteral("rows 2,stock 5"));
    EXPECT_EQ(shownStock(), QStringLiteral("5"));
    EXPECT_EQ(panelStock(), QStringLiteral("5"));
    EXPECT_EQ(control<QLabel>("LKEintraege")->text(), QStringLiteral("Einträge: 2"));
    EXPECT_EQ(panels({"lbKDatum", "lbKAnzahl"}), QStringList({"15.03.2024 3", "05.01.2024 2"}));
    saveShot(*form, QStringLiteral("stock-stored"));
    EXPECT_TRUE(control("SBEntnehmen")->isEnabled());
}
