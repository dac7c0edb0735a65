#include "dialogs/DVTree.h"

#include "platform/db/Collation.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <utility>
#include <vector>

TTreeNode::TTreeNode(const QString &text, const TNodeData &data, bool group)
    : QTreeWidgetItem(NodeType), Data(data), IsGroup(group), m_text(text)
{
}

void TTreeNode::SetColour(const QBrush &colour)
{
    m_colour = colour;
    m_hasColour = true;
    emitDataChanged();
}

void TTreeNode::SetIcon(const QIcon &icon)
{
    m_icon = icon;
    emitDataChanged();
}

QVariant TTreeNode::data(int column, int role) const
{
    QVariant own = QTreeWidgetItem::data(column, role);
    if (column != 0 || own.isValid())
        return own;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QVariant(m_text);
    if (role == Qt::ForegroundRole && m_hasColour)
        return QVariant(m_colour);
    if (role == Qt::DecorationRole && !m_icon.isNull())
        return QVariant(m_icon);
    return own;
}

bool TTreeNode::operator<(const QTreeWidgetItem &other) const
{
    return dv::db::intlCompare(text(0), other.text(0)) < 0;
}

TNodeData *NodeData(QTreeWidgetItem *node)
{
    if (!node || node->type() != TTreeNode::NodeType)
        return nullptr;
    return &static_cast<TTreeNode *>(node)->Data;
}

bool IsGroupNode(const QTreeWidgetItem *node)
{
    if (!node)
        return false;
    if (node->type() == TTreeNode::NodeType)
        return static_cast<const TTreeNode *>(node)->IsGroup;
    return node->childCount() > 0;
}

bool IsRecordNode(const QTreeWidgetItem *node)
{
    if (!node || IsGroupNode(node))
        return false;
    const TNodeData *data = NodeData(const_cast<QTreeWidgetItem *>(node));
    return data && data->RecordID != 0;
}

// --- Tree order -------------------------------------------------------------------------------

namespace
{

template <typename Pred> int CountNodes(const QTreeWidget *tree, Pred counts)
{
    int count = 0;
    if (!tree)
        return count;
    QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree));
    for (; *it; ++it)
        if (counts(*it))
            ++count;
    return count;
}

} // namespace

int NodeCount(const QTreeWidget *tree)
{
    return CountNodes(tree, [](const QTreeWidgetItem *) { return true; });
}

int RecordNodeCount(const QTreeWidget *tree)
{
    return CountNodes(tree, IsRecordNode);
}

QList<QTreeWidgetItem *> AllNodes(const QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> nodes;
    if (!tree)
        return nodes;
    QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree));
    for (; *it; ++it)
        nodes.append(*it);
    return nodes;
}

QTreeWidgetItem *NodeAt(const QTreeWidget *tree, int absoluteIndex)
{
    if (!tree || absoluteIndex < 0)
        return nullptr;
    QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree));
    for (int i = 0; *it; ++it, ++i)
        if (i == absoluteIndex)
            return *it;
    return nullptr;
}

namespace
{

int SubtreeSize(const QTreeWidgetItem *node)
{
    int size = 1;
    for (int i = 0; i < node->childCount(); ++i)
        size += SubtreeSize(node->child(i));
    return size;
}

QTreeWidgetItem *ParentOrRoot(const QTreeWidgetItem *node)
{
    if (QTreeWidgetItem *p = node->parent())
        return p;
    QTreeWidget *tree = node->treeWidget();
    return tree ? tree->invisibleRootItem() : nullptr;
}

} // namespace

int AbsoluteIndex(const QTreeWidgetItem *node)
{
    if (!node)
        return -1;
    int index = 0;
    const QTreeWidgetItem *current = node;
    while (QTreeWidgetItem *parent = ParentOrRoot(current)) {
        const int position = parent->indexOfChild(const_cast<QTreeWidgetItem *>(current));
        for (int i = 0; i < position; ++i)
            index += SubtreeSize(parent->child(i));
        if (!current->parent())
            break;
        current = parent;
        ++index; // the parent itself stands before its children
    }
    return index;
}

QTreeWidgetItem *FirstNode(const QTreeWidget *tree)
{
    return tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
}

QTreeWidgetItem *LastNode(const QTreeWidget *tree)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *node = tree->topLevelItem(tree->topLevelItemCount() - 1);
    while (node->childCount() > 0)
        node = node->child(node->childCount() - 1);
    return node;
}

QTreeWidgetItem *NextNode(const QTreeWidgetItem *node)
{
    if (!node)
        return nullptr;
    if (node->childCount() > 0)
        return node->child(0);
    const QTreeWidgetItem *current = node;
    while (current) {
        QTreeWidgetItem *parent = ParentOrRoot(current);
        if (!parent)
            return nullptr;
        const int position = parent->indexOfChild(const_cast<QTreeWidgetItem *>(current));
        if (position + 1 < parent->childCount())
            return parent->child(position + 1);
        current = current->parent();
    }
    return nullptr;
}

