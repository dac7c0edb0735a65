/*
 * Holds one table of field names with their German captions and builds from it, on first use, a
 * lookup that ignores case. The lookup is a hash keyed by the lower-cased name, plus fourteen
 * generated keys for the dish-rule chapters. FieldLabel lowercases the requested name the same
 * way. LabelFields fills only the captions a dataset does not have yet, so a caption set earlier
 * stays.
 */
#include "data/FieldLabels.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

#include <QHash>

namespace dv::data
{

namespace
{

// A compile-time pair of a field name, read as Latin-1, and its caption, read as UTF-8. The two
// halves are converted separately in labelsByName, so only the caption may hold umlauts.
struct Label {
    // The name as the tables and statements spell it; its case does not matter for the lookup.
    const char *field;
    const char *label; // UTF-8
};

// One entry per field name; a key field repeated in another table (W_WeinID in WKeller and
// WCuvora) is named alike everywhere.
constexpr Label Labels[] = {
    // WWein
    {"W_WeinID", "Lager-Nr."},
    {"W_Katalog", "Katalog"},
    {"W_Name", "Name"},
    {"W_Name2", "Zusatzname"},
    {"W_Art", "Weinart"},
    {"W_Art_ID", "Weinart"},
    {"W_Alkohol_G", "Alkohol g/l"},
    {"W_Alkohol", "Alkohol %"},
    {"W_AP_Nr", "A.P.-Nr."},
    {"W_Bestand", "Bestand"},
    {"W_Bestand_Min", "Mindestbestand"},
    {"W_Bem_Bewert", "Bewertung"},
    {"W_Bem_Lager", "Bemerkung zur Lagerung"},
    {"W_Bem_Notizen", "Notizen"},
    {"W_Bem_Speise", "Bemerkung zur Speise"},
    {"W_Bem_Stamm", "Bemerkung"},
    {"W_Bestell_Nr", "Bestell-Nr."},
    {"W_Datum_A", "Erfasst"},
    {"W_Datum_E", "Zuletzt eingelagert am"},
    {"W_Datum_G", "Bearbeitet"},
    {"W_Datum_K", "Weiteres Datum"},
    {"W_DekantZeit", "Dekantieren (Min.)"},
    {"W_Etikett", "Etikett"},
    {"W_Erzeuger", "Erzeuger"},
    {"W_Flasche", "Flaschentyp"},
    {"W_Gebiet", "Gebiet"},
    {"W_GebietID", "Gebiet"},
    {"W_Geschmack", "Geschmack"},
    {"W_Glas", "Glas"},
    {"W_Haendler", "Händler"},
    {"W_Jahrgang", "Jahrgang"},
    {"W_TamskellKnz", "Tamskell-Knz."},
    {"W_Klass", "Qualität"},
    {"W_Land", "Land"},
    {"W_LandID", "Land"},
    {"W_Lage", "Lage"},
    {"W_Lage_Txt", "Lage"},
    {"W_LagerPlatz", "Lagerplatz"},
    {"W_Menue", "Speise"},
    {"W_Menue_Txt", "Menü"},
    {"W_Oechsle", "Öchsle"},
    {"W_Praedikat", "Prädikat"},
    {"W_Preis_Kauf", "Kaufpreis"},
    {"W_Preis_Summe", "Weiterer Betrag"},
    {"W_Preis_Zeit", "Zeitwert"},
    {"W_Punkte_DLG", "DLG Punkte"},
    {"W_Punkte_20", "Punkte von 20"},
    {"W_Punkte_100", "Punkte von 100"},
    {"W_Punkte_U1", "Punkte 1"},
    {"W_Punkte_U2", "Punkte 2"},
    {"W_Punkte_U3", "Punkte 3"},
    {"W_Rebsorte", "Rebsorte"},
    {"W_RebID", "Rebsorte"},
    {"W_Rebsorten", "Rebsorten"},
    {"W_Saeure", "Säure g/l"},
    {"W_Speise", "Speisen"},
    {"W_Subskript", "Subskription"},
    {"W_System", "Systemeintrag"},
    {"W_TrinkBis", "Trinkreif bis"},
    {"W_TrinkIdeal", "Trinkreife ideal"},
    {"W_TrinkVon", "Trinkreif von"},
    {"W_TrinkTemp", "Trinktemperatur °C"},
    {"W_Typ", "Weintyp"},
    {"W_URL", "Internetadresse"},
    {"W_Verstecken", "Ausgetrunken"},
    {"W_Waehrung", "Währung"},
    {"W_Zucker", "Zucker g/l"},
    // The wine's looked-up and calculated fields.
    {"W_Art_LU", "Weinart"},
    {"W_Land_LU", "Land"},
    {"W_Rebsorte_LU", "Rebsorte"},
    {"W_Erzeuger_LU", "Erzeuger"},
    {"W_Summe_CA", "Gesamtwert"},
    // WAdress
    {"W_AdressID", "Adress-Nr."},
    {"Z_Name1", "Name"},
    {"Z_Name2", "Firma"},
    {"Z_KPerson", "Kontaktperson"},
    {"Z_KDNo", "Kunden-Nr."},
    {"Z_Strasse", "Straße"},
    {"Z_Postfach", "Postfach"},
    {"Z_PLZ", "PLZ"},
    {"Z_Ort", "Ort"},
    {"Z_Land", "Land"},
    {"Z_Tel", "Telefon"},
    {"Z_Fax", "Fax"},
    {"Z_Zeiten", "Öffnungszeiten"},
    {"Z_Bemerkung", "Bemerkung"},
    {"Z_Bank", "Bank"},
    {"Z_BLZ", "BLZ"},
    {"Z_KontoNo", "Konto-Nr."},
    {"Z_WWW", "Internetadresse"},
    {"Z_EMail", "E-Mail"},
    {"Z_HE_Kennz", "Erzeuger oder Händler"},
    // WKeller
    {"K_BuchID", "Buchungs-Nr."},
    {"K_Status", "Status"},
    {"K_Anzahl", "Anzahl"},
    {"K_Haendler", "Händler"},
    {"K_Preis", "Preis"},
    {"K_Waehrung", "Währung"},
    {"K_Bestand", "Bestand"},
    {"K_Datum", "Datum"},
    {"K_Anlass", "Anlass"},
    {"K_Bemerkung", "Bemerkung"},
    // WSorten
    {"S_SortenID", "Rebsorten-Nr."},
    {"S_Key", "Kürzel"},
    {"S_Name", "Rebsorte"},
    {"S_Text", "Beschreibung"},
    {"S_Synonyme", "Synonyme"},
    {"S_Origin", "Herkunft"},
    {"S_Vorkommen", "Vorkommen"},
    {"S_Species", "Art"},
    {"S_Rot", "Rot"},
    {"S_Weiss", "Weiß"},
    {"S_IsSyno", "Synonym"},
    {"S_System", "Systemeintrag"},
    {"S_AccID", "Nummer"},
    {"S_URL", "Internetadresse"},
    {"S_LastUpdate", "Geändert"},
    // WAbc
    {"X_ABCId", "Eintrags-Nr."},
    {"X_Filter", "Sprache"},
    {"X_Begriff", "Begriff"},
    {"X_Beschreibung", "Beschreibung"},
    {"X_System", "Systemeintrag"},
    {"X_LastUpdate", "Geändert"},
    {"X_WOId", "Verweis"},
    // WArten
    {"A_ArtenID", "Weinart-Nr."},
    {"A_Name", "Weinart"},
    {"A_Key", "Kürzel"},
    {"A_Bez", "Bezeichnung"},
    // WLand
    {"L_LandID", "Land-Nr."},
    {"L_Key", "Kürzel"},
    {"L_Name", "Land"},
    {"L_ISO2", "ISO-Code (2)"},
    {"L_ISO3", "ISO-Code (3)"},
    {"L_Groesse", "Rebfläche"},
    {"L_Ertrag", "Ertrag"},
    {"L_Memo", "Beschreibung"},
    {"L_GFlagge", "Flagge"},
    {"L_GLand", "Karte"},
    {"L_Bemerkung", "Bemerkung"},
    {"L_URL", "Internetadresse"},
    {"L_Kontakt", "Kontakt"},
    {"L_Quelle", "Quelle"},
    {"L_System", "Systemeintrag"},
    // WGebiet
    {"G_GebietID", "Gebiets-Nr."},
    {"G_Key", "Kürzel"},
    {"G_Name", "Gebiet"},
    {"G_LandKey", "Land"},
    {"G_LandID", "Land"},
    {"G_Bem", "Bemerkung"},
    {"G_System", "Systemeintrag"},
    {"G_GGebiet", "Karte"},
    // WLagen
    {"La_LageID", "Lagen-Nr."},
    {"La_Key", "Kürzel"},
    {"La_Name", "Lage"},
    {"La_GebietKey", "Gebiet"},
    {"La_GebietID", "Gebiet"},
    {"La_System", "Systemeintrag"},
    // WKlass
    {"Q_ID", "Qualitäts-Nr."},
    {"Q_LandID", "Land"},
    {"Q_Name", "Qualität"},
    {"Q_Name2", "Zusatz"},
    {"Q_Memo", "Beschreibung"},
    // WJahr and the vintage chart's columns
    {"J_JahrID", "Jahrgangs-Nr."},
    {"J_GebietID", "Gebiet"},
    {"J_Gebiet_TXT", "Gebiet"},
    {"J_Jahr", "Jahr"},
    {"J_Bewertung", "Bewertung"},
    {"J_Trinkreife", "Trinkreife"},
    {"J_WTypID", "Weintyp"},
    {"J_LandISO", "Land"},
    {"J_Memo", "Memo"},
    {"J_LandID", "Land"},
    {"vorkommen", "Land - Gebiet"},
    // WSystem
    {"DV_ID", "Nummer"},
    {"DV_Filter", "Sprache"},
    {"DV_Aroma_Txt", "Aromen"},
    {"DV_Aroma_Img", "Aromenbild"},
    {"DV_About_Txt", "Info"},
    {"DV_Bottle_Txt", "Flaschen"},
    {"DV_Bottle_Types", "Flaschentypen"},
    {"DV_Dish_Chapter", "Speisenregeln"},
    {"DV_Panel_Img", "Bild"},
    {"DV_Web_URL", "Internetadresse"},
    // WCuvora
    {"V_TagCode", "Anhänger-Code"},
    {"V_WeinID", "Lager-Nr."},
    {"V_BuchID", "Buchungs-Nr."},
    {"V_Consumed", "Verbraucht"},
    {"V_Locked", "Gesperrt"},
    {"V_Startup", "Startanhänger"},
    {"V_DCreate", "Angelegt"},
    {"V_DInUse", "Vergeben"},
    {"V_DConsumed", "Verbraucht am"},
    {"V_DLocked", "Gesperrt am"},
    {"V_Lagerplatz", "Lagerplatz"},
    {"V_Text", "Text"},
};

// Built by the immediately invoked lambda the first time any lookup runs. A function-local static
// is initialised only once, even with several threads, and lives until the program ends, so
// callers may keep the returned reference.
const QHash<QString, QString> &labelsByName()
{
    static const QHash<QString, QString> map = [] {
        // The hash is filled locally and only then handed to the static, so it is complete before
        // any caller can see it.
        QHash<QString, QString> m;
        // Keys are lower-cased here and FieldLabel lowercases its argument, so "W_WeinID",
        // "w_weinid" and "W_WEINID" all find "Lager-Nr.". QHash::insert replaces an existing key,
        // so if a name appeared twice, the later entry would win.
        for (const Label &l : Labels)
            m.insert(QString::fromLatin1(l.field).toLower(), QString::fromUtf8(l.label));
        // The seven chapters of the dish rules, each with its text and picture.
        for (int i = 1; i <= 7; ++i) {
            // These keys are written in lower case directly because they skip the lowering above.
            // For i = 3 this adds "dv_dish3_txt" → "Speisenregel 3" and "dv_dish3_img" → "Bild zur
            // Speisenregel 3".
            m.insert(QStringLiteral("dv_dish%1_txt").arg(i),
                     QStringLiteral("Speisenregel %1").arg(i));
            m.insert(QStringLiteral("dv_dish%1_img").arg(i),
                     QStringLiteral("Bild zur Speisenregel %1").arg(i));
        }
        return m;
    }();
    return map;
}

} // namespace

// QHash::value returns a default-constructed, empty QString for a missing key, which is how an
// unknown name yields an empty label rather than an error.
QString FieldLabel(const QString &fieldName)
{
    return labelsByName().value(fieldName.toLower());
}

// Only the fields present in ds.fields() at the time of the call are labelled. A second call
// changes nothing: a field labelled by the first call is skipped, and a field with no known name
// gets an empty label again.
void LabelFields(dv::db::Dataset &ds)
{
    // A field whose name is unknown gets the empty string from FieldLabel, which leaves it
    // unlabelled. The isEmpty check keeps a caption that a window set beforehand from being
    // overwritten.
    for (dv::db::Field *f : ds.fields())
        if (f->displayLabel.isEmpty())
            f->displayLabel = FieldLabel(f->name());
}

} // namespace dv::data
