// The stock rule without a window: the rule itself and the quick withdrawal's booking by a tag's
// code run the table of stock-rule cases.
#include "data/DVQuickBook.h"
#include "data/DVTagCode.h"
#include "data/WineStock.h"
#include "tests/data/stock_rule_cases.h"
#include "tests/data/test_damo_fixture.h"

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
// (the wine's post then stamps it), or stored by a statement with the stamp given. A booking
// counted in before it is written gives the figures the written one gives.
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

        if (c.change == StockChange::StoreIn || c.change == StockChange::TakeOut) {
            TWineStock counted;
            for (const BookRow &b : c.book)
                counted.Add(b.quantity, b.date, b.quantity > 0);
            const int quantity = c.change == StockChange::StoreIn ? c.quantity : -c.quantity;
            counted.Add(quantity, c.date, quantity > 0);
            EXPECT_EQ(counted.Rows, edited.Rows);
            EXPECT_EQ(counted.Bottles, edited.Bottles);
            EXPECT_EQ(counted.LastStored, edited.LastStored);
        }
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
