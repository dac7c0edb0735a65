// Inside the engine only (no file outside platform/db includes it): the SQLite statement
// behind a Statement, and the reads and binds of values on it that the engine's tables,
// queries and datasets use.
#pragma once

#include "platform/db/Values.h"

#include <sqlite3.h>

namespace dv::db
{

struct StatementAccess {
    static sqlite3_stmt *handle(const Statement &statement) { return statement.m_s; }
};
inline sqlite3_stmt *handleOf(const Statement &statement)
{
    return StatementAccess::handle(statement);
}

// Reads columns [first, first + count) of the current result row into a new Row. Columns
// listed as deferred were selected as "(column IS NOT NULL)" and become CellDeferred or
// CellNull.
std::unique_ptr<Row> readRow(qint64 rowid, sqlite3_stmt *stmt, int first, int count,
                             const std::vector<bool> &deferred);

// A value straight from SQLite (column of a statement) as a typed value.
QVariant columnValue(sqlite3_stmt *stmt, int column, FieldType type, bool bytes);
// Values of a statement's current row as a field of the type gives them (null as 0, false or
// an empty text). A value in the storage class of its column is taken as it is; any other goes
// through the field's conversion.
qint64 columnInteger(sqlite3_stmt *stmt, int column);
bool columnBoolean(sqlite3_stmt *stmt, int column);
double columnFloat(sqlite3_stmt *stmt, int column);
QString columnText(sqlite3_stmt *stmt, int column, FieldType type);

// Binds a typed value to a statement parameter (dates as ISO text, bool as 1/0).
int bindValue(sqlite3_stmt *stmt, int index, const QVariant &value);

} // namespace dv::db
