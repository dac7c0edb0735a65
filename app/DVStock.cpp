#include "app/DVStock.h"

#include "app/DVMain.h"

#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVKellerbuch.h"
#include "platform/db/Error.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBPanelList.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QToolButton>

#include <cmath>
#include <optional>

using dv::db::Field;
using dv::db::Table;

namespace
{

// A stored amount (base currency) as shown in the currency: "#0.00".
QString PriceText(double stored, int currency)
{
    return FormatFixed4(QStringLiteral("#0.00"), MoneyUnits(stored * UsableRate(currency)));
}

bool Option(bool TSetupPara::*option)
{
    return Setup && Setup->*option;
}

void SetDialogTexts(TKellerbuch_Dlg &dlg)
{
    dlg.TextStoreIn = LangText(12100, "Einlagern");
    dlg.TextPurchaseDate = LangText(40140, "Kaufdatum");
    dlg.TextWithdraw = LangText(12101, "Entnehmen");
    dlg.TextWithdrawalDate = LangText(40141, "Entnahmedatum");
    dlg.TextEditStoreIn = LangText(40142, "Einlagerung bearbeiten");
    dlg.TextEditWithdrawal = LangText(40143, "Entnahme bearbeiten");
    dlg.TextTitle = LangText(40144, "Kellerbuch < %s >");
    dlg.TextDateBeforeStore =
        LangText(40145, "Das Datum kann nicht vor der letzten Einlagerung liegen!");
    dlg.TextBadQuantity =
        LangText(40148, "Die Bestandsänderung mit der Menge \"%s\" ist nicht zulässig!");
    static constexpr struct {
        const char *component;
        int id;
        const char *text;
    } kCaptions[] = {
        {"OKBtn", 40010, "OK"},
        {"CancelBtn", 40011, "Abbrechen"},
        {"HilfeBtn", 12001, "Hilfe"},
        {"lbAnzahl", 13074, "Menge"},
        {"lbAnlass", 13072, "Anlass"},
        {"lbBestand", 13020, "Bestand"},
        {"lbAnmerk", 13073, "Notiz"},
        {"lbHaendler", 13024, "Händler"},
        {"LKaufpreis", 1006, "Kaufpreis"},
    };
    for (const auto &c : kCaptions)
        dlg.SetCaption(QString::fromLatin1(c.component), LangText(c.id, c.text));
}

} // namespace

TStockPage::TStockPage(TDaMo &daMo, TStockWindow &window) : m_daMo(daMo), m_window(window) {}

void TStockPage::SBBestandAendernClick(TMovement movement)
{
    Table &wine = m_daMo.TWein;
    if (wine.isEditing()) {
        const bool inserting = wine.state() == dv::db::DatasetState::Insert;
        const qint64 id = F(wine, "W_WeinID")->asInteger();
        const qint64 posted = wine.lastPostedKey();
        m_window.SaveWine();
        // A refused save drops the change; a new wine is then gone and the cursor stands on
        // another wine, which the movement must not touch.
        if (wine.isEditing())
            return;
        const qint64 now = F(wine, "W_WeinID")->asInteger();
        if (inserting ? (wine.lastPostedKey() == posted || now != wine.lastPostedKey()) : now != id)
            return;
    }
    ChangeStock(movement);
}

// A movement while it is prepared: what the entry showed before the dialog (to tell whether OK
// changed anything) and what is to be booked.
struct TStockPage::Movement {
    struct Entry {
        int quantity = 0;
        QDate date;
        QString occasion, note, merchant, price;
    };
    TMovement movement = TMovement::None;
    int stock = 0;
    int currency = 0; // the currency the price is shown and read in
    bool storeIn = false;
    Entry before;
    QString priceText;                 // as typed, trimmed
    QString merchant;                  // none for a withdrawal
    std::optional<double> price;       // the booked price, when the row books one
    std::optional<double> newPurchase; // the wine's new purchase price, when it takes one
};

void TStockPage::ChangeStock(TMovement movement)
{
    if (!CanMove(movement))
        return;
    TKellerbuch_Dlg dlg(nullptr, &m_daMo);
    Movement m;
    m.movement = movement;
    PrepareDialog(dlg, m);
    m_window.ShowEntryDialog(dlg);
    if (!dlg.Accepted || !ReadDialog(dlg, m)) {
        UpdateTakeOut();
        return;
    }
    if (!ReadPrice(m))
        return;
    AskNewPurchasePrice(m);
    Book(dlg, m);
    UpdateTakeOut();
}

