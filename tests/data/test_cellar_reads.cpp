// The readings and writes of the main window's commands and pages, without a window: the site
// names of a region, the copy of a wine into a new one, the wines of an ideal drinking year, the
// countries of the rated vintages and the figures of the statistics pages.
#include "data/DVStatistics.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/data/test_statistics_cellar.h"

#include <optional>

namespace
{

// Flattens a distribution into (type, number) pairs in slice order, so it can be compared with an
// expected list.
QList<QPair<int, qint64>> Slices(const TDistribution &d)
{
    QList<QPair<int, qint64>> slices;
    for (const TSlice &s : d.Slices)
        slices.append({s.Type, s.Number});
    return slices;
}

} // namespace

class CellarReads : public dv::test::DaMoTest
{
protected:
    // Looks up a wine's key by its name, for wines of the statistics cellar whose keys the
    // returned StatisticsCellar does not hold.
    qint64 wineId(const char *name)
    {
        return scalar(QStringLiteral("select W_WeinID from WWein where W_Name = ?"),
                      {QString::fromUtf8(name)})
            .toLongLong();
    }
};

TEST_F(CellarReads, SiteNamesMergeDecipheredSitesWithTheWinesSitesSortedOnce)
{
    TDaMo &dm = createModule();
    // Two regions of the same country: one with site rows and site texts, one with site texts
    // only.
    const qint64 region = insert(QStringLiteral("WGebiet"), {{QStringLiteral("G_Name"), "Mosel"},
                                                             {QStringLiteral("G_LandID"), 1}});
    const qint64 other = insert(QStringLiteral("WGebiet"), {{QStringLiteral("G_Name"), "Ahr"},
                                                            {QStringLiteral("G_LandID"), 1}});
    // The site table keeps its names enciphered; one of them is a wine's site text as well.
    for (const char *site : {"Zeltinger Sonnenuhr", "Ürziger Würzgarten", "Brauneberger Juffer"})
        insert(QStringLiteral("WLagen"),
               {{QStringLiteral("La_Name"), dm.DecodeName(QString::fromUtf8(site), true)},
                {QStringLiteral("La_GebietID"), region}});
    // No site row holds the plain name, so the expected names below can only come from
    // deciphering.
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from WLagen where La_Name = ?"),
                     {QStringLiteral("Zeltinger Sonnenuhr")})
                  .toInt(),
              0)
        << "the fixture's names are enciphered";
    // The site texts include an exact duplicate and a variant differing only in case. The expected
    // list holds "Zeltinger Sonnenuhr" once, merged with the deciphered site row, and
    // "Bernkasteler Doctor" once.
    for (const char *site : {"Zeltinger Sonnenuhr", "Bernkasteler Doctor", "zeltinger sonnenuhr",
                             "Bernkasteler Doctor"})
        addWine(QStringLiteral("Riesling"),
                {{QStringLiteral("W_GebietID"), region},
                 {QStringLiteral("W_Lage_Txt"), QString::fromUtf8(site)}});
    addWine(QStringLiteral("Spätburgunder"), {{QStringLiteral("W_GebietID"), other},
                                              {QStringLiteral("W_Lage_Txt"), "Walporzheimer"}});
    // A wine without a site text adds no name to its region.
    addWine(QStringLiteral("Ohne Lage"), {{QStringLiteral("W_GebietID"), other}});

    const struct {
        const char *what;
        qint64 region;
        QStringList names;
    } cases[] = {
        {"sites and site texts",
         region,
         {QStringLiteral("Bernkasteler Doctor"), QStringLiteral("Brauneberger Juffer"),
          QStringLiteral("Ürziger Würzgarten"), QStringLiteral("Zeltinger Sonnenuhr")}},
        {"site texts only", other, {QStringLiteral("Walporzheimer")}},
        {"a region of nothing", other + 100, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dm.SiteNames(c.region), c.names) << c.what;
}

