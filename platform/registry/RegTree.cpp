/*
 * Keeps registry keys in one hash keyed by root number plus case-folded path, and a second hash
 * from each key's id to the ids of its direct subkeys. ensureKey creates missing parents before
 * the key itself and stamps every new node with a rising counter; keys() and subkeyNames() sort by
 * that counter to give creation order. removeKey unlinks the key from its parent's set, then
 * drains the subtree with an explicit stack. Value names match case-insensitively, and an existing
 * value keeps its stored spelling when overwritten.
 */
#include "platform/registry/RegTree.h"

#include <algorithm>

namespace dv::registry
{

QString normalizeKeyPath(const QString &path)
{
    // SkipEmptyParts drops leading, trailing and doubled separators; a path made only of
    // separators becomes empty, which is the root itself.
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

bool keyPathWithinBounds(const QString &normalizedPath)
{
    // A path with n separators has n+1 levels, so fewer than MaxKeyDepth separators means at most
    // MaxKeyDepth levels; the empty path has no separator and passes.
    return normalizedPath.size() <= MaxKeyPathLength &&
           normalizedPath.count(QLatin1Char('\\')) < MaxKeyDepth;
}

const RegValue *RegKeyData::findValue(const QString &name) const
{
    for (const auto &v : values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

QString RegTree::idOf(Root root, const QString &normalizedPath)
{
    // Case folding is what QString::compare with Qt::CaseInsensitive compares by.
    return QString::number(int(root)) + QLatin1Char(':') + normalizedPath.toCaseFolded();
}

QString RegTree::parentId(Root root, const QString &normalizedPath)
{
    const qsizetype cut = normalizedPath.lastIndexOf(QLatin1Char('\\'));
    // A top-level key has no separator, so its parent is the root's own id with an empty path,
    // such as "1:".
    return idOf(root, cut < 0 ? QString() : normalizedPath.left(cut));
}

const RegKeyData *RegTree::findKey(Root root, const QString &path) const
{
    const auto it = m_nodes.constFind(idOf(root, normalizeKeyPath(path)));
    return it == m_nodes.cend() ? nullptr : &it->data;
}

RegKeyData &RegTree::ensureKey(Root root, const QString &path)
{
    const QString norm = normalizeKeyPath(path);
    const QString id = idOf(root, norm);
    // An existing key is returned as it is, with its values and creation order untouched.
    if (auto it = m_nodes.find(id); it != m_nodes.end())
        return it->data;
    // The missing parents first, topmost first, so that they come before their subkeys.
    if (!norm.isEmpty()) {
        const qsizetype cut = norm.lastIndexOf(QLatin1Char('\\'));
        // After normalization cut is never 0; a single-level key has cut -1, and its parent is the
        // root, which gets no node here.
        if (cut > 0)
            ensureKey(root, norm.left(cut));
        // The parent may be a root that has no node, which is why m_children can hold ids that
        // m_nodes lacks.
        m_children[parentId(root, norm)].insert(id);
    }
    Node &node = m_nodes[id];
    node.data = RegKeyData{root, norm, {}};
    // Parents were created by the recursive call above, so they always take smaller order numbers
    // than this key.
    node.order = m_nextOrder++;
    return node.data;
}

bool RegTree::removeKey(Root root, const QString &path)
{
    const QString norm = normalizeKeyPath(path);
    const QString id = idOf(root, norm);
    // A root that was never created as a key of its own may still have keys below it.
    if (!m_nodes.contains(id) && !m_children.contains(id))
        return false;
    // The root itself has no parent whose set would list it.
    if (!norm.isEmpty()) {
        auto siblings = m_children.find(parentId(root, norm));
        if (siblings != m_children.end()) {
            siblings->remove(id);
            if (siblings->isEmpty())
                m_children.erase(siblings);
        }
    }
    // The key and everything below it, without recursion: a tree may be deep.
    QList<QString> pending{id};
    while (!pending.isEmpty()) {
        const QString next = pending.takeLast();
        m_nodes.remove(next);
        // Erasing each visited children entry leaves no set pointing at removed ids.
        if (auto it = m_children.find(next); it != m_children.end()) {
            for (const QString &child : std::as_const(*it))
                pending.append(child);
            m_children.erase(it);
        }
    }
    return true;
}

void RegTree::setValue(Root root, const QString &path, const RegValue &value)
{
    RegKeyData &key = ensureKey(root, path);
    for (auto &v : key.values) {
        if (v.name.compare(value.name, Qt::CaseInsensitive) == 0) {
            const QString keptName = v.name;
            v = value;
            // Example: writing "SIZE" over an existing "Size" takes the new type and data but
            // stays named "Size".
            v.name = keptName;
            return;
        }
    }
    // New names go to the end, so values keep the order of their first write.
    key.values.append(value);
}

bool RegTree::removeValue(Root root, const QString &path, const QString &name)
{
    // Never creates the key; false when the key is missing or no value name matched.
    const auto it = m_nodes.find(idOf(root, normalizeKeyPath(path)));
    if (it == m_nodes.end())
        return false;
    return it->data.values.removeIf([&](const RegValue &v) {
        return v.name.compare(name, Qt::CaseInsensitive) == 0;
    }) > 0;
}

QList<QString> RegTree::orderedChildren(const QString &id) const
{
    QList<QString> ids;
    const auto it = m_children.constFind(id);
    if (it == m_children.cend())
        return ids;
    ids = QList<QString>(it->cbegin(), it->cend());
    // QSet iteration has no order, so the node's creation counter decides.
    std::sort(ids.begin(), ids.end(), [this](const QString &a, const QString &b) {
        return m_nodes.constFind(a)->order < m_nodes.constFind(b)->order;
    });
    return ids;
}

QStringList RegTree::subkeyNames(Root root, const QString &path) const
{
    QStringList names;
    for (const QString &child : orderedChildren(idOf(root, normalizeKeyPath(path)))) {
        const QString &childPath = m_nodes.constFind(child)->data.path;
        // For a top-level key lastIndexOf gives -1, and mid(0) returns the whole path.
        names.append(childPath.mid(childPath.lastIndexOf(QLatin1Char('\\')) + 1));
    }
    return names;
}

QList<RegKeyData> RegTree::keys() const
{
    QList<const Node *> nodes;
    nodes.reserve(m_nodes.size());
    for (const Node &node : m_nodes)
        nodes.append(&node);
    // Hash iteration order is arbitrary; sorting by the counter gives parents before their
    // subkeys.
    std::sort(nodes.begin(), nodes.end(),
              [](const Node *a, const Node *b) { return a->order < b->order; });
    QList<RegKeyData> keys;
    keys.reserve(nodes.size());
    for (const Node *node : nodes)
        keys.append(node->data);
    return keys;
}

} // namespace dv::registry