bool TStockPage::CanMove(TMovement movement) const
{
    const Table &wine = m_daMo.TWein;
    const Table &book = m_daMo.TKeller;
    if (movement == TMovement::None || !wine.isActive() || wine.isEmpty() || wine.isEditing())
        return false;
    if (movement == TMovement::TakeOut && F(wine, "W_Bestand")->asInteger() <= 0)
        return false;
    return movement != TMovement::Correction || (book.isActive() && !book.isEmpty());
}

void TStockPage::PrepareDialog(TKellerbuch_Dlg &dlg, Movement &m)
{
    Table &wine = m_daMo.TWein;
    Table &book = m_daMo.TKeller;
    m.stock = int(F(wine, "W_Bestand")->asInteger());
    SetDialogTexts(dlg);
    dlg.Mode = m.movement;
    dlg.Stock = m.stock;
    const QDate lastStored = F(wine, "W_Datum_E")->asDate();
    Movement::Entry &before = m.before;
    m.storeIn = m.movement == TMovement::StoreIn;
    if (m.movement == TMovement::Correction) {
        // A correction keeps the currency the entry was booked in: its price is shown and
        // read back at that currency's rate.
        m.currency = UsableCurrency(int(F(book, "K_Waehrung")->asInteger()));
        m.storeIn = F(book, "K_Status")->asString() != QLatin1String("A");
        before = {int(F(book, "K_Anzahl")->asInteger()),
                  F(book, "K_Datum")->asDate(),
                  F(book, "K_Anlass")->asString(),
                  F(book, "K_Bemerkung")->asString(),
                  F(book, "K_Haendler")->asString(),
                  PriceText(F(book, "K_Preis")->asFloat(), m.currency)};
        // An old withdrawal keeps its date even when a later store-in came after it.
        if (!m.storeIn && lastStored.isValid())
            dlg.SetEarliestDate(before.date.isValid() ? std::min(lastStored, before.date)
                                                      : lastStored);
        dlg.Quantity = before.quantity;
        if (Option(&TSetupPara::DefSetCuvora))
            dlg.SetQuantityEnabled(false);
    } else {
        m.currency = UsableCurrency(m_window.PriceCurrency());
        if (m.movement == TMovement::TakeOut && lastStored.isValid())
            dlg.SetEarliestDate(lastStored);
        before.date = dv::shell::clockService().today();
        before.merchant = m_window.MerchantText();
        before.price = PriceText(F(wine, "W_Preis_Kauf")->asFloat(), m.currency);
    }
    dlg.EntryDate = before.date;
    dlg.Occasion = before.occasion;
    dlg.Note = before.note;
    dlg.SetMerchantText(before.merchant);
    dlg.SetPriceText(before.price);
    dlg.SetCurrencyText(UsableSymbol(m.currency));
}

bool TStockPage::ReadDialog(const TKellerbuch_Dlg &dlg, Movement &m) const
{
    const Movement::Entry &before = m.before;
    m.priceText = dlg.PriceText().trimmed();
    m.merchant = m.movement == TMovement::TakeOut ? QString() : dlg.MerchantText();
    // A correction left as it was books nothing.
    return !(m.movement == TMovement::Correction && dlg.Quantity == before.quantity &&
             dlg.EntryDate == before.date && dlg.Occasion == before.occasion &&
             dlg.Note == before.note && m.merchant == before.merchant &&
             m.priceText == before.price.trimmed());
}

