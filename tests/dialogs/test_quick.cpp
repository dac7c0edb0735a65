// The quick withdrawal: what each scanned code shows, sounds and stores; the test option; the
// question; a failed write; what the edit accepts; the occasion text; the two remembered boxes;
// the main window's wine record after a withdrawal.
#include "core/DVSystem.h"
#include "data/DVCuvoraBook.h"
#include "data/WineStock.h"
#include "dialogs/DVQuick.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using dv::shell::MsgResult;
using dv::shell::Sound;

namespace
{

// Status line backgrounds: red for refusals and failed writes, yellow for a tag already used, lime
// for a wine found.
const QColor Red(255, 0, 0);
const QColor Yellow(255, 255, 0);
const QColor Lime(0, 255, 0);

class QuickTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        // A fixed clock, so the booking's date and the tag's consumed time can be compared
        // exactly.
        shell.clock->current = QDateTime(QDate(2024, 6, 7), QTime(19, 45, 10));
        riesling = wine("Riesling", 2019, 4);
        lemberger = wine("Lemberger", 2018, 0);
        silvaner = wine("Silvaner", 2020, 2);
        // Riesling's four tags, scanned later as 0001000 to 0001003.
        for (int i = 0; i < 4; ++i)
            tag(TagCode(QStringLiteral("A0001"), i), riesling);
        // Lemberger's tag is already consumed. With its stock at 0, the scan reports no stock
        // rather than already used.
        tag(QStringLiteral("A0001004"), lemberger, true);
        // Silvaner's first tag is locked; 0001006 is the one that can be withdrawn.
        tag(QStringLiteral("A0001005"), silvaner, false, true);
        tag(QStringLiteral("A0001006"), silvaner);
        // A tag with no wine and no booking. Its scan reads as not found, like an unknown code.
        tag(QStringLiteral("A0001100")); // free
        // Two tags whose barcodes are the same digits (made before prefixes had to differ).
        tag(QStringLiteral("A0002000"), riesling);
        // Both tags match the scan 0002000, so it is refused as not unique.
        tag(QStringLiteral("B0002000"), silvaner);
        createModule();
    }

    qint64 wine(const char *name, int vintage, int stock)
    {
        // Adds a wine with the given stock. It books either that stock or at least one bottle, and
        // for stock 0 adds a second booking of -1, so Lemberger's bookings come to 0.
        const qint64 id = addWine(QString::fromLatin1(name),
                                  {{QStringLiteral("W_Jahrgang"), vintage},
                                   {QStringLiteral("W_Bestand"), stock},
                                   {QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                                   {QStringLiteral("W_Waehrung"), 1}});
        addBooking(id, std::max(stock, 1), QDate(2023, 1, 10));
        if (stock == 0)
            addBooking(id, -1, QDate(2023, 2, 10));
        return id;
    }

    void tag(const QString &code, const QVariant &wine = {}, bool consumed = false,
             bool locked = false)
    {
        // A tag with a wine also gets booking id 9; a free tag leaves both wine and booking null.
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), code},
                {QStringLiteral("V_WeinID"), wine},
                {QStringLiteral("V_BuchID"), wine.isValid() ? 9 : QVariant()},
                {QStringLiteral("V_Consumed"), consumed},
                {QStringLiteral("V_Locked"), locked}});
    }

    std::unique_ptr<TQuick_Dlg> open()
    {
        // Shown without exec and made the active, focused window, so QTest's key clicks reach the
        // code edit.
        auto dlg = std::make_unique<TQuick_Dlg>(nullptr, damo.get());
        dlg->show();
        QApplication::setActiveWindow(dlg.get());
        edit(*dlg)->setFocus();
        return dlg;
    }
    static QLineEdit *edit(TQuick_Dlg &d)
    {
        return d.findChild<QLineEdit *>(QStringLiteral("edBarcode"));
    }
    static QLabel *status(TQuick_Dlg &d) { return d.findChild<QLabel *>(QStringLiteral("Panel3")); }
    static QColor statusColour(TQuick_Dlg &d)
    {
        return status(d)->palette().color(QPalette::Window);
    }
    static QTreeWidget *history(TQuick_Dlg &d)
    {
        return d.findChild<QTreeWidget *>(QStringLiteral("vleHistory"));
    }
    static QCheckBox *box(TQuick_Dlg &d, const char *name)
    {
        return d.findChild<QCheckBox *>(QString::fromLatin1(name));
    }

    // Types the text as a scanner does and ends it with Enter.
    static void scan(TQuick_Dlg &d, const QString &text)
    {
        QTest::keyClicks(edit(d), text);
        QTest::keyClick(edit(d), Qt::Key_Return);
    }

    int stock(qint64 wine)
    {
        return scalar(QStringLiteral("select W_Bestand from WWein where W_WeinID = ?"), {wine})
            .toInt();
    }
    int bookings(qint64 wine)
    {
        return scalar(QStringLiteral("select count(*) from WKeller where W_WeinID = ?"), {wine})
            .toInt();
    }
    int consumed()
    {
        // Starts at 1 from Lemberger's pre-consumed tag.
        return scalar(QStringLiteral("select count(*) from WCuvora where V_Consumed = 1")).toInt();
    }

    qint64 riesling = 0, lemberger = 0, silvaner = 0;
};

} // namespace

