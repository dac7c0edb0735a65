// Data-aware controls over a small wine table: what the user sees after scrolling, what a
// change by the user does to the dataset, and what a post stores.
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBNavigator.h"
#include "platform/dbui/DBPanelList.h"

#include "tests/platform/db/DbFixture.h"
#include "tests/support/TypeText.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

using namespace dv::db;
using namespace dv::db::test;
using namespace dv::dbui;

namespace
{

using dv::test::typeText;

// Sends a left press and then a release at the widget's centre through sendEvent, so the widget
// handles both at once without an event loop. The release carries NoButton because no button is
// still held after it.
void clickAt(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Two wines are opened in a Table on TWine and connected to source, so every bound control starts
// on Amarone. source is declared after wines, so it is destroyed before the dataset it points to.
class DbUiTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The later checks show the arguments are name, year, the W_Hidden flag and the W_Preis
        // price: Amarone is not hidden and costs 12.5, Barolo is hidden and costs 30.
        idA = addWine(QStringLiteral("Amarone"), 1997, false, 12.5);
        idB = addWine(QStringLiteral("Barolo & Co"), 2001, true, 30);
        wines.setTableName(QStringLiteral("TWine"));
        wines.open();
        source.setDataset(&wines);
    }

    // Reads the column straight from the database, so the result shows what a post wrote and not
    // what the dataset buffers. The column name is pasted into the SQL unquoted.
    QVariant stored(qint64 id, const char *column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM TWine WHERE W_ID = %2")
                          .arg(QString::fromLatin1(column))
                          .arg(id));
    }

    qint64 idA = 0, idB = 0;
    Table wines{&db};
    DataSource source;
};

TEST_F(DbUiTest, EditShowsRowsTakesLengthFromFieldAndStoresTypedTextOnPost)
{
    DBEdit edit;
    edit.bind(&source, QStringLiteral("W_Name"));
    EXPECT_EQ(edit.text(), "Amarone");
    // The maximum length comes from the W_Name field's size, not from the control.
    EXPECT_EQ(edit.maxLength(), 16);
    EXPECT_FALSE(edit.isReadOnly());

    // Moving the dataset refreshes the bound edit without any call on the edit itself.
    wines.next();
    EXPECT_EQ(edit.text(), "Barolo & Co");

    // A keystroke starts editing; the post writes the control's text.
    edit.setFocus();
    // Everything is selected first, so the typed text replaces Barolo's name instead of being
    // added to it.
    edit.selectAll();
    typeText(&edit, QStringLiteral("Brunello"));
    EXPECT_EQ(wines.state(), DatasetState::Edit);
    EXPECT_EQ(edit.text(), "Brunello");
    // After the post the control still shows the posted text; it is not reloaded with something
    // older.
    wines.post();
    EXPECT_EQ(stored(idB, "W_Name").toString(), "Brunello");
    EXPECT_EQ(edit.text(), "Brunello");
}

TEST_F(DbUiTest, ReadOnlyFieldsAndDisabledAutoEditRefuseTyping)
{
    DBEdit key;
    key.bind(&source, QStringLiteral("W_ID"));
    // W_ID is read-only by the field itself, with no setLinkReadOnly call.
    EXPECT_TRUE(key.isReadOnly());
    EXPECT_EQ(key.text(), QString::number(idA));

    DBEdit name;
    name.bind(&source, QStringLiteral("W_Name"));
    name.setLinkReadOnly(true);
    EXPECT_TRUE(name.isReadOnly());
    // Read-only is turned off again, so the following check tests autoEdit alone.
    name.setLinkReadOnly(false);

    // Without autoEdit a change is taken back and the dataset keeps browsing.
    source.autoEdit = false;
    name.setText(QStringLiteral("X"));
    // setText alone does not count as the user's change. Emitting textEdited imitates one, and
    // without autoEdit the control puts back the field's value, Amarone.
    emit name.textEdited(QStringLiteral("X"));
    EXPECT_EQ(wines.state(), DatasetState::Browse);
    EXPECT_EQ(name.text(), "Amarone");

    // A closed dataset leaves every control empty and read-only.
    wines.close();
    EXPECT_EQ(name.text(), "");
    EXPECT_TRUE(name.isReadOnly());
}

