/*
 * Finds the folder where the handheld's synchronisation software expects new databases, flags a
 * written database for installation, and runs the folio compiler. ReadText reads the software's
 * registry values, and FindHotSyncInstallDir builds the install folder from its path and user name
 * through HandheldUserFolder; MarkForInstall sets the flag afterwards. ExtractCompiler copies the
 * compiler to a file, and RunAndWait runs it with a time limit and logs its end under the category
 * "dorvane.palm".
 */
#include "palm/HotSync.h"

#include "core/DVSystem.h"
#include "platform/registry/RegKey.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QTimer>

Q_LOGGING_CATEGORY(lcPalm, "dorvane.palm")

namespace dv::palm
{

using dv::registry::RegKey;
using dv::registry::Root;

namespace
{
QString ReadText(const char *key, const char *name)
{
    const RegKey k =
        RegKey::open(Root::CurrentUser, QString::fromLatin1(key), RegKey::Mode::ReadOnly);
    // A missing key or value reads as an empty string.
    return k.readString(QString::fromLatin1(name)).value_or(QString());
}
} // namespace

QString HandheldUserFolder(const QString &userName, bool quickInstall)
{
    const qsizetype blank = userName.indexOf(QLatin1Char(' '));
    // Without a blank, "Administrator" gives "Admini" with quick install and "Administrator"
    // without.
    if (blank < 0)
        return quickInstall ? userName.left(6) : userName;
    // With a blank the part after it comes first: "Wine Cellar" gives "Cellar" plus "W", that is
    // "CellarW", whatever quickInstall is.
    return userName.mid(blank + 1, 6) + userName.left(1);
}

QString FindHotSyncInstallDir(bool &quickInstall)
{
    // quickInstall is set before any check, so the caller has it even when the returned folder is
    // empty.
    quickInstall = RegKey::keyExists(Root::CurrentUser, QString::fromLatin1(QuickInstallKey));
    if (!RegKey::keyExists(Root::CurrentUser, QString::fromLatin1(HotSyncCoreKey)) ||
        !RegKey::keyExists(Root::CurrentUser, QString::fromLatin1(HotSyncPreferencesKey)))
        return QString();
    const QString base = ReadText(HotSyncCoreKey, "Path");
    // Only an absolute folder: a relative one would depend on where the program was started.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QString();
    QString user = ReadText(HotSyncPreferencesKey, "LastUserName");
    if (user.isEmpty())
        user = ReadText(HotSyncPreferencesKey, "DesktopUser");
    if (user.isEmpty())
        user = QStringLiteral("???");
    const QString folder = HandheldUserFolder(user, quickInstall);
    // The name comes from another program's settings: it must stay one folder below the
    // software's folder.
    if (folder.isEmpty() || folder == QLatin1String(".") || folder == QLatin1String("..") ||
        folder.contains(QLatin1Char('/')) || folder.contains(QLatin1Char('\\')))
        return QString();
    // Below the base folder and the user's folder, the result ends in QuickInstall/Handheld/ with
    // quick install and in Install/ otherwise.
    return AddBackslash(AddBackslash(base) + folder) +
           (quickInstall ? QStringLiteral("QuickInstall/Handheld/") : QStringLiteral("Install/"));
}

void MarkForInstall(bool error, bool quickInstall)
{
    if (error)
        return;
    if (quickInstall) {
        RegKey::open(Root::CurrentUser, QString::fromLatin1(QuickInstallFilesKey),
                     RegKey::Mode::Create)
            .writeBool(QStringLiteral("27819"), true);
    } else {
        RegKey::open(Root::CurrentUser, QString::fromLatin1(HotSyncManagerKey),
                     RegKey::Mode::Create)
            .writeBool(QStringLiteral("Install27819"), true);
    }
}

QString ShortPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    // cleanPath drops a trailing "/", so it is put back: "x/../db/" run from /home/u gives
    // "/home/u/db/".
    QString result = QDir::cleanPath(QDir(path).absolutePath());
    if (path.endsWith(QLatin1Char('/')))
        result = AddBackslash(result);
    return result;
}

bool ExtractCompiler(const QString &source, const QString &fileName)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file; each early return leaves it uncommitted, so the target
    // is not replaced by a partial compiler.
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Copies in 64 KiB chunks; an empty read ends the loop both at the end of the file and on a
    // read error, so the error is checked after the loop.
    while (!(chunk = in.read(1 << 16)).isEmpty())
        if (out.write(chunk) != chunk.size())
            return false;
    if (in.error() != QFileDevice::NoError)
        return false;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return out.commit();
}

TRunResult RunAndWait(const QString &program, const QStringList &arguments,
                      const QString &workingFolder, int timeoutMs)
{
    TRunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    // With no input and both channels merged, the compiler cannot wait for input and its messages
    // arrive as one stream.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::MergedChannels);

    // The window keeps painting while the compiler runs: the wait is an event loop that ends
    // with the process or with the time limit.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A failed start emits no finished signal, so this handler ends the loop itself; other errors
    // are left to finished or to the time limit.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    process.start();
    if (!process.waitForStarted()) {
        qCWarning(lcPalm).noquote() << "compiler not started:" << program << process.errorString();
        return result;
    }
    limit.start(timeoutMs);
    // A process that ended while starting has already sent finished, and the loop would then wait
    // for the time limit; the state check skips the loop in that case.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // Both tests are needed: when the timer fires just as the process ends, the run counts as
    // finished.
    if (timedOut && process.state() != QProcess::NotRunning) {
        process.kill();
        // Waits at most five seconds for the killed process to end.
        process.waitForFinished(5000);
        result.outcome = TRunResult::TimedOut;
    } else {
        result.outcome = process.exitStatus() == QProcess::NormalExit ? TRunResult::Finished
                                                                      : TRunResult::Crashed;
        result.exitCode = process.exitCode();
    }
    // The output is read only after the end and cut to its first 4096 bytes before it is decoded.
    result.output = QString::fromLocal8Bit(process.readAll().left(4096));
    qCInfo(lcPalm).noquote() << "compiler ended:" << int(result.outcome) << result.exitCode
                             << result.output;
    return result;
}

} // namespace dv::palm
