// The main window of the program (TMainForm): menus, toolbar, the result tree beside the record
// pages and the information sheets, the web-search bar and the status bar of eight panels.
//
// Its life: created before the data module exists (captions set, the "DV2-X118" atom held, no
// data connections) -> first shown (settings applied, controls bound to the data module) ->
// ApplySettings again after a saved settings dialog -> closing with its questions -> closed
// (atom removed, call-backs disconnected). The window is split over several files by area:
// DVMainCreate.cpp (creation, showing, closing, keys and events), DVMainPages.cpp (record pages
// and information sheets), DVMainMenus.cpp (menus, toolbar, settings, states),
// DVMainCaptions.cpp (the caption table), DVMainStatus.cpp (status bar, hints, heading).
#pragma once

#include "app/DVMainControls.h"
#include "app/DVRecordControls.h"
#include "app/DVSortViews.h"
#include "core/CompanionLibs.h"
#include "core/RecordState.h"
#include "core/SortViewId.h"

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTimer>

#include <memory>

class QAbstractButton;
class QAction;
class QResizeEvent;
class QComboBox;
class QPainter;

class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class TDaMo;
class TMainWineTree;
class TRecordControls;
struct TBookFigures;
struct TWineFigures;

namespace dv::ipc
{
class GlobalAtom;
}
namespace dv::dbui
{
class DataLink;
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

// The name of the atom and registered message through which the update assistant asks the
// running program to end.
inline constexpr const char *UpdateAtomName = "DV2-X118";

// The tab bar of the record pages. A tab bar always has a current tab; while a page without a
// tab shows (an information sheet, a statistics page), that tab is drawn as any other, so that
// no tab looks chosen that is not shown.
class TPageTabs : public QTabBar
{
    Q_OBJECT
public:
    using QTabBar::QTabBar;
    void SetNoneChosen(bool none);
    bool NoneChosen() const { return m_noneChosen; }
    // What the tab is drawn with; its state tells whether it looks chosen.
    QStyleOptionTab TabOption(int index) const;

protected:
    void initStyleOption(QStyleOptionTab *option, int tabIndex) const override;

private:
    bool m_noneChosen = false;
};

// The record pages and information sheets: a tab bar for the six record pages over a stack of
// all eighteen pages; the information sheets have no tab. A page scrolls when the window is
// lower or narrower than the page's layout.
class TPageControl : public QWidget
{
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);
    // Adds a page; withTab gives it a tab (the record pages).
    void addPage(QWidget *page, bool withTab);
    QWidget *activePage() const;
    // Makes the page the active one; changed() follows when it was not.
    void setActivePage(QWidget *page);
    // Makes the page the active one and runs the change handlers (changed()) also when it was
    // already: what the page shows follows the wine or group selected now.
    void showPage(QWidget *page);
    int pageIndex(const QWidget *page) const;
    QWidget *page(int index) const;
    int pageCount() const;
    TPageTabs *tabBar() const { return m_tabs; }
    // Switches every tab on or off; the page shown stays.
    void SetTabsEnabled(bool on);

signals:
    void changed();

private:
    TPageTabs *m_tabs;
    QStackedWidget *m_stack;
};

// The status bar: eight panels side by side.
class TStatusPanels : public QFrame
{
    Q_OBJECT
public:
    explicit TStatusPanels(QWidget *parent = nullptr);
    static constexpr int PanelCount = 8;
    QLabel *panel(int index) const { return m_panels.value(index); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);
    void setPanelWidth(int index, int width);
    QRect panelRect(int index) const;

private:
    void fitPanel(int index);
    QList<QLabel *> m_panels;
    QList<int> m_widths;
};

// The wines of the wine table by catalogue: the window shows its own wines, which carry the
// catalogue marker; a filter by another catalogue shows that one's.
enum class TCatalogFilter { OwnWines, Catalogue };

// The window is what its parts need of it (TWineWindow for the result tree and the wine
// commands, TRecordWindow for the record pages); it implements those interfaces privately, so
// that the parts reach it only through them. Everything else is its own: public are its life,
// its table of controls and the few read-only queries that tests and tools read.
class TMainForm : public QMainWindow, public TWineWindow, public TRecordWindow
{
    Q_OBJECT
public:
    // Runs the creation steps (FormCreate).
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Uses this data module instead of the program's (DaMo) from the first showing on.
    void SetDataModule(TDaMo *daMo) { m_daMo = daMo; }
    // The window's controls, filled at its creation.
    const TMainControls &Controls() const { return m_ui; }
    // The entries of that table that are not filled as they should be (none in a sound build).
    QStringList ControlProblems() const;
    TDaMo *DataModule() const;
    bool DatabaseFailed() const;

