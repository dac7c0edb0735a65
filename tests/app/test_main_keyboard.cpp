// A wine entered with the keyboard alone, as a new user of a fresh installation enters it: F2
// puts the focus into the name field, Tab goes from field to field past the small buttons
// beside them, and the look-up boxes take typed letters and the arrow keys as soon as they are
// entered. Every key goes to the widget that has the focus, through the program's event loop.
#include "data/install/InstallDatabase.h"
#include "platform/db/Query.h"
#include "platform/shell/QtServices.h"
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/InsertRow.h"
#include "tests/support/ProgramFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

// The main window over the database of a fresh installation (its countries, regions, quality
// levels, grapes and wine kinds), with a new user's settings.
class KeyboardTest : public MainEventLoopTest
{
protected:
    void SetUp() override
    {
        MainEventLoopTest::SetUp();
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(dv::test::CopyReferenceContent(programDir.path()));
        const dv::data::InstallResult installed =
            dv::data::installProgramDirectory(programDir.path(), TablePassword());
        ASSERT_TRUE(installed.databaseCreated);
        folder = installed.databaseFolder;
        // A build machine may take longer between two keys than a user's fingers do; the
        // look-up boxes' search by typed letters must not start again in the middle of a word.
        savedInterval = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(10000);
    }
    void TearDown() override
    {
        QApplication::setKeyboardInputInterval(savedInterval);
        MainEventLoopTest::TearDown();
    }

    void showActive()
    {
        show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Keys as the user presses them: each to the widget that has the focus at that moment.
    static void press(Qt::Key key)
    {
        if (QWidget *w = focused())
            QTest::keyClick(w, key);
    }
    static void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            if (QWidget *w = focused())
                QTest::keyClick(w, *c);
    }
    static QWidget *focused()
    {
        QWidget *w = QApplication::focusWidget();
        if (!w)
            w = QApplication::activeWindow();
        if (!w)
            ADD_FAILURE() << "no window has the keyboard";
        return w;
    }
    static QString focusedName()
    {
        const QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("(none)");
    }

    QString countryName(qint64 countryId)
    {
        dv::db::Query q(&damo->DbDV);
        q.setSql(QStringLiteral("select L_Name from WLand where L_LandID = :id"));
        q.setParam(QStringLiteral("id"), countryId);
        q.open();
        return q.isEmpty() ? QString() : q.fields().front()->asString();
    }

    // Every box that comes up is answered with Enter, as the user answers it; its text is kept.
    void AnswerEveryBoxWithEnter(QStringList *told)
    {
        auto *poll = new QTimer(answerers.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [told] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            QStringList texts;
            for (const QLabel *l : box->findChildren<QLabel *>())
                if (l->isVisible() && !l->text().isEmpty())
                    texts << l->text();
            *told << texts.join(QLatin1Char('|'));
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        });
        poll->start();
    }

    QTemporaryDir programDir;
    int savedInterval = 0;
};

// F2, the name, Tab, the vintage, Tab, a country typed into Land, Tab, F10 and Enter on the
// question: the database holds the wine with its vintage and country.
TEST_F(KeyboardTest, ANewUserEntersAWineWithTheKeyboardAlone)
{
    createModule();
    ASSERT_EQ(damo->TWein.recordCount(), 0);
    showActive();
    // The program's own question box, answered with the Enter key.
    dv::shell::Services real = dv::shell::services();
    real.prompter = std::make_shared<dv::shell::QtPrompter>();
    const dv::shell::ServicesScope scope(real);
    QStringList told;
    QStringList focusTrail;
    ASSERT_EQ(RunInEventLoop([&] {
                  AnswerEveryBoxWithEnter(&told);
                  press(Qt::Key_F2);
                  focusTrail << focusedName();
                  type("Barolo");
                  press(Qt::Key_Tab);
                  focusTrail << focusedName();
                  type("2019");
                  press(Qt::Key_Tab);
                  focusTrail << focusedName();
                  type("Deu");
                  press(Qt::Key_Tab);
                  press(Qt::Key_F10);
              }),
              BodyDone);
    EXPECT_EQ(focusTrail, (QStringList{"DBName", "DBJahrgang", "DBLCLand"}));
    EXPECT_EQ(told, QStringList{QStringLiteral("Wollen Sie die Änderung jetzt speichern?")});
    EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);

    dv::db::Query q(&damo->DbDV);
    q.setSql(QStringLiteral("select W_Name, W_Jahrgang, W_LandID from WWein"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("W_Name"))->asString(), QStringLiteral("Barolo"));
    EXPECT_EQ(q.field(QStringLiteral("W_Jahrgang"))->asInteger(), 2019);
    EXPECT_EQ(countryName(q.field(QStringLiteral("W_LandID"))->asInteger()),
              QStringLiteral("Deutschland"));
}

