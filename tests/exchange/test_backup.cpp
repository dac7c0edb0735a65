// The database backup without its window, on a small cellar with the settings of a new user;
// the archives judged by Info-ZIP's unzip, the copies by the engine's integrity check.
#include "core/DVSystem.h"
#include "exchange/Backup.h"
#include "exchange/DVBackup.h"
#include "tests/data/test_damo_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace
{

class BackupTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        ASSERT_TRUE(targetDir.isValid());
        target = targetDir.path() + QLatin1Char('/');
        wine = addWine(QStringLiteral("Riesling"));
        createModule();
    }

    TBackupResult backup(bool zip, const QString &to = QString())
    {
        TDatabaseBackup b(*damo);
        b.Target = to.isEmpty() ? target : to;
        b.Zip = zip;
        b.OnStatus = [this](const QString &s) { statuses << s; };
        b.OnProgress = [this](int p) { progress << p; };
        if (freeSpace >= 0)
            b.FreeSpace = [this](const QString &) { return freeSpace; };
        b.RemovableTarget = removable;
        return b.Run();
    }

    static int run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Opens a copy with the engine and returns the integrity check's answer and the wine's name.
    std::pair<QString, QString> inspectCopy(const QString &folder)
    {
        dv::db::Database copy;
        copy.setFolder(folder);
        copy.setPassword(TablePassword());
        copy.open();
        dv::db::Query q(&copy);
        q.setSql(QStringLiteral("pragma integrity_check"));
        q.open();
        const QString check = q.field(0)->asString();
        q.close();
        q.setSql(QStringLiteral("select w_name from wwein where w_weinid = :id"));
        q.setParam(QStringLiteral("id"), wine);
        q.open();
        return {check, q.field(0)->asString()};
    }

    QStringList targetFiles() const
    {
        return QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir targetDir;
    QString target;
    qint64 wine = 0;
    QStringList statuses;
    QList<int> progress;
    qint64 freeSpace = -1;
    bool removable = false;
};

TEST_F(BackupTest, ZipArchiveHoldsTheDatabaseWithThePendingEdit)
{
    // The user is typing a new name when the backup starts; asked to save, the user says Yes.
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Riesling Spätlese"));
    shell.prompter->answers << dv::shell::MsgResult::Yes;

    const TBackupResult result = backup(true);
    ASSERT_EQ(result.Result, TBackupResult::Done) << result.Reason.toStdString();
    EXPECT_EQ(result.StatusText(), QStringLiteral("Datensicherung erfolgreich beendet..."));
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Wollen Sie die Änderung jetzt speichern?"));
    const QString archive = target + QStringLiteral("dvbackup_2403151030.zip");
    EXPECT_EQ(result.File, archive);
    EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("dvbackup_2403151030.zip")});
    EXPECT_EQ(statuses.first(), QStringLiteral("Datensicherung gestartet..."));
    EXPECT_THAT(statuses.join(QLatin1Char('|')).toStdString(),
                HasSubstr("Komprimiere \"Dorvane.db\" => \"dvbackup_2403151030.zip\" ..."));
    EXPECT_EQ(progress.last(), 100);

    QByteArray names;
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive}), 0);
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive}, &names), 0);
    EXPECT_EQ(names, QByteArray("Dorvane.db\n"));
    QTemporaryDir out;
    ASSERT_EQ(run(QStringLiteral("unzip"),
                  {QStringLiteral("-q"), archive, QStringLiteral("-d"), out.path()}),
              0);
    const auto [check, name] = inspectCopy(out.path());
    EXPECT_EQ(check, QStringLiteral("ok"));
    EXPECT_EQ(name, QStringLiteral("Riesling Spätlese"));

    // The tables are open again and the program goes on with the saved record.
    EXPECT_TRUE(damo->TWein.isActive());
    EXPECT_TRUE(damo->TKeller.isActive());
    EXPECT_FALSE(damo->DatabaseFailed);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Name"))->asString(),
              QStringLiteral("Riesling Spätlese"));
}

