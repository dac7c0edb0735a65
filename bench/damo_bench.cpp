// The data module on the large test cellar (50,000 wines, 250,000 cellar-book rows). Goals:
// the module is ready (every table open) in under 0.5 s; each statistics statement runs in
// under 100 ms, those that read the whole cellar book (kinds 0, 7, 8 and 11) in under 25 ms.
// Each case reports the rows it worked on; a table after the run gives each time beside its
// goal.
#include "bench/cellar_module.h"
#include "bench/generate_cellar.h"
#include "core/Secrets.h"
#include "data/DVDBUnit.h"
#include "data/WineStock.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct Cellar {
    QTemporaryDir dir;
    QString folder;
    dv::bench::CellarCounts counts;

    Cellar() { folder = dv::bench::generateCellarWithOwnRegistry(dir.path(), &counts); }
};

Cellar &cellar()
{
    static Cellar c;
    return c;
}

// One module for the cases that only read. Freed before the program ends: its rows must go
// back to the engine's row blocks while those still exist.
std::unique_ptr<TDaMo> g_module;

TDaMo &module()
{
    if (!g_module) {
        g_module = std::make_unique<TDaMo>();
        if (!g_module->DaMoCreate(cellar().folder))
            std::fprintf(stderr, "the data module could not be created\n");
    }
    return *g_module;
}

void BM_CreateDataModule(benchmark::State &state)
{
    const QString folder = cellar().folder;
    qint64 rows = 0;
    for (auto _ : state) {
        auto dm = std::make_unique<TDaMo>();
        if (!dm->DaMoCreate(folder)) {
            state.SkipWithError("creation failed");
            break;
        }
        state.PauseTiming(); // closing is not part of the start
        rows = dm->TWein.recordCount() + dm->TAdressen.recordCount() + dm->TKeller.recordCount();
        dm.reset();
        state.ResumeTiming();
    }
    state.counters["wines"] = double(cellar().counts.wines);
    state.counters["rows_in_views"] = double(rows);
}
BENCHMARK(BM_CreateDataModule)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StockOfBook(benchmark::State &state)
{
    TDaMo &dm = module();
    QRandomGenerator rng(3);
    const int wines = int(cellar().counts.wines);
    qint64 bottles = 0;
    for (auto _ : state)
        bottles += TWineStock::OfBook(dm.DbDV, 1 + qint64(rng.bounded(wines))).Bottles;
    benchmark::DoNotOptimize(bottles);
    state.counters["bookings"] = double(cellar().counts.bookings);
}
BENCHMARK(BM_StockOfBook)->Unit(benchmark::kMicrosecond);

void BM_StatQuery(benchmark::State &state)
{
    TDaMo &dm = module();
    const int kind = int(state.range(0));
    const int value = kind == 6 ? 1 : kind == 25 ? 2026 : 0;
    qint64 rows = 0;
    for (auto _ : state) {
        dv::db::Query &q = StatQuery(kind, dm.Query1, 0, value);
        rows = q.recordCount();
        q.close();
    }
    state.counters["result_rows"] = double(rows);
    state.counters["wines"] = double(cellar().counts.wines);
    state.counters["bookings"] = double(cellar().counts.bookings);
}
BENCHMARK(BM_StatQuery)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("kind")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Arg(5)
    ->Arg(6)
    ->Arg(7)
    ->Arg(8)
    ->Arg(9)
    ->Arg(10)
    ->Arg(11)
    ->Arg(12)
    ->Arg(15)
    ->Arg(25);

// Keeps each case's time and prints the goals' table at the end.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                m_ms.push_back(
                    {r.benchmark_name(), r.real_accumulated_time * 1000.0 / double(r.iterations)});
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %12s %10s\n", "case", "time", "goal");
        for (const auto &[name, ms] : m_ms) {
            int kind = -1;
            const char *goal = "";
            if (name.rfind("BM_CreateDataModule", 0) == 0)
                goal = "< 500 ms";
            else if (std::sscanf(name.c_str(), "BM_StatQuery/kind:%d", &kind) == 1)
                goal = kind == 0 || kind == 7 || kind == 8 || kind == 11 ? "< 25 ms" : "< 100 ms";
            std::printf("%-34s %9.3f ms %10s\n", name.c_str(), ms, goal);
        }
    }

private:
    std::vector<std::pair<std::string, double>> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    static GoalReporter reporter;
    return dv::bench::RunOffscreenBenchmarks(
        argc, argv, [] { g_module.reset(); }, {}, &reporter);
}