QTreeWidgetItem *PreviousNode(const QTreeWidgetItem *node)
{
    if (!node)
        return nullptr;
    QTreeWidgetItem *parent = ParentOrRoot(node);
    if (!parent)
        return nullptr;
    const int position = parent->indexOfChild(const_cast<QTreeWidgetItem *>(node));
    if (position == 0)
        return node->parent();
    QTreeWidgetItem *previous = parent->child(position - 1);
    while (previous->childCount() > 0)
        previous = previous->child(previous->childCount() - 1);
    return previous;
}

void SelectNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    if (!tree || !node)
        return;
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->setCurrentItem(node);
    tree->scrollToItem(node);
}

// --- Sorting ----------------------------------------------------------------------------------

namespace
{

// Returns whether the order of the nodes changed.
bool SortNodes(QList<QTreeWidgetItem *> &nodes, Qt::SortOrder order)
{
    // The keys are made once per node; the folded text decides nearly every comparison.
    struct Entry {
        QString folded;
        QString lower;
        QTreeWidgetItem *node;
    };
    TCollationKeys keys;
    std::vector<Entry> entries;
    entries.reserve(size_t(nodes.size()));
    for (QTreeWidgetItem *n : nodes) {
        TCollationKeys::Key key = keys.KeyOf(n->text(0));
        entries.push_back({std::move(key.folded), std::move(key.lower), n});
    }
    const auto less = [](const Entry &a, const Entry &b) {
        const int c = a.folded.compare(b.folded);
        return c != 0 ? c < 0 : a.lower.compare(b.lower) < 0;
    };
    const auto greater = [&less](const Entry &a, const Entry &b) { return less(b, a); };
    // Most lists arrive in order already (the rows were read in it): they stay as they are.
    if (order == Qt::AscendingOrder ? std::is_sorted(entries.begin(), entries.end(), less)
                                    : std::is_sorted(entries.begin(), entries.end(), greater))
        return false;
    if (order == Qt::AscendingOrder)
        std::stable_sort(entries.begin(), entries.end(), less);
    else
        std::stable_sort(entries.begin(), entries.end(), greater);
    for (qsizetype i = 0; i < nodes.size(); ++i)
        nodes[i] = entries[size_t(i)].node;
    return true;
}

} // namespace

void SortChildrenByText(QTreeWidgetItem *parent, Qt::SortOrder order)
{
    const int count = parent->childCount();
    if (count == 0)
        return;
    QList<QTreeWidgetItem *> children;
    children.reserve(count);
    for (int i = 0; i < count; ++i) {
        children.append(parent->child(i));
        SortChildrenByText(children.last(), order);
    }
    // Children in order already stay where they are.
    if (!SortNodes(children, order))
        return;
    parent->takeChildren();
    parent->addChildren(children);
}

void SortNodesByText(QList<QTreeWidgetItem *> &nodes, Qt::SortOrder order)
{
    for (QTreeWidgetItem *n : nodes)
        SortChildrenByText(n, order);
    SortNodes(nodes, order);
}

void SortLevelByText(QList<QTreeWidgetItem *> &nodes, Qt::SortOrder order)
{
    SortNodes(nodes, order);
}

void SortTreeByText(QTreeWidget *tree, Qt::SortOrder order)
{
    if (!tree)
        return;
    QTreeWidgetItem *root = tree->invisibleRootItem();
    // The nodes are sorted while they are out of the tree, so the view hears of one removal and
    // one insertion instead of one move per node.
    QList<QTreeWidgetItem *> top;
    QList<QTreeWidgetItem *> expanded;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->isExpanded())
            expanded.append(root->child(i));
    top = root->takeChildren();
    SortNodesByText(top, order);
    root->addChildren(top);
    for (QTreeWidgetItem *n : expanded)
        n->setExpanded(true);
}

// --- TMyTreeView ------------------------------------------------------------------------------

QTreeWidgetItem *TMyTreeView::inTree(QTreeWidgetItem *node) const
{
    if (!node || !Tree)
        return nullptr;
    // The pointer is compared, never followed, until the node is found in the tree: a tree
    // rebuilt behind our back has freed it.
    QTreeWidgetItemIterator it(Tree);
    for (; *it; ++it)
        if (*it == node)
            return node;
    return nullptr;
}

QTreeWidgetItem *TMyTreeView::pendingInTree() const
{
    return inTree(m_pending);
}

void TMyTreeView::TreeCleared()
{
    m_pending = nullptr;
    m_edited = nullptr;
    EditMode = TEditMode::Idle;
    LastIndex = 0;
}

