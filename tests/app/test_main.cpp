// The main window over a small cellar: states of its commands, captions, settings applied
// twice, the closing questions and the update assistant's message.
#include "app/DVMain.h"
#include "app/Startup.h"
#include "core/Mnemonic.h"
#include "tests/app/test_main_fixture.h"
#include "tests/support/EventDelivery.h"
#include "ui/Captions.h"

#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"
#include "data/CreateDatabase.h"
#include "data/DVDBUnit.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace
{

TEST_F(MainFormTest, MenuStateSwitchesToolbarAndTheViewCommands)
{
    createModule();
    addWine(QStringLiteral("Amarone"));
    show();
    struct Row {
        TRecordState state;
        const char *expected; // new delete search print save help lexicon update view quick
    };
    const Row rows[] = {{TRecordState::Browse, "1111011111"}, {TRecordState::Insert, "0000111100"},
                        {TRecordState::Edit, "0000111100"},   {TRecordState::Browse, "1111011111"},
                        {TRecordState::Off, "0000000000"},    {TRecordState::Insert, "0000100000"}};
    for (const Row &row : rows) {
        treeWindow().SetMenuState(row.state);
        QString got;
        for (const char *n : {"bd_neu", "bd_loeschen", "bd_suchen", "bd_drucken", "bd_speichern",
                              "bd_hilfe", "bd_lexikon", "bd_Update"})
            got += enabled(n) ? QLatin1Char('1') : QLatin1Char('0');
        got += form->Controls().CBAnsicht->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        got += form->findChild<QAction *>(QStringLiteral("m_Fkt_QuickBook"))->isEnabled()
                   ? QLatin1Char('1')
                   : QLatin1Char('0');
        EXPECT_EQ(got, QString::fromLatin1(row.expected)) << "state " << int(row.state);
        EXPECT_EQ(form->findChild<QMenu *>(QStringLiteral("M_Sortieren"))->isEnabled(),
                  form->Controls().CBAnsicht->isEnabled());
    }
}

TEST_F(MainFormTest, NavigationStateFromPositionAndCount)
{
    show();
    struct Row {
        int position, count;
        const char *expected; // first previous next last
    };
    const Row rows[] = {{0, 0, "0000"},  {1, 0, "0000"}, {99, 0, "0000"}, {0, 1, "0000"},
                        {0, 5, "0011"},  {2, 5, "1111"}, {4, 5, "1100"},  {7, 5, "1100"},
                        {-1, 5, "0011"}, {1, 2, "1100"}};
    for (const Row &row : rows) {
        treeWindow().SetNavigationState(row.position, row.count);
        QString got;
        for (const char *n : {"bd_erster", "bd_zurueck", "bd_vorwaerts", "bd_letzter"})
            got += enabled(n) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got, QString::fromLatin1(row.expected)) << row.position << "/" << row.count;
    }
}

