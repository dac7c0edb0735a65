// Each statistics page of the main window filled over the large test cellar (50,000 wines,
// 250,000 cellar-book rows), as the user's menu command fills it: the stock overview, the pie
// charts by wine type, the maturity chart, the consumption page, and the vintage table
// filtered to a year and a country. Goal: under 100 ms each; a table after the run gives each
// page's time beside it.
//
// With DV_STATISTICS_DUMP=<file> the program first writes what every page shows (grid cells,
// memo lines, chart titles and points) into the file, so that two builds can be compared.
#include "app/DVMain.h"
#include "bench/cellar_module.h"
#include "data/DVDBUnit.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace
{

// Keeps the main window over the cellar module's data module, built once and shared by every case,
// so each case times refilling a page on a form that is already shown and laid out, not creating
// the window.
struct Window : dv::bench::CellarModule {
    std::unique_ptr<TMainForm> form;

    Window()
    {
        form = std::make_unique<TMainForm>();
        form->SetDataModule(damo.get());
        form->resize(1100, 750);
        form->show();
        // Stopped so that its timeouts never fire inside the timed loops, where processEvents
        // would run their handlers and add to a page's time.
        form->ZitateTimer.stop();
        // Runs the show and layout events queued by show() now, so the first timed iteration does
        // not pay for them.
        QApplication::processEvents();
    }
};

std::unique_ptr<Window> g_window;

Window &window()
{
    // Created on the first call, which comes from a case or the dump once main has set up the
    // application; the reset callback given in main frees it.
    if (!g_window)
        g_window = std::make_unique<Window>();
    return *g_window;
}

void Report(benchmark::State &state)
{
    // The cellar's size goes beside each time, so that results from a smaller or larger test
    // cellar are not mistaken for these.
    state.counters["wines"] = double(window().counts.wines);
    state.counters["bookings"] = double(window().counts.bookings);
}

void RunCommand(benchmark::State &state, const char *item)
{
    Window &w = window();
    // Looked up by object name once, outside the loop, so that only the menu command itself is
    // timed.
    QAction *action = w.form->findChild<QAction *>(QString::fromLatin1(item));
    for (auto _ : state) {
        // trigger() runs the slots connected to the action before it returns; processEvents then
        // runs what they posted (repaints, deferred updates), so an iteration covers the page as
        // the user sees it.
        action->trigger();
        QApplication::processEvents();
    }
    Report(state);
}

void BM_StockOverview(benchmark::State &state)
{
    RunCommand(state, "m_Stat_Lagerwert");
}
void BM_BottlesByType(benchmark::State &state)
{
    RunCommand(state, "m_Stat_Weinflasch");
}
void BM_WinesByType(benchmark::State &state)
{
    RunCommand(state, "m_Stat_Weintyp");
}
void BM_Maturity(benchmark::State &state)
{
    RunCommand(state, "m_Stat_Trinkreife");
}
void BM_Consumption(benchmark::State &state)
{
    RunCommand(state, "m_Stat_Verbrauch");
}

void BM_IdealYearPie(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state) {
        // Called directly with a year, as the pie of one ideal year has no menu command of its
        // own.
        w.form->ShowIdealYearDistribution(QStringLiteral("2010"));
        QApplication::processEvents();
    }
    Report(state);
}

// The vintage page shown, its country list read again, and the table filtered by year and
// country in turn.
void BM_VintageTable(benchmark::State &state)
{
    Window &w = window();
    // Looked up once; the action in the loop is looked up inside it, so its lookup is part of the
    // time.
    auto *countries = w.form->findChild<QComboBox *>(QStringLiteral("cbJahrFilter"));
    for (auto _ : state) {
        w.form->findChild<QAction *>(QStringLiteral("m_KarteiAnsicht"))->trigger();
        // Reopened only when closed, so that the filter always has an open query to work on.
        if (!w.damo->QJahrTab.isActive())
            w.damo->QJahrTab.open();
        static_cast<TWineWindow &>(*w.form).FilterVintageTable(2000);
        // With more than one entry the box goes to index 1 and back to 0; with a single entry both
        // calls set index 0, and a combo box emits no change signal when its index stays the same.
        // Each iteration ends on index 0, so every iteration starts from the same state.
        countries->setCurrentIndex(countries->count() > 1 ? 1 : 0);
        countries->setCurrentIndex(0);
        QApplication::processEvents();
    }
    // Counted after the loop, so it gives the rows left by the last iteration's filters.
    state.counters["vintages"] = double(w.damo->QJahrTab.recordCount());
    Report(state);
}

