// An SQL statement on the connection. open() runs a SELECT and holds its result rows in memory
// (a stable snapshot: later writes to the tables do not change an open result); execSql() runs
// any other statement. The text is SQLite's dialect: callers rewrite statements of the old
// local SQL (single-quoted literals, || for text, COLLATE INTL for names) and pass every value
// as a parameter, never in the text.
//
// Parameters: named (":ID") or positional ("?"). Values bind by their type: QString as text,
// integers, doubles, bool as 1/0, QDate as "yyyy-mm-dd", QDateTime as "yyyy-mm-dd hh:mm:ss",
// QTime as "hh:mm:ss", QByteArray as a blob, an invalid QVariant as NULL. Parameter values are
// kept until changed, also when the text is replaced.
//
// Result fields take the column's name ("w_name" for wwein.w_name; a repeated name gets "_1",
// "_2"), the catalogue's type where the column comes straight from a table (so Logical columns
// read as bool), and otherwise the type of the values (an ISO date text reads as a date).
// A statement SQLite cannot prepare raises ParseError with SQLite's message.
#pragma once

#include "platform/db/Dataset.h"

#include <QHash>
#include <QStringList>

namespace dv::db
{

class Query : public Dataset
{
    Q_OBJECT
public:
    explicit Query(Database *db, QObject *parent = nullptr);
    ~Query() override;

    void setSql(const QString &sql);
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }
    void clearSql() { m_lines.clear(); }
    void addSql(const QString &line) { m_lines << line; } // one line, joined with newlines

    void setParam(const QString &name, const QVariant &value); // with or without ':'
    void setParam(int position, const QVariant &value);        // 1-based
    QVariant param(const QString &name) const;
    void clearParams();

    // Runs a statement that returns no rows (update, delete, insert, DDL).
    void execSql();
    int rowsAffected() const { return m_rowsAffected; }

protected:
    void doOpen(std::vector<ColumnInfo> &columns) override;
    void loadRows() override;

private:
    void *prepare() const; // sqlite3_stmt*, parameters bound
    QStringList m_lines;
    QHash<QString, QVariant> m_named;
    QHash<int, QVariant> m_positional;
    int m_rowsAffected = 0;
    std::vector<std::unique_ptr<Row>> m_pendingRows; // read by doOpen, taken by loadRows
    bool m_havePending = false;
};

} // namespace dv::db
