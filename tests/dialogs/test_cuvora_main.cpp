// The bottle-tag assistant and the new-sequence dialog: sequences created, refused, deleted and
// spread; lock and unlock; the filters and colours; notes on tags; closing; the missing tags
// of a wine; the barcode shown, read back by zbarimg and taken out by the quick withdrawal.
#include "core/Colors.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "data/DVCuvoraBook.h"
#include "dialogs/DVCuvoraDlg.h"
#include "dialogs/DVCuvoraMain.h"
#include "dialogs/DVQuick.h"
#include "platform/dbui/DBControls.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/AnswerModal.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ShownColour.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using dv::shell::MsgIcon;
using dv::shell::MsgResult;

namespace
{

// What zbarimg reads from the image, or an empty text.
QString DecodeWithZbar(const QImage &image, const QString &folder)
{
    // The image is saved as a PNG in the test folder and read by zbarimg with every symbology off
    // except Code 128, so the test passes only if the image reads back as Code 128. "--raw" prints
    // the data alone, without a type prefix.
    const QString file = folder + QStringLiteral("barcode.png");
    if (!image.save(file))
        return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Scode128.enable"), file});
    // Waits up to 30 seconds and reads the output either way; if zbarimg cannot be started, the
    // output is empty and the caller's comparison fails.
    zbar.waitForFinished(30000);
    return QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
}

class CuvoraFormTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        // A fixed clock, so creation and lock times can be compared exactly.
        shell.clock->current = QDateTime(QDate(2024, 4, 2), QTime(8, 30, 0));
        createModule();
    }

    // Mode 0 with no wine shows the whole tag table. Mode 1 is one wine's view, taking WineID and
    // Bottles, and its title carries WineCaption. The form is shown without blocking, so a test
    // can drive it afterwards.
    std::unique_ptr<TCuvoraForm> form(int mode = 0, qint64 wine = 0, int bottles = 1)
    {
        auto f = std::make_unique<TCuvoraForm>(*damo);
        f->Mode = mode;
        f->WineID = int(wine);
        f->Bottles = bottles;
        f->WineCaption = QStringLiteral("Riesling - 2019");
        f->show();
        return f;
    }
    static QAction *item(TCuvoraForm &f, const char *name)
    {
        return f.findChild<QAction *>(QString::fromLatin1(name));
    }
    // Panel 0 holds the number of tags shown, panel 2 the storage number of the current tag's
    // wine, and panel 3 the filter's name, as the tests read them.
    static QString panel(TCuvoraForm &f, int i)
    {
        return f.findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(i))->text();
    }

    // Creates a sequence through the menu and the dialog, answering the question with OK.
    void newSequence(TCuvoraForm &f, const QString &prefix, int startIndex)
    {
        // The form calls this hook with the sequence dialog instead of showing the dialog to a
        // user. The hook sets the prefix and the start index and clicks Create, and the queued Ok
        // answers the question that Create asks.
        f.ShowSequenceDialog = [&](TCuvora_Dlg &d) {
            d.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setEditText(prefix);
            d.findChild<QComboBox *>(QStringLiteral("ComboBox2"))->setCurrentIndex(startIndex);
            d.findChild<QPushButton *>(QStringLiteral("SBCreate"))->click();
        };
        shell.prompter->answers << MsgResult::Ok;
        // The Ok must be queued before the trigger, because the question comes up while the menu
        // action runs.
        item(f, "m_Seq_New")->trigger();
    }

    // Writes a tag row directly. An empty wine leaves the tag free, and startup marks it as the
    // first tag of its sequence, the one that V_Startup = 1 picks out.
    void tag(const QString &code, const QVariant &wine = {}, bool consumed = false,
             bool locked = false, bool startup = false)
    {
        insert(QStringLiteral("WCuvora"), {{QStringLiteral("V_TagCode"), code},
                                           {QStringLiteral("V_WeinID"), wine},
                                           {QStringLiteral("V_Consumed"), consumed},
                                           {QStringLiteral("V_Locked"), locked},
                                           {QStringLiteral("V_Startup"), startup}});
    }
    // Wines of the default catalogue count as the form's own; a wine of another catalogue is left
    // out, as the spread test shows.
    qint64 wine(const char *name, int stock, const char *catalogue = "Dorvane")
    {
        return addWine(QString::fromLatin1(name),
                       {{QStringLiteral("W_Bestand"), stock},
                        {QStringLiteral("W_Katalog"), QString::fromLatin1(catalogue)}});
    }
    // The condition is put into the SQL text, so "1" counts every tag.
    int count(const QString &where, const QVariantList &params = {})
    {
        return scalar(QStringLiteral("select count(*) from WCuvora where ") + where, params)
            .toInt();
    }
    QStringList codes(const QString &where)
    {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select V_TagCode from WCuvora where ") + where +
                 QStringLiteral(" order by V_TagCode"));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0)->asString();
        return out;
    }
    // The tag cursor's codes in its view, in order.
    QStringList view()
    {
        // Walks the tag cursor over its present filter and then goes back to the bookmark, so
        // reading the view does not move the record the form shows.
        dv::db::Table &t = damo->TCuvora;
        QStringList out;
        const auto mark = t.bookmark();
        for (t.first(); !t.eof(); t.next())
            out << t.field(QStringLiteral("V_TagCode"))->asString();
        t.gotoBookmark(mark);
        return out;
    }
    void select(const QString &code)
    {
        // The form follows the cursor, so this is how a test selects a tag; a code that is not
        // found stops the test.
        ASSERT_TRUE(damo->TCuvora.findKey({code})) << code.toStdString();
    }
};

} // namespace

