/*
 * Implements the in-memory cursor that every dataset shares. doOpen() supplies the columns and
 * loadRows() fills m_rows, which owns the rows and keeps them in compareRows() order.
 * rebuildView() puts into m_view the rows that pass inRange(), the filter text and onFilterRecord,
 * and m_cur indexes m_view. A field reads from the row under filter evaluation, from the edit
 * buffer while editing, or from the current or peeked row. post() writes the buffer through
 * writeRow() inside a Transaction, reads the stored row back with fetchRow() and puts it into both
 * lists in order; the virtual hooks' defaults here make an unordered, read-only dataset.
 */
#include "platform/db/Dataset.h"

#include "platform/db/Collation.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Filter.h"
#include "platform/db/StatementHandle.h"

#include <sqlite3.h>

#include <algorithm>

namespace dv::db
{

// Registering with the connection lets Database::close() close this dataset before the connection
// goes.
Dataset::Dataset(Database *db, QObject *parent) : QObject(parent), m_database(db)
{
    if (m_database)
        m_database->attach(this);
}

void Dataset::closeQuietly() noexcept
{
    // Used by destructors, which must not throw: a pending row is dropped, not posted.
    try {
        if (isActive()) {
            // Cancelling first matters: close() runs checkBrowseMode(), which would post a
            // modified buffer, and a post can throw or write in a destructor.
            if (isEditing())
                cancel();
            close();
        }
    } catch (...) {
    }
}

Dataset::~Dataset()
{
    closeQuietly();
    // Sources keep a pointer back to the dataset; clearing it keeps them from reaching a destroyed
    // one.
    for (const QPointer<DataSource> &s : m_sources)
        if (s)
            s->m_dataset = nullptr;
    if (m_database)
        m_database->detach(this);
}

// Every event is an optional callback; an unset one is skipped.
void Dataset::fire(const Event &e)
{
    if (e)
        e(*this);
}

// Sources hear only of real changes; a repeated state sends nothing.
void Dataset::setState(DatasetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    notifyStateChanged();
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void Dataset::open()
{
    // Opening an active dataset does nothing, so no events fire twice.
    if (isActive())
        return;
    if (!m_database || !m_database->isOpen())
        throw EngineError(InactiveDataset, QStringLiteral("The database is not open."));
    fire(beforeOpen);
    std::vector<ColumnInfo> cols;
    // doOpen() runs outside the try: if it throws, nothing has been built yet that needs undoing.
    doOpen(cols);
    try {
        m_columns = std::move(cols);
        m_deferred.clear();
        buildFields();
        // Browse is set early without notifying, because loadRows(), afterLoad() and the filter
        // read values, and fieldValue() returns null while the dataset is inactive.
        m_state = DatasetState::Browse; // rows may be read from here on
        loadRows();
        afterLoad();
        if (m_filtered)
            compileFilter();
        rebuildView(true);
    } catch (...) {
        // On any failure the dataset is left inactive, with no rows and its source closed, and
        // sources are not told, since they never saw it open.
        m_state = DatasetState::Inactive;
        clearRows();
        doClose();
        throw;
    }
    // Reset to Inactive so that setState() sees a change and notifies the sources exactly once.
    m_state = DatasetState::Inactive;
    setState(DatasetState::Browse);
    fire(afterOpen);
    notifyDataChanged();
}

void Dataset::close()
{
    if (!isActive())
        return;
    // A pending edit is posted or cancelled first; a failing post throws here and leaves the
    // dataset open.
    checkBrowseMode();
    fire(beforeClose);
    clearRows();
    m_filterExpr.reset();
    doClose();
    m_cur = -1;
    m_eof = m_bof = true;
    setState(DatasetState::Inactive);
    fire(afterClose);
    notifyDataChanged();
}

// Keeps the Field objects whose names (case-insensitive) match a column across reopening, so
// callers' pointers to them stay valid. Data fields come first in column order, then the
// calculated and lookup fields in their old order. Data fields whose column is gone are destroyed,
// and each field's index is renumbered.
void Dataset::buildFields()
{
    std::vector<std::unique_ptr<Field>> old = std::move(m_fields);
    m_fields.clear();
    auto take = [&old](const QString &name) -> std::unique_ptr<Field> {
        for (auto &f : old)
            if (f && f->m_name.compare(name, Qt::CaseInsensitive) == 0)
                return std::move(f);
        return nullptr;
    };
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const ColumnInfo &ci = m_columns[c];
        std::unique_ptr<Field> f = take(ci.name);
        // A calculated or lookup field that has a column's name gives way to a new data field.
        if (!f || f->m_kind != Field::Data)
            f.reset(new Field(this, ci.name, ci.type, ci.size, Field::Data));
        f->m_name = ci.name;
        f->m_type = ci.type;
        f->m_size = ci.size;
        f->m_required = ci.required;
        f->m_bytes = ci.bytes;
        f->m_default = ci.defaultValue;
        f->m_column = int(c);
        m_fields.push_back(std::move(f));
    }
    for (auto &f : old)
        if (f && f->m_kind != Field::Data)
            m_fields.push_back(std::move(f));
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_index = int(i);
    // Calculated values are per field index, so they are cleared whenever the field list is
    // rebuilt.
    m_calcValues.assign(m_fields.size(), QVariant());
}

// Names must be unique without regard to case; the new field goes after every existing field.
Field *Dataset::addCalculatedField(const QString &name, FieldType type, int size)
{
    if (findField(name))
        throw EngineError(InvalidValue, QStringLiteral("Duplicate field name '%1'.").arg(name));
    m_fields.emplace_back(new Field(this, name, type, size, Field::Calculated));
    m_fields.back()->m_index = int(m_fields.size() - 1);
    m_calcValues.resize(m_fields.size());
    return m_fields.back().get();
}

// The value is found by matching this row's keyFields against lookupDataset's lookupKeyFields and
// reading resultField there; fieldValue() does this on every read.
Field *Dataset::addLookupField(const QString &name, FieldType type, int size,
                               const QStringList &keyFields, Dataset *lookupDataset,
                               const QStringList &lookupKeyFields, const QString &resultField)
{
    if (findField(name))
        throw EngineError(InvalidValue, QStringLiteral("Duplicate field name '%1'.").arg(name));
    auto *f = new Field(this, name, type, size, Field::Lookup);
    f->keyFields = keyFields;
    f->lookupDataset = lookupDataset;
    f->lookupKeyFields = lookupKeyFields;
    f->lookupResultField = resultField;
    m_fields.emplace_back(f);
    f->m_index = int(m_fields.size() - 1);
    m_calcValues.resize(m_fields.size());
    return f;
}

Field *Dataset::field(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw EngineError(FieldNotFound, QStringLiteral("Field index %1 out of range.").arg(index));
    return m_fields[size_t(index)].get();
}

// An exact name wins. Otherwise, whatever precedes the last dot is dropped and the search repeats,
// so "a.b.c" finds field c.
Field *Dataset::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    // "wwein.w_name" names the field w_name.
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot >= 0)
        return findField(name.mid(dot + 1));
    return nullptr;
}

