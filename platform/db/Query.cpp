/*
 * Turns the statement text into one prepared SQLite statement with bound parameters, reads a
 * result's columns and all of its rows into memory, and runs any other statement to its end.
 * prepare binds named parameters by the key paramKey makes and positional ones by index. doOpen
 * names and types the columns and buffers the rows in m_pendingRows. loadRows hands those rows to
 * the dataset and runs doOpen itself when none are pending. Finalizer frees the statement on every
 * exit, thrown ones included.
 */
#include "platform/db/Query.h"

#include "platform/db/Database.h"
#include "platform/db/StatementHandle.h"

#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

namespace dv::db
{

namespace
{

QString paramKey(const QString &name)
{
    // ":ID", "@id" and " $Id " all become "id", so setParam and binding meet on one key whatever
    // the sign or case; only one leading sign is removed.
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char(':')) || n.startsWith(QLatin1Char('@')) ||
        n.startsWith(QLatin1Char('$')))
        n.remove(0, 1);
    return n.toLower();
}

// The type of a result column that does not come straight from a table, from its first value.
FieldType guessType(sqlite3_stmt *stmt, int column)
{
    // Called on the first non-null value of the column in the current row; other types fall back
    // to Alpha.
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return FieldType::Integer;
    case SQLITE_FLOAT:
        return FieldType::Number;
    case SQLITE_BLOB:
        return FieldType::Binary;
    case SQLITE_TEXT: {
        // Only exact shapes count: yyyy-mm-dd is a Date; the same followed by a space or "T" and
        // hh:mm, with optional seconds and fraction, is a DateTime.
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        static const QRegularExpression dateTime(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?$"));
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                              sqlite3_column_bytes(stmt, column));
        if (date.match(text).hasMatch())
            return FieldType::Date;
        if (dateTime.match(text).hasMatch())
            return FieldType::DateTime;
        return FieldType::Alpha;
    }
    default:
        return FieldType::Alpha;
    }
}

struct Finalizer {
    sqlite3_stmt *s;
    // Runs when the scope ends, so a throw out of doOpen or execSql still frees the statement.
    ~Finalizer() { sqlite3_finalize(s); }
};

} // namespace

Query::Query(Database *db, QObject *parent) : Dataset(db, parent)
{
    m_readOnly = true;
}

Query::~Query()
{
    closeQuietly();
}

void Query::setSql(const QString &sql)
{
    // Stored as lines so addSql appends consistently; sql() joins them with newlines to give the
    // text back.
    m_lines = sql.split(QLatin1Char('\n'));
}

void Query::setParam(const QString &name, const QVariant &value)
{
    m_named[paramKey(name)] = value;
}
void Query::setParam(int position, const QVariant &value)
{
    m_positional[position] = value;
}
QVariant Query::param(const QString &name) const
{
    return m_named.value(paramKey(name));
}

void Query::clearParams()
{
    m_named.clear();
    m_positional.clear();
}

void *Query::prepare() const
{
    if (!m_database || !m_database->isOpen())
        throw EngineError(InactiveDataset, QStringLiteral("The database is not open."));
    const QByteArray text = sql().toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(m_database->handle(), text.constData(), int(text.size()), &stmt, &tail);
    // Finalizes before handing SQLite's code and the statement text to the database's error
    // handling.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        m_database->raise(rc, sql());
    }
    // Text holding only whitespace or comments prepares with no statement.
    if (!stmt)
        throw EngineError(ParseError, QStringLiteral("The statement is empty."));
    // tail points past the first statement. Anything after it other than whitespace or a lone ";"
    // is a second statement, which would otherwise be silently skipped: "select 1; select 2" is
    // refused.
    if (tail && !QByteArray(tail).trimmed().isEmpty() && QByteArray(tail).trimmed() != ";") {
        sqlite3_finalize(stmt);
        throw EngineError(
            ParseError, QStringLiteral("Only one statement can be run at a time [%1]").arg(sql()));
    }
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char *name = sqlite3_bind_parameter_name(stmt, i);
        QVariant value;
        // Named parameters arrive with their sign (":ID"); a bare "?" has no name and "?5" starts
        // with '?', so both are looked up by their index. An unset value is an invalid QVariant.
        if (name && name[0] != '?')
            value = m_named.value(paramKey(QString::fromUtf8(name)));
        else
            value = m_positional.value(i);
        bindValue(stmt, i, value);
    }
    return stmt;
}

