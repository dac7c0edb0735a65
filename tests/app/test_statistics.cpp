// The statistics pages and the vintage table: the calculators as tables of cases, the
// statements against an independent Python oracle over the same file, and the main window's
// sheets and chart series as a user finds them after each command.
#include "app/DVStatistics.h"
#include "tests/app/test_main_fixture.h"
#include "tests/support/InsertRow.h"

#include "core/Colors.h"
#include "core/DVCurrency.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextLayout>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtTest/QTest>

namespace
{

// The currency table of the calculator cases: the euro, a currency at 2, one without a rate.
class CurrencyTable
{
public:
    CurrencyTable() : m_saved(Currencies)
    {
        Currencies = {{1.0, QStringLiteral("€"), QStringLiteral("Euro")},
                      {2.0, QStringLiteral("DM"), QStringLiteral("Deutsche Mark")},
                      {0.0, QStringLiteral("XX"), QStringLiteral("Ohne Kurs")}};
    }
    ~CurrencyTable() { Currencies = m_saved; }

private:
    std::vector<TMyCurrency> m_saved;
};

} // namespace

// --- Calculators ------------------------------------------------------------------------------

TEST(StatisticsCalc, StockValueByPurchaseAndCurrentValue)
{
    CurrencyTable currencies;
    const struct {
        const char *what;
        QList<TStockRow> rows;
        bool purchaseOnly;
        int defaultCurrency;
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
    for (const auto &c : cases)
        EXPECT_EQ(StockValueUnits(c.rows, c.purchaseOnly, c.defaultCurrency), c.units) << c.what;
}

TEST(StatisticsCalc, PercentTextRoundsHalfToEvenAndNeedsAPurchaseTotal)
{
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
    for (const auto &c : cases)
        EXPECT_EQ(PercentText(c.purchase, c.current), QString::fromUtf8(c.text))
            << c.purchase << " " << c.current;
}

TEST(StatisticsCalc, ConsumptionSlotsInJanuaryAndDecember)
{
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
    const TConsumption jan = CountConsumption(rows, 2024, 1);
    EXPECT_EQ(jan.SlotLabel[11], QStringLiteral("01.2024"));
    EXPECT_EQ(jan.SlotCount[11], 3);
    EXPECT_EQ(jan.SlotLabel[10], QStringLiteral("12.2023"));
    EXPECT_EQ(jan.SlotLabel[0], QStringLiteral("02.2023"));
    EXPECT_EQ(jan.SlotCount[0], 5);
    EXPECT_EQ(jan.Total, 3 + 2 + 5 + 7 + 4 + 1 + 8 + 6);
    EXPECT_EQ(jan.YearSum[0], 3 + 4);
    EXPECT_EQ(jan.YearSum[1], 2 + 5 + 7);
    EXPECT_EQ(jan.FirstYear, 2013);
    const QStringList janLines = MonthLines(jan);
    ASSERT_EQ(janLines.size(), 12);
    EXPECT_EQ(janLines.first(), QStringLiteral(" 01.2024     3"));
    EXPECT_EQ(janLines[1], QStringLiteral(" 12.2023     2"));
    EXPECT_EQ(janLines[2], QStringLiteral(" --.----     0"));
    EXPECT_EQ(janLines.last(), QStringLiteral(" 02.2023     5"));

    const TConsumption dec = CountConsumption(rows, 2023, 12);
    EXPECT_EQ(dec.SlotLabel[11], QStringLiteral("12.2023"));
    EXPECT_EQ(dec.SlotLabel[1], QStringLiteral("02.2023"));
    EXPECT_EQ(dec.SlotLabel[0], QStringLiteral("01.2023"));
    EXPECT_EQ(dec.SlotCount[0], 7);
    // Rows of 2024 and later lie after December 2023: in the total only.
    EXPECT_EQ(dec.YearSum[0], 2 + 5 + 7);
    EXPECT_EQ(dec.YearSum[10], 8);
    EXPECT_EQ(dec.Total, jan.Total);
    EXPECT_EQ(YearLines(dec, 2023).first(), QStringLiteral(" 2023     14"));
    EXPECT_EQ(YearLines(dec, 2023).last(), QStringLiteral(" 2012     0"));
    EXPECT_EQ(TotalLines(dec),
              (QStringList{QStringLiteral(" von 2013"), QStringLiteral(" bis heute    36")}));

    const TConsumption none = CountConsumption({}, 2024, 3);
    EXPECT_EQ(none.FirstYear, 2024);
    EXPECT_EQ(none.Total, 0);
    EXPECT_EQ(MonthLines(none).first(), QStringLiteral(" --.----     0"));
}

TEST(StatisticsCalc, ClipboardTextNeverReadsPastALine)
{
    const QString text =
        ConsumptionClipText(QStringLiteral("Informationen zum Weinverbrauch"), QDate(2024, 3, 15),
                            {QStringList{QStringLiteral("Monatsverbrauch"), QStringLiteral("---"),
                                         QStringLiteral(" 03.2024     2")},
                             QStringList{QStringLiteral("Jahresverbrauch")}, QStringList{}},
                            {QStringLiteral("Kellerbuch"), QStringLiteral("15.03.2024 - 1 Fl. X")});
    const QString pad(18, QLatin1Char(' '));
    EXPECT_EQ(text, QStringLiteral("\nInformationen zum Weinverbrauch [Stand:15.03.2024]\n\n") +
                        QStringLiteral("Monatsverbrauch   |Jahresverbrauch   |") + pad + "|\n" +
                        QStringLiteral("---               |") + pad + "|" + pad + "|\n" +
                        QStringLiteral(" 03.2024     2    |") + pad + "|" + pad + "|\n" +
                        QStringLiteral("\nKellerbuch\n15.03.2024 - 1 Fl. X"));
}

TEST(StatisticsCalc, WithdrawalLineKeepsTheNameAsItStands)
{
    EXPECT_EQ(WithdrawalLine({QDate(2024, 3, 2), 2, QStringLiteral("100% Riesling %s"),
                              QStringLiteral("2019")}),
              QStringLiteral("02.03.2024 - 2 Fl. ") +
                  QStringLiteral("100% Riesling %s (2019)").leftJustified(32));
    EXPECT_EQ(WithdrawalRowLimit(200, 20), 4);
    EXPECT_EQ(WithdrawalRowLimit(60, 20), 1);
    EXPECT_EQ(WithdrawalRowLimit(60, 0), 1);
}

TEST(StatisticsCalc, DistributionKeepsTypesInsideTheTable)
{
    const TDistribution d = Distribution({{0, true, 4},  // no type
                                          {0, false, 1}, // type 0
                                          {1, false, 12},
                                          {3, false, 0},  // no slice
                                          {4, false, -2}, // no slice, but in the total
                                          {12, false, 5}, // outside the table: no type
                                          {-1, false, 2}});
    ASSERT_EQ(d.Slices.size(), 2);
    EXPECT_EQ(d.Slices[0].Type, 0);
    EXPECT_EQ(d.Slices[0].Number, 4 + 1 + 5 + 2);
    EXPECT_EQ(d.Slices[1].Type, 1);
    EXPECT_EQ(d.Slices[1].Number, 12);
    EXPECT_EQ(d.Total, 4 + 1 + 12 + 0 - 2 + 5 + 2);
}

TEST(StatisticsCalc, IdealYearChartSkipsWinesWithoutYear)
{
    const TIdealYearChart c = IdealYearChart(
        {{QString(), 40}, {QStringLiteral("2024"), 7}, {QStringLiteral("2026"), 3}}, 9);
    EXPECT_EQ(c.Labels, (QStringList{QStringLiteral("2024"), QStringLiteral("2026")}));
    EXPECT_EQ(c.Stock, (QList<qint64>{7, 3}));
    EXPECT_EQ(c.AxisMax, 10);
    EXPECT_EQ(IdealYearChart({{QStringLiteral("2024"), 7}}, 2).AxisMax, 8);
}

TEST(StatisticsCalc, AxisStepsKeepLabelsApartAndTicksWhole)
{
    // Years: all of them while they fit, else every n-th.
    EXPECT_EQ(YearLabelStep(40, 800, 20), 1);
    EXPECT_EQ(YearLabelStep(41, 800, 20), 2);
    EXPECT_EQ(YearLabelStep(100, 800, 20), 3);
    EXPECT_EQ(YearLabelStep(10, 0, 20), 1);
    EXPECT_EQ(YearLabelStep(0, 800, 20), 1);
    // Bottles: at most five whole steps from 0.
    const std::pair<qint64, qint64> ticks[] = {
        {1, 1}, {4, 1}, {5, 1}, {6, 2}, {11, 5}, {25, 5}, {26, 10}, {4390, 1000}, {5001, 2000}};
    for (const auto &[axisMax, step] : ticks)
        EXPECT_EQ(BottleTickStep(axisMax), step) << axisMax;
}

TEST(StatisticsCalc, VintageFilterQuotesTheCountry)
{
    EXPECT_EQ(VintageFilterText(1997, QString()), QStringLiteral("j_jahr = 1997"));
    EXPECT_EQ(VintageFilterText(0, QString()), QStringLiteral("j_jahr <> 0"));
    EXPECT_EQ(VintageFilterText(2001, QStringLiteral("Land d'Oc")),
              QStringLiteral("j_jahr = 2001 and l_name = 'Land d''Oc'"));
    EXPECT_EQ(VintageCountries({QStringLiteral("Italien"), QString(), QStringLiteral("Österreich"),
                                QStringLiteral("Frankreich"), QStringLiteral("Italien"),
                                QStringLiteral("  ")}),
              (QStringList{QStringLiteral("Frankreich"), QStringLiteral("Italien"),
                           QStringLiteral("Österreich")}));
}

// --- The sheets over a small cellar ------------------------------------------------------------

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

class StatisticsTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        createModule();
        const auto wine = [this](const char *name, int stock, double price, double current,
                                 QVariant type, QVariant ideal, QVariant vintage,
                                 QVariant finished = false, const char *catalogue = "Dorvane") {
            return insert(QStringLiteral("WWein"),
                          {{QStringLiteral("W_Name"), QString::fromUtf8(name)},
                           {QStringLiteral("W_Katalog"), QString::fromUtf8(catalogue)},
                           {QStringLiteral("W_Bestand"), stock},
                           {QStringLiteral("W_Preis_Kauf"), price},
                           {QStringLiteral("W_Preis_Zeit"), current},
                           {QStringLiteral("W_Typ"), type},
                           {QStringLiteral("W_TrinkIdeal"), ideal},
                           {QStringLiteral("W_Jahrgang"), vintage},
                           {QStringLiteral("W_Verstecken"), finished}});
        };
        red = wine("Barolo", 6, 20.0, 25.0, 1, 2024, 2015);
        white = wine("100% Riesling", 4, 10.0, 0.5, 2, 2026, 2019);
        wine("Rosé", 2, 5.0, 0, 3, QVariant(), 2021);
        wine("Schaum", 0, 50.0, 0, 4, 2020, 1990, true);
        wine("Ohne Typ", 3, 2.5, 0, QVariant(), 2026, QVariant());
        const qint64 foreign = wine("Fremd", 90, 900.0, 0, 1, 2024, 1900, false, "Katalog");
        book(red, 10, QDate(2022, 4, 1));
        book(red, -2, QDate(2023, 3, 14)); // one day before the last 365 days
        book(red, -1, QDate(2023, 12, 24));
        book(white, -3, QDate(2024, 3, 2));
        book(red, -1, QDate(2024, 3, 2));
        book(white, -2, QDate(2024, 3, 10));
        book(white, -1, QDate(2024, 5, 1)); // after today
        book(red, -4, QDate(2011, 7, 7));
        book(red, -1, QDate()); // a withdrawal without a date
        book(foreign, -9, QDate(2024, 3, 1));
    }

    qint64 insert(const QString &table, const QList<QPair<QString, QVariant>> &values)
    {
        return dv::test::insertRow(damo->DbDV, table, values);
    }

    void book(qint64 wine, int quantity, const QDate &date)
    {
        insert(
            QStringLiteral("WKeller"),
            {{QStringLiteral("W_WeinID"), wine},
             {QStringLiteral("K_Anzahl"), quantity},
             {QStringLiteral("K_Status"), quantity < 0 ? QStringLiteral("A") : QStringLiteral("E")},
             {QStringLiteral("K_Datum"), date.isValid() ? QVariant(date) : QVariant()}});
    }

    QJsonObject oracle()
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(Oracle),
                      folder + QString::fromLatin1(dv::db::Database::FileName),
                      shell.clock->current.date().toString(Qt::ISODate)});
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    QStringList memo(const char *name) const
    {
        return form->findChild<QPlainTextEdit *>(QString::fromLatin1(name))
            ->toPlainText()
            .split(QLatin1Char('\n'));
    }

    QString cell(const char *grid, int row, int column) const
    {
        const auto *item =
            form->findChild<QTableWidget *>(QString::fromLatin1(grid))->item(row, column);
        return item ? item->text() : QString();
    }

    QChart *chart() const
    {
        return form->findChild<QChartView *>(QStringLiteral("Chart1"))->chart();
    }

    template <typename T> T *series(const char *name) const
    {
        for (QAbstractSeries *s : chart()->series())
            if (s->objectName() == QLatin1String(name))
                return qobject_cast<T *>(s);
        return nullptr;
    }

    void trigger(const char *item)
    {
        form->findChild<QAction *>(QString::fromLatin1(item))->trigger();
    }

    QWidget *activePage() const { return form->PageControl->activePage(); }

    qint64 red = 0, white = 0;
};

