#include "app/Startup.h"
#include "platform/db/Error.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/SetupPara.h"

#include "platform/ipc/NamedMutex.h"
#include "platform/shell/ScriptedServices.h"

#include "data/CreateDatabase.h"
#include "data/DVDBUnit.h"
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/Unwritable.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

// A first instance of the program: the whole start-up with scripted services, then a message
// loop that runs until the process is killed.
DV_CHILD_MAIN(firstInstance)
{
    dv::shell::ScriptedServices shell;
    TStartupSeams seams;
    seams.createSplash = [](const QString &) { return std::make_unique<QWidget>(); };
    seams.runMessageLoop = [] {
        fputs("running\n", stdout);
        fflush(stdout);
        return QApplication::exec();
    };
    TStartup startup(std::move(seams));
    return startup.Run({}, args.value(0));
}

namespace
{

using dv::shell::MsgIcon;

// Everything the start-up touches is private to the test: registry file, runtime folder (the
// single-instance lock), shell services, program folder.
class StartupTest : public dv::test::RegistryTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid() && progDir.isValid());
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        ResetApplicationTermination();
        exeFile = progDir.filePath("dorvane");
        VersionRec = TVersionRec();
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
        ResetApplicationTermination();
    }

    // Seams that write each step into the log.
    TStartupSeams loggingSeams()
    {
        TStartupSeams s;
        s.setEngineFolders = [this](const QString &folder) {
            log << "engine folders";
            engineFolder = folder;
        };
        s.createSplash = [this](const QString &exe) {
            log << "splash";
            splashExe = exe;
            sleepsAtSplash = shell.clock->sleeps.size();
            VersionRec.FileVersion = QStringLiteral("2.5.5.0");
            auto w = std::make_unique<QWidget>();
            splashWidget = w.get();
            QObject::connect(w.get(), &QObject::destroyed, [this] {
                log << "splash released";
                sleepsAtSplashRelease = shell.clock->sleeps;
                mainWindowVisibleAtSplashRelease = mainWindow && mainWindow->isVisible();
            });
            return w;
        };
        s.createMainWindow = [this] {
            log << "main window";
            sleepsAtMainWindow = shell.clock->sleeps;
            auto w = std::make_unique<QWidget>();
            mainWindow = w.get();
            return w;
        };
        s.testEngine = [this]() -> std::optional<QString> {
            log << "engine test";
            return engineError;
        };
        s.runStructureCheck = [this](const TDBCheckerStart &start) {
            log << "structure check";
            checkStart = start;
            versionDuringCheck = ReadVersionValue("dorvane");
            if (!checkError.isEmpty())
                throw dv::db::EngineError(dv::db::TableInUse, checkError,
                                          {QStringLiteral("WWein")});
        };
        s.createDataModule = [this] {
            log << "data module";
            shell.clock->current = shell.clock->current.addMSecs(dataModuleMs);
            if (dataModuleMessage) {
                dv::shell::showMessage(QStringLiteral("Die Datenbank ist beschädigt."));
                splashShownAfterBox = splashWidget && splashWidget->isVisible();
            }
            if (databaseMissing)
                TerminateApplication();
            return std::make_unique<QObject>();
        };
        s.createAddressDialog = [this] { return kept("address dialog"); };
        s.createGrapeDialog = [this] { return kept("grape dialog"); };
        s.createKindDialog = [this] { return kept("kind dialog"); };
        s.runMessageLoop = [this] {
            log << "message loop";
            mainWindowVisibleInLoop = mainWindow && mainWindow->isVisible();
            return 0;
        };
        return s;
    }
    std::unique_ptr<QObject> kept(const char *name)
    {
        log << name;
        return std::make_unique<QObject>();
    }
    int run(const QStringList &parameters = {})
    {
        TStartup startup(loggingSeams());
        return startup.Run(parameters, exeFile);
    }

    dv::shell::ScriptedServices shell;
    QTemporaryDir runtime, progDir;
    QByteArray previousRuntime;
    QString exeFile;

    QStringList log;
    QString engineFolder, splashExe, versionDuringCheck;
    qsizetype sleepsAtSplash = -1;
    QList<int> sleepsAtMainWindow;
    QList<int> sleepsAtSplashRelease;
    int dataModuleMs = 0;
    QWidget *mainWindow = nullptr;
    bool mainWindowVisibleInLoop = false;
    bool mainWindowVisibleAtSplashRelease = false;
    std::optional<QString> engineError;
    QString checkError;
    bool dataModuleMessage = false;
    QWidget *splashWidget = nullptr;
    bool splashShownAfterBox = false;
    bool databaseMissing = false;
    TDBCheckerStart checkStart;
};

