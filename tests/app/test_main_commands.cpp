// The main window's commands that are not record editing: the calls into the companion
// libraries (through stand-in libraries built beside the tests), the update assistant, the web
// search, the maintenance commands, the orphan clean-up and duplicating a wine.
#include "app/CompanionCall.h"
#include "core/CompanionLibs.h"
#include "core/DVCurrency.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "exchange/DVBackup.h"
#include "exchange/DVImport.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/shell/QtServices.h"
#include "tests/app/test_eventloop_driver.h"
#include "tests/app/test_main_fixture.h"
#include "tests/support/AnswerModal.h"

#include <sqlite3.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <dlfcn.h>

#include <functional>
#include <optional>

namespace
{

// Runs the main window's commands that do not edit records and checks what reached the outside:
// the prompter's recorded messages, the opener's URLs, the process starter's calls, the companion
// libraries' log file and the database. Each test builds on the program-folder fixture, shows the
// window, then triggers menu items or clicks buttons by object name. Calls into real library files
// need realLibraries() first, so that the shell services load files from disk. The library file
// then goes into the program folder with install(). A name that was already loaded must go into a
// fresh folder made with newProgramFolder(). Tests share the shell fakes, setup, damo and the
// global WebSearchEntries list, so each case clears what it reads.
class MainCommandsTest : public ProgramFolderMainFormTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, because the log path is built from its folder.
        ProgramFolderMainFormTest::SetUp();
        log = folder + QStringLiteral("stub.log");
        // The test libraries write each call they receive to the file named here, and logged()
        // reads it back.
        qputenv("DV_STUB_LOG", log.toLocal8Bit());
        // "0" makes the settings library report that nothing was saved. A test that wants the
        // settings read again sets it to "1".
        qputenv("DV_STUB_SAVED", "0");
    }
    void TearDown() override
    {
        ProgramFolderMainFormTest::TearDown();
        // Removed so that a later test cannot inherit this test's log path or its saved flag.
        qunsetenv("DV_STUB_LOG");
        qunsetenv("DV_STUB_SAVED");
    }

    // Libraries are loaded for real: the stand-ins are copied into the program folder under
    // the name of the library they stand for.
    void install(const char *stub, const char *name)
    {
        // QFile::copy never overwrites an existing file, so a second install under the same name
        // in the same folder fails this assertion instead of silently keeping the old file.
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(stub), ProgDir + QLatin1String(name)));
    }
    // A library once loaded stays loaded for the run: another stand-in under the same name
    // goes into a program folder of its own.
    void newProgramFolder(const QString &name)
    {
        // The trailing slash matters: callers append file names straight onto ProgDir. mkpath also
        // succeeds when the folder already exists.
        ProgDir = folder + name + QLatin1Char('/');
        ASSERT_TRUE(QDir().mkpath(ProgDir));
    }
    QString logged() const
    {
        QFile f(log);
        // A log that was never written reads as empty, and the tests take that to mean the library
        // was not called.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QAction *item(const char *name) const
    {
        // Looked up by object name. A name with no matching action gives a null pointer.
        return form->findChild<QAction *>(QString::fromLatin1(name));
    }
    void realLibraries()
    {
        // Copies the current services and swaps only the library loader. The prompter, opener and
        // process fakes stay in place.
        dv::shell::Services s = dv::shell::services();
        s.libraries = std::make_shared<dv::shell::QtLibraryLoader>();
        // Held in a member, so the real loader stays in force until the fixture is destroyed.
        scope = std::make_unique<dv::shell::ServicesScope>(s);
    }

    // Path of the log file that the test libraries append to; it is set in SetUp.
    QString log;
    std::unique_ptr<dv::shell::ServicesScope> scope;
};

// One row of the library-call table: which menu item is triggered, which file it needs, and what
// should follow.
struct LibraryCase {
    const char *item;     // the menu item that calls the library
    const char *file;     // the library's file
    const char *logged;   // what the stand-in with entries records (a part of the line;
                          // %1 the program folder, %W the current wine's id)
    bool toldWhenMissing; // 90018 when the library or its entry is missing
};

// The export library serves three items. This is why every case below gets its own program folder
// instead of reusing one. The settings library is the only entry that stays silent when missing.
const LibraryCase kLibraryCases[] = {
    {"m_Datei_Druckassistent", "libDVExport.so",
     "ShowExportDLL db=%1 work=%1 temp=°C mode=1 wine=%W", true},
    {"m_ExcelEx95", "libDVExport.so", "ShowExcelExportDLG version=1 work=", true},
    {"m_ExcelEx97", "libDVExport.so", "ShowExcelExportDLG version=2 work=", true},
    {"m_PalmEx", "libDVPalm.so", "ShowPalmExportDLG db=%1 params=", true},
    {"m_Fkt_Weinkunde", "libDVAbc.so", "ShowAbcDLL db=%1", true},
    {"m_Datei_Einstellungen", "libDVSetup.so", "ShowKonfigDLL", false},
};

