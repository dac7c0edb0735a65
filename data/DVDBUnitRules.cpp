// The record rules of the data module: questions before a save, the change stamp, cascades on
// delete, the bottle-tag bookkeeping after a booking, display and entry of prices, ratings,
// site and grape names, and the notifications of what the windows show of the current wine, the
// current cellar-book row and the current vintage-chart row.
//
// Every post is durable when it returns (the engine commits each post with a full sync, or
// with the enclosing transaction), so the rules need no separate save call after a post.
#include "core/DVCurrency.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "data/DVDBUnitInternal.h"
#include "data/WineStock.h"
#include "platform/db/Error.h"
#include "platform/shell/Prompter.h"
#include "platform/shell/Services.h"

#include <cmath>

using dv::db::Dataset;
using dv::db::DatasetState;
using dv::db::Field;
using namespace dv::damo;

namespace
{

// "Wollen Sie die Änderung jetzt speichern?" with Yes and No.
dv::shell::MsgResult AskSaveChange()
{
    return dv::shell::messageDlg(Translate(90009, "Wollen Sie die Änderung jetzt speichern?"),
                                 dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo);
}

bool AskOnChange()
{
    return Setup && Setup->AskOnChange;
}

bool TagsKept()
{
    return Setup && Setup->DefSetCuvora;
}

// Drops the change, tells the dialog that browsing goes on and stops the post silently.
template <typename Tell> [[noreturn]] void Discard(Dataset &ds, Tell tell)
{
    ds.cancel();
    tell();
    throw dv::db::Abort();
}

} // namespace

void TDaMo::ConnectRules()
{
    using std::placeholders::_1;
    TWein.beforeEdit = [this](Dataset &d) { TWeinBeforeEdit(d); };
    TWein.beforePost = [this](Dataset &d) { TWeinBeforePost(d); };
    TWein.afterPost = [this](Dataset &d) { TWeinAfterPost(d); };
    TWein.afterCancel = [this](Dataset &d) { TWeinAfterCancel(d); };
    TWein.beforeDelete = [this](Dataset &d) { TWeinBeforeDelete(d); };
    TWein.afterDelete = [this](Dataset &) {
        // The cascade changed rows behind these cursors.
        for (Dataset *ds : {static_cast<Dataset *>(&TKeller), static_cast<Dataset *>(&TCuvora)})
            if (ds->isActive() && !ds->isEditing())
                ds->refresh();
    };
    TWein.onCalcFields = [this](Dataset &d) { TWeinCalcFields(d); };
    // The region list filtered by a wine's country (while its look-up is open) and the site
    // list do not belong to the next wine.
    TWein.afterScroll = [this](Dataset &) { ClearPlaceFilters(); };
    connect(&DWein, &dv::db::DataSource::stateChanged, this, [this] { DWeinStateChange(); });
    connect(&DWein, &dv::db::DataSource::dataChanged, this,
            [this](Field *f) { DWeinDataChange(f); });

    TKeller.afterInsert = [this](Dataset &d) { TKellerAfterInsert(d); };
    TKeller.beforePost = [this](Dataset &d) {
        m_pendingBooking.inserting = d.state() == DatasetState::Insert;
        m_pendingBooking.bookingId = d.field(QStringLiteral("K_BuchID"))->asInteger();
        m_pendingBooking.wineId = d.field(QStringLiteral("W_WeinID"))->asInteger();
        m_pendingBooking.quantity = int(d.field(QStringLiteral("K_Anzahl"))->asInteger());
        m_pendingBooking.stock = int(d.field(QStringLiteral("K_Bestand"))->asInteger());
    };
    TKeller.beforeDelete = [this](Dataset &d) { TKellerBeforeDelete(d); };
    connect(&DKeller, &dv::db::DataSource::dataChanged, this,
            [this](Field *f) { DKellerDataChange(f); });

    TAdressen.beforeEdit = [this](Dataset &d) { TAdressenBeforeEdit(d); };
    TAdressen.beforePost = [this](Dataset &d) { TAdressenBeforePost(d); };
    TAdressen.afterPost = [this](Dataset &d) { TAdressenAfterPost(d); };
    TAdressen.beforeDelete = [this](Dataset &d) { TAdressenBeforeDelete(d); };

    TArten.beforeEdit = [this](Dataset &d) { TArtenBeforeEdit(d); };
    TArten.beforePost = [this](Dataset &d) { TArtenBeforePost(d); };
    TArten.afterPost = [this](Dataset &d) { TArtenAfterPost(d); };
    TArten.beforeDelete = [this](Dataset &d) { TArtenBeforeDelete(d); };

    TSorten.afterPost = [this](Dataset &d) { TSortenAfterPost(d); };
    TSorten.onFilterRecord = [this](Dataset &d) { return TSortenFilterRecord(d); };

    connect(&DJahrTab, &dv::db::DataSource::dataChanged, this,
            [this](Field *f) { DJahrTabDataChange(f); });
}

