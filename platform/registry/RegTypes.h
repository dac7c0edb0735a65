// Basic vocabulary of the registry store: root keys, typed values and the error raised when
// the store cannot be read or written.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

namespace dv::registry
{

enum class Root {
    ClassesRoot,
    CurrentUser,
    LocalMachine,
    Users,
    CurrentConfig,
    DynData,
};

// "HKEY_CURRENT_USER" and so on, as registry scripts spell them.
QString rootName(Root root);
// The root of an exact (case-sensitive) name; nothing for any other text.
std::optional<Root> rootFromName(QStringView name);

enum class ValueType {
    String, // text
    DWord,  // 32-bit integer
    Binary, // byte block
};

struct RegValue {
    QString name; // empty: the key's default value
    ValueType type = ValueType::String;
    QString text;      // String
    quint32 dword = 0; // DWord
    QByteArray bytes;  // Binary

    static RegValue string(const QString &name, const QString &text);
    static RegValue integer(const QString &name, quint32 value);
    static RegValue binary(const QString &name, const QByteArray &bytes);
    bool operator==(const RegValue &) const = default;
};

// Raised when the store's file cannot be locked, read or written, or when a write goes to a
// key opened read-only. The message is meant for the user.
class RegistryError : public std::runtime_error
{
public:
    explicit RegistryError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace dv::registry
