// The main window's smaller commands as the user reaches them: the dish rules, the address on
// the clipboard, the double-clicks that switch view options, the fitted label, the vintage
// numbers in an expanded tree, the status bar's count panel and first panel, the logo, the news
// ticker, the stored window state, the suggested wine and the caption strip.
#include "app/DVLabelPicture.h"
#include "app/zFormCaption.h"
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/InsertRow.h"
#include "tests/support/TypeText.h"

#include "core/Colors.h"
#include "core/DVSystem.h"
#include "platform/db/Table.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <iterator>

namespace
{

QByteArray PictureBytes(const QSize &size, const QColor &colour, const char *format)
{
    // Fills one colour over the whole image, so any pixel later sampled from where the picture is
    // drawn should carry that colour. The image is then encoded in the given format into the byte
    // array through the buffer, so a blob field receives a real picture file rather than raw
    // pixels.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Checks for red within a tolerance rather than exactly, because JPEG encoding and scaling move
// the channel values. For example, (230, 20, 15) counts as red; white, grey and blue do not.
bool IsRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

class MainOptionsTest : public MainEventLoopTest
{
protected:
    // Shortcut keys reach the form only while its window is active, so the tests that press
    // shortcuts call this after show().
    void activate()
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

// --- Dish rules -------------------------------------------------------------------------------

TEST_F(MainOptionsTest, DishRulesComeUpByMenuKeyAndPicture)
{
    createModule();
    wine(QStringLiteral("Barolo"));
    {
        // Writes the dish rules straight into the system table. The chapter field holds one title
        // per line, so "Grundregeln\nFisch" gives two chapters, matched by position to the
        // DV_Dish1_* and DV_Dish2_* text and picture.
        dv::db::Table system(&damo->DbDV);
        system.setTableName(QStringLiteral("WSystem"));
        system.open();
        system.edit();
        system.field(QStringLiteral("DV_Dish_Chapter"))
            ->setAsString(QStringLiteral("Grundregeln\nFisch"));
        system.field(QStringLiteral("DV_Dish1_Txt"))
            ->setAsString(QStringLiteral("Leicht zu leicht."));
        system.field(QStringLiteral("DV_Dish1_Img"))
            ->setAsBytes(PictureBytes({96, 96}, Qt::darkRed, "PNG"));
        system.field(QStringLiteral("DV_Dish2_Txt"))
            ->setAsString(QStringLiteral("Zu Fisch Weißwein."));
        system.field(QStringLiteral("DV_Dish2_Img"))
            ->setAsBytes(PictureBytes({96, 96}, Qt::blue, "PNG"));
        system.post();
    }
    // The row was posted through a separate table object, so the module's own system dataset is
    // refreshed to see it before the window is shown.
    damo->TSystem.refresh();
    show();
    activate();
    auto *chapters = find<QListWidget>("lbSpeisenKapitel");
    auto *text = find<QPlainTextEdit>("MemoSpeisenKapitel");
    auto *picture = find<QLabel>("ISpeisenKapitel");

    // Lists the three ways that should open the rules page, so the loop can run the same checks
    // for each of them.
    struct Way {
        const char *what;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"Strg+S", [&] { QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier); }},
        {"Funktionen menu", [&] { clickItem(openMenu("M_Funktionen"), "m_Fkt_EssenTrinken"); }},
        {"dish picture",
         [&] {
             // The dish page is reached through tab 5. Its rules picture must be loaded before the
             // click can mean anything.
             clickTab(5);
             ASSERT_EQ(page(), QStringLiteral("TSSpeise"));
             auto *rules = find<QLabel>("ISpeisen");
             ASSERT_FALSE(rules->pixmap().isNull()) << "the picture is there to be clicked";
             QTest::mouseClick(rules, Qt::LeftButton);
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        // Each pass first goes back to the master page TSStamm. That way the switch to TSRegeln
        // comes from this way and is not left over from the pass before.
        ASSERT_EQ(RunInEventLoop([&] {
                      clickTab(0);
                      ASSERT_EQ(page(), QStringLiteral("TSStamm"));
                      way.open();
                  }),
                  BodyDone);
        EXPECT_EQ(page(), QStringLiteral("TSRegeln"));
        EXPECT_FALSE(find("Label1000")->isVisible()) << "the rules are about no one wine";
        ASSERT_EQ(chapters->count(), 2);
        EXPECT_EQ(chapters->item(0)->text(), QStringLiteral("Grundregeln"));
        EXPECT_EQ(chapters->item(1)->text(), QStringLiteral("Fisch"));
    }
    // Once the rules are open, the first chapter's text is shown. This is checked once, after all
    // three ways.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Leicht zu leicht."));
    ASSERT_EQ(RunInEventLoop([&] {
                  // visualItemRect gives viewport coordinates, so the click is sent to the list's
                  // viewport at the centre of the second chapter.
                  QTest::mouseClick(chapters->viewport(), Qt::LeftButton, {},
                                    chapters->visualItemRect(chapters->item(1)).center());
              }),
              BodyDone);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Zu Fisch Weißwein."));
    // The second chapter's picture is lossless blue PNG, so the pixel at its middle (48, 48) can
    // be compared exactly with blue.
    const QImage shown = picture->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(48, 48)), QColor(Qt::blue));
}

// --- Address sheet ------------------------------------------------------------------------------

TEST_F(MainOptionsTest, AddressSheetCopiesTheAddress)
{
    createModule();
    // insertRow returns the new address row's id. The wine below is tied to this producer through
    // W_Erzeuger = id.
    const qint64 producer =
        dv::test::insertRow(damo->DbDV, QStringLiteral("WAdress"),
                            {{QStringLiteral("Z_Name2"), QStringLiteral("Gut Hermannsberg")},
                             {QStringLiteral("Z_Name1"), QStringLiteral("Weingut Hermannsberg")},
                             {QStringLiteral("Z_KPerson"), QStringLiteral("Karl Peters")},
                             {QStringLiteral("Z_Strasse"), QStringLiteral("Ehemalige Domäne 1")},
                             {QStringLiteral("Z_Land"), QStringLiteral("D")},
                             {QStringLiteral("Z_PLZ"), QStringLiteral("55585")},
                             {QStringLiteral("Z_Ort"), QStringLiteral("Niederhausen")},
                             {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
    damo->TAdressen.refresh();
    wine(QStringLiteral("Riesling"), QStringLiteral("W_Erzeuger = %1").arg(producer));
    damo->TWein.refresh();
    show();
    // Empties the clipboard first, so text left there from before cannot make the final check
    // pass.
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(RunInEventLoop([&] {
                  // In view 2 the tree has a node named after the producer. Clicking it shows the
                  // address page, which has the copy button.
                  chooseView(2);
                  clickNode(QStringLiteral("Gut Hermannsberg"));
                  ASSERT_EQ(page(), QStringLiteral("TSAdress"));
                  QTest::mouseClick(find("SBAdress2Clip"), Qt::LeftButton);
              }),
              BodyDone);
    // One line per filled field, each ending in a newline, the last one too. The country, postcode
    // and town share a line as "D - 55585 Niederhausen". The Z_HE_Kennz value does not appear.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Gut Hermannsberg\nWeingut Hermannsberg\nKarl Peters\n"
                             "Ehemalige Domäne 1\nD - 55585 Niederhausen\n"));
}

// --- Double-clicks ----------------------------------------------------------------------------

TEST_F(MainOptionsTest, DoubleClicksSwitchTheNameProtectionAndTheWebSearchBar)
{
    createModule();
    wine(QStringLiteral("Barolo"));
    show();
    auto *name = find<QLineEdit>("DBName");
    const QString view = QStringLiteral("View");
    // Each double-click toggles the protection. The first pass turns it on and the second off, and
    // the read-only state, the marker, the menu check and the stored setting all have to follow.
    for (const bool protect : {true, false}) {
        ASSERT_EQ(RunInEventLoop([&] { QTest::mouseDClick(name, Qt::LeftButton); }), BodyDone);
        EXPECT_EQ(name->isReadOnly(), protect);
        EXPECT_EQ(find("shDBName")->isVisible(), protect) << "the marker of the protection";
        EXPECT_EQ(find<QAction>("m_Ans_NameSchutz")->isChecked(), protect);
        EXPECT_EQ(ReadRegBool(view, QStringLiteral("NameFieldProtect")), protect);
    }

    // The web-search bar starts hidden and is brought up through the View menu first, so that its
    // own double-click can then hide it.
    QWidget *bar = find("PanelWebSearch");
    ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Ansicht"), "m_Ans_WebSuche"); }),
              BodyDone);
    ASSERT_TRUE(bar->isVisible());
    // The bar's own room beside its controls.
    ASSERT_EQ(RunInEventLoop([&] {
                  // The point x = 1 at half height falls on the bar itself rather than on one of
                  // its child controls, so the double-click is handled by the bar.
                  QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(1, bar->height() / 2));
              }),
              BodyDone);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(find<QAction>("m_Ans_WebSuche")->isChecked());
    EXPECT_FALSE(ReadRegBool(view, QStringLiteral("WebSearch")));
}