Field *Dataset::field(const QString &name) const
{
    if (Field *f = findField(name))
        return f;
    throw EngineError(FieldNotFound, QStringLiteral("Field '%1' not found.").arg(name), {name});
}

QList<Field *> Dataset::fields() const
{
    QList<Field *> out;
    for (const auto &f : m_fields)
        out << f.get();
    return out;
}

// Searches only the data columns, not calculated or lookup fields; -1 when there is none.
int Dataset::columnOf(const QString &name) const
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(c);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Rows and view

void Dataset::clearRows()
{
    // The view goes first, since it holds pointers into the rows that the next line destroys.
    m_view.clear();
    m_rows.clear();
    m_cur = -1;
}

void Dataset::addRow(std::unique_ptr<Row> row)
{
    m_rows.push_back(std::move(row));
}

std::unique_ptr<Row> Dataset::makeRow(qint64 rowid, void *stmt, int firstColumn) const
{
    // The deferred flags are built lazily from each column's loadOnDemand. They are rebuilt when
    // the column count differs, and open() clears them so reopened columns take fresh flags.
    if (m_deferred.size() != m_columns.size()) {
        m_deferred.resize(m_columns.size());
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_deferred[c] = m_columns[c].loadOnDemand;
    }
    return readRow(rowid, static_cast<sqlite3_stmt *>(stmt), firstColumn, int(m_columns.size()),
                   m_deferred);
}

QVariant Dataset::rowValue(const Row &row, int column) const
{
    const ColumnInfo &ci = m_columns[size_t(column)];
    // Deferred cells are not kept in the row: each read goes through readOnDemand() again.
    if (row.cellType(column) == CellDeferred)
        return readOnDemand(row.rowid, column);
    return cellValue(row, column, ci.type, ci.bytes);
}

const Row *Dataset::currentRow() const
{
    // A RowPeek index takes precedence over the cursor, so field reads show the peeked row.
    if (m_peek >= 0 && m_peek < int(m_view.size()))
        return m_view[size_t(m_peek)];
    if (m_cur >= 0 && m_cur < int(m_view.size()))
        return m_view[size_t(m_cur)];
    return nullptr;
}

void Dataset::compileFilter()
{
    // Names in the filter text resolve only to data columns, giving their position and type; a
    // calculated or lookup field name is not found.
    m_filterExpr = FilterExpression::parse(m_filterText,
                                           [this](const QString &name, int &pos, FieldType &type) {
                                               const int c = columnOf(name);
                                               if (c < 0)
                                                   return false;
                                               pos = c;
                                               type = m_columns[size_t(c)].type;
                                               return true;
                                           });
}

