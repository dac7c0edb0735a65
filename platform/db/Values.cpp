/*
 * The engine's storage and conversion layer. Statement wraps one prepared SQLite statement;
 * readRow copies a result row into a compact Row whose cells are packed 64-bit words plus one byte
 * buffer, and Row::cell unpacks them for cellValue and the comparisons. Rows come from
 * thread-local 1 MiB blocks that are rewound or kept as spares once their rows are gone.
 * toFieldValue turns any QVariant into the typed value of a field; bindValue writes it back, with
 * dates and times as ISO text, and compareCellValue renders dates in those same formats so that
 * stored and searched values compare alike.
 */
#include "platform/db/Values.h"

#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/StatementHandle.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace dv::db
{

// Statement::type casts SQLite's type code straight to ColumnType, which is only correct while
// these values agree.
static_assert(int(ColumnType::Integer) == SQLITE_INTEGER && int(ColumnType::Real) == SQLITE_FLOAT &&
              int(ColumnType::Text) == SQLITE_TEXT && int(ColumnType::Blob) == SQLITE_BLOB &&
              int(ColumnType::Null) == SQLITE_NULL);

// A failed prepare finalizes the partial statement, nulls the handle and passes the code and SQL
// text to raise.
Statement::Statement(const Database &db, const QString &sql) : db(db)
{
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), u.constData(), int(u.size()), &m_s, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_s);
        m_s = nullptr;
        db.raise(sqlite3_extended_errcode(db.handle()), sql);
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_s);
}

// Returns true for a row and false when done; any other result goes to raise with the extended
// code.
bool Statement::step()
{
    const int rc = sqlite3_step(m_s);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        db.raise(sqlite3_extended_errcode(db.handle()));
    return false;
}

void Statement::reset()
{
    sqlite3_reset(m_s);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_s);
}

ColumnType Statement::type(int column) const
{
    return ColumnType(sqlite3_column_type(m_s, column));
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_s, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_s, column);
}

// A view into SQLite's own buffer: it is valid only until the statement steps, resets or is
// finalized.
QByteArrayView Statement::textBytes(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_s, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_s, column));
}

QByteArrayView Statement::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_s, column));
    return QByteArrayView(bytes, sqlite3_column_bytes(m_s, column));
}

QString Statement::text(int column) const
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_s, column)),
                             sqlite3_column_bytes(m_s, column));
}

// asInteger(), asBoolean(), asFloat() and asText() are in Field.cpp beside the conversions
// they run, so that those inline into the reads of large result sets (the result tree reads a
// column per wine and view).

QVariant Statement::value(int column, FieldType type, bool bytes) const
{
    return columnValue(m_s, column, type, bytes);
}

// A Row of columns [first, first + count) with no deferred columns and rowid 0.
std::unique_ptr<Row> Statement::row(int first, int count) const
{
    return readRow(0, m_s, first, count, std::vector<bool>(size_t(count), false));
}

int Statement::parameterIndex(const char *name) const
{
    return sqlite3_bind_parameter_index(m_s, name);
}

// True only when SQLite accepted the bind.
bool Statement::bind(int index, const QVariant &value)
{
    return bindValue(m_s, index, value) == SQLITE_OK;
}

bool Statement::bindInteger(int index, qint64 value)
{
    return sqlite3_bind_int64(m_s, index, value) == SQLITE_OK;
}

