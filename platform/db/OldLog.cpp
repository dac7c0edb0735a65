/*
 * Keeps a copy of a database file and its "-wal" and "-shm" side files before an older-format log
 * is applied to it, puts the file back from that copy on request, and gathers the outcomes in a
 * process-wide list. keepBeforeApplying decides whether anything needs keeping from the log's size
 * and one byte of the file's header, then copies into a new folder whose name carries the time.
 * putBack restores through a temporary file and a rename. record appends to the list, and take
 * hands the list over and empties it.
 */
#include "platform/db/OldLog.h"

#include "platform/db/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace dv::db::oldlog
{

namespace
{

// The header's write version: 2 for a file that keeps a write-ahead log (the older versions),
// 1 for one with a rollback journal (this version).
constexpr int WriteVersionAt = 18;
// A log of nothing but its header holds no page to apply.
constexpr qint64 LogHeaderSize = 32;

QList<OldLogOutcome> &outcomes()
{
    // A function-local static built on first use and shared by every caller; record and take are
    // its only users here.
    static QList<OldLogOutcome> list;
    return list;
}

QStringList sideFiles(const QString &dbFile)
{
    return {dbFile + QLatin1String("-wal"), dbFile + QLatin1String("-shm")};
}

} // namespace

QString keepBeforeApplying(const QString &dbFile)
{
    const QString log = dbFile + QLatin1String("-wal");
    // A missing log reports size 0, so both "no log" and "header only" return empty without
    // touching anything.
    if (QFileInfo(log).size() <= LogHeaderSize)
        return {};
    {
        QFile file(dbFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Reads only up to the write-version byte; a file too short to hold it is not taken as the
        // older format.
        const QByteArray header = file.read(WriteVersionAt + 1);
        if (header.size() <= WriteVersionAt || header.at(WriteVersionAt) != 2)
            return {};
    }
    const QFileInfo info(dbFile);
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    QString folder =
        info.dir().filePath(info.fileName() + QStringLiteral(" vor Protokoll ") + stamp);
    // When the folder name is taken, " (2)", " (3)" and so on are appended until a free name is
    // found.
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = info.dir().filePath(info.fileName() + QStringLiteral(" vor Protokoll ") + stamp +
                                     QStringLiteral(" (%1)").arg(n));
    // Removes the half-filled folder before throwing, so a failed copy leaves nothing behind.
    const auto fail = [&](const QString &what) {
        QDir(folder).removeRecursively();
        throw EngineError(EngineFailure,
                          QStringLiteral("The state before the older version's log cannot be "
                                         "kept in %1: %2")
                              .arg(QDir::toNativeSeparators(folder), what),
                          {QDir::toNativeSeparators(folder)}, EngineReason::CannotOpen);
    };
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("the folder cannot be made"));
    for (const QString &from : QStringList{dbFile} + sideFiles(dbFile)) {
        if (!QFileInfo::exists(from))
            continue;
        const QString to = QDir(folder).filePath(QFileInfo(from).fileName());
        // The size check catches a copy that was cut short.
        if (!QFile::copy(from, to) || QFileInfo(to).size() != QFileInfo(from).size())
            fail(QFileInfo(from).fileName());
    }
    return folder;
}

bool putBack(const QString &dbFile, const QString &keptIn)
{
    const QString saved = QDir(keptIn).filePath(QFileInfo(dbFile).fileName());
    // Copies into a side name first, so the live file is removed only once a full copy exists.
    const QString part = dbFile + QLatin1String(".zurueck");
    QFile::remove(part);
    if (!QFile::copy(saved, part) || QFileInfo(part).size() != QFileInfo(saved).size()) {
        QFile::remove(part);
        return false;
    }
    // Removes the side files and any rollback journal, so that neither is applied to the restored
    // file.
    for (const QString &side : sideFiles(dbFile) + QStringList{dbFile + QLatin1String("-journal")})
        QFile::remove(side);
    QFile::remove(dbFile);
    // QFile::rename does not overwrite; if the removal above failed, this returns false and the
    // copy stays under the side name.
    return QFile::rename(part, dbFile);
}

void record(const OldLogOutcome &outcome)
{
    outcomes().append(outcome);
}

QList<OldLogOutcome> take()
{
    // Each outcome is handed out once: the list is left empty.
    return std::exchange(outcomes(), {});
}

} // namespace dv::db::oldlog