// After "Neu" the name field has the focus, in an empty cellar as in one with wines.
TEST_F(KeyboardTest, NewPutsTheFocusIntoTheNameField)
{
    createModule();
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty cellar" : "a wine in the cellar");
        if (!empty)
            addWine(QStringLiteral("Riesling Kabinett"));
        showActive();
        form->Controls().TreeViewWeine->setFocus();
        ASSERT_EQ(RunInEventLoop([&] { press(Qt::Key_F2); }), BodyDone);
        ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
        EXPECT_EQ(focusedName(), QStringLiteral("DBName"));
        // The first letters typed are the wine's name.
        ASSERT_EQ(RunInEventLoop([&] { type("Barolo"); }), BodyDone);
        EXPECT_EQ(find<QLineEdit>("DBName")->text(), QStringLiteral("Barolo"));
        QTest::keyClick(form.get(), Qt::Key_Escape);
        ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
        form.reset();
    }
}

// The data-aware control that the widget is or is part of (a radio button of a choice).
const dv::dbui::DataLink *FieldOf(const QWidget *w, const QWidget *page)
{
    for (; w && w != page; w = w->parentWidget())
        if (auto *link = dynamic_cast<const dv::dbui::DataLink *>(w))
            return link;
    return nullptr;
}

// Tab on the record page "Stammdaten" visits its fields in reading order and none of the
// buttons beside them; the other record pages' Tab stops are fields too.
TEST_F(KeyboardTest, TabGoesFromFieldToFieldOnTheRecordPages)
{
    createModule();
    addWine(QStringLiteral("Barolo"));
    showActive();
    const struct {
        int tab;
        const char *first;
        QStringList order; // empty: any fields
    } pages[] = {
        {0,
         "DBName",
         {"DBName", "DBJahrgang", "DBLCLand", "DBLCGebiet", "DBCBLage", "DBLCQualitaet",
          "DBCBPraedikat", "DBLCBRebsorte", "DBCBRebsorten", "DBLCErzeuger", "DBLCArt", "DBMemo5"}},
        {1, "DBBestand", {}},
        {2, "DBPunkte_100", {}},
        {3, "DBMemo1", {"DBMemo1", "DBURL"}},
        {5, "DBCBoxMenue", {}},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.first);
        ASSERT_EQ(RunInEventLoop([&] { clickTab(p.tab); }), BodyDone);
        QWidget *page = form->Controls().PageControl->activePage();
        auto *first = find(p.first);
        ASSERT_TRUE(page->isAncestorOf(first));
        first->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), first);
        QStringList visited;
        QString notAField;
        ASSERT_EQ(
            RunInEventLoop([&] {
                for (int i = 0; i < 40; ++i) {
                    QWidget *w = QApplication::focusWidget();
                    if (!w || !page->isAncestorOf(w) || (i > 0 && w == first))
                        break;
                    const dv::dbui::DataLink *field = FieldOf(w, page);
                    visited << (field ? dynamic_cast<const QWidget *>(field) : w)->objectName();
                    if (!field && notAField.isEmpty())
                        notAField = w->objectName() + QLatin1Char(' ') +
                                    QString::fromLatin1(w->metaObject()->className());
                    press(Qt::Key_Tab);
                }
            }),
            BodyDone);
        EXPECT_TRUE(notAField.isEmpty())
            << notAField.toStdString() << " in " << visited.join(QLatin1Char(',')).toStdString();
        if (!p.order.isEmpty()) {
            EXPECT_EQ(visited, p.order);
        }
        QTest::keyClick(form.get(), Qt::Key_Escape);
    }
}

// Tab on from the last field of "Stammdaten" never lands on a toolbar button: the buttons are
// clicked or reached by their function keys, and none stays drawn as pressed.
TEST_F(KeyboardTest, TabOnFromTheLastFieldPassesTheToolbarBy)
{
    createModule();
    addWine(QStringLiteral("Barolo"));
    showActive();
    ASSERT_EQ(RunInEventLoop([&] { clickTab(0); }), BodyDone);
    QWidget *toolbar = find("ButtonPanel");
    find("DBMemo5")->setFocus(Qt::MouseFocusReason);
    QStringList reached;
    ASSERT_EQ(RunInEventLoop([&] {
                  for (int i = 0; i < 6; ++i) {
                      press(Qt::Key_Tab);
                      if (QWidget *w = QApplication::focusWidget())
                          reached << w->objectName();
                      if (QWidget *w = QApplication::focusWidget(); w && toolbar->isAncestorOf(w))
                          break;
                  }
              }),
              BodyDone);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_FALSE(toolbar->isAncestorOf(focus)) << reached.join(QLatin1Char(',')).toStdString();
    for (const QToolButton *button : toolbar->findChildren<QToolButton *>()) {
        EXPECT_FALSE(button->isDown()) << button->objectName().toStdString();
        EXPECT_FALSE(button->hasFocus()) << button->objectName().toStdString();
    }
}

