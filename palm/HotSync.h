// The handheld's side of the export: the install folder of its desktop synchronisation
// software and the flag that has a new database installed at the next synchronisation (both
// from the registry, under the keys the software keeps), and the run of the folio compiler.
//
// The synchronisation software does not run on this system: its keys are read from and
// written to our own registry file, so the export writes the handheld database into the folder
// they name and flags it there; nothing is installed onto a device from here.
#pragma once

#include <QString>
#include <QStringList>

namespace dv::palm
{

inline constexpr char HotSyncCoreKey[] = "Software\\U.S. Robotics\\Pilot Desktop\\Core";
inline constexpr char HotSyncPreferencesKey[] =
    "Software\\U.S. Robotics\\Pilot Desktop\\Preferences";
inline constexpr char QuickInstallKey[] = "Software\\U.S. Robotics\\Palm Quick Install";
inline constexpr char HotSyncManagerKey[] =
    "Software\\U.S. Robotics\\Pilot Desktop\\HotSync Manager";
inline constexpr char QuickInstallFilesKey[] =
    "Software\\U.S. Robotics\\Palm Quick Install\\Internal\\FilesToInstall";

// The user's folder name of the synchronisation software: with quick install the first six
// characters of a name without a blank; otherwise the whole such name. A name with a blank
// gives the (at most six) characters after its first blank followed by its first character,
// in either case.
QString HandheldUserFolder(const QString &userName, bool quickInstall);

// The install folder (ending in "/"), or empty when the software's folder or its user is not
// registered, or the user's name would lead out of the software's folder. Sets quickInstall
// to whether the quick-install key exists.
QString FindHotSyncInstallDir(bool &quickInstall);

// After an export without error, flags the database for the next synchronisation: the
// FilesToInstall value "27819" with quick install, else the HotSync Manager value
// "Install27819" (keys created when missing). Nothing when error is set.
void MarkForInstall(bool error, bool quickInstall);

// The absolute path without "." and ".." parts (this system has no short form of names); a
// trailing "/" is kept.
QString ShortPath(const QString &path);

// Writes the compiler the library carries, the program `source` (the program directory's
// mktlinfo), to `fileName`, executable by its owner only. False when it could not.
bool ExtractCompiler(const QString &source, const QString &fileName);

struct TRunResult {
    enum Outcome { Finished, NotStarted, TimedOut, Crashed };
    Outcome outcome = NotStarted;
    int exitCode = -1;
    QString output; // what the program wrote (stdout and stderr), at most a few kilobytes
    bool succeeded() const { return outcome == Finished && exitCode == 0; }
};

// Runs the program with its arguments as a list (no shell, so blanks in paths are safe) in
// workingFolder, with no input, and waits for its end while the window keeps painting. After
// timeoutMs it is killed and the result is TimedOut.
TRunResult RunAndWait(const QString &program, const QStringList &arguments,
                      const QString &workingFolder, int timeoutMs);

} // namespace dv::palm