// Runs three variants times six items, eighteen calls in all. The variants are a library with its
// entries, a library without them, and no file at all.
TEST_F(MainCommandsTest, LibraryCallsWithEntryWithoutEntryAndWithoutLibrary)
{
    createModule();
    addWine(QStringLiteral("Barolo"));
    addWine(QStringLiteral("Amarone"));
    show();
    realLibraries();
    // The expected "db=" value is the test folder, so the database path is pointed there.
    DBPath = folder;
    // Two wines were added and the window shows the second, so the id is 2. Each "%W" in the
    // expectation becomes "2", which proves the print call does not hand over the first wine.
    const int wineId = damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
    ASSERT_EQ(wineId, 2) << "the print call hands over the wine shown, not the first";
    enum Variant { WithEntries, WithoutEntries, Missing };
    for (Variant variant : {WithEntries, WithoutEntries, Missing}) {
        for (const LibraryCase &c : kLibraryCases) {
            SCOPED_TRACE(std::string(c.item) + " variant " + std::to_string(int(variant)));
            // Gives names such as "0-m_ExcelEx95". The variant number in front keeps the name
            // unique across variants, because a library once loaded stays loaded under its path.
            newProgramFolder(QStringLiteral("%1-%2").arg(int(variant)).arg(c.item));
            // Removed so that a line logged by an earlier case cannot satisfy this case's
            // contains() check.
            QFile::remove(log);
            // The Missing variant installs nothing, so the call finds no file.
            if (variant == WithEntries)
                install(DV_STUB_WITH_ENTRIES, c.file);
            else if (variant == WithoutEntries)
                install(DV_STUB_WITHOUT_ENTRIES, c.file);
            shell.prompter->messages.clear();
            QAction *a = item(c.item);
            // Enabled first, so the trigger reaches the command whatever state the window left the
            // item in.
            a->setEnabled(true);
            a->trigger();

            // Every variant, including a failed call, must leave the main window visible.
            EXPECT_TRUE(form->isVisible()) << "the window is shown again";
            if (variant == WithEntries) {
                const QString line = logged();
                // The order of replacements matters. "work=%1" is turned into the program folder
                // before the bare "%1" becomes the test folder. For the print item, "db=%1
                // work=%1" thus ends as "db=<folder> work=<ProgDir>".
                const QString expected =
                    QString::fromUtf8(c.logged)
                        .replace(QLatin1String("work=%1"), QLatin1String("work=") + ProgDir)
                        .replace(QLatin1String("%1"), folder)
                        .replace(QLatin1String("%W"), QString::number(wineId));
                EXPECT_TRUE(line.contains(expected)) << line.toStdString();
                // The library logs the window's visibility at the moment it is called, so
                // "visible=0" shows the window was hidden during the call.
                EXPECT_TRUE(line.contains(QStringLiteral("visible=0"))) << "hidden during the call";
                EXPECT_TRUE(shell.prompter->messages.isEmpty())
                    << shell.prompter->shownTexts().toStdString();
            } else if (c.toldWhenMissing) {
                // A missing file and a missing entry give the same single message, naming the
                // library file.
                ASSERT_EQ(shell.prompter->messages.size(), 1);
                EXPECT_EQ(shell.prompter->messages[0].text,
                          QStringLiteral("Funktion oder DLL %1 nicht gefunden!")
                              .arg(QLatin1String(c.file)));
                // Nothing was called, so no log was written.
                EXPECT_TRUE(logged().isEmpty());
            } else {
                EXPECT_TRUE(shell.prompter->messages.isEmpty());
            }
        }
    }
}

// Builds the handheld parameter string for every day of one leap year, with a two-character unit.
// Each result must keep exactly its two '|' separators and no NUL byte, and must end with the unit
// field and its closing separator.
TEST_F(MainCommandsTest, HandheldParametersHoldNoSeparatorInsideAField)
{
    // Whatever the encoded date's bytes are, the string has exactly its two separators.
    for (int day = 1; day <= 366; ++day) {
        const QDate date = QDate(2024, 1, 1).addDays(day - 1);
        const QByteArray params = dv::companion::PalmParameters(date, QStringLiteral("°F"));
        ASSERT_EQ(params.count('|'), 2) << date.toString().toStdString();
        EXPECT_FALSE(params.contains('\0'));
        EXPECT_TRUE(params.endsWith("|\xC2\xB0"
                                    "F|"));
    }
}

// Shows that the settings library's saved flag decides whether the window reloads settings from
// the registry and applies them again.
TEST_F(MainCommandsTest, SavedSettingsAreReadAgainAndApplied)
{
    createModule();
    show();
    realLibraries();
    install(DV_STUB_WITH_ENTRIES, "libDVSetup.so");
    // The registry holds "no maintenance items"; the running settings still show them.
    setup->ShowDBService = false;
    ASSERT_TRUE(setup->SaveToRegistry());
    setup->ShowDBService = true;
    form->ApplySettings();
    ASSERT_TRUE(item("m_Datei_Reorganisieren")->isVisible());

    // Not saved: nothing is read again.
    chooseItem("m_Datei_Einstellungen");
    // With DV_STUB_SAVED still "0", the running value true survives the call.
    EXPECT_TRUE(setup->ShowDBService);
    EXPECT_TRUE(item("m_Datei_Reorganisieren")->isVisible());

    // Now the library reports a save. The window reads the stored false and hides the maintenance
    // item, and it is still visible itself afterwards.
    qputenv("DV_STUB_SAVED", "1");
    chooseItem("m_Datei_Einstellungen");
    EXPECT_FALSE(setup->ShowDBService);
    EXPECT_FALSE(item("m_Datei_Reorganisieren")->isVisible());
    EXPECT_TRUE(form->isVisible());
}

// Covers three outcomes of the update-assistant item. No program file gives a warning and starts
// nothing. A file that exists is started by its full path with no arguments. A file that exists
// but fails to start gives a different warning.
TEST_F(MainCommandsTest, UpdateAssistantStartsWhenThereAndIsToldWhenNot)
{
    show();
    item("m_Fkt_UpdateAssi")->trigger();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Warning);
    EXPECT_TRUE(shell.prompter->messages[0].text.startsWith(
        QStringLiteral("Der Dorvane-Update-Assistent \"DVUpdate\n\" konnte im Verzeichnis \"%1\"")
            .arg(folder)));
    EXPECT_TRUE(shell.processes->started.isEmpty());

    // An empty file is enough: the command checks only that the file exists before asking the
    // process fake to start it.
    QFile program(folder + QStringLiteral("DVUpdate"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    shell.prompter->messages.clear();
    item("m_Fkt_UpdateAssi")->trigger();
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    ASSERT_EQ(shell.processes->started.size(), 1);
    EXPECT_EQ(shell.processes->started[0].program, folder + QStringLiteral("DVUpdate"));
    EXPECT_TRUE(shell.processes->started[0].arguments.isEmpty());

    // There, but it does not start: the user is not told that it is missing.
    shell.processes->result = false;
    item("m_Fkt_UpdateAssi")->trigger();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Warning);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Der Dorvane-Update-Assistent \"%1DVUpdate\" konnte nicht gestartet "
                             "werden!")
                  .arg(folder));
}