QTreeWidgetItem *TMyTreeView::AddNode(const QString &text, int kind)
{
    if (!Tree)
        return nullptr;
    QTreeWidgetItem *selected = Tree->currentItem();
    QTreeWidgetItem *parent = Tree->invisibleRootItem();
    int position = 0;
    int group = 0;
    switch (kind) {
    case 1:
        // First child of the first group.
        if (QTreeWidgetItem *first = FirstNode(Tree)) {
            parent = first;
            const TNodeData *d = NodeData(first);
            group = (d ? d->Group : 0) + 1;
        }
        break;
    case 2:
        if (selected) {
            parent = ParentOrRoot(selected);
            position = parent->indexOfChild(selected);
            const TNodeData *d = NodeData(selected->parent());
            group = (d ? d->Group : 0) + 1;
        }
        break;
    default:
        if (selected)
            parent = ParentOrRoot(selected);
        break;
    }
    auto *node = new TTreeNode(text, TNodeData(group, 0, 0, nullptr));
    parent->insertChild(position, node);
    // The mode is set before the selection moves, so that the selection handler already knows
    // that the new node has no record to go to.
    EditMode = TEditMode::NewNode;
    m_pending = node;
    SelectNode(Tree, node);
    LastIndex = AbsoluteIndex(node);
    return node;
}

void TMyTreeView::SetEditedText(const QString &text, TRecordState state)
{
    if (!Tree)
        return;
    if (EditMode == TEditMode::NewNode) {
        if (QTreeWidgetItem *node = pendingInTree()) {
            node->setText(0, text);
            // A new node keeps the running number 0 until its record is saved: it cannot be
            // deleted as if it stood for a stored record.
            LastIndex = AbsoluteIndex(node);
        }
    }
    if (state == TRecordState::Edit)
        if (QTreeWidgetItem *node = Tree->currentItem()) {
            node->setText(0, text);
            m_edited = node;
        }
}

void TMyTreeView::NodePosted(TRecordState stateBeforePost, int viewFlag, int recordId)
{
    (void)viewFlag; // the numbering follows the tree's own order, grouped or flat
    m_edited = nullptr;
    if (stateBeforePost != TRecordState::Insert || !Tree)
        return;
    EditMode = TEditMode::NewSaved;
    QTreeWidgetItem *node = pendingInTree();
    if (!node)
        node = Tree->currentItem();
    if (TNodeData *d = NodeData(node))
        d->RecordID = recordId;
    m_pending = nullptr;
    Renumber();
    LastIndex = AbsoluteIndex(node);
    EditMode = TEditMode::Idle;
}

void TMyTreeView::DeleteSelected()
{
    if (!Tree)
        return;
    QTreeWidgetItem *node = Tree->currentItem();
    if (!node)
        return;
    EditMode = TEditMode::Deleting;
    if (node == m_pending)
        m_pending = nullptr;
    if (node == m_edited)
        m_edited = nullptr;
    // The node goes first, so that the records after it are numbered by their new positions.
    delete node;
    Renumber();
    EditMode = TEditMode::Idle;
}

void TMyTreeView::TrackChange(const QString &text, QTreeWidgetItem *node)
{
    if (!Tree)
        return;
    // The edit of the node left behind was saved or dropped before the selection moved.
    m_edited = nullptr;
    if (EditMode != TEditMode::Idle) {
        // Leaving the new node for another one whose text is not the form's name: the new
        // record is given up, the numbering goes back to the saved records.
        QTreeWidgetItem *selected = Tree->currentItem();
        if (selected && selected != m_pending && selected->text(0) != text) {
            Renumber();
            EditMode = TEditMode::Idle;
        }
    }
    LastIndex = std::max(0, AbsoluteIndex(node));
}

void TMyTreeView::CancelEdit(TRecordState state, const QString &text)
{
    if (!Tree)
        return;
    if (state == TRecordState::Insert) {
        QTreeWidgetItem *node = pendingInTree();
        m_pending = nullptr;
        EditMode = TEditMode::Idle;
        delete node;
        Tree->setFocus();
    } else if (state == TRecordState::Edit) {
        // The node renamed while its record was edited, wherever the selection has gone since
        // (a click on another wine saves the edit first, and a refused save lands here). An
        // edit that left the name alone renamed nothing.
        if (QTreeWidgetItem *node = inTree(m_edited))
            node->setText(0, text);
    }
    m_edited = nullptr;
}

void TMyTreeView::SelectFirst()
{
    Busy = true;
    if (QTreeWidgetItem *first = FirstNode(Tree))
        SelectNode(Tree, first);
    Busy = false;
}

namespace
{

// Numbers the record nodes under parent in tree order, a parent before its children.
void NumberRecords(QTreeWidgetItem *parent, int &number)
{
    for (int i = 0, count = parent->childCount(); i < count; ++i) {
        QTreeWidgetItem *node = parent->child(i);
        TNodeData *d = NodeData(node);
        if (d && !IsGroupNode(node))
            d->RunningNo = d->RecordID != 0 ? ++number : 0;
        if (node->childCount() > 0)
            NumberRecords(node, number);
    }
}

} // namespace

void TMyTreeView::Renumber()
{
    if (!Tree)
        return;
    // The children lists straight: an iterator over the whole tree costs several times more.
    int number = 0;
    NumberRecords(Tree->invisibleRootItem(), number);
}