TEST_F(StatisticsTest, ReadersMatchAnIndependentOracle)
{
    const QJsonObject expected = oracle();
    ASSERT_FALSE(expected.isEmpty());

    QJsonArray months;
    for (const TConsumptionRow &r : ReadConsumption(damo->DbDV))
        months.append(QJsonArray{r.Year, r.Month, r.Count});
    EXPECT_EQ(months, expected.value(QStringLiteral("months")).toArray());

    EXPECT_EQ(ConsumptionLastYear(damo->DbDV),
              expected.value(QStringLiteral("last_year")).toInteger());

    QJsonArray thisMonth;
    for (const TWithdrawal &w : ReadMonthWithdrawals(damo->DbDV, 2024, 3))
        thisMonth.append(
            QJsonArray{w.Date.toString(Qt::ISODate), w.Bottles, w.Name, w.Vintage.toInt()});
    EXPECT_EQ(thisMonth, expected.value(QStringLiteral("this_month")).toArray());

    dv::db::Query q(&damo->DbDV);
    EXPECT_EQ(OpenIdealYearQuery(q), 4);
    QJsonArray ideal;
    for (const TIdealYearRow &r : ReadIdealYearRows(q))
        ideal.append(QJsonArray{r.Year, r.Stock});
    EXPECT_EQ(ideal, expected.value(QStringLiteral("ideal")).toArray());
}

