// The rows of the sort views, read without any window: every view's groups, wines and states,
// the options of the view (finished wines, vintages, direction), the price bands, the order of
// wines of one name, and a failed reading.
#include "tests/data/test_dbchk_print.h"
#include "tests/data/test_sortview_fixture.h"

#include "data/SortViewRows.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

using dv::test::SortViewTest;

namespace
{

QChar StateLetter(TWineState state)
{
    switch (state) {
    case TWineState::Normal:
        return QLatin1Char('N');
    case TWineState::BelowMinimum:
        return QLatin1Char('M');
    case TWineState::Subscription:
        return QLatin1Char('S');
    case TWineState::Finished:
        return QLatin1Char('F');
    }
    return QLatin1Char('?');
}

// The rows in the form of ExpectedViews: the wines numbered from the top in the rows' order.
QString Render(const TSortViewRows &rows)
{
    QStringList parts;
    int runningNo = 0;
    for (const TSortViewGroup &group : rows.Groups) {
        QStringList leaves;
        for (quint32 at = group.Begin; at < group.End; ++at) {
            const TSortViewLeaf &leaf = rows.Leaves[at];
            leaves << rows.LeafText(leaf) + QLatin1Char('#') + QString::number(++runningNo) +
                          StateLetter(leaf.State);
        }
        if (!rows.Grouped) {
            parts << leaves;
            continue;
        }
        parts << group.Text +
                     (group.HasState
                          ? QLatin1Char('(') + StateLetter(group.State) + QLatin1Char(')')
                          : QString()) +
                     QLatin1Char('{') + leaves.join(QLatin1Char('|')) + QLatin1Char('}');
    }
    return parts.join(QLatin1Char(' '));
}

// The text of the group that holds the first wine of that name.
QString GroupOf(const TSortViewRows &rows, const QString &name)
{
    for (const TSortViewGroup &group : rows.Groups)
        for (quint32 at = group.Begin; at < group.End; ++at)
            if (rows.Names[size_t(rows.Leaves[at].Name)] == name)
                return group.Text;
    return QStringLiteral("(none)");
}

} // namespace

class SortViewRowsTest : public SortViewTest
{
protected:
    TSortViewRows read(int view, TSortViewOptions options = {})
    {
        options.Dishes = dv::test::SortViewDishes();
        return ReadSortView(query, view, options);
    }

    dv::db::Query query{&db};
};

// Every view's groups, wines and states in the order in which the tree shows them, each group
// with the id of its first wine.
TEST_F(SortViewRowsTest, EveryViewReadsItsGroupsInTheTreesOrder)
{
    for (int view = 0; view < SortViewCount; ++view) {
        SCOPED_TRACE(view);
        const TSortViewRows rows = read(view);
        EXPECT_EQ(Render(rows), QString::fromUtf8(dv::test::ExpectedViews[view]));
        EXPECT_EQ(rows.Grouped, view != 0);
        EXPECT_EQ(rows.InTextOrder, SortViews[size_t(view)].ByText);
        for (const TSortViewGroup &group : rows.Groups) {
            if (rows.Grouped) {
                EXPECT_EQ(group.RecordID, rows.Leaves[group.Begin].RecordID)
                    << group.Text.toStdString();
            }
        }
        // The query is left closed and unfiltered.
        EXPECT_FALSE(query.isActive());
        EXPECT_FALSE(query.isFiltered());
        EXPECT_TRUE(query.filter().isEmpty());
    }
}

// Finished wines only where they are shown; vintages after the names where the leaves show
// them; a descending direction or vintages leave the order by text to the tree, and the rows
// come in the view's order: the producers by their keys (Sol was stored before Adler).
TEST_F(SortViewRowsTest, OptionsChooseTheWinesTheirTextsAndTheirOrder)
{
    TSortViewOptions hidden;
    hidden.FinishedShown = false;
    EXPECT_EQ(Render(read(0, hidden)), "abendrot#1N Äbtissin#2N Abtsberg#3M Bergwein#4N "
                                       "Crianza#5N Eiswein#6S Fino#7N Hochgewächs#8N");

    TSortViewOptions vintages;
    vintages.VintageTexts = true;
    const TSortViewRows withVintages = read(7, vintages);
    EXPECT_FALSE(withVintages.InTextOrder);
    EXPECT_EQ(Render(withVintages),
              "- ohne -(F){Dornfelder ()#1F|Gran Reserva (2010)#2F} Regal 1{Abtsberg (2015)#3N|"
              "Bergwein (2018)#4N|Fino (2020)#5N|Hochgewächs (2017)#6N} Regal 2{Crianza "
              "(2016)#7N|Eiswein (2019)#8S} Regal 3{abendrot (2021)#9N|Äbtissin (2019)#10N}");

    TSortViewOptions descending;
    descending.Ascending = false;
    const TSortViewRows byKey = read(2, descending);
    EXPECT_FALSE(byKey.InTextOrder);
    EXPECT_EQ(Render(byKey), "- ohne -(N){abendrot#1N|Dornfelder#2F} "
                             "Sol{Crianza#3N|Fino#4N|Gran Reserva#5F} "
                             "Adler{Äbtissin#6N|Abtsberg#7N|Eiswein#8S} "
                             "Bergmann{Bergwein#9N|Hochgewächs#10N}");
    // A view in the statement's order is the same in both directions.
    EXPECT_EQ(Render(read(1, descending)), QString::fromUtf8(dv::test::ExpectedViews[1]));
}

