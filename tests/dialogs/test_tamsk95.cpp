// The pocket-guide reader over a small guide built by the test: which entry a term finds, how
// the code page is shown, what the window does with hits, steps and OK, and that missing,
// empty, cut or inconsistent files show nothing.
#include "dialogs/DVTamsk95.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/dialogs/guide_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using dv::test::BuildGuide;
using dv::test::GuideFiles;
using dv::test::SampleGuide;
using dv::test::WriteGuide;

namespace
{

// Writes the sample guide into the test folder before each test and points the setup's guide path
// at it, so each dialog and lookup reads those files.
class GuideTest : public dv::test::NewUserDialogTest
{
protected:
    void SetUp() override
    {
        NewUserDialogTest::SetUp();
        // The built files stay in the fixture so the damage cases can copy, change and rewrite
        // them.
        files = BuildGuide(SampleGuide());
        ASSERT_TRUE(WriteGuide(folder, files));
        setup->PathTk95 = dir.path(); // without the trailing "/", as users type it
    }

    // What one lookup returns. Length 0 means nothing is shown, entry is the index landed on, and
    // found tells whether the term's key begins a key, as "Ries" does and "Riesz" does not.
    struct Hit {
        int length = 0;
        int entry = -1;
        bool found = false;
        QString title;
        QString text;
    };
    // Builds a guide over the folder on each call and converts the raw title and text from the
    // guide's code page, as the dialog shows them.
    Hit lookup(const QString &term) const
    {
        const TPocketGuide guide(dir.path());
        Hit h;
        QByteArray title, text;
        h.length = guide.LookupGuide(term, title, text, h.entry, h.found);
        h.title = DosToAnsiTitle(title);
        h.text = DosToAnsiText(text);
        return h;
    }

    // Returns a shown dialog opened on a term; the tests then read its widgets by object name.
    std::unique_ptr<TTamsk95_Dlg> open(const QString &term)
    {
        auto d = std::make_unique<TTamsk95_Dlg>();
        d->SearchText = term;
        d->show();
        return d;
    }
    static QComboBox *box(TTamsk95_Dlg &d)
    {
        return d.findChild<QComboBox *>(QStringLiteral("Suchbegriff"));
    }
    static QString title(TTamsk95_Dlg &d)
    {
        return d.findChild<QLabel *>(QStringLiteral("LabelFoundTxt"))->text();
    }
    static QString memo(TTamsk95_Dlg &d)
    {
        return d.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText();
    }
    // The combo's items, newest first, which are the texts that were exact hits.
    static QStringList history(TTamsk95_Dlg &d)
    {
        QStringList out;
        for (int i = 0; i < box(d)->count(); ++i)
            out << box(d)->itemText(i);
        return out;
    }
    // Overwrites one guide file with raw bytes; an empty array leaves the file empty.
    void write(const char *name, const QByteArray &bytes)
    {
        ASSERT_TRUE(dv::test::WriteBytes(folder + QString::fromLatin1(name), bytes));
    }

    GuideFiles files;
};

// Title colours: green for an exact title, red otherwise.
const QColor kGreen(0, 128, 0);
const QColor kRed(Qt::red);

} // namespace

TEST_F(GuideTest, TermsFindTheirEntry)
{
    // The sample holds eight entries in key order, from 0 1er Cru to 7 Trockenbeerenauslese. A
    // term that begins no key lands on the entry it would stand before, with found false:
    // "Auslesen" lands on 2, Chablis. A term before every key lands on 0, one past the last on 7,
    // and "1." folds to the key 1, a prefix of 1er Cru's.
    const struct {
        const char *term;
        int entry;
        bool found;
        const char *title;
    } cases[] = {
        {"Riesling", 4, true, "Riesling"},
        {"riesling", 4, true, "Riesling"},
        {"RIESLING", 4, true, "Riesling"},
        {"Ries", 4, true, "Riesling"},            // a prefix of the key
        {"Riesz", 5, false, "Rosé"},              // would stand before "rose"
        {"1.", 0, true, "1er Cru"},               // the caller's term when it has none
        {"0", 0, false, "1er Cru"},               // before the first key
        {"zz", 7, false, "Trockenbeerenauslese"}, // past the last key
        {"Müller", 3, true, "Müller-Thurgau"},    // typed umlaut in the guide's code page
        // Capital umlauts are left out of keys, the guide's as the typed ones.
        {"MÜLLER-thurgau", 3, false, "Müller-Thurgau"},
        {"Spätlese", 6, true, "Spätlese"},
        {"Rosé", 5, true, "Rosé"},
        {"ch", 2, true, "Chablis"},
        {"Ausl", 1, true, "Auslese"},
        {"Auslesen", 2, false, "Chablis"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.term);
        const Hit h = lookup(QString::fromUtf8(c.term));
        // Every term here reaches an entry, so each lookup must return text.
        EXPECT_GT(h.length, 0);
        EXPECT_EQ(h.entry, c.entry);
        EXPECT_EQ(h.found, c.found);
        EXPECT_EQ(h.title, QString::fromUtf8(c.title));
    }
    // A term that folds to nothing shows nothing.
    EXPECT_EQ(lookup(QStringLiteral("?!-")).length, 0);
}