// Covers three ways the quotations library can end. A file that is not a library gives a load
// error. A library without the entry gives the "not found" text. A full library is called, with
// nothing shown to the user.
TEST_F(MainCommandsTest, QuotationsTellWhyTheirLibraryCouldNotBeCalled)
{
    show();
    realLibraries();
    const struct {
        const char *stub; // nullptr: a file that is no library
        const char *told;
        bool called;
    } cases[] = {
        {nullptr, "DLL-Ladefehler 8", false},
        {DV_STUB_WITHOUT_ENTRIES, "Funktion oder DLL libDVZitate.so nicht gefunden!", false},
        {DV_STUB_WITH_ENTRIES, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told);
        // Folders are named after the first twelve characters of the expected text, e.g.
        // "DLL-Ladefehl" and "Funktion ode". The successful case has empty text and so uses the
        // test folder itself.
        newProgramFolder(QString::fromUtf8(c.told).left(12));
        QFile::remove(log);
        if (c.stub) {
            install(c.stub, "libDVZitate.so");
        } else {
            QFile text(ProgDir + QStringLiteral("libDVZitate.so"));
            ASSERT_TRUE(text.open(QIODevice::WriteOnly));
            // A plain text file under the library's name, so that loading fails instead of the
            // file being missing.
            text.write("Zitate folgen.\n");
        }
        shell.prompter->messages.clear();
        item("m_Fkt_Weinzitate")->trigger();
        EXPECT_EQ(shell.prompter->shownTexts(), QString::fromUtf8(c.told));
        // The fixed argument line is logged only when the library's entry actually ran.
        EXPECT_EQ(logged().contains(QStringLiteral("StartTipsDialog 1 1 0 364")), c.called);
        EXPECT_TRUE(form->isVisible());
    }
}

// Builds a fresh window without a database. Showing it arms the quotations timer, because
// ShowQuotes is on by default.
TEST_F(MainCommandsTest, QuotationsWithoutTheirLibraryAreToldOnceAfterShowing)
{
    ASSERT_TRUE(setup->ShowQuotes);
    form = std::make_unique<TMainForm>();
    form->show();
    EXPECT_TRUE(form->ZitateTimer.isActive());
    // Waiting lets the timer fire. No library sits in the folder, so the user gets one load-error
    // message.
    QTest::qWait(700);
    ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("DLL-Ladefehler 2"));
    // The timer is inactive after firing once, so the user is not told again.
    EXPECT_FALSE(form->ZitateTimer.isActive());
}

// --- Web search ------------------------------------------------------------------------------

class WebSearchWindowTest : public MainCommandsTest
{
protected:
    void engines(int count)
    {
        WebSearchEntries.clear();
        for (int i = 0; i < count; ++i) {
            TWebSearchRec rec;
            rec.Name = QStringLiteral("Finder %1").arg(i);
            rec.HomeURL = QStringLiteral("https://finder%1.example").arg(i);
            rec.QueryURL = QStringLiteral("https://finder%1.example/?q=%s").arg(i);
            WebSearchEntries.push_back(rec);
        }
    }
    QComboBox *box() const { return form->findChild<QComboBox *>(QStringLiteral("cbWebSearch")); }
    // Fully encoded, so percent escapes such as "%C3%BC" compare as plain text.
    QStringList opened() const
    {
        QStringList out;
        for (const QUrl &u : shell.opener->opened)
            out << u.toString(QUrl::FullyEncoded);
        return out;
    }
};

// An empty box asks whether to search for the current wine's name; No opens nothing and Yes
// searches it. The record menu searches the name without asking. The history holds the newest term
// first, and each term only once.
TEST_F(WebSearchWindowTest, EmptyBoxAsksForTheWineNameAndHistoryKeepsEachTermOnce)
{
    createModule();
    addWine(QStringLiteral("Grüner Veltliner"));
    show();
    engines(2);
    // The web-search bar shown from the View menu; its button searches what the box holds.
    chooseItem("m_Ans_WebSuche");
    ASSERT_TRUE(box()->isVisible());
    box()->setEditText(QString());
    shell.prompter->answers << MsgResult::No;
    clickButton("SBWebSearch");
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Sie haben keinen Suchbegriff eingegeben! Möchten Sie nach "
                             "\"Grüner Veltliner\" suchen?"));
    EXPECT_TRUE(opened().isEmpty());

    shell.prompter->answers << MsgResult::Yes;
    clickButton("SBWebSearch");
    EXPECT_EQ(opened().size(), 1);
    // The record menu's item searches the name without asking.
    chooseItem("m_Data_Websuche");
    EXPECT_EQ(opened().size(), 2);
    // Special characters test the encoding: space becomes %20, "&" %26, "#" %23 and "+" %2B, so
    // none of them breaks the query.
    box()->setEditText(QStringLiteral("Rioja & Co #1 +"));
    clickButton("SBWebSearch");
    EXPECT_EQ(opened(), (QStringList{
                            "https://finder0.example/?q=Gr%C3%BCner%20Veltliner",
                            "https://finder0.example/?q=Gr%C3%BCner%20Veltliner",
                            "https://finder0.example/?q=Rioja%20%26%20Co%20%231%20%2B",
                        }));
    QStringList history;
    for (int i = 0; i < box()->count(); ++i)
        history << box()->itemText(i);
    // "Grüner Veltliner" was searched twice but is listed once, after the newer term.
    EXPECT_EQ(history, (QStringList{"Rioja & Co #1 +", "Grüner Veltliner"}));
}

