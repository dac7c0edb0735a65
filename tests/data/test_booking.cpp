// The data module's bookings without a window: an entry handed over as a value is written into
// the cellar book and brings the wine to its cellar book by the stock rule, a deletion likewise;
// all of it is stored together or not at all, and the windows hear of it once, after the commit.
#include "data/WineStock.h"
#include "tests/data/stock_rule_cases.h"
#include "tests/data/test_damo_fixture.h"

#include <functional>

using namespace dv::test;
using dv::shell::MsgResult;

namespace
{

class BookingTest : public DaMoTest
{
protected:
    // The cellar-book rows of the wine as stored, newest key last: "status count stock currency
    // date occasion note merchant price", null shown as "-".
    QStringList storedRows(qint64 wine)
    {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral(
            "select K_Status, K_Anzahl, K_Bestand, K_Waehrung, K_Datum, K_Anlass, K_Bemerkung, "
            "K_Haendler, K_Preis from WKeller where W_WeinID = :wine order by K_BuchID"));
        q.setParam(QStringLiteral("wine"), wine);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList values;
            for (int i = 0; i < 9; ++i)
                values << (q.field(i)->isNull() ? QStringLiteral("-")
                                                : q.field(i)->value().toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Runs the booking with the answer Yes to the wine's save question, and notes every notice
    // of stored data: the wine's stock or the cellar book's rows it tells, and "(open)" when a
    // transaction was still open when it came.
    bool run(TDaMo &dm, const std::function<bool()> &booking)
    {
        told.clear();
        QObject listener;
        const auto note = [&](const QString &what) {
            told << what + (dm.DbDV.inTransaction() ? QStringLiteral(" (open)") : QString());
        };
        QObject::connect(&dm, &TDaMo::wineChanged, &listener, [&](const TWineFigures &w) {
            note(QStringLiteral("stock %1").arg(w.Stock));
        });
        QObject::connect(&dm, &TDaMo::bookChanged, &listener, [&](const TBookFigures &b) {
            note(QStringLiteral("rows %1").arg(b.Rows));
        });
        shell.prompter->answers << MsgResult::Yes;
        return booking();
    }

    QStringList told;
};

} // namespace

// Every case of the stock-rule table through the data module's routines: the store-in, the
// withdrawal and the correction by Book, the deletion by DeleteEntry. The wine holds what the
// rule says, and is told once of it, after the commit.
TEST_F(BookingTest, EveryChangeLeavesTheWineAsTheStockRuleSays)
{
    struct Run {
        const StockRuleCase *c;
        StockRuleWine w;
    };
    QList<Run> runs;
    for (const StockRuleCase &c : StockRuleCases)
        runs.append({&c, StoreStockRuleWine(db, c)});
    TDaMo &dm = createModule();
    ASSERT_TRUE(setup->AskOnChange) << "a new user is asked before a save";
    for (const Run &r : runs) {
        const StockRuleCase &c = *r.c;
        SCOPED_TRACE(c.name);
        setup->DefSetEmty = c.emptyIsFinished;
        ASSERT_TRUE(dm.TWein.findKey({r.w.wine}));
        bool booked = false;
        if (c.change == StockChange::Delete) {
            const qint64 entry = r.w.bookings.at(c.row);
            EXPECT_TRUE(dm.EntryDeletable(entry));
            booked = run(dm, [&] { return dm.DeleteEntry(entry); });
        } else {
            TBooking entry;
            entry.WineId = r.w.wine;
            entry.Date = c.date;
            entry.Quantity = c.change == StockChange::TakeOut ? -c.quantity : c.quantity;
            entry.Stock = c.before.stock;
            if (c.change == StockChange::TakeOut)
                entry.Movement = TMovement::TakeOut;
            if (c.change == StockChange::Correct) {
                entry.Movement = TMovement::Correction;
                entry.EntryId = r.w.bookings.at(c.row);
                if (c.book.at(size_t(c.row)).quantity < 0)
                    entry.Quantity = -c.quantity;
            }
            booked = run(dm, [&] { return dm.Book(entry); });
        }
        EXPECT_TRUE(booked);
        EXPECT_EQ(StoredWineStock(db, r.w.wine), c.after);
        EXPECT_EQ(StoredChangeStamp(db, r.w.wine), StockNow);
        EXPECT_EQ(TWineStock::OfBook(db, r.w.wine).Rows, qint64(BookAfter(c).size()));
        // The cursors show what is stored, and the windows heard it once, after the commit.
        EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Bestand"))->asInteger(), c.after.stock);
        EXPECT_FALSE(dm.TWein.isEditing());
        EXPECT_EQ(dm.TKeller.recordCount(), int(BookAfter(c).size()));
        QStringList heard = told;
        heard.sort();
        EXPECT_EQ(heard, (QStringList{QStringLiteral("rows %1").arg(BookAfter(c).size()),
                                      QStringLiteral("stock %1").arg(c.after.stock)}))
            << told.join(u',').toStdString();
    }
}

// The row holds what the entry says: a new row its status, the stock before it and the wine's
// currency; a correction keeps those and takes the rest. The wine takes the new purchase price
// only with a row that holds a price.
TEST_F(BookingTest, TheRowTakesTheEntryAndTheWineItsPurchasePrice)
{
    const qint64 wine = addWine(QStringLiteral("Eintrag"), {{QStringLiteral("W_Waehrung"), 1},
                                                            {QStringLiteral("W_Preis_Kauf"), 5.0}});
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    const auto price = [&] {
        return scalar(QStringLiteral("select W_Preis_Kauf from WWein where W_WeinID = ?"), {wine})
            .toDouble();
    };

    TBooking in;
    in.WineId = wine;
    in.Date = QDate(2024, 3, 1);
    in.Occasion = QStringLiteral("Kauf");
    in.Note = QStringLiteral("Kiste");
    in.Quantity = 6;
    in.Merchant = QStringLiteral("Weinhaus");
    in.Price = 7.5;
    in.NewPurchase = 7.5;
    ASSERT_TRUE(run(dm, [&] { return dm.Book(in); }));
    EXPECT_EQ(storedRows(wine),
              QStringList{QStringLiteral("E|6|0|1|2024-03-01|Kauf|Kiste|Weinhaus|7.5")});
    EXPECT_DOUBLE_EQ(price(), 7.5);

    // A withdrawal without texts and price: none stored, the purchase price stays.
    TBooking out;
    out.Movement = TMovement::TakeOut;
    out.WineId = wine;
    out.Date = QDate(2024, 3, 2);
    out.Quantity = -2;
    out.Stock = 6;
    out.NewPurchase = 9.0;
    ASSERT_TRUE(run(dm, [&] { return dm.Book(out); }));
    EXPECT_EQ(storedRows(wine).value(1), QStringLiteral("A|-2|6|1|2024-03-02|-|-|-|-"));
    EXPECT_DOUBLE_EQ(price(), 7.5);
    EXPECT_EQ(StoredWineStock(db, wine).stock, 4);

    // The store-in corrected: status, stock before and currency stay; the stock follows.
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_Waehrung"))->setAsInteger(0);
    shell.prompter->answers << MsgResult::Yes;
    dm.TWein.post();
    TBooking fix;
    fix.Movement = TMovement::Correction;
    fix.WineId = wine;
    ASSERT_TRUE(dm.TKeller.locate({QStringLiteral("K_Anzahl")}, {6}));
    fix.EntryId = dm.TKeller.field(QStringLiteral("K_BuchID"))->asInteger();
    dm.TKeller.first(); // the routine finds the row itself
    fix.Date = QDate(2024, 2, 28);
    fix.Occasion = QStringLiteral("Kauf");
    fix.Quantity = 5;
    fix.Stock = 99;
    ASSERT_TRUE(run(dm, [&] { return dm.Book(fix); }));
    EXPECT_EQ(storedRows(wine), (QStringList{QStringLiteral("E|5|0|1|2024-02-28|Kauf|-|-|7.5"),
                                             QStringLiteral("A|-2|6|1|2024-03-02|-|-|-|-")}));
    EXPECT_EQ(StoredWineStock(db, wine), (WineStock{3, false, QDate(2024, 2, 28)}));
}

// A step that fails leaves nothing: neither the row nor the wine's new figures, and the windows
// hear nothing of what was not stored. A refused save question writes nothing at all.
TEST_F(BookingTest, AFailedOrRefusedBookingLeavesNothing)
{
    const qint64 wine = addWine(QStringLiteral("Rückrollen"), {{QStringLiteral("W_Bestand"), 2},
                                                               {QStringLiteral("W_Datum_E"), D1}});
    const qint64 first = addBooking(wine, 2, D1);
    const QStringList before{QStringLiteral("E|2|-|-|2024-01-05|-|-|-|-")};
    const WineStock stockBefore{2, false, D1};
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    TBooking in;
    in.WineId = wine;
    in.Date = StockToday;
    in.Quantity = 3;
    in.Stock = 2;

    const auto unchanged = [&](const char *step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(storedRows(wine), before);
        EXPECT_EQ(StoredWineStock(db, wine), stockBefore);
        EXPECT_EQ(dm.TKeller.recordCount(), 1);
        EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 2);
        EXPECT_FALSE(dm.TWein.isEditing());
        EXPECT_FALSE(dm.TKeller.isEditing());
        EXPECT_FALSE(dm.DbDV.inTransaction());
        // Nothing told of what was not stored, nothing while a transaction was open.
        for (const QString &t : told)
            EXPECT_TRUE(t == QStringLiteral("stock 2") || t == QStringLiteral("rows 1"))
                << t.toStdString();
    };

