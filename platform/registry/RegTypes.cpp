/*
 * Maps each Root to its script spelling through one fixed table, searched linearly in both
 * directions. The RegValue builders set only the field that matches the type, leaving the others
 * empty or zero.
 */
#include "platform/registry/RegTypes.h"

#include <array>

namespace dv::registry
{

namespace
{
struct RootEntry {
    Root root;
    const char *name;
};
constexpr std::array<RootEntry, 6> kRoots{{
    {Root::ClassesRoot, "HKEY_CLASSES_ROOT"},
    {Root::CurrentUser, "HKEY_CURRENT_USER"},
    {Root::LocalMachine, "HKEY_LOCAL_MACHINE"},
    {Root::Users, "HKEY_USERS"},
    {Root::CurrentConfig, "HKEY_CURRENT_CONFIG"},
    {Root::DynData, "HKEY_DYN_DATA"},
}};
} // namespace

QString rootName(Root root)
{
    for (const auto &e : kRoots)
        if (e.root == root)
            return QString::fromLatin1(e.name);
    // Reached only for a Root value outside the table.
    return {};
}

std::optional<Root> rootFromName(QStringView name)
{
    for (const auto &e : kRoots)
        if (name == QLatin1StringView(e.name))
            return e.root;
    return std::nullopt;
}

RegValue RegValue::string(const QString &name, const QString &text)
{
    return RegValue{name, ValueType::String, text, 0, {}};
}

RegValue RegValue::integer(const QString &name, quint32 value)
{
    return RegValue{name, ValueType::DWord, {}, value, {}};
}

RegValue RegValue::binary(const QString &name, const QByteArray &bytes)
{
    return RegValue{name, ValueType::Binary, {}, 0, bytes};
}

// The message is stored as UTF-8 through toStdString, which message() decodes back.
RegistryError::RegistryError(const QString &message) : std::runtime_error(message.toStdString()) {}

} // namespace dv::registry