// Without a current row (an empty table, or a filter that shows none) the controls are
// read-only: typing changes nothing and raises nothing. A new row opens them again.
TEST_F(DbUiTest, ControlsWithoutACurrentRowAreReadOnly)
{
    // autoEdit is set explicitly, so read-only here comes from the missing row and not from
    // refused editing.
    source.autoEdit = true;
    DBEdit name;
    name.bind(&source, QStringLiteral("W_Name"));
    DBMemo note;
    note.bind(&source, QStringLiteral("W_Notiz"));
    ASSERT_FALSE(name.isReadOnly());
    // No wine is named Chianti, so the filter leaves the dataset empty.
    wines.setFilter(QStringLiteral("W_Name = 'Chianti'"));
    wines.setFiltered(true);
    ASSERT_TRUE(wines.isEmpty());
    EXPECT_TRUE(name.isReadOnly());
    EXPECT_TRUE(note.isReadOnly());
    name.setFocus();
    typeText(&name, QStringLiteral("X"));
    EXPECT_EQ(wines.state(), DatasetState::Browse);
    EXPECT_EQ(name.text(), "");

    // The new row is a current row, so the controls open. Cancelling it makes the dataset empty
    // again, and removing the filter brings back Amarone, which can be edited.
    wines.insert();
    EXPECT_FALSE(name.isReadOnly());
    EXPECT_FALSE(note.isReadOnly());
    wines.cancel();
    EXPECT_TRUE(name.isReadOnly());
    wines.setFiltered(false);
    EXPECT_FALSE(name.isReadOnly());
    EXPECT_EQ(name.text(), "Amarone");
}

TEST_F(DbUiTest, EachControlKindWritesWhatTheUserChose)
{
    DBCheckBox hidden;
    hidden.bind(&source, QStringLiteral("W_Hidden"));
    DBMemo note;
    note.bind(&source, QStringLiteral("W_Notiz"));
    DBComboBox year;
    // The items are added before binding, so year 1997 finds its matching item text straight away.
    year.addItems({QStringLiteral("1997"), QStringLiteral("2005")});
    year.bind(&source, QStringLiteral("W_Jahr"));
    DBDateEdit date;
    date.bind(&source, QStringLiteral("W_Datum"));
    DBRadioGroup price;
    price.setItems({QStringLiteral("billig"), QStringLiteral("teuer")});
    // Values run parallel to items: choosing 'teuer' stores 30. Barolo's price of 30 therefore
    // selects index 1.
    price.setValues({QStringLiteral("5"), QStringLiteral("30")});
    price.bind(&source, QStringLiteral("W_Preis"));

    EXPECT_FALSE(hidden.isChecked());
    EXPECT_EQ(year.currentText(), "1997");
    // Amarone has no date, so the shown date is invalid.
    EXPECT_FALSE(date.shownDate().isValid());
    EXPECT_EQ(price.itemIndex(), -1); // 12.5 matches no item
    wines.next();
    EXPECT_TRUE(hidden.isChecked());
    EXPECT_EQ(price.itemIndex(), 1);
    // The dataset goes back to Amarone, so every change below is written to idA.
    wines.first();

    // The first change puts the dataset into Edit, and the later changes join that same edit
    // before the single post.
    hidden.click();
    EXPECT_EQ(wines.state(), DatasetState::Edit);
    note.setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
    // Activating item 1 acts like the user choosing "2005", which is stored as the integer 2005.
    emit year.activated(1);
    date.setDate(QDate(2024, 2, 29));
    // Clicking the first radio button stores its value "5", not its text 'billig'.
    price.findChildren<QRadioButton *>().at(0)->click();
    wines.post();

    EXPECT_EQ(stored(idA, "W_Hidden").toInt(), 1);
    EXPECT_EQ(stored(idA, "W_Notiz").toString(), "Zeile 1\nZeile 2");
    EXPECT_EQ(stored(idA, "W_Jahr").toInt(), 2005);
    EXPECT_EQ(stored(idA, "W_Datum").toString(), "2024-02-29");
    EXPECT_EQ(stored(idA, "W_Preis").toDouble(), 5.0);

    // Cancel shows the stored values again.
    hidden.click();
    EXPECT_FALSE(hidden.isChecked());
    wines.cancel();
    EXPECT_TRUE(hidden.isChecked());
}

