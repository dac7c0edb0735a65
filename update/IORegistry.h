// The registry-script importer: applies a downloaded registry script in the REGEDIT4 text
// form to the user's registry, through the registry layer's reader (platform/registry/
// RegScript.h): key lines and their deletion ("[-KEY]"), string, double-word and binary values
// (also over several lines), value deletion ("name"=-), escaped "\\" and "\"" in strings.
// Comments, blank lines, other text and values before the first key are skipped.
//
// A script comes from the network, so it may only touch the program's own keys: every key
// and value it names must lie at or below HKEY_CURRENT_USER\Software\Talvern\Dorvane\2000.
// A script that names anything else, or holds a key or value line that cannot be read, is
// refused as a whole; an accepted script is applied in one change of the registry file, so
// that nothing of it is applied when the write fails.
#pragma once

#include "platform/registry/RegScript.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dv::update
{

enum TExpImpSource { eiFile, eiProperty };

class TIORegistry
{
public:
    enum class Result {
        Imported,
        Missing,     // the file does not exist
        Unreadable,  // a key or value line could not be read (ProblemLine)
        Outside,     // a line names a key outside the program's keys (ProblemLine, ProblemKey)
        WriteFailed, // the registry could not be written
    };

    // Where the lines come from: the file, or the lines of RegistryData.
    TExpImpSource ImportSource = eiFile;
    QStringList RegistryData;

    // Applies the script. True when the lines were applied; false otherwise, and when the
    // file is missing a plain message says so. The second argument has no effect.
    bool ImportRegistryFile(const QString &fileName, bool flag = false);

    // Checks script bytes as the import does, without writing: Imported when they would be
    // applied. Fills the Problem fields.
    Result CheckScript(const QByteArray &bytes);

    Result LastResult = Result::Imported;
    int ProblemLine = 0; // 1-based
    QString ProblemKey;  // root and path, as the script spelt them after parsing

private:
    Result check(const dv::registry::RegScript &script);
};

} // namespace dv::update
