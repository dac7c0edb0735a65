// The file that holds one user's registry, shared by every process of the user.
//
// Reads parse the file again whenever it changed on disk, so a read sees what another process
// wrote. A change takes an exclusive lock on a side file (path + ".lock"), reads the current
// content, applies the change, writes a temporary file beside the target and renames it over
// the target; two processes changing different values at the same time therefore lose
// neither, and a reader never sees a half-written file.
#pragma once

#include "platform/registry/RegTree.h"

#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

namespace dv::registry
{

class RegistryFile
{
public:
    explicit RegistryFile(const QString &path);

    // The file in $DORVANE_REGISTRY, else $XDG_CONFIG_HOME/Dorvane/registry.reg (with the
    // usual fallback ~/.config when XDG_CONFIG_HOME is not set). Read again at every call.
    static QString userPath();
    // The shared instance for userPath(); one per path within the process.
    static std::shared_ptr<RegistryFile> forUser();
    static std::shared_ptr<RegistryFile> forPath(const QString &path);

    const QString &path() const { return m_path; }

    // The current content; a missing file is an empty registry. Lines of the file that cannot
    // be read are skipped (and reported through the log), the rest stays readable. The first
    // change after that keeps the damaged file as path + ".bak".
    RegTree snapshot();

    // Applies `change` to the current content under the lock and writes the result. When
    // `change` returns false nothing is written. Throws RegistryError when the file cannot be
    // locked, read or written; the file on disk is then unchanged.
    void modify(const std::function<bool(RegTree &)> &change);

private:
    RegTree readLocked(); // caller holds m_mutex
    QString m_path;
    QMutex m_mutex;
    RegTree m_cache;
    // Identity of the file the cache was read from: device, inode, size, modification time.
    struct Stamp {
        quint64 dev = 0, ino = 0;
        qint64 size = -1, mtimeNs = 0;
        bool operator==(const Stamp &) const = default;
    } m_stamp;
    bool m_cacheValid = false;
    bool m_damaged = false; // the file had lines that could not be read
};

} // namespace dv::registry