// --- Label picture ------------------------------------------------------------------------------

TEST_F(MainOptionsTest, FittedLabelKeepsItsAspectRatio)
{
    createModule();
    // wine() returns the new row's id, which is used to locate the row and attach a label picture
    // to it.
    const qint64 id = wine(QStringLiteral("Barolo"));
    // A label photographed upright: higher than the control, and narrower.
    const QSize size(100, 800);
    {
        dv::db::Table t(&damo->DbDV);
        t.setTableName(QStringLiteral("WWein"));
        t.open();
        // Finds the wine's row by its id before editing; editing without it would change whichever
        // row is current.
        ASSERT_TRUE(t.locate({QStringLiteral("W_WeinID")}, {id}));
        t.edit();
        // JPEG is lossy, so the checks below use IsRed and not an exact colour.
        t.field(QStringLiteral("W_Etikett"))->setAsBytes(PictureBytes(size, Qt::red, "JPEG"));
        t.post();
    }
    damo->TWein.refresh();
    show();
    auto *label = find<TLabelImage>("IEtikett");
    ASSERT_TRUE(label->isVisible());
    ASSERT_FALSE(label->pixmap().isNull());
    // These preconditions make the two modes tell apart. With the control shorter than 800 and
    // wider than 100, the natural size must be cut top and bottom, and fitting must leave room at
    // the sides.
    QRect area = label->contentsRect();
    ASSERT_LT(area.height(), size.height());
    ASSERT_GT(area.width(), size.width());

    // At its natural size the picture stands in the middle, cut at the top and the bottom.
    QImage natural = label->grab().toImage();
    // At natural size the 100-pixel-wide picture is centred, spanning centre ± 50. So the centre
    // and a point just under the top are red, while centre + 54 lies outside the picture.
    EXPECT_TRUE(IsRed(natural.pixel(area.center())));
    EXPECT_TRUE(IsRed(natural.pixel(area.center().x(), area.top() + 2)));
    EXPECT_FALSE(IsRed(natural.pixel(area.center().x() + size.width() / 2 + 4, area.center().y())));

    ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Ansicht"), "m_Ans_Etikettpassen"); }),
              BodyDone);
    // Switching the menu item sets the label's fitted mode, the context-menu check and the stored
    // StretchLabel setting together.
    EXPECT_TRUE(label->fitted());
    EXPECT_TRUE(find<QAction>("puEtikett_einpassen")->isChecked());
    EXPECT_TRUE(ReadRegBool(QStringLiteral("View"), QStringLiteral("StretchLabel")));
    // Fitted: as high as the control, an eighth as wide, the rest of the control left free.
    area = label->contentsRect();
    // fittedRect gives where the picture lands when fitted. For a control 240 high, a 100×800
    // picture becomes 30×240, full height and an eighth as wide.
    const QRect fitted = label->fittedRect(size);
    EXPECT_EQ(fitted.height(), area.height());
    // A tolerance of 1 allows for integer rounding of the scaled width.
    EXPECT_NEAR(fitted.width(), area.height() / 8, 1);
    QImage image = label->grab().toImage();
    EXPECT_TRUE(IsRed(image.pixel(fitted.center())));
    EXPECT_TRUE(IsRed(image.pixel(fitted.center().x(), fitted.top() + 2)));
    // Sampling 4 pixels outside each side of the fitted rectangle shows that the picture is not
    // stretched to the control's width.
    EXPECT_FALSE(IsRed(image.pixel(fitted.right() + 4, area.center().y())))
        << "the picture is not stretched to the control's width";
    EXPECT_FALSE(IsRed(image.pixel(fitted.left() - 4, area.center().y())));
}

