/*
 * Computes the figures behind the statistics pages from the cellar database: the stock value,
 * bottles per wine type, stock per ideal drinking year, and consumption by month and year with one
 * month's withdrawals. Each area has a Read function or query that copies dataset rows into plain
 * row lists, and a pure function that turns those lists into totals, chart data or text lines, so
 * the arithmetic runs without a database. Every query binds the catalog marker to :Katalog, so
 * only wines whose w_katalog holds it are counted.
 */
#include "app/DVStatistics.h"

#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/NumberFormat.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "data/TableDefs.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/Filter.h"
#include "platform/db/Query.h"

#include <algorithm>
#include <cmath>

using dv::db::Dataset;
using dv::db::Query;

namespace
{

const QString Katalog = QStringLiteral("Katalog");

QString Marker()
{
    return QString::fromLatin1(CatalogMarker);
}

} // namespace

// --- Stock value ------------------------------------------------------------------------------

int64_t StockValueUnits(const QList<TStockRow> &rows, bool purchaseOnly, int defaultCurrency)
{
    int64_t sum = 0;
    for (const TStockRow &r : rows) {
        // A current value below 1 was never entered: the bottle counts at its purchase price.
        const bool byPurchase = purchaseOnly || std::trunc(r.Current) == 0;
        // Purchase prices are taken as they are, while a current value is divided by the rate of
        // its row's own currency before being multiplied by the stock in money units.
        const double each = byPurchase ? r.Purchase : r.Current / UsableRate(r.Currency);
        sum += MoneyUnits(each) * r.Stock;
    }
    // The summed units are divided by 10000.0, as StockValue also does, converted with the default
    // currency's rate and turned back into units.
    return MoneyUnits(double(sum) / 10000.0 * UsableRate(defaultCurrency));
}

QList<TStockRow> ReadStockRows(Dataset &rows)
{
    QList<TStockRow> result;
    result.reserve(rows.recordCount());
    for (rows.first(); !rows.eof(); rows.next())
        result.append({rows.field(0)->asInteger(), rows.field(1)->asFloat(),
                       rows.field(2)->asFloat(), int(rows.field(3)->asInteger())});
    return result;
}

double StockValue(Dataset &rows, bool purchaseOnly, int defaultCurrency)
{
    return double(StockValueUnits(ReadStockRows(rows), purchaseOnly, defaultCurrency)) / 10000.0;
}

QString PercentText(int64_t purchaseUnits, int64_t currentUnits)
{
    if (purchaseUnits <= 0)
        return QString();
    // Rounded half to the even neighbour (the current rounding mode's default).
    const auto percent =
        qint64(std::nearbyint(100.0 * double(currentUnits) / double(purchaseUnits)));
    return purchaseUnits < currentUnits ? FormatText("  (+%d%%)", percent - 100)
                                        : FormatText("  (-%d%%)", 100 - percent);
}

QString AmountText(int64_t units, int defaultCurrency)
{
    return FormatFixed4(QStringLiteral("#,##0.00"), units) + QLatin1Char(' ') +
           UsableSymbol(defaultCurrency);
}

// --- Distribution by wine type ---------------------------------------------------------------

const uint32_t DistributionColors[DistributionTypeCount] = {
    0x808080, 0xFF0000, 0x00FF00, 0xFF00FF, 0x00FFFF, 0x0080FF, 0x01FFC6, 0x174461, 0xFFFFFF};

TDistribution Distribution(const QList<TTypeRow> &rows)
{
    std::array<qint64, DistributionTypeCount> numbers{};
    TDistribution d;
    for (const TTypeRow &r : rows) {
        // A null type, or one outside 0 to DistributionTypeCount - 1, is counted under type 0, and
        // every row adds to Total.
        const bool known = !r.TypeNull && r.Type >= 0 && r.Type < DistributionTypeCount;
        numbers[size_t(known ? r.Type : 0)] += r.Number;
        d.Total += r.Number;
    }
    for (int t = 0; t < DistributionTypeCount; ++t)
        if (numbers[size_t(t)] > 0)
            d.Slices.append({t, numbers[size_t(t)]});
    return d;
}

QList<TTypeRow> ReadTypeRows(Dataset &rows)
{
    QList<TTypeRow> result;
    for (rows.first(); !rows.eof(); rows.next())
        result.append({rows.field(0)->asInteger(), rows.field(0)->isNull(),
                       rows.field(1)->asInteger()});
    return result;
}

// --- Ideal drinking years --------------------------------------------------------------------