// The consumption page's readings over cellar-book values of every shape equal the plain
// statements: months grouped as SQL cuts them out of the date text, the month's withdrawals
// newest first.
TEST_F(StatisticsTest, ConsumptionReadingsOverOddCellarBookValues)
{
    const QString months = QStringLiteral(
        "select cast(substr(k_datum, 1, 4) as integer) * 100 + "
        "cast(substr(k_datum, 6, 2) as integer) as Monat, sum(k_anzahl * -1) from wkeller "
        "where k_anzahl < 0 and +w_weinid in (select w_weinid from wwein where w_katalog = "
        "'Dorvane') group by Monat order by Monat desc");
    const QString march = QStringLiteral(
        "select k.k_datum, k.k_anzahl, w.w_name, w.w_jahrgang from wkeller k join wwein w on "
        "k.w_weinid = w.w_weinid where w.w_katalog = 'Dorvane' and k.k_datum >= '2024-03-01' "
        "and k.k_datum < '2024-04-01' and k.k_anzahl < 0 order by k.k_datum desc, "
        "k.k_buchid desc");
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
        const bool textId = QByteArray(c.what) == "a wine id that is no number";
        damo->DbDV.execute(QStringLiteral("insert into wkeller (w_weinid, k_anzahl, k_datum) "
                                          "values (%1, %2, %3)")
                               .arg(textId ? QStringLiteral("'x'") : QString::number(red),
                                    QString::fromLatin1(c.count), QString::fromLatin1(c.date)));
        QJsonArray want, got;
        dv::db::Query q(&damo->DbDV);
        q.setSql(months);
        q.open();
        for (q.first(); !q.eof(); q.next())
            want.append(QJsonArray{int(q.field(0)->asInteger() / 100),
                                   int(q.field(0)->asInteger() % 100), q.field(1)->asInteger()});
        for (const TConsumptionRow &r : ReadConsumption(damo->DbDV))
            got.append(QJsonArray{r.Year, r.Month, r.Count});
        EXPECT_EQ(got, want) << c.what;

        QJsonArray wantMarch, gotMarch;
        q.close();
        q.setSql(march);
        q.open();
        for (q.first(); !q.eof(); q.next())
            wantMarch.append(QJsonArray{q.field(0)->asDate().toString(Qt::ISODate),
                                        -q.field(1)->asInteger(), q.field(2)->asString(),
                                        q.field(3)->asString()});
        for (const TWithdrawal &w : ReadMonthWithdrawals(damo->DbDV, 2024, 3))
            gotMarch.append(QJsonArray{w.Date.toString(Qt::ISODate), w.Bottles, w.Name, w.Vintage});
        EXPECT_EQ(gotMarch, wantMarch) << c.what;
        damo->DbDV.execute(QStringLiteral("delete from wkeller where k_buchid = "
                                          "(select max(k_buchid) from wkeller)"));
    }
}