void TDaMo::ConnectFieldRules(Dataset &ds)
{
    if (&ds == &TWein) {
        const auto ratingText = [](Field &f, QString &text, bool) {
            text = GetToken(f.asString(), QLatin1Char(';'), 0);
        };
        TWein.field(QStringLiteral("W_Punkte_20"))->onGetText = ratingText;
        TWein.field(QStringLiteral("W_Punkte_DLG"))->onGetText = ratingText;

        Field *price = TWein.field(QStringLiteral("W_Preis_Kauf"));
        // The price shows in the wine's currency, the one the price button names; the text
        // being typed (the edit text) without a leading zero.
        price->onGetText = [this](Field &f, QString &text, bool forDisplay) {
            const int currency = int(TWein.field(QStringLiteral("W_Waehrung"))->asInteger());
            text = FormatFixed4(forDisplay ? QStringLiteral("#0.00") : QStringLiteral("#.00"),
                                MoneyUnits(f.asFloat() * UsableRate(currency)));
        };
        price->onSetText = [this](Field &f, const QString &text) {
            if (text.isEmpty())
                return;
            const int currency = int(TWein.field(QStringLiteral("W_Waehrung"))->asInteger());
            // A text that is no amount is refused and the price stays as it was: stored as 0 it
            // would be lost without a word.
            const std::optional<double> amount = dv::ParseAmount(text);
            if (!amount)
                throw dv::db::EngineError(
                    dv::db::InvalidValue,
                    QStringLiteral("'%1' is not a valid value for field 'W_Preis_Kauf'.").arg(text),
                    {text, Translate(1006, "Kaufpreis")});
            f.setAsFloat(double(MoneyUnits(*amount / UsableRate(currency))) / 10000.0);
        };

        TWein.field(QStringLiteral("W_LandID"))->onChange = [this](Field &) {
            m_countryChanged = true;
        };
        TWein.field(QStringLiteral("W_Etikett"))->onChange = [this](Field &) {
            emit labelChanged();
        };
    } else if (&ds == &TKeller) {
        TKeller.field(QStringLiteral("K_Preis"))->onGetText = [](Field &f, QString &text, bool) {
            const double price = f.asFloat();
            if (f.isNull() || price == 0) {
                text.clear();
                return;
            }
            const int currency = int(f.dataset()->field(QStringLiteral("K_Waehrung"))->asInteger());
            text = FormatFixed4(QStringLiteral("#0.00"), MoneyUnits(price * UsableRate(currency))) +
                   QLatin1Char(' ') + UsableSymbol(currency);
        };
    } else if (&ds == &TSorten) {
        TSorten.field(QStringLiteral("S_Name"))->onGetText = [](Field &f, QString &text, bool) {
            text = LanguageCode() != QLatin1String("DE") ? UmlautsToDigraphs(f.asString())
                                                         : f.asString();
        };
    } else if (&ds == &TLagen) {
        Field *name = TLagen.field(QStringLiteral("La_Name"));
        name->onGetText = [this](Field &f, QString &text, bool) {
            text = DecodeName(f.asBytes(), true);
        };
        name->onSetText = [this](Field &f, const QString &text) {
            f.setAsBytes(DecodeName(text, true));
        };
    }
}

