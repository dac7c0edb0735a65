// The registry's content in memory: keys in the order they were created, each with its values
// in the order they were first written. Key and value names compare without regard to case,
// and keep the spelling they were created with.
#pragma once

#include "platform/registry/RegTypes.h"

#include <QList>
#include <QStringList>

namespace dv::registry
{

// "\Software\Talvern\\Dorvane\" -> "Software\Talvern\Dorvane": separators at the ends and
// doubled ones inside carry no meaning.
QString normalizeKeyPath(const QString &path);

struct RegKeyData {
    Root root = Root::CurrentUser;
    QString path; // normalized, below the root; empty for the root itself
    QList<RegValue> values;

    const RegValue *findValue(const QString &name) const;
    bool operator==(const RegKeyData &) const = default;
};

class RegTree
{
public:
    const RegKeyData *findKey(Root root, const QString &path) const;
    // The key, created with every missing parent when it does not exist yet.
    RegKeyData &ensureKey(Root root, const QString &path);
    // Removes the key and everything below it; false when it did not exist.
    bool removeKey(Root root, const QString &path);

    // Writes the value, keeping its place when it exists (its type may change).
    void setValue(Root root, const QString &path, const RegValue &value);
    bool removeValue(Root root, const QString &path, const QString &name);

    // Names of the keys directly below the key, in creation order.
    QStringList subkeyNames(Root root, const QString &path) const;

    const QList<RegKeyData> &keys() const { return m_keys; }
    bool operator==(const RegTree &) const = default;

private:
    qsizetype indexOf(Root root, const QString &normalizedPath) const;
    QList<RegKeyData> m_keys;
};

} // namespace dv::registry
