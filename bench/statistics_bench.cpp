// Each statistics page of the main window filled over the large test cellar (50,000 wines,
// 250,000 cellar-book rows), as the user's menu command fills it: the stock overview, the pie
// charts by wine type, the maturity chart, the consumption page, and the vintage table
// filtered to a year and a country. Goal: under 100 ms each.
#include "app/DVMain.h"
#include "bench/cellar_module.h"
#include "data/DVDBUnit.h"
#include "platform/db/Query.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

struct Window : dv::bench::CellarModule {
    std::unique_ptr<TMainForm> form;

    Window()
    {
        form = std::make_unique<TMainForm>();
        form->SetDataModule(damo.get());
        form->resize(1100, 750);
        form->show();
        form->ZitateTimer.stop();
        QApplication::processEvents();
    }
};

std::unique_ptr<Window> g_window;

Window &window()
{
    if (!g_window)
        g_window = std::make_unique<Window>();
    return *g_window;
}

void Report(benchmark::State &state)
{
    state.counters["wines"] = double(window().counts.wines);
    state.counters["bookings"] = double(window().counts.bookings);
}

void RunCommand(benchmark::State &state, const char *item)
{
    Window &w = window();
    QAction *action = w.form->findChild<QAction *>(QString::fromLatin1(item));
    for (auto _ : state) {
        action->trigger();
        QApplication::processEvents();
    }
    Report(state);
}

void BM_StockOverview(benchmark::State &state) { RunCommand(state, "m_Stat_Lagerwert"); }
void BM_BottlesByType(benchmark::State &state) { RunCommand(state, "m_Stat_Weinflasch"); }
void BM_WinesByType(benchmark::State &state) { RunCommand(state, "m_Stat_Weintyp"); }
void BM_Maturity(benchmark::State &state) { RunCommand(state, "m_Stat_Trinkreife"); }
void BM_Consumption(benchmark::State &state) { RunCommand(state, "m_Stat_Verbrauch"); }

void BM_IdealYearPie(benchmark::State &state)
{
    Window &w = window();
    for (auto _ : state) {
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
    auto *countries = w.form->findChild<QComboBox *>(QStringLiteral("cbJahrFilter"));
    for (auto _ : state) {
        w.form->findChild<QAction *>(QStringLiteral("m_KarteiAnsicht"))->trigger();
        if (!w.damo->QJahrTab.isActive())
            w.damo->QJahrTab.open();
        w.form->FilterVintageTable(2000);
        countries->setCurrentIndex(countries->count() > 1 ? 1 : 0);
        countries->setCurrentIndex(0);
        QApplication::processEvents();
    }
    state.counters["vintages"] = double(w.damo->QJahrTab.recordCount());
    Report(state);
}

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
    return dv::bench::RunOffscreenBenchmarks(argc, argv, [] { g_window.reset(); });
}
