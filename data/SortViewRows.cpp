#include "data/SortViewRows.h"

#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/Mnemonic.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "core/SortViewId.h"
#include "data/CollationKeys.h"
#include "data/TableDefs.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Values.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

const std::array<TSortView, SortViewCount> SortViews = {{
    {"Name", 1001, "w_name", false, true},
    {"Bestand", 1002, "w_bestand ", true, false},
    {"Erzeuger", 1003, "w_erzeuger", true, true},
    {"Gebiet", 1015, "w_gebietID", true, true},
    {"Händler", 1004, "w_haendler", true, true},
    {"Jahrgang", 1005, "w_jahrgang", true, false},
    {"Kaufpreis", 1006, "w_preis_kauf", true, false},
    {"Lagerplatz", 1007, "w_lagerplatz", true, true},
    {"Land", 1008, "w_landID", true, true},
    {"Prädikat", 1009, "w_praedikat", true, true},
    {"Rebsorte", 1010, "w_rebID", true, true},
    {"Speisen", 1011, "w_menue", true, true},
    {"Trinkreife (ideal)", 1012, "w_trinkideal", true, true},
    {"Weinart", 1013, "w_art", true, true},
    {"Weintyp", 1014, "w_typ", true, false},
}};

namespace
{

// The columns of every view's statement, in this order; the view's order columns follow.
enum Column {
    ColId,
    ColName,
    ColType,
    ColVintage,
    ColHidden,
    ColSubscription,
    ColKey,
    ColStock,
    ColMinimum,
    ColMenuText,
    ColOrder
};

// What a view reads beyond the columns every view reads: the column of its group text, and
// the columns that order the groups, before the names. Where the group text is the name of a
// record of another table, the column holds its id and the names come from the lookup
// statement (id, name): looking each wine's name up costs less than joining the table in the
// statement. Such a view orders by the id or, where orderByName, by the name of the id.
struct ViewColumns {
    const char *key;
    dv::db::FieldType keyType;
    const char *lookup;
    const char *order;
    int orderCount;
    bool firstDescending;
    bool orderByName;
};

using dv::db::ColumnType;
using dv::db::FieldType;
using dv::db::Statement;
const std::array<ViewColumns, SortViewCount> kViewColumns = {{
    {"null", FieldType::Alpha, nullptr, "", 0, false, false},
    // A blank subscription flag counts as "no", so that the stock groups of wines with a
    // blank flag and of wines with "no" are one. Subscriptions come first.
    {"w.w_bestand", FieldType::Integer, nullptr, "coalesce(w.w_subskript, 0), w.w_bestand", 2, true,
     false},
    {"w.w_erzeuger", FieldType::Alpha, "select w_adressid, z_name2 from wadress", "w.w_erzeuger", 1,
     false, false},
    {"w.w_gebietID", FieldType::Alpha, "select g_gebietID, g_name from wgebiet", "w.w_gebietID", 1,
     false, true},
    {"w.w_haendler", FieldType::Alpha, "select w_adressid, z_name2 from wadress", "w.w_haendler", 1,
     false, false},
    {"w.w_jahrgang", FieldType::Integer, nullptr, "w.w_jahrgang", 1, false, false},
    {"w.w_preis_kauf", FieldType::Number, nullptr, "w.w_preis_kauf", 1, false, false},
    {"w.w_lagerplatz", FieldType::Alpha, nullptr, "w.w_lagerplatz", 1, false, false},
    {"w.w_landID", FieldType::Alpha, "select l_landID, l_name from wland", "w.w_landID", 1, false,
     true},
    // Not looked up: the grape key, which several grapes may share, names no single grape.
    {"w.w_praedikat", FieldType::Alpha, nullptr, "w.w_praedikat", 1, false, false},
    {"w.w_rebID", FieldType::Alpha, "select s_sortenID, s_name from wsorten", "w.w_rebID", 1, false,
     true},
    {"w.w_menue", FieldType::Alpha, nullptr, "w.w_menue, w.w_menue_txt", 2, false, false},
    {"w.w_trinkideal", FieldType::Integer, nullptr, "w.w_trinkideal", 1, false, false},
    {"w.w_art_id", FieldType::Alpha, "select a_artenid, a_name from warten", "w.w_art_id", 1, false,
     false},
    {"w.w_typ", FieldType::Integer, nullptr, "w.w_typ", 1, false, false},
}};

bool InRange(int view)
{
    return view >= 0 && view < SortViewCount;
}

// The query's statement, filter and switch as they were before a reading, put back when the
// reading fails part-way; after a good reading the query is closed and its filter cleared and
// off.
class QueryGuard
{
public:
    explicit QueryGuard(dv::db::Query &q)
        : m_q(q), m_sql(q.sql()), m_filter(q.filter()), m_filtered(q.isFiltered())
    {
    }
    ~QueryGuard()
    {
        try {
            m_q.close();
            if (!m_done)
                m_q.setSql(m_sql);
            m_q.setFilter(m_done ? QString() : m_filter);
            m_q.setFiltered(m_done ? false : m_filtered);
        } catch (const std::exception &) {
            // Closing and filtering a closed query do not fail; nothing more to put back.
        }
    }
    void done() { m_done = true; }

private:
    dv::db::Query &m_q;
    QString m_sql;
    QString m_filter;
    bool m_filtered;
    bool m_done = false;
};

// One row of a view's statement, with what the tree needs of it. Texts are indices into the
// lists of distinct texts (WineRows), so that a row holds no string of its own.
struct WineRow {
    qint64 type = 0;
    qint64 vintage = 0;
    qint64 stock = 0;
    qint64 minimum = 0;
    double keyFloat = 0; // the group column as a number (the price)
    int id = 0;
    int name = 0;         // its index among the distinct names
    int key = -1;         // the group column as text: index into the keys, -1 for none
    int vintageText = -1; // index into the vintages
    int menuText = -1;    // index into the menu texts
    int order = 0;        // its index among the distinct values of the view's order columns
    bool hasVintage = false;
    bool hidden = false;
    bool subscribed = false;
};

// Indices by whole numbers (ids, years, counts): those from 0 up to a limit in a plain array,
// which the ids of a cellar's tables fill densely, the others in a hash.
class NumberIndex
{
public:
    // -1 for a number not entered.
    int value(qint64 number) const
    {
        if (quint64(number) < FlatLimit)
            return quint64(number) < m_flat.size() ? m_flat[size_t(number)] : -1;
        return m_other.value(number, -1);
    }
    // Enters the number, or gives it another index.
    void insert(qint64 number, int index)
    {
        if (quint64(number) >= FlatLimit) {
            m_count += m_other.contains(number) ? 0 : 1;
            m_other.insert(number, index);
            return;
        }
        if (quint64(number) >= m_flat.size())
            m_flat.resize(std::max(size_t(number) + 1, m_flat.size() * 2), -1);
        m_count += m_flat[size_t(number)] < 0 ? 1 : 0;
        m_flat[size_t(number)] = index;
    }
    qsizetype size() const { return m_count; }
    // Calls f(number, index) for every entry.
    template <typename F> void forEach(F f) const
    {
        for (size_t n = 0; n < m_flat.size(); ++n)
            if (m_flat[n] >= 0)
                f(qint64(n), m_flat[n]);
        for (auto it = m_other.cbegin(); it != m_other.cend(); ++it)
            f(it.key(), it.value());
    }

private:
    static constexpr quint64 FlatLimit = quint64(1) << 20;
    std::vector<int> m_flat;
    QHash<qint64, int> m_other;
    qsizetype m_count = 0;
};

// The texts of a column, each distinct one decoded once and shared by every row that holds it:
// names and group texts repeat from wine to wine.
class DistinctTexts
{
public:
    explicit DistinctTexts(FieldType type) : m_type(type) {}

