#include "exchange/Backup.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/ErrorText.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "platform/db/Error.h"
#include "platform/shell/Services.h"
#include "platform/zip/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cstdio>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcBackup, "dorvane.exchange.backup")

namespace
{

// Room kept free beside the copy, for the file system's own needs.
constexpr qint64 SpaceMargin = 1024 * 1024;

QString Megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// A file beside the target that is removed when the scope ends, unless it was renamed.
class PartFile
{
public:
    explicit PartFile(QString path) : m_path(std::move(path)) { QFile::remove(m_path); }
    ~PartFile() { QFile::remove(m_path); }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;
    const QString &path() const { return m_path; }
    // Puts the file in place of target at once (an older file of that name is replaced).
    bool renameTo(const QString &target) const
    {
        return std::rename(QFile::encodeName(m_path).constData(),
                           QFile::encodeName(target).constData()) == 0;
    }

private:
    QString m_path;
};

// Whether two names lead to the same file (a link or another spelling of the folder included).
bool SameFile(const QString &a, const QString &b)
{
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The desktop's trash takes files only where it has, or can make, its folder in the user's
// data folder; without one, Qt's trash would make its "files" and "info" folders in the
// working directory.
bool TrashUsable()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QFileInfo(data).isDir())
        return false;
    return QFileInfo(data + QStringLiteral("/Trash")).isDir() || QFileInfo(data).isWritable();
}

// Gives a complete archive its name. An older archive of that name goes to the trash first,
// from where the user can take it back, or, without a trash, is replaced; when the new one
// cannot take the name after all, the older one comes back.
bool PutInPlace(const PartFile &file, const QString &target, bool replace)
{
    QString trashed;
    if (replace && TrashUsable() && !QFile::moveToTrash(target, &trashed)) {
        qCInfo(lcBackup) << "no trash for" << target << "- it is replaced";
        trashed.clear();
    }
    if (file.renameTo(target))
        return true;
    if (!trashed.isEmpty() && std::rename(QFile::encodeName(trashed).constData(),
                                          QFile::encodeName(target).constData()) != 0)
        qCWarning(lcBackup) << "the older archive stays in the trash as" << trashed;
    return false;
}

QString CannotWrite(const QString &file)
{
    return FormatText(LangText(40065, "Die Sicherungskopie \"%s\" kann nicht geschrieben werden."),
                      QDir::toNativeSeparators(file));
}

} // namespace

QString TBackupResult::StatusText() const
{
    switch (Result) {
    case NotStarted:
        return QString();
    case Refused:
        return Reason;
    case Done:
        return LangText(90026, "Datensicherung erfolgreich beendet...");
    case Cancelled:
        return LangText(90027, "Datensicherung vorzeitig abgebrochen...");
    case Failed:
        return FormatText(LangText(90028, "Es ist ein Fehler aufgetreten! Error# %s"), Reason);
    case ZipFailed:
        return LangText(90029, "BackupError") + QStringLiteral(": ") + Reason;
    }
    return QString();
}

TDatabaseBackup::TDatabaseBackup(TDaMo &daMo) : m_daMo(daMo) {}

QString TDatabaseBackup::ArchiveName(const QDateTime &time)
{
    return QStringLiteral("dvbackup_") + time.toString(QStringLiteral("yyMMddHHmm")) +
           QStringLiteral(".zip");
}

TBackupResult TDatabaseBackup::Run()
{
    TBackupResult result;
    const QString folder = AddBackslash(Target);
    const QString name =
        Zip ? ArchiveName(dv::shell::clockService().now()) : QString::fromLatin1(CopyName);
    const QString finalPath = folder + name;
    result.File = finalPath;
    const TBackupResult::Outcome failed = Zip ? TBackupResult::ZipFailed : TBackupResult::Failed;

    // The plain copy into the database folder would take the place of the open database
    // itself, under the feet of the connection and beside its journal.
    if (SameFile(finalPath, m_daMo.DbDV.filePath())) {
        result.Result = TBackupResult::Refused;
        result.Reason = FormatText(
            LangText(40067, "Die Sicherungskopie kann nicht die geöffnete Datenbank \"%s\" "
                            "ersetzen. Bitte wählen Sie ein anderes Ziel."),
            QDir::toNativeSeparators(finalPath));
        return result;
    }

    bool replace = false;
    if (QFileInfo::exists(finalPath)) {
        const QString question =
            Zip ? LangText(40059, "Archiv besteht bereits... überschreiben?")
                : FormatText(LangText(40063, "Die Datei \"%s\" besteht bereits... überschreiben?"),
                             QDir::toNativeSeparators(finalPath));
        // Yes replaces the earlier file: Enter keeps it.
        if (dv::shell::messageDlg(question, dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo, 0,
                                  dv::shell::MsgButton::No) != dv::shell::MsgResult::Yes) {
            if (!Zip)
                result.Result = TBackupResult::Cancelled;
            return result;
        }
        replace = true;
    }

    if (OnStatus)
        OnStatus(LangText(90031, "Datensicherung gestartet..."));
    if (OnProgress)
        OnProgress(0);

    // What the user typed goes into the copy: a record being edited is saved first, with the
    // question a save asks. A save the user declines leaves the record as it is stored.
    for (dv::db::Dataset *ds : std::initializer_list<dv::db::Dataset *>{
             &m_daMo.TWein, &m_daMo.TKeller, &m_daMo.TAdressen, &m_daMo.TArten, &m_daMo.TSorten,
             &m_daMo.TLand, &m_daMo.TGebiet, &m_daMo.TLagen, &m_daMo.TCuvora}) {
        if (!ds->isEditing())
            continue;
        try {
            ds->checkBrowseMode();
        } catch (const dv::db::Abort &) {
        } catch (const std::exception &e) {
            result.Result = failed;
            result.Reason = dv::ErrorText(e);
            return result;
        }
    }

    qint64 size = 0;
    try {
        size = m_daMo.DbDV.pagesSize();
    } catch (const std::exception &e) {
        qCWarning(lcBackup) << "size of the database unknown:" << e.what();
    }
    // A ZIP backup holds the snapshot and the archive side by side for a moment.
    const qint64 needed = size * (Zip ? 2 : 1) + SpaceMargin;
    const qint64 free = FreeSpace ? FreeSpace(folder) : QStorageInfo(folder).bytesAvailable();
    if (free >= 0 && free < needed) {
        result.Result = failed;
        result.Reason =
            RemovableTarget
                ? LangText(40061, "Diese Diskette verfügt nicht über ausreichenden freien Platz!")
                : FormatText(LangText(40064, "Auf dem Ziel ist nicht genug Platz frei: %s MB "
                                             "werden gebraucht, %s MB sind frei."),
                             QStringList{Megabytes(needed), Megabytes(free)});
        return result;
    }

    result = Copy(finalPath, replace);
    return result;
}

