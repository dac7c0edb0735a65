/*
 * Implements the print library's data module. The constructor wires the data sources, makes
 * TKeller a detail of DWein by W_WeinID and binds the catalogue marker. It then opens the database
 * with the table password, opens QWein and TAdressen and fills the five name lists; any failure is
 * rethrown as one German UserError. Sort keys become ORDER BY fragments that are spliced into the
 * catalogue SQL, and the filter helpers switch QWein's filter text. The Open* methods each return
 * a new query over DbDV, already open and owned by the caller. ReadDefCurrency reads the registry
 * and clamps the index it finds.
 */
#include "export/ExportDaMo.h"

#include "core/DVCurrency.h"
#include "core/DVSystem.h"
#include "core/ErrorText.h"
#include "core/Secrets.h"
#include "core/TextFormat.h"
#include "data/TableDefs.h"
#include "platform/registry/RegKey.h"
#include "platform/report/Report.h"
#include "platform/shell/Prompter.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcExportDaMo, "dorvane.export.damo")

namespace dv::exportlib
{

namespace
{

// The catalogue query: the user's own wines, in the order of a sort key.
QString CatalogueSql(int sortKey)
{
    // The chosen sort goes first; name, vintage, country and region break ties. E.g. key 5 gives
    // "order by w_jahrgang, w_name collate INTL, w_jahrgang, w_land, w_gebiet". :Katalog is bound
    // once in the constructor.
    return QStringLiteral("select * from wwein where w_katalog = :Katalog order by %1, "
                          "w_name collate INTL, w_jahrgang, w_land, w_gebiet")
        .arg(TDaMo::SortOrder(sortKey));
}

// A name of a reference table for an id field of the wine, for ordering.
QString NameOf(const char *nameField, const char *table, const char *idField, const char *wineField)
{
    // Builds a correlated subquery. E.g. ("l_name","wland","l_landid","w_landid") gives "(select
    // l_name from wland where l_landid = wwein.w_landid) collate INTL". A wine with no matching
    // row orders by a null name.
    return QStringLiteral("(select %1 from %2 where %3 = wwein.%4) collate INTL")
        .arg(QLatin1String(nameField), QLatin1String(table), QLatin1String(idField),
             QLatin1String(wineField));
}

} // namespace

QString ErrorText(const std::exception &e)
{
    // The report engine's errors carry their own message; every other exception goes to the
    // program's general ErrorText.
    if (const auto *report = dynamic_cast<const dv::report::ReportError *>(&e))
        return report->message();
    return dv::ErrorText(e);
}

TDaMo::TDaMo(const QString &dbDir, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DaMo"));
    DWein.setDataset(&QWein);
    // The data sources are set not to start edits.
    DWein.autoEdit = false;
    DAdressen.setDataset(&TAdressen);
    DAdressen.autoEdit = false;
    TAdressen.setTableName(QStringLiteral("WAdress"));
    TAdressen.setIndexFieldNames(QStringLiteral("Z_Name2;W_AdressID"));
    TAdressen.setReadOnly(true);
    TKeller.setTableName(QStringLiteral("WKeller"));
    TKeller.setIndexFieldNames(QStringLiteral("W_WeinID"));
    // Makes TKeller follow the current row of QWein through DWein by W_WeinID.
    TKeller.setMasterSource(&DWein, QStringLiteral("W_WeinID"));
    TKeller.setReadOnly(true);
    // The parameter is bound before the query is opened; the Open* queries bind the same marker
    // themselves.
    QWein.setParam(QStringLiteral("Katalog"), QString::fromLatin1(CatalogMarker));
    try {
        DbDV.setFolder(dbDir);
        DbDV.setPassword(TablePassword());
        // Opens only an existing database.
        DbDV.open(dv::db::Database::OpenExisting);
        // Starts with sort key 0, which is W_Name.
        QWein.setSql(CatalogueSql(0));
        SetTablesActive(true);
        // Each list is read as "select name, id from table"; FillLookup depends on that column
        // order.
        FillLookup(GrapeNames, QStringLiteral("s_name"), QStringLiteral("s_sortenID"),
                   QStringLiteral("wsorten"));
        FillLookup(CountryNames, QStringLiteral("l_name"), QStringLiteral("l_landID"),
                   QStringLiteral("wland"));
        FillLookup(RegionNames, QStringLiteral("g_name"), QStringLiteral("g_gebietid"),
                   QStringLiteral("wgebiet"));
        FillLookup(KindNames, QStringLiteral("a_name"), QStringLiteral("a_artenid"),
                   QStringLiteral("warten"));
        FillLookup(AddressNames, QStringLiteral("z_name2"), QStringLiteral("w_adressid"),
                   QStringLiteral("wadress"));
    } catch (const std::exception &e) {
        qCWarning(lcExportDaMo) << "database initialisation failed:" << e.what();
        // Any failure during set-up becomes one UserError, whose German text carries the cause
        // from ErrorText.
        throw dv::UserError(FormatText(
            QStringLiteral("Fehler [%s] bei der Datenbankinitialisierung aufgetreten..."),
            ErrorText(e)));
    }
}

TDaMo::~TDaMo()
{
    try {
        // Closes the cellar book first, then QWein and TAdressen, then the database.
        TKeller.close();
        SetTablesActive(false);
        DbDV.close();
    } catch (const std::exception &e) {
        // Nothing is written through this connection, so nothing is lost; the user is told.
        qCWarning(lcExportDaMo) << "closing the database failed:" << e.what();
        // The nested try keeps a failing message from escaping the destructor.
        try {
            dv::shell::showMessage(QStringLiteral("Fehler bei Funktion: DaMo.Destroy!"));
        } catch (...) {
            // No prompter left to tell.
        }
    }
}

void TDaMo::SetTablesActive(bool active)
{
    QWein.setActive(active);
    TAdressen.setActive(active);
}

QString TDaMo::SortFieldName(int index)
{
    // The order must match the assistant's sort list (kSortItems in ExportMain.cpp). E.g. index 13
    // is W_WeinID, and -1 or 15 fall back to W_Name.
    static const char *const kFields[] = {
        "W_Name",     "W_Bestand",    "W_Erzeuger",   "W_Gebiet", "W_Haendler",
        "W_Jahrgang", "W_Preis_Kauf", "W_LagerPlatz", "W_Land",   "W_Praedikat",
        "W_Rebsorte", "W_Speise",     "W_TrinkIdeal", "W_WeinID", "W_Typ"};
    if (index < 0 || index >= int(std::size(kFields)))
        index = 0;
    return QString::fromLatin1(kFields[index]);
}

QString TDaMo::SortOrder(int index)
{
    const QString field = SortFieldName(index);
    // The country, region and grape keys of the wine are left from the old file format and
    // empty for wines entered since; the producer and merchant are numbers. Each orders by the
    // name it stands for, as the list's heading promises.
    if (field == QLatin1String("W_Erzeuger"))
        return NameOf("z_name2", "wadress", "w_adressid", "w_erzeuger");
    // E.g. the merchant key orders by the address name found for w_haendler, not by its number.
    if (field == QLatin1String("W_Haendler"))
        return NameOf("z_name2", "wadress", "w_adressid", "w_haendler");
    if (field == QLatin1String("W_Gebiet"))
        return NameOf("g_name", "wgebiet", "g_gebietid", "w_gebietid");
    if (field == QLatin1String("W_Land"))
        return NameOf("l_name", "wland", "l_landid", "w_landid");
    if (field == QLatin1String("W_Rebsorte"))
        return NameOf("s_name", "wsorten", "s_sortenid", "w_rebid");
    static const char *const kTexts[] = {"W_Name", "W_LagerPlatz", "W_Praedikat", "W_Speise"};
    // Text fields get the international collation, e.g. "w_name collate INTL". Others are only
    // lower-cased, e.g. key 1 gives "w_bestand".
    for (const char *t : kTexts)
        if (field == QLatin1String(t))
            return field.toLower() + QStringLiteral(" collate INTL");
    return field.toLower();
}

void TDaMo::SetSortKey(int index)
{
    m_sortKey = index;
    // The query is reopened only if it was open before; its filter settings are not touched, so
    // they survive the new order.
    const bool wasActive = QWein.isActive();
    QWein.close();
    QWein.setSql(CatalogueSql(index));
    if (wasActive)
        QWein.open();
}

void TDaMo::ShowAllWines()
{
    // Filtering is switched off before the filter text changes and switched on again only with
    // HideFinished. Otherwise all own wines show.
    QWein.setFiltered(false);
    QWein.setFilter(QStringLiteral("w_verstecken <> 'TRUE'"));
    QWein.setFiltered(HideFinished);
}

void TDaMo::ShowMarkedWine(qint64 wineId)
{
    QWein.setFiltered(false);
    // E.g. id 42 filters on "W_WeinID = 42".
    QWein.setFilter(QStringLiteral("W_WeinID = %1").arg(wineId));
    QWein.setFiltered(true);
}

bool TDaMo::HidesFinished() const
{
    // Compares the exact text set by ShowAllWines, so any other filter, such as a marked wine,
    // reports false.
    return QWein.isFiltered() && QWein.filter() == QLatin1String("w_verstecken <> 'TRUE'");
}

int TDaMo::AddressCount(const QString &kindMark)
{
    dv::db::Query count(&DbDV);
    count.setSql(QStringLiteral("select count(*) as n from wadress where z_he_kennz = :mark"));
    count.setParam(QStringLiteral("mark"), kindMark);
    count.open();
    // An empty result gives 0 instead of reading a field.
    const int n = count.isEmpty() ? 0 : int(count.field(QStringLiteral("n"))->asInteger());
    count.close();
    return n;
}

void TDaMo::FillLookup(TNameList &list, const QString &nameField, const QString &idField,
                       const QString &table)
{
    // Clearing first keeps a refill from leaving old names behind. QHash::insert keeps the last
    // name of a duplicate id.
    list.Clear();
    dv::db::Query names(&DbDV);
    names.setSql(QStringLiteral("select %1, %2 from %3").arg(nameField, idField, table));
    names.open();
    for (names.first(); !names.eof(); names.next())
        list.Add(names.field(1)->asInteger(), names.field(0)->asString());
    names.close();
}

std::unique_ptr<dv::db::Dataset> TDaMo::OpenTagList(int mode)
{
    auto query = std::make_unique<dv::db::Query>(&DbDV);
    query->addSql(QStringLiteral("select v_tagcode, v_consumed, v_dinuse, v_dconsumed, v_text, "
                                 "wwein.w_name, "));
    query->addSql(QStringLiteral("wwein.w_jahrgang, v_lagerplatz, wwein.w_weinID from wcuvora"));
    query->addSql(QStringLiteral("inner join wwein on wcuvora.v_weinid = wwein.w_weinid"));
    // A tag whose flag was never set is not consumed.
    if (mode != 3)
        query->addSql(QStringLiteral("where coalesce(v_consumed, 0) = 0"));
    // Only mode 2 orders by wine name, vintage and tag; every other mode orders by tag code.
    query->addSql(mode == 2 ? QStringLiteral("order by wwein.w_name collate INTL, "
                                             "wwein.w_jahrgang, v_tagcode")
                            : QStringLiteral("order by v_tagcode"));
    query->open();
    return query;
}

std::unique_ptr<dv::db::Dataset> TDaMo::OpenWineTable(bool hideFinished)
{
    auto query = std::make_unique<dv::db::Query>(&DbDV);
    // A wine without a second name keeps its name; one without country or region stays listed.
    query->addSql(QStringLiteral("select w_name || coalesce(' ' || w_name2, '') as c0,"));
    query->addSql(QStringLiteral("l_name as c1,"));
    query->addSql(QStringLiteral("g_name as c2,"));
    query->addSql(QStringLiteral("w_lage_txt as c3,"));
    query->addSql(QStringLiteral("w_jahrgang as c4,"));
    query->addSql(QStringLiteral("w_bestand as c5,"));
    query->addSql(QStringLiteral("w_weinid as c6"));
    query->addSql(QStringLiteral("from wwein"));
    // Left joins keep a wine without country or region in the list, with c1 or c2 null.
    query->addSql(QStringLiteral("left join wland on wland.l_landid = wwein.w_landid"));
    query->addSql(QStringLiteral("left join wgebiet on wgebiet.g_gebietid = wwein.w_gebietid"));
    query->addSql(QStringLiteral("where w_katalog = :Katalog"));
    // A wine whose flag was never set is not hidden.
    if (hideFinished)
        query->addSql(QStringLiteral("and coalesce(w_verstecken, 0) = 0"));
    // w_weinid breaks ties between equal names, so the row order is fixed.
    query->addSql(QStringLiteral("order by c0 collate INTL, w_weinid"));
    query->setParam(QStringLiteral("Katalog"), QString::fromLatin1(CatalogMarker));
    query->open();
    return query;
}

std::unique_ptr<dv::db::Dataset> TDaMo::OpenSheetWines()
{
    auto query = std::make_unique<dv::db::Query>(&DbDV);
    QString select = QStringLiteral("select *");
    // Adds one text column per date, e.g. "strftime('%d.%m.%Y', W_Datum_A) as W_Datum_A_Text".
    for (const char *date : SheetDateFields)
        select += QStringLiteral(", strftime('%d.%m.%Y', %1) as %1%2")
                      .arg(QLatin1String(date), QLatin1String(SheetDateSuffix));
    query->setSql(select + QStringLiteral(" from wwein where w_katalog = :Katalog "
                                          "order by w_weinid"));
    query->setParam(QStringLiteral("Katalog"), QString::fromLatin1(CatalogMarker));
    query->open();
    return query;
}

int ReadDefCurrency()
{
    std::optional<qint32> index;
    try {
        const auto key = dv::registry::RegKey::open(dv::registry::Root::CurrentUser,
                                                    ProgramSubkey(QStringLiteral("Setup")),
                                                    dv::registry::RegKey::Mode::ReadOnly);
        index = key.readInteger(QStringLiteral("DefCurrency"));
    } catch (const dv::registry::RegistryError &e) {
        qCWarning(lcExportDaMo) << "DefCurrency not readable:" << e.what();
    }
    // E.g. a stored 7 with three currencies, a negative value or a missing value all give 0.
    if (!index || *index < 0 || *index >= int(Currencies.size()))
        return 0;
    return *index;
}

} // namespace dv::exportlib
