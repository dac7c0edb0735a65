// What a new user sees in the main window, looked at as it is drawn: the cellar book's columns
// and rows, the status bar's texts, the detail grid's heading, the vintage legend, the commands
// of an empty cellar and of the first wine, the wine's heading after a statistics page, the
// dates of the storage page and the fields that hold fewer characters than typed.
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/InsertRow.h"
#include "tests/support/TypeText.h"

#include "platform/db/Query.h"
#include "platform/dbui/DBGrid.h"
#include "platform/dbui/DBPanelList.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace
{

// Fixture with two helpers: Whole checks that a label's text fits its width, and stored reads one
// column of a wine straight from the database, so a test sees what was saved and not what the form
// still holds.
class NewUserTest : public MainEventLoopTest
{
protected:
    // The text fits the label's room.
    static bool Whole(const QLabel *label)
    {
        // Measures the text as one line in the label's own font and takes the margin off twice,
        // once per side; a text exactly as wide as the room still counts as whole.
        return label->fontMetrics().horizontalAdvance(label->text()) <=
               label->contentsRect().width() - 2 * label->margin();
    }
    QString stored(const char *field, qint64 id)
    {
        dv::db::Query q(&damo->DbDV);
        // The column name is put into the SQL text with arg, since only values can be bound as
        // parameters; the id is bound below.
        q.setSql(
            QStringLiteral("select %1 from WWein where W_WeinID = :id").arg(QLatin1String(field)));
        q.setParam(QStringLiteral("id"), id);
        q.open();
        // The query selects only the one column, so the first field is the wanted value.
        return q.fields().front()->asString();
    }
};

TEST_F(NewUserTest, CellarBookEntriesLineUpUnderTheirHeadingsOneLineEach)
{
    createModule();
    const qint64 id = wine(QStringLiteral("Barolo"));
    // K_Bestand holds the stock before the booking: 0 before buying 12, 12 before drinking 2, 10
    // before drinking 1.
    const struct {
        const char *date;
        int count, stock;
        const char *occasion;
    } bookings[] = {{"2024-01-05", 12, 0, "Kauf"},
                    {"2024-02-10", -2, 12, "Geburtstag"},
                    {"2024-03-01", -1, 10, ""}};
    for (const auto &b : bookings)
        dv::test::insertRow(
            damo->DbDV, QStringLiteral("WKeller"),
            {{QStringLiteral("W_WeinID"), id},
             {QStringLiteral("K_Datum"), QDate::fromString(QLatin1String(b.date), Qt::ISODate)},
             {QStringLiteral("K_Anzahl"), b.count},
             {QStringLiteral("K_Bestand"), b.stock},
             {QStringLiteral("K_Status"), b.count > 0 ? QStringLiteral("E") : QStringLiteral("A")},
             {QStringLiteral("K_Anlass"), QString::fromLatin1(b.occasion)}});
    // The rows went in past the dataset, which must read them again before the page is shown.
    damo->TKeller.refresh();
    show();
    ASSERT_EQ(RunInEventLoop([&] { clickTab(4); }), BodyDone);
    ASSERT_EQ(page(), QStringLiteral("TSKeller"));
    auto *list = find<dv::dbui::DBPanelList>("DBGKellerbuch");
    ASSERT_GE(list->rowCount(), 3);
    // The x of a widget's top-left corner in the list's coordinates, so that headings and entries
    // of different panels compare in one frame.
    const auto left = [list](const QWidget *w) { return w->mapTo(list, QPoint()).x(); };
    const auto cell = [list](int panel, const char *name) {
        return list->panel(panel)->findChild<QLabel *>(QString::fromLatin1(name));
    };
    // Each heading label paired with the label that shows its value in every panel.
    const std::pair<const char *, const char *> columns[] = {{"LKDatum", "lbKDatum"},
                                                             {"LMenge", "lbKAnzahl"},
                                                             {"LKBestand", "lbKBestand"},
                                                             {"LAnlass", "lbKAnlass"},
                                                             {"LNotiz", "lbKNotiz"}};
    for (const auto &[heading, entry] : columns) {
        SCOPED_TRACE(heading);
        const QLabel *caption = find<QLabel>(heading);
        ASSERT_TRUE(caption->isVisible());
        for (int panel = 0; panel < 3; ++panel) {
            EXPECT_EQ(left(cell(panel, entry)), left(caption)) << "entry " << panel;
            EXPECT_EQ(cell(panel, entry)->width(), caption->width()) << "entry " << panel;
        }
    }
    // The first panel holds the newest booking, March, shown as day.month.year.
    EXPECT_EQ(cell(0, "lbKDatum")->text(), QStringLiteral("01.03.2024"));
    EXPECT_TRUE(Whole(cell(0, "lbKDatum")));
    EXPECT_EQ(cell(1, "lbKAnlass")->text(), QStringLiteral("Geburtstag"));
    // One line of text apart, and the page holds more than five of them.
    const int spacing = list->panel(1)->y() - list->panel(0)->y();
    // Twice the font height leaves room for padding but not for a second line of text.
    EXPECT_LE(spacing, 2 * list->fontMetrics().height());
    // rowCount counts the panels the page holds, not the bookings, so it exceeds the three
    // inserted rows.
    EXPECT_GT(list->rowCount(), 5);
    EXPECT_GE(list->panel(list->rowCount() - 1)->geometry().bottom(), 0);
    // The last panel's bottom edge, its top plus panelHeight, must still lie inside the list.
    EXPECT_LE(list->panel(list->rowCount() - 1)->mapTo(list, QPoint(0, list->panelHeight())).y(),
              list->height())
        << "the last entry is cut off";
    // The three entries leave the list's scroll bar covered.
    EXPECT_TRUE(find("PAbdeck")->isVisible());
}

TEST_F(NewUserTest, StatusBarTextsShowWholeBesideTheTagState)
{
    createModule();
    wine(QStringLiteral("Barolo"));
    show();
    TStatusPanels *bar = form->StatusBar1;
    // The longest view name in the sort caption.
    ASSERT_EQ(RunInEventLoop([&] { chooseView(12); }), BodyDone);
    EXPECT_EQ(bar->panelText(6), QStringLiteral(" Sortierung: Trinkreife (ideal) (+)"));
    ASSERT_EQ(RunInEventLoop([&] {
                  // Back in view 0, typing at the end of the name puts the wine into editing,
                  // which panel 5 then reports.
                  chooseView(0);
                  auto *name = find<QLineEdit>("DBName");
                  name->setFocus();
                  name->end(false);
                  dv::test::typeText(name, QStringLiteral(" DOCG"));
              }),
              BodyDone);
    EXPECT_EQ(bar->panelText(5), QStringLiteral("- bearbeiten -"));
    // Panels 1 to 6 carry text; panel 7 holds the tag icon, checked below.
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(Whole(bar->panel(i))) << i << " " << bar->panelText(i).toStdString();
    const QWidget *tag = find("imCuvora");
    // The icon's rectangle in the bar's coordinates, to compare with the panel rectangles.
    const QRect shown(tag->mapTo(bar, QPoint()), tag->size());
    EXPECT_TRUE(bar->panelRect(7).contains(shown)) << "the tag state stands in the last panel";
    EXPECT_FALSE(bar->panelRect(6).intersects(shown));
    // Escape ends the editing, leaving the name as it was.
    QTest::keyClick(form.get(), Qt::Key_Escape);
}

TEST_F(NewUserTest, DetailGridAndVintageLegendShowTheirTextsWhole)
{
    createModule();
    // The region goes straight into its table; its new id links the wine through the extra SQL
    // assignment passed to wine.
    const qint64 region =
        dv::test::insertRow(damo->DbDV, QStringLiteral("WGebiet"),
                            {{QStringLiteral("G_Name"), QStringLiteral("Rheinhessen")}});
    damo->TGebiet.refresh();
    wine(QStringLiteral("Riesling"), QStringLiteral("W_GebietID = %1").arg(region));
    damo->TWein.refresh();
    show();
    ASSERT_EQ(RunInEventLoop([&] {
                  // In view 3 the tree has a node for the region, and clicking it shows the
                  // details page.
                  chooseView(3);
                  clickNode(QStringLiteral("Rheinhessen"));
              }),
              BodyDone);
    ASSERT_EQ(page(), QStringLiteral("TSDetails"));
    auto *grid = find<dv::dbui::DBGrid>("DBGW_Detail");
    const QString heading = grid->model().headerData(0, Qt::Horizontal).toString();
    EXPECT_EQ(heading, QStringLiteral("Gebietsinformationen"));
    // The column must be more than 8 pixels wider than its heading text.
    EXPECT_GT(grid->columnWidth(0),
              grid->horizontalHeader()->fontMetrics().horizontalAdvance(heading) + 8)
        << "the heading is cut";

    ASSERT_EQ(RunInEventLoop([&] { chooseView(5); }), BodyDone);
    form->Controls().PageControl->setActivePage(find("TSJahrgang"));
    auto *maturity = find<QPlainTextEdit>("Memo10");
    ASSERT_TRUE(maturity->isVisible());
    const QStringList lines = maturity->toPlainText().split(QLatin1Char('\n'));
    // One line of text for each of the five colour squares Shape3 to Shape7.
    ASSERT_EQ(lines.size(), 5);
    const QFontMetrics fm = maturity->fontMetrics();
    const char *shapes[] = {"Shape3", "Shape4", "Shape5", "Shape6", "Shape7"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_LE(fm.horizontalAdvance(lines[i]), maturity->viewport()->width()) << "cut";
        // The colour stands just left of its text, on its line.
        const QWidget *colour = find(shapes[i]);
        const QRect square(colour->mapTo(maturity->parentWidget(), QPoint()), colour->size());
        // Line i starts i line spacings below the memo's top, in the coordinates of the memo's
        // parent.
        const int lineTop =
            maturity->mapTo(maturity->parentWidget(), QPoint()).y() + i * fm.lineSpacing();
        EXPECT_GE(square.center().y(), lineTop);
        EXPECT_LT(square.center().y(), lineTop + fm.lineSpacing());
        // The square's right edge must lie 1 to 23 pixels left of the memo.
        const int gap = maturity->x() - square.right();
        EXPECT_GT(gap, 0);
        EXPECT_LT(gap, 24);
    }
    // These memos have no colours, only the rule that each line fits the viewport.
    for (const char *memo : {"Memo9", "Memo13"}) {
        const auto *m = find<QPlainTextEdit>(memo);
        for (const QString &line : m->toPlainText().split(QLatin1Char('\n')))
            EXPECT_LE(m->fontMetrics().horizontalAdvance(line), m->viewport()->width()) << memo;
    }
}

// An empty cellar offers no wine to delete, search or sort; while the first wine is entered
// sorting stays off; cancelling it shows the empty record page again.
TEST_F(NewUserTest, AnEmptyCellarAndItsFirstWine)
{
    createModule();
    show();
    // Whether the named widget takes input.
    const auto on = [this](const char *name) { return find(name)->isEnabled(); };
    const auto check = [&](const char *when, bool deleteAndSearch, bool sort) {
        SCOPED_TRACE(when);
        EXPECT_EQ(on("bd_loeschen"), deleteAndSearch);
        EXPECT_EQ(on("bd_suchen"), deleteAndSearch);
        EXPECT_EQ(find<QMenu>("M_Sortieren")->isEnabled(), sort);
        EXPECT_EQ(form->Controls().CBAnsicht->isEnabled(), sort);
    };
    // Without a wine nothing can be deleted, searched or sorted.
    check("start", false, false);
    ASSERT_EQ(RunInEventLoop([&] { QTest::mouseClick(find("bd_neu"), Qt::LeftButton); }), BodyDone);
    ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
    // The new wine is not saved yet, so the controls stay as in the empty cellar.
    check("first wine", false, false);
    ASSERT_EQ(RunInEventLoop([&] {
                  dv::test::typeText(find("DBName"), QStringLiteral("Barolo"));
                  QTest::keyClick(form.get(), Qt::Key_Escape);
              }),
              BodyDone);
    ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Browse);
    // Cancelling brings back the empty cellar's state and its first record page.
    check("cancelled", false, false);
    EXPECT_EQ(page(), QStringLiteral("TSStamm"));
    EXPECT_EQ(form->Controls().PageControl->tabBar()->currentIndex(), 0);
}