bool Statement::bindText(int index, QByteArrayView utf8)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer can go away right after
    // the call.
    return sqlite3_bind_text(m_s, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

namespace
{

const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString TimeFormat = QStringLiteral("hh:mm:ss");

// Tries ISO on the first 10 characters, then the day-first forms on the first word. A two-digit
// year that Qt places before 1950 moves up a century: years 00 to 49 become 2000 to 2049, and 50
// to 99 become 1950 to 1999.
QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() >= 10) {
        const QDate iso = QDate::fromString(t.left(10), DateFormat);
        if (iso.isValid())
            return iso;
    }
    for (const char *f : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy"}) {
        QDate d = QDate::fromString(t.section(QLatin1Char(' '), 0, 0), QLatin1String(f));
        if (d.isValid()) {
            if (std::strcmp(f, "dd.MM.yy") == 0 && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return {};
}

QTime parseTime(const QString &text)
{
    const QString t = text.trimmed();
    // Formats are tried from the most to the least precise; an invalid result means none matched.
    for (const char *f : {"hh:mm:ss.zzz", "hh:mm:ss", "hh:mm", "h:mm"}) {
        const QTime v = QTime::fromString(t, QLatin1String(f));
        if (v.isValid())
            return v;
    }
    return {};
}

QDateTime parseDateTime(const QString &text)
{
    QString t = text.trimmed();
    // Replacing 'T' makes "yyyy-MM-ddThh:mm" parse like "yyyy-MM-dd hh:mm". Text with no blank
    // gives midnight, and a time part that does not parse rejects the whole value.
    t.replace(QLatin1Char('T'), QLatin1Char(' '));
    const QDate d = parseDate(t);
    if (!d.isValid())
        return {};
    const int blank = int(t.indexOf(QLatin1Char(' ')));
    QTime time(0, 0);
    if (blank > 0) {
        time = parseTime(t.mid(blank + 1));
        if (!time.isValid())
            return {};
    }
    return QDateTime(d, time);
}

// A comma marks the decimal separator with dots as thousands separators: "1.234,5" becomes
// "1234.5". Without a comma the text is parsed as it stands.
bool parseDouble(QString t, double &out)
{
    t = t.trimmed();
    if (t.contains(QLatin1Char(',')))
        t = t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

QString textOf(const Row &row, const Cell &c)
{
    return QString::fromUtf8(row.bytes + c.off, int(c.len));
}

// Sort classes: null before numbers before text before blobs; integers and reals share one class
// so they compare by value.
int rank(CellType t)
{
    switch (t) {
    case CellNull:
        return 0;
    case CellInt:
    case CellReal:
        return 1;
    case CellText:
        return 2;
    default:
        return 3;
    }
}

int cmpNum(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The packed form of a cell (see Row): the type in bits 0 to 2; a whole number in the 61 bits
// above, or the length of the cell's bytes in bits 3 to 31 and their place in bits 32 to 63.
constexpr unsigned WideInt = 6; // a whole number kept in the byte buffer
// 29 bits of length, so at most 536870911 bytes per cell; PackedBytes refuses more.
constexpr quint32 MaxPackedLength = (quint32(1) << 29) - 1;

bool FitsInWord(qint64 i)
{
    // Values in [-2^60, 2^60) fit in the 61 bits above the 3 type bits; 2^60 itself does not and
    // is stored as a wide integer.
    constexpr qint64 limit = qint64(1) << 60;
    return i >= -limit && i < limit;
}

// Layout: offset in bits 32 to 63, length in bits 3 to 31, type in bits 0 to 2.
quint64 PackedBytes(unsigned type, quint32 off, quint32 len)
{
    if (len > MaxPackedLength)
        throw EngineError(EngineFailure,
                          QStringLiteral("A value of %1 bytes is too large to be held.").arg(len));
    return (quint64(off) << 32) | (quint64(len) << 3) | type;
}

} // namespace

// Rows come from large blocks: tens of thousands of rows of about a kilobyte each, allocated
// one by one from the heap, cost far more than reading them (the allocator's bins fill up).
// Each row keeps a pointer to its block; a block goes back to the heap when its last row is
// deleted, the block being filled is reused instead.
namespace
{

// Header of a block; the rows follow it directly in the same allocation. live counts rows not yet
// deleted, used is the bytes handed out, cap the bytes after the header.
struct RowBlock {
    std::size_t live = 0;
    std::size_t used = 0;
    std::size_t cap = 0;
    char *data() { return reinterpret_cast<char *>(this + 1); }
};

constexpr std::size_t BlockSize = std::size_t(1) << 20;
constexpr std::size_t SpareBlocks = 48; // kept for the next large open instead of unmapped

struct CurrentBlock {
    RowBlock *block = nullptr;
    std::vector<RowBlock *> spare; // empty standard-size blocks
    // Frees the current block only when no row lives in it; blocks that still hold rows are left
    // to the deletes of their rows.
    ~CurrentBlock()
    {
        if (block && block->live == 0)
            std::free(block);
        for (RowBlock *b : spare)
            std::free(b);
    }
    // Only standard-size blocks are kept, up to 48; larger blocks made for one oversized row are
    // freed at once.
    void release(RowBlock *b)
    {
        if (b->cap == BlockSize && spare.size() < SpareBlocks) {
            b->used = 0;
            spare.push_back(b);
        } else {
            std::free(b);
        }
    }
    RowBlock *take(std::size_t need)
    {
        // A spare is only used when the row fits in a standard block.
        if (need <= BlockSize && !spare.empty()) {
            RowBlock *b = spare.back();
            spare.pop_back();
            return b;
        }
        // A row larger than 1 MiB gets a block of exactly its size.
        const std::size_t cap = std::max(need, BlockSize);
        void *mem = std::malloc(sizeof(RowBlock) + cap);
        if (!mem)
            throw std::bad_alloc();
        RowBlock *b = new (mem) RowBlock;
        b->cap = cap;
        return b;
    }
};

// Each thread allocates from its own current block and spare list.
thread_local CurrentBlock current;

} // namespace

void *Row::operator new(std::size_t size, std::size_t extra)
{
    // Each row is preceded by a pointer to its block and rounded up to 8 bytes; with an 8-byte
    // pointer, 100 bytes of row and extra take 108, rounded to 112.
    const std::size_t need = (sizeof(RowBlock *) + size + extra + 7) & ~std::size_t(7);
    RowBlock *b = current.block;
    // On overflow, a block with no live rows is released; a block that still has rows is simply no
    // longer current and goes back when its last row is deleted.
    if (!b || b->used + need > b->cap) {
        if (b && b->live == 0)
            current.release(b);
        b = current.take(need);
        current.block = b;
    }
    char *p = b->data() + b->used;
    b->used += need;
    ++b->live;
    *reinterpret_cast<RowBlock **>(p) = b;
    return p + sizeof(RowBlock *);
}

void Row::operator delete(void *p)
{
    if (!p)
        return;
    // The block pointer stored just before the row by operator new.
    RowBlock *b = *reinterpret_cast<RowBlock **>(static_cast<char *>(p) - sizeof(RowBlock *));
    if (--b->live == 0) {
        // The current block is rewound for reuse instead of being released, since new rows still
        // come from it.
        if (b == current.block)
            b->used = 0;
        else
            current.release(b);
    }
}

void Row::operator delete(void *p, std::size_t)
{
    Row::operator delete(p);
}

std::unique_ptr<Row> readRow(qint64 rowid, sqlite3_stmt *stmt, int first, int count,
                             const std::vector<bool> &deferred)
{
    // One pass asks SQLite for each value once; the row is then made in one piece. The cells
    // are built beside it first (on the stack for any ordinary table) with the text and blob
    // pointers in place of their offsets.
    constexpr int LocalColumns = 128;
    Cell localCells[LocalColumns];
    const void *localSources[LocalColumns];
    std::vector<Cell> heapCells;
    std::vector<const void *> heapSources;
    Cell *taken = localCells;
    const void **sources = localSources;
    if (count > LocalColumns) {
        heapCells.resize(size_t(count));
        heapSources.resize(size_t(count));
        taken = heapCells.data();
        sources = heapSources.data();
    }
    quint32 total = 0;
    for (int i = 0; i < count; ++i) {
        Cell &c = taken[i];
        c = Cell();
        const int col = first + i;
        // A deferred column holds the 0/1 of "IS NOT NULL": 1 becomes CellDeferred, 0 CellNull.
        if (deferred[size_t(i)]) {
            c.type = sqlite3_column_int(stmt, col) ? CellDeferred : CellNull;
            continue;
        }
        switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
            c.type = CellInt;
            c.i = sqlite3_column_int64(stmt, col);
            break;
        case SQLITE_FLOAT:
            c.type = CellReal;
            c.d = sqlite3_column_double(stmt, col);
            break;
        case SQLITE_TEXT:
            c.type = CellText;
            // A pointer into SQLite's buffer for this column; it is copied into the row in the
            // last pass, before the statement moves on.
            sources[i] = sqlite3_column_text(stmt, col);
            c.len = quint32(sqlite3_column_bytes(stmt, col));
            // Text and blob bytes are placed one after another from offset 0 in column order.
            c.off = total;
            total += c.len;
            break;
        case SQLITE_BLOB:
            c.type = CellBlob;
            sources[i] = sqlite3_column_blob(stmt, col);
            c.len = quint32(sqlite3_column_bytes(stmt, col));
            c.off = total;
            total += c.len;
            break;
        default:
            c.type = CellNull;
        }
    }
    // Reals and whole numbers beyond 61 bits keep their 8 bytes in the byte buffer.
    for (int i = 0; i < count; ++i) {
        Cell &c = taken[i];
        if (c.type == CellReal || (c.type == CellInt && !FitsInWord(c.i)))
            c.len = 8; // the value stays in c until it is copied
    }
    quint32 extra = 0;
    for (int i = 0; i < count; ++i)
        if ((taken[i].type == CellReal || taken[i].type == CellInt) && taken[i].len == 8)
            extra += 8;
    // Example: three columns, text "abc", real 1.5, integer 7: total 3, extra 8, so the row is
    // followed by 24 bytes of packed words, 3 text bytes and 8 bytes for the real; the 7 is packed
    // inline.
    const std::size_t cellBytes = sizeof(quint64) * std::size_t(count);
    std::unique_ptr<Row> row(new (cellBytes + total + extra) Row);
    auto *packed = reinterpret_cast<quint64 *>(row.get() + 1);
    char *out = reinterpret_cast<char *>(packed) + cellBytes;
    row->rowid = rowid;
    row->packed = packed;
    row->bytes = out;
    // Eight-byte numbers go after all text and blob bytes; their offsets need not be aligned
    // (offset 3 above), so they are copied with memcpy.
    quint32 numbers = total;
    for (int i = 0; i < count; ++i) {
        const Cell &c = taken[i];
        switch (c.type) {
        case CellInt:
            if (c.len != 8) {
                packed[i] = (quint64(c.i) << 3) | CellInt;
                break;
            }
            std::memcpy(out + numbers, &c.i, 8);
            packed[i] = PackedBytes(WideInt, numbers, 8);
            numbers += 8;
            break;
        case CellReal:
            std::memcpy(out + numbers, &c.d, 8);
            packed[i] = PackedBytes(CellReal, numbers, 8);
            numbers += 8;
            break;
        case CellText:
        case CellBlob:
            if (c.len > 0)
                std::memcpy(out + c.off, sources[i], c.len);
            packed[i] = PackedBytes(c.type, c.off, c.len);
            break;
        default:
            packed[i] = c.type;
        }
    }
    return row;
}

// Undoes the packing of readRow. The arithmetic shift restores the sign of inline integers: -3
// stored as (-3 << 3) | CellInt reads back as -3.
Cell Row::cell(int column) const
{
    const quint64 w = packed[column];
    Cell c;
    const unsigned kind = unsigned(w & 7u);
    switch (kind) {
    case CellInt:
        c.type = CellInt;
        c.i = qint64(w) >> 3;
        return c;
    case WideInt:
        c.type = CellInt;
        std::memcpy(&c.i, bytes + quint32(w >> 32), 8);
        return c;
    case CellReal:
        c.type = CellReal;
        std::memcpy(&c.d, bytes + quint32(w >> 32), 8);
        return c;
    case CellText:
    case CellBlob:
        c.type = CellType(kind);
        c.off = quint32(w >> 32);
        c.len = quint32(w >> 3) & MaxPackedLength;
        return c;
    default:
        c.type = CellType(kind);
        return c;
    }
}

// A stored value that does not convert to the field's type reads as null instead of failing the
// read.
static QVariant typed(const QVariant &raw, FieldType type, bool bytes)
{
    if (!raw.isValid() || raw.isNull())
        return {};
    bool ok = true;
    const QVariant v = toFieldValue(raw, type, 0, bytes, ok);
    return ok ? v : QVariant();
}

// Gives a stored cell as the field's type: a cell already in the field's storage class is returned
// directly, others go through toFieldValue. Deferred cells read as null here; their values come
// from a separate read. A blob in a text or memo field is decoded as UTF-8.
QVariant cellValue(const Row &row, int column, FieldType type, bool bytes)
{
    const Cell c = row.cell(column);
    switch (c.type) {
    case CellNull:
    case CellDeferred:
        return {};
    case CellInt:
        switch (type) {
        case FieldType::Integer:
        case FieldType::Short:
        case FieldType::AutoInc:
            return QVariant(qint64(c.i));
        case FieldType::Logical:
            return QVariant(c.i != 0);
        case FieldType::Number:
        case FieldType::Money:
        case FieldType::BCD:
            return QVariant(double(c.i));
        default:
            return typed(QVariant(qint64(c.i)), type, bytes);
        }
    case CellReal:
        if (type == FieldType::Number || type == FieldType::Money || type == FieldType::BCD)
            return QVariant(c.d);
        return typed(QVariant(c.d), type, bytes);
    case CellText:
        if (type == FieldType::Alpha || type == FieldType::Memo || type == FieldType::FmtMemo) {
            if (bytes)
                return QVariant(QByteArray(row.bytes + c.off, int(c.len)));
            return QVariant(textOf(row, c));
        }
        return typed(QVariant(textOf(row, c)), type, bytes);
    case CellBlob:
        if (type == FieldType::Alpha && !bytes)
            return QVariant(textOf(row, c));
        if (type == FieldType::Memo || type == FieldType::FmtMemo)
            return QVariant(textOf(row, c));
        return QVariant(QByteArray(row.bytes + c.off, int(c.len)));
    }
    return {};
}

QVariant columnValue(sqlite3_stmt *stmt, int column, FieldType type, bool bytes)
{
    // Reads the one column into a one-cell Row from the block allocator and converts it; the Row
    // is freed on return.
    const std::unique_ptr<Row> r = readRow(0, stmt, column, 1, std::vector<bool>{false});
    return cellValue(*r, 0, type, bytes);
}

// Compares by sort class first; numbers compare as integers when both are integers and as doubles
// otherwise. Text compares through intlCompare when ci is set; otherwise text and blobs compare
// bytewise, with the shorter one first on a common prefix: "ab" before "abc".
static int compareRaw(const Row &a, const Cell &x, const Row &b, const Cell &y, bool ci)
{
    const int rx = rank(x.type), ry = rank(y.type);
    if (rx != ry)
        return rx < ry ? -1 : 1;
    switch (rx) {
    case 0:
        return 0;
    case 1: {
        if (x.type == CellInt && y.type == CellInt)
            return x.i < y.i ? -1 : (x.i > y.i ? 1 : 0);
        return cmpNum(x.type == CellInt ? double(x.i) : x.d, y.type == CellInt ? double(y.i) : y.d);
    }
    case 2:
        if (ci)
            return intlCompare(a.bytes + x.off, int(x.len), b.bytes + y.off, int(y.len));
        [[fallthrough]];
    default: {
        const int n = std::memcmp(a.bytes + x.off, b.bytes + y.off, std::min(x.len, y.len));
        if (n)
            return n < 0 ? -1 : 1;
        return x.len == y.len ? 0 : (x.len < y.len ? -1 : 1);
    }
    }
}

int compareCells(const Row &a, int column, const Row &b, bool ci)
{
    return compareRaw(a, a.cell(column), b, b.cell(column), ci);
}

int compareCellValue(const Row &row, int column, const QVariant &value, bool ci)
{
    // Build a one-cell row for the value in its storage form and compare.
    Row other;
    Cell c;
    QByteArray storage;
    if (!value.isValid() || value.isNull()) {
        c.type = CellNull;
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            c.type = CellInt;
            c.i = value.toBool() ? 1 : 0;
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            c.type = CellInt;
            c.i = value.toLongLong();
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            c.type = CellReal;
            c.d = value.toDouble();
            break;
        case QMetaType::QByteArray:
            c.type = CellBlob;
            storage = value.toByteArray();
            c.off = 0;
            c.len = quint32(storage.size());
            break;
        default: {
            QString text;
            // Dates and times become the ISO text that bindValue stores, so they compare with
            // stored text as equal or in date order.
            if (value.typeId() == QMetaType::QDate)
                text = value.toDate().toString(DateFormat);
            else if (value.typeId() == QMetaType::QDateTime)
                text = value.toDateTime().toString(DateTimeFormat);
            else if (value.typeId() == QMetaType::QTime)
                text = value.toTime().toString(TimeFormat);
            else
                text = value.toString();
            storage = text.toUtf8();
            c.type = CellText;
            c.off = 0;
            c.len = quint32(storage.size());
        }
        }
    }
    other.bytes = storage.constData();
    // A text cell read as blob (bytes fields) compares as bytes.
    const Cell own = row.cell(column);
    // A stored blob compared with text would fall into different sort classes; retyping the value
    // compares the bytes instead.
    if (own.type == CellBlob && c.type == CellText)
        c.type = CellBlob;
    return compareRaw(row, own, other, c, ci);
}

// ok is false only when a non-empty input cannot be converted or is out of range; null, invalid
// and blank inputs give a null value with ok true.
QVariant toFieldValue(const QVariant &in, FieldType type, int size, bool bytes, bool &ok)
{
    ok = true;
    if (!in.isValid() || in.isNull())
        return {};
    const int t = in.typeId();
    switch (type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FmtMemo: {
        if (bytes) {
            // Text given for a bytes field maps one character to one byte (Latin-1), the
            // inverse of Field::asString() on such a field.
            QByteArray b = t == QMetaType::QByteArray ? in.toByteArray() : in.toString().toLatin1();
            // size counts bytes here; Latin-1 maps each character below 256 to one byte.
            if (type == FieldType::Alpha && size > 0 && b.size() > size)
                b.truncate(size);
            return b.isEmpty() ? QVariant() : QVariant(b);
        }
        QString s;
        if (t == QMetaType::QByteArray)
            s = QString::fromUtf8(in.toByteArray());
        else if (t == QMetaType::QDate)
            s = in.toDate().toString(DateFormat);
        else if (t == QMetaType::QDateTime)
            s = in.toDateTime().toString(DateTimeFormat);
        else if (t == QMetaType::Double)
            s = QString::number(in.toDouble(), 'g', 15);
        else
            s = in.toString();
        if (type == FieldType::Alpha && size > 0 && s.size() > size)
            s.truncate(size);
        // Text that is blank after trimming is stored as null, but non-blank text keeps its
        // spaces.
        if (s.trimmed().isEmpty())
            return {};
        return s;
    }
    case FieldType::Integer:
    case FieldType::Short:
    case FieldType::AutoInc: {
        qint64 v = 0;
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            const QString s = in.toString().trimmed();
            if (s.isEmpty())
                return {};
            // Text that is not a plain integer may still be a whole number with a decimal part:
            // "12,0" gives 12, while "12,5" sets ok to false.
            v = s.toLongLong(&ok);
            if (!ok) {
                double d = 0;
                ok = parseDouble(s, d) && d == double(qint64(d));
                v = qint64(d);
            }
        } else if (t == QMetaType::Double || t == QMetaType::Float) {
            const double d = in.toDouble();
            // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
            v = qint64(d < 0 ? d - 0.5 : d + 0.5);
        } else if (t == QMetaType::Bool) {
            v = in.toBool() ? 1 : 0;
        } else {
            v = in.toLongLong(&ok);
        }
        if (!ok)
            return {};
        // Short is limited to 16 bits, Integer and AutoInc to 32, matching the field types.
        if (type == FieldType::Short && (v < -32768 || v > 32767)) {
            ok = false;
            return {};
        }
        if (type != FieldType::Short && (v < INT32_MIN || v > INT32_MAX)) {
            ok = false;
            return {};
        }
        return QVariant(v);
    }
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::BCD: {
        double d = 0;
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            const QString s = in.toString();
            if (s.trimmed().isEmpty())
                return {};
            ok = parseDouble(s, d);
        } else {
            d = in.toDouble(&ok);
        }
        return ok ? QVariant(d) : QVariant();
    }
    case FieldType::Logical: {
        if (t == QMetaType::Bool)
            return in;
        if (t == QMetaType::QString || t == QMetaType::QByteArray) {
            const QString s = in.toString().trimmed().toLower();
            if (s.isEmpty())
                return {};
            // Accepted words, after trimming and lower-casing: true/t/1/yes/ja and
            // false/f/0/no/nein; any other text sets ok to false.
            if (s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("1") ||
                s == QLatin1String("yes") || s == QLatin1String("ja"))
                return true;
            if (s == QLatin1String("false") || s == QLatin1String("f") || s == QLatin1String("0") ||
                s == QLatin1String("no") || s == QLatin1String("nein"))
                return false;
            ok = false;
            return {};
        }
        // Any other type counts as a number: non-zero is true.
        return QVariant(in.toLongLong() != 0);
    }
    case FieldType::Date: {
        if (t == QMetaType::QDate)
            return in;
        if (t == QMetaType::QDateTime)
            return in.toDateTime().date();
        const QString s = in.toString();
        if (s.trimmed().isEmpty())
            return {};
        const QDate d = parseDate(s);
        ok = d.isValid();
        return ok ? QVariant(d) : QVariant();
    }
    case FieldType::DateTime: {
        if (t == QMetaType::QDateTime) {
            QDateTime dt = in.toDateTime();
            // Milliseconds are dropped, since the stored form keeps whole seconds.
            dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
            return dt;
        }
        if (t == QMetaType::QDate)
            return QDateTime(in.toDate(), QTime(0, 0));
        const QString s = in.toString();
        if (s.trimmed().isEmpty())
            return {};
        const QDateTime dt = parseDateTime(s);
        ok = dt.isValid();
        return ok ? QVariant(dt) : QVariant();
    }
    case FieldType::Time: {
        if (t == QMetaType::QTime)
            return in;
        if (t == QMetaType::QDateTime)
            return in.toDateTime().time();
        const QString s = in.toString();
        if (s.trimmed().isEmpty())
            return {};
        const QTime tm = parseTime(s);
        ok = tm.isValid();
        return ok ? QVariant(tm) : QVariant();
    }
    // Picture, OLE, binary and fixed-byte fields take bytes as given or the UTF-8 of text; an
    // empty result is null.
    default: {
        const QByteArray b = t == QMetaType::QByteArray ? in.toByteArray() : in.toString().toUtf8();
        return b.isEmpty() ? QVariant() : QVariant(b);
    }
    }
}