bool Dataset::passes(Row &row)
{
    // inRange() always applies; the filter text and onFilterRecord apply only when filtering is
    // on.
    if (!inRange(row))
        return false;
    if (!m_filtered)
        return true;
    if (m_filterExpr && !m_filterExpr->matches([this, &row](int c) { return rowValue(row, c); }))
        return false;
    if (onFilterRecord) {
        // While the handler runs, fieldValue() reads from this row. The previous row is restored
        // afterwards, also when the handler throws, so nested evaluations return to the outer row.
        Row *saved = m_filterRow;
        m_filterRow = &row;
        bool ok = false;
        try {
            ok = onFilterRecord(*this);
        } catch (...) {
            m_filterRow = saved;
            throw;
        }
        m_filterRow = saved;
        return ok;
    }
    return true;
}

// With toFirst the cursor goes to the first visible row; otherwise it stays on the current row if
// that row still passes. Example: five rows, the cursor on index 3 and that row still passing:
// m_cur stays 3 and neither bof nor eof is set.
void Dataset::rebuildView(bool toFirst)
{
    const Row *keep = toFirst ? nullptr : currentRow();
    m_view.clear();
    m_view.reserve(m_rows.size());
    for (auto &r : m_rows)
        if (passes(*r))
            m_view.push_back(r.get());
    m_cur = m_view.empty() ? -1 : 0;
    if (keep) {
        auto it = std::find(m_view.begin(), m_view.end(), keep);
        if (it != m_view.end())
            m_cur = int(it - m_view.begin());
    }
    m_bof = true;
    m_eof = m_view.empty();
    if (!toFirst && m_cur > 0)
        m_bof = false;
}

bool Dataset::isEmpty() const
{
    return m_view.empty();
}
int Dataset::recordCount() const
{
    return int(m_view.size());
}
int Dataset::recNo() const
{
    return m_cur + 1;
}

// By default every row is in range and all rows compare equal, so upper_bound in place() puts a
// posted row at the end.
bool Dataset::inRange(const Row &) const
{
    return true;
}
int Dataset::compareRows(const Row &, const Row &) const
{
    return 0;
}
// The caller sizes values to the column count; each column starts with its default.
void Dataset::prepareNewRow(std::vector<QVariant> &values)
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        values[c] = m_columns[c].defaultValue;
}

// Writing is refused here; a writable subclass returns the rowid of the row it stored.
qint64 Dataset::writeRow(bool, const std::vector<QVariant> &, const std::vector<bool> &, qint64)
{
    throw EngineError(ReadOnlyDataset, QStringLiteral("Cannot modify a read-only dataset."));
}

void Dataset::removeRow(qint64)
{
    throw EngineError(ReadOnlyDataset, QStringLiteral("Cannot modify a read-only dataset."));
}

