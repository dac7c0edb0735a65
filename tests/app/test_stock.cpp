// Storing and withdrawing bottles, correcting and deleting cellar-book entries, as the user
// sees it in the wine's fields, the cellar book and the bottle tags.
#include "tests/app/test_stock_fixture.h"

#include <QLabel>

using namespace dv::test;
using dv::shell::MsgResult;

namespace
{

// Expected wherever the code under test takes today's date: the date the dialog proposes, and
// W_Datum_E after a store-in whose date was left as proposed.
const QDate kToday(2024, 3, 15); // the scripted clock's day

// One WKeller row as rows() reads it, with fields in the order of its select list. The price is a
// QVariant so that a null price (a withdrawal) shows as invalid rather than as 0.
struct BookRow {
    QString status;
    // Signed: a withdrawal is booked negative, so taking out 2 reads back as -2.
    int quantity = 0;
    // K_Bestand, the wine's stock before this entry: 0 for the first store-in, 6 for a withdrawal
    // from six bottles.
    int stockBefore = 0;
    QVariant price;
    QString merchant;
    QDate date;
    // K_Waehrung as stored. It is 0 unless a test sets another currency.
    int currency = 0;
    QString occasion, note;
};

} // namespace

// Adds only a reader for the cellar book to the StockTest fixture, which supplies db, window,
// page, setup, shell and the helpers.
class StockRoadTest : public StockTest
{
protected:
    // Reads through its own query on db, not through the open TKeller dataset, so it shows what
    // was written to the database. Rows come in K_BuchID order, which the tests treat as booking
    // order. A wine with no bookings gives an empty list.
    QList<BookRow> rows(qint64 wine)
    {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select K_Status, K_Anzahl, K_Bestand, K_Preis, K_Haendler, "
                                "K_Datum, K_Waehrung, K_Anlass, K_Bemerkung from WKeller "
                                "where W_WeinID = ? order by K_BuchID"));
        q.setParam(1, wine);
        q.open();
        QList<BookRow> out;
        for (q.first(); !q.eof(); q.next())
            out.append({q.field(0)->asString(), int(q.field(1)->asInteger()),
                        int(q.field(2)->asInteger()), q.field(3)->value(), q.field(4)->asString(),
                        q.field(5)->asDate(), int(q.field(6)->asInteger()), q.field(7)->asString(),
                        q.field(8)->asString()});
        return out;
    }
};

TEST_F(StockRoadTest, StoringSixBottlesIntoAnEmptyCellarBook)
{
    const qint64 wine = addWine(QStringLiteral("Riesling"));
    openOn(wine);
    window.merchant = QStringLiteral("Weinhaus Kern");
    QString caption, proposedPrice, currency;
    QDate proposedDate;
    // The hook runs while the dialog is open. The captures come before Fill, so they hold what the
    // dialog proposed rather than what was typed.
    window.answer = [&](TKellerbuch_Dlg &d) {
        caption = d.windowTitle();
        proposedPrice = d.PriceText();
        proposedDate = d.EntryDate;
        currency = d.findChild<QLabel *>(QStringLiteral("lbWaehrung"))->text();
        // The price is typed with a decimal comma, and "12,50" is stored as 12.5. The date is five
        // days before the proposed one.
        Fill(d, {6, QStringLiteral("12,50"), QDate(2024, 3, 10), QStringLiteral("Messe")});
        d.OKBtnClick();
        // Answers the save question for the wine; asked() below shows it as the only question.
        agreeToSave(d);
    };
    // ChangeStock drives the whole movement: it opens the dialog (handled by window.answer), asks
    // the questions, then writes the booking and the wine.
    page->ChangeStock(TMovement::StoreIn);

    EXPECT_EQ(caption, QStringLiteral("Kellerbuch < Einlagern >"));
    EXPECT_EQ(proposedPrice, QStringLiteral("0,00"));
    EXPECT_EQ(proposedDate, kToday);
    EXPECT_EQ(currency, QStringLiteral("€"));
    const QList<BookRow> book = rows(wine);
    ASSERT_EQ(book.size(), 1);
    EXPECT_EQ(book[0].status, QStringLiteral("E"));
    EXPECT_EQ(book[0].quantity, 6);
    // The book was empty, so the stock before this entry is 0.
    EXPECT_EQ(book[0].stockBefore, 0);
    EXPECT_DOUBLE_EQ(book[0].price.toDouble(), 12.5);
    EXPECT_EQ(book[0].merchant, QStringLiteral("Weinhaus Kern"));
    EXPECT_EQ(book[0].date, QDate(2024, 3, 10));
    EXPECT_EQ(book[0].occasion, QStringLiteral("Messe"));
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 6);
    // A store-in also sets the wine's purchase price and store-in date from the booked values.
    EXPECT_DOUBLE_EQ(wineValue(wine, "W_Preis_Kauf").toDouble(), 12.5);
    EXPECT_EQ(wineValue(wine, "W_Datum_E").toDate(), QDate(2024, 3, 10));
    // No price question for a wine without one; the save of the wine is asked.
    EXPECT_EQ(asked(), QStringList({SaveQuestion}));
    // window.takeOut holds the last enable state handed to the window. The stock is now 6, so it
    // is true.
    EXPECT_EQ(window.takeOut, std::optional<bool>(true));
}

