// Every command of the main window that closes, reopens, packs, reindexes, filters or reads the
// wine table again, run as the user runs it on a small cellar with a wine other than the first
// selected. After each, the record pages show the wine of the selected node, the navigation
// buttons follow its place in the tree, and a remark saved next with F10 lands in that wine.
#include "app/DVMain.h"
#include "dialogs/DVTree.h"
#include "exchange/DVBackup.h"
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/InsertRow.h"
#include "tests/support/TypeText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <vector>

namespace
{

class CommandSweepTest : public MainEventLoopTest
{
protected:
    // A cellar whose first wine (by number) is neither the first node of the name view nor the
    // wine selected; the selected wine has a country, region, grape and producer.
    void SetUp() override
    {
        MainEventLoopTest::SetUp();
        createModule();
        dv::db::Database &db = damo->DbDV;
        auto row = [&db](const char *table, QList<QPair<QString, QVariant>> values) {
            return dv::test::insertRow(db, QString::fromLatin1(table), values);
        };
        const qint64 italy = row("WLand", {{"L_Name", "Italien"}});
        const qint64 piemont = row("WGebiet", {{"G_Name", "Piemont"}, {"G_LandID", italy}});
        const qint64 nebbiolo = row("WSorten", {{"S_Name", "Nebbiolo"}});
        const qint64 producer = row("WAdress", {{"Z_Name2", "Cantina Rossi"}, {"Z_HE_Kennz", "E"}});
        for (dv::db::Table *t : {&damo->TLand, &damo->TGebiet, &damo->TSorten, &damo->TAdressen})
            t->refresh();
        first = wine(QStringLiteral("Zweigelt"));
        wine(QStringLiteral("Amarone"));
        selected = wine(QStringLiteral("Barolo"),
                        QStringLiteral("W_LandID = %1, W_GebietID = %2, W_RebID = %3, "
                                       "W_Erzeuger = %4")
                            .arg(italy)
                            .arg(piemont)
                            .arg(nebbiolo)
                            .arg(producer));
        chianti = wine(QStringLiteral("Chianti"));
        damo->TWein.refresh();
    }

    // The value of a statement about one wine, as text ("" for none).
    QString stored(const QString &sql, qint64 id)
    {
        dv::db::Query q(&damo->DbDV);
        q.setSql(sql);
        q.setParam(QStringLiteral("id"), id);
        q.open();
        return q.eof() ? QString() : q.fields().front()->asString();
    }

    QTreeWidgetItem *wineNode(qint64 id) const
    {
        for (QTreeWidgetItemIterator it(form->Controls().TreeViewWeine); *it; ++it)
            if (IsRecordNode(*it) && NodeData(*it)->RecordID == id)
                return *it;
        return nullptr;
    }
    // A click on the node of the wine, whatever text the view gives it.
    void clickWine(qint64 id)
    {
        QTreeWidgetItem *item = wineNode(id);
        ASSERT_NE(item, nullptr) << "no node of wine " << id;
        QTreeWidget *tree = form->Controls().TreeViewWeine;
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
        ASSERT_EQ(tree->currentItem(), item);
    }

