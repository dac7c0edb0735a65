// The statistics statements of the main window and the row count of a table. Every value a
// statement compares with (catalogue marker, dates, years, ids, language code) is bound.
#include "data/DVDBUnit.h"
#include "data/DVDBUnitInternal.h"
#include "platform/db/Values.h"
#include "platform/shell/Services.h"

#include <sqlite3.h>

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
// One pass over the bookings, each looked up in the set of own wines (see OwnWineFunction):
// seeking every own wine's bookings through the cellar book's index costs several times more.
const QString OwnBookings = QStringLiteral("own_wine(w_weinid, :Katalog)");

// The own wines' ids, each found in a bit set over the range of the ids (a sorted list when
// the ids are spread too far for one).
class WineIdSet
{
public:
    explicit WineIdSet(std::vector<qint64> ids)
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

// The own wines' ids of one connection for the marker they were read for, kept from statement
// to statement while the database file is unchanged: the statistics of a page run several
// statements over the same cellar, and reading the ids costs more than many of them.
struct OwnWineCache {
    QByteArray marker;
    unsigned dataVersion = 0;
    std::shared_ptr<const WineIdSet> set;

    // Only a marker of text is kept (the program binds no other): its bytes are its value.
    static bool keepable(sqlite3_value *m) { return sqlite3_value_type(m) == SQLITE_TEXT; }
    bool holds(sqlite3_value *m, unsigned version) const
    {
        if (!set || version != dataVersion || !keepable(m))
            return false;
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(m));
        const int size = sqlite3_value_bytes(m);
        return size == marker.size() &&
               (size == 0 || std::memcmp(bytes, marker.constData(), size_t(size)) == 0);
    }
    void keep(sqlite3_value *m, unsigned version, std::shared_ptr<const WineIdSet> ids)
    {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(m));
        marker = QByteArray(bytes, sqlite3_value_bytes(m));
        dataVersion = version;
        set = std::move(ids);
    }
};

// The ids of the wines with the marker, read through the catalogue index (marker and name in
// the collation INTL) without the wide wine rows; the second comparison keeps only those of
// exactly this marker, from the value the index holds. Null with the error set in ctx.
std::shared_ptr<const WineIdSet> ReadOwnWines(sqlite3_context *ctx, sqlite3_value *marker)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    sqlite3_stmt *own = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select w_weinid from wwein where w_katalog = ?1 collate INTL "
                           "and w_katalog = ?1",
                           -1, &own, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return nullptr;
    }
    sqlite3_bind_value(own, 1, marker);
    std::vector<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(own)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(own, 0));
    sqlite3_finalize(own);
    if (rc != SQLITE_DONE) {
        sqlite3_result_error_code(ctx, rc);
        return nullptr;
    }
    return std::make_shared<const WineIdSet>(std::move(ids));
}

using SetRef = std::shared_ptr<const WineIdSet>;

// The set of a run of a statement, kept with its marker argument; null with the error set in
// ctx.
// (the slow path of own_wine, apart, so that the call for each row stays short)
Q_NEVER_INLINE const SetRef *OwnWineSetOfRun(sqlite3_context *ctx, sqlite3_value *marker)
{
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    auto *cache = static_cast<OwnWineCache *>(sqlite3_user_data(ctx));
    unsigned version = 0;
    const bool cacheable =
        OwnWineCache::keepable(marker) && sqlite3_txn_state(db, "main") != SQLITE_TXN_WRITE &&
        sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &version) == SQLITE_OK;
    SetRef set;
    if (cacheable && cache->holds(marker, version)) {
        set = cache->set;
    } else {
        set = ReadOwnWines(ctx, marker);
        if (!set)
            return nullptr;
        if (cacheable)
            cache->keep(marker, version, set);
    }
    sqlite3_set_auxdata(ctx, 1, new SetRef(std::move(set)),
                        [](void *p) { delete static_cast<SetRef *>(p); });
    // SQLite frees the set at once when it cannot keep it.
    const auto *held = static_cast<const SetRef *>(sqlite3_get_auxdata(ctx, 1));
    if (!held)
        sqlite3_result_error_nomem(ctx);
    return held;
}