TEST_F(StockRoadTest, WithdrawingTwoOfSixBottles)
{
    const qint64 wine = addWine(QStringLiteral("Spätburgunder"),
                                {{QStringLiteral("W_Bestand"), 6},
                                 {QStringLiteral("W_Preis_Kauf"), 12.5},
                                 {QStringLiteral("W_Datum_E"), QDate(2024, 3, 10)}});
    // The only store-in, dated 2024-03-10, and it becomes the lower bound of the date picker.
    addBooking(wine, 6, QDate(2024, 3, 10), {{QStringLiteral("K_Preis"), 12.5}});
    openOn(wine);
    window.merchant = QStringLiteral("Weinhaus Kern");
    QDate earliest;
    bool merchantEnabled = true, priceEnabled = true;
    window.answer = [&](TKellerbuch_Dlg &d) {
        earliest = d.findChild<QDateEdit *>(QStringLiteral("DateTimePicker"))->minimumDate();
        merchantEnabled = d.findChild<QWidget *>(QStringLiteral("CBKellerHaendler"))->isEnabled();
        priceEnabled = d.findChild<QWidget *>(QStringLiteral("edKaufpreis"))->isEnabled();
        Fill(d, {2, std::nullopt, QDate(2024, 3, 1)}); // before the storing: the picker refuses it
        d.OKBtnClick();
        agreeToSave(d);
    };
    page->ChangeStock(TMovement::TakeOut);

    // The picker's minimum is the date of the last store-in.
    EXPECT_EQ(earliest, QDate(2024, 3, 10));
    EXPECT_EQ(asked(), QStringList({QStringLiteral("Das Datum kann nicht vor der letzten "
                                                   "Einlagerung liegen!"),
                                    SaveQuestion}));
    // Merchant and price are disabled for a withdrawal, which is why the entry has a null price
    // and an empty merchant.
    EXPECT_FALSE(merchantEnabled);
    EXPECT_FALSE(priceEnabled);
    const QList<BookRow> book = rows(wine);
    ASSERT_EQ(book.size(), 2);
    EXPECT_EQ(book[1].status, QStringLiteral("A"));
    // Quantity -2 against a stock of 6 before it leaves the wine with 6 - 2 = 4.
    EXPECT_EQ(book[1].quantity, -2);
    EXPECT_EQ(book[1].stockBefore, 6);
    EXPECT_FALSE(book[1].price.isValid());
    EXPECT_TRUE(book[1].merchant.isEmpty());
    EXPECT_EQ(book[1].date, QDate(2024, 3, 10));
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 4);
    // A withdrawal leaves the purchase price and the store-in date as they were.
    EXPECT_DOUBLE_EQ(wineValue(wine, "W_Preis_Kauf").toDouble(), 12.5);
    EXPECT_EQ(wineValue(wine, "W_Datum_E").toDate(), QDate(2024, 3, 10));
}