// Enter in the box searches what the box holds, as the bar's button does; an empty box asks
// for the wine's name with either.
TEST_F(WebSearchWindowTest, EnterInTheBoxSearchesWhatTheBoxHoldsAsTheButtonDoes)
{
    createModule();
    addWine(QStringLiteral("Grüner Veltliner"));
    show();
    engines(2);
    form->findChild<QAction *>(QStringLiteral("m_Ans_WebSuche"))->trigger();
    ASSERT_TRUE(box()->isVisible());
    // The window must be active, or the key clicks below would not reach the focused line edit.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto *search = form->findChild<QToolButton *>(QStringLiteral("SBWebSearch"));
    const QString asked = QStringLiteral("Sie haben keinen Suchbegriff eingegeben! Möchten Sie "
                                         "nach \"Grüner Veltliner\" suchen?");
    const struct {
        const char *typed;
        std::optional<MsgResult> answer; // to the question for a term
        const char *opened;              // nothing for none
    } cases[] = {
        {"Malbec Mendoza", std::nullopt, "https://finder0.example/?q=Malbec%20Mendoza"},
        {"", MsgResult::No, nullptr},
        {"", MsgResult::Yes, "https://finder0.example/?q=Gr%C3%BCner%20Veltliner"},
    };
    // Each case runs twice, once with Return in the box and once with the bar's button, and both
    // must give the same result.
    for (const bool byEnter : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(byEnter ? "Enter, " : "button, ") + c.typed);
            shell.opener->opened.clear();
            shell.prompter->messages.clear();
            // An answer is queued only for cases where the question is expected, so an unexpected
            // question would find no answer.
            if (c.answer)
                shell.prompter->answers << *c.answer;
            // The typing runs inside the event loop, and the test requires that the body reports
            // BodyDone.
            ASSERT_EQ(RunInEventLoop([&] {
                          QLineEdit *edit = box()->lineEdit();
                          edit->setFocus();
                          edit->selectAll();
                          // Select-all then Delete clears the previous round's text through the
                          // keyboard, as a user would.
                          QTest::keyClick(edit, Qt::Key_Delete);
                          QTest::keyClicks(edit, QString::fromUtf8(c.typed));
                          if (byEnter)
                              QTest::keyClick(edit, Qt::Key_Return);
                          else
                              QTest::mouseClick(search, Qt::LeftButton);
                      }),
                      BodyDone);
            EXPECT_EQ(shell.prompter->shownTexts(), c.answer ? asked : QString());
            EXPECT_EQ(opened(),
                      c.opened ? QStringList{QString::fromUtf8(c.opened)} : QStringList());
        }
    }
}