TEST_F(StatisticsTest, StockOverviewShowsEveryFigure)
{
    show();
    trigger("m_Stat_Lagerwert");
    EXPECT_EQ(activePage()->objectName(), QStringLiteral("TSStatistik2"));
    EXPECT_FALSE(form->findChild<QWidget *>(QStringLiteral("Label1000"))->isVisibleTo(form.get()));
    EXPECT_EQ(cell("sgStatistik1", 0, 0), QStringLiteral("Anzahl Flaschen:"));
    // 6 + 4 + 2 + 3 bottles of the unfinished own wines; 2+1+3+1+2+1+4+1 bottles withdrawn.
    EXPECT_EQ(cell("sgStatistik1", 0, 1), QStringLiteral("15 (15 ausgetrunken!)"));
    // 120 + 40 + 10 + 7.50; the current values: 150, the Riesling below 1 at 40, 10, 7.50.
    EXPECT_EQ(cell("sgStatistik1", 1, 1), QStringLiteral("177,50 €"));
    EXPECT_EQ(cell("sgStatistik1", 2, 1), QStringLiteral("207,50 €  (+17%)"));
    EXPECT_EQ(cell("sgStatistik1", 3, 1), QStringLiteral("1"));
    EXPECT_EQ(cell("sgStatistik1", 4, 1), QStringLiteral("6"));
    EXPECT_EQ(cell("sgStatistik1", 5, 1), QStringLiteral("01.04.2022"));
    EXPECT_EQ(cell("sgStatistik1", 6, 1), QStringLiteral("01.05.2024"));
    // Finished wines are shown by default: the sparkling wine of 1990 counts.
    EXPECT_EQ(cell("sgStatistik1", 7, 1), QStringLiteral("1990"));
    EXPECT_EQ(cell("sgStatistik1", 8, 1), QStringLiteral("50,00  €"));
    EXPECT_EQ(cell("sgStatistik1", 8, 0), QStringLiteral("Teuerster Wein:"));

    form->findChild<QAction *>(QStringLiteral("m_Ans_Getrunken"))->setChecked(false);
    trigger("m_Stat_Lagerwert");
    EXPECT_EQ(cell("sgStatistik1", 7, 1), QStringLiteral("2015"));
    EXPECT_EQ(cell("sgStatistik1", 8, 1), QStringLiteral("20,00  €"));

    EXPECT_EQ(cell("sgStatistik2", 0, 0), QStringLiteral("Anzahl Länder:"));
    EXPECT_EQ(cell("sgStatistik2", 3, 0), QString());
    EXPECT_EQ(cell("sgStatistik2", 9, 0), QStringLiteral("Anzahl Cuvorá Tags:"));
    EXPECT_EQ(cell("sgStatistik2", 9, 1), QStringLiteral("0"));
}

