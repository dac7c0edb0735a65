// The main window driven as the user drives it: inside the application's own event loop, with
// clicks on the toolbar, the menu bar and the libraries' buttons and with the function keys.
// What a direct call of a handler cannot show is looked at here: a library window that ends the
// whole program when it closes, a command that a menu left switched off.
#include "app/DVAbout.h"
#include "core/Mnemonic.h"
#include "data/TableDefs.h"
#include "platform/db/Query.h"
#include "platform/dbui/DBGrid.h"
#include "platform/shell/QtServices.h"
#include "platform/shell/QtTranslations.h"
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/InsertRow.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TypeText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>

namespace
{

// --- Library windows --------------------------------------------------------------------------

struct LibraryWindowCase {
    // Label given to SCOPED_TRACE, so a failure names the case it happened in.
    const char *what;
    // How the user calls the library: a toolbar button, or a menu and its item (a submenu
    // first when named).
    const char *button;
    // Object names of the menu-bar menu, the submenu and the item. They are only read when button
    // is null: a case with a button clicks it and returns before any menu is opened.
    const char *menu;
    const char *submenu;
    const char *item;
    // The captions clicked in the windows that come up, in turn; empty: Escape.
    QStringList answers;
};

// Each row opens one library window. The answers list holds one caption per window expected, in
// the order they come up. For example, the spreadsheet export's "OK, OK" answers the export dialog
// and then its report.
const LibraryWindowCase kLibraryWindows[] = {
    {"print assistant, Schließen", "bd_drucken", nullptr, nullptr, nullptr, {"Schließen"}},
    {"print assistant, Esc", "bd_drucken", nullptr, nullptr, nullptr, {""}},
    // The export's report of its work comes up after OK.
    {"spreadsheet export, OK", nullptr, "M_Datei", "m_Datei_Export", "m_ExcelEx97", {"OK", "OK"}},
    {"spreadsheet export, Abbrechen",
     nullptr,
     "M_Datei",
     "m_Datei_Export",
     "m_ExcelEx95",
     {"Abbrechen"}},
    {"lexicon, Esc", "bd_lexikon", nullptr, nullptr, nullptr, {""}},
    {"settings, OK", nullptr, "M_Datei", nullptr, "m_Datei_Einstellungen", {"OK"}},
    // Without the handheld's synchronisation software the export tells so first.
    {"handheld export, Abbrechen",
     nullptr,
     "M_Datei",
     "m_Datei_Export",
     "m_PalmEx",
     {"OK", "Abbrechen"}},
};

// The about box, from the help menu and from a double-click on the logo: its button shows the
// credits of the database at once, and the web address of the language.
TEST_F(MainEventLoopTest, TheAboutBoxShowsTheCreditsOfTheDatabase)
{
    // The data module must exist before its system table can be written below.
    createModule();
    // The four lines, including the empty second one, are stored as one text joined by line
    // breaks. The scroller's Lines() must give back the same four entries, so the empty line has
    // to survive as a line of its own.
    const QStringList credits = {QStringLiteral("Dorvane 2000"), QString(),
                                 QStringLiteral("Entwicklung und Pflege"),
                                 QStringLiteral("das Dorvane-Team")};
    {
        // A separate Table on the module's database writes the text straight into WSystem. The
        // block ends it before the module's own TSystem is refreshed.
        dv::db::Table system(&damo->DbDV);
        system.setTableName(QStringLiteral("WSystem"));
        system.open();
        // Edits the row the table stands on after open, then posts the new text into DV_About_Txt.
        system.edit();
        system.field(QStringLiteral("DV_About_Txt"))->setAsString(credits.join(QLatin1Char('\n')));
        system.post();
    }
    // Without the refresh, the module's TSystem would still hold the text it read before the post
    // through the other Table.
    damo->TSystem.refresh();
    show();
    // Clicks and keys only reach a window that is active. A timeout of qWaitForWindowActive fails
    // the test here, rather than later in a confusing way.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Passed to AnswerNextWindow as its first argument. It is declared outside the loop, so it
    // lives through both rounds.
    QObject answerers;
    // The same box opened two ways, one per round: the help menu's item and a double-click on the
    // logo.
    const struct {
        const char *way;
        std::function<void()> open;
    } ways[] = {
        {"menu", [&] { clickItem(openMenu("M_Hilfe"), "m_Hilfe_Info"); }},
        {"logo", [&] { QTest::mouseDClick(find("DVImage"), Qt::LeftButton); }},
    };
    // Each round opens, answers and closes the box before the next round starts.
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        // Reset each round, so a value left from the menu round cannot make the logo round pass.
        QStringList shown;
        QString website;
        // textInView reports whether the scroller paints anything. answered tells whether the
        // handler ran at all.
        bool textInView = false, answered = false;
        EXPECT_EQ(
            RunInEventLoop([&] {
                // Arranged before w.open() below, so the handler is already waiting when the box
                // comes up.
                AnswerNextWindow(
                    &answerers,
                    [&](QWidget &box) {
                        // The first picture is taken before the credits are shown.
                        dv::test::saveShot(box,
                                           QStringLiteral("about-") + QString::fromLatin1(w.way));
                        // The web address is read before the button is clicked, while the box
                        // still shows its first face.
                        website = box.findChild<QLabel *>(QStringLiteral("lbWWW"))->text();
                        // The button switches the box to the credits, which the scroller below is
                        // expected to hold at once.
                        QTest::mouseClick(box.findChild<QToolButton *>(QStringLiteral("ImageBtn")),
                                          Qt::LeftButton);
                        auto *scroller =
                            box.findChild<TScrollText *>(QStringLiteral("LMDScrollText1"));
                        // The text lines as the scroller holds them, compared with the four stored
                        // lines at the end.
                        shown = scroller->Lines();
                        // Converted to RGB32, so pixel() gives plain colour values that compare
                        // directly.
                        const QImage shot =
                            scroller->grab().toImage().convertToFormat(QImage::Format_RGB32);
                        // Stops at the first pixel that differs from the top-left one. A scroller
                        // painted in one flat colour leaves textInView false.
                        for (int y = 0; y < shot.height() && !textInView; ++y)
                            for (int x = 0; x < shot.width() && !textInView; ++x)
                                textInView = shot.pixel(x, y) != shot.pixel(0, 0);
                        dv::test::saveShot(box, QStringLiteral("about-credits-") +
                                                    QString::fromLatin1(w.way));
                        // Escape closes the box, so the body run in the event loop can end.
                        QTest::keyClick(&box, Qt::Key_Escape);
                    },
                    &answered);
                w.open();
            }),
            BodyDone);
        // answered goes through AnswerNextWindow. False here means the box never came up, so the
        // checks below would test empty values.
        EXPECT_TRUE(answered);
        EXPECT_EQ(shown, credits);
        EXPECT_TRUE(textInView);
        // The address label must show the current language's website.
        EXPECT_EQ(website, Language->Website);
    }
}