TEST(PriceBand, RoundsHalfAwayFromZeroThenBands)
{
    const struct {
        double price;
        int band;
    } cases[] = {{0, 0},      {2.49, 0},  {2.5, 0},    {4.49, 0},  {4.5, 5},
                 {9.60, 10},  {10.0, 10}, {10.40, 10}, {14.5, 10}, {19.99, 20},
                 {23.40, 20}, {57.0, 50}, {99.5, 100}, {-3.0, 0},  {1234.56, 1230}};
    for (const auto &c : cases)
        EXPECT_EQ(PriceBand(c.price), c.band) << c.price;
    EXPECT_EQ(PriceBandText(20, QStringLiteral("€")), QStringLiteral("ab 20,00  €"));
    EXPECT_EQ(PriceBandText(0, QStringLiteral("DM")), QStringLiteral("ab 0,00  DM"));
}

// Prices are banded in the default currency: 23.40 € are 45.77 DM, band 40.
TEST_F(SortViewRowsTest, PriceBandsFollowTheDefaultCurrency)
{
    setup->DefCurrency = 1;
    EXPECT_EQ(GroupOf(read(6), QStringLiteral("Crianza")), QStringLiteral("ab 40,00  DM"));
    // A currency without a rate falls back to the base currency.
    setup->DefCurrency = 2;
    EXPECT_EQ(GroupOf(read(6), QStringLiteral("Crianza")), QStringLiteral("ab 20,00  €"));
}

// Wines of the same name and vintage stand in the order they were entered, in every view,
// however the statement reads them.
TEST_F(SortViewRowsTest, WinesOfOneNameAndVintageKeepTheirEntryOrder)
{
    QList<qint64> entered;
    for (int i = 0; i < 4; ++i)
        entered << addWine(QStringLiteral("Zweigelt"), {{QStringLiteral("W_Jahrgang"), 2019},
                                                        {QStringLiteral("W_Bestand"), 5},
                                                        {QStringLiteral("W_Typ"), 1}});
    for (int view : {0, 1, 2, 5, 6, 14}) {
        SCOPED_TRACE(view);
        const TSortViewRows rows = read(view);
        QList<qint64> shown;
        for (const TSortViewLeaf &leaf : rows.Leaves)
            if (rows.Names[size_t(leaf.Name)] == QLatin1String("Zweigelt"))
                shown << leaf.RecordID;
        EXPECT_EQ(shown, entered);
    }
}

// Two regions of one name are one group in the region view, which orders by the region's
// name, also with another region entered between them: their wines stand in name order
// across both.
TEST_F(SortViewRowsTest, RegionsOfOneNameShareAGroup)
{
    const auto region = [this](const char *name) {
        return insert(QStringLiteral("WGebiet"),
                      {{QStringLiteral("G_Name"), QString::fromLatin1(name)}});
    };
    const qint64 first = region("Wachau"), between = region("Kamptal"), second = region("Wachau");
    for (const auto &[name, id] :
         {std::pair{"Zierfandler", first}, std::pair{"Grüner Veltliner", second},
          std::pair{"Neuburger", first}, std::pair{"Riesling", between}})
        addWine(QString::fromUtf8(name), {{QStringLiteral("W_GebietID"), id}});
    const TSortViewRows rows = read(3);
    QList<QStringList> wachau;
    for (const TSortViewGroup &group : rows.Groups) {
        if (group.Text != QLatin1String("Wachau"))
            continue;
        QStringList leaves;
        for (quint32 at = group.Begin; at < group.End; ++at)
            leaves << rows.LeafText(rows.Leaves[at]);
        wachau << leaves;
    }
    EXPECT_EQ(wachau,
              (QList<QStringList>{{QStringLiteral("Grüner Veltliner"), QStringLiteral("Neuburger"),
                                   QStringLiteral("Zierfandler")}}));
}

// A reading that fails half-way leaves the query's statement and filter as they were.
TEST_F(SortViewRowsTest, AFailedReadingLeavesTheQueryAsItWas)
{
    query.setSql(QStringLiteral("select w_name from wwein"));
    query.setFilter(QStringLiteral("w_name = 'x'"));
    query.setFiltered(true);
    db.execute(QStringLiteral("drop table wadress"));
    EXPECT_THROW(read(2), dv::db::EngineError);
    EXPECT_FALSE(query.isActive());
    EXPECT_EQ(query.sql(), QStringLiteral("select w_name from wwein"));
    EXPECT_EQ(query.filter(), QStringLiteral("w_name = 'x'"));
    EXPECT_TRUE(query.isFiltered());
    // A view outside the fifteen reads nothing.
    EXPECT_TRUE(read(SortViewCount).Groups.empty());
}
