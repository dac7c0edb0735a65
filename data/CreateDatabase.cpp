#include "data/CreateDatabase.h"

#include "data/ConversionRecord.h"
#include "data/TableDefs.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Values.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace dv::data
{

using dv::db::EngineError;

namespace
{

[[noreturn]] void fail(const QString &message)
{
    throw EngineError(dv::db::EngineFailure, message);
}

// The bottle types a new wine picks from; it takes the fourth, the standard bottle.
const char *const kBottleTypes = "0,187 l\n0,375 l\n0,5 l\n0,75 l\n1,0 l\n1,5 l Magnum\n"
                                 "3,0 l Doppelmagnum";

} // namespace

bool createDatabase(const QString &folder, const QString &password, const DatabaseFiller &fill)
{
    if (dv::db::Database::exists(folder))
        return false;
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("The folder %1 cannot be created.")
                 .arg(QDir::toNativeSeparators(folder)));

    // Built beside its final place (same file system, so the move is a rename).
    QTemporaryDir work(QDir(folder).filePath(QStringLiteral(".dorvane-new-XXXXXX")));
    if (!work.isValid())
        fail(QStringLiteral("No temporary folder can be made in %1: %2")
                 .arg(QDir::toNativeSeparators(folder), work.errorString()));
    {
        dv::db::Database db;
        db.setFolder(work.path());
        db.setPassword(password);
        db.open(dv::db::Database::CreateIfMissing);
        for (const dv::db::TableDef &def : tableDefs())
            db.createTable(def);
        {
            dv::db::Transaction tx(db);
            // Made with the data of this version: no conversion of an older one is ever due.
            // (The installation tool runs without the program's services, so the time is the
            // system's.)
            recordAllConversionsDone(db, QDateTime::currentDateTime());
            if (fill)
                fill(db);
            tx.commit();
        }
        db.close();
    }

    const QString built = QDir(work.path()).filePath(QLatin1String(dv::db::Database::FileName));
    const QString target = QDir(folder).filePath(QLatin1String(dv::db::Database::FileName));
    // An empty file of that name is no database (Database::exists): the new one takes its place.
    if (QFileInfo(target).isFile() && !dv::db::Database::exists(folder))
        QFile::remove(target);
    // QFile::rename never replaces an existing file: a database that appeared meanwhile stays.
    if (!QFile::rename(built, target)) {
        if (dv::db::Database::exists(folder))
            return false;
        fail(QStringLiteral("The database %1 cannot be put in place.")
                 .arg(QDir::toNativeSeparators(target)));
    }
    return true;
}

void ensureSystemRow(dv::db::Database &db, const QString &languageCode)
{
    dv::db::Query q(&db);
    q.setSql(QStringLiteral("select count(*) from WSystem where DV_Filter = :code"));
    q.setParam(QStringLiteral("code"), languageCode);
    q.open();
    const bool present = q.field(0)->asInteger() > 0;
    q.close();
    if (present)
        return;
    RowWriter row(db, QStringLiteral("WSystem"),
                  {QStringLiteral("DV_Filter"), QStringLiteral("DV_Bottle_Types")});
    row.write({languageCode, QString::fromUtf8(kBottleTypes)});
}

RowWriter::RowWriter(dv::db::Database &db, const QString &table, const QStringList &columns)
    : m_db(db)
{
    const dv::db::TableDef def = db.tableDef(table);
    QStringList quoted, marks;
    for (const QString &name : columns) {
        const dv::db::FieldDef *f = def.field(name);
        if (!f)
            throw EngineError(
                dv::db::FieldNotFound,
                QStringLiteral("Field %1 not found in table %2.").arg(name, def.name));
        m_fields << *f;
        quoted << dv::db::quoteId(f->name);
        marks << QStringLiteral("?");
    }
    m_statement = std::make_unique<dv::db::Statement>(
        db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(dv::db::quoteId(def.name), quoted.join(QLatin1String(", ")),
                     marks.join(QLatin1String(", "))));
}

RowWriter::~RowWriter() = default;

qint64 RowWriter::write(const QVariantList &values)
{
    if (values.size() != m_fields.size())
        fail(QStringLiteral("%1 values given for %2 fields.")
                 .arg(values.size())
                 .arg(m_fields.size()));
    m_statement->reset();
    for (int i = 0; i < m_fields.size(); ++i) {
        const dv::db::FieldDef &f = m_fields[i];
        bool ok = true;
        const QVariant v = dv::db::toFieldValue(values[i], f.type, f.size, f.bytes, ok);
        if (!ok)
            throw EngineError(dv::db::InvalidValue,
                              QStringLiteral("%1 is not a valid value for field %2.")
                                  .arg(values[i].toString(), f.name));
        m_statement->bind(i + 1, v);
    }
    m_statement->step();
    return m_db.lastInsertRowid();
}

} // namespace dv::data
