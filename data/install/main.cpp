// Lays out the installation's share of a program directory: the database under "Data/" (only
// when none exists) and the registry value "InstallPath". The build runs it on its program
// directory; it never overwrites a user's database.
//
//     dv_install <program directory>

#include "core/Secrets.h"
#include "data/install/InstallDatabase.h"
#include "platform/db/Error.h"
#include "platform/registry/RegTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: dv_install <program directory>\n");
        return 2;
    }
    const QString progDir = args.at(1);
    if (!QFileInfo(progDir).isDir()) {
        std::fprintf(stderr, "dv_install: %s is not a folder\n", qPrintable(progDir));
        return 2;
    }
    try {
        const dv::data::InstallResult r =
            dv::data::installProgramDirectory(progDir, TablePassword());
        const QString db = QDir::toNativeSeparators(r.databaseFolder + QLatin1String("Dorvane.db"));
        std::printf("%s %s\n", qPrintable(db),
                    r.databaseCreated ? "created" : "exists, left alone");
        if (r.installPathWritten)
            std::printf("InstallPath set to %s\n", qPrintable(QDir(progDir).absolutePath()));
        return 0;
    } catch (const dv::db::EngineError &e) {
        std::fprintf(stderr, "dv_install: %s\n", qPrintable(e.message()));
    } catch (const dv::registry::RegistryError &e) {
        std::fprintf(stderr, "dv_install: %s\n", qPrintable(e.message()));
    }
    return 1;
}
