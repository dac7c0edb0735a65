// The figures of the statistics pages without a window: the calculators as tables of cases,
// and the readers' statements against an independent Python oracle over the same file.
#include "data/DVStatistics.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/data/test_dbchk_print.h"
#include "tests/data/test_statistics_cellar.h"

#include "core/DVCurrency.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace
{

// The currency table of the calculator cases: the euro, a currency at 2, one without a rate.
class CurrencyTable
{
public:
    // Saves the global currency table before replacing it, so the calculators below read exactly
    // these three entries for as long as the object lives.
    CurrencyTable() : m_saved(Currencies)
    {
        // The cases refer to these entries by index: 0 is the base currency at rate 1, 1 is the
        // currency at rate 2, and 2 has a rate of 0.
        Currencies = {{1.0, QStringLiteral("€"), QStringLiteral("Euro")},
                      {2.0, QStringLiteral("DM"), QStringLiteral("Deutsche Mark")},
                      {0.0, QStringLiteral("XX"), QStringLiteral("Ohne Kurs")}};
    }
    // Puts the saved table back, so tests that run later in the same process see the currencies
    // they started with.
    ~CurrencyTable() { Currencies = m_saved; }

private:
    std::vector<TMyCurrency> m_saved;
};

} // namespace

// --- Calculators ------------------------------------------------------------------------------

TEST(StatisticsCalc, StockValueByPurchaseAndCurrentValue)
{
    // Must stay alive across the whole loop, because StockValueUnits reads the global Currencies
    // table.
    CurrencyTable currencies;
    // Each row holds bottles, purchase price, current value and currency index, as the worked sums
    // show. Example: 6 × 12.5 + 3 × 8.25 = 99.75, which gives 997500.
    const struct {
        const char *what;
        QList<TStockRow> rows;
        bool purchaseOnly;
        int defaultCurrency;
        // The result is in ten-thousandths of a currency unit. Current value in DM: 3 × 20 = 60,
        // halved to 30, gives 300000. Shown in DM: 2 × 10 = 20, doubled to 40, gives 400000.
        int64_t units;
    } cases[] = {
        {"purchase total", {{6, 12.5, 15.0, 0}, {3, 8.25, 20.0, 1}}, true, 0, 997500},
        {"current value in the base currency", {{6, 12.5, 15.0, 0}}, false, 0, 900000},
        {"current value in DM is halved", {{3, 8.25, 20.0, 1}}, false, 0, 300000},
        {"a current value below 1 counts at the purchase price",
         {{4, 10.0, 0.99, 0}, {2, 5.0, 0, 1}},
         false,
         0,
         500000},
        {"a currency without a rate or outside the table counts as the base currency",
         {{1, 1.0, 30.0, 2}, {1, 1.0, 40.0, 7}, {1, 1.0, 50.0, -1}},
         false,
         0,
         1200000},
        {"shown in DM", {{2, 10.0, 0, 0}}, true, 1, 400000},
        {"a default currency without a rate shows the base amount",
         {{2, 10.0, 0, 0}},
         true,
         2,
         200000},
        {"no wines with stock", {}, false, 0, 0},
    };
    // The case's description goes with any failure, so a broken case can be found by name.
    for (const auto &c : cases)
        EXPECT_EQ(StockValueUnits(c.rows, c.purchaseOnly, c.defaultCurrency), c.units) << c.what;
}

TEST(StatisticsCalc, PercentTextRoundsHalfToEvenAndNeedsAPurchaseTotal)
{
    // Amounts use the same ten-thousandths units as StockValueUnits. With a purchase of 3 and a
    // current value of 10000000000, the ratio gives 333333333233.33 %, which shows 64-bit
    // arithmetic without overflow.
    const struct {
        int64_t purchase, current;
        const char *text;
    } cases[] = {
        {1000000, 1000000, "  (-0%)"},
        {1000000, 1125000, "  (+12%)"},
        {1000000, 1135000, "  (+14%)"},
        {1000000, 875000, "  (-12%)"},
        {1000000, 0, "  (-100%)"},
        {3, 10000000000, "  (+333333333233%)"},
        {0, 500000, ""},
        {-10000, 500000, ""},
    };
    // Both amounts are printed on failure because the case table has no description field.
    for (const auto &c : cases)
        EXPECT_EQ(PercentText(c.purchase, c.current), QString::fromUtf8(c.text))
            << c.purchase << " " << c.current;
}