// own_wine(id, marker): whether id is the key of a wine with that catalogue marker, as
// "id in (select w_weinid from wwein where w_katalog = marker)" decides it (null for a null
// id; a text or real id compared as a number). SQLite looks each id up in a b-tree list built
// from the subquery, which on a large cellar book costs more than the pass over the book
// itself, and far more when the bookings of a wine lie apart, as they do in a cellar book
// kept over years. Here each row finds its id in a bit set, taken once per run of a statement
// (the marker is a constant of the statement) from the connection's cache or read anew.
//
// The cache is good while the file's data version is the one it was read at: that number
// changes with every commit, of this connection or of any other. Inside a write transaction
// the ids are read anew and not kept, since a rollback would leave the version as it was.
void OwnWineFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *held = static_cast<const SetRef *>(sqlite3_get_auxdata(ctx, 1));
    if (!held && !(held = OwnWineSetOfRun(ctx, argv[1])))
        return;
    const WineIdSet &ids = **held;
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
    sqlite3 *handle = db.handle();
    if (!handle)
        return;
    // Registering again would expire the connection's prepared statements: only once.
    sqlite3_stmt *probe = nullptr;
    const bool known =
        sqlite3_prepare_v2(handle, "select own_wine(null, null)", -1, &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (!known)
        sqlite3_create_function_v2(handle, "own_wine", 2, SQLITE_UTF8, new OwnWineCache,
                                   OwnWineFunction, nullptr, nullptr,
                                   [](void *p) { delete static_cast<OwnWineCache *>(p); });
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
    dv::db::bindValue(q.s, 1, QString::fromLatin1(CatalogMarker));
    const auto whole = [&](int column) {
        const int type = sqlite3_column_type(q.s, column);
        return type == SQLITE_INTEGER || type == SQLITE_NULL;
    };
    bool anyBottles = false, anyReady = false, anyVintage = false, anyPrice = false;
    qint64 bottles = 0, readyBottles = 0, oldest = 0;
    double dearest = 0;
    while (q.step()) {
        const int priceType = sqlite3_column_type(q.s, 4);
        if (!whole(0) || !whole(1) || !whole(2) || !whole(3) ||
            (priceType != SQLITE_FLOAT && priceType != SQLITE_INTEGER && priceType != SQLITE_NULL))
            return false;
        const bool hasStock = sqlite3_column_type(q.s, 0) != SQLITE_NULL;
        const qint64 stock = sqlite3_column_int64(q.s, 0);
        const bool notFinished = sqlite3_column_int64(q.s, 1) == 0; // null counts as 0
        const bool hasIdeal = sqlite3_column_type(q.s, 2) != SQLITE_NULL;
        if (notFinished && hasStock) {
            bottles += stock;
            anyBottles = true;
        }
        if (hasStock && stock > 0 && notFinished && hasIdeal &&
            sqlite3_column_int64(q.s, 2) <= year) {
            ++f.ReadyWines;
            readyBottles += stock;
            anyReady = true;
        }
        if (withFinished || notFinished) {
            if (sqlite3_column_type(q.s, 3) != SQLITE_NULL) {
                const qint64 vintage = sqlite3_column_int64(q.s, 3);
                oldest = anyVintage ? std::min(oldest, vintage) : vintage;
                anyVintage = true;
            }
            if (priceType != SQLITE_NULL) {
                const double price = sqlite3_column_double(q.s, 4);
                dearest = anyPrice ? std::max(dearest, price) : price;
                anyPrice = true;
            }
        }
        if (hasStock && stock > 0 && eachWithStock)
            eachWithStock({stock, dv::db::columnFloat(q.s, 4), dv::db::columnFloat(q.s, 5),
                           int(dv::db::columnInteger(q.s, 6))});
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
    dv::db::bindValue(q.s, sqlite3_bind_parameter_index(q.s, ":Katalog"),
                      QString::fromLatin1(CatalogMarker));
    TOwnBookingRow row;
    row.Statement = q.s;
    while (q.step()) {
        if (sqlite3_column_type(q.s, 0) != SQLITE_INTEGER)
            return false;
        row.Count = sqlite3_column_int64(q.s, 0);
        switch (sqlite3_column_type(q.s, 1)) {
        case SQLITE_NULL:
            row.Date = nullptr;
            row.DateSize = 0;
            break;
        case SQLITE_TEXT:
            row.Date = reinterpret_cast<const char *>(sqlite3_column_text(q.s, 1));
            row.DateSize = sqlite3_column_bytes(q.s, 1);
            break;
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
