// The database backup without its window, on a small cellar with the settings of a new user;
// the archives judged by Info-ZIP's unzip, the copies by the engine's integrity check.
#include "core/DVSystem.h"
#include "exchange/Backup.h"
#include "exchange/DVBackup.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace
{

// Fixture for the backup runs. Each test gets a fresh temporary target folder and one wine, whose
// key is kept in `wine`. The data module is made before the test body starts. The hooks of
// `backup` collect every status and progress value into the fields below, across all backups of
// one test.
class BackupTest : public dv::test::DaMoTest
{
protected:
    // The order matters. The base `SetUp` comes first, so `addWine` has a database to write to.
    // The wine is stored before `createModule`, so it is already in the database when the module
    // and its tables are made.
    void SetUp() override
    {
        DaMoTest::SetUp();
        // A fatal failure in `SetUp` keeps googletest from running the test body, so no test
        // writes backups into an empty or missing path.
        ASSERT_TRUE(targetDir.isValid());
        // The trailing slash lets file names be appended directly, as in `target + "datei"` or
        // `target + "dvbackup_2403151030.zip"`.
        target = targetDir.path() + QLatin1Char('/');
        wine = addWine(QStringLiteral("Riesling"));
        createModule();
    }

    // Builds a `TDatabaseBackup` on the fixture's module, wires its callbacks to the fixture's
    // lists and runs it synchronously. An empty `to` means the fixture's own target folder.
    // Because `statuses` and `progress` are never cleared here, `statuses.first()` is the first
    // status of the test's first backup.
    TBackupResult backup(bool zip, const QString &to = QString())
    {
        TDatabaseBackup b(*damo);
        b.Target = to.isEmpty() ? target : to;
        b.Zip = zip;
        b.OnStatus = [this](const QString &s) { statuses << s; };
        b.OnProgress = [this](int p) { progress << p; };
        // With the default -1 no space hook is set, and the backup asks about free space its own
        // way. Any value from 0 up makes every folder report exactly that many free bytes. The
        // tests use 1000 to force a "not enough room" failure.
        if (freeSpace >= 0)
            b.FreeSpace = [this](const QString &) { return freeSpace; };
        // Passed unchanged to the backup on each call. It is set together with `freeSpace` per
        // case, so it decides which of the two no-room messages appears.
        b.RemovableTarget = removable;
        return b.Run();
    }

    // Runs an external program, waits up to 30 seconds and returns its exit code. If `out` is
    // given, the program's standard output is stored there.
    static int run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        if (out)
            *out = p.readAllStandardOutput();
        // A crashed program maps to -1, so it can never equal the 0 the tests expect from a good
        // run of unzip.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Opens a copy with the engine and returns the integrity check's answer and the wine's name.
    std::pair<QString, QString> inspectCopy(const QString &folder)
    {
        // A separate `Database` on the given folder, apart from the module's own connection. It
        // therefore sees only what the file on disk holds, which is what a restored backup would
        // give the user.
        dv::db::Database copy;
        copy.setFolder(folder);
        copy.setPassword(TablePassword());
        copy.open();
        dv::db::Query q(&copy);
        // SQLite's integrity check answers with the single row "ok" when the file is sound, and
        // with rows describing each problem otherwise. Only the first field of the first row is
        // read here.
        q.setSql(QStringLiteral("pragma integrity_check"));
        q.open();
        const QString check = q.field(0)->asString();
        // The query is closed before its SQL is replaced. The second statement reads the name of
        // the fixture's wine, which shows which state of the database the copy holds.
        q.close();
        q.setSql(QStringLiteral("select w_name from wwein where w_weinid = :id"));
        q.setParam(QStringLiteral("id"), wine);
        q.open();
        return {check, q.field(0)->asString()};
    }

    // Lists the plain files in the target, hidden ones included. A leftover temporary or partial
    // file would show up and break the tests' exact lists, which consist of the finished backups
    // alone.
    QStringList targetFiles() const
    {
        return QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The `QTemporaryDir` removes the folder and everything in it when the fixture is destroyed,
    // so no backup outlives its test.
    QTemporaryDir targetDir;
    QString target;
    // The key of the "Riesling" wine added in `SetUp`, which `inspectCopy` looks up in each copy.
    qint64 wine = 0;
    QStringList statuses;
    QList<int> progress;
    // -1 means no override; see `backup`.
    qint64 freeSpace = -1;
    bool removable = false;
};

// A backup started while the wine record is being edited must first save the edit, then pack the
// database including it. Afterwards the program must carry on with its tables open.
TEST_F(BackupTest, ZipArchiveHoldsTheDatabaseWithThePendingEdit)
{
    // The user is typing a new name when the backup starts; asked to save, the user says Yes.
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Riesling Spätlese"));
    // The prompter hands out queued answers. The only message expected is the save question, so
    // this Yes is spent on it.
    shell.prompter->answers << dv::shell::MsgResult::Yes;

    const TBackupResult result = backup(true);
    ASSERT_EQ(result.Result, TBackupResult::Done) << result.Reason.toStdString();
    EXPECT_EQ(result.StatusText(), QStringLiteral("Datensicherung erfolgreich beendet..."));
    // Exactly one question. The target is empty, so there is no question about overwriting an
    // archive.
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Wollen Sie die Änderung jetzt speichern?"));
    const QString archive = target + QStringLiteral("dvbackup_2403151030.zip");
    EXPECT_EQ(result.File, archive);
    // Only the archive is left in the target: nothing half-written or temporary remains beside it.
    EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("dvbackup_2403151030.zip")});
    EXPECT_EQ(statuses.first(), QStringLiteral("Datensicherung gestartet..."));
    // All statuses are joined with '|' so one substring match can find the compression line
    // wherever it falls in the sequence.
    EXPECT_THAT(statuses.join(QLatin1Char('|')).toStdString(),
                HasSubstr("Komprimiere \"Dorvane.db\" => \"dvbackup_2403151030.zip\" ..."));
    // The last progress value is 100, so the progress ran to the end.
    EXPECT_EQ(progress.last(), 100);

    QByteArray names;
    // `unzip -t` tests every entry of the archive. Exit code 0 means all of them read back
    // correctly.
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}), 0);
    // `-Z1` prints only the entry names, one per line. The archive must hold exactly the database
    // file and nothing else.
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &names), 0);
    EXPECT_EQ(names, QByteArray("Dorvane.db\n"));
    QTemporaryDir out;
    // The archive is extracted quietly into a fresh folder, so the copy can be opened just as a
    // restore would open it.
    ASSERT_EQ(run(QStringLiteral("unzip"),
                  {QStringLiteral("-q"), archive, QStringLiteral("-d"), out.path()}),
              0);
    const auto [check, name] = inspectCopy(out.path());
    EXPECT_EQ(check, QStringLiteral("ok"));
    // The extracted copy holds the new name, so the edit was posted before the file was packed,
    // not after.
    EXPECT_EQ(name, QStringLiteral("Riesling Spätlese"));

    // The tables are open again and the program goes on with the saved record.
    EXPECT_TRUE(damo->TWein.isActive());
    // Both tables are active again after the backup, and the database is not marked as failed.
    EXPECT_TRUE(damo->TKeller.isActive());
    EXPECT_FALSE(damo->DatabaseFailed);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Name"))->asString(),
              QStringLiteral("Riesling Spätlese"));
}