TEST_F(MainFormTest, WithoutDatabaseEveryCommandThatNeedsOneIsOff)
{
    show(); // no data module
    for (const char *n :
         {"bd_neu", "bd_suchen", "bd_loeschen", "bd_speichern", "bd_drucken", "bd_erster",
          "bd_zurueck", "bd_vorwaerts", "bd_letzter", "CBAnsicht", "SBEinlagern"})
        EXPECT_FALSE(enabled(n)) << n;
    for (const char *n : {"M_Sortieren", "M_Bearbeiten", "M_Statistik", "M_Ansicht"})
        EXPECT_FALSE(form->findChild<QMenu *>(QString::fromLatin1(n))->isEnabled()) << n;
    for (const char *n : {"m_Fkt_QuickBook", "m_Ans_Getrunken", "m_Datei_Datensicherung"})
        EXPECT_FALSE(form->findChild<QAction *>(QString::fromLatin1(n))->isEnabled()) << n;
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainFormTest, CaptionTableUnderALanguageThatShowsIdsPutsEachIdOnItsTarget)
{
    language->ShowTest = QStringLiteral("true");
    setup->TempUnit = QStringLiteral("°C");
    show();
    const auto targets = CaptionTableTargets();
    ASSERT_GT(targets.size(), 150);
    for (const auto &[id, name] : targets) {
        QObject *target = form->findChild<QObject *>(name);
        ASSERT_TRUE(target) << name.toStdString();
        EXPECT_TRUE(CaptionOf(target).contains(QString::number(id)))
            << name.toStdString() << " shows " << CaptionOf(target).toStdString();
    }
    auto caption = [&](const char *n) {
        return CaptionOf(form->findChild<QObject *>(QString::fromLatin1(n)));
    };
    EXPECT_EQ(caption("LTrinkttemp"), "13034 °C");
    EXPECT_EQ(caption("LLagerIn"), "13036:");
    EXPECT_EQ(caption("Label34"), "40104/40116");
    EXPECT_EQ(form->Controls().CBAnsicht->itemText(3), "1015");
    EXPECT_EQ(form->findChild<QPlainTextEdit *>(QStringLiteral("Memo13"))
                  ->toPlainText()
                  .split('\n')
                  .value(3),
              "40940");
    EXPECT_EQ(dishes().value(7), "39008");
    EXPECT_EQ(setup->WineTypeCaptions[8], "39107");
}

