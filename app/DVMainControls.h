// The controls of the main window that its code works with, as typed members of one table.
//
// A control keeps its component name as its objectName (the caption table, the settings and
// the tests find it by that name); the code reaches it only through this table, which is
// filled once by those names and checked: the main window stops at its creation, naming every
// entry that no single object of its type and name fills (ControlProblems), and a test asserts
// that there is none. A component renamed in the window's construction thus fails loudly
// instead of switching a feature off without a word.
//
// The parts of the window that also run on a smaller stand-in window (the result tree and the
// wine commands, the cellar-book and bottle-tag controls) fill the same table from that window
// (ControlsOf): what the stand-in lacks stays empty there. An entry such code reads is typed as
// that code needs it, so that the stand-ins' plainer widgets fill it too (DBName, DBMemo1,
// cbWebSearch, Cuvora_Btn, PAbdeck).
#pragma once

#include <QList>
#include <QStringList>

// The table holds only pointers, so forward declarations are enough in this header. FindNamed,
// however, applies dynamic_cast to each entry's type, and Entries converts each typed pointer to
// QObject *. Both need the complete class where DVMainControls.cpp expands the table. An entry of
// a type not yet used therefore needs its full definition visible in that file as well as a
// declaration here.
class QAbstractButton;
// Actions and menus are QObjects rather than widgets. The name index is built with
// findChildren<QObject *>, so they are found by the same search as the widgets, as long as they
// are descendants of the root. An action created without a parent, or owned outside the window,
// leaves its entry empty, and Problems reports it as "no QAction of this name".
class QAction;
class QChartView;
class QComboBox;
// The type in a list line is the least the code accepts: FindNamed takes the first object of that
// name whose dynamic type derives from it. Panels listed as QFrame therefore accept any QFrame
// subclass. An object with the right name but a type outside that class is passed over. For
// example, if ButtonPanel were a plain QWidget, the entry would stay empty and Problems would
// report "ButtonPanel: no QFrame of this name".
class QFrame;
// Objects with an empty objectName are left out of the index, so they can never fill an entry. A
// label created without setObjectName("Label1000") does not fill Label1000, even if it is the only
// QLabel on its page.
class QLabel;
class QLineEdit;
class QListWidget;
// For Resolve, a menu such as PopUpEtikett only has to lie below the root and carry its name.
// Whether it sits in the menu bar or is used only as a popup plays no part in finding it.
class QMenu;
// Resolve and Problems take the root as a plain QObject and search only its descendants, through a
// recursive findChildren that never includes the root itself. The object passed in can therefore
// never fill an entry. A null root gives an empty index: Resolve then empties every entry, and
// Problems reports each one as having no object of its name.
class QObject;
class QPlainTextEdit;
class QRadioButton;
class QSplitter;
class QTableWidget;
// Resolve and Problems judge duplicates differently. FindNamed takes the first object of the
// listed type in findChildren order, while Problems counts every object of the name, whatever its
// type. If a QLabel and a QToolButton were both named bd_neu, Resolve would fill bd_neu with the
// button. Problems would still report "bd_neu: 2 objects of this name", so the table counts as
// faulty even though the entry is filled.
class QToolButton;
class QTreeWidget;
// ControlsOf takes a QWidget and uses qobject_cast to ask whether it is a TMainForm. If it is,
// that window's own table is returned by value; any other form gets a table freshly resolved from
// it. That fresh table is never passed through Problems, so controls the form lacks simply stay
// null, and code reading such a table meets null entries there. A null form takes the second path
// and yields a table with every entry empty.
class QWidget;
class TLabelImage;
class TPageControl;
namespace dv::dbui
{
// These declarations must sit in dv::dbui so that the fully qualified types in the list name the
// same classes the .cpp includes from platform/dbui. Because the list spells the namespace out,
// the Type strings keep it too. A missing flag image, for example, is reported as "DBIFlagge: no
// dv::dbui::DBImage of this name".
class DBComboBox;
class DBEdit;
class DBGrid;
class DBImage;
class DBLookupComboBox;
class DBMemo;
class DBPanelList;
class DBRadioGroup;
class DBText;
} // namespace dv::dbui

