// The bookkeeping of a record tree: new nodes, saves, deletions, cancels, numbering, walking
// the tree in order and sorting by text.
#include "dialogs/DVTree.h"
#include "platform/db/Collation.h"

#include <QApplication>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace
{

// A flat tree of records with ids 1.. and running numbers 1..
void fillFlat(QTreeWidget &tree, const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i)
        tree.addTopLevelItem(new TTreeNode(names[i], TNodeData(0, i + 1, i + 1)));
}

// Groups A (two records) and B (one record).
void fillGrouped(QTreeWidget &tree)
{
    auto *a = new TTreeNode(QStringLiteral("A"), TNodeData(0, 0, 1), true);
    a->addChild(new TTreeNode(QStringLiteral("a1"), TNodeData(1, 0, 1)));
    a->addChild(new TTreeNode(QStringLiteral("a2"), TNodeData(1, 0, 2)));
    auto *b = new TTreeNode(QStringLiteral("B"), TNodeData(1, 0, 3), true);
    b->addChild(new TTreeNode(QStringLiteral("b1"), TNodeData(2, 0, 3)));
    tree.addTopLevelItem(a);
    tree.addTopLevelItem(b);
}

// "text=number" for every node in tree order.
QString numbers(const QTreeWidget &tree)
{
    QStringList out;
    for (QTreeWidgetItem *n : AllNodes(&tree))
        out << n->text(0) + QLatin1Char('=') + QString::number(NodeData(n)->RunningNo);
    return out.join(QLatin1Char(' '));
}

} // namespace

// A new wine in a flat list of five stands at the top with number 0 while it is named; saved,
// it becomes number 1 and the others follow from 2 to 6.
TEST(TreeBookkeeping, NewNodeIsNumberedWhenSaved)
{
    QTreeWidget tree;
    fillFlat(tree, {"A", "B", "C", "D", "E"});
    tree.setCurrentItem(tree.topLevelItem(2));
    TMyTreeView tv(&tree);

    QTreeWidgetItem *added = tv.AddNode(QString(), 0);
    EXPECT_EQ(tree.topLevelItem(0), added);
    EXPECT_EQ(tree.currentItem(), added);
    EXPECT_EQ(tv.EditMode, TMyTreeView::TEditMode::NewNode);
    tv.SetEditedText(QStringLiteral("Neu"), TRecordState::Insert);
    EXPECT_EQ(numbers(tree), "Neu=0 A=1 B=2 C=3 D=4 E=5");
    EXPECT_EQ(tv.LastIndex, 0);
    EXPECT_FALSE(IsRecordNode(added));

    tv.NodePosted(TRecordState::Insert, 0, 42);
    EXPECT_EQ(numbers(tree), "Neu=1 A=2 B=3 C=4 D=5 E=6");
    EXPECT_EQ(NodeData(added)->RecordID, 42);
    EXPECT_TRUE(IsRecordNode(added));
    EXPECT_EQ(tv.EditMode, TMyTreeView::TEditMode::Idle);
    EXPECT_EQ(tv.LastIndex, 0);

    // A post of an edit changes no numbers; an edit renames the selected node while typed.
    tree.setCurrentItem(tree.topLevelItem(3));
    tv.SetEditedText(QStringLiteral("C neu"), TRecordState::Edit);
    tv.NodePosted(TRecordState::Edit, 0, 3);
    EXPECT_EQ(numbers(tree), "Neu=1 A=2 B=3 C neu=4 D=5 E=6");
}

