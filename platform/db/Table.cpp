/*
 * A cursor over one SQLite table. doOpen reads the table's definition from the catalogue, takes
 * the table lock and builds a select list of rowid and then every field, with memo and picture
 * columns reduced to IS NOT NULL flags. loadRows runs a SELECT narrowed to the master's link
 * values and ordered by the key that resolveOrder derives, and it must run again whenever the
 * order, master or range changes. Posts go through prepared INSERT or UPDATE statements cached by
 * the set of columns written, and each posted row is read back through one persistent fetch
 * statement. Key search binary-searches the loaded view, comparing rows through the same key parts
 * as the ORDER BY.
 */
#include "platform/db/Table.h"

#include "platform/db/DataSource.h"
#include "platform/db/StatementHandle.h"

#include <sqlite3.h>

#include <algorithm>

namespace dv::db
{

namespace
{

// Splits on ';', trims each part and drops blank ones, so "a; b;;c ;" gives a, b, c.
QStringList splitFields(const QString &text)
{
    QStringList out;
    for (const QString &p : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

} // namespace

Table::Table(Database *db, QObject *parent) : Dataset(db, parent) {}

Table::~Table()
{
    closeQuietly();
}

void Table::setTableName(const QString &name)
{
    // The definition, select list, cached statements and lock all belong to the table that was
    // opened, so the name is fixed while the cursor is open.
    if (isActive())
        throw EngineError(InvalidValue,
                          QStringLiteral("Cannot change the table of an open dataset."));
    m_tableName = Database::stripExtension(name);
}

void Table::setIndexName(const QString &name)
{
    // An index name and index field names exclude each other: setting one clears the other, so
    // resolveOrder sees exactly one of them. While open, the order is rebuilt, rows are reloaded
    // and the cursor goes to the first row; an unknown index throws from resolveOrder after the
    // name has already been stored.
    m_indexName = name;
    m_indexFieldNames.clear();
    if (isActive()) {
        resolveOrder();
        refresh();
        first();
    }
}

void Table::setIndexFieldNames(const QString &fields)
{
    m_indexFieldNames = splitFields(fields);
    m_indexName.clear();
    if (isActive()) {
        resolveOrder();
        refresh();
        first();
    }
}

TableDef Table::tableDef() const
{
    if (!m_database)
        throw EngineError(InactiveDataset, QStringLiteral("The database is not open."));
    return m_database->tableDef(m_tableName);
}

// Fills m_key (column, case-insensitive, descending per key field) and m_orderBy from the index
// choice. Both must agree, because the rows SQLite returns in this order are later searched with
// compareRows and compareKey.
void Table::resolveOrder()
{
    m_key.clear();
    QStringList keyFields;
    unsigned flags = 0;
    if (!m_indexFieldNames.isEmpty()) {
        keyFields = m_indexFieldNames;
        // An index that starts with these fields gives their flags. Without one, names are
        // ordered as people read them: text fields by the international collation.
        flags = IndexCaseInsensitive;
        // The first catalogue index whose leading fields equal the given names
        // (case-insensitively) and that has at least as many fields supplies the flags; for
        // example "a;b" matches an index on (a, b, c) but not one on (a, c).
        for (const IndexDef &idx : m_def.indexes) {
            if (idx.fields.size() < keyFields.size())
                continue;
            bool same = true;
            for (int i = 0; i < keyFields.size() && same; ++i)
                same = idx.fields[i].compare(keyFields[i], Qt::CaseInsensitive) == 0;
            if (same) {
                flags = idx.flags;
                break;
            }
        }
    } else {
        const IndexDef *idx = nullptr;
        if (m_indexName.isEmpty()) {
            // With no name, the primary index is used; if several indexes carry IndexPrimary, the
            // last one wins because the loop does not stop. With no primary index keyFields stays
            // empty and only rowid orders the rows.
            for (const IndexDef &i : m_def.indexes)
                if (i.flags & IndexPrimary)
                    idx = &i;
        } else {
            idx = m_def.index(m_indexName);
            if (!idx)
                throw EngineError(
                    IndexNotFound,
                    QStringLiteral("Index %1 not found in table %2.").arg(m_indexName, m_def.name));
        }
        if (idx) {
            keyFields = idx->fields;
            flags = idx->flags;
        }
    }
    QStringList order;
    for (const QString &fn : keyFields) {
        const int c = columnOf(fn);
        if (c < 0)
            throw EngineError(
                FieldNotFound,
                QStringLiteral("Field '%1' not found in table %2.").arg(fn, m_def.name));
        const ColumnInfo &ci = columns()[size_t(c)];
        // Case folding applies only to text fields that hold characters; a bytes field or a number
        // keeps exact order even on a case-insensitive index.
        KeyPart k{c, (flags & IndexCaseInsensitive) && isTextType(ci.type) && !ci.bytes,
                  (flags & IndexDescending) != 0};
        m_key.push_back(k);
        // For a case-insensitive, descending index on Name this gives "\"Name\" COLLATE INTL
        // DESC".
        order << quoteId(ci.name) +
                     (k.caseInsensitive ? QStringLiteral(" COLLATE INTL") : QString()) +
                     (k.descending ? QStringLiteral(" DESC") : QString());
    }
    // rowid is the final tie-breaker, matching the rowid fallback at the end of compareRows, so
    // rows with equal keys stay in insertion order.
    order << QStringLiteral("rowid");
    m_orderBy = order.join(QLatin1String(", "));
}

void Table::doOpen(std::vector<ColumnInfo> &cols)
{
    if (m_tableName.isEmpty())
        throw EngineError(TableNotFound, QStringLiteral("No table name given."));
    // The catalogue's spelling of the name (m_def.name) is used from here on, for the lock and in
    // all SQL.
    m_def = m_database->tableDef(m_tableName);
    m_lock = TableLock(m_database->folder(), m_def.name,
                       m_exclusive ? TableLock::Exclusive : TableLock::Shared);
    QStringList select;
    // Column 0 of every SELECT is rowid, so field i is read from result column i + 1; loadRows and
    // fetchRow pass 1 as the first field column for this reason.
    select << QStringLiteral("rowid");
    m_autoIncColumn = -1;
    for (const FieldDef &f : m_def.fields) {
        ColumnInfo ci;
        ci.name = f.name;
        ci.type = f.type;
        ci.size = f.size;
        ci.required = f.required;
        ci.bytes = f.bytes;
        ci.loadOnDemand = isDeferredType(f.type);
        ci.defaultValue = f.defaultValue;
        // Only the first AutoInc field is recorded; its index is the position in cols, i.e. the
        // field index.
        if (f.type == FieldType::AutoInc && m_autoIncColumn < 0)
            m_autoIncColumn = int(cols.size());
        // A deferred column is selected as a 0/1 flag, so loading thousands of rows never reads
        // memo or picture bodies; readOnDemand fetches the value later.
        select << (ci.loadOnDemand ? QStringLiteral("(%1 IS NOT NULL)").arg(quoteId(f.name))
                                   : quoteId(f.name));
        cols.push_back(ci);
    }
    m_selectList = select.join(QLatin1String(", "));
}

void Table::doClose()
{
    // Both the fetch statement and the cached write statements are finalized before the lock is
    // released; sqlite3_finalize on a null statement does nothing, so a fetch statement never
    // prepared is fine.
    sqlite3_finalize(m_fetch);
    m_fetch = nullptr;
    finalizeWrites();
    m_lock.release();
}

// Returns one value per master field, in order; a missing or inactive master, or a master lacking
// the field, yields a null QVariant in that place, so the list length always equals the number of
// master fields.
QVariantList Table::masterValues() const
{
    QVariantList out;
    Dataset *master = m_master ? m_master->dataset() : nullptr;
    for (const QString &mf : m_masterFields) {
        QVariant v;
        if (master && master->isActive())
            if (Field *f = master->findField(mf))
                v = f->value();
        out << v;
    }
    return out;
}

void Table::loadRows()
{
    // Columns are known once open() has assigned them; the order needs them.
    resolveOrder();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_selectList, quoteId(m_def.name));
    QStringList where;
    if (m_master) {
        // The values are stored so that masterChanged can tell whether the master really moved and
        // inRange can filter against the same values.
        m_linkValues = masterValues();
        for (int i = 0; i < m_detailFields.size(); ++i)
            where << QStringLiteral("%1 = ?%2").arg(quoteId(m_detailFields[i])).arg(i + 1);
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QLatin1String(" AND "));
    sql += QStringLiteral(" ORDER BY ") + m_orderBy;
    Statement st(*m_database, sql);
    for (int i = 0; i < m_linkValues.size() && m_master; ++i) {
        bool ok = true;
        const int c = columnOf(m_detailFields[i]);
        // The link value is converted to the detail column's type first, so a master text "12" is
        // bound as the integer 12 and matches an integer column.
        const QVariant v =
            c >= 0 ? toFieldValue(m_linkValues[i], columns()[size_t(c)].type, 0, false, ok)
                   : m_linkValues[i];
        bindValue(handleOf(st), i + 1, v);
    }
    while (st.step())
        addRow(makeRow(sqlite3_column_int64(handleOf(st), 0), handleOf(st), 1));
}

// Reads one row by rowid in the same column layout as loadRows. Returns null when the row no
// longer exists (SQLITE_DONE); other step results go to raise.
std::unique_ptr<Row> Table::fetchRow(qint64 rowid) const
{
    // Every post reads its row back: the statement is prepared once per open.
    if (!m_fetch) {
        const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                   .arg(m_selectList, quoteId(m_def.name))
                                   .toUtf8();
        const int rc = sqlite3_prepare_v3(m_database->handle(), sql.constData(), int(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &m_fetch, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_fetch);
            m_fetch = nullptr;
            m_database->raise(sqlite3_extended_errcode(m_database->handle()),
                              QString::fromUtf8(sql));
        }
    }
    // The reset before binding clears any earlier run, and the reset after reading keeps the
    // statement from staying mid-step between posts.
    sqlite3_reset(m_fetch);
    sqlite3_bind_int64(m_fetch, 1, rowid);
    const int rc = sqlite3_step(m_fetch);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(m_fetch);
        if (rc != SQLITE_DONE)
            m_database->raise(sqlite3_extended_errcode(m_database->handle()));
        return nullptr;
    }
    std::unique_ptr<Row> row = makeRow(rowid, m_fetch, 1);
    sqlite3_reset(m_fetch);
    return row;
}

// For a table with an auto-increment field, the row's rowid is reported as its key; otherwise 0.
qint64 Table::autoIncKey(qint64 rowid) const
{
    return m_autoIncColumn >= 0 ? rowid : 0;
}

QVariant Table::readOnDemand(qint64 rowid, int column) const
{
    // A fresh statement reads the single column by rowid; an inactive cursor, a negative column or
    // a vanished row all give a null value.
    if (!isActive() || column < 0)
        return {};
    const ColumnInfo &ci = columns()[size_t(column)];
    Statement st(*m_database, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                  .arg(quoteId(ci.name), quoteId(m_def.name)));
    sqlite3_bind_int64(handleOf(st), 1, rowid);
    if (!st.step())
        return {};
    return columnValue(handleOf(st), 0, ci.type, ci.bytes);
}

// Writes only the changed, non-auto-increment columns. Example: 5 columns, changed {0, 2},
// inserting: shape is {1,0,1,0,0,1}, which is {0, 2}, and the statement is INSERT INTO t ("a","c")
// VALUES (?1, ?2). An update with nothing changed runs no SQL and returns the rowid it was given.
qint64 Table::writeRow(bool inserting, const std::vector<QVariant> &values,
                       const std::vector<bool> &changed, qint64 rowid)
{
    // The columns the statement writes; with the kind of write they name its text.
    std::vector<bool> shape(columns().size() + 1, false);
    shape.back() = inserting;
    std::vector<size_t> which;
    for (size_t c = 0; c < columns().size(); ++c) {
        if (int(c) == m_autoIncColumn || columns()[c].type == FieldType::AutoInc)
            continue;
        if (!changed[c])
            continue;
        shape[c] = true;
        which.push_back(c);
    }
    if (!inserting && which.empty()) {
        if (m_autoIncColumn >= 0)
            m_lastKey = rowid;
        return rowid;
    }
    sqlite3_stmt *st = writeStatement(shape, which);
    for (size_t i = 0; i < which.size(); ++i)
        bindValue(st, int(i) + 1, values[which[i]]);
    if (!inserting)
        sqlite3_bind_int64(st, int(which.size()) + 1, rowid);
    const int rc = sqlite3_step(st);
    // The error code is taken before reset, which can change the connection's error state;
    // clearing bindings leaves the cached statement holding no copies of this row's values.
    const int code = sqlite3_extended_errcode(m_database->handle());
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        m_database->raise(code);
    if (inserting)
        rowid = sqlite3_last_insert_rowid(m_database->handle());
    if (m_autoIncColumn >= 0)
        m_lastKey = rowid;
    return rowid;
}

// The map key is the shape vector itself, so inserts and updates of the same columns get separate
// statements. The update form is never built with no columns, because writeRow returns early in
// that case.
sqlite3_stmt *Table::writeStatement(const std::vector<bool> &shape,
                                    const std::vector<size_t> &which)
{
    // A cursor posts the same few shapes of row again and again (an import posts thousands):
    // each statement is prepared once per open. The table's structure cannot change while it
    // is open (its lock), and the statements go with the fetch statement when it closes.
    const auto held = m_writes.find(shape);
    if (held != m_writes.end())
        return held->second;
    QStringList names;
    for (const size_t c : which)
        names << quoteId(columns()[c].name);
    QString sql;
    if (shape.back()) {
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteId(m_def.name));
        } else {
            QStringList marks;
            for (size_t i = 0; i < which.size(); ++i)
                marks << QStringLiteral("?%1").arg(i + 1);
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteId(m_def.name), names.join(QLatin1String(", ")),
                           marks.join(QLatin1String(", ")));
        }
    } else {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << QStringLiteral("%1 = ?%2").arg(names[i]).arg(i + 1);
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                  .arg(quoteId(m_def.name), sets.join(QLatin1String(", ")))
                  .arg(which.size() + 1);
    }
    // Rows of very many shapes (a sheet's empty cells leave columns unwritten) keep only the
    // latest ones.
    if (m_writes.size() >= MaxWriteStatements)
        finalizeWrites();
    // At the limit every cached statement is finalized, not just the oldest; pointers returned
    // earlier are no longer valid, but writeRow uses its pointer only before the next call.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    const int rc = sqlite3_prepare_v3(m_database->handle(), utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    // A failed prepare leaves nothing in the cache; the SQL text goes to raise with the error
    // code.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        m_database->raise(sqlite3_extended_errcode(m_database->handle()), sql);
    }
    m_writes.emplace(shape, st);
    return st;
}