// Every library window of kLibraryWindows is opened and closed, and the form must stay visible
// after each.
TEST_F(MainEventLoopTest, ClosingALibraryWindowLeavesTheProgramRunning)
{
    createModule();
    addWine(QStringLiteral("Barolo"));
    // The real libraries of the build's program folder, over the test's database.
    useProgramFolder(QStringLiteral(DV_PROGDIR));
    // The database path is pointed at the test's folder, so the libraries work on the test's data.
    DBPath = folder;
    // The settings dialog's OK looks for the database where the settings say it is.
    setup->PathDBData = folder;
    // The settings are saved first. Without them, the settings dialog's OK would look for the
    // database somewhere else.
    ASSERT_TRUE(setup->SaveToRegistry());
    // The form is shown once, and all the cases run on it in turn.
    show();
    // Cases run one after another on the same form. A window left open by one case would be met by
    // the next.
    for (const LibraryWindowCase &c : kLibraryWindows) {
        // The case's label, so a failure names the library window it happened in.
        SCOPED_TRACE(c.what);
        // Reset for each case, so one library's answered window cannot count for the next.
        bool answered = false;
        // Kept and checked after the loop. A result other than BodyDone means the loop ended
        // before the body did.
        const int result = RunInEventLoop([&] {
            // Arranged before the click that opens the window. The path is handed to AnswerInTurn
            // for the export's file name in the test folder.
            AnswerInTurn(answerers.get(), c.answers, &answered,
                         folder + QStringLiteral("Weine.xls"));
            // A button case ends here, so the menu fields of that case are never read.
            if (c.button) {
                click(c.button);
                return;
            }
            // openMenu opens the case's menu-bar menu by its object name.
            QMenu *menu = openMenu(c.menu);
            if (c.submenu) {
                // The submenu's item highlighted, and opened with the arrow key.
                QMenu *sub = form->findChild<QMenu *>(QString::fromLatin1(c.submenu));
                // The submenu's entry is highlighted and opened with the Right arrow, as a
                // keyboard user would do it.
                menu->setActiveAction(sub->menuAction());
                QTest::keyClick(menu, Qt::Key_Right);
                // An ASSERT in a lambda only returns from the lambda. A submenu that did not open
                // ends the body here without clicking.
                ASSERT_TRUE(sub->isVisible());
                // From here on the item is looked for in the submenu.
                menu = sub;
            }
            // Clicks the case's item in the menu, or in the submenu when the case names one.
            clickItem(menu, c.item);
        });
        // A false answered means no library window came up, so the case tested nothing.
        EXPECT_TRUE(answered) << "the library's window came up";
        // BodyDone shows that closing the library's window did not end the program's event loop.
        EXPECT_EQ(result, BodyDone) << "the program ended when the library's window closed";
        // The main window must still be shown after the library's window closed.
        EXPECT_TRUE(form->isVisible());
    }
}

// A remark typed into the memo must survive the lexicon window opened with F11.
TEST_F(MainEventLoopTest, ARemarkTypedBeforeTheLexiconIsStillThereAfterIt)
{
    createModule();
    addWine(QStringLiteral("Barolo"));
    show();
    // The lexicon is a library of the program folder, so the real folder is used.
    useProgramFolder(QStringLiteral(DV_PROGDIR));
    // The database path is set to the test folder, as in the library-window test above.
    DBPath = folder;
    // The remark memo, looked up by its object name.
    auto *remark = form->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo5"));
    bool answered = false;
    const int result = RunInEventLoop([&] {
        // Focus first, so the typed keys go into the memo.
        remark->setFocus();
        // Typing the remark starts an edit of the wine, which is still open when F11 is pressed.
        dv::test::typeText(remark, QStringLiteral("kühl lagern"));
        // One empty answer, which per the case table means Escape, closes the lexicon.
        AnswerInTurn(answerers.get(), {QString()}, &answered);
        // F11 is sent to the form, not to the memo.
        QTest::keyClick(form.get(), Qt::Key_F11);
    });
    // A false answered means the lexicon never came up.
    EXPECT_TRUE(answered);
    // The body must run to its end for the checks below to mean anything.
    ASSERT_EQ(result, BodyDone);
    // The text must still be in the memo after the lexicon.
    EXPECT_EQ(remark->toPlainText(), QStringLiteral("kühl lagern"));
    // The edit must still be open, not saved or dropped.
    EXPECT_TRUE(damo->TWein.isEditing()) << "the remark is still waiting to be saved";
    // No save question and no error may have been shown along the way.
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
}

// --- Commands after a menu was opened -----------------------------------------------------------

TEST_F(MainEventLoopTest, SaveWorksAfterTheRecordMenuWasOpenedWhileNothingWasEdited)
{
    // The module is created first, so the wine can be added and read back by its id.
    createModule();
    // One wine, edited in both rounds.
    addWine(QStringLiteral("Barolo"));
    // The form is shown once for both rounds.
    show();
    // The wine's id, used to read its stored name straight from the database.
    const qint64 id = damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
    // The name field, looked up by its object name.
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("DBName"));
    // Both rounds edit the same wine, so the second round builds on the first. For example,
    // "Barolo" becomes "Barolo DOCG", then "Barolo DOCG Riserva".
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "F10" : "Speichern");
        // A different suffix per round, so each round's save shows as its own change.
        const QString typed = byKey ? QStringLiteral(" Riserva") : QStringLiteral(" DOCG");
        // Taken anew each round, after the previous round's save.
        const QString before = storedName(id);
        ASSERT_EQ(RunInEventLoop([&] {
                      // The record menu is opened and closed while nothing is edited. The save
                      // after it must still work.
                      closeMenu(openMenu("M_Datensatz"));
                      name->setFocus();
                      // The cursor moves to the end without selecting anything, so the typed
                      // suffix is added rather than replacing the name.
                      name->end(false);
                      dv::test::typeText(name, typed);
                      // Typing must have started an edit. Otherwise there is nothing to save.
                      ASSERT_TRUE(damo->TWein.isEditing());
                      shell.prompter->answers << MsgResult::Yes; // 90009: save the changes
                      // The second round saves with F10; the first clicks the toolbar button.
                      if (byKey)
                          QTest::keyClick(form.get(), Qt::Key_F10);
                      else
                          click("bd_speichern");
                  }),
                  BodyDone);
        // The database must hold the name with this round's suffix.
        EXPECT_EQ(storedName(id), before + typed);
        // The save must end the edit.
        EXPECT_FALSE(damo->TWein.isEditing());
    }
}

