// Menus and toolbar of the main window, the states of its commands, and applying the settings.
#include "app/DVMain.h"

#include "core/Mnemonic.h"
#include "ui/Captions.h"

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

namespace
{

// The views of the result tree: Sort menu item, its shortcut; the item's Tag is the index.
struct SortItem {
    const char *name;
    Qt::Key key;
};
constexpr SortItem kSortItems[] = {
    {"m_Sort_Name", Qt::Key_N},       {"m_Sort_Bestand", Qt::Key_B},
    {"m_Sort_Erzeuger", Qt::Key_E},   {"m_Sort_Gebiet", Qt::Key_G},
    {"m_Sort_Haendler", Qt::Key_H},   {"m_Sort_Jahrgang", Qt::Key_J},
    {"m_Sort_Kaufpreis", Qt::Key_P},  {"m_Sort_Lagerplatz", Qt::Key_Z},
    {"m_Sort_Land", Qt::Key_L},       {"m_Sort_Praedikat", Qt::Key_K},
    {"m_Sort_Rebsorte", Qt::Key_R},   {"m_Sort_Speisen", Qt::Key_S},
    {"m_Sort_Trinkreife", Qt::Key_T}, {"m_Sort_Weinart", Qt::Key_A},
    {"m_Sort_Weintyp", Qt::Key_W},
};

} // namespace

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
    addItem(exportMenu, "m_ExcelEx95", "Excel 5.0/&95")->setProperty("Tag", 1);
    addItem(exportMenu, "m_ExcelEx97", "Excel 97/&2000")->setProperty("Tag", 2);
    addItem(exportMenu, "m_PalmEx", "&Palm - Tealinfo")->setEnabled(false);
    QMenu *print = addMenu(this, file, bar, "m_Datei_Drucken");
    addItem(print, "m_Datei_Druckassistent", keys(Qt::Key_F9));
    file->addSeparator();
    addItem(file, "m_Datei_Einstellungen");
    file->addSeparator();
    addItem(file, "m_Datei_Beenden");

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
    addItem(addresses, "m_Bearb_m_Erzeuger", keys(ctrl | Qt::Key_E));
    addItem(addresses, "m_Bearb_m_Haendler", keys(ctrl | Qt::Key_H));
    addItem(edit, "m_Bearb_Weinarten", keys(ctrl | Qt::Key_A));
    QMenu *rating = addMenu(this, edit, bar, "m_Bearb_Bewert");
    addItem(rating, "m_Bearbeiten_m_DLG");
    addItem(rating, "m_Bearbeiten_m_20Punkte");
    addItem(edit, "m_Bearb_Trinktemp", keys(ctrl | Qt::Key_T));
    addItem(edit, "m_Bearb_CuvoraTagInfo", keys(ctrl | Qt::SHIFT | Qt::Key_O))
        ->setProperty("Tag", 1);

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
    for (int i = 0; i < int(std::size(kSortItems)); ++i) {
        QAction *a = addItem(sort, kSortItems[i].name, keys(ctrl | Qt::ALT | kSortItems[i].key));
        a->setProperty("Tag", i);
        connect(a, &QAction::triggered, this, [this, a] { CBAnsichtChange(a); });
    }

    QMenu *functions = addMenu(this, nullptr, bar, "M_Funktionen");
    addItem(functions, "m_Fkt_QuickBook");
    addItem(functions, "m_Fkt_Cuvora", keys(ctrl | Qt::Key_O));
    addItem(functions, "m_Fkt_LGL", keys(ctrl | Qt::Key_L));
    addItem(functions, "m_Fkt_Rebsorten", keys(ctrl | Qt::Key_R));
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
    addItem(stats, "m_Stat_Weinflasch")->setProperty("Tag", 15);
    addItem(stats, "m_Stat_Weintyp")->setProperty("Tag", 5);
    addItem(stats, "m_Stat_Trinkreife");
    addItem(stats, "m_Stat_Verbrauch");

    QMenu *help = addMenu(this, nullptr, bar, "M_Hilfe");
    addItem(help, "m_Hilfe_Index", "&Index");
    addItem(help, "m_Hilfe_TipsTricks");
    addItem(help, "m_Hilfe_WhatsNew");
    help->addSeparator();
    QMenu *web = addMenu(this, help, bar, "m_Hilfe_Hompage");
    addItem(web, "m_Hilfe_m_Homepage", "Homepage")->setProperty("Tag", 1);
    addItem(web, "m_Hilfe_m_Support", "Support")->setProperty("Tag", 2);
    addItem(web, "m_Hilfe_m_FAQ", "FAQ")->setProperty("Tag", 3);
    addItem(web, "m_Hilfe_m_Handbuch")->setProperty("Tag", 4);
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

    auto *types = new QMenu(this);
    types->setObjectName(QStringLiteral("PopUpWeinTyp"));
    for (int t = 1; t < WineTypeCount; ++t) {
        QAction *a = types->addAction(QString::fromUtf8(WineTypeNames[t]));
        a->setObjectName(QStringLiteral("m_WeinType%1").arg(t));
        a->setProperty("Tag", t);
    }
    auto *currency = new QMenu(this);
    currency->setObjectName(QStringLiteral("PopUpWaehrung"));
    auto *search = new QMenu(this);
    search->setObjectName(QStringLiteral("PopUpWebSearch"));

    connect(action("m_Datei_Beenden"), &QAction::triggered, this, &QWidget::close);
    connect(action("m_Bearb_m_Erzeuger"), &QAction::triggered, this,
            [this] { OpenAddressDialog(1); });
    connect(action("m_Bearb_m_Haendler"), &QAction::triggered, this,
            [this] { OpenAddressDialog(2); });
    connect(action("m_Bearb_Weinarten"), &QAction::triggered, this, [this] { OpenKindDialog(); });
    connect(action("m_Fkt_Rebsorten"), &QAction::triggered, this, [this] { OpenGrapeDialog(); });
    connect(action("m_Fkt_LGL"), &QAction::triggered, this, [this] { m_Fkt_LGLClick(); });
    connect(up, &QAction::triggered, this, [up, down] {
        up->setChecked(true);
        down->setChecked(false);
    });
    connect(down, &QAction::triggered, this, [up, down] {
        down->setChecked(true);
        up->setChecked(false);
    });
}