    // --- Lifecycle -------------------------------------------------------------------------
    void FormCreate();
    void FormShow();
    void ApplySettings();
    void TranslateCaptions();
    // Each wine field takes the caption beside its control as the name the user reads.
    void NameFieldsByCaptions();
    // The update assistant's message: the window comes to the front and closes as the user
    // closes it, with its questions; an answer that keeps it open is sent to the assistant.
    void UpdateMessage();
    bool AtomHeld() const;

    // --- What tests and tools read ---------------------------------------------------------
    // Queries with no user action of their own; they change nothing.
    // The view the result tree shows (SortView::Id), -1 for none.
    int CurrentView() const override;
    QStringList TickerLines() const;
    // The names of the pie's slices: "- ohne -" and the items of the wine-type menu.
    QStringList DistributionTypeNames() const;
    // The engine list of the web-search bar, as the last ApplySettings read it.
    QList<QAction *> WebSearchItems() const;
    // The status bar (its panels are read as the user reads them).
    TStatusPanels *StatusBar1 = nullptr;
    // The timer of the quotes shown after the start; scripted runs stop it.
    QTimer ZitateTimer;
    // What the benchmarks draw: a group's page in the view by ideal drinking year.
    // The pie chart of the wines whose ideal drinking year is the group's text (a text that is
    // no number: the wines without one).
    void ShowIdealYearDistribution(const QString &groupText);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Tells the update assistant that waits for the end that the program stays.
    void AnswerEndRequests();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // --- The result tree's and the wine commands' window (TWineWindow) ------------------------
    QWidget *Form() override { return this; }
    QWidget *ActivePage() const override;
    void ShowPage(QWidget *page) override;
    QWidget *RememberedPage() const override { return m_rememberedPage; }
    void SetRememberedPage(QWidget *page) override { m_rememberedPage = page; }
    QStringList DishItems() const override;
    void ShowSearchDialog() override;
    void ChooseWineType(int type) override;
    void ClearLabelPicture() override;
    void SetNameFieldLocked(bool locked) override;
    void RunWebSearch() override;
    void ShowReferencesItemOnce() override;

    // --- The record pages' window (TRecordWindow) ---------------------------------------------
    void RecordPageShown(QWidget *page) override;

    // --- States ----------------------------------------------------------------------------
    void SetMenuState(TRecordState state) override;
    void SetNavigationState(int position, int count) override;
    // The items that act on the wine shown follow whether there is one: storing, tag
    // information, the wine type, the label import and the web search of the wine's name are
    // off in an empty cellar; duplicating needs a stored wine and the new-wine command on.
    void UpdateWineItems();
    void ShowWineHeading(bool heading, bool flag) override;
    void SetCatalogFilter(TCatalogFilter filter, const QString &catalogue);
    void SetNameFieldProtection(bool on);
    void CheckWineGuideAvailable();
    void ApplicationHint(const QString &hint);
    void WebSearchMenuClick(QAction *item);
    // The engine button's caption when a search has no engine to use.
    static QString NoEngineCaption();
    // An item of the wine-type menu: the type 1 to 8.
    void m_WeinTypeClick(int type);
    // The status bar's indicator imCuvora: automatic bottle tags on or off.
    void ShowTagIndicator();

    // --- Skins (DVMainSkins.cpp) ------------------------------------------------------------
    // Loads the pictures of a skin folder (ending with "/") onto the toolbar and the menus.
    void LoadButtonSkin(const QString &folder);
    void SetSkinGlyph(const QString &file, QAbstractButton *button, QAction *item);
    // Fills the View menu's skin list from the skins below root.
    void BuildSkinMenu(const QString &root);
    void SkinMenuClick(int index);
    // The folder of each entry of the skin list, by its place in the list.
    QStringList SkinFolders;

    // --- Commands (DVMainCommands.cpp) -------------------------------------------------------
    void MenuDatensatzClick();
    void M_DateiClick();
    void M_BearbeitenClick();
    void M_AnsichtClick();
    // Reorganise (pack) or new index files: every table in turn with the database closed to
    // the window, which comes back as it was also after a failure.
    void RunMaintenance(bool pack);
    void m_Datei_ReferenzenClick();
    void m_Datei_DatensicherungClick();
    void m_Datei_ImportierenClick();
    void m_Bearb_DuplizierenClick();
    void m_Hilfe_InfoClick();
    void LMDSpeedButton1Click();
    // The web search with the chosen engine; fromButton false: the wine's name is searched.
    // True when an address was opened.
    bool SBWebSearchClick(bool fromButton);
    // "Essen + Trinken" (Ctrl+S, a click on the dish picture ISpeisen): the dish rules.
    void m_Fkt_EssenTrinkenClick();
    // The address of the address sheet as text on the clipboard.
    void SBAdress2ClipClick();
    // The hidden "Wein vorschlagen" (Ctrl+W): a wine whose ideal drinking year is this year,
    // chosen at random in the result tree. False when there is none.
    bool m_WeinVorschlagenClick();