    // The index of the column's text in the statement's current row.
    int IndexAt(const Statement &s, int column)
    {
        switch (s.type(column)) {
        case ColumnType::Text:
            if (m_type == FieldType::Alpha) {
                const QByteArrayView text = s.textBytes(column);
                if (const auto it =
                        m_byText.constFind(QByteArray::fromRawData(text.data(), text.size()));
                    it != m_byText.cend())
                    return *it;
                const int index = Add(QString::fromUtf8(text));
                m_byText.insert(text.toByteArray(), index);
                return index;
            }
            break;
        case ColumnType::Integer:
            return IndexOfWhole(s, column, s.integer(column));
        case ColumnType::Null:
            if (m_null < 0)
                m_null = Add(QString());
            return m_null;
        default:
            break;
        }
        return Add(s.asText(column, m_type));
    }
    // The same for a column known to hold the whole number.
    int IndexOfWhole(const Statement &s, int column, qint64 number)
    {
        if (const int known = m_byNumber.value(number); known >= 0)
            return known;
        const int index = Add(s.asText(column, m_type));
        m_byNumber.insert(number, index);
        return index;
    }
    std::vector<QString> &Texts() { return m_texts; }

private:
    int Add(QString text)
    {
        m_texts.push_back(std::move(text));
        return int(m_texts.size() - 1);
    }

