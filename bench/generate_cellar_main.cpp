// Builds a large test cellar in a folder:
//
//     generate_cellar <folder> [wines]
//
// With a number of wines the other tables keep the standard cellar's proportions
// (50,000 wines, 250,000 cellar-book rows, 10,000 addresses, 20,000 bottle tags).
// The database takes the table password of the current settings, as the program does.

#include "bench/generate_cellar.h"
#include "core/Secrets.h"
#include "platform/db/Error.h"

#include <QCoreApplication>

#include <cstdio>

namespace
{
const char kUsage[] = "usage: generate_cellar <folder> [wines]\n"
                      "Builds a test cellar of the given number of wines (default 50000) in\n"
                      "<folder>, which must not hold a database yet.\n";
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An option is never taken for the folder: "-x" would become a cellar named "-x".
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args.at(i).startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "generate_cellar: unknown option %s\n%s", qPrintable(args.at(i)),
                         kUsage);
            return 2;
        }
    if (args.size() < 2 || args.size() > 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    dv::bench::CellarSize size;
    if (args.size() == 3) {
        bool ok = false;
        const int wines = args.at(2).toInt(&ok);
        if (!ok || wines < 1) {
            std::fprintf(stderr,
                         "generate_cellar: the number of wines must be a positive number\n");
            return 2;
        }
        size = dv::bench::cellarSizeForWines(wines);
    }
    try {
        const dv::bench::CellarCounts counts =
            dv::bench::generateCellar(args.at(1), TablePassword(), size);
        std::printf("%s\n", qPrintable(dv::bench::describeCellar(counts)));
        return 0;
    } catch (const dv::db::EngineError &e) {
        std::fprintf(stderr, "generate_cellar: %s\n", qPrintable(e.message()));
        return 1;
    }
}
