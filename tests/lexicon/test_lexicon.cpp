// The wine lexicon window over a small lexicon: German order with umlauts and mixed case, the
// language filter, adding, deleting with the question, the closing rules and the library file.
#include "core/CompanionLibs.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"
#include "data/CreateDatabase.h"
#include "lexicon/ABCMain.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/TypeText.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using dv::db::DatasetState;
using dv::shell::MsgResult;

namespace
{

// In the order of the term index: case folded, umlauts with their base letter.
const QStringList kGermanTerms = {
    QStringLiteral("Abstich"), QStringLiteral("Ausbau"),    QStringLiteral("barrique"),
    QStringLiteral("Öchsle"),  QStringLiteral("Oidium"),    QStringLiteral("Oxidation"),
    QStringLiteral("Säure"),   QStringLiteral("Sauvignon"), QStringLiteral("Süßreserve"),
    QStringLiteral("Zucker"),
};

// Each test gets a fresh temporary folder with a new database holding ten German, two English and
// one French entry. The prompter of shell records every message and input request and supplies the
// queued answers.
class LexiconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Both paths end with a slash and are handed to TABCForm as they are.
        folder = dir.path() + QStringLiteral("/db/");
        progDir = dir.path() + QStringLiteral("/prog/");
        QDir().mkpath(progDir);
        // A new user: every setting at its default (questions on, built-in German texts).
        TSetupPara(progDir).SaveToRegistry();
        // The fixture's own connection uses the same folder and password as the form, so tests can
        // read and change the table behind the window.
        ASSERT_TRUE(dv::data::createDatabase(folder, TablePassword()));
        db.setFolder(folder);
        db.setPassword(TablePassword());
        db.open();
        // Stored out of order, so that the window's order comes from the index.
        const QStringList stored = {
            kGermanTerms[9], kGermanTerms[3], kGermanTerms[2], kGermanTerms[7], kGermanTerms[0],
            kGermanTerms[5], kGermanTerms[6], kGermanTerms[1], kGermanTerms[8], kGermanTerms[4]};
        // The first entry stored is "Zucker" and "Abstich" comes fifth, so a window that starts at
        // "Abstich" took its order from the index, not from the order of insertion.
        for (const QString &term : stored)
            addEntry(QStringLiteral("DE"), term, QStringLiteral("Erklärung zu ") + term);
        // The English and French entries give the language filter something to hide: the German
        // window must show exactly ten.
        addEntry(QStringLiteral("EN"), QStringLiteral("Acidity"), QStringLiteral("Sourness."));
        addEntry(QStringLiteral("EN"), QStringLiteral("Body"), QStringLiteral("Weight."));
        addEntry(QStringLiteral("FR"), QStringLiteral("Cépage"), QStringLiteral("Rebsorte."));
    }

    // Opens WAbc afresh for each entry and posts one row; X_Filter holds the language code that
    // the form filters on.
    void addEntry(const QString &code, const QString &term, const QString &text)
    {
        dv::db::Table t(&db);
        t.setTableName(QStringLiteral("WAbc"));
        t.open();
        t.append();
        t.field(QStringLiteral("X_Filter"))->setAsString(code);
        t.field(QStringLiteral("X_Begriff"))->setAsString(term);
        t.field(QStringLiteral("X_Beschreibung"))->setAsString(text);
        t.post();
    }

    // The entries stored for a language, read through a connection of their own.
    QStringList stored(const QString &code)
    {
        // Rows come back as "term|description" in INTL collation, so one string checks both the
        // term and its text; the code is bound to parameter 1, the only "?".
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select x_begriff, x_beschreibung from wabc where x_filter = ? "
                                "order by x_begriff collate INTL"));
        q.setParam(1, code);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(0)->asString() + QLatin1Char('|') + q.field(1)->asString();
        return rows;
    }

    TABCForm &open()
    {
        // The form lives in the fixture so the helpers below can find its children; calling open
        // again replaces the earlier window.
        form = std::make_unique<TABCForm>(folder, progDir);
        return *form;
    }

    // What the window shows: the term of the current entry.
    QString currentTerm() const
    {
        // The term edit follows the current record, so its text shows where the table stands.
        return form->findChild<dv::dbui::DBEdit *>(QStringLiteral("DBEBegriff"))->text();
    }
    QStringList gridTerms() const
    {
        auto *grid = form->findChild<dv::dbui::DBGrid *>(QStringLiteral("DBGrid1"));
        QStringList terms;
        // Reads column 0 of every model row, which is the term column, in the order shown.
        for (int r = 0; r < grid->model().rowCount(); ++r)
            terms << grid->model().index(r, 0).data().toString();
        return terms;
    }
    QLineEdit *searchEdit() const { return form->findChild<QLineEdit *>(QStringLiteral("Edit1")); }
    QPlainTextEdit *memo() const
    {
        return form->findChild<dv::dbui::DBMemo *>(QStringLiteral("DBMemo1"));
    }
    QString hint() const { return form->findChild<QLabel *>(QStringLiteral("Label1"))->toolTip(); }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys go to the focused widget, as a user's keystrokes would, so shortcuts are tested
        // where they take effect; the form itself is the target only when nothing has focus.
        QTest::keyClick(form->focusWidget() ? form->focusWidget() : form.get(), Qt::Key(k), mods);
    }
    void click(const char *name)
    {
        // Labels serve as the window's buttons, so a click on the named label stands for pressing
        // it.
        QTest::mouseClick(form->findChild<QLabel *>(QString::fromLatin1(name)), Qt::LeftButton);
    }
    void showForm()
    {
        form->show();
        form->activateWindow();
        // Keyboard focus and QApplication::focusWidget only behave as for a user once the window
        // is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void writeLanguageFile(const QByteArray &content)
    {
        // Tests call this before open(), so the form is built with Test.lng chosen as its language
        // file in the settings.
        QFile f(progDir + QStringLiteral("Test.lng"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        TSetupPara setup(progDir);
        setup.LNGFile = QStringLiteral("Test.lng");
        ASSERT_TRUE(setup.SaveToRegistry());
    }

    // Members are destroyed in reverse order: form goes before db, both before dir deletes their
    // folder, and registry outlives them all.
    dv::test::TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir dir;
    QString folder, progDir;
    dv::db::Database db;
    std::unique_ptr<TABCForm> form;
};

TEST_F(LexiconTest, ShowsTheLanguagesEntriesInGermanOrderWithTheirCount)
{
    TABCForm &f = open();
    ASSERT_TRUE(f.DatabaseReady());
    // The index order folds case and sorts umlauts with their base letter, so "barrique" and
    // "Öchsle" fall among the capitals.
    EXPECT_EQ(gridTerms(), kGermanTerms);
    EXPECT_EQ(currentTerm(), QStringLiteral("Abstich"));
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("Erklärung zu Abstich"));
    // The hint ends with the number of entries shown and the language code, here 10 and DE.
    EXPECT_TRUE(hint().endsWith(QStringLiteral("\n[10 Datensätze - DE]"))) << hint().toStdString();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("ABC der Weinkunde"));
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
              QStringLiteral("Suche nach:"));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    QTest::mouseClick(f.findChild<QLabel *>(QStringLiteral("Image2")), Qt::LeftButton);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    // Clicking the picture shows that last line of the hint as a message of its own.
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("[10 Datensätze - DE]"));
}

