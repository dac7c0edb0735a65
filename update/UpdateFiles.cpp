/*
 * Checks where a downloaded file may be written, and writes files through QSaveFile. CheckTarget
 * applies its refusals in a fixed order and returns the first TargetProblem it finds; only a
 * target that passes every one gets a path, which resolveLinks supplies by making the deepest
 * existing part canonical. The three writers follow one pattern: create the folder, open a
 * QSaveFile, write, commit. CopyFileAtomically hands its whole source to CopyRangeAtomically, and
 * every failure is logged under lcUpdate and returned as false.
 */
#include "update/UpdateFiles.h"

#include "core/DVSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

Q_LOGGING_CATEGORY(lcUpdate, "dorvane.update")

namespace dv::update
{

namespace
{

bool hasDriveLetter(const QString &path)
{
    // Only the first two characters count: "C:x" and "c:/x" match, while a one-character name or
    // "1:x" does not.
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

// The path with its links resolved: the deepest part that exists is made canonical and the
// rest appended. Empty when a link on the way leads nowhere.
QString resolveLinks(const QString &cleanAbsolute)
{
    // Example: for "/a/b/c" where only "/a" exists, the loop collects rest = ["b", "c"] and stops
    // at "/a". The result is the canonical "/a" with "b" and "c" appended.
    QString existing = cleanAbsolute;
    QStringList rest;
    for (;;) {
        const QFileInfo fi(existing);
        if (fi.isSymLink() && !fi.exists())
            return {}; // a dangling link: where it would lead is not known
        // Reaching the root ends the walk even when nothing below it exists, so the loop always
        // ends.
        if (fi.exists() || fi.isRoot())
            break;
        rest.prepend(fi.fileName());
        existing = fi.path();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return {};
    for (const QString &part : rest)
        resolved = AddBackslash(resolved) + part;
    return resolved;
}

} // namespace

TargetCheck CheckTarget(const QString &target, const QString &baseFolder,
                        const QStringList &allowedFolders, bool relativeOnly)
{
    TargetCheck check;
    QString path = target;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Any character below 0x20, or DEL, refuses the target, whatever part of the name it is in.
    const bool control = std::any_of(
        path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20 || c == QChar(0x7F); });
    if (parts.isEmpty() || path.endsWith(QLatin1Char('/')) || control) {
        check.problem = TargetProblem::Invalid;
        return check;
    }
    // ".." is tested on the split parts, before cleanPath could fold it away. A "." step is not
    // refused; cleanPath removes it.
    if (parts.contains(QLatin1String(".."))) {
        check.problem = TargetProblem::ParentStep;
        return check;
    }
    const bool absolute = path.startsWith(QLatin1Char('/')) || hasDriveLetter(path);
    if (absolute && relativeOnly) {
        check.problem = TargetProblem::Absolute;
        return check;
    }
    // A drive-letter target never passes, even when relativeOnly is false, because it is refused
    // before it is joined to baseFolder.
    if (hasDriveLetter(path)) {
        check.problem = TargetProblem::Outside;
        return check;
    }
    if (!absolute)
        path = AddBackslash(baseFolder) + path;
    // Links are resolved after cleanPath. A target whose existing part is a link into another
    // folder then compares by where it really lies.
    const QString resolved = resolveLinks(QDir::cleanPath(path));
    if (resolved.isEmpty()) {
        check.problem = TargetProblem::Outside;
        return check;
    }
    bool inside = false;
    // Each allowed folder is made canonical in the same way. A folder that does not exist gives an
    // empty root and is skipped, so it allows nothing.
    for (const QString &folder : allowedFolders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && resolved.startsWith(AddBackslash(root)))
            inside = true;
    }
    if (!inside) {
        check.problem = TargetProblem::Outside;
        return check;
    }
    // This is checked last, so an existing folder is reported as Folder only when it lies inside
    // an allowed folder.
    if (QFileInfo(resolved).isDir()) {
        check.problem = TargetProblem::Folder;
        return check;
    }
    check.path = resolved;
    return check;
}

bool WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        qCWarning(lcUpdate) << "cannot create the folder of" << path;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcUpdate) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool CopyRangeAtomically(QIODevice &source, qint64 offset, qint64 size, const QString &path)
{
    // The seek comes first, so a source that cannot be positioned leaves no new folder behind.
    if (!source.seek(offset)) {
        qCWarning(lcUpdate) << "cannot read the source of" << path;
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) {
        qCWarning(lcUpdate) << "cannot create the folder of" << path;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcUpdate) << "cannot write" << path << file.errorString();
        return false;
    }
    qint64 left = size;
    // The copy goes in pieces of at most 64 KiB. Example: a size of 150000 is read as 65536, 65536
    // and 18928. A size of 0 skips the loop and commits an empty file.
    while (left > 0) {
        const QByteArray chunk = source.read(qMin<qint64>(left, 1 << 16));
        // An empty read before `left` reaches 0 means the source ended early. The function returns
        // without commit, so no truncated file replaces the target.
        if (chunk.isEmpty() || file.write(chunk) != chunk.size()) {
            qCWarning(lcUpdate) << "cannot copy to" << path << file.errorString();
            return false; // the save file is discarded
        }
        left -= chunk.size();
    }
    if (!file.commit()) {
        qCWarning(lcUpdate) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

bool CopyFileAtomically(const QString &from, const QString &path)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        qCWarning(lcUpdate) << "cannot read" << from << source.errorString();
        return false;
    }
    return CopyRangeAtomically(source, 0, source.size(), path);
}

} // namespace dv::update