TEST_F(MainFormTest, MnemonicsShowAsTheUserAlwaysSawThem)
{
    show();
    // A menu and a tab read the marks; a label without a buddy shows "&&" as "&" and drops
    // the single mark; a list item shows the text as it stands.
    EXPECT_EQ(form->findChild<QMenu *>(QStringLiteral("M_Datei"))->title(), "&Datei");
    EXPECT_EQ(form->Controls().PageControl->tabBar()->tabText(0), "Stammdaten");
    SetCaption(form->findChild<QLabel *>(QStringLiteral("LName")), QStringLiteral("&Name && Co"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LName"))->text(), "Name & Co");
    EXPECT_EQ(dishes().value(7), "Scampi && Hummer");
    EXPECT_EQ(StripMnemonic(QStringLiteral("Wein&flaschen && mehr")), "Weinflaschen & mehr");
}

TEST_F(MainFormTest, ApplySettingsTwiceKeepsOneSetOfItems)
{
    TWebSearchRec rec;
    rec.LangCode = QStringLiteral("DE");
    rec.Name = QStringLiteral("Suche");
    rec.QueryURL = QStringLiteral("http://example.org/?q=%s");
    RegWebSearchEntry(true, QStringLiteral("WebSearch"), rec.Name, rec);
    setup->ItemsVintage = 3;
    show();
    form->ApplySettings();
    form->ApplySettings();
    auto *vintage = form->findChild<QComboBox *>(QStringLiteral("DBJahrgang"));
    ASSERT_EQ(vintage->count(), 4);
    EXPECT_EQ(vintage->itemText(0), "2024");
    EXPECT_EQ(vintage->itemText(3), "2021");
    auto *ideal = form->findChild<QComboBox *>(QStringLiteral("DBTrinkIdeal"));
    EXPECT_EQ(ideal->itemText(3), "2027");
    ASSERT_EQ(form->WebSearchItems().size(), 1);
    EXPECT_EQ(form->findChild<QAbstractButton *>(QStringLiteral("LMDSpeedButton1"))->text(),
              "Suche");

    // Without stored engines no item is left behind that points past the list.
    registry.setFileContent(QByteArray());
    form->ApplySettings();
    EXPECT_TRUE(form->WebSearchItems().isEmpty());
}

struct CloseCase {
    const char *name;
    bool edit;
    bool ask;
    QList<MsgResult> answers;
    bool closes;
    const char *stored;
};

class MainFormClose : public MainFormTest, public ::testing::WithParamInterface<CloseCase>
{
};

TEST_P(MainFormClose, PendingEditAndCloseQuestion)
{
    const CloseCase &c = GetParam();
    createModule();
    addWine(QStringLiteral("Amarone"));
    setup->AskOnFormClose = c.ask;
    show();
    if (c.edit) {
        damo->TWein.edit();
        damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Barolo"));
    }
    for (MsgResult a : c.answers)
        shell.prompter->answers << a;
    EXPECT_EQ(form->close(), c.closes);
    QStringList asked;
    for (const auto &m : shell.prompter->messages)
        asked << m.text;
    QStringList expected;
    if (c.edit)
        expected << QStringLiteral("Wollen Sie die letzte Änderung jetzt speichern?");
    if (c.ask)
        expected << QStringLiteral("Anwendung schließen?");
    EXPECT_EQ(asked, expected);
    EXPECT_FALSE(damo->TWein.isEditing());
    damo->TWein.refresh();
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Name"))->asString(), c.stored);
    EXPECT_EQ(form->AtomHeld(), !c.closes);
    // Only a window that stays open still hears the data module: an edit switches its save
    // button on.
    damo->TWein.edit();
    EXPECT_EQ(form->findChild<QWidget *>(QStringLiteral("bd_speichern"))->isEnabled(), !c.closes);
    damo->TWein.cancel();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormClose,
    ::testing::Values(
        CloseCase{"SaveThenClose", true, true, {MsgResult::Yes, MsgResult::Yes}, true, "Barolo"},
        CloseCase{"DiscardThenStay", true, true, {MsgResult::No, MsgResult::No}, false, "Amarone"},
        CloseCase{"SaveNoQuestion", true, false, {MsgResult::Yes}, true, "Barolo"},
        CloseCase{"NothingPending", false, true, {MsgResult::Yes}, true, "Amarone"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

namespace
{

void sendKey(QWidget *to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(to, &press);
}

// Each function key runs its menu twin once, whether it reaches the window as a shortcut or as
// a plain key press. F2 begins a new wine and picks the first wine type; F10 on it without a
// name tells the user what is missing and keeps the typed record.
TEST_F(MainFormTest, FunctionKeysRunTheMenuTwins)
{
    createModule();
    // Two wines: F6 has a wine to go on to (its item is off, as its button, with one).
    addWine(QStringLiteral("Amarone"));
    addWine(QStringLiteral("Barolo"));
    show();
    QStringList run;
    for (QAction *a : form->findChildren<QAction *>())
        QObject::connect(a, &QAction::triggered, [&run, a] { run << a->objectName(); });
    // Delivered as the program's application object delivers events: an error that leaves a
    // command is shown to the user, each key press being a new action of the user.
    const dv::test::EventDelivery previous = dv::test::setEventDelivery(DeliverShowingErrors);
    const auto restore = qScopeGuard([&previous] { dv::test::setEventDelivery(previous); });
    auto press = [this](int key, bool shortcut) {
        DeliverShowingErrors([&] {
            if (shortcut)
                QTest::keyClick(form->Controls().TreeViewWeine, Qt::Key(key));
            else
                sendKey(form->Controls().TreeViewWeine, key);
            return true;
        });
    };
    const struct {
        int key;
        QStringList twins;
    } rows[] = {{Qt::Key_F1, {"m_Hilfe_Index"}},
                {Qt::Key_F6, {"m_Data_vor"}},
                {Qt::Key_F9, {"m_Datei_Druckassistent"}},
                {Qt::Key_F12, {"m_Fkt_UpdateAssi"}},
                {Qt::Key_F2, {"m_Data_neu", "m_WeinType1"}}};
    for (bool shortcut : {false, true}) {
        for (const auto &row : rows) {
            run.clear();
            press(row.key, shortcut);
            run.sort();
            EXPECT_EQ(run, row.twins)
                << row.twins.first().toStdString() << " shortcut " << shortcut;
        }
        ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);

        shell.prompter->messages.clear();
        shell.prompter->answers << MsgResult::Yes;
        press(Qt::Key_F10, shortcut);
        ASSERT_EQ(shell.prompter->messages.size(), 2) << "shortcut " << shortcut;
        EXPECT_EQ(shell.prompter->messages[0].text, "Wollen Sie die Änderung jetzt speichern?");
        EXPECT_EQ(shell.prompter->messages[1].text, "Das Feld \"Name\" muss einen Wert haben.");
        EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);

        sendKey(form->Controls().TreeViewWeine, Qt::Key_Escape);
        EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
        EXPECT_EQ(damo->TWein.recordCount(), 2);
    }
}

// F6 moves exactly one wine on, as a shortcut and as a key press.
TEST_F(MainFormTest, NextKeyMovesOneWine)
{
    createModule();
    for (const char *name : {"Amarone", "Barolo", "Chianti", "Dolcetto"})
        addWine(QString::fromLatin1(name));
    show();
    auto current = [this] { return damo->TWein.field(QStringLiteral("W_Name"))->asString(); };
    form->findChild<QAction *>(QStringLiteral("m_Data_erster"))->trigger();
    ASSERT_EQ(current(), "Amarone");
    QTest::keyClick(form->Controls().TreeViewWeine, Qt::Key_F6);
    EXPECT_EQ(current(), "Barolo");
    sendKey(form->Controls().TreeViewWeine, Qt::Key_F6);
    EXPECT_EQ(current(), "Chianti");
    EXPECT_EQ(form->Controls().TreeViewWeine->currentItem()->text(0), "Chianti");
}

TEST_F(MainFormTest, EscapeCancelsTheEditedWineAndEnterMovesOnOutsideMemos)
{
    createModule();
    addWine(QStringLiteral("Amarone"));
    show();
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Barolo"));
    treeWindow().SetMenuState(TRecordState::Edit);
    sendKey(form->Controls().TreeViewWeine, Qt::Key_Escape);
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Name"))->asString(), "Amarone");
    EXPECT_FALSE(enabled("bd_speichern"));
    EXPECT_TRUE(enabled("bd_neu"));

    // Ctrl+Alt+Shift+I shows the version, any other letter its key code.
    VersionRec.FileVersion = QStringLiteral("2.1.0.7");
    const auto all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    sendKey(form->Controls().TreeViewWeine, Qt::Key_I, all);
    EXPECT_EQ(form->StatusBar1->panelText(0), "Version: 2.1.0.7");
    // The key codes the status bar reports are those the user always saw, not the toolkit's.
    const struct {
        int key;
        const char *shown;
    } hidden[] = {{Qt::Key_Q, "Key 81 pushed!"},
                  {Qt::Key_5, "Key 53 pushed!"},
                  {Qt::Key_F5, "Key 116 pushed!"},
                  {Qt::Key_Home, "Key 36 pushed!"}};
    for (const auto &h : hidden) {
        sendKey(form->Controls().TreeViewWeine, h.key, all);
        EXPECT_EQ(form->StatusBar1->panelText(0), h.shown);
    }
    // Without all three held the keys are ordinary ones.
    form->StatusBar1->setPanelText(0, QStringLiteral("-"));
    sendKey(form->Controls().TreeViewWeine, Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form->StatusBar1->panelText(0), "-");

    // Enter moves on to the next control outside the memos and starts a new line in them.
    auto *name = form->findChild<QWidget *>(QStringLiteral("DBName"));
    auto *notes = form->findChild<QWidget *>(QStringLiteral("DBMemo1"));
    QApplication::setActiveWindow(form.get());
    form->Controls().PageControl->setActivePage(
        form->findChild<QWidget *>(QStringLiteral("TSStamm")));
    name->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), name);
    sendKey(name, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), name);
    form->Controls().PageControl->setActivePage(
        form->findChild<QWidget *>(QStringLiteral("TSNotizen")));
    notes->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), notes);
    sendKey(notes, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), notes);
}

