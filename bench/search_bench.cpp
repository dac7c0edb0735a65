// The search dialog's statements on the large test cellar (50,000 wines, 250,000 cellar-book
// rows, 10,000 addresses, 20,000 tags). Goal: a search answers in under 0.3 s, so the user waits
// for no visible time. Each case reports the rows it searched and the hits it found.
#include "bench/cellar_module.h"
#include "bench/generate_cellar.h"
#include "core/Secrets.h"
#include "dialogs/DVSuchen.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

// Texts that find many rows, so that the result's size is part of the cost.
const Case Cases[] = {
    {SearchWines, 1, "ri", true, false},     // both names, folded
    {SearchWines, 1, "Ri", true, true},      // both names, exact case
    {SearchWines, 0, "12", true, false},     // the number as text
    {SearchWines, 2, "fach 1", true, false}, // storage places
    {SearchWines, WineAreaTagCode, "1", true, false},
    {SearchWines, WineAreaCellarBook, "geb", true, false},
    {SearchGrapes, 3, "rot", true, false},     // descriptions
    {SearchAddresses, 4, "burg", true, false}, // towns
};

void BM_Search(benchmark::State &state)
{
    const Case &c = Cases[state.range(0)];
    TSearchRequest request;
    request.Mode = c.mode;
    request.Slot = c.slot;
    request.Text = QString::fromUtf8(c.text);
    request.Tolerant = c.tolerant;
    request.CaseSensitive = c.caseSensitive;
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
    state.SetLabel(QStringLiteral("mode %1 area %2 \"%3\"%4")
                       .arg(c.mode)
                       .arg(c.slot)
                       .arg(request.Text, c.caseSensitive ? QStringLiteral(" case") : QString())
                       .toStdString());
    state.counters["hits"] = double(hits);
    state.counters["rows"] =
        double(c.mode == SearchWines    ? (c.slot == WineAreaCellarBook ? n.bookings
                                           : c.slot == WineAreaTagCode  ? n.tags
                                                                        : n.wines)
               : c.mode == SearchGrapes ? n.grapes
                                        : n.addresses);
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->DenseRange(0, int(std::size(Cases)) - 1);

} // namespace

int main(int argc, char **argv)
{
    return dv::bench::RunOffscreenBenchmarks(argc, argv, {});
}
