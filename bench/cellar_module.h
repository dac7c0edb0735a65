// The data module over the standard large cellar, as the main window keeps it (every table
// open), with settings of their own; and the main() of benchmark programs whose work shows
// windows offscreen and may ask questions, which a scripted prompter answers.
#pragma once

#include "bench/generate_cellar.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace benchmark
{
class BenchmarkReporter;
}

class TDaMo;
class TSetupPara;

namespace dv::bench
{

struct CellarModule {
    // Generates the cellar, makes its settings the program's (Setup; defaults, the euro as the
    // only currency) and creates the data module over it.
    CellarModule();
    ~CellarModule();
    CellarModule(const CellarModule &) = delete;
    CellarModule &operator=(const CellarModule &) = delete;

    QTemporaryDir dir;
    QString folder;
    CellarCounts counts;
    std::unique_ptr<TSetupPara> setup;
    std::unique_ptr<TDaMo> damo;
};

// Runs the benchmarks named on the command line with an offscreen application and scripted
// shell services; `before` runs first, `teardown` afterwards, while the application object
// still exists. A reporter given replaces the console's.
int RunOffscreenBenchmarks(int argc, char **argv, const std::function<void()> &teardown,
                           const std::function<void()> &before = {},
                           benchmark::BenchmarkReporter *reporter = nullptr);

} // namespace dv::bench
