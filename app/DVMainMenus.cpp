// Menus and toolbar of the main window, the states of its commands, and applying the settings.
#include "app/DVMain.h"

#include "core/Mnemonic.h"
#include "ui/Captions.h"

#include "app/SortViewControls.h"
#include "core/Colors.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/Services.h"
#include "ui/Buttons.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

// Items and menus are captioned by their rows of the caption table (DesignCaption); the few
// that the table has no row for are given their caption here.

QAction *addItem(QMenu *menu, const char *name, const QString &caption,
                 const QKeySequence &shortcut)
{
    auto *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

QAction *addItem(QMenu *menu, const char *name, const char *caption,
                 const QKeySequence &shortcut = QKeySequence())
{
    return addItem(menu, name, QString::fromUtf8(caption), shortcut);
}

QAction *addItem(QMenu *menu, const char *name, const QKeySequence &shortcut = QKeySequence())
{
    return addItem(menu, name, DesignCaption(name), shortcut);
}

QMenu *addMenu(QWidget *owner, QMenu *parentMenu, QMenuBar *bar, const char *name,
               const char *caption = nullptr)
{
    auto *m = new QMenu(caption ? QString::fromUtf8(caption) : DesignCaption(name), owner);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Item"));
    if (parentMenu)
        parentMenu->addMenu(m);
    else
        bar->addMenu(m);
    return m;
}

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

} // namespace

bool StyleSwitch(int n, bool *isDigit)
{
    const QString style = Setup ? Setup->ShowNewStyle : QString();
    const QChar c = n <= style.size() ? style.at(n - 1) : QChar();
    if (isDigit)
        *isDigit = c.isDigit();
    return c.isDigit() && c != QLatin1Char('0');
}

