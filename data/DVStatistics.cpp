/*
 * Turns the wine table and the cellar book into the statistics page's figures and texts: the stock
 * value, the distribution by wine type, the ideal-drinking-year chart, the consumption per month
 * and year, a month's withdrawals, and the vintage table's filter and countries. Reader functions
 * fetch rows through StatQuery, StockFigures, ScanOwnBookings or their own statements. Pure
 * functions then turn those rows into sums, slices, chart series and text lines, so the arithmetic
 * runs without a database. The consumption page scans the own withdrawals once and falls back to
 * grouped SQL when the scan meets a value of an unexpected kind. Every read is limited to the
 * catalogue marker bound as :Katalog or ?1.
 */
#include "data/DVStatistics.h"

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
#include "platform/db/Values.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

using dv::db::Dataset;
using dv::db::Query;

namespace
{

const QString Katalog = QStringLiteral("Katalog");

// The catalogue marker bound as :Katalog in this file's statements.
QString Marker()
{
    return QString::fromLatin1(CatalogMarker);
}

} // namespace

// --- Stock value ------------------------------------------------------------------------------

int64_t StockValueUnits(const QList<TStockRow> &rows, bool purchaseOnly, int defaultCurrency)
{
    // Each bottle's value is summed in money units times its stock. The sum is divided by 10000
    // back into an amount, converted with the default currency's rate and turned into units again.
    int64_t sum = 0;
    for (const TStockRow &r : rows) {
        // A current value below 1 was never entered: the bottle counts at its purchase price.
        const bool byPurchase = purchaseOnly || std::trunc(r.Current) == 0;
        const double each = byPurchase ? r.Purchase : r.Current / UsableRate(r.Currency);
        sum += MoneyUnits(each) * r.Stock;
    }
    return MoneyUnits(double(sum) / 10000.0 * UsableRate(defaultCurrency));
}

QString PercentText(int64_t purchaseUnits, int64_t currentUnits)
{
    // No purchase value gives no text and avoids a division by zero.
    if (purchaseUnits <= 0)
        return QString();
    // Rounded half to the even neighbour (the current rounding mode's default).
    const auto percent =
        qint64(std::nearbyint(100.0 * double(currentUnits) / double(purchaseUnits)));
    // Example: purchase 10000 and current 12500 give 125, shown as "  (+25%)"; current 8000 gives
    // 80, shown as "  (-20%)". Equal values take the minus branch and show "  (-0%)".
    return purchaseUnits < currentUnits ? FormatText("  (+%d%%)", percent - 100)
                                        : FormatText("  (-%d%%)", 100 - percent);
}

QString AmountText(int64_t units, int defaultCurrency)
{
    return FormatFixed4(QStringLiteral("#,##0.00"), units) + QLatin1Char(' ') +
           UsableSymbol(defaultCurrency);
}

// --- Stock overview -------------------------------------------------------------------------

TStockOverview ReadStockOverview(dv::db::Database &db, bool withFinished)
{
    Query q(&db);
    TStockOverview o;
    // StockFigures hands every own wine with stock to the lambda, which collects the rows for
    // StockValueUnits.
    o.Figures = StockFigures(q, withFinished, [&o](const TStockValueRow &r) {
        o.Stock.append({r.Stock, r.Purchase, r.Current, r.Currency});
    });
    return o;
}

QString TableCount(dv::db::Database &db, const QString &languageCode, const QString &table)
{
    Query q(&db);
    // CountQuery answers only in mode 1 and returns an empty text in any other.
    return CountQuery(1, q, languageCode, table);
}

// --- Distribution by wine type ---------------------------------------------------------------

const uint32_t DistributionColors[DistributionTypeCount] = {
    0x808080, 0xFF0000, 0x00FF00, 0xFF00FF, 0x00FFFF, 0x0080FF, 0x01FFC6, 0x174461, 0xFFFFFF};

// A null type, or one outside 0 to DistributionTypeCount - 1, falls into slice 0. Example with 9
// types: type 2 with 5, null with 3 and type 12 with 1 give slice 0 = 4, slice 2 = 5 and total 9.
// Types whose sum is not above zero get no slice but still count in the total.
TDistribution Distribution(const QList<TTypeRow> &rows)
{
    std::array<qint64, DistributionTypeCount> numbers{};
    TDistribution d;
    for (const TTypeRow &r : rows) {
        const bool known = !r.TypeNull && r.Type >= 0 && r.Type < DistributionTypeCount;
        numbers[size_t(known ? r.Type : 0)] += r.Number;
        d.Total += r.Number;
    }
    for (int t = 0; t < DistributionTypeCount; ++t)
        if (numbers[size_t(t)] > 0)
            d.Slices.append({t, numbers[size_t(t)]});
    return d;
}