// What the pages show, in text.
void DumpPages(const QString &path)
{
    Window &w = window();
    QFile file(path);
    // If the file cannot be opened, nothing is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    // Prints the title and then, for each series, the pie slices as label and value or the line
    // points under the series' object name; series of other kinds are skipped.
    const auto dumpChart = [&] {
        const QChart *chart = w.form->findChild<QChartView *>(QStringLiteral("Chart1"))->chart();
        out << "title: " << chart->title() << '\n';
        for (QAbstractSeries *series : chart->series()) {
            if (auto *pie = qobject_cast<QPieSeries *>(series))
                for (const QPieSlice *slice : pie->slices())
                    out << "slice: " << slice->label() << " = " << slice->value() << '\n';
            if (auto *line = qobject_cast<QLineSeries *>(series))
                for (const QPointF &p : line->points())
                    out << series->objectName() << ": " << p.x() << ' ' << p.y() << '\n';
        }
    };
    // The same five menu commands the cases time, each triggered and its events run before its
    // controls are read.
    for (const char *item : {"m_Stat_Lagerwert", "m_Stat_Weinflasch", "m_Stat_Weintyp",
                             "m_Stat_Trinkreife", "m_Stat_Verbrauch"}) {
        out << "== " << item << '\n';
        w.form->findChild<QAction *>(QString::fromLatin1(item))->trigger();
        QApplication::processEvents();
        for (const char *name : {"sgStatistik1", "sgStatistik2"}) {
            const auto *grid = w.form->findChild<QTableWidget *>(QString::fromLatin1(name));
            // Row by row; cells without an item print nothing, while an item with empty text
            // prints its position with no text after it.
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    if (const QTableWidgetItem *cell = grid->item(r, c))
                        out << name << '[' << r << ',' << c << "]: " << cell->text() << '\n';
        }
        for (const char *name : {"MemoMonat", "MemoJahr", "MemoGesamt", "MemoKeller"})
            out << name << ":\n"
                << w.form->findChild<QPlainTextEdit *>(QString::fromLatin1(name))->toPlainText()
                << '\n';
        out << "LStatistik: " << w.form->findChild<QLabel *>(QStringLiteral("LStatistik"))->text()
            << '\n';
        dumpChart();
    }
    out << "== ideal year 2010\n";
    w.form->ShowIdealYearDistribution(QStringLiteral("2010"));
    dumpChart();
    out << "== ideal year none\n";
    // The second call passes "-" in place of a year; its section is headed "ideal year none".
    w.form->ShowIdealYearDistribution(QStringLiteral("-"));
    dumpChart();
}

// Keeps each case's time and prints the goals' table at the end.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Only iteration runs with at least one iteration are kept. The mean in ms is the
        // accumulated seconds times 1000 over the iterations: 0.45 s over 10 iterations gives 45
        // ms.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                m_ms[r.benchmark_name()] = r.real_accumulated_time * 1000.0 / double(r.iterations);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The goal column is fixed text; no time is compared with it.
        std::printf("\n%-34s %10s %10s\n", "page", "time", "goal");
        for (const auto &[name, ms] : m_ms)
            std::printf("%-34s %7.1f ms %10s\n", name.c_str(), ms, "< 100 ms");
    }

private:
    // Keyed by case name, so the table lists the pages sorted by name, not in the order they were
    // registered.
    std::map<std::string, double> m_ms;
};

// Every case runs exactly ten iterations on the same window, so each case starts on whatever page
// the case before it left shown.
BENCHMARK(BM_StockOverview)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BottlesByType)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WinesByType)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_IdealYearPie)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Maturity)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Consumption)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_VintageTable)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // Static, so it lives until the program ends.
    static GoalReporter reporter;
    return dv::bench::RunOffscreenBenchmarks(
        argc, argv, [] { g_window.reset(); },
        [] {
            // An unset or empty variable means no dump.
            if (const QString dump = qEnvironmentVariable("DV_STATISTICS_DUMP"); !dump.isEmpty())
                DumpPages(dump);
        },
        &reporter);
}