void Table::finalizeWrites()
{
    for (const auto &w : m_writes)
        sqlite3_finalize(w.second);
    m_writes.clear();
}

// A one-off statement; step reports any result other than SQLITE_DONE through raise, and deleting
// a rowid that is already gone is not an error.
void Table::removeRow(qint64 rowid)
{
    Statement st(*m_database,
                 QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteId(m_def.name)));
    sqlite3_bind_int64(handleOf(st), 1, rowid);
    st.step();
}

// Each key part in order, with the sign flipped for a descending part; two distinct rows never
// compare equal, since rowid decides last, as in m_orderBy.
int Table::compareRows(const Row &a, const Row &b) const
{
    for (const KeyPart &k : m_key) {
        int c = compareCells(a, k.column, b, k.caseInsensitive);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return a.rowid < b.rowid ? -1 : (a.rowid > b.rowid ? 1 : 0);
}

// Compares only the first `parts` key columns, so a row equals the search values when those
// leading parts match, whatever its later key parts hold. Each value is converted to its column's
// type first, and an unconvertible value throws with the value and field name.
int Table::compareKey(const Row &row, const QVariantList &values, int parts) const
{
    for (int i = 0; i < parts; ++i) {
        const KeyPart &k = m_key[size_t(i)];
        const ColumnInfo &ci = columns()[size_t(k.column)];
        bool ok = true;
        QVariant v = toFieldValue(values[i], ci.type, 0, ci.bytes, ok);
        if (!ok)
            throw EngineError(InvalidValue,
                              QStringLiteral("'%1' is not a valid value for field '%2'.")
                                  .arg(values[i].toString(), ci.name),
                              {values[i].toString(), ci.name});
        int c = compareCellValue(row, k.column, v, k.caseInsensitive);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}

bool Table::inRange(const Row &row) const
{
    // Each detail column must equal its link value exactly (case-sensitive); an unknown detail
    // field or a null link value excludes every row.
    if (m_master) {
        for (int i = 0; i < m_detailFields.size(); ++i) {
            const int c = columnOf(m_detailFields[i]);
            const QVariant v = i < m_linkValues.size() ? m_linkValues[i] : QVariant();
            if (c < 0 || !v.isValid())
                return false;
            bool ok = true;
            const QVariant typed =
                toFieldValue(v, columns()[size_t(c)].type, 0, columns()[size_t(c)].bytes, ok);
            if (compareCellValue(row, c, typed, false) != 0)
                return false;
        }
    }
    if (m_hasRange) {
        // Only leading key parts are checked, up to the longer of the two bounds. Example: a
        // 3-part key, start {5} and end {9, "x"} give n = 2: part 0 must lie in 5..9, part 1 only
        // ≤ "x". Both bounds are inclusive.
        const int n = int(std::min<size_t>(
            m_key.size(), size_t(std::max(m_rangeStart.size(), m_rangeEnd.size()))));
        for (int i = 0; i < n; ++i) {
            const KeyPart &k = m_key[size_t(i)];
            const ColumnInfo &ci = columns()[size_t(k.column)];
            bool ok = true;
            if (i < m_rangeStart.size()) {
                const QVariant lo = toFieldValue(m_rangeStart[i], ci.type, 0, ci.bytes, ok);
                if (compareCellValue(row, k.column, lo, k.caseInsensitive) < 0)
                    return false;
            }
            if (i < m_rangeEnd.size()) {
                const QVariant hi = toFieldValue(m_rangeEnd[i], ci.type, 0, ci.bytes, ok);
                if (compareCellValue(row, k.column, hi, k.caseInsensitive) > 0)
                    return false;
            }
        }
    }
    return true;
}

void Table::prepareNewRow(std::vector<QVariant> &values)
{
    // After the base defaults are set, the master's current values overwrite the detail columns,
    // converted with the field's size so that Alpha truncation applies; a detail field that is not
    // a column is skipped.
    Dataset::prepareNewRow(values);
    if (!m_master)
        return;
    const QVariantList link = masterValues();
    for (int i = 0; i < m_detailFields.size() && i < link.size(); ++i) {
        const int c = columnOf(m_detailFields[i]);
        if (c < 0)
            continue;
        bool ok = true;
        values[size_t(c)] = toFieldValue(link[i], columns()[size_t(c)].type,
                                         columns()[size_t(c)].size, columns()[size_t(c)].bytes, ok);
    }
}

void Table::setMasterSource(DataSource *master, const QString &masterFields,
                            const QString &detailFields)
{
    // Signals from the previous master to this cursor are dropped, so an old master no longer
    // triggers reloads.
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_masterFields = splitFields(masterFields);
    // Without explicit detail fields, the detail columns have the same names as the master fields.
    m_detailFields = detailFields.isEmpty() ? m_masterFields : splitFields(detailFields);
    if (m_master) {
        connect(m_master, &DataSource::dataChanged, this, [this](Field *) { masterChanged(); });
        connect(m_master, &DataSource::stateChanged, this, [this] { masterChanged(); });
    }
    if (isActive())
        refresh();
}

void Table::masterChanged()
{
    if (!isActive())
        return;
    // The rows are reloaded only when the link values actually differ, so editing or scrolling the
    // master without changing its link fields keeps the detail rows and position.
    if (masterValues() != m_linkValues)
        reloadToFirst();
}

// Needs an active cursor in browse mode and a non-empty key. parts is the smaller of key length
// and value count: a 2-part key searched with 3 values uses 2. lower_bound relies on the view
// being in the order compareRows gives, and returns the first row not sorting before the values.
std::vector<Row *>::iterator Table::seek(const QVariantList &values, int &parts)
{
    if (!isActive())
        throw EngineError(InactiveDataset,
                          QStringLiteral("Cannot perform this operation on a closed dataset."));
    checkBrowseMode();
    if (m_key.empty())
        throw EngineError(
            IndexNotFound,
            QStringLiteral("Table %1 has no index for a key search.").arg(m_def.name));
    parts = int(std::min<size_t>(m_key.size(), size_t(values.size())));
    const int n = parts;
    return std::lower_bound(
        m_view.begin(), m_view.end(), values,
        [this, n](const Row *r, const QVariantList &v) { return compareKey(*r, v, n) < 0; });
}

bool Table::findKey(const QVariantList &values)
{
    int parts = 0;
    const auto it = seek(values, parts);
    // The candidate from seek is a match only if it equals the values on the searched parts;
    // otherwise the cursor stays where it was.
    if (it == m_view.end() || compareKey(**it, values, parts) != 0)
        return false;
    // Record numbers are 1-based: iterator offset 0 is record 1.
    setRecNo(int(it - m_view.begin()) + 1);
    return true;
}

void Table::findNearest(const QVariantList &values)
{
    int parts = 0;
    const auto it = seek(values, parts);
    if (m_view.empty())
        return;
    // When every row sorts before the values, seek returns end and the cursor goes to the last
    // row; an empty view leaves the position unchanged.
    setRecNo(it == m_view.end() ? int(m_view.size()) : int(it - m_view.begin()) + 1);
}

void Table::reloadToFirst()
{
    if (!isActive())
        return;
    checkBrowseMode();
    clearRows();
    // loadRows rereads the master values and rebuilds the order, so link and index changes take
    // effect here.
    loadRows();
    rebuildView(true);
    notifyDataChanged();
}

void Table::setRange(const QVariantList &start, const QVariantList &end)
{
    // The range is not written into the SELECT of loadRows; the bounds act only through inRange.
    m_hasRange = true;
    m_rangeStart = start;
    m_rangeEnd = end;
    reloadToFirst();
}

void Table::cancelRange()
{
    // Without an active range there is nothing to undo, so no reload happens.
    if (!m_hasRange)
        return;
    m_hasRange = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    reloadToFirst();
}

void Table::refresh()
{
    Dataset::refresh();
}

} // namespace dv::db