TEST_F(LexiconTest, TypingMovesToTheNearestTermAtOrAfterTheText)
{
    open();
    const struct {
        const char *typed;
        const char *expected;
    } cases[] = {
        {"0", "Abstich"},    // before every term
        {"AU", "Ausbau"},    // case does not matter
        {"bar", "barrique"}, // a lower-case term among capitals
        {"Ob", "Öchsle"},    // "Ö" sorts with "O" ...
        {"Öd", "Oidium"},    // ... also when typed
        {"sau", "Säure"},    // "ä" with "a", before the plain letter's longer words
        {"Sauv", "Sauvignon"}, {"Süss", "Süßreserve"}, // "ß" as "ss"
        {"zz", "Zucker"},                              // after the last term: the last one
    };
    // The field is cleared before each case, so every search starts from the empty text.
    for (const auto &c : cases) {
        searchEdit()->clear();
        dv::test::typeText(searchEdit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(currentTerm(), QString::fromUtf8(c.expected)) << c.typed;
    }
    // Emptying the search field leaves the table where it is.
    searchEdit()->clear();
    // Clearing is the only change after the last case, so the table stays at "Zucker".
    EXPECT_EQ(currentTerm(), QStringLiteral("Zucker"));
}

TEST_F(LexiconTest, LettersJumpToTheirInitial)
{
    TABCForm &f = open();
    // "Y" has no terms, so its label moves to the next term, "Zucker".
    QTest::mouseClick(f.findChild<QLabel *>(QStringLiteral("Label18")), Qt::LeftButton); // "O"
    EXPECT_EQ(currentTerm(), QStringLiteral("Öchsle"));
    QTest::mouseClick(f.findChild<QLabel *>(QStringLiteral("Label28")), Qt::LeftButton); // "Y"
    EXPECT_EQ(currentTerm(), QStringLiteral("Zucker"));
    QTest::mouseClick(f.findChild<QLabel *>(QStringLiteral("Label3")), Qt::LeftButton); // "A"
    EXPECT_EQ(currentTerm(), QStringLiteral("Abstich"));
}

TEST_F(LexiconTest, DoubleClickInTheDescriptionSearchesForTheSelectedWord)
{
    open();
    // Searching "Zu" first moves away from "Abstich", so the jump that follows can be seen.
    QTest::keyClicks(searchEdit(), QStringLiteral("Zu"));
    memo()->setFocus();
    QTextCursor cursor = memo()->textCursor();
    cursor.setPosition(0);
    cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    memo()->setTextCursor(cursor); // "Erklärung"
    // "Erklärung" folds to "erklarung", which sorts after "barrique" and before "ochsle", so the
    // search stops at "Öchsle".
    form->DBMemo1DblClick();
    EXPECT_EQ(searchEdit()->text(), QStringLiteral("Erklärung"));
    EXPECT_EQ(currentTerm(), QStringLiteral("Öchsle")); // the first term after "Erklärung"
}

TEST_F(LexiconTest, AddingStoresTheNewTermWithItsDescriptionInTheLanguage)
{
    open();
    showForm();
    shell.prompter->inputAnswers << QStringLiteral("Gerbstoff");
    // F2 asks for the term through the prompter, puts the dataset into Insert and moves focus to
    // the description, ready for typing.
    key(Qt::Key_F2);
    ASSERT_EQ(shell.prompter->inputs.size(), 1);
    EXPECT_EQ(shell.prompter->inputs[0].title, QStringLiteral("Eintrag hinzufügen"));
    EXPECT_EQ(shell.prompter->inputs[0].prompt, QStringLiteral("Begriff"));
    EXPECT_EQ(shell.prompter->inputs[0].value, QString());
    EXPECT_EQ(form->State(), DatasetState::Insert);
    EXPECT_EQ(QApplication::focusWidget(), memo());
    QTest::keyClicks(memo(), QStringLiteral("Die Tannine aus Schale und Kernen."));

    // Searching stores the entry first; it takes its place in the order.
    QTest::keyClicks(searchEdit(), QStringLiteral("G"));
    // Typing in the search field posted the entry, which leaves the dataset in Browse.
    EXPECT_EQ(form->State(), DatasetState::Browse);
    EXPECT_EQ(currentTerm(), QStringLiteral("Gerbstoff"));
    EXPECT_TRUE(stored(QStringLiteral("DE"))
                    .contains(QStringLiteral("Gerbstoff|Die Tannine aus Schale und Kernen.")));
    EXPECT_TRUE(hint().endsWith(QStringLiteral("[11 Datensätze - DE]")));
}

TEST_F(LexiconTest, ClosingStoresADescriptionBeingTyped)
{
    open();
    showForm();
    QTest::keyClicks(searchEdit(), QStringLiteral("Ox"));
    memo()->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo(), QStringLiteral(" Neu."));
    // Typing into the description alone puts the current entry into Edit.
    EXPECT_EQ(form->State(), DatasetState::Edit);
    // Esc does not close while an entry is edited ...
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    // ... the close label does, and keeps what was typed.
    click("lbSchliessen");
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(stored(QStringLiteral("DE"))
                    .contains(QStringLiteral("Oxidation|Erklärung zu Oxidation Neu.")));
}

