// Creating a new, empty cellar database from the table definitions, and writing many rows into
// it quickly (installation rows, test fixtures, the benchmark cellar).
#pragma once

#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace dv::db
{
class Statement;
}

namespace dv::data
{

// Fills a new database before it is put in place.
using DatabaseFiller = std::function<void(dv::db::Database &)>;

// Creates the database file of `folder` (the folder is created when missing) with every table
// of tableDefs(), protected by `password`, records every data conversion of the start-up as
// done (data/ConversionRecord.h), then runs `fill` on it inside one transaction.
// The file is built in a temporary folder beside it and moved into place only when complete,
// so a failure leaves no half-made database behind, and a database that exists already (also
// one that appears meanwhile) is never replaced. Returns false, touching nothing, when the
// folder already holds a database (an empty file of the database's name is none, and is
// replaced). Failures throw dv::db::EngineError.
bool createDatabase(const QString &folder, const QString &password,
                    const DatabaseFiller &fill = {});

// Adds the system texts row of a language (`DV_Filter`) with the bottle types that a new wine
// picks from, unless the table has a row for that language already. The program needs this
// row to start.
void ensureSystemRow(dv::db::Database &db, const QString &languageCode);

// Inserts rows into one table through one prepared statement. Values are converted as the
// engine converts what a field is given (text cut to the field's size, blank text stored as
// null, dates as ISO text, Boolean values as 1/0), so rows written here read back exactly as
// rows posted through a table cursor. Meant for many rows inside one dv::db::Transaction.
class RowWriter
{
public:
    // `columns` are field names of the table; values are passed in this order.
    RowWriter(dv::db::Database &db, const QString &table, const QStringList &columns);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Writes one row and returns its rowid (the auto-increment key where the table has one).
    // A value that the field cannot take throws EngineError(InvalidValue); a violated unique
    // index throws EngineError(KeyViolation).
    qint64 write(const QVariantList &values);

private:
    dv::db::Database &m_db;
    QList<dv::db::FieldDef> m_fields;
    std::unique_ptr<dv::db::Statement> m_statement;
};

} // namespace dv::data
