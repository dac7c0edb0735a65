// The registry-script importer: applies a downloaded registry script in the REGEDIT4 text
// form to the user's registry, through the registry layer's reader (platform/registry/
// RegScript.h): key lines and their deletion ("[-KEY]"), string, double-word and binary values
// (also over several lines), value deletion ("name"=-), escaped "\\" and "\"" in strings.
// Comments, blank lines, other text, values before the first key and default-value lines
// ("@=...") are skipped.
//
// A script comes from the network, so it may only touch the program's own keys: every key
// and value it names must lie at or below HKEY_CURRENT_USER\Software\Talvern\Dorvane\2000.
// Within them it may not change what decides where the update assistant writes and what it
// fetches (the protected entries below): the installation's System key, the assistant's own
// Update key, the Version key of the recorded versions, the folder settings ("Path...") and
// the proxy values. Nor may it delete the
// program's own key or a key that holds a protected entry. A script that does any of this,
// that names anything outside, that holds a key or value line that cannot be read, or that is
// larger than MaxScriptBytes, is refused as a whole; an accepted script is applied in one
// change of the registry file, so that nothing of it is applied when the write fails.
#pragma once

#include "platform/registry/RegScript.h"

#include <QByteArray>
#include <QList>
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
        Protected,   // a line changes a protected entry (ProblemLine, ProblemKey, ProblemValue)
        TooLarge,    // the script is larger than MaxScriptBytes
        WriteFailed, // the registry could not be written
    };

    // Far more than any script of settings needs; the whole script is held in memory.
    static constexpr qint64 MaxScriptBytes = 1024 * 1024;

    // An entry no script may change: a value of `key` (below HKEY_CURRENT_USER, "\" as
    // separator) whose name is `value`, or begins with it when it ends in "*"; with an empty
    // `value` the whole key with everything below it.
    struct TProtectedEntry {
        QString key;
        QString value;
    };

    TIORegistry();

    // Where the lines come from: the file, or the lines of RegistryData.
    TExpImpSource ImportSource = eiFile;
    QStringList RegistryData;
    // Starts with the entries named above; the window adds the keys its stored values name
    // (the proxy key, the key of the recorded versions).
    QList<TProtectedEntry> Protected;
    void Protect(const QString &key, const QString &value = QString());

    // Applies the script. True when the lines were applied; false otherwise, and when the
    // file is missing a plain message says so. The second argument has no effect.
    bool ImportRegistryFile(const QString &fileName, bool flag = false);

    // Checks script bytes as the import does, without writing: Imported when they would be
    // applied. Fills the Problem fields.
    Result CheckScript(const QByteArray &bytes);
    // Applies a script that CheckScript accepted to `tree`, skipping default-value lines.
    static void Apply(const dv::registry::RegScript &script, dv::registry::RegTree &tree);

    Result LastResult = Result::Imported;
    int ProblemLine = 0;  // 1-based
    QString ProblemKey;   // root and path, as the script spelt them after parsing
    QString ProblemValue; // Protected: the value's name; empty when a key is deleted

private:
    Result check(const dv::registry::RegScript &script);
    bool protects(const TProtectedEntry &entry, const dv::registry::RegScriptEntry &line) const;
};

} // namespace dv::update