// Each look-up box of the master data, entered with Tab, takes typed letters and the arrow
// keys at once: the box shows the entry, and the wine holds its key.
TEST_F(KeyboardTest, LookUpBoxesTakeTypedLettersAndArrowsOnEntering)
{
    createModule();
    for (const char *producer : {"Bodega Catena", "Weingut Keller", "Domaine Leflaive"})
        dv::test::insertRow(damo->DbDV, QStringLiteral("WAdress"),
                            {{QStringLiteral("Z_Name2"), QString::fromLatin1(producer)},
                             {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
    dv::test::insertRow(damo->DbDV, QStringLiteral("WAdress"),
                        {{QStringLiteral("Z_Name2"), QStringLiteral("Bodenseekellerei")},
                         {QStringLiteral("Z_HE_Kennz"), QStringLiteral("H")}});
    damo->TAdressen.refresh();
    showActive();
    ASSERT_EQ(RunInEventLoop([&] { press(Qt::Key_F2); }), BodyDone);
    ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
    // In page order, so that the region box lists the regions of the country chosen before.
    const struct {
        const char *before; // the field Tab leaves
        const char *box;
        const char *field;
        const char *typed;
        const char *shown;
    } boxes[] = {
        {"DBJahrgang", "DBLCLand", "W_LandID", "Deu", "Deutschland"},
        {"DBLCLand", "DBLCGebiet", "W_GebietID", "Mos", "Mosel"},
        {"DBCBLage", "DBLCQualitaet", "W_Klass", "Kab", "Kabinett"},
        {"DBCBPraedikat", "DBLCBRebsorte", "W_RebID", "Riesli", "Riesling"},
        {"DBCBRebsorten", "DBLCErzeuger", "W_Erzeuger", "Bod", "Bodega Catena"},
        {"DBLCErzeuger", "DBLCArt", "W_Art_ID", "Still", "Stillwein"},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.box);
        auto *box = find<QComboBox>(b.box);
        find(b.before)->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(RunInEventLoop([&] {
                      press(Qt::Key_Tab);
                      type(b.typed);
                  }),
                  BodyDone);
        ASSERT_EQ(QApplication::focusWidget(), box) << focusedName().toStdString();
        EXPECT_EQ(box->currentText(), QString::fromUtf8(b.shown));
        const QVariant key = box->currentData();
        ASSERT_TRUE(key.isValid());
        EXPECT_EQ(damo->TWein.field(QString::fromLatin1(b.field))->value(), key);
        // The arrow keys go through the list from there.
        const int index = box->currentIndex();
        ASSERT_LT(index + 1, box->count());
        ASSERT_EQ(RunInEventLoop([&] { press(Qt::Key_Down); }), BodyDone);
        EXPECT_EQ(box->currentIndex(), index + 1);
        EXPECT_EQ(damo->TWein.field(QString::fromLatin1(b.field))->value(), box->currentData());
        ASSERT_EQ(RunInEventLoop([&] { press(Qt::Key_Up); }), BodyDone);
        EXPECT_EQ(box->currentText(), QString::fromUtf8(b.shown));
        EXPECT_EQ(damo->TWein.field(QString::fromLatin1(b.field))->value(), key);
    }
    // The producer box lists the producers only.
    auto *producers = find<QComboBox>("DBLCErzeuger");
    EXPECT_EQ(producers->findText(QStringLiteral("Bodenseekellerei")), -1);
    EXPECT_EQ(producers->count(), 3);
}

} // namespace

// Each Sort shortcut (Ctrl+Alt and a letter) shows its view: the view box names it, the tree
// is built for it and its first node selected.
TEST_F(KeyboardTest, EachSortShortcutShowsItsView)
{
    createModule();
    addWine(QStringLiteral("Riesling Kabinett"));
    showActive();
    const struct {
        Qt::Key key;
        const char *view;
    } cases[] = {
        {Qt::Key_B, "Bestand"},    {Qt::Key_E, "Erzeuger"}, {Qt::Key_G, "Gebiet"},
        {Qt::Key_H, "Händler"},    {Qt::Key_J, "Jahrgang"}, {Qt::Key_P, "Kaufpreis"},
        {Qt::Key_Z, "Lagerplatz"}, {Qt::Key_L, "Land"},     {Qt::Key_K, "Prädikat"},
        {Qt::Key_R, "Rebsorte"},   {Qt::Key_S, "Speisen"},  {Qt::Key_T, "Trinkreife (ideal)"},
        {Qt::Key_A, "Weinart"},    {Qt::Key_W, "Weintyp"},  {Qt::Key_N, "Name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view);
        form->Controls().TreeViewWeine->setFocus();
        ASSERT_EQ(RunInEventLoop([&] {
                      QTest::keyClick(focused(), c.key, Qt::ControlModifier | Qt::AltModifier);
                  }),
                  BodyDone);
        EXPECT_EQ(form->Controls().CBAnsicht->currentText(), QString::fromUtf8(c.view));
        QTreeWidget *tree = form->Controls().TreeViewWeine;
        ASSERT_GT(tree->topLevelItemCount(), 0);
        EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
        EXPECT_EQ(tree->rootIsDecorated(), QString::fromUtf8(c.view) != QStringLiteral("Name"));
    }
}