TEST_F(CuvoraFormTest, ANewSequenceIs250FreeTagsWithOneCreationTime)
{
    auto f = form();
    // Start index 1 stands for 250, as the question shows: the typed "k0001" is upper-cased, and
    // the sequence runs from K0001250 through K0001499, 250 tags.
    newSequence(*f, QStringLiteral("k0001"), 1);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Neue Sequenz erstellen beginnend mit \"K0001250\"?"));
    EXPECT_EQ(shell.prompter->messages[0].helpContext, 377);
    EXPECT_EQ(count(QStringLiteral("1")), 250);
    const QStringList all = codes(QStringLiteral("1"));
    EXPECT_EQ(all.first(), QStringLiteral("K0001250"));
    EXPECT_EQ(all.last(), QStringLiteral("K0001499"));
    // Only the first code of the new sequence is marked as a start tag.
    EXPECT_EQ(codes(QStringLiteral("V_Startup = 1")), QStringList{QStringLiteral("K0001250")});
    // All 250 rows share one creation time, the fixed clock's.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct V_DCreate) from WCuvora")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select min(V_DCreate) from WCuvora")).toDateTime(),
              QDateTime(QDate(2024, 4, 2), QTime(8, 30, 0)));
    // Every new tag is free: not consumed, not locked, and on no wine.
    EXPECT_EQ(count(QStringLiteral("V_Consumed = 0 and V_Locked = 0 and V_WeinID is null")), 250);
    // The window shows them at once.
    EXPECT_EQ(damo->TCuvora.recordCount(), 250);
    EXPECT_EQ(panel(*f, 0), QStringLiteral("  Anzahl Anhänger:  250"));
    // With free tags there, the spread command is on.
    EXPECT_TRUE(item(*f, "m_Seq_Spread")->isEnabled());

    // The same sequence again, or one whose barcodes would be the same digits: refused with
    // the sequence in the way named, and nothing is written.
    const struct {
        const char *prefix;
        const char *named;
    } refused[] = {
        {"K0001", "Die Sequenz \"K0001250\" gibt es bereits."},
        {"b0001", "Die Sequenz \"B0001250\" hätte dieselben Barcodes wie die vorhandene Sequenz "
                  "\"K0001250\": ein Barcode enthält nur die Ziffern des Codes."},
    };
    // The clash is told before the question, and the dialog stays open for another start.
    for (const auto &c : refused) {
        // "K0001" at 250 is the same sequence; "b0001" differs only in its letter, and since a
        // barcode holds only the digits, B0001250 would read the same as K0001250.
        SCOPED_TRACE(c.prefix);
        shell.prompter->messages.clear();
        bool openAfterCreate = false;
        // This time the dialog runs modally: the single shot fires inside exec(), fills both
        // fields, clicks Create, notes whether the dialog is still open, and rejects it so that
        // exec() returns.
        f->ShowSequenceDialog = [&](TCuvora_Dlg &d) {
            QTimer::singleShot(0, &d, [&] {
                d.findChild<QComboBox *>(QStringLiteral("ComboBox1"))
                    ->setEditText(QString::fromLatin1(c.prefix));
                d.findChild<QComboBox *>(QStringLiteral("ComboBox2"))->setCurrentIndex(1);
                QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("SBCreate")),
                                  Qt::LeftButton);
                openAfterCreate = d.isVisible();
                d.reject();
            });
            d.exec();
        };
        item(*f, "m_Seq_New")->trigger();
        // Exactly one message, the refusal, shown before any question. No Ok was queued this time.
        ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
        EXPECT_EQ(shell.prompter->messages[0].text,
                  QStringLiteral("Indexfehler: Diese Cuvorá Tag Sequenz gibt es bereits!\r\n") +
                      QString::fromUtf8(c.named));
        EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Error);
        EXPECT_TRUE(openAfterCreate);
        EXPECT_EQ(count(QStringLiteral("1")), 250);
    }
    // Another range of the prefix is another sequence.
    newSequence(*f, QStringLiteral("K0001"), 0);
    // Start index 0 makes K0001000 to K0001249, a range apart from K0001250 onward, so the table
    // now holds 500 tags.
    EXPECT_EQ(count(QStringLiteral("1")), 500);
}

