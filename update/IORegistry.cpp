#include "update/IORegistry.h"

#include "core/DVSystem.h"
#include "platform/registry/RegistryFile.h"
#include "platform/shell/Prompter.h"
#include "update/UpdateFiles.h"

#include <QFile>

namespace dv::update
{

using dv::registry::RegScript;
using dv::registry::RegScriptEntry;
using dv::registry::Root;

namespace
{

bool isOwnKey(const RegScriptEntry &entry)
{
    if (entry.root != Root::CurrentUser)
        return false;
    // Key names compare without regard to case; the paths are normalized by the reader.
    const QString own = dv::registry::normalizeKeyPath(QString::fromLatin1(ProgramKey));
    return entry.path.compare(own, Qt::CaseInsensitive) == 0 ||
           entry.path.startsWith(own + QLatin1Char('\\'), Qt::CaseInsensitive);
}

} // namespace

TIORegistry::Result TIORegistry::check(const RegScript &script)
{
    ProblemLine = 0;
    ProblemKey.clear();
    if (!script.unreadLines.isEmpty()) {
        ProblemLine = script.unreadLines.first();
        return LastResult = Result::Unreadable;
    }
    for (const RegScriptEntry &entry : script.entries) {
        if (!isOwnKey(entry)) {
            ProblemLine = entry.line;
            ProblemKey = dv::registry::rootName(entry.root);
            if (!entry.path.isEmpty())
                ProblemKey += QLatin1Char('\\') + entry.path;
            return LastResult = Result::Outside;
        }
    }
    return LastResult = Result::Imported;
}

TIORegistry::Result TIORegistry::CheckScript(const QByteArray &bytes)
{
    return check(dv::registry::parseRegScript(bytes));
}

bool TIORegistry::ImportRegistryFile(const QString &fileName, bool /*flag*/)
{
    QByteArray bytes;
    if (ImportSource == eiProperty) {
        bytes = RegistryData.join(QLatin1Char('\n')).toUtf8();
    } else {
        QFile file(fileName);
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            LastResult = Result::Missing;
            dv::shell::showMessage(QStringLiteral("File \"") + fileName +
                                   QStringLiteral("\" not found."));
            return false;
        }
        bytes = file.readAll();
    }
    const RegScript script = dv::registry::parseRegScript(bytes);
    if (check(script) != Result::Imported)
        return false;
    try {
        dv::registry::RegistryFile::forUser()->modify([&script](dv::registry::RegTree &tree) {
            dv::registry::applyRegScript(script, tree);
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
