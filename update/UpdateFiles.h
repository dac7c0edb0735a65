// Where downloaded files may land, and how they are put there.
//
// Every file the update assistant writes (an entry's target, a member of a package) must lie
// inside the program folder or the database folder. A target is refused when it has no file
// name or control characters in it, names a folder, holds a ".." step, is absolute outside
// those folders (a drive letter counts as absolute), or reaches outside them through a link.
// Files are replaced atomically: the new content is written beside the target and renamed
// over it, so a failed write leaves the old file whole.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

namespace dv::update
{

enum class TargetProblem {
    None,
    Invalid,    // no file name, or control characters in it
    ParentStep, // a ".." step
    Absolute,   // an absolute name where only a relative one may stand (package members)
    Outside,    // the path, or a link on it, leads outside the allowed folders
    Folder,     // an existing folder stands where the file would go
};

struct TargetCheck {
    QString path; // the checked absolute path, links resolved (valid with TargetProblem::None)
    TargetProblem problem = TargetProblem::None;
    bool ok() const { return problem == TargetProblem::None; }
};

// Checks `target` ("\" and "/" both separate folders). A relative target is taken below
// `baseFolder`; with `relativeOnly` an absolute target is refused as such. `allowedFolders`
// are the folders the result must lie in; folders that do not exist allow nothing.
TargetCheck CheckTarget(const QString &target, const QString &baseFolder,
                        const QStringList &allowedFolders, bool relativeOnly = false);

// Writes `bytes` to `path` through a file beside it that is renamed over it; missing folders
// are created. False when it failed (the reason goes to the log).
bool WriteFileAtomically(const QString &path, const QByteArray &bytes);
// The same with the content of the file `from`, copied a piece at a time.
bool CopyFileAtomically(const QString &from, const QString &path);
// The same with `size` bytes of `source` from `offset` on, copied a piece at a time.
bool CopyRangeAtomically(QIODevice &source, qint64 offset, qint64 size, const QString &path);

} // namespace dv::update
