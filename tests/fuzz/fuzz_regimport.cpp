// Registry scripts of the update server, through the importer's own-key check: whatever bytes
// come, a script the check accepts may change nothing outside the program's keys and none of
// the entries that decide where the update assistant writes and what it fetches, and the
// program's key stays.
#include "core/DVSystem.h"
#include "update/IORegistry.h"

#include <cstdint>
#include <cstdlib>

using namespace dv::registry;
using dv::update::TIORegistry;

namespace
{

RegTree settings()
{
    RegTree tree;
    const auto own = [](const char *key) { return ProgramSubkey(QString::fromLatin1(key)); };
    tree.setValue(Root::CurrentUser, own("System"), RegValue::string("InstallPath", "/opt/dv"));
    tree.setValue(Root::CurrentUser, own("System"), RegValue::string("ProID", "4224"));
    tree.setValue(Root::CurrentUser, own("Update"), RegValue::string("HomeURLV", "https://h/%s"));
    tree.setValue(Root::CurrentUser, own("Update\\Sub"), RegValue::string("X", "1"));
    tree.setValue(Root::CurrentUser, own("Version"), RegValue::string("Regionen.db", "2.0"));
    tree.setValue(Root::CurrentUser, own("Setup"), RegValue::string("PathDBData", "/opt/dv/Data"));
    tree.setValue(Root::CurrentUser, own("Setup"), RegValue::string("PathBackup", "/b"));
    tree.setValue(Root::CurrentUser, own("Setup"), RegValue::string("ProxyAddr", "p"));
    tree.setValue(Root::CurrentUser, own("Setup"), RegValue::integer("ShowQuotes", 1));
    tree.setValue(Root::CurrentUser, own("Einstellungen"), RegValue::integer("ProxyEnabled", 0));
    tree.setValue(Root::CurrentUser, own("WebSearch"), RegValue::string("Name0", "x"));
    tree.setValue(Root::CurrentUser, "Software\\Other", RegValue::string("Keep", "1"));
    tree.setValue(Root::LocalMachine, ProgramSubkey(QStringLiteral("Setup")),
                  RegValue::string("PathDBData", "/"));
    return tree;
}

bool isOwn(const RegKeyData &key)
{
    const QString own = normalizeKeyPath(QString::fromLatin1(ProgramKey));
    return key.root == Root::CurrentUser &&
           (key.path.compare(own, Qt::CaseInsensitive) == 0 ||
            key.path.startsWith(own + QLatin1Char('\\'), Qt::CaseInsensitive));
}

// The values of a key whose name begins with `prefix` (all of them for an empty one).
QList<RegValue> valuesOf(const RegTree &tree, const QString &key, const QString &prefix)
{
    QList<RegValue> found;
    if (const RegKeyData *k = tree.findKey(Root::CurrentUser, key))
        for (const RegValue &v : k->values)
            if (v.name.startsWith(prefix, Qt::CaseInsensitive))
                found.append(v);
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    TIORegistry importer;
    if (importer.CheckScript(bytes) != TIORegistry::Result::Imported)
        return 0;
    const RegTree before = settings();
    RegTree after = before;
    TIORegistry::Apply(parseRegScript(bytes), after);

    // Nothing outside the program's keys appears, goes or changes.
    QList<RegKeyData> outsideBefore, outsideAfter;
    for (const RegKeyData &k : before.keys())
        if (!isOwn(k))
            outsideBefore.append(k);
    for (const RegKeyData &k : after.keys())
        if (!isOwn(k))
            outsideAfter.append(k);
    if (outsideBefore != outsideAfter)
        std::abort();
    // The protected entries are as they were, and the program's key is still there.
    const struct {
        const char *key;
        const char *prefix;
    } guarded[] = {
        {"System", ""},    {"Update", ""},     {"Update\\Sub", ""},       {"Version", ""},
        {"Setup", "Path"}, {"Setup", "Proxy"}, {"Einstellungen", "Proxy"}};
    for (const auto &g : guarded) {
        const QString key = ProgramSubkey(QString::fromLatin1(g.key));
        const QString prefix = QString::fromLatin1(g.prefix);
        if (valuesOf(before, key, prefix) != valuesOf(after, key, prefix) ||
            !after.findKey(Root::CurrentUser, key))
            std::abort();
    }
    return 0;
}