    FieldType m_type;
    std::vector<QString> m_texts;
    QHash<QByteArray, int> m_byText;
    NumberIndex m_byNumber;
    int m_null = -1;
};

// The names of the records of a small table by their ids, read once for a reading. A wine's id
// finds its name as the left outer join on it would: an id stored as a whole number, and no
// name for a null or a text.
class NameLookup
{
public:
    // The names as stored are kept only where the view orders by them (see Compare).
    NameLookup(const dv::db::Database &db, const char *sql, bool comparable)
    {
        if (!sql)
            return;
        dv::db::Statement statement(db, QString::fromLatin1(sql));
        while (statement.step()) {
            if (statement.type(0) != ColumnType::Integer)
                continue;
            m_index.insert(statement.integer(0), int(m_names.size()));
            m_names.push_back(statement.asText(1, FieldType::Alpha));
            if (comparable)
                m_values.push_back(statement.row(1, 1));
        }
    }

    // The index of the name for the id in a column of the statement's current row, or of the
    // id as a stored cell; -1 for none.
    int IndexAt(const Statement &s, int column) const
    {
        switch (s.type(column)) {
        case ColumnType::Integer:
            return m_index.value(s.integer(column));
        case ColumnType::Real:
            return IndexOfNumber(s.real(column));
        default:
            return -1;
        }
    }
    int IndexOf(const dv::db::Cell &id) const
    {
        switch (id.type) {
        case dv::db::CellInt:
            return m_index.value(id.i);
        case dv::db::CellReal:
            return IndexOfNumber(id.d);
        default:
            return -1;
        }
    }
    int IndexOfWhole(qint64 id) const { return m_index.value(id); }
    // The names, taken out when the lookup is done with.
    std::vector<QString> TakeNames() { return std::move(m_names); }
    // SQLite's order of the names of two indices (no name first); only for a lookup made
    // comparable.
    int Compare(int a, int b) const
    {
        const bool noA = a < 0 || m_values[size_t(a)]->cellType(0) == dv::db::CellNull;
        const bool noB = b < 0 || m_values[size_t(b)]->cellType(0) == dv::db::CellNull;
        if (noA || noB)
            return noA == noB ? 0 : noA ? -1 : 1;
        return dv::db::compareCells(*m_values[size_t(a)], 0, *m_values[size_t(b)], false);
    }

private:
    int IndexOfNumber(double number) const
    {
        const double whole = std::trunc(number);
        if (whole != number || std::abs(whole) > 9.0e15)
            return -1;
        return m_index.value(qint64(whole));
    }

    NumberIndex m_index;
    std::vector<QString> m_names;
    std::vector<std::unique_ptr<dv::db::Row>> m_values;
};

// The distinct values of a view's order columns: each is read once, and their places in
// SQLite's order of them are found once, not for every comparison of two wines.
class DistinctOrders
{
public:
    DistinctOrders(int first, int count) : m_first(first), m_count(count) {}

    // The index of the order columns' values in the statement's current row.
    int IndexAt(const Statement &s)
    {
        // One whole number, the most common order, is found by its value.
        if (m_count == 1 && s.type(m_first) == ColumnType::Integer)
            return IndexOfWhole(s, s.integer(m_first));
        // Otherwise the values as their storage class and bytes: a key that equal values share.
        m_key.clear();
        for (int column = m_first; column < m_first + m_count; ++column) {
            const ColumnType type = s.type(column);
            m_key.append(char(type));
            if (type == ColumnType::Integer) {
                const qint64 number = s.integer(column);
                m_key.append(reinterpret_cast<const char *>(&number), sizeof number);
            } else if (type == ColumnType::Real) {
                const double number = s.real(column);
                m_key.append(reinterpret_cast<const char *>(&number), sizeof number);
            } else if (type != ColumnType::Null) {
                const QByteArrayView bytes =
                    type == ColumnType::Text ? s.textBytes(column) : s.blob(column);
                const qint32 size = qint32(bytes.size());
                m_key.append(reinterpret_cast<const char *>(&size), sizeof size);
                m_key.append(bytes.data(), size);
            }
        }
        if (const auto it = m_index.constFind(m_key); it != m_index.cend())
            return *it;
        const int index = Add(s);
        m_index.insert(m_key, index);
        return index;
    }