TEST_F(DbUiTest, LookupComboRefillsOnDropDownAndStoresTheKey)
{
    Table books(&db);
    books.setTableName(QStringLiteral("TBook"));
    // The booking is added before books is opened, so the open reads it.
    addBooking(idA, QDate(2020, 1, 1), 6);
    Table names(&db);
    names.setTableName(QStringLiteral("TWine"));
    names.open();
    DataSource nameSource;
    nameSource.setDataset(&names);
    books.open();
    DataSource bookSource;
    bookSource.setDataset(&books);

    DBLookupComboBox wine;
    wine.setListSource(&nameSource);
    wine.setKeyField(QStringLiteral("W_ID"));
    wine.setListField(QStringLiteral("W_Name"));
    // The control is bound to the booking's W_ID and shows the W_Name of the wine with that key,
    // here idA, Amarone.
    wine.bind(&bookSource, QStringLiteral("W_ID"));
    EXPECT_EQ(wine.currentText(), "Amarone");

    // A window binds its lookups first and gives them their lists afterwards.
    DBLookupComboBox late;
    late.setKeyField(QStringLiteral("W_ID"));
    late.setListField(QStringLiteral("W_Name"));
    // With no list source the key cannot be resolved, so the text stays empty until setListSource
    // supplies the list.
    late.bind(&bookSource, QStringLiteral("W_ID"));
    EXPECT_EQ(late.currentText(), QString());
    late.setListSource(&nameSource);
    EXPECT_EQ(late.currentText(), "Amarone");

    // The list is read at every drop-down, with the filter the owner sets just before.
    int dropDowns = 0;
    // The hook runs before the list is read, so its filter, which leaves only the hidden Barolo,
    // decides what the popup offers.
    wine.onDropDown = [&](DBLookupComboBox &) {
        ++dropDowns;
        names.setFilter(QStringLiteral("[W_Hidden] = 'true'"));
        names.setFiltered(true);
    };
    // Opening the popup calls onDropDown once and fills the items again from the filtered names.
    wine.showPopup();
    wine.hidePopup();
    EXPECT_EQ(dropDowns, 1);
    ASSERT_EQ(wine.count(), 1);
    EXPECT_EQ(wine.itemText(0), "Barolo & Co");

    // Choosing item 0 writes Barolo's key, idB, into the booking's W_ID, not its name, and puts
    // books into Edit.
    emit wine.activated(0);
    EXPECT_EQ(books.state(), DatasetState::Edit);
    books.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT W_ID FROM TBook")).toLongLong(), idB);
    EXPECT_EQ(wine.currentText(), "Barolo & Co");
}

TEST_F(DbUiTest, ImageShowsTheStoredJpegAndStoresAPicture)
{
    // Encodes a red 40x20 picture as JPEG into the jpeg array through a QBuffer.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "JPEG"));

    DBImage image;
    image.bind(&source, QStringLiteral("W_Bild"));
    EXPECT_TRUE(image.picture().isNull());
    // The loaded bytes are stored unchanged, since the stored blob must equal jpeg byte for byte.
    ASSERT_TRUE(image.loadPicture(jpeg));
    wines.post();
    EXPECT_EQ(stored(idA, "W_Bild").toByteArray(), jpeg);
    // Barolo has no picture. Coming back to Amarone decodes the stored JPEG at its original size.
    wines.next();
    EXPECT_TRUE(image.picture().isNull());
    wines.first();
    EXPECT_EQ(image.picture().size(), QSize(40, 20));
}

