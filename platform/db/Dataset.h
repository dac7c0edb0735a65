// The common cursor of tables and queries.
//
// A dataset holds the values of its rows in memory in their order (the index of a table, the
// ORDER BY of a query); pictures and memos are read from the file when a field asks for them.
// Its view is the rows that pass the filter text, the record-filter callback and, for a table,
// the range and the master link. recordCount() counts the view.
//
// States: Inactive 0, Browse 1, Edit 2, Insert 3 (the numbers travel between windows).
//
// Cursor rules:
//  - eof() is true only on an empty view or after next() (or moveBy) tried to go past the last
//    row; bof() only on an empty view or after prior() tried to go before the first row, and
//    right after first() / open(). last() clears eof.
//  - Scrolling, insert(), append(), close() and refresh() first run checkBrowseMode(): a
//    pending edit or insert is posted when it was modified and cancelled otherwise.
//  - edit() and deleteRecord() on an empty view raise AtEndOfTable; edit() never turns into an
//    insert.
//  - insert() puts the new row before the current row, append() after the last. cancel() of
//    an insert goes back to the row that was current before it.
//  - After post() the cursor stands on the posted row at its place in the order. When the row
//    no longer belongs to the view (filter, range, master link), the row that followed it
//    becomes current; when none followed, the new last row; when the view is empty, eof and
//    bof are true.
//  - After deleteRecord() the row that followed becomes current, or the new last row.
//  - Changing the filter text, filtered(), refilter() or the range puts the cursor on the first
//    row of the new view.
//  - refresh() reads the rows again and keeps the cursor on the row with the same key; when it
//    is gone, on the row now at the same position (or the last row).
//
// Events: before-events may throw Abort (silent) or an EngineError to stop the operation; the
// exception reaches the caller. Data sources hear of every change unless the controls are
// disabled (counted; an extra enableControls() is harmless; the last one sends one change).
#pragma once