    // The same for a single order column known to hold the whole number.
    int IndexOfWhole(const Statement &s, qint64 number)
    {
        if (const int known = m_byNumber.value(number); known >= 0)
            return known;
        const int index = Add(s);
        m_byNumber.insert(number, index);
        return index;
    }

    // The places of the distinct values in SQLite's order of the columns (the first one
    // descending when asked); values it holds equal share one place.
    std::vector<int> Ranks(bool firstDescending) const
    {
        // One column of whole numbers only, the most common order: SQLite orders them by
        // their values.
        if (m_count == 1 && m_byNumber.size() == qsizetype(m_values.size())) {
            std::vector<qint64> numbers(m_values.size());
            m_byNumber.forEach([&](qint64 number, int index) { numbers[size_t(index)] = number; });
            return DenseRanks(numbers.size(), [&](size_t a, size_t b) {
                const int c = numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
                return firstDescending ? -c : c;
            });
        }
        return DenseRanks(m_values.size(), [&](size_t a, size_t b) {
            for (int i = 0; i < m_count; ++i)
                if (const int c = dv::db::compareCells(*m_values[a], i, *m_values[b], false);
                    c != 0)
                    return i == 0 && firstDescending ? -c : c;
            return 0;
        });
    }
    // The same for a single id column, ordered by the names the ids have.
    std::vector<int> RanksByName(const NameLookup &lookup) const
    {
        std::vector<int> names(m_values.size());
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = lookup.IndexOf(m_values[i]->cell(0));
        return DenseRanks(names.size(),
                          [&](size_t a, size_t b) { return lookup.Compare(names[a], names[b]); });
    }

private:
    int Add(const Statement &s)
    {
        m_values.push_back(s.row(m_first, m_count));
        return int(m_values.size() - 1);
    }

