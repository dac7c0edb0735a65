// The dialog's creation: its controls, page by page, the captions in the language in use and
// the tree of pages.
#include "setup/DVSetupMain.h"

#include "core/CompanionLibs.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/Mnemonic.h"
#include "core/SetupPara.h"
#include "platform/dbui/ReadOnlyLook.h"
#include "platform/registry/RegTypes.h"
#include "platform/shell/Services.h"
#include "setup/MyGradBack.h"
#include "ui/Captions.h"
#include "ui/MakeWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dv::setup
{

namespace
{

// The pages in tree order: the node's text, the page's heading, the page's name; a root node
// has the following nodes up to the next root as its children.
struct NodeRow {
    // The id under which the language file holds the node's text; `node` is the German fallback
    // passed to Text.
    int nodeId;
    const char *node;
    // The id of the page heading; `title` is its German fallback, stored with the page in m_nodes.
    int titleId;
    const char *title;
    // The object name of the page widget inside MainPanel that the node opens; TranslateCaptions
    // finds the page by this name.
    const char *page;
    // A root row adds a top-level item. Any other row goes under the latest root, so the first row
    // must be a root.
    bool root;
};

// The index of a row here is the index each tree item stores into m_nodes. Pages are looked up by
// name, so their position in the stack does not matter for the lookup.
constexpr NodeRow kNodes[] = {
    {41900, "Allgemein", 41901, "Allgemeine Darstellungsoptionen", "TSAllgemein", true},
    {41902, "Anzeige", 41903, "Einstellungen für Anzeigeoptionen", "TSAnzeige", false},
    {41904, "Bestätigungen", 41905, "Einstellungen für Bestätigungsabfragen", "TSBestaetigungen",
     false},
    {41906, "Sprache", 41907, "Spracheinstellungen", "TSSprache", false},
    {41908, "Zitate", 41909, "Einstellungen für Zitate", "TSZitate", false},
    {41930, "Erweitert", 41931, "Erweiterte Einstellmöglichkeiten", "TSErweitert", true},
    {41940, "Bewertungen", 41941, "Anzeigetexte für die Bewertung bearbeiten", "TSBewertungen",
     false},
    {41932, "Datenbank", 41933, "Einstellungen für Datenbankpflege", "TSDatenbank", false},
    {41942, "Farben", 41943, "Farben für Sonderfunktionen", "TSFarben", false},
    {41938, "Update-Assistent", 41939, "Proxy-Einstellungen bearbeiten", "TSUpdate", false},
    {41934, "Verzeichnisse", 41935, "Verzeichnispfade festlegen", "TSVerzeichnisse", false},
    {41936, "Währung", 41937, "Währungsformate bearbeiten", "TSWaehrung", false},
    {41944, "Web-Suche", 41945, "Suchmaschinen Parameter bearbeiten", "TSWebSuche", false},
    {41946, "Spezielles", 41947, "Sonderfunktionen bearbeiten", "TSSpezielles", false},
};

enum class Kind {
    Caption, // the control's caption (core/Mnemonic.h)
    Starred, // the caption followed by " *" (options for fast computers)
    Hint,    // the control's hint; without a German text only a language file gives one
};

struct CaptionRow {
    int id;
    // The object name of a control, or of the dialog itself. A row whose target cannot be found is
    // skipped.
    const char *target;
    const char *text; // nullptr: a hint given by its id alone
    // Defaults to Caption, so most rows give only three fields.
    Kind kind = Kind::Caption;
};

using K = Kind;

// Several rows may share a target, one setting its caption and another its hint. Rows are applied
// in order, so if two rows of the same kind share a target, the later one wins.
constexpr CaptionRow kCaptions[] = {
    {10009, "Setup_Dlg", "Einstellungen"},
    // General.
    {41200, "LKurzhinweise",
     "Wenn Sie den Mauszeiger über ein Steuerelement bewegen, wird an "
     "dieser Position ein Kurzhinweis bzw. Hilfetext angezeigt."},
    {41201, "KurzhinweiseCBox", "Kurzhinweise anzeigen"},
    {41202, "KurzhinweiseCBox", "Zeigt diese Art von Kurzhinweisen an...", K::Hint},
    {41203, "LDoppelLager",
     "Die Pulldownliste \"Lagerplatz\" zeigt Ihnen alle erfassten Lagerorte an. Möchten Sie "
     "keine \"doppelte Lagerorte\" angezeigt bekommen, deaktivieren Sie diese Funktion."},
    {41204, "CBDoppelLager", "\"Doppelte\" Lagerplätze anzeigen"},
    {41205, "CBDoppelLager", "\"Doppelte\" Lagerplätze in der Auswahl anzeigen...", K::Hint},
    // Display.
    {41210, "LMostWaage", "Wählen Sie bitte Ihre Maßeinheit für die Angabe des Mostgewichts:"},
    {41215, "LMinBestand",
     "Möchten Sie angezeigt bekommen, wenn der Bestand den von Ihnen "
     "festgelegten Mindestbestand unterschreitet?"},
    {41216, "MinBestandCBox", "Mindestbestand anzeigen"},
    {41217, "MinBestandCBox", nullptr, K::Hint},
    {41218, "LJahrgangszahl",
     "Bestimmen Sie hier die Anzahl der Jahrgangszahlen für die "
     "Felder: Jahrgang, Trinkreife (von, bis, ideal)."},
    {41219, "SPJahrgangszahl", nullptr, K::Hint},
    // Confirmations.
    {41220, "LBestaetigungen",
     "Auf dieser Seite bestimmen Sie, bei welchen Funktionen eine Bestätigung abgefragt werden "
     "soll. Mehr Bestätigungen bedeutet mehr Sicherheit, bremsen jedoch auch Ihren "
     "Arbeitsablauf."},
    {41221, "CBAendern", "Datensatz ändern?"},
    {41222, "CBAendern", nullptr, K::Hint},
    {41223, "CBLoeschen", "Datensatz löschen?"},
    {41224, "CBLoeschen", nullptr, K::Hint},
    {41225, "CBUebernehmen", "Abfrage: \"Etiketten nach Import löschen?\""},
    {41226, "CBUebernehmen", nullptr, K::Hint},
    {41227, "CBEnde", "Programm beenden?"},
    {41228, "CBEnde", nullptr, K::Hint},
    // Language.
    {41247, "lbSprache",
     "Mit dieser Option bestimmen Sie, in welcher Sprache die Menüs, "
     "Knöpfe, Dialoge und (Fehler-) Meldungen erscheinen sollen."},
    {41248, "lbTempSign", "Wählen Sie die Einheit für die Anzeige der Trinktemperatur."},
    // Quotations.
    {41230, "LZitate",
     "Hier stellen Sie ein, ob Ihnen bei Programmstart ein Zitat angezeigt "
     "werden soll."},
    {41231, "CBZitate", "Bei Programmmstart anzeigen"},
    {41232, "CBZitate", nullptr, K::Hint},
    // Styles.
    {41241, "lbStyles",
     "In dieser Ansicht können Sie die Optionen für den neuen "
     "Darstellungsstil (Menü, Buttons etc.) wählen."},
    {41242, "cbNewStyle1", "Neue Anzeigeoptionen verwenden"},
    {41243, "cbNewStyle2", "\"verlaufender\" Menühintergrund", K::Starred},
    {41244, "cbNewStyle3", "userspezifische Button Skins verwenden"},
    {41245, "cbNewStyle4", "Buttonleiste im XP-Style", K::Starred},
    {41246, "lbPerformance", "* nur für \"schnelle\" Rechner empfohlen!"},
    // Ratings.
    {41300, "LBewertung",
     "Mit dieser Option legen Sie die Namen der Fremdbewertungen 1-3 auf "
     "der Karteikarte \"Bewertung\" fest:"},
    {41301, "lbPunkte_U1", "Bewertung 1"},
    {41302, "EditPunkte_U1", nullptr, K::Hint},
    {41303, "lbPunkte_U2", "Bewertung 2"},
    {41304, "EditPunkte_U2", nullptr, K::Hint},
    {41305, "lbPunkte_U3", "Bewertung 3"},
    {41306, "EditPunkte_U3", nullptr, K::Hint},
    // Database.
    {41250, "LDBPflege1",
     "Hier aktiveren Sie die Datenbankpflege. Sie haben dann die "
     "Möglichkeit im Hauptmenu die Menüpunkte \"Reorganisieren\" und "
     "\"Indexdateien\" auszuwählen:"},
    {41251, "CBDBPflege", "Datenbankpflege"},
    {41252, "CBDBPflege", nullptr, K::Hint},
    {41253, "LDBPflege2",
     "Reorganisieren: Haben Sie umfangreich Weine aus Ihrem Weinbestand "
     "gelöscht, so sollten Sie Ihre Datenbank anschließend reorganisieren. "
     "D.h. Ihre Datenbank gibt dabei belegten Festplattenplatz wieder frei."},
    {41254, "LDBPflege3",
     "Indexdateien: Sind die Indextabellen Ihrer Datenbank beschädigt "
     "worden (abgebrochenen Datenbankoperationen etc.) können Sie diese "
     "wieder rekonstruieren."},
    // Colours.
    {41255, "lbFarben",
     "Mit dieser Option bestimmen Sie, in welchen Farben die Weinnamen in "
     "der Ergebnisliste und im Kopf angezeigt werden sollen."},
    {41256, "LFarbe1", "Standardtext"},
    {41257, "LFarbe2", "Mindestbestand unterschritten"},
    {41258, "LFarbe3", "Subskription"},
    {41259, "LFarbe4", "ausgetrunken!"},
    // Proxy.
    {41290, "LUpdate",
     "In dieser Ansicht können Sie die Firewall (Übergangsserver vom "
     "Firmennetz ins Internet) ggf. konfigurieren, wenn Sie nicht das "
     "DFÜ-Netzwerk für den Zugang zum Internet verwenden."},
    {41291, "CBProxyEnabled", "Firewall-Server verwenden"},
    {41292, "LIPAdresse", "IP-Adresse / Port"},
    {41293, "EditProxyAddr", nullptr, K::Hint},
    {41295, "EditProxyPort", nullptr, K::Hint},
    {41294, "LPort", "User / Passwort"},
    // Folders.
    {41260, "LVEdit1", "Datenbank-Verzeichnis"},
    {41261, "VEdit1", "Wählen Sie das Datenbank-Verzeichnis aus", K::Hint},
    {41263, "LVEdit2", "Importverzeichnis"},
    {41264, "VEdit2", "Wählen Sie das Importverzeichnis aus", K::Hint},
    {41266, "LVEdit3", "Etikettenverzeichnis"},
    {41267, "VEdit3", "Wählen Sie das Etikettenverzeichnis aus", K::Hint},
    {41269, "LVEdit4", "Datensicherungsverzeichnis"},
    {41270, "VEdit4", "Wählen Sie das Datensicherungsverzeichnis aus", K::Hint},
    {41272, "LVEdit5", "Exportverzeichnis"},
    {41273, "VEdit5", "Wählen Sie das Exportverzeichnis aus", K::Hint},
    // Currency.
    {41280, "LWaehrung",
     "Hier können Sie die aktuelle Währung festlegen und die zugehörigen "
     "Umrechnungskurse bearbeiten..."},
    {41281, "ComBWaehrung", nullptr, K::Hint},
    {41282, "WaehrungSaveBtn", "übernehmen"},
    // Web search.
    {41310, "lbWebSearch",
     "Für die Suche im Internet sind für jede Suchmaschine unterschiedliche "
     "Parameter notwendig. Zusätzlich zum Namen können Sie auch eine "
     "Schrift und Farbe wählen."},
    // Special.
    {41320, "lbSpecials",
     "Diese Einstellungen erlauben die Verwendung einiger automatischer "
     "Arbeitsabläufe im Hintergrund. Bitte lesen Sie hierzu auch die "
     "Online-Hilfe."},
    {41321, "MouseWheelCBox", "MS Mouse-Wheel Unterstützung (System)"},
    {41322, "AusgetrunkenCBox", "Bestand 0 autom. auf \"ausgetrunken!\" setzen (Kellerbuch)"},
    {41323, "CuvoraCBox", "Zuweisung von Flaschen Anhängern (Cuvorá Tag Assistent)"},
    // Frame.
    {41961, "lbNeustart", "Programm Neustart erforderlich!"},
    {40010, "OKBtn", "OK"},
    {12001, "HilfeBtn", "Hilfe"},
    {40011, "CancelBtn", "Abbrechen"},
};

// Offered in each of the three rating boxes. Its 13 entries match setMaxVisibleItems(13), so the
// whole list shows without scrolling.
constexpr const char *kRatingSuggestions[] = {
    "Alles über Wein", "Decanter",   "Falstaff",       "Gambero Rosso", "Gault Millau",
    "Guide Hachette",  "Valtesch",   "Merum",          "Morlani",       "Vinum",
    "Weinwelt",        "WeinWisser", "Wine Spectator",
};

// A page: a column of explaining texts and controls.
class PageBuilder
{
public:
    // The page becomes a named child of the stack and is appended to it, so pages are stacked in
    // the order their builders are made.
    PageBuilder(QStackedWidget *stack, const QString &name) : page(dv::Make<QWidget>(stack, name))
    {
        box = new QVBoxLayout(page);
        box->setContentsMargins(12, 10, 12, 10);
        box->setSpacing(8);
        stack->addWidget(page);
    }
    // Plain text makes a translated text with markup-like characters show literally. Word wrap
    // lets long explanations fill the page width.
    QLabel *note(const QString &name)
    {
        auto *label = dv::Make<QLabel>(page, name);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        box->addWidget(label);
        return label;
    }
    QCheckBox *check(const QString &name)
    {
        auto *c = dv::Make<QCheckBox>(page, name);
        box->addWidget(c);
        return c;
    }
    // For controls that have no helper of their own. The object name lets TranslateCaptions find
    // the widget later.
    template <typename W> W *add(const QString &name)
    {
        auto *widget = dv::Make<W>(page, name);
        box->addWidget(widget);
        return widget;
    }
    void gap() { box->addSpacing(6); }
    // Call this after the last control: the stretch takes any extra height, so the controls stay
    // at the top of the page.
    void end() { box->addStretch(1); }

    QWidget *page;
    QVBoxLayout *box;
};

// A text given here stays only when no kCaptions row names the label; otherwise TranslateCaptions
// replaces it.
QLabel *namedLabel(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *label = dv::Make<QLabel>(parent, name);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A sunken, fixed-size frame that paints its background from its palette, so a colour put into its
// palette shows as a swatch.
QFrame *colorPanel(QWidget *parent, const QString &name)
{
    auto *panel = dv::Make<QFrame>(parent, name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFixedSize(48, 20);
    panel->setAutoFillBackground(true);
    return panel;
}

QToolButton *pickButton(QWidget *parent, const QString &name)
{
    auto *button = dv::Make<QToolButton>(parent, name);
    button->setText(QStringLiteral("..."));
    return button;
}

} // namespace

// --- Creation --------------------------------------------------------------------------------

TSetup_Dlg::TSetup_Dlg(TSetupPara &setup, const QString &programFolder, QWidget *parent)
    : QDialog(parent), m_setup(setup), m_programFolder(dv::companion::ProgramFolder(programFolder))
{
    // Matches the kCaptions row for "Setup_Dlg"; TranslateCaptions compares this name with
    // objectName() to caption the dialog itself.
    setObjectName(QStringLiteral("Setup_Dlg"));
    // A fixed frame with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // The order matters. The controls must exist before events are connected to them, and
    // FormCreate then fills and translates them.
    CreateControls();
    ConnectEvents();
    FormCreate();
}

TSetup_Dlg::~TSetup_Dlg()
{
    // The application-wide filter installed in CreateControls is removed first, so no further
    // event reaches a dialog that is being destroyed.
    qApp->removeEventFilter(this);
    // The controls go after the dialog's own members: nothing they signal on the way may
    // reach the dialog any more.
    for (QObject *control : findChildren<QObject *>())
        control->disconnect(this);
}

QString TSetup_Dlg::Text(int id, const char *german) const
{
    // Needs m_language, which FormCreate creates. The German text is the fallback passed to
    // Translate.
    return m_language->Translate(id, QString::fromUtf8(german));
}

// A hint that has no German text of its own. The language rule would show such a hint as its
// bare id ("41217"), which tells a user nothing: it shows the language file's text, the id
// only in a translator's test mode, and otherwise no hint at all.
QString TSetup_Dlg::HintText(int id) const
{
    // A marker text. When Translate returns the marker itself, the language has no text for the
    // id, and the hint stays empty.
    static const QString none = QStringLiteral("\x01");
    const QString text = m_language->Translate(id, none);
    return text == none ? QString() : text;
}

void TSetup_Dlg::CreateControls()
{
    // Outer column: the tree and the page area side by side, stretched, above the row of buttons.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    auto *body = new QHBoxLayout;
    body->setSpacing(6);
    outer->addLayout(body, 1);

    TreeView1 = dv::Make<QTreeWidget>(this, QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    // With no edit triggers the node texts cannot be renamed in place. The width is fixed, so all
    // extra width goes to the pages.
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setFixedWidth(170);
    body->addWidget(TreeView1);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    body->addLayout(right, 1);
    auto *panel0 = dv::Make<QFrame>(this, QStringLiteral("Panel0"));
    panel0->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel0->setFixedHeight(34);
    auto *panel0Box = new QVBoxLayout(panel0);
    panel0Box->setContentsMargins(1, 1, 1, 1);
    GradBack1 = new TGradBack(panel0);
    GradBack1->SetStartColor(128);
    panel0Box->addWidget(GradBack1);
    right->addWidget(panel0);

    // Every PageBuilder appends one page here. The tree's nodes reach these pages through the
    // widgets stored in m_nodes.
    MainPanel = dv::Make<QStackedWidget>(this, QStringLiteral("MainPanel"));
    MainPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    right->addWidget(MainPanel, 1);
    CreateGeneralPages();
    CreateAdvancedPages();

    auto *buttons = new QHBoxLayout;
    imNeustart = dv::Make<QLabel>(this, QStringLiteral("imNeustart"));
    // A 20 by 20 warning icon beside the bold restart label. ShowRestartHint is called with false
    // once the button row is built.
    imNeustart->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    lbNeustart = namedLabel(this, "lbNeustart");
    QFont bold = lbNeustart->font();
    bold.setBold(true);
    lbNeustart->setFont(bold);
    buttons->addWidget(imNeustart);
    buttons->addWidget(lbNeustart);
    buttons->addStretch(1);
    // Auto-default is turned off so that a focused button does not become the one pressed by Enter
    // in a field. The buttons follow the stretch in the order OK, Cancel, Help.
    const auto button = [this, buttons](const char *name) {
        auto *b = dv::Make<QPushButton>(this, QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
        buttons->addWidget(b);
        return b;
    };
    OKBtn = button("OKBtn");
    CancelBtn = button("CancelBtn");
    HilfeBtn = button("HilfeBtn");
    outer->addLayout(buttons);
    ShowRestartHint(false);

    setFixedSize(640, 470);
    // The filter sees events of every object in the application while the dialog lives; the
    // destructor removes it.
    qApp->installEventFilter(this);
}

void TSetup_Dlg::CreateGeneralPages()
{
    PageBuilder general(MainPanel, "TSAllgemein");
    general.note("LKurzhinweise");
    KurzhinweiseCBox = general.check("KurzhinweiseCBox");
    general.gap();
    general.note("LDoppelLager");
    CBDoppelLager = general.check("CBDoppelLager");
    general.end();

    PageBuilder display(MainPanel, "TSAnzeige");
    display.note("LMostWaage");
    auto *units = new QHBoxLayout;
    // RBMost1 to RBMost4 share display.page as parent, so Qt's auto-exclusive rule makes them one
    // group. Their texts come from MustWeightNames, not from kCaptions, so they are not translated
    // here; that array must have at least four entries.
    for (int i = 0; i < 4; ++i) {
        RBMost[size_t(i)] =
            dv::Make<QRadioButton>(display.page, QStringLiteral("RBMost%1").arg(i + 1));
        RBMost[size_t(i)]->setText(QString::fromUtf8(MustWeightNames[i]));
        units->addWidget(RBMost[size_t(i)]);
    }
    units->addStretch(1);
    display.box->addLayout(units);
    display.gap();
    display.note("LMinBestand");
    MinBestandCBox = display.check("MinBestandCBox");
    display.gap();
    display.note("LJahrgangszahl");
    SPJahrgangszahl = display.add<QSpinBox>("SPJahrgangszahl");
    // The spin box enforces 8 to 40; a value set outside that range is clamped to it.
    SPJahrgangszahl->setRange(8, 40);
    SPJahrgangszahl->setFixedWidth(70);
    display.end();

    PageBuilder confirm(MainPanel, "TSBestaetigungen");
    confirm.note("LBestaetigungen");
    CBAendern = confirm.check("CBAendern");
    CBLoeschen = confirm.check("CBLoeschen");
    CBUebernehmen = confirm.check("CBUebernehmen");
    CBEnde = confirm.check("CBEnde");
    confirm.end();

    PageBuilder language(MainPanel, "TSSprache");
    language.note("lbSprache");
    CBLanguage = language.add<QComboBox>("CBLanguage");
    // LVersionInfo has no kCaptions row, so no caption comes from the language, and it starts
    // empty.
    LVersionInfo = language.note("LVersionInfo");
    language.gap();
    language.note("lbTempSign");
    cbCelsius = language.add<QComboBox>("cbCelsius");
    // Item 0 is Celsius and item 1 is Fahrenheit; both texts are fixed, not translated.
    cbCelsius->addItems({QStringLiteral("Celsius - °C"), QStringLiteral("Fahrenheit - °F")});
    cbCelsius->setFixedWidth(200);
    language.end();

    PageBuilder quotes(MainPanel, "TSZitate");
    quotes.note("LZitate");
    CBZitate = quotes.check("CBZitate");
    quotes.end();
}

void TSetup_Dlg::CreateAdvancedPages()
{
    PageBuilder styles(MainPanel, "TSErweitert");
    styles.note("lbStyles");
    for (int i = 0; i < 4; ++i)
        cbNewStyle[size_t(i)] = styles.check(QStringLiteral("cbNewStyle%1").arg(i + 1));
    // Index 3 is cbNewStyle4, which starts disabled.
    cbNewStyle[3]->setEnabled(false);
    styles.gap();
    styles.note("lbPerformance");
    styles.end();

    PageBuilder ratings(MainPanel, "TSBewertungen");
    ratings.note("LBewertung");
    auto *grid = new QGridLayout;
    QStringList suggestions;
    for (const char *name : kRatingSuggestions)
        suggestions << QString::fromUtf8(name);
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        grid->addWidget(namedLabel(ratings.page, QStringLiteral("lbPunkte_U") + n), i, 0);
        // Editable with NoInsert: a typed name stays as the box's text but is never added to the
        // list, so each box keeps the same 13 suggestions.
        auto *box = dv::Make<QComboBox>(ratings.page, QStringLiteral("EditPunkte_U") + n);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(suggestions);
        box->setMaxVisibleItems(13);
        grid->addWidget(box, i, 1);
        // EditPunkte[0] to EditPunkte[2] are EditPunkte_U1 to EditPunkte_U3, whose labels and
        // hints come from kCaptions.
        EditPunkte[size_t(i)] = box;
    }
    grid->setColumnStretch(1, 1);
    ratings.box->addLayout(grid);
    ratings.end();

    PageBuilder database(MainPanel, "TSDatenbank");
    database.note("LDBPflege1");
    CBDBPflege = database.check("CBDBPflege");
    database.gap();
    database.note("LDBPflege2");
    database.note("LDBPflege3");
    database.end();

    // Pages are added in call order, so the colours page comes between the database and proxy
    // pages in the stack.
    CreateColorsPage();

    PageBuilder proxy(MainPanel, "TSUpdate");
    proxy.note("LUpdate");
    CBProxyEnabled = proxy.check("CBProxyEnabled");
    auto *fields = new QGridLayout;
    const auto edit = [&proxy](const char *name) {
        auto *e = dv::Make<QLineEdit>(proxy.page, QString::fromLatin1(name));
        return e;
    };
    EditProxyAddr = edit("EditProxyAddr");
    EditProxyPort = edit("EditProxyPort");
    EditProxyPort->setMaxLength(5);
    EditProxyPort->setFixedWidth(70);
    EditProxyUser = edit("EditProxyUser");
    EditProxyPWD = edit("EditProxyPWD");
    // The password is shown as one "+" a character, and never as text: a password edit also
    // refuses to copy it out.
    EditProxyPWD->setEchoMode(QLineEdit::Password);
    EditProxyPWD->setStyleSheet(QStringLiteral("lineedit-password-character: 43"));
    EditProxyPWD->setFixedWidth(140);
    // TSetupPara::TextCapacity caps address, user and password; the port field keeps its own limit
    // of 5 characters.
    EditProxyAddr->setMaxLength(TSetupPara::TextCapacity);
    EditProxyUser->setMaxLength(TSetupPara::TextCapacity);
    EditProxyPWD->setMaxLength(TSetupPara::TextCapacity);
    // Grid: the address label with address and port in row 0, and the "LPort" label with user and
    // password in row 1. Column 1 takes the extra width.
    fields->addWidget(namedLabel(proxy.page, "LIPAdresse"), 0, 0);
    fields->addWidget(EditProxyAddr, 0, 1);
    fields->addWidget(EditProxyPort, 0, 2);
    fields->addWidget(namedLabel(proxy.page, "LPort"), 1, 0);
    fields->addWidget(EditProxyUser, 1, 1);
    fields->addWidget(EditProxyPWD, 1, 2);
    fields->setColumnStretch(1, 1);
    proxy.box->addLayout(fields);
    proxy.end();

    CreateFoldersPage();
    CreateCurrencyPage();
    CreateWebSearchPage();

    PageBuilder special(MainPanel, "TSSpezielles");
    special.note("lbSpecials");
    MouseWheelCBox = special.check("MouseWheelCBox");
    AusgetrunkenCBox = special.check("AusgetrunkenCBox");
    CuvoraCBox = special.check("CuvoraCBox");
    special.end();
}

void TSetup_Dlg::CreateColorsPage()
{
    PageBuilder colors(MainPanel, "TSFarben");
    colors.note("lbFarben");
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    for (int row = 0; row < 4; ++row) {
        grid->addWidget(namedLabel(colors.page, QStringLiteral("LFarbe%1").arg(row + 1)), row, 0);
        for (int second = 0; second < 2; ++second) {
            // Row r (0 to 3) and column s (0 to 1) give (r+1)*10+s+1. For example, the third row's
            // second panel gets 3*10+2 = 32, naming ColorPanel32 and ColorBtn32, and sits in
            // ColorPanels at 2*2+1 = 5.
            const int tag = (row + 1) * 10 + second + 1;
            QFrame *panel = colorPanel(colors.page, QStringLiteral("ColorPanel%1").arg(tag));
            QToolButton *button = pickButton(colors.page, QStringLiteral("ColorBtn%1").arg(tag));
            button->setProperty("Tag", tag);
            // The tag is captured by value, so each button passes its own tag. `this` as context
            // ends the connection along with the dialog.
            connect(button, &QToolButton::clicked, this, [this, tag] { pasbGetColor(tag); });
            ColorPanels[size_t(row * 2 + second)] = panel;
            grid->addWidget(panel, row, 1 + second * 2);
            grid->addWidget(button, row, 2 + second * 2);
        }
    }
    // The label column takes the extra width, so the panels and buttons keep their sizes at the
    // right.
    grid->setColumnStretch(0, 1);
    colors.box->addLayout(grid);
    colors.end();
}

void TSetup_Dlg::CreateFoldersPage()
{
    PageBuilder folders(MainPanel, "TSVerzeichnisse");
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        folders.box->addWidget(namedLabel(folders.page, QStringLiteral("LVEdit") + n));
        auto *row = new QHBoxLayout;
        row->setSpacing(2);
        auto *edit = dv::Make<QLineEdit>(folders.page, QStringLiteral("VEdit") + n);
        // The folder is chosen with the button; typing is not offered, and the field says so.
        edit->setReadOnly(true);
        dv::dbui::ShowReadOnly(*edit, true);
        edit->setMaxLength(TSetupPara::TextCapacity);
        // Named VEdit{n}Btn so that TranslateCaptions can find it and copy the hint of its edit
        // onto it.
        QToolButton *pick = pickButton(folders.page, QStringLiteral("VEdit%1Btn").arg(n));
        // i is captured by value: button k (0 to 4) calls PickFolder(k), which matches VEdit[k].
        connect(pick, &QToolButton::clicked, this, [this, i] { PickFolder(i); });
        row->addWidget(edit, 1);
        row->addWidget(pick);
        folders.box->addLayout(row);
        VEdit[size_t(i)] = edit;
    }
    folders.end();
}

void TSetup_Dlg::CreateCurrencyPage()
{
    PageBuilder currency(MainPanel, "TSWaehrung");
    currency.note("LWaehrung");
    ComBWaehrung = currency.add<QComboBox>("ComBWaehrung");
    ComBWaehrung->setFixedWidth(200);
    auto *rate = new QHBoxLayout;
    // "Label5" has no kCaptions row, so "1 Euro =" stays untranslated.
    rate->addWidget(namedLabel(currency.page, "Label5", QStringLiteral("1 Euro =")));
    RCEdit = dv::Make<QLineEdit>(currency.page, QStringLiteral("RCEdit"));
    RCEdit->setMaxLength(8);
    RCEdit->setFixedWidth(100);
    RCEdit->setAlignment(Qt::AlignRight);
    rate->addWidget(RCEdit);
    LWSign = namedLabel(currency.page, "LWSign");
    LWSign->setMinimumWidth(40);
    rate->addWidget(LWSign);
    WaehrungSaveBtn = dv::Make<QPushButton>(currency.page, QStringLiteral("WaehrungSaveBtn"));
    WaehrungSaveBtn->setAutoDefault(false);
    // The save button starts disabled.
    WaehrungSaveBtn->setEnabled(false);
    rate->addWidget(WaehrungSaveBtn);
    rate->addStretch(1);
    currency.box->addLayout(rate);
    currency.end();
}

void TSetup_Dlg::CreateWebSearchPage()
{
    PageBuilder web(MainPanel, "TSWebSuche");
    web.note("lbWebSearch");
    auto *row = new QHBoxLayout;
    ListBox1 = dv::Make<QListWidget>(web.page, QStringLiteral("ListBox1"));
    ListBox1->setFixedWidth(130);
    row->addWidget(ListBox1);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(4);
    LGruppe = namedLabel(web.page, "LGruppe", QStringLiteral("Gruppe:"));
    Label6 = namedLabel(web.page, "Label6");
    grid->addWidget(LGruppe, 0, 0);
    grid->addWidget(Label6, 0, 1);
    static constexpr const char *kEditLabels[] = {
        "Name:", "Homepage:", "Such-URL:", "Beschreibung:"};
    // Paired with the labels by index: name 20, homepage 32, search URL 96, description 20
    // characters.
    static constexpr int kEditLengths[] = {20, 32, 96, 20};
    for (int i = 0; i < 4; ++i) {
        auto *edit = dv::Make<QLineEdit>(web.page, QStringLiteral("Edit%1").arg(i + 1));
        edit->setMaxLength(kEditLengths[i]);
        grid->addWidget(namedLabel(web.page, QStringLiteral("LEdit%1").arg(i + 1),
                                   QString::fromUtf8(kEditLabels[i])),
                        i + 1, 0);
        // Each edit spans columns 1 to 3, so it reaches under the colour panel and button of row
        // 5.
        grid->addWidget(edit, i + 1, 1, 1, 3);
        Edit[size_t(i)] = edit;
    }
    grid->addWidget(namedLabel(web.page, "LFont", QStringLiteral("Schrift:")), 5, 0);
    FontComboBox1 = dv::Make<QFontComboBox>(web.page, QStringLiteral("FontComboBox1"));
    // Not editable, so only a font from the list can be chosen.
    FontComboBox1->setEditable(false);
    FontComboBox1->setMinimumWidth(130);
    grid->addWidget(FontComboBox1, 5, 1);
    SearchColorPanel = colorPanel(web.page, QStringLiteral("ColorPanel99"));
    SearchColorPanel->setFixedWidth(28);
    grid->addWidget(SearchColorPanel, 5, 2);
    SearchColorBtn = pickButton(web.page, QStringLiteral("ColorBtn99"));
    // Tag 99 lies outside the colour page's tags, which run from 11 to 42.
    SearchColorBtn->setProperty("Tag", 99);
    grid->addWidget(SearchColorBtn, 5, 3);
    grid->setColumnStretch(1, 1);

    auto *commands = new QHBoxLayout;
    SPNeu = dv::Make<QToolButton>(web.page, QStringLiteral("SPNeu"));
    SPNeu->setText(QStringLiteral("+"));
    SPNeu->setFixedWidth(28);
    SPDelete = dv::Make<QToolButton>(web.page, QStringLiteral("SPDelete"));
    SPDelete->setText(QStringLiteral("-"));
    SPDelete->setFixedWidth(28);
    // The up-down control: its up arrow adds an engine, its down arrow removes one.
    UpDown1 = dv::Make<QWidget>(web.page, QStringLiteral("UpDown1"));
    auto *arrows = new QVBoxLayout(UpDown1);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    // Two arrow buttons, UpDown1Up above UpDown1Down, stacked without margins inside UpDown1.
    for (const auto &[name, type] :
         {std::pair{"UpDown1Up", Qt::UpArrow}, std::pair{"UpDown1Down", Qt::DownArrow}}) {
        auto *arrow = dv::Make<QToolButton>(UpDown1, QString::fromLatin1(name));
        arrow->setArrowType(type);
        arrow->setFixedSize(18, 12);
        arrows->addWidget(arrow);
    }
    commands->addWidget(SPNeu);
    commands->addWidget(SPDelete);
    commands->addWidget(UpDown1);
    commands->addStretch(1);
    grid->addLayout(commands, 6, 1, 1, 3);
    // The stretch on row 7 takes the extra height and keeps rows 0 to 6 at the top.
    grid->setRowStretch(7, 1);
    row->addLayout(grid, 1);
    web.box->addLayout(row, 1);
}

void TSetup_Dlg::FormCreate()
{
    // Each line of the list becomes one currency box item in the same order, so box index i is
    // line i. An unchanged copy of the lines as loaded is kept in m_savedCurrencyLines.
    m_currencyLines = LoadSaveCurrencies(dv::registry::Root::CurrentUser, 1);
    m_savedCurrencyLines = m_currencyLines;
    for (const QString &line : std::as_const(m_currencyLines))
        ComBWaehrung->addItem(CurrencyName(line));

    m_versionRec = dv::companion::LibraryVersion(m_programFolder, dv::companion::SetupLibrary);

    // The language must exist before TranslateCaptions runs, since Text and HintText go through
    // it.
    m_language = std::make_unique<TDVLanguage>(m_programFolder);
    m_language->LoadLanguage(m_setup.LNGFile);
    TranslateCaptions();

    LoadSearchList();
    FontComboBox1->setCurrentFont(QFont(QStringLiteral("Arial")));
    // The four web-search edits are cleared after LoadSearchList, so they start empty.
    for (QLineEdit *e : Edit)
        e->clear();
}

void TSetup_Dlg::TranslateCaptions()
{
    for (const CaptionRow &row : kCaptions) {
        // A row naming the dialog's own object name applies to the dialog. Otherwise findChild,
        // which searches recursively by default, takes the first descendant with that name.
        QObject *target = objectName() == QLatin1String(row.target)
                              ? static_cast<QObject *>(this)
                              : findChild<QObject *>(QString::fromLatin1(row.target));
        if (!target)
            continue;
        switch (row.kind) {
        case Kind::Caption:
            SetCaption(target, Text(row.id, row.text));
            break;
        case Kind::Starred:
            SetCaption(target, Text(row.id, row.text) + QStringLiteral(" *"));
            break;
        case Kind::Hint:
            if (auto *w = qobject_cast<QWidget *>(target))
                w->setToolTip(row.text ? Text(row.id, row.text) : HintText(row.id));
            break;
        }
    }
    // A folder's pick button has the hint of its edit.
    for (int i = 0; i < 5; ++i)
        if (auto *pick = findChild<QToolButton *>(QStringLiteral("VEdit%1Btn").arg(i + 1)))
            pick->setToolTip(VEdit[size_t(i)]->toolTip());
    // Checked first because help() throws when nothing is installed; without services the help
    // file is not set.
    if (dv::shell::servicesInstalled())
        dv::shell::help().setHelpFile(m_language->HelpFile);

    // The tree, built again in the new language.
    const QSignalBlocker block(TreeView1);
    // The blocker keeps clearing and refilling the tree from emitting signals to the dialog's
    // handlers.
    TreeView1->clear();
    m_nodes.clear();
    QTreeWidgetItem *root = nullptr;
    for (const NodeRow &row : kNodes) {
        QTreeWidgetItem *item =
            row.root ? new QTreeWidgetItem(TreeView1) : new QTreeWidgetItem(root);
        if (row.root)
            root = item;
        // StripMnemonic removes the accelerator mark, which a tree item cannot use.
        item->setText(0, StripMnemonic(Text(row.nodeId, row.node)));
        // The item stores its index into m_nodes: "Anzeige" gets 1, "Erweitert" 5.
        item->setData(0, Qt::UserRole, int(m_nodes.size()));
        // The page is looked up by name among MainPanel's descendants; it is nullptr when no page
        // has that name.
        m_nodes.push_back({Text(row.titleId, row.title),
                           MainPanel->findChild<QWidget *>(QString::fromLatin1(row.page))});
    }
    // Expanding every root shows all nodes at once after each rebuild.
    TreeView1->expandAll();
}

} // namespace dv::setup
