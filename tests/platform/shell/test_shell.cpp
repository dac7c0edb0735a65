/*
 * Tests the shell layer's message and input prompts, service installation, help window, library
 * loading and pure helpers, mostly against the scripted shell of dv::test::ShellTest, whose
 * prompter, opener and library loader record each request and answer from queued scripts. The
 * scripted tests queue answers first and then compare what was recorded. The QtHelp fixture puts a
 * real help service over a temporary program folder while prompts stay scripted. The QtPrompter
 * tests drive real modal boxes by arming a timer before the call, because the box's own event loop
 * holds message() until it closes. Helpers such as filter conversion, window fitting and topic
 * parsing are checked table by table.
 */
#include "platform/shell/HelpViewer.h"
#include "platform/shell/QtServices.h"
#include "platform/shell/ScreenFit.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/ScriptedShell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dv::shell;

namespace
{
// Gives the ShellTest fixture a short name for the TEST_F cases below; its shell member holds the
// scripted prompter, opener and libraries these tests read back.
class Shell : public dv::test::ShellTest
{
};
} // namespace

TEST_F(Shell, ShortcutsRecordTheBoxAndReturnTheScriptedAnswer)
{
    // Answers are used in call order: No goes to the first two-button question and Closed to the
    // second. The single-button showMessage and the Ok|Help box take none and both yield Ok, so
    // Help does not count as a choice needing a script.
    shell.prompter->answers << MsgResult::No << MsgResult::Closed;
    EXPECT_EQ(messageDlg("Wirklich löschen?", MsgIcon::Confirmation, kYesNo, 110), MsgResult::No);
    EXPECT_EQ(messageBox("Bestätigung", "Speichern?", MsgIcon::Confirmation, kYesNoCancel),
              MsgResult::Closed);
    showMessage("Fertig"); // one button: needs no script
    EXPECT_EQ(messageDlg("Hinweis", MsgIcon::Information, MsgButton::Ok | MsgButton::Help),
              MsgResult::Ok);
    // Each record keeps title, text, icon, buttons, help context and default button: messageDlg
    // leaves the title empty, showMessage uses no icon with kOk, and an omitted context is 0.
    EXPECT_EQ(shell.prompter->messages,
              (QList<MessageRequest>{
                  {"", "Wirklich löschen?", MsgIcon::Confirmation, kYesNo, 110, {}},
                  {"Bestätigung", "Speichern?", MsgIcon::Confirmation, kYesNoCancel, 0, {}},
                  {"", "Fertig", MsgIcon::None, kOk, 0, {}},
                  {"", "Hinweis", MsgIcon::Information, MsgButton::Ok | MsgButton::Help, 0, {}}}));
    // A question nobody scripted fails loudly instead of being answered by a guess.
    EXPECT_THROW(messageDlg("Noch eine?", MsgIcon::Confirmation, kYesNo), UnscriptedQuestion);
}

TEST_F(Shell, InputBoxAndInputQueryTreatCancelDifferently)
{
    // Four scripted inputs, nullopt standing for a cancelled box. inputBox turns a cancel into its
    // default, so the first call yields "/tmp/report.html", while inputQuery returns false and
    // leaves value at "0".
    shell.prompter->inputAnswers << std::nullopt << QString("42") << std::nullopt << QString("7");
    EXPECT_EQ(inputBox("Export nach HTML", "Dateiname:", "/tmp/report.html"), "/tmp/report.html");
    EXPECT_EQ(inputBox("Export nach HTML", "Dateiname:", "/tmp/report.html"), "42");
    QString value = "0";
    EXPECT_FALSE(inputQuery("Etiketten drucken", "Anzahl", value));
    EXPECT_EQ(value, "0");
    EXPECT_TRUE(inputQuery("Etiketten drucken", "Anzahl", value));
    EXPECT_EQ(value, "7");
    // The third recorded input is the first inputQuery call, whose default is the value passed in,
    // "0".
    EXPECT_EQ(shell.prompter->inputs.at(2), (InputRequest{"Etiketten drucken", "Anzahl", "0"}));
}

