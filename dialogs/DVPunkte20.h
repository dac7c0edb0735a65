// The 20-point tasting card (T_20Punkte_Dlg): thirteen criteria on four pages, each item worth
// fixed points (data/RatingStrings.h), summed into page subtotals and a total out of 20. The
// card's whole state travels as the wine's W_Punkte_20 string.
//
//   T_20Punkte_Dlg dlg(window);
//   dlg.Rating = stored W_Punkte_20; dlg.WineName = ...; dlg.TastingDate = today as text;
//   dlg.exec();
//   if (dlg.Accepted) W_Punkte_20 := dlg.Rating;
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
class QTabWidget;

class T_20Punkte_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 366;

    explicit T_20Punkte_Dlg(QWidget *parent = nullptr);
    ~T_20Punkte_Dlg() override;

    // --- Fields set before showing and read back after closing ------------------------------
    QString Rating;      // in: the stored W_Punkte_20; out (after OK): the new string
    QString WineName;    // "Name/Lage"
    QString Region;      // "Anbaugebiet"
    QString Producer;    // "Erzeuger"
    QString Vintage;     // "Jahrgang"
    QString TastingDate; // "Datum der Probe"
    bool Accepted = false;

    // The page shown last, 1..4.
    int LastPage() const { return m_lastPage; }
    // Points of each criterion as the card counts them now.
    const std::array<double, Rating20CriterionCount> &CriterionPoints() const { return m_points; }

    // --- Handlers -----------------------------------------------------------------------------
    // Page 0: all criteria to zero first. Shows the total; returns the subtotal of the page.
    double ComputeTotals(int page);
    // A click on item `index` of criterion `criterion` (Rating20Criteria order).
    void GroupClick(int criterion, int index);
    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();
    void LeerenBtnClick();
    void HilfeBtnClick();
    void PageControlChange();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void TranslateCaptions();
    QWidget *BuildPage(int page);
    void FitTabs();
    // The choices of the groups as a rating (total and last page not filled).
    TRating20 Choices() const;

    std::array<double, Rating20CriterionCount> m_points{};
    int m_lastPage = 4;

    std::array<dv::dialogs::ChoiceGroup *, Rating20CriterionCount> m_groups{};
    std::array<QLineEdit *, Rating20PageCount> m_remarks{};
    std::array<QLineEdit *, Rating20PageCount> m_subtotals{};
    std::array<QLabel *, Rating20PageCount> m_pointsLabels{};
    dv::dialogs::CardHeader m_header;
    QLineEdit *m_total = nullptr;
    QTabWidget *PageControl = nullptr;
    QPlainTextEdit *m_usage = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
    QPushButton *HilfeBtn = nullptr;
    QPushButton *LeerenBtn = nullptr;
};