TEST(TreeBookkeeping, AddNodeKindsPlaceTheNode)
{
    const struct {
        int kind;
        const char *selected;
        const char *order; // all nodes in tree order afterwards
        int group;         // the new node's Group
    } cases[] = {
        {0, "a2", "A new a1 a2 B b1", 0}, // first among the selected node's siblings
        {1, "b1", "A new a1 a2 B b1", 1}, // first child of the first group
        {2, "a2", "A a1 new a2 B b1", 1}, // before the selected node
        {2, "b1", "A a1 a2 B new b1", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        QTreeWidget tree;
        fillGrouped(tree);
        for (QTreeWidgetItem *n : AllNodes(&tree))
            if (n->text(0) == QLatin1String(c.selected))
                tree.setCurrentItem(n);
        TMyTreeView tv(&tree);
        QTreeWidgetItem *added = tv.AddNode(QStringLiteral("new"), c.kind);
        QStringList order;
        for (QTreeWidgetItem *n : AllNodes(&tree))
            order << n->text(0);
        EXPECT_EQ(order.join(QLatin1Char(' ')), QString::fromLatin1(c.order));
        EXPECT_EQ(NodeData(added)->Group, c.group);
        EXPECT_EQ(NodeData(added)->RunningNo, 0);
        EXPECT_EQ(tree.currentItem(), added);
        EXPECT_EQ(tv.LastIndex, AbsoluteIndex(added));
    }
}

// Cancelling an insert removes the new node, wherever the selection went meanwhile, and gives
// the tree the focus; cancelling an edit puts the saved text back.
TEST(TreeBookkeeping, CancelUndoesTheNode)
{
    QWidget window;
    auto *tree = new QTreeWidget(&window);
    auto *other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    fillFlat(*tree, {"A", "B"});
    TMyTreeView tv(tree);
    tv.AddNode(QStringLiteral("typed"), 0);
    other->setFocus();
    tv.CancelEdit(TRecordState::Insert, QString());
    EXPECT_EQ(numbers(*tree), "A=1 B=2");
    EXPECT_EQ(tv.EditMode, TMyTreeView::TEditMode::Idle);
    EXPECT_EQ(tv.PendingNode(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), tree);

    tree->setCurrentItem(tree->topLevelItem(1));
    tv.SetEditedText(QStringLiteral("B geändert"), TRecordState::Edit);
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("B geändert"));
    // The selection moved on before the edit was dropped (a click on another wine whose save
    // was refused): the edited node gets its text back, the selected one keeps its own.
    tree->setCurrentItem(tree->topLevelItem(0));
    tv.CancelEdit(TRecordState::Edit, QStringLiteral("B"));
    EXPECT_EQ(numbers(*tree), "A=1 B=2");
    // An edit that left the name alone renamed no node, so cancelling it renames none.
    tv.CancelEdit(TRecordState::Edit, QStringLiteral("B"));
    EXPECT_EQ(numbers(*tree), "A=1 B=2");
    // Other states change nothing.
    tv.CancelEdit(TRecordState::Browse, QStringLiteral("X"));
    EXPECT_EQ(numbers(*tree), "A=1 B=2");
}

// Grouped numbering counts only the records; after a deletion the records that followed
// carry their new positions, and an emptied group stays a group that cannot pass for a record.
TEST(TreeBookkeeping, GroupedNumberingAndDeletion)
{
    QTreeWidget tree;
    fillGrouped(tree);
    TMyTreeView tv(&tree);
    tv.Renumber();
    EXPECT_EQ(numbers(tree), "A=0 a1=1 a2=2 B=0 b1=3");

    tree.setCurrentItem(tree.topLevelItem(0)->child(0));
    tv.DeleteSelected();
    EXPECT_EQ(numbers(tree), "A=0 a2=1 B=0 b1=2");
    EXPECT_EQ(tv.EditMode, TMyTreeView::TEditMode::Idle);

    tree.setCurrentItem(tree.topLevelItem(1)->child(0));
    tv.DeleteSelected();
    EXPECT_EQ(numbers(tree), "A=0 a2=1 B=0");
    EXPECT_TRUE(IsGroupNode(tree.topLevelItem(1)));
    EXPECT_FALSE(IsRecordNode(tree.topLevelItem(1)));
}

// Leaving a new node unsaved for another node ends the naming: numbers go back to the records.
TEST(TreeBookkeeping, TrackChangeLeavingTheNewNode)
{
    QTreeWidget tree;
    fillFlat(tree, {"A", "B", "C"});
    TMyTreeView tv(&tree);
    tv.AddNode(QStringLiteral("neu"), 0);
    // The new node itself being selected again keeps the naming going.
    tv.TrackChange(QStringLiteral("anders"), tree.currentItem());
    EXPECT_EQ(tv.EditMode, TMyTreeView::TEditMode::NewNode);
    tree.setCurrentItem(tree.topLevelItem(2));
    tv.TrackChange(QStringLiteral("neu"), tree.currentItem());
    EXPECT_EQ(tv.EditMode, TMyTreeView::TEditMode::Idle);
    EXPECT_EQ(tv.LastIndex, 2);
    EXPECT_EQ(numbers(tree), "neu=0 A=1 B=2 C=3");
}

