/*
 * Decides whether a parsed registry script may be applied, and applies accepted scripts to the
 * user's registry file. check walks every entry except default-value lines. It stops at the first
 * one that lies outside the program's own key, deletes that key, or touches an entry of Protected
 * as judged by protects, and records line, key and value name in the Problem fields and
 * LastResult. ImportRegistryFile takes the bytes from a file or from RegistryData, bounds their
 * size, parses and checks them, and only then passes the script to one modify call of the registry
 * file.
 */
#include "update/IORegistry.h"

#include "core/DVSystem.h"
#include "platform/registry/RegistryFile.h"
#include "platform/shell/Prompter.h"
#include "update/UpdateFiles.h"

#include <QFile>

#include <algorithm>

namespace dv::update
{

using dv::registry::RegScript;
using dv::registry::RegScriptEntry;
using dv::registry::Root;

namespace
{

QString ownKey()
{
    // Normalized with the same function that Protect uses, so both sides of every comparison share
    // one form.
    return dv::registry::normalizeKeyPath(QString::fromLatin1(ProgramKey));
}

bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether `path` lies strictly below `parent`.
bool below(const QString &path, const QString &parent)
{
    // Requires a backslash right after the parent's length, so A\Bc is not below A\B; equal paths
    // are not below each other.
    return path.size() > parent.size() && path.at(parent.size()) == QLatin1Char('\\') &&
           path.startsWith(parent, Qt::CaseInsensitive);
}

bool isOwnKey(const RegScriptEntry &entry)
{
    if (entry.root != Root::CurrentUser)
        return false;
    // Key names compare without regard to case; the paths are normalized by the reader.
    return sameKey(entry.path, ownKey()) || below(entry.path, ownKey());
}

// Default-value lines are not part of what the importer reads.
bool skipped(const RegScriptEntry &entry)
{
    // Only value lines and value deletions flagged atLine are skipped; key lines and key deletions
    // are always checked.
    return entry.atLine && (entry.kind == RegScriptEntry::Kind::Value ||
                            entry.kind == RegScriptEntry::Kind::DeleteValue);
}

} // namespace

TIORegistry::TIORegistry()
{
    Protect(ProgramSubkey(QStringLiteral("System")));
    Protect(ProgramSubkey(QStringLiteral("Update")));
    // The recorded versions decide which entries the assistant fetches.
    Protect(ProgramSubkey(QStringLiteral("Version")));
    // In Setup, only values whose names begin with Path or Proxy (in any case) are protected;
    // other Setup values stay writable.
    Protect(ProgramSubkey(QStringLiteral("Setup")), QStringLiteral("Path*"));
    Protect(ProgramSubkey(QStringLiteral("Setup")), QStringLiteral("Proxy*"));
    Protect(ProgramSubkey(QStringLiteral("Einstellungen")), QStringLiteral("Proxy*"));
}

void TIORegistry::Protect(const QString &key, const QString &value)
{
    const QString path = dv::registry::normalizeKeyPath(key);
    if (!path.isEmpty())
        Protected.append({path, value});
}

// A key deletion hits an entry when it removes the entry's key or an ancestor of it, or, for a
// whole-key entry, a descendant. A value line hits a whole-key entry anywhere at or below the key,
// but hits a named entry only in exactly that key. Example: Setup with Proxy* matches ProxyHost in
// Setup, but not in Setup\Sub.
bool TIORegistry::protects(const TProtectedEntry &entry, const RegScriptEntry &line) const
{
    switch (line.kind) {
    case RegScriptEntry::Kind::Key:
        return false; // opening or creating a key changes nothing in it
    case RegScriptEntry::Kind::DeleteKey:
        // The protected key itself, a key above it, or (for a whole key) one below it.
        return sameKey(line.path, entry.key) || below(entry.key, line.path) ||
               (entry.value.isEmpty() && below(line.path, entry.key));
    case RegScriptEntry::Kind::Value:
    case RegScriptEntry::Kind::DeleteValue:
        break;
    }
    if (entry.value.isEmpty())
        return sameKey(line.path, entry.key) || below(line.path, entry.key);
    if (!sameKey(line.path, entry.key))
        return false;
    const QString &name = line.value.name;
    if (entry.value.endsWith(QLatin1Char('*')))
        return name.startsWith(entry.value.chopped(1), Qt::CaseInsensitive);
    return sameKey(name, entry.value);
}

TIORegistry::Result TIORegistry::check(const RegScript &script)
{
    ProblemLine = 0;
    ProblemKey.clear();
    ProblemValue.clear();
    // Unreadable lines refuse the script before any entry is looked at, and the first of them is
    // reported.
    if (!script.unreadLines.isEmpty()) {
        ProblemLine = script.unreadLines.first();
        return LastResult = Result::Unreadable;
    }
    const auto fullName = [](const RegScriptEntry &entry) {
        QString name = dv::registry::rootName(entry.root);
        if (!entry.path.isEmpty())
            name += QLatin1Char('\\') + entry.path;
        return name;
    };
    for (const RegScriptEntry &entry : script.entries) {
        if (skipped(entry))
            continue;
        if (!isOwnKey(entry)) {
            ProblemLine = entry.line;
            ProblemKey = fullName(entry);
            return LastResult = Result::Outside;
        }
        const bool isValue = entry.kind == RegScriptEntry::Kind::Value ||
                             entry.kind == RegScriptEntry::Kind::DeleteValue;
        // The program's own key holds everything the program keeps.
        const bool ownRootDeleted =
            entry.kind == RegScriptEntry::Kind::DeleteKey && sameKey(entry.path, ownKey());
        const bool hitsProtected =
            std::any_of(Protected.cbegin(), Protected.cend(),
                        [&](const TProtectedEntry &p) { return protects(p, entry); });
        if (ownRootDeleted || hitsProtected) {
            ProblemLine = entry.line;
            ProblemKey = fullName(entry);
            // Only value lines set ProblemValue; a key deletion leaves it empty.
            if (isValue)
                ProblemValue = entry.value.name;
            return LastResult = Result::Protected;
        }
    }
    return LastResult = Result::Imported;
}

TIORegistry::Result TIORegistry::CheckScript(const QByteArray &bytes)
{
    if (bytes.size() > MaxScriptBytes) {
        // The fields are cleared here because check, which would clear them, is not reached.
        ProblemLine = 0;
        ProblemKey.clear();
        ProblemValue.clear();
        return LastResult = Result::TooLarge;
    }
    return check(dv::registry::parseRegScript(bytes));
}

void TIORegistry::Apply(const RegScript &script, dv::registry::RegTree &tree)
{
    // The copy drops default-value lines without altering the caller's script, so the entries
    // applied are the entries check looked at.
    RegScript kept = script;
    kept.entries.removeIf(skipped);
    dv::registry::applyRegScript(kept, tree);
}

bool TIORegistry::ImportRegistryFile(const QString &fileName, bool /*flag*/)
{
    QByteArray bytes;
    if (ImportSource == eiProperty) {
        // The lines are joined with newlines and encoded as UTF-8, then go through the same size
        // limit and parser as a file.
        bytes = RegistryData.join(QLatin1Char('\n')).toUtf8();
    } else {
        QFile file(fileName);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            LastResult = Result::Missing;
            dv::shell::showMessage(QStringLiteral("File \"") + fileName +
                                   QStringLiteral("\" not found."));
            return false;
        }
        // One byte more than allowed is enough to know that the script is too large.
        bytes = file.read(MaxScriptBytes + 1);
    }
    if (bytes.size() > MaxScriptBytes) {
        LastResult = Result::TooLarge;
        return false;
    }
    const RegScript script = dv::registry::parseRegScript(bytes);
    // Nothing is written unless the whole script passed; check has already set LastResult and the
    // Problem fields.
    if (check(script) != Result::Imported)
        return false;
    try {
        // The whole script goes into one modify call. A RegistryError from it becomes WriteFailed;
        // on success LastResult keeps the Imported that check set.
        dv::registry::RegistryFile::forUser()->modify([&script](dv::registry::RegTree &tree) {
            Apply(script, tree);
            return true;
        });
    } catch (const dv::registry::RegistryError &e) {
        qCWarning(lcUpdate) << "registry script" << fileName << e.message();
        LastResult = Result::WriteFailed;
        return false;
    }
    return true;
}

} // namespace dv::update
