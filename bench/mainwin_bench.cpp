// The program's start-up, as `dorvane` runs it (single instance, settings, language, splash
// with its pause, structure-free data module over the large test cellar, main window), up to
// the main window shown. Offscreen; the settings live in a private registry file.
#include "app/DVMain.h"
#include "app/Startup.h"
#include "bench/generate_cellar.h"

#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "platform/shell/Services.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Cellar {
    QTemporaryDir dir;
    QString folder;
    dv::bench::CellarCounts counts;
};

Cellar &cellar()
{
    static Cellar c = [] {
        Cellar made;
        made.folder = made.dir.path() + QStringLiteral("/Data/");
        made.counts = dv::bench::generateCellar(made.folder, TablePassword());
        qputenv("DORVANE_REGISTRY", (made.dir.path() + QStringLiteral("/registry.reg")).toUtf8());
        TSetupPara setup(made.dir.path() + QLatin1Char('/'));
        setup.LoadFromRegistry();
        setup.PathDBData = made.folder;
        setup.ShowQuotes = false;
        setup.SaveToRegistry();
        return made;
    }();
    return c;
}

void startToMainWindow(benchmark::State &state)
{
    Cellar &c = cellar();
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
    Cellar &c = cellar();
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

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dv::shell::installQtServices();
    benchmark::RegisterBenchmark("startup/main_window_shown", startToMainWindow)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("startup/main_window_only", mainWindowOnly)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
