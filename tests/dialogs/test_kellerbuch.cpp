// The cellar-book entry dialog: the quantity limits by mode, what OK and Cancel give back, the
// date limit, the keys and the drop-down lists.
#include "dialogs/DVKellerbuch.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/ScriptedShell.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using dv::shell::MsgIcon;

namespace
{

// Looks up the quantity spin box by its object name, so the tests read and set it the way a user
// would.
QSpinBox *Quantity(TKellerbuch_Dlg &d)
{
    return d.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
}
// Looks up a drop-down by its object name, which is given as a Latin-1 C string.
QComboBox *Combo(TKellerbuch_Dlg &d, const char *name)
{
    return d.findChild<QComboBox *>(QString::fromLatin1(name));
}

} // namespace

// The shell fixture records what would have been shown: shell.prompter keeps each message with its
// text and icon, and shell.help keeps each help call.
class KellerbuchDlgTest : public dv::test::ShellTest
{
};

// A table of cases: each sets up the dialog, checks what FormShow displays, types a quantity,
// presses OK and checks the result.
TEST_F(KellerbuchDlgTest, QuantityLimitsAndResultByMode)
{
    // The ranges follow from stock and the incoming quantity. Editing a withdrawal of -3 with
    // stock 5 allows up to 8, the stock plus the three already taken. Editing a store-in of 12
    // with stock 5 allows no less than 12 - 5 = 7. With stock 20 the floor stays at 1.
    const struct {
        const char *what;
        TMovement mode;
        int stock, quantityIn;
        bool inputEnabled;
        int shown, minimum, maximum;
        const char *heading;
        const char *dateLabel;
        int typed;
        bool accepted;
        int quantityOut;
    } cases[] = {
        {"last bottle", TMovement::TakeOut, 1, 0, false, 1, 1, 1, "Entnehmen", "Entnahmedatum", 1,
         true, -1},
        {"one too many", TMovement::TakeOut, 6, 0, true, 1, 1, 6, "Entnehmen", "Entnahmedatum", 7,
         false, 0},
        {"all six", TMovement::TakeOut, 6, 0, true, 1, 1, 6, "Entnehmen", "Entnahmedatum", 6, true,
         -6},
        {"withdrawal edited", TMovement::Correction, 5, -3, true, 3, 1, 8, "Entnahme bearbeiten",
         "Entnahmedatum", 4, true, -4},
        {"store-in edited", TMovement::Correction, 20, 12, true, 12, 1, 999,
         "Einlagerung bearbeiten", "Kaufdatum", 12, true, 12},
        // Five of the twelve stored bottles are left: the entry cannot shrink below seven.
        {"store-in below withdrawn", TMovement::Correction, 5, 12, true, 12, 7, 999,
         "Einlagerung bearbeiten", "Kaufdatum", 6, false, 12},
        {"store in", TMovement::StoreIn, 0, 0, true, 1, 1, 999, "Einlagern", "Kaufdatum", 999, true,
         999},
        {"nothing", TMovement::StoreIn, 0, 0, true, 1, 1, 999, "Einlagern", "Kaufdatum", 0, false,
         0},
    };
    // Each case gets a fresh dialog, and the message list is cleared so that only this case's
    // messages are counted.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        shell.prompter->messages.clear();
        TKellerbuch_Dlg d;
        d.Mode = c.mode;
        d.Stock = c.stock;
        // Quantity is signed: a withdrawal being edited comes in negative, as -3 does here.
        d.Quantity = c.quantityIn;
        // FormShow fills the controls without the dialog being shown.
        d.FormShow();
        EXPECT_EQ(Quantity(d)->isEnabled(), c.inputEnabled);
        EXPECT_EQ(Quantity(d)->value(), c.shown);
        EXPECT_EQ(d.QuantityMinimum(), c.minimum);
        EXPECT_EQ(d.QuantityMaximum(), c.maximum);
        EXPECT_EQ(d.windowTitle(),
                  QStringLiteral("Kellerbuch < %1 >").arg(QString::fromUtf8(c.heading)));
        EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("LKellerdatum"))->text(),
                  QString::fromUtf8(c.dateLabel));
        // Edit3 shows the current stock as plain text.
        EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("Edit3"))->text(),
                  QString::number(c.stock));

        Quantity(d)->setValue(c.typed);
        // A refused quantity leaves Accepted false and shows one Information message that names
        // the typed value.
        d.OKBtnClick();
        EXPECT_EQ(d.Accepted, c.accepted);
        if (c.accepted) {
            // Withdrawals come back negative and store-ins positive: taking out all six gives -6,
            // storing 999 gives 999.
            EXPECT_EQ(d.Quantity, c.quantityOut);
            EXPECT_TRUE(shell.prompter->messages.isEmpty());
        } else {
            ASSERT_EQ(shell.prompter->messages.size(), 1);
            EXPECT_EQ(
                shell.prompter->messages[0].text,
                QStringLiteral("Die Bestandsänderung mit der Menge \"%1\" ist nicht zulässig!")
                    .arg(c.typed));
            EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Information);
        }
    }
}

