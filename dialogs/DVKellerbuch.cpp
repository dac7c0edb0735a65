/*
 * Builds the cellar-book entry form, and on each show that does not come from the window system
 * FormShow derives the heading, the date label and the quantity limits from Mode, Stock and
 * Quantity. OK checks the typed quantity against those limits before it writes the signed
 * quantity, date, occasion, note and stock back into the public fields; Cancel clears Quantity.
 * Enter and Esc reach FormKeyDown through an event filter placed on every child. The drop-down
 * lists are filled from the tables each time they open, and the date warning works only after
 * SetEarliestDate gave the picker a valid minimum.
 */
#include "dialogs/DVKellerbuch.h"

#include "core/TextFormat.h"
#include "dialogs/DialogParts.h"
#include "platform/shell/Services.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using dv::dialogs::DropDownCombo;
using dv::dialogs::Make;
using dv::dialogs::MakeLabel;
using dv::dialogs::RefillFromTable;
using dv::dialogs::SetChildCaption;

namespace
{

// The quantity input: any number of up to three digits may be typed, so that OK can name a
// quantity outside the allowed range; the arrows stay within the range.
class QuantitySpin : public QSpinBox
{
public:
    // The spin box's own range stays 0 to 999 so any three digits can be typed; the allowed range
    // lives in m_min and m_max and is checked by OKBtnClick.
    explicit QuantitySpin(QWidget *parent) : QSpinBox(parent) { setRange(0, 999); }
    void setLimits(int minimum, int maximum)
    {
        m_min = minimum;
        m_max = maximum;
    }
    // The upper bound is max(m_min, m_max) because std::clamp needs low ≤ high: with m_min 1 and
    // m_max 0 (taking out with no stock) the arrows hold the value at 1. The text is selected so
    // the next digit typed replaces it.
    void stepBy(int steps) override
    {
        setValue(std::clamp(value() + steps, m_min, std::max(m_min, m_max)));
        selectAll();
    }

protected:
    // Arrow enabling follows the allowed range, not the spin box's 0–999 range.
    StepEnabled stepEnabled() const override
    {
        StepEnabled e = StepNone;
        if (value() > m_min)
            e |= StepDownEnabled;
        if (value() < m_max)
            e |= StepUpEnabled;
        return e;
    }

private:
    // Defaults that hold until FormShow calls setLimits.
    int m_min = 1;
    int m_max = 999;
};

} // namespace

