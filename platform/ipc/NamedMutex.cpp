#include "platform/ipc/NamedMutex.h"

#include "platform/ipc/RuntimeFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dv::ipc
{

NamedMutex::NamedMutex(const QString &name)
{
    const QString session = sessionName();
    m_path = runtimeFolder() + QLatin1Char('/') + fileNameOf(name) +
             (session.isEmpty() ? QString() : QLatin1Char('.') + session) + QStringLiteral(".lock");
}

NamedMutex::~NamedMutex()
{
    release();
}

bool NamedMutex::tryAcquire()
{
    m_heldElsewhere = false;
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void NamedMutex::release()
{
    // The lock file stays: removing it would let a later process lock a new file while an
    // earlier one still holds the old one.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace dv::ipc