TEST(ShellServices, NothingInstalledIsAnErrorNotADialog)
{
    // An empty Services set is installed for this scope, so any service call throws
    // std::logic_error instead of falling back to a real dialog or clock.
    const ServicesScope none{Services{}};
    EXPECT_FALSE(servicesInstalled());
    EXPECT_THROW(showMessage("x"), std::logic_error);
    EXPECT_THROW(clockService().now(), std::logic_error);
    {
        // ScriptedServices installs itself for its lifetime; sleep(555) moves its clock on by 555
        // ms instead of waiting, which is why now() shows exactly those milliseconds.
        ScriptedServices scripted;
        EXPECT_TRUE(servicesInstalled());
        scripted.clock->sleep(555);
        EXPECT_EQ(clockService().now(), QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0, 555)));
    }
    EXPECT_FALSE(servicesInstalled()) << "the scripted set must put the previous one back";
}

TEST(ShellHelpers, FileFilterBecomesQtForm)
{
    struct Case {
        const char *original, *qt;
    };
    // Each description|pattern pair becomes one Qt entry: semicolons in the pattern turn into
    // spaces, blanks before the pattern are dropped, the pattern is appended in parentheses even
    // where the description already shows it, pairs are joined by ";;", and an empty filter stays
    // empty.
    for (const Case &c : {
             Case{
                 "Alle Dateien (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp",
                 "Alle Dateien (*.bmp;*.jpg;*.jpeg) (*.bmp *.jpg *.jpeg);;Bitmaps (*.bmp) (*.bmp)"},
             Case{"Bitmap (*.bmp)| *.bmp", "Bitmap (*.bmp) (*.bmp)"},
             Case{"Microsoft Excel|*.xls", "Microsoft Excel (*.xls)"},
             Case{"", ""},
         }) {
        EXPECT_EQ(qtFileFilter(QString::fromUtf8(c.original)), QString::fromUtf8(c.qt))
            << c.original;
    }
}

TEST_F(Shell, OnlyWebAndMailAddressesFromStoredDataAreOpened)
{
    struct Case {
        const char *address;
        bool opened;
    };
    // Only http and https addresses with a host, in any letter case, and mailto with an @ reach
    // the opener. Everything else, including a bare host without a scheme, returns false and opens
    // nothing.
    for (const Case &c : {
             Case{"http://www.weingut-beispiel.de", true},
             Case{"https://example.org/goto/faqs.html", true},
             Case{"HTTP://example.org", true},
             Case{"http://example.org/suche?q=Riesling%20Kabinett", true},
             Case{"mailto:info@weingut.de", true},
             Case{"mailto:nobody", false},
             Case{"http://", false},
             Case{"", false},
             Case{"www.example.org", false},
             Case{"file:///etc/passwd", false},
             Case{"javascript:alert(1)", false},
             Case{"ftp://example.org/", false},
             Case{"smb://server/share", false},
         }) {
        SCOPED_TRACE(c.address);
        // Cleared for each case so the size check counts only this address's open.
        shell.opener->opened.clear();
        EXPECT_EQ(openStoredAddress(QString::fromUtf8(c.address)), c.opened);
        EXPECT_EQ(shell.opener->opened.size(), c.opened ? 1 : 0);
    }
}

TEST_F(Shell, ScriptedLibrariesResolveTheTestsFunctions)
{
    // A local static, so the local class's static entry, taken as a plain function pointer, can
    // count its calls without a capture.
    static int calls = 0;
    struct Lib {
        static int entry() { return ++calls; }
    };
    // The scripted loader knows only this path and its one symbol, so an unknown name resolves to
    // null and libDVPalm.so below gives no library.
    shell.libraries->libraries.insert("/opt/dv/libDVExport.so",
                                      {{"ShowExportDLL", reinterpret_cast<void *>(&Lib::entry)}});
    {
        LibraryLoad lib = libraries().load("/opt/dv/libDVExport.so");
        ASSERT_TRUE(lib.library);
        EXPECT_EQ(lib.library->resolve("Missing"), nullptr);
        EXPECT_EQ(lib.library->function<int (*)()>("ShowExportDLL")(), 1);
    }
    // Leaving the block destroyed the LibraryLoad, which the scripted loader counts as one unload.
    EXPECT_EQ(shell.libraries->unloadedCount(), 1);
    EXPECT_FALSE(libraries().load("/opt/dv/libDVPalm.so").library);
}