// Checks that OK copies quantity, date and texts out of the controls, with the texts shortened,
// and that Cancel copies nothing.
TEST_F(KellerbuchDlgTest, OkGivesBackTheInputsCutToTheirFieldsAndCancelGivesNothing)
{
    TKellerbuch_Dlg d;
    d.Mode = TMovement::StoreIn;
    d.Stock = 4;
    d.EntryDate = QDate(2024, 3, 15);
    d.Occasion = QStringLiteral("alt");
    d.FormShow();
    // The preset occasion and entry date show in their controls after FormShow.
    EXPECT_EQ(Combo(d, "CBKellerAnl")->currentText(), QStringLiteral("alt"));
    EXPECT_EQ(d.findChild<QDateEdit *>(QStringLiteral("DateTimePicker"))->date(),
              QDate(2024, 3, 15));
    // The purchase-price field is enabled in store-in mode.
    EXPECT_TRUE(d.findChild<QWidget *>(QStringLiteral("edKaufpreis"))->isEnabled());
    Quantity(d)->setValue(3);
    // The occasion is typed 70 characters long and comes back cut to 64; the note goes from 140 to
    // 128.
    Combo(d, "CBKellerAnl")->setEditText(QString(70, QLatin1Char('a')));
    Combo(d, "CBKellerBem")->setEditText(QString(140, QLatin1Char('b')));
    d.findChild<QDateEdit *>(QStringLiteral("DateTimePicker"))->setDate(QDate(2024, 2, 29));
    d.OKBtnClick();
    EXPECT_TRUE(d.Accepted);
    EXPECT_EQ(d.Quantity, 3);
    // Stock is only shown, not changed by OK.
    EXPECT_EQ(d.Stock, 4);
    EXPECT_EQ(d.EntryDate, QDate(2024, 2, 29));
    EXPECT_EQ(d.Occasion, QString(64, QLatin1Char('a')));
    EXPECT_EQ(d.Note, QString(128, QLatin1Char('b')));

    TKellerbuch_Dlg cancelled;
    cancelled.Mode = TMovement::TakeOut;
    cancelled.Stock = 6;
    cancelled.FormShow();
    Quantity(cancelled)->setValue(5);
    // Although 5 was set in the spin box, Cancel leaves Quantity at 0.
    cancelled.CancelBtnClick();
    EXPECT_FALSE(cancelled.Accepted);
    EXPECT_EQ(cancelled.Quantity, 0);
}

// Keys go to the note combo's line edit, not to a button, so the dialog itself has to act on
// Return, Enter and Escape.
TEST_F(KellerbuchDlgTest, EnterRunsOkAndEscapeCancelsFromAnyControl)
{
    // The keys as a keyboard sends them: the keypad's Enter carries the keypad modifier.
    const struct {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool accepted;
        int quantity;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, true, -2},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, true, -2},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TKellerbuch_Dlg d;
        d.Mode = TMovement::TakeOut;
        d.Stock = 3;
        // A zero-delay timer fires once exec has started its event loop, so the keys reach a
        // dialog that is actually running.
        QTimer::singleShot(0, &d, [&] {
            Quantity(d)->setValue(2);
            QTest::keyClick(Combo(d, "CBKellerBem")->lineEdit(), c.key, c.modifiers);
            // A key the dialog did not take leaves it open: closed here, the test fails
            // instead of waiting.
            if (d.isVisible())
                d.done(-1);
        });
        // exec returns Accepted for the OK keys and Rejected for Escape. A dialog closed by the
        // fallback gives -1, which matches neither.
        EXPECT_EQ(d.exec(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(d.Accepted, c.accepted);
        // A take-out of 2 comes back as -2; Escape leaves 0.
        EXPECT_EQ(d.Quantity, c.quantity);
    }
}