TEST_F(StatisticsTest, StockOverviewWithoutStockShowsNoPercentage)
{
    dv::db::Query clear(&damo->DbDV);
    clear.setSql(QStringLiteral("update wwein set w_bestand = 0"));
    clear.execSql();
    show();
    trigger("m_Stat_Lagerwert");
    EXPECT_EQ(cell("sgStatistik1", 1, 1), QStringLiteral("0,00 €"));
    EXPECT_EQ(cell("sgStatistik1", 2, 1), QStringLiteral("0,00 €"));
}

TEST_F(StatisticsTest, PieChartsHoldOneSlicePerTypeInItsColour)
{
    show();
    trigger("m_Stat_Weinflasch");
    EXPECT_EQ(activePage()->objectName(), QStringLiteral("TSStatistik"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LStatistik"))->text(),
              QStringLiteral("Informationen zum Weinbestand / Gesamtzahl"));
    EXPECT_EQ(chart()->title(), QStringLiteral("Verteilung von 15 Weinflaschen im Bestand"));
    auto *pie = series<QPieSeries>("Series1");
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(series<QLineSeries>("Series2"), nullptr);
    // The sparkling wine has no bottles left: no slice of its type.
    const struct {
        const char *label;
        double value;
        uint32_t colour;
    } slices[] = {{"- ohne - 3", 3, 0x808080},
                  {"Rotwein 6", 6, 0xFF0000},
                  {"Weißwein 4", 4, 0x00FF00},
                  {"Rosé 2", 2, 0xFF00FF}};
    ASSERT_EQ(pie->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pie->slices()[i]->label(), QString::fromUtf8(slices[i].label));
        EXPECT_EQ(pie->slices()[i]->value(), slices[i].value);
        EXPECT_EQ(pie->slices()[i]->color(), ColorFromBGR(slices[i].colour));
    }

    form->findChild<QRadioButton *>(QStringLiteral("RBProzent"))->click();
    EXPECT_EQ(pie->slices()[1]->label(), QStringLiteral("Rotwein 40 %"));
    EXPECT_EQ(pie->slices()[0]->label(), QStringLiteral("- ohne - 20 %"));

    trigger("m_Stat_Weintyp");
    pie = series<QPieSeries>("Series1");
    ASSERT_NE(pie, nullptr);
    // Wines of each type, the finished one and the one without a type too. The slices keep
    // showing shares.
    EXPECT_EQ(chart()->title(), QStringLiteral("Verteilung von 5 EINZELNER Weine im Bestand"));
    ASSERT_EQ(pie->count(), 5);
    EXPECT_EQ(pie->slices()[0]->label(), QStringLiteral("- ohne - 20 %"));
    EXPECT_EQ(pie->slices()[4]->label(), QStringLiteral("Perl- / Schaumwein 20 %"));
}

TEST_F(StatisticsTest, IdealYearPieOfATreeGroup)
{
    show();
    form->ShowIdealYearDistribution(QStringLiteral("2026"));
    EXPECT_EQ(
        chart()->title(),
        QStringLiteral("Verteilung von 7 trinkreife Weine für das ausgewählte Jahr im Bestand"));
    form->ShowIdealYearDistribution(QStringLiteral("ohne Angabe"));
    EXPECT_EQ(chart()->title(),
              QStringLiteral("Verteilung von 2 trinkreifen Weinen OHNE ANGABEN im Bestand"));
    auto *pie = series<QPieSeries>("Series1");
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), 1);
    EXPECT_EQ(pie->slices()[0]->label(), QStringLiteral("Rosé 2"));
}

