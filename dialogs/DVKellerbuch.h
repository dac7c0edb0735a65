// The cellar-book entry dialog (TKellerbuch_Dlg): one movement of the current wine, storing
// bottles in, taking bottles out or correcting an entry. The caller creates it for one
// movement, sets the fields and the texts, shows it modally and reads the results back; the
// dialog itself writes nothing to the database (it only reads the cellar-book and address
// tables to fill its drop-down lists).
//
//   TKellerbuch_Dlg dlg(window);
//   dlg.Mode = TMovement::StoreIn; dlg.Stock = 6; dlg.EntryDate = today; ... texts ...
//   dlg.exec();
//   if (dlg.Accepted) { ... dlg.Quantity, dlg.EntryDate, dlg.MerchantText(), dlg.PriceText() }
#pragma once

#include "data/DVDBUnit.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TDaMo;

class TKellerbuch_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 369;
    static constexpr int OccasionLength = 64;
    static constexpr int NoteLength = 128;

    // daMo fills the drop-down lists; nullptr: the program's data module (DaMo).
    explicit TKellerbuch_Dlg(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TKellerbuch_Dlg() override;

    // --- Fields set before showing and read back after closing ------------------------------
    TMovement Mode = TMovement::StoreIn; // StoreIn, TakeOut, or Correction of an entry
    bool Accepted = false;               // OK: true; Cancel: false
    int Quantity = 0; // in (Correction): the entry's quantity, negative for a withdrawal;
                      // out: the quantity, negative for a withdrawal; 0 after Cancel
    int Stock = 0;    // the wine's stock, shown read-only
    QDate EntryDate;  // proposed, then chosen date
    QString Occasion; // at most 64 characters
    QString Note;     // at most 128 characters

    // Language texts, looked up by the caller.
    QString TextStoreIn = QStringLiteral("Einlagern");
    QString TextPurchaseDate = QStringLiteral("Kaufdatum");
    QString TextWithdraw = QStringLiteral("Entnehmen");
    QString TextWithdrawalDate = QStringLiteral("Entnahmedatum");
    QString TextEditStoreIn = QStringLiteral("Einlagerung bearbeiten");
    QString TextEditWithdrawal = QStringLiteral("Entnahme bearbeiten");
    QString TextTitle = QStringLiteral("Kellerbuch < %s >");
    QString TextDateBeforeStore =
        QStringLiteral("Das Datum kann nicht vor der letzten Einlagerung liegen!");
    QString TextBadQuantity =
        QStringLiteral("Die Bestandsänderung mit der Menge \"%s\" ist nicht zulässig!");

    // --- Controls the caller sets and reads ---------------------------------------------------
    // Caption of a label or button by its component name (OKBtn, lbAnzahl, LKaufpreis, ...);
    // false when the dialog has no such component.
    bool SetCaption(const QString &component, const QString &text);
    void SetCurrencyText(const QString &symbol); // lbWaehrung
    void SetMerchantText(const QString &text);   // CBKellerHaendler
    QString MerchantText() const;
    void SetPriceText(const QString &text); // edKaufpreis
    QString PriceText() const;
    // The picker accepts no earlier date; reaching it brings TextDateBeforeStore.
    void SetEarliestDate(const QDate &date);
    void SetQuantityEnabled(bool enabled);

    // The heading the caption was built from (after FormShow).
    QString Heading() const { return m_heading; }
    // The limits FormShow gave the quantity input.
    int QuantityMinimum() const { return m_min; }
    int QuantityMaximum() const { return m_max; }

    // --- Handlers -----------------------------------------------------------------------------
    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();
    void HilfeBtnClick();
    // Enter runs OK, Esc runs Cancel; true when the key was one of them.
    bool FormKeyDown(int key);
    void DateTimePickerChange();
    void CBKellerAnlDropDown();
    void CBKellerBemDropDown();
    void CBKellerHaendlerDropDown();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TDaMo *m_daMo;
    QSpinBox *SpinEdit1;
    QLineEdit *Edit3;
    QDateEdit *DateTimePicker;
    QLabel *LKellerdatum;
    QComboBox *CBKellerHaendler;
    QLineEdit *edKaufpreis;
    QLabel *lbWaehrung;
    QComboBox *CBKellerAnl;
    QComboBox *CBKellerBem;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QPushButton *HilfeBtn;

    QString m_heading;
    int m_min = 1;
    int m_max = 999;
    bool m_editingWithdrawal = false;
    bool m_hasEarliest = false;
    bool m_ready = false; // date changes are the user's only after FormShow
};
