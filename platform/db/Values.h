// Inside the engine: rows held in memory, and the conversion of values between the fields'
// types, SQLite's storage classes and bound parameters.
#pragma once

#include "platform/db/TableDef.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace dv::db
{

class Database;

// A prepared statement of a connection, finalized by the destructor. Preparing or stepping
// failures throw the connection's engine error.
struct Statement {
    Statement(const Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool step(); // true while a row is ready
    QString text(int column) const;
    const Database &db;
    sqlite3_stmt *s = nullptr;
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

// Reads columns [first, first + count) of the current result row into a new Row. Columns
// listed as deferred were selected as "(column IS NOT NULL)" and become CellDeferred or
// CellNull.
std::unique_ptr<Row> readRow(qint64 rowid, sqlite3_stmt *stmt, int first, int count,
                             const std::vector<bool> &deferred);

// A stored cell as a typed value of the field's type (see Field::value()).
QVariant cellValue(const Row &row, int column, FieldType type, bool bytes);
// A value straight from SQLite (column of a statement) as a typed value.
QVariant columnValue(sqlite3_stmt *stmt, int column, FieldType type, bool bytes);
// Values of a statement's current row as a field of the type gives them (null as 0, false or
// an empty text). A value in the storage class of its column is taken as it is; any other goes
// through the field's conversion.
qint64 columnInteger(sqlite3_stmt *stmt, int column);
bool columnBoolean(sqlite3_stmt *stmt, int column);
double columnFloat(sqlite3_stmt *stmt, int column);
QString columnText(sqlite3_stmt *stmt, int column, FieldType type);

// Compares two cells as SQLite orders them (null first, numbers, text, blobs); text with the
// international collation when caseInsensitive.
int compareCells(const Row &a, int column, const Row &b, bool caseInsensitive);
// Compares a cell with a typed value in the same order.
int compareCellValue(const Row &row, int column, const QVariant &value, bool caseInsensitive);

// Converts a value for storage in a field: text cut to size and blank text to null, numbers
// from text (German comma or point), logical values from true/false texts, dates from ISO or
// German texts. ok is false (and the result null) when the value cannot be taken.
QVariant toFieldValue(const QVariant &in, FieldType type, int size, bool bytes, bool &ok);

// Binds a typed value to a statement parameter (dates as ISO text, bool as 1/0).
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value);

// The storage class SQLite declares for a field type.
const char *sqlType(FieldType type, bool bytes);
bool isDeferredType(FieldType type);
bool isTextType(FieldType type);

// Quotes an identifier for SQL text.
QString quoteId(const QString &name);

} // namespace dv::db
