// The backup of the database, without a window: a copy of the whole database as it is stored,
// written into a folder as a plain file (Dorvane.db, so that it can be copied back by hand) or
// packed into one ZIP archive "dvbackup_yymmddhhmm.zip". There is no restore.
//
// The copy is a consistent snapshot: the wine record being edited is saved first (with the
// usual question), the data module closes its tables, the engine copies the database through
// SQLite's backup interface (consistent even while another program has it open), and the
// tables are opened again whatever happened. Nothing appears under the final name until it is
// complete: the copy and the archive are written beside it and renamed at the end, so a failure
// leaves the previous backup of that name as it was and no partial one; an older archive that a
// new one replaces goes to the desktop's trash where there is one. Free space is checked before
// anything is written. A backup that would replace a file of the same name asks first; a plain
// copy whose target is the open database itself (the backup folder being the database folder)
// is refused before anything is done, so that another target can be chosen.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class TDaMo;

struct TBackupResult {
    enum Outcome {
        NotStarted, // the user kept the existing file: nothing was done
        Refused,    // the target cannot take this backup: nothing was done; Reason asks for
                    // another target
        Done,
        Cancelled,
        Failed,    // copying failed; Reason tells why
        ZipFailed, // packing failed; Reason tells why
    };
    Outcome Result = NotStarted;
    QString Reason;
    QString File; // the copy or the archive written

    // The status text of the outcome (90026 to 90029; for a refused target its reason alone);
    // empty when it did not start.
    QString StatusText() const;
};

class TDatabaseBackup
{
public:
    static constexpr const char *CopyName = "Dorvane.db";

    explicit TDatabaseBackup(TDaMo &daMo);

    QString Target;               // folder that receives the copy or the archive
    bool Zip = true;              // one ZIP archive instead of the plain copy
    bool RemovableTarget = false; // the target is a removable drive (for the space message)

    // "dvbackup_" + yymmddhhmm + ".zip".
    static QString ArchiveName(const QDateTime &time);

    // Status texts while the backup runs (90031 "Datensicherung gestartet...", 90030 when the
    // archive is packed) and the part done, 0 to 100.
    std::function<void(const QString &status)> OnStatus;
    std::function<void(int percent)> OnProgress;
    // Free bytes in a folder; the folder's file system unless replaced (tests).
    std::function<qint64(const QString &folder)> FreeSpace;

    // The backup at the time of the clock service. Asks before replacing a file of the same
    // name (the ZIP archive of the same minute: 40059; the plain copy: 40063); No leaves
    // everything as it was (NotStarted).
    TBackupResult Run();

private:
    TBackupResult Copy(const QString &finalPath, bool replace);

    TDaMo &m_daMo;
};

// The mount points of the removable drives (USB sticks, memory cards, floppies) that can be
// written to, in the order of their paths.
QStringList RemovableDrives();
// Whether the block device ("/dev/sdb1") sits on a removable medium, as the kernel tells in
// sysRoot ("/sys").
bool IsRemovableDevice(const QString &device, const QString &sysRoot = QStringLiteral("/sys"));