TIdealYearChart IdealYearChart(const QList<TIdealYearRow> &rows, qint64 consumption)
{
    TIdealYearChart c;
    c.Consumption = consumption;
    qint64 maximum = 0;
    for (const TIdealYearRow &r : rows) {
        // Rows with an empty year label are left out of the chart.
        if (r.Year.isEmpty())
            continue;
        c.Labels << r.Year;
        c.Stock << r.Stock;
        maximum = std::max(maximum, r.Stock);
    }
    // The axis reaches one past the larger of the highest stock and the consumption: stocks 4 and
    // 10 with consumption 12 give 13.
    c.AxisMax = std::max(maximum, consumption) + 1;
    return c;
}

int OpenIdealYearQuery(Query &query)
{
    // Closing, unfiltering and clearing old parameters first keeps a filter or binding from an
    // earlier use of the same query from applying to this one.
    query.close();
    query.setFiltered(false);
    query.clearParams();
    query.setSql(QStringLiteral("select w_trinkideal, sum(w_bestand) from wwein where "
                                "w_katalog = :Katalog group by w_trinkideal "
                                "order by w_trinkideal"));
    query.setParam(Katalog, Marker());
    query.open();
    query.first();
    return query.recordCount();
}

QList<TIdealYearRow> ReadIdealYearRows(Dataset &rows)
{
    QList<TIdealYearRow> result;
    for (rows.first(); !rows.eof(); rows.next())
        result.append({rows.field(0)->asString(), rows.field(1)->asInteger()});
    return result;
}

qint64 ConsumptionLastYear(dv::db::Database &db)
{
    Query q(&db);
    StatQuery(0, q);
    if (q.isEmpty() || q.field(0)->isNull())
        return 0;
    // The first field of StatQuery 0 is negated; an empty result or a null value gives 0.
    return -q.field(0)->asInteger();
}

// --- Consumption -----------------------------------------------------------------------------

TConsumption CountConsumption(const QList<TConsumptionRow> &rows, int year, int month)
{
    TConsumption c;
    c.FirstYear = year;
    for (const TConsumptionRow &r : rows) {
        c.Total += r.Count;
        // Every row adds to Total, but only rows with a positive year count towards FirstYear, the
        // year sums and the month slots.
        if (r.Year <= 0)
            continue;
        c.FirstYear = std::min(c.FirstYear, r.Year);
        // YearSum holds the current year at index 0, going back to eleven years earlier at index
        // 11.
        if (r.Year <= year && r.Year > year - 12)
            c.YearSum[size_t(year - r.Year)] += r.Count;
        int slot = 0;
        // Slots 1 to 12 cover the twelve months ending with the given month, oldest first. With
        // month 3, March of the year is slot 12, January slot 10 and April of the year before slot
        // 1; older rows fall outside.
        if (r.Year == year && r.Month >= 1 && r.Month <= month)
            slot = r.Month + 12 - month;
        else if (r.Year == year - 1 && r.Month > month && r.Month <= 12)
            slot = r.Month - month;
        if (slot < 1 || slot > 12)
            continue;
        c.SlotLabel[size_t(slot - 1)] = FormatText("%.2d.%d", r.Month, r.Year);
        c.SlotCount[size_t(slot - 1)] += r.Count;
    }
    return c;
}

QStringList MonthLines(const TConsumption &c)
{
    QStringList lines;
    // Runs from slot 12 down to 1, so the newest month comes first; a month without bookings shows
    // "--.----" and 0.
    for (int slot = 12; slot >= 1; --slot) {
        const QString &label = c.SlotLabel[size_t(slot - 1)];
        lines << FormatText(" %s     %d", label.isEmpty() ? QStringLiteral("--.----") : label,
                            c.SlotCount[size_t(slot - 1)]);
    }
    return lines;
}

QStringList YearLines(const TConsumption &c, int year)
{
    QStringList lines;
    for (int i = 1; i <= 12; ++i)
        lines << FormatText(" %d     %d", year - i + 1, c.YearSum[size_t(i - 1)]);
    return lines;
}

QStringList TotalLines(const TConsumption &c)
{
    return {QLatin1Char(' ') + FormatText(LangText(2026, "von %s"), QString::number(c.FirstYear)),
            QLatin1Char(' ') + LangText(2027, "bis heute") +
                FormatText("    %s", QString::number(c.Total))};
}