void TMainForm::BuildMenus()
{
    QMenuBar *bar = menuBar();
    const auto ctrl = Qt::CTRL;

    QMenu *file = addMenu(this, nullptr, bar, "M_Datei");
    addItem(file, "m_Datei_Datensicherung");
    addItem(file, "m_Datei_Reorganisieren");
    addItem(file, "m_Datei_Indexdateien");
    addItem(file, "m_Datei_Referenzen")->setVisible(false);
    file->addSeparator();
    addItem(file, "m_Datei_Importieren");
    QMenu *exportMenu = addMenu(this, file, bar, "m_Datei_Export");
    addItem(exportMenu, "m_ExcelEx95", "Excel 5.0/&95");
    addItem(exportMenu, "m_ExcelEx97", "Excel 97/&2000");
    addItem(exportMenu, "m_PalmEx", "&Palm - Tealinfo")->setEnabled(false);
    QMenu *print = addMenu(this, file, bar, "m_Datei_Drucken");
    addItem(print, "m_Datei_Druckassistent", keys(Qt::Key_F9));
    file->addSeparator();
    addItem(file, "m_Datei_Einstellungen");
    file->addSeparator();
    QAction *quit = addItem(file, "m_Datei_Beenden");

    QMenu *edit = addMenu(this, nullptr, bar, "M_Bearbeiten");
    addItem(edit, "m_Bearb_Kopieren", QKeySequence::Copy);
    addItem(edit, "m_Bearb_Einfuegen", QKeySequence::Paste);
    addItem(edit, "m_Bearb_Ausschneiden", QKeySequence::Cut);
    edit->addSeparator();
    addItem(edit, "m_Bearb_Zugangbuchen", keys(ctrl | Qt::Key_Insert));
    addItem(edit, "m_Bearb_Abgangbuchen", keys(ctrl | Qt::Key_Delete));
    addItem(edit, "m_Bearb_Duplizieren", keys(ctrl | Qt::Key_D));
    edit->addSeparator();
    QMenu *addresses = addMenu(this, edit, bar, "m_Bearb_Adressen");
    QAction *producers = addItem(addresses, "m_Bearb_m_Erzeuger", keys(ctrl | Qt::Key_E));
    QAction *merchants = addItem(addresses, "m_Bearb_m_Haendler", keys(ctrl | Qt::Key_H));
    QAction *kinds = addItem(edit, "m_Bearb_Weinarten", keys(ctrl | Qt::Key_A));
    QMenu *rating = addMenu(this, edit, bar, "m_Bearb_Bewert");
    addItem(rating, "m_Bearbeiten_m_DLG");
    addItem(rating, "m_Bearbeiten_m_20Punkte");
    addItem(edit, "m_Bearb_Trinktemp", keys(ctrl | Qt::Key_T));
    addItem(edit, "m_Bearb_CuvoraTagInfo", keys(ctrl | Qt::SHIFT | Qt::Key_O));

    QMenu *record = addMenu(this, nullptr, bar, "M_Datensatz");
    addItem(record, "m_Data_neu");
    addItem(record, "m_Data_suchen");
    record->addSeparator();
    addItem(record, "m_Data_erster");
    addItem(record, "m_Data_zurueck");
    addItem(record, "m_Data_vor");
    addItem(record, "m_Data_letzter");
    record->addSeparator();
    addItem(record, "m_Data_loeschen");
    addItem(record, "m_Data_speichern");
    record->addSeparator();
    addItem(record, "m_Data_Websuche", keys(ctrl | Qt::Key_F3));

    QMenu *view = addMenu(this, nullptr, bar, "M_Ansicht");
    addItem(view, "m_Ans_NameSchutz")->setCheckable(true);
    addItem(view, "m_Ans_Jahrzahlen")->setCheckable(true);
    QAction *finished = addItem(view, "m_Ans_Getrunken");
    finished->setCheckable(true);
    finished->setChecked(true);
    addItem(view, "m_Ans_Etikettpassen")->setCheckable(true);
    addItem(view, "m_Ans_WebSuche")->setCheckable(true);
    view->addSeparator();
    addMenu(this, view, bar, "m_ansicht_btn", "Button Skins");
    QAction *maximise = addItem(view, "m_Fenstermax", "Fenster maximieren");
    maximise->setCheckable(true);
    maximise->setVisible(false);
    addItem(view, "m_KarteiAnsicht", "&Jahrgangsinformationen")->setVisible(false);

    QMenu *sort = addMenu(this, nullptr, bar, "M_Sortieren");
    QAction *up = addItem(sort, "m_sort_Auf", keys(Qt::SHIFT | Qt::Key_F5));
    QAction *down = addItem(sort, "m_sort_Ab", keys(Qt::SHIFT | Qt::Key_F6));
    up->setCheckable(true);
    down->setCheckable(true);
    up->setChecked(true);
    sort->addSeparator();
    for (const TSortViewControl &c : SortViewControls) {
        QAction *a = addItem(sort, c.MenuItem, keys(ctrl | Qt::ALT | c.Key));
        connect(a, &QAction::triggered, this, [this, view = c.View] { ChooseView(view); });
    }

    QMenu *functions = addMenu(this, nullptr, bar, "M_Funktionen");
    addItem(functions, "m_Fkt_QuickBook");
    addItem(functions, "m_Fkt_Cuvora", keys(ctrl | Qt::Key_O));
    QAction *places = addItem(functions, "m_Fkt_LGL", keys(ctrl | Qt::Key_L));
    QAction *grapes = addItem(functions, "m_Fkt_Rebsorten", keys(ctrl | Qt::Key_R));
    addItem(functions, "m_Fkt_Tamskell95", "&Tamskell Weinführer", keys(ctrl | Qt::Key_J));
    functions->addSeparator();
    addItem(functions, "m_Fkt_Weinzitate", keys(ctrl | Qt::Key_Z));
    addItem(functions, "m_Fkt_Weinkunde");
    addItem(functions, "m_Fkt_EssenTrinken", keys(ctrl | Qt::Key_S));
    addItem(functions, "m_Fkt_Vorschlagen", "Wein &vorschlagen")->setVisible(false);
    functions->addSeparator();
    addItem(functions, "m_Fkt_UpdateAssi");

    QMenu *stats = addMenu(this, nullptr, bar, "M_Statistik");
    addItem(stats, "m_Stat_Lagerwert");
    addItem(stats, "m_Stat_Weinflasch");
    addItem(stats, "m_Stat_Weintyp");
    addItem(stats, "m_Stat_Trinkreife");
    addItem(stats, "m_Stat_Verbrauch");

    QMenu *help = addMenu(this, nullptr, bar, "M_Hilfe");
    addItem(help, "m_Hilfe_Index", "&Index");
    addItem(help, "m_Hilfe_TipsTricks");
    addItem(help, "m_Hilfe_WhatsNew");
    help->addSeparator();
    QMenu *web = addMenu(this, help, bar, "m_Hilfe_Hompage");
    addItem(web, "m_Hilfe_m_Homepage", "Homepage");
    addItem(web, "m_Hilfe_m_Support", "Support");
    addItem(web, "m_Hilfe_m_FAQ", "FAQ");
    addItem(web, "m_Hilfe_m_Handbuch");
    help->addSeparator();
    addItem(help, "m_Hilfe_Info");

    // Pop-up menus.
    auto *label = new QMenu(this);
    label->setObjectName(QStringLiteral("PopUpEtikett"));
    addItem(label, "puEtikett_einfuegen");
    addItem(label, "puEtikett_kopieren");
    label->addSeparator();
    addItem(label, "puEtikett_loeschen");
    label->addSeparator();
    addItem(label, "puEtikett_einpassen")->setCheckable(true);
    label->addSeparator()->setVisible(false);
    addItem(label, "puEtikett_import");
    addItem(label, "puEtikett_export");
    m_labelMenu = label;
    // Its twin in the Edit menu takes its title and items when the menus are assembled, after
    // the captions are translated.
    auto *labelSub = new QMenu(edit);
    labelSub->setObjectName(QStringLiteral("m_Bearb_Etikett"));

    auto *types = new QMenu(this);
    types->setObjectName(QStringLiteral("PopUpWeinTyp"));
    for (int t = 1; t < WineTypeCount; ++t) {
        QAction *a = types->addAction(QString::fromUtf8(WineTypeNames[t]));
        a->setObjectName(QStringLiteral("m_WeinType%1").arg(t));
        connect(a, &QAction::triggered, this, [this, t] { m_WeinTypeClick(t); });
    }
    auto *currency = new QMenu(this);
    currency->setObjectName(QStringLiteral("PopUpWaehrung"));
    auto *search = new QMenu(this);
    search->setObjectName(QStringLiteral("PopUpWebSearch"));

    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(producers, &QAction::triggered, this, [this] { OpenAddressDialog(1); });
    connect(merchants, &QAction::triggered, this, [this] { OpenAddressDialog(2); });
    connect(kinds, &QAction::triggered, this, [this] { OpenKindDialog(); });
    connect(grapes, &QAction::triggered, this, [this] { OpenGrapeDialog(); });
    connect(places, &QAction::triggered, this, [this] { m_Fkt_LGLClick(); });
    connect(up, &QAction::triggered, this, [up, down] {
        up->setChecked(true);
        down->setChecked(false);
    });
    connect(down, &QAction::triggered, this, [up, down] {
        down->setChecked(true);
        up->setChecked(false);
    });
}