// --- Vintage numbers in the tree ----------------------------------------------------------------

TEST_F(MainOptionsTest, VintageNumbersKeepAnExpandedTreeExpanded)
{
    createModule();
    // Two wines with different vintages give two year groups in the vintage view.
    wine(QStringLiteral("Barolo"), QStringLiteral("W_Jahrgang = 2019"));
    wine(QStringLiteral("Chianti"), QStringLiteral("W_Jahrgang = 2020"));
    damo->TWein.refresh();
    show();
    QTreeWidget *tree = form->Controls().TreeViewWeine;
    ASSERT_EQ(RunInEventLoop([&] {
                  // View 5 groups the tree by vintage. Clicking the "2019" group and then
                  // double-clicking it should expand every group, not only that one.
                  chooseView(5);
                  clickNode(QStringLiteral("2019"));
                  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {},
                                     tree->visualItemRect(node(QStringLiteral("2019"))).center());
              }),
              BodyDone);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        ASSERT_TRUE(tree->topLevelItem(i)->isExpanded()) << "a double-click expands every group";

    // Turning the vintage numbers on rebuilds the tree, and the wine names then carry their year,
    // for example "Barolo (2019)".
    ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Ansicht"), "m_Ans_Jahrzahlen"); }),
              BodyDone);
    EXPECT_NE(node(QStringLiteral("Barolo (2019)")), nullptr) << "the tree was built again";
    // After the rebuild there are still the two year groups, and each must come back expanded as
    // it was before.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_TRUE(tree->topLevelItem(i)->isExpanded())
            << tree->topLevelItem(i)->text(0).toStdString();
    EXPECT_TRUE(ReadRegBool(QStringLiteral("View"), QStringLiteral("VintageInTree")));
}