// Column 0 holds the type and column 1 the number, as returned by StatQuery kinds 5, 15 and 25.
QList<TTypeRow> ReadTypeRows(Dataset &rows)
{
    QList<TTypeRow> result;
    for (rows.first(); !rows.eof(); rows.next())
        result.append(
            {rows.field(0)->asInteger(), rows.field(0)->isNull(), rows.field(1)->asInteger()});
    return result;
}

TDistribution ReadDistribution(dv::db::Database &db, int kind, int value)
{
    Query q(&db);
    // For kind 25, value 0 selects the wines without an ideal year, and any other value selects
    // that ideal year.
    StatQuery(kind, q, 0, value);
    return Distribution(ReadTypeRows(q));
}

// --- Ideal drinking years --------------------------------------------------------------------

TIdealYearChart IdealYearChart(const QList<TIdealYearRow> &rows, qint64 consumption)
{
    // Rows with an empty year, the group without an ideal year, get no bar. AxisMax is one above
    // the larger of the highest stock and the consumption: stocks 4 and 9 with consumption 12 give
    // 13.
    TIdealYearChart c;
    c.Consumption = consumption;
    qint64 maximum = 0;
    for (const TIdealYearRow &r : rows) {
        if (r.Year.isEmpty())
            continue;
        c.Labels << r.Year;
        c.Stock << r.Stock;
        maximum = std::max(maximum, r.Stock);
    }
    c.AxisMax = std::max(maximum, consumption) + 1;
    return c;
}

// Clears any filter and the old parameters before the statement is replaced. It returns the number
// of groups, including the one with a null ideal year.
int OpenIdealYearQuery(Query &query)
{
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
    // The sum over no rows is null, and that is read as no consumption.
    if (q.isEmpty() || q.field(0)->isNull())
        return 0;
    // Withdrawals are stored as negative counts, so -3 and -2 sum to -5, which is returned as 5
    // bottles.
    return -q.field(0)->asInteger();
}

TIdealYearChart ReadIdealYearChart(dv::db::Database &db)
{
    const qint64 consumption = ConsumptionLastYear(db);
    Query q(&db);
    OpenIdealYearQuery(q);
    return IdealYearChart(ReadIdealYearRows(q), consumption);
}

// The ids of the own wines whose ideal drinking year equals year.
QSet<qint64> IdealYearWineIds(dv::db::Database &db, int year)
{
    QSet<qint64> ids;
    Query q(&db);
    q.setSql(QStringLiteral("select W_WeinID from WWein where W_Katalog = :Katalog and "
                            "W_TrinkIdeal = :Jahr"));
    q.setParam(Katalog, Marker());
    q.setParam(QStringLiteral("Jahr"), year);
    q.open();
    for (q.first(); !q.eof(); q.next())
        ids.insert(q.fields().front()->asInteger());
    return ids;
}

// --- Consumption -----------------------------------------------------------------------------

