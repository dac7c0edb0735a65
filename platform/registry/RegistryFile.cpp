/*
 * Implements the per-user registry file. forPath hands out one shared instance per absolute path;
 * snapshot re-reads under the instance mutex. modify adds a cross-process flock on a side file,
 * re-reads, applies the caller's change and replaces the file through a temporary file and rename.
 * readLocked parses only when the device, inode, size or nanosecond modification time differ from
 * the cached stamp, and records parse errors so that modify can keep a ".bak" copy. System
 * failures raise RegistryError carrying strerror text.
 */
#include "platform/registry/RegistryFile.h"

#include "platform/registry/RegScript.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRegistry, "dorvane.platform.registry")

namespace dv::registry
{

namespace
{

QString sysError(const QString &what, const QString &path, int err)
{
    // Gives text such as: Cannot open "<path>": No such file or directory.
    return QStringLiteral("%1 \"%2\": %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(err)));
}

// Holds an open descriptor and closes it on every way out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool readAll(int fd, QByteArray &out)
{
    out.clear();
    char buf[65536];
    for (;;) {
        // Loops until end of file, retrying on EINTR; on another error it returns false with errno
        // left for the caller's message.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        out.append(buf, n);
    }
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // A short write continues from the offset reached.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

RegistryFile::RegistryFile(const QString &path) : m_path(path) {}

QString RegistryFile::userPath()
{
    // A non-empty DORVANE_REGISTRY overrides the XDG location.
    const QByteArray env = qgetenv("DORVANE_REGISTRY");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Dorvane/registry.reg");
}

std::shared_ptr<RegistryFile> RegistryFile::forUser()
{
    return forPath(userPath());
}

std::shared_ptr<RegistryFile> RegistryFile::forPath(const QString &path)
{
    static QMutex mutex;
    // weak_ptr lets an instance die with its last user; an expired entry fails lock() and is
    // overwritten below.
    static QHash<QString, std::weak_ptr<RegistryFile>> files;
    QMutexLocker lock(&mutex);
    // Relative and absolute spellings of one file share one instance and one mutex.
    const QString key = QFileInfo(path).absoluteFilePath();
    if (auto existing = files.value(key).lock())
        return existing;
    auto made = std::make_shared<RegistryFile>(key);
    files.insert(key, made);
    return made;
}

RegTree RegistryFile::readLocked()
{
    const QByteArray native = QFile::encodeName(m_path);
    Fd f;
    f.fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) {
        // A default Stamp has size -1, so once the file appears its stamp always differs and it is
        // parsed.
        if (errno == ENOENT) {
            m_cache = RegTree();
            m_stamp = Stamp();
            m_cacheValid = true;
            m_damaged = false;
            return m_cache;
        }
        throw RegistryError(sysError(QStringLiteral("Cannot open"), m_path, errno));
    }
    struct stat st {
    };
    if (::fstat(f.fd, &st) != 0)
        throw RegistryError(sysError(QStringLiteral("Cannot read"), m_path, errno));
    const Stamp stamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                      qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    // An unchanged file is returned from the cache without reading its bytes.
    if (m_cacheValid && stamp == m_stamp)
        return m_cache;
    QByteArray bytes;
    if (!readAll(f.fd, bytes))
        throw RegistryError(sysError(QStringLiteral("Cannot read"), m_path, errno));
    const RegScript script = parseRegScript(bytes);
    for (const QString &e : script.errors)
        qCWarning(lcRegistry).noquote() << m_path << e;
    RegTree tree;
    applyRegScript(script, tree);
    m_damaged = !script.errors.isEmpty();
    m_cache = tree;
    m_stamp = stamp;
    m_cacheValid = true;
    return m_cache;
}

RegTree RegistryFile::snapshot()
{
    QMutexLocker lock(&m_mutex);
    return readLocked();
}

void RegistryFile::modify(const std::function<bool(RegTree &)> &change)
{
    QMutexLocker lock(&m_mutex);
    const QString dir = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(dir))
        throw RegistryError(QStringLiteral("Cannot create the folder \"%1\"").arg(dir));

    const QByteArray lockName = QFile::encodeName(m_path + QStringLiteral(".lock"));
    Fd lockFd;
    // The lock lives on a side file because the rename below replaces the target's inode, and a
    // lock held on the old inode would not exclude later writers.
    lockFd.fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd.fd < 0)
        throw RegistryError(sysError(QStringLiteral("Cannot lock"), m_path, errno));
    // flock may be interrupted by a signal; only EINTR retries.
    while (::flock(lockFd.fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw RegistryError(sysError(QStringLiteral("Cannot lock"), m_path, errno));
    }

    // Always from the file: another process may have written since our last read.
    m_cacheValid = false;
    RegTree tree = readLocked();
    // Returning here closes the lock descriptor, which releases the lock, and the file stays
    // untouched.
    if (!change(tree))
        return;
    const QByteArray data = writeRegScript(tree);

    QByteArray tmpName = QFile::encodeName(m_path + QStringLiteral(".XXXXXX"));
    Fd tmp;
    // mkostemp rewrites the XXXXXX in tmpName in place, so tmpName then names the real file for
    // rename and unlink.
    tmp.fd = ::mkostemp(tmpName.data(), O_CLOEXEC); // created with mode 0600
    if (tmp.fd < 0)
        throw RegistryError(sysError(QStringLiteral("Cannot write"), m_path, errno));
    const QByteArray target = QFile::encodeName(m_path);
    if (m_damaged) {
        // Lines we could not read are not written back: keep the file as it was beside the
        // new one, so that nothing the user wrote by hand is lost.
        const QByteArray backup = QFile::encodeName(m_path + QStringLiteral(".bak"));
        ::unlink(backup.constData());
        // link fails when the name exists, hence the unlink before it. The backup becomes a second
        // name for the current inode, which keeps the old content after rename replaces the
        // target.
        if (::link(target.constData(), backup.constData()) != 0)
            qCWarning(lcRegistry).noquote() << "cannot keep" << m_path << "as" << backup;
    }
    // Data is flushed to disk before the rename, so the target name only ever points at a complete
    // file.
    if (!writeAll(tmp.fd, data) || ::fchmod(tmp.fd, 0600) != 0 || ::fsync(tmp.fd) != 0 ||
        ::rename(tmpName.constData(), target.constData()) != 0) {
        // errno is saved because unlink may overwrite it.
        const int err = errno;
        ::unlink(tmpName.constData());
        throw RegistryError(sysError(QStringLiteral("Cannot write"), m_path, err));
    }
    // The next read compares stamps with the newly written file and parses it again.
    m_cacheValid = false;
}

} // namespace dv::registry