// --- Status bar ---------------------------------------------------------------------------------

TEST_F(MainOptionsTest, CountPanelTakesTheDrunkUpColourWithTheViewOption)
{
    createModule();
    wine(QStringLiteral("Barolo"));
    // The drunk-up colour is taken from cColor4.Heading. Colours are stored blue-green-red, so
    // 0x0000FF is red.
    setup->cColor4.Heading = 0x0000FF; // red, stored blue-green-red
    show();
    QLabel *count = form->StatusBar1->panel(1);
    const QColor normal = count->palette().color(QPalette::WindowText);
    // The normal text colour must differ from red, or the test could not tell the two states
    // apart.
    ASSERT_NE(normal, QColor(Qt::red));
    // Scans the rendered pixels, because the palette colour alone does not prove that the text is
    // drawn red.
    const auto hasRedText = [count] {
        const QImage image = count->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (IsRed(image.pixel(x, y)))
                    return true;
        return false;
    };
    EXPECT_FALSE(hasRedText());
    // The first pass switches the option on and the second switches it back off. ShowFinished, the
    // palette and the drawn text all follow each switch.
    for (const bool switched : {true, false}) {
        ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Ansicht"), "m_Ans_Getrunken"); }),
                  BodyDone);
        EXPECT_EQ(damo->ShowFinished, switched);
        EXPECT_EQ(count->palette().color(QPalette::WindowText),
                  switched ? QColor(Qt::red) : normal);
        EXPECT_EQ(hasRedText(), switched) << count->text().toStdString();
    }
}