    int m_first;
    int m_count;
    QByteArray m_key;
    QHash<QByteArray, int> m_index;
    NumberIndex m_byNumber;
    std::vector<std::unique_ptr<dv::db::Row>> m_values;
};

// The places of texts in code order among the texts that share a place in another order
// (places): where the places decide, this order is never asked, so it need not be found.
std::vector<int> CodeRanksWithinPlaces(const std::vector<QString> &texts,
                                       const std::vector<int> &places)
{
    std::vector<int> code(texts.size(), 0);
    if (texts.empty())
        return code;
    // The texts of each place, dealt out by a counting sort.
    std::vector<size_t> starts(size_t(*std::max_element(places.begin(), places.end())) + 2, 0);
    for (int p : places)
        ++starts[size_t(p) + 1];
    for (size_t p = 1; p < starts.size(); ++p)
        starts[p] += starts[p - 1];
    std::vector<size_t> byPlace(texts.size());
    {
        std::vector<size_t> next(starts.begin(), starts.end() - 1);
        for (size_t i = 0; i < texts.size(); ++i)
            byPlace[next[size_t(places[i])]++] = i;
    }
    for (size_t p = 0; p + 1 < starts.size(); ++p) {
        const size_t first = starts[p], count = starts[p + 1] - first;
        if (count < 2)
            continue;
        const size_t *members = byPlace.data() + first;
        const std::vector<int> ranks = DenseRanks(count, [&](size_t a, size_t b) {
            return texts[members[a]].compare(texts[members[b]]);
        });
        for (size_t k = 0; k < count; ++k)
            code[members[k]] = ranks[k];
    }
    return code;
}

struct WineRows {
    std::vector<WineRow> rows; // in the view's order
    std::vector<QString> keys; // the texts of the group column
    std::vector<QString> vintages;
    std::vector<QString> menus;
    std::vector<QString> names; // the distinct names
    std::vector<int> nameRanks; // their places in the collation's order (equal where it holds
                                // two names equal)
};

// The distinct values of one reading of a view, which its rows point into: the names, the
// group texts (or the names of the looked-up records), the menu texts, the vintages and the
// values of the order columns.
struct ViewValues {
    ViewValues(const dv::db::Database &db, const ViewColumns &vc)
        : lookup(db, vc.lookup, vc.orderByName), orders(ColOrder, vc.orderCount),
          keyTexts(vc.keyType)
    {
    }
    NameLookup lookup;
    DistinctOrders orders;
    DistinctTexts names{FieldType::Alpha};
    DistinctTexts keyTexts;
    DistinctTexts menuTexts{FieldType::Alpha};
    DistinctTexts vintages{FieldType::Integer};
};

// Reads the wines of a view straight from its statement (SortViewStatement), leaving out
// finished wines unless they are shown, in the statement's order; their texts and order values
// go to values.
std::vector<WineRow> ReadViewRows(Statement &s, int view, bool vintageText, bool finishedShown,
                                  ViewValues &values)
{
    const ViewColumns &vc = kViewColumns[size_t(view)];
    // Where the group column is the order column, as in most views, its value is read once.
    const bool keyOrders =
        vc.orderCount == 1 && std::strcmp(vc.key, vc.order) == 0 && view != SortView::PurchasePrice;

    std::vector<WineRow> rows;
    while (s.step()) {
        const bool hidden = s.asBoolean(ColHidden);
        if (hidden && !finishedShown)
            continue;
        // Filled where it stays: a row is large, moving it costs more than filling it.
        WineRow &r = rows.emplace_back();
        // The key of the table: always a whole number.
        r.id = int(s.integer(ColId));
        r.type = s.asInteger(ColType);
        r.name = values.names.IndexAt(s, ColName);
        const ColumnType vintageType = s.type(ColVintage);
        r.hasVintage = vintageType != ColumnType::Null;
        r.vintage = vintageType == ColumnType::Integer ? s.integer(ColVintage)
                    : r.hasVintage                     ? s.asInteger(ColVintage)
                                                       : 0;
        // The vintage's text only where the leaves show it.
        if (vintageText)
            r.vintageText = vintageType == ColumnType::Integer
                                ? values.vintages.IndexOfWhole(s, ColVintage, r.vintage)
                                : values.vintages.IndexAt(s, ColVintage);
        r.hidden = hidden;
        r.subscribed = s.asBoolean(ColSubscription);
        if (view == SortView::Name) {
            r.stock = s.asInteger(ColStock);
            r.minimum = s.asInteger(ColMinimum);
        }
        if (keyOrders && s.type(ColKey) == ColumnType::Integer) {
            const qint64 number = s.integer(ColKey);
            r.key = vc.lookup ? values.lookup.IndexOfWhole(number)
                              : values.keyTexts.IndexOfWhole(s, ColKey, number);
            r.order = values.orders.IndexOfWhole(s, number);
            continue;
        }
        // The price view groups by the number alone; its text would only be formatted away.
        if (view == SortView::PurchasePrice)
            r.keyFloat = s.asFloat(ColKey);
        else if (vc.lookup)
            r.key = values.lookup.IndexAt(s, ColKey);
        else
            r.key = values.keyTexts.IndexAt(s, ColKey);
        if (view == SortView::Dishes)
            r.menuText = values.menuTexts.IndexAt(s, ColMenuText);
        r.order = values.orders.IndexAt(s);
    }
    return rows;
}

// Takes the distinct texts of a reading into read, with the names' places in the collation's
// order, and gives the places of the distinct order values in the view's order.
std::vector<int> TakeValues(ViewValues &values, const ViewColumns &vc, WineRows &read)
{
    read.names = std::move(values.names.Texts());
    read.nameRanks = CollationRanks(read.names);
    // Before the lookup hands its names over.
    std::vector<int> orderRanks = vc.orderByName ? values.orders.RanksByName(values.lookup)
                                                 : values.orders.Ranks(vc.firstDescending);
    read.keys = vc.lookup ? values.lookup.TakeNames() : std::move(values.keyTexts.Texts());
    read.vintages = std::move(values.vintages.Texts());
    read.menus = std::move(values.menuTexts.Texts());
    return orderRanks;
}

// Puts the rows in the view's order: first by the places of their order values (orderRanks),
// then by the names' places in the collation, vintage, the names' code order among names the
// collation holds equal (codeRanks), and id. The order as places, so that the sort compares
// numbers side by side in memory.
void SortRows(WineRows &read, const std::vector<int> &orderRanks, const std::vector<int> &codeRanks)
{
    std::vector<WineRow> &rows = read.rows;
    struct SortKey {
        qint64 vintage;
        int name, code, id;
        quint32 row;
        bool hasVintage;
        bool operator<(const SortKey &o) const
        {
            if (name != o.name)
                return name < o.name;
            // A missing vintage sorts first.
            if (hasVintage != o.hasVintage)
                return !hasVintage;
            if (vintage != o.vintage)
                return vintage < o.vintage;
            if (code != o.code)
                return code < o.code;
            return id < o.id;
        }
    };
    // The rows are dealt out to the places of their order values (a counting sort), and only
    // the rows of one place are sorted by the rest of the key.
    const int places =
        orderRanks.empty() ? 0 : *std::max_element(orderRanks.begin(), orderRanks.end()) + 1;
    std::vector<quint32> starts(size_t(places) + 1, 0);
    for (const WineRow &r : rows)
        ++starts[size_t(orderRanks[size_t(r.order)]) + 1];
    for (size_t p = 1; p < starts.size(); ++p)
        starts[p] += starts[p - 1];
    std::vector<SortKey> keys(rows.size());
    {
        std::vector<quint32> next(starts.begin(), starts.end() - 1);
        for (size_t i = 0; i < rows.size(); ++i) {
            const WineRow &r = rows[i];
            keys[next[size_t(orderRanks[size_t(r.order)])]++] = {r.vintage,
                                                                 read.nameRanks[size_t(r.name)],
                                                                 codeRanks[size_t(r.name)],
                                                                 r.id,
                                                                 quint32(i),
                                                                 r.hasVintage};
        }
    }
    for (size_t p = 0; p + 1 < starts.size(); ++p)
        std::sort(keys.begin() + starts[p], keys.begin() + starts[p + 1]);
    // The rows themselves in the view's order: the groups are then made front to back.
    std::vector<WineRow> ordered;
    ordered.reserve(keys.size());
    for (const SortKey &k : keys)
        ordered.push_back(rows[k.row]);
    rows = std::move(ordered);
}

// The wines of a view in its order: first by the view's order columns as SQLite orders them,
// then by name in the engine's international collation (the order the user sees names in
// everywhere), vintage, and the order in which they were entered. Sorting here, with every
// distinct name folded once, is many times faster than letting the statement sort the wide
// wine rows and call the collation for each comparison. Names the collation holds equal (they
// differ in case alone) stand in code order; the same name of one vintage in the order the
// wines were entered.
WineRows ReadRows(const dv::db::Database &db, int view, bool vintageText, bool finishedShown)
{
    const ViewColumns &vc = kViewColumns[size_t(view)];
    Statement statement(db, SortViewStatement(view));
    statement.bind(":Katalog", QString::fromLatin1(CatalogMarker));
    ViewValues values(db, vc);
    WineRows read;
    read.rows = ReadViewRows(statement, view, vintageText, finishedShown, values);
    const std::vector<int> orderRanks = TakeValues(values, vc, read);
    SortRows(read, orderRanks, CodeRanksWithinPlaces(read.names, read.nameRanks));
    return read;
}

} // namespace

