/*
 * Builds the folder and file names where the processes of one user meet; each call reads the
 * environment again, and runtimeFolder() makes the fallback folder and sets its owner-only
 * permissions again on every call.
 */
#include "platform/ipc/RuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace dv::ipc
{

QString runtimeFolder()
{
    const QString xdg = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    // $XDG_RUNTIME_DIR is used only when it is set and names an existing folder.
    if (!xdg.isEmpty() && QDir(xdg).exists())
        return QDir::cleanPath(xdg);
    const QString dir = QDir::tempPath() + QStringLiteral("/dorvane-%1").arg(::getuid());
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

QString sessionName()
{
    QString display = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
    if (display.isEmpty())
        display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    return display.isEmpty() ? QString() : fileNameOf(display);
}

QString fileNameOf(const QString &name)
{
    QString out = name;
    // Only ASCII letters and digits are kept, so an accented letter also becomes "_"; $DISPLAY
    // ":0" gives "_0".
    for (QChar &c : out)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') &&
            c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return out;
}

} // namespace dv::ipc