namespace
{

// The toolbar: twelve speed buttons, each the twin of a menu item with its function key.
struct ToolbarButton {
    const char *name;
    const char *caption;
    QToolButton *TMainControls::*button;
    QAction *TMainControls::*twin;
};
constexpr ToolbarButton kToolbar[] = {
    {"bd_hilfe", "Hilfe", &TMainControls::bd_hilfe, &TMainControls::m_Hilfe_Index},
    {"bd_neu", "Neu", &TMainControls::bd_neu, &TMainControls::m_Data_neu},
    {"bd_suchen", "Suchen", &TMainControls::bd_suchen, &TMainControls::m_Data_suchen},
    {"bd_erster", "Erster", &TMainControls::bd_erster, &TMainControls::m_Data_erster},
    {"bd_zurueck", "Zurück", &TMainControls::bd_zurueck, &TMainControls::m_Data_zurueck},
    {"bd_vorwaerts", "Vorwärts", &TMainControls::bd_vorwaerts, &TMainControls::m_Data_vor},
    {"bd_letzter", "Letzter", &TMainControls::bd_letzter, &TMainControls::m_Data_letzter},
    {"bd_loeschen", "Löschen", &TMainControls::bd_loeschen, &TMainControls::m_Data_loeschen},
    {"bd_drucken", "Drucken", &TMainControls::bd_drucken, &TMainControls::m_Datei_Druckassistent},
    {"bd_speichern", "Speichern", &TMainControls::bd_speichern, &TMainControls::m_Data_speichern},
    {"bd_lexikon", "Lexikon", &TMainControls::bd_lexikon, &TMainControls::m_Fkt_Weinkunde},
    {"bd_Update", "Update", &TMainControls::bd_Update, &TMainControls::m_Fkt_UpdateAssi},
};

} // namespace