TEST_F(QuickTest, EachCodeShowsItsOutcomeInColourWithItsSound)
{
    // The cases run in order on one dialog, so the second scan of 0001001 finds the tag the first
    // one used.
    const struct {
        const char *code;
        const char *status;
        QColor colour;
        Sound sound;
        int riesling; // stock afterwards
    } cases[] = {
        {"0001001", " Cuvorá: 0001001 >> 1 - Riesling (2019)", Lime, Sound::Beep, 3},
        {"0001001", " Cuvorá: 0001001 >>  bereits verbraucht!", Yellow, Sound::Exclamation, 3},
        {"0009999", " Cuvorá: 0009999 >>  nicht gefunden!", Red, Sound::Exclamation, 3},
        {"0001100", " Cuvorá: 0001100 >>  nicht gefunden!", Red, Sound::Exclamation, 3},
        {"0002000", " Cuvorá: 0002000 >>  nicht eindeutig!", Red, Sound::Exclamation, 3},
        {"0001004", " Cuvorá: 0001004 >>  kein Bestand!", Red, Sound::Stop, 3},
        {"0001005", " Cuvorá: 0001005 >>  gesperrt!", Red, Sound::Exclamation, 3},
        {"0001000", " Cuvorá: 0001000 >> 1 - Riesling (2019)", Lime, Sound::Beep, 2},
    };
    auto dlg = open();
    ASSERT_TRUE(dlg->findChild<QToolButton *>(QStringLiteral("SBEntnehmen"))->isEnabled());
    int withdrawn = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // Bookings over all three wines: a lime outcome adds exactly one booking, and every other
        // outcome adds none.
        const int before = bookings(riesling) + bookings(silvaner) + bookings(lemberger);
        // Cleared per scan, so each case sees exactly one sound.
        shell.sounds->played.clear();
        scan(*dlg, QString::fromLatin1(c.code));
        EXPECT_EQ(status(*dlg)->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(statusColour(*dlg), c.colour);
        EXPECT_EQ(shell.sounds->played, QList<Sound>{c.sound});
        EXPECT_EQ(stock(riesling), c.riesling);
        EXPECT_EQ(edit(*dlg)->text(), QString()); // ready for the next scan
        const bool out = c.colour == Lime;
        withdrawn += out ? 1 : 0;
        EXPECT_EQ(bookings(riesling) + bookings(silvaner) + bookings(lemberger),
                  before + (out ? 1 : 0));
    }
    // Only the two lime scans count as withdrawn.
    EXPECT_EQ(dlg->Withdrawn(), 2);
    EXPECT_EQ(stock(silvaner), 2);
    EXPECT_EQ(stock(lemberger), 0);
    // Confirmation is off for a new user, so no question was asked.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    // What the withdrawal of A0001000 stored.
    dv::db::Query row(&db);
    // The newest Riesling booking, written by the scan of 0001000: status "A", one bottle out, the
    // clock's day, the default occasion followed by the code in brackets, currency 1, and no price
    // or dealer.
    row.setSql(QStringLiteral(
        "select K_Status, K_Anzahl, K_Bestand, K_Datum, K_Anlass, K_Waehrung, "
        "K_Preis, K_Haendler from WKeller where W_WeinID = ? order by K_BuchID desc"));
    row.setParam(1, riesling);
    row.open();
    EXPECT_EQ(row.field(0)->asString(), QStringLiteral("A"));
    EXPECT_EQ(row.field(1)->asInteger(), -1);
    EXPECT_EQ(row.field(2)->asInteger(), 3);
    EXPECT_EQ(row.field(3)->asDate(), QDate(2024, 6, 7));
    EXPECT_EQ(row.field(4)->asString(), QStringLiteral("Cuvorá Quick Entnahme [0001000]"));
    EXPECT_EQ(row.field(5)->asInteger(), 1);
    EXPECT_TRUE(row.field(6)->isNull());
    EXPECT_TRUE(row.field(7)->isNull());
    // The tag keeps the clock's full date and time as its consumed time, and its booking id 9 is
    // unchanged.
    EXPECT_EQ(scalar(QStringLiteral("select V_DConsumed from WCuvora where V_TagCode = 'A0001000'"))
                  .toDateTime(),
              QDateTime(QDate(2024, 6, 7), QTime(19, 45, 10)));
    EXPECT_EQ(
        scalar(QStringLiteral("select V_BuchID from WCuvora where V_TagCode = 'A0001000'")).toInt(),
        9);
    EXPECT_EQ(consumed(), 3); // A0001004 before, A0001001 and A0001000 now
    // Newest first in the history.
    ASSERT_EQ(history(*dlg)->topLevelItemCount(), 2);
    EXPECT_EQ(history(*dlg)->topLevelItem(0)->text(0), QStringLiteral(" 0001000"));
    EXPECT_EQ(history(*dlg)->topLevelItem(0)->text(1), QStringLiteral(" Riesling (2019)"));
}