// An empty cellar: the record fields take no typing (there is no wine to change) and no engine
// text appears; a new wine opens them.
TEST_F(MainFormTest, AnEmptyCellarTakesNoTypingUntilANewWine)
{
    createModule();
    show();
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("DBName"));
    auto *notes = form->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1"));
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(notes->isReadOnly());
    DeliverShowingErrors([&] {
        QTest::keyClicks(name, QStringLiteral("Barolo"));
        QTest::keyClicks(notes, QStringLiteral("Notiz"));
        return true;
    });
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
    EXPECT_EQ(name->text(), QString());

    form->findChild<QAction *>(QStringLiteral("m_Data_neu"))->trigger();
    EXPECT_FALSE(name->isReadOnly());
    QTest::keyClicks(name, QStringLiteral("Barolo"));
    shell.prompter->answers << MsgResult::Yes;
    form->findChild<QAction *>(QStringLiteral("m_Data_speichern"))->trigger();
    EXPECT_EQ(damo->TWein.recordCount(), 1);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Name"))->asString(), "Barolo");
}

// Every selection runs the page control's change handler, also when the page it shows is the
// one shown already: the page follows the wine.
TEST_F(MainFormTest, SelectingAWineRunsThePageChangeEvenOnTheSamePage)
{
    createModule();
    for (const char *name : {"Amarone", "Barolo"})
        addWine(QString::fromLatin1(name));
    show();
    int changes = 0;
    QObject::connect(form->Controls().PageControl, &TPageControl::changed, [&] { ++changes; });
    QWidget *record = form->findChild<QWidget *>(QStringLiteral("TSStamm"));
    ASSERT_EQ(form->Controls().PageControl->activePage(), record);
    for (int i : {1, 0}) {
        const int before = changes;
        form->Controls().TreeViewWeine->setCurrentItem(
            form->Controls().TreeViewWeine->topLevelItem(i));
        EXPECT_EQ(form->Controls().PageControl->activePage(), record);
        EXPECT_EQ(changes, before + 1);
    }
}