TEST_F(StartupTest, RunsEveryStepInOrder)
{
    WriteVersionValue("dorvane", "2.4.0.0");
    shell.clock->current = QDateTime(QDate(2005, 6, 30), QTime(23, 59, 0));

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(log, QStringList({"engine folders", "splash", "main window", "engine test",
                                "structure check", "data module", "address dialog", "grape dialog",
                                "kind dialog", "splash released", "message loop"}));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    EXPECT_TRUE(mainWindowVisibleInLoop);

    // The steps run while the splash shows; what is left of its pause (here, with a clock that
    // stands still, all of it) is waited before the splash goes.
    EXPECT_EQ(sleepsAtSplash, 0);
    EXPECT_TRUE(sleepsAtMainWindow.isEmpty());
    EXPECT_EQ(sleepsAtSplashRelease, QList<int>({555}));
    // The main window is shown under the splash: its first-show work counts towards the pause.
    EXPECT_TRUE(mainWindowVisibleAtSplashRelease);

    // The check still sees the version of the previous run; this run's comes after it.
    EXPECT_EQ(versionDuringCheck, "2.4.0.0");
    EXPECT_EQ(ReadVersionValue("dorvane"), "2.5.5.0");

    EXPECT_EQ(StartDate, QDate(2005, 6, 30));
    const QString prog = progDir.path() + "/";
    EXPECT_EQ(ProgDir, prog);
    EXPECT_EQ(splashExe, exeFile);
    EXPECT_EQ(DBPath, prog + "Data/");
    EXPECT_EQ(engineFolder, GetTempDir());
    EXPECT_EQ(DBAccessErrorText, "Fehler beim Zugriff auf Pdoxusrs.net");
    EXPECT_EQ(QApplication::applicationDisplayName(), "Dorvane 2000");
    EXPECT_EQ(CurrentHelpFile(), "Dorvane.hlp");
    EXPECT_TRUE(RegString(false, "Setup", "PathDBData") == prog + "Data")
        << "the settings of a new user are written at start";

    EXPECT_FALSE(checkStart.UpdateFlag);
    EXPECT_EQ(checkStart.CheckActionText, "Die Datenbank \"%s\" wird aktualisiert...");
    EXPECT_EQ(checkStart.IndexRepairText, "Fehler in Datenbank-Index \"%s\" wird beseitigt...");
    EXPECT_EQ(checkStart.ConvertText, "Die \"%s\" werden konvertiert...");
    EXPECT_EQ(checkStart.ConvertDoneText, "Die Konvertierung ist abgeschlossen...");
    EXPECT_EQ(checkStart.ConvertErrorText,
              "Fehler [%s] bei der Datenbankinitialisierung aufgetreten...");
    EXPECT_EQ(checkStart.DatabaseConvertText, "Ihre \"Redovodazived\" wird konvertiert...");
}

// Opening the data counts towards the splash pause: only the rest of it is waited.
TEST_F(StartupTest, TheSplashPauseWaitsOnlyWhatTheStepsLeftOfIt)
{
    struct Case {
        int dataModuleMs;
        std::vector<int> sleeps;
    } const cases[] = {{0, {555}}, {200, {355}}, {554, {1}}, {555, {}}, {2000, {}}};
    // (Compared as standard vectors: comparing two empty lists trips the sanitizer in Qt.)
    const auto list = [](const QList<int> &l) { return std::vector<int>(l.begin(), l.end()); };
    for (const Case &c : cases) {
        dataModuleMs = c.dataModuleMs;
        sleepsAtSplashRelease.clear();
        shell.clock->sleeps.clear();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(list(sleepsAtSplashRelease), c.sleeps) << c.dataModuleMs;
        EXPECT_EQ(list(shell.clock->sleeps), c.sleeps) << c.dataModuleMs;
    }
}

