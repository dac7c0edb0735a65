// The captions of the main window: one table of (text id, target, German default). The
// defaults are the window's own captions (applied when it is built); TranslateCaptions puts
// the language's text of each id on its target.
#include "app/DVMain.h"

#include "core/Mnemonic.h"
#include "ui/Captions.h"

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "platform/dbui/DBControls.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <cstring>
#include <functional>

#include "app/Startup.h"

namespace
{

// How a row's text reaches its target. Every kind except WineType first needs a child of the
// window with the row's object name. Rows whose target is missing are skipped without notice.
enum class Kind {
    // The text as it stands, mnemonic "&" and "&&" included, e.g. "&Datei" for M_Datei.
    Caption,  // the caption of a widget, action, menu or page (Mnemonic.h)
    // E.g. row 13060 sets LErfasst to "Erfasst:". The colon is added after translation, so a
    // translation never carries it.
    Colon,    // the caption followed by ":"
    // Without a Setup only the blank follows, e.g. "Trinktemperatur ".
    TempUnit, // the caption, a blank and the temperature unit of the settings
    // The row's index is the item's place in the control, counted from 0. The fifteen CBAnsicht
    // rows follow the order of the views.
    Item,     // item `index` of a combo box or radio group
    // The memo is padded with empty lines up to the index, so the rows of one memo may come in any
    // order.
    Line,     // line `index` of a memo
    // Only the translated pass writes these texts, into slots 1 to 8. They have no widget of their
    // own.
    WineType, // TSetupPara::WineTypeCaptions[index]
    // Two Join rows for the same target must follow each other. The first only holds its text; the
    // second sets the caption, e.g. "Land" and "PLZ" give Label34 "Land/PLZ".
    Join,     // Label34: the text, "/" and the text of the next row
};

// One row of the caption table. The same id may stand in several rows (12031 for three web-search
// captions, 1003 for a menu item and a sort item), and each row is applied on its own.
struct CaptionRow {
    // The text id passed to the translate function; ids are not unique in the table.
    int id;
    // An object name, looked up among the window's children; for WineType rows it names no widget.
    const char *target;
    // The German default in UTF-8; umlauts such as "Händler" depend on reading it as UTF-8, not
    // Latin-1.
    const char *text;
    // Rows that give only id, target and text are plain captions.
    Kind kind = Kind::Caption;
    // Used only by Item, Line and WineType rows; -1 elsewhere.
    int index = -1;
};

using K = Kind;

// In the order in which the window sets them.
constexpr CaptionRow kCaptions[] = {
    // Menus.
    {10000, "M_Datei", "&Datei"},
    {10001, "m_Datei_Datensicherung", "&Datensicherung ..."},
    {10002, "m_Datei_Reorganisieren", "&Reorganisieren"},
    {10003, "m_Datei_Indexdateien", "&Indexdateien"},
    {10004, "m_Datei_Referenzen", "Re&ferenzen herstellen"},
    {10005, "m_Datei_Importieren", "&Importieren ..."},
    {10006, "m_Datei_Export", "&Export"},
    {10007, "m_Datei_Drucken", "&Drucken"},
    {10008, "m_Datei_Druckassistent", "Druck&assistent ..."},
    {10009, "m_Datei_Einstellungen", "&Einstellungen ..."},
    {10010, "m_Datei_Beenden", "&Beenden"},
    {10100, "M_Bearbeiten", "&Bearbeiten"},
    {10101, "m_Bearb_Kopieren", "&Kopieren"},
    {10102, "m_Bearb_Einfuegen", "&Einfügen"},
    {10103, "m_Bearb_Ausschneiden", "&Ausschneiden"},
    {10104, "m_Bearb_Zugangbuchen", "Wein ein&lagern"},
    {10105, "m_Bearb_Abgangbuchen", "Wein ent&nehmen"},
    {10106, "m_Bearb_Duplizieren", "Wein duplizieren"},
    {10108, "m_Bearb_Adressen", "&Adressen"},
    {1003, "m_Bearb_m_Erzeuger", "Erzeuger"},
    {1004, "m_Bearb_m_Haendler", "Händler"},
    {10110, "m_Bearb_Weinarten", "&Weinarten"},
    {10112, "m_Bearb_Bewert", "&Bewertung"},
    {13040, "m_Bearbeiten_m_DLG", "DLG-Punkte"},
    {13041, "m_Bearbeiten_m_20Punkte", "20-Punkte"},
    {10115, "m_Bearb_Trinktemp", "&Trinktemperatur"},
    {10116, "m_Bearb_CuvoraTagInfo", "Cuvorá Tag Info"},
    {10200, "M_Datensatz", "Da&tensatz"},
    {12002, "m_Data_neu", "&Neu"},
    {12003, "m_Data_suchen", "&Suchen"},
    {12004, "m_Data_erster", "&Erster"},
    {12005, "m_Data_zurueck", "&Zurück"},
    {12006, "m_Data_vor", "&Vorwärts"},
    {12007, "m_Data_letzter", "&Letzter"},
    {12008, "m_Data_loeschen", "L&öschen"},
    {12010, "m_Data_speichern", "S&peichern"},
    {12031, "m_Data_Websuche", "Web-Suche"},
    {10300, "M_Ansicht", "&Ansicht"},
    {10301, "m_Ans_NameSchutz", "&Feldschutz \"Name\""},
    {10302, "m_Ans_Jahrzahlen", "&Jahrgangszahlen"},
    {10304, "m_Ans_Getrunken", "Ausgetrunkene Weine"},
    {10305, "m_Ans_Etikettpassen", "&Etikett \"einpassen\""},
    {12031, "m_Ans_WebSuche", "Web-Suche"},
    {10400, "M_Sortieren", "&Sortieren"},
    {10410, "m_sort_Auf", "&Aufsteigend"},
    {10411, "m_sort_Ab", "A&bsteigend"},
    {1001, "m_Sort_Name", "Name"},
    {1002, "m_Sort_Bestand", "Bestand"},
    {1003, "m_Sort_Erzeuger", "Erzeuger"},
    {1015, "m_Sort_Gebiet", "Gebiet"},
    {1004, "m_Sort_Haendler", "Händler"},
    {1005, "m_Sort_Jahrgang", "Jahrgang"},
    {1006, "m_Sort_Kaufpreis", "Kaufpreis"},
    {1007, "m_Sort_Lagerplatz", "Lagerplatz"},
    {1008, "m_Sort_Land", "Land"},
    {1009, "m_Sort_Praedikat", "Prädikat"},
    {1010, "m_Sort_Rebsorte", "Rebsorte"},
    {1011, "m_Sort_Speisen", "Speisen"},
    {1012, "m_Sort_Trinkreife", "Trinkreife (ideal)"},
    {1013, "m_Sort_Weinart", "Weinart"},
    {1014, "m_Sort_Weintyp", "Weintyp"},
    {10500, "M_Funktionen", "&Funktionen"},
    {40450, "m_Fkt_QuickBook", "Cuvorá Quick Entnahme"},
    {10503, "m_Fkt_Weinzitate", "Wein&zitate + Sprüche"},
    {10504, "m_Fkt_Weinkunde", "Wein&kunde"},
    {10506, "m_Fkt_EssenTrinken", "&Essen + Trinken"},
    {10507, "m_Fkt_Rebsorten", "&Rebsorten Datenbank"},
    {10508, "m_Fkt_Cuvora", "Cuvorá Tag Assistent"},
    {10509, "m_Fkt_LGL", "LGL Assistent"},
    {41938, "m_Fkt_UpdateAssi", "Update-Assistent"},
    {10600, "M_Statistik", "Statisti&k"},
    {10601, "m_Stat_Lagerwert", "&Lagerbestand"},
    {10602, "m_Stat_Weinflasch", "Wein&flaschen"},
    {10603, "m_Stat_Weintyp", "&Weintypen"},
    {10604, "m_Stat_Trinkreife", "&Trinkreife"},
    {10605, "m_Stat_Verbrauch", "&Verbrauch"},
    {10800, "M_Hilfe", "&Hilfe"},
    {10802, "m_Hilfe_TipsTricks", "&Tipps && Tricks"},
    {10803, "m_Hilfe_WhatsNew", "Was ist neu in dieser &Version ?"},
    {10805, "m_Hilfe_Hompage", "&Dorvane im Internet"},
    {10810, "m_Hilfe_m_Handbuch", "Handbuch"},
    {10808, "m_Hilfe_Info", "&Info über"},
    // Buttons.
    {12001, "bd_hilfe", "Hilfe"},
    {12002, "bd_neu", "Neu"},
    {12003, "bd_suchen", "Suchen"},
    {12004, "bd_erster", "Erster"},
    {12005, "bd_zurueck", "Zurück"},
    {12006, "bd_vorwaerts", "Vorwärts"},
    {12007, "bd_letzter", "Letzter"},
    {12008, "bd_loeschen", "Löschen"},
    {12009, "bd_drucken", "Drucken"},
    {12010, "bd_speichern", "Speichern"},
    {12011, "bd_lexikon", "Lexikon"},
    {12012, "bd_Update", "Update"},
    {12100, "SBEinlagern", "Einlagern"},
    {12101, "SBEntnehmen", "Entnehmen"},
    {12102, "SBBearbeiten", "Bearbeiten"},
    {12103, "SBLoeschen", "Löschen"},
    {12031, "SBWebSearch", "Web-Suche"},
    // View box, in the order of the views.
    {1001, "CBAnsicht", "Name", K::Item, 0},
    {1002, "CBAnsicht", "Bestand", K::Item, 1},
    {1003, "CBAnsicht", "Erzeuger", K::Item, 2},
    {1015, "CBAnsicht", "Gebiet", K::Item, 3},
    {1004, "CBAnsicht", "Händler", K::Item, 4},
    {1005, "CBAnsicht", "Jahrgang", K::Item, 5},
    {1006, "CBAnsicht", "Kaufpreis", K::Item, 6},
    {1007, "CBAnsicht", "Lagerplatz", K::Item, 7},
    {1008, "CBAnsicht", "Land", K::Item, 8},
    {1009, "CBAnsicht", "Prädikat", K::Item, 9},
    {1010, "CBAnsicht", "Rebsorte", K::Item, 10},
    {1011, "CBAnsicht", "Speisen", K::Item, 11},
    {1012, "CBAnsicht", "Trinkreife (ideal)", K::Item, 12},
    {1013, "CBAnsicht", "Weinart", K::Item, 13},
    {1014, "CBAnsicht", "Weintyp", K::Item, 14},
    // Record pages.
    {1100, "TSStamm", "Stammdaten"},
    {1101, "TSLager", "Lagerdaten"},
    {1102, "TSBewertung", "Bewertung"},
    {1103, "TSNotizen", "Notizen"},
    {1104, "TSKeller", "Kellerbuch"},
    {1105, "TSSpeise", "Speisen"},
    // Labels.
    {13000, "LName", "Name"},
    {13001, "LLand", "Land"},
    {13002, "LGebiet", "Gebiet"},
    {13003, "LLage", "Lage"},
    {13004, "LRebsorte", "Rebsorte"},
    {13005, "LErzeuger", "Erzeuger"},
    {13006, "LWeinart", "Weinart"},
    {13007, "LBem1", "Bemerkung"},
    {13008, "LEtikett", "Etikett"},
    {13009, "LJahrgang", "Jahrgang"},
    {13020, "LBestand", "Bestand"},
    {13021, "CBGetrunken", "ausgetrunken!"},
    {13022, "LLagernr", "Lager-Nr."},
    {13023, "LLagerplatz", "Lagerplatz"},
    {13024, "LHaendler", "Händler"},
    {13025, "LBestellNR", "Bestell-Nr."},
    {13026, "LKaufpreis", "Kaufpreis"},
    {13027, "LZeitwert", "Zeitwert"},
    {13028, "LMinbestand", "Mindestbestand"},
    {13029, "LTrink_von", "Trinkreif von"},
    {13030, "LTrink_bis", "Trinkreif bis"},
    {13031, "LTrink_ideal", "Trinkreife ideal"},
    {13032, "LDekant", "Dekantieren (Min.)"},
    {13033, "LFlaschentyp", "Flaschentyp"},
    {13034, "LTrinkttemp", "Trinktemperatur", K::TempUnit},
    {13035, "LBem2", "Bemerkung"},
    {13036, "LLagerIn", "Zuletzt eingelagert am", K::Colon},
    {13037, "CBSubskript", "Subskription"},
    {13040, "label1340", "DLG Punkte"},
    {13041, "L20Punkte", "Punkte von 20"},
    {13042, "L100Punkte", "Punkte von 100"},
    {13046, "LPraedikat", "Prädikat"},
    {13047, "LTamskKnz", "Tamskell-Knz."},
    {13048, "LAPNr", "A.P.-Nr."},
    {13049, "LGlas", "Glas"},
    {13050, "LBem3", "Bewertung"},
    {13051, "LAlkohol_P", "Alkohol %"},
    {13052, "LSaeure", "Säure g/l"},
    {13057, "LGeschmack", "Geschmack"},
    {13058, "LQualitaet", "Qualität"},
    {13054, "LAlkohol_L", "Alhohol g/l"},
    {13056, "LZucker", "Zucker g/l"},
    {13060, "LErfasst", "Erfasst", K::Colon},
    {13061, "LBearbeitet", "Bearbeitet", K::Colon},
    {13020, "LKBestand", "Bestand"},
    {13072, "LAnlass", "Anlass", K::Colon},
    {13073, "LNotiz", "Notiz", K::Colon},
    {13074, "LMenge", "Menge", K::Colon},
    {13080, "LMenue", "Menu"},
    {13081, "LSpeise", "Speise"},
    {13082, "LBem4", "Bemerkung"},
    {13090, "RBAnzahl", "Anzahl"},
    {13091, "RBProzent", "Prozent"},
    {13092, "SBZKopie", "Grafik in Zwischenablage"},
    // Wine types.
    {39100, "WineTypeCaptions", "Rotwein", K::WineType, 1},
    {39101, "WineTypeCaptions", "Weißwein", K::WineType, 2},
    {39102, "WineTypeCaptions", "Rosé", K::WineType, 3},
    {39103, "WineTypeCaptions", "Perl- / Schaumwein", K::WineType, 4},
    {39104, "WineTypeCaptions", "Süßwein", K::WineType, 5},
    {39105, "WineTypeCaptions", "Likörwein", K::WineType, 6},
    {39106, "WineTypeCaptions", "Brandwein", K::WineType, 7},
    {39107, "WineTypeCaptions", "sonstiges", K::WineType, 8},
    // Label pop-up.
    {10102, "puEtikett_einfuegen", "&einfügen"},
    {10101, "puEtikett_kopieren", "&kopieren"},
    {10103, "puEtikett_loeschen", "&entfernen"},
    {10305, "puEtikett_einpassen", "ein&passen"},
    {10120, "puEtikett_import", "Grafik &importieren ..."},
    {10121, "puEtikett_export", "Grafik e&xportieren ..."},
    // Dishes.
    {39001, "DBSpeisenMenu", "Antipasti", K::Item, 0},
    {39002, "DBSpeisenMenu", "Suppen", K::Item, 1},
    {39003, "DBSpeisenMenu", "Salate", K::Item, 2},
    {39004, "DBSpeisenMenu", "Pasteten", K::Item, 3},
    {39005, "DBSpeisenMenu", "Terrinen", K::Item, 4},
    {39006, "DBSpeisenMenu", "Nudeln", K::Item, 5},
    {39007, "DBSpeisenMenu", "Gemüse", K::Item, 6},
    {39008, "DBSpeisenMenu", "Scampi && Hummer", K::Item, 7},
    {39009, "DBSpeisenMenu", "Fisch", K::Item, 8},
    {39010, "DBSpeisenMenu", "Schalentiere", K::Item, 9},
    {39011, "DBSpeisenMenu", "Entenbrust", K::Item, 10},
    {39012, "DBSpeisenMenu", "Pute", K::Item, 11},
    {39013, "DBSpeisenMenu", "Hühnchen", K::Item, 12},
    {39014, "DBSpeisenMenu", "Braten", K::Item, 13},
    {39015, "DBSpeisenMenu", "Lamm", K::Item, 14},
    {39016, "DBSpeisenMenu", "Käse", K::Item, 15},
    {39017, "DBSpeisenMenu", "Dessert", K::Item, 16},
    // Information pages.
    {2000, "lbNoSortInfo",
     "Zu dieser Sortierung stehen keine weitere Informationen zur Verfügung..."},
    {2001, "lbZusatzFlaschen", "Informationen zum Flaschenbestand"},
    {2002, "lbZusatzAdress", "Adressinformationen"},
    {40100, "Label30", "Kurzname"},
    {40101, "Label31", "Name"},
    {40102, "Label32", "Ansprechpartner"},
    {40103, "Label33", "Straße"},
    {40104, "Label34", "Land", K::Join},
    {40116, "Label34", "PLZ", K::Join},
    {40105, "Label35", "Ort"},
    {40106, "Label36", "Telefon"},
    {40107, "Label37", "Telefax"},
    {40108, "Label38", "E-Mail"},
    {40110, "Label39", "Internet"},
    {40112, "Label40", "Kundennummer"},
    {40113, "Label41", "Bemerkung"},
    {40111, "Label44", "Mobil"},
    {40114, "Label42", "Erzeuger"},
    {40115, "Label11", "Händler"},
    {40109, "Label43", "Kennzeichen"},
    {2020, "SBAdress2Clip", "Kopie in Zwischenablage"},
    {2006, "lbZusatzJahrgang", "Jahrgangsinformationen"},
    {40930, "Memo10", "Warten noch zu jung, reifen lassen!", K::Line, 0},
    {40931, "Memo10", "Beginnende Trinkreife", K::Line, 1},
    {40932, "Memo10", "Trinkreife erreicht", K::Line, 2},
    {40933, "Memo10", "Jetzt austrinken!", K::Line, 3},
    {40934, "Memo10", "Vorsicht, wahrscheinlich zu alt!!", K::Line, 4},
    {40943, "Memo13", "Hervorragend", K::Line, 0},
    {40942, "Memo13", "Ausgezeichnet", K::Line, 1},
    {40941, "Memo13", "Guter bis sehr guter Jahrgang", K::Line, 2},
    {40940, "Memo13", "Mittlerer Jahrgang", K::Line, 3},
    {40912, "Label15", "Hauptstadt"},
    {40911, "Label20", "Landesinformationen"},
    {40914, "Label9", "Weinbaugebiete"},
    {2010, "Label28", "Welcher Wein paßt zu welchem Speisen?"},
    {2007, "lbStatistikBestand", "Informationen zum Weinbestand"},
    {2008, "lbStatistikDBs", "Informationen zu den Systemdatenbanken"},
    {2009, "lbStatistikVerbrauch", "Informationen zum Weinverbrauch"},
    {2021, "SBCopy2Clip", "Kopie in Zwischenablage"},
    {2012, "Label12", "Durchschnittlicher Verbrauch im letzten Jahr"},
    {2013, "Label13", "Bestand von trinkreifen Weinen der nächsten Jahre"},
};

// Replaces one line of a plain-text memo by rebuilding its whole text. Any other content of the
// memo's lines is kept.
void setMemoLine(QPlainTextEdit *memo, int line, const QString &text)
{
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    while (lines.size() <= line)
        lines << QString();
    // Only this line changes; the lines before and after it stay as they were.
    lines[line] = text;
    // Setting the plain text again rewrites the memo's whole content.
    memo->setPlainText(lines.join(QLatin1Char('\n')));
}

// Puts the captions on the window: translate(id, default) gives each text.
void applyCaptions(QWidget *form, const std::function<QString(int, const QString &)> &translate,
                   bool fillWineTypes)
{
    // Holds the first Join row's text until its partner comes. Empty means no Join is pending.
    QString joined;
    // Rows are applied in table order, which the Join pairs rely on.
    for (const CaptionRow &row : kCaptions) {
        // The translate function is called for every row, including rows whose target is missing
        // from this window.
        const QString text = translate(row.id, QString::fromUtf8(row.text));
        // Object names are plain ASCII, so Latin-1 reads them unchanged.
        const QString name = QString::fromLatin1(row.target);
        // Wine-type rows are handled before the child lookup, since "WineTypeCaptions" names no
        // widget and the lookup would drop them.
        if (row.kind == Kind::WineType) {
            // at() checks the row's index against the size of WineTypeCaptions. The design pass
            // passes false, so the defaults never overwrite the settings' captions.
            if (Setup && fillWineTypes)
                Setup->WineTypeCaptions.at(size_t(row.index)) = text;
            continue;
        }
        // The first child of that object name, searched recursively, matches. Actions and menus
        // count as well as widgets, since the lookup is for any QObject.
        QObject *target = form->findChild<QObject *>(name);
        // A missing target also skips a Join row, so the pending text is neither set nor cleared.
        if (!target)
            continue;
        // SetCaption (Mnemonic.h) decides how each kind of object takes its caption.
        switch (row.kind) {
        case Kind::Caption:
            SetCaption(target, text);
            break;
        case Kind::Colon:
            SetCaption(target, text + QLatin1Char(':'));
            break;
        case Kind::TempUnit:
            // The unit is read from the settings on each call, so applying captions again after a
            // settings change updates it.
            SetCaption(target, text + QLatin1Char(' ') + (Setup ? Setup->TempUnit : QString()));
            break;
        case Kind::Join:
            // The first row of a pair: nothing is shown yet.
            if (joined.isEmpty()) {
                joined = text;
            } else {
                // The second row sets the caption, on its own target, and clears the pending text
                // for any later pair.
                SetCaption(target, joined + QLatin1Char('/') + text);
                joined.clear();
            }
            break;
        case Kind::Item:
            // The item's text is replaced in place, so the current choice stays selected.
            if (auto *combo = qobject_cast<QComboBox *>(target))
                combo->setItemText(row.index, text);
            else if (auto *group = qobject_cast<dv::dbui::DBRadioGroup *>(target))
                group->setItemText(row.index, text);
            // A target of any other class keeps its items unchanged.
            break;
        case Kind::Line:
            // A target that is no plain-text memo is left as it is.
            if (auto *memo = qobject_cast<QPlainTextEdit *>(target))
                setMemoLine(memo, row.index, text);
            break;
        // Unreachable: the WineType case is handled above. It is listed so the switch names every
        // kind.
        case Kind::WineType:
            break;
        }
    }
}

} // namespace

