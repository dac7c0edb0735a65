// The windows the data module's record rules reach into: the main window, the three list
// dialogs kept for the whole run and the bottle-tag bookkeeping. Each implements its interface
// and registers itself in TDaMo::Hooks; a hook left empty is skipped by the rules, so the data
// module works (and tests run) without any window. Accessors of controls may return nullptr
// when a window has no such control; the rule then leaves that control alone.
#pragma once

#include <QChar>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLabel;
class QObject;
class QWidget;

// The main window (TMainForm) as the wine, cellar-book and vintage-chart rules see it.
class TDaMoMainWindow
{
public:
    virtual ~TDaMoMainWindow() = default;

    // Menu and toolbar state: 0 browse, 2 edit.
    virtual void SetMenuState(int state) = 0;
    virtual void UpdateRecordControls() = 0;
    // The view box's change handler: rebuilds the result tree.
    virtual void CBAnsichtChange(QObject *sender) = 0;
    // Item index of the view box CBAnsicht.
    virtual int CurrentView() const = 0;
    // The save button bd_speichern; its "Tag" property asks for a tree rebuild after a save.
    virtual QAbstractButton *SaveButton() = 0;

    // Record page.
    // The price currency button Preis_KaufBtn; its "Tag" property is the currency number.
    virtual QAbstractButton *PriceCurrencyButton() = 0;
    // The price edit DBPreis_Kauf has the focus.
    virtual bool PriceEditHasFocus() const = 0;
    // Texts the country drop-down DBLCLand (country names, L_Name) and the region drop-down
    // DBLCGebiet (G_Name) show.
    virtual QString CountryDropDownText() const = 0;
    virtual QString RegionDropDownText() const = 0;
    // The wine heading Label1000.
    virtual QLabel *HeadingLabel() = 0;
    // Panel (from 0) of the status bar.
    virtual void SetStatusPanel(int panel, const QString &text) = 0;
    // The wine-type button and its image list (index = W_Typ).
    virtual QAbstractButton *WineTypeButton() = 0;
    virtual QList<QIcon> WineTypeImages() const = 0;
    // The label picture IEtikett and the empty-label placeholder ILeerRebe.
    virtual QLabel *LabelImage() = 0;
    virtual QWidget *LabelPlaceholder() = 0;
    // Items of the bottle-type drop-down DBFlasche.
    virtual void SetBottleTypes(const QStringList &types) = 0;

    // Cellar-book page TSKeller.
    virtual bool CellarBookPageShown() const = 0;
    virtual QLabel *CellarBookEntryLabel() = 0;
    // The panel that covers the unused rows of the grid DBGKellerbuch.
    virtual QWidget *CellarBookCover() = 0;
    virtual int CellarBookVisibleRows() const = 0;
    virtual QWidget *TakeOutButton() = 0;       // SBEntnehmen
    virtual QWidget *StockDownButton() = 0;     // SPBestandDOWN
    virtual QWidget *EditBookingButton() = 0;   // SBBearbeiten
    virtual QWidget *DeleteBookingButton() = 0; // SBLoeschen
    virtual void SetCellarBookSelectionColor(const QColor &color) = 0;

    // Vintage-table page: the two labels Label1 and Label2 and the three translated lists
    // (rating ranges, rating names, maturity texts).
    virtual QLabel *VintageLabel1() = 0;
    virtual QLabel *VintageLabel2() = 0;
    virtual QStringList VintageBandLines() const = 0;
    virtual QStringList VintageBandNames() const = 0;
    virtual QStringList MaturityLines() const = 0;
};

// The address dialog TAdress_Dlg.
class TDaMoAddressDialog
{
public:
    virtual ~TDaMoAddressDialog() = default;
    virtual void SetMenuState(int state) = 0;
    virtual bool IsShown() const = 0;
};

// The wine-kind dialog TArten_Dlg.
class TDaMoKindDialog
{
public:
    virtual ~TDaMoKindDialog() = default;
    virtual void SetMenuState(int state) = 0;
};

// The grape-variety dialog TSorten_Dlg.
class TDaMoGrapeDialog
{
public:
    virtual ~TDaMoGrapeDialog() = default;
    virtual void RefreshTree() = 0;
    virtual void SelectByName(const QString &name) = 0;
    // 0 all, 1 red grapes, 2 white grapes, 3 without synonyms.
    virtual int FilterMode() const = 0;
};

// The bottle-tag bookkeeping of TCuvoraForm. Each operation runs on an instance of the
// bottle-tag window made for that one call (never shown) whose BookingID is bookingId.
// Engine errors propagate to the rule that called.
class TDaMoTagBookkeeping
{
public:
    virtual ~TDaMoTagBookkeeping() = default;
    virtual void AssignTags(int bookingId, int wineId, int quantity, int stock) = 0;
    virtual void ConsumeTags(int bookingId, int wineId, int quantity) = 0;
    virtual void ReleaseTags(int bookingId, int wineId, int quantity, QChar status) = 0;
    // A data change of DCuvora, for the bottle-tag window that is open, if any.
    virtual void DCuvoraDataChange() = 0;
    // Many bookings in a row (an import): between these two calls the warnings of the
    // operations are held back and then told once, summed up. Holds may nest.
    virtual void HoldWarnings() {}
    virtual void ReleaseWarnings() {}
};

struct TDaMoHooks {
    TDaMoMainWindow *MainWindow = nullptr;
    TDaMoAddressDialog *AddressDialog = nullptr;
    TDaMoKindDialog *KindDialog = nullptr;
    TDaMoGrapeDialog *GrapeDialog = nullptr;
    TDaMoTagBookkeeping *Tags = nullptr;
};
