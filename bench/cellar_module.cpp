/*
 * Provides the benchmarks' shared cellar and their main(). CellarModule generates the cellar,
 * makes its settings the global Setup and creates the data module. Its destructor releases these
 * again in reverse order. RunOffscreenBenchmarks builds the offscreen application that the windows
 * need and runs the chosen benchmarks inside it.
 */
#include "bench/cellar_module.h"

#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "platform/shell/ScriptedServices.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace dv::bench
{

CellarModule::CellarModule()
{
    folder = generateCellarWithOwnRegistry(dir.path(), &counts);
    setup = std::make_unique<TSetupPara>(folder);
    Setup = setup.get();
    Currencies = {{1.0, QStringLiteral("€"), QStringLiteral("Euro")}};
    damo = std::make_unique<TDaMo>();
    // A failed creation is only reported, and the benchmarks still run.
    if (!damo->DaMoCreate(folder))
        std::fprintf(stderr, "the data module could not be created\n");
}

CellarModule::~CellarModule()
{
    // The data module is freed before the settings. Setup is cleared only when it still points at
    // these settings.
    damo.reset();
    if (Setup == setup.get())
        Setup = nullptr;
}

int RunOffscreenBenchmarks(int argc, char **argv, const std::function<void()> &teardown,
                           const std::function<void()> &before,
                           benchmark::BenchmarkReporter *reporter)
{
    // The platform must be set before QApplication is constructed, because Qt chooses it there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dv::shell::ScriptedServices shell; // no message box can wait for a user
    benchmark::Initialize(&argc, argv);
    // Arguments the library does not know end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (before)
        before();
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (teardown)
        teardown();
    return 0;
}

} // namespace dv::bench