// X(type, component name) for every entry, by area of the window.
#define DV_MAIN_MENUS(X)                                                                           \
    X(QMenu, M_Datei)                                                                              \
    X(QMenu, M_Bearbeiten)                                                                         \
    X(QMenu, M_Datensatz)                                                                          \
    X(QMenu, M_Ansicht)                                                                            \
    X(QMenu, M_Sortieren)                                                                          \
    X(QMenu, M_Statistik)                                                                          \
    X(QMenu, m_ansicht_btn)                                                                        \
    X(QMenu, m_Bearb_Etikett)                                                                      \
    X(QMenu, PopUpEtikett)                                                                         \
    X(QMenu, PopUpWeinTyp)                                                                         \
    X(QMenu, PopUpWaehrung)                                                                        \
    X(QMenu, PopUpWebSearch)                                                                       \
    X(QAction, m_Datei_Datensicherung)                                                             \
    X(QAction, m_Datei_Reorganisieren)                                                             \
    X(QAction, m_Datei_Indexdateien)                                                               \
    X(QAction, m_Datei_Referenzen)                                                                 \
    X(QAction, m_Datei_Importieren)                                                                \
    X(QAction, m_Datei_Export_Item)                                                                \
    X(QAction, m_ExcelEx95)                                                                        \
    X(QAction, m_ExcelEx97)                                                                        \
    X(QAction, m_PalmEx)                                                                           \
    X(QAction, m_Datei_Druckassistent)                                                             \
    X(QAction, m_Datei_Einstellungen)                                                              \
    X(QAction, m_Bearb_Zugangbuchen)                                                               \
    X(QAction, m_Bearb_Abgangbuchen)                                                               \
    X(QAction, m_Bearb_Duplizieren)                                                                \
    X(QAction, m_Bearb_Trinktemp)                                                                  \
    X(QAction, m_Bearb_CuvoraTagInfo)                                                              \
    X(QAction, m_Bearbeiten_m_DLG)                                                                 \
    X(QAction, m_Bearbeiten_m_20Punkte)                                                            \
    X(QAction, m_Data_neu)                                                                         \
    X(QAction, m_Data_suchen)                                                                      \
    X(QAction, m_Data_erster)                                                                      \
    X(QAction, m_Data_zurueck)                                                                     \
    X(QAction, m_Data_vor)                                                                         \
    X(QAction, m_Data_letzter)                                                                     \
    X(QAction, m_Data_loeschen)                                                                    \
    X(QAction, m_Data_speichern)                                                                   \
    X(QAction, m_Data_Websuche)                                                                    \
    X(QAction, m_Ans_NameSchutz)                                                                   \
    X(QAction, m_Ans_Jahrzahlen)                                                                   \
    X(QAction, m_Ans_Getrunken)                                                                    \
    X(QAction, m_Ans_Etikettpassen)                                                                \
    X(QAction, m_Ans_WebSuche)                                                                     \
    X(QAction, m_Fenstermax)                                                                       \
    X(QAction, m_KarteiAnsicht)                                                                    \
    X(QAction, m_sort_Auf)                                                                         \
    X(QAction, m_sort_Ab)                                                                          \
    X(QAction, m_Fkt_QuickBook)                                                                    \
    X(QAction, m_Fkt_Cuvora)                                                                       \
    X(QAction, m_Fkt_LGL)                                                                          \
    X(QAction, m_Fkt_Rebsorten)                                                                    \
    X(QAction, m_Fkt_Tamskell95)                                                                   \
    X(QAction, m_Fkt_Weinzitate)                                                                   \
    X(QAction, m_Fkt_Weinkunde)                                                                    \
    X(QAction, m_Fkt_EssenTrinken)                                                                 \
    X(QAction, m_Fkt_Vorschlagen)                                                                  \
    X(QAction, m_Fkt_UpdateAssi)                                                                   \
    X(QAction, m_Stat_Lagerwert)                                                                   \
    X(QAction, m_Stat_Weinflasch)                                                                  \
    X(QAction, m_Stat_Weintyp)                                                                     \
    X(QAction, m_Stat_Trinkreife)                                                                  \
    X(QAction, m_Stat_Verbrauch)                                                                   \
    X(QAction, m_Hilfe_Index)                                                                      \
    X(QAction, m_Hilfe_TipsTricks)                                                                 \
    X(QAction, m_Hilfe_WhatsNew)                                                                   \
    X(QAction, m_Hilfe_m_Homepage)                                                                 \
    X(QAction, m_Hilfe_m_Support)                                                                  \
    X(QAction, m_Hilfe_m_FAQ)                                                                      \
    X(QAction, m_Hilfe_m_Handbuch)                                                                 \
    X(QAction, m_Hilfe_Info)                                                                       \
    X(QAction, puEtikett_einfuegen)                                                                \
    X(QAction, puEtikett_kopieren)                                                                 \
    X(QAction, puEtikett_loeschen)                                                                 \
    X(QAction, puEtikett_einpassen)                                                                \
    X(QAction, puEtikett_import)                                                                   \
    X(QAction, puEtikett_export)