TBackupResult TDatabaseBackup::Copy(const QString &finalPath, bool replace)
{
    TBackupResult result;
    result.File = finalPath;
    const TBackupResult::Outcome failed = Zip ? TBackupResult::ZipFailed : TBackupResult::Failed;
    const QFileInfo target(finalPath);
    const PartFile part(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".part"));
    // The archive is written beside its final name too, and takes that name only when it is
    // complete; the older archive of that name leaves only then.
    const PartFile zipPart(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".new"));

    m_daMo.OpenTables(false);
    try {
        m_daMo.DbDV.open();
        // A consistent copy: what other connections write meanwhile is either wholly in it or
        // not at all.
        m_daMo.DbDV.copyTo(part.path());
        if (Zip) {
            if (OnStatus)
                OnStatus(FormatText(LangText(90030, "Komprimiere \"%s\" => \"%s\" ..."),
                                    QStringList{QString::fromLatin1(CopyName), target.fileName()}));
            dv::zip::ZipWriter zip(zipPart.path(), dv::zip::ZipWriter::CreateNew);
            zip.addFile(QString::fromLatin1(CopyName), part.path());
            zip.finish([this](double done) {
                if (OnProgress)
                    OnProgress(int(done * 100));
                return true;
            });
            if (PutInPlace(zipPart, finalPath, replace)) {
                result.Result = TBackupResult::Done;
            } else {
                result.Result = failed;
                result.Reason = CannotWrite(finalPath);
            }
        } else if (part.renameTo(finalPath)) {
            result.Result = TBackupResult::Done;
        } else {
            result.Result = failed;
            result.Reason = CannotWrite(finalPath);
        }
    } catch (const dv::zip::ZipError &e) {
        qCWarning(lcBackup) << e.what();
        result.Result = failed;
        result.Reason = e.reason() == dv::zip::ZipFailure::Read
                            ? LangText(40066, "Die Datenbank kann nicht gelesen werden.")
                            : CannotWrite(finalPath);
    } catch (const dv::db::EngineError &e) {
        qCWarning(lcBackup) << e.what();
        result.Result = failed;
        result.Reason = CannotWrite(finalPath);
    } catch (const std::exception &e) {
        result.Result = failed;
        result.Reason = dv::ErrorText(e);
    }

    // The tables come back in every case; a table that cannot be opened is told by the data
    // module, a connection that cannot be made here.
    try {
        m_daMo.OpenTables(true);
    } catch (const std::exception &e) {
        m_daMo.DatabaseFailed = true;
        dv::shell::messageDlg(
            FormatText(LangText(41706, "Es ist ein Fehler [%s] bei der Datenbankinitialisierung "
                                       "aufgetreten..."),
                       dv::ErrorText(e)),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
    }
    if (result.Result == TBackupResult::Done && OnProgress)
        OnProgress(100);
    return result;
}

// --- Removable drives -------------------------------------------------------------------------

bool IsRemovableDevice(const QString &device, const QString &sysRoot)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    // /sys/class/block/<name> leads to the device; a partition's flag is its disk's.
    QString dir =
        QFileInfo(sysRoot + QStringLiteral("/class/block/") + QFileInfo(device).fileName())
            .canonicalFilePath();
    for (int level = 0; level < 2 && !dir.isEmpty(); ++level) {
        QFile flag(dir + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
        dir = QFileInfo(dir).path();
    }
    return false;
}

QStringList RemovableDrives()
{
    QStringList drives;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && !volume.isReadOnly() &&
            IsRemovableDevice(QString::fromLocal8Bit(volume.device())))
            drives << volume.rootPath();
    drives.sort();
    return drives;
}