// Each setup that opens nothing must give its own message. A term is kept in the history only when
// the search itself ran, as in the no-browser case.
TEST_F(WebSearchWindowTest, ASearchThatOpensNothingIsTold)
{
    createModule();
    addWine(QStringLiteral("Rioja"));
    show();
    auto *search = form->findChild<QToolButton *>(QStringLiteral("SBWebSearch"));
    const QString noEngine = QStringLiteral(
        "Es ist keine Suchmaschine eingerichtet. Bitte legen Sie unter Datei → Einstellungen → "
        "Web-Suche eine an.");
    // A search that was made keeps its term, whether or not a browser came up.
    const struct {
        const char *what;
        std::function<void()> arrange;
        QString told;
        QStringList history;
    } cases[] = {
        {"a new user: no engine at all", [] { WebSearchEntries.clear(); }, noEngine, {}},
        {"the window's empty first entry",
         [] { WebSearchEntries.assign(1, TWebSearchRec{}); },
         noEngine,
         {}},
        {"a template without an address",
         [] {
             TWebSearchRec rec;
             rec.Name = QStringLiteral("Kaputt");
             // A scheme with no host counts as a template without a valid address.
             rec.QueryURL = QStringLiteral("http://");
             WebSearchEntries.assign(1, rec);
         },
         QStringLiteral("Die Suchmaschine \"Kaputt\" hat keine gültige Suchadresse. Bitte prüfen "
                        "Sie sie unter Datei → Einstellungen → Web-Suche."),
         {}},
        {"no browser",
         [this] {
             engines(1);
             // The opener fake reports failure, as when no browser is found. The URL was still
             // built, so it appears in the message.
             shell.opener->result = false;
         },
         QStringLiteral("Die Adresse \"https://finder0.example/?q=Rioja\" konnte nicht geöffnet "
                        "werden: Es wurde kein Internetbrowser gefunden."),
         {QStringLiteral("Rioja")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shell.prompter->messages.clear();
        // The engine button's Tag selects the list entry. It is reset to 0 so that every case uses
        // the first engine.
        form->findChild<QToolButton *>(QStringLiteral("LMDSpeedButton1"))->setProperty("Tag", 0);
        c.arrange();
        // Clearing the box also empties its history, so each case checks only its own terms.
        box()->clear();
        box()->setEditText(QStringLiteral("Rioja"));
        QTest::mouseClick(search, Qt::LeftButton);
        EXPECT_EQ(shell.prompter->shownTexts(), c.told);
        QStringList history;
        for (int i = 0; i < box()->count(); ++i)
            history << box()->itemText(i);
        EXPECT_EQ(history, c.history);
    }
}

TEST_F(WebSearchWindowTest, EngineButtonAndAnEmptyEngineList)
{
    show();
    language->Website = QStringLiteral("www.dorvane.example");
    auto *engine = form->findChild<QToolButton *>(QStringLiteral("LMDSpeedButton1"));
    // No engine stored: nothing to fill in, nothing opened (the user is told), nothing read
    // past the list.
    WebSearchEntries.clear();
    // Tag 3 is past the end of every list used here, so nothing may be read beyond the list.
    engine->setProperty("Tag", 3);
    box()->setEditText(QStringLiteral("Rioja"));
    chooseItem("m_Ans_WebSuche");
    ASSERT_TRUE(box()->isVisible());
    clickButton("SBWebSearch");
    // With no engines the search opens nothing.
    EXPECT_TRUE(opened().isEmpty());
    clickButton("LMDSpeedButton1");
    engines(1);
    // One engine, still with Tag 3, again falls back to the website. That gives the second website
    // entry in the expected list.
    clickButton("LMDSpeedButton1");
    engines(3);
    engine->setProperty("Tag", 2);
    clickButton("LMDSpeedButton1");
    EXPECT_EQ(opened(), (QStringList{"http://www.dorvane.example", "http://www.dorvane.example",
                                     "https://finder2.example"}));
}

// The engine button names what a search will use: on a new user's settings no engine, and
// the engine itself once one is set up.
TEST_F(WebSearchWindowTest, TheEngineButtonNamesTheEngineASearchUses)
{
    createModule();
    addWine(QStringLiteral("Rioja"));
    show();
    language->Website = QStringLiteral("www.dorvane.example");
    auto *engine = form->findChild<QToolButton *>(QStringLiteral("LMDSpeedButton1"));
    const QString noEngine = QStringLiteral(
        "Es ist keine Suchmaschine eingerichtet. Bitte legen Sie unter Datei → Einstellungen → "
        "Web-Suche eine an.");
    const struct {
        const char *settings;
        std::function<void()> arrange;
        QString caption;
        QString told; // by a search; empty: it opened the engine's address
    } cases[] = {
        {"a new user: no engine", [] { WebSearchEntries.clear(); }, "Keine Suchmaschine", noEngine},
        {"the window's empty first entry", [] { WebSearchEntries.assign(1, TWebSearchRec{}); },
         "Keine Suchmaschine", noEngine},
        {"two engines for the language",
         [this] {
             engines(2);
             // Matching the language filter is what lets these entries be chosen for the current
             // language.
             for (TWebSearchRec &rec : WebSearchEntries)
                 rec.LangCode = language->Filter;
         },
         "Finder 0",
         {}},
    };
    chooseItem("m_Ans_WebSuche");
    ASSERT_TRUE(box()->isVisible());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        // As the settings dialog stores them, and the window reads them again.
        c.arrange();
        int count = 0;
        // The entries pass through LoadSaveWebSearch and then ApplySettings before the window
        // reads them.
        LoadSaveWebSearch(count, 1);
        form->ApplySettings();
        EXPECT_EQ(engine->text(), c.caption);
        shell.prompter->messages.clear();
        shell.opener->opened.clear();
        box()->setEditText(QStringLiteral("Rioja"));
        clickButton("SBWebSearch");
        EXPECT_EQ(shell.prompter->shownTexts(), c.told);
        // A case either tells the user or opens an address, never both and never neither.
        EXPECT_EQ(opened().isEmpty(), !c.told.isEmpty());
    }
}

// The real settings library: an engine added with "+" and saved with OK, then the library's
// handle gone, the web-search bar shown and a search made. Everything the library left in the
// program's memory (the new engine's font name in Qt's font cache among it) is still there.
TEST_F(WebSearchWindowTest, AnEngineAddedInTheRealSettingsLibraryServesTheBarAfterTheCall)
{
    createModule();
    addWine(QStringLiteral("Rioja"));
    show();
    realLibraries();
    // The built settings library is copied from the build's program folder into the test folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DV_PROGDIR) + QLatin1String(dv::companion::SetupLibrary),
                            folder + QLatin1String(dv::companion::SetupLibrary)));
    WebSearchEntries.clear();
    // The library reads the settings from the registry: a new user's, on this database.
    setup->PathDBData = folder;
    // Saved so that the library reads a new user's settings pointing at this test's database.
    ASSERT_TRUE(setup->SaveToRegistry());
    bool answered = false;
    // Answers the settings dialog when it appears. It selects the web-search page, adds an engine
    // with the add button and confirms with OK.
    dv::test::AnswerModalWhenShown<QDialog>(form.get(), [&](QDialog &dialog) {
        answered = true;
        auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        tree->setCurrentItem(
            tree->findItems(QStringLiteral("Web-Suche"), Qt::MatchExactly | Qt::MatchRecursive)
                .value(0));
        QTest::mouseClick(dialog.findChild<QToolButton *>(QStringLiteral("SPNeu")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    chooseItem("m_Datei_Einstellungen");
    ASSERT_TRUE(answered);
    // Exactly one engine, the added one, came back into the program's list.
    ASSERT_EQ(WebSearchEntries.size(), 1u);
    const QString added = WebSearchEntries.front().Name;
    EXPECT_FALSE(added.isEmpty());

    chooseItem("m_Ans_WebSuche");
    ASSERT_TRUE(box()->isVisible());
    auto *engine = form->findChild<QToolButton *>(QStringLiteral("LMDSpeedButton1"));
    EXPECT_EQ(engine->text(), added);
    // Fonts of the engine's family measured and drawn anew, as the bar and other windows do.
    QWidget other;
    auto *layout = new QVBoxLayout(&other);
    // Buttons in the new engine's font family are laid out and grabbed, so the font data the
    // library created is used after the call.
    for (const QString &text : {added, QStringLiteral("Rioja"), QStringLiteral("Suchen")}) {
        auto *button = new QToolButton(&other);
        QFont font = button->font();
        font.setFamily(WebSearchEntries.front().FontName);
        button->setFont(font);
        button->setText(text);
        layout->addWidget(button);
    }
    other.show();
    EXPECT_FALSE(other.grab().isNull());
    EXPECT_GT(engine->sizeHint().width(), 0);
    EXPECT_FALSE(form->grab().isNull());

    // The new engine has no search address yet: the search says so.
    box()->setEditText(QStringLiteral("Rioja"));
    // A newly added engine has no query template, so the search reports an invalid address under
    // the engine's name.
    clickButton("SBWebSearch");
    EXPECT_EQ(shell.prompter->shownTexts(),
              QStringLiteral("Die Suchmaschine \"%1\" hat keine gültige Suchadresse. Bitte prüfen "
                             "Sie sie unter Datei → Einstellungen → Web-Suche.")
                  .arg(added));
}

// Each other companion library called for real from its menu item, its window closed as the
// user closes it; afterwards the main window and buttons in other fonts are drawn again. (That
// each library stays loaded after the call is checked below.)
TEST_F(WebSearchWindowTest, TheWindowIsDrawnAfterEachRealLibraryCall)
{
    createModule();
    addWine(QStringLiteral("Rioja"));
    show();
    realLibraries();
    DBPath = folder;
    const struct {
        const char *item;
        const char *file;
    } calls[] = {{"m_Datei_Druckassistent", dv::companion::ExportLibrary},
                 {"m_ExcelEx97", dv::companion::ExportLibrary},
                 {"m_PalmEx", dv::companion::PalmLibrary},
                 {"m_Fkt_Weinkunde", dv::companion::AbcLibrary}};
    // Each entry calls one library through its menu item, with the window it opens closed by
    // Escape.
    for (const auto &c : calls) {
        SCOPED_TRACE(c.item);
        const QString file = ProgDir + QLatin1String(c.file);
        // The export library serves two items. It is copied only once, because QFile::copy would
        // fail on the existing file.
        if (!QFileInfo::exists(file)) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(DV_PROGDIR) + QLatin1String(c.file), file));
        }
        // Every window the library opens is closed with Escape as soon as it is up.
        QStringList closed;
        // Polls every 20 ms for a visible modal window and presses Escape on it. The names of all
        // closed windows are recorded.
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&closed] {
            if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
                closed << w->objectName();
                QTest::keyClick(w, Qt::Key_Escape);
            }
        });
        closer.start();
        shell.prompter->messages.clear();
        QAction *a = item(c.item);
        a->setEnabled(true);
        a->trigger();
        // trigger() returns only after the library's modal windows are gone, and only then is the
        // timer stopped.
        closer.stop();
        EXPECT_FALSE(closed.isEmpty()) << "the library's window came up";
        EXPECT_TRUE(shell.prompter->messages.isEmpty())
            << shell.prompter->shownTexts().toStdString();
        EXPECT_TRUE(form->isVisible());
        QWidget other;
        auto *layout = new QVBoxLayout(&other);
        // Buttons in several font families are drawn after each call, along with the main window.
        for (const char *family : {"DejaVu Serif", "Arial", "Noto Sans Mono"}) {
            auto *button = new QToolButton(&other);
            button->setFont(QFont(QString::fromLatin1(family)));
            button->setText(QString::fromLatin1(c.item));
            layout->addWidget(button);
        }
        other.show();
        EXPECT_FALSE(other.grab().isNull());
        EXPECT_FALSE(form->grab().isNull());
    }
}

