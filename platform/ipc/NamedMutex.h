// A named mutex between the processes of one user's session (one display), for refusing a
// second running instance there while the same user may run the program on another display.
// It is an exclusive lock on a file in the runtime folder, named after the mutex and the
// display (RuntimeFolder.h): the system drops the lock when the process ends, however it
// ends, so a crashed instance never blocks the next start.
#pragma once

#include <QString>

namespace dv::ipc
{

class NamedMutex
{
public:
    explicit NamedMutex(const QString &name);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // Takes the mutex without waiting. False when another holder has it (the mutex "already
    // exists"; heldElsewhere() then tells so), or when the lock file cannot be opened.
    bool tryAcquire();
    // After a failed tryAcquire: another holder has the mutex (false: the lock file could not
    // be opened or locked at all).
    bool heldElsewhere() const { return m_heldElsewhere; }
    bool isHeld() const { return m_fd >= 0; }
    void release();

    const QString &lockPath() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_heldElsewhere = false;
};

} // namespace dv::ipc
