// The DLG tasting card (T_DLGPunkte_Dlg): six prerequisites answered "ja" or "nein" on the
// first page; only when all six are "ja" may the taster score smell, taste and harmony from 0
// to 5 points on the second page. The quality number is the mean of the three scores and names
// an award. The card's state travels as the wine's W_Punkte_DLG string (data/RatingStrings.h).
//
//   T_DLGPunkte_Dlg dlg(window);
//   dlg.Rating = stored W_Punkte_DLG; dlg.WineName = ...; dlg.TastingDate = today as text;
//   dlg.exec();
//   if (dlg.Accepted) W_Punkte_DLG := dlg.Rating;
//
// The card writes nothing itself; Cancel and Esc leave Rating as it came in.
#pragma once

#include "data/RatingStrings.h"
#include "dialogs/DialogParts.h"

#include <QDialog>
#include <QString>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QStatusBar;
class QTabWidget;

class T_DLGPunkte_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 367;

    explicit T_DLGPunkte_Dlg(QWidget *parent = nullptr);
    ~T_DLGPunkte_Dlg() override;

    // --- Fields set before showing and read back after closing ------------------------------
    QString Rating;      // in: the stored W_Punkte_DLG; out (after OK): the new string
    QString WineName;    // "Name/Lage"
    QString Region;      // "Anbaugebiet"
    QString Producer;    // "Erzeuger"
    QString Vintage;     // "Jahrgang"
    QString TastingDate; // shown when the stored string holds no date
    bool Accepted = false;

    // Prerequisites answered "ja": always the number of selected "ja" buttons.
    int YesCount() const;
    const std::array<double, TRatingDLG::CriterionCount> &CriterionScores() const
    {
        return m_scores;
    }
    double QualityNumber() const { return m_quality; }

    // --- Handlers -----------------------------------------------------------------------------
    void FormShow();
    // A "ja" button became selected.
    void RadioButton1Click();
    // Slider `criterion` (0 smell, 1 taste, 2 harmony) moved.
    void TrackBarChange(int criterion);
    void Edit1Change();
    // The page control wants to show `page`; false refuses it.
    bool PageControl1Changing(int page);
    void OKBtnClick();
    void CancelBtnClick();
    void LeerenBtnClick();
    void HilfeBtnClick();
    // Esc cancels, Alt+A answers every prerequisite "ja"; true when the key was one of them.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TranslateCaptions();
    QWidget *BuildPreparationPage();
    QWidget *BuildCriteriaPage();
    void ShowDefaultStatus();
    std::array<int, TRatingDLG::CriterionCount> Positions() const;

    std::array<double, TRatingDLG::CriterionCount> m_scores{};
    double m_quality = 0;
    int m_page = 0; // the page shown, 0 or 1
    bool m_reverting = false;

    std::array<QRadioButton *, TRatingDLG::PrerequisiteCount> m_yes{};
    std::array<QRadioButton *, TRatingDLG::PrerequisiteCount> m_no{};
    std::array<QSlider *, TRatingDLG::CriterionCount> m_sliders{};
    std::array<QLineEdit *, TRatingDLG::CriterionCount> m_scoreEdits{};
    std::array<QLabel *, TRatingDLG::CriterionCount> m_verdicts{};
    dv::dialogs::CardHeader m_header;
    QLineEdit *LSumme = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HilfeBtn = nullptr;
    QPushButton *LeerenBtn = nullptr;
};
