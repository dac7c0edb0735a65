// The stock rule without a window: the rule itself and the quick withdrawal's booking by a tag's
// code run the table of stock-rule cases; and what the data module tells the windows of a
// booking: only what is stored, once, after the commit.
#include "data/DVQuickBook.h"
#include "data/DVTagCode.h"
#include "data/WineStock.h"
#include "tests/data/stock_rule_cases.h"
#include "tests/data/test_damo_fixture.h"

#include <functional>

using namespace dv::test;

namespace
{

class StockRuleTest : public DaMoTest
{
protected:
    // What the data module's cursor shows of the wine.
    WineStock shownWineStock(qint64 wine)
    {
        EXPECT_TRUE(damo->TWein.findKey({wine}));
        const auto f = [this](const char *name) {
            return damo->TWein.field(QString::fromLatin1(name));
        };
        return {int(f("W_Bestand")->asInteger()), f("W_Verstecken")->asBoolean(),
                f("W_Datum_E")->asDate()};
    }
};

} // namespace

// The rule over each case's cellar book after its change: written into the wine being edited
// (the wine's post then stamps it), or stored by a statement with the stamp given.
TEST_F(StockRuleTest, TheRuleGivesEachCellarBookItsFigures)
{
    struct Run {
        const StockRuleCase *c;
        qint64 edited, stored;
    };
    QList<Run> runs;
    for (const StockRuleCase &c : StockRuleCases) {
        const std::vector<BookRow> after = BookAfter(c);
        runs.append({&c, StoreStockRuleWine(db, c, {}, &after).wine,
                     StoreStockRuleWine(db, c, {}, &after).wine});
    }
    TDaMo &dm = createModule();
    for (const Run &r : runs) {
        const StockRuleCase &c = *r.c;
        SCOPED_TRACE(c.name);
        setup->DefSetEmty = c.emptyIsFinished;

        const TWineStock edited = TWineStock::OfBook(dm.DbDV, r.edited);
        EXPECT_EQ(edited.Rows, qint64(BookAfter(c).size()));
        ASSERT_TRUE(dm.TWein.findKey({r.edited}));
        dm.TWein.edit();
        edited.WriteTo(dm.TWein);
        shell.prompter->answers << dv::shell::MsgResult::Yes; // the save of the wine
        dm.TWein.post();
        EXPECT_EQ(StoredWineStock(db, r.edited), c.after);
        EXPECT_EQ(StoredChangeStamp(db, r.edited), StockNow);

        TWineStock::OfBook(dm.DbDV, r.stored).Store(dm.DbDV, r.stored, StockNow.addDays(1));
        EXPECT_EQ(StoredWineStock(db, r.stored), c.after);
        EXPECT_EQ(StoredChangeStamp(db, r.stored), StockNow.addDays(1));
    }
    // A wine that is not there is not written behind anyone's back.
    EXPECT_THROW(TWineStock().Store(dm.DbDV, 999999, StockNow), dv::db::EngineError);
}

TEST_F(StockRuleTest, EveryQuickWithdrawalLeavesTheWineAsTheRuleSays)
{
    struct Run {
        const StockRuleCase *c;
        qint64 wine;
        QString digits;
    };
    QList<Run> runs;
    for (const StockRuleCase &c : StockRuleCases) {
        if (!c.quickCan())
            continue;
        const qint64 wine = StoreStockRuleWine(db, c).wine;
        const QString code = TagCode(QStringLiteral("A0001"), int(runs.size()));
        insert(QStringLiteral("WCuvora"), {{QStringLiteral("V_TagCode"), code},
                                           {QStringLiteral("V_WeinID"), wine},
                                           {QStringLiteral("V_Consumed"), false},
                                           {QStringLiteral("V_Locked"), false}});
        runs.append({&c, wine, code.right(7)});
    }
    ASSERT_GE(runs.size(), 4);
    createModule();
    for (const Run &r : runs) {
        SCOPED_TRACE(r.c->name);
        setup->DefSetEmty = r.c->emptyIsFinished;
        // The wine is the one the windows show.
        ASSERT_TRUE(damo->TWein.findKey({r.wine}));
        TQuickBook book(*damo);
        const QuickTag tag = book.Lookup(r.digits);
        ASSERT_EQ(tag.outcome, QuickOutcome::Found);
        book.Withdraw(tag, QStringLiteral("Quick"));
        EXPECT_EQ(StoredWineStock(db, r.wine), r.c->after);
        EXPECT_EQ(StoredChangeStamp(db, r.wine), StockNow);
        EXPECT_EQ(shownWineStock(r.wine), r.c->after);
    }
}

