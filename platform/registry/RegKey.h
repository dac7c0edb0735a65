// An open registry key of the current user's registry file.
//
//   auto key = RegKey::open(Root::CurrentUser, "Software\\Talvern\\Dorvane\\2000\\Setup",
//                           RegKey::Mode::Create);
//   key.writeBool("ShowQuickTip", true);
//   std::optional<bool> tip = key.readBool("ShowQuickTip");
//
// Each read looks at the file as it is now; each write is one locked change of the file.
// A value of another type than the one asked for reads as missing (nullopt), the same as a
// value that does not exist.
#pragma once

#include "platform/registry/RegistryFile.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace dv::registry
{

class RegKey
{
public:
    enum class Mode {
        ReadOnly,  // the key must exist; writes throw RegistryError
        ReadWrite, // the key must exist
        Create,    // the key and its missing parents are created
    };

    // A closed key: every read gives nothing, every write throws.
    RegKey() = default;

    // Opens root\path (leading and trailing "\" are ignored) in the file of
    // RegistryFile::forUser(). A missing key without Mode::Create gives a closed key; check
    // isOpen(). Create throws RegistryError when the file cannot be written.
    static RegKey open(Root root, const QString &path, Mode mode = Mode::ReadWrite);
    static RegKey open(std::shared_ptr<RegistryFile> file, Root root, const QString &path,
                       Mode mode);

    static bool keyExists(Root root, const QString &path);
    // Removes the key with all its subkeys and values; false when it did not exist.
    static bool deleteKey(Root root, const QString &path);

    bool isOpen() const { return m_file != nullptr; }
    bool isReadOnly() const { return m_mode == Mode::ReadOnly; }
    Root root() const { return m_root; }
    const QString &path() const { return m_path; }

    // Whether the key itself still exists (another process may have deleted it).
    bool exists() const;
    bool valueExists(const QString &name) const;
    std::optional<ValueType> valueType(const QString &name) const;
    QStringList valueNames() const;  // in the order the values were created
    QStringList subkeyNames() const; // in the order the subkeys were created
    bool hasSubkey(const QString &relativePath) const;

    std::optional<QString> readString(const QString &name) const;
    std::optional<qint32> readInteger(const QString &name) const;
    // A double word; any value other than 0 is true.
    std::optional<bool> readBool(const QString &name) const;
    std::optional<QByteArray> readBinary(const QString &name) const;

    // Writes replace a value of the same name, whatever its type, at its place.
    void writeString(const QString &name, const QString &value);
    void writeInteger(const QString &name, qint32 value);
    void writeBool(const QString &name, bool value); // double word 0 or 1
    void writeBinary(const QString &name, const QByteArray &value);
    // Removes the value; false when it did not exist.
    bool deleteValue(const QString &name);
    // Removes a subkey (path relative to this key) with everything below it.
    bool deleteSubkey(const QString &relativePath);

    void close() { *this = RegKey(); }

private:
    std::optional<RegValue> find(const QString &name, ValueType type) const;
    void write(const RegValue &value);
    void checkWritable(const QString &name) const;

    std::shared_ptr<RegistryFile> m_file;
    Root m_root = Root::CurrentUser;
    QString m_path;
    Mode m_mode = Mode::ReadOnly;
};

} // namespace dv::registry
