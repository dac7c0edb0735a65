// Reader and writer of registry scripts in the REGEDIT4 text form. The store keeps its file in
// this form, and registry scripts from outside are read with the same parser.
//
// Accepted: the header line ("REGEDIT4", or the later "Windows Registry Editor Version 5.00"),
// comments (";"), key lines "[ROOT\path]" and "[-ROOT\path]" (delete), value lines
// "name"=... or @=... with a quoted string (\\ and \" escaped), dword:hhhhhhhh, hex:bb,bb,...
// (binary), hex(n):... (n 1 and 2 read as strings, 4 as a double word, anything else as
// binary; lines may continue with a trailing backslash) and - (delete the value).
// A key line whose path is deeper or longer than the tree allows (RegTree.h) is not read.
// The bytes are decoded as UTF-8 when a byte-order mark or their validity says so, as
// UTF-16 after its byte-order mark, otherwise as Windows-1252.
#pragma once

#include "platform/registry/RegTree.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace dv::registry
{

struct RegScriptEntry {
    enum class Kind { Key, DeleteKey, Value, DeleteValue };
    Kind kind = Kind::Key;
    Root root = Root::CurrentUser;
    QString path;        // normalized key path below the root
    RegValue value;      // Value: the value; DeleteValue: its name
    int line = 0;        // 1-based line of the script
    bool atLine = false; // a value line of the form @=... (the key's default value)
};

struct RegScript {
    bool hasHeader = false;
    QList<RegScriptEntry> entries; // in script order
    QStringList errors;            // "line N: ..." for every line that was skipped
    // Lines that look like key or value lines but could not be read (values that stand
    // outside of any key are skipped without counting here).
    QList<int> unreadLines;
};

// Decodes script bytes to text by the rule above.
QString decodeRegText(const QByteArray &bytes);

RegScript parseRegScript(const QByteArray &bytes);

// Applies the entries in order: key lines create their key, deletions remove.
void applyRegScript(const RegScript &script, RegTree &tree);

// The whole tree as a REGEDIT4 script (UTF-8), every key in order with its values. Strings
// holding line breaks or other control characters are written as hex(1) so that no line of
// the file is broken.
QByteArray writeRegScript(const RegTree &tree);

} // namespace dv::registry