TEST_F(StockRoadTest, ABookedPriceOtherThanTheWinesAsksWhetherItBecomesTheNewOne)
{
    // Per case: the currency of the wine and of the dialog's price, the text typed, the answer to
    // the price question, and the expected K_Preis and W_Preis_Kauf.
    const struct {
        int currency;
        const char *typed;
        MsgResult answer;
        double booked;
        double purchase;
    } cases[] = {
        {0, "14,00", MsgResult::Yes, 14.0, 14.0},
        {0, "14,00", MsgResult::No, 14.0, 12.5},
        // Typed in marks: stored in the base currency, asked as typed.
        {1, "27,38", MsgResult::Yes, 13.9992, 13.9992},
        // A currency without a rate, or a number outside the table: the base currency.
        {2, "14,00", MsgResult::Yes, 14.0, 14.0},
        {7, "14,00", MsgResult::Yes, 14.0, 14.0},
    };
    // Each case gets its own wine with one booking, so rows(wine) sees that case's two rows only.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const qint64 wine =
            addWine(QStringLiteral("Preis"), {{QStringLiteral("W_Bestand"), 6},
                                              {QStringLiteral("W_Preis_Kauf"), 12.5},
                                              {QStringLiteral("W_Waehrung"), c.currency}});
        addBooking(wine, 6, QDate(2024, 1, 5), {{QStringLiteral("K_Preis"), 12.5}});
        openOn(wine);
        window.priceCurrency = c.currency;
        // Cleared so that asked() sees only this case's questions.
        shell.prompter->messages.clear();
        // The queued answer goes to the price question. With No, W_Preis_Kauf keeps 12.5 while the
        // booking still records 14.0.
        shell.prompter->answers << c.answer;
        // Six more bottles with the date left as proposed: stock 6 + 6 = 12, and W_Datum_E becomes
        // kToday.
        move(TMovement::StoreIn, {6, QString::fromLatin1(c.typed)});

        // The price question first, then the save's: both before anything is written.
        EXPECT_EQ(asked(), QStringList({QStringLiteral("Möchten Sie den Preis von \"%1\" als neuen "
                                                       "Einkaufspeis übernehmen?")
                                            .arg(QString::fromLatin1(c.typed)),
                                        SaveQuestion}));
        const QList<BookRow> book = rows(wine);
        ASSERT_EQ(book.size(), 2);
        EXPECT_NEAR(book[1].price.toDouble(), c.booked, 1e-9);
        // K_Waehrung keeps the wine's currency even where the price is stored at face value, as
        // for currency 7.
        EXPECT_EQ(book[1].currency, c.currency);
        EXPECT_NEAR(wineValue(wine, "W_Preis_Kauf").toDouble(), c.purchase, 1e-9);
        EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 12);
        EXPECT_EQ(wineValue(wine, "W_Datum_E").toDate(), kToday);
    }
}

TEST_F(StockRoadTest, FinishedFlagFollowsTheStockOnlyWithTheOptionOn)
{
    // Per case: DefSetEmty, then W_Verstecken at the start, after the last bottles are withdrawn,
    // and after one bottle is stored again.
    const struct {
        bool option;
        bool before, afterLastOut, afterStoring;
    } cases[] = {
        {true, false, true, false},
        {false, false, false, false},
        {false, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        const qint64 wine =
            addWine(QStringLiteral("Leer"),
                    {{QStringLiteral("W_Bestand"), 2}, {QStringLiteral("W_Verstecken"), c.before}});
        addBooking(wine, 2, QDate(2024, 1, 5));
        openOn(wine);
        // Set after openOn; the option is read when the movement runs.
        setup->DefSetEmty = c.option;
        move(TMovement::TakeOut, {2});
        EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 0);
        EXPECT_EQ(wineValue(wine, "W_Verstecken").toBool(), c.afterLastOut);
        EXPECT_EQ(window.takeOut, std::optional<bool>(false));
        // One bottle stored with an empty price field brings the stock back from 0 to 1.
        move(TMovement::StoreIn, {1, QStringLiteral("")});
        EXPECT_EQ(wineValue(wine, "W_Verstecken").toBool(), c.afterStoring);
        EXPECT_EQ(window.takeOut, std::optional<bool>(true));
    }
}