TEST_F(BackupTest, ASecondBackupOfTheSameNameAsksFirst)
{
    for (const bool zip : {true, false}) {
        SCOPED_TRACE(zip ? "zip" : "copy");
        ASSERT_EQ(backup(zip).Result, TBackupResult::Done);
        const QString file = target + (zip ? QStringLiteral("dvbackup_2403151030.zip")
                                           : QStringLiteral("Dorvane.db"));
        const QDateTime written = QFileInfo(file).lastModified();
        const qint64 size = QFileInfo(file).size();
        shell.prompter->messages.clear();

        // No: nothing happens to the first backup.
        shell.prompter->answers << dv::shell::MsgResult::No;
        const TBackupResult kept = backup(zip);
        EXPECT_EQ(kept.Result, zip ? TBackupResult::NotStarted : TBackupResult::Cancelled);
        EXPECT_EQ(kept.StatusText(),
                  zip ? QString() : QStringLiteral("Datensicherung vorzeitig abgebrochen..."));
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_EQ(shell.prompter->messages[0].text,
                  zip ? QStringLiteral("Archiv besteht bereits... überschreiben?")
                      : QStringLiteral("Die Datei \"%1\" besteht bereits... überschreiben?")
                            .arg(QDir::toNativeSeparators(file)));
        EXPECT_EQ(QFileInfo(file).lastModified(), written);
        EXPECT_EQ(QFileInfo(file).size(), size);

        // Yes: a new, complete backup of that name.
        damo->TWein.edit();
        damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Neu"));
        shell.prompter->answers << dv::shell::MsgResult::Yes << dv::shell::MsgResult::Yes;
        EXPECT_EQ(backup(zip).Result, TBackupResult::Done);
        QTemporaryDir out;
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
    EXPECT_EQ(targetFiles(), (QStringList{QStringLiteral("Dorvane.db"),
                                          QStringLiteral("dvbackup_2403151030.zip")}));
}

TEST_F(BackupTest, FailuresAreReportedAndLeaveNoFile)
{
    QFile plain(target + QStringLiteral("datei"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString unwritable = target + QStringLiteral("datei/ziel");

    struct Case {
        const char *name;
        bool zip;
        bool noSpace;
        bool removableDrive;
        const char *status;
    };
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
        freeSpace = c.noSpace ? 1000 : -1;
        removable = c.removableDrive;
        const QString folder = c.noSpace ? target : unwritable;
        const TBackupResult result = backup(c.zip, folder);
        EXPECT_EQ(result.Result, c.zip ? TBackupResult::ZipFailed : TBackupResult::Failed);
        EXPECT_THAT(result.StatusText().toStdString(),
                    testing::StartsWith(QString::fromUtf8(c.status)
                                            .replace(QStringLiteral("%1"), AddBackslash(folder))
                                            .toStdString()));
        EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("datei")});
        EXPECT_TRUE(damo->TWein.isActive());
        EXPECT_FALSE(damo->DatabaseFailed);
    }
}

