// The search dialog (TSuchen_Dlg): finds wines, grape varieties or addresses by a text in one
// chosen column (the search area), lists the hits and moves its caller to a chosen hit while
// it stays open. Each caller creates it for one use:
//
//   TSuchen_Dlg::Run(this, SearchAddresses, [this](const TSearchHit &hit) {
//       SelectByName(hit.Name);          // or by hit.Id
//   }, QLatin1Char('H'));
//
// What a search finds, for every mode and area, is the search statement's (data/Search.h): the
// text a pattern ("*" and "%" any characters, "?" and "_" one, "\" before a character that
// character itself; the search field's hint says so), "tolerant" anywhere in the column,
// "Gross-/Kleinschreibung beachten" off folding case and accents, own wines only.
// The last ten search texts with hits are kept per mode in the registry (View, "HSearch<mode>"),
// as many of them, newest first, as the value's 255 characters hold.
#pragma once

#include "data/Search.h"
#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"

#include <QChar>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;
class TAdress_Dlg;
class TDaMo;
namespace dv::dbui
{
class DBGrid;
}

// One search area: the caption listed (empty: the alias is listed), the alias (the title of
// the hits' second column; an area without one is not offered) and the searched column.
struct TSearchArea {
    QString Caption;
    QString Alias;
    QString Column;
};
using TSearchAreas = std::array<TSearchArea, SearchAreaCount>;

// The areas of a mode in slot order, captions in the running program's language.
TSearchAreas SearchAreasOf(int mode);

// A hit chosen with "Auswählen" or a double click.
struct TSearchHit {
    QString Name;
    qint64 Id = 0; // W_WeinID, S_SortenID or W_AdressID
};

class TSuchen_Dlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 371;
    static constexpr int HistoryLimit = 10;
    static constexpr int HistoryValueLimit = 255; // characters of the registry value

    // daMo: whose connection is searched; nullptr: the program's data module (DaMo).
    explicit TSuchen_Dlg(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TSuchen_Dlg() override;

    // Creates the dialog, sets its mode, shows it modally and releases it.
    static void Run(QWidget *parent, TSearchMode mode,
                    std::function<void(const TSearchHit &)> onSelect,
                    QChar kindLetter = QLatin1Char('E'), TDaMo *daMo = nullptr);

    // --- Fields set before showing ---------------------------------------------------------
    quint8 SearchMode = SearchWines;
    QChar KindLetter = QLatin1Char('E');
    // Moves the caller to the chosen hit; the dialog stays open.
    std::function<void(const TSearchHit &)> OnSelect;

    // --- Handlers ---------------------------------------------------------------------------
    void FormShow();
    void SearchBtnClick();
    void SelectBtnClick();
    void HilfeBtnClick();
    void FormClose();

    // --- What the user sees -----------------------------------------------------------------
    QStringList History() const;
    int HitCount() const;
    // The hit of a grid row (from 0).
    TSearchHit HitAt(int row) const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void UpdateSearchButton();
    void FitColumns();
    QString HistoryValueName() const;
    void SaveHistory();

    TDaMo *m_daMo;
    std::unique_ptr<TSearchQuery> m_search;
    dv::db::Dataset *m_query = nullptr; // m_search's rows
    dv::db::DataSource m_source;
    TSearchAreas m_areas;
    QList<int> m_listedSlots; // slot of each item of the area list
    QComboBox *cbSuchBereich;
    QComboBox *cbSuchenText;
    QCheckBox *cbTolerant;
    QCheckBox *cbGrossKlein;
    QPushButton *SearchBtn;
    QPushButton *SelectBtn;
    QPushButton *CancelBtn;
    QPushButton *HilfeBtn;
    QWidget *ResultPanel;
    QLabel *lbTreffer;
    dv::dbui::DBGrid *DBSearchGrid;
    int m_searchedSlot = -1; // area of the hits shown
    bool m_formShown = false;
};

// The address dialog's search (its OpenSearchDialog): addresses of the kind letter in the data
// module's tables (nullptr: DaMo); a chosen hit selects its own node of the dialog's tree (by
// W_AdressID: short names may repeat).
void OpenAddressSearch(TAdress_Dlg &dialog, const QString &kindLetter, TDaMo *daMo = nullptr);
