// The write-ahead log that an older version of the program kept beside its database file
// ("Dorvane.db-wal", with "Dorvane.db-shm"). SQLite applies such a log to whatever file has the
// database's name when it first reads it, also to a backup the user put back beside a log of
// another state, which then becomes a damaged mix of both. So before a log is applied, the file
// and its side files are copied as they are into a folder beside them; when the file fails its
// check after the log was applied, it is put back as it was (without the log), and the copy
// stays for the user.
#pragma once

#include <QList>
#include <QString>

namespace dv::db
{

struct OldLogOutcome {
    QString file;         // the database file
    QString keptIn;       // the folder with the file and its side files as they were before
    bool refused = false; // the file failed its check with the log and was put back without it
};

namespace oldlog
{

// When the file `dbFile` is in an older version's format and has a log with content beside it:
// copies the three files into a new folder beside them and returns that folder. An empty text
// when there is no such log. Throws EngineError(EngineFailure) when the copy cannot be made:
// then nothing has been changed.
QString keepBeforeApplying(const QString &dbFile);

// Puts the file back as it was before the log was applied, from the folder `keptIn`, and removes
// the side files beside it (their copies stay in the folder). False when that failed.
bool putBack(const QString &dbFile, const QString &keptIn);

void record(const OldLogOutcome &outcome);
QList<OldLogOutcome> take();

} // namespace oldlog
} // namespace dv::db