TEST_F(QuickTest, WineNamesShowAsTypedNeverAsMarkup)
{
    // A wine whose name looks like markup, withdrawn by a scan in the open window.
    const qint64 markup = wine("AT&T <script>x</script>", 2021, 2);
    tag(QStringLiteral("A0003000"), markup);
    TQuick_Dlg dlg(nullptr, damo.get());
    QString shownText;
    QImage shown, plain;
    // The zero timer scans while exec() runs the dialog. Escape then closes it and lets exec
    // return.
    QTimer::singleShot(0, &dlg, [&] {
        QApplication::setActiveWindow(&dlg);
        edit(dlg)->setFocus();
        scan(dlg, QStringLiteral("0003000"));
        QLabel *line = status(dlg);
        shownText = line->text();
        shown = line->grab().toImage();
        // The same text drawn as plain text by a label like the status line.
        QLabel reference;
        // The reference label renders the same text as plain text, copying the status line's font,
        // palette, frame, alignment and size. Equal images mean the status line did not interpret
        // the name.
        reference.setTextFormat(Qt::PlainText);
        reference.setFont(line->font());
        reference.setPalette(line->palette());
        reference.setAutoFillBackground(true);
        reference.setFrameShape(line->frameShape());
        reference.setFrameShadow(line->frameShadow());
        reference.setAlignment(line->alignment());
        reference.setText(line->text());
        reference.resize(line->size());
        plain = reference.grab().toImage();
        dv::test::saveShot(dlg, QStringLiteral("quick-markup"));
        QTest::keyClick(edit(dlg), Qt::Key_Escape);
    });
    dlg.exec();
    EXPECT_EQ(
        shownText,
        QStringLiteral(" Cuvorá: 0003000 >> %1 - AT&T <script>x</script> (2021)").arg(markup));
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, plain) << "the status line draws the name as the text it is";
    // The scan withdrew one of the two bottles.
    EXPECT_EQ(stock(markup), 1);
    ASSERT_EQ(history(dlg)->topLevelItemCount(), 1);
    EXPECT_EQ(history(dlg)->topLevelItem(0)->text(1),
              QStringLiteral(" AT&T <script>x</script> (2021)"));
}

TEST_F(QuickTest, TestModeLooksUpAgainAndAgainAndChangesNothing)
{
    auto dlg = open();
    box(*dlg, "cbTest")->click();
    // The same code three times, each found in lime, because test mode never marks the tag
    // consumed.
    for (int i = 0; i < 3; ++i) {
        scan(*dlg, QStringLiteral("0001002"));
        EXPECT_EQ(status(*dlg)->text(), QStringLiteral(" Cuvorá: 0001002 >> 1 - Riesling (2019)"));
        EXPECT_EQ(statusColour(*dlg), Lime);
    }
    ASSERT_EQ(history(*dlg)->topLevelItemCount(), 3);
    // The oldest entry is last; a test-mode lookup marks its wine with '*'.
    EXPECT_EQ(history(*dlg)->topLevelItem(2)->text(1), QStringLiteral(" Riesling (2019)*"));
    EXPECT_EQ(stock(riesling), 4);
    EXPECT_EQ(bookings(riesling), 1);
    // Still only Lemberger's tag is consumed: test mode wrote no booking, stock or tag.
    EXPECT_EQ(consumed(), 1);
    EXPECT_EQ(dlg->Withdrawn(), 0);
}