TEST_F(CellarReads, CopyWineIntoTakesTheWinesFieldsAndHandsTheTypeOn)
{
    const qint64 typed =
        addWine(QStringLiteral("Barolo"), {{QStringLiteral("W_Name2"), "Riserva"},
                                           {QStringLiteral("W_Erzeuger"), 7},
                                           {QStringLiteral("W_Lage_Txt"), "Cannubi"},
                                           {QStringLiteral("W_Menue_Txt"), "Wild"},
                                           {QStringLiteral("W_Typ"), 2}});
    const qint64 untyped =
        addWine(QStringLiteral("Ohne Typ"), {{QStringLiteral("W_Typ"), QVariant()}});
    TDaMo &dm = createModule();

    const struct {
        const char *what;
        qint64 source;
        bool accept;
        // Empty when applyType was never called.
        std::optional<int> handed; // the type applyType was given
        QVariant type;             // W_Typ of the new wine afterwards
        QString name;
    } cases[] = {
        {"a type the caller sets", typed, true, 2, 5, QStringLiteral("Barolo")},
        {"a type the caller refuses", typed, false, 2, QVariant(), QStringLiteral("Barolo")},
        {"a wine without a type", untyped, true, std::nullopt, QVariant(),
         QStringLiteral("Ohne Typ")},
    };
    for (const auto &c : cases) {
        dm.TWein.append();
        // Starts the new wine with type 3, which none of the expected outcomes holds, so each case
        // shows the copy replacing it.
        dm.TWein.field(QStringLiteral("W_Typ"))->setAsInteger(3);
        std::optional<int> handed;
        // The callback records the type it is handed. It sets type 5 only when it accepts; when it
        // refuses, the new wine's type ends up null. A source without a type never calls it.
        dm.CopyWineInto(c.source, [&](int type) {
            handed = type;
            if (c.accept)
                dm.TWein.field(QStringLiteral("W_Typ"))->setAsInteger(5);
            return c.accept;
        });
        EXPECT_EQ(handed, c.handed) << c.what;
        EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Typ"))->value(), c.type) << c.what;
        EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Name"))->asString(), c.name) << c.what;
        if (c.source == typed) {
            EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Name2"))->asString(), "Riserva") << c.what;
            EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Erzeuger"))->asInteger(), 7) << c.what;
            EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Lage_Txt"))->asString(), "Cannubi")
                << c.what;
            EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Menue_Txt"))->asString(), "Wild") << c.what;
        }
        // The query used for the copy is closed afterwards.
        EXPECT_FALSE(dm.QDuplicate.isActive()) << c.what;
        // Discards the appended wine, so each case starts from a fresh record.
        dm.TWein.cancel();
    }
}

TEST_F(CellarReads, IdealYearWineIdsAreTheOwnWinesOfThatYear)
{
    const dv::test::StatisticsCellar cellar = dv::test::FillStatisticsCellar(db);
    const struct {
        int year;
        QSet<qint64> ids;
    } cases[] = {
        // The other catalogue's wine of 2024 is none of the own.
        {2024, {cellar.red}},
        {2026, {cellar.white, wineId("Ohne Typ")}},
        // A finished wine too: the tree decides what it shows.
        {2020, {wineId("Schaum")}},
        {2025, {}},
    };
    // Only own wines count. A wine of another catalogue with the year 2024 is left out, while a
    // finished wine is kept.
    for (const auto &c : cases)
        EXPECT_EQ(IdealYearWineIds(db, c.year), c.ids) << c.year;
}

