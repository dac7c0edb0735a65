// Stock movements and the cellar-book page: storing bottles in, taking bottles out, correcting
// and deleting a cellar-book entry. Bottles enter and leave the cellar only through the cellar
// book; the wine's stock is always the sum of its rows.
//
// TStockPage holds the logic and runs on any TStockWindow, so that it works (and is tested)
// without the main window. TStockControls is the main window's side: it finds the page's
// controls by their component names and connects them.
//
// The page keeps the dialog and the questions; it hands the movement to the data module as a
// value (TDaMo::Book, TDaMo::DeleteEntry), which writes it in one transaction: the cellar-book
// row, the wine's stock, purchase price, last storing date and finished flag, and the bottle
// tags change together or not at all; a refused save of the wine leaves no booking behind.
// Stock, finished flag and last storing date follow the stock rule of every booking
// (data/WineStock.h), also after a deletion.
#pragma once

#include "app/DVMainControls.h"
#include "data/DVDBUnit.h"

#include <QObject>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>

class QFrame;
class QWidget;
class TDaMo;
class TKellerbuch_Dlg;

// What a movement needs of the window it starts from.
class TStockWindow
{
public:
    virtual ~TStockWindow() = default;
    // bd_speichernClick: saves the wine record being edited or inserted.
    virtual void SaveWine() = 0;
    // The currency number in which the record page shows prices (the Tag of Preis_KaufBtn).
    virtual int PriceCurrency() const = 0;
    // The text of the wine's merchant look-up DBLHaendler.
    virtual QString MerchantText() const = 0;
    // Shows the entry dialog modally; its fields and Accepted hold the answer afterwards.
    virtual void ShowEntryDialog(TKellerbuch_Dlg &dialog) = 0;
    // SBEntnehmen.
    virtual void SetTakeOutEnabled(bool enabled) = 0;
};

class TStockPage
{
public:
    TStockPage(TDaMo &daMo, TStockWindow &window);

    // The handler of every control that starts a movement: saves an edited wine first, then
    // ChangeStock with the control's movement (store in, take out, correct the current entry).
    void SBBestandAendernClick(TMovement movement);
    void ChangeStock(TMovement movement);
    // Deletes the current cellar-book entry after the question 90014.
    void SBLoeschenClick();

    // The icon of a cellar-book panel: `in` for bottles stored, `out` for bottles taken, none
    // for a quantity of 0.
    static QPixmap PanelIcon(int quantity, const QPixmap &in, const QPixmap &out);

private:
    // The steps of ChangeStock, on the movement being prepared.
    struct Movement;
    // The movement can start: a wine not being edited, with bottles to take out (TakeOut),
    // with an entry to correct (Correction).
    bool CanMove(TMovement movement) const;
    // The entry dialog filled from the wine or from the entry being corrected.
    void PrepareDialog(TKellerbuch_Dlg &dlg, Movement &m);
    // Takes the dialog's answer; false for a correction that changed nothing.
    bool ReadDialog(const TKellerbuch_Dlg &dlg, Movement &m) const;
    // The price to book, read from the text typed; false, told, for a text that is no amount.
    bool ReadPrice(Movement &m);
    // Whether the booked price becomes the wine's purchase price: asked when it differs.
    void AskNewPurchasePrice(Movement &m);
    // Hands the entry and the wine's new purchase price to the data module (TDaMo::Book).
    void Book(const TKellerbuch_Dlg &dlg, const Movement &m);
    void UpdateTakeOut();

    TDaMo &m_daMo;
    TStockWindow &m_window;
};

// The cellar-book page of the main window: the buttons SBEinlagern, SBEntnehmen,
// SBBearbeiten and SBLoeschen, the arrows SPBestandUP and SPBestandDOWN of the storage page,
// the menu items m_Bearb_Zugangbuchen and m_Bearb_Abgangbuchen, the panel icons of
// DBGKellerbuch (pictures of IEinIcon and IAusIcon), the price currency button Preis_KaufBtn
// and the merchant look-up DBLHaendler, all taken from the form's table of controls. Owned by
// the form.
class TStockControls : public QObject, public TStockWindow
{
    Q_OBJECT
public:
    // saveWine is the window's save command (bd_speichernClick); without one a wine being
    // edited is posted.
    TStockControls(QWidget *form, TDaMo &daMo, std::function<void()> saveWine = {});
    ~TStockControls() override;

    TStockPage &Page() { return m_page; }

    void SaveWine() override;
    int PriceCurrency() const override;
    QString MerchantText() const override;
    void ShowEntryDialog(TKellerbuch_Dlg &dialog) override;
    void SetTakeOutEnabled(bool enabled) override;

    // DBGKellerbuchPaintPanel: sets the panel's iKellerIcon while the cellar-book page shows.
    void DBGKellerbuchPaintPanel(QFrame &panel);

private:
    void Connect();
    bool CellarBookPageShown() const;

    QWidget *m_form;
    const TMainControls m_ui;
    TDaMo &m_daMo;
    std::function<void()> m_saveWine;
    TStockPage m_page;
};