TEST_F(LexiconTest, AnEntryThatCannotBeStoredIsDroppedOnlyWhenTheUserSaysSo)
{
    open();
    showForm();
    QTest::keyClicks(searchEdit(), QStringLiteral("Ox"));
    QTest::keyClicks(memo(), QStringLiteral(" Neu."));
    // The trigger makes every update of WAbc fail, so posting the edited entry fails.
    db.execute(QStringLiteral("create trigger refuse before update on WAbc begin "
                              "select raise(abort, 'refused'); end"));

    // The first question is answered No: the window stays open and the entry stays in Edit. The
    // second close asks again, and Yes drops the edit and closes, leaving the stored description
    // as it was.
    shell.prompter->answers << MsgResult::No << MsgResult::Yes;
    click("lbSchliessen");
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_TRUE(shell.prompter->messages[0].text.startsWith(
        QStringLiteral("Der Eintrag konnte nicht gespeichert werden:")));
    // The database's own error text is not passed on to the user.
    EXPECT_FALSE(shell.prompter->messages[0].text.contains(QStringLiteral("refused")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->State(), DatasetState::Edit);

    click("lbSchliessen");
    EXPECT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(
        stored(QStringLiteral("DE")).contains(QStringLiteral("Oxidation|Erklärung zu Oxidation")));
}

TEST_F(LexiconTest, TheQuestionForAnEntryThatCannotBeStoredComesFromTheLanguageFile)
{
    // Text 41855 replaces the German question; its "%s" is filled with a reason that the test
    // leaves unchecked.
    writeLanguageFile("[System]\nDescription=English\nFilter=EN\n"
                      "41855=The entry could not be saved (%s). Drop it and close the lexicon?\n");
    open();
    showForm();
    QTest::keyClicks(searchEdit(), QStringLiteral("Ac"));
    QTest::keyClicks(memo(), QStringLiteral(" New."));
    db.execute(QStringLiteral("create trigger refuse before update on WAbc begin "
                              "select raise(abort, 'refused'); end"));

    shell.prompter->answers << MsgResult::Yes;
    click("lbSchliessen");
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    const QString question = shell.prompter->messages[0].text;
    EXPECT_TRUE(question.startsWith(QStringLiteral("The entry could not be saved (")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("). Drop it and close the lexicon?")))
        << question.toStdString();
    EXPECT_FALSE(form->isVisible());
    // The edit of "Acidity" was dropped, so both English entries read as before.
    EXPECT_EQ(stored(QStringLiteral("EN")),
              (QStringList{QStringLiteral("Acidity|Sourness."), QStringLiteral("Body|Weight.")}))
        << "nothing typed is stored";
}

// A term longer than its field is not cut without a word: the user is told what is stored, and
// the entry is stored with it.
TEST_F(LexiconTest, ATermLongerThanItsFieldIsStoredCutAndTheUserIsTold)
{
    const QString typed = QStringLiteral("Edelfäule (Botrytis cinerea), der erwünschte Pilz auf "
                                         "reifen Trauben für edelsüße Weine");
    // The test expects the form to store the first 64 characters of the term.
    const QString kept = typed.left(64);
    ASSERT_EQ(kept, QStringLiteral("Edelfäule (Botrytis cinerea), der erwünschte Pilz auf reifen "
                                   "Tra"));
    open();
    shell.prompter->inputAnswers << typed;
    // exec blocks until the window closes, so the steps run from a zero timer inside exec's own
    // event loop, and Esc at the end lets exec return.
    QTimer::singleShot(0, form.get(), [this] {
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        key(Qt::Key_F2);
        QTest::keyClicks(memo(), QStringLiteral("Siehe Beerenauslese."));
        // Back to the search: the entry is stored; then closed with Esc.
        key(Qt::Key_F3);
        QTest::keyClicks(searchEdit(), QStringLiteral("Ed"));
        key(Qt::Key_Escape);
    });
    form->exec();
    EXPECT_EQ(shell.prompter->shownTexts().toStdString(),
              QStringLiteral("Der Text passt nicht unverändert in das Feld \"Begriff\" und wird "
                             "als \"%1\" gespeichert.")
                  .arg(kept)
                  .toStdString());
    EXPECT_TRUE(
        stored(QStringLiteral("DE")).contains(kept + QStringLiteral("|Siehe Beerenauslese.")))
        << stored(QStringLiteral("DE")).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(LexiconTest, AddingWithoutATermDropsTheNewEntryAndMovesBackOne)
{
    open();
    showForm();
    for (const std::optional<QString> &answer :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("  "))}) {
        searchEdit()->clear();
        QTest::keyClicks(searchEdit(), QStringLiteral("Oi"));
        shell.prompter->inputAnswers << answer;
        click("lbNew");
        EXPECT_EQ(form->State(), DatasetState::Browse);
        // The dropped new entry leaves the table one entry back, at "Öchsle", and the grid
        // unchanged.
        EXPECT_EQ(currentTerm(), QStringLiteral("Öchsle"));
        EXPECT_EQ(gridTerms(), kGermanTerms);
    }
    EXPECT_EQ(stored(QStringLiteral("DE")).size(), 10);
}