    // --- Layout (DVMainLayout.cpp) -----------------------------------------------------------
    void FormResize();
    // The window at its first showing: no larger than the free area of its screen, so that
    // its frame and status bar stand on a small laptop's screen too.
    void FitIntoScreen();
    // Status panel 0 ends where the record pages begin.
    void MainSplitterMoved();
    // The logo shown or folded away, giving its room to the view box.
    void DVImageClick();
    // The news ticker (Ctrl+Alt+Shift+T) started or stopped; a click on it shows its lines.
    void ToggleTicker() override;
    void TickerPanelClick();
    // Status panel 1 in the heading colour of drunk-up wines while TDaMo::ShowFinished is set.
    void StatusBar1DrawPanel();
    // The wine heading over a record page, when the tree's selected node is a wine.
    void ShowRecordHeading();
    // The chapters of the dish rules on TSRegeln and the picture ISpeisen, from the system
    // texts.
    void FillDishRules();

    // --- Library calls (DVMainLibraries.cpp) --------------------------------------------------
    void bd_druckenClick();
    void CallExportDLL(ExcelVersion version);
    void m_PalmExClick();
    void m_Fkt_WeinkundeClick();
    // The settings dialog; true when it saved (the settings are then applied again).
    bool m_Datei_EinstellungenClick();
    void Zitate_BtnClick();
    void bd_UpdateClick();

    // --- Kept list dialogs (Edit menu) -------------------------------------------------------
    // The address dialog for producers (1) or merchants (2), on the wine's address.
    void OpenAddressDialog(int kind);
    // The wine-kind dialog, on the wine's kind.
    void OpenKindDialog();
    // The grape-variety dialog on the wine's main variety and blend; what the user takes over
    // goes into W_Rebsorten and, when slot 1 was picked, W_RebID (the wine is then edited).
    void OpenGrapeDialog() override;

    // --- Statistics pages (DVMainStatistics.cpp) ---------------------------------------------
    // The stock overview on TSStatistik2.
    void m_Stat_LagerwertClick();
    // The pie charts of the bottles (kind 15) and of the wines (kind 5) per wine type.
    void m_StatistikBestand();
    void m_StatistikTypen();
    // The stock per ideal drinking year against last year's consumption.
    void m_Stat_TrinkreifeClick();
    // Consumption per month and year, in total, and this month's withdrawals on TSVerbrauch.
    void m_Stat_VerbrauchClick();
    // The pie chart of statistics kind 5, 15 or 25 for value on TSStatistik, titled with the
    // total and the noun.
    void ShowDistributionChart(int kind, int value, const QString &heading, const QString &noun);
    // The pie's marks show each slice's share (percent) or its number.
    void SetPieMarks(bool percent);
    // The chart as a picture on white, and the consumption figures as text, to the clipboard.
    void SBZKopieClick();
    void SBCopy2ClipClick();

    // --- Vintage-table page (DVMainVintage.cpp) -----------------------------------------------
    // The country filter's items: "Alle" and the countries with rated vintages.
    void FillVintageCountryFilter();
    // The vintage table shows the year (0: every year but 0) of the chosen country.
    void FilterVintageTable(int year) override;
    void cbJahrFilterChange();
    // Paints a cell of DBGridJahre: the year in its maturity colour, a note mark for a memo.
    bool DBGridJahreDrawColumnCell(QPainter &painter, const QRect &rect, int row, int column,
                                   bool selected);
    // The legend and the memo below the grid are never edited: the focus goes to the grid.
    void NoEnterForMemos();
    void m_KarteiAnsichtClick();

    // --- Functions menu ----------------------------------------------------------------------
    // The country, region and site assistant, on the country the main window shows.
    void m_Fkt_LGLClick();

    // --- What the data module's notices and the wine commands reach -------------------------
    void UpdateRecordControls();
    // A group node of the result tree is selected: no wine heading, nothing to delete.
    bool GroupNodeSelected() const;
    void CBAnsichtChange(QObject *sender);
    void SetStatusPanel(int panel, const QString &text) override;
    QAbstractButton *WineTypeButton();
    QList<QIcon> WineTypeImages() const override;
    QLabel *LabelImage();
    QWidget *LabelPlaceholder();
    void SetBottleTypes(const QStringList &types);
    int CellarBookVisibleRows() const override;