TEST_F(NewUserTest, ARecordPageAfterAStatisticsPageShowsTheWinesHeading)
{
    createModule();
    wine(QStringLiteral("Barolo"));
    show();
    // The wine's heading above the record pages, hidden on statistics pages.
    QWidget *heading = find("Label1000");
    ASSERT_TRUE(heading->isVisible());
    ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Statistik"), "m_Stat_Lagerwert"); }),
              BodyDone);
    ASSERT_EQ(page(), QStringLiteral("TSStatistik2"));
    EXPECT_FALSE(heading->isVisible());
    // The tab still marked, then another one.
    for (const int tab : {0, 1}) {
        // Each round starts from a statistics page again, so each tab is entered from one.
        ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Statistik"), "m_Stat_Verbrauch"); }),
                  BodyDone);
        ASSERT_EQ(RunInEventLoop([&] { clickTab(tab); }), BodyDone);
        // The page shown is the one whose tab was clicked.
        EXPECT_EQ(
            form->Controls().PageControl->pageIndex(form->Controls().PageControl->activePage()),
            tab);
        EXPECT_TRUE(heading->isVisible()) << tab;
        EXPECT_EQ(find<QLabel>("Label1000")->text(), QStringLiteral("Barolo"));
    }
}

TEST_F(NewUserTest, TheStoragePageShowsItsDatesAlike)
{
    createModule();
    // Stored with seconds; both labels show them as day.month.two-digit year and hours:minutes,
    // without seconds.
    wine(QStringLiteral("Barolo"),
         QStringLiteral("W_Datum_A = '2026-12-14 08:52:42', W_Datum_G = '2026-12-15 09:01:07'"));
    damo->TWein.refresh();
    show();
    // Tab 1 is the page with the two date labels.
    ASSERT_EQ(RunInEventLoop([&] { clickTab(1); }), BodyDone);
    EXPECT_EQ(find<QLabel>("DBDatum_A")->text(), QStringLiteral("14.12.26 08:52"));
    EXPECT_EQ(find<QLabel>("DBDatum_G")->text(), QStringLiteral("15.12.26 09:01"));
}