// The save command is offered only while a wine is changed: not after the start, not after
// moving to another wine, but as soon as the user types into the record; the move away saves
// the change and the command is off again.
TEST_F(MainFormTest, SaveIsOnOnlyWhileAWineIsChanged)
{
    createModule();
    for (const char *name : {"Amarone", "Barolo", "Chianti"})
        addWine(QString::fromLatin1(name));
    // The state the command has while the start selects the first wine: were it on, that
    // selection would run the save (and read every wine again) with nothing to save.
    form = std::make_unique<TMainForm>();
    form->SetDataModule(damo.get());
    QList<bool> onWhileSelecting;
    QObject::connect(form->Controls().TreeViewWeine, &QTreeWidget::currentItemChanged, form.get(),
                     [&] { onWhileSelecting << enabled("bd_speichern"); });
    form->show();
    form->ZitateTimer.stop();
    ASSERT_FALSE(onWhileSelecting.isEmpty());
    EXPECT_FALSE(onWhileSelecting.contains(true));
    auto *save = form->findChild<QAction *>(QStringLiteral("m_Data_speichern"));
    auto saveOffered = [&] {
        openAndCloseMenu("M_Datensatz");
        EXPECT_EQ(save->isEnabled(), enabled("bd_speichern"));
        return enabled("bd_speichern");
    };
    auto current = [this] { return damo->TWein.field(QStringLiteral("W_Name"))->asString(); };
    QTreeWidget *tree = form->Controls().TreeViewWeine;
    ASSERT_EQ(tree->topLevelItemCount(), 3);

    EXPECT_FALSE(saveOffered());
    EXPECT_TRUE(form->Controls().CBAnsicht->isEnabled());
    for (int i : {1, 2, 0}) {
        tree->setCurrentItem(tree->topLevelItem(i));
        EXPECT_EQ(current(), tree->topLevelItem(i)->text(0));
        EXPECT_FALSE(saveOffered()) << i;
        EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
    }
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    QApplication::setActiveWindow(form.get());
    form->Controls().PageControl->setActivePage(
        form->findChild<QWidget *>(QStringLiteral("TSStamm")));
    auto *name = form->findChild<QLineEdit *>(QStringLiteral("DBName"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("x"));
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Edit);
    EXPECT_TRUE(saveOffered());
    EXPECT_FALSE(form->Controls().CBAnsicht->isEnabled());

    // Moving on asks once, saves the change and leaves the command off.
    shell.prompter->answers << MsgResult::Yes;
    tree->setCurrentItem(tree->topLevelItem(1));
    EXPECT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
    EXPECT_EQ(current(), "Barolo");
    EXPECT_FALSE(saveOffered());
    EXPECT_TRUE(form->Controls().CBAnsicht->isEnabled());
    dv::db::Query stored(&damo->DbDV);
    stored.setSql(QStringLiteral("select W_Name from WWein order by W_Name"));
    stored.open();
    QStringList names;
    for (; !stored.eof(); stored.next())
        names << stored.field(QStringLiteral("W_Name"))->asString();
    ASSERT_EQ(names.size(), 3);
    EXPECT_NE(names.first(), "Amarone");
    EXPECT_TRUE(names.first().contains(QLatin1String("Amarone")) &&
                names.first().contains(QLatin1Char('x')))
        << names.first().toStdString();
}

