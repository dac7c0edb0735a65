// The wine commands: new, save, delete with the cellar book, Escape, navigation, keys, help,
// search and stored web addresses; a save during a selection change that rebuilds the tree.
#include "tests/app/test_tree_fixture.h"

#include "app/DVMain.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"

#include <QApplication>
#include <QKeySequence>
#include <QTest>

using dv::shell::MsgResult;
using dv::test::TreeTest;

// F2 in the producer view: the view box jumps to "Name", the tree becomes flat and the new wine
// stands at the top with number 0; saved, it is number 1 of eleven.
TEST_F(TreeTest, NewWineFromAGroupedView)
{
    open(2);
    select(QStringLiteral("Crianza"));
    // With the name protection on, the name opens for the new wine and closes after the save.
    window.action("m_Ans_NameSchutz")->setChecked(true);
    window.name->setReadOnly(true);
    commands->bd_neuClick();
    EXPECT_FALSE(window.name->isReadOnly());
    EXPECT_EQ(window.box->currentIndex(), 0);
    EXPECT_FALSE(window.tree->rootIsDecorated());
    QTreeWidgetItem *added = window.tree->topLevelItem(0);
    EXPECT_EQ(window.tree->currentItem(), added);
    EXPECT_EQ(NodeData(added)->RunningNo, 0);
    EXPECT_EQ(window.panels.value(1), QStringLiteral("0/10"));
    EXPECT_FALSE(window.button("bd_loeschen")->isEnabled());
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
    const auto value = [this](const char *f) {
        return damo->TWein.field(QString::fromLatin1(f))->value();
    };
    EXPECT_EQ(value("W_Katalog").toString(), QStringLiteral("Dorvane"));
    EXPECT_EQ(value("W_Verstecken").toBool(), false);
    EXPECT_EQ(value("W_Subskript").toBool(), false);
    EXPECT_EQ(value("W_Datum_A").toDateTime(), shell.clock->current);
    EXPECT_EQ(value("W_Waehrung").toInt(), 0);
    EXPECT_EQ(value("W_Flasche").toString(), QStringLiteral("0,75 l"));
    EXPECT_EQ(window.menuStates.last(), TRecordState::Insert);
    EXPECT_EQ(window.chosenTypes, QList<int>{1});
    EXPECT_EQ(window.labelsCleared, 1);
    EXPECT_EQ(window.remembered, window.page("TSStamm"));

    // Typing names the node; the save stores the wine and numbers the list.
    window.name->setText(QStringLiteral("Zweigelt"));
    commands->DBNameChange();
    EXPECT_EQ(added->text(0), QStringLiteral("Zweigelt"));
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Zweigelt"));
    shell.prompter->answers << MsgResult::Yes;
    commands->bd_speichernClick();
    EXPECT_EQ(storedWines(), 11);
    const qint64 id =
        scalar(QStringLiteral("select W_WeinID from WWein where W_Name = 'Zweigelt'")).toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(NodeData(added)->RecordID, id);
    EXPECT_TRUE(dump().startsWith(QStringLiteral("Zweigelt#1 abendrot#2N Äbtissin#3N")))
        << dump().toStdString();
    EXPECT_TRUE(dump().endsWith(QStringLiteral("Hochgewächs#11N")));
    EXPECT_EQ(window.panels.value(1), QStringLiteral("1/11"));
    EXPECT_EQ(currentWine(), QStringLiteral("Zweigelt"));
    EXPECT_TRUE(window.button("bd_loeschen")->isEnabled());
    EXPECT_TRUE(window.name->isReadOnly());
}

// A new wine whose save the user refuses leaves no node behind and nothing in the file.
TEST_F(TreeTest, RefusedNewWineLeavesNoNode)
{
    setup->AskOnChange = true;
    open();
    commands->bd_neuClick();
    window.name->setText(QStringLiteral("Zweigelt"));
    commands->DBNameChange();
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Zweigelt"));
    shell.prompter->answers << MsgResult::No;
    commands->bd_speichernClick();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Wollen Sie die Änderung jetzt speichern?"));
    EXPECT_EQ(storedWines(), 10);
    EXPECT_EQ(node(QStringLiteral("Zweigelt")), nullptr);
    EXPECT_EQ(NodeCount(window.tree), 10);
    EXPECT_EQ(RecordNodeCount(window.tree), 10);
    EXPECT_EQ(tree->TreeView.PendingNode(), nullptr);
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
}

