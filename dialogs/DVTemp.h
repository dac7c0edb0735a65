// The drinking-temperature guide (TTemp_Dlg): a slider over the serving temperatures in the unit
// of the settings (5..18 °C or 41..64 °F) that names the wines usually served at the chosen
// temperature and their group.
//
//   TTemp_Dlg dlg(window);
//   dlg.Temperature = W_TrinkTemp as a whole number (0: none yet);
//   dlg.exec();
//   if (dlg.Accepted) W_TrinkTemp := dlg.Temperature;
//
// W_TrinkTemp holds the number in the unit the settings had when it was chosen; the guide never
// converts it. What the guide shows depends on the slider's value alone, so a stored value
// reopens with the same recommendation it was chosen with. A stored value outside the slider's
// range (12 chosen under °C, shown under °F) puts the slider at its nearest end; only a move of
// the slider changes the value the guide gives back.
#pragma once

#include <QDialog>
#include <QString>

#include <array>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class TSetupPara;

// The recommendation of a slider value: the text T1..T8 (1..8) and the group's language id
// (40654..40657); 0 for both outside the unit's range.
struct TTempAdvice {
    int Text = 0;
    int GroupId = 0;
};
TTempAdvice TempAdvice(int value, bool celsius);

class TTemp_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 365;
    static constexpr int CelsiusMin = 5, CelsiusMax = 18;
    static constexpr int FahrenheitMin = 41, FahrenheitMax = 64;

    // The unit comes from the settings (nullptr: the program's settings, Setup).
    explicit TTemp_Dlg(QWidget *parent = nullptr, const TSetupPara *setup = nullptr);
    ~TTemp_Dlg() override;

    // in: the stored temperature (0 or less: none); out: the slider's value when the guide
    // closed, also after Cancel; a stored temperature stays as it was unless the user moved the
    // slider.
    int Temperature = 0;
    bool Accepted = false;

    // --- Handlers -----------------------------------------------------------------------------
    void FormShow();
    void TrackBar1Change();
    void SBOKClick();
    void SBCancelClick();
    void SBHilfeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TranslateCaptions();

    bool m_celsius = true;
    int m_stored = 0;         // Temperature as this showing received it
    bool m_showing = false;   // the showing itself moves the slider
    bool m_userMoved = false; // the slider was moved since the showing
    QString m_unit;
    std::array<QString, 8> m_texts; // T1..T8
    QSlider *TrackBar1 = nullptr;
    std::array<QLabel *, 3> m_rangeLabels{};
    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *SBOK = nullptr;
    QPushButton *SBCancel = nullptr;
    QPushButton *SBHilfe = nullptr;
};