QList<TConsumptionRow> ReadConsumption(dv::db::Database &db)
{
    Query q(&db);
    // Monat packs year * 100 + month, read from characters 1 to 4 and 6 to 7 of k_datum. Only
    // outgoing bookings (negative k_anzahl) are summed, negated into positive bottle counts,
    // newest month first.
    q.setSql(QStringLiteral(
        "select cast(substr(k_datum, 1, 4) as integer) * 100 + "
        "cast(substr(k_datum, 6, 2) as integer) as Monat, sum(k_anzahl * -1) as Anzahl "
        "from wkeller where k_anzahl < 0 and "
        "+w_weinid in (select w_weinid from wwein where w_katalog = :Katalog) "
        "group by Monat order by Monat desc"));
    q.setParam(Katalog, Marker());
    q.open();
    QList<TConsumptionRow> rows;
    for (q.first(); !q.eof(); q.next()) {
        const qint64 month = q.field(0)->asInteger();
        rows.append({int(month / 100), int(month % 100), q.field(1)->asInteger()});
    }
    return rows;
}

QString WithdrawalLine(const TWithdrawal &w)
{
    // The name is appended, never put into a template: a "%" in it stays as it is.
    return FormatDate(w.Date) + QStringLiteral(" - ") + FormatText("%d Fl. ", w.Bottles) +
           (w.Name + QStringLiteral(" (") + w.Vintage + QLatin1Char(')')).leftJustified(32);
}

QList<TWithdrawal> ReadMonthWithdrawals(dv::db::Database &db, int year, int month)
{
    const QDate from(year, month, 1);
    QList<TWithdrawal> result;
    // An invalid year or month gives no rows.
    if (!from.isValid())
        return result;
    Query q(&db);
    q.setSql(QStringLiteral(
        // CROSS JOIN keeps the bookings the outer loop: the month's few rows look up their
        // wine, instead of every wine seeking its bookings.
        "select k.k_datum, k.k_anzahl, w.w_name, w.w_jahrgang from wkeller k "
        "cross join wwein w on k.w_weinid = w.w_weinid "
        "where w.w_katalog = :Katalog and k.k_datum >= :Von and k.k_datum < :Bis "
        "and k.k_anzahl < 0 order by k.k_datum desc, k.k_buchid desc"));
    q.setParam(Katalog, Marker());
    q.setParam(QStringLiteral("Von"), from);
    // The range is half-open, running from the first of the month up to, but excluding, the first
    // of the next month.
    q.setParam(QStringLiteral("Bis"), from.addMonths(1));
    q.open();
    for (q.first(); !q.eof(); q.next())
        result.append({q.field(0)->asDate(), -q.field(1)->asInteger(), q.field(2)->asString(),
                       q.field(3)->asString()});
    return result;
}

int WithdrawalRowLimit(int memoHeight, int lineHeight)
{
    if (lineHeight <= 0)
        return 1;
    // Example: a memo 200 pixels high with 16-pixel lines gives 12 - 7 + 1 = 6 rows.
    return std::max(1, memoHeight / lineHeight - 7 + 1);
}

QString ConsumptionClipText(const QString &caption, const QDate &today,
                            const std::array<QStringList, 3> &upper, const QStringList &cellar)
{
    QStringList lines;
    lines << QString() << FormatText("%s [Stand:%s]", caption, FormatDate(today)) << QString();
    // The first memo's length sets the row count, and value gives an empty string for a shorter
    // memo. Every column is padded to 18 characters and closed with "|".
    for (qsizetype i = 0; i < upper[0].size(); ++i) {
        QString line;
        for (const QStringList &memo : upper)
            line += memo.value(i).leftJustified(18) + QLatin1Char('|');
        lines << line;
    }
    lines << QString();
    lines += cellar;
    return lines.join(QLatin1Char('\n'));
}

// --- Vintage table ---------------------------------------------------------------------------

QString VintageFilterText(int year, const QString &country)
{
    // Year 0 selects every row with a nonzero year; a country adds a condition on l_name, with its
    // name passed through filterLiteral rather than pasted in.
    QString text = year != 0 ? FormatText("j_jahr = %d", year) : QStringLiteral("j_jahr <> 0");
    if (!country.isEmpty())
        text += QStringLiteral(" and l_name = ") + dv::db::filterLiteral(country);
    return text;
}

QStringList VintageCountries(const QStringList &names)
{
    QStringList result;
    for (const QString &n : names)
        if (!n.trimmed().isEmpty())
            result << n;
    std::sort(result.begin(), result.end(), [](const QString &a, const QString &b) {
        return dv::db::intlCompare(a, b) < 0;
    });
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}