// There are twelve month slots. Slot 11 is the current month, and slot 0 is eleven months back.
// Year sums count back from the current year, and the total counts every row, including undated
// and future ones.
TEST(StatisticsCalc, ConsumptionSlotsInJanuaryAndDecember)
{
    // Each row is year, month and bottles. The year 0, month 0 row stands for a withdrawal without
    // a date.
    const QList<TConsumptionRow> rows = {
        {2024, 1, 3},
        {2023, 12, 2},
        {2023, 2, 5},
        {2023, 1, 7},
        {2024, 3, 4}, // after the current month of January: in the total and 2024's
                      // sum only
        {2025, 6, 1}, // a later year: in the total only
        {2013, 5, 8}, // twelve years back: no year sum, but the first year
        {0, 0, 6},    // no date: in the total only
    };
    // With January 2024 as the current month, slot 0 falls on February 2023, so the January 2023
    // row (7) counts only in the year sum.
    const TConsumption jan = CountConsumption(rows, 2024, 1);
    EXPECT_EQ(jan.SlotLabel[11], QStringLiteral("01.2024"));
    EXPECT_EQ(jan.SlotCount[11], 3);
    EXPECT_EQ(jan.SlotLabel[10], QStringLiteral("12.2023"));
    EXPECT_EQ(jan.SlotLabel[0], QStringLiteral("02.2023"));
    EXPECT_EQ(jan.SlotCount[0], 5);
    // All eight rows add up to 36, whether they lie in the past, the future or have no date.
    EXPECT_EQ(jan.Total, 3 + 2 + 5 + 7 + 4 + 1 + 8 + 6);
    EXPECT_EQ(jan.YearSum[0], 3 + 4);
    EXPECT_EQ(jan.YearSum[1], 2 + 5 + 7);
    EXPECT_EQ(jan.FirstYear, 2013);
    // Month lines run from the newest slot to the oldest. A month without consumption, such as
    // November 2023, reads " --.----     0".
    const QStringList janLines = MonthLines(jan);
    ASSERT_EQ(janLines.size(), 12);
    EXPECT_EQ(janLines.first(), QStringLiteral(" 01.2024     3"));
    EXPECT_EQ(janLines[1], QStringLiteral(" 12.2023     2"));
    EXPECT_EQ(janLines[2], QStringLiteral(" --.----     0"));
    EXPECT_EQ(janLines.last(), QStringLiteral(" 02.2023     5"));

    // With December 2023 as the current month, the twelve slots cover January to December 2023, so
    // the 7 bottles of January 2023 now fill slot 0.
    const TConsumption dec = CountConsumption(rows, 2023, 12);
    EXPECT_EQ(dec.SlotLabel[11], QStringLiteral("12.2023"));
    EXPECT_EQ(dec.SlotLabel[1], QStringLiteral("02.2023"));
    EXPECT_EQ(dec.SlotLabel[0], QStringLiteral("01.2023"));
    EXPECT_EQ(dec.SlotCount[0], 7);
    // Rows of 2024 and later lie after December 2023: in the total only.
    EXPECT_EQ(dec.YearSum[0], 2 + 5 + 7);
    // 2013 is ten years before 2023, so its 8 bottles land in YearSum[10].
    EXPECT_EQ(dec.YearSum[10], 8);
    EXPECT_EQ(dec.Total, jan.Total);
    // Year lines run from the current year down to 2012, twelve lines in all, with the years that
    // have no consumption shown as 0.
    EXPECT_EQ(YearLines(dec, 2023).first(), QStringLiteral(" 2023     14"));
    EXPECT_EQ(YearLines(dec, 2023).last(), QStringLiteral(" 2012     0"));
    // The first line gives the earliest year found among the rows. The second gives the total over
    // every row.
    EXPECT_EQ(TotalLines(dec),
              (QStringList{QStringLiteral(" von 2013"), QStringLiteral(" bis heute    36")}));

    // With no rows at all, FirstYear falls back to the current year and each month line shows the
    // dashes.
    const TConsumption none = CountConsumption({}, 2024, 3);
    EXPECT_EQ(none.FirstYear, 2024);
    EXPECT_EQ(none.Total, 0);
    EXPECT_EQ(MonthLines(none).first(), QStringLiteral(" --.----     0"));
}