TEST_F(StartupTest, StoredSettingsAndLanguageDecideFoldersAndTexts)
{
    RegString(true, "Setup", "PathDBData", "/srv/keller");
    RegString(true, "Setup", "PathNetFile", "/srv/net");
    RegString(true, "Setup", "LNGFile", "English.lng");
    QFile lng(progDir.filePath("English.lng"));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    lng.write("[System]\nDescription=English\n[Texts]\n90041=Cannot access Pdoxusrs.net\n"
              "90036=Updating database \"%s\"...\n");
    lng.close();

    EXPECT_EQ(run(), 0);
    EXPECT_EQ(DBPath, "/srv/keller/");
    EXPECT_EQ(engineFolder, "/srv/net");
    EXPECT_EQ(DBAccessErrorText, "Cannot access Pdoxusrs.net");
    EXPECT_EQ(checkStart.CheckActionText, "Updating database \"%s\"...");
    EXPECT_EQ(checkStart.ConvertDoneText, "Die Konvertierung ist abgeschlossen...");
}

TEST_F(StartupTest, OnlyAnExactFirstParameterAsksForTheConversions)
{
    struct Case {
        QStringList parameters;
        bool flag;
    } const cases[] = {
        {{"-upd"}, true},       {{"-upd", "x"}, true}, {{"-UPD"}, false},
        {{"x", "-upd"}, false}, {{"-upd2"}, false},    {{}, false},
    };
    for (const Case &c : cases) {
        checkStart = TDBCheckerStart();
        checkStart.UpdateFlag = !c.flag;
        run(c.parameters);
        EXPECT_EQ(checkStart.UpdateFlag, c.flag) << c.parameters.join(' ').toStdString();
    }
}

TEST_F(StartupTest, SecondInstanceShowsTwoLinesAndEnds)
{
    dv::ipc::NamedMutex first("Dorvane 2000");
    ASSERT_TRUE(first.tryAcquire());

    EXPECT_EQ(run(), 0);

    ASSERT_EQ(shell.prompter->messages.size(), 1);
    const auto &box = shell.prompter->messages.front();
    EXPECT_EQ(box.text, "Dorvane 2000 läuft bereits!!!\r\nDorvane 2000 already runs!!!");
    EXPECT_EQ(box.icon, MsgIcon::None);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    EXPECT_TRUE(registry.fileContent().isEmpty()) << "no registry access";
    EXPECT_TRUE(shell.clock->sleeps.isEmpty());
    EXPECT_TRUE(first.isHeld()) << "the first instance is unaffected";

    // Once the first instance has ended, the program starts again.
    first.release();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(log.contains("message loop"));
}

// A lock that cannot be made is no second instance: the user is told so and the program starts.
TEST_F(StartupTest, ALockFileThatCannotBeMadeIsToldAndTheProgramStarts)
{
    dv::ipc::NamedMutex probe("Dorvane 2000");
    ASSERT_TRUE(QDir().mkpath(probe.lockPath())); // a folder where the lock file belongs
    EXPECT_EQ(run(), 0);
    ASSERT_FALSE(shell.prompter->messages.isEmpty());
    const auto &box = shell.prompter->messages.front();
    EXPECT_EQ(box.text, QStringLiteral("Die Sperrdatei \"%1\" kann nicht angelegt werden. Ein "
                                       "zweiter Start des Programms wird deshalb nicht verhindert.")
                            .arg(probe.lockPath()));
    EXPECT_EQ(box.icon, MsgIcon::Warning);
    EXPECT_TRUE(log.contains("message loop"));
}

// The engine of this machine passes the start test that the program runs by default.
TEST(EngineTest, TheEngineOfThisMachinePasses)
{
    EXPECT_EQ(DefaultEngineTest(), std::nullopt);
}

TEST_F(StartupTest, SecondStartBesideARunningProgramIsRefused)
{
    QProcess first;
    dv::test::startChild(first, "firstInstance", {exeFile});
    ASSERT_TRUE(first.waitForReadyRead(20000)) << "the first instance did not start";
    ASSERT_TRUE(first.readAll().contains("running"));

    EXPECT_EQ(run(), 0);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages.front().text,
              "Dorvane 2000 läuft bereits!!!\r\nDorvane 2000 already runs!!!");
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running) << "the first instance is unaffected";

    first.kill();
    ASSERT_TRUE(first.waitForFinished(10000));
    shell.prompter->messages.clear();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    EXPECT_TRUE(log.contains("message loop"));
}