    // What the window shows of the selected node: the record pages show its wine with the
    // names of its references, and the navigation buttons follow its place. The wine's id.
    qint64 checkShownWine()
    {
        QTreeWidget *tree = form->Controls().TreeViewWeine;
        QTreeWidgetItem *node = tree->currentItem();
        EXPECT_NE(node, nullptr) << "a node is selected";
        if (!node)
            return 0;
        const qint64 id = NodeData(node)->RecordID;
        const int position = AbsoluteIndex(node);
        const int count = NodeCount(tree);
        const bool back = count > 1 && position >= 1;
        const bool forward = count > 1 && position < count - 1;
        EXPECT_EQ(enabled("bd_erster"), back) << "Erster at node " << position << " of " << count;
        EXPECT_EQ(enabled("bd_zurueck"), back) << "Zurück";
        EXPECT_EQ(enabled("bd_vorwaerts"), forward) << "Vorwärts";
        EXPECT_EQ(enabled("bd_letzter"), forward) << "Letzter";
        EXPECT_EQ(form->findChild<QAction *>(QStringLiteral("m_Data_vor"))->isEnabled(), forward)
            << "F6";
        EXPECT_EQ(form->findChild<QAction *>(QStringLiteral("m_Data_letzter"))->isEnabled(),
                  forward)
            << "F7";
        // The table's cursor stands on the node's wine also for a group node (its first wine).
        EXPECT_EQ(damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger(), id);
        if (!IsRecordNode(node))
            return id;
        const auto shown = [this](const char *name) {
            QWidget *w = find(name);
            if (auto *label = qobject_cast<QLabel *>(w))
                return label->text();
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                return edit->text();
            return qobject_cast<QComboBox *>(w)->currentText();
        };
        EXPECT_EQ(shown("DBLagerNr"), QString::number(id));
        EXPECT_EQ(shown("DBName"), storedName(id));
        EXPECT_EQ(shown("DBLCLand"),
                  stored(QStringLiteral("select L_Name from WLand join WWein on W_LandID = "
                                        "L_LandID where W_WeinID = :id"),
                         id));
        EXPECT_EQ(shown("DBLCGebiet"),
                  stored(QStringLiteral("select G_Name from WGebiet join WWein on W_GebietID = "
                                        "G_GebietID where W_WeinID = :id"),
                         id));
        EXPECT_EQ(shown("DBLCBRebsorte"),
                  stored(QStringLiteral("select S_Name from WSorten join WWein on W_RebID = "
                                        "S_SortenID where W_WeinID = :id"),
                         id));
        EXPECT_EQ(shown("DBLCErzeuger"),
                  stored(QStringLiteral("select Z_Name2 from WAdress join WWein on W_Erzeuger "
                                        "= W_AdressID where W_WeinID = :id"),
                         id));
        return id;
    }

    // The user's next step: a remark typed on the master page and saved with F10, agreeing to
    // the save question. It is stored with the wine shown, and with no other.
    void saveRemark(qint64 id, const QString &remark)
    {
        shell.prompter->messages.clear();
        ASSERT_EQ(RunInEventLoop([&] {
                      clickTab(0);
                      auto *memo = find<QPlainTextEdit>("DBMemo5");
                      memo->setFocus();
                      memo->selectAll();
                      dv::test::typeText(memo, remark);
                      ASSERT_TRUE(damo->TWein.isEditing());
                      shell.prompter->answers << MsgResult::Yes;
                      QTest::keyClick(form.get(), Qt::Key_F10);
                  }),
                  BodyDone);
        ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
        EXPECT_EQ(shell.prompter->messages.first().text,
                  QStringLiteral("Wollen Sie die Änderung jetzt speichern?"));
        EXPECT_FALSE(damo->TWein.isEditing());
        EXPECT_EQ(stored(QStringLiteral("select W_Bem_Stamm from WWein where W_WeinID = :id"), id),
                  remark);
        dv::db::Query q(&damo->DbDV);
        q.setSql(QStringLiteral("select count(*) from WWein where W_Bem_Stamm = :remark"));
        q.setParam(QStringLiteral("remark"), remark);
        q.open();
        EXPECT_EQ(q.fields().front()->asInteger(), 1) << "the remark went into one wine only";
        EXPECT_EQ(find<QPlainTextEdit>("DBMemo5")->toPlainText(), remark)
            << "the window shows the remark where it was saved";
    }

    // A library's window, or one of the program's own, answered with its captions in turn.
    void answer(const QStringList &captions)
    {
        AnswerInTurn(answerers.get(), captions, &answered, folder + QStringLiteral("Weine.xls"));
    }
    void menuItem(const char *menu, const char *item) { clickItem(openMenu(menu), item); }
    void subMenuItem(const char *menu, const char *submenu, const char *item)
    {
        QMenu *open = openMenu(menu);
        QMenu *sub = find<QMenu>(submenu);
        open->setActiveAction(sub->menuAction());
        QTest::keyClick(open, Qt::Key_Right);
        ASSERT_TRUE(sub->isVisible());
        clickItem(sub, item);
    }

    // The real libraries of the build's program folder, over the test's database, and the
    // folders the commands write to; then the window.
    void showWithProgramFolder()
    {
        useProgramFolder(QStringLiteral(DV_PROGDIR));
        DBPath = folder;
        const QString backups = folder + QStringLiteral("Sicherung/");
        ASSERT_TRUE(QDir().mkpath(backups));
        setup->PathBackup = backups;
        setup->PathDBData = folder;
        // The maintenance items are shown by the setting for the database service.
        setup->ShowDBService = true;
        ASSERT_TRUE(setup->SaveToRegistry());
        show();
    }