// Columns of different lengths are laid side by side. Each cell is padded to 18 characters and
// followed by "|". A column that has run out of lines, including an empty one, is filled with
// blanks instead of being read past its end.
TEST(StatisticsCalc, ClipboardTextNeverReadsPastALine)
{
    const QString text =
        ConsumptionClipText(QStringLiteral("Informationen zum Weinverbrauch"), QDate(2024, 3, 15),
                            {QStringList{QStringLiteral("Monatsverbrauch"), QStringLiteral("---"),
                                         QStringLiteral(" 03.2024     2")},
                             QStringList{QStringLiteral("Jahresverbrauch")}, QStringList{}},
                            {QStringLiteral("Kellerbuch"), QStringLiteral("15.03.2024 - 1 Fl. X")});
    // The width of an empty cell, the same width as a padded one.
    const QString pad(18, QLatin1Char(' '));
    EXPECT_EQ(text, QStringLiteral("\nInformationen zum Weinverbrauch [Stand:15.03.2024]\n\n") +
                        QStringLiteral("Monatsverbrauch   |Jahresverbrauch   |") + pad + "|\n" +
                        QStringLiteral("---               |") + pad + "|" + pad + "|\n" +
                        QStringLiteral(" 03.2024     2    |") + pad + "|" + pad + "|\n" +
                        QStringLiteral("\nKellerbuch\n15.03.2024 - 1 Fl. X"));
}

// Percent signs in the name, including "%s", must come through unchanged. The name and the vintage
// in parentheses are left-justified to 32 characters after the date and the bottle count.
TEST(StatisticsCalc, WithdrawalLineKeepsTheNameAsItStands)
{
    EXPECT_EQ(WithdrawalLine({QDate(2024, 3, 2), 2, QStringLiteral("100% Riesling %s"),
                              QStringLiteral("2019")}),
              QStringLiteral("02.03.2024 - 2 Fl. ") +
                  QStringLiteral("100% Riesling %s (2019)").leftJustified(32));
}

// Each row is type, no-type flag and count. Rows with the flag set, with a type outside the table
// (12) or with a negative type fall into type 0: 4 + 1 + 5 + 2 = 12.
TEST(StatisticsCalc, DistributionKeepsTypesInsideTheTable)
{
    const TDistribution d = Distribution({{0, true, 4},  // no type
                                          {0, false, 1}, // type 0
                                          {1, false, 12},
                                          {3, false, 0},  // no slice
                                          {4, false, -2}, // no slice, but in the total
                                          {12, false, 5}, // outside the table: no type
                                          {-1, false, 2}});
    // Types 3 and 4 have a count of zero or below, so they get no slice and only two slices
    // remain.
    ASSERT_EQ(d.Slices.size(), 2);
    EXPECT_EQ(d.Slices[0].Type, 0);
    EXPECT_EQ(d.Slices[0].Number, 4 + 1 + 5 + 2);
    EXPECT_EQ(d.Slices[1].Type, 1);
    EXPECT_EQ(d.Slices[1].Number, 12);
    // The total still includes the zero and the −2, giving 22.
    EXPECT_EQ(d.Total, 4 + 1 + 12 + 0 - 2 + 5 + 2);
}

// The row with an empty year, with 40 bottles, gets neither a label nor a bar, so only 2024 and
// 2026 are charted.
TEST(StatisticsCalc, IdealYearChartSkipsWinesWithoutYear)
{
    const TIdealYearChart c = IdealYearChart(
        {{QString(), 40}, {QStringLiteral("2024"), 7}, {QStringLiteral("2026"), 3}}, 9);
    EXPECT_EQ(c.Labels, (QStringList{QStringLiteral("2024"), QStringLiteral("2026")}));
    EXPECT_EQ(c.Stock, (QList<qint64>{7, 3}));
    EXPECT_EQ(c.AxisMax, 10);
    EXPECT_EQ(IdealYearChart({{QStringLiteral("2024"), 7}}, 2).AxisMax, 8);
}

// A year of 0 turns into a condition that matches any vintage. In the country, a single quote is
// doubled so that the SQL string literal stays closed.
TEST(StatisticsCalc, VintageFilterQuotesTheCountry)
{
    EXPECT_EQ(VintageFilterText(1997, QString()), QStringLiteral("j_jahr = 1997"));
    EXPECT_EQ(VintageFilterText(0, QString()), QStringLiteral("j_jahr <> 0"));
    EXPECT_EQ(VintageFilterText(2001, QStringLiteral("Land d'Oc")),
              QStringLiteral("j_jahr = 2001 and l_name = 'Land d''Oc'"));
    // Country names come back sorted and unique. Null and blank-only names are dropped.
    EXPECT_EQ(VintageCountries({QStringLiteral("Italien"), QString(), QStringLiteral("Österreich"),
                                QStringLiteral("Frankreich"), QStringLiteral("Italien"),
                                QStringLiteral("  ")}),
              (QStringList{QStringLiteral("Frankreich"), QStringLiteral("Italien"),
                           QStringLiteral("Österreich")}));
}

