// The statistics pages and the vintage table: the layout of the chart and the cellar-book list,
// and the main window's sheets and chart series as a user finds them after each command. The
// figures without a window: tests/data/test_statistics.cpp.
#include "app/DVStatisticsLayout.h"
#include "data/DVStatistics.h"
#include "tests/app/test_main_fixture.h"
#include "tests/data/test_statistics_cellar.h"
#include "tests/support/InsertRow.h"
#include "tests/support/PdfTools.h"

#include "core/Colors.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBGrid.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextLayout>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtTest/QTest>

// --- Layout ----------------------------------------------------------------------------------

TEST(StatisticsLayout, AxisStepsKeepLabelsApartAndTicksWhole)
{
    // Years: all of them while they fit, else every n-th.
    EXPECT_EQ(YearLabelStep(40, 800, 20), 1);
    EXPECT_EQ(YearLabelStep(41, 800, 20), 2);
    EXPECT_EQ(YearLabelStep(100, 800, 20), 3);
    EXPECT_EQ(YearLabelStep(10, 0, 20), 1);
    EXPECT_EQ(YearLabelStep(0, 800, 20), 1);
    // Bottles: at most five whole steps from 0.
    const std::pair<qint64, qint64> ticks[] = {
        {1, 1}, {4, 1}, {5, 1}, {6, 2}, {11, 5}, {25, 5}, {26, 10}, {4390, 1000}, {5001, 2000}};
    for (const auto &[axisMax, step] : ticks)
        EXPECT_EQ(BottleTickStep(axisMax), step) << axisMax;
}

TEST(StatisticsLayout, CellarBookListFitsItsMemo)
{
    EXPECT_EQ(WithdrawalRowLimit(200, 20), 4);
    EXPECT_EQ(WithdrawalRowLimit(60, 20), 1);
    EXPECT_EQ(WithdrawalRowLimit(60, 0), 1);
}

// --- The sheets over a small cellar ------------------------------------------------------------

class StatisticsTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        createModule();
        dv::test::FillStatisticsCellar(damo->DbDV);
    }

    qint64 insert(const QString &table, const QList<QPair<QString, QVariant>> &values)
    {
        return dv::test::insertRow(damo->DbDV, table, values);
    }

    QStringList memo(const char *name) const
    {
        return form->findChild<QPlainTextEdit *>(QString::fromLatin1(name))
            ->toPlainText()
            .split(QLatin1Char('\n'));
    }

    QString cell(const char *grid, int row, int column) const
    {
        const auto *item =
            form->findChild<QTableWidget *>(QString::fromLatin1(grid))->item(row, column);
        return item ? item->text() : QString();
    }

    QChart *chart() const
    {
        return form->findChild<QChartView *>(QStringLiteral("Chart1"))->chart();
    }

    template <typename T> T *series(const char *name) const
    {
        for (QAbstractSeries *s : chart()->series())
            if (s->objectName() == QLatin1String(name))
                return qobject_cast<T *>(s);
        return nullptr;
    }

    void trigger(const char *item)
    {
        form->findChild<QAction *>(QString::fromLatin1(item))->trigger();
    }

    QWidget *activePage() const { return form->Controls().PageControl->activePage(); }
};