TEST(TreeBookkeeping, SelectFirst)
{
    QTreeWidget empty;
    TMyTreeView none(&empty);
    none.SelectFirst();
    EXPECT_EQ(empty.currentItem(), nullptr);
    EXPECT_FALSE(none.Busy);

    QTreeWidget tree;
    fillGrouped(tree);
    TMyTreeView tv(&tree);
    bool busyWhileSelecting = false;
    QObject::connect(&tree, &QTreeWidget::currentItemChanged,
                     [&] { busyWhileSelecting = tv.Busy; });
    tv.SelectFirst();
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
    EXPECT_TRUE(busyWhileSelecting);
    EXPECT_FALSE(tv.Busy);
}

// Tree order: parents before their children, collapsed or not.
TEST(TreeOrder, WalksEveryNode)
{
    QTreeWidget tree;
    fillGrouped(tree);
    const QList<QTreeWidgetItem *> all = AllNodes(&tree);
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(NodeCount(&tree), 5);
    EXPECT_EQ(RecordNodeCount(&tree), 3);
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(AbsoluteIndex(all[i]), i);
        EXPECT_EQ(NodeAt(&tree, i), all[i]);
        EXPECT_EQ(NextNode(all[i]), i + 1 < all.size() ? all[i + 1] : nullptr);
        EXPECT_EQ(PreviousNode(all[i]), i > 0 ? all[i - 1] : nullptr);
    }
    EXPECT_EQ(FirstNode(&tree)->text(0), QStringLiteral("A"));
    EXPECT_EQ(LastNode(&tree)->text(0), QStringLiteral("b1"));
    EXPECT_EQ(NodeAt(&tree, 5), nullptr);
    QTreeWidget empty;
    EXPECT_EQ(FirstNode(&empty), nullptr);
    EXPECT_EQ(LastNode(&empty), nullptr);

    // Selecting a child of a closed group opens the group.
    SelectNode(&tree, all[4]);
    EXPECT_TRUE(all[3]->isExpanded());
    EXPECT_EQ(tree.currentItem(), all[4]);
}

// Sorting by text ignores case and accents, keeps equal texts in their order, and sorts the
// children of every group.
TEST(TreeOrder, SortsByTextOnEveryLevel)
{
    QTreeWidget tree;
    fillFlat(tree, {"zeta", "Äpfel", "apfel", "Birne", "apfel", "Ahorn"});
    tree.topLevelItem(2)->setData(0, Qt::UserRole, 1);
    tree.topLevelItem(4)->setData(0, Qt::UserRole, 2);
    SortTreeByText(&tree, Qt::AscendingOrder);
    QStringList order;
    for (QTreeWidgetItem *n : AllNodes(&tree))
        order << n->text(0) + n->data(0, Qt::UserRole).toString();
    EXPECT_EQ(order.join(QLatin1Char(' ')), "Ahorn apfel1 apfel2 Äpfel Birne zeta");
    SortTreeByText(&tree, Qt::DescendingOrder);
    order.clear();
    for (QTreeWidgetItem *n : AllNodes(&tree))
        order << n->text(0) + n->data(0, Qt::UserRole).toString();
    EXPECT_EQ(order.join(QLatin1Char(' ')), "zeta Birne Äpfel apfel1 apfel2 Ahorn");

    QTreeWidget grouped;
    fillGrouped(grouped);
    grouped.topLevelItem(0)->setExpanded(true);
    SortTreeByText(&grouped, Qt::DescendingOrder);
    EXPECT_EQ(numbers(grouped), "B=0 b1=0 A=0 a2=0 a1=0");
    EXPECT_TRUE(grouped.topLevelItem(1)->isExpanded());
    EXPECT_FALSE(grouped.topLevelItem(0)->isExpanded());
}

