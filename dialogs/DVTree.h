// Trees whose nodes stand for table records: the main window's result tree and the lists of the
// address and wine-kind dialogs. Every node carries a TNodeData with the record id and its
// running number; a TMyTreeView keeps one tree in step with its table while the user adds,
// renames, saves and deletes records, so that the tree need not be rebuilt after each of them.
//
// The tree is a QTreeWidget whose nodes are TTreeNode items. "Tree order" is the order in which
// the nodes stand in the tree, a parent before its children, whether or not they are expanded;
// a node's absolute index is its position in that order.
#pragma once

#include "core/RecordState.h"
#include "data/CollationKeys.h"

#include <QIcon>
#include <QList>
#include <QString>
#include <QTreeWidgetItem>

class QTreeWidget;
class QWidget;

// One per node.
class TNodeData
{
public:
    TNodeData() = default;
    TNodeData(int group, int runningNo, int recordId, QWidget *sheet = nullptr)
        : Group(group), RunningNo(runningNo), RecordID(recordId), Sheet(sheet)
    {
    }

    // Number of group nodes up to and including the node's own group; 0 in a flat list.
    int Group = 0;
    // 1-based position of the record among the record nodes of the tree, in tree order; 0 for
    // group nodes and for a new node whose record is not saved yet.
    int RunningNo = 0;
    // Id of the record (W_WeinID in the result tree); a group node holds the id of the first
    // record of its group.
    int RecordID = 0;
    // For the vintage groups of the main window: the vintage the vintage chart shows; 0 for
    // every other node.
    int Year = 0;
    // For group nodes of the main window: the information page to show.
    QWidget *Sheet = nullptr;
};

// A node of such a tree. Group nodes are marked when they are made and stay group nodes also
// when they lose their last child, so that an emptied group can never pass for a record.
class TTreeNode : public QTreeWidgetItem
{
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 0x2104;

    TTreeNode(const QString &text, const TNodeData &data, bool group = false);

    TNodeData Data;
    bool IsGroup = false;

    // The colour of the node's text as the tree builds it. Kept in the node itself, as is the
    // text it is made with: stored as the item's data they would cost every node allocations
    // of their own. A text or colour set later through setText() or setForeground() takes
    // precedence.
    void SetColour(const QBrush &colour);
    // The node's picture, kept the same way (copies of one icon share its data).
    void SetIcon(const QIcon &icon);
    QVariant data(int column, int role) const override;

    // Nodes sort by their text in the engine's international collation (case and accents
    // folded), the order the user knows from every other list of the program.
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    QString m_text;
    QBrush m_colour;
    QIcon m_icon;
    bool m_hasColour = false;
};

// The data of a node, nullptr for a node of another kind (or none).
TNodeData *NodeData(QTreeWidgetItem *node);
// True for a group node (or a foreign node that has children).
bool IsGroupNode(const QTreeWidgetItem *node);
// True for the node of a saved record: not a group, with a record id.
bool IsRecordNode(const QTreeWidgetItem *node);

// Walking a tree in tree order.
int NodeCount(const QTreeWidget *tree);
QTreeWidgetItem *NodeAt(const QTreeWidget *tree, int absoluteIndex);
int AbsoluteIndex(const QTreeWidgetItem *node); // -1 for nullptr
QTreeWidgetItem *FirstNode(const QTreeWidget *tree);
QTreeWidgetItem *LastNode(const QTreeWidget *tree);
QTreeWidgetItem *NextNode(const QTreeWidgetItem *node);
QTreeWidgetItem *PreviousNode(const QTreeWidgetItem *node);
// Every node in tree order.
QList<QTreeWidgetItem *> AllNodes(const QTreeWidget *tree);
// Number of record nodes (saved records) of the tree.
int RecordNodeCount(const QTreeWidget *tree);

// Makes the node the tree's current and only selected node, showing it (its group opens).
void SelectNode(QTreeWidget *tree, QTreeWidgetItem *node);

// Sorts every level of the tree by the nodes' texts; equal texts keep their order.
void SortTreeByText(QTreeWidget *tree, Qt::SortOrder order);
// The same for nodes that are not in a tree (yet), with their children.
void SortNodesByText(QList<QTreeWidgetItem *> &nodes, Qt::SortOrder order);
// Only the nodes of the list, not their children.
void SortLevelByText(QList<QTreeWidgetItem *> &nodes, Qt::SortOrder order);
// Only the children of a node, with theirs.
void SortChildrenByText(QTreeWidgetItem *parent, Qt::SortOrder order);

class TMyTreeView
{
public:
    explicit TMyTreeView(QTreeWidget *tree) : Tree(tree) {}

    // Adds the node of a new record and selects it: kind 0 first among the selected node's
    // siblings (the top of a flat list), 1 first child of the first group, 2 before the
    // selected node. Returns the node.
    QTreeWidgetItem *AddNode(const QString &text, int kind);
    // Renames the new node while it is named (and the selected node while its record is
    // edited, state Edit).
    void SetEditedText(const QString &text, TRecordState state);
    // After a post: when the record was inserted (state Insert), its node gets the record id
    // and the running numbers are brought up to date. viewFlag: grouped tree (non-zero) or not.
    void NodePosted(TRecordState stateBeforePost, int viewFlag, int recordId);
    void NodePosted(TRecordState stateBeforePost, int recordId)
    {
        NodePosted(stateBeforePost, 0, recordId);
    }
    // After the selected record was deleted from its table: numbers the others and removes
    // the node.
    void DeleteSelected();
    // The selection moved to node; text is the record form's name.
    void TrackChange(const QString &text, QTreeWidgetItem *node);
    // Undoes the node of a cancelled insert (state Insert: the new node goes, the tree takes
    // the focus) or edit (state Edit: the node renamed while the record was edited gets the
    // saved text back, wherever the selection is now).
    void CancelEdit(TRecordState state, const QString &text);
    // Selects the first node, with Busy set meanwhile.
    void SelectFirst();
    // Numbers the record nodes 1, 2, ... in tree order; a new node not yet saved keeps 0.
    void Renumber();

    // The node of the new record while it waits for its save (nullptr otherwise).
    QTreeWidgetItem *PendingNode() const { return m_pending; }
    // Forgets nodes of a tree that is cleared or rebuilt.
    void TreeCleared();

    // What the tree's own changes are doing to its nodes.
    enum class TEditMode {
        Idle,
        NewNode,  // a new node waits for its record to be saved
        NewSaved, // a new record has just been saved
        Deleting, // the selected node is being deleted
    };

    QTreeWidget *Tree;
    TEditMode EditMode = TEditMode::Idle;
    // Absolute index of the node selected last.
    int LastIndex = 0;
    // Set while SelectFirst moves the selection.
    bool Busy = false;

private:
    // The node when it still stands in the tree.
    QTreeWidgetItem *inTree(QTreeWidgetItem *node) const;
    // The pending node, when it still stands in the tree.
    QTreeWidgetItem *pendingInTree() const;

    QTreeWidgetItem *m_pending = nullptr;
    // The node renamed while its record is edited (dataset state 2).
    QTreeWidgetItem *m_edited = nullptr;
};