TEST_F(StatisticsTest, StockOverviewShowsEveryFigure)
{
    show();
    trigger("m_Stat_Lagerwert");
    EXPECT_EQ(activePage()->objectName(), QStringLiteral("TSStatistik2"));
    EXPECT_FALSE(form->findChild<QWidget *>(QStringLiteral("Label1000"))->isVisibleTo(form.get()));
    EXPECT_EQ(cell("sgStatistik1", 0, 0), QStringLiteral("Anzahl Flaschen:"));
    // 6 + 4 + 2 + 3 bottles of the unfinished own wines; 2+1+3+1+2+1+4+1 bottles withdrawn.
    EXPECT_EQ(cell("sgStatistik1", 0, 1), QStringLiteral("15 (15 ausgetrunken!)"));
    // 120 + 40 + 10 + 7.50; the current values: 150, the Riesling below 1 at 40, 10, 7.50.
    EXPECT_EQ(cell("sgStatistik1", 1, 1), QStringLiteral("177,50 €"));
    EXPECT_EQ(cell("sgStatistik1", 2, 1), QStringLiteral("207,50 €  (+17%)"));
    EXPECT_EQ(cell("sgStatistik1", 3, 1), QStringLiteral("1"));
    EXPECT_EQ(cell("sgStatistik1", 4, 1), QStringLiteral("6"));
    EXPECT_EQ(cell("sgStatistik1", 5, 1), QStringLiteral("01.04.2022"));
    EXPECT_EQ(cell("sgStatistik1", 6, 1), QStringLiteral("01.05.2024"));
    // Finished wines are shown by default: the sparkling wine of 1990 counts.
    EXPECT_EQ(cell("sgStatistik1", 7, 1), QStringLiteral("1990"));
    EXPECT_EQ(cell("sgStatistik1", 8, 1), QStringLiteral("50,00  €"));
    EXPECT_EQ(cell("sgStatistik1", 8, 0), QStringLiteral("Teuerster Wein:"));

    form->findChild<QAction *>(QStringLiteral("m_Ans_Getrunken"))->setChecked(false);
    trigger("m_Stat_Lagerwert");
    EXPECT_EQ(cell("sgStatistik1", 7, 1), QStringLiteral("2015"));
    EXPECT_EQ(cell("sgStatistik1", 8, 1), QStringLiteral("20,00  €"));

    EXPECT_EQ(cell("sgStatistik2", 0, 0), QStringLiteral("Anzahl Länder:"));
    EXPECT_EQ(cell("sgStatistik2", 3, 0), QString());
    EXPECT_EQ(cell("sgStatistik2", 9, 0), QStringLiteral("Anzahl Cuvorá Tags:"));
    EXPECT_EQ(cell("sgStatistik2", 9, 1), QStringLiteral("0"));
}

TEST_F(StatisticsTest, StockOverviewWithoutStockShowsNoPercentage)
{
    dv::db::Query clear(&damo->DbDV);
    clear.setSql(QStringLiteral("update wwein set w_bestand = 0"));
    clear.execSql();
    show();
    trigger("m_Stat_Lagerwert");
    EXPECT_EQ(cell("sgStatistik1", 1, 1), QStringLiteral("0,00 €"));
    EXPECT_EQ(cell("sgStatistik1", 2, 1), QStringLiteral("0,00 €"));
}

TEST_F(StatisticsTest, PieChartsHoldOneSlicePerTypeInItsColour)
{
    show();
    trigger("m_Stat_Weinflasch");
    EXPECT_EQ(activePage()->objectName(), QStringLiteral("TSStatistik"));
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("LStatistik"))->text(),
              QStringLiteral("Informationen zum Weinbestand / Gesamtzahl"));
    EXPECT_EQ(chart()->title(), QStringLiteral("Verteilung von 15 Weinflaschen im Bestand"));
    auto *pie = series<QPieSeries>("Series1");
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(series<QLineSeries>("Series2"), nullptr);
    // The sparkling wine has no bottles left: no slice of its type.
    const struct {
        const char *label;
        double value;
        uint32_t colour;
    } slices[] = {{"- ohne - 3", 3, 0x808080},
                  {"Rotwein 6", 6, 0xFF0000},
                  {"Weißwein 4", 4, 0x00FF00},
                  {"Rosé 2", 2, 0xFF00FF}};
    ASSERT_EQ(pie->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pie->slices()[i]->label(), QString::fromUtf8(slices[i].label));
        EXPECT_EQ(pie->slices()[i]->value(), slices[i].value);
        EXPECT_EQ(pie->slices()[i]->color(), ColorFromBGR(slices[i].colour));
    }

    form->findChild<QRadioButton *>(QStringLiteral("RBProzent"))->click();
    EXPECT_EQ(pie->slices()[1]->label(), QStringLiteral("Rotwein 40 %"));
    EXPECT_EQ(pie->slices()[0]->label(), QStringLiteral("- ohne - 20 %"));

    trigger("m_Stat_Weintyp");
    pie = series<QPieSeries>("Series1");
    ASSERT_NE(pie, nullptr);
    // Wines of each type, the finished one and the one without a type too. The slices keep
    // showing shares.
    EXPECT_EQ(chart()->title(), QStringLiteral("Verteilung von 5 EINZELNER Weine im Bestand"));
    ASSERT_EQ(pie->count(), 5);
    EXPECT_EQ(pie->slices()[0]->label(), QStringLiteral("- ohne - 20 %"));
    EXPECT_EQ(pie->slices()[4]->label(), QStringLiteral("Perl- / Schaumwein 20 %"));
}