// The heading takes the colour of the selected wine's state, each state over the one before
// it; the status bar shows the stock's worth in the default currency.
TEST_F(MainOptionsTest, TheHeadingTakesTheColourOfTheWinesState)
{
    createModule();
    // Four distinct heading colours, so each wine state can be recognised by the colour it gives.
    setup->cColor1.Heading = 0x000001;
    setup->cColor2.Heading = 0x000002;
    setup->cColor3.Heading = 0x000003;
    setup->cColor4.Heading = 0x000004;
    // The order of precedence is drunk up (4), then subscription (3), then stock under the minimum
    // (2), then normal (1). In row 4 the minimum is not shown, so a stock of 2 under 5 stays
    // normal. In row 5 a stock of 6 is not under 5.
    const struct {
        int stock, minimum;
        bool subscription, drunk, showMinimum;
        uint32_t colour;
        const char *value; // stock × 10 €
    } cases[] = {
        {2, 5, true, true, true, 0x000004, "20,00 €"},
        {2, 5, true, false, true, 0x000003, "20,00 €"},
        {2, 5, false, false, true, 0x000002, "20,00 €"},
        {2, 5, false, false, false, 0x000001, "20,00 €"},
        {6, 5, false, false, true, 0x000001, "60,00 €"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        // W_Verstecken carries the drunk-up flag. Every wine costs 10 in currency 1, so the
        // stock's worth is the stock × 10, for example 2 → "20,00 €".
        wine(QStringLiteral("Farbe %1").arg(i),
             QStringLiteral("W_Bestand = %1, W_Bestand_Min = %2, W_Subskript = %3, "
                            "W_Verstecken = %4, W_Preis_Kauf = 10, W_Waehrung = 1")
                 .arg(c.stock)
                 .arg(c.minimum)
                 .arg(int(c.subscription))
                 .arg(int(c.drunk)));
    }
    damo->TWein.refresh();
    show();
    // The drunk-up wine shows with the view option.
    if (!node(QStringLiteral("Farbe 0"))) {
        ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Ansicht"), "m_Ans_Getrunken"); }),
                  BodyDone);
    }
    // Label1000 is the heading whose text colour reflects the selected wine's state.
    auto *heading = find<QLabel>("Label1000");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // ShowMinAccount is set before the click, because the heading colour is worked out when a
        // wine is selected.
        setup->ShowMinAccount = cases[i].showMinimum;
        clickNode(QStringLiteral("Farbe %1").arg(i));
        EXPECT_EQ(heading->palette().color(QPalette::WindowText), ColorFromBGR(cases[i].colour));
        // Status panel 2 shows the stock count and panel 3 its worth, formatted with a comma as
        // the decimal separator.
        EXPECT_EQ(form->StatusBar1->panelText(2), QString::number(cases[i].stock));
        EXPECT_EQ(form->StatusBar1->panelText(3), QString::fromUtf8(cases[i].value));
    }
    // Without settings the heading keeps its colour.
    TSetupPara *settings = ::Setup;
    ::Setup = nullptr;
    // With the global settings unset, selecting a wine must leave the heading alone. The settings
    // are put back right after the click so that the rest of the test has them again.
    clickNode(QStringLiteral("Farbe 0"));
    ::Setup = settings;
    // The heading still has the colour from the last case shown, cases[4], which is colour 1.
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), ColorFromBGR(cases[4].colour));
}

TEST_F(MainOptionsTest, TheFirstStatusPanelEndsWhereTheRecordPagesBegin)
{
    createModule();
    wine(QStringLiteral("Barolo"));
    show();
    // The splitter is offered on a window wider than 1000 pixels, wider than the test's
    // screen lets a new window be.
    form->resize(1100, 700);
    auto *splitter = find<QSplitter>("MainSplitter");
    // Handle 1 sits between the splitter's first and second widgets, so dragging it moves where
    // the record pages begin.
    QSplitterHandle *handle = splitter->handle(1);
    const QWidget *pages = find("Panel6");
    const auto pagesLeft = [&] { return pages->mapTo(form.get(), QPoint()).x(); };
    const auto panelEnd = [&] {
        const QLabel *first = form->StatusBar1->panel(0);
        return first->mapTo(form.get(), QPoint(first->width(), 0)).x();
    };
    const int before = pagesLeft();
    ASSERT_EQ(RunInEventLoop([&] {
                  // Drags the handle 120 pixels to the right. Minimum sizes may stop it short, so
                  // the check below asks only for more than 60.
                  const QPoint grip = handle->rect().center();
                  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
                  QTest::mouseMove(handle, grip + QPoint(120, 0));
                  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(120, 0));
              }),
              BodyDone);
    ASSERT_GT(pagesLeft(), before + 60) << "the splitter moved";
    // The first status panel's right edge must follow the pages' left edge, within 3 pixels.
    EXPECT_NEAR(panelEnd(), pagesLeft(), 3);
}

