// The workbook writer against python3-xlwt writing the same cells in the same run: 50,000 rows
// of 24 text cells into a 97/2000 workbook. Both sides build the cell texts before the clock
// starts, so that only writing the workbook is timed. Google Benchmark times the writer;
// afterwards the system's Python writes the same cells with xlwt (timed inside Python, so that
// starting the interpreter does not count) and the ratio and the throughput are printed.
#include "export/XLSWrite.h"

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace dv::xlsw;

namespace {

constexpr int Rows = 50000;
constexpr int Cols = 24;

// The cells, built the same way by kXlwtScript below: unique numbers, repeated names,
// prices, and text outside Latin-1.
QString cellText(int r, int c)
{
    switch (c % 4) {
    case 0: return QString::number(r * Cols + c);
    case 1: return QStringLiteral("Weingut Nr. %1").arg(r % 997);
    case 2: return QStringLiteral("%1,%2").arg(r % 100).arg(c, 2, 10, QLatin1Char('0'));
    default: return QStringLiteral("Spätlese – Jahrgang %1").arg(1990 + r % 30);
    }
}

const char *kXlwtScript = R"PY(
import sys, time, xlwt
rows, cols, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def cell(r, c):
    m = c % 4
    if m == 0: return str(r * cols + c)
    if m == 1: return "Weingut Nr. %d" % (r % 997)
    if m == 2: return "%d,%02d" % (r % 100, c)
    return "Spätlese – Jahrgang %d" % (1990 + r % 30)
cells = [[cell(r, c) for c in range(cols)] for r in range(rows)]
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
wb.save(path)
print(time.perf_counter() - start)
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
    cells();  // built before timing
    for (auto _ : state)
        writeWorkbook(path);
    state.counters["rows"] = Rows;
    state.counters["cells"] = double(Rows) * Cols;
    state.counters["cells/s"] =
        benchmark::Counter(double(Rows) * Cols, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_XLSWrite97)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps the writer's mean wall time per iteration for the comparison.
class Reporter : public benchmark::ConsoleReporter
{
public:
    double seconds = 0;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.seconds <= 0)
        return 0;

    const QString xlwtPath = workDir().filePath(QStringLiteral("xlwt.xls"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kXlwtScript), QString::number(Rows),
                  QString::number(Cols), xlwtPath});
    python.waitForFinished(-1);
    bool ok = false;
    const double xlwtSeconds = python.readAllStandardOutput().trimmed().toDouble(&ok);
    if (python.exitCode() != 0 || !ok) {
        std::fprintf(stderr, "xlwt run failed: %s\n", python.readAllStandardError().constData());
        return 1;
    }
    const double cells = double(Rows) * Cols;
    std::printf("\n%d rows x %d columns = %.0f text cells, 97/2000 workbook\n", Rows, Cols, cells);
    std::printf("  writer: %8.3f s  %12.0f cells/s  %10lld bytes\n", reporter.seconds,
                cells / reporter.seconds,
                qlonglong(QFileInfo(workDir().filePath(QStringLiteral("dorvane.xls"))).size()));
    std::printf("  xlwt:   %8.3f s  %12.0f cells/s  %10lld bytes\n", xlwtSeconds,
                cells / xlwtSeconds, qlonglong(QFileInfo(xlwtPath).size()));
    std::printf("  ratio:  the writer is %.1fx as fast as xlwt (goal: at least 50x)\n",
                xlwtSeconds / reporter.seconds);
    return 0;
}