// Lists id and target for every row that writes one caption from its id. Item, Line and WineType
// rows are left out. Label34 appears twice, once with each of its Join ids.
QList<QPair<int, QString>> CaptionTableTargets()
{
    // Entries come in table order, and duplicates are kept.
    QList<QPair<int, QString>> out;
    for (const CaptionRow &row : kCaptions)
        if (row.kind == Kind::Caption || row.kind == Kind::Colon || row.kind == Kind::TempUnit ||
            row.kind == Kind::Join)
            out.append({row.id, QString::fromLatin1(row.target)});
    return out;
}

// Looks for the first Caption row with this exact object name and returns its German text as
// stored, mnemonics included. E.g. "m_Datei_Beenden" gives "&Beenden".
QString DesignCaption(const char *target)
{
    // Colon, TempUnit and Join rows are skipped, because their shown caption is more than the
    // row's text. Such names therefore give an empty string.
    for (const CaptionRow &row : kCaptions)
        if (row.kind == Kind::Caption && std::strcmp(row.target, target) == 0)
            return QString::fromUtf8(row.text);
    // An empty string when no Caption row names the object.
    return QString();
}

// The captions as the window is designed (the German defaults).
void ApplyDesignCaptions(QWidget *form)
{
    // The identity function returns each default unchanged. false keeps Setup's wine-type captions
    // out of this pass.
    applyCaptions(
        form, [](int, const QString &text) { return text; }, false);
}

// Puts the current language's text on each target of the table, over the defaults or an earlier
// translation. Wine-type captions in Setup are filled as well.
void TMainForm::TranslateCaptions()
{
    // Without a loaded language, the captions and field names stay as they are.
    if (!Language)
        return;
    // The help file follows the same language as the captions.
    SetCurrentHelpFile(Language->HelpFile);
    // Language->Translate gets the German default as its second argument.
    applyCaptions(
        this, [](int id, const QString &text) { return Language->Translate(id, text); }, true);
    // Runs after the captions are set, so each wine field takes the translated caption beside its
    // control as its name.
    NameFieldsByCaptions();
}
