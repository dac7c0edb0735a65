#include "app/DVSortViews.h"

#include "app/SortViewControls.h"
#include "app/Startup.h"
#include "core/Colors.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/Mnemonic.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "platform/db/Error.h"
#include "platform/shell/BusyCursor.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <QSignalBlocker>

#include <array>
#include <utility>

TDBSheetRec DetailSheet;

namespace
{

bool InRange(int view)
{
    return view >= 0 && view < SortViewCount;
}

} // namespace

// The nodes of a build until they move into the tree; freed when the build fails.
struct TResultTree::BuiltNodes {
    BuiltNodes() = default;
    ~BuiltNodes() { qDeleteAll(top); }
    BuiltNodes(const BuiltNodes &) = delete;
    BuiltNodes &operator=(const BuiltNodes &) = delete;

    QList<QTreeWidgetItem *> take() { return std::exchange(top, {}); }

    QList<QTreeWidgetItem *> top;
};

// ---------------------------------------------------------------------------------------------

TResultTree::TResultTree(TDaMo &damo, TWineWindow &window, QObject *parent)
    : QObject(parent), TreeView(nullptr), m_damo(damo), m_window(window),
      m_ui(ControlsOf(window.Form()))
{
    TreeView.Tree = Tree();
}

TResultTree::~TResultTree() = default;

QTreeWidget *TResultTree::Tree() const
{
    return m_ui.TreeViewWeine;
}

QComboBox *TResultTree::ViewBox() const
{
    return m_ui.CBAnsicht;
}

void TResultTree::Connect()
{
    QTreeWidget *tree = Tree();
    TreeView.Tree = tree;
    if (tree) {
        tree->setHeaderHidden(true);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        tree->setExpandsOnDoubleClick(false);
        tree->setRootIsDecorated(false);
        connect(tree, &QTreeWidget::currentItemChanged, this, &TResultTree::CurrentItemChanged);
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { TreeViewWeineDblClick(); });
    }
    if (QComboBox *box = ViewBox())
        connect(box, &QComboBox::activated, this, [this, box] { CBAnsichtChange(box); });
    if (QAction *up = m_ui.m_sort_Auf)
        connect(up, &QAction::triggered, this, [this] { m_sort_AufClick(); });
    if (QAction *down = m_ui.m_sort_Ab)
        connect(down, &QAction::triggered, this, [this] { m_sort_AbClick(); });
    connect(&m_damo, &TDaMo::tablesOpened, this, &TResultTree::ReturnToSelectedNode);
}

// --- Changing the view ------------------------------------------------------------------------

void TResultTree::ChooseView(SortView::Id view)
{
    QComboBox *box = ViewBox();
    if (!box || box->currentIndex() < 0)
        return;
    if (view >= 0 && view < box->count()) {
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(view);
    }
    box->setFocus();
    CBAnsichtChange(box);
}

void TResultTree::CBAnsichtChange(QObject * /*sender*/)
{
    QComboBox *box = ViewBox();
    if (!box || box->currentIndex() < 0)
        return;
    if (m_inChanging > 0) {
        // A save made while the selection changes asks for the rebuild: it runs when the
        // selection handler is done with the nodes it holds.
        m_rebuildRequested = true;
        return;
    }
    {
        const dv::shell::BusyCursor hourglass;
        Rebuild(box->currentIndex());
    }
    QTreeWidget *tree = Tree();
    if (tree && tree->topLevelItemCount() > 0)
        SelectNode(tree, FirstNode(tree));
    if (tree)
        tree->setFocus();
}

void TResultTree::Rebuild(int view)
{
    SetSortType(view);
    if (m_damo.TWein.isActive() && m_damo.TWein.recordCount() > 0) {
        BuildResultTree(view);
        m_damo.TWein.first();
    }
}

void TResultTree::SetSortType(int view)
{
    m_sortsByText = !InRange(view) || SortViews[size_t(view)].ByText;
    for (QAction *a : {m_ui.m_sort_Ab, m_ui.m_sort_Auf})
        if (a)
            a->setEnabled(m_sortsByText);
    ShowSortCaption();
}

QString SortCaption(const QString &view, bool ascending)
{
    return QLatin1Char(' ') + LangText(1021, "Sortierung") + QStringLiteral(": ") + view +
           (ascending ? QStringLiteral(" (+)") : QStringLiteral(" (-)"));
}

