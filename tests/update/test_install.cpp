// The installation run against an update server on the loopback: what is put in place, what is
// refused and why, registry scripts, packages, the setup program, cancelling, and the running
// main program that is asked to end first.
#include "tests/update/UpdateFixture.h"

#include "core/DVSystem.h"
#include "data/install/InstallDatabase.h"
#include "platform/ipc/GlobalAtom.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/QtServices.h"
#include "tests/support/AnswerModal.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProgramFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

using dv::registry::RegKey;
using dv::registry::Root;
using dv::shell::MsgIcon;
using dv::shell::MsgResult;

// A main program as the assistant sees it: it holds the atom "DV2-X118". It prints "ready"
// once it listens and "message" for every message it gets, and then, as its user answers its
// closing questions:
// - "ends": it ends at once;
// - "stays": the user keeps it running, and the assistant hears so;
// - "silent": it says nothing and runs on;
// - "endsSlowly": its window closes (the atom goes), but the process still writes its files
//   (here the database file given as the second argument) before it ends; it holds the main
//   program's lock all the while.
DV_CHILD_MAIN(fakeMainProgram)
{
    const QString mode = args.value(0);
    dv::ipc::NamedMutex lock(QStringLiteral("Dorvane 2000"));
    if (mode == QLatin1String("endsSlowly") && !lock.tryAcquire())
        return 4;
    dv::ipc::GlobalAtom atom(QStringLiteral("DV2-X118"));
    if (!atom.add())
        return 2;
    const QString file = args.value(1);
    QObject::connect(&atom, &dv::ipc::GlobalAtom::messageReceived, [&] {
        std::printf("message\n");
        std::fflush(stdout);
        if (mode == QLatin1String("ends")) {
            QCoreApplication::quit();
        } else if (mode == QLatin1String("stays")) {
            atom.answerPending(QStringLiteral("bleibt"));
        } else if (mode == QLatin1String("endsSlowly")) {
            atom.remove();
            QTimer::singleShot(1500, [file] {
                QFile f(file);
                if (f.open(QIODevice::WriteOnly))
                    f.write("Regionen, vom Programm beim Beenden geschrieben\n");
                f.close();
                QCoreApplication::quit();
            });
        }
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
        QByteArray lines = "SaveAsPath=" + target +
                           "\r\nUpdateURL=" + server->url(QLatin1Char('/') + file).toUtf8() +
                           "\r\nRegVersionVal=2.0\r\n";
        if (withDigest)
            lines += "SHA256=" + sha256(bytes).toLatin1() +
                     "\r\nSize=" + QByteArray::number(bytes.size()) + "\r\n";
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
    // The right pane says so in words.
    auto *pane = form->findChild<QTextEdit *>(QStringLiteral("RichEdit1"));
    form->show();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->toPlainText(),
              QStringLiteral("Installiert: Regionen.\nIhr System ist aktuell!"));
    // No temporary file is left behind.
    EXPECT_TRUE(QDir(form->TempDir).entryList({QStringLiteral("Talvern*")}, QDir::Files).isEmpty());
}

// Every refusal names its entry, says why, and leaves nothing behind: no target, no temporary
// file, no version; the entry stays needed.
TEST_F(UpdateInstall, UnprovenOrIncompleteDownloadsAreRefused)
{
    const QString refused = QStringLiteral("Das Update \"Regionen\" wurde nicht installiert:\r\n");
    const QByteArray url = server->url(QString()).toUtf8();
    serveFile(QStringLiteral("regionen.db"), RegionsV2);
    const QByteArray digest = sha256(RegionsV2).toLatin1();
    const QByteArray size = "Size=" + QByteArray::number(RegionsV2.size()) + "\r\n";
    // The digest and the size of the file the list vouches for.
    const QByteArray proof = "SHA256=" + digest + "\r\n" + size;
    const QByteArray target = "SaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionVal=2.0\r\n";
    struct Case {
        const char *what;
        QByteArray lines;
        QString box;
    };
    const Case cases[] = {
        {"no digest", target + "UpdateURL=" + url + "/regionen.db\r\n" + size,
         refused +
             QStringLiteral("Die Update-Information nennt keine SHA-256-Prüfsumme der Datei.")},
        {"a wrong digest",
         target + "UpdateURL=" + url + "/regionen.db\r\nSHA256=" + sha256("other").toLatin1() +
             "\r\n" + size,
         refused + QStringLiteral("Die SHA-256-Prüfsumme der Datei stimmt nicht mit der "
                                  "Update-Information überein.")},
        {"a digest that is none",
         target + "UpdateURL=" + url + "/regionen.db\r\nSHA256=xyz\r\n" + size,
         refused +
             QStringLiteral("Die SHA-256-Prüfsumme \"xyz\" der Update-Information ist ungültig.")},
        {"no size", target + "UpdateURL=" + url + "/regionen.db\r\nSHA256=" + digest + "\r\n",
         refused + QStringLiteral("Die Update-Information nennt keine Größe der Datei.")},
        {"a size that is none",
         target + "UpdateURL=" + url + "/regionen.db\r\nSHA256=" + digest + "\r\nSize=-21\r\n",
         refused + QStringLiteral("Die Größe \"-21\" der Update-Information ist ungültig.")},
        {"a size that is not the file's",
         target + "UpdateURL=" + url + "/regionen.db\r\nSHA256=" + digest + "\r\nSize=22\r\n",
         refused +
             QStringLiteral("Die Datei ist 21 Bytes lang, die Update-Information nennt 22 Bytes.")},
        {"no length announced", target + "UpdateURL=" + url + "/chunked/regionen.db\r\n" + proof,
         refused + QStringLiteral("Der Server hat die Länge der Datei \"") +
             QString::fromUtf8(url) +
             QStringLiteral("/chunked/regionen.db\" nicht angegeben; sie wurde nicht geladen.")},
        {"an endless body without a length",
         target + "UpdateURL=" + url + "/endless/regionen.db\r\n" + proof,
         refused + QStringLiteral("Der Server hat die Länge der Datei \"") +
             QString::fromUtf8(url) +
             QStringLiteral("/endless/regionen.db\" nicht angegeben; sie wurde nicht geladen.")},
        {"a short body", target + "UpdateURL=" + url + "/short/regionen.db\r\n" + proof,
         refused + QStringLiteral("Die Datei \"") + QString::fromUtf8(url) +
             QStringLiteral(
                 "/short/regionen.db\" wurde nicht vollständig übertragen (10 von 21 Bytes).")},
        {"status 204", target + "UpdateURL=" + url + "/status/204\r\n" + proof,
         refused + QStringLiteral("Der Server hat die Anfrage nach \"") + QString::fromUtf8(url) +
             QStringLiteral("/status/204\" mit \"204 No Content\" beantwortet.")},
        {"the publisher's key as target",
         "SaveAsPath=DVUpdate.pub\r\nUpdateURL=" + url + "/regionen.db\r\n" + proof,
         refused + QStringLiteral("Das Ziel \"DVUpdate.pub\" ist der öffentliche Schlüssel des "
                                  "Herausgebers; er wird durch kein Update ersetzt.")},
        {"a path out of the folders",
         "SaveAsPath=%DBPath%\\..\\..\\Regionen.db\r\nUpdateURL=" + url + "/regionen.db\r\n" +
             proof,
         refused + QStringLiteral("Das Ziel \"") + data() +
             QStringLiteral(
                 "../../Regionen.db\" liegt nicht im Programm- oder Datenbankverzeichnis.")},
        {"an absolute path elsewhere",
         "SaveAsPath=/tmp/Regionen.db\r\nUpdateURL=" + url + "/regionen.db\r\n" + proof,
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
        EXPECT_TRUE(
            QDir(form->TempDir).entryList({QStringLiteral("Talvern*")}, QDir::Files).isEmpty());
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/Regionen.db")));
    EXPECT_EQ(readFile(prog() + QStringLiteral("DVUpdate.pub")), testKeys().publicPem);
}

// A server that announces 10^12 bytes, as many as the list says, is stopped at the head: no
// room is taken for them.
TEST_F(UpdateInstall, AnEntryLargerThanTheFreeSpaceIsNotFetched)
{
    const QString address = server->url(QStringLiteral("/huge/regionen.db"));
    serveEntry(
        "SaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionVal=2.0\r\nUpdateURL=" + address.toUtf8() +
        "\r\nSHA256=" + sha256(RegionsV2).toLatin1() + "\r\nSize=1000000000000\r\n");
    auto form = install();
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    const QString box = shell.prompter->messages[0].text;
    EXPECT_TRUE(box.startsWith(QStringLiteral("Das Update \"Regionen\" wurde nicht installiert:\r\n"
                                              "Für die Datei \"") +
                               address +
                               QStringLiteral("\" (1000000000000 Bytes) ist im Ordner \"")))
        << box.toStdString();
    EXPECT_TRUE(
        box.endsWith(QStringLiteral("\" nicht genug Platz frei; sie wurde nicht geladen.")));
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(QDir(form->TempDir).entryList({QStringLiteral("Talvern*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed);
    EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
}

// A mirror that sends more than the signed list says the file has is stopped at that size:
// it cannot fill the disk for the hour a download may take before the digest tells.
TEST_F(UpdateInstall, ABodyLongerThanItsSignedSizeIsStoppedThere)
{
    serveFile(QStringLiteral("regionen.db"), RegionsV2);
    const QString address = server->url(QStringLiteral("/padded/regionen.db"));
    serveEntry("SaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionVal=2.0\r\nUpdateURL=" +
               address.toUtf8() + "\r\nSHA256=" + sha256(RegionsV2).toLatin1() + "\r\nSize=21\r\n");
    auto form = install();
    EXPECT_LE(form->HttpClient.RcvdCount, RegionsV2.size());
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Das Update \"Regionen\" wurde nicht installiert:\r\nDie Datei \"") +
                  address +
                  QStringLiteral("\" ist größer als erwartet (mehr als 21 Bytes); die Übertragung "
                                 "wurde abgebrochen."));
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(QDir(form->TempDir).entryList({QStringLiteral("Talvern*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(version(QStringLiteral("Regionen.db")).isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed);
}

TEST_F(UpdateInstall, AnErrorPageIsShownInsteadOfInstalled)
{
    serveEntry("SaveAsPath=%DBPath%\\Regionen.db\r\nUpdateURL=" +
               server->url(QStringLiteral("/missing.db")).toUtf8() +
               "\r\nSHA256=" + sha256(RegionsV2).toLatin1() + "\r\nSize=21\r\n");
    auto form = install();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_TRUE(form->StatusText(2).startsWith(QStringLiteral("Fehler [404 ")))
        << form->StatusText(2).toStdString();
    const auto *browser = form->findChild<QTextBrowser *>(QStringLiteral("WebBrowser1"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("404")))
        << browser->toPlainText().toStdString();
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed);
}

// Each script stays within the program's keys and changes one thing that steers the assistant;
// each is refused on its own, says which, and nothing of it is applied, nor undone at close.
TEST_F(UpdateInstall, ScriptsThatSteerTheAssistantAreRefused)
{
    const QByteArray own = "HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000";
    const QString homeUrl = RegString(false, QStringLiteral("Update"), QStringLiteral("HomeURLV"));
    const QString refused = QStringLiteral("Das Update \"Skript\" wurde nicht installiert:\r\n");
    struct Case {
        QByteArray lines;
        QString box;
    };
    const Case cases[] = {
        {"[" + own + "\\Setup]\r\n\"PathDBData\"=\"/\"",
         QStringLiteral("Das Registrierungsskript ändert in Zeile 3 den Wert \"PathDBData\" im "
                        "Schlüssel \"") +
             QString::fromLatin1(own) +
             QStringLiteral("\\Setup\", der festlegt, wohin der Update-Assistent schreibt oder was "
                            "er lädt.")},
        {"[" + own + "\\System]\r\n\"InstallPath\"=\"/\"",
         QStringLiteral("Das Registrierungsskript ändert in Zeile 3 den Wert \"InstallPath\" im "
                        "Schlüssel \"") +
             QString::fromLatin1(own) +
             QStringLiteral(
                 "\\System\", der festlegt, wohin der Update-Assistent schreibt oder was "
                 "er lädt.")},
        {"[" + own + "\\Update]\r\n\"HomeURLV\"=\"http://127.0.0.1:1/%s\"",
         QStringLiteral("Das Registrierungsskript ändert in Zeile 3 den Wert \"HomeURLV\" im "
                        "Schlüssel \"") +
             QString::fromLatin1(own) +
             QStringLiteral(
                 "\\Update\", der festlegt, wohin der Update-Assistent schreibt oder was "
                 "er lädt.")},
        {"[" + own + "\\Version]\r\n\"Regionen.db\"=\"9.9\"",
         QStringLiteral("Das Registrierungsskript ändert in Zeile 3 den Wert \"Regionen.db\" im "
                        "Schlüssel \"") +
             QString::fromLatin1(own) +
             QStringLiteral(
                 "\\Version\", der festlegt, wohin der Update-Assistent schreibt oder was "
                 "er lädt.")},
        {"[-" + own + "]",
         QStringLiteral("Das Registrierungsskript löscht in Zeile 2 den Schlüssel \"") +
             QString::fromLatin1(own) +
             QStringLiteral("\", den der Update-Assistent für seine Arbeit braucht.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        shell.prompter->messages.clear();
        serveList("[Skript]\r\n" + entry(QStringLiteral("neu.reg"), "%DBPath%\\neu.reg",
                                         "REGEDIT4\r\n" + c.lines + "\r\n"));
        auto form = install();
        ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
        EXPECT_EQ(shell.prompter->messages[0].text, refused + c.box);
        EXPECT_TRUE(
            RegString(false, QStringLiteral("Setup"), QStringLiteral("PathDBData")).isEmpty());
        EXPECT_TRUE(version(QStringLiteral("Regionen.db")).isEmpty());
        EXPECT_TRUE(dataFiles().isEmpty());
        EXPECT_TRUE(form->Entries()[0].Info.Needed);
        EXPECT_EQ(form->findChild<QListWidget *>(QStringLiteral("CheckListBox"))->toolTip(),
                  QStringLiteral("Nicht installiert: Skript. Die Gründe wurden gemeldet; eine neue "
                                 "Prüfung bietet sie wieder an."));
        form->close();
        EXPECT_EQ(RegString(false, QStringLiteral("Update"), QStringLiteral("HomeURLV")), homeUrl);
        EXPECT_EQ(RegString(false, QStringLiteral("System"), QStringLiteral("InstallPath")),
                  progDir.path());
    }
}

// The key of the recorded versions that the stored values name is kept as the default one is.
TEST_F(UpdateInstall, AScriptMayNotChangeTheKeyOfTheRecordedVersions)
{
    const QByteArray own = "HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000";
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")), RegKey::Mode::Create)
        .writeString(QStringLiteral("VersionPath"),
                     QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Versionen"));
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Versionen")),
                 RegKey::Mode::Create);
    serveList("[Skript]\r\n" +
              entry(QStringLiteral("neu.reg"), "%DBPath%\\neu.reg",
                    "REGEDIT4\r\n[" + own + "\\Versionen]\r\n\"Regionen.db\"=\"9.9\"\r\n"));
    auto form = install();
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Das Update \"Skript\" wurde nicht installiert:\r\nDas "
                             "Registrierungsskript ändert in Zeile 3 den Wert \"Regionen.db\" im "
                             "Schlüssel \"") +
                  QString::fromLatin1(own) +
                  QStringLiteral("\\Versionen\", der festlegt, wohin der Update-Assistent "
                                 "schreibt oder was er lädt."));
    EXPECT_TRUE(
        RegString(false, QStringLiteral("Versionen"), QStringLiteral("Regionen.db")).isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed);
}

TEST_F(UpdateInstall, APackageWithAMemberOutsideItsFolderInstallsNothing)
{
    for (const QByteArray &member : {QByteArray("..\\evil.sh"), QByteArray("DVUpdate.pub")}) {
        SCOPED_TRACE(member.toStdString());
        shell.prompter->messages.clear();
        QByteArray package;
        package += char(6);
        package += char(member.size());
        package += member;
        package += char(2);
        package += char(2);
        package += "no";
        // Unpacked into the program folder, where the publisher's key lies.
        serveList("[Paket]\r\n" + entry(QStringLiteral("neu.pck"), "neu.pck", package));
        auto form = install();
        ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
        EXPECT_EQ(
            shell.prompter->messages[0].text,
            QStringLiteral("Das Update \"Paket\" wurde nicht installiert:\r\nDas Paket enthält "
                           "die Datei \"") +
                QString::fromLatin1(member) +
                QStringLiteral("\", die außerhalb seines Verzeichnisses läge."));
        EXPECT_FALSE(QFile::exists(QFileInfo(progDir.path()).path() + QStringLiteral("/evil.sh")));
        EXPECT_FALSE(QFile::exists(prog() + QStringLiteral("neu.pck")));
        EXPECT_EQ(readFile(prog() + QStringLiteral("DVUpdate.pub")), testKeys().publicPem);
        EXPECT_TRUE(form->Entries()[0].Info.Needed);
    }
}

TEST_F(UpdateInstall, RegistryScriptAndPackageAreAppliedAndRecorded)
{
    const QByteArray script =
        "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000\\WebSearch]\n"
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
              "[Karten]\r\n" +
              entry(QStringLiteral("karten.pck"), "%DBPath%\\Bilder\\karten.PCK", package));
    auto form = install();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_EQ(RegString(false, QStringLiteral("WebSearch"), QStringLiteral("Name0")),
              QStringLiteral("Weinsuche"));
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
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Das Update \"Update\" wird jetzt ausgeführt!"));
    ASSERT_EQ(shell.processes->started.size(), 1);
    EXPECT_EQ(shell.processes->started[0].program, prog() + QStringLiteral("Update"));
}

// What cannot be written is said and no version is recorded, so that a new check offers the
// entry again: a temporary file that cannot be made refuses its entry and the run goes on; a
// target or a package member that cannot be put in place ends the run, and the download stays
// offered for another try.
TEST_F(UpdateInstall, WhatCannotBeWrittenIsSaidAndStaysNeeded)
{
    QByteArray package;
    package += char(6);
    package += char(10);
    package += "Karten\\a.b";
    package += char(2);
    package += char(3);
    package += "abc";
    struct Case {
        const char *what;
        QByteArray list;
        QString missingTemp; // the temporary folder, when it is missing
        QString box;
        bool runEnds;
        bool needed; // the entry is still marked needed (not when its file was put in place)
    };
    const QString missing = prog() + QStringLiteral("fehlt/");
    const Case cases[] = {
        {"no temporary file",
         "[Regionen]\r\n" +
             entry(QStringLiteral("regionen.db"), "%DBPath%\\Regionen.db", RegionsV2),
         missing,
         QStringLiteral("Das Update \"Regionen\" wurde nicht installiert:\r\nDie Datei \"") +
             missing + QStringLiteral("\" konnte nicht geschrieben werden."),
         false, true},
        {"a file where the target's folder would be",
         "[Regionen]\r\n" +
             entry(QStringLiteral("regionen.db"), "%DBPath%\\Sperre\\Regionen.db", RegionsV2),
         QString(),
         QStringLiteral("Die Datei \"") + data() +
             QStringLiteral("Sperre/Regionen.db\" konnte nicht geschrieben werden."),
         true, true},
        {"a file where a member's folder would be",
         "[Karten]\r\n" + entry(QStringLiteral("karten.pck"), "%DBPath%\\karten.PCK", package),
         QString(), QStringLiteral("Die Datei \"Karten\\a.b\" konnte nicht geschrieben werden."),
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shell.prompter->messages.clear();
        QDir(data()).removeRecursively();
        QDir().mkpath(data());
        writeFile(data() + QStringLiteral("Sperre"), "kein Ordner\n");
        writeFile(data() + QStringLiteral("Karten"), "kein Ordner\n");
        serveList(c.list);
        auto form = checkedForm();
        ASSERT_TRUE(form->aDownloadSelected->isEnabled()) << messages().toStdString();
        if (!c.missingTemp.isEmpty())
            form->TempDir = c.missingTemp;
        form->show();
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBDownloadSelected")),
                          Qt::LeftButton);
        ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
        EXPECT_EQ(shell.prompter->messages[0].text, c.box);
        EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Error);
        EXPECT_EQ(form->Entries()[0].Info.Needed, c.needed);
        EXPECT_TRUE(version(QStringLiteral("Regionen.db")).isEmpty());
        EXPECT_TRUE(version(QStringLiteral("karten.PCK")).isEmpty());
        EXPECT_EQ(form->aDownloadSelected->isEnabled(), c.runEnds);
        EXPECT_TRUE(
            QDir(form->TempDir).entryList({QStringLiteral("Talvern*")}, QDir::Files).isEmpty());
    }
}

// Warnings Qt prints while a test runs.
QStringList g_qtWarnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_qtWarnings.append(text);
}

// Esc while an entry is under way, the server silent before or after its head: the transfer
// ends, nothing is installed, the entries after it are not touched, and the window stays.
TEST_F(UpdateInstall, EscDuringAStalledTransferEndsTheRun)
{
    serveFile(QStringLiteral("x"), "x");
    for (const char *stall : {"/slow/x", "/mute/x"}) {
        SCOPED_TRACE(stall);
        shell.prompter->messages.clear();
        // "/slow/" announces 1000 bytes: the size the list gives.
        serveList("[Langsam]\r\nSaveAsPath=%DBPath%\\a.db\r\nUpdateURL=" +
                  server->url(QString::fromLatin1(stall)).toUtf8() +
                  "\r\nRegVersionVal=2.0\r\nSHA256=" + sha256("x").toLatin1() +
                  "\r\nSize=1000\r\n[Danach]\r\n" +
                  entry(QStringLiteral("b.db"), "%DBPath%\\b.db", "b"));
        auto form = checkedForm();
        form->show();
        g_qtWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(300, form.get(),
                           [&form] { QTest::keyClick(form.get(), Qt::Key_Escape); });
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBDownloadSelected")),
                          Qt::LeftButton);
        qInstallMessageHandler(previous);
        EXPECT_LT(clock.elapsed(), 20000); // ended by the key, not by the server
        EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
        EXPECT_TRUE(form->CancelRequested);
        EXPECT_TRUE(dataFiles().isEmpty());
        EXPECT_TRUE(form->Entries()[0].Info.Needed && form->Entries()[1].Info.Needed);
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->QuitRequested());
        EXPECT_FALSE(
            g_qtWarnings.join(QLatin1Char('\n')).contains(QStringLiteral("device not open")))
            << g_qtWarnings.join(QLatin1Char('\n')).toStdString();
        // No box was shown: the hint does not say that reasons were given.
        EXPECT_EQ(form->findChild<QListWidget *>(QStringLiteral("CheckListBox"))->toolTip(),
                  QStringLiteral("Die Installation wurde abgebrochen. Nicht installiert: Langsam, "
                                 "Danach; eine neue Prüfung bietet sie wieder an."));
        EXPECT_EQ(form->aExit->text(), QStringLiteral("A&bbrechen")); // until the caption timer
        QTest::qWait(1100);
        EXPECT_EQ(form->aExit->text(), QStringLiteral("Be&enden"));
    }
}

// A server that stops sending, or sends too slowly, ends the entry with a message naming it;
// the run goes on with the next entry. The limits are made short here: the same rule holds
// for the real ones.
TEST_F(UpdateInstall, StalledAndTricklingEntriesEndWithinTheirLimits)
{
    serveFile(QStringLiteral("x"), QByteArray(100, 'x'));
    const QString refused = QStringLiteral("Das Update \"Langsam\" wurde nicht installiert:\r\n");
    struct Case {
        const char *path;
        QString box;
    };
    const Case cases[] = {
        {"/slow/x", QStringLiteral("Der Server \"127.0.0.1\" hat 1 Sekunde lang keine Daten "
                                   "gesendet; die Übertragung von \"")},
        {"/mute/x", QStringLiteral("Der Server \"127.0.0.1\" hat 1 Sekunde lang keine Daten "
                                   "gesendet; die Übertragung von \"")},
        {"/trickle/x", QStringLiteral("Die Übertragung von \"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        shell.prompter->messages.clear();
        const QString address = server->url(QString::fromLatin1(c.path));
        // "/slow/" announces 1000 bytes: the list allows that many.
        serveList("[Langsam]\r\nSaveAsPath=%DBPath%\\a.db\r\nUpdateURL=" + address.toUtf8() +
                  "\r\nRegVersionVal=2.0\r\nSHA256=" + sha256(QByteArray(100, 'x')).toLatin1() +
                  "\r\nSize=1000\r\n[Danach]\r\n" +
                  entry(QStringLiteral("b.db"), "%DBPath%\\b.db", "b"));
        auto form = checkedForm();
        form->Bounds.Entry.IdleMs = 1000;
        form->Bounds.Entry.TotalMs = 3000;
        QElapsedTimer clock;
        clock.start();
        form->aDownloadSelectedExecute();
        EXPECT_LT(clock.elapsed(), 15000);
        ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
        const QString box = shell.prompter->messages[0].text;
        EXPECT_TRUE(box.startsWith(refused + c.box)) << box.toStdString();
        if (QByteArray(c.path) == "/trickle/x") {
            EXPECT_EQ(box, refused + c.box + address +
                               QStringLiteral("\" hat länger als 3 Sekunden gedauert und wurde "
                                              "abgebrochen."));
        }
        EXPECT_FALSE(QFile::exists(data() + QStringLiteral("a.db")));
        EXPECT_EQ(readFile(data() + QStringLiteral("b.db")), QByteArray("b")); // the next one
        EXPECT_TRUE(form->Entries()[0].Info.Needed);
        EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
        QFile::remove(data() + QStringLiteral("b.db"));
        setVersion(QStringLiteral("b.db"), QStringLiteral("1.0"));
    }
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
    void startPeer(const char *mode, const QStringList &more = {})
    {
        dv::test::startChild(peer, QStringLiteral("fakeMainProgram"),
                             QStringList{QString::fromLatin1(mode)} + more);
        ASSERT_TRUE(peer.waitForReadyRead(10000));
        ASSERT_EQ(peer.readLine().trimmed(), QByteArray("ready"));
    }
    // The lines the peer printed after "ready".
    QByteArrayList peerLines()
    {
        if (peer.state() != QProcess::NotRunning)
            peer.waitForReadyRead(2000);
        QByteArrayList lines = peer.readAll().trimmed().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    QString stillRunning() const
    {
        return QStringLiteral("Dorvane 2000 läuft weiter, deshalb wurde nichts installiert. "
                              "Beenden Sie das Programm und wählen Sie dann erneut "
                              "\"Download\".");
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

// The user kept the main program running (it answered so): the assistant asks no second time,
// says so and installs nothing.
TEST_F(MainProgramPeer, ThatStaysIsReportedAndNothingIsInstalled)
{
    startPeer("stays");
    shell.prompter->answers << MsgResult::Ok;
    auto form = install();
    ASSERT_EQ(shell.prompter->messages.size(), 2) << messages().toStdString();
    EXPECT_EQ(shell.prompter->messages[0].text, warning());
    EXPECT_EQ(shell.prompter->messages[1].text, stillRunning());
    EXPECT_EQ(peerLines(), QByteArrayList{"message"});
    EXPECT_EQ(peer.state(), QProcess::Running);
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed);
    EXPECT_TRUE(form->aDownloadSelected->isEnabled());
}

// A main program that neither ends nor answers: the user gives up waiting in the assistant's
// box, and nothing is installed.
TEST_F(MainProgramPeer, TheUserMayGiveUpWaiting)
{
    startPeer("silent");
    shell.prompter->answers << MsgResult::Ok;
    QString waitText;
    bool showsWithoutActivating = false, keptOnTop = true, tookActivation = true;
    QObject answerer;
    dv::test::AnswerModalWhenShown<QDialog>(&answerer, [&](QDialog &box) {
        for (QLabel *label : box.findChildren<QLabel *>())
            waitText += label->text();
        // While the main program asks, nothing of the assistant stands over its questions.
        showsWithoutActivating = box.testAttribute(Qt::WA_ShowWithoutActivating);
        keptOnTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint) ||
                    box.parentWidget()->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        tookActivation = QApplication::activeWindow() == &box;
        box.grab().save(QStringLiteral("/tmp/dvupdate-wait.png"));
        QAbstractButton *giveUp = nullptr;
        for (QAbstractButton *b : box.findChildren<QAbstractButton *>())
            if (b->text() == QStringLiteral("A&bbrechen"))
                giveUp = b;
        ASSERT_NE(giveUp, nullptr);
        QTest::mouseClick(giveUp, Qt::LeftButton);
    });
    auto form = install();
    EXPECT_EQ(waitText, QStringLiteral("Dorvane 2000 wird beendet. Bitte beantworten Sie die "
                                       "Fragen des Programms."));
    EXPECT_TRUE(showsWithoutActivating);
    EXPECT_FALSE(keptOnTop);
    EXPECT_FALSE(tookActivation);
    ASSERT_EQ(shell.prompter->messages.size(), 2) << messages().toStdString();
    EXPECT_EQ(shell.prompter->messages[1].text, stillRunning());
    EXPECT_EQ(peerLines(), QByteArrayList{"message"});
    EXPECT_TRUE(dataFiles().isEmpty());
    EXPECT_TRUE(form->Entries()[0].Info.Needed);
}

// The main program's window closes at once, but its process writes its files as it ends: the
// assistant installs only after the process has ended, and asks only once however long that
// takes.
TEST_F(MainProgramPeer, TheInstallationWaitsForTheProgramsRealEnd)
{
    startPeer("endsSlowly", {data() + QStringLiteral("Regionen.db")});
    shell.prompter->answers << MsgResult::Ok;
    auto form = install();
    ASSERT_TRUE(peer.state() == QProcess::NotRunning || peer.waitForFinished(10000));
    EXPECT_EQ(peer.exitCode(), 0);
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    EXPECT_EQ(readFile(data() + QStringLiteral("Regionen.db")), RegionsV2);
    EXPECT_FALSE(form->Entries()[0].Info.Needed);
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

// The whole way as a user takes it, on a fresh installation's settings: the installation lays
// out the program folder and its registry values, the main program starts the assistant's
// program file from there, and the user clicks the check, then the download, and leaves with
// Esc; a data file the signed list vouches for is installed.
TEST(UpdateFromTheProgram, InstallationToInstalledDataFile)
{
    dv::test::TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir progDir, webDir;
    const QString prog = progDir.path() + QLatin1Char('/');
    // What the build puts into the program folder for the assistant.
    for (const char *file : {"DVUpdate", "dvupdate.gif", "DVUpdate.rtf", "DVUpdate.pub"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(QFile::copy(QStringLiteral(DV_PROGDIR) + QLatin1String(file),
                                prog + QLatin1String(file)));
    }
    ASSERT_TRUE(QFileInfo(prog + QStringLiteral("DVUpdate")).isExecutable());
    ASSERT_TRUE(dv::test::CopyReferenceContent(progDir.path()));
    dv::data::installProgramDirectory(progDir.path(), QStringLiteral("update-test"));
    // The lists of this test are signed with the test's own key.
    QFile::remove(prog + QStringLiteral("DVUpdate.pub"));
    dv::test::UpdateTest::writeFile(prog + QStringLiteral("DVUpdate.pub"),
                                    dv::test::UpdateTest::testKeys().publicPem);

    dv::test::UpdateServer server(webDir.path());
    ASSERT_TRUE(server.running());
    dv::test::UpdateTest::setHomeUrl(server.url(QStringLiteral("/updates/dvupdate%s.ini")));
    const QByteArray grapes = "Rebsorten, Stand 2024\n";
    dv::test::UpdateTest::writeFile(webDir.filePath(QStringLiteral("rebsorten.dat")), grapes);
    const QByteArray list =
        "ListVersion=2024061501\r\n[Rebsorten]\r\nSaveAsPath=%DBPath%\\Rebsorten.dat\r\n"
        "UpdateURL=" +
        server.url(QStringLiteral("/rebsorten.dat")).toUtf8() +
        "\r\nRegVersionVal=5.5.1\r\nSHA256=" + dv::test::UpdateTest::sha256(grapes).toLatin1() +
        "\r\nSize=" + QByteArray::number(grapes.size()) + "\r\n";
    const QString listFile = webDir.filePath(QStringLiteral("updates/dvupdateDVR55AA-DDE.ini"));
    dv::test::UpdateTest::writeFile(listFile, list);
    // Signed as the publisher signs it, with the assistant's own tool.
    QTemporaryDir publisher;
    const QString privateKey = publisher.filePath(QStringLiteral("privat.pem"));
    dv::test::UpdateTest::writeFile(privateKey, dv::test::UpdateTest::testKeys().privatePem);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(prog + QStringLiteral("DVUpdate"),
               {QStringLiteral("--sign-list"), privateKey, listFile});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().constData();

    dv::update::TMainForm form(prog + QStringLiteral("DVUpdate"));
    form.IsOnline = [] { return true; };
    ASSERT_FALSE(form.QuitRequested());
    form.show();
    EXPECT_EQ(ReadVersionValue(QStringLiteral("DVUpdate")), form.VersionRec.FileVersion);
    EXPECT_FALSE(form.VersionRec.FileVersion.isEmpty());
    // The welcome picture the installation names is there.
    EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("ImageUpdate"))->pixmap().isNull());
    EXPECT_TRUE(form.findChild<QLabel *>(QStringLiteral("Panel3"))->text().isEmpty());
    // F1 shows the help shipped beside the program, and F1 again the welcome page.
    QTest::keyClick(&form, Qt::Key_F1);
    const QString help = form.findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText();
    EXPECT_TRUE(help.startsWith(QStringLiteral("Der Update-Assistent von Dorvane 2000\n")))
        << help.toStdString();
    EXPECT_TRUE(help.contains(QStringLiteral("Eine Liste ohne gültige Signatur")));
    form.grab().save(QStringLiteral("/tmp/dvupdate-help.png"));
    QTest::keyClick(&form, Qt::Key_F1);

    bool checked = false, installed = false;
    QTimer::singleShot(0, &form, [&] {
        QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("SBCheckForUpdates")),
                          Qt::LeftButton);
        checked = form.aDownloadSelected->isEnabled();
        QTest::mouseClick(form.findChild<QToolButton *>(QStringLiteral("SBDownloadSelected")),
                          Qt::LeftButton);
        installed = !form.Entries().isEmpty() && !form.Entries()[0].Info.Needed;
        form.grab().save(QStringLiteral("/tmp/dvupdate-installed.png"));
        QTest::keyClick(&form, Qt::Key_Escape); // the last window closes: the loop ends
    });
    QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(installed);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
    EXPECT_EQ(dv::test::UpdateTest::readFile(prog + QStringLiteral("Data/Rebsorten.dat")), grapes);
    EXPECT_EQ(ReadVersionValue(QStringLiteral("Rebsorten.dat")), QStringLiteral("5.5.1"));
}

} // namespace