TEST_F(GuideTest, CodePageAndLineBreaksAreShownAsTheGuideMeansThem)
{
    const Hit chablis = lookup(QStringLiteral("Chablis"));
    EXPECT_EQ(chablis.text, QStringLiteral("Weißwein aus Chardonnay.\r\nNordburgund."));
    // Length counts the entry's bytes as stored in the guide, with the two line-end bytes
    // included.
    EXPECT_EQ(chablis.length, QByteArray("Wei\xE1wein aus Chardonnay.\r\nNordburgund.").size());

    // Each byte string is converted by both functions. Adjacent literals are split because a hex
    // escape takes every following hex digit, so "\xFF" "c" would otherwise read as one escape.
    // The last array is built with an explicit size to keep the zero byte that a plain literal
    // would end at, and the conversion stops there.
    const struct {
        QByteArray dos;
        const char *text;
        const char *title;
    } cases[] = {
        {"\x81\x84\x94\xE1", "üäöß", "üäöß"},
        {"\x8E\x99\x9A\x90", "ÄÖÜÉ", "ÄÖÜÉ"},
        {"\x87\xA4\xA0", "çñá", "çñá"},
        {"\xAE"
         "x"
         "\xAF",
         "«x»", "«x»"},
        {"a\x1A"
         "b\xFF"
         "c",
         "a b c", "a b c"},
        {"\xFE", "•", "•"},
        {"\x98", "˜", "ÿ"}, // ÿ only in titles; in texts the byte stays as it is
        {QByteArray("ab\0cd", 5), "ab", "ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DosToAnsiText(c.dos), QString::fromUtf8(c.text));
        EXPECT_EQ(DosToAnsiTitle(c.dos), QString::fromUtf8(c.title));
    }
}

TEST_F(GuideTest, KeysFoldAsTheIndexWasBuilt)
{
    // NormalizeGuideKey folds raw guide bytes the way the index keys were made: lower case, with
    // hyphen, apostrophe, blank and dot dropped but & kept.
    const struct {
        QByteArray dos;
        QByteArray key;
    } cases[] = {
        {"M\x81ller-Thurgau", "mullerthurgau"},
        {"Ch\x83teau d'Yquem 1990", "chateaudyquem1990"},
        {"\x8B\x96", "eo"}, // ï to e, û to o, as the guide's index has them
        {"\x8E"
         "pfel",
         "pfel"}, // capital umlauts are left out
        {"\xAE"
         "Tip"
         "\xAF",
         "\x7Ftip\x7F"},
        {"Gew\x81rztraminer & Co.", "gewurztraminer&co"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dos.toStdString());
        EXPECT_EQ(NormalizeGuideKey(c.dos), c.key);
    }
    EXPECT_EQ(GuideTermKey(QStringLiteral("Müller-Thurgau")), QByteArray("mullerthurgau"));
    // GuideTermKey does the same for a typed QString. Signs with no place in the guide's code
    // page, such as the euro and omega, vanish.
    EXPECT_EQ(GuideTermKey(QStringLiteral("Château € Ωx")), QByteArray("chateaux"));
}

TEST_F(GuideTest, AnExactTitleTurnsGreenAndEntersTheHistory)
{
    // "1." lands on 1er Cru without being its title, so the title stays red and the history empty.
    auto d = open(QStringLiteral("1."));
    EXPECT_EQ(title(*d), QStringLiteral("1er Cru"));
    EXPECT_EQ(d->TitleColor(), kRed);
    EXPECT_TRUE(history(*d).isEmpty());

    // Typing letter by letter: only the full title is an exact hit.
    box(*d)->lineEdit()->clear();
    // keyClicks types one letter at a time, and each change runs a lookup. The prefixes show
    // Riesling in red, and only the last letter completes the title.
    QTest::keyClicks(box(*d)->lineEdit(), "riesling");
    EXPECT_EQ(title(*d), QStringLiteral("Riesling"));
    EXPECT_EQ(memo(*d), QStringLiteral("Rebsorte\naus Deutschland."));
    EXPECT_EQ(d->TitleColor(), kGreen);
    EXPECT_EQ(history(*d), QStringList{QStringLiteral("Riesling")});
    // The history does not change what the user typed.
    EXPECT_EQ(box(*d)->currentText(), QStringLiteral("riesling"));

    const char *more[] = {"Chablis", "Auslese", "Rosé", "Spätlese", "Trockenbeerenauslese"};
    // Each exact title goes to the top. After five more the list still holds five, so Riesling,
    // the oldest, has dropped out.
    for (const char *term : more)
        box(*d)->setEditText(QString::fromUtf8(term));
    EXPECT_EQ(history(*d), (QStringList{QStringLiteral("Trockenbeerenauslese"),
                                        QStringLiteral("Spätlese"), QStringLiteral("Rosé"),
                                        QStringLiteral("Auslese"), QStringLiteral("Chablis")}));

    // "Rie" shows Riesling, but in red, and adds nothing to the history.
    box(*d)->setEditText(QStringLiteral("Rie"));
    EXPECT_EQ(title(*d), QStringLiteral("Riesling"));
    EXPECT_EQ(d->TitleColor(), kRed);
    EXPECT_EQ(history(*d).size(), 5);
}

TEST_F(GuideTest, StepsStopAtBothEnds)
{
    auto d = open(QStringLiteral("Trocken"));
    // "Trocken" lands on the last entry, so stepping forward there stays on 7.
    EXPECT_EQ(d->CurrentEntry(), 7);
    auto *next = d->findChild<QPushButton *>(QStringLiteral("SucheVorBtn"));
    auto *previous = d->findChild<QPushButton *>(QStringLiteral("SucheRueckBtn"));
    next->click();
    EXPECT_EQ(d->CurrentEntry(), 7);
    EXPECT_EQ(title(*d), QStringLiteral("Trockenbeerenauslese"));
    previous->click();
    EXPECT_EQ(title(*d), QStringLiteral("Spätlese"));
    EXPECT_EQ(d->TitleColor(), kRed) << "a step keeps the colour of the search";

    // The new text moves to entry 0; stepping back there stays put, and stepping forward gives
    // entry 1.
    box(*d)->setEditText(QStringLiteral("1er"));
    previous->click();
    EXPECT_EQ(d->CurrentEntry(), 0);
    EXPECT_EQ(title(*d), QStringLiteral("1er Cru"));
    next->click();
    EXPECT_EQ(title(*d), QStringLiteral("Auslese"));
}

TEST_F(GuideTest, DoubleClickLooksTheWordUp)
{
    auto d = open(QStringLiteral("Chablis"));
    auto *text = d->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    // Double-click on "Chardonnay."
    QTextCursor cursor = text->textCursor();
    // Puts the cursor three characters into the word and double-clicks at its rectangle's centre.
    // That must put the word into the search box without its full stop.
    cursor.setPosition(int(memo(*d).indexOf(QStringLiteral("Chardonnay"))) + 3);
    const QRect r = text->cursorRect(cursor);
    QTest::mouseDClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    EXPECT_EQ(box(*d)->currentText(), QStringLiteral("Chardonnay"));
    // No key begins with it: the entry where it would stand.
    EXPECT_EQ(title(*d), QStringLiteral("M\u00fcller-Thurgau"));
}

TEST_F(GuideTest, OkHandsTheEntryOverAndCancelNothing)
{
    auto d = open(QStringLiteral("Riesling"));
    // OK copies the title framed by four asterisks and the text with CRLF line ends, although the
    // memo shows plain line feeds.
    d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    EXPECT_TRUE(d->Accepted);
    EXPECT_EQ(d->EntryText,
              QStringLiteral("**** Riesling ****\r\nRebsorte\r\naus Deutschland.\r\n"));

    auto c = open(QStringLiteral("Riesling"));
    // Escape rejects the dialog, leaving EntryText empty.
    QTest::keyClick(c.get(), Qt::Key_Escape);
    EXPECT_FALSE(c->Accepted);
    EXPECT_TRUE(c->EntryText.isEmpty());

    // Opened without a term: nothing shown and nothing to hand over.
    auto empty = open(QString());
    EXPECT_EQ(title(*empty), QString());
    EXPECT_FALSE(empty->findChild<QPushButton *>(QStringLiteral("OKBtn"))->isEnabled());
}

TEST_F(GuideTest, MissingOrEmptyFilesShowNothing)
{
    // Each of the four files in turn is removed or emptied after a fresh write of all of them, so
    // one damaged file is checked at a time. A missing file puts the not-found message in the
    // title, and an empty one shows nothing. In both cases OK stays off, and a forward step shows
    // no text.
    for (const char *name : {"WTk95.DB", "WTk95.MB", "WTk95.VL", "WTk95.PX"}) {
        for (const bool remove : {true, false}) {
            SCOPED_TRACE(std::string(name) + (remove ? " missing" : " empty"));
            ASSERT_TRUE(WriteGuide(folder, files));
            if (remove)
                ASSERT_TRUE(QFile::remove(folder + QString::fromLatin1(name)));
            else
                write(name, QByteArray());
            EXPECT_EQ(lookup(QStringLiteral("Riesling")).length, 0);
            auto d = open(QStringLiteral("Riesling"));
            EXPECT_EQ(title(*d),
                      remove ? QStringLiteral("Datenbank nicht gefunden...") : QString());
            EXPECT_EQ(memo(*d), QString());
            EXPECT_FALSE(d->findChild<QPushButton *>(QStringLiteral("OKBtn"))->isEnabled());
            d->SucheVorBtnClick();
            EXPECT_EQ(memo(*d), QString());
        }
    }
}

TEST_F(GuideTest, WithoutAFolderThereIsNoGuide)
{
    // Not the files of the folder the program runs in.
    const QString previous = QDir::currentPath();
    // The current folder holds a whole guide, so a guide read from there would find Riesling; with
    // no path it must report WTk95.DB missing instead.
    ASSERT_TRUE(QDir::setCurrent(folder));
    setup->PathTk95.clear();
    const TPocketGuide guide{QString()};
    const QString missing = guide.MissingFile();
    QByteArray titleBytes, text;
    int entry = -1;
    bool found = false;
    const int length =
        guide.LookupGuide(QStringLiteral("Riesling"), titleBytes, text, entry, found);
    auto d = open(QStringLiteral("Riesling"));
    const QString shown = title(*d);
    // The working folder is restored right after its last use, so later tests run in the folder
    // they started in.
    QDir::setCurrent(previous);
    EXPECT_EQ(missing, QStringLiteral("WTk95.DB"));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(shown, QStringLiteral("Datenbank nicht gefunden..."));
}

TEST_F(GuideTest, CutOrInconsistentFilesShowNothingForWhatTheyLack)
{
    // Four bytes of a value, low byte first, to write over offsets in the index files.
    const auto le32 = [](quint32 v) {
        QByteArray b;
        dv::test::AppendLE32(b, v);
        return b;
    };
    // Each case damages a copy of the built files and looks a term up. As the cases use them, key
    // index records are 24 bytes and entry index records 7, with a text length in bytes 5 and 6 of
    // the record at 4 * 7, which the Riesling cases change. A title names the entry still shown;
    // nullptr means nothing is shown.
    const struct {
        const char *what;
        std::function<void(GuideFiles &)> damage;
        const char *term;
        const char *title; // nullptr: nothing shown
    } cases[] = {
        {"key index cut inside a record", [](GuideFiles &g) { g.mb.chop(30); }, "Riesling",
         "Riesling"},
        {"key index of one record", [](GuideFiles &g) { g.mb.truncate(24); }, "Riesling",
         "1er Cru"},
        {"keys cut inside a key",
         [](GuideFiles &g) { g.vl.truncate(g.vl.indexOf("Riesling") + 3); }, "Riesling", nullptr},
        {"key beyond the key file", [&](GuideFiles &g) { g.mb.replace(3 * 24, 4, le32(100000)); },
         "Riesling", nullptr},
        {"entry index of one record", [](GuideFiles &g) { g.px.truncate(7); }, "1er", nullptr},
        {"entry index cut: the last entry is out of reach",
         [](GuideFiles &g) { g.px.truncate(8 * 7); }, "Trocken", "Spätlese"},
        {"entries cut inside the last text", [](GuideFiles &g) { g.db.chop(5); }, "Trocken",
         nullptr},
        {"entries cut: the others still read", [](GuideFiles &g) { g.db.chop(5); }, "Riesling",
         "Riesling"},
        {"entry beyond the entry file",
         [&](GuideFiles &g) { g.px.replace(4 * 7, 4, le32(0xFFFFFFF0u)); }, "Riesling", nullptr},
        {"text longer than the entry file",
         [](GuideFiles &g) { g.px[4 * 7 + 5] = '\xFF', g.px[4 * 7 + 6] = '\xFF'; }, "Riesling",
         nullptr},
        {"entry without text",
         [](GuideFiles &g) { g.px[4 * 7 + 5] = '\0', g.px[4 * 7 + 6] = '\0'; }, "Riesling",
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case, so no damage carries into the next case.
        GuideFiles g = files;
        c.damage(g);
        ASSERT_TRUE(WriteGuide(folder, g));
        const Hit h = lookup(QString::fromUtf8(c.term));
        // A title means the lookup still lands on that entry; otherwise it must show nothing.
        if (c.title) {
            EXPECT_GT(h.length, 0);
            EXPECT_EQ(h.title, QString::fromUtf8(c.title));
        } else {
            EXPECT_EQ(h.length, 0);
        }
    }
}
