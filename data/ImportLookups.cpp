/*
 * Reads the import's lookup lists through one helper that runs a fixed statement and copies each
 * row into a TKeyedName. Each public method chooses only the statement, which columns hold the
 * name and the key, and whether a third column is read as a parent key or as a kind.
 */
#include "data/ImportLookups.h"

#include "platform/db/Query.h"

namespace
{

enum class Third { None, Parent, Kind };

// The rows of a statement with the name in column `name`, the key in column `key` and, as the
// third column, the parent's key or the kind.
QList<TKeyedName> Rows(dv::db::Database &db, const char *sql, int name = 0, int key = 1,
                       Third third = Third::None)
{
    dv::db::Query q(&db);
    q.setSql(QString::fromLatin1(sql));
    q.open();
    QList<TKeyedName> rows;
    for (q.first(); !q.eof(); q.next()) {
        TKeyedName row;
        row.Name = q.field(name)->asString();
        row.Key = q.field(key)->asInteger();
        // The third column is read only when asked for, so a two-column statement never touches
        // field(2). Otherwise Parent keeps its default of 0 and Kind stays an empty string.
        if (third == Third::Parent)
            row.Parent = q.field(2)->asInteger();
        else if (third == Third::Kind)
            row.Kind = q.field(2)->asString();
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

QList<TKeyedName> TImportLookups::OrderNumbers(dv::db::Database &db)
{
    return Rows(db, "select w_bestell_nr, w_weinid from wwein where w_bestell_nr is not null "
                    "order by w_weinid");
}

QList<TKeyedName> TImportLookups::Countries(dv::db::Database &db)
{
    return Rows(db, "select l_name, l_landid from wland order by l_landid");
}

QList<TKeyedName> TImportLookups::Regions(dv::db::Database &db)
{
    return Rows(db, "select g_name, g_gebietid, g_landid from wgebiet order by g_gebietid", 0, 1,
                Third::Parent);
}

QList<TKeyedName> TImportLookups::Grapes(dv::db::Database &db)
{
    return Rows(db, "select s_name, s_sortenid from wsorten order by s_sortenid");
}

QList<TKeyedName> TImportLookups::Addresses(dv::db::Database &db)
{
    // This statement lists the id first, so the name is column 1 and the key is column 0.
    return Rows(db, "select w_adressid, z_name2, z_he_kennz from wadress order by w_adressid", 1, 0,
                Third::Kind);
}