TEST_F(MainEventLoopTest, RecordCommandsWorkAfterTheirMenusWereOpenedDuringAnEdit)
{
    // The module is created before the wines are added.
    createModule();
    addWine(QStringLiteral("Barolo"));
    // A second wine, so the table has more than one record.
    addWine(QStringLiteral("Amarone"));
    // The form is shown before the commands are run.
    show();
    // The print assistant is the stand-in library that records its call.
    const QString programFolder = folder + QStringLiteral("prog/");
    // The folder is made first, since the copy below does not create it.
    ASSERT_TRUE(QDir().mkpath(programFolder));
    // The library is given the print assistant's file name, so clicking the print button loads it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DV_STUB_WITH_ENTRIES),
                            programFolder + QStringLiteral("libDVExport.so")));
    // The log file the copied library writes to when it is called.
    const QString log = folder + QStringLiteral("stub.log");
    // Set before the program folder is used. The library writes its record to this path.
    qputenv("DV_STUB_LOG", log.toLocal8Bit());
    // The folder holding the copied library becomes the program folder.
    useProgramFolder(programFolder);
    // The name field, typed into to start an edit.
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("DBName"));

    // While a wine is edited, New, Search, Delete and Print are off; each menu opened then
    // shows them off. Saved, they are on again, and so are their buttons and keys.
    auto editAndLookAtTheMenus = [&] {
        // Focus on the name, so the typed "x" starts an edit of the wine.
        name->setFocus();
        dv::test::typeText(name, QStringLiteral("x"));
        // An edit must be open before the menus are looked at.
        ASSERT_TRUE(damo->TWein.isEditing());
        // The record menu is opened during the edit, and "Neu" must be off in it.
        QMenu *record = openMenu("M_Datensatz");
        // "Neu" is the record menu's item, looked up by object name.
        EXPECT_FALSE(form->findChild<QAction *>(QStringLiteral("m_Data_neu"))->isEnabled());
        // The record menu is closed before the file menu is opened.
        closeMenu(record);
        // The file menu is opened and closed during the edit as well.
        closeMenu(openMenu("M_Datei"));
        // Yes answers the save question that F10 brings up, so the edit ends saved.
        shell.prompter->answers << MsgResult::Yes;
        // F10 is sent to the form.
        QTest::keyClick(form.get(), Qt::Key_F10);
        // The save must end the edit. Otherwise the case's command would run during an edit.
        ASSERT_FALSE(damo->TWein.isEditing());
    };

    // command runs inside the event loop, after the edit and the save. check runs after the loop
    // has ended.
    struct CommandCase {
        const char *what;
        std::function<void()> command;
        std::function<void()> check;
    };
    // Declared outside the table, since the Suchen case's lambda captures it by reference.
    bool searchShown = false;
    // Each case runs after the same edit, the same menus and the same save.
    const CommandCase cases[] = {
        {"Neu", [&] { click("bd_neu"); },
         [&] { EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert); }},
        {"F2", [&] { QTest::keyClick(form.get(), Qt::Key_F2); },
         [&] { EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert); }},
        {"Suchen",
         [&] {
             // One empty answer closes the search window with Escape. searchShown tells that it
             // came up.
             AnswerInTurn(answerers.get(), {QString()}, &searchShown);
             // The toolbar's search button.
             click("bd_suchen");
         },
         [&] { EXPECT_TRUE(searchShown); }},
        {"Löschen",
         [&] {
             // No answers the delete question, so the wine stays. The check only looks at the
             // question's text.
             shell.prompter->answers << MsgResult::No;
             // The toolbar's delete button.
             click("bd_loeschen");
         },
         [&] {
             // Messages are cleared before the command, so the last one is the delete question.
             ASSERT_FALSE(shell.prompter->messages.isEmpty());
             // Compared by its start only.
             EXPECT_TRUE(shell.prompter->messages.last().text.startsWith(
                 QStringLiteral("Wollen Sie den Datensatz")));
         }},
        {"F8",
         [&] {
             // F8 reaches the same delete question by key, and No keeps the wine again.
             shell.prompter->answers << MsgResult::No;
             // F8 is sent to the form.
             QTest::keyClick(form.get(), Qt::Key_F8);
         },
         [&] {
             // As for Löschen: the last message must be the delete question.
             ASSERT_FALSE(shell.prompter->messages.isEmpty());
             EXPECT_TRUE(shell.prompter->messages.last().text.startsWith(
                 QStringLiteral("Wollen Sie den Datensatz")));
         }},
        {"Drucken", [&] { click("bd_drucken"); },
         [&] {
             // The log only exists if the library was called, since it is removed before each
             // case.
             QFile f(log);
             ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the print assistant was not called";
             // The call's record must contain ShowExportDLL.
             EXPECT_TRUE(f.readAll().contains("ShowExportDLL"));
         }},
    };
    // The cases run in turn on the same form and wines.
    for (const CommandCase &c : cases) {
        // The case's label, so a failure names the command.
        SCOPED_TRACE(c.what);
        // Removed before each case, so a call from an earlier case cannot satisfy the print check.
        QFile::remove(log);
        // Cleared before the body runs, so messages from the previous case are gone.
        shell.prompter->messages.clear();
        ASSERT_EQ(RunInEventLoop([&] {
                      // The edit, both menus and the save come before every command.
                      editAndLookAtTheMenus();
                      // Cleared again after the save question, so check only sees what the command
                      // itself showed.
                      shell.prompter->messages.clear();
                      // The command under test, run after its menus were opened during the edit.
                      c.command();
                  }),
                  BodyDone);
        // Runs after the loop has ended, on what the command left behind.
        c.check();
        // Back to browsing for the next case: a new wine is dropped again.
        if (damo->TWein.isEditing())
            QTest::keyClick(form.get(), Qt::Key_Escape);
        // The next case must start from browsing, with no edit open.
        ASSERT_FALSE(damo->TWein.isEditing());
    }
    // The log variable is removed again for the tests that follow.
    qunsetenv("DV_STUB_LOG");
}

// A new wine saved without a name is refused and still being entered: "Speichern", its menu item
// and F10 stay on, and F10 saves it once it has a name.
TEST_F(MainEventLoopTest, ARefusedSaveKeepsSaveOnUntilTheWineIsStored)
{
    // The module is created before the wine is added.
    createModule();
    // An existing wine, beside which the new one is entered.
    addWine(QStringLiteral("Barolo"));
    // The form is shown before the keys are sent.
    show();
    // The name field, filled in after the refusals.
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("DBName"));
    // The record menu's save item, checked while its menu is open.
    auto *save = form->findChild<QAction *>(QStringLiteral("m_Data_speichern"));
    // The save question F10 asks.
    const QString question = QStringLiteral("Wollen Sie die Änderung jetzt speichern?");
    // The refusal that follows a Yes while the name is empty.
    const QString refused = QStringLiteral("Das Feld \"Name\" muss einen Wert haben.");
    // The whole sequence runs in one pass of the event loop.
    ASSERT_EQ(RunInEventLoop([&] {
                  // F2 starts a new wine.
                  QTest::keyClick(form.get(), Qt::Key_F2);
                  // A new wine must be in Insert state.
                  ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
                  // Two rounds show that the refusal leaves everything as it was, so it can happen
                  // again.
                  for (int round = 0; round < 2; ++round) {
                      SCOPED_TRACE(round);
                      // Cleared each round, so the check only sees this round's texts.
                      shell.prompter->messages.clear();
                      // Yes to the question. The save is then refused for the empty name.
                      shell.prompter->answers << MsgResult::Yes;
                      // F10 is sent to the form.
                      QTest::keyClick(form.get(), Qt::Key_F10);
                      // shownTexts joins the texts with "\n---\n": first the question, then the
                      // refusal.
                      EXPECT_EQ(shell.prompter->shownTexts(),
                                question + QStringLiteral("\n---\n") + refused);
                      // The new wine is still in Insert state after the refusal.
                      EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
                      // The save button stays on after the refusal.
                      EXPECT_TRUE(find<QToolButton>("bd_speichern")->isEnabled());
                      // The menu item is checked while its menu is open.
                      QMenu *record = openMenu("M_Datensatz");
                      // The save item of the record menu stays on as well.
                      EXPECT_TRUE(save->isEnabled());
                      // The menu is closed before the next round.
                      closeMenu(record);
                  }
                  // Focus on the name, so the typed name goes there.
                  name->setFocus();
                  // With a name, the next save can succeed.
                  dv::test::typeText(name, QStringLiteral("Amarone"));
                  // Cleared, so the check after the loop only sees the last save's texts.
                  shell.prompter->messages.clear();
                  // Yes to the save question.
                  shell.prompter->answers << MsgResult::Yes;
                  // This F10 must store the wine.
                  QTest::keyClick(form.get(), Qt::Key_F10);
              }),
              BodyDone);
    // This time only the question is shown, with no refusal after it.
    EXPECT_EQ(shell.prompter->shownTexts(), question);
    // The save ends Insert, and the wine is browsed.
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
    // While browsing, the save button is off again.
    EXPECT_FALSE(find<QToolButton>("bd_speichern")->isEnabled());
    // The database is read directly, not through the module's table.
    dv::db::Query q(&damo->DbDV);
    q.setSql(QStringLiteral("select count(*) from WWein where W_Name = 'Amarone'"));
    q.open();
    // Exactly one row named Amarone shows the wine was stored once, not once per F10.
    EXPECT_EQ(q.fields().front()->asInteger(), 1);
}

// --- Bottle sizes -------------------------------------------------------------------------------

TEST_F(MainEventLoopTest, TheBottleSizeListOffersTheSizesOfTheSystemTexts)
{
    // The module is created before the wine is added.
    createModule();
    // One wine, whose bottle size is changed.
    addWine(QStringLiteral("Barolo"));
    // The form is shown before the tab is clicked.
    show();
    // The bottle-size box, looked up by its object name.
    auto *sizes = form->findChild<QComboBox *>(QStringLiteral("DBFlasche"));
    // The wine's id, used to read the stored size afterwards.
    const qint64 id = damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
    ASSERT_EQ(RunInEventLoop([&] {
                  // The second tab is clicked, since the size box sits on that page.
                  QTabBar *tabs = form->Controls().PageControl->tabBar();
                  // The click goes to the centre of the tab with index 1.
                  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                  // The click must have opened the TSLager page.
                  ASSERT_EQ(form->Controls().PageControl->activePage()->objectName(), "TSLager");
                  // Focus on the box, so Home goes to it.
                  sizes->setFocus();
                  // Home picks the list's first size, which changes the wine's value.
                  QTest::keyClick(sizes, Qt::Key_Home);
                  // Yes to the save question, then F10 saves the wine.
                  shell.prompter->answers << MsgResult::Yes;
                  // F10 is sent to the form.
                  QTest::keyClick(form.get(), Qt::Key_F10);
              }),
              BodyDone);
    // The box's entries, in the order it offers them.
    QStringList items;
    for (int i = 0; i < sizes->count(); ++i)
        items << sizes->itemText(i);
    // The entries must be the module's BottleTypes, in the same order.
    EXPECT_EQ(items, damo->BottleTypes);
    // Checked before items.first() is used below.
    ASSERT_FALSE(items.isEmpty());
    // The database is read directly.
    dv::db::Query q(&damo->DbDV);
    // The stored size of the wine, read by its id.
    q.setSql(QStringLiteral("select W_Flasche from WWein where W_WeinID = :id"));
    // The wine's id as the query's parameter.
    q.setParam(QStringLiteral("id"), id);
    // The query is opened to read the size.
    q.open();
    // The stored size must be the first entry, the one chosen with Home.
    EXPECT_EQ(q.fields().front()->asString(), items.first()) << "the size chosen is stored";
}