TEST_F(CuvoraFormTest, CreateNeedsOneLetterAndFourDigitsAndOffersOnlySuchPrefixes)
{
    TCuvoraBook book(db);
    // Start 500 gives 250 tags, C0002500 onward; with the old tag below, 251 rows.
    book.CreateSequence(QStringLiteral("C0002"), 500, QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    tag(QStringLiteral("Abcd000"), {}, false, false, true); // an old prefix of four letters
    auto f = form();
    bool shown = false;
    f->ShowSequenceDialog = [&](TCuvora_Dlg &d) {
        shown = true;
        auto *prefix = d.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        auto *create = d.findChild<QPushButton *>(QStringLiteral("SBCreate"));
        QStringList offered;
        for (int i = 0; i < prefix->count(); ++i)
            offered << prefix->itemText(i);
        // Only a prefix of one letter and four digits is offered; the old four-letter start
        // "Abcd000" is not.
        EXPECT_EQ(offered, QStringList{QStringLiteral("C0002")});
        EXPECT_EQ(d.findChild<QComboBox *>(QStringLiteral("ComboBox2"))->currentText(),
                  QStringLiteral("000"));
        EXPECT_FALSE(create->isEnabled());
        const struct {
            const char *typed;
            bool enabled;
        } cases[] = {{"k0001", true},  {"Z9999", true},  {"K001", false},  {"KK001", false},
                     {"00001", false}, {"K000a", false}, {"Ä0001", false}, {"", false}};
        // Lower case is accepted ("k0001"). A digit where the letter belongs, a letter among the
        // digits, a letter outside A to Z such as "Ä", a prefix of the wrong length or an empty
        // prefix all leave Create off.
        for (const auto &c : cases) {
            prefix->setEditText(QString::fromUtf8(c.typed));
            EXPECT_EQ(create->isEnabled(), c.enabled) << c.typed;
        }
        // Enter on a disabled Create does nothing; Esc closes.
        prefix->setEditText(QStringLiteral("K001"));
        QTest::keyClick(&d, Qt::Key_Return);
        EXPECT_TRUE(shell.prompter->messages.isEmpty());
        QTest::keyClick(&d, Qt::Key_Escape);
        // Esc closes without creating, so Created stays false.
        EXPECT_FALSE(d.Created);
    };
    item(*f, "m_Seq_New")->trigger();
    EXPECT_TRUE(shown);
    // Still the 250 C0002 tags plus the old one: the dialog wrote nothing.
    EXPECT_EQ(count(QStringLiteral("1")), 251);
}

// The real dialog, typed into: while the prefix is not one letter and four digits the dialog
// says what it must be, and Create stays off; a sequence whose digits are taken is refused
// with the sequence there is named.
TEST_F(CuvoraFormTest, TheSequenceDialogTellsWhatAPrefixIsAndWhichSequenceIsInTheWay)
{
    TCuvoraBook book(db);
    // Start 750 makes A0001750 through A0001999.
    ASSERT_TRUE(book.CreateSequence(QStringLiteral("A0001"), 750, shell.clock->current));
    auto f = form();
    // Opens the dialog through the menu and, once it is up and active, types the prefix into the
    // box and hands the dialog to look. If it is still open, the last start is chosen and Create
    // is clicked when on, with an Ok queued for its question; a dialog still open after that is
    // closed with Esc.
    const auto run = [&](const QString &prefix, const std::function<void(TCuvora_Dlg &)> &look) {
        bool shown = false;
        dv::test::AnswerModalWhenShown<TCuvora_Dlg>(f.get(), [&](TCuvora_Dlg &d) {
            shown = true;
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            auto *box = d.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
            auto *start = d.findChild<QComboBox *>(QStringLiteral("ComboBox2"));
            box->setFocus();
            QTest::keyClicks(box, prefix);
            look(d);
            if (!d.isVisible())
                return;
            // The start 750, the last of the list.
            start->setFocus();
            // End picks the last start of the list, 750.
            QTest::keyClick(start, Qt::Key_End);
            auto *create = d.findChild<QPushButton *>(QStringLiteral("SBCreate"));
            if (create->isEnabled()) {
                shell.prompter->answers << MsgResult::Ok;
                QTest::mouseClick(create, Qt::LeftButton);
            }
            if (d.isVisible())
                QTest::keyClick(&d, Qt::Key_Escape);
        });
        item(*f, "m_Seq_New")->trigger();
        EXPECT_TRUE(shown);
    };
    const QString hintText =
        QStringLiteral("Der Anfang ist ein Buchstabe mit vier Ziffern, z. B. K0001.");

    // Typed a key at a time: the hint stands until the prefix is whole, and comes back when a
    // character is taken away.
    run(QString(), [&](TCuvora_Dlg &d) {
        // The hint label must exist, since the whole check rests on it.
        auto *hint = d.findChild<QLabel *>(QStringLiteral("lbPrefixHint"));
        auto *box = d.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        auto *create = d.findChild<QPushButton *>(QStringLiteral("SBCreate"));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text(), hintText);
        // The hint shows as soon as the dialog opens with an empty box.
        EXPECT_TRUE(hint->isVisible()) << "shown before anything is typed";
        dv::test::saveShot(d, QStringLiteral("cuvora-sequence-hint"));
        const struct {
            const char *keys;
            const char *shown;
            bool valid;
        } steps[] = {{"k", "k", false},     {"000", "k000", false}, {"1", "k0001", true},
                     {"\b", "k000", false}, {"a", "k000a", false},  {"\b1", "k0001", true}};
        // The steps are typed in order into the same box, "\b" being Backspace: "k" and "000" give
        // "k000", not yet valid; "1" makes "k0001", valid; Backspace takes it back to "k000"; "a"
        // makes "k000a", invalid; Backspace and "1" restore "k0001".
        for (const auto &step : steps) {
            for (const char key : std::string(step.keys))
                if (key == '\b')
                    QTest::keyClick(box, Qt::Key_Backspace);
                else
                    QTest::keyClick(box, key);
            SCOPED_TRACE(step.shown);
            EXPECT_EQ(box->currentText(), QString::fromLatin1(step.shown));
            EXPECT_EQ(hint->isVisible(), !step.valid);
            EXPECT_EQ(create->isEnabled(), step.valid);
        }
        dv::test::saveShot(d, QStringLiteral("cuvora-sequence-valid"));
        // Closing here makes run() see a closed dialog and return without pressing Create.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // Only A0001's 250 tags: typing alone created nothing.
    EXPECT_EQ(count(QStringLiteral("1")), 250);

    // run() always picks start 750, so "k0001" would give K0001750, whose digits are those of
    // A0001750, and "a0001" is A0001750 itself.
    const struct {
        const char *typed;
        const char *named;
    } refused[] = {
        {"k0001", "Die Sequenz \"K0001750\" hätte dieselben Barcodes wie die vorhandene Sequenz "
                  "\"A0001750\": ein Barcode enthält nur die Ziffern des Codes."},
        {"a0001", "Die Sequenz \"A0001750\" gibt es bereits."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.typed);
        shell.prompter->messages.clear();
        run(QString::fromLatin1(c.typed), [](TCuvora_Dlg &) {});
        // Told at once, without the question first.
        ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
        EXPECT_EQ(shell.prompter->messages[0].text,
                  QStringLiteral("Indexfehler: Diese Cuvorá Tag Sequenz gibt es bereits!\r\n") +
                      QString::fromUtf8(c.named));
        EXPECT_EQ(count(QStringLiteral("1")), 250);
    }
    // Other digits are free.
    shell.prompter->messages.clear();
    run(QStringLiteral("k0002"), [](TCuvora_Dlg &) {});
    // K0002 at 750 runs from K0002750 through K0002999, 250 new tags.
    EXPECT_EQ(count(QStringLiteral("V_TagCode between 'K0002750' and 'K0002999'")), 250);
}

TEST_F(CuvoraFormTest, DeletingASequenceTouchesExactlyItsOwnTags)
{
    const qint64 w = wine("Riesling", 2);
    // Each case starts from an empty tag table and builds the same three sequences, changing only
    // which tag of A0001's first range hangs on a bottle and whether that tag is consumed.
    const struct {
        const char *what;
        const char *usedTag; // a tag of the sequence that hangs on a bottle, or none
        bool consumed;
        int left; // tags of the sequence left
        bool startLocked;
    } cases[] = {
        {"unused", nullptr, false, 0, false},
        {"start tag in use", "A0001000", false, 1, true},
        {"a middle tag consumed", "A0001120", true, 2, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        damo->TCuvora.close(); // the tags are written behind it below
        db.execute(QStringLiteral("delete from WCuvora"));
        TCuvoraBook book(db);
        // Start 0 gives A0001000 through A0001249, the sequence that will be deleted.
        ASSERT_TRUE(book.CreateSequence(QStringLiteral("A0001"), 0, shell.clock->current));
        // A sequence of an old four-character prefix whose codes sort in between ("A000100"
        // before "A0001000", "A000101" after "A0001009"), and the next sequence of the prefix.
        ASSERT_TRUE(book.CreateSequence(QStringLiteral("A000"), 0, shell.clock->current));
        ASSERT_TRUE(book.CreateSequence(QStringLiteral("A0001"), 250, shell.clock->current));
        if (c.usedTag)
            db.execute(QStringLiteral("update WCuvora set V_WeinID = %1, V_Consumed = %2 where "
                                      "V_TagCode = '%3'")
                           .arg(w)
                           .arg(c.consumed ? 1 : 0)
                           .arg(QString::fromLatin1(c.usedTag)));
        auto f = form();
        item(*f, "m_filter_Sequence")->trigger();
        // The sequence filter shows only the start tags, one for each sequence, in code order.
        EXPECT_EQ(view(), (QStringList{"A000000", "A0001000", "A0001250"}));
        select(QStringLiteral("A0001000"));
        ASSERT_TRUE(item(*f, "m_Seq_Delete")->isEnabled());
        shell.prompter->messages.clear();
        // Two Oks: one for the question and one for the warning that follows.
        shell.prompter->answers << MsgResult::Ok << MsgResult::Ok;
        item(*f, "m_Seq_Delete")->trigger();
        ASSERT_EQ(shell.prompter->messages.size(), 2);
        EXPECT_EQ(shell.prompter->messages[0].text,
                  QStringLiteral("Die ganze Sequenz \"A0001000\" jetzt löschen?"));
        EXPECT_EQ(shell.prompter->messages[1].icon, MsgIcon::Warning);
        // Eight-character codes below A0001250 are the deleted sequence's. Unused, it goes away
        // entirely (0 left). A tag on a bottle keeps its start tag and itself: 1 left when the
        // start tag is the one in use, 2 when A0001120 is consumed. The start tag is then locked.
        EXPECT_EQ(count(QStringLiteral("length(V_TagCode) = 8 and V_TagCode < 'A0001250'")),
                  c.left);
        EXPECT_EQ(count(QStringLiteral("V_TagCode = 'A0001000' and V_Locked = 1")),
                  c.startLocked ? 1 : 0);
        // The old prefix's 250 seven-character tags and the next range's 250 are untouched,
        // although the old codes sort in between the deleted ones.
        EXPECT_EQ(count(QStringLiteral("length(V_TagCode) = 7")), 250);
        EXPECT_EQ(count(QStringLiteral("V_TagCode >= 'A0001250' and length(V_TagCode) = 8")), 250);

        // With a locked start tag left, a second delete and an unlock are each refused with a
        // message, and the same sequence cannot be made again.
        if (c.startLocked) {
            // A locked sequence is neither deleted again nor unlocked nor made anew.
            shell.prompter->messages.clear();
            select(QStringLiteral("A0001000"));
            item(*f, "m_Seq_Delete")->trigger();
            item(*f, "m_tag_Unlock")->trigger();
            ASSERT_EQ(shell.prompter->messages.size(), 2);
            EXPECT_EQ(shell.prompter->messages[0].text,
                      QStringLiteral("Eine gesperrte Sequenz kann nicht gelöscht werden!"));
            EXPECT_EQ(
                shell.prompter->messages[1].text,
                QStringLiteral("Das Entsperren einer gesperrten Sequenz ist nicht mehr möglich!"));
            EXPECT_FALSE(book.CreateSequence(QStringLiteral("A0001"), 0, shell.clock->current));
        } else {
            // Deleted entirely, the sequence can be made anew.
            EXPECT_TRUE(book.CreateSequence(QStringLiteral("A0001"), 0, shell.clock->current));
        }
    }
}

TEST_F(CuvoraFormTest, SpreadGivesFreeTagsToOwnUntaggedWinesOrSaysWhyNot)
{
    TCuvoraBook book(db);
    // Start 0 gives S0001000 through S0001249; the delete below keeps S0001000 to S0001009, 10
    // tags.
    book.CreateSequence(QStringLiteral("S0001"), 0, shell.clock->current);
    // 10 free tags are left.
    db.execute(QStringLiteral("delete from WCuvora where V_TagCode >= 'S0001010'"));
    // Only untagged wines of the own catalogue need tags: A with 5 bottles and B with 7, 12 in
    // all. "Fremd" is of another catalogue, "Tagged" already has a tag, and "Empty" has no
    // bottles.
    const qint64 a = wine("A", 5);
    const qint64 b = wine("B", 7);
    wine("Fremd", 20, "Katalog"); // another catalogue's wine
    const qint64 tagged = wine("Tagged", 4);
    tag(QStringLiteral("T0001000"), tagged);
    wine("Empty", 0);

    auto f = form();
    shell.prompter->messages.clear();
    item(*f, "m_Seq_Spread")->trigger();
    // 10 free tags are fewer than 12 bottles, so there is a warning and no tag is given.
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(
        shell.prompter->messages[0].text,
        QStringLiteral("Es sind nicht genügend freie Anhänger (nur 10) zum \"anhängen\" an 12 "
                       "Weinflaschen verfügbar!"));
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(count(QStringLiteral("V_WeinID is not null")), 1);

    // Two more tags: now they suffice.
    tag(QStringLiteral("S0001010"));
    tag(QStringLiteral("S0001011"));
    // Locked, so it is not free: the free count is 10 + 2 = 12, exactly enough.
    tag(QStringLiteral("S0001012"), {}, false, true); // locked: not given
    shell.prompter->messages.clear();
    shell.prompter->answers << MsgResult::Ok;
    item(*f, "m_Seq_Spread")->trigger();
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("12 von 12 freien Anhängern an 12 Weinflaschen \"anhängen\"?!"));
    EXPECT_EQ(shell.prompter->messages[1].text,
              QStringLiteral("Erfolgreich! Es sind jetzt noch 0 Anhänger unbenutzt!"));
    // Each wine gets as many tags as it has bottles, and A's first tag is the lowest free code,
    // S0001000.
    EXPECT_EQ(count(QStringLiteral("V_WeinID = ?"), {a}), 5);
    EXPECT_EQ(count(QStringLiteral("V_WeinID = ?"), {b}), 7);
    EXPECT_EQ(codes(QStringLiteral("V_WeinID = %1").arg(a)).first(), QStringLiteral("S0001000"));
    EXPECT_EQ(count(QStringLiteral("V_TagCode = 'S0001012' and V_WeinID is null")), 1);

    // Nothing left to do.
    shell.prompter->messages.clear();
    // No untagged bottle is left, so the command only says there is nothing to do.
    item(*f, "m_Seq_Spread")->trigger();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Nichts zu tun! Alle Weinflaschen haben bereits einen Anhänger..."));
}

TEST_F(CuvoraFormTest, FiltersStatesColoursLockAndUnlock)
{
    const qint64 w = wine("Riesling", 3);
    const qint64 other = wine("Other", 1);
    // L0001000 is a free start tag and 1001 is free; 1002 hangs on w and 1005 on the other wine;
    // 1003 is consumed and 1004 both consumed and locked, both on w; 1006 is free but locked.
    tag(QStringLiteral("L0001000"), {}, false, false, true);
    tag(QStringLiteral("L0001001"));
    tag(QStringLiteral("L0001002"), w);
    tag(QStringLiteral("L0001003"), w, true);
    tag(QStringLiteral("L0001004"), w, true, true);
    tag(QStringLiteral("L0001005"), other);
    tag(QStringLiteral("L0001006"), {}, false, true);

    // In mode 1, on w, "none" shows only w's tags and "InUse" leaves out the other wine's 1005,
    // while "Unused" still lists the free tags of the whole table. Locked 1006 is never counted as
    // unused.
    const struct {
        int mode;
        const char *filter;
        QStringList shown;
    } cases[] = {
        {0,
         "m_filter_none",
         {"L0001000", "L0001001", "L0001002", "L0001003", "L0001004", "L0001005", "L0001006"}},
        {0, "m_filter_Unused", {"L0001000", "L0001001"}},
        {0, "m_filter_InUse", {"L0001002", "L0001005"}},
        {0, "m_filter_Consumed", {"L0001003", "L0001004"}},
        {0, "m_filter_Locked", {"L0001004", "L0001006"}},
        {0, "m_filter_Sequence", {"L0001000"}},
        {1, "m_filter_none", {"L0001002", "L0001003", "L0001004"}},
        {1, "m_filter_Unused", {"L0001000", "L0001001"}},
        {1, "m_filter_InUse", {"L0001002"}},
        {1, "m_filter_Consumed", {"L0001003", "L0001004"}},
        {1, "m_filter_Locked", {"L0001004", "L0001006"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " mode " + std::to_string(c.mode));
        auto f = form(c.mode, w, 3);
        // The sequence filter is offered only in mode 0.
        EXPECT_EQ(item(*f, "m_filter_Sequence")->isVisible(), c.mode == 0);
        item(*f, c.filter)->trigger();
        EXPECT_EQ(view(), c.shown);
        // Panel 0 counts the rows shown; panel 3 names the filter by its menu text.
        EXPECT_EQ(panel(*f, 0), QStringLiteral("  Anzahl Anhänger:  %1").arg(c.shown.size()));
        EXPECT_EQ(panel(*f, 3), QStringLiteral("  Filter:  ") + item(*f, c.filter)->text());
    }

    // The state colour of the current tag, and of each row of the grid that is not current.
    auto f = form();
    // Shape5's background shows the state of the current tag.
    auto *shape = f->findChild<QFrame *>(QStringLiteral("Shape5"));
    const auto colourOf = [&](const char *code) {
        select(QString::fromLatin1(code));
        return shape->palette().color(QPalette::Window);
    };
    // Index 0 is the colour for a free tag, 1 for one on a bottle, 2 for a consumed tag and 3 for
    // a locked tag, as these four tags show.
    EXPECT_EQ(colourOf("L0001001"), ColorFromBGR(TagStateColors[0]));
    EXPECT_EQ(colourOf("L0001002"), ColorFromBGR(TagStateColors[1]));
    EXPECT_EQ(colourOf("L0001003"), ColorFromBGR(TagStateColors[2]));
    EXPECT_EQ(colourOf("L0001004"), ColorFromBGR(TagStateColors[3]));
    // L0001004 hangs on w, so the storage number panel shows w's id.
    EXPECT_EQ(panel(*f, 2), QStringLiteral("  Lagernummer:  %1").arg(w));
    auto *grid = f->findChild<QWidget *>(QStringLiteral("DBGrid1"));
    select(QStringLiteral("L0001000"));
    // The grid is grabbed with row 0 current, so row 0 shows the highlight and every other row
    // shows its state colour. Each pixel is taken 3 pixels inside the cell's corner, mapped from
    // the viewport to the grid.
    const QImage shot = grid->grab().toImage();
    const auto *view = qobject_cast<QAbstractItemView *>(grid);
    const auto pixelOf = [&](int row) {
        const QRect r = view->visualRect(view->model()->index(row, 0));
        return QColor(shot.pixel(view->viewport()->mapTo(grid, r.topLeft() + QPoint(3, 3))));
    };
    EXPECT_EQ(pixelOf(3), ColorFromBGR(TagStateColors[2])); // consumed, though it has a wine
    EXPECT_EQ(pixelOf(4), ColorFromBGR(TagStateColors[3])); // locked, whatever else it is
    EXPECT_EQ(pixelOf(0), f->palette().color(QPalette::Highlight));

    // Lock a free tag, unlock it; a start tag cannot be locked.
    select(QStringLiteral("L0001001"));
    // A free, unlocked tag can be locked but not unlocked.
    EXPECT_TRUE(item(*f, "m_tag_Lock")->isEnabled());
    EXPECT_FALSE(item(*f, "m_tag_Unlock")->isEnabled());
    shell.prompter->answers << MsgResult::Ok;
    item(*f, "m_tag_Lock")->trigger();
    EXPECT_EQ(shell.prompter->messages.last().text,
              QStringLiteral("Anhänger \"L0001001\" jetzt sperren?"));
    // The lock time is the fixed clock's time.
    EXPECT_EQ(scalar(QStringLiteral("select V_DLocked from WCuvora where V_TagCode = 'L0001001'"))
                  .toDateTime(),
              shell.clock->current);
    select(QStringLiteral("L0001001"));
    EXPECT_TRUE(item(*f, "m_tag_Unlock")->isEnabled());
    // Yes answers the unlock question; both the lock flag and its time are cleared.
    shell.prompter->answers << MsgResult::Yes;
    item(*f, "m_tag_Unlock")->trigger();
    EXPECT_EQ(
        count(QStringLiteral("V_TagCode = 'L0001001' and V_Locked = 0 and V_DLocked is null")), 1);
    // Locking a start tag is refused with a message, so no answer is queued for it.
    select(QStringLiteral("L0001000"));
    item(*f, "m_tag_Lock")->trigger();
    EXPECT_EQ(shell.prompter->messages.last().text,
              QStringLiteral("Das Sperren des ersten Anhängers einer Sequenz nicht möglich!"));
    // L0001004 and L0001006 are still the only locked tags: 1001 was unlocked again, and the lock
    // on 1000 was refused.
    EXPECT_EQ(count(QStringLiteral("V_Locked = 1")), 2);
}

TEST_F(CuvoraFormTest, NotesOnlyOnTagsWithABottleAndClosingLeavesTheFreeTagsWithAQuestion)
{
    const qint64 w = wine("Riesling", 1);
    tag(QStringLiteral("N0001000"), {}, false, false, true);
    tag(QStringLiteral("N0001001"), w);
    auto f = form();
    auto *note = f->findChild<QLineEdit *>(QStringLiteral("DBEdit2"));
    select(QStringLiteral("N0001000"));
    // A free tag carries no note, so the field takes no typing.
    EXPECT_TRUE(note->isReadOnly());
    select(QStringLiteral("N0001001"));
    ASSERT_FALSE(note->isReadOnly());
    note->setFocus();
    QTest::keyClicks(note, QStringLiteral("Kiste 4"));

    // Automatic tags are off and one tag is free: closing recommends switching them on.
    ASSERT_FALSE(setup->DefSetCuvora);
    // Yes switches automatic tags on, both in the setup and in the registry.
    shell.prompter->answers << MsgResult::Yes;
    f->findChild<QPushButton *>(QStringLiteral("SBClose"))->click();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(
        shell.prompter->messages[0].text,
        QStringLiteral("Es sind 1 freie Anhänger verfügbar!\r\nBei Verwendung der Cuvorá Tags "
                       "sollte die automatischen Zuordnung aktiviert sein...\r\nEs wir sehr "
                       "empfohlen diese jetzt zu aktivieren?"));
    EXPECT_TRUE(setup->DefSetCuvora);
    EXPECT_TRUE(ReadRegBool(QStringLiteral("Setup"), QStringLiteral("DefSetCuvora")));
    // The note typed before closing is in the database.
    EXPECT_EQ(scalar(QStringLiteral("select V_Text from WCuvora where V_TagCode = 'N0001001'"))
                  .toString(),
              QStringLiteral("Kiste 4"));
    // On closing, the tag table is left filtered to free, unlocked tags and filtering stays on.
    EXPECT_EQ(damo->TCuvora.filter(), QStringLiteral("V_WeinID = null and V_Locked = 'FALSE'"));
    EXPECT_TRUE(damo->TCuvora.isFiltered());
    EXPECT_FALSE(f->isVisible());
}

// A free tag carries no storage place and no note: both fields take no typing and show it, on
// the window's background and without a list to choose from; a tag on a bottle makes them white.
TEST_F(CuvoraFormTest, TheFieldsOfAFreeTagLookReadOnly)
{
    const qint64 w = wine("Riesling", 1);
    tag(QStringLiteral("N0001000"), {}, false, false, true);
    tag(QStringLiteral("N0001001"), w);
    auto f = form();
    // The form must be the active window for the typing and the focus below to reach its fields.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    auto *note = f->findChild<QLineEdit *>(QStringLiteral("DBEdit2"));
    auto *place = f->findChild<dv::dbui::DBComboBox *>(QStringLiteral("DBCBLagerplatz"));
    ASSERT_TRUE(note && place);
    const QColor window = f->palette().color(QPalette::Window);
    const QColor base = f->palette().color(QPalette::Base);
    // The check tells the two looks apart only if the window and base colours differ.
    ASSERT_NE(window, base);

    select(QStringLiteral("N0001000"));
    dv::test::saveShot(*f, QStringLiteral("cuvora-free-tag"));
    // Typing into either field of a free tag changes nothing, and each keeps the window's
    // background.
    for (QWidget *field : {static_cast<QWidget *>(note), static_cast<QWidget *>(place)}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Kiste"));
        EXPECT_EQ(dv::test::ShownBackground(*field), window);
    }
    EXPECT_EQ(note->text(), QString());
    EXPECT_EQ(place->currentText(), QString());
    // The click falls near the right edge, where a combo box opens its list; none opens.
    QTest::mouseClick(place, Qt::LeftButton, {}, QPoint(place->width() - 6, place->height() / 2));
    EXPECT_FALSE(place->view()->isVisible()) << "no list for a field that takes nothing";
    // Nothing typed reached the database.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WCuvora where V_Text is not null or "
                                    "V_Lagerplatz is not null"))
                  .toInt(),
              0);

    select(QStringLiteral("N0001001"));
    dv::test::saveShot(*f, QStringLiteral("cuvora-tag-in-use"));
    // On a tag with a bottle, both fields are drawn on the base colour.
    for (QWidget *field : {static_cast<QWidget *>(note), static_cast<QWidget *>(place)})
        EXPECT_EQ(dv::test::ShownBackground(*field), base) << field->objectName().toStdString();
}

