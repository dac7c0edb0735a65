// The statistics statements of the main window and the row count of a table. Every value a
// statement compares with (catalogue marker, dates, years, ids, language code) is bound.
#include "data/DVDBUnit.h"
#include "data/DVDBUnitInternal.h"
#include "platform/db/Values.h"
#include "platform/shell/Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

const QString Katalog = QStringLiteral("Katalog");

// Every statistic counts the own wines (W_Katalog = "Dorvane") and their cellar book only. A
// wine whose finished flag was never set is not finished.
const QString OwnWines = QStringLiteral("w_katalog = :Katalog");
const QString NotFinished = QStringLiteral("coalesce(w_verstecken, 0) = 0");
// One pass over the bookings, each looked up in the set of own wines (see
// RegisterStatisticsFunctions): seeking every own wine's bookings through the cellar book's
// index costs several times more.
const QString OwnBookings = QStringLiteral("own_wine(w_weinid, :Katalog)");

QString StatStatement(int kind, int flag, int value)
{
    switch (kind) {
    case 0:
        return QStringLiteral("select sum(k_anzahl) from wkeller where k_anzahl < 0 and k_datum "
                              "between :Von and :Bis and ") +
               OwnBookings;
    case 1:
        if (flag == 0)
            return QStringLiteral("select sum(w_bestand) from wwein where %1 and %2")
                .arg(OwnWines, NotFinished);
        if (flag == 1)
            return QStringLiteral("select sum(w_bestand) from wwein where %1 and w_verstecken = 1")
                .arg(OwnWines);
        return QStringLiteral("select sum(w_bestand) from wwein where ") + OwnWines;
    case 2:
        return QStringLiteral("select sum(w_bestand * w_preis_kauf) from wwein where "
                              "w_katalog = :Katalog and w_bestand > 0");
    case 3:
        // Ready wines are those still in the cellar: with bottles and not finished.
        return QStringLiteral(
                   "select count(w_bestand) from wwein where %1 and w_bestand > 0 and %2 "
                   "and w_trinkideal <= :Jahr")
            .arg(OwnWines, NotFinished);
    case 4:
        return QStringLiteral("select sum(w_bestand) from wwein where %1 and w_bestand > 0 and %2 "
                              "and w_trinkideal <= :Jahr")
            .arg(OwnWines, NotFinished);
    case 5:
        // count(*): the wines without a type are a group of their own and count too.
        return QStringLiteral("select w_typ, count(*) from wwein where w_katalog = :Katalog "
                              "group by w_typ order by w_typ");
    case 6:
        return QStringLiteral("select max(k_datum) from wkeller where w_weinid = :ID and "
                              "k_status = 'E'");
    case 7:
        return QStringLiteral("select max(k_datum) from wkeller where k_anzahl > 0 and ") +
               OwnBookings;
    case 8:
        return QStringLiteral("select max(k_datum) from wkeller where k_anzahl < 0 and ") +
               OwnBookings;
    case 9:
        return QStringLiteral("select min(w_jahrgang) from wwein where w_katalog = :Katalog") +
               (flag == 0 ? QStringLiteral(" and ") + NotFinished : QString());
    case 10:
        return QStringLiteral("select max(w_preis_kauf) from wwein where w_katalog = :Katalog") +
               (flag == 0 ? QStringLiteral(" and ") + NotFinished : QString());
    case 11:
        return QStringLiteral("select sum(k_anzahl * -1) from wkeller where k_anzahl < 0 and ") +
               OwnBookings;
    case 12:
        return QStringLiteral("select w_bestand, w_preis_kauf, w_preis_zeit, w_waehrung from "
                              "wwein where w_katalog = :Katalog and w_bestand > 0");
    case 15:
        return QStringLiteral("select w_typ, sum(w_bestand) from wwein where w_katalog = "
                              ":Katalog group by w_typ order by w_typ");
    case 25:
        return value != 0
                   ? QStringLiteral("select w_typ, sum(w_bestand) from wwein where w_katalog = "
                                    ":Katalog and w_trinkideal = :Jahr group by w_typ "
                                    "order by w_typ")
                   : QStringLiteral("select w_typ, sum(w_bestand) from wwein where w_katalog = "
                                    ":Katalog and w_trinkideal is null group by w_typ "
                                    "order by w_typ");
    default:
        return QString();
    }
}

} // namespace