// --- Statistics -------------------------------------------------------------------------------

TEST_F(MainEventLoopTest, TheWineTypePieCountsTheWinesWithoutAType)
{
    // The module is created before the wines are added.
    createModule();
    addWine(QStringLiteral("Barolo"));
    // A second wine, left without a type.
    addWine(QStringLiteral("Hauswein"));
    // Only Barolo gets type 1, so the pie must show one wine with a type and one without.
    damo->DbDV.execute(QStringLiteral("update WWein set W_Typ = 1 where W_Name = 'Barolo'"));
    // Refreshed, so the module's table reads the type written by SQL.
    damo->TWein.refresh();
    // The form is shown before the menu is opened.
    show();
    // The statistics menu's wine-type item draws the pie.
    ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Statistik"), "m_Stat_Weintyp"); }),
              BodyDone);
    // The chart view, looked up by its object name.
    auto *view = form->findChild<QChartView *>(QStringLiteral("Chart1"));
    // The title counts both wines, the one without a type included.
    EXPECT_EQ(view->chart()->title(),
              QStringLiteral("Verteilung von 2 EINZELNER Weine im Bestand"));
    // Slice labels of every pie series in the chart, in their order.
    QStringList labels;
    for (QAbstractSeries *series : view->chart()->series())
        if (auto *pie = qobject_cast<QPieSeries *>(series))
            for (QPieSlice *slice : pie->slices())
                labels << slice->label();
    // The typeless wine forms its own "- ohne -" slice, before the slice of type 1.
    EXPECT_EQ(labels, QStringList({QStringLiteral("- ohne - 1"), QStringLiteral("Rotwein 1")}));
}

// --- Errors in German ----------------------------------------------------------------------------

TEST_F(MainEventLoopTest, ErrorsNameTheFieldByItsCaption)
{
    // The module is created before the wine is added.
    createModule();
    // The wine whose fields get the invalid values.
    addWine(QStringLiteral("Barolo"));
    // The form is shown before the tabs are clicked.
    show();
    // Tab index of the page holding the edit, the edit's object name, the typed text and the
    // message expected for it.
    struct FieldCase {
        int tab;
        const char *edit;
        const char *typed;
        const char *shown;
    };
    // Each typed value is no number, so each message names the field by its caption, not by its
    // column.
    const FieldCase cases[] = {
        {1, "DBPreis_Zeit", "abc", "\"abc\" ist kein gültiger Wert für das Feld \"Zeitwert\"."},
        {1, "DBBestand_Min", "viele",
         "\"viele\" ist kein gültiger Wert für das Feld \"Mindestbestand\"."},
        {2, "DBPunkte_100", "gut",
         "\"gut\" ist kein gültiger Wert für das Feld \"Punkte von 100\"."},
        {2, "DBAlkohol", "stark", "\"stark\" ist kein gültiger Wert für das Feld \"Alkohol %\"."},
    };
    // The field is left as the user leaves it: the focus moves on in the active window.
    form->activateWindow();
    // An ASSERT here stops the test if the window does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // The page control's tab bar, clicked to reach each field's page.
    QTabBar *tabs = form->Controls().PageControl->tabBar();
    // Each case types into one field, with its own page and message.
    for (const FieldCase &c : cases) {
        // The edit's name, so a failure names the field.
        SCOPED_TRACE(c.edit);
        // Cleared, so the check only sees this case's message.
        shell.prompter->messages.clear();
        ASSERT_EQ(RunInEventLoop([&] {
                      // The field's page is opened first, so the edit can take the focus.
                      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.tab).center());
                      // The edit, looked up by the case's object name.
                      auto *edit = form->findChild<QLineEdit *>(QString::fromLatin1(c.edit));
                      // Focus on the edit, so the typed text goes there.
                      edit->setFocus();
                      // Selected, so the typed text replaces the stored value.
                      edit->selectAll();
                      // Delivered as the program's application object delivers events.
                      DeliverShowingErrors([&] {
                          // The invalid text, typed into the edit.
                          dv::test::typeText(edit, QString::fromUtf8(c.typed));
                          // Tab leaves the field, which is when the typed value is checked.
                          QTest::keyClick(edit, Qt::Key_Tab);
                          // The lambda returns true after its keys.
                          return true;
                      });
                  }),
                  BodyDone);
        // At least one message must have been shown.
        ASSERT_FALSE(shell.prompter->messages.isEmpty());
        // The first message is the one the invalid value brings up.
        EXPECT_EQ(shell.prompter->messages.first().text, QString::fromUtf8(c.shown));
        // Escape drops the wine's edit, so the next case starts from its stored values.
        QTest::keyClick(form.get(), Qt::Key_Escape);
    }

    // A wine saved without a name.
    shell.prompter->messages.clear();
    // The wine, saved with an empty name.
    ASSERT_EQ(RunInEventLoop([&] {
                  // Tab 0 holds the name field.
                  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
                  // The name field, looked up by its object name.
                  auto *name = form->findChild<QLineEdit *>(QStringLiteral("DBName"));
                  // Focus on the name, so Delete goes to it.
                  name->setFocus();
                  // Selected, so Delete empties the whole name.
                  name->selectAll();
                  DeliverShowingErrors([&] {
                      // Delete clears the selected name.
                      QTest::keyClick(name, Qt::Key_Delete);
                      // Yes to the save question. The refusal comes after it, so it is the last
                      // message.
                      shell.prompter->answers << MsgResult::Yes;
                      // F10 is sent to the form.
                      QTest::keyClick(form.get(), Qt::Key_F10);
                      // The lambda returns true after its keys.
                      return true;
                  });
              }),
              BodyDone);
    // At least one message must have been shown.
    ASSERT_FALSE(shell.prompter->messages.isEmpty());
    // The last message is the refusal, not the save question before it.
    EXPECT_EQ(shell.prompter->messages.last().text,
              QStringLiteral("Das Feld \"Name\" muss einen Wert haben."));
}

// Declared here and defined below; the OK window's texts are read with it.
QStringList TextsOf(QWidget &window);