    // --- State of the window ---------------------------------------------------------------
    QWidget *m_rememberedPage = nullptr;
    bool ResultTreeClearing = false;
    TPageControl *PageControl = nullptr;
    QTreeWidget *TreeViewWeine = nullptr;
    QComboBox *CBAnsicht = nullptr;

    // Creation of the widgets, by area.
    void BuildMenus();
    // A Sort menu item: the view box shows its view, and the tree is built for it.
    void ChooseView(SortView::Id view);
    QFrame *BuildToolbar(QWidget *parent);
    void BuildStatusBar();
    // The pages in their order: the six record pages with tabs, then the information sheets.
    void BuildPages();
    void BuildMasterPage();
    void BuildStoragePage();
    void BuildRatingPage();
    void BuildNotesPage();
    void BuildCellarBookPage();
    void BuildDishPage();
    void BuildHeadingSheet(const char *name, const char *heading);
    void BuildDetailsSheet();
    void BuildAddressSheet();
    void BuildDishRulesSheet();
    void BuildFlagsSheet();
    void BuildCountrySheet();
    void BuildVintageSheet();
    void BuildStatisticsSheet();
    void BuildStockFiguresSheet();
    void BuildConsumptionSheet();
    // The legend memos of the vintage page as wide as their (translated) lines.
    void FitLegends();
    QFrame *BuildWebSearchBar(QWidget *parent);
    // The connections between controls made once the table of controls is filled.
    void WireControls();
    void BindDataControls();
    void AssembleMenus();
    void ConnectCommands();
    void FollowCommandStates();
    void ConnectStatistics();
    void ConnectVintagePage();
    void ShowStatisticsSheet(QWidget *sheet);
    QString StoredSkinFolder() const;
    void ReadViewOptions();
    void DisableWithoutDatabase();
    bool FormKeyDown(QKeyEvent *event);
    // Clicks and double-clicks on the window's pictures and panels; true when used up.
    bool WindowMouseEvent(QWidget *watched, QEvent *event);
    void DisconnectCallbacks();
    // Listens to the data module's notices and gives its wine fields the drop-down rules.
    void ConnectDataModule(TDaMo &dm);
    void ShowWine(const TWineFigures &wine);
    void ShowWineLabel();
    void ShowBook(const TBookFigures &book);
    void ShowVintage(int band, int maturity);

    TMainControls m_ui;
    // The result tree with the wine commands and the record pages' controls: made at the first
    // showing over a database, children of the window.
    TMainWineTree *m_wineTree = nullptr;
    TRecordControls *m_recordControls = nullptr;
    TDaMo *m_daMo = nullptr;
    // The data modules this window listens to (its own, and the program's when another).
    QList<QPointer<TDaMo>> m_listenedTo;
    std::unique_ptr<dv::ipc::GlobalAtom> m_atom;
    bool m_shown = false;
    bool m_endRequested = false; // the update assistant's close is on its way
    bool m_closing = false;      // the closing questions are open
    bool m_closed = false;
    bool m_showHints = true;
    bool m_statisticsCommand = false;
    QMenu *m_wineTypeMenu = nullptr;
    QMenu *m_labelMenu = nullptr;
    QList<QIcon> m_wineTypeImages;
    QList<QIcon> m_cuvoraImages;
    // A click on the logo waits for the double-click time: a double-click shows the about box
    // instead.
    QTimer m_logoClick;
    bool m_logoDoubleClicked = false;
    QTimer m_tickerTimer;
    int m_tickerLine = 0;
    QPointer<QWidget> m_tickerPopup;
    // Data-aware controls and the name of the data module's source each one shows.
    QList<QPair<dv::dbui::DataLink *, QString>> m_links;
};

// The columns of a row of the cellar book (its heading or an entry), from the left.
enum class CellarBookColumn { Icon, Date, Quantity, Stock, Occasion, Note };
// The label of that column in the row; nullptr when the row has none.
QLabel *CellarBookCell(const QFrame &row, CellarBookColumn column);

// Character n (from 1) of the setting ShowNewStyle as a switch: "0" or no digit means off.
bool StyleSwitch(int n, bool *isDigit = nullptr);

// The ids and object names of the caption table's rows that set one caption each.
QList<QPair<int, QString>> CaptionTableTargets();
// Puts the window's own (German) captions on it, as it is designed.
void ApplyDesignCaptions(QWidget *form);
// The German caption the table gives the object of that name; empty for a name it captions
// not at all or not by its caption alone. The menus take their items' captions from here.
QString DesignCaption(const char *target);

// The main window of the running program (nullptr before its creation and after it closed):
// the kept dialogs reach it through this pointer.
extern TMainForm *MainForm;
