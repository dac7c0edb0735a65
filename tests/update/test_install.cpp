// The installation run against an update server on the loopback: what is put in place, what is
// refused and why, registry scripts, packages, the setup program, cancelling, and the running
// main program that is asked to end first.
#include "tests/update/UpdateFixture.h"

#include "core/DVSystem.h"
#include "data/install/InstallDatabase.h"
#include "platform/ipc/GlobalAtom.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/QtServices.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramFolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTextBrowser>
#include <QTimer>

#include <cstdio>

using dv::registry::RegKey;
using dv::registry::Root;
using dv::shell::MsgIcon;
using dv::shell::MsgResult;

// A main program as the assistant sees it: it holds the atom "DV2-X118". With "ends" it ends
// when the message comes; with "stays" it never does. It prints "ready" once it listens and
// "message" for every message it gets.
DV_CHILD_MAIN(fakeMainProgram)
{
    dv::ipc::GlobalAtom atom(QStringLiteral("DV2-X118"));
    if (!atom.add())
        return 2;
    const bool ends = args.value(0) == QLatin1String("ends");
    QObject::connect(&atom, &dv::ipc::GlobalAtom::messageReceived, [ends] {
        std::printf("message\n");
        std::fflush(stdout);
        if (ends)
            QCoreApplication::quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

namespace
{

const QByteArray RegionsV2 = "Regionen, Stand 2024\n";

class UpdateInstall : public dv::test::UpdateTest
{
public:
    void SetUp() override
    {
        UpdateTest::SetUp();
        useServer();
    }

    // A list of one entry; `lines` are its keys.
    void serveEntry(const QByteArray &lines) { serveList("[Regionen]\r\n" + lines); }
    QByteArray entry(const QString &file, const QByteArray &target, const QByteArray &bytes,
                     bool withDigest = true)
    {
        serveFile(file, bytes);
        QByteArray lines = "SaveAsPath=" + target + "\r\nUpdateURL=" +
                           server->url(QLatin1Char('/') + file).toUtf8() + "\r\nRegVersionVal=2.0\r\n";
        if (withDigest)
            lines += "SHA256=" + sha256(bytes).toLatin1() + "\r\n";
        return lines;
    }
    std::unique_ptr<dv::update::TMainForm> install()
    {
        auto form = checkedForm();
        EXPECT_TRUE(form->aDownloadSelected->isEnabled()) << messages().toStdString();
        form->aDownloadSelectedExecute();
        return form;
    }
    QStringList dataFiles() const
    {
        return QDir(data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

TEST_F(UpdateInstall, DigestOverHttpInstallsAndRecordsTheVersion)
{
    writeFile(data() + QStringLiteral("Regionen.db"), "Regionen, alt\n");
    serveEntry(entry(QStringLiteral("regionen.db"), "%DBPath%\\Regionen.db", RegionsV2));
    auto form = install();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_EQ(readFile(data() + QStringLiteral("Regionen.db")), RegionsV2);
    EXPECT_EQ(dataFiles(), QStringList{QStringLiteral("Regionen.db")}); // nothing left beside it
    EXPECT_EQ(version(QStringLiteral("Regionen.db")), QStringLiteral("2.0"));
    EXPECT_FALSE(form->Entries()[0].Info.Needed);
    EXPECT_FALSE(form->aDownloadSelected->isEnabled());
    EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
    EXPECT_EQ(form->findChild<QListWidget *>(QStringLiteral("CheckListBox"))->toolTip(),
              QStringLiteral("Ihr System ist aktuell!"));
    // No temporary file is left behind.
    EXPECT_TRUE(QDir(form->TempDir).entryList({QStringLiteral("Talvern*")}, QDir::Files).isEmpty());
}

TEST_F(UpdateInstall, UnprovenOrIncompleteDownloadsAreRefused)
{
    const QString refused = QStringLiteral("Das Update \"Regionen\" wurde nicht installiert:\r\n");
    const QByteArray url = server->url(QString()).toUtf8();
    serveFile(QStringLiteral("regionen.db"), RegionsV2);
    const QByteArray digest = sha256(RegionsV2).toLatin1();
    const QByteArray target = "SaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionVal=2.0\r\n";
    struct Case {
        const char *what;
        QByteArray lines;
        QString box;
    };
    const Case cases[] = {
        {"no digest over http", target + "UpdateURL=" + url + "/regionen.db\r\n",
         refused + QStringLiteral("Die Datei wurde weder über eine gesicherte Verbindung (https) "
                                  "geladen, noch nennt die Update-Information ihre SHA-256-Prüfsumme.")},
        {"a wrong digest",
         target + "UpdateURL=" + url + "/regionen.db\r\nSHA256=" + sha256("other").toLatin1() + "\r\n",
         refused + QStringLiteral("Die SHA-256-Prüfsumme der Datei stimmt nicht mit der "
                                  "Update-Information überein.")},
        {"a digest that is none", target + "UpdateURL=" + url + "/regionen.db\r\nSHA256=xyz\r\n",
         refused + QStringLiteral("Die SHA-256-Prüfsumme \"xyz\" der Update-Information ist ungültig.")},
        {"no length announced",
         target + "UpdateURL=" + url + "/chunked/regionen.db\r\nSHA256=" + digest + "\r\n",
         refused + QStringLiteral("Der Server hat die Länge der Datei nicht angegeben.")},
        {"a short body", target + "UpdateURL=" + url + "/short/regionen.db\r\nSHA256=" + digest + "\r\n",
         QStringLiteral("Die Datei \"") + QString::fromUtf8(url) +
             QStringLiteral("/short/regionen.db\" wurde nicht vollständig übertragen (10 von 21 Bytes).")},
        {"status 204", target + "UpdateURL=" + url + "/status/204\r\nSHA256=" + digest + "\r\n",
         QStringLiteral("Der Server hat die Anfrage nach \"") + QString::fromUtf8(url) +
             QStringLiteral("/status/204\" mit \"204 No Content\" beantwortet.")},
        {"a path out of the folders",
         "SaveAsPath=%DBPath%\\..\\..\\Regionen.db\r\nUpdateURL=" + url + "/regionen.db\r\nSHA256=" +
             digest + "\r\n",
         refused + QStringLiteral("Das Ziel \"") + data() +
             QStringLiteral("../../Regionen.db\" liegt nicht im Programm- oder Datenbankverzeichnis.")},
        {"an absolute path elsewhere",
         "SaveAsPath=/tmp/Regionen.db\r\nUpdateURL=" + url + "/regionen.db\r\nSHA256=" + digest + "\r\n",
         refused + QStringLiteral("Das Ziel \"/tmp/Regionen.db\" liegt nicht im Programm- oder "
                                  "Datenbankverzeichnis.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shell.prompter->messages.clear();
        serveEntry(c.lines);
        auto form = install();
        ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
        EXPECT_EQ(shell.prompter->messages[0].text, c.box);
        EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Error);
        EXPECT_TRUE(dataFiles().isEmpty());
        EXPECT_TRUE(version(QStringLiteral("Regionen.db")).isEmpty());
        EXPECT_TRUE(form->Entries()[0].Info.Needed); // still offered at the next check
        EXPECT_TRUE(QDir(form->TempDir).entryList({QStringLiteral("Talvern*")}, QDir::Files).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/Regionen.db")));
}

TEST_F(UpdateInstall, AnErrorPageIsShownInsteadOfInstalled)
{
    serveEntry("SaveAsPath=%DBPath%\\Regionen.db\r\nUpdateURL=" +
               server->url(QStringLiteral("/missing.db")).toUtf8() + "\r\nSHA256=" +
               sha256(RegionsV2).toLatin1() + "\r\n");
    auto form = install();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_TRUE(form->StatusText(2).startsWith(QStringLiteral("Fehler [404 "))) << form->StatusText(2).toStdString();
    const auto *browser = form->findChild<QTextBrowser *>(QStringLiteral("WebBrowser1"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("404"))) << browser->toPlainText().toStdString();
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed);
}

TEST_F(UpdateInstall, HostileRegistryScriptAndPackageInstallNothing)
{
    const QByteArray script = "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000\\Setup]\r\n"
                              "\"PathDBData\"=\"/tmp\"\r\n[HKEY_CURRENT_USER\\Software\\Autostart]\r\n"
                              "\"x\"=\"evil\"\r\n";
    QByteArray package;
    package += char(6);
    package += char(10);
    package += "..\\evil.sh";
    package += char(2);
    package += char(2);
    package += "no";
    serveList("[Skript]\r\n" + entry(QStringLiteral("neu.reg"), "%DBPath%\\neu.reg", script) +
              "[Paket]\r\n" + entry(QStringLiteral("neu.pck"), "%DBPath%\\neu.pck", package));
    const QByteArray before = registry.fileContent();
    auto form = install();
    ASSERT_EQ(shell.prompter->messages.size(), 2) << messages().toStdString();
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Das Update \"Skript\" wurde nicht installiert:\r\nDas Registrierungsskript "
                             "schreibt in Zeile 4 außerhalb der Schlüssel des Programms "
                             "(\"HKEY_CURRENT_USER\\Software\\Autostart\")."));
    EXPECT_EQ(shell.prompter->messages[1].text,
              QStringLiteral("Das Update \"Paket\" wurde nicht installiert:\r\nDas Paket enthält die "
                             "Datei \"..\\evil.sh\", die außerhalb seines Verzeichnisses läge."));
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(prog() + QStringLiteral("evil.sh")));
    EXPECT_TRUE(RegString(false, QStringLiteral("Setup"), QStringLiteral("PathDBData")).isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed && form->Entries()[1].Info.Needed);
}

TEST_F(UpdateInstall, RegistryScriptAndPackageAreAppliedAndRecorded)
{
    const QByteArray script = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000\\WebSearch]\n"
                              "\"Name0\"=\"Weinsuche\"\n";
    QByteArray package;
    for (const QByteArray &name : {QByteArray("Karten\\Pfalz.bmp"), QByteArray("liesmich.txt")}) {
        package += char(6);
        package += char(name.size());
        package += name;
        package += char(2);
        package += char(3);
        package += "abc";
    }
    serveList("[Suche]\r\n" + entry(QStringLiteral("suche.REG"), "%DBPath%\\suche.reg", script) +
              "[Karten]\r\n" + entry(QStringLiteral("karten.pck"), "%DBPath%\\Bilder\\karten.PCK", package));
    auto form = install();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_EQ(RegString(false, QStringLiteral("WebSearch"), QStringLiteral("Name0")), QStringLiteral("Weinsuche"));
    EXPECT_EQ(readFile(data() + QStringLiteral("suche.reg")), script); // the script stays
    EXPECT_EQ(readFile(data() + QStringLiteral("Bilder/Karten/Pfalz.bmp")), QByteArray("abc"));
    EXPECT_EQ(readFile(data() + QStringLiteral("Bilder/liesmich.txt")), QByteArray("abc"));
    EXPECT_FALSE(QFile::exists(data() + QStringLiteral("Bilder/karten.PCK"))); // unpacked, gone
    EXPECT_EQ(version(QStringLiteral("suche.reg")), QStringLiteral("2.0"));
    EXPECT_EQ(version(QStringLiteral("karten.PCK")), QStringLiteral("2.0"));
}

TEST_F(UpdateInstall, SetupProgramRunsWhenTheWindowCloses)
{
    serveEntry(entry(QStringLiteral("setup"), "neu\\update", "#!/bin/sh\n"));
    auto form = install();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_TRUE(form->RunOnClose); // named like the setup program, in another folder
    EXPECT_TRUE(QFileInfo(prog() + QStringLiteral("neu/update")).isExecutable());
    // The program started is always the setup program of the program folder.
    writeFile(prog() + QStringLiteral("Update"), "#!/bin/sh\n");
    form->close();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("Das Update \"Update\" wird jetzt ausgeführt!"));
    ASSERT_EQ(shell.processes->started.size(), 1);
    EXPECT_EQ(shell.processes->started[0].program, prog() + QStringLiteral("Update"));
}

TEST_F(UpdateInstall, CancelDuringASlowTransferEndsTheRun)
{
    serveFile(QStringLiteral("x"), "x");
    serveList("[Langsam]\r\nSaveAsPath=%DBPath%\\a.db\r\nUpdateURL=" +
              server->url(QStringLiteral("/slow/x")).toUtf8() + "\r\nRegVersionVal=2.0\r\n[Danach]\r\n" +
              entry(QStringLiteral("b.db"), "%DBPath%\\b.db", "b"));
    auto form = checkedForm();
    form->show();
    // Esc while the first entry is under way.
    QTimer::singleShot(300, form.get(), [&form] { form->aExitExecute(); });
    form->aDownloadSelectedExecute();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_TRUE(form->CancelRequested);
    EXPECT_TRUE(dataFiles().isEmpty()); // the entry after it was not touched either
    EXPECT_TRUE(form->Entries()[0].Info.Needed && form->Entries()[1].Info.Needed);
    EXPECT_TRUE(form->isVisible()); // the window was not closed by it
    EXPECT_FALSE(form->QuitRequested());
}

class MainProgramPeer : public UpdateInstall
{
public:
    void SetUp() override
    {
        UpdateInstall::SetUp();
        serveEntry(entry(QStringLiteral("regionen.db"), "%DBPath%\\Regionen.db", RegionsV2));
    }
    void TearDown() override
    {
        if (peer.state() != QProcess::NotRunning) {
            peer.kill();
            peer.waitForFinished(5000);
        }
    }
    void startPeer(const char *mode)
    {
        dv::test::startChild(peer, QStringLiteral("fakeMainProgram"), {QString::fromLatin1(mode)});
        ASSERT_TRUE(peer.waitForReadyRead(10000));
        ASSERT_EQ(peer.readLine().trimmed(), QByteArray("ready"));
    }
    QString warning() const
    {
        return QStringLiteral("Dorvane 2000 läuft noch!\r\nZur Durchführung eines Updates muss das "
                              "Programm beendet werden.\r\nSoll es jetzt beendet werden?");
    }
    QProcess peer;
    // The wait after the message is a real one here.
    dv::shell::ServicesScope realClock{[] {
        dv::shell::Services s = dv::shell::services();
        s.clock = std::make_shared<dv::shell::SystemClock>();
        return s;
    }()};
};

TEST_F(MainProgramPeer, ThatEndsIsAskedOnceAndTheRunGoesOn)
{
    startPeer("ends");
    shell.prompter->answers << MsgResult::Ok;
    auto form = install();
    // The install's own event loops may already have seen the peer end; waiting for an ended
    // process reports false.
    ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(10000));
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0);
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    EXPECT_EQ(shell.prompter->messages[0].text, warning());
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(readFile(data() + QStringLiteral("Regionen.db")), RegionsV2);
}

TEST_F(MainProgramPeer, ThatNeverEndsIsAskedAgainUntilCancelled)
{
    startPeer("stays");
    shell.prompter->answers << MsgResult::Ok << MsgResult::Cancel;
    auto form = install();
    EXPECT_EQ(shell.prompter->messages.size(), 2) << messages().toStdString();
    ASSERT_TRUE(peer.canReadLine() || peer.waitForReadyRead(5000));
    EXPECT_EQ(peer.readLine().trimmed(), QByteArray("message"));
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed);
    EXPECT_TRUE(form->aDownloadSelected->isEnabled());
}

TEST_F(MainProgramPeer, CancelledAtOnceSendsNothing)
{
    startPeer("stays");
    shell.prompter->answers << MsgResult::Cancel;
    auto form = install();
    EXPECT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    EXPECT_FALSE(peer.waitForReadyRead(300)); // no message reached it
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(form->aDownloadSelected->isEnabled());
}

// The whole way as a user takes it: the installation lays out the program folder and its
// registry values, the main program starts the assistant's program file from there, and the
// assistant fetches the list and installs a data file whose digest the list gives.
TEST(UpdateFromTheProgram, InstallationToInstalledDataFile)
{
    const QString built = QStringLiteral(DV_PROGDIR "DVUpdate");
    ASSERT_TRUE(QFileInfo(built).isExecutable()); // the file the main program starts
    dv::test::TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir progDir, webDir;
    const QString prog = progDir.path() + QLatin1Char('/');
    ASSERT_TRUE(QFile::copy(built, prog + QStringLiteral("DVUpdate")));
    ASSERT_TRUE(dv::test::CopyReferenceContent(progDir.path()));
    dv::data::installProgramDirectory(progDir.path(), QStringLiteral("update-test"));

    dv::test::UpdateServer server(webDir.path());
    ASSERT_TRUE(server.running());
    dv::test::UpdateTest::setHomeUrl(server.url(QStringLiteral("/updates/dvupdate%s.ini")));
    const QByteArray grapes = "Rebsorten, Stand 2024\n";
    dv::test::UpdateTest::writeFile(webDir.filePath(QStringLiteral("rebsorten.dat")), grapes);
    dv::test::UpdateTest::writeFile(
        webDir.filePath(QStringLiteral("updates/dvupdateDVR55AA-DDE.ini")),
        "[Rebsorten]\r\nSaveAsPath=%DBPath%\\Rebsorten.dat\r\nUpdateURL=" +
            server.url(QStringLiteral("/rebsorten.dat")).toUtf8() +
            "\r\nRegVersionVal=5.5.1\r\nSHA256=" + dv::test::UpdateTest::sha256(grapes).toLatin1() + "\r\n");

    dv::update::TMainForm form(prog + QStringLiteral("DVUpdate"));
    form.IsOnline = [] { return true; };
    form.show();
    ASSERT_FALSE(form.QuitRequested());
    EXPECT_EQ(ReadVersionValue(QStringLiteral("DVUpdate")), form.VersionRec.FileVersion);
    EXPECT_FALSE(form.VersionRec.FileVersion.isEmpty());
    form.aCheckForUpdatesExecute();
    ASSERT_TRUE(form.aDownloadSelected->isEnabled());
    form.aDownloadSelectedExecute();
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    EXPECT_EQ(dv::test::UpdateTest::readFile(prog + QStringLiteral("Data/Rebsorten.dat")), grapes);
    EXPECT_EQ(ReadVersionValue(QStringLiteral("Rebsorten.dat")), QStringLiteral("5.5.1"));
    form.close();
}

} // namespace
