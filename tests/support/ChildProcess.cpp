/*
 * Lets a test run a registered function in a fresh copy of the test executable. Registration fills
 * a name-to-function map during static initialisation. The relaunched process finds "--dv-child
 * <name>" in argv, looks the name up and runs the function with the remaining arguments. On the
 * parent side the child is started with the same executable path, and its exit code is waited for.
 */
#include "tests/support/ChildProcess.h"

#include <QCoreApplication>
#include <QMap>

#include <cstring>

namespace dv::test
{

namespace
{
// A function-local static, so registrations made by other files' static initialisers find the map
// already constructed, whatever the initialisation order.
QMap<QString, ChildMain> &children()
{
    static QMap<QString, ChildMain> map;
    return map;
}
constexpr const char *kChildFlag = "--dv-child";
} // namespace

bool registerChild(const char *name, ChildMain main)
{
    children().insert(QString::fromLatin1(name), std::move(main));
    return true;
}

bool runChildFromCommandLine(int argc, char **argv, int &exitCode)
{
    if (argc < 3 || std::strcmp(argv[1], kChildFlag) != 0)
        return false;
    const auto it = children().constFind(QString::fromLocal8Bit(argv[2]));
    if (it == children().constEnd()) {
        // 127 tells the parent that no child was registered under that name, which differs from
        // runChild's -1 for a crash or timeout.
        exitCode = 127;
        return true;
    }
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    exitCode = (*it)(args);
    return true;
}

void startChild(QProcess &process, const QString &name, const QStringList &args)
{
    // The child's stderr goes straight to the test's own stderr, while its stdout stays readable
    // through the QProcess.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QString::fromLatin1(kChildFlag), name} + args);
}

int runChild(const QString &name, const QStringList &args, int timeoutMs)
{
    QProcess p;
    startChild(p, name, args);
    if (!p.waitForFinished(timeoutMs)) {
        // The child is killed and reaped so a hung child does not outlive the call, and -1 then
        // stands for the timeout.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace dv::test