// ---------------------------------------------------------------------------------------------
// Wines

void TDaMo::TWeinBeforeEdit(Dataset &)
{
    emit recordStateChanged(TRecordState::Edit);
}

// Browsing is told only once it holds: after the post (TWeinAfterPost) or the cancel
// (TWeinAfterCancel). A save the engine still refuses after this handler (a required field
// left empty) keeps the record in editing, and the window's save command with it.
void TDaMo::TWeinBeforePost(Dataset &ds)
{
    if (!m_wineSaveConfirmed && AskOnChange() && AskSaveChange() != dv::shell::MsgResult::Yes)
        Discard(ds, [] {}); // the cancel tells
    ds.field(QStringLiteral("W_Datum_G"))->setAsDateTime(dv::shell::clockService().now());
}

bool TDaMo::ConfirmWineSave()
{
    return !AskOnChange() || AskSaveChange() == dv::shell::MsgResult::Yes;
}

namespace
{
class Flag
{
public:
    explicit Flag(bool &flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~Flag() { m_flag = m_before; }
    Flag(const Flag &) = delete;
    Flag &operator=(const Flag &) = delete;

private:
    bool &m_flag;
    bool m_before;
};
} // namespace

qint64 TDaMo::PostWineConfirmed()
{
    Flag confirmed(m_wineSaveConfirmed);
    return TWein.post();
}

void TDaMo::TWeinAfterPost(Dataset &)
{
    // First, so that what the notices below have the window do finds it browsing.
    emit recordStateChanged(TRecordState::Browse);
    ClearPlaceFilters();
    if (m_countryChanged) {
        // Told for this one save, once it is stored: later saves leave the tree as it is.
        m_countryChanged = false;
        Announce(StoredNotice::Country);
    }
    if (TWein.recordCount() <= 1)
        Announce(StoredNotice::RecordCount);
}

void TDaMo::ClearPlaceFilters()
{
    TGebiet.setFilter(QString());
    TLagen.setFilter(QString());
}

void TDaMo::TWeinAfterCancel(Dataset &)
{
    m_countryChanged = false;
    emit recordStateChanged(TRecordState::Browse);
}

void TDaMo::TWeinBeforeDelete(Dataset &ds)
{
    // Runs inside the delete's transaction: the wine, its cellar book and the release of its
    // bottle tags are stored together or not at all. The whole cellar book goes, whichever
    // cellar-book row is current, so that no booking of a deleted wine is left behind.
    const qint64 id = ds.field(QStringLiteral("W_WeinID"))->asInteger();
    Query1Use use(Query1);
    Query1.setSql(QStringLiteral("DELETE FROM WKeller WHERE W_WeinID = :ID"));
    Query1.setParam(QStringLiteral("ID"), id);
    Query1.execSql();
    // The tags of the deleted wine become free, as the deletion of each of its bookings would
    // have left them (a consumption taken back, then the storing taken back); a lock stays.
    Query1.setSql(
        QStringLiteral("UPDATE WCuvora SET V_WeinID = NULL, V_BuchID = NULL, V_DInUse = NULL, "
                       "V_Consumed = 0, V_DConsumed = NULL WHERE V_WeinID = :ID"));
    Query1.execSql();
}

void TDaMo::TWeinCalcFields(Dataset &ds)
{
    const double stock = double(ds.field(QStringLiteral("W_Bestand"))->asInteger());
    const double price = ds.field(QStringLiteral("W_Preis_Kauf"))->asFloat();
    ds.field(QStringLiteral("W_Summe_CA"))->setAsFloat(double(MoneyUnits(stock * price)) / 10000.0);
}

void TDaMo::DWeinStateChange()
{
    QString text;
    switch (TWein.state()) {
    case DatasetState::Browse:
        text = StateTexts[0];
        break;
    case DatasetState::Insert:
        text = StateTexts[1];
        break;
    case DatasetState::Edit:
        text = StateTexts[2];
        break;
    case DatasetState::Inactive:
        text = QStringLiteral("- - -");
        break;
    }
    emit recordStateText(text);
}

void TDaMo::DWeinDataChange(Field *)
{
    Announce(StoredNotice::Wine);
}

void TDaMo::Announce(StoredNotice notice)
{
    if (!DbDV.inTransaction()) {
        SendNotice(notice);
        return;
    }
    // Once per transaction. A rollback, also of a savepoint, drops what waits and changes the
    // serial, so that a notice of the same kind after it waits again.
    quint64 &waits = m_noticeWaits[size_t(notice)];
    if (waits == DbDV.transactionSerial())
        return;
    waits = DbDV.transactionSerial();
    DbDV.afterCommit([this, notice] { SendNotice(notice); });
}

void TDaMo::SendNotice(StoredNotice notice)
{
    switch (notice) {
    case StoredNotice::Wine:
        SendWineFigures();
        break;
    case StoredNotice::RecordCount:
        emit recordCountChanged();
        break;
    case StoredNotice::Book:
        SendBookFigures();
        break;
    case StoredNotice::Country:
        emit countryStored();
        break;
    case StoredNotice::Grape:
        emit grapeStored(m_storedGrape);
        break;
    case StoredNotice::Kinds:
        break;
    }
}

void TDaMo::SendWineFigures()
{
    if (TWein.isActive() && TWein.isEmpty())
        emit recordCountChanged();
    if (TWein.state() != DatasetState::Browse)
        return;

    const auto value = [this](const char *name) { return TWein.field(QString::fromLatin1(name)); };
    TWineFigures wine;
    wine.WineId = value("W_WeinID")->asInteger();
    wine.Stock = value("W_Bestand")->asInteger();
    wine.MinimumStock = value("W_Bestand_Min")->asInteger();
    wine.Subscription = value("W_Subskript")->asBoolean();
    wine.Finished = value("W_Verstecken")->asBoolean();
    wine.StockValue = value("W_Summe_CA")->asFloat();
    const qint64 type = value("W_Typ")->asInteger();
    wine.Type = type < 0 || type >= WineTypeCount ? 0 : int(type);
    wine.Currency = UsableCurrency(int(value("W_Waehrung")->asInteger()));
    if (const Field *vintage = value("W_Jahrgang"); !vintage->isNull())
        wine.Vintage = int(vintage->asInteger());
    wine.HasCountry = !value("W_LandID")->isNull();
    m_announcedWine = wine;
    emit wineChanged(wine);
    emit labelChanged();
}

const TWineFigures *TDaMo::AnnouncedWine() const
{
    if (!m_announcedWine || !TWein.isActive() || TWein.state() == DatasetState::Insert)
        return nullptr;
    return &*m_announcedWine;
}

// ---------------------------------------------------------------------------------------------
// Cellar book

void TDaMo::TKellerAfterInsert(Dataset &ds)
{
    ds.field(QStringLiteral("K_Datum"))->setValue(dv::shell::clockService().today());
}

qint64 TDaMo::PostBooking(TMovement movement)
{
    const qint64 key = TKeller.post();
    BookingPosted(movement);
    return key;
}

void TDaMo::BookingPosted(TMovement movement)
{
    if (!TagsKept())
        return;
    const PendingBooking b = m_pendingBooking;
    const int bookingId = int(b.inserting ? TKeller.lastPostedKey() : b.bookingId);
    if (movement == TMovement::StoreIn)
        Tags().AssignTags(bookingId, int(b.wineId), b.quantity, b.stock);
    else if (movement == TMovement::TakeOut)
        Tags().ConsumeTags(bookingId, int(b.wineId), b.quantity);
}

void TDaMo::TKellerBeforeDelete(Dataset &ds)
{
    if (!TagsKept())
        return;
    const QString status = ds.field(QStringLiteral("K_Status"))->asString();
    Tags().ReleaseTags(int(ds.field(QStringLiteral("K_BuchID"))->asInteger()),
                       int(ds.field(QStringLiteral("W_WeinID"))->asInteger()),
                       int(ds.field(QStringLiteral("K_Anzahl"))->asInteger()),
                       status.isEmpty() ? QChar() : status.at(0));
}

void TDaMo::DKellerDataChange(Field *)
{
    Announce(StoredNotice::Book);
}

void TDaMo::SendBookFigures()
{
    TBookFigures book;
    book.Rows = TKeller.isActive() ? TKeller.recordCount() : 0;
    const bool editing = TWein.isEditing();
    book.TakeOut =
        !editing && book.Rows > 0 && TWein.field(QStringLiteral("W_Bestand"))->asInteger() > 0;
    book.Change = !editing && book.Rows > 0;
    m_announcedBook = book;
    emit bookChanged(book);
}

// ---------------------------------------------------------------------------------------------
// Addresses and wine kinds

void TDaMo::TAdressenBeforeEdit(Dataset &)
{
    emit addressStateChanged(TRecordState::Edit);
}

void TDaMo::TAdressenBeforePost(Dataset &ds)
{
    if (!AskAddressSave)
        return;
    if (AskOnChange() && AskSaveChange() != dv::shell::MsgResult::Yes)
        Discard(ds, [this] { emit addressStateChanged(TRecordState::Browse); });
}

void TDaMo::TAdressenAfterPost(Dataset &)
{
    // Told to the dialog only for its own saves, once the row is stored.
    if (AskAddressSave)
        emit addressStateChanged(TRecordState::Browse);
}

void TDaMo::WinesChangedBehind(const QString &fieldName, qint64 id)
{
    if (!TWein.isActive())
        return;
    if (TWein.isEditing()) {
        // The wine being edited keeps its other changes; only the reference goes.
        Field *f = TWein.field(fieldName);
        if (!f->isNull() && f->asInteger() == id)
            f->clear();
        return;
    }
    TWein.refresh();
}

void TDaMo::TAdressenBeforeDelete(Dataset &ds)
{
    // Both roles: an address may be the producer of some wines and the merchant of others,
    // whichever list the dialog shows, and no wine may keep pointing at a deleted address.
    const qint64 id = ds.field(QStringLiteral("W_AdressID"))->asInteger();
    Query1Use use(Query1);
    Query1.setParam(QStringLiteral("ID"), id);
    int changed = 0;
    for (const QString &column : {QStringLiteral("w_erzeuger"), QStringLiteral("w_haendler")}) {
        Query1.clearSql();
        Query1.addSql(QStringLiteral("UPDATE WWEIN Set"));
        Query1.addSql(column + QStringLiteral("=null"));
        Query1.addSql(QStringLiteral("WHERE ") + column + QStringLiteral("=:ID"));
        Query1.execSql();
        changed += Query1.rowsAffected();
    }
    if (changed > 0) {
        WinesChangedBehind(QStringLiteral("W_Erzeuger"), id);
        WinesChangedBehind(QStringLiteral("W_Haendler"), id);
    }
}

void TDaMo::TArtenBeforeEdit(Dataset &)
{
    emit kindStateChanged(TRecordState::Edit);
}

void TDaMo::TArtenBeforePost(Dataset &ds)
{
    const auto tellBrowse = [this] { emit kindStateChanged(TRecordState::Browse); };
    // Here only an explicit No drops the change; a box closed otherwise saves.
    if (AskOnChange() && AskSaveChange() == dv::shell::MsgResult::No)
        Discard(ds, tellBrowse);
}

void TDaMo::TArtenAfterPost(Dataset &)
{
    emit kindStateChanged(TRecordState::Browse);
}

void TDaMo::TArtenBeforeDelete(Dataset &ds)
{
    const qint64 id = ds.field(QStringLiteral("A_ArtenID"))->asInteger();
    Query1Use use(Query1);
    Query1.addSql(QStringLiteral("UPDATE WWEIN Set"));
    Query1.addSql(QStringLiteral("w_art_id=null"));
    Query1.addSql(QStringLiteral("WHERE w_art_id=:ID"));
    Query1.setParam(QStringLiteral("ID"), id);
    Query1.execSql();
    if (Query1.rowsAffected() > 0)
        WinesChangedBehind(QStringLiteral("W_Art_ID"), id);
}

// ---------------------------------------------------------------------------------------------
// Grape varieties, bottle tags, vintage chart

void TDaMo::TSortenAfterPost(Dataset &ds)
{
    m_storedGrape = ds.field(QStringLiteral("S_Name"))->asString();
    Announce(StoredNotice::Grape);
}

bool TDaMo::TSortenFilterRecord(Dataset &ds)
{
    switch (GrapeFilter) {
    case 1:
        return ds.field(QStringLiteral("S_Rot"))->asBoolean();
    case 2:
        return ds.field(QStringLiteral("S_Weiss"))->asBoolean();
    case 3:
        return !ds.field(QStringLiteral("S_IsSyno"))->asBoolean();
    default:
        return true;
    }
}

void TDaMo::DJahrTabDataChange(Field *)
{
    int band = -1;
    int maturity = 0;
    if (QJahrTab.isActive()) {
        Field *rating = QJahrTab.findField(QStringLiteral("j_bewertung"));
        if (rating && !rating->isNull())
            band = VintageBand(rating->asInteger());
        // Maturity 1 to 4 has a text; 0, 5 and anything else leave "...".
        Field *m = QJahrTab.findField(QStringLiteral("j_trinkreife"));
        if (m && !m->isNull() && m->asInteger() >= 1 && m->asInteger() <= 4)
            maturity = int(m->asInteger());
    }
    emit vintageChanged(band, maturity);
}

// ---------------------------------------------------------------------------------------------
// Bookings

void TDaMo::WineBookedBehind(int wineId)
{
    if (!TWein.isActive())
        return;
    const bool current =
        !TWein.isEmpty() && TWein.field(QStringLiteral("W_WeinID"))->asInteger() == wineId;
    if (!TWein.isEditing()) {
        TWein.refreshRow(wineId);
    } else if (current) {
        Query1Use use(Query1);
        const std::initializer_list<const char *> rule{
            TWineStock::StockField, TWineStock::FinishedField, TWineStock::LastStoredField};
        Query1.setSql(QStringLiteral("select %1, %2, %3 from WWein where W_WeinID = :ID")
                          .arg(QString::fromLatin1(TWineStock::StockField),
                               QString::fromLatin1(TWineStock::FinishedField),
                               QString::fromLatin1(TWineStock::LastStoredField)));
        Query1.setParam(QStringLiteral("ID"), wineId);
        Query1.open();
        for (const char *name : rule)
            TWein.field(QString::fromLatin1(name))
                ->setValue(Query1.field(QString::fromLatin1(name))->value());
    }
    if (current && TKeller.isActive() && !TKeller.isEditing())
        TKeller.refresh();
}

bool TDaMo::RunBooking(const std::function<void()> &movement, bool postsWine)
{
    if (postsWine && !ConfirmWineSave()) {
        // The change the movement would save is refused; the wine shows its stored values.
        TWein.cancel();
        emit recordStateChanged(TRecordState::Browse);
        return false;
    }
    Flag confirmed(m_wineSaveConfirmed);
    try {
        dv::db::Transaction tx(DbDV);
        movement();
        tx.commit();
    } catch (...) {
        // The transaction is rolled back: the cursors still hold what the movement wrote. All
        // leave their edits before any is read again, so that what the cellar book is read
        // with is told of a wine that is no longer being edited.
        const std::initializer_list<Dataset *> cursors{&TKeller, &TWein, &TCuvora};
        for (Dataset *ds : cursors) {
            try {
                ds->cancel();
            } catch (const std::exception &e) {
                qCWarning(lcDaMo) << "cursor edit not left after a failed booking:" << e.what();
            }
        }
        for (Dataset *ds : cursors) {
            try {
                if (ds->isActive())
                    ds->refresh();
            } catch (const std::exception &e) {
                qCWarning(lcDaMo) << "cursor not re-read after a failed booking:" << e.what();
            }
        }
        throw;
    }
    return true;
}