TEST_F(StartupTest, EngineFailureShowsOneErrorAndEndsBeforeTheCheck)
{
    engineError = QStringLiteral("libsqlite fehlt");
    EXPECT_NE(run(), 0);

    ASSERT_EQ(shell.prompter->messages.size(), 1);
    const auto &box = shell.prompter->messages.front();
    EXPECT_EQ(box.text, "Der Programmstart ist leider nicht möglich\r\n"
                        "Der Datenbanktreiber (BDE) konnte nicht initialisiert werden!\r\n"
                        "Fehler: [libsqlite fehlt]");
    EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_EQ(box.buttons, dv::shell::kOk);
    EXPECT_EQ(log, QStringList({"engine folders", "splash", "main window", "engine test",
                                "splash released"}));
    EXPECT_EQ(ReadVersionValue("dorvane"), "");
}

TEST_F(StartupTest, MissingDatabaseEndsCleanlyWithoutKeptDialogsOrLoop)
{
    databaseMissing = true;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(log, QStringList({"engine folders", "splash", "main window", "engine test",
                                "structure check", "data module", "splash released"}));
    EXPECT_TRUE(ApplicationTerminating());
    EXPECT_FALSE(mainWindowVisibleAtSplashRelease);
}

// Every file of a folder with its bytes, hidden ones too.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        state.insert(QDir(folder).relativeFilePath(path),
                     f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<folder>"));
    }
    return state;
}

// The start with the real structure check and data module, over the folder the registry names,
// and no message loop.
void startWithTheRealCheckAndDataModule(const QString &exeFile)
{
    TStartupSeams seams;
    seams.createSplash = [](const QString &) { return std::make_unique<QWidget>(); };
    seams.createDataModule = []() -> std::unique_ptr<QObject> {
        return CreateDataModule(TerminateApplication);
    };
    seams.runMessageLoop = [] { return 0; };
    TStartup startup(std::move(seams));
    startup.Run({}, exeFile);
}

// The real structure check and data module on a database folder without a usable database:
// the start says so and ends, and the folder is as it was, byte for byte.
TEST_F(StartupTest, AStartWithoutAUsableDatabaseLeavesItsFolderAsItWas)
{
    enum Holds { Nothing, EmptyFile, ForeignDatabase };
    const struct {
        const char *folderHolds;
        Holds holds;
    } cases[] = {{"nothing", Nothing},
                 {"an empty Dorvane.db", EmptyFile},
                 {"another program's database named Dorvane.db", ForeignDatabase}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folderHolds);
        QTemporaryDir data;
        const QByteArray file = QFile::encodeName(data.filePath(QStringLiteral("Dorvane.db")));
        if (c.holds == EmptyFile) {
            QFile empty(QFile::decodeName(file));
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        } else if (c.holds == ForeignDatabase) {
            // A table of its own with 100 rows, written as another program would.
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(file.constData(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db,
                                   "create table notes (id integer primary key, text text);"
                                   "with recursive n(i) as (select 1 union all select i + 1 "
                                   "from n where i < 100) insert into notes (text) select "
                                   "'Notiz ' || i from n;",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(db);
        }
        RegString(true, "Setup", "PathDBData", data.path());
        const QMap<QString, QByteArray> before = folderState(data.path());
        ResetApplicationTermination();
        shell.prompter->messages.clear();

        startWithTheRealCheckAndDataModule(exeFile);
        EXPECT_TRUE(ApplicationTerminating());
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_EQ(
            shell.prompter->messages.front().text,
            QStringLiteral("Datenbanken im Verzeichnis %1/ nicht gefunden!").arg(data.path()));
        EXPECT_EQ(folderState(data.path()), before);
    }
}

// A data folder into which nothing can be written: the start says so, once, in those words (not
// that a table is in use), ends, and leaves the folder as it was.
TEST_F(StartupTest, AReadOnlyDataFolderIsSaidAsSuchAndEndsTheStart)
{
    QTemporaryDir data;
    ASSERT_TRUE(dv::data::createDatabase(data.path(), TablePassword(), [](dv::db::Database &db) {
        dv::data::ensureSystemRow(db, QStringLiteral("DE"));
    }));
    RegString(true, "Setup", "PathDBData", data.path());
    const QMap<QString, QByteArray> before = folderState(data.path());
    dv::test::Unwritable locked(data.path());
    ASSERT_TRUE(locked.ok()) << "the file system cannot make a folder unwritable";
    ResetApplicationTermination();
    shell.prompter->messages.clear();
    startWithTheRealCheckAndDataModule(exeFile);
    EXPECT_TRUE(ApplicationTerminating());
    ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
    const QString told = shell.prompter->messages.front().text;
    EXPECT_TRUE(told.contains(QStringLiteral("In das Datenbank-Verzeichnis kann das Programm "
                                             "nicht schreiben")))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("benutzt"))) << told.toStdString();
    EXPECT_EQ(folderState(data.path()), before);
}

