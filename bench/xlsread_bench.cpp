// Reads a 20 MB BIFF8 workbook (made by bench/xlsread_make_book.py with python3-xlwt, generated
// into the temporary folder when missing) and times python3-xlrd reading the same file in the
// same run; prints both throughputs and their ratio.
#include "exchange/XLSRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace
{

const char *const python = "/usr/bin/python3"; // Debian's, which has xlrd and xlwt

QString bookPath()
{
    // A fixed folder under the temporary directory that is kept between runs, so the workbook is
    // generated only once; any file already at this path is used as it is.
    return QDir::temp().filePath(QStringLiteral("dorvane-xlsread-bench/book20mb.xls"));
}

bool ensureBook()
{
    const QString path = bookPath();
    if (QFileInfo::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).path());
    std::printf("generating %s with python3-xlwt ...\n", qPrintable(path));
    const int rc =
        QProcess::execute(QString::fromLatin1(python),
                          {QStringLiteral(DV_SOURCE_DIR "/bench/xlsread_make_book.py"), path});
    // QProcess::execute returns a negative value when the interpreter cannot start or crashes, so
    // only exit code 0 and the file actually present count as success.
    return rc == 0 && QFileInfo::exists(path);
}

// Seconds xlrd needs to open the workbook and touch every cell, timed inside Python so that
// the interpreter's start is not counted; the best of three runs.
double xlrdSeconds()
{
    const QString script = QStringLiteral(
        "import sys, time, xlrd\n"
        "best = 1e9\n"
        "for _ in range(3):\n"
        "    t = time.perf_counter()\n"
        "    b = xlrd.open_workbook(sys.argv[1])\n"
        "    n = sum(len(s.row_values(r)) for s in b.sheets() for r in range(s.nrows))\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "print(best)\n");
    QProcess p;
    p.start(QString::fromLatin1(python), {QStringLiteral("-c"), script, bookPath()});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

// Starts at the largest double, so the first timed read replaces it; it then holds the fastest
// read of every call to the case in this process.
double bestOwnSeconds = std::numeric_limits<double>::max();

void BM_ReadWorkbook(benchmark::State &state)
{
    const qint64 bytes = QFileInfo(bookPath()).size();
    qint64 cells = 0;
    for (auto _ : state) {
        // A new reader every iteration, so that no state carries over from the previous read.
        TXLSRead r;
        r.FileName = bookPath();
        qint64 sum = 0, n = 0;
        // Every value is folded into sum, which DoNotOptimize keeps alive, so the callbacks' work
        // cannot be dropped; n counts the cells.
        r.OnNumberCell = [&](TXLSRead *, int, int, int, double v, bool) {
            sum += qint64(v);
            ++n;
        };
        // Date and time cells go to the number callback and are counted the same way.
        r.OnDateTimeCell = r.OnNumberCell;
        r.OnStringCell = [&](TXLSRead *, int, int, int, const QString &v, bool) {
            sum += v.size();
            ++n;
        };
        // Accepting every sheet, so the whole workbook is read.
        r.OnSheet = [](TXLSRead *, const QString &, int, bool &readIt) { readIt = true; };
        r.OnProgress = [&](TXLSRead *, int v) { sum += v; };
        // A separate clock around Read alone, leaving out setting up the reader; it feeds the
        // comparison with xlrd printed after the run.
        const auto t0 = std::chrono::steady_clock::now();
        r.Read();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bestOwnSeconds = std::min(bestOwnSeconds, s);
        benchmark::DoNotOptimize(sum);
        // Holds the count from the last iteration only.
        cells = n;
        if (!r.Complete())
            state.SkipWithError("the workbook was not read completely");
    }
    // The file size times the iterations lets the output report MB/s.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["cells"] = double(cells);
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    if (!ensureBook()) {
        std::fprintf(stderr, "cannot generate the benchmark workbook\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double mb = double(QFileInfo(bookPath()).size()) / 1e6;
    const double xlrd = xlrdSeconds();
    std::printf("\nworkbook: %.1f MB\n", mb);
    std::printf("TXLSRead:     %8.1f ms  %8.1f MB/s\n", bestOwnSeconds * 1e3, mb / bestOwnSeconds);
    if (xlrd > 0) {
        std::printf("python3-xlrd: %8.1f ms  %8.1f MB/s\n", xlrd * 1e3, mb / xlrd);
        // Time over time: xlrd at 3.0 s against 0.05 s here prints 60.0x.
        std::printf("ratio (xlrd time / TXLSRead time): %.1fx (goal: at least 40x)\n",
                    xlrd / bestOwnSeconds);
    } else {
        std::printf("python3-xlrd could not be run\n");
    }
    return 0;
}