TEST_F(LexiconTest, EscIsIgnoredWhileAddingAndClosesWhileBrowsing)
{
    open();
    showForm();
    shell.prompter->inputAnswers << QStringLiteral("Gerbstoff");
    // Insert adds an entry like F2 and asks for the term in the same way.
    key(Qt::Key_Insert);
    ASSERT_EQ(form->State(), DatasetState::Insert);
    key(Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->State(), DatasetState::Insert);

    key(Qt::Key_F3); // back to the search field; searching stores the new entry
    EXPECT_EQ(QApplication::focusWidget(), searchEdit());
    QTest::keyClicks(searchEdit(), QStringLiteral("A"));
    EXPECT_EQ(form->State(), DatasetState::Browse);
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(stored(QStringLiteral("DE")).size(), 11);
}

TEST_F(LexiconTest, DeletingAsksAndOnlyYesDeletes)
{
    open();
    showForm();
    QTest::keyClicks(searchEdit(), QStringLiteral("Zu"));
    // Both No and a closed question keep the entry, and each asks exactly once.
    for (MsgResult answer : {MsgResult::No, MsgResult::Closed}) {
        shell.prompter->answers << answer;
        key(Qt::Key_F8);
        EXPECT_EQ(stored(QStringLiteral("DE")).size(), 10);
    }
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    const auto &question = shell.prompter->messages[0];
    EXPECT_EQ(question.text, QStringLiteral("Wollen Sie den Begriff \"Zucker\" löschen?"));
    EXPECT_EQ(question.icon, dv::shell::MsgIcon::Confirmation);
    EXPECT_EQ(question.buttons, dv::shell::kYesNo);

    shell.prompter->answers << MsgResult::Yes;
    click("lbDelete");
    EXPECT_FALSE(
        stored(QStringLiteral("DE")).join(QLatin1Char(' ')).contains(QStringLiteral("Zucker")));
    // "Zucker" was the last entry, so the table moves back to the one before it.
    EXPECT_EQ(currentTerm(), QStringLiteral("Süßreserve")); // the new last entry
    EXPECT_TRUE(hint().endsWith(QStringLiteral("[9 Datensätze - DE]")));
}