QString SortViewStatement(int view)
{
    if (!InRange(view))
        return QString();
    const ViewColumns &vc = kViewColumns[size_t(view)];
    // Only the columns the tree uses; the stock decides the colour in the name view. Every
    // wine of the catalogue is read, so the statement scans the wine table in its own order
    // ("not indexed"): walking the catalogue index narrows nothing and looks each wine up.
    return QStringLiteral("select w.w_weinid, w.w_name, w.w_typ, w.w_jahrgang, w.w_verstecken, "
                          "w.w_subskript, %1, %2, %3%4 from wwein w not indexed "
                          "where w.w_katalog=:Katalog")
        .arg(QLatin1String(vc.key),
             view == SortView::Name ? QStringLiteral("w.w_bestand, w.w_bestand_min")
                                    : QStringLiteral("null, null"),
             view == SortView::Dishes ? QStringLiteral("w.w_menue_txt") : QStringLiteral("null"),
             vc.orderCount > 0 ? QStringLiteral(", ") + QLatin1String(vc.order) : QString());
}

int PriceBand(double price)
{
    const int whole = FormatFloat(QStringLiteral("#0"), price).toInt();
    return price > 10 ? whole / 10 * 10 : whole / 5 * 5;
}

QString PriceBandText(int band, const QString &currencySymbol)
{
    return QStringLiteral("ab") + FormatFloat(QStringLiteral(" #0.00 "), band) + QLatin1Char(' ') +
           currencySymbol;
}

