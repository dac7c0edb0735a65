// The program's start-up, as `dorvane` runs it (single instance, settings, language, splash
// with its pause, structure-free data module over the large test cellar, main window), up to
// the main window shown. Offscreen; the settings live in a private registry file. The cellar
// has 50,000 wines; the start-up and the main window alone also run over 20,000 and 100,000,
// and a table at the end gives the start-up beside its goal (the splash pause + 250 ms) and
// the main window's time per wine at 100,000 against that at 20,000 (goal: at most 1.3 times).
#include "app/DVMain.h"
#include "app/Startup.h"
#include "bench/generate_cellar.h"

#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "platform/shell/QtServices.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace
{

struct Cellar {
    QTemporaryDir dir;
    QString folder;
    dv::bench::CellarCounts counts;
};

// One cellar per size, each with its own settings; the settings of the cellar asked for last
// are the ones in use.
Cellar &cellar(int wines)
{
    static std::map<int, std::unique_ptr<Cellar>> cellars;
    std::unique_ptr<Cellar> &c = cellars[wines];
    if (!c) {
        c = std::make_unique<Cellar>();
        c->folder = c->dir.path() + QStringLiteral("/Data/");
        c->counts = dv::bench::generateCellar(c->folder, TablePassword(),
                                              dv::bench::cellarSizeForWines(wines));
    }
    qputenv("DORVANE_REGISTRY", (c->dir.path() + QStringLiteral("/registry.reg")).toUtf8());
    TSetupPara setup(c->dir.path() + QLatin1Char('/'));
    setup.LoadFromRegistry();
    setup.PathDBData = c->folder;
    setup.ShowQuotes = false;
    setup.SaveToRegistry();
    return *c;
}

void startToMainWindow(benchmark::State &state)
{
    Cellar &c = cellar(int(state.range(0)));
    for (auto _ : state) {
        TStartupSeams seams;
        seams.createMainWindow = [] { return std::make_unique<TMainForm>(); };
        seams.createDataModule = []() -> std::unique_ptr<QObject> {
            return CreateDataModule(TerminateApplication);
        };
        bool shown = false;
        TStartup *running = nullptr;
        seams.runMessageLoop = [&] {
            // The window was shown just before the loop; let it paint once.
            QApplication::processEvents();
            shown = running->MainWindow() && running->MainWindow()->isVisible();
            return 0;
        };
        TStartup startup(std::move(seams));
        running = &startup;
        startup.Run({}, c.dir.path() + QStringLiteral("/dorvane"));
        if (!shown)
            state.SkipWithError("the main window was not shown");
        state.PauseTiming();
        ResetApplicationTermination();
        state.ResumeTiming();
    }
    state.counters["wines"] = double(c.counts.wines);
    state.counters["bookings"] = double(c.counts.bookings);
}

// The main window alone, created and shown over a data module that is open already.
void mainWindowOnly(benchmark::State &state)
{
    Cellar &c = cellar(int(state.range(0)));
    TSetupPara setup(c.dir.path() + QLatin1Char('/'));
    setup.LoadFromRegistry();
    Setup = &setup;
    std::unique_ptr<TDaMo> module = CreateDataModule([] {}, c.folder);
    for (auto _ : state) {
        TMainForm form;
        form.SetDataModule(module.get());
        form.show();
        QApplication::processEvents();
        state.PauseTiming();
        form.hide();
        state.ResumeTiming();
    }
    module.reset();
    Setup = nullptr;
    state.counters["wines"] = double(c.counts.wines);
}

// Keeps each case's time and prints the goals' table at the end.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            char name[64] = {};
            int wines = 0;
            if (std::sscanf(r.benchmark_name().c_str(), "startup/%63[^/]/%d", name, &wines) == 2)
                m_ms[{name, wines}] = r.real_accumulated_time * 1000.0 / double(r.iterations);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto at = [this](const char *name, int wines) {
            const auto it = m_ms.find({name, wines});
            return it == m_ms.end() ? -1.0 : it->second;
        };
        std::printf("\n");
        for (int wines : {20000, 50000, 100000}) {
            if (const double ms = at("main_window_shown", wines); ms >= 0)
                std::printf("start to main window shown, %6d wines: %7.1f ms (goal: at most "
                            "%d ms, the splash pause + 250 ms)\n",
                            wines, ms, SplashPauseMs + 250);
        }
        for (const char *name : {"main_window_shown", "main_window_only"}) {
            const double small = at(name, 20000), large = at(name, 100000);
            if (small > 0 && large >= 0)
                std::printf("%s: per wine at 100,000 / at 20,000 = %.2fx (goal: at most 1.3x)\n",
                            name, (large / 100000.0) / (small / 20000.0));
        }
    }

private:
    std::map<std::pair<std::string, int>, double> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dv::shell::installQtServices();
    for (int wines : {50000, 20000, 100000}) {
        benchmark::RegisterBenchmark("startup/main_window_shown", startToMainWindow)
            ->Arg(wines)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("startup/main_window_only", mainWindowOnly)
            ->Arg(wines)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