TEST_F(StatisticsTest, IdealYearPieOfATreeGroup)
{
    show();
    form->ShowIdealYearDistribution(QStringLiteral("2026"));
    EXPECT_EQ(
        chart()->title(),
        QStringLiteral("Verteilung von 7 trinkreife Weine für das ausgewählte Jahr im Bestand"));
    form->ShowIdealYearDistribution(QStringLiteral("ohne Angabe"));
    EXPECT_EQ(chart()->title(),
              QStringLiteral("Verteilung von 2 trinkreifen Weinen OHNE ANGABEN im Bestand"));
    auto *pie = series<QPieSeries>("Series1");
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), 1);
    EXPECT_EQ(pie->slices()[0]->label(), QStringLiteral("Rosé 2"));
}

TEST_F(StatisticsTest, MaturityStairsAgainstLastYearsConsumption)
{
    show();
    trigger("m_Stat_Trinkreife");
    EXPECT_EQ(activePage()->objectName(), QStringLiteral("TSStatistik"));
    EXPECT_TRUE(form->findChild<QWidget *>(QStringLiteral("PLegende"))->isVisibleTo(form.get()));
    EXPECT_EQ(chart()->title(), QStringLiteral("Verteilung der idealen Trinkreife im Bestand"));
    EXPECT_EQ(series<QPieSeries>("Series1"), nullptr);
    auto *stock = series<QLineSeries>("Series2");
    auto *use = series<QLineSeries>("Series3");
    ASSERT_TRUE(stock && use);
    // Years 2020, 2024, 2026 (the wines without a year are left out); each a level of two points.
    EXPECT_EQ(stock->points(),
              (QList<QPointF>{{-0.5, 0}, {0.5, 0}, {0.5, 6}, {1.5, 6}, {1.5, 7}, {2.5, 7}}));
    // Withdrawn in the 365 days up to 15 March 2024: 1 + 3 + 1 + 2 bottles.
    for (const QPointF &p : use->points())
        EXPECT_EQ(p.y(), 7);
    EXPECT_EQ(stock->color(), ColorFromBGR(0xFF0000));
    EXPECT_EQ(use->color(), ColorFromBGR(0x00FFFF));
    const auto axes = chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    EXPECT_EQ(
        qobject_cast<QCategoryAxis *>(axes[0])->categoriesLabels(),
        (QStringList{QStringLiteral("2020"), QStringLiteral("2024"), QStringLiteral("2026")}));
    const auto left = chart()->axes(Qt::Vertical);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(qobject_cast<QValueAxis *>(left[0])->max(), 8);
}