TKellerbuch_Dlg::TKellerbuch_Dlg(QWidget *parent, TDaMo *daMo) : QDialog(parent), m_daMo(daMo)
{
    setObjectName(QStringLiteral("Kellerbuch_Dlg"));
    setModal(true);

    auto *quantity = Make<QuantitySpin>(this, "SpinEdit1");
    SpinEdit1 = quantity;
    Edit3 = Make<QLineEdit>(this, "Edit3");
    Edit3->setReadOnly(true);
    DateTimePicker = Make<QDateEdit>(this, "DateTimePicker");
    DateTimePicker->setCalendarPopup(true);
    DateTimePicker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    LKellerdatum = MakeLabel(this, "LKellerdatum", QStringLiteral("Kaufdatum"));
    auto *merchant = Make<DropDownCombo>(this, "CBKellerHaendler");
    merchant->onDropDown = [this] { CBKellerHaendlerDropDown(); };
    CBKellerHaendler = merchant;
    edKaufpreis = Make<QLineEdit>(this, "edKaufpreis");
    lbWaehrung = MakeLabel(this, "lbWaehrung", QStringLiteral("€"));
    auto *occasion = Make<DropDownCombo>(this, "CBKellerAnl");
    occasion->onDropDown = [this] { CBKellerAnlDropDown(); };
    // The typed length is capped at the same limit to which OKBtnClick cuts the text.
    occasion->lineEdit()->setMaxLength(OccasionLength);
    CBKellerAnl = occasion;
    auto *note = Make<DropDownCombo>(this, "CBKellerBem");
    note->onDropDown = [this] { CBKellerBemDropDown(); };
    note->lineEdit()->setMaxLength(NoteLength);
    CBKellerBem = note;
    const dv::dialogs::ButtonRow buttons = dv::dialogs::MakeButtonRow(this);
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HilfeBtn = buttons.help;

    auto *grid = new QGridLayout(this);
    int row = 0;
    auto addRow = [&](QLabel *label, QWidget *field, QWidget *extra = nullptr) {
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    addRow(MakeLabel(this, "lbAnzahl", QStringLiteral("Menge")), SpinEdit1);
    addRow(MakeLabel(this, "lbBestand", QStringLiteral("Bestand")), Edit3);
    addRow(LKellerdatum, DateTimePicker);
    addRow(MakeLabel(this, "lbHaendler", QStringLiteral("Händler")), CBKellerHaendler);
    addRow(MakeLabel(this, "LKaufpreis", QStringLiteral("Kaufpreis")), edKaufpreis, lbWaehrung);
    addRow(MakeLabel(this, "lbAnlass", QStringLiteral("Anlass")), CBKellerAnl);
    addRow(MakeLabel(this, "lbAnmerk", QStringLiteral("Notiz")), CBKellerBem);
    grid->addLayout(buttons.layout, row, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });
    // Every date change runs the check in DateTimePickerChange, which stays silent until FormShow
    // has set m_ready.
    connect(DateTimePicker, &QDateEdit::dateChanged, this, [this] { DateTimePickerChange(); });

    // The form sees every key first, whichever control has the focus.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

TKellerbuch_Dlg::~TKellerbuch_Dlg() = default;

bool TKellerbuch_Dlg::SetCaption(const QString &component, const QString &text)
{
    return SetChildCaption(this, component, text);
}

void TKellerbuch_Dlg::SetCurrencyText(const QString &symbol)
{
    lbWaehrung->setText(symbol);
}
void TKellerbuch_Dlg::SetMerchantText(const QString &text)
{
    CBKellerHaendler->setEditText(text);
}
QString TKellerbuch_Dlg::MerchantText() const
{
    return CBKellerHaendler->currentText();
}
void TKellerbuch_Dlg::SetPriceText(const QString &text)
{
    edKaufpreis->setText(text);
}
QString TKellerbuch_Dlg::PriceText() const
{
    return edKaufpreis->text();
}
void TKellerbuch_Dlg::SetQuantityEnabled(bool enabled)
{
    SpinEdit1->setEnabled(enabled);
}

// An invalid date leaves m_hasEarliest false, so the date warning never appears.
void TKellerbuch_Dlg::SetEarliestDate(const QDate &date)
{
    if (!date.isValid())
        return;
    // Setting the limit may move the shown date; that is no change made by the user.
    const QSignalBlocker block(DateTimePicker);
    DateTimePicker->setMinimumDate(date);
    m_hasEarliest = true;
}

void TKellerbuch_Dlg::FormShow()
{
    // m_ready stays false while the fields are reset, so no change made here counts as the user's.
    m_ready = false;
    m_min = 1;
    m_editingWithdrawal = false;
    SpinEdit1->setValue(1);
    QString dateLabel = TextPurchaseDate;
    switch (Mode) {
    case TMovement::TakeOut:
        m_heading = TextWithdraw;
        m_max = Stock;
        dateLabel = TextWithdrawalDate;
        // With exactly one bottle in stock the quantity stays fixed at its value of 1.
        SpinEdit1->setEnabled(Stock != 1);
        break;
    case TMovement::Correction:
        m_heading = TextEditStoreIn;
        m_max = 999;
        // A negative quantity marks a withdrawal entry. For example, Quantity −3 with Stock 5
        // becomes 3 with m_max 8: the withdrawal may grow to the bottles that were in stock before
        // it.
        if (Quantity < 0) {
            Quantity = -Quantity;
            m_editingWithdrawal = true;
            m_heading = TextEditWithdrawal;
            dateLabel = TextWithdrawalDate;
            m_max = Stock + Quantity;
        } else {
            // A store-in may shrink only by the bottles still in stock: the stock never goes
            // below zero through a correction.
            m_min = std::max(1, Quantity - Stock);
        }
        // For a store-in of 10 with a stock of 4, m_min is 6 and m_max is 999.
        SpinEdit1->setValue(Quantity);
        break;
    case TMovement::StoreIn:
    case TMovement::None:
        m_heading = TextStoreIn;
        m_max = 999;
        break;
    }
    // The cast is valid because the constructor created SpinEdit1 as a QuantitySpin.
    static_cast<QuantitySpin *>(SpinEdit1)->setLimits(m_min, m_max);
    LKellerdatum->setText(dateLabel);
    setWindowTitle(FormatText(TextTitle, m_heading));

    {
        const QSignalBlocker block(DateTimePicker);
        // Blocked so that the proposed date raises no warning; without a valid EntryDate the
        // picker shows its minimum date.
        DateTimePicker->setDate(EntryDate.isValid() ? EntryDate : DateTimePicker->minimumDate());
    }
    CBKellerAnl->setEditText(Occasion);
    CBKellerBem->setEditText(Note);
    Edit3->setText(QString::number(Stock));
    // Merchant and price apply only to bottles coming in or to corrections, never to a withdrawal.
    const bool prices = Mode != TMovement::TakeOut;
    CBKellerHaendler->setEnabled(prices);
    edKaufpreis->setEnabled(prices);
    m_ready = true;
}

void TKellerbuch_Dlg::showEvent(QShowEvent *event)
{
    // A spontaneous show, such as the window being restored, keeps the user's entries instead of
    // resetting them.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TKellerbuch_Dlg::OKBtnClick()
{
    const int value = SpinEdit1->value();
    // Typing can go past the limits that the arrows keep, so the value is checked here; a refused
    // value leaves the dialog open.
    if (value < m_min || value > m_max) {
        dv::shell::messageDlg(FormatText(TextBadQuantity, QString::number(value)),
                              dv::shell::MsgIcon::Information, dv::shell::kOk);
        return;
    }
    // A withdrawal, whether new or under correction, is returned negative.
    Quantity = (Mode == TMovement::TakeOut || m_editingWithdrawal) ? -value : value;
    EntryDate = DateTimePicker->date();
    Occasion = CBKellerAnl->currentText().left(OccasionLength);
    Note = CBKellerBem->currentText().left(NoteLength);
    // The stock is read back from the read-only field, so it leaves as it came in.
    Stock = Edit3->text().toInt();
    Accepted = true;
    accept();
}

void TKellerbuch_Dlg::CancelBtnClick()
{
    Accepted = false;
    // Quantity 0 tells the caller nothing is to be booked, in addition to Accepted being false.
    Quantity = 0;
    reject();
}

void TKellerbuch_Dlg::HilfeBtnClick()
{
    dv::shell::help().showContext(HelpContext);
}

bool TKellerbuch_Dlg::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OKBtnClick();
        return true;
    case Qt::Key_Escape:
        CancelBtnClick();
        return true;
    default:
        return false;
    }
}