TEST_F(DbUiTest, GridFollowsTheDatasetBothWaysAndPaintsCellsOfTheirOwnRow)
{
    DBGrid grid;
    grid.setDataSource(&source);
    // Each column gives a field, a title and an alignment. The second column has an empty title.
    grid.setColumns({{QStringLiteral("W_Name"), QStringLiteral("Name")},
                     {QStringLiteral("W_Jahr"), QString(), Qt::AlignCenter}});
    grid.resize(300, 200);
    ASSERT_EQ(grid.model().rowCount(), 2);
    EXPECT_EQ(grid.model().index(1, 0).data().toString(), "Barolo & Co");
    EXPECT_EQ(grid.model().headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(grid.currentIndex().row(), 0);

    wines.last();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    // Moving the grid's current index moves the dataset to that row, whatever the column.
    grid.setCurrentIndex(grid.model().index(0, 1));
    EXPECT_EQ(wines.field(QStringLiteral("W_Name"))->asString(), "Amarone");

    QStringList painted;
    // While each cell of column 1 is drawn, the W_Jahr field already holds that row's year, so the
    // dataset is positioned on each painted row in turn.
    grid.onDrawColumnCell = [&](QPainter &, const QRect &, int row, int column, bool) {
        if (column == 1)
            painted << QStringLiteral("%1:%2").arg(row).arg(
                wines.field(QStringLiteral("W_Jahr"))->asString());
        return false;
    };
    grid.show();
    // Rendering into a pixmap makes the grid paint at once, which calls the hook.
    QPixmap target(grid.size());
    grid.render(&target);
    EXPECT_TRUE(painted.contains("0:1997"));
    EXPECT_TRUE(painted.contains("1:2001"));
    // Painting reads other rows without moving the cursor.
    EXPECT_EQ(wines.recNo(), 1);

    // A new row shows in the grid as soon as it is posted.
    wines.append();
    wines.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Chianti"));
    wines.post();
    EXPECT_EQ(grid.model().rowCount(), 3);
}

// There are seven wines: two from the fixture and five added here. Three panels show at a time.
TEST_F(DbUiTest, PanelListShowsOnePanelPerRowAndKeepsTheCurrentRowInView)
{
    for (int i = 0; i < 5; ++i)
        addWine(QStringLiteral("Wein %1").arg(i), 2010 + i);
    wines.refresh();
    DBPanelList list;
    // The create callback builds each panel's label. The paint callback fills it while the dataset
    // stands on that panel's row.
    list.setOnCreatePanel([](QFrame &panel, int) {
        auto *l = new QLabel(&panel);
        l->setObjectName(QStringLiteral("name"));
    });
    list.setRowCount(3);
    list.onPaintPanel = [&](QFrame &panel, int) {
        panel.findChild<QLabel *>(QStringLiteral("name"))
            ->setText(wines.field(QStringLiteral("W_Name"))->asString());
    };
    list.setDataSource(&source);
    auto shown = [&] {
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i)
            out << list.panel(i)->findChild<QLabel *>(QStringLiteral("name"))->text();
        return out;
    };
    EXPECT_EQ(shown(), QStringList({"Amarone", "Barolo & Co", "Wein 0"}));
    EXPECT_EQ(list.panelIndex(), 0);

    wines.last();
    EXPECT_EQ(shown(), QStringList({"Wein 2", "Wein 3", "Wein 4"}));
    // The last row sits in the bottom panel. The scroll bar maximum of 4 is 7 rows minus 3 panels.
    EXPECT_EQ(list.panelIndex(), 2);
    EXPECT_EQ(list.scrollBar()->maximum(), 4);

    // Clicking the top panel makes Wein 2 the current row without scrolling, so the panel index
    // becomes 0.
    clickAt(list.panel(0));
    EXPECT_EQ(wines.field(QStringLiteral("W_Name"))->asString(), "Wein 2");
    EXPECT_EQ(list.panelIndex(), 0);
}