// Null and invalid values bind NULL, booleans 1 or 0, whole numbers as 64-bit integers, byte
// arrays as blobs, dates and times as ISO text, anything else as its UTF-8 text. Every text and
// blob bind uses SQLITE_TRANSIENT, since the temporary buffers die when the call returns.
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        return sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()),
                                   SQLITE_TRANSIENT);
    }
    case QMetaType::QDate:
        return sqlite3_bind_text(stmt, index,
                                 value.toDate().toString(DateFormat).toUtf8().constData(), -1,
                                 SQLITE_TRANSIENT);
    case QMetaType::QDateTime:
        return sqlite3_bind_text(stmt, index,
                                 value.toDateTime().toString(DateTimeFormat).toUtf8().constData(),
                                 -1, SQLITE_TRANSIENT);
    case QMetaType::QTime:
        return sqlite3_bind_text(stmt, index,
                                 value.toTime().toString(TimeFormat).toUtf8().constData(), -1,
                                 SQLITE_TRANSIENT);
    default: {
        const QByteArray u = value.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, u.constData(), sqlite3_uint64(u.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

// The SQLite column type for a field type: dates and times as TEXT, Logical as INTEGER, bytes
// Alpha fields and the picture and binary types as BLOB.
const char *sqlType(FieldType type, bool bytes)
{
    switch (type) {
    case FieldType::Alpha:
        return bytes ? "BLOB" : "TEXT";
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return "TEXT";
    case FieldType::Integer:
    case FieldType::Short:
    case FieldType::AutoInc:
    case FieldType::Logical:
        return "INTEGER";
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::BCD:
        return "REAL";
    default:
        return "BLOB";
    }
}

// Fields of these types are selected only as an IS NOT NULL flag when a table loads, and their
// values are read on demand.
bool isDeferredType(FieldType type)
{
    switch (type) {
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Graphic:
    case FieldType::Ole:
    case FieldType::Binary:
        return true;
    default:
        return false;
    }
}

bool isTextType(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo || type == FieldType::FmtMemo;
}

// Doubles embedded quotes and wraps the name: a"b becomes "a""b", so any name is usable as an SQL
// identifier.
QString quoteId(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace dv::db