void TResultTree::ShowSortCaption()
{
    QComboBox *box = ViewBox();
    m_window.SetStatusPanel(
        6, SortCaption(box ? box->currentText() : QString(), m_order == Qt::AscendingOrder));
}

void TResultTree::m_sort_AufClick()
{
    if (QAction *a = m_ui.m_sort_Auf)
        a->setChecked(true);
    if (QAction *a = m_ui.m_sort_Ab)
        a->setChecked(false);
    SetDirection(Qt::AscendingOrder);
}

void TResultTree::m_sort_AbClick()
{
    if (QAction *a = m_ui.m_sort_Ab)
        a->setChecked(true);
    if (QAction *a = m_ui.m_sort_Auf)
        a->setChecked(false);
    SetDirection(Qt::DescendingOrder);
}

void TResultTree::SetDirection(Qt::SortOrder order)
{
    const bool changed = order != m_order;
    m_order = order;
    if (changed && m_sortsByText)
        ResortTree();
    ShowSortCaption();
}

void TResultTree::ResortTree()
{
    QTreeWidget *tree = Tree();
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    const NodeKey key = KeyOf(tree->currentItem());
    ResultTreeClearing = true;
    SortTreeByText(tree, m_order);
    TreeView.Renumber();
    ResultTreeClearing = false;
    Reselect(key);
}

// --- Building ---------------------------------------------------------------------------------

void TResultTree::BuildResultTree(int view)
{
    QTreeWidget *tree = Tree();
    if (!tree || !InRange(view))
        return;
    SetDetailSheet(view);
    const TSortViewRows rows = ReadView(view);
    BuiltNodes nodes;
    MakeNodes(view, rows, nodes);
    ShowNodes(tree, view, rows, nodes);
}

void TResultTree::SetDetailSheet(int view)
{
    if (view == SortView::Region)
        DetailSheet = {LangText(2003, "Gebietsinformationen"), 0, &m_damo.DGebiet,
                       QStringLiteral("G_Name"), QStringLiteral("G_Bem")};
    else if (view == SortView::Grape)
        DetailSheet = {LangText(2004, "Rebsorteninfos"), 350, &m_damo.DSorten,
                       QStringLiteral("S_Name"), QStringLiteral("S_Text")};
    else if (view == SortView::Kind)
        DetailSheet = {LangText(2005, "Weinarteninfos"), 353, &m_damo.DArten,
                       QStringLiteral("A_Name"), QStringLiteral("A_Bez")};
}

// The rows of the view as the window shows it: finished wines as the view option asks, the
// vintages in the leaves as the settings ask, in the tree's sort direction.
TSortViewRows TResultTree::ReadView(int view) const
{
    TSortViewOptions options;
    const QAction *showFinished = m_ui.m_Ans_Getrunken;
    options.FinishedShown = showFinished ? showFinished->isChecked() : m_damo.ShowFinished;
    options.VintageTexts = Setup && Setup->VintageInTree;
    options.Ascending = m_order == Qt::AscendingOrder;
    if (view == SortView::Dishes)
        options.Dishes = m_window.DishItems();
    return ReadSortView(m_damo.Query1, view, options);
}

// The nodes of the groups and leaves, numbered in the order in which they are made; each wine in
// the colour of its state, each group node with the view's page, the wines of the flat list
// with the pictures of their types.
void TResultTree::MakeNodes(int view, const TSortViewRows &rows, BuiltNodes &nodes) const
{
    // Leaf colours by state, the first colour of each pair.
    const auto brush = [](uint32_t bgr) { return QBrush(ColorFromBGR(bgr)); };
    const std::array<QBrush, 4> colours = {
        brush(Setup ? Setup->cColor1.List : 0), brush(Setup ? Setup->cColor2.List : 0),
        brush(Setup ? Setup->cColor3.List : 0), brush(Setup ? Setup->cColor4.List : 0)};
    static_assert(int(TWineState::Normal) == 0 && int(TWineState::BelowMinimum) == 1 &&
                  int(TWineState::Subscription) == 2 && int(TWineState::Finished) == 3);
    const QList<QIcon> typeImages =
        view == SortView::Name ? m_window.WineTypeImages() : QList<QIcon>();
    QWidget *page = SortViewPage(m_ui, view);

    nodes.top.reserve(qsizetype(rows.Grouped ? rows.Groups.size() : rows.Leaves.size()));
    int runningNo = 0;
    for (const TSortViewGroup &group : rows.Groups) {
        TTreeNode *groupNode = nullptr;
        if (rows.Grouped) {
            TNodeData data(group.Number, 0, group.RecordID, page);
            data.Year = group.Year;
            groupNode = new TTreeNode(group.Text, data, true);
            if (group.HasState)
                groupNode->SetColour(colours[size_t(group.State)]);
            nodes.top.append(groupNode);
        }
        for (quint32 at = group.Begin; at < group.End; ++at) {
            const TSortViewLeaf &leaf = rows.Leaves[at];
            auto *node =
                new TTreeNode(rows.LeafText(leaf),
                              TNodeData(rows.Grouped ? group.Number + 1 : 0,
                                        leaf.RecordID != 0 ? ++runningNo : 0, leaf.RecordID));
            node->SetColour(colours[size_t(leaf.State)]);
            if (groupNode) {
                groupNode->addChild(node);
            } else {
                if (leaf.Type >= 0 && leaf.Type < typeImages.size())
                    node->SetIcon(typeImages[leaf.Type]);
                nodes.top.append(node);
            }
        }
    }
}