// A window's first place on a 1366 x 768 screen with a task bar of 48 pixels below: its frame
// (a title bar of 30 pixels, borders of 4) stands wholly in the free area.
TEST(ShellHelpers, AWindowIsFittedIntoTheScreensFreeArea)
{
    // The free area is the 768-pixel screen less the 48-pixel task bar, so 720 high; the margins
    // are left 4, top 30, right 4, bottom 4.
    const QRect area(0, 0, 1366, 720);
    const QMargins frame(4, 30, 4, 4);
    // Traced for the fitted cases: the tall window's 760 is cut to 720 - 30 - 4 = 686 with its top
    // at y 30; at the right edge x becomes 1366 - 4 - 600 = 762; at the top y becomes 30, the
    // title bar's height.
    const struct {
        const char *what;
        QSize size;
        QPoint centre;
        QSize least;
        QRect inner;
    } cases[] = {
        {"a small window, centred", {600, 400}, {683, 360}, {0, 0}, {384, 174, 600, 400}},
        {"a tall one, as high as the area leaves",
         {900, 760},
         {683, 360},
         {0, 0},
         {234, 30, 900, 686}},
        {"over an owner at the right edge, pushed in",
         {600, 400},
         {1300, 360},
         {0, 0},
         {762, 174, 600, 400}},
        {"over an owner at the top, pushed down",
         {600, 400},
         {683, 0},
         {0, 0},
         {384, 30, 600, 400}},
        {"whose least size is larger: its title bar stays on screen",
         {600, 400},
         {683, 360},
         {1400, 800},
         {4, 30, 1400, 800}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect inner = fitIntoArea(area, c.size, frame, c.centre, c.least);
        EXPECT_EQ(inner, c.inner);
        // A least size beyond the area cannot fit, so containment is checked only for the other
        // cases; that one only keeps the frame's top-left at the area's corner, inner 4,30.
        if (c.least.isNull()) {
            EXPECT_TRUE(area.contains(inner.marginsAdded(frame)));
        }
    }
}

TEST(QtShell, LibraryLoaderTakesOnlyExistingAbsolutePaths)
{
    // A relative name is refused with an error mentioning "absolute", and an absolute path to no
    // file loads nothing.
    QtLibraryLoader loader;
    EXPECT_FALSE(loader.load("libDVExport.so").library);
    EXPECT_TRUE(loader.load("libDVExport.so").error.contains("absolute"));
    EXPECT_FALSE(loader.load("/nonexistent/libDVExport.so").library);
}

TEST(HelpTopics, AFileIsCutIntoNumberedTopicsEachWithTheCommonHead)
{
    // Markers are HTML comments matched regardless of case and extra blanks. Text before the first
    // marker is the common head put in front of every topic, each topic runs to the next marker,
    // and a repeated number keeps its first body. Text with no marker gives no topics.
    const QMap<int, QString> topics = parseHelpTopics(
        "<style>h1{}</style>\n<!-- topic 0 -->Inhalt\n<!--topic 110-->Haupt<a href=\"#0\">x</a>"
        "\n<!--  TOPIC   7  -->Sieben<!-- topic 110 -->zweimal");
    EXPECT_EQ(topics.keys(), (QList<int>{0, 7, 110}));
    EXPECT_EQ(topics.value(0), "<style>h1{}</style>\nInhalt\n");
    EXPECT_EQ(topics.value(110), "<style>h1{}</style>\nHaupt<a href=\"#0\">x</a>\n")
        << "a number given twice keeps its first topic";
    EXPECT_EQ(topics.value(7), "<style>h1{}</style>\nSieben");
    EXPECT_TRUE(parseHelpTopics("<h1>Nur Text</h1>").isEmpty());
}

namespace
{
// The real help service over a folder of the test, with every other service scripted.
class QtHelp : public dv::test::ShellTest
{
protected:
    // ASSERT in SetUp stops the test before the body runs if the temporary folder or the program
    // folder cannot be made.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The program folder one level down, so that "../" stays inside the test's folder.
        folder = dir.path() + "/prog/";
        ASSERT_TRUE(QDir().mkpath(folder));
        // Built on that folder; its messages still go to the fixture's scripted prompter, which
        // the tests read.
        help = std::make_unique<QtHelpService>(folder);
    }
    // The ASSERT here only returns from this helper, so a failed open leaves the test running
    // without the file.
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Three topics; the link to 999 points at a topic the file lacks.
    void writeHelp()
    {
        write("Dorvane.hlp", "<!-- topic 0 --><h1>Inhalt</h1><a href=\"#110\">Hauptfenster</a>"
                             "<!-- topic 110 --><h1>Das Hauptfenster</h1><p>Links die Weine.</p>"
                             "<a href=\"#371\">Suchen</a> <a href=\"#999\">fehlt</a>"
                             "<!-- topic 371 --><h1>Suchen</h1><p>Suchbegriff eingeben.</p>");
    }
    QString shownText() const { return help->window()->browser()->toPlainText(); }
    void clickLink(const char *href)
    {
        // Emits the browser's anchorClicked signal directly, as a click on the link would, without
        // needing the page laid out.
        emit help->window()->browser()->anchorClicked(QUrl(QString::fromLatin1(href)));
    }
    QAbstractButton *button(const char *name) const
    {
        // Looked up by object name, so the tests rely on the names HelpBack, HelpForward,
        // HelpContents and HelpClose.
        return help->window()->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<QtHelpService> help;
};
} // namespace

TEST_F(QtHelp, ShowsTheTopicOfTheContextInItsWindowAndFollowsItsLinks)
{
    writeHelp();
    ASSERT_TRUE(help->showHelp("Dorvane.hlp", 110));
    ASSERT_NE(help->window(), nullptr);
    EXPECT_TRUE(help->window()->isVisible());
    // The title is "Hilfe - " plus the topic's h1 heading.
    EXPECT_EQ(help->window()->windowTitle(), "Hilfe - Das Hauptfenster");
    EXPECT_TRUE(shownText().contains("Links die Weine."));
    EXPECT_FALSE(shownText().contains("Suchbegriff")) << "one topic at a time";
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    // A link to another topic, back, forward and the contents.
    clickLink("#371");
    EXPECT_TRUE(shownText().contains("Suchbegriff eingeben."));
    // After one link, Back returns to 110 and is then disabled as the start of the history;
    // Forward goes to 371 again.
    QTest::mouseClick(button("HelpBack"), Qt::LeftButton);
    EXPECT_EQ(help->window()->currentTopic(), 110);
    EXPECT_FALSE(button("HelpBack")->isEnabled());
    QTest::mouseClick(button("HelpForward"), Qt::LeftButton);
    EXPECT_EQ(help->window()->currentTopic(), 371);
    QTest::mouseClick(button("HelpContents"), Qt::LeftButton);
    EXPECT_TRUE(shownText().contains("Inhalt"));
    EXPECT_EQ(help->window()->windowTitle(), "Hilfe - Inhalt");

    // A link to a topic the file lacks is told, and the page stays.
    clickLink("#999");
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              "Zu diesem Thema (Nr. 999) enthält die Hilfedatei \"Dorvane.hlp\" keine Seite.");
    // Still 0, the contents page shown before the broken link.
    EXPECT_EQ(help->window()->currentTopic(), 0);

    // The next call reuses the window; a closed window opens again.
    QPointer<HelpWindow> first = help->window();
    QTest::mouseClick(button("HelpClose"), Qt::LeftButton);
    EXPECT_FALSE(first->isVisible());
    ASSERT_TRUE(help->showContext(0)) << "no help file named: the programs' own";
    EXPECT_EQ(help->window(), first.data());
    EXPECT_TRUE(first->isVisible());
}

