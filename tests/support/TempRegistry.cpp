/*
 * The constructor records DORVANE_REGISTRY and points it at registry.reg in the object's temporary
 * folder, and the destructor restores it. fileContent and setFileContent work on that file
 * directly.
 */
#include "tests/support/TempRegistry.h"

#include <QFile>

namespace dv::test
{

TempRegistry::TempRegistry()
    : m_path(m_dir.filePath(QStringLiteral("registry.reg"))),
      m_previous(qgetenv("DORVANE_REGISTRY")),
      m_hadPrevious(qEnvironmentVariableIsSet("DORVANE_REGISTRY"))
{
    qputenv("DORVANE_REGISTRY", QFile::encodeName(m_path));
}

TempRegistry::~TempRegistry()
{
    // An earlier empty value is restored as empty, not removed.
    if (m_hadPrevious)
        qputenv("DORVANE_REGISTRY", m_previous);
    else
        qunsetenv("DORVANE_REGISTRY");
}

QByteArray TempRegistry::fileContent() const
{
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TempRegistry::setFileContent(const QByteArray &bytes) const
{
    QFile f(m_path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace dv::test
