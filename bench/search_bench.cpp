// The search dialog's statements on the large test cellar (50,000 wines, 250,000 cellar-book
// rows, 10,000 addresses, 20,000 tags): every area of every mode, folded and with its case,
// each with a text that finds many rows, so that the result's size is part of the cost. Goal:
// a search answers in under 100 ms at idle; a table after the run gives each case's time beside
// it. Each case reports the rows it searched and the hits it found.
//
// With DV_SEARCH_DUMP=<file> the program first writes every case's hits (id and hit text) into
// the file, so that two builds can be compared.
#include "bench/cellar_module.h"
#include "bench/generate_cellar.h"
#include "core/Secrets.h"
#include "dialogs/DVSuchen.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace
{

struct Cellar {
    QTemporaryDir dir;
    dv::bench::CellarCounts counts;
    dv::db::Database db;

    Cellar()
    {
        db.setFolder(dv::bench::generateCellarWithOwnRegistry(dir.path(), &counts));
        db.setPassword(TablePassword());
        db.open();
    }
};

Cellar &cellar()
{
    static Cellar c;
    return c;
}

struct Case {
    int mode, slot;
    const char *text;
    bool tolerant, caseSensitive;
};

const Case Cases[] = {
    {SearchWines, 0, "12", true, false}, // the number as text
    {SearchWines, 1, "ri", true, false}, // both names, folded
    {SearchWines, 1, "Ri", true, true},  // both names, exact case
    {SearchWines, 1, "CHÂTEAU*", false, false},
    {SearchWines, 2, "fach 1", true, false}, // storage places
    {SearchWines, 3, "lagern", true, false},
    {SearchWines, 4, "B-1", true, false},
    {SearchWines, 5, "http", true, false},
    {SearchWines, WineAreaTagCode, "1", true, false},
    {SearchWines, WineAreaCellarBook, "geb", true, false},
    {SearchWines, WineAreaCellarBook, "Geb", true, true},
    {SearchGrapes, 0, "a", true, false}, // synonyms
    {SearchGrapes, 1, "r", true, false},
    {SearchGrapes, 2, "e", true, false},
    {SearchGrapes, 3, "rot", true, false},  // descriptions
    {SearchAddresses, 0, "e", true, false}, // contact persons
    {SearchAddresses, 1, "wein", true, false},
    {SearchAddresses, 2, "a", true, false},
    {SearchAddresses, 3, "1", true, false},
    {SearchAddresses, 4, "burg", true, false}, // towns
};

TSearchRequest RequestOf(const Case &c)
{
    TSearchRequest request;
    request.Mode = c.mode;
    request.Slot = c.slot;
    request.Text = QString::fromUtf8(c.text);
    request.Tolerant = c.tolerant;
    request.CaseSensitive = c.caseSensitive;
    return request;
}

QString LabelOf(const Case &c)
{
    return QStringLiteral("mode %1 area %2 \"%3\"%4")
        .arg(c.mode)
        .arg(c.slot)
        .arg(QString::fromUtf8(c.text), c.caseSensitive ? QStringLiteral(" case") : QString());
}

// Every case's hits, in text.
void DumpHits(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    dv::db::Query query(&cellar().db);
    for (const Case &c : Cases) {
        out << "== " << LabelOf(c) << '\n';
        if (!PrepareSearch(query, RequestOf(c)))
            continue;
        query.open();
        for (query.first(); !query.eof(); query.next())
            out << query.field(QStringLiteral("ID"))->asString() << '\t'
                << query.field(QStringLiteral("Hit"))->asString() << '\n';
        query.close();
    }
}

void BM_Search(benchmark::State &state)
{
    const Case &c = Cases[state.range(0)];
    const TSearchRequest request = RequestOf(c);
    dv::db::Query query(&cellar().db);
    qint64 hits = 0;
    for (auto _ : state) {
        if (!PrepareSearch(query, request)) {
            state.SkipWithError("no statement");
            break;
        }
        query.open();
        hits = query.recordCount();
        query.close();
    }
    const auto &n = cellar().counts;
    state.SetLabel(LabelOf(c).toStdString());
    state.counters["hits"] = double(hits);
    state.counters["rows"] =
        double(c.mode == SearchWines    ? (c.slot == WineAreaCellarBook ? n.bookings
                                           : c.slot == WineAreaTagCode  ? n.tags
                                                                        : n.wines)
               : c.mode == SearchGrapes ? n.grapes
                                        : n.addresses);
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->DenseRange(0, int(std::size(Cases)) - 1);

// Keeps each case's time and prints the goals' table at the end.
class GoalReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            int index = -1;
            if (r.run_type == Run::RT_Iteration && r.iterations > 0 &&
                std::sscanf(r.benchmark_name().c_str(), "BM_Search/%d", &index) == 1 &&
                index >= 0 && index < int(std::size(Cases)))
                m_ms[index] = r.real_accumulated_time * 1000.0 / double(r.iterations);
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %10s %10s\n", "search", "time", "goal");
        for (const auto &[index, ms] : m_ms)
            std::printf("%-40s %7.1f ms %10s\n", qPrintable(LabelOf(Cases[index])), ms, "< 100 ms");
    }

private:
    std::map<int, double> m_ms;
};

} // namespace

int main(int argc, char **argv)
{
    static GoalReporter reporter;
    return dv::bench::RunOffscreenBenchmarks(
        argc, argv, {},
        [] {
            if (const QString dump = qEnvironmentVariable("DV_SEARCH_DUMP"); !dump.isEmpty())
                DumpHits(dump);
        },
        &reporter);
}