QFrame *TMainForm::BuildToolbar(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("ButtonPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    for (int i = 0; i < int(std::size(kToolbar)); ++i) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(kToolbar[i].name));
        b->setText(QString::fromUtf8(kToolbar[i].caption));
        b->setToolTip(QStringLiteral("%1 (F%2)").arg(StripMnemonic(b->text())).arg(i + 1));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        // Speed buttons: clicked or reached by their function keys, never a Tab stop (a
        // focused raised button would stay drawn as pressed).
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    row->addStretch(0);
    // The news ticker (Ctrl+Alt+Shift+T) takes the room beside the buttons: it shows whether
    // or not the web-search bar does, and the window needs no more room for it.
    auto *ticker = new QLabel(panel);
    ticker->setObjectName(QStringLiteral("TickerPanel"));
    ticker->setTextFormat(Qt::PlainText);
    ticker->setIndent(6);
    ticker->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    ticker->hide();
    row->addWidget(ticker, 1);
    return panel;
}

void TMainForm::WireControls()
{
    // The menu twin runs the command; the button only triggers it.
    for (const ToolbarButton &b : kToolbar)
        connect(m_ui.*b.button, &QToolButton::clicked, m_ui.*b.twin, &QAction::trigger);
    m_ui.LMDSpeedButton1->setMenu(m_ui.PopUpWebSearch);
}

// Step 6 of the creation: the label pop-up becomes a submenu of Edit before its last two
// items; the wine-type pop-up becomes its last submenu.
void TMainForm::AssembleMenus()
{
    auto *edit = m_ui.M_Bearbeiten;
    const QList<QAction *> items = edit->actions();
    QMenu *labelSub = m_ui.m_Bearb_Etikett;
    labelSub->setTitle(CaptionOf(m_ui.LEtikett));
    labelSub->addActions(m_labelMenu->actions());
    edit->insertMenu(items.value(items.size() - 2), labelSub);

    m_wineTypeMenu = new QMenu(Language ? Language->Translate(1014, QStringLiteral("Weintyp"))
                                        : QStringLiteral("Weintyp"),
                               edit);
    m_wineTypeMenu->setObjectName(QStringLiteral("m_Bearb_Weintyp"));
    auto *types = m_ui.PopUpWeinTyp;
    const QList<QAction *> typeItems = types->actions();
    // The items stand in the order of the types, from type 1.
    for (int i = 0; i < typeItems.size(); ++i) {
        const int t = i + 1;
        typeItems.at(i)->setIcon(m_wineTypeImages.value(t));
        typeItems.at(i)->setText(Setup ? Setup->WineTypeCaptions.at(size_t(t)) : QString());
    }
    m_wineTypeMenu->addActions(typeItems);
    edit->addMenu(m_wineTypeMenu);
    m_ui.m_Fkt_QuickBook->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// An item of the wine-type menu: the type button shows its picture, a wine of the flat name
// list shows it in the tree, and the wine takes the type.
void TMainForm::m_WeinTypeClick(int type)
{
    if (type < 1 || type >= WineTypeCount)
        return;
    SetGlyph(WineTypeButton(), m_wineTypeImages, type);
    const QList<QTreeWidgetItem *> selected = TreeViewWeine->selectedItems();
    if (!selected.isEmpty() && !selected.first()->parent() && selected.first()->childCount() == 0)
        selected.first()->setIcon(0, m_wineTypeImages.value(type));
    TDaMo *dm = DataModule();
    if (!dm || !dm->TWein.isActive() || (dm->TWein.isEmpty() && !dm->TWein.isEditing()))
        return;
    if (!dm->TWein.isEditing())
        dm->TWein.edit();
    dm->TWein.field(QStringLiteral("W_Typ"))->setAsInteger(type);
}

void TMainForm::SetMenuState(TRecordState state)
{
    const auto set = [](std::initializer_list<QToolButton *> buttons, bool on) {
        for (QToolButton *b : buttons)
            b->setEnabled(on);
    };
    const auto records = {m_ui.bd_neu, m_ui.bd_loeschen, m_ui.bd_suchen, m_ui.bd_drucken};
    const auto always = {m_ui.bd_hilfe, m_ui.bd_lexikon, m_ui.bd_Update};
    switch (state) {
    case TRecordState::Browse: {
        set(records, true);
        set({m_ui.bd_speichern}, false);
        set(always, true);
        // An empty cellar has no wine to delete or to search for.
        if (TDaMo *dm = DataModule(); dm && dm->TWein.isActive() && dm->TWein.recordCount() == 0)
            set({m_ui.bd_loeschen, m_ui.bd_suchen}, false);
        // Nor has a group node to delete.
        if (GroupNodeSelected())
            set({m_ui.bd_loeschen}, false);
        break;
    }
    case TRecordState::Insert:
    case TRecordState::Edit:
        set(records, false);
        set({m_ui.bd_speichern}, true);
        // A new wine has no place in the tree's order before it is saved: no step from it.
        if (state == TRecordState::Insert)
            SetNavigationState(1, 0);
        break;
    case TRecordState::Off:
        set(records, false);
        set({m_ui.bd_speichern}, false);
        set(always, false);
        break;
    default:
        break;
    }
    // No sorting, view change or quick withdrawal while a record is edited; and none of them
    // without a database, where the save button is off for another reason.
    const bool free =
        !m_ui.bd_speichern->isEnabled() && state != TRecordState::Off && !DatabaseFailed();
    // An empty cellar has nothing to sort either (as UpdateRecordControls has it).
    TDaMo *dm = DataModule();
    const bool empty = dm && dm->TWein.isActive() && dm->TWein.recordCount() == 0 &&
                       dm->TWein.state() != dv::db::DatasetState::Insert;
    CBAnsicht->setEnabled(free && !empty);
    m_ui.M_Sortieren->setEnabled(free && !empty);
    m_ui.M_Ansicht->setEnabled(free);
    m_ui.m_Fkt_QuickBook->setEnabled(free);
    UpdateWineItems();
}

void TMainForm::UpdateWineItems()
{
    TDaMo *dm = DataModule();
    const bool table = dm && dm->TWein.isActive() && !DatabaseFailed();
    const bool stored = table && dm->TWein.recordCount() > 0;
    const bool wine = stored || (table && dm->TWein.state() == dv::db::DatasetState::Insert);
    // The Edit menu's "Wein einlagern" follows the cellar book's button.
    m_ui.SBEinlagern->setEnabled(wine);
    m_ui.m_Bearb_Duplizieren->setEnabled(stored && m_ui.bd_neu->isEnabled());
    m_ui.m_Bearb_CuvoraTagInfo->setEnabled(wine);
    m_ui.m_Data_Websuche->setEnabled(wine);
    if (m_wineTypeMenu)
        m_wineTypeMenu->menuAction()->setEnabled(wine);
}

void TMainForm::SetNavigationState(int position, int count)
{
    bool back = true;
    bool forward = true;
    if (count <= 1) {
        back = forward = false;
    } else if (position >= count - 1) {
        forward = false;
    } else if (position < 1) {
        back = false;
    }
    m_ui.bd_erster->setEnabled(back);
    m_ui.bd_zurueck->setEnabled(back);
    m_ui.bd_vorwaerts->setEnabled(forward);
    m_ui.bd_letzter->setEnabled(forward);
}

void TMainForm::ShowTagIndicator()
{
    m_ui.imCuvora->setPixmap(
        m_cuvoraImages.value(Setup && Setup->DefSetCuvora ? 1 : 0).pixmap(14, 14));
}

void TMainForm::ApplySettings()
{
    if (!Setup)
        return;
    // Every step under one guard: an error ends the routine silently at that step.
    try {
        // The menu styler of the old window library has no counterpart: Qt's style draws the
        // menus.
        LoadButtonSkin(StoredSkinFolder());

        ShowTagIndicator();

        bool digit = false;
        const bool styled = StyleSwitch(4, &digit);
        const QString fourth = Setup->ShowNewStyle.mid(3, 1);
        if (!digit || fourth == QLatin1String("0"))
            m_ui.ButtonPanel->setProperty("Tag", 999);
        else if (fourth == QLatin1String("1") && styled)
            m_ui.ButtonPanel->setProperty("Tag", 0);

        const int year = dv::shell::clockService().today().year();
        QStringList years;
        FillNumberList(years, year, 1, Setup->ItemsVintage);
        m_ui.DBJahrgang->setItems(years);
        FillNumberList(years, year, -1, Setup->ItemsVintage);
        for (dv::dbui::DBComboBox *box : {m_ui.DBTrinkVon, m_ui.DBTrinkBis, m_ui.DBTrinkIdeal})
            box->setItems(years);
        if (TDaMo *dm = DataModule(); dm && dm->TWein.isActive()) {
            for (const char *f : {"W_Jahrgang", "W_TrinkVon", "W_TrinkBis", "W_TrinkIdeal"})
                if (dv::db::Field *field = dm->TWein.findField(QString::fromLatin1(f)))
                    field->maxValue = year + 40;
        }

        QLabel *const valuations[] = {m_ui.lbPunkte_U1, m_ui.lbPunkte_U2, m_ui.lbPunkte_U3};
        for (int i = 0; i < 3; ++i)
            SetCaption(valuations[i], GetToken(Setup->ItemsValuation, QLatin1Char('|'), i));

        m_showHints = Setup->ShowQuickTip;

        m_ui.m_Datei_Reorganisieren->setVisible(Setup->ShowDBService);
        m_ui.m_Datei_Indexdateien->setVisible(Setup->ShowDBService);
        m_ui.m_Ans_Jahrzahlen->setChecked(Setup->VintageInTree);

        const int must = Setup->DefMostItem;
        SetCaption(
            m_ui.LMostwaage,
            QString::fromUtf8(MustWeightNames[must >= 0 && must < MustWeightCount ? must : 0]) +
                QStringLiteral(" g/l"));

        QFrame *const shapes[] = {m_ui.Shape3, m_ui.Shape4, m_ui.Shape5, m_ui.Shape6, m_ui.Shape7};
        for (int i = 0; i < 5; ++i) {
            QFrame *shape = shapes[i];
            QPalette pal = shape->palette();
            pal.setColor(QPalette::Window, ColorFromBGR(MaturityColors[i + 1]));
            shape->setPalette(pal);
        }

        auto *engine = m_ui.LMDSpeedButton1;
        // The button names the engine a search uses; without one it says so.
        engine->setText(NoEngineCaption());
        engine->setFont(m_ui.SBWebSearch->font());
        engine->setPalette(m_ui.SBWebSearch->palette());
        // The engine menu is emptied first: without stored engines it must not keep items that
        // point past the (now shorter) engine list.
        auto *search = m_ui.PopUpWebSearch;
        search->clear();
        engine->setProperty("Tag", 0);
        BuildWebSearchMenu(search, Language ? Language->Filter : QString(),
                           [this](QAction *item) { WebSearchMenuClick(item); });
        if (!search->actions().isEmpty())
            WebSearchMenuClick(search->actions().constFirst());
        // The captions of the valuations and the must weight may have changed.
        NameFieldsByCaptions();
        // So may the colour of drunk-up wines.
        StatusBar1DrawPanel();
    } catch (const std::exception &) {
        // Settings that cannot be applied leave the window as it was (silently).
    }
}

QString TMainForm::NoEngineCaption()
{
    return LangText(90242, "Keine Suchmaschine");
}

QList<QAction *> TMainForm::WebSearchItems() const
{
    return m_ui.PopUpWebSearch->actions();
}

void TMainForm::WebSearchMenuClick(QAction *item)
{
    // An item and the engine button carry the engine's number in the list the settings store
    // (ui/Buttons.h).
    const int index = item ? item->property("Tag").toInt() : -1;
    if (index < 0 || index >= int(WebSearchEntries.size()))
        return;
    const TWebSearchRec &rec = WebSearchEntries.at(size_t(index));
    auto *engine = m_ui.LMDSpeedButton1;
    auto *search = m_ui.SBWebSearch;
    engine->setProperty("Tag", index);
    // The window's empty entry is no engine: a search with it says so, and so does the button.
    const bool none = rec.Name.isEmpty() && rec.QueryURL.trimmed().isEmpty();
    engine->setText(none ? NoEngineCaption() : EscapeMnemonic(rec.Name));
    if (rec.FontName.isEmpty()) {
        engine->setFont(search->font());
        engine->setPalette(search->palette());
        search->setToolTip(Language ? Language->Translate(12031, QStringLiteral("Web-Suche"))
                                    : QStringLiteral("Web-Suche"));
    } else {
        QFont font = engine->font();
        font.setFamily(rec.FontName);
        font.setBold(rec.Bold == 1);
        engine->setFont(font);
        QPalette pal = engine->palette();
        pal.setColor(QPalette::ButtonText, ColorFromBGR(rec.Color));
        engine->setPalette(pal);
        search->setToolTip(rec.Description);
    }
}