// A booking tells the windows of the wine and its cellar book once it is stored: each notice
// once, after the commit, when a connection of its own reads the new rows. A booking that the
// database refuses tells nothing of what it did not store, also when it ran inside a larger
// transaction (the import's rows run in groups) that is committed afterwards.
TEST_F(StockRuleTest, StoredDataIsToldOnceAfterTheCommitNeverAfterARollback)
{
    const struct {
        const char *name;
        bool refused;     // the database refuses the wine's new stock
        bool insideBatch; // the booking runs inside a transaction of its caller
    } cases[] = {
        {"stored", false, false},
        {"stored with its batch", false, true},
        {"refused", true, false},
        {"refused inside a batch that is stored", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 wine =
            addWine(QStringLiteral("Mitteilung"),
                    {{QStringLiteral("W_Bestand"), 2}, {QStringLiteral("W_Datum_E"), D1}});
        addBooking(wine, 2, D1);
        if (c.refused)
            db.execute(QStringLiteral("create trigger refused before update of W_Bestand on "
                                      "WWein begin select raise(abort, 'disk full'); end"));
        TDaMo &dm = createModule();
        ASSERT_TRUE(dm.TWein.findKey({wine}));
        ASSERT_EQ(dm.TKeller.recordCount(), 1);

        // Each notice: what it tells, whether the booking's transaction was still open, and what
        // a connection of its own reads at that moment.
        struct Told {
            QString what;
            bool inTransaction;
            int storedStock;
            int storedRows;
        };
        QList<Told> told;
        const auto note = [&](const QString &what) {
            told.append({what, dm.DbDV.inTransaction(), StoredWineStock(db, wine).stock,
                         scalar(QStringLiteral("select count(*) from WKeller")).toInt()});
        };
        QObject listener;
        QObject::connect(&dm, &TDaMo::wineChanged, &listener, [&](const TWineFigures &w) {
            note(QStringLiteral("stock %1").arg(w.Stock));
        });
        TBookFigures lastBook;
        QObject::connect(&dm, &TDaMo::bookChanged, &listener, [&](const TBookFigures &b) {
            note(QStringLiteral("rows %1").arg(b.Rows));
            lastBook = b;
        });
        QObject::connect(&dm, &TDaMo::recordCountChanged, &listener,
                         [&] { note(QStringLiteral("count")); });

        // The cellar-book page's movement: three bottles stored, the wine's stock updated.
        const std::function<void()> movement = [&] {
            dm.TKeller.append();
            dm.TKeller.field(QStringLiteral("K_Status"))->setAsString(QStringLiteral("E"));
            dm.TKeller.field(QStringLiteral("K_Anzahl"))->setAsInteger(3);
            dm.TKeller.field(QStringLiteral("K_Bestand"))->setAsInteger(2);
            dm.PostBooking(TMovement::StoreIn);
            const dv::db::ControlsDisabled held(dm.TWein);
            dm.TWein.edit();
            dm.TWein.field(QStringLiteral("W_Bestand"))
                ->setAsInteger(TWineStock::OfBook(dm.DbDV, wine).Bottles);
            dm.TWein.post();
        };
        bool failed = false;
        {
            std::unique_ptr<dv::db::Transaction> batch;
            if (c.insideBatch)
                batch = std::make_unique<dv::db::Transaction>(dm.DbDV);
            try {
                shell.prompter->answers << dv::shell::MsgResult::Yes; // the save of the wine
                EXPECT_TRUE(dm.RunBooking(movement));
            } catch (const dv::db::EngineError &) {
                failed = true;
            }
            if (batch)
                batch->commit();
        }
        EXPECT_EQ(failed, c.refused);

        const int stock = c.refused ? 2 : 5;
        const int rows = c.refused ? 1 : 2;
        EXPECT_EQ(StoredWineStock(db, wine).stock, stock);
        QStringList what;
        for (const Told &t : told) {
            what << t.what;
            EXPECT_FALSE(t.inTransaction) << t.what.toStdString() << " told before the commit";
            EXPECT_EQ(t.storedStock, stock) << t.what.toStdString();
            EXPECT_EQ(t.storedRows, rows) << t.what.toStdString();
            if (!c.refused)
                continue;
            EXPECT_NE(t.what, QStringLiteral("stock 5")) << "the refused stock told";
            EXPECT_NE(t.what, QStringLiteral("rows 2")) << "the refused entry told";
        }
        if (!c.refused) {
            // Once each: the cellar book, the wine's count (it is the only wine), the wine.
            EXPECT_EQ(what.count(QStringLiteral("rows 2")), 1) << what.join(u',').toStdString();
            EXPECT_EQ(what.count(QStringLiteral("count")), 1) << what.join(u',').toStdString();
            EXPECT_EQ(what.count(QStringLiteral("stock 5")), 1) << what.join(u',').toStdString();
            EXPECT_EQ(what.size(), 3) << what.join(u',').toStdString();
        }
        // The cursors show what is stored, and the last word on the cellar book came when the
        // wine was no longer being edited: its entries and bottles can be worked on.
        EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Bestand"))->asInteger(), stock);
        EXPECT_EQ(dm.TKeller.recordCount(), rows);
        EXPECT_FALSE(dm.TWein.isEditing());
        EXPECT_EQ(lastBook.Rows, rows);
        EXPECT_TRUE(lastBook.TakeOut);
        EXPECT_TRUE(lastBook.Change);

        damo.reset();
        db.execute(QStringLiteral("drop trigger if exists refused"));
        db.execute(QStringLiteral("delete from WKeller"));
        db.execute(QStringLiteral("delete from WWein"));
    }
}
