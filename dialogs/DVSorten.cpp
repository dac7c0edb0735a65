// The grape-variety dialog: creation, captions and layout. Its behaviour lives in
// DVSortenCommands.cpp.
#include "dialogs/DVSorten.h"

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "dialogs/DialogParts.h"
#include "platform/dbui/DBControls.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the grape-variety dialog's widgets, menu, status bar and captions, and wires their
// signals to the handlers in DVSortenCommands.cpp. The constructor runs BuildMenu, BuildDetail and
// BuildSlots before TranslateCaptions, because the captions are set by looking up the built
// children by object name. It registers the new dialog in the global Sorten_Dlg, which the
// destructor clears again. It also connects the data module's grape table, so that moving to
// another row refreshes the detail lists and a posted variety is shown selected in the tree.
TSorten_Dlg *Sorten_Dlg = nullptr;

namespace
{

using dv::dialogs::Make;

// Plain-text format makes captions show characters such as '<' or '&' literally, not as markup.
QLabel *MakeLabel(QWidget *parent, const char *name)
{
    auto *label = Make<QLabel>(parent, name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The record items of the menu: F1 to F10 as in every list window; those that would change
// the grape table stay disabled.
const struct {
    // Item() finds an action by its object name, name; a null name makes a separator and the rest
    // of that entry is unused. textId and text go to LangText in TranslateCaptions. Entries with
    // enabled false (Neu, Löschen, Drucken, Speichern) get no handler in BuildMenu.
    const char *name;
    int textId;
    const char *text;
    // The key becomes a window-wide shortcut, so it works whichever control in the dialog has the
    // focus.
    Qt::Key key;
    bool enabled;
} RecordItems[] = {
    {"bd_Neu", 12002, "Neu", Qt::Key_F2, false},
    {"bd_Suchen", 12003, "Suchen", Qt::Key_F3, true},
    {nullptr, 0, nullptr, Qt::Key_unknown, false},
    {"bd_Erster", 12004, "Erster", Qt::Key_F4, true},
    {"bd_Zurueck", 12005, "Zurück", Qt::Key_F5, true},
    {"bd_Vorwaerts", 12006, "Vor", Qt::Key_F6, true},
    {"bd_Letzter", 12007, "Letzter", Qt::Key_F7, true},
    {nullptr, 0, nullptr, Qt::Key_unknown, false},
    {"bd_Loeschen", 12008, "Löschen", Qt::Key_F8, false},
    {"bd_Drucken", 12009, "Drucken", Qt::Key_F9, false},
    {"bd_Speichern", 12010, "Speichern", Qt::Key_F10, false},
};

// The filter items.
const struct {
    // An entry's position in this array is its Tag and the filter mode it selects, so the order
    // must stay 0 all, 1 red, 2 white, 3 without synonyms.
    const char *name;
    int textId;
    const char *text;
} FilterItems[] = {
    {"m_Filter_Ohne", 40560, "- ohne -"},
    {"m_Filter_Rot", 40561, "Rotweintrauben"},
    {"m_Filter_Weiss", 40562, "Weißweintrauben"},
    {"m_Filter_Syno", 40566, "Ohne Synonyme"},
};

} // namespace

// With no daMo given, the program-wide DaMo is used. m_daMo is a QPointer, so every later use
// checks it for null.
TSorten_Dlg::TSorten_Dlg(QWidget *parent, TDaMo *daMo) : QDialog(parent), m_daMo(daMo ? daMo : DaMo)
{
    setObjectName(QStringLiteral("Sorten_Dlg"));
    setModal(true);

    // Must come first: the layout below finds the menu bar by its object name.
    BuildMenu();

    // The tree is splitter index 0 and the detail panel index 1, so the stretch factor set on 1
    // gives all extra width to the detail.
    Splitter1 = Make<QSplitter>(this, "Splitter1");
    TreeViewSorten = Make<QTreeWidget>(Splitter1, "TreeViewSorten");
    TreeViewSorten->setHeaderHidden(true);
    TreeViewSorten->setRootIsDecorated(false);
    TreeViewSorten->setUniformRowHeights(true);
    TreeViewSorten->setColumnCount(1);
    auto *detail = Make<QWidget>(Splitter1, "PanelDetail");
    BuildDetail(detail);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setChildrenCollapsible(false);

    auto *cuvee = Make<QWidget>(this, "PanelCuvee");
    BuildSlots(cuvee);

    const dv::dialogs::ButtonRow buttons = dv::dialogs::MakeButtonRow(this);
    OKBtn = buttons.ok;
    CancelBtn = buttons.cancel;
    HilfeBtn = buttons.help;

    auto *status = Make<QWidget>(this, "StatusBar1");
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    // Three panels: 0 later shows "position/count" of the current node and 2 the filter name. Only
    // panel 2 stretches, taking the spare width.
    for (int i = 0; i < int(m_panels.size()); ++i) {
        m_panels[i] = Make<QLabel>(status, QStringLiteral("StatusBar1_Panel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(90);
        statusLayout->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(6, 0, 6, 2);
    // Returns the bar BuildMenu made as a child of this; the layout places it above everything
    // else.
    main->setMenuBar(findChild<QMenuBar *>(QStringLiteral("MainMenu1")));
    main->addWidget(Splitter1, 1);
    main->addWidget(cuvee);
    main->addLayout(buttons.layout);
    main->addWidget(status);
    resize(640, 560);

    // Needs every labelled widget to exist, since it dereferences some lookups without checking
    // them.
    TranslateCaptions();

    connect(TreeViewSorten, &QTreeWidget::currentItemChanged, this,
            [this] { TreeViewSortenChange(); });
    connect(TreeViewSorten, &QTreeWidget::itemDoubleClicked, this,
            [this] { TreeViewSortenDblClick(); });
    connect(SBGoToSyno, &QToolButton::clicked, this, [this] { SBGoToSynoClick(); });
    connect(SBBackToSynco, &QToolButton::clicked, this, [this] { SBBackToSyncoClick(); });
    // k is the 0-based array index; the handler takes the 1-based slot number, so button 0 fills
    // slot 1.
    for (int k = 0; k < BlendSlotCount; ++k)
        connect(m_pickButtons[k], &QToolButton::clicked, this,
                [this, k] { GetRebsorteBtnClick(k + 1); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });

    // Enter accepts (the description keeps its own line breaks), Esc cancels, whichever control
    // has the focus.
    auto *keys = new dv::dialogs::FormKeys(this);
    // Returning false while the description memo has the focus lets Enter reach the memo instead
    // of accepting the dialog.
    keys->onEnter = [this] {
        if (DBMText->hasFocus())
            return false;
        OKBtnClick();
        return true;
    };
    keys->onEscape = [this] {
        reject();
        return true;
    };

    // The tree may not shrink below half its width.
    TreeViewSorten->setMinimumWidth(std::max(TreeViewSorten->sizeHint().width(), 220) / 2);
    // The minimum width set above is half the larger of the tree's size hint and 220, so a hint of
    // 180 gives 110 and a hint of 300 gives 150. These sizes are only the starting split.
    Splitter1->setSizes({220, 400});

    // Without a data module the dialog still builds, but the tree stays empty and nothing follows
    // the table.
    if (m_daMo) {
        // The detail follows the grape table's current row.
        connect(&m_daMo->DSorten, &dv::db::DataSource::dataChanged, this,
                [this](dv::db::Field *field) {
                    // Only a change that names no field (nullptr) is taken as a move to another
                    // row; edits of single fields do not rebuild the lists.
                    if (!field)
                        ShowDataChange();
                });
        // A posted variety shows in the tree, selected.
        connect(m_daMo, &TDaMo::grapeStored, this, [this](const QString &name) {
            // The tree is rebuilt first so the stored variety has a node; SelectByName then finds
            // it by its stored name or shown text.
            RefreshTree();
            SelectByName(name);
        });
        // Starts at 0 (all) and is updated by m_Filter_AlleClick.
        m_daMo->GrapeFilter = m_filterMode;
    }
    // Registered before RefreshTree; the destructor clears the pointer only while it still points
    // here.
    Sorten_Dlg = this;
    RefreshTree();
    // Menu texts hold '&' as the mnemonic marker, which is removed for the status panel.
    m_panels[2]->setText(QStringLiteral(" Filter: ") +
                         m_filterItems[0]->text().remove(QLatin1Char('&')));
}

TSorten_Dlg::~TSorten_Dlg()
{
    // Only the registered dialog resets the module's filter, so destroying a second instance does
    // not disturb the kept one.
    if (m_daMo && Sorten_Dlg == this)
        m_daMo->GrapeFilter = 0;
    if (Sorten_Dlg == this)
        Sorten_Dlg = nullptr;
}

void TSorten_Dlg::BuildMenu()
{
    // Every action is created with an empty text; TranslateCaptions fills the texts later through
    // Item().
    auto *bar = Make<QMenuBar>(this, "MainMenu1");
    QMenu *record = bar->addMenu(QStringLiteral("&Datensatz"));
    record->setObjectName(QStringLiteral("M_Datensatz"));
    for (const auto &r : RecordItems) {
        if (!r.name) {
            record->addSeparator();
            continue;
        }
        QAction *a = record->addAction(QString());
        a->setObjectName(QString::fromLatin1(r.name));
        a->setShortcut(QKeySequence(r.key));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setEnabled(r.enabled);
        // Adding the action to the dialog as well makes its shortcut work without the menu being
        // opened.
        addAction(a);
    }
    QMenu *filter = bar->addMenu(QStringLiteral("&Filter"));
    filter->setObjectName(QStringLiteral("M_Filter"));
    // The exclusive group allows only one checked filter; entry 0 (all) starts checked, matching
    // m_filterMode 0.
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    for (int tag = 0; tag < int(std::size(FilterItems)); ++tag) {
        QAction *a = filter->addAction(QString());
        a->setObjectName(QString::fromLatin1(FilterItems[tag].name));
        a->setCheckable(true);
        a->setChecked(tag == 0);
        // The Tag property and the position in m_filterItems both equal the filter mode passed to
        // m_Filter_AlleClick.
        a->setProperty("Tag", tag);
        group->addAction(a);
        m_filterItems << a;
        connect(a, &QAction::triggered, this, [this, tag] { m_Filter_AlleClick(tag); });
    }
    QMenu *help = bar->addMenu(QStringLiteral("&Hilfe"));
    help->setObjectName(QStringLiteral("M_Hilfe"));
    QAction *helpItem = help->addAction(QString());
    helpItem->setObjectName(QStringLiteral("bd_Hilfe"));
    helpItem->setShortcut(QKeySequence(Qt::Key_F1));
    helpItem->setShortcutContext(Qt::WindowShortcut);
    addAction(helpItem);

    // Only the search and navigation items get handlers. Item() returns nullptr for an unknown
    // name, so these names must match RecordItems.
    connect(Item("bd_Suchen"), &QAction::triggered, this, [this] { bd_SuchenClick(); });
    connect(Item("bd_Erster"), &QAction::triggered, this, [this] { bd_ErsterClick(); });
    connect(Item("bd_Zurueck"), &QAction::triggered, this, [this] { bd_ZurueckClick(); });
    connect(Item("bd_Vorwaerts"), &QAction::triggered, this, [this] { bd_VorwaertsClick(); });
    connect(Item("bd_Letzter"), &QAction::triggered, this, [this] { bd_LetzterClick(); });
    connect(helpItem, &QAction::triggered, this, [this] { HilfeBtnClick(); });
}

void TSorten_Dlg::BuildDetail(QWidget *panel)
{
    using namespace dv::dbui;
    // With no data module the controls stay unbound and show nothing.
    dv::db::DataSource *source = m_daMo ? &m_daMo->DSorten : nullptr;

    auto *name = Make<DBEdit>(panel, "DBEName");
    auto *red = Make<DBCheckBox>(panel, "DBCBRot");
    auto *white = Make<DBCheckBox>(panel, "DBCBWeiss");
    auto *text = Make<DBMemo>(panel, "DBMText");
    DBMText = text;
    if (source) {
        name->bind(source, QStringLiteral("S_Name"));
        red->bind(source, QStringLiteral("S_Rot"));
        white->bind(source, QStringLiteral("S_Weiss"));
        text->bind(source, QStringLiteral("S_Text"));
    }
    // Name and description show the grape row but cannot edit it.
    name->setLinkReadOnly(true);
    text->setLinkReadOnly(true);
    // The colour boxes show; the grape table is not changed here.
    for (DBCheckBox *box : {red, white}) {
        // The checkboxes still show the S_Rot and S_Weiss values, but clicks pass through them and
        // they cannot take the focus, so they cannot be toggled.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
    }

    ListBox1 = Make<QListWidget>(panel, "ListBox1");
    ListBox2 = Make<QListWidget>(panel, "ListBox2");
    for (QListWidget *list : {ListBox1, ListBox2})
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    SBGoToSyno = Make<QToolButton>(panel, "SBGoToSyno");
    SBGoToSyno->setArrowType(Qt::RightArrow);
    // Both jump buttons start disabled; DBS_SynonymeChange and SBGoToSynoClick enable them when a
    // jump is possible.
    SBGoToSyno->setEnabled(false);
    SBBackToSynco = Make<QToolButton>(panel, "SBBackToSynco");
    SBBackToSynco->setArrowType(Qt::LeftArrow);
    SBBackToSynco->setEnabled(false);
    auto *jumps = new QVBoxLayout;
    jumps->addWidget(SBGoToSyno);
    jumps->addWidget(SBBackToSynco);
    jumps->addStretch(1);

    auto *colours = new QHBoxLayout;
    colours->addWidget(red);
    colours->addWidget(white);
    colours->addStretch(1);
    auto *synonyms = new QHBoxLayout;
    synonyms->addWidget(ListBox1, 1);
    synonyms->addLayout(jumps);

    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 0, 0, 0);
    grid->addWidget(MakeLabel(panel, "Label4"), 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(MakeLabel(panel, "Label2"), 1, 0);
    grid->addLayout(colours, 1, 1);
    grid->addWidget(MakeLabel(panel, "Label1"), 2, 0, Qt::AlignTop);
    grid->addLayout(synonyms, 2, 1);
    grid->addWidget(MakeLabel(panel, "Label3"), 3, 0, Qt::AlignTop);
    grid->addWidget(ListBox2, 3, 1);
    grid->addWidget(MakeLabel(panel, "Label10"), 4, 0, Qt::AlignTop);
    grid->addWidget(text, 4, 1);
    // Extra height goes 1:1:2 to synonyms, countries and description, so the description gets
    // twice the share of each list.
    grid->setRowStretch(2, 1);
    grid->setRowStretch(3, 1);
    grid->setRowStretch(4, 2);
    grid->setColumnStretch(1, 1);
}

void TSorten_Dlg::BuildSlots(QWidget *panel)
{
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 4, 0, 4);
    // Row 0 holds the blend caption across all four columns; slot k goes in row k + 1.
    grid->addWidget(MakeLabel(panel, "lbCuvee"), 0, 0, 1, 4);
    for (int k = 0; k < BlendSlotCount; ++k) {
        const QByteArray n = QByteArray::number(k + 1);
        // For k = 0 the widgets are Label5, Edit_Rebsorte1, SpinRebsorte1 and Rebsorte1Btn;
        // TranslateCaptions looks the labels up by the same Label(k + 5) scheme.
        auto *label = MakeLabel(panel, QByteArray("Label" + QByteArray::number(k + 5)).constData());
        auto *name = Make<QLineEdit>(panel, QByteArray("Edit_Rebsorte" + n).constData());
        // Matches the truncation FillSlots applies to parsed names.
        name->setMaxLength(NameLength);
        auto *percent = Make<QSpinBox>(panel, QByteArray("SpinRebsorte" + n).constData());
        // Percentages run 0 to 100 in steps of 5; typed values need not be multiples of 5.
        percent->setRange(0, 100);
        percent->setSingleStep(5);
        percent->setSuffix(QStringLiteral(" %"));
        auto *pick = Make<QToolButton>(panel, QByteArray("Rebsorte" + n + "Btn").constData());
        pick->setArrowType(Qt::DownArrow);
        // The Tag holds the 1-based slot number that the constructor's connection passes on.
        pick->setProperty("Tag", k + 1);
        // The buddy gives the label's mnemonic to the name field.
        label->setBuddy(name);
        grid->addWidget(label, k + 1, 0);
        grid->addWidget(name, k + 1, 1);
        grid->addWidget(percent, k + 1, 2);
        grid->addWidget(pick, k + 1, 3);
        m_names[k] = name;
        m_percents[k] = percent;
        m_pickButtons[k] = pick;
    }
    // The main variety is only picked from the tree, never typed.
    m_names[0]->setReadOnly(true);
    // Slot 1 is still filled by GetRebsorteBtnClick and by a double click on the tree.
    m_names[0]->setFocusPolicy(Qt::NoFocus);
    grid->setColumnStretch(1, 1);
}

void TSorten_Dlg::TranslateCaptions()
{
    setWindowTitle(LangText(10507, "Rebsorten-Datenbank"));
    // Looks for a label first, then any button; a name found as neither is left unchanged.
    const auto set = [this](const char *name, int id, const char *text) {
        if (auto *label = findChild<QLabel *>(QString::fromLatin1(name)))
            label->setText(LangText(id, text));
        else if (auto *button = findChild<QAbstractButton *>(QString::fromLatin1(name)))
            button->setText(LangText(id, text));
    };
    set("OKBtn", 40015, "Übernehmen");
    set("CancelBtn", 40011, "Abbrechen");
    set("HilfeBtn", 12001, "Hilfe");
    set("Label4", 40551, "Name");
    set("Label2", 40552, "Farbe der Rebe");
    set("Label1", 40553, "Synonyme");
    set("Label3", 40554, "Vorkommen");
    set("Label10", 40555, "Beschreibung");
    set("DBCBRot", 40558, "rot");
    set("DBCBWeiss", 40559, "weiß");
    // Dereferenced without a check: BuildSlots must have created lbCuvee.
    findChild<QLabel *>(QStringLiteral("lbCuvee"))
        ->setText(LangText(40556, "Ein Cuveé bestehend aus") + QLatin1Char(':'));
    const QString grape = LangText(40557, "Rebsorte");
    // Gives "1. Rebsorte" up to "BlendSlotCount. Rebsorte", using the translated word.
    for (int k = 0; k < BlendSlotCount; ++k)
        findChild<QLabel *>(QStringLiteral("Label%1").arg(k + 5))
            ->setText(QStringLiteral("%1. ").arg(k + 1) + grape);
    // Separator entries have no name and are skipped.
    for (const auto &r : RecordItems)
        if (r.name)
            Item(r.name)->setText(LangText(r.textId, r.text));
    Item("bd_Hilfe")->setText(LangText(12001, "Hilfe"));
    for (int tag = 0; tag < int(std::size(FilterItems)); ++tag) {
        const auto &f = FilterItems[tag];
        m_filterItems[tag]->setText(LangText(f.textId, f.text));
    }
    // Tooltips depend on both the language and the setup, so they are redone with the captions.
    ApplyHints();
}

void TSorten_Dlg::ApplyHints()
{
    // With no setup loaded, tooltips are shown. With the setting off, they are set to empty, which
    // removes earlier ones.
    const bool hints = !Setup || Setup->ShowQuickTip;
    const auto hint = [hints](QWidget *w, int id, const char *text) {
        w->setToolTip(hints ? LangText(id, text) : QString());
    };
    hint(SBGoToSyno, 40563, "Übergeordnete Rebsorte suchen...");
    hint(SBBackToSynco, 40564, "Zurück zum Anfang der letzten Suche...");
    for (QToolButton *pick : m_pickButtons)
        hint(pick, 40565, "Rebsorte übernehmen...");
}

QAction *TSorten_Dlg::Item(const char *name) const
{
    // Returns nullptr for a name with no matching action; most callers dereference the result
    // directly.
    return findChild<QAction *>(QString::fromLatin1(name));
}

QString TSorten_Dlg::StatusText(int panel) const
{
    // A panel index outside 0 to 2 gives an empty string instead of failing.
    return panel >= 0 && panel < int(m_panels.size()) ? m_panels[panel]->text() : QString();
}
