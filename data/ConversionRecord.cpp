/*
 * Keeps the record of start-up data conversions in SQLite tables. recordedSteps lists the steps of
 * such a table, and returns nothing when the table does not exist. recordConversionDone makes the
 * table when needed and writes one timed row for each step. recordAllConversionsDone stamps every
 * name in ConversionNames with one time.
 */
#include "data/ConversionRecord.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace dv::data
{

QStringList recordedSteps(dv::db::Database &db, const char *table)
{
    dv::db::Query q(&db);
    q.setSql(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = :Name"));
    q.setParam(QStringLiteral("Name"), QString::fromLatin1(table));
    q.open();
    // A database without the table gives no row here, so the step query never runs against a table
    // that is not there.
    if (q.isEmpty())
        return {};
    q.close();
    q.clearParams();
    // A table name cannot be a bound parameter, so it goes into the SQL text.
    q.setSql(QStringLiteral("SELECT step FROM %1 ORDER BY step").arg(QLatin1String(table)));
    q.open();
    QStringList steps;
    for (q.first(); !q.eof(); q.next())
        steps << q.field(0)->asString();
    return steps;
}

QStringList conversionsDone(dv::db::Database &db)
{
    return recordedSteps(db, ConversionTable);
}

void recordConversionDone(dv::db::Database &db, const QString &name, const QDateTime &when)
{
    db.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (step TEXT PRIMARY KEY, done TEXT NOT NULL)")
            .arg(QLatin1String(ConversionTable)));
    dv::db::Query record(&db);
    // Recording a step again replaces its time, instead of breaking the primary key on step.
    record.setSql(QStringLiteral("INSERT OR REPLACE INTO %1 (step, done) VALUES (:Step, :Done)")
                      .arg(QLatin1String(ConversionTable)));
    record.setParam(QStringLiteral("Step"), name);
    record.setParam(QStringLiteral("Done"), when);
    record.execSql();
}

void recordAllConversionsDone(dv::db::Database &db, const QDateTime &when)
{
    for (const char *name : ConversionNames)
        recordConversionDone(db, QString::fromLatin1(name), when);
}

} // namespace dv::data