TEST_F(StockRoadTest, BottleTagsFollowStoringWithdrawingAndADeletedWithdrawal)
{
    const qint64 wine = addWine(QStringLiteral("Tags"));
    // Six tags, A0001000 to A0001005, as tagStates() lists them below.
    addTags(QStringLiteral("A0001"), 0, 6);
    TDaMo &dm = openOn(wine);
    // Turns on tag handling. Without it, the tag and WCuvora checks below have nothing to follow.
    setup->DefSetCuvora = true;
    move(TMovement::StoreIn, {3, QStringLiteral("9,00")});
    // The book was empty, so the highest K_BuchID is the store-in just made.
    const qint64 storeIn = scalar(QStringLiteral("select max(K_BuchID) from WKeller")).toLongLong();
    EXPECT_EQ(tagStates(), QStringList({"A0001000:u", "A0001001:u", "A0001002:u", "A0001003:f",
                                        "A0001004:f", "A0001005:f"}));
    // One WCuvora row per stored bottle points at that booking.
    EXPECT_EQ(count(QStringLiteral("select count(*) from WCuvora where V_BuchID = ?"), {storeIn}),
              3);

    // Withdrawing 2 changes the first two tags from u to c; the third stays u.
    move(TMovement::TakeOut, {2});
    EXPECT_EQ(tagStates(), QStringList({"A0001000:c", "A0001001:c", "A0001002:u", "A0001003:f",
                                        "A0001004:f", "A0001005:f"}));

    // SBLoeschenClick acts on TKeller's current row, so the withdrawal is made current first.
    ASSERT_TRUE(dm.TKeller.locate({QStringLiteral("K_Anzahl")}, {-2}));
    // One answer for each of the two questions the delete asks.
    shell.prompter->answers << MsgResult::Yes << MsgResult::Yes;
    page->SBLoeschenClick();
    EXPECT_EQ(tagStates(), QStringList({"A0001000:u", "A0001001:u", "A0001002:u", "A0001003:f",
                                        "A0001004:f", "A0001005:f"}));
    // After the deletion, two WCuvora rows carry V_BuchID 0, matching the two tags put back to u.
    // The stock returns to 3.
    EXPECT_EQ(count(QStringLiteral("select count(*) from WCuvora where V_BuchID = 0")), 2);
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 3);
}

TEST_F(StockRoadTest, CorrectingAnEntryBookedInAnotherCurrency)
{
    // Booked in marks; the wine is now kept in euros. 6.39 € shows as 12,50 DM.
    const qint64 wine =
        addWine(QStringLiteral("Alt"), {{QStringLiteral("W_Bestand"), 4},
                                        {QStringLiteral("W_Preis_Kauf"), 12.5},
                                        {QStringLiteral("W_Datum_E"), QDate(2023, 5, 1)}});
    // The store-in was booked with currency 1 and a stock before of 0, plus a merchant and an
    // occasion that the correction must keep.
    addBooking(wine, 6, QDate(2023, 5, 1),
               {{QStringLiteral("K_Preis"), 6.39},
                {QStringLiteral("K_Waehrung"), 1},
                {QStringLiteral("K_Bestand"), 0},
                {QStringLiteral("K_Haendler"), QStringLiteral("Kern")},
                {QStringLiteral("K_Anlass"), QStringLiteral("Messe")}});
    // A withdrawal of 2 from 6 gives the wine's stock of 4.
    addBooking(wine, -2, QDate(2023, 6, 1), {{QStringLiteral("K_Bestand"), 6}});
    TDaMo &dm = openOn(wine);
    setup->DefSetCuvora = true;
    // Correction works on TKeller's current row, here the store-in of 6.
    ASSERT_TRUE(dm.TKeller.locate({QStringLiteral("K_Anzahl")}, {6}));
    const QList<BookRow> before = rows(wine);

    QString shownPrice, shownCurrency;
    bool quantityEnabled = true;
    // Presses OK without changing anything.
    window.answer = [&](TKellerbuch_Dlg &d) {
        shownPrice = d.PriceText();
        shownCurrency = d.findChild<QLabel *>(QStringLiteral("lbWaehrung"))->text();
        quantityEnabled = d.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"))->isEnabled();
        d.OKBtnClick();
    };
    page->ChangeStock(TMovement::Correction);
    EXPECT_EQ(shownPrice, QStringLiteral("12,50"));
    EXPECT_EQ(shownCurrency, QStringLiteral("DM"));
    EXPECT_FALSE(quantityEnabled); // tags hang on the booked bottles
    // OK without a change writes nothing: no question, no save of the wine.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    const QList<BookRow> after = rows(wine);
    ASSERT_EQ(after.size(), 2);
    // The row is as booked, and no W_Datum_G is written.
    EXPECT_DOUBLE_EQ(after[0].price.toDouble(), 6.39);
    EXPECT_EQ(after[0].currency, 1);
    EXPECT_EQ(after[0].stockBefore, 0);
    EXPECT_FALSE(wineValue(wine, "W_Datum_G").isValid());

    // A new note keeps the booked price, currency and stock-before as recorded.
    shell.prompter->answers << MsgResult::No; // the old price does not become the wine's
    // Only the fifth field, the note, is typed. The nullopt fields keep what the dialog shows.
    move(TMovement::Correction,
         {std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("Keller 2")});
    const QList<BookRow> noted = rows(wine);
    EXPECT_EQ(noted[0].note, QStringLiteral("Keller 2"));
    EXPECT_DOUBLE_EQ(noted[0].price.toDouble(), 6.39);
    EXPECT_EQ(noted[0].currency, 1);
    EXPECT_EQ(noted[0].stockBefore, 0);
    // Correcting a store-in leaves the wine's price and stock (6 - 2 = 4) unchanged.
    EXPECT_EQ(noted[0].merchant, QStringLiteral("Kern"));
    EXPECT_EQ(noted[0].quantity, 6);
    EXPECT_DOUBLE_EQ(wineValue(wine, "W_Preis_Kauf").toDouble(), 12.5);
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 4);
}

