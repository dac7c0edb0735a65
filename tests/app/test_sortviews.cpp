// The result tree in its fifteen views: groups, leaves, running numbers and colours, the type
// pictures, the finished-wines filter, the sort direction, selection and a failed build. The
// rows of the views without a tree: tests/data/test_sortviews.cpp.
#include "tests/app/test_tree_fixture.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QIcon>
#include <QPixmap>

using dv::test::TreeTest;

// Every view over the same ten wines as the rows of the views read it (ExpectedViews), numbered
// from the top of the tree as it is shown.
TEST_F(TreeTest, EveryViewGroupsNumbersAndColoursItsWines)
{
    open();
    for (int view = 0; view < SortViewCount; ++view) {
        SCOPED_TRACE(view);
        showView(view);
        EXPECT_EQ(dump(), QString::fromUtf8(dv::test::ExpectedViews[view]));
        EXPECT_EQ(window.tree->rootIsDecorated(), view != 0);
        // Group nodes show their view's information page.
        static constexpr const char *kPages[SortViewCount] = {
            nullptr,      "TSFlaschen", "TSAdress",    "TSDetails", "TSAdress",
            "TSJahrgang", "TSLeer",     "TSLeer",      "TSLand",    "TSLeer",
            "TSDetails",  "TSRegeln",   "TSStatistik", "TSDetails", "TSLeer"};
        if (const char *page = kPages[view]) {
            const TNodeData *d = NodeData(window.tree->topLevelItem(0));
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Sheet, window.page(page));
        }
    }
}

// In the flat name list each wine shows the picture of its type, and a picture set later (the
// type menu's) replaces it; grouped views show none.
TEST_F(TreeTest, FlatListShowsEachWinesTypePicture)
{
    for (int type = 0; type < 10; ++type) {
        QPixmap picture(4, 4);
        picture.fill(QColor::fromHsv(type * 30, 255, 255));
        window.typeImages << QIcon(picture);
    }
    open();
    const QHash<QString, int> types = {{"Abtsberg", 2},     {"Bergwein", 2},    {"Crianza", 1},
                                       {"Dornfelder", 1},   {"Eiswein", 5},     {"Fino", 9},
                                       {"Gran Reserva", 1}, {"Hochgewächs", 2}, {"abendrot", 3},
                                       {"Äbtissin", 2}};
    QTreeWidget *t = window.tree;
    ASSERT_EQ(t->topLevelItemCount(), 10);
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        QTreeWidgetItem *leaf = t->topLevelItem(i);
        ASSERT_TRUE(types.contains(leaf->text(0))) << leaf->text(0).toStdString();
        EXPECT_EQ(leaf->icon(0).cacheKey(), window.typeImages[types[leaf->text(0)]].cacheKey())
            << leaf->text(0).toStdString();
    }
    t->topLevelItem(0)->setIcon(0, window.typeImages[7]);
    EXPECT_EQ(t->topLevelItem(0)->icon(0).cacheKey(), window.typeImages[7].cacheKey());
    showView(1);
    for (QTreeWidgetItem *node : AllNodes(t))
        EXPECT_TRUE(node->icon(0).isNull()) << node->text(0).toStdString();
}

// Without the check mark of "Ausgetrunkene Weine" finished wines are left out, numbers and the
// count shown follow; the shared query is closed and unfiltered afterwards.
TEST_F(TreeTest, FinishedWinesOnlyWhenAskedFor)
{
    open();
    window.action("m_Ans_Getrunken")->setChecked(false);
    showView(0);
    EXPECT_EQ(dump(), "abendrot#1N Äbtissin#2N Abtsberg#3M Bergwein#4N Crianza#5N Eiswein#6S "
                      "Fino#7N Hochgewächs#8N");
    EXPECT_FALSE(damo->Query1.isActive());
    EXPECT_TRUE(damo->Query1.filter().isEmpty());
    EXPECT_FALSE(damo->Query1.isFiltered());
    select(QStringLiteral("Hochgewächs"));
    EXPECT_EQ(window.panels.value(1), QStringLiteral("8/8"));
}

