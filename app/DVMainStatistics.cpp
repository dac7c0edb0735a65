// The statistics pages of the main window: the stock overview (TSStatistik2), the charts by
// wine type and by ideal drinking year (TSStatistik) and the consumption (TSVerbrauch). The
// figures come from data/DVStatistics; this file puts them on the sheets.
#include "app/DVMain.h"

#include "app/DVStatisticsLayout.h"
#include "core/Colors.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/Mnemonic.h"
#include "core/NumberFormat.h"
#include "core/SetupPara.h"
#include "core/SortViewId.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "data/DVStatistics.h"
#include "dialogs/DVTree.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPainter>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QValueAxis>

namespace
{

int DefaultCurrency()
{
    return Setup ? Setup->DefCurrency : 0;
}

// Reuses the cell's item when there is one; otherwise it makes one and hands it to the grid, which
// then owns it. Writing only the text keeps any item flags or alignment already set.
void SetCell(QTableWidget *grid, int row, int column, const QString &text)
{
    auto *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

// Empties the memo and writes the title over a line of width minus signs.
void WriteMemoHeading(QPlainTextEdit *memo, const QString &title, int width)
{
    memo->setPlainText(title + QLatin1Char('\n') + QString(width, QLatin1Char('-')));
}

// Each string is appended as a paragraph of its own below what the memo already holds, so this is
// called after WriteMemoHeading, which resets the memo.
void AppendLines(QPlainTextEdit *memo, const QStringList &lines)
{
    for (const QString &line : lines)
        memo->appendPlainText(line);
}

// Reads back what the memo shows, split at each line break; an empty memo gives one empty string.
QStringList MemoLines(const QPlainTextEdit *memo)
{
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// A memo of figures in columns: every character as wide as the others.
void UseFixedFont(QPlainTextEdit *memo)
{
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// The labels of small slices side by side would lie over each other: of two neighbouring
// small slices the second takes its label further out. The pie leaves room for that.
void SpreadSliceLabels(QPieSeries *pie)
{
    // percentage() is a fraction of the whole, so 0.06 means a slice under 6 per cent.
    constexpr double Small = 0.06; // share of the whole
    constexpr double Near = 0.12;
    constexpr double Far = 0.45;
    // A smaller pie keeps room around it for the long arms.
    pie->setPieSize(0.6);
    double arm = Near;
    bool previousSmall = false;
    for (QPieSlice *slice : pie->slices()) {
        const bool small = slice->percentage() < Small;
        // Only a small slice after a small slice whose arm was short gets the long arm, so runs of
        // small slices alternate. For shares 0.03, 0.02, 0.04 and 0.5 the arms are 0.12, 0.45,
        // 0.12 and 0.12.
        arm = small && previousSmall && arm == Near ? Far : Near;
        slice->setLabelArmLengthFactor(arm);
        previousSmall = small;
    }
}

// The chart of Chart1, emptied of its series and axes, with the given title.
QChart *ResetChart(QChartView *view, const QString &title)
{
    QChart *chart = view->chart();
    // removeAllSeries also deletes the series. removeAxis only detaches an axis, so the loop
    // deletes each axis itself.
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(title);
    // The pie carries its names on the slice labels, and the maturity chart uses the PLegende
    // panel, so the chart's own legend stays hidden.
    chart->legend()->hide();
    chart->setBackgroundRoundness(0);
    return chart;
}

} // namespace

void TMainForm::ConnectStatistics()
{
    // Each menu action calls its handler with the form as context, so the connection ends when the
    // form is destroyed.
    auto on = [this](QAction *item, auto handler) {
        connect(item, &QAction::triggered, this, handler);
    };
    on(m_ui.m_Stat_Lagerwert, [this] { m_Stat_LagerwertClick(); });
    on(m_ui.m_Stat_Weinflasch, [this] { m_StatistikBestand(); });
    on(m_ui.m_Stat_Weintyp, [this] { m_StatistikTypen(); });
    on(m_ui.m_Stat_Trinkreife, [this] { m_Stat_TrinkreifeClick(); });
    on(m_ui.m_Stat_Verbrauch, [this] { m_Stat_VerbrauchClick(); });
    connect(m_ui.SBCopy2Clip, &QAbstractButton::clicked, this, [this] { SBCopy2ClipClick(); });
    connect(m_ui.SBZKopie, &QAbstractButton::clicked, this, [this] { SBZKopieClick(); });
    // The radio buttons only relabel the pie already drawn; no data is read again.
    connect(m_ui.RBProzent, &QRadioButton::clicked, this, [this] { SetPieMarks(true); });
    connect(m_ui.RBAnzahl, &QRadioButton::clicked, this, [this] { SetPieMarks(false); });

    // Both overview grids show all their rows without scroll bars, each row four pixels taller
    // than a line of the grid's font.
    for (QTableWidget *grid : {m_ui.sgStatistik1, m_ui.sgStatistik2}) {
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    }
    // The legend of the maturity chart: each text beside a line in its series' colour.
    for (const auto &[label, colour] :
         {std::pair{m_ui.Label12, 0x00FFFFu}, std::pair{m_ui.Label13, 0xFF0000u}})
        label->setStyleSheet(QStringLiteral("QLabel { border-style: solid; "
                                            "border-width: 0 0 0 24px; "
                                            "border-color: %1; padding-left: 6px; }")
                                 .arg(ColorFromBGR(colour).name()));

    auto *view = m_ui.Chart1;
    view->setRenderHint(QPainter::Antialiasing);
    // This title stays until the first statistics command replaces the chart's contents.
    view->chart()->setTitle(QStringLiteral("Die Berechnung läuft..."));
    view->setRubberBand(QChartView::NoRubberBand);

    // In the view by ideal drinking year a group's page is the pie chart of its year.
    // A statistics command that shows the sheet draws its own chart.
    connect(PageControl, &TPageControl::changed, this, [this] {
        // ShowStatisticsSheet raises m_statisticsCommand while it switches pages, so this handler
        // does not draw a second chart over the command's own.
        if (m_statisticsCommand || PageControl->activePage() != m_ui.TSStatistik ||
            CurrentView() != SortView::IdealYear)
            return;
        // Only a group node is handled; its text is taken as the year.
        const QTreeWidgetItem *node = TreeViewWeine->currentItem();
        if (node && IsGroupNode(node))
            ShowIdealYearDistribution(node->text(0));
    });
}

// Each statistics command makes its sheet the active page without the wine's heading.
void TMainForm::ShowStatisticsSheet(QWidget *sheet)
{
    // The flag is up only while the page changes, so page changes the user makes later still draw
    // the year's pie.
    m_statisticsCommand = true;
    PageControl->setActivePage(sheet);
    m_statisticsCommand = false;
    ShowWineHeading(false, false);
}

// --- Stock overview ----------------------------------------------------------------------------

void TMainForm::m_Stat_LagerwertClick()
{
    // Without an open database nothing is shown and the sheet stays as it was.
    TDaMo *dm = DataModule();
    if (!dm || !dm->DbDV.isOpen())
        return;
    dv::shell::BusyCursor busy;
    ShowStatisticsSheet(m_ui.TSStatistik2);
    auto *grid = m_ui.sgStatistik1;
    static constexpr TLangText kLabels[] = {{1030, "Anzahl Flaschen:"},
                                            {1031, "Gesamtkaufwert Bestand:"},
                                            {1032, "Gesamtzeitwert Bestand:"},
                                            {1033, "Anzahl trinkreifer Weine:"},
                                            {1034, "Anzahl trinkreifer Flaschen:"},
                                            {1035, "Letzte Einlagerung:"},
                                            {1036, "Letzte Entnahme:"},
                                            {1037, "Ältester Jahrgang:"},
                                            {1038, "Teuerster Wein:"}};
    // The nine label rows match the nine entries of kLabels.
    for (int row = 0; row < 9; ++row)
        SetCell(grid, row, 0, LangText(kLabels[row]));

    // Finished wines count for the oldest and the dearest wine only while they are shown.
    const TStockOverview overview = ReadStockOverview(dm->DbDV, m_ui.m_Ans_Getrunken->isChecked());
    const TStockFigures &f = overview.Figures;
    const QList<TStockRow> &stock = overview.Stock;
    const int currency = DefaultCurrency();
    // With 120 bottles and 15 withdrawn, the cell reads "120 (15 " followed by the translated word
    // and ")".
    SetCell(grid, 0, 1,
            FormatText("%d (%d ", f.Bottles, f.Withdrawn) + LangText(13021, "ausgetrunken!") +
                QLatin1Char(')'));

    // The purchase value and the current value are summed in the default currency. PercentText
    // puts their relation after the current value.
    const int64_t purchase = StockValueUnits(stock, true, currency);
    const int64_t current = StockValueUnits(stock, false, currency);
    SetCell(grid, 1, 1, AmountText(purchase, currency));
    SetCell(grid, 2, 1, AmountText(current, currency) + PercentText(purchase, current));

    SetCell(grid, 3, 1, QString::number(f.ReadyWines));
    SetCell(grid, 4, 1, f.ReadyBottles);
    SetCell(grid, 5, 1, FormatDate(f.LastStored));
    SetCell(grid, 6, 1, FormatDate(f.LastWithdrawn));
    SetCell(grid, 7, 1, f.OldestVintage);
    // The dearest price is converted at the currency's usable rate and written with two decimals,
    // followed by the currency's symbol.
    SetCell(
        grid, 8, 1,
        FormatFixed4(QStringLiteral("#,##0.00 "), MoneyUnits(f.Dearest * UsableRate(currency))) +
            QLatin1Char(' ') + UsableSymbol(currency));

    // Rows 3 and 6 of the second grid are not written here.
    auto *tables = m_ui.sgStatistik2;
    static constexpr struct {
        int row;
        TLangText label;
        const char *table;
    } kTables[] = {{0, {1040, "Anzahl Länder:"}, "wland"},
                   {1, {1041, "Anzahl Gebiete:"}, "wgebiet"},
                   {2, {1042, "Anzahl Lagen:"}, "wlagen"},
                   {4, {1044, "Anzahl Rebsorten:"}, "wsorten"},
                   {5, {1045, "Anzahl Weinarten:"}, "warten"},
                   {7, {1047, "Anzahl Weinbegriffe:"}, "wabc"},
                   {8, {1049, "Anzahl Jahrgangsbewertungen:"}, "wjahr"},
                   {9, {1048, "Anzahl Cuvorá Tags:"}, "wcuvora"}};
    for (const auto &t : kTables) {
        SetCell(tables, t.row, 0, LangText(t.label));
        // Each count is taken from its table under the current language filter code.
        SetCell(tables, t.row, 1,
                TableCount(dm->DbDV, LanguageFilterCode(), QString::fromLatin1(t.table)));
    }
    // The columns are fitted only after every cell holds its final text.
    for (QTableWidget *g : {grid, tables})
        g->resizeColumnsToContents();
}

// --- Charts ------------------------------------------------------------------------------------

QStringList TMainForm::DistributionTypeNames() const
{
    // Index 0 is the entry for no type; the PopUpWeinTyp texts follow without their mnemonic
    // marks.
    QStringList names{LangText(1020, "- ohne -")};
    for (const QAction *item : m_ui.PopUpWeinTyp->actions())
        names << StripMnemonic(item->text());
    // The list is padded with empty names up to DistributionTypeCount.
    while (names.size() < DistributionTypeCount)
        names << QString();
    return names;
}

void TMainForm::ShowDistributionChart(int kind, int value, const QString &heading,
                                      const QString &noun)
{
    TDaMo *dm = DataModule();
    if (!dm || !dm->DbDV.isOpen())
        return;
    const QStringList names = DistributionTypeNames();
    m_ui.LStatistik->setText(heading);
    // The pie uses the percent and count switches; the maturity legend panel belongs to the other
    // chart, so it is hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{m_ui.RBProzent, m_ui.RBAnzahl, m_ui.Chart1})
        w->setVisible(true);
    m_ui.PLegende->setVisible(false);

    const TDistribution d = ReadDistribution(dm->DbDV, kind, value);

    // The title stays empty until the total is known further down.
    QChart *chart = ResetChart(m_ui.Chart1, QString());
    auto *pie = new QPieSeries;
    pie->setObjectName(QStringLiteral("Series1"));
    // The first slice starts a little past twelve o'clock.
    pie->setPieStartAngle(15);
    // Start 15 and end 375 span a full 360 degrees, turned by 15.
    pie->setPieEndAngle(375);
    for (const TSlice &s : d.Slices) {
        // names.value gives an empty name for a type beyond the list instead of failing.
        QPieSlice *slice = pie->append(names.value(s.Type), double(s.Number));
        // The bare name is kept on the slice so SetPieMarks can rebuild the label in either form.
        slice->setProperty("TypeName", names.value(s.Type));
        // The slice colour comes from DistributionColors, indexed by the slice's type.
        slice->setColor(ColorFromBGR(DistributionColors[s.Type]));
        slice->setLabelVisible(true);
    }
    chart->addSeries(pie);
    // Runs after addSeries, once every slice is in the series and has its share.
    SpreadSliceLabels(pie);
    // With a total of 42 and the noun "Weinflaschen", the title reads "Verteilung von 42
    // Weinflaschen im Bestand".
    chart->setTitle(FormatText(LangText(1050, "Verteilung von %s %s im Bestand"),
                               QString::number(d.Total), noun));
    // The labels follow whichever switch is checked now.
    SetPieMarks(m_ui.RBProzent->isChecked());
}

void TMainForm::ShowIdealYearDistribution(const QString &groupText)
{
    bool ok = false;
    // " 2015 " gives 2015. Text that is not a number gives 0, and 0 selects the heading for wines
    // without details.
    const int year = groupText.trimmed().toInt(&ok);
    const int value = ok ? year : 0;
    ShowDistributionChart(25, value,
                          LangText(1025, "Informationen zur \"idealen Trinkreife\" / Typ"),
                          value != 0 ? LangText(1023, "trinkreife Weine für das ausgewählte Jahr")
                                     : LangText(1024, "trinkreifen Weinen OHNE ANGABEN"));
}

void TMainForm::m_StatistikBestand()
{
    // Kind 15 with value 0 charts the whole stock.
    dv::shell::BusyCursor busy;
    ShowStatisticsSheet(m_ui.TSStatistik);
    ShowDistributionChart(15, 0, LangText(1051, "Informationen zum Weinbestand / Gesamtzahl"),
                          LangText(1052, "Weinflaschen"));
}

void TMainForm::m_StatistikTypen()
{
    dv::shell::BusyCursor busy;
    ShowStatisticsSheet(m_ui.TSStatistik);
    // Kind 5 with value 0 charts single wines by type.
    ShowDistributionChart(5, 0, LangText(1053, "Informationen zum Weinbestand / Typ"),
                          LangText(1054, "EINZELNER Weine"));
}

// The pie's marks: each slice's type with its number or its share.
void TMainForm::SetPieMarks(bool percent)
{
    const QChart *chart = m_ui.Chart1->chart();
    for (QAbstractSeries *series : chart->series()) {
        auto *pie = qobject_cast<QPieSeries *>(series);
        // The maturity chart's line series are skipped, so calling this while it is shown changes
        // nothing.
        if (!pie)
            continue;
        for (QPieSlice *slice : pie->slices()) {
            const QString name = slice->property("TypeName").toString();
            // A share is shown times 100 in the ##0.## pattern. A count is the slice value cut to
            // a whole number.
            slice->setLabel(percent ? FormatText("%s %s %%", name,
                                                 FormatFloat(QStringLiteral("##0.##"),
                                                             100.0 * slice->percentage()))
                                    : FormatText("%s %d", name, qint64(slice->value())));
        }
    }
}

void TMainForm::m_Stat_TrinkreifeClick()
{
    TDaMo *dm = DataModule();
    if (!dm || !dm->DbDV.isOpen())
        return;
    dv::shell::BusyCursor busy;
    ShowStatisticsSheet(m_ui.TSStatistik);
    m_ui.LStatistik->setText(LangText(1055, "Informationen zur \"idealen Trinkreife\""));
    m_ui.Chart1->setVisible(true);
    // The legend panel explains the two line colours, since the chart's own legend is hidden.
    m_ui.PLegende->setVisible(true);

    const TIdealYearChart c = ReadIdealYearChart(dm->DbDV);

    QChart *chart =
        ResetChart(m_ui.Chart1, LangText(1056, "Verteilung der idealen Trinkreife im Bestand"));
    // Stairs: each year's stock is a level across its place on the axis.
    auto *stock = new QLineSeries;
    stock->setObjectName(QStringLiteral("Series2"));
    stock->setColor(ColorFromBGR(0xFF0000));
    auto *use = new QLineSeries;
    use->setObjectName(QStringLiteral("Series3"));
    use->setColor(ColorFromBGR(0x00FFFF));
    auto *years = new QCategoryAxis;
    years->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The years stand upright under their places, every one of them while they fit side by
    // side, else every second, third ... year: a label cut to "..." tells nothing.
    years->setLabelsAngle(-90);
    for (int i = 0; i < c.Labels.size(); ++i) {
        // Each year i adds points at i−0.5 and i+0.5, so levels join in vertical steps. Stock {3,
        // 5} gives (−0.5, 3), (0.5, 3), (0.5, 5), (1.5, 5). Consumption is one flat level across
        // all years.
        stock->append(i - 0.5, double(c.Stock[i]));
        stock->append(i + 0.5, double(c.Stock[i]));
        use->append(i - 0.5, double(c.Consumption));
        use->append(i + 0.5, double(c.Consumption));
    }
    // With no years the range is −0.5 to 0.5, so the axis never has zero width.
    years->setRange(-0.5, std::max<qsizetype>(c.Labels.size(), 1) - 0.5);
    // The lambda keeps its own copy of the labels, because the chart data goes out of scope when
    // this method returns.
    const QStringList labels = c.Labels;
    const auto labelYears = [years, labels](const QRectF &plot) {
        // An upright label takes a line's height across, and the chart keeps 4 pixels on each
        // side of it and cuts it to "..." where that room is missing. The axis's first mark
        // (its start) takes a place of its own, without a label.
        const int space = QFontMetrics(years->labelsFont()).lineSpacing() + 12;
        // One place is taken off the plot width for the axis start. YearLabelStep gives how many
        // years lie between two labels.
        const int every = YearLabelStep(int(labels.size()), plot.width() - space, space);
        // The step is stored on the axis, so the frequent plot area changes only rebuild labels
        // when the step actually changes.
        if (years->property("LabelStep").toInt() == every)
            return;
        years->setProperty("LabelStep", every);
        // Every category is removed before the chosen ones are added again.
        for (const QString &label : years->categoriesLabels())
            years->remove(label);
        // A step of 3 labels years 0, 3, 6 and so on, each at its own index.
        for (int i = 0; i < labels.size(); i += every)
            years->append(labels[i], i);
    };
    // The first labelling guesses the plot width as the view's width less 80, before the chart has
    // laid itself out. The height is not used.
    labelYears(QRectF(0, 0, m_ui.Chart1->width() - 80, 1));
    // The axis is the context object, so the connection ends when ResetChart deletes the axis on
    // the next chart.
    connect(chart, &QChart::plotAreaChanged, years, labelYears);
    auto *bottles = new QValueAxis;
    bottles->setRange(0, double(c.AxisMax));
    // Whole bottles at every tick, counted from 0.
    bottles->setTickType(QValueAxis::TicksDynamic);
    bottles->setTickAnchor(0);
    // Ticks start at 0 and fall every BottleTickStep bottles up to AxisMax; %d keeps the labels
    // whole.
    bottles->setTickInterval(double(BottleTickStep(c.AxisMax)));
    bottles->setLabelFormat(QStringLiteral("%d"));
    // Both axes and the series are added to the chart before attachAxis joins them.
    chart->addAxis(years, Qt::AlignBottom);
    chart->addAxis(bottles, Qt::AlignLeft);
    for (QLineSeries *s : {stock, use}) {
        chart->addSeries(s);
        s->attachAxis(years);
        s->attachAxis(bottles);
    }
    // The percent and count switches act only on a pie, so they are hidden here.
    m_ui.RBProzent->setVisible(false);
    m_ui.RBAnzahl->setVisible(false);
}

void TMainForm::SBZKopieClick()
{
    auto *view = m_ui.Chart1;
    // The white fill gives any transparent parts of the view a white background in the copy. The
    // painter is ended before the picture goes to the clipboard.
    QPixmap picture(view->size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    view->render(&painter);
    painter.end();
    QApplication::clipboard()->setPixmap(picture);
}

// --- Consumption -------------------------------------------------------------------------------

void TMainForm::m_Stat_VerbrauchClick()
{
    TDaMo *dm = DataModule();
    if (!dm || !dm->DbDV.isOpen())
        return;
    dv::shell::BusyCursor busy;
    ShowStatisticsSheet(m_ui.TSVerbrauch);
    const QDate today = dv::shell::clockService().today();
    // When the clock gives no valid date, December 2002 is used.
    const int year = today.isValid() ? today.year() : 2002;
    const int month = today.isValid() ? today.month() : 12;

    auto *months = m_ui.MemoMonat;
    auto *years = m_ui.MemoJahr;
    auto *total = m_ui.MemoGesamt;
    auto *cellar = m_ui.MemoKeller;
    for (QPlainTextEdit *memo : {months, years, total, cellar})
        UseFixedFont(memo);
    // The three summary memos are 21 characters wide; the cellar book is 65.
    WriteMemoHeading(months, LangText(2022, "Monatsverbrauch"), 21);
    WriteMemoHeading(years, LangText(2023, "Jahresverbrauch"), 21);
    WriteMemoHeading(total, LangText(2024, "Gesamtverbrauch"), 21);
    WriteMemoHeading(cellar, LangText(2025, "Kellerbuch (aktueller Monat)"), 65);

    const TConsumptionReading reading = ReadConsumptionPage(dm->DbDV, year, month);
    // Consumption is counted from the monthly figures relative to the given year and month.
    const TConsumption c = CountConsumption(reading.Months, year, month);
    AppendLines(months, MonthLines(c));
    AppendLines(years, YearLines(c, year));
    AppendLines(total, TotalLines(c));

    const QList<TWithdrawal> &rows = reading.MonthWithdrawals;
    // The cellar book lists only as many withdrawals as whole lines fit the memo's visible height;
    // mid returns fewer when the month has fewer.
    const int limit =
        WithdrawalRowLimit(cellar->viewport()->height(), cellar->fontMetrics().lineSpacing());
    QStringList lines;
    for (const TWithdrawal &w : rows.mid(0, limit))
        lines << WithdrawalLine(w);
    AppendLines(cellar, lines);
    // Each memo is scrolled back so that its heading shows.
    for (QPlainTextEdit *memo : {months, years, total, cellar})
        memo->moveCursor(QTextCursor::Start);
}

void TMainForm::SBCopy2ClipClick()
{
    // The text is built from what the memos show now, headings included, together with the
    // consumption label and today's date.
    const QString text = ConsumptionClipText(
        m_ui.lbStatistikVerbrauch->text(), dv::shell::clockService().today(),
        {MemoLines(m_ui.MemoMonat), MemoLines(m_ui.MemoJahr), MemoLines(m_ui.MemoGesamt)},
        MemoLines(m_ui.MemoKeller));
    QApplication::clipboard()->setText(text);
}