TEST_F(LexiconTest, WithoutTheQuestionSettingDeletingIsImmediate)
{
    // The setting is saved before open(), so the form reads it when it is built.
    TSetupPara setup(progDir);
    setup.AskOnDelete = false;
    ASSERT_TRUE(setup.SaveToRegistry());
    open();
    QTest::keyClicks(searchEdit(), QStringLiteral("Ab"));
    form->lbDeleteClick();
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    // "Abstich" was the first entry, so the table moves on to the next one, "Ausbau".
    EXPECT_EQ(currentTerm(), QStringLiteral("Ausbau"));
    EXPECT_EQ(stored(QStringLiteral("DE")).size(), 9);
}

TEST_F(LexiconTest, AnotherLanguageShowsOnlyItsEntriesAndItsTexts)
{
    // The file maps 41850 to the search label, to which the form adds a colon, 10504 to the title,
    // shown without its "&", and 1022 to the word in the hint.
    writeLanguageFile("[System]\nDescription=English\nFilter=EN\n41850=Search for\n"
                      "10504=Wine &ABC\n1022=records\n");
    TABCForm &f = open();
    EXPECT_EQ(f.LanguageCode(), QStringLiteral("EN"));
    EXPECT_EQ(gridTerms(), (QStringList{QStringLiteral("Acidity"), QStringLiteral("Body")}));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Wine ABC"));
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("Label2"))->text(),
              QStringLiteral("Search for:"));
    EXPECT_TRUE(hint().endsWith(QStringLiteral("[2 records - EN]")));

    // A new entry gets the language's code.
    shell.prompter->inputAnswers << QStringLiteral("Tannin");
    f.lbNewClick();
    // After accept the new term is stored under EN, giving three English entries.
    f.accept();
    EXPECT_EQ(stored(QStringLiteral("EN")).size(), 3);
}

