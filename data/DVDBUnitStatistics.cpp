// The statistics statements of the main window and the row count of a table. Every value a
// statement compares with (catalogue marker, dates, years, ids, language code) is bound.
#include "data/DVDBUnit.h"
#include "data/DVDBUnitInternal.h"
#include "platform/db/Values.h"
#include "platform/shell/Services.h"

namespace
{

const QString Katalog = QStringLiteral("Katalog");

// Every statistic counts the own wines (W_Katalog = "Dorvane") and their cellar book only. A
// wine whose finished flag was never set is not finished.
const QString OwnWines = QStringLiteral("w_katalog = :Katalog");
const QString NotFinished = QStringLiteral("coalesce(w_verstecken, 0) = 0");
// "+" keeps SQLite from seeking the cellar book once per wine through its index: one pass
// over the bookings, each looked up in the set of own wines, is several times faster.
const QString OwnBookings =
    QStringLiteral("+w_weinid in (select w_weinid from wwein where w_katalog = :Katalog)");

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

dv::db::Query &StatQuery(int kind, dv::db::Query &query, int flag, int value)
{
    const QString sql = StatStatement(kind, flag, value);
    query.close();
    query.clearSql();
    query.clearParams();
    if (sql.isEmpty())
        return query;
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

TStockFigures StockFigures(dv::db::Query &query, bool withFinished)
{
    TStockFigures f;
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
    query.setParam(QStringLiteral("Jahr"), dv::shell::clockService().today().year());
    query.open();
    f.Bottles = query.field(0)->asInteger();
    f.ReadyWines = query.field(1)->asInteger();
    f.ReadyBottles = query.field(2)->asString();
    f.OldestVintage = query.field(3)->asString();
    f.Dearest = query.field(4)->asFloat();

    query.close();
    query.setSql(QStringLiteral("select sum(case when k_anzahl < 0 then k_anzahl * -1 end), "
                                "max(case when k_anzahl > 0 then k_datum end), "
                                "max(case when k_anzahl < 0 then k_datum end) "
                                "from wkeller where ") +
                 OwnBookings);
    query.open();
    f.Withdrawn = query.field(0)->asInteger();
    f.LastStored = query.field(1)->asDate();
    f.LastWithdrawn = query.field(2)->asDate();
    query.close();
    return f;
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