TEST_F(QuickTest, ShortCodesLettersAndPastedTextAreRefused)
{
    auto dlg = open();
    QLineEdit *e = edit(*dlg);
    // Six digits are refused in red with an exclamation, and the edit keeps them so the seventh
    // can be typed.
    scan(*dlg, QStringLiteral("123456"));
    EXPECT_EQ(status(*dlg)->text(),
              QStringLiteral(" Cuvorá: 123456 >>  7-stellige Eingabe notwendig!"));
    EXPECT_EQ(statusColour(*dlg), Red);
    EXPECT_EQ(shell.sounds->played, QList<Sound>{Sound::Exclamation});
    EXPECT_EQ(e->text(), QStringLiteral("123456")); // the digits stay for the seventh

    e->clear();
    // Typed letters, '-', space and tab are dropped, leaving the seven digits.
    QTest::keyClicks(e, QStringLiteral("0a0b0-1 0\t01"));
    EXPECT_EQ(e->text(), QStringLiteral("0001001"));
    e->clear();
    // A paste with any non-digit is refused whole, leaving the edit empty rather than keeping the
    // digits it contains.
    for (const QString &pasted : {QStringLiteral("0001O01"), QStringLiteral("A0001001"),
                                  QStringLiteral("0001001; drop table WWein")}) {
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->text(), QString()) << pasted.toStdString();
    }
    QApplication::clipboard()->setText(QStringLiteral("0001001"));
    // An all-digit paste is taken. No Return follows, so no lookup runs and the stock stays 4.
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), QStringLiteral("0001001"));
    EXPECT_EQ(stock(riesling), 4);
}

TEST_F(QuickTest, AFailedWriteStoresNothingAndSaysSo)
{
    // The second of the three writes, the wine's stock, fails.
    db.execute(QStringLiteral("create trigger no_stock before update of W_Bestand on WWein "
                              "begin select raise(abort, 'disk full'); end"));
    auto dlg = open();
    scan(*dlg, QStringLiteral("0001001"));
    EXPECT_EQ(status(*dlg)->text(), QStringLiteral(" Cuvorá: 0001001 >>  nicht gespeichert!"));
    EXPECT_EQ(statusColour(*dlg), Red);
    EXPECT_EQ(shell.sounds->played, QList<Sound>{Sound::Stop});
    // The booking insert that came before the failed stock update is undone as well. Bookings,
    // stock, consumed tags, history and the count all stay as before.
    EXPECT_EQ(bookings(riesling), 1);
    EXPECT_EQ(stock(riesling), 4);
    EXPECT_EQ(consumed(), 1);
    EXPECT_EQ(history(*dlg)->topLevelItemCount(), 0);
    EXPECT_EQ(dlg->Withdrawn(), 0);

    // Once the fault is gone the same code goes through.
    db.execute(QStringLiteral("drop trigger no_stock"));
    // The same dialog and the same code, with nothing to clear first.
    scan(*dlg, QStringLiteral("0001001"));
    EXPECT_EQ(statusColour(*dlg), Lime);
    EXPECT_EQ(stock(riesling), 3);
}

TEST_F(QuickTest, OccasionIsStoredAsTypedAndCutBeforeTheCode)
{
    auto dlg = open();
    auto *occasion = dlg->findChild<QComboBox *>(QStringLiteral("CBKellerAnl"));
    EXPECT_EQ(occasion->currentText(), QStringLiteral("Cuvorá Quick Entnahme"));
    // Quotes, apostrophes, a semicolon and "--" must arrive in K_Anlass exactly as typed.
    const QString quoted = QStringLiteral("Omas \"80.\" – O'Brien's; --");
    occasion->setEditText(quoted);
    scan(*dlg, QStringLiteral("0001000"));
    const QString longText(70, QLatin1Char('x'));
    occasion->setEditText(longText);
    scan(*dlg, QStringLiteral("0001001"));
    dv::db::Query q(&db);
    q.setSql(QStringLiteral("select K_Anlass from WKeller where K_Anzahl = -1 and W_WeinID = ? "
                            "order by K_BuchID"));
    q.setParam(1, riesling);
    q.open();
    EXPECT_EQ(q.field(0)->asString(), quoted + QStringLiteral(" [0001000]"));
    q.next();
    // The 70 characters are cut to 54 before " [0001001]", so the stored occasion is 64 characters
    // long.
    EXPECT_EQ(q.field(0)->asString(), QString(54, QLatin1Char('x')) + QStringLiteral(" [0001001]"));
    // Still three wines: the typed occasion changed nothing in WWein.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WWein")).toInt(), 3);
}

