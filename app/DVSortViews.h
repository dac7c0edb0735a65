// The result tree of the main window: the wines of the cellar in one of fifteen sort views,
// grouped under group nodes where the view groups, coloured by their state, kept in step with
// the wine table while the user browses, and rebuilt whole when the view changes.
//
// TResultTree holds the logic, over the rows that data/SortViewRows reads for a view; it runs
// on any window that implements TWineWindow (the main window, or a small stand-in in the tests)
// and takes the window's controls from its table of controls (ControlsOf): TreeViewWeine,
// CBAnsicht, m_sort_Auf, m_sort_Ab, m_Ans_Getrunken, bd_loeschen, bd_speichern, DBName,
// Label1000, LKEintraege, PAbdeck and the pages of the group nodes (app/SortViewControls). A
// Sort menu item chooses its view by ChooseView.
#pragma once

#include "app/DVMainControls.h"
#include "core/RecordState.h"
#include "core/SortViewId.h"
#include "data/SortViewRows.h"
#include "dialogs/DVTree.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDaMo;

namespace dv::db
{
class DataSource;
}

// What the tree and the wine commands need of their window beyond its named controls.
class TWineWindow
{
public:
    virtual ~TWineWindow() = default;
    // The window whose children carry the component names.
    virtual QWidget *Form() = 0;
    virtual void SetStatusPanel(int panel, const QString &text) = 0;
    virtual void SetMenuState(TRecordState state) = 0;
    virtual void SetNavigationState(int position, int count) = 0;
    // Wine heading and bottle-type label (heading), country flag (flag).
    virtual void ShowWineHeading(bool heading, bool flag) = 0;
    // Record pages and information sheets.
    virtual QWidget *ActivePage() const = 0;
    // Makes the page the active one and runs the page control's change handler.
    virtual void ShowPage(QWidget *page) = 0;
    virtual QWidget *RememberedPage() const = 0;
    virtual void SetRememberedPage(QWidget *page) = 0;
    // The items of the dish list DBSpeisenMenu (dishes 1 to 17), as captions ("&&" for "&").
    virtual QStringList DishItems() const = 0;
    // The image list of the wine types (index = W_Typ).
    virtual QList<QIcon> WineTypeImages() const = 0;
    // Filters the vintage table to one year (0: none), while the vintage page is active.
    virtual void FilterVintageTable(int year) = 0;
    // Rows the cellar-book grid shows at once.
    virtual int CellarBookVisibleRows() const = 0;

    // For the wine commands.
    virtual void ShowSearchDialog() = 0;
    // Chooses a wine type as its item of the wine-type menu does (1 "Rotwein").
    virtual void ChooseWineType(int type) = 0;
    virtual void ClearLabelPicture() = 0;
    // Locks or unlocks the name field DBName while the name protection is on.
    virtual void SetNameFieldLocked(bool locked) = 0;
    virtual void RunWebSearch() = 0;
    virtual void ToggleTicker() = 0;
    // The File menu shows "Re&ferenzen herstellen" the next time it opens.
    virtual void ShowReferencesItemOnce() = 0;
};

// The generic detail page TSDetails as the record pages read it.
struct TDBSheetRec {
    QString Caption;
    int HelpContext = 0;
    dv::db::DataSource *DataSource = nullptr;
    QString TextField;
    QString MemoField;
};
extern TDBSheetRec DetailSheet;

// The status bar's sort caption of a view: " Sortierung: Name (+)", "(-)" when descending.
QString SortCaption(const QString &view, bool ascending);

class TResultTree : public QObject
{
    Q_OBJECT
public:
    TResultTree(TDaMo &damo, TWineWindow &window, QObject *parent = nullptr);
    ~TResultTree() override;

    // Connects the tree's selection and double-click, the view box and the Sort menu.
    void Connect();

    // Rebuilds the tree for the view chosen in the view box; sender is the control that asks
    // (the box, the save button).
    void CBAnsichtChange(QObject *sender);
    // A Sort menu item: the view box shows the view and takes the focus, and the tree is
    // rebuilt for it.
    void ChooseView(SortView::Id view);
    // Fills the tree for one view. A failure leaves the tree and Query1 as they were before
    // and goes on to the caller.
    void BuildResultTree(int view);
    void SetSortType(int view);
    void ShowSortCaption();
    void m_sort_AufClick();
    void m_sort_AbClick();
    // The selection moved to node.
    void TreeViewWeineChange(QTreeWidgetItem *node);
    void TreeViewWeineDblClick();
    // Selects the node of a wine (the text is not used).
    void SelectWineNode(const QString &text, int recordId);
    // The wine table back on the wine of the selected node, and the window showing it as a
    // click on the node does: after the tables were opened again (a backup, the maintenance),
    // whose cursors then stand on their first rows while the tree keeps its selection.
    void ReturnToSelectedNode();

    // The save command (bd_speichernClick), run before the selection leaves an edited wine.
    std::function<void()> SavePending;

    TMyTreeView TreeView;
    bool ResultTreeClearing = false;
    bool TreeExpanded = false;
    // Counts the rebuilds, so that a caller can tell that nodes it held are gone.
    int Generation() const { return m_generation; }

    QTreeWidget *Tree() const;
    QComboBox *ViewBox() const;

private:
    // The steps of a build: the detail page of the view, its rows, their nodes, and the nodes
    // in the tree.
    struct BuiltNodes;
    void SetDetailSheet(int view);
    TSortViewRows ReadView(int view) const;
    void MakeNodes(int view, const TSortViewRows &rows, BuiltNodes &nodes) const;
    void ShowNodes(QTreeWidget *tree, int view, const TSortViewRows &rows, BuiltNodes &nodes);

    struct NodeKey {
        bool valid = false;
        bool group = false;
        int recordId = 0;
        QString text;
    };
    static NodeKey KeyOf(QTreeWidgetItem *node);
    void Reselect(const NodeKey &key);
    // The node of that key in the tree as it is now; nullptr when there is none.
    QTreeWidgetItem *NodeOf(const NodeKey &key);
    void CurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void Rebuild(int view);
    void ResortTree();
    void SetDirection(Qt::SortOrder order);

    TDaMo &m_damo;
    TWineWindow &m_window;
    const TMainControls m_ui;
    int m_generation = 0;
    bool m_sortsByText = true;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    int m_inChanging = 0;
    bool m_rebuildRequested = false;
};