TEST_F(StartupTest, ErrorOfTheCheckIsShownAndEndsTheProgram)
{
    WriteVersionValue("dorvane", "2.4.0.0");
    checkError = QStringLiteral("Table is busy. Table: WWein");
    EXPECT_NE(run(), 0);

    // The engine's error in the user's language, never in the engine's words.
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages.front().text,
              "Die Tabelle \"WWein\" wird gerade von einem anderen Programm benutzt.");
    EXPECT_EQ(shell.prompter->messages.front().icon, MsgIcon::Error);
    EXPECT_EQ(log, QStringList({"engine folders", "splash", "main window", "engine test",
                                "structure check", "splash released"}));
    EXPECT_EQ(ReadVersionValue("dorvane"), "2.4.0.0") << "no conversion was finished";
}

// Passes each box on and notes how many stay-on-top windows were shown while it was open.
class TopWindowWatcher : public dv::shell::Prompter
{
public:
    explicit TopWindowWatcher(std::shared_ptr<dv::shell::Prompter> inner)
        : m_inner(std::move(inner))
    {
    }
    int asked = 0;
    int onTopShown = 0;
    dv::shell::MsgResult message(const dv::shell::MessageRequest &request) override
    {
        ++asked;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                ++onTopShown;
        return m_inner->message(request);
    }
    std::optional<QString> input(const dv::shell::InputRequest &request) override
    {
        return m_inner->input(request);
    }

private:
    std::shared_ptr<dv::shell::Prompter> m_inner;
};

// A box shown during the start-up (a damaged database) is not hidden behind the splash window,
// which stays on top: the splash makes way while the box is open and comes back after it.
TEST_F(StartupTest, BoxesOfTheStartAreNotHiddenBehindTheSplash)
{
    auto watcher = std::make_shared<TopWindowWatcher>(shell.prompter);
    dv::shell::Services services = dv::shell::services();
    services.prompter = watcher;
    dv::shell::ServicesScope scope(services);
    dataModuleMessage = true;
    run();
    EXPECT_EQ(watcher->asked, 1);
    EXPECT_EQ(watcher->onTopShown, 0);
    EXPECT_TRUE(splashShownAfterBox);
}

TEST_F(StartupTest, QuitRequestedInsideTheLoopEndsIt)
{
    TStartupSeams seams;
    // A loop that is not ended by the request fails the test instead of hanging it. The guard
    // goes with the test: a timer left running would end the event loop of a later test's
    // dialog.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(77); });
    seams.runMessageLoop = [&guard] {
        QTimer::singleShot(0, [] { TerminateApplication(); });
        guard.start(5000);
        return QApplication::exec();
    };
    TStartup startup(std::move(seams));
    EXPECT_EQ(startup.Run({}, exeFile), 0);
    ASSERT_NE(startup.MainWindow(), nullptr);
    EXPECT_EQ(startup.MainWindow()->windowTitle(), "Dorvane 2000");
}