bool TStockPage::ReadPrice(Movement &m)
{
    const Table &wine = m_daMo.TWein;
    const Table &book = m_daMo.TKeller;
    // The booked price, when the row books one: read before anything is written. The price
    // as proposed (or typed as it was shown) keeps the stored amount exactly: shown in another
    // currency it would not come back the same through that currency's rate.
    const bool priceChanged =
        m.movement != TMovement::Correction || m.priceText != m.before.price.trimmed();
    if (!m.storeIn || m.priceText.isEmpty() || !priceChanged)
        return true;
    const std::optional<double> typed = dv::ParseAmount(m.priceText);
    if (!typed) {
        dv::shell::messageDlg(
            dv::ErrorText(dv::db::EngineError(dv::db::InvalidValue, QStringLiteral("not an amount"),
                                              {m.priceText, LangText(1006, "Kaufpreis")})),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
        return false;
    }
    const double proposed = m.movement == TMovement::Correction
                                ? F(book, "K_Preis")->asFloat()
                                : F(wine, "W_Preis_Kauf")->asFloat();
    if (FormatFixed4(QStringLiteral("#0.00"), MoneyUnits(*typed)) == m.before.price.trimmed())
        m.price = proposed;
    else
        m.price = double(MoneyUnits(*typed / UsableRate(m.currency))) / 10000.0;
    return true;
}

void TStockPage::AskNewPurchasePrice(Movement &m)
{
    const Table &wine = m_daMo.TWein;
    const Table &book = m_daMo.TKeller;
    // What the movement does to the purchase price, and the question about it, before anything
    // is written: no lock is held while the user thinks. Prices compare as they are shown.
    std::optional<double> booked = m.price;
    if (!booked && m.movement == TMovement::Correction && !F(book, "K_Preis")->isNull())
        booked = F(book, "K_Preis")->asFloat();
    if (!m.storeIn || !booked)
        return;
    const double purchase = F(wine, "W_Preis_Kauf")->asFloat();
    if (MoneyUnits(purchase) == 0)
        m.newPurchase = *booked;
    else if (PriceText(*booked, m.currency) != PriceText(purchase, m.currency) &&
             dv::shell::messageDlg(
                 FormatText(LangText(40147, "Möchten Sie den Preis von \"%s\" als neuen "
                                            "Einkaufspeis übernehmen?"),
                            PriceText(*booked, m.currency)),
                 dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo) == dv::shell::MsgResult::Yes)
        m.newPurchase = *booked;
}

void TStockPage::Book(const TKellerbuch_Dlg &dlg, const Movement &m)
{
    const Table &wine = m_daMo.TWein;
    const Table &book = m_daMo.TKeller;
    TBooking entry;
    entry.Movement = m.movement;
    entry.WineId = F(wine, "W_WeinID")->asInteger();
    if (m.movement == TMovement::Correction)
        entry.EntryId = F(book, "K_BuchID")->asInteger();
    entry.Stock = dlg.Stock;
    entry.Date = dlg.EntryDate;
    entry.Occasion = dlg.Occasion;
    entry.Note = dlg.Note;
    entry.Quantity = dlg.Quantity;
    entry.Merchant = m.merchant;
    entry.Price = m.price;
    entry.NewPurchase = m.newPurchase;
    const dv::shell::BusyCursor busy;
    try {
        m_daMo.Book(entry);
    } catch (const dv::db::Abort &) {
        // The save of the wine was refused: nothing of the movement was stored.
    }
}

void TStockPage::SBLoeschenClick()
{
    const Table &wine = m_daMo.TWein;
    const Table &book = m_daMo.TKeller;
    if (!wine.isActive() || wine.isEmpty() || !book.isActive() || book.isEmpty())
        return;
    const qint64 entryId = F(book, "K_BuchID")->asInteger();
    // A store-in whose bottles were taken out since cannot go before those withdrawals: the
    // stock would fall below zero.
    if (!m_daMo.EntryDeletable(entryId)) {
        dv::shell::messageDlg(LangText(40146, "Es sind frühere Einträge vorhanden! Diese müssen "
                                              "vorher gelöscht werden!"),
                              dv::shell::MsgIcon::Information, dv::shell::kOk);
        return;
    }
    if (dv::shell::messageDlg(
            FormatText(LangText(90014, "Wollen Sie den Kellerbucheintrag \"%s\" wirklich "
                                       "löschen?"),
                       F(book, "K_Anlass")->asString()),
            dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo) != dv::shell::MsgResult::Yes)
        return;
    const dv::shell::BusyCursor busy;
    try {
        m_daMo.DeleteEntry(entryId);
    } catch (const dv::db::Abort &) {
        // The save of the wine was refused: the entry stays.
    }
    UpdateTakeOut();
}

void TStockPage::UpdateTakeOut()
{
    // The stock as the data module announced it: after a booking, the stored one.
    const TWineFigures *wine = m_daMo.AnnouncedWine();
    m_window.SetTakeOutEnabled(wine && wine->Stock > 0);
}

QPixmap TStockPage::PanelIcon(int quantity, const QPixmap &in, const QPixmap &out)
{
    if (quantity < 0)
        return out;
    if (quantity > 0)
        return in;
    return QPixmap();
}

// --- The main window's side ---------------------------------------------------------------------

namespace
{

// A small arrow for a panel whose image holds no picture: down into the cellar (green) for
// bottles stored, up out of it (red) for bottles taken.
QPixmap ArrowPicture(bool in)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(in ? QColor(0x2e, 0x8b, 0x57) : QColor(0xc0, 0x39, 0x2b));
    const QPolygonF down{{3, 6}, {13, 6}, {8, 13}};
    const QPolygonF up{{3, 10}, {13, 10}, {8, 3}};
    p.drawPolygon(in ? down : up);
    p.drawRect(in ? QRectF(6, 2, 4, 4) : QRectF(6, 10, 4, 4));
    return pixmap;
}

QPixmap PictureOf(QLabel *image, bool in)
{
    if (image && !image->pixmap().isNull())
        return image->pixmap();
    QPixmap picture = ArrowPicture(in);
    if (image)
        image->setPixmap(picture);
    return picture;
}

} // namespace