// A value the field refuses is told, and the user's next keys still go to that field: its text
// is selected, ready to be typed over.
TEST_F(MainEventLoopTest, ARefusedValueKeepsTheFocusInItsFieldWithTheTextSelected)
{
    // The module is created before the wine is added.
    createModule();
    // The wine whose fields get the refused values.
    addWine(QStringLiteral("Barolo"));
    // The form is shown before it is activated.
    show();
    // Focus only moves on in the active window, so the form must be active.
    form->activateWindow();
    // An ASSERT here stops the test if the window does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // For each field: the page's tab, the control's name, the column, a refused text, an accepted
    // text and the number stored for the accepted one.
    struct FieldCase {
        int tab;
        const char *control;
        const char *field;
        const char *refused;
        const char *typedNext;
        double stored;
    };
    // Each refused text is either no number or out of range, such as 1700 as a vintage. Each
    // accepted one, such as "2015", is stored as 2015.
    const FieldCase cases[] = {
        {0, "DBJahrgang", "W_Jahrgang", "1700", "2015", 2015},
        {1, "DBPreis_Kauf", "W_Preis_Kauf", "abc", "12", 12},
        {1, "DBPreis_Zeit", "W_Preis_Zeit", "abc", "20", 20},
        {1, "DBBestand_Min", "W_Bestand_Min", "150", "12", 12},
        {1, "DBTrinkVon", "W_TrinkVon", "1800", "2020", 2020},
        {1, "DBDekant", "W_DekantZeit", "1000", "30", 30},
        {2, "DBPunkte_100", "W_Punkte_100", "150", "92", 92},
        {2, "DBAlkohol", "W_Alkohol", "stark", "13", 13},
        {2, "DBOechsle", "W_Oechsle", "süß", "85", 85},
    };
    // The page control's tab bar, clicked to reach each control's page.
    QTabBar *tabs = form->Controls().PageControl->tabBar();
    // Each case refuses one value in one control.
    for (const FieldCase &c : cases) {
        // The control's name, so a failure names it.
        SCOPED_TRACE(c.control);
        // Cleared, so the count below only sees this case's messages.
        shell.prompter->messages.clear();
        // Some controls are combo boxes with an edit line, others plain line edits. edit ends up
        // as the line the keys go to in either case.
        auto *control = form->findChild<QWidget *>(QString::fromLatin1(c.control));
        // A combo box is recognised by the cast.
        auto *combo = qobject_cast<QComboBox *>(control);
        // A combo box gives its line edit; a plain line edit is taken as it is.
        auto *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(control);
        // Neither kind of control would leave edit null, and the case stops here.
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(RunInEventLoop([&] {
                      // The control's page is opened first.
                      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(c.tab).center());
                      // Clicking the line gives it the focus.
                      QTest::mouseClick(edit, Qt::LeftButton);
                      // Ctrl+A selects the whole stored text, so the refused one replaces it.
                      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                      // The refused text, typed into the line.
                      dv::test::typeText(edit, QString::fromUtf8(c.refused));
                      // Tab leaves the field, which is when the value is checked and refused.
                      QTest::keyClick(edit, Qt::Key_Tab);
                  }),
                  BodyDone);
        // One message: the refusal is told once, not once per check that meets it.
        ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
        // The widget that holds the focus after the refusal.
        QWidget *focus = QApplication::focusWidget();
        // For a combo box the focus may sit on the box or on its line, and both count as the
        // field.
        EXPECT_TRUE(focus == control || focus == edit)
            << (focus ? focus->objectName().toStdString() : "none");
        // The refused text stays in the field.
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.refused));
        // The refused text is selected, so the next keys replace it.
        EXPECT_EQ(edit->selectedText(), QString::fromUtf8(c.refused));

        // The next keys, wherever the focus is: they replace the refused text.
        shell.prompter->messages.clear();
        // A second pass of the event loop, with the next keys.
        ASSERT_EQ(RunInEventLoop([&] {
                      // Typed into whatever holds the focus. Only if the focus stayed does the
                      // accepted text replace the refused one.
                      dv::test::typeText(QApplication::focusWidget(),
                                         QString::fromUtf8(c.typedNext));
                      // Tab leaves the field again, this time with the accepted text.
                      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                  }),
                  BodyDone);
        // The accepted value brings up no message.
        EXPECT_TRUE(shell.prompter->messages.isEmpty())
            << shell.prompter->shownTexts().toStdString();
        // The accepted value lets the focus leave the field.
        EXPECT_NE(QApplication::focusWidget(), edit) << "the accepted value lets the focus go on";
        // The field's number, compared with the case's stored value.
        EXPECT_EQ(damo->TWein.field(QString::fromLatin1(c.field))->asFloat(), c.stored);
        // Escape drops the wine's edit before the next field.
        QTest::keyClick(form.get(), Qt::Key_Escape);
    }

    // In the program the refusal is a window of its own: after its OK the focus is back in
    // the field as well.
    dv::shell::Services real = dv::shell::services();
    // The real prompter shows its own windows, so the refusal becomes a window of its own.
    real.prompter = std::make_shared<dv::shell::QtPrompter>();
    // The scope object keeps these services for the rest of the test.
    const dv::shell::ServicesScope scope(real);
    // The minimum-stock field, whose value 150 is refused.
    auto *minimum = form->findChild<QLineEdit *>(QStringLiteral("DBBestand_Min"));
    // The texts of the refusal window, filled by the handler.
    QString told;
    // Tells whether the handler ran.
    bool answered = false;
    ASSERT_EQ(RunInEventLoop([&] {
                  // Tab 1 holds the minimum-stock field.
                  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                  // Clicking the field gives it the focus.
                  QTest::mouseClick(minimum, Qt::LeftButton);
                  // Ctrl+A selects the stored text, so the typed one replaces it.
                  QTest::keyClick(minimum, Qt::Key_A, Qt::ControlModifier);
                  // A value the field refuses.
                  dv::test::typeText(minimum, QStringLiteral("150"));
                  // Arranged before the Tab that brings the window up.
                  AnswerNextWindow(
                      answerers.get(),
                      [&told](QWidget &box) {
                          // All visible texts of the window, joined with '|', so the check can
                          // search them for the caption.
                          told = TextsOf(box).join(QLatin1Char('|'));
                          // OK closes the refusal window.
                          Press(box, QStringLiteral("OK"));
                      },
                      &answered);
                  // Tab leaves the field, and the refusal window comes up.
                  QTest::keyClick(minimum, Qt::Key_Tab);
              }),
              BodyDone);
    // A false answered means no refusal window came up.
    ASSERT_TRUE(answered);
    // The window's texts must name the field by its caption.
    EXPECT_TRUE(told.contains(QStringLiteral("Mindestbestand"))) << told.toStdString();
    // The window system gives the window back its activity once the box is gone.
    form->activateWindow();
    // An ASSERT here stops the test if the window does not become active again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // After OK the focus is back in the field.
    EXPECT_EQ(QApplication::focusWidget(), minimum);
    // The refused text is selected again.
    EXPECT_EQ(minimum->selectedText(), QStringLiteral("150"));
    // Escape in the field drops the edit, as the next line checks.
    QTest::keyClick(minimum, Qt::Key_Escape);
    // No edit is open any more.
    EXPECT_FALSE(damo->TWein.isEditing());
}

// --- Qt's own texts ------------------------------------------------------------------------------

// Every text a window shows: its labels and its buttons.
QStringList TextsOf(QWidget &window)
{
    // Visible labels first, then visible buttons. Widgets a window holds hidden are left out.
    QStringList texts;
    for (QLabel *l : window.findChildren<QLabel *>())
        if (l->isVisible())
            texts << StripMnemonic(l->text());
    // Then every visible button of the window.
    for (QAbstractButton *b : window.findChildren<QAbstractButton *>())
        if (b->isVisible())
            texts << StripMnemonic(b->text());
    // Texts in the order found, labels before buttons.
    return texts;
}

