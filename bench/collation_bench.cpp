// The international collation on 50,000 wine names such as a large cellar holds: German,
// French and Italian words with umlauts, accents and ß, in mixed case, with vintages and
// punctuation. A fifth of the names are plain ASCII.
#include "platform/db/Collation.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace dv::db;

namespace
{

// Each benchmark reports its items processed as the iteration count times this number.
constexpr int NameCount = 50000;

const QStringList &names()
{
    // Built on the first call and reused afterwards by all three benchmarks.
    static const QStringList list = [] {
        const char *first[] = {
            "Château",       "Domaine", "Weingut",      "Schloß", "Clos",   "Mas",
            "Cave",          "Tenuta",  "Bürgerspital", "Öko",    "Cuvée",  "Grüner",
            "Weißburgunder", "Rosé",    "Crémant",      "Côte",   "Müller", "Hôtel",
            "Fürst",         "Straßen", "Saint",        "Égly",   "Ærø"};
        const char *second[] = {"Margaux",        "Würzgarten",
                                "Sonnenuhr",      "Brûlée",
                                "Réserve",        "Spätlese",
                                "Auslese",        "Himmelreich",
                                "Goldtröpfchen",  "Forêt",
                                "Lagrein",        "Kabinett",
                                "Veltliner",      "Trockenbeerenauslese",
                                "Sélection",      "d'Or",
                                "Großes Gewächs", "Chardonnay",
                                "Riesling",       "Pinot",
                                "Barolo",         "Nebbiolo",
                                "Élevé"};
        // A fixed seed makes every run build the same list, so times can be compared between runs.
        QRandomGenerator rnd(42);
        QStringList out;
        out.reserve(NameCount);
        for (int i = 0; i < NameCount; ++i) {
            // Each name is a first word, a blank and a second word. With 23 words in each list,
            // that gives 529 pairs.
            QString n = QString::fromUtf8(first[rnd.bounded(int(std::size(first)))]) +
                        QLatin1Char(' ') +
                        QString::fromUtf8(second[rnd.bounded(int(std::size(second)))]);
            // About one name in three gets a vintage from 1950 to 2024, since bounded(75) yields 0
            // to 74.
            if (rnd.bounded(3) == 0)
                n += QStringLiteral(" %1").arg(1950 + rnd.bounded(75));
            // About one name in four is upper-cased, including any vintage added before.
            if (rnd.bounded(4) == 0)
                n = n.toUpper();
            // About one name in five is replaced outright, for example by "Wine 4711-3 Estate".
            // This step comes last, so it overrides the vintage and case choices.
            if (rnd.bounded(5) == 0)
                n = QStringLiteral("Wine %1-%2 Estate")
                        .arg(rnd.bounded(100000))
                        .arg(rnd.bounded(10));
            out << n;
        }
        return out;
    }();
    return list;
}

void sortQString(benchmark::State &state)
{
    for (auto _ : state) {
        // The copy is made inside the timed loop, so each iteration sorts unsorted input, and the
        // copy's cost is counted too.
        QStringList work = names();
        std::sort(work.begin(), work.end(),
                  [](const QString &a, const QString &b) { return intlCompare(a, b) < 0; });
        // Keeps the sorted result from being optimised away.
        benchmark::DoNotOptimize(work.constData());
    }
    state.SetItemsProcessed(state.iterations() * NameCount);
}
BENCHMARK(sortQString)->Name("collation/sort-qstring")->Unit(benchmark::kMillisecond);

void sortUtf8(benchmark::State &state)
{
    // The UTF-8 copies are made once, before timing starts, from the same names as the QString
    // case.
    QList<QByteArray> utf8;
    for (const QString &n : names())
        utf8 << n.toUtf8();
    for (auto _ : state) {
        QList<QByteArray> work = utf8;
        std::sort(work.begin(), work.end(), [](const QByteArray &a, const QByteArray &b) {
            // Compares raw bytes with explicit lengths, so the arrays need no terminating zero.
            return intlCompare(a.constData(), int(a.size()), b.constData(), int(b.size())) < 0;
        });
        benchmark::DoNotOptimize(work.constData());
    }
    state.SetItemsProcessed(state.iterations() * NameCount);
}
BENCHMARK(sortUtf8)->Name("collation/sort-utf8")->Unit(benchmark::kMillisecond);

void foldAll(benchmark::State &state)
{
    for (auto _ : state) {
        // Summing the folded lengths gives the loop a result for DoNotOptimize to hold.
        qsizetype total = 0;
        for (const QString &n : names())
            total += intlFold(n).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * NameCount);
}
BENCHMARK(foldAll)->Name("collation/fold")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Written to stderr, which keeps the benchmark report on standard output apart.
    std::fprintf(stderr, "%d names\n", NameCount);
    // No QApplication is created here, unlike the other benchmark programs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