// The toolbar: twelve speed buttons, each the twin of a menu item with its function key.
void TMainForm::BuildToolbar(QWidget *parent)
{
    struct ButtonDef {
        const char *name;
        const char *caption;
        const char *twin;
    };
    static constexpr ButtonDef kButtons[] = {
        {"bd_hilfe", "Hilfe", "m_Hilfe_Index"},
        {"bd_neu", "Neu", "m_Data_neu"},
        {"bd_suchen", "Suchen", "m_Data_suchen"},
        {"bd_erster", "Erster", "m_Data_erster"},
        {"bd_zurueck", "Zurück", "m_Data_zurueck"},
        {"bd_vorwaerts", "Vorwärts", "m_Data_vor"},
        {"bd_letzter", "Letzter", "m_Data_letzter"},
        {"bd_loeschen", "Löschen", "m_Data_loeschen"},
        {"bd_drucken", "Drucken", "m_Datei_Druckassistent"},
        {"bd_speichern", "Speichern", "m_Data_speichern"},
        {"bd_lexikon", "Lexikon", "m_Fkt_Weinkunde"},
        {"bd_Update", "Update", "m_Fkt_UpdateAssi"},
    };
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("ButtonPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    for (int i = 0; i < int(std::size(kButtons)); ++i) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setText(QString::fromUtf8(kButtons[i].caption));
        b->setToolTip(QStringLiteral("%1 (F%2)").arg(StripMnemonic(b->text())).arg(i + 1));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        row->addWidget(b);
        // The menu twin runs the command; the button only triggers it.
        QAction *twin = action(kButtons[i].twin);
        connect(b, &QToolButton::clicked, twin, &QAction::trigger);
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
}

QAction *TMainForm::action(const char *name) const
{
    return findChild<QAction *>(QString::fromLatin1(name));
}

QWidget *TMainForm::widget(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

// Step 6 of the creation: the label pop-up becomes a submenu of Edit before its last two
// items; the wine-type pop-up becomes its last submenu.
void TMainForm::AssembleMenus()
{
    auto *edit = child<QMenu>("M_Bearbeiten");
    const QList<QAction *> items = edit->actions();
    auto *labelSub = new QMenu(CaptionOf(child<QLabel>("LEtikett")), edit);
    labelSub->setObjectName(QStringLiteral("m_Bearb_Etikett"));
    labelSub->addActions(m_labelMenu->actions());
    edit->insertMenu(items.value(items.size() - 2), labelSub);

    m_wineTypeMenu = new QMenu(Language ? Language->Translate(1014, QStringLiteral("Weintyp"))
                                        : QStringLiteral("Weintyp"),
                               edit);
    m_wineTypeMenu->setObjectName(QStringLiteral("m_Bearb_Weintyp"));
    auto *types = child<QMenu>("PopUpWeinTyp");
    const QList<QAction *> typeItems = types->actions();
    for (int i = 0; i < typeItems.size(); ++i) {
        const int t = typeItems.at(i)->property("Tag").toInt();
        typeItems.at(i)->setIcon(m_wineTypeImages.value(t));
        typeItems.at(i)->setText(Setup ? Setup->WineTypeCaptions.at(size_t(t)) : QString());
    }
    m_wineTypeMenu->addActions(typeItems);
    edit->addMenu(m_wineTypeMenu);
    for (QAction *item : typeItems)
        connect(item, &QAction::triggered, this, [this, item] { m_WeinTypeClick(item); });
    action("m_Fkt_QuickBook")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// An item of the wine-type menu: the type button shows its picture, a wine of the flat name
// list shows it in the tree, and the wine takes the type.
void TMainForm::m_WeinTypeClick(QAction *item)
{
    const int type = item ? item->property("Tag").toInt() : 0;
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

void TMainForm::SetMenuState(int state)
{
    auto set = [this](const char *name, bool on) {
        if (QWidget *w = widget(name))
            w->setEnabled(on);
    };
    const char *records[] = {"bd_neu", "bd_loeschen", "bd_suchen", "bd_drucken"};
    const char *always[] = {"bd_hilfe", "bd_lexikon", "bd_Update"};
    switch (state) {
    case 0: {
        for (const char *n : records)
            set(n, true);
        set("bd_speichern", false);
        for (const char *n : always)
            set(n, true);
        // An empty cellar has no wine to delete or to search for.
        if (TDaMo *dm = DataModule(); dm && dm->TWein.isActive() && dm->TWein.recordCount() == 0) {
            set("bd_loeschen", false);
            set("bd_suchen", false);
        }
        break;
    }
    case 1:
    case 2:
        for (const char *n : records)
            set(n, false);
        set("bd_speichern", true);
        // A new wine has no place in the tree's order before it is saved: no step from it.
        if (state == 1)
            SetNavigationState(1, 0);
        break;
    case 99:
        for (const char *n : records)
            set(n, false);
        set("bd_speichern", false);
        for (const char *n : always)
            set(n, false);
        break;
    default:
        break;
    }
    // No sorting, view change or quick withdrawal while a record is edited; and none of them
    // without a database, where the save button is off for another reason.
    const bool free = !widget("bd_speichern")->isEnabled() && state != 99 && !DatabaseFailed();
    // An empty cellar has nothing to sort either (as UpdateRecordControls has it).
    TDaMo *dm = DataModule();
    const bool empty = dm && dm->TWein.isActive() && dm->TWein.recordCount() == 0 &&
                       dm->TWein.state() != dv::db::DatasetState::Insert;
    CBAnsicht->setEnabled(free && !empty);
    child<QMenu>("M_Sortieren")->setEnabled(free && !empty);
    child<QMenu>("M_Ansicht")->setEnabled(free);
    action("m_Fkt_QuickBook")->setEnabled(free);
    UpdateWineItems();
}

void TMainForm::UpdateWineItems()
{
    TDaMo *dm = DataModule();
    const bool table = dm && dm->TWein.isActive() && !DatabaseFailed();
    const bool stored = table && dm->TWein.recordCount() > 0;
    const bool wine = stored || (table && dm->TWein.state() == dv::db::DatasetState::Insert);
    // The Edit menu's "Wein einlagern" follows the cellar book's button.
    widget("SBEinlagern")->setEnabled(wine);
    action("m_Bearb_Duplizieren")->setEnabled(stored && widget("bd_neu")->isEnabled());
    action("m_Bearb_CuvoraTagInfo")->setEnabled(wine);
    action("m_Data_Websuche")->setEnabled(wine);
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
    widget("bd_erster")->setEnabled(back);
    widget("bd_zurueck")->setEnabled(back);
    widget("bd_vorwaerts")->setEnabled(forward);
    widget("bd_letzter")->setEnabled(forward);
}

void TMainForm::ShowTagIndicator()
{
    child<QLabel>("imCuvora")
        ->setPixmap(m_cuvoraImages.value(Setup && Setup->DefSetCuvora ? 1 : 0).pixmap(14, 14));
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
            widget("ButtonPanel")->setProperty("Tag", 999);
        else if (fourth == QLatin1String("1") && styled)
            widget("ButtonPanel")->setProperty("Tag", 0);

        const int year = dv::shell::clockService().today().year();
        QStringList years;
        FillNumberList(years, year, 1, Setup->ItemsVintage);
        child<dv::dbui::DBComboBox>("DBJahrgang")->setItems(years);
        FillNumberList(years, year, -1, Setup->ItemsVintage);
        for (const char *name : {"DBTrinkVon", "DBTrinkBis", "DBTrinkIdeal"})
            child<dv::dbui::DBComboBox>(name)->setItems(years);
        if (TDaMo *dm = DataModule(); dm && dm->TWein.isActive()) {
            for (const char *f : {"W_Jahrgang", "W_TrinkVon", "W_TrinkBis", "W_TrinkIdeal"})
                if (dv::db::Field *field = dm->TWein.findField(QString::fromLatin1(f)))
                    field->maxValue = year + 40;
        }

        for (int i = 0; i < 3; ++i)
            SetCaption(widget(QStringLiteral("lbPunkte_U%1").arg(i + 1).toLatin1().constData()),
                       GetToken(Setup->ItemsValuation, QLatin1Char('|'), i));

        m_showHints = Setup->ShowQuickTip;

        action("m_Datei_Reorganisieren")->setVisible(Setup->ShowDBService);
        action("m_Datei_Indexdateien")->setVisible(Setup->ShowDBService);
        action("m_Ans_Jahrzahlen")->setChecked(Setup->VintageInTree);

        const int must = Setup->DefMostItem;
        SetCaption(
            widget("LMostwaage"),
            QString::fromUtf8(MustWeightNames[must >= 0 && must < MustWeightCount ? must : 0]) +
                QStringLiteral(" g/l"));

        for (int i = 0; i < 5; ++i) {
            QWidget *shape = widget(QStringLiteral("Shape%1").arg(i + 3).toLatin1().constData());
            QPalette pal = shape->palette();
            pal.setColor(QPalette::Window, ColorFromBGR(MaturityColors[i + 1]));
            shape->setPalette(pal);
        }

        auto *engine = child<QToolButton>("LMDSpeedButton1");
        const QString site = Language ? Language->Website : QString();
        const qsizetype dot = site.indexOf(QLatin1Char('.'));
        engine->setText(dot >= 0 ? site.mid(dot + 1) : QString());
        // The engine menu is emptied first: without stored engines it must not keep items that
        // point past the (now shorter) engine list.
        auto *search = child<QMenu>("PopUpWebSearch");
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

QList<QAction *> TMainForm::WebSearchItems() const
{
    return child<QMenu>("PopUpWebSearch")->actions();
}

void TMainForm::WebSearchMenuClick(QAction *item)
{
    const int index = item ? item->property("Tag").toInt() : -1;
    if (index < 0 || index >= int(WebSearchEntries.size()))
        return;
    const TWebSearchRec &rec = WebSearchEntries.at(size_t(index));
    auto *engine = child<QToolButton>("LMDSpeedButton1");
    auto *search = child<QToolButton>("SBWebSearch");
    engine->setProperty("Tag", index);
    engine->setText(EscapeMnemonic(rec.Name));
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