void Query::doOpen(std::vector<ColumnInfo> &cols)
{
    auto *stmt = static_cast<sqlite3_stmt *>(prepare());
    Finalizer fin{stmt};
    const int n = sqlite3_column_count(stmt);
    if (n == 0)
        throw EngineError(
            ParseError,
            QStringLiteral("The statement returns no rows; run it with execSql [%1]").arg(sql()));
    QHash<QString, TableDef> defs;
    QHash<QString, int> seen;
    std::vector<bool> typed(size_t(n), false);
    for (int i = 0; i < n; ++i) {
        ColumnInfo ci;
        QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        // "wwein.w_name" becomes "w_name"; an expression name such as "max(t.x)" is kept whole
        // because of its '('.
        if (dot >= 0 && !name.contains(QLatin1Char('(')))
            name = name.mid(dot + 1);
        // Counting ignores case, so "id" and "ID" become "id" and "ID_1".
        const int count = seen.value(name.toLower(), 0);
        seen[name.toLower()] = count + 1;
        ci.name = count ? QStringLiteral("%1_%2").arg(name).arg(count) : name;
        const char *table = sqlite3_column_table_name(stmt, i);
        const char *origin = sqlite3_column_origin_name(stmt, i);
        // Only columns taken straight from a table have both names; expressions are typed later
        // from their values. Each table's definition is read once per open.
        if (table && origin) {
            const QString t = QString::fromUtf8(table);
            if (!defs.contains(t) && m_database->hasTable(t))
                defs.insert(t, m_database->tableDef(t));
            if (const FieldDef *f =
                    defs.contains(t) ? defs[t].field(QString::fromUtf8(origin)) : nullptr) {
                ci.type = f->type;
                ci.size = f->size;
                ci.bytes = f->bytes;
                typed[size_t(i)] = true;
            }
        }
        cols.push_back(ci);
    }
    // Read every row now: the result is a snapshot, and untyped columns take the type of their
    // first value.
    m_pendingRows.clear();
    const std::vector<bool> deferred(size_t(n), false);
    qint64 seq = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i)
            if (!typed[size_t(i)] && sqlite3_column_type(stmt, i) != SQLITE_NULL) {
                cols[size_t(i)].type = guessType(stmt, i);
                typed[size_t(i)] = true;
            }
        // Rows are numbered from 1 in result order.
        m_pendingRows.push_back(readRow(++seq, stmt, 0, n, deferred));
    }
    if (rc != SQLITE_DONE)
        m_database->raise(sqlite3_extended_errcode(m_database->handle()), sql());
    // Lets the next loadRows take these rows instead of running the statement again.
    m_havePending = true;
}

void Query::loadRows()
{
    if (!m_havePending) {
        std::vector<ColumnInfo> cols;
        doOpen(cols);
    }
    for (auto &r : m_pendingRows)
        addRow(std::move(r));
    m_pendingRows.clear();
    // Cleared, so a later load runs the statement anew and sees current data.
    m_havePending = false;
}

void Query::execSql()
{
    if (isActive())
        close();
    auto *stmt = static_cast<sqlite3_stmt *>(prepare());
    Finalizer fin{stmt};
    int rc;
    // Rows that a statement returns are stepped over and discarded.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        m_database->raise(sqlite3_extended_errcode(m_database->handle()), sql());
    // Counts the rows changed by the connection's most recent insert, update or delete.
    m_rowsAffected = sqlite3_changes(m_database->handle());
}

} // namespace dv::db