// --- The readers over a small cellar -----------------------------------------------------------

namespace
{

// Each figure of the readers worked out by Python from the plain rows of the tables, without
// SQL aggregates, filters or order.
const char *const Oracle = R"PY(
import datetime, json, sqlite3, sys
con = sqlite3.connect(sys.argv[1])
con.row_factory = sqlite3.Row
today = datetime.date.fromisoformat(sys.argv[2])
wines = [dict(r) for r in con.execute("select * from wwein")]
books = [dict(r) for r in con.execute("select * from wkeller")]
own = {w["W_WeinID"]: w for w in wines if w["W_Katalog"] == "Dorvane"}
out = [b for b in books if b["W_WeinID"] in own and b["K_Anzahl"] < 0]
months = {}
for b in out:
    key = (int(b["K_Datum"][:4]), int(b["K_Datum"][5:7])) if b["K_Datum"] else (0, 0)
    months[key] = months.get(key, 0) - b["K_Anzahl"]
since = today - datetime.timedelta(days=365)
last_year = sum(-b["K_Anzahl"] for b in out
                if b["K_Datum"] and since <= datetime.date.fromisoformat(b["K_Datum"][:10]) <= today)
this_month = [b for b in out if b["K_Datum"] and b["K_Datum"][:7] == today.isoformat()[:7]]
this_month.sort(key=lambda b: (b["K_Datum"], b["K_BuchID"]), reverse=True)
ideal = {}
for w in own.values():
    ideal[w["W_TrinkIdeal"]] = ideal.get(w["W_TrinkIdeal"], 0) + (w["W_Bestand"] or 0)
print(json.dumps({
  "months": sorted([[y, m, n] for (y, m), n in months.items()], reverse=True),
  "last_year": last_year,
  "this_month": [[b["K_Datum"][:10], -b["K_Anzahl"], own[b["W_WeinID"]]["W_Name"],
                  own[b["W_WeinID"]]["W_Jahrgang"]] for b in this_month],
  "ideal": [[str(y) if y is not None else "", n]
            for y, n in sorted(ideal.items(), key=lambda i: (i[0] is not None, i[0] or 0))],
}))
)PY";

} // namespace

// A DaMoTest database holding the statistics cellar. red keeps the id of one of its wines, so that
// cellar-book rows can be attached to it.
class StatisticsReaders : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        red = dv::test::FillStatisticsCellar(db).red;
    }

    // Runs the Python oracle on the same database file and the fixture clock's date, then parses
    // its standard output as a JSON object.
    QJsonObject oracle()
    {
        QProcess python;
        // argv[1] is the path of the database file and argv[2] is today's date as an ISO date,
        // both read by the script.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(Oracle),
                      folder + QString::fromLatin1(dv::db::Database::FileName),
                      shell.clock->current.date().toString(Qt::ISODate)});
        // If python3 hangs or fails, the expectations fail. Output that is not a JSON object
        // yields an empty object, which the test then rejects.
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    qint64 red = 0;
};

TEST_F(StatisticsReaders, ReadersMatchAnIndependentOracle)
{
    const QJsonObject expected = oracle();
    ASSERT_FALSE(expected.isEmpty());

    // The oracle sorts its months newest first, and undated withdrawals become (0, 0), which sorts
    // last. ReadConsumption must return the same order.
    QJsonArray months;
    for (const TConsumptionRow &r : ReadConsumption(db))
        months.append(QJsonArray{r.Year, r.Month, r.Count});
    EXPECT_EQ(months, expected.value(QStringLiteral("months")).toArray());

    // The oracle counts withdrawals dated from 365 days before today up to today, with both ends
    // included.
    EXPECT_EQ(ConsumptionLastYear(db), expected.value(QStringLiteral("last_year")).toInteger());

    QJsonArray thisMonth;
    // The oracle lists the clock's current month, so the two lists agree only while the fixture
    // clock stands in March 2024.
    for (const TWithdrawal &w : ReadMonthWithdrawals(db, 2024, 3))
        thisMonth.append(
            QJsonArray{w.Date.toString(Qt::ISODate), w.Bottles, w.Name, w.Vintage.toInt()});
    EXPECT_EQ(thisMonth, expected.value(QStringLiteral("this_month")).toArray());

    dv::db::Query q(&db);
    EXPECT_EQ(OpenIdealYearQuery(q), 4);
    QJsonArray ideal;
    // The oracle puts wines without an ideal year first, with an empty year text, and then the
    // years in ascending order.
    for (const TIdealYearRow &r : ReadIdealYearRows(q))
        ideal.append(QJsonArray{r.Year, r.Stock});
    EXPECT_EQ(ideal, expected.value(QStringLiteral("ideal")).toArray());
}

