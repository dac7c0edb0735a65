// The connection's set-membership functions (see Database::addIdSetFunction()).
#include "platform/db/Database.h"

#include <QByteArray>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace dv::db
{
namespace
{

// The ids of a set, each found in a bit set over the range of the ids (a sorted list when the
// ids are spread too far for one).
class IdSet
{
public:
    explicit IdSet(std::vector<qint64> ids)
    {
        if (ids.empty())
            return;
        const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
        m_first = *low;
        const quint64 span = quint64(*high) - quint64(m_first);
        if (span < MaxBits) {
            m_bits.assign(size_t(span) + 1, false);
            for (qint64 id : ids)
                m_bits[size_t(quint64(id) - quint64(m_first))] = true;
        } else {
            std::sort(ids.begin(), ids.end());
            m_sorted = std::move(ids);
        }
    }
    bool contains(qint64 id) const
    {
        if (!m_bits.empty()) {
            const quint64 at = quint64(id) - quint64(m_first);
            return id >= m_first && at < m_bits.size() && m_bits[size_t(at)];
        }
        return std::binary_search(m_sorted.begin(), m_sorted.end(), id);
    }

private:
    static constexpr quint64 MaxBits = quint64(1) << 27; // 16 MB
    qint64 m_first = 0;
    std::vector<bool> m_bits;
    std::vector<qint64> m_sorted;
};

// The function's statement, and the ids of one connection for the key they were read for, kept
// from statement to statement while the database file is unchanged: a caller runs several
// statements over the same data, and reading the ids costs more than many of them.
struct IdSetCache {
    QByteArray sql;
    QByteArray key;
    unsigned dataVersion = 0;
    std::shared_ptr<const IdSet> set;

    // Only a key of text is kept: its bytes are its value.
    static bool keepable(sqlite3_value *m) { return sqlite3_value_type(m) == SQLITE_TEXT; }
    bool holds(sqlite3_value *m, unsigned version) const
    {
        if (!set || version != dataVersion || !keepable(m))
            return false;
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(m));
        const int size = sqlite3_value_bytes(m);
        return size == key.size() &&
               (size == 0 || std::memcmp(bytes, key.constData(), size_t(size)) == 0);
    }
    void keep(sqlite3_value *m, unsigned version, std::shared_ptr<const IdSet> ids)
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(m));
        key = QByteArray(bytes, sqlite3_value_bytes(m));
        dataVersion = version;
        set = std::move(ids);
    }
};

// The ids the function's statement gives for the key. Null with the error set in ctx.
std::shared_ptr<const IdSet> ReadIds(sqlite3_context *ctx, const QByteArray &sql,
                                     sqlite3_value *key)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *read = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &read, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return nullptr;
    }
    sqlite3_bind_value(read, 1, key);
    std::vector<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(read, 0));
    sqlite3_finalize(read);
    if (rc != SQLITE_DONE) {
        sqlite3_result_error_code(ctx, rc);
        return nullptr;
    }
    return std::make_shared<const IdSet>(std::move(ids));
}

using SetRef = std::shared_ptr<const IdSet>;

// The set of a run of a statement, kept with its key argument; null with the error set in ctx.
// (the slow path of the function, apart, so that the call for each row stays short)
Q_NEVER_INLINE const SetRef *SetOfRun(sqlite3_context *ctx, sqlite3_value *key)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    auto *cache = static_cast<IdSetCache *>(sqlite3_user_data(ctx));
    unsigned version = 0;
    const bool cacheable =
        IdSetCache::keepable(key) && sqlite3_txn_state(db, "main") != SQLITE_TXN_WRITE &&
        sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
    SetRef set;
    if (cacheable && cache->holds(key, version)) {
        set = cache->set;
    } else {
        set = ReadIds(ctx, cache->sql, key);
        if (!set)
            return nullptr;
        if (cacheable)
            cache->keep(key, version, set);
    }
    sqlite3_set_auxdata(ctx, 1, new SetRef(std::move(set)),
                        [](void *p) { delete static_cast<SetRef *>(p); });
    // SQLite frees the set at once when it cannot keep it.
    const auto *held = static_cast<const SetRef *>(sqlite3_get_auxdata(ctx, 1));
    if (!held)
        sqlite3_result_error_nomem(ctx);
    return held;
}

// name(id, key): whether id is among the ids of the key, as "id in (select ...)" decides it
// (null for a null id; a text or real id compared as a number). SQLite looks each id up in a
// b-tree list built from the subquery, which on a large table costs more than the pass over
// the table itself, and far more when the rows of one id lie apart. Here each row finds its id
// in a bit set, taken once per run of a statement (the key is a constant of the statement)
// from the connection's cache or read anew.
//
// The cache is good while the file's data version is the one it was read at: that number
// changes with every commit, of this connection or of any other. Inside a write transaction
// the ids are read anew and not kept, since a rollback would leave the version as it was.
void IdSetFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *held = static_cast<const SetRef *>(sqlite3_get_auxdata(ctx, 1));
    if (!held && !(held = SetOfRun(ctx, argv[1])))
        return;
    const IdSet &ids = **held;
    sqlite3_value *id = argv[0];
    // A whole number, as the column holds it, needs no conversion.
    if (sqlite3_value_type(id) == SQLITE_INTEGER) {
        sqlite3_result_int(ctx, ids.contains(sqlite3_value_int64(id)));
        return;
    }
    switch (sqlite3_value_numeric_type(id)) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        sqlite3_result_int(ctx, ids.contains(sqlite3_value_int64(id)));
        return;
    case SQLITE_FLOAT: {
        const double number = sqlite3_value_double(id);
        const bool whole = number == std::trunc(number) && std::abs(number) < 9.0e18;
        sqlite3_result_int(ctx, whole && ids.contains(qint64(number)));
        return;
    }
    default:
        sqlite3_result_int(ctx, 0);
        return;
    }
}

} // namespace

void Database::addIdSetFunction(const char *name, const QString &idsSql) const
{
    if (!m_db)
        return;
    // Registering again would expire the connection's prepared statements: only once.
    const QByteArray probeSql = QByteArray("select ") + name + "(null, null)";
    sqlite3_stmt *probe = nullptr;
    const bool known =
        sqlite3_prepare_v2(m_db, probeSql.constData(), -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (known)
        return;
    auto *cache = new IdSetCache;
    cache->sql = idsSql.toUtf8();
    sqlite3_create_function_v2(m_db, name, 2, SQLITE_UTF8, cache, IdSetFunction, nullptr, nullptr,
                               [](void *p) { delete static_cast<IdSetCache *>(p); });
}

} // namespace dv::db