// The nodes replace those of the tree. Where the tree sorts by text and the rows did not come
// in its order, the nodes are sorted before they enter it: one insertion instead of one move
// per node; their running numbers then follow what the tree shows.
void TResultTree::ShowNodes(QTreeWidget *tree, int view, const TSortViewRows &rows,
                            BuiltNodes &nodes)
{
    const bool sortNodes = SortViews[size_t(view)].ByText && !rows.InTextOrder;
    if (sortNodes)
        SortNodesByText(nodes.top, m_order);
    ResultTreeClearing = true;
    tree->setUpdatesEnabled(false);
    tree->clear();
    TreeView.TreeCleared();
    ++m_generation;
    tree->setRootIsDecorated(rows.Grouped);
    tree->invisibleRootItem()->addChildren(nodes.take());
    if (sortNodes)
        TreeView.Renumber();
    tree->setUpdatesEnabled(true);
    ResultTreeClearing = false;
}

// --- Selection --------------------------------------------------------------------------------

TResultTree::NodeKey TResultTree::KeyOf(QTreeWidgetItem *node)
{
    NodeKey key;
    if (!node)
        return key;
    key.valid = true;
    key.group = IsGroupNode(node);
    if (const TNodeData *d = NodeData(node))
        key.recordId = d->RecordID;
    key.text = node->text(0);
    return key;
}

QTreeWidgetItem *TResultTree::NodeOf(const NodeKey &key)
{
    QTreeWidget *tree = Tree();
    if (!tree || !key.valid)
        return nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const TNodeData *d = NodeData(*it);
        if (key.group ? IsGroupNode(*it) && (*it)->text(0) == key.text
                      : !IsGroupNode(*it) && d && d->RecordID == key.recordId)
            return *it;
    }
    return nullptr;
}

void TResultTree::Reselect(const NodeKey &key)
{
    QTreeWidget *tree = Tree();
    if (!tree)
        return;
    QTreeWidgetItem *found = NodeOf(key);
    if (!found)
        found = FirstNode(tree);
    if (found)
        SelectNode(tree, found);
}

void TResultTree::SelectWineNode(const QString &text, int recordId)
{
    (void)text;
    QTreeWidget *tree = Tree();
    if (!tree)
        return;
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        const TNodeData *d = NodeData(*it);
        if (d && !IsGroupNode(*it) && d->RecordID == recordId) {
            SelectNode(tree, *it);
            return;
        }
    }
}

void TResultTree::ReturnToSelectedNode()
{
    QTreeWidget *tree = Tree();
    if (!tree || ResultTreeClearing || m_inChanging > 0)
        return;
    if (QTreeWidgetItem *node = tree->currentItem())
        TreeViewWeineChange(node);
}