// The toolbar, the web-search bar, the tree beside the pages, the heading and the status bar.
#define DV_MAIN_FRAME(X)                                                                           \
    X(QFrame, ButtonPanel)                                                                         \
    X(QToolButton, bd_hilfe)                                                                       \
    X(QToolButton, bd_neu)                                                                         \
    X(QToolButton, bd_suchen)                                                                      \
    X(QToolButton, bd_erster)                                                                      \
    X(QToolButton, bd_zurueck)                                                                     \
    X(QToolButton, bd_vorwaerts)                                                                   \
    X(QToolButton, bd_letzter)                                                                     \
    X(QToolButton, bd_loeschen)                                                                    \
    X(QToolButton, bd_drucken)                                                                     \
    X(QToolButton, bd_speichern)                                                                   \
    X(QToolButton, bd_lexikon)                                                                     \
    X(QToolButton, bd_Update)                                                                      \
    X(QLabel, TickerPanel)                                                                         \
    X(QFrame, PanelWebSearch)                                                                      \
    X(QToolButton, LMDSpeedButton1)                                                                \
    X(QWidget, cbWebSearch)                                                                        \
    X(QToolButton, SBWebSearch)                                                                    \
    X(QSplitter, MainSplitter)                                                                     \
    X(QFrame, Panel3)                                                                              \
    X(QFrame, DorvanePanel)                                                                        \
    X(QLabel, DVImage)                                                                             \
    X(QComboBox, CBAnsicht)                                                                        \
    X(QTreeWidget, TreeViewWeine)                                                                  \
    X(QFrame, Panel6)                                                                              \
    X(QLabel, Label1000)                                                                           \
    X(dv::dbui::DBText, DBLabel1000)                                                               \
    X(dv::dbui::DBImage, DBIFlagge)                                                                \
    X(TPageControl, PageControl)                                                                   \
    X(QLabel, imCuvora)