namespace
{

// The state of a row's wine.
TWineState StateOf(int view, const WineRow &row)
{
    if (row.hidden)
        return TWineState::Finished;
    if (row.subscribed)
        return TWineState::Subscription;
    if (view == SortView::Name && row.stock < row.minimum)
        return TWineState::BelowMinimum;
    return TWineState::Normal;
}

// The group texts that do not come from the rows: "- ohne -", the dishes, the wine types'
// captions, and the price bands in the default currency.
class GroupTexts
{
public:
    GroupTexts(int view, const TSortViewOptions &options)
        : m_view(view), m_dishes(view == SortView::Dishes ? options.Dishes : QStringList()),
          m_none(LangText(1020, "- ohne -"))
    {
        if (view != SortView::PurchasePrice)
            return;
        int currency = Setup ? Setup->DefCurrency : 0;
        if (!CurrencyAt(currency) || !CurrencyRate(currency))
            currency = 0;
        m_rate = CurrencyRate(currency).value_or(1.0);
        if (const TMyCurrency *c = CurrencyAt(currency))
            m_symbol = c->Symbol;
    }

    const QString &None() const { return m_none; }

    // The group text of a row whose group column reads keyText.
    QString KeyOf(const WineRow &row, const QString &keyText, const WineRows &read)
    {
        switch (m_view) {
        case SortView::Stock:
            return row.subscribed ? QStringLiteral("Subskription")
                                  : keyText + QStringLiteral(" Flaschen");
        case SortView::PurchasePrice: {
            // Prices repeat and bands are few: each is rounded and formatted once.
            const double price = row.keyFloat * m_rate;
            auto band = m_bands.constFind(price);
            if (band == m_bands.cend())
                band = m_bands.insert(price, PriceBand(price));
            auto text = m_bandTexts.constFind(*band);
            if (text == m_bandTexts.cend())
                text = m_bandTexts.insert(*band, PriceBandText(*band, m_symbol));
            return *text;
        }
        case SortView::Dishes: {
            if (keyText.isEmpty())
                return QString();
            if (keyText == QLatin1String("00"))
                return read.menus[size_t(row.menuText)];
            bool ok = false;
            const int dish = keyText.toInt(&ok);
            // The list's items are captions ("Scampi && Hummer"); a group shows the dish.
            return ok && dish >= 1 && dish <= m_dishes.size() ? StripMnemonic(m_dishes[dish - 1])
                                                              : m_none;
        }
        case SortView::WineType:
            return Setup && row.type >= 1 && row.type < qint64(Setup->WineTypeCaptions.size())
                       ? Setup->WineTypeCaptions[size_t(row.type)]
                       : m_none;
        default:
            return keyText;
        }
    }

private:
    int m_view;
    QStringList m_dishes;
    QString m_none;
    double m_rate = 1.0;
    QString m_symbol;
    QHash<double, int> m_bands;
    QHash<int, QString> m_bandTexts;
};

// The wines of the rows as leaves, in the rows' order, and the groups they make: a new group
// where the group text changes, every group with the id of its first wine. unordered tells for
// each group whether its leaves came out of the order of their names.
void MakeGroups(int view, const WineRows &read, const TSortViewOptions &options, TSortViewRows &out,
                std::vector<bool> &unordered)
{
    const bool grouped = SortViews[size_t(view)].Grouped;
    GroupTexts texts(view, options);
    const QString noText;
    std::vector<TSortViewLeaf> &leaves = out.Leaves;
    leaves.reserve(read.rows.size());
    std::vector<TSortViewGroup> &groups = out.Groups;
    QString lastKey;
    int lastRank = std::numeric_limits<int>::min();
    bool leavesInOrder = true; // a flat list's
    for (const WineRow &row : read.rows) {
        const TWineState state = StateOf(view, row);
        const int nameRank = read.nameRanks[size_t(row.name)];
        const auto position = quint32(leaves.size());
        const int type =
            row.type >= 0 && row.type <= std::numeric_limits<int>::max() ? int(row.type) : -1;
        leaves.push_back({row.id, type, row.name, row.vintageText, nameRank, state});
        if (!grouped) {
            if (nameRank < lastRank)
                leavesInOrder = false;
            lastRank = nameRank;
            continue;
        }
        QString key = texts.KeyOf(row, row.key < 0 ? noText : read.keys[size_t(row.key)], read);
        if (key != lastKey) {
            groups.push_back(
                {key, int(groups.size()), row.id, false, TWineState::Normal, position, position});
            if (view == SortView::Vintage && row.hasVintage)
                groups.back().Year = int(row.vintage);
            unordered.push_back(false);
            lastRank = std::numeric_limits<int>::min();
        } else if (groups.empty()) {
            groups.push_back({texts.None(), 0, row.id, true, state, position, position});
            unordered.push_back(false);
        }
        groups.back().End = position + 1;
        if (nameRank < lastRank)
            unordered.back() = true;
        lastRank = nameRank;
        lastKey = std::move(key);
    }
    if (!grouped) {
        groups.push_back({QString(), 0, 0, false, TWineState::Normal, 0, quint32(leaves.size())});
        unordered.push_back(!leavesInOrder);
    }
}

// Puts the groups and the leaves of each group in the collation's ascending order of their
// texts, the leaves' texts being their names. Sorting equal texts keeps their order, as the
// tree's sort does.
void PutInNameOrder(TSortViewRows &out, const std::vector<bool> &unordered)
{
    std::vector<TSortViewLeaf> &leaves = out.Leaves;
    std::vector<TSortViewGroup> &groups = out.Groups;
    for (size_t g = 0; g < groups.size(); ++g)
        if (unordered[g])
            std::stable_sort(leaves.begin() + groups[g].Begin, leaves.begin() + groups[g].End,
                             [](const TSortViewLeaf &a, const TSortViewLeaf &b) {
                                 return a.NameRank < b.NameRank;
                             });
    if (!out.Grouped)
        return;
    TCollationKeys collation;
    std::vector<TCollationKeys::Key> keys;
    keys.reserve(groups.size());
    for (const TSortViewGroup &group : groups)
        keys.push_back(collation.KeyOf(group.Text));
    std::vector<size_t> places(groups.size());
    for (size_t i = 0; i < places.size(); ++i)
        places[i] = i;
    std::stable_sort(places.begin(), places.end(), [&](size_t a, size_t b) {
        const int c = keys[a].folded.compare(keys[b].folded);
        return c != 0 ? c < 0 : keys[a].lower.compare(keys[b].lower) < 0;
    });
    std::vector<TSortViewGroup> sorted;
    sorted.reserve(groups.size());
    for (size_t i : places)
        sorted.push_back(std::move(groups[i]));
    groups = std::move(sorted);
}

} // namespace

TSortViewRows ReadSortView(dv::db::Query &query, int view, const TSortViewOptions &options)
{
    TSortViewRows out;
    if (!InRange(view))
        return out;
    const TSortView &sv = SortViews[size_t(view)];
    out.Grouped = sv.Grouped;

    QueryGuard restore(query);
    query.close();
    query.setFiltered(false);
    query.setSql(SortViewStatement(view));
    query.setParam(QStringLiteral("Katalog"), QString::fromLatin1(CatalogMarker));
    // The rows are read past the query: it would hold each value again as a field value.
    WineRows read = ReadRows(*query.database(), view, options.VintageTexts, options.FinishedShown);
    restore.done();

    std::vector<bool> unordered;
    MakeGroups(view, read, options, out, unordered);
    // Where the tree sorts by text, ascending and without vintages, the groups and leaves are
    // put in its order here, before the nodes are made: the nodes are then made and numbered
    // in that order.
    out.InTextOrder = sv.ByText && !options.VintageTexts && options.Ascending;
    if (out.InTextOrder)
        PutInNameOrder(out, unordered);
    out.Names = std::move(read.names);
    out.Vintages = std::move(read.vintages);
    return out;
}