void RegisterStatisticsFunctions(const dv::db::Database &db)
{
    // The ids through the catalogue index (marker and name in the collation INTL) without the
    // wide wine rows; the second comparison keeps only those of exactly this marker, from the
    // value the index holds.
    db.addIdSetFunction("own_wine", QStringLiteral("select w_weinid from wwein where w_katalog = "
                                                   "?1 collate INTL and w_katalog = ?1"));
}

dv::db::Query &StatQuery(int kind, dv::db::Query &query, int flag, int value)
{
    const QString sql = StatStatement(kind, flag, value);
    query.close();
    query.clearSql();
    query.clearParams();
    if (sql.isEmpty())
        return query;
    if (sql.contains(OwnBookings))
        RegisterStatisticsFunctions(*query.database());
    query.setSql(sql);
    const QDate today = dv::shell::clockService().today();
    if (sql.contains(QLatin1String(":Katalog")))
        query.setParam(Katalog, QString::fromLatin1(CatalogMarker));
    switch (kind) {
    case 0:
        // 365 days, so one day less than a year across a 29 February.
        query.setParam(QStringLiteral("Von"), today.addDays(-365));
        query.setParam(QStringLiteral("Bis"), today);
        break;
    case 3:
    case 4:
        query.setParam(QStringLiteral("Jahr"), today.year());
        break;
    case 6:
        query.setParam(QStringLiteral("ID"), value);
        break;
    case 25:
        if (value != 0)
            query.setParam(QStringLiteral("Jahr"), value);
        break;
    default:
        break;
    }
    query.open();
    return query;
}

namespace
{

// The wines' figures of the stock overview by SQL.
void StockFiguresBySql(dv::db::Query &query, bool withFinished, int year, TStockFigures &f)
{
    const QString ready =
        QStringLiteral("w_bestand > 0 and %1 and w_trinkideal <= :Jahr").arg(NotFinished);
    const QString shown = withFinished ? QStringLiteral("1") : NotFinished;
    query.close();
    query.clearParams();
    query.setSql(QStringLiteral("select sum(case when %1 then w_bestand end), "
                                "count(case when %2 then w_bestand end), "
                                "sum(case when %2 then w_bestand end), "
                                "min(case when %3 then w_jahrgang end), "
                                "max(case when %3 then w_preis_kauf end) "
                                "from wwein where %4")
                     .arg(NotFinished, ready, shown, OwnWines));
    query.setParam(Katalog, QString::fromLatin1(CatalogMarker));
    query.setParam(QStringLiteral("Jahr"), year);
    query.open();
    f.Bottles = query.field(0)->asInteger();
    f.ReadyWines = query.field(1)->asInteger();
    f.ReadyBottles = query.field(2)->asString();
    f.OldestVintage = query.field(3)->asString();
    f.Dearest = query.field(4)->asFloat();
    query.close();
}

// The own wines' figures of the stock overview and the wines with stock, from one pass over the
// wine table with each aggregate worked out as SQL does it. False, part-way, at a value of
// another kind than the program stores (a stock, flag, year or vintage that is not a whole
// number, a price that is not a number): the caller's statements then decide.
bool ScanOwnWines(const dv::db::Database &db, bool withFinished, int year, TStockFigures &f,
                  const std::function<void(const TStockValueRow &)> &eachWithStock)
{
    dv::db::Statement q(db, QStringLiteral("select w_bestand, w_verstecken, w_trinkideal, "
                                           "w_jahrgang, w_preis_kauf, w_preis_zeit, w_waehrung "
                                           "from wwein where w_katalog = ?1"));
    q.bind(1, QString::fromLatin1(CatalogMarker));
    using dv::db::ColumnType;
    const auto whole = [&](int column) {
        const ColumnType type = q.type(column);
        return type == ColumnType::Integer || type == ColumnType::Null;
    };
    bool anyBottles = false, anyReady = false, anyVintage = false, anyPrice = false;
    qint64 bottles = 0, readyBottles = 0, oldest = 0;
    double dearest = 0;
    while (q.step()) {
        const ColumnType priceType = q.type(4);
        if (!whole(0) || !whole(1) || !whole(2) || !whole(3) ||
            (priceType != ColumnType::Real && priceType != ColumnType::Integer &&
             priceType != ColumnType::Null))
            return false;
        const bool hasStock = !q.isNull(0);
        const qint64 stock = q.integer(0);
        const bool notFinished = q.integer(1) == 0; // null counts as 0
        const bool hasIdeal = !q.isNull(2);
        if (notFinished && hasStock) {
            bottles += stock;
            anyBottles = true;
        }
        if (hasStock && stock > 0 && notFinished && hasIdeal && q.integer(2) <= year) {
            ++f.ReadyWines;
            readyBottles += stock;
            anyReady = true;
        }
        if (withFinished || notFinished) {
            if (!q.isNull(3)) {
                const qint64 vintage = q.integer(3);
                oldest = anyVintage ? std::min(oldest, vintage) : vintage;
                anyVintage = true;
            }
            if (priceType != ColumnType::Null) {
                const double price = q.real(4);
                dearest = anyPrice ? std::max(dearest, price) : price;
                anyPrice = true;
            }
        }
        if (hasStock && stock > 0 && eachWithStock)
            eachWithStock({stock, q.asFloat(4), q.asFloat(5), int(q.asInteger(6))});
    }
    f.Bottles = anyBottles ? bottles : 0;
    f.ReadyBottles = anyReady ? QString::number(readyBottles) : QString();
    f.OldestVintage = anyVintage ? QString::number(oldest) : QString();
    f.Dearest = anyPrice ? dearest : 0;
    return true;
}

} // namespace