// Escape drops a new wine's node, and gives an edited wine its stored text back (with the
// vintage when the tree shows vintages).
TEST_F(TreeTest, EscapeUndoesNewAndEditedWines)
{
    setup->VintageInTree = true;
    open();
    commands->bd_neuClick();
    EXPECT_TRUE(commands->FormKeyDown(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(NodeCount(window.tree), 10);
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
    EXPECT_EQ(window.menuStates.last(), TRecordState::Browse);

    select(QStringLiteral("Crianza (2016)"));
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Crianza Reserva"));
    window.name->setText(QStringLiteral("Crianza Reserva"));
    commands->DBNameChange();
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Crianza Reserva (2016)"));
    EXPECT_TRUE(commands->FormKeyDown(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Crianza (2016)"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WWein where W_Name = 'Crianza'")).toInt(),
              1);
    // Not editing: Escape is left to others.
    EXPECT_FALSE(commands->FormKeyDown(Qt::Key_Escape, Qt::NoModifier));
}

// Delete asks with the wine's name and, when it has cellar-book rows, the suffix; No keeps it,
// Yes removes the wine, its cellar book and its node, and the others are numbered again.
TEST_F(TreeTest, DeleteAsksAndTakesTheCellarBookAlong)
{
    addBooking(ids[QStringLiteral("Fino")], 6, QDate(2024, 1, 2));
    addBooking(ids[QStringLiteral("Fino")], -1, QDate(2024, 2, 3));
    open();
    const struct {
        const char *wine;
        MsgResult answer;
        const char *question;
        int winesLeft;
    } cases[] = {
        {"Fino", MsgResult::No,
         "Wollen Sie den Datensatz \"Fino\" (inkl. der Kellerbucheinträge) wirklich löschen?", 10},
        {"Fino", MsgResult::Yes,
         "Wollen Sie den Datensatz \"Fino\" (inkl. der Kellerbucheinträge) wirklich löschen?", 9},
        {"Crianza", MsgResult::Yes, "Wollen Sie den Datensatz \"Crianza\"  wirklich löschen?", 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wine);
        shell.prompter->messages.clear();
        select(QString::fromUtf8(c.wine));
        shell.prompter->answers << c.answer;
        commands->bd_loeschenClick();
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_EQ(shell.prompter->messages[0].text, QString::fromUtf8(c.question));
        EXPECT_EQ(storedWines(), c.winesLeft);
        EXPECT_EQ(RecordNodeCount(window.tree), c.winesLeft);
        EXPECT_EQ(node(QString::fromUtf8(c.wine)) != nullptr, c.answer == MsgResult::No);
        // The status bar shows the position of the node now selected, among the wines left.
        QTreeWidgetItem *current = window.tree->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(window.panels.value(1),
                  QStringLiteral("%1/%2").arg(NodeData(current)->RunningNo).arg(c.winesLeft));
        EXPECT_EQ(currentWine(), current->text(0));
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from WKeller")).toInt(), 0);
    EXPECT_EQ(dump(), "abendrot#1N Äbtissin#2N Abtsberg#3M Bergwein#4N Dornfelder#5F Eiswein#6S "
                      "Gran Reserva#7F Hochgewächs#8N");
}

// F8 deletes nothing on a group node (also one whose wines are gone) or on a new wine not
// saved yet, even without the question.
TEST_F(TreeTest, DeleteIgnoresGroupsAndUnsavedWines)
{
    setup->AskOnDelete = false;
    open(10);
    select(QStringLiteral("Riesling"));
    EXPECT_FALSE(window.button("bd_loeschen")->isEnabled());
    commands->bd_loeschenClick();
    EXPECT_EQ(storedWines(), 10);

    select(QStringLiteral("Eiswein"));
    window.action("m_Data_loeschen")->trigger();
    EXPECT_EQ(storedWines(), 9);
    select(QStringLiteral("Rieslaner"));
    commands->bd_loeschenClick();
    EXPECT_EQ(storedWines(), 9);

    commands->bd_neuClick();
    commands->bd_loeschenClick();
    EXPECT_EQ(storedWines(), 9);
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

// Saving an edited wine by leaving its node: the save asks for a rebuild (the country changed
// in the region view); the tree is rebuilt after the selection handler and the node the user
// chose is found again by its wine. F10 that rebuilds selects the saved wine.
TEST_F(TreeTest, RebuildDuringSelectionChangeReselectsByWine)
{
    open(3);
    select(QStringLiteral("Crianza"));
    const int generation = tree->Generation();
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_LandID"))
        ->setValue(damo->TLand.field(QStringLiteral("L_LandID"))->value());
    // As choosing another country in the record page's drop-down does.
    damo->TWein.field(QStringLiteral("W_GebietID"))->clear();
    ASSERT_TRUE(window.button("bd_speichern")->isEnabled());

    shell.prompter->answers << MsgResult::Yes;
    select(QStringLiteral("Bergwein"));
    EXPECT_NE(tree->Generation(), generation);
    EXPECT_EQ(dump(), "- ohne -(N){abendrot#1N|Crianza#2N|Dornfelder#3F|Fino#4N} "
                      "Mosel{Äbtissin#5N|Abtsberg#6N|Eiswein#7S} Pfalz{Bergwein#8N|Hochgewächs#9N} "
                      "Rioja{Gran Reserva#10F}");
    QTreeWidgetItem *current = window.tree->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("Bergwein"));
    EXPECT_EQ(NodeData(current)->RecordID, ids[QStringLiteral("Bergwein")]);
    EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));
    EXPECT_EQ(window.panels.value(1), QStringLiteral("8/10"));
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);

    // The rebuild was asked for that one save: a later save leaves the tree as it is.
    const int rebuilt = tree->Generation();
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name2"))->setAsString(QStringLiteral("Spätlese"));
    shell.prompter->answers << MsgResult::Yes;
    commands->bd_speichernClick();
    EXPECT_EQ(tree->Generation(), rebuilt);
    EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));

    // F10 whose save rebuilds the tree (the country changed again).
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_LandID"))->clear();
    damo->TWein.field(QStringLiteral("W_GebietID"))->clear();
    shell.prompter->answers << MsgResult::Yes;
    commands->bd_speichernClick();
    EXPECT_NE(tree->Generation(), rebuilt);
    current = window.tree->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("Bergwein"));
    EXPECT_EQ(current->parent()->text(0), QStringLiteral("- ohne -"));
    EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));
}