// Every companion library stays in memory once the program has called it, also after its
// handle is gone: what it left behind in Qt's caches points into it.
TEST(CompanionLibraries, StayLoadedAfterTheirHandleIsGone)
{
    // Loads each library, resolves the first of the four entry names that it exports, then lets
    // the handle go at the end of the block.
    for (const char *file : {dv::companion::SetupLibrary, dv::companion::ExportLibrary,
                             dv::companion::PalmLibrary, dv::companion::AbcLibrary}) {
        SCOPED_TRACE(file);
        const QString path = QStringLiteral(DV_PROGDIR) + QLatin1String(file);
        void *entry = nullptr;
        {
            dv::shell::LibraryLoad load = dv::shell::QtLibraryLoader().load(path);
            ASSERT_TRUE(load.library) << load.error.toStdString();
            for (const char *name :
                 {dv::companion::ShowKonfigDLLName, dv::companion::ShowExportDLLName,
                  dv::companion::ShowPalmExportDLGName, dv::companion::ShowAbcDLLName})
                if (!entry)
                    entry = load.library->resolve(name);
            ASSERT_NE(entry, nullptr);
        }
        Dl_info info{};
        // dladdr finds a file only for an address inside a loaded object. Getting the library's
        // own file name back shows that its code is still mapped after the handle is gone.
        ASSERT_NE(dladdr(entry, &info), 0) << "the library's code is gone";
        EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName(),
                  QLatin1String(file));
    }
}

// --- Backup and import -----------------------------------------------------------------------

TEST_F(MainCommandsTest, BackupFromTheFileMenuGoesToTheBackupFolderAndKeepsTheQueryFilter)
{
    createModule();
    addWine(QStringLiteral("Amarone"));
    show();
    const QString backups = folder + QStringLiteral("Sicherung/");
    ASSERT_TRUE(QDir().mkpath(backups));
    setup->PathBackup = backups;
    damo->Query1.setFilter(QStringLiteral("[W_Name]='Amarone'"));
    damo->Query1.setFiltered(true);

    QString shownTarget;
    dv::test::AnswerModalWhenShown<TBackup_Dlg>(form.get(), [&](TBackup_Dlg &dlg) {
        shownTarget = dlg.findChild<QLabel *>(QStringLiteral("PanelTarget"))->text();
        dlg.findChild<QPushButton *>(QStringLiteral("SBOk"))->click();
    });
    item("m_Datei_Datensicherung")->trigger();

    // Paths are compared cleaned, so a trailing slash on either side does not matter.
    EXPECT_EQ(QDir::cleanPath(shownTarget), QDir::cleanPath(backups));
    ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Datensicherung erfolgreich beendet..."));
    EXPECT_EQ(QDir(backups).entryList({QStringLiteral("*.zip")}, QDir::Files).size(), 1);
    EXPECT_EQ(damo->Query1.filter(), QStringLiteral("[W_Name]='Amarone'"));
    EXPECT_TRUE(damo->Query1.isFiltered());
}

// Cancelling the import wizard leaves the tree as it was and the wine controls enabled again. A
// full import disables the controls while the wizard runs, then rebuilds the tree with the new
// wines.
TEST_F(MainCommandsTest, ImportFromTheFileMenuRebuildsTheTreeAndACancelLeavesItAsItWas)
{
    createModule();
    addWine(QStringLiteral("Amarone"));
    show();
    auto treeNames = [this] {
        QStringList names;
        for (QTreeWidgetItemIterator it(form->Controls().TreeViewWeine); *it; ++it)
            names << (*it)->text(0);
        return names;
    };
    const QStringList before = treeNames();

    // Cancel on the first step: nothing imported, the wine controls work again.
    bool cancelled = false;
    dv::test::AnswerModalWhenShown<TImport_DLG>(form.get(), [&](TImport_DLG &dlg) {
        dlg.findChild<QPushButton *>(QStringLiteral("SBCancel"))->click();
        cancelled = true;
    });
    item("m_Datei_Importieren")->trigger();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(damo->TWein.controlsDisabled());
    EXPECT_EQ(treeNames(), before);

    // A whole import through the three steps: the tree shows the imported wines.
    const QString file = QStringLiteral(DV_SOURCE_DIR "/tests/exchange/fixtures/import_wines.xls");
    bool disabledDuringWizard = false;
    dv::test::AnswerModalWhenShown<TImport_DLG>(form.get(), [&](TImport_DLG &dlg) {
        disabledDuringWizard = damo->TWein.controlsDisabled();
        // The path is given in double quotes, as a file dialog might put it, and the wizard must
        // still read it.
        dlg.findChild<QLineEdit *>(QStringLiteral("edReadDlg"))
            ->setText(QLatin1Char('"') + file + QLatin1Char('"'));
        auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("SBOK"));
        ok->click();                              // read and check the file
        // Queued before the import click, so that the report of the file's one invalid row is
        // answered with OK.
        shell.prompter->answers << MsgResult::Ok; // the one invalid row is reported
        ok->click();                              // import
        ok->click();                              // close the report
    });
    item("m_Datei_Importieren")->trigger();
    EXPECT_TRUE(disabledDuringWizard);
    EXPECT_FALSE(damo->TWein.controlsDisabled());
    const QStringList after = treeNames();
    EXPECT_GT(after.size(), before.size()) << after.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(after.contains(QStringLiteral("Amarone")));
    EXPECT_TRUE(after.contains(QStringLiteral("Chablis")));
}