TEST(RemovableDrives, TheKernelsFlagOfTheDiskDecides)
{
    // A sysfs tree as the kernel lays it out: partitions below their disk.
    QTemporaryDir sys;
    QDir root(sys.path());
    for (const auto &[disk, flag] : {std::pair{"sda", "0"}, std::pair{"sdb", "1"}}) {
        const QString diskDir = QStringLiteral("devices/pci/%1").arg(QLatin1String(disk));
        ASSERT_TRUE(
            root.mkpath(diskDir + QStringLiteral("/") + QLatin1String(disk) + QLatin1Char('1')));
        QFile f(root.filePath(diskDir + QStringLiteral("/removable")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(flag);
        f.write("\n");
        f.close();
        ASSERT_TRUE(root.mkpath(QStringLiteral("class/block")));
        for (const QString &name :
             {QString::fromLatin1(disk), QString::fromLatin1(disk) + QLatin1Char('1')}) {
            const QString dir =
                name == QLatin1String(disk) ? diskDir : diskDir + QLatin1Char('/') + name;
            ASSERT_TRUE(QFile::link(root.filePath(dir),
                                    root.filePath(QStringLiteral("class/block/") + name)));
        }
    }
    EXPECT_FALSE(IsRemovableDevice(QStringLiteral("/dev/sda1"), sys.path()));
    EXPECT_FALSE(IsRemovableDevice(QStringLiteral("/dev/sda"), sys.path()));
    EXPECT_TRUE(IsRemovableDevice(QStringLiteral("/dev/sdb1"), sys.path()));
    EXPECT_TRUE(IsRemovableDevice(QStringLiteral("/dev/sdb"), sys.path()));
    EXPECT_FALSE(IsRemovableDevice(QStringLiteral("/dev/sdc1"), sys.path()));
    EXPECT_FALSE(IsRemovableDevice(QStringLiteral("tmpfs"), sys.path()));
}

} // namespace

// --- The dialog ---------------------------------------------------------------------------------

namespace
{

class BackupDialogTest : public BackupTest
{
protected:
    template <typename T> T *child(TBackup_Dlg &dlg, const char *name)
    {
        T *w = dlg.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &m : shell.prompter->messages)
            out << m.text;
        return out;
    }
};

TEST_F(BackupDialogTest, AMissingBackupFolderIsMadeWhenTheDialogOpens)
{
    struct Case {
        QString folder;
        const char *outcome;
    };
    for (const Case &c :
         {Case{target + QStringLiteral("Sicherung"), "Neues Verzeichnis erfolgreich angelegt."},
          Case{target + QStringLiteral("fehlt/Sicherung"),
               "Verzeichnis kann nicht angelegt werden!"}}) {
        shell.prompter->messages.clear();
        TBackup_Dlg dlg(nullptr, damo.get());
        dlg.BackupDir = c.folder;
        dlg.DriveList = [] { return QStringList(); };
        dlg.show();
        EXPECT_EQ(messages(),
                  (QStringList{QStringLiteral("Das Backupverzeichnis \"%1\" exisiert nicht!\r\n"
                                              "Das Verzeichnis wird jetzt angelegt... ")
                                   .arg(c.folder),
                               QString::fromUtf8(c.outcome)}));
        EXPECT_EQ(child<QLabel>(dlg, "PanelTarget")->text(), c.folder);
        EXPECT_TRUE(child<QCheckBox>(dlg, "CBZippen")->isChecked());
    }
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("Sicherung")).isDir());
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("fehlt")));
}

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
    EXPECT_FALSE(disk->isEnabled());
    EXPECT_EQ(disk->currentText(), stick.path());

    // The removable drive, as a plain copy.
    child<QRadioButton>(dlg, "RGroupTarget_1")->click();
    EXPECT_TRUE(disk->isEnabled());
    child<QCheckBox>(dlg, "CBZippen")->click();
    child<QPushButton>(dlg, "SBOk")->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Datensicherung erfolgreich beendet...")});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(stick.filePath(QStringLiteral("Dorvane.db"))));
    EXPECT_TRUE(targetFiles().isEmpty());

    // Without a removable drive, OK cannot start; Enter on the backup folder packs the archive.
    shell.prompter->messages.clear();
    TBackup_Dlg second(nullptr, damo.get());
    second.BackupDir = target;
    second.DriveList = [] { return QStringList(); };
    second.show();
    child<QRadioButton>(second, "RGroupTarget_1")->click();
    EXPECT_FALSE(child<QPushButton>(second, "SBOk")->isEnabled());
    child<QRadioButton>(second, "RGroupTarget_0")->click();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&second, &enter);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Datensicherung erfolgreich beendet...")});
    EXPECT_EQ(targetFiles(), QStringList{QStringLiteral("dvbackup_2403151030.zip")});
    EXPECT_EQ(child<QProgressBar>(second, "ZIPProgressBar")->value(), 100);
}

} // namespace