// A name, an A.P. number typed longer than their fields: stored cut, without a blank at the
// end, and the user is told so, naming the field.
TEST_F(NewUserTest, TextsLongerThanTheirFieldsAreToldAndStoredCut)
{
    createModule();
    const qint64 id = wine(QStringLiteral("Barolo"));
    show();
    // typed goes past the field; kept is what is stored: after "Kabine", and after "045", the next
    // typed character is a blank, and a cut ending in a blank loses it.
    struct FieldCase {
        int tab;
        const char *edit;
        const char *field;
        const char *typed;
        const char *kept;
        const char *caption;
    } cases[] = {
        {0, "DBName", "W_Name", "Riesling Spätlese trocken Kabine tt Mosel",
         "Riesling Spätlese trocken Kabine", "Name"},
        {2, "DBAPNr", "W_AP_Nr", "2 576 123 045 22 99", "2 576 123 045", "A.P.-Nr."},
    };
    for (const FieldCase &c : cases) {
        SCOPED_TRACE(c.edit);
        // Cleared each round, so that first() below is this case's message.
        shell.prompter->messages.clear();
        ASSERT_EQ(RunInEventLoop([&] {
                      clickTab(c.tab);
                      auto *edit = find<QLineEdit>(c.edit);
                      edit->setFocus();
                      // Selecting all makes the typed text replace the old value instead of adding
                      // to it.
                      edit->selectAll();
                      dv::test::typeText(edit, QString::fromUtf8(c.typed));
                      EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed))
                          << "nothing typed is lost unseen";
                      // Queued in the order the boxes come up: Ok for the notice that the text is
                      // cut, then Yes for the question whether to save.
                      shell.prompter->answers << MsgResult::Ok << MsgResult::Yes;
                      QTest::keyClick(form.get(), Qt::Key_F10);
                  }),
                  BodyDone);
        // The database holds the cut text, without the trailing blank.
        EXPECT_EQ(stored(c.field, id), QString::fromUtf8(c.kept));
        ASSERT_FALSE(shell.prompter->messages.isEmpty());
        EXPECT_EQ(shell.prompter->messages.first().text,
                  QStringLiteral("Der Text passt nicht unverändert in das Feld \"%1\" und wird als "
                                 "\"%2\" gespeichert.")
                      .arg(QString::fromUtf8(c.caption), QString::fromUtf8(c.kept)));
    }
    // After saving, the tree's node shows the name as stored, not as typed.
    EXPECT_EQ(form->Controls().TreeViewWeine->currentItem()->text(0),
              QStringLiteral("Riesling Spätlese trocken Kabine"));
}

} // namespace