TEST_F(MainEventLoopTest, QtsOwnWindowsAndKeyNamesSpeakGerman)
{
    // As dorvane and DVUpdate start (the libraries run inside them); the test's scripted
    // services stay in place for the window.
    const dv::shell::Services scripted = dv::shell::services();
    // Qt's services are installed first, and the saved scripted ones are put back over them.
    dv::shell::installQtServices();
    dv::shell::installServices(scripted);
    // Its destructor also runs when an ASSERT ends the test early, so the translations do not
    // outlast this test.
    struct Removal {
        ~Removal() { dv::shell::removeQtTranslations(); }
    } removal;
    // The module is created before the form is shown.
    createModule();
    // The form is shown, so its menus and actions exist.
    show();

    // Shortcuts as the menus show them.
    const auto shortcut = [this](const char *item) {
        return form->findChild<QAction *>(QString::fromLatin1(item))
            ->shortcut()
            .toString(QKeySequence::NativeText);
    };
    // Each expected text uses the German key names.
    EXPECT_EQ(shortcut("m_Bearb_Zugangbuchen"), QStringLiteral("Strg+Einfg"));
    EXPECT_EQ(shortcut("m_Bearb_Abgangbuchen"), QStringLiteral("Strg+Entf"));
    EXPECT_EQ(shortcut("m_sort_Auf"), QStringLiteral("Umschalt+F5"));
    EXPECT_EQ(shortcut("m_Bearb_CuvoraTagInfo"), QStringLiteral("Strg+Umschalt+O"));

    // Used directly here, not through the services, so Qt's own dialogs come up.
    dv::shell::QtPrompter prompter;
    // Qt's own file dialogs, used directly as well.
    dv::shell::QtFileDialogs files;
    // Texts read from the input window, the open dialog and the replace question.
    QStringList inputTexts, openTexts, replaceTexts;
    // A file that exists under the name the save dialog is given.
    const QString existing = folder + QStringLiteral("Weine.xls");
    QFile file(existing);
    // An empty file is enough to make the save dialog ask about replacing it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Closed before the dialog is opened.
    file.close();
    ASSERT_EQ(
        RunInEventLoop([&] {
            // Each answer is arranged before the call that opens its window.
            AnswerNextWindow(
                answerers.get(),
                [&](QWidget &w) {
                    // The input window's texts, before it is closed.
                    inputTexts = TextsOf(w);
                    // Escape closes the input window.
                    QTest::keyClick(&w, Qt::Key_Escape);
                },
                nullptr);
            // An input window with a title, a label and no preset text.
            prompter.input({QStringLiteral("Neu"), QStringLiteral("Name:"), QString()});

            AnswerNextWindow(
                answerers.get(),
                [&](QWidget &w) {
                    // The open dialog's texts, before it is closed.
                    openTexts = TextsOf(w);
                    // Escape closes the open dialog.
                    QTest::keyClick(&w, Qt::Key_Escape);
                },
                nullptr);
            // An open dialog on the test folder.
            files.openFile({QStringLiteral("Öffnen"), folder, QString(), QString(), QString()});

            // Saving over a file that exists: the dialog asks first; No keeps the file.
            AnswerNextWindow(
                answerers.get(),
                [&](QWidget &dialog) {
                    // Arranged inside the save dialog's handler, before Return brings the question
                    // up. The dialog is passed as the last argument.
                    AnswerNextWindow(
                        answerers.get(),
                        [&](QWidget &question) {
                            // The question's texts, before it is closed.
                            replaceTexts = TextsOf(question);
                            // Escape answers the question with No, so the file stays.
                            QTest::keyClick(&question, Qt::Key_Escape);
                            // Queued, so the save dialog is closed only after the question has
                            // gone and control is back in the dialog.
                            QTimer::singleShot(0, &dialog, [&dialog] {
                                // Escape closes the save dialog itself.
                                QTest::keyClick(&dialog, Qt::Key_Escape);
                            });
                        },
                        nullptr, &dialog);
                    // The dialog's file-name edit, looked up by its object name.
                    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                    // Without the edit, the handler stops here.
                    ASSERT_NE(name, nullptr);
                    // The name of the existing file.
                    name->setText(QStringLiteral("Weine.xls"));
                    // Return in the name edit saves under that name, which brings up the replace
                    // question.
                    QTest::keyClick(name, Qt::Key_Return);
                },
                nullptr);
            // A save dialog on the test folder, offering the existing file's name.
            files.saveFile({QStringLiteral("Speichern"), folder, QStringLiteral("Weine.xls"),
                            QString(), QString(), false, true});
        }),
        BodyDone);
    // The input window's buttons must be German.
    EXPECT_TRUE(inputTexts.contains(QStringLiteral("Abbrechen")))
        << inputTexts.join('|').toStdString();
    // The English caption must not show up among them.
    EXPECT_FALSE(inputTexts.contains(QStringLiteral("Cancel")));
    // The open dialog's labels must be German.
    EXPECT_TRUE(openTexts.contains(QStringLiteral("Suchen in:")))
        << openTexts.join('|').toStdString();
    // The open dialog must also show the file-name label in German.
    EXPECT_TRUE(openTexts.contains(QStringLiteral("Dateiname:")))
        << openTexts.join('|').toStdString();
    // The open dialog's cancel button must be German too.
    EXPECT_TRUE(openTexts.contains(QStringLiteral("Abbrechen")));
    // The replace question's texts are joined with spaces, so the phrase can be found across them.
    EXPECT_TRUE(replaceTexts.join(' ').contains(QStringLiteral("existiert bereits")))
        << replaceTexts.join('|').toStdString();
}

// --- Country, region and site assistant ----------------------------------------------------------

// Ctrl+L opens the assistant on the wine's country and, of its regions, on the wine's own, not
// on the country's first; the next wine opens it on its region.
TEST_F(MainEventLoopTest, TheCountryAssistantOpensOnTheWinesCountryAndRegion)
{
    // The module is created before the rows are added.
    createModule();
    // The module's database, into which the rows are inserted.
    dv::db::Database &db = damo->DbDV;
    // Inserts a row and returns its id, used as the foreign key of later rows.
    auto row = [&db](const char *table, QList<QPair<QString, QVariant>> values) {
        return dv::test::insertRow(db, QString::fromLatin1(table), values);
    };
    // Afghanistan and Ahr sort first in their tables. An assistant left on the first row would
    // show them, not the wine's.
    row("WLand", {{"L_Name", "Afghanistan"}});
    // The wines' country.
    const qint64 germany = row("WLand", {{"L_Name", "Deutschland"}});
    row("WGebiet", {{"G_Name", "Ahr"}, {"G_LandID", germany}});
    // Neither wine's region is the country's first one.
    const qint64 mosel = row("WGebiet", {{"G_Name", "Mosel"}, {"G_LandID", germany}});
    // The first wine's region.
    const qint64 rheinhessen = row("WGebiet", {{"G_Name", "Rheinhessen"}, {"G_LandID", germany}});
    // Refreshed, so the module's tables see the inserted rows.
    for (dv::db::Table *t : {&damo->TLand, &damo->TGebiet})
        t->refresh();
    // wine() takes the extra SET text for the new wine's country and region.
    wine(QStringLiteral("Niersteiner Riesling"),
         QStringLiteral("W_LandID = %1, W_GebietID = %2").arg(germany).arg(rheinhessen));
    // The second wine, in another region of the same country.
    wine(QStringLiteral("Zeltinger Riesling"),
         QStringLiteral("W_LandID = %1, W_GebietID = %2").arg(germany).arg(mosel));
    // Refreshed, so the table sees both wines.
    damo->TWein.refresh();
    // The form is shown before the wines are chosen.
    show();

    // Each wine with the region the assistant must show for it.
    const struct {
        const char *wine;
        const char *region;
    } cases[] = {{"Niersteiner Riesling", "Rheinhessen"}, {"Zeltinger Riesling", "Mosel"}};
    // The second wine shows the assistant follows the wine chosen, not the region shown last.
    for (const auto &c : cases) {
        // The wine's name, so a failure names it.
        SCOPED_TRACE(c.wine);
        // The wine is chosen in the tree before the assistant is opened.
        clickNode(QString::fromUtf8(c.wine));
        // What the two lists show, filled by the handler.
        QString country, region;
        // Tells whether the handler ran.
        bool answered = false;
        // Kept and checked after the loop.
        const int result = RunInEventLoop([&] {
            // Arranged before Ctrl+L opens the assistant.
            AnswerNextWindow(
                answerers.get(),
                [&](QWidget &window) {
                    // What the country and the region list show as their current row.
                    const auto current = [&window](const char *name) {
                        // The grid, looked up by its object name.
                        auto *grid =
                            window.findChild<dv::dbui::DBGrid *>(QString::fromLatin1(name));
                        // Column 0 of the grid's current row.
                        return grid->model().index(grid->currentIndex().row(), 0).data().toString();
                    };
                    // The country list's current row.
                    country = current("DBGrid1");
                    // The region list's current row.
                    region = current("DBGrid2");
                    // Escape closes the assistant.
                    QTest::keyClick(&window, Qt::Key_Escape);
                },
                &answered);
            // The form is made active, so the Ctrl+L shortcut reaches it.
            QApplication::setActiveWindow(form.get());
            // Ctrl+L opens the assistant.
            QTest::keyClick(form.get(), Qt::Key_L, Qt::ControlModifier);
        });
        // The body must run to its end.
        ASSERT_EQ(result, BodyDone);
        // A false answered means the assistant never came up.
        EXPECT_TRUE(answered) << "the assistant came up";
        // The assistant stands on the wine's country.
        EXPECT_EQ(country, QStringLiteral("Deutschland"));
        // The assistant stands on the wine's own region.
        EXPECT_EQ(region, QString::fromUtf8(c.region));
    }
}

// --- Duplicate ----------------------------------------------------------------------------------