// Two producers of one name whose wines follow each other share one group, and its leaves
// stand in name order across both. Names that differ in case alone stand in code order,
// whatever order they were entered in.
TEST_F(TreeTest, LeavesOfOneGroupStandInNameOrder)
{
    const qint64 first = address("Zeder", "E"), second = address("Zeder", "E");
    addWine(QStringLiteral("Zinfandel"), {{QStringLiteral("W_Erzeuger"), first}});
    addWine(QStringLiteral("Albariño"), {{QStringLiteral("W_Erzeuger"), second}});
    for (const char *name : {"rosé", "ROSÉ", "Rosé"})
        addWine(QString::fromUtf8(name), {{QStringLiteral("W_Jahrgang"), 2020}});
    open(2);
    const QList<QTreeWidgetItem *> zeder =
        window.tree->findItems(QStringLiteral("Zeder"), Qt::MatchExactly);
    ASSERT_EQ(zeder.size(), 1);
    ASSERT_EQ(zeder[0]->childCount(), 2);
    EXPECT_EQ(zeder[0]->child(0)->text(0), QStringLiteral("Albariño"));
    EXPECT_EQ(zeder[0]->child(1)->text(0), QStringLiteral("Zinfandel"));
    EXPECT_EQ(NodeData(zeder[0]->child(0))->RunningNo + 1, NodeData(zeder[0]->child(1))->RunningNo);

    showView(0);
    QStringList roses;
    for (QTreeWidgetItemIterator it(window.tree); *it; ++it)
        if ((*it)->text(0).compare(QStringLiteral("rosé"), Qt::CaseInsensitive) == 0)
            roses << (*it)->text(0);
    EXPECT_EQ(roses, (QStringList{QStringLiteral("ROSÉ"), QStringLiteral("Rosé"),
                                  QStringLiteral("rosé")}));
}

// With vintages in the tree every leaf carries its vintage; a wine without one shows "()".
TEST_F(TreeTest, VintageInTreeAddsTheVintageToEveryLeaf)
{
    setup->VintageInTree = true;
    open(5);
    EXPECT_NE(node(QStringLiteral("Dornfelder ()")), nullptr);
    EXPECT_NE(node(QStringLiteral("Gran Reserva (2010)")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Dornfelder")), nullptr);
}

// Descending order reverses every level of a view sorted by text and numbers the wines from
// the top again; views in the statement's order cannot be reversed.
TEST_F(TreeTest, SortDirectionReordersAndRenumbers)
{
    open(7);
    select(QStringLiteral("Crianza"));
    tree->m_sort_AbClick();
    EXPECT_EQ(dump(), "Regal 3{Äbtissin#1N|abendrot#2N} Regal 2{Eiswein#3S|Crianza#4N} "
                      "Regal 1{Hochgewächs#5N|Fino#6N|Bergwein#7N|Abtsberg#8N} "
                      "- ohne -(F){Gran Reserva#9F|Dornfelder#10F}");
    EXPECT_EQ(window.panels.value(6), QStringLiteral(" Sortierung: Lagerplatz (-)"));
    EXPECT_TRUE(window.action("m_sort_Ab")->isChecked());
    EXPECT_FALSE(window.action("m_sort_Auf")->isChecked());
    // The selection stays on the same wine, which now has the number 4.
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Crianza"));
    EXPECT_EQ(window.panels.value(1), QStringLiteral("4/10"));
    EXPECT_EQ(currentWine(), QStringLiteral("Crianza"));

    // The direction stays when the view changes.
    showView(0);
    EXPECT_TRUE(dump().startsWith(QStringLiteral("Hochgewächs#1N Gran Reserva#2F")));
    showView(1);
    EXPECT_FALSE(window.action("m_sort_Ab")->isEnabled());
    EXPECT_FALSE(window.action("m_sort_Auf")->isEnabled());
    EXPECT_TRUE(dump().startsWith(QStringLiteral("Subskription{Gran Reserva#1F|Eiswein#2S}")));
    tree->m_sort_AufClick();
    EXPECT_EQ(window.panels.value(6), QStringLiteral(" Sortierung: Bestand (+)"));
}

// A Sort menu item sets the view box to its view and rebuilds; the first node is selected.
TEST_F(TreeTest, SortMenuItemChoosesTheView)
{
    open();
    tree->ChooseView(SortView::Country);
    EXPECT_EQ(window.box->currentIndex(), 8);
    EXPECT_TRUE(dump().startsWith(QStringLiteral("- ohne -(F){Dornfelder#1F} Deutschland{")));
    EXPECT_EQ(window.tree->currentItem(), window.tree->topLevelItem(0));
    EXPECT_EQ(window.panels.value(6), QStringLiteral(" Sortierung: Land (+)"));
}

// What a selection shows: a wine moves the table, shows its number, the remembered page and
// the heading; a group moves to its first wine and shows its information page, no heading,
// no deletion.
TEST_F(TreeTest, SelectingWinesAndGroups)
{
    open(8);
    select(QStringLiteral("Bergwein"));
    EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));
    EXPECT_EQ(window.panels.value(1), QStringLiteral("4/10"));
    EXPECT_TRUE(window.button("bd_loeschen")->isEnabled());
    EXPECT_EQ(window.active, window.page("TSStamm"));
    EXPECT_TRUE(window.headingShown);
    EXPECT_TRUE(window.flagShown);
    EXPECT_EQ(window.headingLabel->text(), QStringLiteral("Bergwein (2018)"));
    EXPECT_EQ(window.navigation.last(), qMakePair(5, 14));

    select(QStringLiteral("Spanien"));
    EXPECT_EQ(currentWine(), QStringLiteral("Crianza"));
    EXPECT_EQ(window.panels.value(1), QStringLiteral("0/10"));
    EXPECT_FALSE(window.button("bd_loeschen")->isEnabled());
    EXPECT_EQ(window.active, window.page("TSLand"));
    EXPECT_FALSE(window.headingShown);
    EXPECT_FALSE(window.flagShown);

    // A wine without country shows no flag.
    select(QStringLiteral("Dornfelder"));
    EXPECT_TRUE(window.headingShown);
    EXPECT_FALSE(window.flagShown);
    EXPECT_EQ(window.headingLabel->text(), QStringLiteral("Dornfelder"));
}

