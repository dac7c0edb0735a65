// The workbook writer against python3-xlwt writing the same cells: 50,000 rows of 24 text cells
// into a 97/2000 workbook. Both sides build the cell texts before their clock starts, so that only
// writing the workbook is timed: from creating the workbook object to the file on disk, synced
// (the writer syncs its file before renaming it over the target; the xlwt side calls os.fsync
// before its clock stops, so that both pay for durability). Neither side counts starting up.
// Each run writes a new file: the previous run's file is removed before the clock starts on
// both sides, so that neither pays for freeing a replaced file.
//
// On a shared machine single runs vary a lot (xlwt by up to 3x), so each side runs several
// times, the writer under Google Benchmark and xlwt in one Python process that builds its cells
// once; the ratio is given of the medians and of the minima (the minimum is the run least
// disturbed by other work).
#include "export/XLSWrite.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace dv::xlsw;

namespace
{

constexpr int Rows = 50000;
constexpr int Cols = 24;

// The cells, built the same way by kXlwtScript below: unique numbers, repeated names,
// prices, and text outside Latin-1.
QString cellText(int r, int c)
{
    switch (c % 4) {
    case 0:
        return QString::number(r * Cols + c);
    case 1:
        return QStringLiteral("Weingut Nr. %1").arg(r % 997);
    case 2:
        return QStringLiteral("%1,%2").arg(r % 100).arg(c, 2, 10, QLatin1Char('0'));
    default:
        return QStringLiteral("Spätlese – Jahrgang %1").arg(1990 + r % 30);
    }
}

const char *kXlwtScript = R"PY(
import os, sys, time, xlwt
rows, cols, path, runs = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
def cell(r, c):
    m = c % 4
    if m == 0: return str(r * cols + c)
    if m == 1: return "Weingut Nr. %d" % (r % 997)
    if m == 2: return "%d,%02d" % (r % 100, c)
    return "Spätlese – Jahrgang %d" % (1990 + r % 30)
cells = [[cell(r, c) for c in range(cols)] for r in range(rows)]
for run in range(runs):
    if os.path.exists(path):
        os.remove(path)
    start = time.perf_counter()
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Dorvane")
    for r in range(rows):
        row = ws.row(r)
        texts = cells[r]
        for c in range(cols):
            row.write(c, texts[c])
        if r % 1000 == 999:
            ws.flush_row_data()
    with open(path, "wb") as f:
        wb.save(f)
        f.flush()
        os.fsync(f.fileno())
    print(time.perf_counter() - start, flush=True)
    del wb, ws, row
)PY";

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QList<QStringList> &cells()
{
    static const QList<QStringList> table = [] {
        QList<QStringList> rows;
        rows.reserve(Rows);
        for (int r = 0; r < Rows; ++r) {
            QStringList row;
            row.reserve(Cols);
            for (int c = 0; c < Cols; ++c)
                row.append(cellText(r, c));
            rows.append(row);
        }
        return rows;
    }();
    return table;
}

void writeWorkbook(const QString &path)
{
    const QList<QStringList> &table = cells();
    TXLSWrite w;
    w.SetXLSVersion(TXLSVersion::xls97);
    w.Sheets = {QStringLiteral("Dorvane")};
    w.FileName = path;
    w.OpenFile();
    for (int r = 0; r < Rows; ++r) {
        const QStringList &row = table.at(r);
        for (int c = 0; c < Cols; ++c)
            w.WriteCell(c, r, row.at(c), -1);
    }
    w.CloseFile();
}

void BM_XLSWrite97(benchmark::State &state)
{
    const QString path = workDir().filePath(QStringLiteral("dorvane.xls"));
    cells(); // built before timing
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path); // every run writes a new file, as xlwt's runs do
        state.ResumeTiming();
        writeWorkbook(path);
    }
    state.counters["rows"] = Rows;
    state.counters["cells"] = double(Rows) * Cols;
    state.counters["cells/s"] =
        benchmark::Counter(double(Rows) * Cols, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = double(QFileInfo(path).size());
}
// Each repetition is one workbook, so that every run's time is seen on its own.
constexpr int kWriterRuns = 9;
constexpr int kXlwtRuns = 5;
BENCHMARK(BM_XLSWrite97)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kWriterRuns)
    ->ReportAggregatesOnly(false);

// Keeps the wall time of each of the writer's runs for the comparison.
class Reporter : public benchmark::ConsoleReporter
{
public:
    std::vector<double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds.push_back(run.real_accumulated_time / double(run.iterations));
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimum(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.seconds.empty())
        return 0;

    const QString xlwtPath = workDir().filePath(QStringLiteral("xlwt.xls"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kXlwtScript), QString::number(Rows),
                  QString::number(Cols), xlwtPath, QString::number(kXlwtRuns)});
    python.waitForFinished(-1);
    std::vector<double> xlwt;
    for (const QByteArray &line : python.readAllStandardOutput().trimmed().split('\n')) {
        bool ok = false;
        const double s = line.trimmed().toDouble(&ok);
        if (ok)
            xlwt.push_back(s);
    }
    if (python.exitCode() != 0 || xlwt.size() != size_t(kXlwtRuns)) {
        std::fprintf(stderr, "xlwt run failed: %s\n", python.readAllStandardError().constData());
        return 1;
    }
    const double cells = double(Rows) * Cols;
    const std::vector<double> &ours = reporter.seconds;
    auto list = [](const std::vector<double> &v) {
        QByteArray out;
        for (double s : v)
            out += QByteArray::number(s, 'f', 3) + ' ';
        return out.trimmed();
    };
    std::printf("\n%d rows x %d columns = %.0f text cells, 97/2000 workbook\n", Rows, Cols, cells);
    std::printf("  writer: median %7.3f s  min %7.3f s  %12.0f cells/s  %10lld bytes  (%zu runs)\n",
                median(ours), minimum(ours), cells / median(ours),
                qlonglong(QFileInfo(workDir().filePath(QStringLiteral("dorvane.xls"))).size()),
                ours.size());
    std::printf("  xlwt:   median %7.3f s  min %7.3f s  %12.0f cells/s  %10lld bytes  (%zu runs)\n",
                median(xlwt), minimum(xlwt), cells / median(xlwt),
                qlonglong(QFileInfo(xlwtPath).size()), xlwt.size());
    std::printf("  runs:   writer %s\n          xlwt %s\n", list(ours).constData(),
                list(xlwt).constData());
    std::printf("  ratio:  the writer is %.1fx (medians) / %.1fx (minima) as fast as xlwt "
                "(goal: at least 50x)\n",
                median(xlwt) / median(ours), minimum(xlwt) / minimum(ours));
    return 0;
}
