// The record pages of the main window as the user works on them: what happens when the page
// changes, the look-ups and drop-down lists of the wine's fields, the steppers and pop-up
// menus beside fields, and the buttons that open the record dialogs and write their results
// back into the wine.
//
// Rules it keeps:
// - Every write goes to the wine table of the data module; before it the wine is put into edit
//   state unless it is being edited or inserted already ("edit if needed"). Without a wine (an
//   empty list) nothing is written.
// - Opening a list does not change the wine: lists are refilled without touching the field.
// - A dialog's result is written by the record id it returns, never looked up by its name:
//   two producers or grape varieties may carry the same name.
// - A dialog cancelled leaves the wine as it was, other unsaved changes included.
//
// TRecordControls works with the page's controls in the form's table of controls and is owned
// by the form (created at its first showing, once the data module is bound); what else it needs
// of the window it reaches through TRecordWindow.
#pragma once

#include "app/DVMainControls.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;
class TDaMo;

namespace dv::db
{
class DataSource;
class Dataset;
class Field;
} // namespace dv::db
namespace dv::dbui
{
class DataLink;
}

// Lays the cover PAbdeck of the cellar-book list over the list's scroll bar.
void PlaceCellarBookCover(const TMainControls &controls);

// Puts the wine into edit state unless it is already being edited or inserted; false when
// there is no wine to edit (the list is empty).
bool EditWineIfNeeded(TDaMo &daMo);

// What the record pages need of their window beyond its named controls.
class TRecordWindow
{
public:
    virtual ~TRecordWindow() = default;
    // The view the result tree shows (SortView::Id), -1 for none.
    virtual int CurrentView() const = 0;
    // A record page (one with a tab) became the active one: the window remembers it for the
    // next wine and shows the wine heading over it.
    virtual void RecordPageShown(QWidget *page) = 0;
    // The grape-variety dialog of the button beside the grape fields.
    virtual void OpenGrapeDialog() = 0;
};

class TRecordControls : public QObject
{
    Q_OBJECT
public:
    // window: the main window the pages are on; none: no view, no remembered page, no grape
    // dialog.
    TRecordControls(QWidget *form, TDaMo &daMo, TRecordWindow *window = nullptr);

    // Shows a dialog modally and returns its result (QDialog::Accepted or Rejected). Tests put
    // a function here that fills the dialog's public fields instead of showing it.
    std::function<int(QDialog &)> ShowDialog;

    // OnChange of PageControl.
    void PageControlChange();

    // The site names for the drop-down DBCBLage: the deciphered names of the region's sites and
    // the site texts of the region's wines, sorted without duplicates.
    QStringList SiteList(qint64 regionId);

    // The Delete key in a look-up of the wine's fields; true when the key is swallowed.
    bool LookupDeleteKey(QWidget *lookup);
    // The steppers UpDBestand_Min (by 6) and UpDDekant (by 30); up adds, down subtracts; the
    // value stays within the field's limits.
    void StepField(const QString &fieldName, int step, bool up);

    // The currency menu of Preis_KaufBtn, rebuilt at every pop-up.
    void FillCurrencyMenu();
    // A currency chosen: the wine's W_Waehrung, the button and the price edit follow it.
    void m_WaehrungTypClick(int currency);

    // The record dialogs, each writing what the user took over into the wine.
    void OpenAddressDialog(int kind);
    void OpenKindDialog();
    void OpenTemperatureDialog();
    // kind 20: the 20-point card; any other: the DLG card.
    void OpenRatingDialog(int kind);
    // The pocket-guide reader; its entry goes into the notes.
    void OpenWineGuide(const QString &searchText);

    bool EditIfNeeded() { return EditWineIfNeeded(m_daMo); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Connect();
    void ConnectCombos();
    void ConnectDialogs();
    void LookupEnter(QWidget *lookup);
    void LookupExit(QWidget *lookup);
    dv::db::Field *WineField(const char *name) const;
    // Whether the list's current row (the country table when none is named) is the row of the
    // wine's key: an information sheet then shows that row.
    bool ListOnWineKey(const char *wineField, const char *listKey,
                       const dv::db::Dataset *list = nullptr) const;
    // The record fields of an information sheet show the source's row (found) or stay empty.
    void ShowSheetRecord(QWidget *sheet, dv::db::DataSource *source, bool found);
    int Run(QDialog &dialog);

    QWidget *m_form;
    TRecordWindow *m_window;
    const TMainControls m_ui;
    TDaMo &m_daMo;
    // Controls of information sheets shown empty, with the source they show otherwise.
    QHash<dv::dbui::DataLink *, dv::db::DataSource *> m_emptied;
};