TEST_F(QtHelp, AMissingFileTopicOrUnsafeNameIsToldInGermanAndShowsNothing)
{
    // A name with a path part is refused as not found even though the file exists; an empty name
    // falls back to Dorvane.hlp, never written here; a file without markers or without the topic
    // names the number.
    struct Case {
        const char *name;
        int context;
        const char *told;
    } cases[] = {
        {"Dorvane.hlp", 110, "Die Hilfedatei \"Dorvane.hlp\" ist im Programmverzeichnis"},
        {"", 110, "Die Hilfedatei \"Dorvane.hlp\" ist im Programmverzeichnis"},
        // The name comes from a language file: nothing outside the program folder is read.
        {"../outside.hlp", 110, "Die Hilfedatei \"../outside.hlp\" ist im Programmverzeichnis"},
        {"sub/inner.hlp", 110, "Die Hilfedatei \"sub/inner.hlp\" ist im Programmverzeichnis"},
        {"Leer.hlp", 110,
         "Zu diesem Thema (Nr. 110) enthält die Hilfedatei \"Leer.hlp\" keine Seite."},
        {"Eigen.hlp", 368,
         "Zu diesem Thema (Nr. 368) enthält die Hilfedatei \"Eigen.hlp\" keine Seite."},
        {"Riesig.hlp", 110, "Die Hilfedatei \"Riesig.hlp\" kann nicht gelesen werden."},
    };
    const QByteArray page = "<!-- topic 110 --><h1>Haupt</h1>";
    QDir().mkpath(folder + "sub");
    write("../outside.hlp", page);
    write("sub/inner.hlp", page);
    write("Leer.hlp", "<h1>Keine Themen</h1>");
    write("Eigen.hlp", page);
    // The page plus MaxHelpFileSize blanks makes the file too large, giving the cannot-be-read
    // message.
    write("Riesig.hlp", page + QByteArray(MaxHelpFileSize, ' '));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shell.prompter->messages.clear();
        EXPECT_FALSE(help->showHelp(QString::fromUtf8(c.name), c.context));
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_TRUE(shell.prompter->messages[0].text.startsWith(QString::fromUtf8(c.told)))
            << shell.prompter->messages[0].text.toStdString();
        // A failed call creates no window.
        EXPECT_EQ(help->window(), nullptr);
    }
}