// The record pages and the information sheets, each page with its controls.
#define DV_MAIN_PAGES(X)                                                                           \
    X(QWidget, TSStamm)                                                                            \
    X(QLineEdit, DBName)                                                                           \
    X(QFrame, shDBName)                                                                            \
    X(QToolButton, SBWeinTyp)                                                                      \
    X(dv::dbui::DBComboBox, DBJahrgang)                                                            \
    X(dv::dbui::DBLookupComboBox, DBLCLand)                                                        \
    X(dv::dbui::DBLookupComboBox, DBLCGebiet)                                                      \
    X(dv::dbui::DBComboBox, DBCBLage)                                                              \
    X(dv::dbui::DBLookupComboBox, DBLCQualitaet)                                                   \
    X(dv::dbui::DBComboBox, DBCBPraedikat)                                                         \
    X(dv::dbui::DBLookupComboBox, DBLCBRebsorte)                                                   \
    X(QToolButton, Rebsorte_SBtn)                                                                  \
    X(dv::dbui::DBComboBox, DBCBRebsorten)                                                         \
    X(dv::dbui::DBLookupComboBox, DBLCErzeuger)                                                    \
    X(QToolButton, Erzeuger_SBtn)                                                                  \
    X(dv::dbui::DBLookupComboBox, DBLCArt)                                                         \
    X(QToolButton, Weinarten_SBtn)                                                                 \
    X(dv::dbui::DBMemo, DBMemo5)                                                                   \
    X(TLabelImage, IEtikett)                                                                       \
    X(QLabel, IEtikettx)                                                                           \
    X(QLabel, ILeerRebe)                                                                           \
    X(QToolButton, Etiketten_Btn)                                                                  \
    X(QLabel, LEtikett)                                                                            \
    X(QToolButton, Tamskell_Btn)                                                                   \
    X(QLabel, LTamskLex)                                                                           \
    X(QToolButton, Zitate_Btn)                                                                     \
    X(QAbstractButton, Cuvora_Btn)                                                                 \
    X(QWidget, TSLager)                                                                            \
    X(QToolButton, SPBestandUP)                                                                    \
    X(QToolButton, SPBestandDOWN)                                                                  \
    X(dv::dbui::DBComboBox, DBCBLagerplatz)                                                        \
    X(dv::dbui::DBLookupComboBox, DBLHaendler)                                                     \
    X(QToolButton, Haendler_Btn)                                                                   \
    X(dv::dbui::DBEdit, DBPreis_Kauf)                                                              \
    X(QToolButton, Preis_KaufBtn)                                                                  \
    X(QToolButton, Preis_WertBtn)                                                                  \
    X(QToolButton, UpDBestand_Min_Up)                                                              \
    X(QToolButton, UpDBestand_Min_Down)                                                            \
    X(dv::dbui::DBComboBox, DBTrinkVon)                                                            \
    X(dv::dbui::DBComboBox, DBTrinkBis)                                                            \
    X(dv::dbui::DBComboBox, DBTrinkIdeal)                                                          \
    X(QToolButton, UpDDekant_Up)                                                                   \
    X(QToolButton, UpDDekant_Down)                                                                 \
    X(dv::dbui::DBComboBox, DBFlasche)                                                             \
    X(QToolButton, TempBtn)                                                                        \
    X(QWidget, TSBewertung)                                                                        \
    X(QToolButton, PunkteDLG_Btn)                                                                  \
    X(QToolButton, Punkte20_Btn)                                                                   \
    X(QLabel, lbPunkte_U1)                                                                         \
    X(QLabel, lbPunkte_U2)                                                                         \
    X(QLabel, lbPunkte_U3)                                                                         \
    X(dv::dbui::DBComboBox, DBPunkte_U1)                                                           \
    X(dv::dbui::DBComboBox, DBPunkte_U2)                                                           \
    X(dv::dbui::DBComboBox, DBPunkte_U3)                                                           \
    X(QLabel, LMostwaage)                                                                          \
    X(dv::dbui::DBComboBox, DBCBGeschmack)                                                         \
    X(dv::dbui::DBMemo, DBMemo3)                                                                   \
    X(QWidget, TSNotizen)                                                                          \
    X(QPlainTextEdit, DBMemo1)                                                                     \
    X(QToolButton, URLButton)                                                                      \
    X(QWidget, TSKeller)                                                                           \
    X(dv::dbui::DBPanelList, DBGKellerbuch)                                                        \
    X(QWidget, PAbdeck)                                                                            \
    X(QLabel, IEinIcon)                                                                            \
    X(QLabel, IAusIcon)                                                                            \
    X(QLabel, LKEintraege)                                                                         \
    X(QToolButton, SBEinlagern)                                                                    \
    X(QToolButton, SBEntnehmen)                                                                    \
    X(QToolButton, SBBearbeiten)                                                                   \
    X(QToolButton, SBLoeschen)                                                                     \
    X(QWidget, TSSpeise)                                                                           \
    X(dv::dbui::DBComboBox, DBCBoxMenue)                                                           \
    X(dv::dbui::DBRadioGroup, DBSpeisenMenu)                                                       \
    X(QLabel, ISpeisen)                                                                            \
    X(dv::dbui::DBMemo, DBMemo2)                                                                   \
    X(QWidget, TSDetails)                                                                          \
    X(QLabel, lbInfos)                                                                             \
    X(dv::dbui::DBText, DBTextDetail)                                                              \
    X(dv::dbui::DBMemo, DBMemoDetail)                                                              \
    X(dv::dbui::DBGrid, DBGW_Detail)                                                               \
    X(QWidget, TSAdress)                                                                           \
    X(dv::dbui::DBEdit, DBZ_Name2)                                                                 \
    X(dv::dbui::DBEdit, DBZ_Name1)                                                                 \
    X(dv::dbui::DBEdit, DBZ_KPerson)                                                               \
    X(dv::dbui::DBEdit, DBZ_Strasse)                                                               \
    X(dv::dbui::DBEdit, DBZ_Land)                                                                  \
    X(dv::dbui::DBEdit, DBZ_PLZ)                                                                   \
    X(dv::dbui::DBEdit, DBZ_Ort)                                                                   \
    X(QToolButton, SBAdress2Clip)                                                                  \
    X(QWidget, TSRegeln)                                                                           \
    X(QLabel, Label28)                                                                             \
    X(QListWidget, lbSpeisenKapitel)                                                               \
    X(QWidget, TSFlaggen)                                                                          \
    X(dv::dbui::DBImage, IFlagge)                                                                  \
    X(dv::dbui::DBGrid, DBGW_Land)                                                                 \
    X(QWidget, TSKatalog)                                                                          \
    X(QWidget, TSLand)                                                                             \
    X(dv::dbui::DBMemo, DBL_Memo)                                                                  \
    X(dv::dbui::DBImage, DBL_GLand)                                                                \
    X(QWidget, TSJahrgang)                                                                         \
    X(QComboBox, cbJahrFilter)                                                                     \
    X(dv::dbui::DBGrid, DBGridJahre)                                                               \
    X(dv::dbui::DBMemo, DBMemo4)                                                                   \
    X(QLabel, Label1)                                                                              \
    X(QLabel, Label2)                                                                              \
    X(QPlainTextEdit, Memo9)                                                                       \
    X(QPlainTextEdit, Memo13)                                                                      \
    X(QPlainTextEdit, Memo10)                                                                      \
    X(QFrame, Shape3)                                                                              \
    X(QFrame, Shape4)                                                                              \
    X(QFrame, Shape5)                                                                              \
    X(QFrame, Shape6)                                                                              \
    X(QFrame, Shape7)                                                                              \
    X(QWidget, TSFlaschen)                                                                         \
    X(QWidget, TSLeer)                                                                             \
    X(QWidget, TSStatistik)                                                                        \
    X(QLabel, LStatistik)                                                                          \
    X(QChartView, Chart1)                                                                          \
    X(QRadioButton, RBAnzahl)                                                                      \
    X(QRadioButton, RBProzent)                                                                     \
    X(QToolButton, SBZKopie)                                                                       \
    X(QFrame, PLegende)                                                                            \
    X(QLabel, Label12)                                                                             \
    X(QLabel, Label13)                                                                             \
    X(QWidget, TSStatistik2)                                                                       \
    X(QTableWidget, sgStatistik1)                                                                  \
    X(QTableWidget, sgStatistik2)                                                                  \
    X(QWidget, TSVerbrauch)                                                                        \
    X(QLabel, lbStatistikVerbrauch)                                                                \
    X(QPlainTextEdit, MemoMonat)                                                                   \
    X(QPlainTextEdit, MemoJahr)                                                                    \
    X(QPlainTextEdit, MemoGesamt)                                                                  \
    X(QPlainTextEdit, MemoKeller)                                                                  \
    X(QToolButton, SBCopy2Clip)

