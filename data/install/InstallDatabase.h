// What the installation lays out in a program directory: the installation's database under
// "Data/", the registry value that names the program directory and the update assistant's
// values.
#pragma once

#include <QString>

namespace dv::data
{

struct InstallResult {
    QString databaseFolder;       // "<program directory>/Data/"
    bool databaseCreated = false; // false: a database was there already and was left alone
    bool installPathWritten = false;
};

// Creates "Data/Dorvane.db" in the program directory, with every table and the rows the
// program needs to start (the reference content of its folder "Referenzdaten"), when it does
// not exist yet (an empty file of that name counts as none); an existing database is never
// touched.
// Writes the program directory as "InstallPath" under HKEY_CURRENT_USER
// "\Software\Talvern\Dorvane\2000\System" when no such text value exists yet. `password` is
// the table password the new database is protected with. Throws dv::db::EngineError when the
// database cannot be made and dv::registry::RegistryError when the registry cannot be written.
// Also writes the update assistant's values (writeUpdateValues).
InstallResult installProgramDirectory(const QString &programDir, const QString &password);

// The installation's registry values for the program directory `programDir`, each only when
// it is missing: "InstallPath" (as installProgramDirectory writes it) and the update
// assistant's values (writeUpdateValues). The main program writes them at every start, so that
// a user whose settings began empty finds the update assistant ready as after an installation.
// True when InstallPath was written. Throws dv::registry::RegistryError when the registry
// cannot be written.
bool writeInstallationValues(const QString &programDir);

// The values under "Update" that the update assistant reads, so that its first run finds
// them all: the key that must exist ("CheckPath", the System key) and the value its message
// names ("CheckKey"), the key of the proxy settings ("ProxyPath": the Setup key, where the
// settings keep them), the name of the main program's atom, the welcome picture shipped in the
// program directory ("DefaultPic"), the address of the update list, the key of the recorded
// versions, the setup program's name and the package mark. Each is written only when missing,
// so a user's own values stay. Throws dv::registry::RegistryError when the registry cannot be
// written.
void writeUpdateValues();

} // namespace dv::data