// Importing into an empty cellar must turn on the record page, the sort and statistics menus, the
// search button and the view box, all off before.
TEST_F(MainCommandsTest, ImportIntoAnEmptyCellarOpensTheRecordPagesAndCommands)
{
    // A new user's first step: an empty cellar, filled from a sheet.
    createModule();
    show();
    const auto recordControls = [this] {
        QList<bool> states{form->Controls().PageControl->tabBar()->isTabEnabled(0),
                           form->findChild<QMenu *>(QStringLiteral("M_Sortieren"))->isEnabled(),
                           form->findChild<QMenu *>(QStringLiteral("M_Statistik"))->isEnabled(),
                           enabled("bd_suchen"), enabled("CBAnsicht")};
        return states;
    };
    // With no records, all five controls start disabled.
    ASSERT_EQ(recordControls(), (QList<bool>{false, false, false, false, false}));

    const QString file = QStringLiteral(DV_SOURCE_DIR "/tests/exchange/fixtures/import_update.xls");
    dv::test::AnswerModalWhenShown<TImport_DLG>(form.get(), [&](TImport_DLG &dlg) {
        auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("edReadDlg"));
        edit->selectAll();
        QTest::keyClicks(edit, file);
        auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("SBOK"));
        QTest::mouseClick(ok, Qt::LeftButton); // read and check the file
        QTest::mouseClick(ok, Qt::LeftButton); // import
        QTest::mouseClick(ok, Qt::LeftButton); // close the report
    });
    item("m_Datei_Importieren")->trigger();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
    // The update sheet brings four wines into the empty table, and no message is shown.
    EXPECT_EQ(damo->TWein.recordCount(), 4);
    EXPECT_EQ(recordControls(), (QList<bool>{true, true, true, true, true}));
}

// --- Maintenance -----------------------------------------------------------------------------

TEST_F(MainCommandsTest, ReferencesItemShowsOnlyAtTheNextOpeningAndAsksBeforeDeleting)
{
    createModule();
    addWine(QStringLiteral("Amarone"));
    show();
    QAction *references = item("m_Datei_Referenzen");
    references->setProperty("ShowOnce", true);
    openAndCloseMenu("M_Datei");
    EXPECT_TRUE(references->isVisible());
    openAndCloseMenu("M_Datei");
    EXPECT_FALSE(references->isVisible());

    // One entry without a tag code gives the command something to delete.
    damo->DbDV.execute(
        QStringLiteral("insert into WCuvora (V_TagCode, V_WeinID) values (null, 1)"));
    shell.prompter->answers << MsgResult::No;
    references->trigger();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Confirmation);
    dv::db::Query count(&damo->DbDV);
    count.setSql(QStringLiteral("select count(*) from WCuvora"));
    count.open();
    // After No the row is still there; after Yes the count drops to zero.
    EXPECT_EQ(count.fields().first()->asInteger(), 1) << "nothing deleted after No";
    count.close();
    shell.prompter->answers << MsgResult::Yes;
    references->trigger();
    count.open();
    EXPECT_EQ(count.fields().first()->asInteger(), 0);
}

// Builds the tables directly on a database object, with no window. It then checks what the orphan
// clean-up removes and what it keeps.
TEST_F(MainCommandsTest, OrphanCleanUpDeletesOnlyEntriesOfMissingWinesAndTagsWithoutCode)
{
    dv::db::Database db;
    db.setFolder(folder);
    db.setPassword(TablePassword());
    db.open();
    // Wine 1 exists and wine 7 does not. WKeller has one row for wine 1 and two for wine 7.
    // WCuvora has a coded row for wine 7 and an uncoded row for wine 1.
    for (const char *sql : {
             "insert into WWein (W_WeinID, W_Katalog, W_Name) values (1, 'Dorvane', 'Barolo')",
             "insert into WKeller (W_WeinID, K_BuchID, K_Anzahl) values (1, 1, 6)",
             "insert into WKeller (W_WeinID, K_BuchID, K_Anzahl) values (7, 2, 3)",
             "insert into WKeller (W_WeinID, K_BuchID, K_Anzahl) values (7, 3, -1)",
             "insert into WCuvora (V_TagCode, V_WeinID) values ('A1', 7)",
             "insert into WCuvora (V_TagCode, V_WeinID) values (null, 1)",
         })
        db.execute(QString::fromLatin1(sql));
    DeleteOrphans(db);
    db.close();

    // Judged by the sqlite3 shell, not by the engine that did the work.
    auto shellQuery = [this](const char *sql) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {folder + QStringLiteral("Dorvane.db"), QLatin1String(sql)});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // Only booking 1 of wine 1 is left, printed as "1:1": both cellar rows of the missing wine are
    // gone.
    EXPECT_EQ(shellQuery("select W_WeinID || ':' || K_BuchID from WKeller order by K_BuchID"),
              QStringLiteral("1:1"));
    // The uncoded row is gone even though its wine exists. The coded row stays even though its
    // wine is missing.
    EXPECT_EQ(shellQuery("select V_TagCode from WCuvora"), QStringLiteral("A1"));
}

