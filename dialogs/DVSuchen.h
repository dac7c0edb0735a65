// The search dialog (TSuchen_Dlg): finds wines, grape varieties or addresses by a text in one
// chosen column (the search area), lists the hits and moves its caller to a chosen hit while
// it stays open. Each caller creates it for one use:
//
//   TSuchen_Dlg::Run(this, SearchAddresses, [this](const TSearchHit &hit) {
//       SelectByName(hit.Name);          // or by hit.Id
//   }, QLatin1Char('H'));
//
// Searching, for every mode and area:
//  - the text is compared with the area's column as a pattern: "*" and "%" stand for any
//    characters, "?" and "_" for one; a "\" before a character searches that character itself
//    ("100\%" finds "100%" and not "1000", "\\" a backslash; the search field's hint says so);
//    "tolerant" finds the text anywhere in the column;
//  - with "Gross-/Kleinschreibung beachten" off, both sides are folded as the engine's
//    international collation compares names (case and accents: "MERLOT" finds "Merlot",
//    "Ä" finds "ä" and "a"); with it on, the text must match exactly;
//  - the text is bound to the statement, never part of its text, so quotes and any other
//    characters are searched as they are;
//  - wines are own wines only (W_Katalog "Dorvane"); the areas other than bottle tags and the
//    cellar book compare only the first 20 characters of their column.
// The last ten search texts with hits are kept per mode in the registry (View, "HSearch<mode>"),
// as many of them, newest first, as the value's 255 characters hold.
#pragma once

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
namespace dv::db
{
class Database;
class Query;
} // namespace dv::db
namespace dv::dbui
{
class DBGrid;
}

enum TSearchMode : quint8 { SearchWines = 0, SearchGrapes = 1, SearchAddresses = 2 };

inline constexpr int SearchAreaCount = 8;
// Slots of the wine mode that search other tables than the wines' own columns.
inline constexpr int WineAreaTagCode = 6;
inline constexpr int WineAreaCellarBook = 7;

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

struct TSearchRequest {
    int Mode = SearchWines;
    int Slot = 0;
    QString Text;
    bool Tolerant = true;
    bool CaseSensitive = false;
    QChar KindLetter = QLatin1Char('E'); // addresses: "E" producers, "H" merchants
};

// The text turned into the statement's GLOB pattern (folded unless case counts).
QString SearchPattern(const QString &text, bool tolerant, bool caseSensitive);

// Puts the request's statement into the query (closed first; every value a parameter). The
// result has the columns ID (W_WeinID, S_SortenID or W_AdressID), Name (the wine's, grape's or
// address's name), Hit (the searched column's text) and, for bottle tags, V_WeinID, V_Consumed
// and V_Locked. An unknown mode or slot leaves the query without statement and returns false.
bool PrepareSearch(dv::db::Query &query, const TSearchRequest &request);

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
    std::unique_ptr<dv::db::Query> m_query;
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