TStockControls::TStockControls(QWidget *form, TDaMo &daMo, std::function<void()> saveWine)
    : QObject(form), m_form(form), m_ui(ControlsOf(form)), m_daMo(daMo),
      m_saveWine(std::move(saveWine)), m_page(daMo, *this)
{
    Connect();
}

TStockControls::~TStockControls() = default;

void TStockControls::Connect()
{
    const struct {
        QAbstractButton *button;
        TMovement movement;
    } buttons[] = {{m_ui.SBEinlagern, TMovement::StoreIn},
                   {m_ui.SBEntnehmen, TMovement::TakeOut},
                   {m_ui.SBBearbeiten, TMovement::Correction},
                   {m_ui.SPBestandUP, TMovement::StoreIn},
                   {m_ui.SPBestandDOWN, TMovement::TakeOut}};
    for (const auto &m : buttons)
        if (m.button)
            connect(m.button, &QAbstractButton::clicked, this,
                    [this, movement = m.movement] { m_page.SBBestandAendernClick(movement); });
    const struct {
        QAction *item;
        TMovement movement;
    } items[] = {{m_ui.m_Bearb_Zugangbuchen, TMovement::StoreIn},
                 {m_ui.m_Bearb_Abgangbuchen, TMovement::TakeOut}};
    for (const auto &m : items)
        if (m.item)
            connect(m.item, &QAction::triggered, this,
                    [this, movement = m.movement] { m_page.SBBestandAendernClick(movement); });
    if (QAbstractButton *b = m_ui.SBLoeschen)
        connect(b, &QAbstractButton::clicked, this, [this] { m_page.SBLoeschenClick(); });
    if (dv::dbui::DBPanelList *list = m_ui.DBGKellerbuch) {
        auto texts = list->onPaintPanel;
        list->onPaintPanel = [this, texts](QFrame &panel, int index) {
            if (texts)
                texts(panel, index);
            DBGKellerbuchPaintPanel(panel);
        };
        // The icons are set only while the page shows: the panels painted meanwhile (another
        // wine, the first showing) get theirs when the page comes up.
        if (TPageControl *pages = m_ui.PageControl)
            connect(pages, &TPageControl::changed, list, [this, list] {
                if (CellarBookPageShown())
                    list->repaintPanels();
            });
        list->repaintPanels();
    }
}

void TStockControls::SaveWine()
{
    if (m_saveWine) {
        m_saveWine();
        return;
    }
    if (m_daMo.TWein.isEditing()) {
        try {
            m_daMo.TWein.post();
        } catch (const dv::db::Abort &) {
            // Refused at the question: the change is dropped.
        }
    }
}

int TStockControls::PriceCurrency() const
{
    // The currency button carries the number of the currency it shows (ui/Buttons.h), the
    // number the wine stores in W_Waehrung.
    if (const QAbstractButton *b = m_ui.Preis_KaufBtn)
        return b->property("Tag").toInt();
    return int(F(m_daMo.TWein, "W_Waehrung")->asInteger());
}

QString TStockControls::MerchantText() const
{
    const QComboBox *merchant = m_ui.DBLHaendler;
    return merchant ? merchant->currentText() : QString();
}

void TStockControls::ShowEntryDialog(TKellerbuch_Dlg &dialog)
{
    dialog.setParent(m_form, dialog.windowFlags());
    dialog.exec();
}

void TStockControls::SetTakeOutEnabled(bool enabled)
{
    if (QWidget *b = m_ui.SBEntnehmen)
        b->setEnabled(enabled);
}

bool TStockControls::CellarBookPageShown() const
{
    const QWidget *page = m_ui.TSKeller;
    if (const TPageControl *pages = m_ui.PageControl)
        return page && pages->activePage() == page;
    return page && page->isVisible();
}

void TStockControls::DBGKellerbuchPaintPanel(QFrame &panel)
{
    QLabel *icon = CellarBookCell(panel, CellarBookColumn::Icon);
    if (!icon || !CellarBookPageShown())
        return;
    const int quantity = int(F(m_daMo.TKeller, "K_Anzahl")->asInteger());
    icon->setPixmap(TStockPage::PanelIcon(quantity, PictureOf(m_ui.IEinIcon, true),
                                          PictureOf(m_ui.IAusIcon, false)));
}
