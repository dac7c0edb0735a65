// The data module: components, creation, opening the tables and the lookup and fill routines.
// The record rules are in DVDBUnitRules.cpp.
#include "data/DVDBUnit.h"

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/Secrets.h"
#include "core/TextFormat.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnitInternal.h"
#include "data/FieldLabels.h"
#include "data/TableDefs.h"
#include "data/WineStock.h"
#include "platform/db/Collation.h"
#include "platform/db/Error.h"
#include "platform/db/Filter.h"
#include "platform/db/Values.h"
#include "platform/shell/Prompter.h"
#include "platform/shell/Services.h"

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDaMo, "dorvane.data.damo")

TDaMo *DaMo = nullptr;

using dv::db::Dataset;
using dv::db::EngineError;
using dv::db::Field;
using dv::db::FieldType;

namespace dv::damo
{

QString Translate(int id, const char *germanDefault)
{
    return LangText(id, germanDefault);
}

QString LanguageCode()
{
    return Language ? Language->Filter : QStringLiteral("DE");
}

// The catalogue's spelling of a column of a table, or an error: names that reach SQL text are
// taken only from the table definitions, never from a caller's text.
QString CheckedColumn(const QString &table, const QString &column)
{
    const dv::db::TableDef *def = dv::data::tableDef(table);
    if (!def)
        throw EngineError(dv::db::TableNotFound,
                          QStringLiteral("Table does not exist. Table: %1").arg(table), {table});
    const dv::db::FieldDef *f = def->field(column);
    if (!f)
        throw EngineError(dv::db::FieldNotFound,
                          QStringLiteral("Field '%1' not found.").arg(column), {column});
    return f->name;
}

QString CheckedTable(const QString &table)
{
    const dv::db::TableDef *def = dv::data::tableDef(table);
    if (!def)
        throw EngineError(dv::db::TableNotFound,
                          QStringLiteral("Table does not exist. Table: %1").arg(table), {table});
    return def->name;
}

// Message 41706 with the error's text.
void ShowInitError(const std::exception &e)
{
    qCWarning(lcDaMo) << "database initialisation failed:" << e.what();
    dv::shell::messageDlg(
        FormatText(Translate(41706, "Es ist ein Fehler [%s] bei der Datenbankinitialisierung "
                                    "aufgetreten..."),
                   dv::ErrorText(e)),
        dv::shell::MsgIcon::Error, dv::shell::kOk);
}

} // namespace dv::damo

using namespace dv::damo;

// ---------------------------------------------------------------------------------------------
// Creation

TDaMo::TDaMo(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DaMo"));
    TableNames = {
        QStringLiteral("WWein.DB"),   QStringLiteral("WAdress.DB"), QStringLiteral("WKeller.DB"),
        QStringLiteral("WSorten.DB"), QStringLiteral("WAbc.DB"),    QStringLiteral("WArten.DB"),
        QStringLiteral("WLand.DB"),   QStringLiteral("WGebiet.DB"), QStringLiteral("WLagen.DB"),
        QStringLiteral("WCuvora.DB"), QStringLiteral("WSystem.DB"), QStringLiteral("WKlass.DB")};
    // German texts until the language is known.
    StateTexts = {QStringLiteral("- blättern -"), QStringLiteral("- neu -"),
                  QStringLiteral("- bearbeiten -")};
    m_tags = std::make_unique<TCuvoraBookkeeping>(*this);
    SetupComponents();
    ConnectRules();
}

TDaMo::~TDaMo()
{
    if (DaMo == this)
        DaMo = nullptr;
    // Closing tells no one: the windows that listened may be gone already.
    blockSignals(true);
    // Closing must not run rules that ask or post: pending edits are dropped.
    for (Dataset *ds : std::initializer_list<Dataset *>{&TWein, &TKeller, &TAdressen, &TArten,
                                                        &TSorten, &TCuvora}) {
        try {
            ds->cancel();
        } catch (...) {
        }
    }
    try {
        DbDV.close();
    } catch (const std::exception &e) {
        qCWarning(lcDaMo) << "closing the database:" << e.what();
    }
}

