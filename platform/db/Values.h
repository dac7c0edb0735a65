// The engine's statement (the one header of the engine through which data/ runs SQL of its own
// and reads the rows straight), rows held in memory, and the conversion of values between the
// fields' types, SQLite's storage classes and bound parameters. SQLite's own handles stay
// inside the engine (StatementHandle.h).
#pragma once

#include "platform/db/TableDef.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace dv::db
{

class Database;
struct Row;

// The storage class of a value in a statement's result row.
enum class ColumnType { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

// A prepared statement of a connection, finalized by the destructor. Preparing or stepping
// failures throw the connection's engine error. The column reads give the value of the current
// row: integer(), real() and the bytes as SQLite converts a value of another storage class; the
// as...() reads as a field of the type gives them.
// Bytes handed out stay valid until the next step, reset or read of the same column.
class Statement
{
public:
    Statement(const Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool step(); // true while a row is ready
    // Back to before the first row; bound values stay.
    void reset();

    int columnCount() const;
    ColumnType type(int column) const;
    bool isNull(int column) const { return type(column) == ColumnType::Null; }
    qint64 integer(int column) const;
    double real(int column) const;
    QByteArrayView textBytes(int column) const; // UTF-8
    QByteArrayView blob(int column) const;
    QString text(int column) const;
    // Null as 0, false or an empty text; a value in the storage class of the field as it is,
    // any other through the field's conversion.
    qint64 asInteger(int column) const;
    bool asBoolean(int column) const;
    double asFloat(int column) const;
    QString asText(int column, FieldType type) const;
    // A typed value of the field's type (see Field::value()).
    QVariant value(int column, FieldType type, bool bytes = false) const;
    // Columns [first, first + count) of the current row as a Row (see readRow()).
    std::unique_ptr<Row> row(int first, int count) const;

    // Parameters count from 1; 0 for a name the statement does not hold (binding to 0 fails).
    int parameterIndex(const char *name) const;
    // Binds a typed value (dates as ISO text, bool as 1/0); false when the statement holds no
    // such parameter or cannot take the value.
    bool bind(int index, const QVariant &value);
    bool bind(const char *name, const QVariant &value) { return bind(parameterIndex(name), value); }
    bool bindInteger(int index, qint64 value);
    bool bindText(int index, QByteArrayView utf8);

    const Database &db;

private:
    friend struct StatementAccess; // the engine's own code reaches the handle
    sqlite3_stmt *m_s = nullptr;
};

enum CellType : quint8 { CellNull, CellInt, CellReal, CellText, CellBlob, CellDeferred };

// One stored value as the engine reads it. Text and blob bytes live in the row's byte buffer
// at [off, off + len).
struct Cell {
    CellType type = CellNull;
    quint32 len = 0;
    union {
        qint64 i;
        double d;
        quint32 off;
    };
    Cell() : i(0) {}
};

// A row: one allocation holds the row, its cells and all their bytes, so that large tables
// load quickly. Each cell is held in one word: its type, and a whole number that fits in 61
// bits, or the place and length of its bytes (text, blob, a real, a larger whole number) in the
// byte buffer; cell() gives it as a Cell. A large cellar's wines hold three fifths of their
// cells empty and the rest mostly short: one word instead of a Cell's two keeps a third of the
// memory of the loaded rows. Deferred cells (memos, pictures) hold no bytes; the engine reads
// them when asked. Rows made by readRow() are owned through std::unique_ptr<Row>.
struct Row {
    qint64 rowid = 0;
    const quint64 *packed = nullptr;
    const char *bytes = nullptr;

    Cell cell(int column) const;
    CellType cellType(int column) const
    {
        const unsigned kind = unsigned(packed[column] & 7u);
        return kind == 6 ? CellInt : CellType(kind); // 6: a whole number kept in the bytes
    }

    static void *operator new(std::size_t size, std::size_t extra);
    static void operator delete(void *p);
    static void operator delete(void *p, std::size_t extra);
};

// A stored cell as a typed value of the field's type (see Field::value()).
QVariant cellValue(const Row &row, int column, FieldType type, bool bytes);

// Compares two cells as SQLite orders them (null first, numbers, text, blobs); text with the
// international collation when caseInsensitive.
int compareCells(const Row &a, int column, const Row &b, bool caseInsensitive);
// Compares a cell with a typed value in the same order.
int compareCellValue(const Row &row, int column, const QVariant &value, bool caseInsensitive);

// Converts a value for storage in a field: text cut to size and blank text to null, numbers
// from text (German comma or point), logical values from true/false texts, dates from ISO or
// German texts. ok is false (and the result null) when the value cannot be taken.
QVariant toFieldValue(const QVariant &in, FieldType type, int size, bool bytes, bool &ok);

// The storage class SQLite declares for a field type.
const char *sqlType(FieldType type, bool bytes);
bool isDeferredType(FieldType type);
bool isTextType(FieldType type);

// Quotes an identifier for SQL text.
QString quoteId(const QString &name);

} // namespace dv::db