    // The row: a count the field cannot hold.
    TBooking tooMany = in;
    tooMany.Quantity = 40000;
    EXPECT_THROW(run(dm, [&] { return dm.Book(tooMany); }), dv::db::EngineError);
    unchanged("the row refused");

    // The wine: the database refuses its new stock after the row was posted.
    db.execute(QStringLiteral("create trigger refused before update of W_Bestand on WWein begin "
                              "select raise(abort, 'disk full'); end"));
    EXPECT_THROW(run(dm, [&] { return dm.Book(in); }), dv::db::EngineError);
    unchanged("the wine refused");
    EXPECT_THROW(run(dm, [&] { return dm.DeleteEntry(first); }), dv::db::EngineError);
    unchanged("the deletion's wine refused");
    db.execute(QStringLiteral("drop trigger refused"));

    // The save question answered No: asked before any write, nothing written.
    auto watching =
        std::make_shared<dv::test::TransactionWatchingPrompter>(dm.DbDV, shell.prompter);
    dv::shell::Services services = dv::shell::services();
    services.prompter = watching;
    dv::shell::ServicesScope scope(services);
    shell.prompter->answers << MsgResult::No;
    EXPECT_FALSE(dm.Book(in));
    shell.prompter->answers << MsgResult::No;
    EXPECT_FALSE(dm.DeleteEntry(first));
    EXPECT_EQ(watching->asked, 2);
    EXPECT_EQ(watching->askedInTransaction, 0);
    told.clear();
    unchanged("the save refused");
}

// A store-in may go only while the bottles it brought are still in the cellar.
TEST_F(BookingTest, AStoreInWhoseBottlesWereTakenOutCannotBeDeleted)
{
    const qint64 wine = addWine(QStringLiteral("Schutz"));
    const qint64 six = addBooking(wine, 6, D1);
    const qint64 three = addBooking(wine, 3, D2);
    const qint64 out = addBooking(wine, -5, StockToday);
    const qint64 other = addWine(QStringLiteral("Leer"));
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.findKey({wine}));
    EXPECT_FALSE(dm.EntryDeletable(six));  // 4 - 6 < 0
    EXPECT_TRUE(dm.EntryDeletable(three)); // 4 - 3 >= 0
    EXPECT_TRUE(dm.EntryDeletable(out));   // a withdrawal always
    EXPECT_THROW(dm.EntryDeletable(999999), dv::db::EngineError);
    ASSERT_TRUE(dm.TWein.findKey({other}));
    EXPECT_THROW(dm.EntryDeletable(six), dv::db::EngineError) << "not a row of the current wine";
}