void TDaMo::SetupComponents()
{
    const auto bind = [](dv::db::DataSource &source, Dataset &ds, const char *name) {
        source.setObjectName(QString::fromLatin1(name));
        source.setDataset(&ds);
    };

    // Table, file, order (an index name, or fields after "="), read-only, data source.
    const struct {
        dv::db::Table *table;
        const char *name;
        const char *file;
        const char *order;
        bool readOnly;
        dv::db::DataSource *source;
        const char *sourceName;
    } tables[] = {
        {&TSystem, "TSystem", "WSystem", "", true, &DSystem, "DSystem"},
        {&TWein, "TWein", "WWein", "=W_WeinID", false, &DWein, "DWein"},
        {&TKeller, "TKeller", "WKeller", "K_Datum_Idx", false, &DKeller, "DKeller"},
        {&TAdressen, "TAdressen", "WAdress", "Z_Name2_Idx", false, &DAdressen, "DAdressen"},
        {&TArten, "TArten", "WArten", "A_Name_Idx", false, &DArten, "DArten"},
        {&TSorten, "TSorten", "WSorten", "S_Name_Idx", false, &DSorten, "DSorten"},
        {&TLand, "TLand", "WLand", "=L_LandID", true, &DLand, "DLand"},
        {&TGebiet, "TGebiet", "WGebiet", "=G_LandID;G_Name", false, &DGebiet, "DGebiet"},
        {&TLagen, "TLagen", "WLagen", "=La_LageID", false, &DLagen, "DLagen"},
        {&TKlass, "TKlass", "WKlass", "=Q_LandID", true, &DKlass, "DKlass"},
        {&TCuvora, "TCuvora", "WCuvora", "V_TagCode_Idx", false, &DCuvora, "DCuvora"},
        {&TPack, "TPack", nullptr, "", false, &DPack, "DPack"},
    };
    for (const auto &t : tables) {
        t.table->setObjectName(QString::fromLatin1(t.name));
        if (t.file)
            t.table->setTableName(QString::fromLatin1(t.file));
        const QString order = QString::fromLatin1(t.order);
        if (order.startsWith(QLatin1Char('=')))
            t.table->setIndexFieldNames(order.mid(1));
        else if (!order.isEmpty())
            t.table->setIndexName(order);
        t.table->setReadOnly(t.readOnly);
        bind(*t.source, *t.table, t.sourceName);
    }
    // The language's row of the system texts; the view filter of the main window on the wines.
    TSystem.setFiltered(true);
    TWein.setFiltered(true);
    TWein.addLookupField(QStringLiteral("W_Art_LU"), FieldType::Alpha, 32,
                         {QStringLiteral("W_Art_ID")}, &TArten, {QStringLiteral("A_ArtenID")},
                         QStringLiteral("A_Name"));
    TWein.addLookupField(QStringLiteral("W_Land_LU"), FieldType::Alpha, 32,
                         {QStringLiteral("W_Land")}, &TLand, {QStringLiteral("L_Key")},
                         QStringLiteral("L_Name"));
    TWein.addLookupField(QStringLiteral("W_Rebsorte_LU"), FieldType::Alpha, 64,
                         {QStringLiteral("W_Rebsorte")}, &TSorten, {QStringLiteral("S_Key")},
                         QStringLiteral("S_Name"));
    TWein.addLookupField(QStringLiteral("W_Erzeuger_LU"), FieldType::Alpha, 32,
                         {QStringLiteral("W_Erzeuger")}, &TAdressen, {QStringLiteral("W_AdressID")},
                         QStringLiteral("Z_Name2"));
    TWein.addCalculatedField(QStringLiteral("W_Summe_CA"), FieldType::Number);
    TKeller.setMasterSource(&DWein, QStringLiteral("W_WeinID"));
    TKlass.setMasterSource(&DWein, QStringLiteral("W_LandID"), QStringLiteral("Q_LandID"));
    // Grape varieties are edited only through the dialog's own commands.
    DSorten.autoEdit = false;

    Query1.setObjectName(QStringLiteral("Query1"));
    bind(DQuery1, Query1, "DQuery1");
    QKatalog.setObjectName(QStringLiteral("QKatalog"));

    QDuplicate.setObjectName(QStringLiteral("QDuplicate"));
    // Beside the old keys of grape and menu course, the fields the record pages show them by:
    // the grape's number and the course's text.
    QDuplicate.setSql(QStringLiteral(
        "select w_katalog, w_name, w_name2, w_art, w_art_id, w_alkohol_g, w_alkohol, w_bem_stamm, "
        "w_bem_lager, w_bem_notizen, w_bestand_min, w_erzeuger, w_flasche, w_glas, w_haendler, "
        "w_landid, w_gebietid, w_lage_txt, w_praedikat, w_rebsorte, w_rebid, w_rebsorten, "
        "w_menue, w_menue_txt, w_speise, w_typ, w_url, w_waehrung from wwein "
        "where w_weinid = :Index"));

    // The vintage chart: a region without a country gives no "vorkommen" text, as a null in
    // a concatenation always did.
    QJahrTab.setObjectName(QStringLiteral("QJahrTab"));
    QJahrTab.setSql(QStringLiteral("select l_name || ' - ' || j_gebiet_txt as vorkommen, j_jahr,\n"
                                   "j_bewertung, j_trinkreife, l_name, j_memo\n"
                                   "from wjahr\n"
                                   "left join\n"
                                   "wland on wland.l_landid = wjahr.j_landid\n"
                                   "where j_bewertung is not null\n"
                                   "order by vorkommen collate INTL, j_jahr asc"));
    QJahrTab.setFiltered(true);
    bind(DJahrTab, QJahrTab, "DJahrTab");

    // Field properties are kept by the engine from the first open on. Every field gets the
    // name the user knows it by, for the engine's errors too.
    for (Dataset *ds : std::initializer_list<Dataset *>{
             &TSystem, &TSorten, &TArten, &TAdressen, &TLand, &TGebiet, &TLagen, &TCuvora, &TPack,
             &TWein, &TKeller, &TKlass, &Query1, &QKatalog, &QDuplicate, &QJahrTab})
        ds->afterOpen = [this](Dataset &d) {
            dv::data::LabelFields(d);
            SetupFields(d);
        };
}

