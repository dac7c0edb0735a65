#include "platform/registry/RegTree.h"

namespace dv::registry
{

namespace
{
bool isBelow(const QString &path, const QString &parent)
{
    if (parent.isEmpty())
        return !path.isEmpty();
    return path.size() > parent.size() && path.at(parent.size()) == QLatin1Char('\\') &&
           path.startsWith(parent, Qt::CaseInsensitive);
}
} // namespace

QString normalizeKeyPath(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

const RegValue *RegKeyData::findValue(const QString &name) const
{
    for (const auto &v : values)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

qsizetype RegTree::indexOf(Root root, const QString &normalizedPath) const
{
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        if (m_keys[i].root == root &&
            m_keys[i].path.compare(normalizedPath, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const RegKeyData *RegTree::findKey(Root root, const QString &path) const
{
    const qsizetype i = indexOf(root, normalizeKeyPath(path));
    return i < 0 ? nullptr : &m_keys[i];
}

RegKeyData &RegTree::ensureKey(Root root, const QString &path)
{
    const QString norm = normalizeKeyPath(path);
    qsizetype i = indexOf(root, norm);
    if (i >= 0)
        return m_keys[i];
    if (!norm.isEmpty()) {
        const qsizetype cut = norm.lastIndexOf(QLatin1Char('\\'));
        if (cut > 0)
            ensureKey(root, norm.left(cut));
    }
    m_keys.append(RegKeyData{root, norm, {}});
    return m_keys.last();
}

bool RegTree::removeKey(Root root, const QString &path)
{
    const QString norm = normalizeKeyPath(path);
    const qsizetype before = m_keys.size();
    m_keys.removeIf([&](const RegKeyData &k) {
        return k.root == root &&
               (k.path.compare(norm, Qt::CaseInsensitive) == 0 || isBelow(k.path, norm));
    });
    return m_keys.size() != before;
}

void RegTree::setValue(Root root, const QString &path, const RegValue &value)
{
    RegKeyData &key = ensureKey(root, path);
    for (auto &v : key.values) {
        if (v.name.compare(value.name, Qt::CaseInsensitive) == 0) {
            const QString keptName = v.name;
            v = value;
            v.name = keptName;
            return;
        }
    }
    key.values.append(value);
}

bool RegTree::removeValue(Root root, const QString &path, const QString &name)
{
    const qsizetype i = indexOf(root, normalizeKeyPath(path));
    if (i < 0)
        return false;
    return m_keys[i].values.removeIf([&](const RegValue &v) {
        return v.name.compare(name, Qt::CaseInsensitive) == 0;
    }) > 0;
}

QStringList RegTree::subkeyNames(Root root, const QString &path) const
{
    const QString norm = normalizeKeyPath(path);
    const qsizetype skip = norm.isEmpty() ? 0 : norm.size() + 1;
    QStringList names;
    for (const auto &k : m_keys) {
        if (k.root != root || !isBelow(k.path, norm))
            continue;
        const QString rest = k.path.mid(skip);
        if (!rest.contains(QLatin1Char('\\')))
            names.append(rest);
    }
    return names;
}

} // namespace dv::registry