TEST_F(LexiconTest, ALanguageWithoutItsOwnTitlePictureShowsTheGermanOne)
{
    // Only German and English pictures are copied, so the French language has no picture of its
    // own.
    for (const char *name : {"abc_de.png", "abc_en.png"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(DV_PROGDIR) + QLatin1String(name),
                                progDir + QLatin1String(name)));
    writeLanguageFile("[System]\nDescription=Francais\nFilter=FR\n");
    TABCForm &f = open();
    EXPECT_EQ(gridTerms(), QStringList{QStringLiteral("Cépage")});
    const QImage shown = f.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().toImage();
    EXPECT_FALSE(shown.isNull());
    // The expected picture is converted to the shown format, so a different pixel format alone
    // does not make the images differ.
    EXPECT_EQ(shown,
              QImage(progDir + QStringLiteral("abc_de.png")).convertToFormat(shown.format()));
}

TEST_F(LexiconTest, AFolderWithoutADatabaseShowsTheInitialisationError)
{
    const QString empty = dir.path() + QStringLiteral("/empty/");
    QDir().mkpath(empty);
    // The form is built directly in a folder without a database; the message names the folder's
    // path without its trailing slash.
    TABCForm f(empty, progDir);
    EXPECT_FALSE(f.DatabaseReady());
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Es ist ein Fehler [Im Verzeichnis \"%1\" liegt keine Datenbank.] "
                             "bei der Datenbankinitialisierung aufgetreten...")
                  .arg(QDir::cleanPath(empty)));
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
}

TEST(LexiconLibrary, LoadsWithItsEntryPoint)
{
    // The library built into the program folder must load and export the entry point under
    // ShowAbcDLLName.
    QLibrary lib(QStringLiteral(DV_PROGDIR) + QLatin1String(dv::companion::AbcLibrary));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    EXPECT_NE(lib.resolve(dv::companion::ShowAbcDLLName), nullptr);
    lib.unload();
}

} // namespace