TEST_F(QtHelp, TheWindowBelongsToTheModalBoxThatAskedSoTheBoxDoesNotBlockIt)
{
    writeHelp();
    // The fixture's services with the real help service put in; the no-op deleter leaves ownership
    // with the fixture's unique_ptr.
    auto installed = services();
    installed.help = std::shared_ptr<QtHelpService>(help.get(), [](QtHelpService *) {});
    installed.help->setHelpFile("Dorvane.hlp");
    ServicesScope scope(installed);
    QPointer<QWidget> owner;
    bool shownOverTheBox = false;
    // Queued before the blocking message() call, this runs inside the box's event loop: it presses
    // Hilfe, checks that the help window shows with the box as parent, then rejects the box.
    QTimer::singleShot(0, [&] {
        owner = QApplication::activeModalWidget();
        ASSERT_NE(owner, nullptr);
        QPushButton *helpButton = nullptr;
        for (QPushButton *b : owner->findChildren<QPushButton *>())
            if (b->text() == "&Hilfe")
                helpButton = b;
        ASSERT_NE(helpButton, nullptr);
        QTest::mouseClick(helpButton, Qt::LeftButton);
        shownOverTheBox = help->window() && help->window()->isVisible() &&
                          help->window()->parentWidget() == owner;
        static_cast<QDialog *>(owner.data())->reject();
    });
    QtPrompter prompter;
    prompter.message({"", "Wirklich?", MsgIcon::Confirmation, kOk | MsgButton::Help, 371, {}});
    EXPECT_TRUE(shownOverTheBox);
    // QPointer reads null once the box is deleted, and the help window, its child, goes with it.
    EXPECT_EQ(owner, nullptr) << "the box is gone";
    EXPECT_EQ(help->window(), nullptr) << "and its help window with it";
}