bool TDaMo::DaMoCreate(const QString &dbPathIn)
{
    const QString dbPath = dbPathIn.isEmpty() ? DBPath : dbPathIn;
    DataKey = BuildDataKey(DataKeyConstant());
    DatabaseFailed = false;

    DbDV.setFolder(dbPath);
    DbDV.setPassword(SessionTablePassword());

    if (Language && !Language->Untranslated)
        TranslateStateTexts();

    // A file that cannot be read is not a missing database: the user learns that it is damaged,
    // why, and that it was left as it is.
    if (dv::db::Database::exists(dbPath)) {
        try {
            DbDV.open();
        } catch (const EngineError &e) {
            if (e.code() == dv::db::EngineFailure) {
                qCWarning(lcDaMo).noquote() << "database unreadable:" << e.message();
                // An older version's log that damaged the file, and the file could not be put
                // back: the copy of both is named, and nothing is said to be unchanged.
                const bool changed = e.args().size() > 1;
                dv::shell::messageDlg(
                    changed
                        ? FormatText(Translate(90149, "Die Datenbank \"%s\" ist nach dem "
                                                      "Abgleich mit dem Protokoll einer "
                                                      "älteren Programmversion beschädigt.\r\n"
                                                      "Datenbank und Protokoll, wie sie vorher "
                                                      "waren, liegen im Ordner \"%s\"."),
                                     e.args().at(0), e.args().at(1))
                        : FormatText(Translate(90142, "Die Datenbank \"%s\" kann nicht "
                                                      "geöffnet werden:\r\n%s\r\nAn der "
                                                      "Datei wurde nichts geändert."),
                                     QDir::toNativeSeparators(DbDV.filePath()), dv::ErrorText(e)),
                    dv::shell::MsgIcon::Error, dv::shell::kOk);
                return false;
            }
            // Other refusals (a wrong password, a locked file) are told when the tables open.
        }
    }
    ShowOldLogOutcomes();
    // A file that can only be read is said once, now, and not only at the first refused save.
    if (DbDV.isOpen() && DbDV.isReadOnly())
        dv::shell::messageDlg(
            FormatText(Translate(90150, "Die Datenbank \"%s\" ist schreibgeschützt: Sie können "
                                        "Ihren Keller ansehen, aber keine Änderung speichern."),
                       QDir::toNativeSeparators(DbDV.filePath())),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
    if (!dv::db::Database::holdsTable(dbPath, QStringLiteral("WWein")) ||
        !dv::db::Database::holdsTable(dbPath, QStringLiteral("WSystem"))) {
        DbDV.close();
        dv::shell::showMessage(
            FormatText(Translate(90047, "Datenbanken im Verzeichnis %s nicht gefunden!"), dbPath));
        return false;
    }

    try {
        // The language code comes from a language file: quotes in it are doubled, so it stays
        // one literal of the filter.
        TSystem.setFilter(QStringLiteral("DV_Filter = ") + dv::db::filterLiteral(LanguageCode()));
        OpenTables(true);
        // Without its system row the program cannot show its texts and lists: OpenTables has
        // told the user why, and the start ends.
        if (!TSystem.isActive())
            return false;
        // The whole address: one cut short leads nowhere.
        if (Language)
            Language->Website = TSystem.field(QStringLiteral("DV_Web_URL"))->asString();
        BottleTypes = TSystem.field(QStringLiteral("DV_Bottle_Types"))
                          ->asString()
                          .split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        while (!BottleTypes.isEmpty() && BottleTypes.last().isEmpty())
            BottleTypes.removeLast();
        emit bottleTypesChanged(BottleTypes);
    } catch (const std::exception &e) {
        ShowInitError(e);
        return false;
    }

    const int year = dv::shell::clockService().today().year();
    m_maxVintage = year > 0 ? year : 2060;
    if (Field *f = TWein.findField(QStringLiteral("W_Jahrgang")))
        f->maxValue = m_maxVintage;

    CountryMap = FillLookup(QStringLiteral("l_name"), QStringLiteral("l_ISO3"),
                            QStringLiteral("wland"), false);
    return true;
}

void TDaMo::ShowOldLogOutcomes()
{
    for (const dv::db::OldLogOutcome &o : dv::db::Database::takeOldLogOutcomes()) {
        const QString text =
            o.refused ? Translate(90148, "Das Protokoll einer älteren Programmversion neben der "
                                         "Datenbank \"%s\" gehörte nicht zu ihr: Mit ihm war "
                                         "die Datei beschädigt. Die Datenbank ist wieder wie vor "
                                         "dem Abgleich, ohne das Protokoll.\r\nDatenbank und "
                                         "Protokoll, wie sie vorher waren, liegen im Ordner "
                                         "\"%s\".")
                      : Translate(90147, "Die Datenbank \"%s\" wurde mit dem Protokoll einer "
                                         "älteren Programmversion abgeglichen. Datenbank und "
                                         "Protokoll, wie sie vorher waren, liegen im Ordner "
                                         "\"%s\"; Sie können ihn löschen, wenn Ihr Keller "
                                         "vollständig ist.");
        dv::shell::messageDlg(FormatText(text, o.file, o.keptIn),
                              o.refused ? dv::shell::MsgIcon::Warning
                                        : dv::shell::MsgIcon::Information,
                              dv::shell::kOk);
    }
}

std::unique_ptr<TDaMo> CreateDataModule(const std::function<void()> &terminate,
                                        const QString &dbPath)
{
    auto module = std::make_unique<TDaMo>();
    DaMo = module.get();
    if (!module->DaMoCreate(dbPath) && terminate)
        terminate();
    return module;
}

void TDaMo::SetupFields(Dataset &ds)
{
    const auto field = [&ds](const char *name) { return ds.findField(QString::fromLatin1(name)); };
    if (&ds == &TWein) {
        for (const char *name : {"W_Alkohol_G", "W_Alkohol", "W_Saeure", "W_Zucker"})
            if (Field *f = field(name))
                f->displayFormat = QStringLiteral("#0.00");
        // Created and last changed stand one below the other on the storage page: both are
        // shown alike.
        for (const char *name : {"W_Datum_A", "W_Datum_G"})
            if (Field *f = field(name))
                f->displayFormat = QStringLiteral("dd.mm.yy hh:nn");
        if (Field *f = field("W_Oechsle"))
            f->displayFormat = QStringLiteral("00.00");
        if (Field *f = field("W_Preis_Zeit"))
            f->displayFormat = QStringLiteral("##0.00");
        const auto range = [&](const char *name, int lo, int hi) {
            if (Field *f = field(name); f && !f->minValue.isValid()) {
                f->minValue = lo;
                f->maxValue = hi;
            }
        };
        range("W_Bestand_Min", 0, 99);
        range("W_DekantZeit", 0, 999);
        range("W_Punkte_100", 0, 100);
        range("W_TrinkBis", 1999, 2060);
        range("W_TrinkIdeal", 1999, 2060);
        range("W_TrinkVon", 1900, 2060);
        if (Field *f = field("W_Jahrgang"); f && !f->minValue.isValid()) {
            f->minValue = 1855;
            if (m_maxVintage > 0)
                f->maxValue = m_maxVintage;
        }
    } else if (&ds == &TSorten) {
        if (Field *f = field("S_Synonyme"))
            f->displaySize = 128;
    }
    ConnectFieldRules(ds);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TDaMo::OpenTables(bool active)
{
    if (active)
        DbDV.open();
    else
        DbDV.close();
    try {
        for (Dataset *ds :
             std::initializer_list<Dataset *>{&TSystem, &TWein, &TSorten, &TArten, &TAdressen,
                                              &TKeller, &TLand, &TGebiet, &TLagen, &TKlass})
            ds->setActive(active);
    } catch (const std::exception &e) {
        ShowInitError(e);
        DatabaseFailed = true;
    }
    if (active)
        emit tablesOpened();
}

// ---------------------------------------------------------------------------------------------
// Routines

QString TDaMo::DecodeName(const QByteArray &stored, bool flag) const
{
    return flag ? DecipherSiteName(DVCorp, DataKey, stored) : DecodeCp1252(stored);
}

QByteArray TDaMo::DecodeName(const QString &typed, bool flag) const
{
    return flag ? EncipherSiteName(DVCorp, DataKey, typed) : EncodeCp1252(typed);
}

// ---------------------------------------------------------------------------------------------
// Bookings

namespace
{

// Puts the cursor on the cellar-book row of the current wine; RecordNotFound when it has none.
void LocateEntry(dv::db::Table &book, qint64 entryId)
{
    const QString key = QStringLiteral("K_BuchID");
    if (!book.isEmpty() && book.field(key)->asInteger() == entryId)
        return;
    if (!book.locate({key}, {entryId}))
        throw EngineError(dv::db::RecordNotFound,
                          QStringLiteral("cellar-book entry %1 not found").arg(entryId));
}

// The wine's cursor stands on the wine, in edit.
void EditWine(dv::db::Table &wine, qint64 wineId)
{
    const QString key = QStringLiteral("W_WeinID");
    if (wine.isEmpty() || wine.field(key)->asInteger() != wineId) {
        if (wine.isEditing() || !wine.findKey({wineId}))
            throw EngineError(dv::db::RecordNotFound,
                              QStringLiteral("wine %1 not found").arg(wineId));
    }
    if (!wine.isEditing())
        wine.edit();
}

} // namespace

bool TDaMo::Book(const TBooking &entry)
{
    return RunBooking([&] { WriteBooking(entry); });
}

void TDaMo::PostEntry(const TBooking &entry)
{
    const auto f = [this](const char *name) { return TKeller.field(QString::fromLatin1(name)); };
    if (entry.Movement == TMovement::Correction) {
        LocateEntry(TKeller, entry.EntryId);
        TKeller.edit();
    } else {
        TKeller.append();
        f("W_WeinID")->setAsInteger(entry.WineId);
        f("K_Status")
            ->setAsString(entry.Movement == TMovement::StoreIn ? QStringLiteral("E")
                                                               : QStringLiteral("A"));
        f("K_Bestand")->setAsInteger(entry.Stock);
        f("K_Waehrung")->setAsInteger(TWein.field(QStringLiteral("W_Waehrung"))->asInteger());
    }
    f("K_Datum")->setValue(entry.Date);
    f("K_Anlass")->setAsString(entry.Occasion);
    f("K_Bemerkung")->setAsString(entry.Note);
    f("K_Anzahl")->setAsInteger(entry.Quantity);
    f("K_Haendler")->setAsString(entry.Merchant);
    if (entry.Price) {
        try {
            f("K_Preis")->setAsFloat(*entry.Price);
        } catch (const EngineError &e) {
            if (e.code() != dv::db::InvalidValue)
                throw;
            f("K_Preis")->clear();
        }
    }
    PostBooking(entry.Movement);
}

void TDaMo::WriteBooking(const TBooking &entry)
{
    PostEntry(entry);
    const TWineStock stock = TWineStock::OfBook(DbDV, entry.WineId);
    const dv::db::ControlsDisabled held(TWein);
    EditWine(TWein, entry.WineId);
    stock.WriteTo(TWein);
    if (entry.NewPurchase && !TKeller.field(QStringLiteral("K_Preis"))->isNull())
        TWein.field(QStringLiteral("W_Preis_Kauf"))->setAsFloat(*entry.NewPurchase);
    TWein.post();
}

void TDaMo::WriteBookingOfPostedWine(const TBooking &entry)
{
    const QString key = QStringLiteral("W_WeinID");
    if (TWein.isEditing() || TWein.isEmpty() || TWein.field(key)->asInteger() != entry.WineId)
        throw EngineError(dv::db::RecordNotFound,
                          QStringLiteral("wine %1 not posted just now").arg(entry.WineId));
    const QDateTime posted = TWein.field(QStringLiteral("W_Datum_G"))->asDateTime();
    PostEntry(entry);
    TWineStock::OfBook(DbDV, entry.WineId).Store(DbDV, entry.WineId, posted);
    // The row just posted stands in the cellar book's cursor already; only the wine's row is
    // behind its cursor.
    TWein.refreshRow(entry.WineId);
}

bool TDaMo::EntryDeletable(qint64 entryId)
{
    LocateEntry(TKeller, entryId);
    const qint64 quantity = TKeller.field(QStringLiteral("K_Anzahl"))->asInteger();
    const qint64 wineId = TKeller.field(QStringLiteral("W_WeinID"))->asInteger();
    return quantity <= 0 || TWineStock::OfBook(DbDV, wineId).Bottles - quantity >= 0;
}

bool TDaMo::DeleteEntry(qint64 entryId)
{
    const qint64 wineId = TWein.field(QStringLiteral("W_WeinID"))->asInteger();
    return RunBooking([&] {
        LocateEntry(TKeller, entryId);
        TKeller.deleteRecord();
        // As after a movement: the stock, the finished flag and the last store-in date follow
        // the cellar book that is left.
        const TWineStock stock = TWineStock::OfBook(DbDV, wineId);
        EditWine(TWein, wineId);
        stock.WriteTo(TWein);
        TWein.post();
    });
}

namespace
{

// Adds the first column of every row of the open query; skipDuplicates leaves out a value equal
// to the one added just before. The statements sort by the international collation, which holds
// values differing only in letter case equal ("Keller links", "keller links"): such values are
// one, and the first of them is kept.
template <typename Add> void CollectColumn(dv::db::Query &q, bool skipDuplicates, Add add)
{
    QString last;
    bool any = false;
    for (q.first(); !q.eof(); q.next()) {
        const QString value = q.field(0)->asString();
        if (skipDuplicates && any && dv::db::intlCompare(value, last) == 0)
            continue;
        add(value);
        last = value;
        any = true;
    }
}

} // namespace

QStringList TDaMo::ValuesFromWines(const QString &column, int countryId, bool distinct, int mode)
{
    QStringList values;
    try {
        Query1Use use(Query1);
        if (mode == 2) {
            const QString c = dv::db::quoteId(CheckedColumn(QStringLiteral("WCuvora"), column));
            Query1.setSql(QStringLiteral("select %1 from wcuvora where %1 is not null "
                                         "order by %1 collate INTL")
                              .arg(c));
        } else if (mode == 0 || mode == 1) {
            const QString c = dv::db::quoteId(CheckedColumn(QStringLiteral("WWein"), column));
            const QString country = mode == 1 ? QStringLiteral(" and w_landid = :Land") : QString();
            Query1.setSql(QStringLiteral("select %1 from wwein where w_katalog = :Katalog%2 and "
                                         "%1 is not null order by %1 collate INTL")
                              .arg(c, country));
            Query1.setParam(QStringLiteral("Katalog"), QString::fromLatin1(CatalogMarker));
            if (mode == 1)
                Query1.setParam(QStringLiteral("Land"), countryId);
        } else {
            return values;
        }
        Query1.open();
        CollectColumn(Query1, distinct, [&values](const QString &v) { values.append(v); });
    } catch (const std::exception &e) {
        qCInfo(lcDaMo) << "drop-down list incomplete:" << e.what();
    }
    return values;
}

namespace
{

// The site names of one of the region's two sources: 1 the site table, 2 its wines.
QStringList SiteNamesOf(const TDaMo &dm, dv::db::Database &db, int kind, qint64 regionId)
{
    QStringList names;
    try {
        dv::db::Query query(&db);
        if (kind == 1)
            query.setSql(QStringLiteral("select la_name from wlagen where la_gebietid = :Gebiet"));
        else
            query.setSql(
                QStringLiteral("select w_lage_txt from wwein where w_gebietid = :Gebiet "
                               "and w_lage_txt is not null order by w_lage_txt collate INTL"));
        query.setParam(QStringLiteral("Gebiet"), regionId);
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            const Field *f = query.field(0);
            const QString name = kind == 1 ? dm.DecodeName(f->asBytes(), true) : f->asString();
            if (kind == 1 || names.isEmpty() || names.constLast() != name)
                names << name;
        }
    } catch (const std::exception &e) {
        qCInfo(lcDaMo) << "site list incomplete:" << e.what();
    }
    return names;
}

} // namespace

QStringList TDaMo::SiteNames(qint64 regionId)
{
    QStringList names =
        SiteNamesOf(*this, DbDV, 1, regionId) + SiteNamesOf(*this, DbDV, 2, regionId);
    names.removeAll(QString());
    dv::db::sortUniqueIntl(names);
    return names;
}

void TDaMo::CopyWineInto(qint64 sourceId, const std::function<bool(int type)> &applyType)
{
    dv::db::Query &q = QDuplicate;
    try {
        q.close();
        q.setParam(QStringLiteral("Index"), sourceId);
        q.open();
        for (Field *source : q.fields()) {
            if (source->name().compare(QLatin1String("w_typ"), Qt::CaseInsensitive) == 0) {
                // A wine without a type, or a type the caller refuses, leaves the new record's
                // type unset.
                if (source->isNull() || !applyType(int(source->asInteger())))
                    if (Field *target = TWein.findField(source->name()))
                        target->setValue(QVariant());
                continue;
            }
            if (Field *target = TWein.findField(source->name()))
                target->setValue(source->value());
        }
        q.close();
    } catch (...) {
        q.close();
        throw;
    }
}

void TDaMo::FillListFromTable(QStringList &strings, const QString &table, const QString &column,
                              int mode)
{
    Query1Use use(Query1);
    const QString t = dv::db::quoteId(CheckedTable(table));
    const QString c = dv::db::quoteId(CheckedColumn(table, column));
    if (mode == 1)
        Query1.setSql(QStringLiteral("select %1 from %2 where z_HE_Kennz = 'H' "
                                     "order by %1 collate INTL")
                          .arg(c, t));
    else
        Query1.setSql(QStringLiteral("select %1 from %2 where %1 is not null "
                                     "order by %1 collate INTL")
                          .arg(c, t));
    Query1.open();
    CollectColumn(Query1, true, [&strings](const QString &v) { strings.append(v); });
}

QStringList TDaMo::FillLookup(const QString &columnA, const QString &columnB, const QString &table,
                              bool decipher)
{
    Query1Use use(Query1);
    const QString a = dv::db::quoteId(CheckedColumn(table, columnA));
    const QString b = dv::db::quoteId(CheckedColumn(table, columnB));
    Query1.setSql(
        QStringLiteral("select %1, %2 from %3").arg(a, b, dv::db::quoteId(CheckedTable(table))));
    Query1.open();
    QStringList lines;
    for (Query1.first(); !Query1.eof(); Query1.next()) {
        Field *fa = Query1.field(0);
        const QString valueA = decipher ? DecodeName(fa->asBytes(), true) : fa->asString();
        lines.append(Query1.field(1)->asString() + QLatin1Char('=') + valueA);
    }
    // A sorted list that ignores duplicates, letters compared without regard to case.
    dv::db::sortUniqueIntl(lines);
    return lines;
}

void TDaMo::SaveRestoreFilter(int mode)
{
    if (mode == 1) {
        m_savedFilter = Query1.filter();
        m_savedFiltered = Query1.isFiltered();
    } else if (mode == 0) {
        Query1.setFilter(m_savedFilter);
        Query1.setFiltered(m_savedFiltered);
    }
}

void TDaMo::TranslateStateTexts()
{
    const QString form = QStringLiteral("- %s -");
    StateTexts[0] = FormatText(form, Translate(1070, "blättern"));
    StateTexts[1] = FormatText(form, Translate(1071, "neu"));
    StateTexts[2] = FormatText(form, Translate(1072, "bearbeiten"));
}