TEST_F(CellarReads, RatedCountriesAreThoseWithARatedVintageSortedOnce)
{
    const auto country = [this](const char *name) {
        return insert(QStringLiteral("WLand"),
                      {{QStringLiteral("L_Name"), QString::fromUtf8(name)}});
    };
    const auto vintage = [this](qint64 countryId, int year, QVariant rating) {
        insert(QStringLiteral("WJahr"), {{QStringLiteral("J_LandID"), countryId},
                                         {QStringLiteral("J_Jahr"), year},
                                         {QStringLiteral("J_Bewertung"), rating}});
    };
    const qint64 austria = country("Österreich");
    const qint64 italy = country("Italien");
    const qint64 france = country("Frankreich");
    // A name of a single blank, which the result leaves out.
    const qint64 blank = country(" ");
    vintage(austria, 2019, 5);
    vintage(italy, 2016, 4);
    vintage(italy, 2017, 3);
    vintage(france, 2018, QVariant()); // not rated
    vintage(blank, 2018, 2);
    vintage(austria + 100, 2018, 2); // a country that is gone

    // France's only vintage is unrated, the blank name is dropped, and the vintage of a missing
    // country adds nothing. Italy has two rated vintages but appears once.
    EXPECT_EQ(RatedCountries(db),
              (QStringList{QStringLiteral("Italien"), QStringLiteral("Österreich")}));
}

TEST_F(CellarReads, StatisticsPagesReadTheirFiguresFromTheCellar)
{
    dv::test::FillStatisticsCellar(db);

    // Own wines: Barolo (type 1, 6 bottles, 2024), Riesling (2, 4, 2026), Rosé (3, 2, none),
    // Schaum (4, none left, 2020, finished) and one without type (3 bottles, 2026).
    const struct {
        const char *what;
        int kind, value;
        QList<QPair<int, qint64>> slices;
        qint64 total;
    } distributions[] = {
        {"wines per type", 5, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, 5},
        {"bottles per type", 15, 0, {{0, 3}, {1, 6}, {2, 4}, {3, 2}}, 15},
        {"bottles of 2026 per type", 25, 2026, {{0, 3}, {2, 4}}, 7},
        {"bottles without ideal year", 25, 0, {{3, 2}}, 2},
    };
    for (const auto &d : distributions) {
        const TDistribution read = ReadDistribution(db, d.kind, d.value);
        EXPECT_EQ(Slices(read), d.slices) << d.what;
        EXPECT_EQ(read.Total, d.total) << d.what;
    }

    // Withdrawn in the 365 days up to 15 March 2024: 1 + 3 + 1 + 2 bottles.
    const TIdealYearChart chart = ReadIdealYearChart(db);
    // One label for each ideal year of the own wines, including 2020 of the finished wine, which
    // has no stock left.
    EXPECT_EQ(chart.Labels, (QStringList{QStringLiteral("2020"), QStringLiteral("2024"),
                                         QStringLiteral("2026")}));
    EXPECT_EQ(chart.Stock, (QList<qint64>{0, 6, 7}));
    EXPECT_EQ(chart.Consumption, 7);
    // The axis maximum is 8, above the largest stock of 7.
    EXPECT_EQ(chart.AxisMax, 8);

    const TStockOverview overview = ReadStockOverview(db, false);
    EXPECT_EQ(overview.Figures.Bottles, 15);
    QList<QPair<qint64, double>> stock;
    for (const TStockRow &r : overview.Stock)
        stock.append({r.Stock, r.Purchase});
    // The stock rows are sorted before the check, so the order in which they are read does not
    // matter.
    std::sort(stock.begin(), stock.end());
    EXPECT_EQ(stock, (QList<QPair<qint64, double>>{{2, 5.0}, {3, 2.5}, {4, 10.0}, {6, 20.0}}));

    for (const char *language : {"DE", "EN", "DE"})
        insert(QStringLiteral("WAbc"),
               {{QStringLiteral("X_Filter"), language}, {QStringLiteral("X_Begriff"), "Abstich"}});
    // TableCount counts the rows of the given language and returns the count as text. The table
    // name is given in lower case.
    EXPECT_EQ(TableCount(db, QStringLiteral("DE"), QStringLiteral("wabc")), QStringLiteral("2"));
    EXPECT_EQ(TableCount(db, QStringLiteral("EN"), QStringLiteral("wabc")), QStringLiteral("1"));
    // A table that does not exist throws instead of returning a count.
    EXPECT_THROW(TableCount(db, QStringLiteral("DE"), QStringLiteral("nirgends")),
                 dv::db::EngineError);
}