namespace
{
// Acts on the message box once it is shown; the box runs its own event loop.
template <typename F> void whenBoxShown(F action)
{
    // Polls every 20 ms because the box only appears inside the message() call made after this
    // returns; it stops and deletes itself at the first visible dialog, so the action runs once.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<QDialog *>(w);
            if (dlg && dlg->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(dlg);
                return;
            }
        }
    });
    timer->start();
}

// Compares the caption including its & accelerator mark.
QPushButton *buttonNamed(QDialog *dlg, const QString &text)
{
    for (QPushButton *b : dlg->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

TEST(QtShell, MessageBoxShowsGermanButtonsAndHelpKeepsItOpen)
{
    // Installed for this test; it records help calls rather than opening a window.
    ScriptedServices scripted; // the help service the box calls
    scripted.help->setHelpFile("Dorvane.hlp");
    QStringList captions;
    QString title;
    whenBoxShown([&](QDialog *dlg) {
        title = dlg->windowTitle();
        for (QPushButton *b : dlg->findChildren<QPushButton *>())
            captions << b->text();
        // Help must hand the help file and the message's context, 350, to the help service without
        // closing the box.
        buttonNamed(dlg, "&Hilfe")->click();
        EXPECT_TRUE(dlg->isVisible()) << "the help button must not close the box";
        buttonNamed(dlg, "&Nein")->click();
    });
    QtPrompter prompter;
    const MsgResult r = prompter.message(
        {"", "Löschen?", MsgIcon::Confirmation, kYesNo | MsgButton::Help, 350, {}});
    EXPECT_EQ(r, MsgResult::No);
    // With an empty request title, a confirmation box shows the caption Bestätigen.
    EXPECT_EQ(title, "Bestätigen");
    // Sorted because findChildren gives no order the test can rely on.
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&Hilfe", "&Ja", "&Nein"}));
    EXPECT_EQ(scripted.help->calls, (QList<ScriptedHelpService::Call>{{"Dorvane.hlp", 350}}));
}

// Enter, pressed where the box puts the focus, answers with the button the caller named.
TEST(QtShell, MessageBoxEnterPressesTheDefaultButton)
{
    const struct {
        MsgButton defaultButton;
        MsgResult answer;
    } cases[] = {{MsgButton::No, MsgResult::No},
                 {MsgButton::Yes, MsgResult::Yes},
                 {MsgButton::Cancel, MsgResult::Cancel}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        QString focused;
        whenBoxShown([&](QDialog *dlg) {
            // Activated and waited for so that focus, and with it the Return key, lands where the
            // box put it.
            dlg->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
            QWidget *focus = QApplication::focusWidget();
            if (auto *b = qobject_cast<QPushButton *>(focus))
                focused = b->text();
            // Falls back to the dialog itself when no widget has focus.
            QTest::keyClick(focus ? focus : dlg, Qt::Key_Return);
        });
        QtPrompter prompter;
        const MsgResult r = prompter.message(
            {"", "Datei löschen?", MsgIcon::Confirmation, kYesNoCancel, 0, c.defaultButton});
        EXPECT_EQ(r, c.answer) << "focus on " << focused.toStdString();
    }
}

TEST(QtShell, MessageBoxEscapeIsCancelOnlyWhereThereIsACancelButton)
{
    for (const MsgButtons buttons : {kYesNoCancel, kYesNo}) {
        // reject() is what Escape does on a dialog: with a Cancel button it answers Cancel,
        // without one Closed.
        whenBoxShown([](QDialog *dlg) { dlg->reject(); });
        QtPrompter prompter;
        const MsgResult r = prompter.message({"T", "Text", MsgIcon::Warning, buttons, 0, {}});
        EXPECT_EQ(r, buttons == kYesNoCancel ? MsgResult::Cancel : MsgResult::Closed);
    }
}
