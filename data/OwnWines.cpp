/*
 * Builds read-only queries for an export. One opens the own catalogue's wines in a chosen order;
 * the other maps a reference table's ids to names. Both assemble their SQL from fixed literals
 * chosen by an enum, and the catalogue marker is bound as a parameter.
 */
#include "data/OwnWines.h"

#include "data/TableDefs.h"
#include "platform/db/Query.h"

namespace dv::data
{

std::unique_ptr<dv::db::Dataset> OpenOwnWines(dv::db::Database &db, TOwnWineOrder order,
                                              bool hideFinished)
{
    // Any order other than Vintage or Maturity falls to the name order. w_weinid is appended after
    // every key so that wines with the same vintage or name come in a fixed order.
    const char *orderBy = order == TOwnWineOrder::Vintage    ? "w_jahrgang"
                          : order == TOwnWineOrder::Maturity ? "w_trinkideal"
                                                             : "w_name collate INTL";
    auto query = std::make_unique<dv::db::Query>(&db);
    query->setSql(
        QStringLiteral("select * from wwein where w_katalog = :catalog") +
        (hideFinished ? QStringLiteral(" and coalesce(w_verstecken, 0) = 0") : QString()) +
        QStringLiteral(" order by ") + QLatin1String(orderBy) + QStringLiteral(", w_weinid"));
    query->setParam(QStringLiteral("catalog"), QString::fromLatin1(CatalogMarker));
    query->open();
    return query;
}

QHash<qint64, QString> ReadNames(dv::db::Database &db, TNameTable table)
{
    struct Names {
        const char *name, *key, *table;
    };
    const Names names = table == TNameTable::Grapes    ? Names{"s_name", "s_sortenID", "wsorten"}
                        : table == TNameTable::Regions ? Names{"g_name", "g_gebietid", "wgebiet"}
                        : table == TNameTable::Kinds   ? Names{"a_name", "a_artenid", "warten"}
                                                       : Names{"z_name2", "w_adressid", "wadress"};
    dv::db::Query q(&db);
    q.setSql(
        QStringLiteral("select %1, %2 from %3")
            .arg(QLatin1String(names.name), QLatin1String(names.key), QLatin1String(names.table)));
    q.open();
    QHash<qint64, QString> list;
    // Rows with a NULL key are skipped. If two rows shared an id, the later one read would replace
    // the earlier in the hash.
    for (q.first(); !q.eof(); q.next())
        if (!q.field(1)->isNull())
            list.insert(q.field(1)->asInteger(), q.field(0)->asString());
    return list;
}

} // namespace dv::data