// --- Logo ---------------------------------------------------------------------------------------

TEST_F(MainOptionsTest, TheLogoFoldsOnAClickAndADoubleClickShowsTheAboutBox)
{
    createModule();
    wine(QStringLiteral("Barolo"));
    show();
    QWidget *logo = find("DVImage");
    QWidget *panel = find("DorvanePanel");
    // Records the view box's width with the logo shown, to compare after folding and unfolding.
    const int wide = form->Controls().CBAnsicht->width();
    // The wait is longer than the double-click interval. A single click on the logo takes effect
    // only once a second click can no longer come, so the waits use this pause.
    const int pause = QApplication::doubleClickInterval() + 150;
    ASSERT_EQ(RunInEventLoop([&] {
                  // A single click on the logo folds it away, and the view box widens into its
                  // room.
                  QTest::mouseClick(logo, Qt::LeftButton);
                  QTest::qWait(pause);
              }),
              BodyDone);
    EXPECT_FALSE(logo->isVisible());
    EXPECT_GT(form->Controls().CBAnsicht->width(), wide) << "the view box takes the logo's room";
    ASSERT_EQ(RunInEventLoop([&] {
                  // Clicking the panel near its left edge, at x = 2, unfolds the logo again and
                  // the view box returns to its earlier width.
                  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(2, panel->height() / 2));
                  QTest::qWait(pause);
              }),
              BodyDone);
    EXPECT_TRUE(logo->isVisible());
    EXPECT_EQ(form->Controls().CBAnsicht->width(), wide);

    QString about;
    bool answered = false;
    ASSERT_EQ(RunInEventLoop([&] {
                  // The answerer is set up before the double-click. It records the name of the
                  // next window that opens and closes it with Escape, and it sets answered once it
                  // has run.
                  AnswerNextWindow(
                      answerers.get(),
                      [&about](QWidget &window) {
                          about = window.objectName();
                          QTest::keyClick(&window, Qt::Key_Escape);
                      },
                      &answered);
                  // As the window system delivers a double-click: press and release, then the
                  // second press as a double-click, and its release.
                  const QPoint at = logo->rect().center();
                  const QPoint global = logo->mapToGlobal(at);
                  for (const QEvent::Type type :
                       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                      // The button state is pressed for the press and the double-click events and
                      // empty for the releases, as in a real double-click.
                      const bool down = type != QEvent::MouseButtonRelease;
                      QMouseEvent e(type, at, global, Qt::LeftButton,
                                    down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                      QApplication::sendEvent(logo, &e);
                  }
                  // Waits past the interval so that a pending single click would have fired. The
                  // logo still showing afterwards proves the double-click cancelled it.
                  QTest::qWait(pause);
              }),
              BodyDone);
    EXPECT_TRUE(answered);
    EXPECT_EQ(about, QStringLiteral("About_Dlg"));
    EXPECT_TRUE(logo->isVisible()) << "a double-click is no click";
}

// --- News ticker --------------------------------------------------------------------------------