// A storage place longer than its field is not cut without a word: the user is told what is
// stored, as on the wine's page.
TEST_F(CuvoraFormTest, AStoragePlaceLongerThanItsFieldIsStoredCutAndTheUserIsTold)
{
    const qint64 w = wine("Riesling", 2);
    tag(QStringLiteral("P0001000"), w, false, false, true);
    tag(QStringLiteral("P0001001"), w);
    const QString typed = QStringLiteral(
        "Regal 3 / Fach 12, hinten links unter der Kellertreppe neben den Sektflaschen");
    // The place is expected cut to its first 64 characters, ending at "den" with no blank after
    // it.
    const QString kept = typed.left(64);
    ASSERT_EQ(kept,
              QStringLiteral("Regal 3 / Fach 12, hinten links unter der Kellertreppe neben den"));

    // Run modally: the single shot does its work inside exec(), and the Esc at its end closes the
    // form so that exec() returns.
    TCuvoraForm f(*damo);
    f.Mode = 0;
    QStringList offered;
    QTimer::singleShot(0, &f, [&] {
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        select(QStringLiteral("P0001001"));
        auto *place = f.findChild<dv::dbui::DBComboBox *>(QStringLiteral("DBCBLagerplatz"));
        place->setFocus();
        QTest::keyClicks(place, typed);
        // Tab leaves the field, which stores the typed place; the cut notice and the stored value
        // are checked after exec() returns.
        QTest::keyClick(place, Qt::Key_Tab);
        // The next tag: the place stored is offered in the list.
        select(QStringLiteral("P0001000"));
        // On another tag, the list offers the place as it was stored, already cut.
        place->showPopup();
        for (int i = 0; i < place->count(); ++i)
            offered << place->itemText(i);
        place->hidePopup();
        select(QStringLiteral("P0001001"));
        dv::test::saveShot(f, QStringLiteral("cuvora-storage-place-cut"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    f.exec();
    // The cut notice is the only message shown.
    EXPECT_EQ(shell.prompter->shownTexts().toStdString(),
              QStringLiteral("Der Text passt nicht unverändert in das Feld \"Lagerplatz\" und wird "
                             "als \"%1\" gespeichert.")
                  .arg(kept)
                  .toStdString());
    EXPECT_EQ(
        scalar(QStringLiteral("select V_Lagerplatz from WCuvora where V_TagCode = 'P0001001'"))
            .toString(),
        kept);
    EXPECT_EQ(offered, QStringList{kept});
    EXPECT_FALSE(f.isVisible());
}

TEST_F(CuvoraFormTest, MergeGivesTheWineItsMissingTags)
{
    // Three bottles and one tag, so two are missing; four free tags, M0001001 through M0001004,
    // follow.
    const qint64 w = wine("Riesling", 3);
    tag(QStringLiteral("M0001000"), w, false, false, true);
    for (int i = 1; i < 5; ++i)
        tag(TagCode(QStringLiteral("M0001"), i));
    auto f = form(1, w, 3);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Cuvorá Tags Info <Riesling - 2019>"));
    // Mode 1 shows only w's own tag.
    EXPECT_EQ(view(), QStringList{QStringLiteral("M0001000")});
    ASSERT_TRUE(item(*f, "m_tag_Merge")->isEnabled());
    shell.prompter->answers << MsgResult::Ok;
    item(*f, "m_tag_Merge")->trigger();
    // 3 bottles less 1 tag gives 2 tags to hang on, taken from the lowest free codes.
    EXPECT_EQ(shell.prompter->messages.last().text,
              QStringLiteral("2  Anhänger \"anhängen\"?  \r\n"));
    EXPECT_EQ(codes(QStringLiteral("V_WeinID = %1").arg(w)),
              (QStringList{"M0001000", "M0001001", "M0001002"}));
    // Now the tags match the bottles, so Merge is off.
    EXPECT_EQ(view().size(), 3);
    EXPECT_FALSE(item(*f, "m_tag_Merge")->isEnabled());
}

// Whichever filter the wine's window shows (here all free tags of the table), the question and
// the command count the wine's own unconsumed tags.
TEST_F(CuvoraFormTest, MergeCountsTheWinesTagsNotTheFilterShown)
{
    // Five bottles; w has two unconsumed tags and one consumed tag, and nine free tags, M0001003
    // through M0001011, follow.
    const qint64 w = wine("Riesling", 5);
    tag(QStringLiteral("M0001000"), w, false, false, true);
    tag(QStringLiteral("M0001001"), w);
    tag(QStringLiteral("M0001002"), w, true); // consumed: no longer on a bottle
    for (int i = 3; i < 12; ++i)
        tag(TagCode(QStringLiteral("M0001"), i));
    auto f = form(1, w, 5);
    item(*f, "m_filter_Unused")->trigger();
    // The "Unused" filter shows the nine free tags, not w's own.
    EXPECT_EQ(view().size(), 9);
    ASSERT_TRUE(item(*f, "m_tag_Merge")->isEnabled());
    shell.prompter->answers << MsgResult::Ok;
    item(*f, "m_tag_Merge")->trigger();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    // 5 bottles less the 2 unconsumed tags makes 3; the consumed tag and the filtered view do not
    // count.
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("3  Anhänger \"anhängen\"?  \r\n"));
    EXPECT_EQ(count(QStringLiteral("V_WeinID = ? and V_Consumed = 0"), {w}), 5);
    EXPECT_FALSE(item(*f, "m_tag_Merge")->isEnabled());

    // All five bottles tagged: another filter with fewer rows than bottles enables nothing.
    item(*f, "m_filter_Locked")->trigger();
    EXPECT_TRUE(view().isEmpty());
    EXPECT_FALSE(item(*f, "m_tag_Merge")->isEnabled());
}

TEST_F(CuvoraFormTest, TheBarcodeShownReadsBackAsTheDigitsTheQuickWithdrawalTakes)
{
    const qint64 w = addWine(QStringLiteral("Riesling"), {{QStringLiteral("W_Bestand"), 2},
                                                          {QStringLiteral("W_Jahrgang"), 2019}});
    // Two bottles booked in; with K0001 created from 250, the wine is given two tags, and K0001251
    // is selected below.
    addBooking(w, 2, QDate(2024, 1, 5));
    TCuvoraBook book(db);
    book.CreateSequence(QStringLiteral("K0001"), 250, shell.clock->current);
    book.AssignTags(int(w), 2, 0);
    auto f = form(1, w, 2);
    select(QStringLiteral("K0001251"));
    // The code is shown split into its prefix and its number.
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("lbTag1st"))->text(), QStringLiteral("K0001"));
    EXPECT_EQ(f->findChild<QLabel *>(QStringLiteral("lbTag2st"))->text(), QStringLiteral("251"));
    const QPixmap barcode = f->findChild<QLabel *>(QStringLiteral("imBarcode"))->pixmap();
    ASSERT_FALSE(barcode.isNull());
    const QString digits = DecodeWithZbar(barcode.toImage(), folder);
    // The barcode carries only the digits: "K0001251" reads as "0001251", with the letter left
    // out.
    EXPECT_EQ(digits, QStringLiteral("0001251"));
    // The form is closed before the quick withdrawal opens on the same module.
    f.reset();

    TQuick_Dlg quick(nullptr, damo.get());
    quick.show();
    QApplication::setActiveWindow(&quick);
    auto *edit = quick.findChild<QLineEdit *>(QStringLiteral("edBarcode"));
    edit->setFocus();
    // The digits are typed and ended with Return, as a barcode reader would send them.
    QTest::keyClicks(edit, digits);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(quick.findChild<QLabel *>(QStringLiteral("Panel3"))->text(),
              QStringLiteral(" Cuvorá: 0001251 >> %1 - Riesling (2019)").arg(w));
    // The quick withdrawal finds the tag by its digits, shows it with its wine, and marks it
    // consumed.
    EXPECT_EQ(count(QStringLiteral("V_TagCode = 'K0001251' and V_Consumed = 1")), 1);
}