    // The import wizard answered as the user answers it: the file typed, read, imported, and
    // `atTheReport` run while the report shows, before it is closed.
    void answerImport(std::function<void(QWidget &)> atTheReport = {})
    {
        AnswerNextWindow(
            answerers.get(),
            [atTheReport](QWidget &wizard) {
                auto *edit = wizard.findChild<QLineEdit *>(QStringLiteral("edReadDlg"));
                edit->selectAll();
                QTest::keyClicks(edit, QStringLiteral(DV_SOURCE_DIR "/tests/exchange/fixtures/"
                                                                    "import_update.xls"));
                auto *ok = wizard.findChild<QPushButton *>(QStringLiteral("SBOK"));
                QTest::mouseClick(ok, Qt::LeftButton); // read and check the file
                QTest::mouseClick(ok, Qt::LeftButton); // import
                if (atTheReport)
                    atTheReport(wizard);
                QTest::mouseClick(ok, Qt::LeftButton); // close the report
            },
            &answered);
    }

    // The node selected after the command: the one selected before, the first of a tree
    // built anew, or the one the command chose.
    enum After { Kept, FirstNode, Chianti, Any };
    struct Command {
        const char *what;
        std::function<void()> run;
        bool opensAWindow;
        After after;
    };
    // Every command that closes, reopens, packs, reindexes, filters or reads the wine table
    // again, as the user runs it.
    std::vector<Command> commands()
    {
        // The backup dialog's OK, with or without the archive.
        const auto backup = [this](bool zip) {
            AnswerNextWindow(
                answerers.get(),
                [zip](QWidget &dialog) {
                    auto *pack = dialog.findChild<QCheckBox *>(QStringLiteral("CBZippen"));
                    if (pack->isChecked() != zip)
                        QTest::mouseClick(pack, Qt::LeftButton);
                    Press(dialog, QStringLiteral("OK"));
                },
                &answered);
            menuItem("M_Datei", "m_Datei_Datensicherung");
        };
        return {
            {"Datensicherung als ZIP-Archiv", [backup] { backup(true); }, true, Kept},
            {"Datensicherung als Kopie", [backup] { backup(false); }, true, Kept},
            {"Importieren",
             [this] {
                 answerImport();
                 menuItem("M_Datei", "m_Datei_Importieren");
             },
             true, FirstNode},
            {"Reorganisieren",
             [this] {
                 shell.prompter->answers << MsgResult::Yes;
                 menuItem("M_Datei", "m_Datei_Reorganisieren");
             },
             false, FirstNode},
            {"Indexdateien",
             [this] {
                 shell.prompter->answers << MsgResult::Yes;
                 menuItem("M_Datei", "m_Datei_Indexdateien");
             },
             false, FirstNode},
            {"Einstellungen, OK",
             [this] {
                 answer({QStringLiteral("OK")});
                 menuItem("M_Datei", "m_Datei_Einstellungen");
             },
             true, Kept},
            {"Druck-Assistent",
             [this] {
                 answer({QStringLiteral("Schließen")});
                 click("bd_drucken");
             },
             true, Kept},
            {"Excel-Export",
             [this] {
                 answer({QStringLiteral("OK"), QStringLiteral("OK")});
                 subMenuItem("M_Datei", "m_Datei_Export", "m_ExcelEx97");
             },
             true, Kept},
            {"Palm-Export",
             [this] {
                 answer({QStringLiteral("OK"), QStringLiteral("Abbrechen")});
                 subMenuItem("M_Datei", "m_Datei_Export", "m_PalmEx");
             },
             true, Kept},
            {"Weinlexikon (F11)",
             [this] {
                 answer({QString()});
                 QTest::keyClick(form.get(), Qt::Key_F11);
             },
             true, Kept},
            {"Ansicht Jahrgang", [this] { chooseView(5); }, false, FirstNode},
            {"Sortieren nach Name", [this] { menuItem("M_Sortieren", "m_Sort_Name"); }, false,
             FirstNode},
            {"absteigend sortieren", [this] { menuItem("M_Sortieren", "m_sort_Ab"); }, false, Kept},
            {"aufsteigend sortieren", [this] { menuItem("M_Sortieren", "m_sort_Auf"); }, false,
             Kept},
            {"Jahrgangszahlen an", [this] { menuItem("M_Ansicht", "m_Ans_Jahrzahlen"); }, false,
             FirstNode},
            {"Jahrgangszahlen aus", [this] { menuItem("M_Ansicht", "m_Ans_Jahrzahlen"); }, false,
             FirstNode},
            {"ausgetrunkene Weine aus", [this] { menuItem("M_Ansicht", "m_Ans_Getrunken"); }, false,
             FirstNode},
            {"ausgetrunkene Weine an", [this] { menuItem("M_Ansicht", "m_Ans_Getrunken"); }, false,
             FirstNode},
            {"Suchen (F3) und Auswählen",
             [this] {
                 AnswerNextWindow(
                     answerers.get(),
                     [](QWidget &search) {
                         search.findChild<QComboBox *>(QStringLiteral("cbSuchBereich"))
                             ->setCurrentIndex(1);
                         auto *text = search.findChild<QComboBox *>(QStringLiteral("cbSuchenText"));
                         text->setFocus();
                         QTest::keyClicks(text, QStringLiteral("Chianti"));
                         Press(search, QStringLiteral("Suchen"));
                         Press(search, QStringLiteral("Auswählen"));
                         Press(search, QString());
                     },
                     &answered);
                 QTest::keyClick(form.get(), Qt::Key_F3);
             },
             true, Chianti},
        };
    }

