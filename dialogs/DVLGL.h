// The country, region and site assistant (TLGLForm): the reference lists of countries, their
// regions and the regions' sites side by side, each with a grid and a navigator, and under them
// a panel with the details of the country (facts, flag and map, quality levels) or of the region
// (description, map, vintage chart).
//
//   TLGLForm form(window, DaMo);
//   form.CountryName = the country to show first;
//   form.RegionID = the region of that country to show first;
//   form.exec();
//
// Rules the window keeps:
//  - It has its own cursors on the data module's connection, linked as master and details, and
//    writes through them at once; every write is one transaction, a delete with everything
//    under it (data/ReferenceRules.h). When it closes, the data module reads the lists again.
//  - Names are typed into an input box (NameQuery), never into the grids: an empty name is
//    refused, a name longer than its field is cut with the user told, and a failed save is
//    reported and leaves no half-made row behind.
//  - Site names are stored enciphered as bytes; the grid and the input box show them in clear.
//  - Looking at a vintage row never changes it; only the user's own moves of the rating
//    slider, edits and clicks do. A vintage row made here (new row, INIT) carries the id of the
//    region shown, whatever region text the user gives it, so that it goes with its region.
//  - Questions, file choices and messages go through the shell's services.
#pragma once

#include "core/HSCrypt.h"
#include "platform/db/DataSource.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBNavigator.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <array>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QWidget;
class TDaMo;

namespace dv::dbui
{
class DBComboBox;
class DBEdit;
class DBGrid;
class DBImage;
class DBRadioGroup;
} // namespace dv::dbui

class TLGLForm : public QDialog
{
    Q_OBJECT
    // First: the components below are made on its connection.
    TDaMo &m_damo;

public:
    static constexpr int HelpContext = 380;
    // Height of the window without the detail panel, and its smallest height.
    static constexpr int BaseHeight = 335;
    // Slider positions of the four rating bands (core/DVTypes.h), band 0 first.
    static constexpr std::array<int, 4> BandPositions{98, 92, 85, 75};

    // daMo: its connection is the one the window's cursors use; nullptr: the program's data
    // module (DaMo).
    explicit TLGLForm(QWidget *parent = nullptr, TDaMo *daMo = nullptr);
    ~TLGLForm() override;

    // Set before showing: the country shown first (no match: the first country) and, of its
    // regions, the one shown first by its G_GebietID (0 or none of that country: the first).
    QString CountryName;
    qint64 RegionID = 0;

    // The lists the name input serves.
    enum class NameList { Countries, Regions, Sites, Qualities };

    // --- Components ---------------------------------------------------------------------------
    // Declared after the connection they use, details after their masters.
    dv::db::Table TLand, TGebiet, TLage, TKlass, TJahr;
    dv::db::DataSource DLand, DGebiet, DLage, DKlass, DJahr;
    THSCrypt HSCrypt1;

    // --- Routines -----------------------------------------------------------------------------
    // Site names: with flag, a stored name is deciphered (first form) and a typed one
    // enciphered (second form) with the data key; without flag the name passes unchanged.
    QString CipherSiteName(const QByteArray &stored, bool flag) const;
    QByteArray CipherSiteName(const QString &name, bool flag) const;
    // Asks for a name in an input box and stores it in the list's current row (the new row after
    // an insert). Cancel drops the row's changes. True when a name was stored.
    bool NameQuery(NameList list, const QString &caption, const QString &value);

    // --- Handlers -----------------------------------------------------------------------------
    void FormShow();
    // The country (SpeedButton1) or region (SpeedButton4) Details button.
    void ShowDetailPanelClick(QAbstractButton *button);
    // Insert and Edit of a list's navigator (and a double click into its grid) ask for the name.
    void DBNavButtonCheck(NameList list, dv::dbui::DBNavigator::Button button);
    void DBImageImportDblClick(dv::dbui::DBImage *image);
    void DBIGebietKeyDown(dv::dbui::DBImage *image);
    void TrackBar1Change(int position);
    // A click on the legend of band 0 to 3.
    void SetTrackPos(int band);
    void pTrinkreifeDblClick();
    void spBtnINITClick();
    // Esc, Ctrl+F1, Ctrl+F2; true when the key was one of them.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void CloseBtnClick();
    void HilfeBtnClick();

    // Whether the detail panel is shown.
    bool DetailsShown() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Closing by any way first saves what is pending; a refused save keeps the window open.
    void done(int result) override;
    void reject() override;

private:
    // Creation (DVLGLCreate.cpp).
    void SetupTables();
    QWidget *CreateListPanel(NameList list);
    QWidget *CreateCountryInfoPage();
    QWidget *CreateQualityPage();
    QWidget *CreateRegionInfoPage();
    QWidget *CreateVintagePage();
    void OpenTables();
    void TranslateCaptions();
    bool PostPending();

    // Lists (DVLGLLists.cpp).
    struct ListParts {
        dv::db::Table *table;
        dv::db::DataSource *source;
        const char *nameField;
        NameList masterList;   // the list whose row a new one belongs to
        dv::db::Table *master; // nullptr for countries
    };
    ListParts Parts(NameList list);
    QString ListWord(NameList list) const;
    QString CurrentName(NameList list);
    bool BeforeAction(NameList list, dv::dbui::DBNavigator::Button button);
    // Whether the master list has a saved row a new row can belong to; tells the user if not.
    bool RequireMaster(NameList masterList, dv::db::Table &master);
    void ConnectTableRules();
    void AssignShortKeys(dv::db::Dataset &ds);
    // Shows the error of a failed write in German.
    void ShowError(const std::exception &e);
    // The text as the field can hold it; a text that does not fit unchanged is cut (and, for
    // a site name, reduced to code page 1252), and the user is told what will be stored.
    QString FittedText(dv::db::Field &field, const QString &text);
    // G_GebietID of the region shown (null without one), for the vintage rows made here.
    QVariant CurrentRegionId() const;

    // Vintage chart (DVLGLVintage.cpp).
    void DJahrDataChange(dv::db::Field *field);
    void LightBand(int band);
    void NewVintageRow();
    void DrawYearCell(QPainter &painter, const QRect &rect, int column, bool selected);

    QByteArray m_dataKey;
    bool m_winesChanged = false;
    bool m_showingRow = false; // the slider follows a row, it is not moved by the user
    bool m_shown = false;

    QLabel *m_listCaption[3]{};
    dv::dbui::DBGrid *m_grid[3]{};
    dv::dbui::DBNavigator *m_nav[3]{};
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *SpeedButton4 = nullptr;
    QWidget *Panel2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TSLandInfo = nullptr, *TSQualitaet = nullptr, *TSGebietInfo = nullptr,
            *TSEditVintage = nullptr;
    QPushButton *CloseBtn = nullptr;
    QPushButton *HilfeBtn = nullptr;
    dv::dbui::DBImage *DBIFlagge = nullptr, *DBILand = nullptr, *DBIGebiet = nullptr;
    dv::dbui::DBNavigator *DBNavQualitaet = nullptr, *DBNavJahrgang = nullptr;
    dv::dbui::DBGrid *DBGrid5 = nullptr;
    dv::dbui::DBComboBox *DBCBJahr = nullptr;
    dv::dbui::DBEdit *DBedRegionTXT = nullptr;
    QSlider *TrackBar1 = nullptr;
    std::array<QLabel *, 4> m_bandLegends{};
    dv::dbui::DBRadioGroup *DBRadioGroup1 = nullptr;
    QWidget *pTrinkreife = nullptr;
    QPushButton *spBtnINIT = nullptr;
    // Captions the language sets (component name, id, German text) are kept in the .cpp.
};