TEST_F(MainFormTest, WheelSettingStopsEveryControlScrolling)
{
    show();
    for (int i = 0; i < 200; ++i)
        new QTreeWidgetItem(form->Controls().TreeViewWeine, QStringList(QString::number(i)));
    auto *bar = form->Controls().TreeViewWeine->verticalScrollBar();
    QApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    for (bool swallow : {false, true}) {
        setup->DefSetMSWheel = swallow;
        bar->setValue(0);
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->Controls().TreeViewWeine->viewport(), &wheel);
        EXPECT_EQ(bar->value() == 0, swallow) << "setting " << swallow;
    }
}

} // namespace

namespace
{

TEST_F(MainFormTest, PagesAndEditMenuAreAssembledInTheirOrder)
{
    show();
    QStringList pages;
    for (int i = 0; i < form->Controls().PageControl->pageCount(); ++i)
        pages << form->Controls().PageControl->page(i)->objectName();
    EXPECT_EQ(pages, QStringList({"TSStamm", "TSLager", "TSBewertung", "TSNotizen", "TSKeller",
                                  "TSSpeise", "TSDetails", "TSAdress", "TSRegeln", "TSFlaggen",
                                  "TSKatalog", "TSLand", "TSJahrgang", "TSFlaschen", "TSLeer",
                                  "TSStatistik", "TSStatistik2", "TSVerbrauch"}));
    EXPECT_EQ(form->Controls().PageControl->tabBar()->count(), 6);

    // The label items as a submenu before the last two items of Edit, the wine types last.
    const QList<QAction *> edit =
        form->findChild<QMenu *>(QStringLiteral("M_Bearbeiten"))->actions();
    ASSERT_GE(edit.size(), 4);
    QMenu *labels = edit.at(edit.size() - 4)->menu();
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->title(), "Etikett");
    EXPECT_EQ(labels->actions().constLast()->objectName(), "puEtikett_export");
    EXPECT_EQ(edit.at(edit.size() - 3)->objectName(), "m_Bearb_Trinktemp");
    QMenu *types = edit.constLast()->menu();
    ASSERT_TRUE(types);
    EXPECT_EQ(types->title(), "Weintyp");
    QStringList captions;
    for (QAction *a : types->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"Rotwein", "Weißwein", "Rosé", "Perl- / Schaumwein", "Süßwein",
                                     "Likörwein", "Brandwein", "sonstiges"}));
}