// "Wein duplizieren", by Strg+D and by the menu item, gives a new wine with what the record pages
// show of the wine: every field of the copy list, the main grape and the course of the menu. The
// copy saved with F10 holds them too, and its "Rebsorte" box shows the grape.
TEST_F(MainEventLoopTest, DuplicateCopiesWhatTheRecordPagesShowOfTheWine)
{
    // The module is created before the rows are added.
    createModule();
    // The module's database, into which the rows are inserted.
    dv::db::Database &db = damo->DbDV;
    // Inserts a row and returns its id, used in the wine's fields below.
    auto row = [&db](const char *table, QList<QPair<QString, QVariant>> values) {
        return dv::test::insertRow(db, QString::fromLatin1(table), values);
    };
    // The wine's country.
    const qint64 france = row("WLand", {{"L_Name", "Frankreich"}});
    // The wine's region.
    const qint64 bordeaux = row("WGebiet", {{"G_Name", "Bordeaux"}, {"G_LandID", france}});
    // This grape sorts before the wine's, so a box left on its first row would show it.
    row("WSorten", {{"S_Name", "Abouriou"}});
    // The wine's grape.
    const qint64 cabernet = row("WSorten", {{"S_Name", "Cabernet Sauvignon"}});
    // The wine's kind.
    const qint64 red = row("WArten", {{"A_Name", "Rotwein"}});
    // Z_HE_Kennz marks the address as a producer ("E") or a merchant ("H").
    const qint64 producer = row("WAdress", {{"Z_Name2", "Château Lafite"}, {"Z_HE_Kennz", "E"}});
    // A merchant address for the wine.
    const qint64 merchant = row("WAdress", {{"Z_Name2", "Weinhaus Kurz"}, {"Z_HE_Kennz", "H"}});
    // Refreshed, so the module's tables see the inserted rows.
    for (dv::db::Table *t :
         {&damo->TLand, &damo->TGebiet, &damo->TSorten, &damo->TArten, &damo->TAdressen})
        t->refresh();
    // The wine that is duplicated.
    addWine(QStringLiteral("Pauillac"));
    // The first wine's id. Its stored fields are what every copy is compared with.
    const qint64 original = damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
    // The fields of the copy list, then the grape and the menu course the pages show.
    const QList<QPair<QString, QVariant>> copied = {
        {"W_Katalog", QString::fromLatin1(CatalogMarker)},
        {"W_Name", "Pauillac"},
        {"W_Name2", "Grand Vin"},
        {"W_Art", "RW"},
        {"W_Art_ID", red},
        {"W_Alkohol_G", 10.5},
        {"W_Alkohol", 13.5},
        {"W_Bem_Stamm", "Erstes Gewächs"},
        {"W_Bem_Lager", "Kiste oben links"},
        {"W_Bem_Notizen", "Lange Notiz"},
        {"W_Bestand_Min", 3},
        {"W_Erzeuger", producer},
        {"W_Flasche", "0,75 l"},
        {"W_Glas", "Bordeauxglas"},
        {"W_Haendler", merchant},
        {"W_LandID", france},
        {"W_GebietID", bordeaux},
        {"W_Lage_Txt", "Pauillac"},
        {"W_Praedikat", "Premier Grand Cru"},
        {"W_Rebsorte", "CS"},
        {"W_Rebsorten", "Merlot 20%"},
        {"W_Menue", "00"},
        {"W_Speise", "Lamm"},
        {"W_Typ", 1},
        {"W_URL", "https://lafite.example"},
        {"W_Waehrung", 1},
        {"W_RebID", cabernet},
        {"W_Menue_Txt", "Hauptgang"},
    };
    // What belongs to the bottles of this wine alone stays behind.
    const QList<QPair<QString, QVariant>> left = {
        {"W_Jahrgang", 2010}, {"W_Preis_Kauf", 450.0}, {"W_LagerPlatz", "Regal A1"}};
    {
        // One SET clause with a named parameter per field, such as "W_Name = :W_Name".
        QStringList sets;
        // The fields copied and the fields left behind.
        for (const auto &[name, value] : copied + left)
            sets << name + QStringLiteral(" = :") + name;
        // The update runs through a query on the same database.
        dv::db::Query q(&db);
        // One update sets all the fields at once.
        q.setSql(QStringLiteral("update WWein set %1 where W_WeinID = :ID")
                     .arg(sets.join(QLatin1String(", "))));
        // The values are bound by name, in the same order as the clauses.
        for (const auto &[name, value] : copied + left)
            q.setParam(name, value);
        // The wine's id as the last parameter.
        q.setParam(QStringLiteral("ID"), original);
        // Runs the update.
        q.execSql();
    }
    // Refreshed, so the module's table reads the fields written by SQL.
    damo->TWein.refresh();
    // The form is shown before it is activated.
    show();
    // The form is made active, so the Ctrl+D shortcut reaches it.
    form->activateWindow();
    // An ASSERT here stops the test if the window does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Each field as "name=value", or "name=null" when empty, so a failed comparison shows which
    // field differs.
    const auto stored = [&db](qint64 id, const QList<QPair<QString, QVariant>> &fields) {
        // The names of the fields read.
        QStringList names;
        // Each field's name, taken in the list's order.
        for (const auto &f : fields)
            names << f.first;
        // The stored values are read straight from the database.
        dv::db::Query q(&db);
        // One select reads the listed fields.
        q.setSql(QStringLiteral("select %1 from WWein where W_WeinID = :ID")
                     .arg(names.join(QLatin1String(", "))));
        // The wine's id as the parameter.
        q.setParam(QStringLiteral("ID"), id);
        // Opens the query.
        q.open();
        // The "name=value" texts, in the fields' order.
        QStringList values;
        // The query's fields have the same order as names.
        for (int i = 0; i < names.size(); ++i)
            values << names[i] + QLatin1Char('=') +
                          (q.field(i)->isNull() ? QStringLiteral("null") : q.field(i)->asString());
        // Returns the texts in the fields' order.
        return values;
    };
    // The grape box, which must show the wine's grape.
    auto *grape = find<QComboBox>("DBLCBRebsorte");
    // The course box, which must show the menu's course.
    auto *course = find<QComboBox>("DBCBoxMenue");

    // The second round starts from the copy saved in the first round, so it duplicates a copy.
    for (const bool byKey : {true, false}) {
        // The way the copy was made, so a failure names it.
        SCOPED_TRACE(byKey ? "Strg+D" : "Bearbeiten, Wein duplizieren");
        // The wine duplicated in this round.
        const qint64 source = damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
        // The copy is made in one pass of the event loop.
        ASSERT_EQ(RunInEventLoop([&] {
                      if (byKey)
                          QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
                      else
                          clickItem(openMenu("M_Bearbeiten"), "m_Bearb_Duplizieren");
                  }),
                  BodyDone);
        // The copy is a new wine, in Insert state.
        ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
        // Compared as text, so an id, a double or a string from the database compares the same
        // way.
        for (const auto &[name, value] : copied)
            EXPECT_EQ(damo->TWein.field(name)->value().toString(), value.toString())
                << name.toStdString();
        // The bottles' own fields are empty in the copy.
        for (const auto &f : left)
            EXPECT_TRUE(damo->TWein.field(f.first)->isNull()) << f.first.toStdString();
        // The grape box shows the copied grape.
        EXPECT_EQ(grape->currentText(), QStringLiteral("Cabernet Sauvignon"));
        // The course box shows the copied course.
        EXPECT_EQ(course->currentText(), QStringLiteral("Hauptgang"));

        // Saved, the copy holds what the wine holds, and the page still shows its grape.
        ASSERT_EQ(RunInEventLoop([&] {
                      // Yes to the save question, then F10 saves the copy.
                      shell.prompter->answers << MsgResult::Yes;
                      // F10 is sent to the form.
                      QTest::keyClick(form.get(), Qt::Key_F10);
                  }),
                  BodyDone);
        // An edit still open means the save failed. The messages then show why.
        ASSERT_FALSE(damo->TWein.isEditing()) << shell.prompter->shownTexts().toStdString();
        // The saved copy's id.
        const qint64 copy = damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
        // The copy is a new record, not the wine it came from.
        EXPECT_NE(copy, source);
        // Compared with the first wine. In the second round the source is the first copy, which
        // holds the same fields.
        EXPECT_EQ(stored(copy, copied), stored(original, copied));
        // The grape box still shows the grape after the save.
        EXPECT_EQ(grape->currentText(), QStringLiteral("Cabernet Sauvignon"));
        // The course box still shows the course after the save.
        EXPECT_EQ(course->currentText(), QStringLiteral("Hauptgang"));
    }
}

