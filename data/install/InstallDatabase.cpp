#include "data/install/InstallDatabase.h"

#include "core/DVSystem.h"
#include "data/CreateDatabase.h"
#include "data/ReferenceContent.h"
#include "platform/registry/RegKey.h"

#include <QDir>

namespace dv::data
{

namespace
{

// The reference content (countries, regions, sites, quality levels, vintage charts, grape
// varieties, lexicon, system texts) comes from the program directory itself, so that a copied
// installation makes the same database.
void fillInstallationRows(dv::db::Database &db, const QString &programDir)
{
    loadReferenceContent(db, referenceContentFolder(programDir));
    // The program refuses to start without the system texts of its language.
    ensureSystemRow(db, QStringLiteral("DE"));
}

} // namespace

InstallResult installProgramDirectory(const QString &programDir, const QString &password)
{
    const QString progDir = QDir(programDir).absolutePath();
    InstallResult result;
    result.databaseFolder = QDir(progDir).filePath(QStringLiteral("Data")) + QLatin1Char('/');
    result.databaseCreated =
        createDatabase(result.databaseFolder, password,
                       [&](dv::db::Database &db) { fillInstallationRows(db, progDir); });

    result.installPathWritten = writeInstallationValues(progDir);
    return result;
}

bool writeInstallationValues(const QString &programDir)
{
    using dv::registry::RegKey;
    const QString valueName = QStringLiteral("InstallPath");
    RegKey key = RegKey::open(dv::registry::Root::CurrentUser,
                              ProgramSubkey(QStringLiteral("System")), RegKey::Mode::Create);
    // A value of another type reads as missing and is replaced; a text stays, so that the
    // update assistant still finds a program that was moved away from its installation.
    bool written = false;
    if (!key.readString(valueName)) {
        key.writeString(valueName, QDir::toNativeSeparators(QDir(programDir).absolutePath()));
        written = true;
    }
    writeUpdateValues();
    return written;
}

void writeUpdateValues()
{
    using dv::registry::RegKey;
    // Key names as the assistant's stored values spell them: from the root, with "\".
    const auto keyPath = [](const char *subkey) {
        return QLatin1Char('\\') + ProgramSubkey(QString::fromLatin1(subkey));
    };
    RegKey key = RegKey::open(dv::registry::Root::CurrentUser,
                              ProgramSubkey(QStringLiteral("Update")), RegKey::Mode::Create);
    const std::pair<const char *, QString> values[] = {
        {"CheckPath", keyPath("System")},
        {"CheckKey", QStringLiteral("InstallPath")},
        {"ProxyPath", keyPath("Setup")},
        {"AtomName", QStringLiteral("DV2-X118")},
        {"DefaultPic", QStringLiteral("dvupdate.gif")},
        {"HomeURLV", QStringLiteral("https://update.talvern.de/updates/dvupdate%s.ini")},
        {"VersionPath", keyPath("Version")},
        {"UpdateProg", QStringLiteral("Update")},
        {"PackageName", QStringLiteral(".PCK")},
    };
    for (const auto &[name, value] : values)
        if (!key.readString(QString::fromLatin1(name)))
            key.writeString(QString::fromLatin1(name), value);
}

} // namespace dv::data