// The heading and the flag are those of the wine the data module announced: also after the
// tree was sorted anew, when the selection comes back to a wine the table stands on already;
// a new wine has neither, although the wine before it had both.
TEST_F(TreeTest, TheHeadingShowsTheAnnouncedWine)
{
    open(8);
    select(QStringLiteral("Bergwein"));
    tree->m_sort_AbClick();
    ASSERT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Bergwein"));
    EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));
    EXPECT_TRUE(window.headingShown);
    EXPECT_TRUE(window.flagShown);
    EXPECT_EQ(window.headingLabel->text(), QStringLiteral("Bergwein (2018)"));

    showView(0);
    select(QStringLiteral("Bergwein"));
    ASSERT_TRUE(window.flagShown);
    commands->bd_neuClick();
    EXPECT_TRUE(window.headingShown);
    EXPECT_FALSE(window.flagShown);
    EXPECT_EQ(window.headingLabel->text(), QString());
    damo->TWein.cancel();
}

// The region list filtered by the country of one wine does not stay filtered for the next.
TEST_F(TreeTest, SelectingAnotherWineClearsTheRegionFilter)
{
    open(8);
    select(QStringLiteral("Bergwein"));
    damo->TGebiet.setFilter(QStringLiteral("G_LandID = 3"));
    damo->TGebiet.setFiltered(true);
    select(QStringLiteral("Crianza"));
    EXPECT_TRUE(damo->TGebiet.filter().isEmpty());
}