TEST_F(StatisticsTest, MaturityStairsAgainstLastYearsConsumption)
{
    show();
    trigger("m_Stat_Trinkreife");
    EXPECT_EQ(activePage()->objectName(), QStringLiteral("TSStatistik"));
    EXPECT_TRUE(form->findChild<QWidget *>(QStringLiteral("PLegende"))->isVisibleTo(form.get()));
    EXPECT_EQ(chart()->title(), QStringLiteral("Verteilung der idealen Trinkreife im Bestand"));
    EXPECT_EQ(series<QPieSeries>("Series1"), nullptr);
    auto *stock = series<QLineSeries>("Series2");
    auto *use = series<QLineSeries>("Series3");
    ASSERT_TRUE(stock && use);
    // Years 2020, 2024, 2026 (the wines without a year are left out); each a level of two points.
    EXPECT_EQ(stock->points(),
              (QList<QPointF>{{-0.5, 0}, {0.5, 0}, {0.5, 6}, {1.5, 6}, {1.5, 7}, {2.5, 7}}));
    // Withdrawn in the 365 days up to 15 March 2024: 1 + 3 + 1 + 2 bottles.
    for (const QPointF &p : use->points())
        EXPECT_EQ(p.y(), 7);
    EXPECT_EQ(stock->color(), ColorFromBGR(0xFF0000));
    EXPECT_EQ(use->color(), ColorFromBGR(0x00FFFF));
    const auto axes = chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(
        qobject_cast<QCategoryAxis *>(axes[0])->categoriesLabels(),
        (QStringList{QStringLiteral("2020"), QStringLiteral("2024"), QStringLiteral("2026")}));
    const auto left = chart()->axes(Qt::Vertical);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(qobject_cast<QValueAxis *>(left[0])->max(), 8);
}