// The full table is the three area lists in this order: menus and actions first, then the frame,
// then the pages. That order fixes the order of the members, of Entries and of the lines Problems
// returns. Each name becomes a member, so a name listed twice is a redeclaration and fails to
// compile, even across areas or with different types. The duplicates Problems reports are a
// separate matter, counted among the objects below the root being checked.
#define DV_MAIN_CONTROLS(X) DV_MAIN_MENUS(X) DV_MAIN_FRAME(X) DV_MAIN_PAGES(X)

// One entry of the table: its component name, its type and what fills it.
struct TControlEntry {
    // The member's identifier as a string literal made by #name in Entries, so it always equals
    // both the member and the objectName Resolve looked up. String literals have static storage,
    // so an entry's Name and Type stay valid after the table itself is gone. Problems reads Name
    // with QString::fromLatin1, which reproduces these ASCII identifiers exactly.
    const char *Name;
    // The type exactly as written in the list, namespace included, not the dynamic type of
    // whatever fills the entry. A QLineEdit subclass filling DBName still shows as "QLineEdit"
    // here. Problems uses this text only in its message for an empty entry, for example
    // "DBLabel1000: no dv::dbui::DBText of this name".
    const char *Type;
    // The member's pointer converted to QObject *, or null when the entry is empty. Problems
    // checks a filled entry in three steps. First, its objectName must still equal Name: an object
    // renamed to "x" after Resolve gives DBName: holds "x". Second, it must be among the named
    // objects below the root being checked: a table resolved from one window and checked against
    // another gives "not part of the window". Third, no other object there may carry its name.
    QObject *Object;
};

// A plain aggregate of raw pointers, one member per list line, named and typed as listed. It is
// copied by value, as ControlsOf returns it, and a copy points at the same objects. Nothing here
// deletes or watches those objects. They belong to the window Resolve searched, so a table kept
// after that window is destroyed holds dangling pointers rather than nulls.
struct TMainControls {
// Each member starts null, so a default-constructed table is all empty. Resolve assigns every
// member, found or not, so calling it again on another root clears the entries that root lacks
// instead of keeping the earlier objects.
#define DV_CONTROL_MEMBER(Type, name) Type *name = nullptr;
    // The members, Resolve's lookups and Entries are all generated from the same list lines, in
    // list order, which keeps them in step. An entry added to an area list gets its member, its
    // lookup by name and its check with no other change, provided its type is declared above and
    // complete in DVMainControls.cpp.
    DV_MAIN_CONTROLS(DV_CONTROL_MEMBER)
#undef DV_CONTROL_MEMBER

    // Fills every entry with the object of its name and type below root (none: empty).
    void Resolve(const QObject *root);
    // Every entry in the order of the table.
    QList<TControlEntry> Entries() const;
    // What is wrong with the table over root, one line per entry: empty, holding an object of
    // another name or from outside root, or its name carried by more than one object there.
    QStringList Problems(const QObject *root) const;
};

// The table of a window: the main window's own (complete and checked), or one filled from a
// stand-in window by the same names.
TMainControls ControlsOf(QWidget *form);