// The vintage page shows the chart of the selected vintage group; over a wine it shows every
// vintage, also for a wine whose name is a number.
TEST_F(TreeTest, TheVintagePageFollowsTheSelectedVintageGroup)
{
    addWine(QStringLiteral("2021"), {{QStringLiteral("W_Jahrgang"), 2010}});
    open(5);
    select(QStringLiteral("2018"));
    EXPECT_EQ(window.active, window.page("TSJahrgang"));
    ASSERT_FALSE(window.vintageFilters.isEmpty());
    EXPECT_EQ(window.vintageFilters.last(), 2018);
    select(QStringLiteral("- ohne -"));
    EXPECT_EQ(window.vintageFilters.last(), 0);
    select(QStringLiteral("2020"));
    EXPECT_EQ(window.vintageFilters.last(), 2020);

    // The vintage page stays while the user goes on to a wine.
    window.SetRememberedPage(window.page("TSJahrgang"));
    select(QStringLiteral("2021"));
    ASSERT_FALSE(IsGroupNode(window.tree->currentItem()));
    EXPECT_EQ(currentWine(), QStringLiteral("2021"));
    EXPECT_EQ(window.active, window.page("TSJahrgang"));
    EXPECT_EQ(window.vintageFilters.last(), 0);
}

// The cellar-book label counts the wine's bookings; the cover hides the grid's scroll bar
// while all of them fit.
TEST_F(TreeTest, CellarBookCountFollowsTheSelection)
{
    for (int i = 0; i < 6; ++i)
        addBooking(ids[QStringLiteral("Crianza")], 1, QDate(2024, 1, 1 + i));
    addBooking(ids[QStringLiteral("Fino")], 2, QDate(2024, 2, 1));
    open();
    select(QStringLiteral("Crianza"));
    EXPECT_EQ(window.entries->text(), QStringLiteral("Einträge: 6"));
    EXPECT_FALSE(window.cover->isVisibleTo(&window.form));
    select(QStringLiteral("Fino"));
    EXPECT_EQ(window.entries->text(), QStringLiteral("Einträge: 1"));
    EXPECT_TRUE(window.cover->isVisibleTo(&window.form));
}

// Searching for the first wine of a group selects the wine's own node, not its group.
TEST_F(TreeTest, SelectWineNodeFindsTheWineNotItsGroup)
{
    open(2);
    // The group node comes first in tree order and carries the id of its first wine.
    const qint64 first = ids[QStringLiteral("Äbtissin")];
    const TNodeData *group = NodeData(node(QStringLiteral("Adler")));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->RecordID, first);
    select(QStringLiteral("Fino"));
    tree->SelectWineNode(QString(), int(first));
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Äbtissin"));
    EXPECT_FALSE(IsGroupNode(window.tree->currentItem()));
    EXPECT_EQ(currentWine(), QStringLiteral("Äbtissin"));
    EXPECT_EQ(window.panels.value(1), QStringLiteral("3/10"));
    // An id without a node changes nothing.
    tree->SelectWineNode(QString(), 9999);
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Äbtissin"));
}

// A build that fails half-way leaves the tree it had and Query1 as it was.
TEST_F(TreeTest, FailedBuildKeepsTreeAndQuery)
{
    open(8);
    const QString before = dump();
    damo->Query1.setSql(QStringLiteral("select w_name from wwein"));
    damo->Query1.setFilter(QStringLiteral("w_name = 'x'"));
    damo->Query1.setFiltered(true);
    {
        dv::db::Query drop(&damo->DbDV);
        drop.setSql(QStringLiteral("drop table wadress"));
        drop.execSql();
    }
    window.box->setCurrentIndex(2);
    EXPECT_THROW(tree->CBAnsichtChange(window.box), dv::db::EngineError);
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(damo->Query1.isActive());
    EXPECT_EQ(damo->Query1.sql(), QStringLiteral("select w_name from wwein"));
    EXPECT_EQ(damo->Query1.filter(), QStringLiteral("w_name = 'x'"));
    EXPECT_TRUE(damo->Query1.isFiltered());
    EXPECT_FALSE(tree->ResultTreeClearing);
}

// Double clicks open and close every group in turn.
TEST_F(TreeTest, DoubleClickExpandsAndCollapsesAll)
{
    open(3);
    tree->TreeViewWeineDblClick();
    for (int i = 0; i < window.tree->topLevelItemCount(); ++i)
        EXPECT_TRUE(window.tree->topLevelItem(i)->isExpanded());
    tree->TreeViewWeineDblClick();
    for (int i = 0; i < window.tree->topLevelItemCount(); ++i)
        EXPECT_FALSE(window.tree->topLevelItem(i)->isExpanded());
}