// Groups whose children are in order already and groups whose children are not: each level
// ends up in order, and nodes and open groups stay what they were.
TEST(TreeOrder, SortsMixedGroupsAndLeavesSortedOnesAlone)
{
    QTreeWidget tree;
    const struct {
        const char *group;
        QStringList leaves;
    } groups[] = {{"Mosel", {"abendrot", "Äbtissin", "Zeltinger"}},
                  {"Ahr", {"Spätburgunder", "Frühburgunder", "frührot"}},
                  {"Baden", {"Grauburgunder"}}};
    for (const auto &g : groups) {
        auto *group = new TTreeNode(QString::fromUtf8(g.group), TNodeData(), true);
        for (const QString &leaf : g.leaves)
            group->addChild(new TTreeNode(leaf, TNodeData()));
        tree.addTopLevelItem(group);
    }
    tree.topLevelItem(0)->setExpanded(true);
    QTreeWidgetItem *mosel = tree.topLevelItem(0);
    QTreeWidgetItem *firstMoselLeaf = mosel->child(0);
    const auto dump = [&tree] {
        QStringList out;
        for (QTreeWidgetItem *n : AllNodes(&tree))
            out << n->text(0);
        return out.join(QLatin1Char(' '));
    };
    SortTreeByText(&tree, Qt::AscendingOrder);
    EXPECT_EQ(dump(), "Ahr Frühburgunder frührot Spätburgunder Baden Grauburgunder "
                      "Mosel abendrot Äbtissin Zeltinger");
    EXPECT_EQ(tree.topLevelItem(2), mosel);
    EXPECT_EQ(mosel->child(0), firstMoselLeaf);
    EXPECT_TRUE(mosel->isExpanded());
    EXPECT_FALSE(tree.topLevelItem(0)->isExpanded());
    // Sorting again changes nothing.
    SortTreeByText(&tree, Qt::AscendingOrder);
    EXPECT_EQ(dump(), "Ahr Frühburgunder frührot Spätburgunder Baden Grauburgunder "
                      "Mosel abendrot Äbtissin Zeltinger");
    SortTreeByText(&tree, Qt::DescendingOrder);
    EXPECT_EQ(dump(), "Mosel Zeltinger Äbtissin abendrot Baden Grauburgunder "
                      "Ahr Spätburgunder frührot Frühburgunder");
    EXPECT_TRUE(mosel->isExpanded());
}

// A node's colour as the tree builds it is what the view shows; one set later replaces it.
TEST(TreeNode, ColourShowsInTheViewAndALaterOneWins)
{
    QTreeWidget tree;
    auto *node = new TTreeNode(QStringLiteral("Riesling"), TNodeData(0, 1, 1));
    auto *plain = new TTreeNode(QStringLiteral("Silvaner"), TNodeData(0, 2, 2));
    node->SetColour(QBrush(Qt::red));
    tree.addTopLevelItems({node, plain});
    const QModelIndex index = tree.model()->index(0, 0);
    EXPECT_EQ(tree.model()->data(index, Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::red));
    EXPECT_EQ(node->foreground(0).color(), QColor(Qt::red));
    EXPECT_FALSE(plain->data(0, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(node->data(1, Qt::ForegroundRole).isValid());
    EXPECT_EQ(node->text(0), "Riesling");
    node->setForeground(0, QBrush(Qt::blue));
    EXPECT_EQ(tree.model()->data(index, Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::blue));
}

// The tree's sort keys order texts exactly as the engine's collation does.
TEST(TreeOrder, CollationKeysAgreeWithTheEngine)
{
    const QStringList words = {
        "Muller",  "Müller", "Mullerb", "muller", "Straße", "Strasse",
        "Strassf", "Æble",   "aeble",   "Øl",     "ol",     "éte",
        "ete",     "Été",    "Zürich",  "zurich", "",       "A",
        "a",       "Ä",      "b",       "Ñandú",  "nandu",  QString::fromUcs4(U"\U0001F377 Wein"),
        "Wein"};
    TCollationKeys keys;
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QString &a : words)
        for (const QString &b : words)
            EXPECT_EQ(sign(keys.Compare(a, b)), sign(dv::db::intlCompare(a, b)))
                << a.toStdString() << " / " << b.toStdString();
}
