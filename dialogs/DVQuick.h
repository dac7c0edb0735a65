// The quick withdrawal (TQuick_Dlg): single bottles are taken out of the cellar by scanning or
// typing the seven digits of a bottle tag's barcode. Each accepted code withdraws one bottle
// of the tag's wine at once (TQuickBook); the status line shows in colour, and a sound tells,
// what became of the code, and the history lists the codes handled since the window opened.
// With "Nur Suchen" ticked the codes are only looked up; with "Bestätigen abfragen" each
// withdrawal is asked first. Both boxes keep their state in the "View" registry values.
//
// The main window creates it, sets Disabled to 0, shows it modally and releases it; Withdrawn
// then tells whether its result tree needs to be built again.
#pragma once

#include "data/DVQuickBook.h"

#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;

class TQuick_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 378;
    static constexpr int CodeLength = 7;
    static constexpr int HeightCompact = 145;
    static constexpr int HeightDetails = 396;

    // daMo nullptr: the program's data module (DaMo).
    explicit TQuick_Dlg(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TQuick_Dlg() override;

    // Set to 0 by the caller; while it is not 0 every lookup stops after resetting the status.
    short Disabled = 0;
    // Bottles taken out since the window opened.
    int Withdrawn() const { return m_withdrawn; }

    // --- Handlers -----------------------------------------------------------------------------
    void TranslateCaptions();
    // The withdraw button and Enter.
    void SBEntnehmenClick();
    // Looks the code up and reports it, or withdraws (after the question when asked for).
    void LookupTagCode(const QString &code);
    // Takes out the bottle of the tag LookupTagCode found.
    void WithdrawByTag();
    // Enter withdraws, Esc closes, Alt+D shows or hides the details; true when handled.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void edBarcodeEnter();
    void edBarcodeExit();
    void TimerBarcodeInputFrameTimer();
    void DetailBtnClick();
    void cbConfirmClick();
    void cbTestClick();
    void CBKellerAnlDropDown();
    void HilfeBtnClick();

    // kind 0: count beeps, each followed by a pause of that many milliseconds; 1 stop, 2
    // information, 3 exclamation, 4 question (count and pause unused); 5 the default beep.
    static void PlaySignal(int kind, int count, int pause);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void SetStatus(const QString &text, const QColor &colour);
    // " Cuvorá: " + code + " >>  " + text, in the colour, with the signal.
    void Report(const QString &code, const QString &text, const QColor &colour, int kind, int count,
                int pause);
    void FitHeight();

    TDaMo &m_daMo;
    TQuickBook m_book;
    QuickTag m_found;
    int m_withdrawn = 0;

    QLabel *lbBarcode;
    QLineEdit *edBarcode;
    QToolButton *SBEntnehmen;
    QFrame *shBarcode;
    QTimer *TimerBarcodeInputFrame;
    QCheckBox *cbConfirm;
    QCheckBox *cbTest;
    QLabel *Panel3;
    QPushButton *CloselBtn;
    QPushButton *HilfeBtn;
    QPushButton *DetailBtn;
    QWidget *DetailPanel;
    QGroupBox *gbHistory;
    QTreeWidget *vleHistory;
    QGroupBox *gbOccasion;
    QComboBox *CBKellerAnl;
};