// Both the reorganise and the reindex command ask once and report completion in the status bar.
// Afterwards the wine table is open again with its records and the new button is enabled.
TEST_F(MainCommandsTest, ReorganiseAndReindexReopenTheTablesAlsoAfterAFailure)
{
    createModule();
    addWine(QStringLiteral("Amarone"));
    addWine(QStringLiteral("Barolo"));
    show();
    for (bool pack : {true, false}) {
        SCOPED_TRACE(pack ? "pack" : "reindex");
        shell.prompter->messages.clear();
        shell.prompter->answers << MsgResult::Yes;
        chooseItem(pack ? "m_Datei_Reorganisieren" : "m_Datei_Indexdateien");
        EXPECT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
        EXPECT_EQ(form->StatusBar1->panelText(0),
                  pack ? QStringLiteral("Die Reorganisation der Datenbank ist beendet")
                       : QStringLiteral("Die Erstellung neuer Indexdateien ist beendet"));
        EXPECT_TRUE(damo->TWein.isActive());
        EXPECT_EQ(damo->TWein.recordCount(), 2);
        EXPECT_TRUE(enabled("bd_neu"));
    }

    // A step fails halfway (a table that is not there): the error is told, the window works
    // as before.
    damo->TableNames.insert(3, QStringLiteral("WFehlt"));
    shell.prompter->messages.clear();
    shell.prompter->answers << MsgResult::Yes;
    chooseItem("m_Datei_Reorganisieren");
    // The question and then an error message. Both tables are open again and the window still
    // works.
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_EQ(shell.prompter->messages[1].icon, dv::shell::MsgIcon::Error);
    EXPECT_TRUE(damo->TWein.isActive());
    EXPECT_TRUE(damo->TKeller.isActive());
    EXPECT_EQ(damo->TWein.recordCount(), 2);
    EXPECT_TRUE(enabled("bd_neu"));

    // No: nothing happens.
    shell.prompter->messages.clear();
    shell.prompter->answers << MsgResult::No;
    chooseItem("m_Datei_Indexdateien");
    // After No only the question is shown.
    EXPECT_EQ(shell.prompter->messages.size(), 1);
}

namespace
{
// Counts the VACUUM statements that any connection runs while it lives.
class VacuumCounter
{
public:
    // Starts from zero, traces the given connection, and registers an auto extension so that every
    // connection opened later is traced too.
    explicit VacuumCounter(sqlite3 *open)
    {
        s_count = 0;
        watch(open);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&onOpen));
    }
    // The extension is removed again, so later connections in the run are not traced.
    ~VacuumCounter() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&onOpen)); }
    int count() const { return s_count; }

private:
    static void watch(sqlite3 *db)
    {
        // Called as each statement starts. For SQLITE_TRACE_STMT the last argument is the
        // statement's SQL text, which is trimmed and upper-cased before the prefix check.
        sqlite3_trace_v2(
            db, SQLITE_TRACE_STMT,
            [](unsigned, void *, void *, void *sql) {
                if (QByteArray(static_cast<const char *>(sql))
                        .trimmed()
                        .toUpper()
                        .startsWith("VACUUM"))
                    ++s_count;
                return 0;
            },
            nullptr);
    }
    // sqlite calls this for each new connection. Returning SQLITE_OK lets the open go on.
    static int onOpen(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        watch(db);
        return SQLITE_OK;
    }
    // Static, because the trace callback is a captureless lambda with no context pointer. Only one
    // counter can count at a time.
    static inline int s_count = 0;
};
} // namespace

// Thirty wines give the reorganisation real data to work on. Exactly one VACUUM runs for the whole
// file, and all thirty rows are still there afterwards.
TEST_F(MainCommandsTest, ReorganiseRewritesTheDatabaseFileOnce)
{
    createModule();
    for (int i = 0; i < 30; ++i)
        addWine(QStringLiteral("Wein %1").arg(i));
    show();
    VacuumCounter vacuums(damo->DbDV.handle());
    shell.prompter->answers << MsgResult::Yes;
    chooseItem("m_Datei_Reorganisieren");
    EXPECT_EQ(vacuums.count(), 1) << "the twelve tables live in one file";
    EXPECT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
    EXPECT_EQ(damo->TWein.recordCount(), 30);
}

// --- Duplicate -------------------------------------------------------------------------------

TEST_F(MainCommandsTest, DuplicateCopiesTheListedColumnsAndLeavesStockPricesAndDatesOut)
{
    createModule();
    // The wine record is filled through the dataset instead of addWine, so that every tested
    // column gets a value.
    damo->TWein.append();
    auto set = [this](const char *f, const QVariant &v) {
        damo->TWein.field(QString::fromLatin1(f))->setValue(v);
    };
    set("W_Name", QStringLiteral("Amarone"));
    set("W_Name2", QStringLiteral("Classico"));
    set("W_Alkohol", 15.5);
    set("W_Rebsorten", QStringLiteral("60%/ Rondinella 30%"));
    set("W_Bem_Notizen", QStringLiteral("lange Notiz"));
    set("W_URL", QStringLiteral("https://weingut.example"));
    set("W_Typ", 2);
    set("W_Jahrgang", 2015);
    set("W_Preis_Kauf", 42.5);
    // Saving the record asks a question; Yes is queued for it and the message is cleared
    // afterwards.
    shell.prompter->answers << MsgResult::Yes;
    damo->TWein.post();
    shell.prompter->messages.clear();
    show();

    chooseItem("m_Bearb_Duplizieren");
    ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
    auto value = [this](const char *f) {
        return damo->TWein.field(QString::fromLatin1(f))->value();
    };
    EXPECT_EQ(value("W_Name").toString(), QStringLiteral("Amarone"));
    EXPECT_EQ(value("W_Name2").toString(), QStringLiteral("Classico"));
    EXPECT_DOUBLE_EQ(value("W_Alkohol").toDouble(), 15.5);
    EXPECT_EQ(value("W_Rebsorten").toString(), QStringLiteral("60%/ Rondinella 30%"));
    EXPECT_EQ(value("W_Bem_Notizen").toString(), QStringLiteral("lange Notiz"));
    EXPECT_EQ(value("W_URL").toString(), QStringLiteral("https://weingut.example"));
    EXPECT_EQ(value("W_Typ").toInt(), 2);
    EXPECT_TRUE(damo->TWein.field(QStringLiteral("W_Jahrgang"))->isNull());
    EXPECT_TRUE(damo->TWein.field(QStringLiteral("W_Preis_Kauf"))->isNull());
    EXPECT_NE(value("W_Bestand").toInt(), 12);
    // Cancel drops the unsaved copy, so no second wine is written.
    damo->TWein.cancel();
}

// A wine with no type gives a copy whose type is empty or zero, while the name is still copied.
TEST_F(MainCommandsTest, DuplicateOfAWineWithoutTypeLeavesTheTypeUnset)
{
    createModule();
    addWine(QStringLiteral("Ohne Typ"));
    show();
    chooseItem("m_Bearb_Duplizieren");
    ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Name"))->asString(), QStringLiteral("Ohne Typ"));
    const QVariant type = damo->TWein.field(QStringLiteral("W_Typ"))->value();
    EXPECT_TRUE(type.isNull() || type.toInt() == 0);
    damo->TWein.cancel();
}

} // namespace