void TResultTree::CurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (ResultTreeClearing || m_inChanging > 0)
        return;
    const QAbstractButton *save = m_ui.bd_speichern;
    if (!(save && save->isEnabled() && SavePending)) {
        TreeViewWeineChange(current);
        return;
    }
    // The pending record is saved first. The save runs the change handler for the node itself;
    // a rebuild that the save asks for waits until then, and afterwards the node is found
    // again by its wine, since the nodes held here are gone with the old tree.
    const NodeKey key = KeyOf(current);
    const int generation = m_generation;
    m_rebuildRequested = false;
    ++m_inChanging;
    try {
        SavePending();
    } catch (const dv::db::Abort &) {
        // A refused save: the record is back as stored.
    } catch (const std::exception &e) {
        // The record stays in edit; so does the selection on its node.
        if (previous && generation == m_generation) {
            ResultTreeClearing = true;
            Tree()->setCurrentItem(previous);
            ResultTreeClearing = false;
        }
        --m_inChanging;
        m_rebuildRequested = false;
        ShowExceptionMessage(e);
        return;
    }
    --m_inChanging;
    if (m_rebuildRequested) {
        m_rebuildRequested = false;
        if (QComboBox *box = ViewBox()) {
            const dv::shell::BusyCursor hourglass;
            Rebuild(box->currentIndex());
        }
    }
    if (generation != m_generation) {
        Reselect(key);
        // A click that asked for the save is still being handled by the tree, with the rows as
        // they lay before the rebuild: it may move the highlight to the row now under the
        // mouse, or drop it. Once it is done, the node of the wine shown is current and
        // highlighted again.
        const NodeKey shown = KeyOf(Tree()->currentItem());
        QTimer::singleShot(0, this, [this, shown, rebuilt = m_generation] {
            QTreeWidget *tree = Tree();
            QTreeWidgetItem *node = rebuilt == m_generation ? NodeOf(shown) : nullptr;
            if (node && (tree->currentItem() != node ||
                         tree->selectedItems() != QList<QTreeWidgetItem *>{node}))
                SelectNode(tree, node);
        });
        return;
    }
    // Still the node the user chose: the save showed it already, unless it refused.
    if (Tree()->currentItem() == current)
        TreeViewWeineChange(current);
}

void TResultTree::TreeViewWeineChange(QTreeWidgetItem *node)
{
    if (ResultTreeClearing || !node)
        return;
    QTreeWidget *tree = Tree();
    TNodeData *data = NodeData(node);
    const bool wine = !IsGroupNode(node);
    const int runningNo = data ? data->RunningNo : 0;

    const QLineEdit *name = m_ui.DBName;
    TreeView.TrackChange(name ? name->text() : QString(), node);
    m_window.SetNavigationState(TreeView.LastIndex, NodeCount(tree));
    if (QWidget *del = m_ui.bd_loeschen)
        del->setEnabled(wine && runningNo > 0);
    m_window.SetStatusPanel(1, QString::number(runningNo) + QLatin1Char('/') +
                                   QString::number(RecordNodeCount(tree)));

    dv::db::Table &wines = m_damo.TWein;
    if (TreeView.EditMode == TMyTreeView::TEditMode::Idle && !TreeView.Busy && data &&
        wines.isActive() && !wines.isEditing())
        wines.findKey({data->RecordID});

    m_window.ShowPage(wine ? m_window.RememberedPage() : data ? data->Sheet : nullptr);

    // The figures of the wine the data module announced: the findKey above announces the
    // node's wine; a node whose wine the cursor already stood on had it announced before.
    const TWineFigures *figures = wine ? m_damo.AnnouncedWine() : nullptr;
    QString heading = EscapeMnemonic(node->text(0));
    if (figures && figures->Vintage && !(Setup && Setup->VintageInTree))
        heading += QStringLiteral(" (") + QString::number(*figures->Vintage) + QLatin1Char(')');
    if (QLabel *label = m_ui.Label1000) {
        // A wine name is shown as it stands, never read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(LabelCaption(heading, label->buddy() != nullptr));
    }
    m_window.ShowWineHeading(wine, figures && figures->HasCountry);

    QWidget *active = m_window.ActivePage();
    if (active && active == m_ui.TSJahrgang)
        m_window.FilterVintageTable(data ? data->Year : 0);

    const int bookings = m_damo.AnnouncedBook().Rows;
    if (QLabel *entries = m_ui.LKEintraege)
        entries->setText(LangText(1022, "Einträge") + QStringLiteral(": ") +
                         QString::number(bookings));
    if (QWidget *cover = m_ui.PAbdeck)
        cover->setVisible(bookings <= m_window.CellarBookVisibleRows());
}

void TResultTree::TreeViewWeineDblClick()
{
    QTreeWidget *tree = Tree();
    if (!tree)
        return;
    if (!TreeExpanded)
        tree->expandAll();
    else
        tree->collapseAll();
    TreeExpanded = !TreeExpanded;
}