// A click on a wine whose save rebuilds the tree: after the rebuild the highlight, the current
// node and the wine shown are the wine clicked, whatever row came under the mouse.
TEST_F(TreeTest, AClickWhoseSaveRebuildsTheTreeHighlightsTheWineShown)
{
    open(3);
    window.tree->resize(320, 600);
    window.tree->expandAll();
    window.tree->show();
    select(QStringLiteral("Crianza"));
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_LandID"))
        ->setValue(damo->TLand.field(QStringLiteral("L_LandID"))->value());
    damo->TWein.field(QStringLiteral("W_GebietID"))->clear();
    const int generation = tree->Generation();
    QTreeWidgetItem *clicked = node(QStringLiteral("Bergwein"));
    const QPoint at = window.tree->visualItemRect(clicked).center();
    ASSERT_FALSE(window.tree->visualItemRect(clicked).isEmpty());
    shell.prompter->answers << MsgResult::Yes;
    QTest::mouseClick(window.tree->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(0);
    ASSERT_NE(tree->Generation(), generation);
    window.tree->expandAll();
    const QTreeWidgetItem *under = window.tree->itemAt(at);
    ASSERT_TRUE(under && under->text(0) != QStringLiteral("Bergwein")) << "the rows moved";
    QTreeWidgetItem *current = window.tree->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("Bergwein"));
    EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));
    EXPECT_EQ(window.tree->selectedItems(), QList<QTreeWidgetItem *>{current});
}