TEST_F(StockRoadTest, ARefusedSaveOfTheWineLeavesNoBooking)
{
    const qint64 wine = addWine(QStringLiteral("Nein"), {{QStringLiteral("W_Bestand"), 0}});
    addTags(QStringLiteral("A0001"), 0, 3);
    TDaMo &dm = openOn(wine);
    // AskOnChange brings up the save question. The No queued below answers it, and that single
    // question is all that is asked.
    setup->AskOnChange = true;
    setup->DefSetCuvora = true;
    shell.prompter->answers << MsgResult::No;
    move(TMovement::StoreIn, {2, QStringLiteral("8,00")});

    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Wollen Sie die Änderung jetzt speichern?"));
    // Nothing is written: no booking, stock 0, tags untouched.
    EXPECT_TRUE(rows(wine).isEmpty());
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 0);
    EXPECT_EQ(tagStates(), QStringList({"A0001000:f", "A0001001:f", "A0001002:f"}));
    // The open datasets also show no booking and the old stock, not only the database.
    EXPECT_EQ(dm.TKeller.recordCount(), 0);
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 0);
    // The stock is still 0, so withdrawing stays off.
    EXPECT_EQ(window.takeOut, std::optional<bool>(false));
}

TEST_F(StockRoadTest, DeletingAnEntryLooksAtTheStockNotAtThePanel)
{
    const qint64 wine = addWine(QStringLiteral("Löschen"), {{QStringLiteral("W_Bestand"), 2}});
    // The returned K_BuchID values let select() make a row current by its id.
    const qint64 in = addBooking(wine, 6, QDate(2024, 1, 1),
                                 {{QStringLiteral("K_Anlass"), QStringLiteral("Kauf")}});
    const qint64 out = addBooking(wine, -4, QDate(2024, 2, 1),
                                  {{QStringLiteral("K_Anlass"), QStringLiteral("Fest")}});
    TDaMo &dm = openOn(wine);
    const auto select = [&](qint64 id) {
        ASSERT_TRUE(dm.TKeller.locate({QStringLiteral("K_BuchID")}, {id}));
    };

    // The stored bottles were taken out since: the withdrawal must go first.
    select(in);
    // The refusal comes with the wine's stock at 2 and a store-in of 6. An error message is shown,
    // no question is asked, and both rows remain.
    page->SBLoeschenClick();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Es sind frühere Einträge vorhanden! Diese müssen vorher gelöscht "
                             "werden!"));
    EXPECT_EQ(rows(wine).size(), 2);

    select(out);
    // The No declines the confirmation named after the occasion "Fest", so the first click deletes
    // nothing. The two Yes answers are used by the next click.
    shell.prompter->answers << MsgResult::No << MsgResult::Yes << MsgResult::Yes;
    page->SBLoeschenClick();
    EXPECT_EQ(shell.prompter->messages.last().text,
              QStringLiteral("Wollen Sie den Kellerbucheintrag \"Fest\" wirklich löschen?"));
    EXPECT_EQ(rows(wine).size(), 2);
    // The withdrawal is deleted and its 4 bottles come back: 2 + 4 = 6.
    page->SBLoeschenClick();
    EXPECT_EQ(rows(wine).size(), 1);
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 6);

    select(in);
    shell.prompter->answers << MsgResult::Yes << MsgResult::Yes;
    // With the withdrawal gone, the store-in can be deleted: 6 - 6 = 0 and the book is empty.
    page->SBLoeschenClick();
    EXPECT_TRUE(rows(wine).isEmpty());
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 0);
    // At stock 0, withdrawing is switched off.
    EXPECT_EQ(window.takeOut, std::optional<bool>(false));
}