    // What the window shows beside the pages: the wine heading exactly over a wine's record
    // page, "Löschen" exactly for a wine node, and the tab bar marks the page shown, or none
    // while a page without a tab shows.
    void checkHeadingDeleteAndTabs()
    {
        QTreeWidgetItem *node = form->Controls().TreeViewWeine->currentItem();
        ASSERT_NE(node, nullptr);
        const bool wine = IsRecordNode(node);
        TPageControl *pages = form->Controls().PageControl;
        TPageTabs *tabs = pages->tabBar();
        const int shown = pages->pageIndex(pages->activePage());
        const bool recordPage = shown < tabs->count();
        EXPECT_EQ(find("Label1000")->isVisible(), wine && recordPage) << "the wine heading";
        EXPECT_EQ(find("DBLabel1000")->isVisible(), wine && recordPage) << "the bottle size";
        if (!wine) {
            EXPECT_FALSE(find("DBIFlagge")->isVisible()) << "the flag";
        }
        if (wine && recordPage) {
            EXPECT_TRUE(find<QLabel>("Label1000")->text().startsWith(node->text(0)));
        }
        EXPECT_EQ(enabled("bd_loeschen"), wine) << "Löschen";
        EXPECT_EQ(form->findChild<QAction *>(QStringLiteral("m_Data_loeschen"))->isEnabled(), wine)
            << "F8";
        for (int i = 0; i < tabs->count(); ++i) {
            EXPECT_EQ(bool(tabs->TabOption(i).state & QStyle::State_Selected), i == shown)
                << "tab " << tabs->tabText(i).toStdString() << " while "
                << pages->activePage()->objectName().toStdString() << " shows";
        }
    }