// A new user's settings begin empty. The program's start writes what an installation would for
// its folder, and the user's first F12, in the program's own event loop, starts the update
// assistant of that folder, which finds its installation's key (the assistant's own tests
// start it on these values).
TEST_F(StartupTest, ANewUsersFirstF12StartsTheUpdateAssistant)
{
    const QString prog = progDir.path() + QLatin1Char('/');
    ASSERT_TRUE(dv::data::createDatabase(
        prog + QStringLiteral("Data/"), TablePassword(),
        [](dv::db::Database &db) { dv::data::ensureSystemRow(db, QStringLiteral("DE")); }));
    QFile assistant(prog + QStringLiteral("DVUpdate"));
    ASSERT_TRUE(assistant.open(QIODevice::WriteOnly));
    assistant.close();
    ASSERT_TRUE(registry.fileContent().isEmpty());

    TStartup *running = nullptr;
    TStartupSeams seams;
    seams.createSplash = [](const QString &) { return std::make_unique<QWidget>(); };
    seams.createMainWindow = [] { return std::make_unique<TMainForm>(); };
    seams.runStructureCheck = [](const TDBCheckerStart &) {};
    seams.createDataModule = []() -> std::unique_ptr<QObject> {
        return CreateDataModule(TerminateApplication);
    };
    seams.runMessageLoop = [&running] {
        auto *form = static_cast<TMainForm *>(running->MainWindow());
        // The quotations library is not delivered; its box has a test of its own.
        form->ZitateTimer.stop();
        return RunInEventLoop([form] { QTest::keyClick(form, Qt::Key_F12); });
    };
    TStartup startup(std::move(seams));
    running = &startup;
    EXPECT_EQ(startup.Run({}, exeFile), BodyDone);

    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
    ASSERT_EQ(shell.processes->started.size(), 1);
    EXPECT_EQ(shell.processes->started[0].program, prog + QStringLiteral("DVUpdate"));
    EXPECT_TRUE(shell.processes->started[0].arguments.isEmpty());
    // What the assistant checks first: the installation's key, naming the folder it runs from.
    EXPECT_EQ(RegString(false, QStringLiteral("System"), QStringLiteral("InstallPath")),
              progDir.path());
    EXPECT_EQ(RegString(false, QStringLiteral("Update"), QStringLiteral("CheckPath")),
              QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\System"));
}

// A program moved away from the folder its settings name keeps that folder: the update
// assistant's check that it runs where the installation put it stays meaningful.
TEST_F(StartupTest, AnInstallationFolderOnRecordIsKept)
{
    RegString(true, QStringLiteral("System"), QStringLiteral("InstallPath"),
              QStringLiteral("/opt/dorvane"));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(RegString(false, QStringLiteral("System"), QStringLiteral("InstallPath")),
              QStringLiteral("/opt/dorvane"));
}

TEST(EventDelivery, AnEscapingExceptionIsShownAndTheProgramGoesOn)
{
    dv::shell::ScriptedServices shell;
    // Every kind of error reaches the user in German: an engine error by its code and names,
    // a text of the program's own as it stands, anything else as an unexpected error whose
    // English words stay in the log.
    const struct {
        std::function<bool()> deliver;
        const char *shown;
    } cases[] = {
        {[]() -> bool {
             throw dv::db::EngineError(dv::db::RequiredFieldMissing,
                                       QStringLiteral("Field 'W_Name' must have a value."),
                                       {QStringLiteral("Name")});
         },
         "Das Feld \"Name\" muss einen Wert haben."},
        {[]() -> bool {
             throw dv::db::EngineError(dv::db::EngineFailure,
                                       QStringLiteral("The database file is damaged: disk image "
                                                      "is malformed"),
                                       {QStringLiteral("/daten/Dorvane.db")},
                                       dv::db::EngineReason::Damaged);
         },
         "Fehler beim Zugriff auf die Datenbank \"/daten/Dorvane.db\". Die Datei ist beschädigt."},
        {[]() -> bool {
             throw dv::db::EngineError(dv::db::AtEndOfTable, QStringLiteral("No current record."));
         },
         "Kein aktueller Datensatz: die Tabelle ist leer."},
        {[]() -> bool { throw dv::UserError(QStringLiteral("Das Etikett ist zu groß.")); },
         "Das Etikett ist zu groß."},
        {[]() -> bool { throw std::runtime_error("vector::_M_range_check: __n >= this->size()"); },
         "Bei der Verarbeitung ist ein unerwarteter Fehler aufgetreten."},
        {[]() -> bool { throw 42; }, "Unbekannter Fehler"},
    };
    for (const auto &c : cases) {
        shell.prompter->messages.clear();
        EXPECT_FALSE(DeliverShowingErrors(c.deliver));
        ASSERT_EQ(shell.prompter->messages.size(), 1) << c.shown;
        EXPECT_EQ(shell.prompter->messages.front().text, QString::fromUtf8(c.shown));
        EXPECT_EQ(shell.prompter->messages.front().icon, MsgIcon::Error);
    }
    shell.prompter->messages.clear();
    EXPECT_TRUE(DeliverShowingErrors([] { return true; }));
    // A deliberate stop of an operation (a refused save) is not an error to show.
    EXPECT_FALSE(DeliverShowingErrors([]() -> bool { throw dv::db::Abort(); }));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

} // namespace