TEST_F(MainOptionsTest, TheTickerShowsItsLinesWhenClicked)
{
    createModule();
    wine(QStringLiteral("Barolo"));
    show();
    activate();
    auto *ticker = find<QLabel>("TickerPanel");
    // Ctrl+Alt+Shift+T switches the ticker on and off.
    const Qt::KeyboardModifiers hidden = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    const QStringList lines = form->TickerLines();
    // At least two lines are needed, so that the popup's joined text differs from the first line
    // alone.
    ASSERT_GE(lines.size(), 2);
    // A new user's window has no web-search bar; the ticker shows all the same, and it stays
    // when the bar comes up.
    ASSERT_FALSE(find("PanelWebSearch")->isVisible());
    ASSERT_EQ(RunInEventLoop([&] { QTest::keyClick(form.get(), Qt::Key_T, hidden); }), BodyDone);
    ASSERT_TRUE(ticker->isVisible());
    // A non-empty visible region means the ticker is not covered by other widgets.
    EXPECT_FALSE(ticker->visibleRegion().isEmpty());
    EXPECT_EQ(ticker->text(), lines.first());
    // The text must also take some width on screen, so the ticker is not showing blank.
    EXPECT_GT(ticker->fontMetrics().horizontalAdvance(ticker->text()), 0);
    ASSERT_EQ(RunInEventLoop([&] { clickItem(openMenu("M_Ansicht"), "m_Ans_WebSuche"); }),
              BodyDone);
    EXPECT_TRUE(ticker->isVisible());

    QWidget *popup = nullptr;
    ASSERT_EQ(RunInEventLoop([&] { QTest::mouseClick(ticker, Qt::LeftButton); }), BodyDone);
    // Looks for the popup among the top-level widgets by its object name, taking only a visible
    // one.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TickerDetailForm") && w->isVisible())
            popup = w;
    ASSERT_NE(popup, nullptr) << "the ticker's popup came up";
    // The popup's label repeats the current ticker line, and its memo holds every line joined by
    // newlines.
    EXPECT_EQ(popup->findChild<QLabel *>(QStringLiteral("Label1"))->text(), ticker->text());
    EXPECT_EQ(popup->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
              lines.join(QLatin1Char('\n')));

    // The QPointer turns null once the popup is deleted, which is how this checks that stopping
    // the ticker destroys the popup.
    const QPointer<QWidget> gone = popup;
    ASSERT_EQ(RunInEventLoop([&] { QTest::keyClick(form.get(), Qt::Key_T, hidden); }), BodyDone);
    EXPECT_FALSE(ticker->isVisible());
    EXPECT_TRUE(gone.isNull()) << "a stopped ticker has no popup";
}

// --- Stored window state ------------------------------------------------------------------------

TEST_F(MainFormTest, AStoredMaximisedWindowOpensMaximised)
{
    createModule();
    addWine(QStringLiteral("Barolo"));
    // The maximised state is stored before show(), so the window has to restore it while opening.
    WriteRegBool(QStringLiteral("View"), QStringLiteral("FensterMax"), true);
    show();
    EXPECT_TRUE(form->windowState().testFlag(Qt::WindowMaximized));
    // The menu item's check mark has to agree with the restored state.
    EXPECT_TRUE(form->findChild<QAction *>(QStringLiteral("m_Fenstermax"))->isChecked());
}

// --- Suggested wine -----------------------------------------------------------------------------

TEST_F(MainOptionsTest, TheSuggestionIsAWineReadyThisYear)
{
    createModule();
    // The scripted clock stands in 2024.
    wine(QStringLiteral("Amarone"), QStringLiteral("W_TrinkIdeal = 2023"));
    // With the year at 2024, only Barolo has its ideal drinking year equal to this year. Amarone's
    // year is past, and Chianti has none.
    wine(QStringLiteral("Barolo"), QStringLiteral("W_TrinkIdeal = 2024"));
    wine(QStringLiteral("Chianti"));
    damo->TWein.refresh();
    show();
    activate();
    // Records the filter, because the suggestion has to select the wine without narrowing the
    // list.
    const QString filter = damo->TWein.filter();
    ASSERT_EQ(RunInEventLoop([&] { QTest::keyClick(form.get(), Qt::Key_W, Qt::ControlModifier); }),
              BodyDone);
    ASSERT_NE(form->Controls().TreeViewWeine->currentItem(), nullptr);
    EXPECT_EQ(form->Controls().TreeViewWeine->currentItem()->text(0), QStringLiteral("Barolo"));
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Name"))->asString(), QStringLiteral("Barolo"));
    EXPECT_EQ(damo->TWein.filter(), filter) << "every wine stays reachable";
    // A found suggestion raises no message.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    // Once no wine is ideal in 2024, the same key gives exactly one message naming the year.
    damo->DbDV.execute(QStringLiteral("update WWein set W_TrinkIdeal = 2025"));
    damo->TWein.refresh();
    ASSERT_EQ(RunInEventLoop([&] { QTest::keyClick(form.get(), Qt::Key_W, Qt::ControlModifier); }),
              BodyDone);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages.first().text,
              QStringLiteral("Für 2024 ist kein Wein mit idealer Trinkreife eingetragen."));
}

