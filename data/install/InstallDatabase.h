// What the installation lays out in a program directory: the installation's database under
// "Data/" and the registry value that names the program directory.
#pragma once

#include <QString>

namespace dv::data {

struct InstallResult
{
    QString databaseFolder;        // "<program directory>/Data/"
    bool databaseCreated = false;  // false: a database was there already and was left alone
    bool installPathWritten = false;
};

// Creates "Data/Dorvane.db" in the program directory, with every table and the rows the
// program needs to start, when it does not exist yet; an existing database is never touched.
// Writes the program directory as "InstallPath" under HKEY_CURRENT_USER
// "\Software\Talvern\Dorvane\2000\System" when no such text value exists yet. `password` is
// the table password the new database is protected with. Throws dv::db::EngineError when the
// database cannot be made and dv::registry::RegistryError when the registry cannot be written.
InstallResult installProgramDirectory(const QString &programDir, const QString &password);

} // namespace dv::data