#include "platform/db/Error.h"
#include "platform/db/Field.h"
#include "platform/db/TableDef.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace dv::db
{

class Database;
class DataSource;
class FilterExpression;
struct Row;

enum class DatasetState { Inactive = 0, Browse = 1, Edit = 2, Insert = 3 };

enum LocateOption : unsigned { LocateCaseInsensitive = 0x1, LocatePartialKey = 0x2 };

class Dataset : public QObject
{
    Q_OBJECT
public:
    using Event = std::function<void(Dataset &)>;

    ~Dataset() override;

    Database *database() const { return m_database; }

    // Opening and closing.
    void open();
    void close();
    void setActive(bool active) { active ? open() : close(); }
    bool isActive() const { return m_state != DatasetState::Inactive; }
    DatasetState state() const { return m_state; }
    bool isEditing() const
    {
        return m_state == DatasetState::Edit || m_state == DatasetState::Insert;
    }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Navigation over the view.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance); // returns the distance moved
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const; // 1-based position in the view, 0 without a current row
    void setRecNo(int recNo);

    // Fields.
    int fieldCount() const { return int(m_fields.size()); }
    Field *field(int index) const;
    Field *field(const QString &name) const;     // FieldNotFound when missing
    Field *findField(const QString &name) const; // nullptr when missing
    QList<Field *> fields() const;
    // Declared before the first open; kept across close and open.
    Field *addCalculatedField(const QString &name, FieldType type, int size = 0);
    Field *addLookupField(const QString &name, FieldType type, int size,
                          const QStringList &keyFields, Dataset *lookupDataset,
                          const QStringList &lookupKeyFields, const QString &resultField);

    // Editing (tables; queries are read-only).
    void edit();
    void insert();
    void append();
    // Writes the pending row in its own transaction (or the caller's) and returns the row's
    // auto-increment key (0 for a table without one). KeyViolation and RequiredFieldMissing
    // leave the row in edit or insert state.
    qint64 post();
    void cancel();
    void deleteRecord();
    void checkBrowseMode();
    bool isModified() const { return m_modified; }

    // Filters in the engine's syntax (see Filter.h) and the record-filter callback.
    void setFilter(const QString &text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool isFiltered() const { return m_filtered; }
    void refilter(); // re-evaluates the view, e.g. after the callback's criterion changed

    // Searching without an index; locate moves the cursor when found.
    bool locate(const QStringList &fields, const QVariantList &values, unsigned options = 0);
    // Value of resultField in the first row (of all rows, filter ignored) whose fields equal the
    // values; the cursor does not move. Null when none.
    QVariant lookup(const QStringList &fields, const QVariantList &values,
                    const QString &resultField) const;

    // Bookmarks: a row's identity; valid while the row exists.
    using Bookmark = qint64;
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark bookmark);

    // Controls.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Re-reads the rows, keeping the cursor on the same row (see the cursor rules).
    virtual void refresh();
    // Reads one row again after a statement changed it behind the cursor, without reading the
    // others: the row of this bookmark takes its stored values and its place in the order (it
    // leaves the view when it is gone or no longer passes); the cursor stays on its row. False,
    // and nothing changes, while a row is edited or inserted or when the cursor never read the
    // row (another master's detail, outside the range).
    bool refreshRow(Bookmark bookmark);

    // Lets a painter read another row of the view without moving the cursor and without
    // events: while the object lives, fields read the row at the given 0-based view position.
    class RowPeek
    {
    public:
        RowPeek(Dataset &ds, int viewIndex);
        ~RowPeek();
        RowPeek(const RowPeek &) = delete;
        RowPeek &operator=(const RowPeek &) = delete;

    private:
        Dataset &m_ds;
        int m_saved;
    };

    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeScroll, afterScroll;
    Event beforeEdit, afterEdit;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event onCalcFields;
    std::function<bool(Dataset &)> onFilterRecord;

protected:
    explicit Dataset(Database *db, QObject *parent = nullptr);

    // Implemented by tables and queries.
    struct ColumnInfo {
        QString name;
        FieldType type = FieldType::Alpha;
        int size = 0;
        bool required = false;
        bool bytes = false;
        bool loadOnDemand = false; // memo and picture columns: read when asked
        QVariant defaultValue;
    };
    virtual void doOpen(std::vector<ColumnInfo> &columns) = 0; // structure, rows via loadRows
    virtual void loadRows() = 0;                               // fills m_rows in order
    virtual void doClose() {}
    virtual qint64 writeRow(bool inserting, const std::vector<QVariant> &values,
                            const std::vector<bool> &changed, qint64 rowid);
    virtual void removeRow(qint64 rowid);
    virtual QVariant readOnDemand(qint64 rowid, int column) const;
    virtual std::unique_ptr<Row> fetchRow(qint64 rowid) const; // a stored row, read again
    virtual qint64 autoIncKey(qint64 rowid) const
    {
        (void)rowid;
        return 0;
    }
    virtual int compareRows(const Row &a, const Row &b) const; // view order
    virtual bool inRange(const Row &row) const;                // range and master link
    virtual void prepareNewRow(std::vector<QVariant> &values); // defaults, master link
    virtual void afterLoad() {}

    // Helpers for subclasses.
    void closeQuietly() noexcept;
    void clearRows();
    void addRow(std::unique_ptr<Row> row); // appends (rows come in order)
    std::unique_ptr<Row> makeRow(qint64 rowid, void *stmt, int firstColumn) const;
    void rebuildView(bool toFirst);
    void notifyDataChanged(Field *field = nullptr);
    void notifyStateChanged();
    const std::vector<ColumnInfo> &columns() const { return m_columns; }
    const Row *currentRow() const;
    QVariant rowValue(const Row &row, int column) const;
    int columnOf(const QString &name) const;

    Database *m_database;
    std::vector<std::unique_ptr<Row>> m_rows; // all rows read, in order
    std::vector<Row *> m_view;                // rows that pass filter and range
    bool m_readOnly = false;

private:
    friend class Field;
    friend class DataSource;
    friend class Database;
    void setState(DatasetState s);
    void fire(const Event &e);
    void buildFields();
    bool passes(Row &row);
    void compileFilter();
    void place(std::unique_ptr<Row> row); // puts a posted row into m_rows and the view
    void eraseRow(const Row *row);        // removes a row from m_rows
    std::vector<std::unique_ptr<Row>>::iterator heldRow(const Row *row); // its place in m_rows
    // After an edit: the posted row replaces the current one when its place stays the same.
    bool replaceInPlace(std::unique_ptr<Row> &fresh);
    void moveTo(int index, bool fireScroll = true);
    // After the rows were read again: the cursor on the row of key, else at index (clamped).
    void returnTo(Bookmark key, int index);
    QVariant fieldValue(const Field &f) const;
    void setFieldValue(Field &f, const QVariant &v);
    void computeCalcFields();
    void attachSource(DataSource *s);
    void detachSource(DataSource *s);

    std::vector<ColumnInfo> m_columns;
    mutable std::vector<bool> m_deferred; // per column: read on demand
    std::vector<std::unique_ptr<Field>> m_fields;
    DatasetState m_state = DatasetState::Inactive;
    int m_cur = -1;  // index into m_view; -1 without a current row
    int m_peek = -1; // RowPeek position or -1
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    int m_beforeInsert = -1;        // view index current before insert()
    std::vector<QVariant> m_buffer; // edit buffer, one per column
    std::vector<bool> m_changed;
    qint64 m_editRowid = 0;
    std::vector<QVariant> m_calcValues; // one per field (lookup and calculated)
    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<FilterExpression> m_filterExpr;
    int m_disableCount = 0;
    QList<QPointer<DataSource>> m_sources;
    bool m_inCalc = false;
    Row *m_filterRow = nullptr; // row being judged by the filter callback
};

// The field `name` of `ds`, the name written as a plain literal in the code that knows its
// columns; FieldNotFound when it is missing, like field().
inline Field *F(const Dataset &ds, const char *name)
{
    return ds.field(QString::fromLatin1(name));
}

// The dataset's controls disabled for the lifetime of the object, enabled again however the
// scope ends (a loop over the rows that the controls need not follow).
class ControlsDisabled
{
public:
    explicit ControlsDisabled(Dataset &ds) : m_ds(ds) { m_ds.disableControls(); }
    ~ControlsDisabled() { m_ds.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    Dataset &m_ds;
};

} // namespace dv::db