// Runs the same sequence for the archive and for the plain copy, in one target. The second backup
// of the same name asks first. No keeps the first file byte for byte, and Yes writes a complete
// new one.
TEST_F(BackupTest, ASecondBackupOfTheSameNameAsksFirst)
{
    for (const bool zip : {true, false}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        // This is the first backup of its kind in the target, so no question is asked yet. The zip
        // run leaves an archive, whose name differs from the plain copy's.
        ASSERT_EQ(backup(zip).Result, TBackupResult::Done);
        const QString file = target + (zip ? QStringLiteral("dvbackup_2403151030.zip")
                                           : QStringLiteral("Dorvane.db"));
        // The time and size are kept to prove that the No answer leaves the first backup
        // untouched.
        const QDateTime written = QFileInfo(file).lastModified();
        const qint64 size = QFileInfo(file).size();
        // Cleared so that index 0 is the overwrite question of the next run.
        shell.prompter->messages.clear();

        // No: nothing happens to the first backup.
        shell.prompter->answers << dv::shell::MsgResult::No;
        const TBackupResult kept = backup(zip);
        // The same No gives different outcomes. For the archive the run counts as never started
        // and has no status text. For the plain copy it counts as cancelled, with the status
        // saying so.
        EXPECT_EQ(kept.Result, zip ? TBackupResult::NotStarted : TBackupResult::Cancelled);
        EXPECT_EQ(kept.StatusText(),
                  zip ? QString() : QStringLiteral("Datensicherung vorzeitig abgebrochen..."));
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        // The plain copy's question names the full path in native separators. The archive's
        // question names no file.
        EXPECT_EQ(shell.prompter->messages[0].text,
                  zip ? QStringLiteral("Archiv besteht bereits... überschreiben?")
                      : QStringLiteral("Die Datei \"%1\" besteht bereits... überschreiben?")
                            .arg(QDir::toNativeSeparators(file)));
        EXPECT_EQ(shell.prompter->messages[0].defaultButton, dv::shell::MsgButton::No)
            << "Enter keeps the earlier backup";
        EXPECT_EQ(QFileInfo(file).lastModified(), written);
        EXPECT_EQ(QFileInfo(file).size(), size);

        // Yes: a new, complete backup of that name.
        damo->TWein.edit();
        // A new name is set before the Yes run, so the fresh backup differs in content and the
        // check can tell it from the first one.
        damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Neu"));
        // Two answers are queued: one for saving the pending edit and one for overwriting the
        // existing backup.
        shell.prompter->answers << dv::shell::MsgResult::Yes << dv::shell::MsgResult::Yes;
        EXPECT_EQ(backup(zip).Result, TBackupResult::Done);
        QTemporaryDir out;
        // The archive is extracted and the plain copy is copied into a fresh folder. Each is then
        // checked from there in the same way.
        if (zip) {
            EXPECT_EQ(run(QStringLiteral("unzip"),
                          {QStringLiteral("-q"), file, QStringLiteral("-d"), out.path()}),
                      0);
        } else {
            EXPECT_TRUE(QFile::copy(file, out.filePath(QStringLiteral("Dorvane.db"))));
        }
        EXPECT_EQ(inspectCopy(out.path()),
                  std::make_pair(QStringLiteral("ok"), QStringLiteral("Neu")));
    }
    // Both kinds stand side by side at the end: each run replaced only the file of its own name.
    EXPECT_EQ(targetFiles(), (QStringList{QStringLiteral("Dorvane.db"),
                                          QStringLiteral("dvbackup_2403151030.zip")}));
}