TEST_F(StockRoadTest, AMovementThatCannotHappenWritesNothing)
{
    const qint64 empty = addWine(QStringLiteral("Leer"), {{QStringLiteral("W_Bestand"), 0}});
    const qint64 full = addWine(QStringLiteral("Voll"), {{QStringLiteral("W_Bestand"), 6}});
    addBooking(full, 6, QDate(2024, 1, 1));
    TDaMo &dm = openOn(empty);

    move(TMovement::TakeOut, {1}); // nothing to take out: no dialog
    EXPECT_EQ(window.dialogs, 0);

    // Makes the stocked wine current in TWein; the movements below follow the current record.
    ASSERT_TRUE(dm.TWein.findKey({full}));
    move(TMovement::StoreIn, {2, QStringLiteral("zwölf")});
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
    EXPECT_TRUE(shell.prompter->messages[0].text.contains(QStringLiteral("zwölf")));

    // Fills in a quantity and then cancels, which must also leave the book and the wine as they
    // were.
    window.answer = [](TKellerbuch_Dlg &d) {
        Fill(d, {3});
        d.CancelBtnClick();
    };
    page->ChangeStock(TMovement::StoreIn);
    EXPECT_EQ(rows(full).size(), 1);
    EXPECT_EQ(wineValue(full, "W_Bestand").toInt(), 6);
    // Neither the failed nor the cancelled store-in wrote a W_Datum_G.
    EXPECT_FALSE(wineValue(full, "W_Datum_G").isValid());
}

TEST_F(StockRoadTest, AnEditedWineIsSavedFirstAndANewWineRefusedStaysWithoutBooking)
{
    const qint64 wine = addWine(QStringLiteral("Erster"));
    TDaMo &dm = openOn(wine);
    // window.save posts the pending edit; window.saves counts how often it was called.
    window.save = [&] { dm.TWein.post(); };
    // An edited wine is saved, then the movement runs on it.
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Erster Wein"));
    window.answer = [this](TKellerbuch_Dlg &d) {
        Fill(d, {1, QStringLiteral("5,00")});
        d.OKBtnClick();
        agreeToSave(d);
    };
    // The save of the typed name, then the save of the movement.
    shell.prompter->answers << MsgResult::Yes;
    page->SBBestandAendernClick(TMovement::StoreIn);
    EXPECT_EQ(asked(), QStringList({SaveQuestion, SaveQuestion}));
    // The edited wine was saved once, before the movement, and both the name and the stock of 1
    // reach the database.
    EXPECT_EQ(window.saves, 1);
    EXPECT_EQ(wineValue(wine, "W_Name").toString(), QStringLiteral("Erster Wein"));
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 1);

    // A new wine whose save is refused is gone; the wine the cursor returns to is not touched.
    dm.TWein.append();
    dm.TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Neu"));
    // Refusing the save cancels the append, so the new wine never exists and its movement is
    // dropped.
    window.save = [&] { dm.TWein.cancel(); };
    page->SBBestandAendernClick(TMovement::StoreIn);
    // Still 1 from the first movement: no dialog was opened for the refused wine.
    EXPECT_EQ(window.dialogs, 1);
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 1);
    // The only booking in the whole table is the first wine's.
    EXPECT_EQ(count(QStringLiteral("select count(*) from WKeller")), 1);
}

// A price left as proposed is the price the wine has, also when it was shown in another
// currency: nothing is read back through the rate, and nobody is asked about it.
TEST_F(StockRoadTest, APriceLeftAsProposedInAnotherCurrencyStaysTheSame)
{
    // The wine is kept in currency 1, with its purchase price of 12.5 stored in the base currency.
    const qint64 wine = addWine(QStringLiteral("Mark"), {{QStringLiteral("W_Bestand"), 6},
                                                         {QStringLiteral("W_Preis_Kauf"), 12.5},
                                                         {QStringLiteral("W_Waehrung"), 1}});
    addBooking(wine, 6, QDate(2024, 1, 5), {{QStringLiteral("K_Preis"), 12.5}});
    openOn(wine);
    window.priceCurrency = 1;
    // "24,450" differs from the proposal only by a trailing zero, and it must count as unchanged
    // too.
    for (const char *typed : {"24,45", "24,450"}) {
        SCOPED_TRACE(typed);
        shell.prompter->messages.clear();
        QString proposed;
        window.answer = [&](TKellerbuch_Dlg &d) {
            proposed = d.PriceText();
            Fill(d, {1, QString::fromLatin1(typed)});
            d.OKBtnClick();
            agreeToSave(d);
        };
        page->ChangeStock(TMovement::StoreIn);
        // The proposal is the wine's 12.5 shown in currency 1 with two decimals.
        EXPECT_EQ(proposed, QStringLiteral("24,45"));
        EXPECT_EQ(asked(), QStringList({SaveQuestion}));
        // Ordered descending so that the value read is from the newest booking. Each pass adds
        // one.
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select K_Preis from WKeller where W_WeinID = ? "
                                               "order by K_BuchID desc"),
                                {wine})
                             .toDouble(),
                         12.5);
        EXPECT_DOUBLE_EQ(wineValue(wine, "W_Preis_Kauf").toDouble(), 12.5);
    }
}