// --- Caption strip ------------------------------------------------------------------------------

TEST(CaptionStrip, CaptionTextApplicationTitleAndActivation)
{
    // The application's display name is global, so it is saved here and restored at the end.
    const QString savedName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Dorvane"));
    QWidget form;
    form.setWindowTitle(QStringLiteral("Export"));
    // The strip is a child of the form and also follows it, taking its caption from the form's
    // title and noticing its activation.
    auto *strip = new TzFormCaption(&form, &form);
    strip->resize(600, 24);

    // The window's title moves into the caption text, which may also be set on its own.
    EXPECT_EQ(strip->Layout().Shown[CaptionIndex], QStringLiteral("Export"));
    // Setting the caption text directly overrides the title, but a later title change replaces the
    // caption text again.
    strip->CaptionText.Caption = QStringLiteral("Palm - Export");
    EXPECT_EQ(strip->Layout().Shown[CaptionIndex], QStringLiteral("Palm - Export"));
    form.setWindowTitle(QStringLiteral("Export läuft"));
    EXPECT_EQ(strip->Layout().Shown[CaptionIndex], QStringLiteral("Export läuft"));

    // An empty application name shows the program's title while UseApplTitle is on; off, a
    // name equal to that title is not shown.
    strip->AppNameText.Visible = true;
    // With the application name empty and UseApplTitle on, the display name is shown instead.
    strip->AppNameText.Caption.clear();
    EXPECT_EQ(strip->Layout().Shown[AppNameIndex], QStringLiteral("Dorvane"));
    // With UseApplTitle off, an empty name shows nothing. So does a name equal to the display
    // name, while any other name is shown as it is.
    strip->UseApplTitle = false;
    EXPECT_EQ(strip->Layout().Shown[AppNameIndex], QString());
    strip->AppNameText.Caption = QStringLiteral("Dorvane");
    EXPECT_EQ(strip->Layout().Shown[AppNameIndex], QString());
    strip->AppNameText.Caption = QStringLiteral("Debug!");
    EXPECT_EQ(strip->Layout().Shown[AppNameIndex], QStringLiteral("Debug!"));

    QStringList calls;
    // The callbacks record whether they were called with the form. Any other widget is logged as
    // "?", which would fail the list comparison.
    strip->OnActivate = [&calls, &form](QWidget *w) {
        calls << (w == &form ? QStringLiteral("aktiv") : QStringLiteral("?"));
    };
    strip->OnDeactivate = [&calls, &form](QWidget *w) {
        calls << (w == &form ? QStringLiteral("inaktiv") : QStringLiteral("?"));
    };
    QWidget other;
    form.show();
    other.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Showing and activating may report activation more than once, so only the last call is
    // checked before the list is cleared.
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last(), QStringLiteral("aktiv"));
    calls.clear();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(strip->Active());
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_TRUE(strip->Active());
    // Switching to the other window and back must give exactly one deactivation followed by one
    // activation.
    EXPECT_EQ(calls, QStringList({"inaktiv", "aktiv"}));
    // The calls list is destroyed before the form, so the callbacks are cleared first. Otherwise
    // an activation change during teardown would write into a list that no longer exists.
    strip->OnActivate = {};
    strip->OnDeactivate = {};
    QGuiApplication::setApplicationDisplayName(savedName);
}

} // namespace