// A save that fails (a required field left empty) keeps the record in edit and the selection
// on its node, with the engine's message shown.
TEST_F(TreeTest, FailedSaveKeepsTheSelection)
{
    open();
    select(QStringLiteral("Crianza"));
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name"))->clear();
    window.name->clear();
    shell.prompter->answers << MsgResult::Yes;
    select(QStringLiteral("Fino"));
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Crianza"));
    EXPECT_TRUE(damo->TWein.isEditing());
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_EQ(shell.prompter->messages[1].icon, dv::shell::MsgIcon::Error);
    // The field is named as the user knows it, not by its internal name.
    EXPECT_EQ(shell.prompter->messages[1].text,
              QStringLiteral("Das Feld \"Name\" muss einen Wert haben."));
    damo->TWein.cancel();
}

// The four steps walk the tree in order, group nodes included, and move the table.
TEST_F(TreeTest, NavigationStepsThroughTheTree)
{
    open(3);
    const struct {
        void (TWineCommands::*step)();
        const char *expected;
    } steps[] = {
        {&TWineCommands::bd_letzterClick, "Gran Reserva"},
        {&TWineCommands::bd_zurueckClick, "Crianza"},
        {&TWineCommands::bd_zurueckClick, "Rioja"},
        {&TWineCommands::bd_zurueckClick, "Hochgewächs"},
        {&TWineCommands::bd_ersterClick, "- ohne -"},
        {&TWineCommands::bd_zurueckClick, "- ohne -"},
        {&TWineCommands::bd_vorwaertsClick, "abendrot"},
        {&TWineCommands::bd_vorwaertsClick, "Dornfelder"},
    };
    for (const auto &s : steps) {
        (commands.get()->*s.step)();
        EXPECT_EQ(window.tree->currentItem()->text(0), QString::fromUtf8(s.expected));
    }
    EXPECT_EQ(currentWine(), QStringLiteral("Dornfelder"));
    // At the last node the forward steps are off and do nothing.
    commands->bd_letzterClick();
    commands->bd_vorwaertsClick();
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Gran Reserva"));
    EXPECT_FALSE(window.button("bd_vorwaerts")->isEnabled());
}

// New and the navigation steps do nothing while their buttons are off.
TEST_F(TreeTest, DisabledCommandsDoNothing)
{
    open();
    window.button("bd_neu")->setEnabled(false);
    commands->bd_neuClick();
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
    EXPECT_EQ(NodeCount(window.tree), 10);
}