// Four failing backups: two into a folder that cannot exist and two into a folder without room.
// Each must report its own message and leave the target as it was.
TEST_F(BackupTest, FailuresAreReportedAndLeaveNoFile)
{
    // An empty plain file named "datei". A folder below it cannot be created, so any write to
    // "datei/ziel" fails.
    QFile plain(target + QStringLiteral("datei"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString unwritable = target + QStringLiteral("datei/ziel");

    // `status` is the expected start of the status text. "%1" stands for the target folder as
    // `AddBackslash` gives it.
    struct Case {
        const char *name;
        bool zip;
        bool noSpace;
        bool removableDrive;
        const char *status;
    };
    // A failed plain copy is reported after "Es ist ein Fehler aufgetreten! Error#", and a failed
    // archive after "BackupError:". Only the archive to a removable drive gets the drive's own
    // no-room sentence.
    const Case cases[] = {
        {"copy below a file", false, false, false,
         "Es ist ein Fehler aufgetreten! Error# Die Sicherungskopie \"%1Dorvane.db\" kann nicht "
         "geschrieben werden."},
        {"zip below a file", true, false, false,
         "BackupError: Die Sicherungskopie \"%1dvbackup_2403151030.zip\" kann nicht geschrieben "
         "werden."},
        {"copy without room", false, true, false,
         "Es ist ein Fehler aufgetreten! Error# Auf dem Ziel ist nicht genug Platz frei: "},
        {"zip to a full removable drive", true, true, true,
         "BackupError: Diese Diskette verfügt nicht über ausreichenden freien Platz!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are assigned in every case, so nothing carries over from the case before.
        freeSpace = c.noSpace ? 1000 : -1;
        removable = c.removableDrive;
        // The no-room cases write to the real, writable target, so lack of space is the only thing
        // that can fail. The other cases write below the plain file.
        const QString folder = c.noSpace ? target : unwritable;
        const TBackupResult result = backup(c.zip, folder);
        EXPECT_EQ(result.Result, c.zip ? TBackupResult::ZipFailed : TBackupResult::Failed);
        // The status is only checked to start with the expected text, because the no-room message
        // goes on after the colon.
        EXPECT_THAT(result.StatusText().toStdString(),
                    testing::StartsWith(QString::fromUtf8(c.status)
                                            .replace(QStringLiteral("%1"), AddBackslash(folder))
                                            .toStdString()));
        // Only the plain file "datei" remains: no failed run left a partial copy or archive in the
        // target.
        EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("datei")});
        EXPECT_TRUE(damo->TWein.isActive());
        // Even after a failure the module's tables are open again, and the database is not marked
        // as failed.
        EXPECT_FALSE(damo->DatabaseFailed);
    }
}

// A plain copy into the database's own folder would have the database file's name and so stand in
// for it. It must be refused, whether the folder is named directly or through a symbolic link. An
// archive into that folder is allowed.
TEST_F(BackupTest, APlainCopyNeverTakesThePlaceOfTheOpenDatabase)
{
    // The backup folder set to the database folder, once by its own name and once through a
    // link: the plain copy would be Dorvane.db itself. The ZIP archive has a name of its own.
    const QString link = target + QStringLiteral("daten");
    // `QFile::link` makes a symbolic link on this platform, so "daten" in the target resolves to
    // the database folder.
    ASSERT_TRUE(QFile::link(folder, link));
    struct Case {
        const char *name;
        QString to;
        bool zip;
        bool refused;
    };
    // The link case is refused too. Comparing path texts alone would not catch it: the backup must
    // recognise that both paths lead to the same file.
    for (const Case &c : {Case{"copy into the database folder", folder, false, true},
                          Case{"copy through a link", link, false, true},
                          Case{"archive into the database folder", folder, true, false}}) {
        SCOPED_TRACE(c.name);
        shell.prompter->messages.clear();
        const TBackupResult result = backup(c.zip, c.to);
        if (c.refused) {
            // The sentence alone: it asks for another target, it tells of no error.
            EXPECT_EQ(result.Result, TBackupResult::Refused);
            // The message names the path the user gave, the link path in the second case, not the
            // path the link resolves to.
            EXPECT_EQ(result.StatusText(),
                      QStringLiteral("Die Sicherungskopie kann nicht die geöffnete Datenbank "
                                     "\"%1\" ersetzen. Bitte wählen Sie ein anderes Ziel.")
                          .arg(AddBackslash(c.to) + QStringLiteral("Dorvane.db")));
            // The refusal comes before any question about overwriting, so the user is never
            // offered to replace the open database.
            EXPECT_TRUE(shell.prompter->messages.isEmpty()) << "no question to overwrite it";
        } else {
            EXPECT_EQ(result.Result, TBackupResult::Done);
        }
        EXPECT_TRUE(damo->TWein.isActive());

        // The program goes on working on its database, and the file stays sound.
        for (int n = 0; n < 200; ++n)
            addWine(QStringLiteral("Nachher %1").arg(n));
        // Refreshed so the cursor reads the 200 rows just added. After many writes, any damage
        // done to the database file by the backup would show in the check below.
        damo->TWein.refresh();
        // The live database still passes the integrity check and still holds the fixture's wine
        // after each case, the archive case included.
        EXPECT_EQ(inspectCopy(folder),
                  std::make_pair(QStringLiteral("ok"), QStringLiteral("Riesling")));
    }
    // No file matching "*.part" is left in the database folder, hidden ones included.
    EXPECT_TRUE(
        QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).isEmpty());
}

