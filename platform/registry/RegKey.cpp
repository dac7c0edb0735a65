/*
 * Wraps one registry file, shared through a shared_ptr, as a handle on one key. A key records its
 * root, normalized path and mode, and a null file marks a closed key. Each read takes a fresh
 * snapshot() and looks the key and value up again. Each change goes through modify() with a lambda
 * that edits the tree and returns whether it changed anything.
 */
#include "platform/registry/RegKey.h"

namespace dv::registry
{

namespace
{
// Line breaks in names would break the line structure of the file.
bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Joins the root's name and the path with a backslash, or gives the root's name alone for an empty
// path; it is used only in error texts.
QString fullName(Root root, const QString &path)
{
    return path.isEmpty() ? rootName(root) : rootName(root) + QLatin1Char('\\') + path;
}
} // namespace

RegKey RegKey::open(Root root, const QString &path, Mode mode)
{
    return open(RegistryFile::forUser(), root, path, mode);
}

RegKey RegKey::open(std::shared_ptr<RegistryFile> file, Root root, const QString &path, Mode mode)
{
    // The normalized path is what gets checked, created and stored in m_path, so path() gives the
    // normalized form.
    const QString norm = normalizeKeyPath(path);
    if (mode == Mode::Create) {
        // Only Create validates the name; the other modes just require the key to be found.
        if (hasLineBreak(norm) || !keyPathWithinBounds(norm))
            throw RegistryError(QStringLiteral("Invalid key name \"%1\"").arg(norm));
        // Returning false when the key already exists reports that nothing changed; ensureKey also
        // creates the missing parents.
        file->modify([&](RegTree &tree) {
            if (tree.findKey(root, norm))
                return false;
            tree.ensureKey(root, norm);
            return true;
        });
    } else if (!file->snapshot().findKey(root, norm)) {
        return RegKey();
    }
    // The key is filled only after every check has passed, so each failure path gives a closed
    // key.
    RegKey key;
    key.m_file = std::move(file);
    key.m_root = root;
    key.m_path = norm;
    key.m_mode = mode;
    return key;
}

bool RegKey::keyExists(Root root, const QString &path)
{
    return RegistryFile::forUser()->snapshot().findKey(root, path) != nullptr;
}

bool RegKey::deleteKey(Root root, const QString &path)
{
    bool removed = false;
    // `removed` carries the result out of the lambda, which also tells modify whether the tree
    // changed.
    RegistryFile::forUser()->modify([&](RegTree &tree) {
        removed = tree.removeKey(root, path);
        return removed;
    });
    return removed;
}

bool RegKey::exists() const
{
    return isOpen() && m_file->snapshot().findKey(m_root, m_path) != nullptr;
}

std::optional<RegValue> RegKey::find(const QString &name, ValueType type) const
{
    if (!isOpen())
        return std::nullopt;
    // Each call takes its own snapshot, so two reads in a row may see different states of the
    // file.
    const RegTree tree = m_file->snapshot();
    const RegKeyData *key = tree.findKey(m_root, m_path);
    const RegValue *v = key ? key->findValue(name) : nullptr;
    // A type mismatch gives nullopt, just like a missing value: readString on a DWord value gives
    // nothing.
    if (!v || v->type != type)
        return std::nullopt;
    return *v;
}

bool RegKey::valueExists(const QString &name) const
{
    // True for a value of any type, unlike the typed reads.
    return valueType(name).has_value();
}

std::optional<ValueType> RegKey::valueType(const QString &name) const
{
    if (!isOpen())
        return std::nullopt;
    const RegTree tree = m_file->snapshot();
    const RegKeyData *key = tree.findKey(m_root, m_path);
    const RegValue *v = key ? key->findValue(name) : nullptr;
    if (!v)
        return std::nullopt;
    return v->type;
}

QStringList RegKey::valueNames() const
{
    QStringList names;
    if (!isOpen())
        return names;
    const RegTree tree = m_file->snapshot();
    if (const RegKeyData *key = tree.findKey(m_root, m_path))
        for (const auto &v : key->values)
            names.append(v.name);
    return names;
}

QStringList RegKey::subkeyNames() const
{
    return isOpen() ? m_file->snapshot().subkeyNames(m_root, m_path) : QStringList();
}

bool RegKey::hasSubkey(const QString &relativePath) const
{
    return isOpen() &&
           m_file->snapshot().findKey(m_root, m_path + QLatin1Char('\\') + relativePath) != nullptr;
}

std::optional<QString> RegKey::readString(const QString &name) const
{
    if (auto v = find(name, ValueType::String))
        return v->text;
    return std::nullopt;
}

std::optional<qint32> RegKey::readInteger(const QString &name) const
{
    // The stored unsigned word is reinterpreted, so 0xFFFFFFFF reads back as -1.
    if (auto v = find(name, ValueType::DWord))
        return static_cast<qint32>(v->dword);
    return std::nullopt;
}

std::optional<bool> RegKey::readBool(const QString &name) const
{
    // Any non-zero word, such as 2, reads as true.
    if (auto v = find(name, ValueType::DWord))
        return v->dword != 0;
    return std::nullopt;
}

std::optional<QByteArray> RegKey::readBinary(const QString &name) const
{
    if (auto v = find(name, ValueType::Binary))
        return v->bytes;
    return std::nullopt;
}

void RegKey::checkWritable(const QString &name) const
{
    // The checks run in this order and throw before modify is called, so a rejected write leaves
    // the file untouched.
    if (!isOpen())
        throw RegistryError(QStringLiteral("No registry key is open"));
    if (m_mode == Mode::ReadOnly)
        throw RegistryError(
            QStringLiteral("The key \"%1\" is open read-only").arg(fullName(m_root, m_path)));
    if (hasLineBreak(name))
        throw RegistryError(QStringLiteral("Invalid value name \"%1\"").arg(name));
}

void RegKey::write(const RegValue &value)
{
    checkWritable(value.name);
    m_file->modify([&](RegTree &tree) {
        tree.setValue(m_root, m_path, value);
        return true;
    });
}

void RegKey::writeString(const QString &name, const QString &value)
{
    write(RegValue::string(name, value));
}

void RegKey::writeInteger(const QString &name, qint32 value)
{
    // -1 is stored as 0xFFFFFFFF and readInteger turns it back into -1.
    write(RegValue::integer(name, static_cast<quint32>(value)));
}

void RegKey::writeBool(const QString &name, bool value)
{
    write(RegValue::integer(name, value ? 1u : 0u));
}

void RegKey::writeBinary(const QString &name, const QByteArray &value)
{
    write(RegValue::binary(name, value));
}

bool RegKey::deleteValue(const QString &name)
{
    checkWritable(name);
    bool removed = false;
    m_file->modify([&](RegTree &tree) {
        removed = tree.removeValue(m_root, m_path, name);
        return removed;
    });
    return removed;
}

bool RegKey::deleteSubkey(const QString &relativePath)
{
    // An empty name passes the line-break check, so only the open state and the mode are checked
    // here.
    checkWritable(QString());
    const QString sub = normalizeKeyPath(relativePath);
    // A path that normalizes to nothing returns false without touching the file.
    if (sub.isEmpty())
        return false;
    bool removed = false;
    m_file->modify([&](RegTree &tree) {
        removed = tree.removeKey(m_root, m_path + QLatin1Char('\\') + sub);
        return removed;
    });
    return removed;
}

} // namespace dv::registry