    qint64 first = 0;
    qint64 selected = 0;
    qint64 chianti = 0;
    bool answered = false;
};

TEST_F(CommandSweepTest, AfterEachCommandThePagesShowTheSelectedWineAndAnEditLandsInIt)
{
    showWithProgramFolder();
    ASSERT_NE(selected, first);

    int n = 0;
    for (const Command &c : commands()) {
        SCOPED_TRACE(c.what);
        ++n;
        // A wine other than the first selected, as the user clicks it.
        ASSERT_EQ(RunInEventLoop([&] {
                      clickWine(selected);
                      clickTab(0);
                  }),
                  BodyDone);
        ASSERT_EQ(checkShownWine(), selected);

        answered = false;
        shell.prompter->messages.clear();
        ASSERT_EQ(RunInEventLoop(c.run), BodyDone);
        EXPECT_EQ(answered, c.opensAWindow);
        EXPECT_TRUE(form->isVisible());
        ASSERT_FALSE(damo->TWein.isEditing());

        QTreeWidget *tree = form->Controls().TreeViewWeine;
        switch (c.after) {
        case Kept:
            EXPECT_EQ(tree->currentItem(), wineNode(selected));
            break;
        case FirstNode:
            EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
            break;
        case Chianti:
            EXPECT_EQ(tree->currentItem(), wineNode(chianti));
            break;
        case Any:
            break;
        }
        const qint64 shown = checkShownWine();
        if (IsRecordNode(tree->currentItem()))
            saveRemark(shown, QStringLiteral("Bemerkung %1").arg(n));
    }
}

// In a grouped view with a group node selected, whatever command runs: a group node shows its
// group's sheet without a wine heading and with nothing to delete, a wine node its heading, and
// the tab bar never marks a page that is not shown.
TEST_F(CommandSweepTest, AfterEachCommandAGroupNodeShowsItsSheetWithoutAWineHeading)
{
    showWithProgramFolder();
    constexpr int CountryView = 8;
    const QString italy = QStringLiteral("Italien");
    struct GroupCommand {
        Command command;
        const char *page; // shown with a group node; none for the group's sheet
    };
    std::vector<GroupCommand> all;
    for (Command &c : commands())
        all.push_back({std::move(c), nullptr});
    all.push_back({{"Statistik Lagerwert", [this] { menuItem("M_Statistik", "m_Stat_Lagerwert"); },
                    false, Kept},
                   "TSStatistik2"});
    all.push_back({{"Neu (F2) und Esc",
                    [this] {
                        QTest::keyClick(form.get(), Qt::Key_F2);
                        ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
                        QTest::keyClick(form.get(), Qt::Key_Escape);
                    },
                    false, Any},
                   nullptr});

    for (const GroupCommand &g : all) {
        const Command &c = g.command;
        SCOPED_TRACE(c.what);
        // The group of the country, as the user clicks it in the country view (coming from a
        // wine, so that the click selects it anew).
        ASSERT_EQ(RunInEventLoop([&] {
                      if (form->Controls().CBAnsicht->currentIndex() != CountryView)
                          chooseView(CountryView);
                      clickWine(chianti);
                      clickNode(italy);
                  }),
                  BodyDone);
        ASSERT_FALSE(IsRecordNode(form->Controls().TreeViewWeine->currentItem()));
        ASSERT_EQ(page(), QStringLiteral("TSLand"));
        checkHeadingDeleteAndTabs();

        answered = false;
        shell.prompter->messages.clear();
        ASSERT_EQ(RunInEventLoop(c.run), BodyDone);
        EXPECT_EQ(answered, c.opensAWindow);
        ASSERT_FALSE(damo->TWein.isEditing());

        QTreeWidget *tree = form->Controls().TreeViewWeine;
        QTreeWidgetItem *node = tree->currentItem();
        ASSERT_NE(node, nullptr);
        switch (c.after) {
        case Kept:
            EXPECT_EQ(node->text(0), italy);
            break;
        case FirstNode:
            EXPECT_EQ(node, tree->topLevelItem(0));
            break;
        case Chianti:
            EXPECT_EQ(node, wineNode(chianti));
            break;
        case Any:
            break;
        }
        checkShownWine();
        if (!IsRecordNode(node)) {
            if (g.page) {
                EXPECT_EQ(page(), QLatin1String(g.page));
            } else {
                EXPECT_EQ(form->Controls().PageControl->activePage(), NodeData(node)->Sheet);
            }
        }
        checkHeadingDeleteAndTabs();
    }
}

// While the import wizard shows its report, the window behind it shows one wine: the one it
// showed before, its record pages under its own heading.
TEST_F(CommandSweepTest, BehindTheImportReportTheWindowShowsTheWineOfItsHeading)
{
    showWithProgramFolder();
    bool looked = false;
    ASSERT_EQ(RunInEventLoop([&] {
                  clickWine(selected);
                  clickTab(0);
                  answerImport([&](QWidget &) {
                      looked = true;
                      EXPECT_EQ(find<QLabel>("Label1000")->text(), storedName(selected));
                      EXPECT_EQ(find<QLineEdit>("DBName")->text(), storedName(selected));
                      EXPECT_EQ(find<QLabel>("DBLagerNr")->text(), QString::number(selected));
                      EXPECT_EQ(find<QComboBox>("DBLCLand")->currentText(),
                                QStringLiteral("Italien"));
                  });
                  menuItem("M_Datei", "m_Datei_Importieren");
              }),
              BodyDone);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(answered);
}

} // namespace