// An older archive of the same name is replaced only after a complete new one exists. When the
// user's data folder is there, the older archive goes to the trash. Nothing is written into the
// working folder.
TEST_F(BackupTest, AnOlderArchiveLeavesOnlyOnceTheNewOneIsComplete)
{
    // The program may be started from any folder: nothing of the backup lands there.
    QTemporaryDir workDir;
    const QString started = QDir::currentPath();
    // The working folder is switched to an empty temporary one. Any write by relative path would
    // land there and fail the emptiness checks.
    ASSERT_TRUE(QDir::setCurrent(workDir.path()));
    // The guard restores the working folder on every exit, including an early return from a failed
    // ASSERT.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(started); });
    const QString archive = target + QStringLiteral("dvbackup_2403151030.zip");
    // Reads a whole file. It gives an empty array when the file cannot be opened, so a missing
    // archive shows as empty.
    const auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    ASSERT_EQ(backup(true).Result, TBackupResult::Done);
    const QByteArray first = bytes(archive);
    ASSERT_FALSE(first.isEmpty());

    // Overwrite, Yes, and the new archive fails (no room): the first one is still there.
    shell.prompter->answers << dv::shell::MsgResult::Yes;
    // Every folder now reports 1000 free bytes, so the second archive fails for lack of room after
    // the Yes to overwriting.
    freeSpace = 1000;
    EXPECT_EQ(backup(true).Result, TBackupResult::ZipFailed);
    EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("dvbackup_2403151030.zip")});
    // The first archive is byte for byte what it was: the failed run never deleted or truncated
    // it.
    EXPECT_EQ(bytes(archive), first);

    // A home without a data folder has no trash: the new archive replaces the old one, and
    // nothing is written into the working folder.
    freeSpace = -1;
    // One more wine changes the database. Without it the new archive could equal the old one, and
    // the comparison further down would prove nothing.
    addWine(QStringLiteral("Zweiter"));
    shell.prompter->answers << dv::shell::MsgResult::Yes;
    // These are preconditions, not checks of the backup. By the freedesktop trash rules the trash
    // lives under $XDG_DATA_HOME, or ~/.local/share when that is unset. Neither exists here, so
    // there is no trash.
    ASSERT_FALSE(QFileInfo::exists(QDir::homePath() + QStringLiteral("/.local/share")));
    ASSERT_TRUE(qgetenv("XDG_DATA_HOME").isEmpty());
    EXPECT_EQ(backup(true).Result, TBackupResult::Done);
    EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("dvbackup_2403151030.zip")});
    const QByteArray second = bytes(archive);
    // The archive in the target is the new one, holding the extra wine.
    EXPECT_NE(second, first);
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}), 0);
    // The working folder is still empty. Without a trash, the old archive was not moved there
    // either.
    EXPECT_TRUE(QDir(workDir.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());

    // With the user's data folder the older archive goes to the trash, where it can be taken
    // back from.
    QTemporaryDir data;
    // The data folder now exists, which gives the freedesktop trash a place. The guard unsets the
    // variable again before the temporary folder is removed.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
    shell.prompter->answers << dv::shell::MsgResult::Yes;
    EXPECT_EQ(backup(true).Result, TBackupResult::Done);
    // The previous archive sits in the trash's files folder under its own name, with the content
    // of the second run.
    EXPECT_EQ(bytes(data.filePath(QStringLiteral("Trash/files/dvbackup_2403151030.zip"))), second);
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}), 0);
    EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("dvbackup_2403151030.zip")});
    EXPECT_TRUE(QDir(workDir.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// `IsRemovableDevice` takes a device path and the root of a sysfs tree. Here the tree is a
// temporary copy, built by hand so each case's answer is known.
TEST(RemovableDrives, TheKernelsFlagOfTheDiskDecides)
{
    // A sysfs tree as the kernel lays it out: partitions below their disk.
    QTemporaryDir sys;
    QDir root(sys.path());
    // Two disks: "sda" with removable flag "0" and "sdb" with flag "1", each with one partition.
    for (const auto &[disk, flag] : {std::pair{"sda", "0"}, std::pair{"sdb", "1"}}) {
        const QString diskDir = QStringLiteral("devices/pci/%1").arg(QLatin1String(disk));
        // The partition's folder lies inside its disk's folder, as the kernel lays it out.
        ASSERT_TRUE(
            root.mkpath(diskDir + QStringLiteral("/") + QLatin1String(disk) + QLatin1Char('1')));
        // The flag file lives only in the disk's folder. A partition's answer can therefore come
        // only from its parent disk.
        QFile f(root.filePath(diskDir + QStringLiteral("/removable")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(flag);
        f.write("\n");
        f.close();
        // class/block holds symbolic links to the disk and partition folders, which is where a
        // lookup by device name begins.
        ASSERT_TRUE(root.mkpath(QStringLiteral("class/block")));
        for (const QString &name :
             {QString::fromLatin1(disk), QString::fromLatin1(disk) + QLatin1Char('1')}) {
            const QString dir =
                name == QLatin1String(disk) ? diskDir : diskDir + QLatin1Char('/') + name;
            ASSERT_TRUE(QFile::link(root.filePath(dir),
                                    root.filePath(QStringLiteral("class/block/") + name)));
        }
    }
    // A partition takes its disk's flag: "sda1" is fixed, while "sdb1" below is removable.
    EXPECT_FALSE(IsRemovableDevice(QStringLiteral("/dev/sda1"), sys.path()));
    EXPECT_FALSE(IsRemovableDevice(QStringLiteral("/dev/sda"), sys.path()));
    EXPECT_TRUE(IsRemovableDevice(QStringLiteral("/dev/sdb1"), sys.path()));
    EXPECT_TRUE(IsRemovableDevice(QStringLiteral("/dev/sdb"), sys.path()));
    // A device with no entry in the tree, and a name outside /dev such as a tmpfs source, both
    // count as not removable.
    EXPECT_FALSE(IsRemovableDevice(QStringLiteral("/dev/sdc1"), sys.path()));
    EXPECT_FALSE(IsRemovableDevice(QStringLiteral("tmpfs"), sys.path()));
}

} // namespace

// --- The dialog ---------------------------------------------------------------------------------

namespace
{

// Runs the backup dialog itself, with the backup fixture's folders, wine and prompter.
class BackupDialogTest : public BackupTest
{
protected:
    // Looks a widget up by object name. A missing one is reported with its name as a non-fatal
    // failure.
    template <typename T> T *child(TBackup_Dlg &dlg, const char *name)
    {
        T *w = dlg.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The texts of all prompter messages so far, in the order they were shown.
    QStringList messages() const
    {
        QStringList out;
        for (const auto &m : shell.prompter->messages)
            out << m.text;
        return out;
    }
};

// Opening the dialog with a backup folder that does not exist announces it, then tries to create
// it and reports the outcome. The folder is created one level deep only.
TEST_F(BackupDialogTest, AMissingBackupFolderIsMadeWhenTheDialogOpens)
{
    struct Case {
        QString folder;
        const char *outcome;
    };
    // The first folder's parent exists, so it can be created. The second folder's parent "fehlt"
    // is missing, so creation fails.
    for (const Case &c :
         {Case{target + QStringLiteral("Sicherung"), "Neues Verzeichnis erfolgreich angelegt."},
          Case{target + QStringLiteral("fehlt/Sicherung"),
               "Verzeichnis kann nicht angelegt werden!"}}) {
        shell.prompter->messages.clear();
        TBackup_Dlg dlg(nullptr, damo.get());
        dlg.BackupDir = c.folder;
        dlg.DriveList = [] { return QStringList(); };
        // `show` alone triggers the check, before the user does anything.
        dlg.show();
        // Two messages per case: the announcement, then the outcome of the attempt.
        EXPECT_EQ(messages(),
                  (QStringList{QStringLiteral("Das Backupverzeichnis \"%1\" exisiert nicht!\r\n"
                                              "Das Verzeichnis wird jetzt angelegt... ")
                                   .arg(c.folder),
                               QString::fromUtf8(c.outcome)}));
        // The target panel shows the configured folder even when it could not be created.
        EXPECT_EQ(child<QLabel>(dlg, "PanelTarget")->text(), c.folder);
        // For the settings of a new user, packing into an archive starts out checked.
        EXPECT_TRUE(child<QCheckBox>(dlg, "CBZippen")->isChecked());
    }
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("Sicherung")).isDir());
    // The failed case made no parent folder either.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("fehlt")));
}

// OK runs the backup to the chosen target and tells the outcome. The first dialog makes a plain
// copy on a removable drive. The second, without a drive, makes an archive in the backup folder
// when Return is pressed.
TEST_F(BackupDialogTest, OkBacksUpToTheChosenTargetAndTellsTheOutcome)
{
    QTemporaryDir stick;
    TBackup_Dlg dlg(nullptr, damo.get());
    dlg.BackupDir = target;
    dlg.DriveList = [&] { return QStringList{stick.path()}; };
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Sicherungskopie der Datenbank anlegen"));
    EXPECT_EQ(dlg.StatusText(),
              QStringLiteral("  Bitte wählen Sie das Ziel für die Sicherheitskopien aus  "));
    auto *disk = child<QComboBox>(dlg, "CBDisk");
    // The drive list is disabled while the backup folder is the chosen target. It already shows
    // the first drive offered.
    EXPECT_FALSE(disk->isEnabled());
    EXPECT_EQ(disk->currentText(), stick.path());

    // The removable drive, as a plain copy.
    child<QRadioButton>(dlg, "RGroupTarget_1")->click();
    EXPECT_TRUE(disk->isEnabled());
    // This click unchecks the archive option, which is checked by default, so the backup is a
    // plain copy.
    child<QCheckBox>(dlg, "CBZippen")->click();
    child<QPushButton>(dlg, "SBOk")->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Datensicherung erfolgreich beendet...")});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(stick.filePath(QStringLiteral("Dorvane.db"))));
    // The copy went only to the stick, not into the backup folder.
    EXPECT_TRUE(targetFiles().isEmpty());

    // Without a removable drive, OK cannot start; Enter on the backup folder packs the archive.
    shell.prompter->messages.clear();
    TBackup_Dlg second(nullptr, damo.get());
    second.BackupDir = target;
    second.DriveList = [] { return QStringList(); };
    second.show();
    child<QRadioButton>(second, "RGroupTarget_1")->click();
    // With no drive to choose, the removable target leaves OK disabled.
    EXPECT_FALSE(child<QPushButton>(second, "SBOk")->isEnabled());
    child<QRadioButton>(second, "RGroupTarget_0")->click();
    // Return, sent to the dialog itself, starts the backup like OK. The archive option is checked
    // again in this new dialog, so an archive results.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&second, &enter);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Datensicherung erfolgreich beendet...")});
    EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("dvbackup_2403151030.zip")});
    EXPECT_EQ(child<QProgressBar>(second, "ZIPProgressBar")->value(), 100);
}

TEST_F(BackupDialogTest, TheDriveListIsReadWhenItDropsDownAndARefusedTargetLeavesTheDialogOpen)
{
    // The user opens the dialog, puts a stick in, looks at the drive list; then chooses the
    // backup folder, which is the database folder, as a plain copy, and presses OK. The
    // refusal asks for another target: the dialog stays, the stick is chosen and takes the copy.
    QTemporaryDir stick;
    // `DriveList` captures this list by reference and reads it at each call. A stick added after
    // the dialog opens shows up once the list is read again.
    QStringList drives;
    TBackup_Dlg dlg(nullptr, damo.get());
    dlg.BackupDir = folder;
    dlg.DriveList = [&] { return drives; };
    auto *disk = child<QComboBox>(dlg, "CBDisk");
    auto *ok = child<QPushButton>(dlg, "SBOk");
    // -1 marks a value the script never reached.
    int offeredAtOpening = -1, offeredOnDropDown = -1;
    QStringList refusal;
    QString statusAfterRefusal;
    bool openAfterRefusal = false, okAfterRefusal = false;
    // A zero-time timer runs after `exec` has started the dialog's modal loop, so the script acts
    // on the dialog as it runs. `exec` returns once OK accepts the dialog.
    QTimer::singleShot(0, &dlg, [&] {
        // No drive is offered at first, since the list was empty when the dialog was filled.
        offeredAtOpening = disk->count();
        drives << stick.path();
        QTest::mouseClick(child<QRadioButton>(dlg, "RGroupTarget_1"), Qt::LeftButton);
        // Clicking the combo box drops it down, which reads `DriveList` again. It now finds the
        // stick, so one entry is offered.
        QTest::mouseClick(disk, Qt::LeftButton);
        offeredOnDropDown = disk->count();
        dv::test::saveShot(dlg, QStringLiteral("backup-drives"));
        disk->hidePopup();
        // Back to the backup folder, which is the database folder, with the archive option
        // unchecked. OK now asks for a plain copy over the open database, which is refused.
        QTest::mouseClick(child<QRadioButton>(dlg, "RGroupTarget_0"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(dlg, "CBZippen"), Qt::LeftButton);
        QTest::mouseClick(ok, Qt::LeftButton);
        refusal = messages();
        statusAfterRefusal = dlg.StatusText();
        openAfterRefusal = dlg.isVisible();
        // OK stays enabled after the refusal, so the user can pick another target and try again.
        okAfterRefusal = ok->isEnabled();
        dv::test::saveShot(dlg, QStringLiteral("backup-refused"));
        shell.prompter->messages.clear();
        // Another target: the stick.
        QTest::mouseClick(child<QRadioButton>(dlg, "RGroupTarget_1"), Qt::LeftButton);
        // The stick, as a plain copy, succeeds. Its success accepts the dialog and ends `exec`.
        QTest::mouseClick(ok, Qt::LeftButton);
        // A dialog left open here would keep the test waiting.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.reject(); });
    });
    const int result = dlg.exec();
    EXPECT_EQ(offeredAtOpening, 0);
    EXPECT_EQ(offeredOnDropDown, 1);
    EXPECT_EQ(disk->currentText(), stick.path());
    // `folder` is put directly before the file name, so it carries its trailing separator here.
    const QString sentence = QStringLiteral("Die Sicherungskopie kann nicht die geöffnete "
                                            "Datenbank \"%1Dorvane.db\" ersetzen. Bitte wählen "
                                            "Sie ein anderes Ziel.")
                                 .arg(folder);
    EXPECT_EQ(refusal, QStringList{sentence});
    // The refusal is both shown as a message and left in the dialog's status.
    EXPECT_EQ(statusAfterRefusal, sentence);
    EXPECT_TRUE(openAfterRefusal) << "the dialog stays for another target";
    EXPECT_TRUE(okAfterRefusal);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Datensicherung erfolgreich beendet...")});
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(damo->TWein.isActive());
    EXPECT_EQ(inspectCopy(stick.path() + QLatin1Char('/')),
              std::make_pair(QStringLiteral("ok"), QStringLiteral("Riesling")));
    // The open database is unchanged and sound next to the copy on the stick.
    EXPECT_EQ(inspectCopy(folder),
              std::make_pair(QStringLiteral("ok"), QStringLiteral("Riesling")));
}

// The refusal names the whole path of the database: the sentence breaks into lines in the
// dialog's status, which keeps its width and stays on the screen.
TEST_F(BackupDialogTest, ALongStatusBreaksIntoLinesAndTheDialogKeepsItsWidth)
{
    // Pressing OK with the backup folder on the database folder and the archive option off leads
    // to the refusal. The refusal's sentence holds the database's full path.
    TBackup_Dlg dlg(nullptr, damo.get());
    dlg.BackupDir = folder;
    dlg.DriveList = [] { return QStringList(); };
    // The status label that receives the long sentence.
    auto *status = child<QLabel>(dlg, "StatusPanel");
    int widthBefore = -1, widthAfter = -1;
    QRect frameAfter, area;
    QString statusAfter;
    bool statusWhole = false;
    QTimer::singleShot(0, &dlg, [&] {
        // The window must be on screen before its width is read. Otherwise the size would not be
        // the one the user sees.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        widthBefore = dlg.width();
        QTest::mouseClick(child<QCheckBox>(dlg, "CBZippen"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dlg, "SBOk"), Qt::LeftButton);
        // The label's new size reaches the dialog through the layouts of the status bar and
        // of the dialog, a request each.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A short wait lets any resize that follows the layout changes happen before the sizes are
        // read.
        QTest::qWait(20);
        widthAfter = dlg.width();
        frameAfter = dlg.frameGeometry();
        area = dlg.screen()->availableGeometry();
        statusAfter = status->text();
        // Every line of the sentence has its room in the label.
        statusWhole = status->width() >= status->minimumSizeHint().width() &&
                      status->height() >= status->heightForWidth(status->width());
        dv::test::saveShot(dlg, QStringLiteral("backup-refusal-wrapped"));
        // Ends the modal loop; the checks follow once `exec` returns.
        dlg.reject();
    });
    dlg.exec();
    const QString sentence = QStringLiteral("Die Sicherungskopie kann nicht die geöffnete "
                                            "Datenbank \"%1Dorvane.db\" ersetzen. Bitte wählen "
                                            "Sie ein anderes Ziel.")
                                 .arg(folder);
    EXPECT_EQ(messages(), QStringList{sentence});
    EXPECT_EQ(statusAfter, sentence);
    EXPECT_TRUE(statusWhole);
    EXPECT_GT(widthBefore, 0);
    // The width is unchanged: the sentence wrapped into more lines instead of widening the dialog.
    EXPECT_EQ(widthAfter, widthBefore);
    // The whole frame lies within the screen's available area. On failure, the frame's position
    // and size are printed beside the area's size.
    EXPECT_TRUE(area.contains(frameAfter))
        << frameAfter.x() << "," << frameAfter.y() << " " << frameAfter.width() << "x"
        << frameAfter.height() << " on " << area.width() << "x" << area.height();
}

} // namespace
