// The registry's content in memory: keys in the order they were created, each with its values
// in the order they were first written. Key and value names compare without regard to case,
// and keep the spelling they were created with.
//
// Keys are found through a hash of their case-folded path, and every key knows its direct
// subkeys, so finding, creating and removing a key costs in proportion to its path (and, for a
// removal, to what lies below it), never to the number of keys in the tree. The containers are
// implicitly shared: a copy of a tree is cheap until one of the two changes.
#pragma once

#include "platform/registry/RegTypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

namespace dv::registry
{

// A key path may have at most this many levels and this many characters: scripts come from
// outside, and the store's file is read at every start.
inline constexpr int MaxKeyDepth = 64;
inline constexpr int MaxKeyPathLength = 1024;

// "\Software\Talvern\\Dorvane\" -> "Software\Talvern\Dorvane": separators at the ends and
// doubled ones inside carry no meaning.
QString normalizeKeyPath(const QString &path);
// Whether a normalized path stays within MaxKeyDepth and MaxKeyPathLength.
bool keyPathWithinBounds(const QString &normalizedPath);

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

    // Every key in creation order.
    QList<RegKeyData> keys() const;
    qsizetype keyCount() const { return m_nodes.size(); }
    bool operator==(const RegTree &other) const { return keys() == other.keys(); }

private:
    struct Node {
        RegKeyData data;
        quint64 order = 0; // creation order
    };
    // The identity of a key: its root and its case-folded normalized path.
    static QString idOf(Root root, const QString &normalizedPath);
    static QString parentId(Root root, const QString &normalizedPath);
    QList<QString> orderedChildren(const QString &id) const;

    QHash<QString, Node> m_nodes;
    // Direct subkeys of each key, also of a root that was never created as a key itself.
    QHash<QString, QSet<QString>> m_children;
    quint64 m_nextOrder = 0;
};

} // namespace dv::registry
