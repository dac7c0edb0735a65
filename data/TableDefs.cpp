/*
 * Builds the definitions of the thirteen tables of the wine database once, on first request, and
 * finds one of them by name. The helper `field` makes a bare field, and the wrappers `required`,
 * `ciphertext` and `withDefault` each change one property of a copy, so they nest around it.
 * `primary` and `secondary` make the indexes, and `table` joins fields, indexes and a block size.
 * One builder per table fills these in, `buildAll` collects them, and `tableDefs` keeps the result
 * in a function-local static that every caller shares. `tableDef` looks a table up by its bare or
 * ".DB" name and returns a pointer into that shared list, or null.
 */
#include "data/TableDefs.h"

#include <QVariant>

namespace dv::data
{

using dv::db::FieldDef;
using dv::db::FieldType;
using dv::db::IndexDef;
using dv::db::TableDef;

namespace
{

using enum FieldType;

// A size of 0 is left for types that carry no width of their own, such as Integer, Number, Logical
// or DateTime. Every other member keeps FieldDef's own initial value until a wrapper sets it.
FieldDef field(const QString &name, FieldType type, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// Takes and returns the FieldDef by value, so the wrappers compose in any order, as in
// required(withDefault(field(...), ...)) for W_Katalog.
FieldDef required(FieldDef f)
{
    f.required = true;
    return f;
}

// Ciphertext kept as bytes: the size counts bytes, and no text conversion may touch it.
FieldDef ciphertext(FieldDef f)
{
    f.bytes = true;
    return f;
}

FieldDef withDefault(FieldDef f, const QVariant &value)
{
    f.defaultValue = value;
    return f;
}

// Keeps the order of the list, which is the order of the key fields in the index. Each name is
// read as Latin-1.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromLatin1(n);
    return out;
}

// Every primary index is unique and maintained, never case-insensitive.
IndexDef primary(std::initializer_list<const char *> keyFields)
{
    // The index name stays an empty QString, and only the key fields and the flags vary between
    // tables.
    return {QString(), names(keyFields),
            dv::db::IndexPrimary | dv::db::IndexUnique | dv::db::IndexMaintained};
}

// The flags are passed through unchanged, so a secondary index is unique only where the caller
// adds IndexUnique, as Z_Name2_Idx and V_TagCode_Idx do.
IndexDef secondary(const char *name, std::initializer_list<const char *> keyFields, unsigned flags)
{
    return {QString::fromLatin1(name), names(keyFields), flags};
}

// The two flag sets used by most secondary indexes. They differ only in case-insensitive key
// comparison.
constexpr unsigned Maintained = dv::db::IndexMaintained;
constexpr unsigned MaintainedCI = dv::db::IndexMaintained | dv::db::IndexCaseInsensitive;

// Fields and indexes are moved into the definition. Tables that pass no block size get 2048; WWein
// passes 16384 and WAdress passes 4096.
TableDef table(const char *name, QList<FieldDef> fields, QList<IndexDef> indexes,
               int blockSize = 2048)
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.fields = std::move(fields);
    t.indexes = std::move(indexes);
    t.blockSize = blockSize;
    return t;
}

// The wine table: W_Katalog and W_Name are the only required fields, and W_Katalog falls back to
// CatalogMarker when none is given. W_Katalog_Idx orders wines by catalogue and then by name
// without regard to case, and it is not unique, so a catalogue may hold two wines with the same
// name. The other three secondary indexes each key on a single lookup field (grape, country, type
// id).
TableDef wein()
{
    return table(
        "WWein",
        {
            field("W_WeinID", AutoInc),
            required(
                withDefault(field("W_Katalog", Alpha, 32), QString::fromLatin1(CatalogMarker))),
            required(field("W_Name", Alpha, 32)),
            field("W_Name2", Alpha, 64),
            field("W_Art", Alpha, 4),
            field("W_Art_ID", Integer),
            field("W_Alkohol_G", Number),
            field("W_Alkohol", Number),
            field("W_AP_Nr", Alpha, 14),
            withDefault(field("W_Bestand", Short), 0),
            field("W_Bestand_Min", Short),
            field("W_Bem_Bewert", Memo, 10),
            field("W_Bem_Lager", Alpha, 128),
            field("W_Bem_Notizen", Memo, 10),
            field("W_Bem_Speise", Memo, 10),
            field("W_Bem_Stamm", Alpha, 128),
            field("W_Bestell_Nr", Alpha, 16),
            field("W_Datum_A", DateTime),
            field("W_Datum_E", Date),
            field("W_Datum_G", DateTime),
            field("W_Datum_K", Date),
            field("W_DekantZeit", Short),
            field("W_Etikett", Graphic),
            field("W_Erzeuger", Integer),
            field("W_Flasche", Alpha, 32),
            field("W_Gebiet", Alpha, 4),
            field("W_GebietID", Integer),
            field("W_Geschmack", Alpha, 32),
            field("W_Glas", Alpha, 64),
            field("W_Haendler", Integer),
            field("W_Jahrgang", Short),
            field("W_TamskellKnz", Alpha, 10),
            field("W_Klass", Integer),
            field("W_Land", Alpha, 4),
            field("W_LandID", Integer),
            field("W_Lage", Alpha, 4),
            field("W_Lage_Txt", Alpha, 32),
            field("W_LagerPlatz", Alpha, 64),
            field("W_Menue", Alpha, 2),
            field("W_Menue_Txt", Alpha, 32),
            field("W_Oechsle", Number),
            field("W_Praedikat", Alpha, 64),
            field("W_Preis_Kauf", Number),
            field("W_Preis_Summe", Number),
            field("W_Preis_Zeit", Number),
            // The DLG card writes 12 fields with their ";": at most "5,00", six answers, three
            // slider positions up to 10, the yes count and the date in the locale's short
            // format (up to 18 characters among the locales Qt knows): 47 characters. The
            // older width of 32 cut the date off; 64 keeps the whole string.
            field("W_Punkte_DLG", Alpha, 64),
            // The 20-point card writes 19 fields with their ";": the total (up to "19,5"),
            // thirteen item indexes (up to "-1" each), remarks of 50, 50, 50 and 64 characters
            // and the last page: 264 characters. At 255 a card with long remarks lost its last
            // remark and page.
            field("W_Punkte_20", Alpha, 264),
            field("W_Punkte_100", Short),
            field("W_Punkte_U1", Alpha, 12),
            field("W_Punkte_U2", Alpha, 12),
            field("W_Punkte_U3", Alpha, 12),
            field("W_Rebsorte", Alpha, 4),
            field("W_RebID", Integer),
            field("W_Rebsorten", Alpha, 64),
            field("W_Saeure", Number),
            field("W_Speise", Alpha, 255),
            field("W_Subskript", Logical),
            field("W_System", Logical),
            field("W_TrinkBis", Short),
            field("W_TrinkIdeal", Short),
            field("W_TrinkVon", Short),
            field("W_TrinkTemp", Number),
            field("W_Typ", Short),
            withDefault(field("W_URL", Alpha, 128), QStringLiteral("http://")),
            field("W_Verstecken", Logical),
            field("W_Waehrung", Short),
            field("W_Zucker", Number),
        },
        {
            primary({"W_WeinID"}),
            secondary("W_Katalog_Idx", {"W_Katalog", "W_Name"}, MaintainedCI),
            secondary("W_Rebsorte", {"W_Rebsorte"}, Maintained),
            secondary("W_Land", {"W_Land"}, Maintained),
            secondary("W_Art_ID", {"W_Art_ID"}, Maintained),
        },
        16384);
}

// The address table, whose only required field is the short name Z_Name2. Z_Name1 allows 64
// characters but Z_Name2 only 32.
TableDef adress()
{
    return table(
        "WAdress",
        {
            field("W_AdressID", AutoInc),
            field("Z_Name1", Alpha, 64),
            required(field("Z_Name2", Alpha, 32)),
            field("Z_KPerson", Alpha, 48),
            field("Z_KDNo", Alpha, 16),
            field("Z_Strasse", Alpha, 32),
            field("Z_Postfach", Alpha, 6),
            field("Z_PLZ", Alpha, 8),
            field("Z_Ort", Alpha, 32),
            field("Z_Land", Alpha, 16),
            field("Z_Tel", Alpha, 20),
            field("Z_Fax", Alpha, 20),
            field("Z_Zeiten", Alpha, 32),
            field("Z_Bemerkung", Memo, 10),
            field("Z_Bank", Alpha, 24),
            field("Z_BLZ", Alpha, 8),
            field("Z_KontoNo", Alpha, 10),
            field("Z_WWW", Alpha, 128),
            field("Z_EMail", Alpha, 128),
            field("Z_HE_Kennz", Alpha, 1),
        },
        {
            primary({"W_AdressID"}),
            // The key is part of the index, so two addresses may share a short name.
            secondary("Z_Name2_Idx", {"Z_Name2", "W_AdressID"}, MaintainedCI | dv::db::IndexUnique),
        },
        4096);
}

// The primary key pairs the wine id with the booking id, so a wine's bookings sort together under
// it. This table passes no block size and so takes the default of 2048.
TableDef keller()
{
    return table(
        "WKeller",
        {
            field("W_WeinID", Integer),
            field("K_BuchID", AutoInc),
            field("K_Status", Alpha, 1),
            field("K_Anzahl", Short),
            field("K_Haendler", Alpha, 32),
            field("K_Preis", Number),
            field("K_Waehrung", Short),
            field("K_Bestand", Short),
            field("K_Datum", Date),
            field("K_Anlass", Alpha, 64),
            field("K_Bemerkung", Alpha, 128),
        },
        {
            primary({"W_WeinID", "K_BuchID"}),
            // Descending on both fields: the cellar book shows the newest booking first.
            secondary("K_Datum_Idx", {"W_WeinID", "K_Datum"},
                      MaintainedCI | dv::db::IndexDescending),
            // The statistics over the whole cellar book read these instead of its
            // rows: by date, so that the last booking in or out and the bookings of a
            // year are found at once, and by count, which gives the withdrawals.
            secondary("K_Datum_Anzahl_Idx", {"K_Datum", "K_Anzahl", "W_WeinID"}, Maintained),
            secondary("K_Anzahl_Idx", {"K_Anzahl", "W_WeinID", "K_Datum"}, Maintained),
        });
}

// The grape variety table. S_Name_Idx adds the record id after the name, which keeps the order of
// equal names fixed.
TableDef sorten()
{
    return table("WSorten",
                 {
                     field("S_SortenID", AutoInc),
                     field("S_Key", Alpha, 4),
                     field("S_Name", Alpha, 64),
                     field("S_Text", Memo, 32),
                     field("S_Synonyme", Alpha, 255),
                     field("S_Origin", Alpha, 32),
                     field("S_Vorkommen", Alpha, 128),
                     field("S_Species", Alpha, 32),
                     field("S_Rot", Logical),
                     field("S_Weiss", Logical),
                     field("S_IsSyno", Logical),
                     field("S_System", Logical),
                     field("S_AccID", Integer),
                     field("S_URL", Alpha, 255),
                     field("S_LastUpdate", DateTime),
                 },
                 {
                     primary({"S_SortenID"}),
                     secondary("S_Name_Idx", {"S_Name", "S_SortenID"}, MaintainedCI),
                 });
}

// The glossary table, built in a local variable so that one more property can be set after table()
// returns.
TableDef abc()
{
    TableDef t = table("WAbc",
                       {
                           field("X_ABCId", AutoInc),
                           field("X_Filter", Alpha, 4),
                           field("X_Begriff", Alpha, 64),
                           field("X_Beschreibung", Memo, 10),
                           field("X_System", Logical),
                           field("X_LastUpdate", DateTime),
                           field("X_WOId", Integer),
                       },
                       {
                           primary({"X_ABCId"}),
                           secondary("X_Begriff_Idx", {"X_Begriff"}, MaintainedCI),
                       });
    // Only this table sets a language driver; every other definition keeps TableDef's default.
    t.languageDriver = QStringLiteral("intl");
    return t;
}

// A_Name is required and indexed without regard to case. The index is not unique, so duplicate
// names are not rejected by it.
TableDef arten()
{
    return table("WArten",
                 {
                     field("A_ArtenID", AutoInc),
                     required(field("A_Name", Alpha, 32)),
                     field("A_Key", Alpha, 4),
                     field("A_Bez", Memo, 10),
                 },
                 {
                     primary({"A_ArtenID"}),
                     secondary("A_Name_Idx", {"A_Name"}, MaintainedCI),
                 });
}

// The country table has only its primary index, so any lookup by key or name has no index of its
// own here.
TableDef land()
{
    return table("WLand",
                 {
                     field("L_LandID", AutoInc),
                     field("L_Key", Alpha, 4),
                     field("L_Name", Alpha, 32),
                     field("L_ISO2", Alpha, 2),
                     field("L_ISO3", Alpha, 3),
                     field("L_Groesse", Alpha, 12),
                     field("L_Ertrag", Alpha, 12),
                     field("L_Memo", Memo, 10),
                     field("L_GFlagge", Graphic),
                     field("L_GLand", Graphic),
                     field("L_Bemerkung", Alpha, 128),
                     field("L_URL", Alpha, 128),
                     field("L_Kontakt", Memo, 10),
                     field("L_Quelle", Alpha, 64),
                     field("L_System", Logical),
                 },
                 {primary({"L_LandID"})});
}

// G_LandID_Idx pairs the country id with the name, which lets one index serve the regions of one
// country in name order.
TableDef gebiet()
{
    return table("WGebiet",
                 {
                     field("G_GebietID", AutoInc),
                     field("G_Key", Alpha, 4),
                     field("G_Name", Alpha, 64),
                     field("G_LandKey", Alpha, 4),
                     field("G_LandID", Integer),
                     field("G_Bem", Memo, 10),
                     field("G_System", Logical),
                     field("G_GGebiet", Graphic),
                 },
                 {
                     primary({"G_GebietID"}),
                     // Regions are listed per country by name.
                     secondary("G_LandID_Idx", {"G_LandID", "G_Name"}, MaintainedCI),
                 });
}

// The site table; La_GebietID_Idx lets the sites of a region be found by region id.
TableDef lagen()
{
    return table("WLagen",
                 {
                     field("La_LageID", AutoInc),
                     field("La_Key", Alpha, 4),
                     // Site names are stored enciphered with the site-name key.
                     ciphertext(field("La_Name", Alpha, 32)),
                     field("La_GebietKey", Alpha, 4),
                     field("La_GebietID", Integer),
                     field("La_System", Logical),
                 },
                 {
                     primary({"La_LageID"}),
                     secondary("La_GebietID_Idx", {"La_GebietID"}, Maintained),
                 });
}

// The classification table, indexed by country id besides its key.
TableDef klass()
{
    return table("WKlass",
                 {
                     field("Q_ID", AutoInc),
                     field("Q_LandID", Integer),
                     field("Q_Name", Alpha, 32),
                     field("Q_Name2", Alpha, 64),
                     field("Q_Memo", Memo, 32),
                 },
                 {
                     primary({"Q_ID"}),
                     secondary("Q_LandID_Idx", {"Q_LandID"}, Maintained),
                 });
}

// The vintage table, indexed by country id besides its key. J_GebietID is stored, but no index
// covers it.
TableDef jahr()
{
    return table("WJahr",
                 {
                     field("J_JahrID", AutoInc),
                     field("J_GebietID", Integer),
                     field("J_Gebiet_TXT", Alpha, 32),
                     field("J_Jahr", Short),
                     field("J_Bewertung", Short),
                     field("J_Trinkreife", Short),
                     field("J_WTypID", Integer),
                     field("J_LandISO", Alpha, 16),
                     field("J_Memo", Memo, 32),
                     field("J_LandID", Integer),
                 },
                 {
                     primary({"J_JahrID"}),
                     secondary("J_LandID_Idx", {"J_LandID"}, Maintained),
                 });
}

TableDef system()
{
    // The system texts keep only one byte of each memo inside the record.
    QList<FieldDef> fields = {
        field("DV_ID", AutoInc),           field("DV_Filter", Alpha, 2),
        field("DV_Aroma_Txt", Memo, 1),    field("DV_Aroma_Img", Graphic),
        field("DV_About_Txt", Memo, 1),    field("DV_Bottle_Txt", Memo, 1),
        field("DV_Bottle_Types", Memo, 1), field("DV_Dish_Chapter", Memo, 1),
    };
    // Adds DV_Dish1_Txt to DV_Dish7_Txt. The field order follows the code, so all seven text memos
    // come before the seven images, and the panel image and web address come last.
    for (int i = 1; i <= 7; ++i)
        fields << field(QStringLiteral("DV_Dish%1_Txt").arg(i), Memo, 1);
    for (int i = 1; i <= 7; ++i)
        fields << field(QStringLiteral("DV_Dish%1_Img").arg(i), Graphic);
    fields << field("DV_Panel_Img", Graphic) << field("DV_Web_URL", Alpha, 128);
    // Like most tables it takes the default block size of 2048 and has only a primary index on its
    // auto-increment id.
    return table("WSystem", std::move(fields), {primary({"DV_ID"})});
}

// The tag table's only index is V_TagCode_Idx, so it is the one place where the uniqueness of a
// tag code is enforced.
TableDef cuvora()
{
    // No auto-increment key: the tag code identifies a tag and must stay unique. It is not
    // required, so that rows without a code left by older versions can still be read and
    // removed by the maintenance command.
    return table("WCuvora",
                 {
                     field("V_TagCode", Alpha, 10),
                     field("V_WeinID", Integer),
                     field("V_BuchID", Integer),
                     field("V_Consumed", Logical),
                     field("V_Locked", Logical),
                     field("V_Startup", Logical),
                     field("V_DCreate", DateTime),
                     field("V_DInUse", DateTime),
                     field("V_DConsumed", DateTime),
                     field("V_DLocked", DateTime),
                     field("V_Lagerplatz", Alpha, 64),
                     field("V_Text", Alpha, 128),
                 },
                 {
                     secondary("V_TagCode_Idx", {"V_TagCode"}, Maintained | dv::db::IndexUnique),
                 });
}

// The order here is the order of tableDefs(), and so the order in which tableDef() searches. No
// two tables share a name, so the order does not change which table a name finds.
QList<TableDef> buildAll()
{
    return {wein(),   adress(), keller(), sorten(), abc(),   arten(), land(),
            gebiet(), lagen(),  cuvora(), system(), klass(), jahr()};
}

} // namespace

const QList<TableDef> &tableDefs()
{
    // Built on the first call only; C++ makes that first initialization happen once even with
    // concurrent callers. The reference and every pointer from tableDef() stay valid until the
    // program ends.
    static const QList<TableDef> all = buildAll();
    return all;
}

const TableDef *tableDef(const QString &name)
{
    // Works on a copy, so the caller's name is untouched. For example, "wwein.db" loses its last
    // three characters to become "wwein", which then matches "WWein".
    QString bare = name;
    if (bare.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
        bare.chop(3);
    // The comparison ignores case, and the first matching definition is returned. A name with any
    // other suffix, or an empty name, matches none and yields nullptr.
    for (const TableDef &t : tableDefs())
        if (t.name.compare(bare, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace dv::data