// No question is asked while a movement holds the write lock: the price question, the save's
// and the note of missing bottle tags all come outside the transaction.
TEST_F(StockRoadTest, NoQuestionWhileTheMovementIsBeingWritten)
{
    const qint64 wine = addWine(QStringLiteral("Sperre"), {{QStringLiteral("W_Bestand"), 2},
                                                           {QStringLiteral("W_Preis_Kauf"), 9.0}});
    addBooking(wine, 2, QDate(2024, 1, 5), {{QStringLiteral("K_Preis"), 9.0}});
    addTags(QStringLiteral("B0001"), 0, 2);
    TDaMo &dm = openOn(wine);
    setup->DefSetCuvora = true;
    // Forwards to shell.prompter, since asked() still lists the messages, and counts in
    // askedInTransaction the questions that arrive while dm.DbDV is in a transaction.
    auto watching = std::make_shared<TransactionWatchingPrompter>(dm.DbDV, shell.prompter);
    dv::shell::Services services = dv::shell::services();
    services.prompter = watching;
    // The watching prompter is in force while scope lives, up to the end of the test.
    dv::shell::ServicesScope scope(services);
    // Answers the price question, which comes first, so W_Preis_Kauf becomes 11.0.
    shell.prompter->answers << MsgResult::Yes; // the new price becomes the wine's
    move(TMovement::StoreIn, {3, QStringLiteral("11,00")});
    // The tag note counts all 5 bottles now in stock (2 + 3) against the 2 free tags, and it comes
    // last, after the save.
    EXPECT_EQ(asked(),
              QStringList({QStringLiteral("Möchten Sie den Preis von \"11,00\" als neuen "
                                          "Einkaufspeis übernehmen?"),
                           SaveQuestion,
                           QStringLiteral("Es sind nicht genügend freie Anhänger (nur 2) "
                                          "zum \"anhängen\" an 5 Weinflaschen verfügbar!")}));
    EXPECT_EQ(watching->askedInTransaction, 0);
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 5);
    EXPECT_DOUBLE_EQ(wineValue(wine, "W_Preis_Kauf").toDouble(), 11.0);
    // Both available tags are used even though there were too few for all bottles.
    EXPECT_EQ(tagStates(), QStringList({"B0001000:u", "B0001001:u"}));
}

// Deleting an entry brings the stock back, and with it, with the option on, the wine out of the
// drunk-up ones.
TEST_F(StockRoadTest, DeletingTheLastWithdrawalMakesTheWineNoLongerDrunkUp)
{
    const qint64 wine = addWine(QStringLiteral("Zurück"), {{QStringLiteral("W_Bestand"), 2}});
    addBooking(wine, 2, QDate(2024, 1, 5));
    TDaMo &dm = openOn(wine);
    setup->DefSetEmty = true;
    // Withdrawing both bottles brings the stock to 0, and with DefSetEmty on, the wine is hidden.
    move(TMovement::TakeOut, {2});
    EXPECT_TRUE(wineValue(wine, "W_Verstecken").toBool());
    ASSERT_TRUE(dm.TKeller.locate({QStringLiteral("K_Anzahl")}, {-2}));
    shell.prompter->answers << MsgResult::Yes << MsgResult::Yes;
    // Deleting the withdrawal restores the 2 bottles and, with the option on, clears the hidden
    // flag.
    page->SBLoeschenClick();
    EXPECT_EQ(wineValue(wine, "W_Bestand").toInt(), 2);
    EXPECT_FALSE(wineValue(wine, "W_Verstecken").toBool());
}