// Many years of ideal maturity: each year label stands whole and upright, and the ticks of a small
// stock read as whole bottles.
TEST_F(StatisticsTest, MaturityChartLabelsReadWhole)
{
    for (int year = 1990; year < 2040; ++year)
        insert(QStringLiteral("WWein"),
               {{QStringLiteral("W_Name"), QStringLiteral("Jahr %1").arg(year)},
                {QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                {QStringLiteral("W_Bestand"), 1},
                {QStringLiteral("W_TrinkIdeal"), year}});
    show();
    trigger("m_Stat_Trinkreife");
    QApplication::processEvents();
    auto *years = qobject_cast<QCategoryAxis *>(chart()->axes(Qt::Horizontal).value(0));
    auto *bottles = qobject_cast<QValueAxis *>(chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(years && bottles);
    const QStringList labels = years->categoriesLabels();
    ASSERT_GE(labels.size(), 2);
    EXPECT_EQ(labels.first(), QStringLiteral("1990"));
    EXPECT_EQ(years->labelsAngle(), -90);
    // Neighbouring labels stand at least a line's height apart: none is cut to "...". The
    // chart holds the 50 years and the years of the fixture's wines.
    const int step = labels[1].toInt() - labels[0].toInt();
    const qreal apart = chart()->plotArea().width() / 52 * step;
    EXPECT_GE(apart, QFontMetrics(years->labelsFont()).height()) << step;
    // The largest stock of a year is 8 bottles (2026), the axis reaches 9: ticks 0, 2 ... 8
    // read whole.
    EXPECT_EQ(bottles->max(), 9);
    EXPECT_EQ(bottles->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(bottles->tickAnchor(), 0);
    EXPECT_EQ(bottles->tickInterval(), 2);
}

// The ideal years of a large cellar (1999 to 2060) in the window on a 1366 x 768 screen, as
// wide as the screen and narrowed step by step as a user drags its frame: at every width the
// years the axis shows stand whole, none is cut to dots by the chart.
TEST_F(StatisticsTest, MaturityYearsOfALargeCellarReadWholeOnALaptopScreen)
{
    for (int year = 1999; year <= 2060; ++year)
        insert(QStringLiteral("WWein"),
               {{QStringLiteral("W_Name"), QStringLiteral("Jahr %1").arg(year)},
                {QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                {QStringLiteral("W_Bestand"), 1},
                {QStringLiteral("W_TrinkIdeal"), year}});
    show();
    // The room a 1366 x 768 screen leaves the window: a task bar, a title bar and borders.
    const QSize laptop(1366 - 2 * 4, 768 - 48 - 32 - 4);
    form->resize(laptop);
    trigger("m_Stat_Trinkreife");
    auto *years = qobject_cast<QCategoryAxis *>(chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(years);
    for (int width = laptop.width(); width >= 1000; width -= 6) {
        SCOPED_TRACE(width);
        form->resize(width, laptop.height());
        QTest::qWait(1);
        QApplication::processEvents();
        const QStringList labels = years->categoriesLabels();
        ASSERT_GE(labels.size(), 5);
        // The years' labels as the chart draws them: the upright texts of its scene (the
        // axis's start has an empty one).
        QStringList shown;
        for (QGraphicsItem *item : chart()->scene()->items(Qt::AscendingOrder)) {
            auto *text = dynamic_cast<QGraphicsTextItem *>(item);
            if (text && text->isVisible() && text->rotation() == years->labelsAngle() &&
                !text->toPlainText().isEmpty())
                shown << text->toPlainText();
        }
        shown.sort();
        if (width == laptop.width())
            dv::test::saveShot(*form, QStringLiteral("maturity-laptop"));
        EXPECT_EQ(shown, labels) << "the chart shows: "
                                 << shown.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(StatisticsTest, SmallSlicesSetTheirLabelsApartAndConsumptionIsInColumns)
{
    // Two types of one bottle each beside each other: about 5 % of the 17 bottles apiece.
    for (int type : {5, 6})
        insert(QStringLiteral("WWein"),
               {{QStringLiteral("W_Name"), QStringLiteral("Typ %1").arg(type)},
                {QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                {QStringLiteral("W_Bestand"), 1},
                {QStringLiteral("W_Typ"), type}});
    show();
    trigger("m_Stat_Weinflasch");
    auto *pie = series<QPieSeries>("Series1");
    ASSERT_NE(pie, nullptr);
    const QList<QPieSlice *> slices = pie->slices();
    int neighbours = 0;
    for (int i = 1; i < slices.size(); ++i)
        if (slices[i]->percentage() < 0.06 && slices[i - 1]->percentage() < 0.06) {
            ++neighbours;
            EXPECT_NE(slices[i]->labelArmLengthFactor(), slices[i - 1]->labelArmLengthFactor())
                << slices[i]->label().toStdString();
        }
    EXPECT_EQ(neighbours, 1);

    // The figures of the consumption memos stand in columns: on every line the n-th character
    // begins at the same place, whatever stands before it (digits, blanks, dots, letters).
    trigger("m_Stat_Verbrauch");
    for (const char *name : {"MemoMonat", "MemoJahr", "MemoGesamt", "MemoKeller"}) {
        const auto *edit = form->findChild<QPlainTextEdit *>(QString::fromLatin1(name));
        const QStringList lines = memo(name);
        ASSERT_GE(lines.size(), 3) << name;
        QList<qreal> columns; // where the n-th character begins, from the longest line so far
        QString misplaced;
        for (const QString &text : lines) {
            QTextLayout layout(text, edit->font());
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            for (int n = 0; n <= text.size(); ++n) {
                const qreal x = line.cursorToX(n);
                if (n >= columns.size())
                    columns.append(x);
                else if (qAbs(x - columns[n]) > 0.5 && misplaced.isEmpty())
                    misplaced = QStringLiteral("column %1 of \"%2\" at %3 instead of %4")
                                    .arg(n)
                                    .arg(text)
                                    .arg(x)
                                    .arg(columns[n]);
            }
        }
        EXPECT_EQ(misplaced, QString()) << name;
    }
}

TEST_F(StatisticsTest, ConsumptionPageAndItsClipboardText)
{
    show();
    trigger("m_Stat_Verbrauch");
    EXPECT_EQ(activePage()->objectName(), QStringLiteral("TSVerbrauch"));
    const QStringList months = memo("MemoMonat");
    ASSERT_EQ(months.size(), 14);
    EXPECT_EQ(months[0], QStringLiteral("Monatsverbrauch"));
    EXPECT_EQ(months[1], QString(21, QLatin1Char('-')));
    EXPECT_EQ(months[2], QStringLiteral(" 03.2024     6"));
    EXPECT_EQ(months[5], QStringLiteral(" 12.2023     1"));
    EXPECT_EQ(months[13], QStringLiteral(" --.----     0"));
    const QStringList years = memo("MemoJahr");
    ASSERT_EQ(years.size(), 14);
    // The withdrawal of May 2024 lies after today: in 2024's sum and the total only.
    EXPECT_EQ(years[2], QStringLiteral(" 2024     7"));
    EXPECT_EQ(years[3], QStringLiteral(" 2023     3"));
    EXPECT_EQ(years[13], QStringLiteral(" 2013     0"));
    EXPECT_EQ(memo("MemoGesamt"),
              (QStringList{QStringLiteral("Gesamtverbrauch"), QString(21, QLatin1Char('-')),
                           QStringLiteral(" von 2011"), QStringLiteral(" bis heute    15")}));
    const QStringList cellar = memo("MemoKeller");
    ASSERT_GE(cellar.size(), 3);
    EXPECT_EQ(cellar[0], QStringLiteral("Kellerbuch (aktueller Monat)"));
    EXPECT_EQ(cellar[1], QString(65, QLatin1Char('-')));
    EXPECT_EQ(cellar[2], QStringLiteral("10.03.2024 - 2 Fl. ") +
                             QStringLiteral("100% Riesling (2019)").leftJustified(32));

    form->findChild<QAbstractButton *>(QStringLiteral("SBCopy2Clip"))->click();
    const QStringList clip = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_GE(clip.size(), 19);
    EXPECT_EQ(clip[1], QStringLiteral("Informationen zum Weinverbrauch [Stand:15.03.2024]"));
    EXPECT_EQ(clip[3], QStringLiteral("Monatsverbrauch   |Jahresverbrauch   |Gesamtverbrauch   |"));
    // Line 5 of each upper memo; the total has four lines only.
    EXPECT_EQ(clip[8], QStringLiteral(" 12.2023     1    | 2021     0       |") +
                           QString(18, QLatin1Char(' ')) + QLatin1Char('|'));
    EXPECT_EQ(clip[17], QString());
    EXPECT_EQ(clip.mid(18), cellar);
}

// --- Vintage table -----------------------------------------------------------------------------

class VintageTableTest : public StatisticsTest
{
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        const qint64 france = country("Frankreich");
        const qint64 oc = country("Land d'Oc");
        const qint64 unrated = country("Ungarn");
        vintage(france, "Bordeaux", 1997, 92, 3, "Ein großes Jahr");
        vintage(france, "Burgund", 1997, 85, 0, QString());
        vintage(oc, "Minervois", 1997, 88, 4, QString());
        vintage(oc, "Minervois", 2001, 90, 9, QString());
        vintage(unrated, "Tokaj", 1997, QVariant(), 2, QString());
        vintage(QVariant(), "Ohne Land", 1997, 80, 1, QString());
    }

    qint64 country(const char *name)
    {
        return insert(QStringLiteral("WLand"),
                      {{QStringLiteral("L_Name"), QString::fromUtf8(name)}});
    }

    void vintage(QVariant country, const char *region, int year, QVariant rating, int maturity,
                 const QString &memo)
    {
        insert(QStringLiteral("WJahr"),
               {{QStringLiteral("J_LandID"), country},
                {QStringLiteral("J_Gebiet_TXT"), QString::fromUtf8(region)},
                {QStringLiteral("J_Jahr"), year},
                {QStringLiteral("J_Bewertung"), rating},
                {QStringLiteral("J_Trinkreife"), maturity},
                {QStringLiteral("J_Memo"), memo}});
    }

    QStringList shownRegions()
    {
        dv::db::Query &q = damo->QJahrTab;
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(QStringLiteral("vorkommen"))->asString() + QLatin1Char(' ') +
                        q.field(QStringLiteral("j_jahr"))->asString();
        return rows;
    }

    QComboBox *filter() const
    {
        return form->findChild<QComboBox *>(QStringLiteral("cbJahrFilter"));
    }

    void showVintagePage()
    {
        form->findChild<QAction *>(QStringLiteral("m_KarteiAnsicht"))->trigger();
        ASSERT_EQ(activePage()->objectName(), QStringLiteral("TSJahrgang"));
        // The page change opens the table while the page shows.
        if (!damo->QJahrTab.isActive())
            damo->QJahrTab.open();
    }
};

TEST_F(VintageTableTest, FiltersByYearAndCountry)
{
    show();
    // Countries with rated vintages only, sorted; no blank entry for the region without one.
    EXPECT_EQ(filter()->count(), 3);
    EXPECT_EQ(filter()->itemText(0), QStringLiteral("Alle"));
    EXPECT_EQ(filter()->itemText(1), QStringLiteral("Frankreich"));
    EXPECT_EQ(filter()->itemText(2), QStringLiteral("Land d'Oc"));

    showVintagePage();
    treeWindow().FilterVintageTable(1997);
    // A region without a country has no "vorkommen" text.
    EXPECT_EQ(shownRegions(),
              (QStringList{QStringLiteral(" 1997"), QStringLiteral("Frankreich - Bordeaux 1997"),
                           QStringLiteral("Frankreich - Burgund 1997"),
                           QStringLiteral("Land d'Oc - Minervois 1997")}));

    // Choosing a country filters the tree's year (no node selected: every year but 0).
    form->Controls().TreeViewWeine->setCurrentItem(nullptr);
    filter()->setCurrentIndex(2);
    EXPECT_EQ(shownRegions(), (QStringList{QStringLiteral("Land d'Oc - Minervois 1997"),
                                           QStringLiteral("Land d'Oc - Minervois 2001")}));
    treeWindow().FilterVintageTable(2001);
    EXPECT_EQ(shownRegions(), (QStringList{QStringLiteral("Land d'Oc - Minervois 2001")}));
    filter()->setCurrentIndex(0);
    EXPECT_EQ(shownRegions().size(), 5);
}

TEST_F(VintageTableTest, CountryListFollowsTheVintageChart)
{
    show();
    filter()->setCurrentIndex(1);
    insert(QStringLiteral("WJahr"), {{QStringLiteral("J_LandID"), country("Italien")},
                                     {QStringLiteral("J_Gebiet_TXT"), QStringLiteral("Piemont")},
                                     {QStringLiteral("J_Jahr"), 1997},
                                     {QStringLiteral("J_Bewertung"), 95}});
    showVintagePage();
    EXPECT_EQ(filter()->count(), 4);
    EXPECT_EQ(filter()->itemText(2), QStringLiteral("Italien"));
    // The country chosen before is still chosen.
    EXPECT_EQ(filter()->currentText(), QStringLiteral("Frankreich"));
}

TEST_F(VintageTableTest, YearCellsTakeTheirMaturityColour)
{
    show();
    showVintagePage();
    treeWindow().FilterVintageTable(1997);
    auto *grid = form->findChild<dv::dbui::DBGrid *>(QStringLiteral("DBGridJahre"));
    ASSERT_TRUE(grid->onDrawColumnCell);
    const QRect rect(0, 0, 60, 20);
    const auto yearColour = [&](int row) {
        QImage image(rect.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        dv::db::Dataset::RowPeek peek(damo->QJahrTab, row);
        EXPECT_FALSE(grid->onDrawColumnCell(painter, rect, row, 1, false));
        painter.end();
        return image.pixelColor(1, 1);
    };
    // Bordeaux (maturity 3) and Burgund (0: the window colour).
    EXPECT_EQ(yearColour(1), ColorFromBGR(MaturityColorOf(3)));
    EXPECT_EQ(yearColour(2), ColorFromBGR(SystemColor(SysColorWindow)));
    EXPECT_EQ(yearColour(3), ColorFromBGR(MaturityColorOf(4)));

    // The memo column shows a mark only for a row with a memo.
    const auto memoMark = [&](int row) {
        QImage image(QSize(60, 20), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        dv::db::Dataset::RowPeek peek(damo->QJahrTab, row);
        EXPECT_TRUE(grid->onDrawColumnCell(painter, QRect(0, 0, 60, 20), row, 3, false));
        painter.end();
        const QColor base = form->palette().color(QPalette::Base);
        for (int x = 20; x < 36; ++x)
            for (int y = 1; y < 17; ++y)
                if (image.pixelColor(x, y) != base)
                    return true;
        return false;
    };
    EXPECT_TRUE(memoMark(1));
    EXPECT_FALSE(memoMark(2));

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (const char *memo : {"Memo9", "DBMemo4"}) {
        form->findChild<QWidget *>(QString::fromLatin1(memo))->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), grid) << memo;
    }
}