TEST_F(TreeTest, StoredAddressesOpenOnlyAsWebOrMail)
{
    open();
    const struct {
        const char *address;
        bool opened;
    } cases[] = {
        {"", false},
        {"http://", false},
        {"http://www.weingut-adler.de", true},
        {"https://bodega-sol.es/vinos", true},
        {"mailto:info@zentral.de", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/x", false},
    };
    for (const auto &c : cases) {
        shell.opener->opened.clear();
        shell.prompter->messages.clear();
        EXPECT_EQ(commands->OpenURL(QString::fromLatin1(c.address)), c.opened) << c.address;
        EXPECT_EQ(shell.opener->opened.size(), c.opened ? 1 : 0) << c.address;
        // An empty field says nothing; any other address that is not opened is told.
        const bool told = !c.opened && *c.address && QLatin1String(c.address) != "http://";
        EXPECT_EQ(shell.prompter->messages.size(), told ? 1 : 0) << c.address;
        if (c.opened) {
            EXPECT_EQ(shell.opener->opened[0].toString(), QString::fromLatin1(c.address));
        }
    }

    // The wine's own address.
    select(QStringLiteral("Fino"));
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_URL"))
        ->setAsString(QStringLiteral("https://bodega-sol.es"));
    shell.prompter->answers << MsgResult::Yes;
    damo->TWein.post();
    shell.opener->opened.clear();
    commands->URLButtonClick();
    ASSERT_EQ(shell.opener->opened.size(), 1);
    EXPECT_EQ(shell.opener->opened[0].host(), QStringLiteral("bodega-sol.es"));
}

TEST_F(TreeTest, HiddenKeyCombinations)
{
    open();
    const QString previous = VersionRec.FileVersion;
    VersionRec.FileVersion = QStringLiteral("2.0.1.118");
    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    const struct {
        int key;
        const char *panel0;
    } keys[] = {{Qt::Key_I, "Version: 2.0.1.118"},
                {Qt::Key_Q, "Key 81 pushed!"},
                {Qt::Key_Shift, "Key 16 pushed!"},
                {Qt::Key_F9, "Key 120 pushed!"}};
    for (const auto &k : keys) {
        EXPECT_TRUE(commands->FormKeyDown(k.key, all));
        EXPECT_EQ(window.panels.value(0), QString::fromLatin1(k.panel0));
    }
    VersionRec.FileVersion = previous;
    EXPECT_TRUE(commands->FormKeyDown(Qt::Key_M, all));
    EXPECT_EQ(window.referenceRequests, 1);
    EXPECT_TRUE(commands->FormKeyDown(Qt::Key_T, all));
    EXPECT_EQ(window.tickerToggles, 1);
    // Without all three modifiers the keys are left alone.
    window.panels.remove(0);
    EXPECT_FALSE(commands->FormKeyDown(Qt::Key_I, Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(window.panels.contains(0));
}

// Enter moves on like Tab, but makes a new line in a memo; in the web-search box it searches.
TEST_F(TreeTest, EnterMovesToTheNextControl)
{
    open();
    window.form.show();
    window.form.activateWindow();
    QApplication::processEvents();
    window.name->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), window.name);
    EXPECT_TRUE(commands->FormKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_NE(QApplication::focusWidget(), window.name);

    window.memo->setFocus();
    EXPECT_FALSE(commands->FormKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(QApplication::focusWidget(), window.memo);

    window.web->setFocus();
    EXPECT_TRUE(commands->FormKeyDown(Qt::Key_Enter, Qt::NoModifier));
    EXPECT_EQ(window.webSearches, 1);
}

// The menu items carry the function keys and run the commands; help and search.
TEST_F(TreeTest, FunctionKeysHelpAndSearch)
{
    open();
    const struct {
        const char *item;
        Qt::Key key;
    } items[] = {{"m_Hilfe_Index", Qt::Key_F1},    {"m_Data_neu", Qt::Key_F2},
                 {"m_Data_suchen", Qt::Key_F3},    {"m_Data_erster", Qt::Key_F4},
                 {"m_Data_zurueck", Qt::Key_F5},   {"m_Data_vor", Qt::Key_F6},
                 {"m_Data_letzter", Qt::Key_F7},   {"m_Data_loeschen", Qt::Key_F8},
                 {"m_Data_speichern", Qt::Key_F10}};
    for (const auto &i : items)
        EXPECT_EQ(window.action(i.item)->shortcut(), QKeySequence(i.key)) << i.item;

    window.action("m_Hilfe_Index")->trigger();
    ASSERT_EQ(shell.help->calls.size(), 1);
    EXPECT_EQ(shell.help->calls[0].context, 110);
    window.action("m_Data_suchen")->trigger();
    EXPECT_EQ(window.searches, 1);
    window.action("m_Data_letzter")->trigger();
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Hochgewächs"));
}

// On the main window itself: the view box's views fill its tree, a selection moves the table
// and shows the numbers in its status bar, F8 asks before deleting, Escape drops a new wine.
TEST_F(TreeTest, OnTheMainWindow)
{
    createModule();
    TDVLanguage language(folder);
    language.LoadLanguage(QStringLiteral("Deutsch"));
    Language = &language;
    {
        TMainForm form;
        form.SetDataModule(damo.get());
        form.show();
        // The window makes its tree and commands when it first shows.
        auto *made = form.findChild<TMainWineTree *>();
        ASSERT_NE(made, nullptr);
        auto &wineTree = *made;
        form.Controls().CBAnsicht->setCurrentIndex(8);
        wineTree.Tree().CBAnsichtChange(form.Controls().CBAnsicht);
        QTreeWidget *t = form.Controls().TreeViewWeine;
        ASSERT_GE(t->topLevelItemCount(), 4);
        EXPECT_EQ(t->topLevelItem(1)->text(0), QStringLiteral("Deutschland"));
        t->setCurrentItem(t->topLevelItem(1)->child(2));
        EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));
        EXPECT_EQ(form.StatusBar1->panelText(1), QStringLiteral("4/10"));
        EXPECT_EQ(form.StatusBar1->panelText(6), QStringLiteral(" Sortierung: Land (+)"));

        shell.prompter->answers << MsgResult::No;
        form.findChild<QAction *>(QStringLiteral("m_Data_loeschen"))->trigger();
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_EQ(shell.prompter->messages[0].text,
                  QStringLiteral("Wollen Sie den Datensatz \"Bergwein\"  wirklich löschen?"));
        EXPECT_EQ(storedWines(), 10);

        form.findChild<QAction *>(QStringLiteral("m_Data_neu"))->trigger();
        EXPECT_EQ(form.Controls().CBAnsicht->currentIndex(), 0);
        EXPECT_EQ(NodeCount(t), 11);
        EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
        // Typing the name renames the new node.
        form.findChild<QLineEdit *>(QStringLiteral("DBName"))->setText(QStringLiteral("Zweigelt"));
        EXPECT_EQ(t->topLevelItem(0)->text(0), QStringLiteral("Zweigelt"));
        EXPECT_TRUE(wineTree.Commands().FormKeyDown(Qt::Key_Escape, Qt::NoModifier));
        EXPECT_EQ(NodeCount(t), 10);
    }
    Language = nullptr;
}

// With a new user's settings: the name of wine A is changed, then wine B is clicked and the save
// refused. A gets its stored name back; B keeps its own; the selection stays on B.
TEST_F(TreeTest, ARefusedSaveOnLeavingAWineRenamesOnlyThatWine)
{
    open();
    select(QStringLiteral("Crianza"));
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Crianza Reserva"));
    window.name->setText(QStringLiteral("Crianza Reserva"));
    commands->DBNameChange();
    ASSERT_NE(node(QStringLiteral("Crianza Reserva")), nullptr);

    shell.prompter->answers << MsgResult::No;
    select(QStringLiteral("Fino"));
    EXPECT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_NE(node(QStringLiteral("Crianza")), nullptr);
    EXPECT_NE(node(QStringLiteral("Fino")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Crianza Reserva")), nullptr);
    EXPECT_EQ(window.tree->currentItem()->text(0), QStringLiteral("Fino"));
    EXPECT_EQ(currentWine(), QStringLiteral("Fino"));
    EXPECT_EQ(scalar(QStringLiteral("select W_Name from WWein where W_WeinID = ?"),
                     {ids[QStringLiteral("Crianza")]})
                  .toString(),
              QStringLiteral("Crianza"));

    // Agreed, the new name is stored and stays on its own node.
    select(QStringLiteral("Crianza"));
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Crianza Reserva"));
    window.name->setText(QStringLiteral("Crianza Reserva"));
    commands->DBNameChange();
    shell.prompter->answers << MsgResult::Yes;
    select(QStringLiteral("Fino"));
    EXPECT_NE(node(QStringLiteral("Crianza Reserva")), nullptr);
    EXPECT_NE(node(QStringLiteral("Fino")), nullptr);
    EXPECT_EQ(currentWine(), QStringLiteral("Fino"));
}

// The dish view's groups show the dishes as the user reads them, not as captions.
TEST_F(TreeTest, DishGroupsShowTheDishNotItsCaption)
{
    db.execute(QStringLiteral("UPDATE WWein SET W_Menue = '08' WHERE W_Name = 'Crianza'"));
    open(11);
    ASSERT_NE(node(QStringLiteral("Scampi & Hummer")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Scampi & Hummer"))->child(0)->text(0),
              QStringLiteral("Crianza"));
    EXPECT_EQ(node(QStringLiteral("Scampi && Hummer")), nullptr);
}