// Many years of ideal maturity: each year label stands whole and upright, and the ticks of a small
// stock read as whole bottles.
TEST_F(StatisticsTest, MaturityChartLabelsReadWhole)
{
    for (int year = 1990; year < 2040; ++year)
        insert(QStringLiteral("WWein"),
               {{QStringLiteral("W_Name"), QStringLiteral("Jahr %1").arg(year)},
                {QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                {QStringLiteral("W_Bestand"), 1},
                {QStringLiteral("W_TrinkIdeal"), year}});
    show();
    trigger("m_Stat_Trinkreife");
    QApplication::processEvents();
    auto *years = qobject_cast<QCategoryAxis *>(chart()->axes(Qt::Horizontal).value(0));
    auto *bottles = qobject_cast<QValueAxis *>(chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(years && bottles);
    const QStringList labels = years->categoriesLabels();
    ASSERT_GE(labels.size(), 2);
    EXPECT_EQ(labels.first(), QStringLiteral("1990"));
    EXPECT_EQ(years->labelsAngle(), -90);
    // Neighbouring labels stand at least a line's height apart: none is cut to "...". The
    // chart holds the 50 years and the years of the fixture's wines.
    const int step = labels[1].toInt() - labels[0].toInt();
    const qreal apart = chart()->plotArea().width() / 52 * step;
    EXPECT_GE(apart, QFontMetrics(years->labelsFont()).height()) << step;
    // The largest stock of a year is 8 bottles (2026), the axis reaches 9: ticks 0, 2 ... 8
    // read whole.
    EXPECT_EQ(bottles->max(), 9);
    EXPECT_EQ(bottles->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(bottles->tickAnchor(), 0);
    EXPECT_EQ(bottles->tickInterval(), 2);
}

TEST_F(StatisticsTest, SmallSlicesSetTheirLabelsApartAndConsumptionIsInColumns)
{
    // Two types of one bottle each beside each other: about 5 % of the 17 bottles apiece.
    for (int type : {5, 6})
        insert(QStringLiteral("WWein"),
               {{QStringLiteral("W_Name"), QStringLiteral("Typ %1").arg(type)},
                {QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                {QStringLiteral("W_Bestand"), 1},
                {QStringLiteral("W_Typ"), type}});
    show();
    trigger("m_Stat_Weinflasch");
    auto *pie = series<QPieSeries>("Series1");
    ASSERT_NE(pie, nullptr);
    const QList<QPieSlice *> slices = pie->slices();
    int neighbours = 0;
    for (int i = 1; i < slices.size(); ++i)
        if (slices[i]->percentage() < 0.06 && slices[i - 1]->percentage() < 0.06) {
            ++neighbours;
            EXPECT_NE(slices[i]->labelArmLengthFactor(), slices[i - 1]->labelArmLengthFactor())
                << slices[i]->label().toStdString();
        }
    EXPECT_EQ(neighbours, 1);

    // The figures of the consumption memos stand in columns: on every line the n-th character
    // begins at the same place, whatever stands before it (digits, blanks, dots, letters).
    trigger("m_Stat_Verbrauch");
    for (const char *name : {"MemoMonat", "MemoJahr", "MemoGesamt", "MemoKeller"}) {
        const auto *edit = form->findChild<QPlainTextEdit *>(QString::fromLatin1(name));
        const QStringList lines = memo(name);
        ASSERT_GE(lines.size(), 3) << name;
        QList<qreal> columns; // where the n-th character begins, from the longest line so far
        QString misplaced;
        for (const QString &text : lines) {
            QTextLayout layout(text, edit->font());
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            for (int n = 0; n <= text.size(); ++n) {
                const qreal x = line.cursorToX(n);
                if (n >= columns.size())
                    columns.append(x);
                else if (qAbs(x - columns[n]) > 0.5 && misplaced.isEmpty())
                    misplaced = QStringLiteral("column %1 of \"%2\" at %3 instead of %4")
                                    .arg(n)
                                    .arg(text)
                                    .arg(x)
                                    .arg(columns[n]);
            }
        }
        EXPECT_EQ(misplaced, QString()) << name;
    }
}

TEST_F(StatisticsTest, ConsumptionPageAndItsClipboardText)
{
    show();
    trigger("m_Stat_Verbrauch");
    EXPECT_EQ(activePage()->objectName(), QStringLiteral("TSVerbrauch"));
    const QStringList months = memo("MemoMonat");
    ASSERT_EQ(months.size(), 14);
    EXPECT_EQ(months[0], QStringLiteral("Monatsverbrauch"));
    EXPECT_EQ(months[1], QString(21, QLatin1Char('-')));
    EXPECT_EQ(months[2], QStringLiteral(" 03.2024     6"));
    EXPECT_EQ(months[5], QStringLiteral(" 12.2023     1"));
    EXPECT_EQ(months[13], QStringLiteral(" --.----     0"));
    const QStringList years = memo("MemoJahr");
    ASSERT_EQ(years.size(), 14);
    // The withdrawal of May 2024 lies after today: in 2024's sum and the total only.
    EXPECT_EQ(years[2], QStringLiteral(" 2024     7"));
    EXPECT_EQ(years[3], QStringLiteral(" 2023     3"));
    EXPECT_EQ(years[13], QStringLiteral(" 2013     0"));
    EXPECT_EQ(memo("MemoGesamt"),
              (QStringList{QStringLiteral("Gesamtverbrauch"), QString(21, QLatin1Char('-')),
                           QStringLiteral(" von 2011"), QStringLiteral(" bis heute    15")}));
    const QStringList cellar = memo("MemoKeller");
    ASSERT_GE(cellar.size(), 3);
    EXPECT_EQ(cellar[0], QStringLiteral("Kellerbuch (aktueller Monat)"));
    EXPECT_EQ(cellar[1], QString(65, QLatin1Char('-')));
    EXPECT_EQ(cellar[2], QStringLiteral("10.03.2024 - 2 Fl. ") +
                             QStringLiteral("100% Riesling (2019)").leftJustified(32));

    form->findChild<QAbstractButton *>(QStringLiteral("SBCopy2Clip"))->click();
    const QStringList clip = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_GE(clip.size(), 19);
    EXPECT_EQ(clip[1], QStringLiteral("Informationen zum Weinverbrauch [Stand:15.03.2024]"));
    EXPECT_EQ(clip[3], QStringLiteral("Monatsverbrauch   |Jahresverbrauch   |Gesamtverbrauch   |"));
    // Line 5 of each upper memo; the total has four lines only.
    EXPECT_EQ(clip[8], QStringLiteral(" 12.2023     1    | 2021     0       |") +
                           QString(18, QLatin1Char(' ')) + QLatin1Char('|'));
    EXPECT_EQ(clip[17], QString());
    EXPECT_EQ(clip.mid(18), cellar);
}

// --- Vintage table -----------------------------------------------------------------------------

class VintageTableTest : public StatisticsTest
{
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        const qint64 france = country("Frankreich");
        const qint64 oc = country("Land d'Oc");
        const qint64 unrated = country("Ungarn");
        vintage(france, "Bordeaux", 1997, 92, 3, "Ein großes Jahr");
        vintage(france, "Burgund", 1997, 85, 0, QString());
        vintage(oc, "Minervois", 1997, 88, 4, QString());
        vintage(oc, "Minervois", 2001, 90, 9, QString());
        vintage(unrated, "Tokaj", 1997, QVariant(), 2, QString());
        vintage(QVariant(), "Ohne Land", 1997, 80, 1, QString());
    }

    qint64 country(const char *name)
    {
        return insert(QStringLiteral("WLand"),
                      {{QStringLiteral("L_Name"), QString::fromUtf8(name)}});
    }

    void vintage(QVariant country, const char *region, int year, QVariant rating, int maturity,
                 const QString &memo)
    {
        insert(QStringLiteral("WJahr"),
               {{QStringLiteral("J_LandID"), country},
                {QStringLiteral("J_Gebiet_TXT"), QString::fromUtf8(region)},
                {QStringLiteral("J_Jahr"), year},
                {QStringLiteral("J_Bewertung"), rating},
                {QStringLiteral("J_Trinkreife"), maturity},
                {QStringLiteral("J_Memo"), memo}});
    }

    QStringList shownRegions()
    {
        dv::db::Query &q = damo->QJahrTab;
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(QStringLiteral("vorkommen"))->asString() + QLatin1Char(' ') +
                        q.field(QStringLiteral("j_jahr"))->asString();
        return rows;
    }

    QComboBox *filter() const
    {
        return form->findChild<QComboBox *>(QStringLiteral("cbJahrFilter"));
    }

    void showVintagePage()
    {
        form->findChild<QAction *>(QStringLiteral("m_KarteiAnsicht"))->trigger();
        ASSERT_EQ(activePage()->objectName(), QStringLiteral("TSJahrgang"));
        // The page change opens the table while the page shows.
        if (!damo->QJahrTab.isActive())
            damo->QJahrTab.open();
    }
};

TEST_F(VintageTableTest, FiltersByYearAndCountry)
{
    show();
    // Countries with rated vintages only, sorted; no blank entry for the region without one.
    EXPECT_EQ(filter()->count(), 3);
    EXPECT_EQ(filter()->itemText(0), QStringLiteral("Alle"));
    EXPECT_EQ(filter()->itemText(1), QStringLiteral("Frankreich"));
    EXPECT_EQ(filter()->itemText(2), QStringLiteral("Land d'Oc"));

    showVintagePage();
    form->FilterVintageTable(1997);
    // A region without a country has no "vorkommen" text.
    EXPECT_EQ(shownRegions(),
              (QStringList{QStringLiteral(" 1997"), QStringLiteral("Frankreich - Bordeaux 1997"),
                           QStringLiteral("Frankreich - Burgund 1997"),
                           QStringLiteral("Land d'Oc - Minervois 1997")}));

    // Choosing a country filters the tree's year (no node selected: every year but 0).
    form->TreeViewWeine->setCurrentItem(nullptr);
    filter()->setCurrentIndex(2);
    EXPECT_EQ(shownRegions(), (QStringList{QStringLiteral("Land d'Oc - Minervois 1997"),
                                           QStringLiteral("Land d'Oc - Minervois 2001")}));
    form->FilterVintageTable(2001);
    EXPECT_EQ(shownRegions(), (QStringList{QStringLiteral("Land d'Oc - Minervois 2001")}));
    filter()->setCurrentIndex(0);
    EXPECT_EQ(shownRegions().size(), 5);
}

TEST_F(VintageTableTest, CountryListFollowsTheVintageChart)
{
    show();
    filter()->setCurrentIndex(1);
    insert(QStringLiteral("WJahr"), {{QStringLiteral("J_LandID"), country("Italien")},
                                     {QStringLiteral("J_Gebiet_TXT"), QStringLiteral("Piemont")},
                                     {QStringLiteral("J_Jahr"), 1997},
                                     {QStringLiteral("J_Bewertung"), 95}});
    showVintagePage();
    EXPECT_EQ(filter()->count(), 4);
    EXPECT_EQ(filter()->itemText(2), QStringLiteral("Italien"));
    // The country chosen before is still chosen.
    EXPECT_EQ(filter()->currentText(), QStringLiteral("Frankreich"));
}

TEST_F(VintageTableTest, YearCellsTakeTheirMaturityColour)
{
    show();
    showVintagePage();
    form->FilterVintageTable(1997);
    auto *grid = form->findChild<dv::dbui::DBGrid *>(QStringLiteral("DBGridJahre"));
    ASSERT_TRUE(grid->onDrawColumnCell);
    const QRect rect(0, 0, 60, 20);
    const auto yearColour = [&](int row) {
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        dv::db::Dataset::RowPeek peek(damo->QJahrTab, row);
        EXPECT_FALSE(grid->onDrawColumnCell(painter, rect, row, 1, false));
        painter.end();
        return image.pixelColor(1, 1);
    };
    // Bordeaux (maturity 3) and Burgund (0: the window colour).
    EXPECT_EQ(yearColour(1), ColorFromBGR(MaturityColorOf(3)));
    EXPECT_EQ(yearColour(2), ColorFromBGR(SystemColor(SysColorWindow)));
    EXPECT_EQ(yearColour(3), ColorFromBGR(MaturityColorOf(4)));

    // The memo column shows a mark only for a row with a memo.
    const auto memoMark = [&](int row) {
        QImage image(QSize(60, 20), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        dv::db::Dataset::RowPeek peek(damo->QJahrTab, row);
        EXPECT_TRUE(grid->onDrawColumnCell(painter, QRect(0, 0, 60, 20), row, 3, false));
        painter.end();
        const QColor base = form->palette().color(QPalette::Base);
        for (int x = 20; x < 36; ++x)
            for (int y = 1; y < 17; ++y)
                if (image.pixelColor(x, y) != base)
                    return true;
        return false;
    };
    EXPECT_TRUE(memoMark(1));
    EXPECT_FALSE(memoMark(2));

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (const char *memo : {"Memo9", "DBMemo4"}) {
        form->findChild<QWidget *>(QString::fromLatin1(memo))->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), grid) << memo;
    }
}