// SetEarliestDate sets a floor for the date picker. A date picked below it is pulled back to the
// floor, and the user is told once.
TEST_F(KellerbuchDlgTest, ReachingTheLastStoringDateSaysThatNoEarlierDateIsPossible)
{
    TKellerbuch_Dlg d;
    d.Mode = TMovement::TakeOut;
    d.Stock = 5;
    d.EntryDate = QDate(2024, 3, 15);
    d.SetEarliestDate(QDate(2024, 3, 10));
    d.FormShow();
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    auto *picker = d.findChild<QDateEdit *>(QStringLiteral("DateTimePicker"));
    // A date after the floor is accepted without a message.
    picker->setDate(QDate(2024, 3, 11));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    // 1 January lies before the 10 March floor, so the picker snaps to 10 March and one message is
    // shown.
    picker->setDate(QDate(2024, 1, 1));
    EXPECT_EQ(picker->date(), QDate(2024, 3, 10));
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Das Datum kann nicht vor der letzten Einlagerung liegen!"));

    // The help button passes its context number to the help service, which records the call.
    d.findChild<QPushButton *>(QStringLiteral("HilfeBtn"))->click();
    ASSERT_EQ(shell.help->calls.size(), 1);
    EXPECT_EQ(shell.help->calls[0].context, 369);
}

// The database fixture supplies wines, bookings, plain row inserts and the data module the dialog
// reads its lists from.
class KellerbuchListsTest : public dv::test::DaMoTest
{
};

TEST_F(KellerbuchListsTest, DropDownsListOccasionsNotesAndMerchantsFromTheDatabase)
{
    // Two of the three bookings have the occasion "Messe"; only the first booking has a note.
    const qint64 wine = addWine(QStringLiteral("Liste"));
    addBooking(wine, 6, QDate(2024, 1, 1),
               {{QStringLiteral("K_Anlass"), QStringLiteral("Messe")},
                {QStringLiteral("K_Bemerkung"), QStringLiteral("Kiste")}});
    addBooking(wine, -1, QDate(2024, 1, 2),
               {{QStringLiteral("K_Anlass"), QStringLiteral("Abend")}});
    addBooking(wine, -1, QDate(2024, 1, 3),
               {{QStringLiteral("K_Anlass"), QStringLiteral("Messe")}});
    // Only addresses marked "H" should appear as merchants, so "Gut Erz", marked "E", must be left
    // out.
    insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Zeller")},
                                       {QStringLiteral("Z_HE_Kennz"), QStringLiteral("H")}});
    insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Gut Erz")},
                                       {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
    insert(QStringLiteral("WAdress"), {{QStringLiteral("Z_Name2"), QStringLiteral("Amann")},
                                       {QStringLiteral("Z_HE_Kennz"), QStringLiteral("H")}});
    TDaMo &dm = createModule();
    // The dialog is given the data module, and its drop-down handlers query through it.
    TKellerbuch_Dlg d(nullptr, &dm);
    d.Mode = TMovement::StoreIn;
    d.FormShow();
    // Collects a combo's item texts in list order.
    const auto items = [&](const char *name) {
        QStringList out;
        for (int i = 0; i < Combo(d, name)->count(); ++i)
            out << Combo(d, name)->itemText(i);
        return out;
    };
    // The text typed into the edit field must survive the list being refilled.
    Combo(d, "CBKellerAnl")->setEditText(QStringLiteral("getippt"));
    d.CBKellerAnlDropDown();
    d.CBKellerAnlDropDown(); // refilled, not added to
    d.CBKellerBemDropDown();
    d.CBKellerHaendlerDropDown();
    // Occasions come back distinct and sorted: "Messe" appears once and after "Abend".
    EXPECT_EQ(items("CBKellerAnl"),
              QStringList({QStringLiteral("Abend"), QStringLiteral("Messe")}));
    EXPECT_EQ(Combo(d, "CBKellerAnl")->currentText(), QStringLiteral("getippt"));
    // The bookings without a note add no item.
    EXPECT_EQ(items("CBKellerBem"), QStringList({QStringLiteral("Kiste")}));
    // Merchants are sorted by name: "Amann" comes before "Zeller".
    EXPECT_EQ(items("CBKellerHaendler"),
              QStringList({QStringLiteral("Amann"), QStringLiteral("Zeller")}));
}