// Every item of the menu bar shows a caption, whether the caption table gives it or the menu
// names its own; the sort items keep their shortcuts.
TEST_F(MainFormTest, EveryMenuItemShowsItsCaption)
{
    show();
    QStringList missing;
    int items = 0;
    std::function<void(const QList<QAction *> &)> visit = [&](const QList<QAction *> &actions) {
        for (QAction *a : actions) {
            if (a->isSeparator())
                continue;
            ++items;
            if (a->text().isEmpty())
                missing << a->objectName();
            if (a->menu())
                visit(a->menu()->actions());
        }
    };
    visit(form->menuBar()->actions());
    EXPECT_GT(items, 80);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();

    const struct {
        const char *name;
        const char *text;
        const char *shortcut;
    } cases[] = {
        {"m_Datei_Datensicherung", "&Datensicherung ...", ""},
        {"m_Bearb_Zugangbuchen", "Wein ein&lagern", "Ctrl+Ins"},
        {"m_Sort_Trinkreife", "Trinkreife (ideal)", "Ctrl+Alt+T"},
        {"m_Sort_Weintyp", "Weintyp", "Ctrl+Alt+W"},
        {"m_sort_Auf", "&Aufsteigend", "Shift+F5"},
        {"m_Hilfe_m_Homepage", "Homepage", ""},
        {"m_Fkt_Tamskell95", "&Tamskell Weinführer", "Ctrl+J"},
    };
    for (const auto &c : cases) {
        QAction *a = form->findChild<QAction *>(QString::fromLatin1(c.name));
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(a->shortcut().toString(), QString::fromLatin1(c.shortcut)) << c.name;
    }
}

// A language named in the settings whose file is not in the program folder is told; the texts
// are the German ones, the wine types named.
TEST_F(MainFormTest, LanguageFileNotThereIsReportedAndTheGermanTextsShow)
{
    RegString(true, QStringLiteral("Setup"), QStringLiteral("LNGFile"),
              QStringLiteral("Englisch.lng"));
    language->LoadLanguage(QStringLiteral("Englisch.lng"));
    ASSERT_FALSE(language->Untranslated);
    show();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages.at(0).text,
              "Die Sprachdatei \"Englisch.lng\" ist nicht vorhanden!");
    EXPECT_EQ(CaptionOf(form->findChild<QObject *>(QStringLiteral("M_Datei"))), "&Datei");
    EXPECT_EQ(setup->WineTypeCaptions[1], "Rotwein");
}

TEST_F(MainFormTest, MissingLanguageFileIsReportedAndCaptionsStayAsDesigned)
{
    language->Untranslated = true;
    registry.setFileContent(QByteArray());
    show();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages.at(0).text, "Die Sprachdatei \"\" ist nicht vorhanden!");
    EXPECT_EQ(shell.prompter->messages.at(0).buttons,
              dv::shell::MsgButtons(dv::shell::MsgButton::Yes));
    EXPECT_EQ(CaptionOf(form->findChild<QObject *>(QStringLiteral("M_Datei"))), "&Datei");
    // Without the captions routine the wine types have no names.
    EXPECT_EQ(setup->WineTypeCaptions[1], "");
}

} // namespace

namespace
{

TEST_F(MainFormTest, HintsReachTheStatusBarOnlyInGerman)
{
    for (const char *code : {"DE", "EN"}) {
        language->Filter = QString::fromLatin1(code);
        show();
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        form->StatusBar1->setPanelText(0, QStringLiteral("-"));
        QWidget *button = form->findChild<QWidget *>(QStringLiteral("bd_neu"));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(form->StatusBar1->panelText(0),
                  QLatin1String(code) == QLatin1String("DE") ? button->toolTip() : "-")
            << code;
        form.reset();
    }
}

} // namespace