TStockFigures StockFigures(dv::db::Query &query, bool withFinished,
                           const std::function<void(const TStockValueRow &)> &eachWithStock)
{
    TStockFigures f;
    const int year = dv::shell::clockService().today().year();
    std::vector<TStockValueRow> withStock;
    if (ScanOwnWines(*query.database(), withFinished, year, f,
                     [&](const TStockValueRow &r) { withStock.push_back(r); })) {
        if (eachWithStock)
            for (const TStockValueRow &r : withStock)
                eachWithStock(r);
    } else {
        f = TStockFigures();
        StockFiguresBySql(query, withFinished, year, f);
        if (eachWithStock) {
            StatQuery(12, query);
            for (query.first(); !query.eof(); query.next())
                eachWithStock({query.field(0)->asInteger(), query.field(1)->asFloat(),
                               query.field(2)->asFloat(), int(query.field(3)->asInteger())});
        }
    }
    query.close();

    // The cellar book's figures are those of kinds 11, 7 and 8: the index on the counts hands
    // the withdrawals over, and the one on the dates finds each last date at its end.
    f.Withdrawn = StatQuery(11, query).field(0)->asInteger();
    f.LastStored = StatQuery(7, query).field(0)->asDate();
    f.LastWithdrawn = StatQuery(8, query).field(0)->asDate();
    query.close();
    return f;
}

bool ScanOwnBookings(const dv::db::Database &db, bool withdrawalsOnly,
                     const std::function<void(const TOwnBookingRow &)> &visit)
{
    RegisterStatisticsFunctions(db);
    // Rows with a null or 0 count count in no statistic.
    dv::db::Statement q(
        db, QStringLiteral("select k_anzahl, k_datum, w_weinid, k_buchid from "
                           "wkeller where k_anzahl %1 0 and %2")
                .arg(withdrawalsOnly ? QStringLiteral("<") : QStringLiteral("<>"), OwnBookings));
    q.bind(":Katalog", QString::fromLatin1(CatalogMarker));
    TOwnBookingRow row;
    row.Statement = &q;
    while (q.step()) {
        if (q.type(0) != dv::db::ColumnType::Integer)
            return false;
        row.Count = q.integer(0);
        switch (q.type(1)) {
        case dv::db::ColumnType::Null:
            row.Date = nullptr;
            row.DateSize = 0;
            break;
        case dv::db::ColumnType::Text: {
            const QByteArrayView date = q.textBytes(1);
            row.Date = date.data();
            row.DateSize = int(date.size());
            break;
        }
        default:
            return false;
        }
        visit(row);
    }
    return true;
}

QString CountQuery(int mode, dv::db::Query &query, const QString &languageCode,
                   const QString &tableName)
{
    if (mode != 1)
        return QString();
    const QString table = dv::damo::CheckedTable(tableName);
    query.close();
    query.clearSql();
    query.clearParams();
    QString sql = QStringLiteral("select count(*) from %1").arg(dv::db::quoteId(table));
    if (tableName == QLatin1String("wabc")) {
        sql += QStringLiteral(" where x_filter = :Filter");
        query.setParam(QStringLiteral("Filter"), languageCode);
    }
    query.setSql(sql);
    query.open();
    return query.field(0)->asString();
}
