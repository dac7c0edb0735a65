// Table maintenance: packing and re-indexing one table with exclusive use.
#include "data/DVDBUnit.h"

namespace
{

// Leaves the table closed and shared whatever happens in between.
class ExclusiveUse
{
public:
    explicit ExclusiveUse(dv::db::Table &table) : m_table(table)
    {
        m_table.close();
        m_table.setExclusive(true);
        // Opening exclusively fails with TableInUse while anybody else has the table open.
        try {
            m_table.open();
        } catch (...) {
            m_table.setExclusive(false);
            throw;
        }
        m_table.close();
    }
    ~ExclusiveUse()
    {
        try {
            m_table.close();
        } catch (...) {
        }
        m_table.setExclusive(false);
    }
    ExclusiveUse(const ExclusiveUse &) = delete;
    ExclusiveUse &operator=(const ExclusiveUse &) = delete;

private:
    dv::db::Table &m_table;
};

} // namespace

void PackTable(dv::db::Table &table)
{
    dv::db::Database *db = table.database();
    const QString name = table.tableName();
    ExclusiveUse use(table);
    // The engine takes the table's exclusive lock itself for the rewrite.
    db->pack(name);
}

void PackTables(dv::db::Table &spare, const QStringList &tables,
                const std::function<void(const QString &table)> &before)
{
    for (const QString &name : tables) {
        if (before)
            before(name);
        spare.setTableName(name);
        // Fails with the engine's error while anybody else has the table open.
        ExclusiveUse use(spare);
    }
    spare.database()->pack(tables);
}

void RegenIndexes(dv::db::Table &table)
{
    dv::db::Database *db = table.database();
    const QString name = table.tableName();
    {
        ExclusiveUse use(table);
        db->regenerateIndexes(name);
    }
    table.open();
}

void DeleteOrphans(dv::db::Database &db)
{
    dv::db::Transaction transaction(db);
    dv::db::Query q(&db);
    // Cellar-book entries of wines that no longer exist; an entry without a wine number
    // belongs to no wine and stays.
    q.setSql(QStringLiteral("delete from WKeller where W_WeinID is not null and not exists "
                            "(select 1 from WWein w where w.W_WeinID = WKeller.W_WeinID)"));
    q.execSql();
    q.setSql(QStringLiteral("delete from WCuvora where V_TagCode is null"));
    q.execSql();
    transaction.commit();
}