// --- Information pages ------------------------------------------------------------------------

class InformationPagesTest : public MainEventLoopTest
{
protected:
    // Reference rows that sort before the wine's own, so that a page left on the first row of
    // its table shows something else than the wine's.
    void SetUp() override
    {
        // The base fixture's setup runs first.
        MainEventLoopTest::SetUp();
        // The module is created before the rows are added.
        createModule();
        // The module's database, into which the rows are inserted.
        dv::db::Database &db = damo->DbDV;
        // Inserts a row and returns its id, used in the wine's fields below.
        auto row = [&db](const char *table, QList<QPair<QString, QVariant>> values) {
            return dv::test::insertRow(db, QString::fromLatin1(table), values);
        };
        // Each reference table gets one row that sorts before the row the wine uses.
        const qint64 afghanistan = row("WLand", {{"L_Name", "Afghanistan"}});
        // The wine's country.
        const qint64 germany = row("WLand", {{"L_Name", "Deutschland"}});
        // A region of the other country, which sorts first.
        row("WGebiet", {{"G_Name", "Catamarca"}, {"G_LandID", afghanistan}});
        // The wine's region.
        const qint64 rheinhessen =
            row("WGebiet", {{"G_Name", "Rheinhessen"}, {"G_LandID", germany}});
        // A grape that sorts first.
        row("WSorten", {{"S_Name", "Abouriou"}});
        // The wine's grape.
        const qint64 riesling = row("WSorten", {{"S_Name", "Riesling"}});
        // A kind that sorts first.
        row("WArten", {{"A_Name", "Aperitifwein"}});
        // The wine's kind.
        const qint64 kind = row("WArten", {{"A_Name", "Qualitätswein"}});
        // The wine's producer.
        const qint64 producer =
            row("WAdress", {{"Z_Name2", "Gut Hermannsberg"}, {"Z_HE_Kennz", "E"}});
        // The merchant of the second wine.
        const qint64 merchant = row("WAdress", {{"Z_Name2", "Weinhaus Kurz"}, {"Z_HE_Kennz", "H"}});
        // Refreshed, so the module's tables see the inserted rows.
        for (dv::db::Table *t :
             {&damo->TLand, &damo->TGebiet, &damo->TSorten, &damo->TArten, &damo->TAdressen})
            t->refresh();
        // One wine with everything, bought from the producer (no merchant); one with a
        // merchant and nothing else.
        addWine(QStringLiteral("Riesling Kabinett"));
        // The wine's references are set by SQL, after it was added.
        db.execute(
            QStringLiteral("update WWein set W_LandID = %1, W_GebietID = %2, W_RebID = %3, "
                           "W_Art_ID = %4, W_Erzeuger = %5 where W_Name = 'Riesling Kabinett'")
                .arg(germany)
                .arg(rheinhessen)
                .arg(riesling)
                .arg(kind)
                .arg(producer));
        // The second wine has only a merchant.
        addWine(QStringLiteral("Tafelwein"));
        // The merchant is set by SQL as well.
        db.execute(QStringLiteral("update WWein set W_Haendler = %1 where W_Name = 'Tafelwein'")
                       .arg(merchant));
        // Refreshed, so the table sees both wines' references.
        damo->TWein.refresh();
        // Shown at the end of SetUp, so every test of this fixture starts with the window up.
        show();
    }

    // Text of the label with this object name.
    QString shown(const char *label) const
    {
        // The label, looked up by its object name.
        return form->findChild<QLabel *>(QString::fromLatin1(label))->text();
    }
    // Object name of the page the page control shows.
    QString sheet() const { return form->Controls().PageControl->activePage()->objectName(); }
    // Text of the line edit with this object name.
    QString edit(const char *name) const
    {
        // The edit, looked up by its object name.
        return form->findChild<QLineEdit *>(QString::fromLatin1(name))->text();
    }
};

TEST_F(InformationPagesTest, EachGroupShowsTheRecordOfItsNode)
{
    // A sort view by its index, a tree node, the page expected, the control read on it and the
    // text it must show.
    struct PageCase {
        int view;
        const char *node;
        const char *sheet;
        const char *control; // a label, or the address edit
        const char *expected;
    };
    // The cases use these same pointers, so the checks below can compare by pointer.
    const char *detail = "DBTextDetail";
    // The label of the country page.
    const char *country = "DBL_Name";
    // The address page shows the name in an edit, not in a label.
    const char *address = "DBZ_Name2";
    // A "- ohne -" node groups the wines lacking that value, and its page shows an empty text.
    const PageCase cases[] = {
        {3, "Rheinhessen", "TSDetails", detail, "Rheinhessen"},
        {3, "- ohne -", "TSDetails", detail, ""},
        {10, "Riesling", "TSDetails", detail, "Riesling"},
        {8, "Deutschland", "TSLand", country, "Deutschland"},
        {8, "- ohne -", "TSLand", country, ""},
        {13, "Qualitätswein", "TSDetails", detail, "Qualitätswein"},
        {13, "- ohne -", "TSDetails", detail, ""},
        {4, "Weinhaus Kurz", "TSAdress", address, "Weinhaus Kurz"},
        {4, "- ohne -", "TSAdress", address, ""},
        {2, "Gut Hermannsberg", "TSAdress", address, "Gut Hermannsberg"},
    };
    // Each case chooses its view and its node in turn.
    for (const PageCase &c : cases) {
        // View and node, so a failure names the case.
        SCOPED_TRACE(std::to_string(c.view) + " " + c.node);
        // The view is chosen and the node clicked in one pass of the event loop.
        ASSERT_EQ(RunInEventLoop([&] {
                      // chooseView switches the tree to the case's sort view.
                      chooseView(c.view);
                      // clickNode clicks the node by its text.
                      clickNode(QString::fromUtf8(c.node));
                  }),
                  BodyDone);
        // The node must open its group's page.
        EXPECT_EQ(sheet(), QLatin1String(c.sheet));
        // The address case reads the edit; the others read a label.
        const QString text = c.control == address ? edit(c.control) : shown(c.control);
        // The control shows the node's record, or nothing for "- ohne -".
        EXPECT_EQ(text, QString::fromUtf8(c.expected));
        // Only the detail page has the list beside its text.
        if (c.control == detail) {
            // The list beside the text highlights the group's own row, or none.
            auto *grid = find<dv::dbui::DBGrid>("DBGW_Detail");
            // Texts of the highlighted rows, joined with '|'.
            QStringList highlighted;
            // Each row the list highlights.
            for (const QModelIndex &row : grid->selectionModel()->selectedRows())
                highlighted << grid->model().index(row.row(), 0).data().toString();
            // The joined texts must be the node's own row, or empty when the list highlights none.
            EXPECT_EQ(highlighted.join(QLatin1Char('|')), QString::fromUtf8(c.expected));
        }
    }
}

// Choosing a wine must also move the country and region tables to its rows.
TEST_F(InformationPagesTest, TheCountryTableFollowsTheWineShown)
{
    // The country assistant and the flag read the country table's row: it is the wine's.
    ASSERT_EQ(RunInEventLoop([&] {
                  // View 0 shows the wines themselves as nodes.
                  chooseView(0);
                  // The wine with a country and a region.
                  clickNode(QStringLiteral("Riesling Kabinett"));
              }),
              BodyDone);
    // The country table stands on the wine's country, not on the first row, Afghanistan.
    EXPECT_EQ(damo->TLand.field(QStringLiteral("L_Name"))->asString(),
              QStringLiteral("Deutschland"));
    // The region table also stands on the wine's region, not on the first row, Catamarca.
    EXPECT_EQ(damo->TGebiet.field(QStringLiteral("G_Name"))->asString(),
              QStringLiteral("Rheinhessen"));
}

} // namespace