TEST_F(QuickTest, ConfirmationCancelWritesNothingAndBoxesAreRemembered)
{
    {
        auto dlg = open();
        // A new user starts with both boxes unchecked.
        EXPECT_FALSE(box(*dlg, "cbConfirm")->isChecked());
        EXPECT_FALSE(box(*dlg, "cbTest")->isChecked());
        box(*dlg, "cbConfirm")->click();
        // Queued answers: Cancel for the first question, Ok for the second.
        shell.prompter->answers << MsgResult::Cancel << MsgResult::Ok;
        scan(*dlg, QStringLiteral("0001003"));
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("Wein \"Riesling\" entnehmen?"));
        // After Cancel the edit is emptied and nothing is written.
        EXPECT_EQ(edit(*dlg)->text(), QString());
        EXPECT_EQ(stock(riesling), 4);
        EXPECT_EQ(consumed(), 1);
        // The same code again, answered Ok this time, so one bottle goes.
        scan(*dlg, QStringLiteral("0001003"));
        EXPECT_EQ(stock(riesling), 3);
    }
    auto again = open();
    // The next dialog restores the box from the View/DefSetQConfirm setting. Unchecking it writes
    // false at once, before the dialog closes.
    EXPECT_TRUE(box(*again, "cbConfirm")->isChecked());
    EXPECT_TRUE(ReadRegBool(QStringLiteral("View"), QStringLiteral("DefSetQConfirm")));
    box(*again, "cbConfirm")->click();
    EXPECT_FALSE(ReadRegBool(QStringLiteral("View"), QStringLiteral("DefSetQConfirm")));
}

TEST_F(QuickTest, TheWindowsWineRecordShowsTheNewStockAndKeepsIt)
{
    TDaMo &dm = *damo;
    // TWein is the main window's wine cursor, placed on Riesling before the dialog opens.
    dm.TWein.findKey({riesling});
    ASSERT_EQ(dm.TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 4);
    // The booking rows the window shows before the scans.
    const int rowsShown = dm.TKeller.recordCount();
    // With DefSetEmty set, withdrawing the last bottle leaves W_Verstecken set, as checked at the
    // end.
    setup->DefSetEmty = true;
    auto dlg = open();
    scan(*dlg, QStringLiteral("0001000"));
    scan(*dlg, QStringLiteral("0001006")); // Silvaner, not the current wine
    // Only the Riesling scan reaches the current record. Its stock reads 3 without a reload, and
    // TKeller gains one row, not two.
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 3);
    EXPECT_EQ(dm.TKeller.recordCount(), rowsShown + 1);

    // Saving the record afterwards keeps the stock the withdrawal left.
    shell.prompter->answers << MsgResult::Yes;
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_Name2"))->setAsString(QStringLiteral("Spätlese"));
    dm.TWein.post();
    EXPECT_EQ(stock(riesling), 3);

    // The other wine's row in the cursor was read again too; its last bottle finishes it.
    ASSERT_TRUE(dm.TWein.findKey({silvaner}));
    // Silvaner's 2 bottles less the one taken with 0001006 leave 1.
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Bestand"))->asInteger(), 1);
    scan(*dlg, QStringLiteral("0002000")); // not unique: nothing
    dm.TWein.findKey({riesling});
    // Riesling's three remaining tags take its stock from 3 to 0.
    for (const char *code : {"0001001", "0001002", "0001003"})
        scan(*dlg, QString::fromLatin1(code));
    EXPECT_EQ(stock(riesling), 0);
    EXPECT_TRUE(dm.TWein.field(QStringLiteral("W_Verstecken"))->asBoolean());
    // The stock counted from the bookings agrees: 0 bottles.
    EXPECT_EQ(TWineStock::OfBook(dm.DbDV, riesling).Bottles, 0);
}

TEST_F(QuickTest, DisabledStopsEveryLookup)
{
    auto dlg = open();
    // With Disabled set, a scan does no lookup: the status keeps its padded caption, no sound
    // plays and the stock stays 4.
    dlg->Disabled = 1;
    scan(*dlg, QStringLiteral("0001000"));
    EXPECT_EQ(status(*dlg)->text(), PadCaption(QStringLiteral("Status")));
    EXPECT_TRUE(shell.sounds->played.isEmpty());
    EXPECT_EQ(stock(riesling), 4);
}
