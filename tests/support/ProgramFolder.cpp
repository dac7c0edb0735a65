/*
 * Copies the build's reference content into a test's program directory: the files at the top of
 * that folder and in its pictures subfolder go into same-named folders, made as needed, and the
 * first folder or file that fails ends the copy with false.
 */
#include "tests/support/ProgramFolder.h"

#include "data/ReferenceContent.h"

#include <QDir>
#include <QFile>

namespace dv::test
{

bool CopyReferenceContent(const QString &programDir)
{
    const QDir from(QDir(QStringLiteral(DV_PROGDIR))
                        .filePath(QLatin1String(dv::data::ReferenceContentFolderName)));
    const QDir to(QDir(programDir).filePath(QLatin1String(dv::data::ReferenceContentFolderName)));
    for (const QString &sub : {QString(), QStringLiteral("pictures")}) {
        const QDir source(from.filePath(sub));
        if (!QDir().mkpath(to.filePath(sub)))
            return false;
        for (const QString &f : source.entryList(QDir::Files))
            if (!QFile::copy(source.filePath(f), QDir(to.filePath(sub)).filePath(f)))
                return false;
    }
    return true;
}

} // namespace dv::test