// The default has no deferred data to read, so such cells read as null.
QVariant Dataset::readOnDemand(qint64, int) const
{
    return {};
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Dataset::moveTo(int index, bool fireScroll)
{
    if (fireScroll)
        fire(beforeScroll);
    m_cur = index;
    if (fireScroll)
        fire(afterScroll);
    notifyDataChanged();
}

static void requireActive(const Dataset &ds)
{
    if (!ds.isActive())
        throw EngineError(InactiveDataset,
                          QStringLiteral("Cannot perform this operation on a closed dataset."));
}

void Dataset::first()
{
    requireActive(*this);
    checkBrowseMode();
    // An empty view leaves no current row (-1) and sets eof.
    moveTo(m_view.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_view.empty();
}

void Dataset::last()
{
    requireActive(*this);
    checkBrowseMode();
    // On a non-empty view both bof and eof become false, even when there is just one row.
    moveTo(int(m_view.size()) - 1);
    m_eof = m_view.empty();
    m_bof = m_view.empty();
}

void Dataset::next()
{
    requireActive(*this);
    checkBrowseMode();
    // At the last row the cursor stays put and only eof is set; prior() does the same at the first
    // row with bof.
    if (m_cur + 1 < int(m_view.size())) {
        moveTo(m_cur + 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    requireActive(*this);
    checkBrowseMode();
    if (m_cur > 0) {
        moveTo(m_cur - 1);
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

int Dataset::moveBy(int distance)
{
    requireActive(*this);
    checkBrowseMode();
    if (m_view.empty())
        return 0;
    // The target is clamped to the view. Example: ten rows, the cursor at 7 and moveBy(5): the
    // target is 9, moved is 2, eof is set, and 2 is returned.
    const int target = std::clamp(m_cur + distance, 0, int(m_view.size()) - 1);
    const int moved = target - m_cur;
    if (moved != 0)
        moveTo(target);
    m_eof = distance > 0 && moved < distance;
    m_bof = distance < 0 && moved > distance;
    return moved;
}

void Dataset::setRecNo(int recNo)
{
    requireActive(*this);
    checkBrowseMode();
    // Record numbers are 1-based; a number outside the view is ignored without moving.
    if (recNo < 1 || recNo > int(m_view.size()))
        return;
    moveTo(recNo - 1);
    m_eof = m_bof = false;
}

// ---------------------------------------------------------------------------------------------
// Field values

void Dataset::computeCalcFields()
{
    // m_inCalc blocks re-entry: a handler that reads a calculated field would otherwise call back
    // into here. While it is set, setFieldValue() stores calculated values instead of refusing
    // them.
    if (m_inCalc || !onCalcFields)
        return;
    // Every calculated value starts null, so a field the handler does not set reads as null. The
    // handler runs again on each read of a calculated field.
    for (const auto &f : m_fields)
        if (f->m_kind == Field::Calculated)
            m_calcValues[size_t(f->m_index)] = QVariant();
    m_inCalc = true;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_inCalc = false;
        throw;
    }
    m_inCalc = false;
}

QVariant Dataset::fieldValue(const Field &f) const
{
    auto *self = const_cast<Dataset *>(this);
    if (f.m_kind == Field::Calculated) {
        // A calculated value needs a row context: a current row, an edit in progress, or a row
        // under filter evaluation.
        if (!isActive() || (!currentRow() && !isEditing() && !m_filterRow))
            return {};
        self->computeCalcFields();
        return m_calcValues[size_t(f.m_index)];
    }
    if (f.m_kind == Field::Lookup) {
        if (!f.lookupDataset || !f.lookupDataset->isActive())
            return {};
        QVariantList keys;
        for (const QString &k : f.keyFields)
            keys << field(k)->value();
        // Any missing key gives null without searching the lookup dataset.
        for (const QVariant &k : keys)
            if (!k.isValid())
                return {};
        return f.lookupDataset->lookup(f.lookupKeyFields, keys, f.lookupResultField);
    }
    if (f.m_column < 0 || !isActive())
        return {};
    if (m_filterRow)
        return rowValue(*m_filterRow, f.m_column);
    const bool peekingOther = m_peek >= 0 && m_peek != m_cur;
    // While editing, reads come from the buffer, unless a RowPeek shows some other row.
    if (isEditing() && !peekingOther) {
        const size_t c = size_t(f.m_column);
        // In Edit a deferred, unchanged column is read from the stored row into the buffer, with
        // m_changed kept false so the value is not written back as a change. In Insert there is no
        // stored row to read.
        if (!m_changed[c] && m_columns[c].loadOnDemand && m_state == DatasetState::Edit) {
            self->m_buffer[c] = readOnDemand(m_editRowid, f.m_column);
            self->m_changed[c] = false;
        }
        return m_buffer[c];
    }
    const Row *row = currentRow();
    return row ? rowValue(*row, f.m_column) : QVariant();
}

void Dataset::setFieldValue(Field &f, const QVariant &in)
{
    // Values set by onCalcFields skip the read-only and edit checks; a conversion failure is not
    // reported.
    if (f.m_kind == Field::Calculated && m_inCalc) {
        bool ok = true;
        m_calcValues[size_t(f.m_index)] = toFieldValue(in, f.m_type, f.m_size, f.m_bytes, ok);
        return;
    }
    if (f.isReadOnly() || m_readOnly)
        throw EngineError(ReadOnlyDataset,
                          QStringLiteral("Field '%1' cannot be modified.").arg(f.m_name));
    if (!isEditing())
        throw EngineError(NotInEditMode, QStringLiteral("Dataset not in edit or insert mode."));
    // Conversion and the range check may throw before the buffer changes.
    const QVariant v = f.convert(in);
    f.checkRange(v);
    const size_t c = size_t(f.m_column);
    // The old value is taken before overwriting so that a throwing onValidate leaves the buffer as
    // it was; the field is marked changed only once validation has passed.
    const QVariant old = fieldValue(f);
    m_buffer[c] = v;
    if (f.onValidate) {
        try {
            f.onValidate(f);
        } catch (...) {
            m_buffer[c] = old;
            throw;
        }
    }
    m_changed[c] = true;
    m_modified = true;
    if (f.onChange)
        f.onChange(f);
    notifyDataChanged(&f);
}

// ---------------------------------------------------------------------------------------------
// Editing

void Dataset::edit()
{
    requireActive(*this);
    // Calling edit() again while editing is a no-op; in Insert it keeps the new row.
    if (isEditing())
        return;
    if (m_readOnly)
        throw EngineError(ReadOnlyDataset, QStringLiteral("Cannot modify a read-only dataset."));
    const Row *row = m_cur >= 0 ? m_view[size_t(m_cur)] : nullptr;
    if (!row)
        throw EngineError(AtEndOfTable, QStringLiteral("No current record: the dataset is empty."));
    fire(beforeEdit);
    m_buffer.assign(m_columns.size(), QVariant());
    m_changed.assign(m_columns.size(), false);
    // Deferred cells stay empty here and are read from the stored row on first access.
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (row->cellType(int(c)) != CellDeferred)
            m_buffer[c] = cellValue(*row, int(c), m_columns[c].type, m_columns[c].bytes);
    m_editRowid = row->rowid;
    m_modified = false;
    setState(DatasetState::Edit);
    fire(afterEdit);
}

void Dataset::insert()
{
    requireActive(*this);
    // A pending edit is posted or cancelled before a new row begins.
    checkBrowseMode();
    if (m_readOnly)
        throw EngineError(ReadOnlyDataset, QStringLiteral("Cannot modify a read-only dataset."));
    fire(beforeInsert);
    // The cursor position is kept so that cancel() can return there.
    m_beforeInsert = m_cur;
    m_buffer.assign(m_columns.size(), QVariant());
    m_changed.assign(m_columns.size(), false);
    prepareNewRow(m_buffer);
    // Columns that have a default count as changed, so writeRow() stores those defaults.
    for (size_t c = 0; c < m_columns.size(); ++c)
        m_changed[c] = m_buffer[c].isValid();
    // A rowid of 0 means the row has not been stored yet.
    m_editRowid = 0;
    m_modified = false;
    m_eof = m_bof = false;
    setState(DatasetState::Insert);
    fire(onNewRecord);
    fire(afterInsert);
    notifyDataChanged();
}

void Dataset::append()
{
    // Same as insert(): where the new row lands is decided by the order once it is posted.
    insert();
}

qint64 Dataset::post()
{
    requireActive(*this);
    if (!isEditing())
        throw EngineError(NotInEditMode, QStringLiteral("Dataset not in edit or insert mode."));
    // Controls push their pending input into the buffer first, so the checks below see it.
    for (const QPointer<DataSource> &s : m_sources)
        if (s && s->isEnabled())
            emit s->updateData();
    fire(beforePost);
    // A beforePost handler may cancel the edit; nothing is written then, and 0 is returned.
    if (!isEditing()) // the handler cancelled
        return 0;
    const bool inserting = m_state == DatasetState::Insert;
    for (const auto &f : m_fields) {
        // Auto-increment fields are skipped, since the write assigns them; calculated and lookup
        // fields are never required.
        if (f->m_kind != Field::Data || !f->m_required || f->m_type == FieldType::AutoInc)
            continue;
        const QVariant v = fieldValue(*f);
        if (!v.isValid() || v.isNull())
            throw EngineError(RequiredFieldMissing,
                              QStringLiteral("Field '%1' must have a value.").arg(f->m_name),
                              {f->displayName()});
    }
    qint64 rowid = 0;
    {
        // If writeRow() throws, the transaction rolls back and the dataset stays in edit mode with
        // its buffer.
        Transaction tx(*m_database);
        rowid = writeRow(inserting, m_buffer, m_changed, m_editRowid);
        tx.commit();
    }
    // The row is read back as stored (defaults, auto-increment values). The base fetchRow() gives
    // null, which place() treats as a row not to show.
    std::unique_ptr<Row> fresh = fetchRow(rowid);
    bool replaced = false;
    // Only an edit of the row under the cursor replaces a held row; after an insert, every old row
    // stays.
    if (!inserting && m_cur >= 0 && m_view[size_t(m_cur)]->rowid == rowid) {
        replaced = replaceInPlace(fresh);
        if (!replaced) {
            Row *p = m_view[size_t(m_cur)];
            m_view.erase(m_view.begin() + m_cur);
            eraseRow(p);
        }
    }
    // Browse is set and the buffer dropped before the row is placed, so filter handlers that
    // passes() runs see no edit in progress; sources are told afterwards.
    m_state = DatasetState::Browse;
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    if (!replaced)
        place(std::move(fresh));
    fire(afterPost);
    notifyStateChanged();
    notifyDataChanged();
    return autoIncKey(rowid);
}

void Dataset::place(std::unique_ptr<Row> fresh)
{
    // The posted row's place in the order decides where the cursor goes, whether or not the
    // row still belongs to the view.
    if (!fresh) {
        // Without a row the cursor is only clamped to the view, and becomes -1 when the view is
        // empty.
        m_cur = std::min(std::max(m_cur, 0), int(m_view.size()) - 1);
    } else {
        auto less = [this](const Row *a, const Row *b) { return compareRows(*a, *b) < 0; };
        // upper_bound puts the row after others that compare equal to it. Example: view keys 10,
        // 20, 30 and a fresh 25 give pos 2.
        const auto vpos = std::upper_bound(m_view.begin(), m_view.end(), fresh.get(), less);
        const int pos = int(vpos - m_view.begin());
        // A row in range is held in m_rows even when the filter hides it. A hidden 25 leaves the
        // cursor on 30, and a hidden 35 (pos 3, past the end) leaves it on the last row.
        if (inRange(*fresh)) {
            Row *p = fresh.get();
            const auto rpos = std::upper_bound(
                m_rows.begin(), m_rows.end(), p,
                [&less](const Row *a, const std::unique_ptr<Row> &b) { return less(a, b.get()); });
            m_rows.insert(rpos, std::move(fresh));
            if (passes(*p)) {
                m_view.insert(m_view.begin() + pos, p);
                m_cur = pos;
            } else {
                m_cur = pos < int(m_view.size()) ? pos : int(m_view.size()) - 1;
            }
        } else {
            m_cur = pos < int(m_view.size()) ? pos : int(m_view.size()) - 1;
        }
    }
    // Both flags are cleared whenever any row is visible.
    m_eof = m_view.empty();
    m_bof = m_view.empty();
}

std::unique_ptr<Row> Dataset::fetchRow(qint64) const
{
    return nullptr;
}

std::vector<std::unique_ptr<Row>>::iterator Dataset::heldRow(const Row *row)
{
    // Rows are in order: search near the row's place before walking the whole list.
    auto it = std::lower_bound(
        m_rows.begin(), m_rows.end(), row,
        [this](const std::unique_ptr<Row> &a, const Row *b) { return compareRows(*a, *b) < 0; });
    while (it != m_rows.end() && it->get() != row && compareRows(**it, *row) == 0)
        ++it;
    // When the order does not lead to the row, a full walk follows; end() means the row is not
    // held.
    if (it == m_rows.end() || it->get() != row)
        it = std::find_if(m_rows.begin(), m_rows.end(),
                          [row](const auto &r) { return r.get() == row; });
    return it;
}

void Dataset::eraseRow(const Row *row)
{
    const auto it = heldRow(row);
    if (it != m_rows.end())
        m_rows.erase(it);
}

bool Dataset::replaceInPlace(std::unique_ptr<Row> &fresh)
{
    // The usual edit leaves the row where it stood in the order and in the view: it then takes
    // the old row's place, instead of both lists moving every row behind it twice.
    if (!fresh)
        return false;
    const size_t cur = size_t(m_cur);
    const auto held = heldRow(m_view[cur]);
    if (held == m_rows.end())
        return false;
    const auto fits = [this, &fresh](const Row *before, const Row *after) {
        // The fresh row must sort at or after its neighbour before and strictly before its
        // neighbour after, which matches upper_bound's placing of equal rows. Example: view 10,
        // 20, 30 with 20 edited to 25 fits; edited to 35 it does not, and post() removes and
        // re-places it.
        return (!before || compareRows(*fresh, *before) >= 0) &&
               (!after || compareRows(*fresh, *after) < 0);
    };
    const size_t at = size_t(held - m_rows.begin());
    if (!fits(cur > 0 ? m_view[cur - 1] : nullptr,
              cur + 1 < m_view.size() ? m_view[cur + 1] : nullptr) ||
        !fits(at > 0 ? m_rows[at - 1].get() : nullptr,
              at + 1 < m_rows.size() ? m_rows[at + 1].get() : nullptr) ||
        !inRange(*fresh) || !passes(*fresh))
        return false;
    // Assigning into the held slot destroys the old row. On success fresh is left empty; on
    // failure it is untouched and the caller still owns it.
    m_view[cur] = fresh.get();
    *held = std::move(fresh);
    m_eof = false;
    m_bof = false;
    return true;
}

void Dataset::cancel()
{
    if (!isEditing())
        return;
    fire(beforeCancel);
    const bool inserting = m_state == DatasetState::Insert;
    m_buffer.clear();
    m_changed.clear();
    m_modified = false;
    // After a cancelled insert the cursor returns to where it was, clamped to the view, which may
    // have shrunk in the meantime.
    if (inserting)
        m_cur = std::min(m_beforeInsert, int(m_view.size()) - 1);
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    m_state = DatasetState::Browse;
    notifyStateChanged();
    fire(afterCancel);
    notifyDataChanged();
}

void Dataset::deleteRecord()
{
    requireActive(*this);
    // Deleting an unposted new row only discards it.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_readOnly)
        throw EngineError(ReadOnlyDataset, QStringLiteral("Cannot modify a read-only dataset."));
    // Pending changes of an edit are discarded, not posted, before the row is deleted.
    if (m_state == DatasetState::Edit)
        cancel();
    if (m_cur < 0)
        throw EngineError(AtEndOfTable, QStringLiteral("No current record: the dataset is empty."));
    Row *row = m_view[size_t(m_cur)];
    const qint64 rowid = row->rowid;
    {
        // The before-delete handler's statements and the delete itself succeed or fail together.
        Transaction tx(*m_database);
        fire(beforeDelete);
        // If removeRow() or the handler throws, the transaction rolls back and the held rows stay
        // unchanged.
        removeRow(rowid);
        tx.commit();
    }
    const int index = m_cur;
    m_view.erase(m_view.begin() + index);
    eraseRow(row);
    // The cursor keeps its index, so it lands on the following row, or on the new last row when
    // the last was deleted. Example: three rows, delete index 2, and the cursor is 1.
    m_cur = std::min(index, int(m_view.size()) - 1);
    m_eof = m_view.empty();
    m_bof = m_view.empty();
    fire(afterDelete);
    notifyDataChanged();
}

void Dataset::checkBrowseMode()
{
    if (!isEditing())
        return;
    for (const QPointer<DataSource> &s : m_sources)
        if (s && s->isEnabled())
            emit s->updateData();
    // Posting may throw and leave the dataset editing; each caller then does not move or go on.
    if (m_modified)
        post();
    else
        cancel();
}

// ---------------------------------------------------------------------------------------------
// Filters, search, bookmarks

void Dataset::setFilter(const QString &text)
{
    // The text is kept even while inactive or unfiltered; it is compiled only when both the
    // dataset is open and filtering is on.
    if (text == m_filterText)
        return;
    const QString old = m_filterText;
    m_filterText = text;
    if (isActive() && m_filtered) {
        checkBrowseMode();
        try {
            compileFilter();
        } catch (...) {
            // A text that does not compile is not kept, and the view stays as it was.
            m_filterText = old;
            throw;
        }
        rebuildView(true);
        notifyDataChanged();
    }
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (!isActive())
        return;
    checkBrowseMode();
    if (on) {
        try {
            compileFilter();
        } catch (...) {
            // Filtering stays off when the text does not compile.
            m_filtered = false;
            throw;
        }
    } else {
        m_filterExpr.reset();
    }
    rebuildView(true);
    notifyDataChanged();
}

// Re-applies the range and filter, for example when what onFilterRecord tests has changed, and
// moves to the first row.
void Dataset::refilter()
{
    if (!isActive())
        return;
    checkBrowseMode();
    rebuildView(true);
    notifyDataChanged();
}

static bool valueMatches(const Row &row, int column, const QVariant &wanted, const QVariant &have,
                         unsigned options)
{
    const bool ci = options & LocateCaseInsensitive;
    // A partial key applies only to text values. It then compares as a prefix, with case folded as
    // the INTL collation does when case-insensitive; every other value must compare equal.
    if (options & LocatePartialKey && have.typeId() == QMetaType::QString) {
        const QString h = have.toString(), w = wanted.toString();
        if (ci)
            return intlFold(h).startsWith(intlFold(w));
        return h.startsWith(w);
    }
    return compareCellValue(row, column, wanted, ci) == 0;
}

bool Dataset::locate(const QStringList &names, const QVariantList &values, unsigned options)
{
    requireActive(*this);
    checkBrowseMode();
    std::vector<Field *> fs;
    for (const QString &n : names) {
        Field *f = field(n);
        // Only data columns can be searched; calculated and lookup fields are refused.
        if (f->m_column < 0)
            throw EngineError(FieldNotFound,
                              QStringLiteral("Field '%1' cannot be searched.").arg(n));
        fs.push_back(f);
    }
    std::vector<QVariant> wanted;
    for (size_t i = 0; i < fs.size(); ++i) {
        bool ok = true;
        // A name without a value searches for null. A conversion failure is not reported.
        wanted.push_back(i < size_t(values.size())
                             ? toFieldValue(values[int(i)], fs[i]->m_type, 0, fs[i]->m_bytes, ok)
                             : QVariant());
    }
    // Only visible rows are searched, from the top. On a match the cursor moves there; without one
    // it stays where it was.
    for (size_t r = 0; r < m_view.size(); ++r) {
        const Row &row = *m_view[r];
        bool all = true;
        for (size_t i = 0; i < fs.size() && all; ++i) {
            const QVariant have =
                (options & LocatePartialKey) ? rowValue(row, fs[i]->m_column) : QVariant();
            all = valueMatches(row, fs[i]->m_column, wanted[i], have, options);
        }
        if (all) {
            moveTo(int(r));
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

// Searches every held row, filtered out or not, in order, and returns the first match's value
// without moving the cursor. Matching is case-sensitive, and a missing key value never matches.
QVariant Dataset::lookup(const QStringList &names, const QVariantList &values,
                         const QString &resultField) const
{
    if (!isActive())
        return {};
    std::vector<int> cols;
    std::vector<QVariant> wanted;
    for (int i = 0; i < names.size(); ++i) {
        const int c = columnOf(names[i]);
        if (c < 0)
            throw EngineError(FieldNotFound, QStringLiteral("Field '%1' not found.").arg(names[i]),
                              {names[i]});
        cols.push_back(c);
        bool ok = true;
        wanted.push_back(toFieldValue(i < values.size() ? values[i] : QVariant(),
                                      m_columns[size_t(c)].type, 0, m_columns[size_t(c)].bytes,
                                      ok));
    }
    const int result = columnOf(resultField);
    if (result < 0)
        throw EngineError(FieldNotFound, QStringLiteral("Field '%1' not found.").arg(resultField),
                          {resultField});
    for (const auto &r : m_rows) {
        bool all = true;
        for (size_t i = 0; i < cols.size() && all; ++i)
            all = wanted[i].isValid() && compareCellValue(*r, cols[i], wanted[i], false) == 0;
        if (all)
            return rowValue(*r, result);
    }
    return {};
}

Dataset::Bookmark Dataset::bookmark() const
{
    const Row *r = (m_cur >= 0 && m_cur < int(m_view.size())) ? m_view[size_t(m_cur)] : nullptr;
    // A bookmark is the rowid, and 0 means no row; returnTo() and refreshRow() treat 0 that way.
    return r ? r->rowid : 0;
}

bool Dataset::gotoBookmark(Bookmark bookmark)
{
    requireActive(*this);
    checkBrowseMode();
    // Only rows in the view are found; a row hidden by the filter gives false.
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i]->rowid == bookmark) {
            moveTo(int(i));
            m_eof = m_bof = false;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Controls and data sources

void Dataset::disableControls()
{
    // Calls nest: each disable needs its own enable.
    ++m_disableCount;
}

void Dataset::enableControls()
{
    if (m_disableCount == 0)
        return;
    // The last enable sends one state and one data notification for everything suppressed
    // meanwhile.
    if (--m_disableCount == 0) {
        notifyStateChanged();
        notifyDataChanged();
    }
}

void Dataset::notifyDataChanged(Field *field)
{
    if (m_disableCount > 0)
        return;
    // A copy is walked because a receiving slot may attach or detach sources; destroyed sources
    // are skipped.
    const auto sources = m_sources;
    for (const QPointer<DataSource> &s : sources)
        if (s && s->isEnabled())
            emit s->dataChanged(field);
}

void Dataset::notifyStateChanged()
{
    if (m_disableCount > 0)
        return;
    const auto sources = m_sources;
    for (const QPointer<DataSource> &s : sources)
        if (s && s->isEnabled())
            emit s->stateChanged();
}

void Dataset::attachSource(DataSource *s)
{
    // Attaching the same source twice keeps one entry.
    if (!m_sources.contains(s))
        m_sources.append(s);
}

void Dataset::detachSource(DataSource *s)
{
    m_sources.removeAll(s);
}

// Reloads every row from the source, then returns to the same row by rowid, or to the same index
// clamped to the new view when that row is gone.
void Dataset::refresh()
{
    requireActive(*this);
    checkBrowseMode();
    const qint64 key = bookmark();
    const int index = m_cur;
    clearRows();
    loadRows();
    afterLoad();
    rebuildView(true);
    returnTo(key, index);
    m_eof = m_view.empty();
    m_bof = m_view.empty() || m_cur == 0;
    notifyDataChanged();
}

void Dataset::returnTo(Bookmark key, int index)
{
    // Key 0 never matches; an empty view leaves no current row.
    m_cur = -1;
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i]->rowid == key && key != 0)
            m_cur = int(i);
    if (m_cur < 0 && !m_view.empty())
        m_cur = std::clamp(index, 0, int(m_view.size()) - 1);
}

bool Dataset::refreshRow(Bookmark bookmark)
{
    requireActive(*this);
    // Returns false while editing, for the empty bookmark, and when no held row has this rowid.
    if (isEditing() || bookmark == 0)
        return false;
    // The row under the cursor (a row just posted and then stored behind the cursor) usually
    // keeps its place in the order: it takes it as an edit's post does, without a walk over
    // every row.
    if (m_cur >= 0 && size_t(m_cur) < m_view.size() && m_view[size_t(m_cur)]->rowid == bookmark) {
        // replaceInPlace() clears bof and eof, so their earlier values are put back.
        const bool eof = m_eof, bof = m_bof;
        std::unique_ptr<Row> fresh = fetchRow(bookmark);
        if (replaceInPlace(fresh)) {
            m_eof = eof;
            m_bof = bof;
            notifyDataChanged();
            return true;
        }
    }
    const auto held = std::find_if(m_rows.begin(), m_rows.end(),
                                   [bookmark](const auto &r) { return r->rowid == bookmark; });
    if (held == m_rows.end())
        return false;
    const qint64 current = this->bookmark();
    const int index = m_cur;
    const bool eof = m_eof, bof = m_bof;
    std::unique_ptr<Row> fresh = fetchRow(bookmark);
    // The row leaves both lists and is placed again. The cursor then returns to the row that was
    // current, or to its old index if that row has left the view.
    m_view.erase(std::remove(m_view.begin(), m_view.end(), held->get()), m_view.end());
    m_rows.erase(held);
    place(std::move(fresh));
    returnTo(current, index);
    m_eof = m_view.empty() || eof;
    m_bof = m_view.empty() || bof;
    notifyDataChanged();
    return true;
}

// While a RowPeek lives, currentRow() and field reads show the view row at viewIndex without
// moving the cursor or firing scroll events. An index outside the view shows the cursor row, and
// the destructor restores the previous peek so that peeks nest.
Dataset::RowPeek::RowPeek(Dataset &ds, int viewIndex) : m_ds(ds), m_saved(ds.m_peek)
{
    m_ds.m_peek = (viewIndex >= 0 && viewIndex < int(ds.m_view.size())) ? viewIndex : -1;
}

Dataset::RowPeek::~RowPeek()
{
    m_ds.m_peek = m_saved;
}

} // namespace dv::db