bool TKellerbuch_Dlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // An open list of a drop-down or the calendar keeps its own keys.
        auto *w = qobject_cast<QWidget *>(watched);
        // Only keys of widgets in this dialog's own window are taken, and only Enter and Esc are
        // consumed, since any other key makes FormKeyDown return false.
        if (w && w->window() == this && dv::PressedAlone(*key))
            return FormKeyDown(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

void TKellerbuch_Dlg::keyPressEvent(QKeyEvent *event)
{
    // Catches keys that reach the dialog itself rather than one of the filtered children.
    if (dv::PressedAlone(*event) && FormKeyDown(event->key()))
        return;
    QDialog::keyPressEvent(event);
}

void TKellerbuch_Dlg::DateTimePickerChange()
{
    // The picker cannot go below its minimum, so landing exactly on it is taken as the user trying
    // for an earlier date.
    if (m_ready && m_hasEarliest && DateTimePicker->date() == DateTimePicker->minimumDate())
        dv::shell::messageDlg(TextDateBeforeStore, dv::shell::MsgIcon::Information, dv::shell::kOk);
}

void TKellerbuch_Dlg::CBKellerAnlDropDown()
{
    // The list is refilled on every opening, so it reflects the table as it stands at that moment.
    RefillFromTable(m_daMo, CBKellerAnl, "wkeller.db", "k_anlass", 0);
}
void TKellerbuch_Dlg::CBKellerBemDropDown()
{
    RefillFromTable(m_daMo, CBKellerBem, "wkeller.db", "k_bemerkung", 0);
}
void TKellerbuch_Dlg::CBKellerHaendlerDropDown()
{
    RefillFromTable(m_daMo, CBKellerHaendler, "wadress", "z_name2", 1);
}