// However the owner orders its set-up, every panel holds the contents the create callback
// builds and shows its row.
TEST_F(DbUiTest, PanelListBuildsEveryPanelWithTheCreateCallback)
{
    // The list has six wines in all.
    for (int i = 0; i < 4; ++i)
        addWine(QStringLiteral("Wein %1").arg(i), 2010 + i);
    wines.refresh();
    const struct {
        // Five panels are shown when no count is set. When there are eight panels for six rows,
        // the last two panels stay blank.
        int rows; // 0: the list's own number of panels
        bool countFirst;
        QStringList expected;
    } cases[] = {
        {0, false, {"Amarone", "Barolo & Co", "Wein 0", "Wein 1", "Wein 2"}},
        {5, false, {"Amarone", "Barolo & Co", "Wein 0", "Wein 1", "Wein 2"}},
        {2, true, {"Amarone", "Barolo & Co"}},
        {8, false, {"Amarone", "Barolo & Co", "Wein 0", "Wein 1", "Wein 2", "Wein 3", "", ""}},
    };
    for (const auto &c : cases) {
        DBPanelList list;
        // countFirst decides whether the panel count is set before or after the create callback is
        // given.
        if (c.rows && c.countFirst)
            list.setRowCount(c.rows);
        list.setOnCreatePanel([](QFrame &panel, int) {
            auto *l = new QLabel(&panel);
            l->setObjectName(QStringLiteral("name"));
        });
        if (c.rows && !c.countFirst)
            list.setRowCount(c.rows);
        list.onPaintPanel = [&](QFrame &panel, int) {
            panel.findChild<QLabel *>(QStringLiteral("name"))
                ->setText(wines.field(QStringLiteral("W_Name"))->asString());
        };
        list.setDataSource(&source);
        QStringList shown;
        for (int i = 0; i < list.rowCount(); ++i) {
            const auto *l = list.panel(i)->findChild<QLabel *>(QStringLiteral("name"));
            // A panel built without the callback would have no label, so the lookup would give
            // null here.
            ASSERT_NE(l, nullptr) << "panel " << i << " of " << c.rows;
            shown << l->text();
        }
        EXPECT_EQ(shown, c.expected) << c.rows;
    }
}

TEST_F(DbUiTest, NavigatorEnablesOnlyThePossibleSteps)
{
    DBNavigator nav;
    nav.setDataSource(&source);
    using B = DBNavigator;
    auto enabled = [&] {
        QString s;
        // Builds one character per button, in the order of the comment below, up to B::Count.
        for (int b = 0; b < B::Count; ++b)
            s += nav.button(B::Button(b))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    // first prior next last insert delete edit post cancel refresh
    EXPECT_EQ(enabled(), "0011111001");
    // On the last row only first and prior can still move the cursor.
    nav.click(B::Last);
    EXPECT_EQ(enabled(), "1100111001");
    // While editing, only post and cancel are enabled.
    nav.click(B::Edit);
    EXPECT_EQ(enabled(), "0000000110");
    nav.click(B::Cancel);
    wines.setReadOnly(true);
    nav.setDataSource(&source);
    // A read-only dataset takes away insert, delete and edit. A closed dataset disables every
    // button, refresh included.
    EXPECT_EQ(enabled(), "1100000001");
    wines.close();
    EXPECT_EQ(enabled(), "0000000000");
}

} // namespace

TEST(DBMemo, MarginsMoveTheTextAndScrollBarsFollowTheLineCount)
{
    dv::dbui::DBMemo memo;
    memo.resize(300, 200);
    memo.show();
    const QRect before = memo.viewport()->geometry();
    // The left margin of 10 and the right margin of 5 move the viewport edges by exactly these
    // amounts.
    memo.setTextMargins(10, 5);
    const QRect after = memo.viewport()->geometry();
    EXPECT_EQ(after.left() - before.left(), 10);
    EXPECT_EQ(before.right() - after.right(), 5);

    const struct {
        int lines;
        Qt::ScrollBarPolicy policy;
    } cases[] = {
        {6, Qt::ScrollBarAlwaysOff}, {7, Qt::ScrollBarAlwaysOn}, {1, Qt::ScrollBarAlwaysOff}};
    for (const auto &c : cases) {
        QStringList text;
        for (int i = 0; i < c.lines; ++i)
            text << QStringLiteral("Zeile %1").arg(i);
        {
            // As the field's text arrives: not typed by the user.
            const QSignalBlocker loading(memo);
            // The text is loaded with signals blocked, and the blocker lets them through again
            // when the inner scope ends.
            memo.setPlainText(text.join(QLatin1Char('\n')));
        }
        // The vertical bar is forced on only when the line count is above 6: 6 lines leave it off,
        // 7 lines turn it on, and 1 line turns it off again.
        memo.setScrollBarBeyond(6);
        EXPECT_EQ(memo.verticalScrollBarPolicy(), c.policy) << c.lines;
    }
}
