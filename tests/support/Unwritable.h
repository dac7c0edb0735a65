// Makes a file or folder unwritable for every user, root included, for as long as the guard
// lives: the file system's immutable flag. Permission bits would not do, since the tests run as
// root in CI and root ignores them. `ok()` is false where the file system or the user cannot
// set the flag; the guard then changed nothing.
#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dv::test
{

class Unwritable
{
public:
    explicit Unwritable(const QString &path) : m_path(QFile::encodeName(path)) { m_ok = set(true); }
    ~Unwritable()
    {
        if (m_ok)
            set(false);
    }
    Unwritable(const Unwritable &) = delete;
    Unwritable &operator=(const Unwritable &) = delete;
    bool ok() const { return m_ok; }

private:
    bool set(bool on) const
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_ok = false;
};

} // namespace dv::test