// The consumption page's readings over cellar-book values of every shape equal the plain
// statements: months grouped as SQL cuts them out of the date text, the month's withdrawals
// newest first.
TEST_F(StatisticsReaders, ConsumptionReadingsOverOddCellarBookValues)
{
    // The month key is year × 100 + month, cut out of the date text. Examples: '2024-3-9' takes
    // "3-" as its month, which casts to 3, giving 202403. 'gestern' casts to 0. A null date gives
    // a null key.
    const QString months = QStringLiteral(
        "select cast(substr(k_datum, 1, 4) as integer) * 100 + "
        "cast(substr(k_datum, 6, 2) as integer) as Monat, sum(k_anzahl * -1) from wkeller "
        "where k_anzahl < 0 and +w_weinid in (select w_weinid from wwein where w_katalog = "
        "'Dorvane') group by Monat order by Monat desc");
    // The date range is compared as text. '2024-03-09 10:15' falls inside it, while '2024-3-9' and
    // '2024-03' sort outside it and are left out.
    const QString march = QStringLiteral(
        "select k.k_datum, k.k_anzahl, w.w_name, w.w_jahrgang from wkeller k join wwein w on "
        "k.w_weinid = w.w_weinid where w.w_katalog = 'Dorvane' and k.k_datum >= '2024-03-01' "
        "and k.k_datum < '2024-04-01' and k.k_anzahl < 0 order by k.k_datum desc, "
        "k.k_buchid desc");
    // count and date are spliced into the insert as SQL literals, which is why the dates carry
    // quotes and the missing one is the word null.
    const struct {
        const char *what;
        const char *count;
        const char *date;
    } cases[] = {
        {"an ordinary withdrawal", "-1", "'2024-03-09'"},
        {"a date with a time", "-2", "'2024-03-09 10:15'"},
        {"a date of another shape", "-1", "'2024-3-9'"},
        {"a date without its day", "-3", "'2024-03'"},
        {"a date of letters", "-1", "'gestern'"},
        {"no date", "-5", "null"},
        {"a count with a fraction", "-1.5", "'2024-03-05'"},
        {"a wine id that is no number", "-1", "'2024-03-06'"},
    };
    for (const auto &c : cases) {
        // In this one case the book row gets the text 'x' as its wine id instead of the red wine's
        // id.
        const bool textId = QByteArray(c.what) == "a wine id that is no number";
        // Each case adds one cellar-book row. It is removed at the end of the loop, so each case
        // is compared on the cellar plus only its own row.
        db.execute(QStringLiteral("insert into wkeller (w_weinid, k_anzahl, k_datum) "
                                  "values (%1, %2, %3)")
                       .arg(textId ? QStringLiteral("'x'") : QString::number(red),
                            QString::fromLatin1(c.count), QString::fromLatin1(c.date)));
        QJsonArray want, got;
        dv::db::Query q(&db);
        q.setSql(months);
        q.open();
        for (q.first(); !q.eof(); q.next())
            want.append(QJsonArray{int(q.field(0)->asInteger() / 100),
                                   int(q.field(0)->asInteger() % 100), q.field(1)->asInteger()});
        for (const TConsumptionRow &r : ReadConsumption(db))
            got.append(QJsonArray{r.Year, r.Month, r.Count});
        EXPECT_EQ(got, want) << c.what;

        QJsonArray wantMarch, gotMarch;
        // The query has to be closed before it takes the next statement.
        q.close();
        q.setSql(march);
        q.open();
        for (q.first(); !q.eof(); q.next())
            wantMarch.append(QJsonArray{q.field(0)->asDate().toString(Qt::ISODate),
                                        -q.field(1)->asInteger(), q.field(2)->asString(),
                                        q.field(3)->asString()});
        for (const TWithdrawal &w : ReadMonthWithdrawals(db, 2024, 3))
            gotMarch.append(QJsonArray{w.Date.toString(Qt::ISODate), w.Bottles, w.Name, w.Vintage});
        EXPECT_EQ(gotMarch, wantMarch) << c.what;
        // Deletes the row with the highest k_buchid, meant to be the row this case inserted, so
        // the next case starts from the fixture's cellar again.
        db.execute(QStringLiteral("delete from wkeller where k_buchid = "
                                  "(select max(k_buchid) from wkeller)"));
    }
}