TConsumption CountConsumption(const QList<TConsumptionRow> &rows, int year, int month)
{
    // FirstYear starts at year and only moves to earlier years. Rows with year 0 or less, the
    // undated ones, count in Total only. YearSum[0] is year and YearSum[11] is year - 11.
    TConsumption c;
    c.FirstYear = year;
    for (const TConsumptionRow &r : rows) {
        c.Total += r.Count;
        if (r.Year <= 0)
            continue;
        c.FirstYear = std::min(c.FirstYear, r.Year);
        if (r.Year <= year && r.Year > year - 12)
            c.YearSum[size_t(year - r.Year)] += r.Count;
        // Slot 12 is the given month and slot 1 is eleven months back. For year Y and month 3:
        // month 3 of Y goes to slot 12, month 1 of Y to slot 10, month 4 of Y-1 to slot 1, and
        // month 3 of Y-1 falls outside.
        int slot = 0;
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
    // Newest month first. A slot without rows shows "--.----" and 0.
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
    // Newest year first: the line for i shows year - i + 1 with YearSum[i - 1].
    for (int i = 1; i <= 12; ++i)
        lines << FormatText(" %d     %d", year - i + 1, c.YearSum[size_t(i - 1)]);
    return lines;
}

QStringList TotalLines(const TConsumption &c)
{
    // Two lines: the first year with a dated withdrawal (or the current year when there is none),
    // then the total of all withdrawals including the undated ones.
    return {QLatin1Char(' ') + FormatText(LangText(2026, "von %s"), QString::number(c.FirstYear)),
            QLatin1Char(' ') + LangText(2027, "bis heute") +
                FormatText("    %s", QString::number(c.Total))};
}

namespace
{

// The statements that read the consumption where the cellar book holds values the program
// never writes (see ScanOwnBookings).
QList<TConsumptionRow> ReadConsumptionBySql(dv::db::Database &db)
{
    // own_wine must be registered on this connection before the statement that calls it is opened.
    RegisterStatisticsFunctions(db);
    Query q(&db);
    q.setSql(QStringLiteral(
        "select cast(substr(k_datum, 1, 4) as integer) * 100 + "
        "cast(substr(k_datum, 6, 2) as integer) as Monat, sum(k_anzahl * -1) as Anzahl "
        "from wkeller where k_anzahl < 0 and own_wine(w_weinid, :Katalog) "
        "group by Monat order by Monat desc"));
    q.setParam(Katalog, Marker());
    q.open();
    QList<TConsumptionRow> rows;
    for (q.first(); !q.eof(); q.next()) {
        // The yyyymm key is split apart: 123405 gives year 1234 and month 5. Counts are negated
        // into bottles.
        const qint64 month = q.field(0)->asInteger();
        rows.append({int(month / 100), int(month % 100), q.field(1)->asInteger()});
    }
    return rows;
}

QList<TWithdrawal> ReadMonthWithdrawalsBySql(dv::db::Database &db, int year, int month)
{
    // The range is half open, from the month's first day to the next month's first day.
    const QDate from(year, month, 1);
    QList<TWithdrawal> result;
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
    q.setParam(QStringLiteral("Bis"), from.addMonths(1));
    q.open();
    for (q.first(); !q.eof(); q.next())
        result.append({q.field(0)->asDate(), -q.field(1)->asInteger(), q.field(2)->asString(),
                       q.field(3)->asString()});
    return result;
}

// SQL's month of a stored date: cast(substr(d, 1, 4) as integer) * 100 + cast(substr(d, 6, 2)
// as integer), read straight off a text that starts "yyyy-mm" and asked of SQLite for any other.
qint64 MonthOf(dv::db::Database &db, const char *date, int size)
{
    // The fast path reads the first seven bytes of a text like "1234-05-06" and gives 1234 * 100 +
    // 5 = 123405, with no statement per booking. Any other text is evaluated by SQLite itself, so
    // the key matches ReadConsumptionBySql's grouping.
    const auto digit = [&](int i) { return date[i] >= '0' && date[i] <= '9'; };
    if (size >= 7 && digit(0) && digit(1) && digit(2) && digit(3) && date[4] == '-' && digit(5) &&
        digit(6))
        return ((date[0] - '0') * 1000 + (date[1] - '0') * 100 + (date[2] - '0') * 10 +
                (date[3] - '0')) *
                   100 +
               (date[5] - '0') * 10 + (date[6] - '0');
    dv::db::Statement q(db, QStringLiteral("select cast(substr(?1, 1, 4) as integer) * 100 + "
                                           "cast(substr(?1, 6, 2) as integer)"));
    q.bindText(1, QByteArrayView(date, size));
    q.step();
    return q.integer(0);
}

// Text a, b compared as SQL compares texts: byte by byte, the shorter first on a tie.
int CompareText(const char *a, int an, const QByteArray &b)
{
    // Examples: "ab" against "abc" is -1, because the common bytes are equal and the shorter text
    // comes first; "abd" against "abc" is positive.
    const int c = std::memcmp(a, b.constData(), size_t(std::min<qsizetype>(an, b.size())));
    return c != 0 ? c : an < b.size() ? -1 : an > b.size() ? 1 : 0;
}

} // namespace

TConsumptionReading ReadConsumptionPage(dv::db::Database &db, int year, int month)
{
    TConsumptionReading r;
    // An invalid month leaves from invalid, and then no withdrawals are collected for it.
    const QDate from(year, month, 1);
    const QByteArray fromText = from.toString(Qt::ISODate).toLatin1();
    const QByteArray toText = from.addMonths(1).toString(Qt::ISODate).toLatin1();
    // Bottles per month (yyyymm), newest month first; those without a date come last.
    std::map<qint64, qint64, std::greater<>> months;
    qint64 undated = 0;
    bool anyUndated = false;
    struct Pending {
        QByteArray Date;
        qint64 BookId, WineId, Bottles;
    };
    std::vector<Pending> inMonth;
    // Only withdrawals are scanned, so every Count is negative and -Count is the number of
    // bottles.
    const bool scanned = ScanOwnBookings(db, true, [&](const TOwnBookingRow &b) {
        if (b.Date) {
            months[MonthOf(db, b.Date, b.DateSize)] -= b.Count;
        } else {
            undated -= b.Count;
            anyUndated = true;
        }
        // The date texts are compared against the ISO texts of the month's first day and of the
        // next month's first day, as SQL compares k_datum with them.
        if (from.isValid() && b.Date && CompareText(b.Date, b.DateSize, fromText) >= 0 &&
            CompareText(b.Date, b.DateSize, toText) < 0)
            inMonth.push_back({QByteArray(b.Date, b.DateSize), b.Statement->integer(3),
                               b.Statement->integer(2), -b.Count});
    });
    // A failed scan may already have filled months and inMonth part-way; both are dropped, and SQL
    // reads everything anew.
    if (!scanned) {
        r.Months = ReadConsumptionBySql(db);
        r.MonthWithdrawals =
            from.isValid() ? ReadMonthWithdrawalsBySql(db, year, month) : QList<TWithdrawal>();
        return r;
    }
    // The map's greater ordering gives the newest month first. The undated bottles follow as year
    // 0, month 0, which CountConsumption counts in its total only.
    for (const auto &[key, count] : months)
        r.Months.append({int(key / 100), int(key % 100), count});
    if (anyUndated)
        r.Months.append({0, 0, undated});
    // Newest first, as "order by k_datum desc, k_buchid desc".
    std::sort(inMonth.begin(), inMonth.end(), [](const Pending &a, const Pending &b) {
        const int c = CompareText(a.Date.constData(), int(a.Date.size()), b.Date);
        return c != 0 ? c > 0 : a.BookId > b.BookId;
    });
    // One statement is reused with reset for every pending withdrawal. A booking or wine it no
    // longer finds is left out, as the SQL path's join leaves it out.
    dv::db::Statement wine(db, QStringLiteral("select k_datum, w_name, w_jahrgang from wkeller "
                                              "k, wwein w where k.k_buchid = ?1 and "
                                              "w.w_weinid = ?2"));
    for (const Pending &p : inMonth) {
        wine.reset();
        wine.bindInteger(1, p.BookId);
        wine.bindInteger(2, p.WineId);
        if (!wine.step())
            continue;
        r.MonthWithdrawals.append({wine.value(0, dv::db::FieldType::Date).toDate(), p.Bottles,
                                   wine.asText(1, dv::db::FieldType::Alpha),
                                   wine.asText(2, dv::db::FieldType::Short)});
    }
    return r;
}

QList<TConsumptionRow> ReadConsumption(dv::db::Database &db)
{
    // The month totals do not depend on the month asked for; any valid month serves.
    return ReadConsumptionPage(db, 2000, 1).Months;
}

QList<TWithdrawal> ReadMonthWithdrawals(dv::db::Database &db, int year, int month)
{
    // Reads the whole consumption page and keeps only the month's withdrawals.
    return ReadConsumptionPage(db, year, month).MonthWithdrawals;
}

// The name and vintage are padded to 32 characters; a longer text is not cut.
QString WithdrawalLine(const TWithdrawal &w)
{
    // The name is appended, never put into a template: a "%" in it stays as it is.
    return FormatDate(w.Date) + QStringLiteral(" - ") + FormatText("%d Fl. ", w.Bottles) +
           (w.Name + QStringLiteral(" (") + w.Vintage + QLatin1Char(')')).leftJustified(32);
}

// The number of lines comes from the first of the three upper columns. A shorter column gives
// empty cells, each padded to 18 characters and closed by '|'. The cellar lines follow after an
// empty line.
QString ConsumptionClipText(const QString &caption, const QDate &today,
                            const std::array<QStringList, 3> &upper, const QStringList &cellar)
{
    QStringList lines;
    lines << QString() << FormatText("%s [Stand:%s]", caption, FormatDate(today)) << QString();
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
    // Year 0 means every vintage year except 0. The country is added through filterLiteral.
    QString text = year != 0 ? FormatText("j_jahr = %d", year) : QStringLiteral("j_jahr <> 0");
    if (!country.isEmpty())
        text += QStringLiteral(" and l_name = ") + dv::db::filterLiteral(country);
    return text;
}

// Names that are empty or only blanks are dropped, and the rest are sorted by the INTL collation.
// unique removes only neighbours that are exactly equal.
QStringList VintageCountries(const QStringList &names)
{
    QStringList result;
    for (const QString &n : names)
        if (!n.trimmed().isEmpty())
            result << n;
    std::sort(result.begin(), result.end(),
              [](const QString &a, const QString &b) { return dv::db::intlCompare(a, b) < 0; });
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

QStringList RatedCountries(dv::db::Database &db)
{
    Query q(&db);
    // The countries that have at least one rated vintage.
    q.setSql(QStringLiteral("select distinct l_name from wjahr "
                            "join wland on wland.l_landid = wjahr.j_landid "
                            "where j_bewertung is not null and l_name is not null"));
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.field(0)->asString();
    return VintageCountries(names);
}
