// The peak memory of `dorvane` after its start over the large test cellar (50,000 wines, a
// 53 MB database file), as the system counts it: the program of this build starts offscreen
// with settings of its own (the defaults of a new user, the database folder set), shows its main
// window and waits for the user; once it has used no processor time for a second, the highest
// resident set size it reached (VmHWM) is read and the program is ended. Goal: at most 128 MiB.
//
//   bench-bin/bench_memory [wines] [program]
//
// A heap profile of the same start: run the program under heaptrack with the folder and
// settings this one prints (DV_MEMORY_KEEP=1 keeps them).
#include "bench/generate_cellar.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace
{

constexpr double GoalMiB = 128;

// A field of /proc/<pid>/status in KiB, -1 when missing.
qint64 StatusKiB(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// User and system time of the process in clock ticks, -1 when it is gone.
qint64 CpuTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold blanks, start past its ")".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int wines = args.size() > 1 ? args.at(1).toInt() : 50000;
    const QString program =
        args.size() > 2 ? args.at(2) : QStringLiteral(DV_PROGDIR) + QStringLiteral("dorvane");
    if (wines < 1 || !QFile::exists(program)) {
        std::fprintf(stderr, "usage: bench_memory [wines] [program]\n");
        return 2;
    }

    QTemporaryDir home;
    home.setAutoRemove(qEnvironmentVariable("DV_MEMORY_KEEP") != QLatin1String("1"));
    const QString registry = home.filePath(QStringLiteral("registry.reg"));
    qputenv("DORVANE_REGISTRY", QFile::encodeName(registry));
    const QString folder = home.filePath(QStringLiteral("Data")) + QLatin1Char('/');
    const dv::bench::CellarCounts counts =
        dv::bench::generateCellar(folder, TablePassword(), dv::bench::cellarSizeForWines(wines));
    std::fprintf(stderr, "%s\n", qPrintable(dv::bench::describeCellar(counts)));
    {
        TSetupPara setup(home.path() + QLatin1Char('/'));
        setup.LoadFromRegistry();
        setup.PathDBData = folder;
        setup.ShowQuotes = false; // no quotation prompt while the program waits
        setup.SaveToRegistry();
    }
    // A runtime folder of its own: the single-instance lock of another running program is not
    // this one's.
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess dorvane;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DORVANE_REGISTRY"), registry);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    dorvane.setProcessEnvironment(env);
    dorvane.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    std::printf("settings %s\nprogram  %s\n", qPrintable(registry), qPrintable(program));
    QElapsedTimer clock;
    clock.start();
    dorvane.start(program, {});
    if (!dorvane.waitForStarted()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const qint64 pid = dorvane.processId();
    // Started once it has been idle for a second (and ran at least two: the splash pause).
    qint64 ticks = -1;
    int idle = 0;
    while (idle < 10 && clock.elapsed() < 60000) {
        QThread::msleep(100);
        const qint64 now = CpuTicks(pid);
        if (now < 0)
            break;
        idle = now == ticks && clock.elapsed() > 2000 ? idle + 1 : 0;
        ticks = now;
    }
    const qint64 peak = StatusKiB(pid, "VmHWM:");
    const qint64 resident = StatusKiB(pid, "VmRSS:");
    dorvane.terminate();
    if (!dorvane.waitForFinished(5000))
        dorvane.kill();
    if (peak < 0) {
        std::fprintf(stderr, "the program ended before it was measured\n");
        return 1;
    }
    std::printf("\n%lld wines, database file %.1f MB\n", counts.wines,
                double(counts.fileBytes) / 1e6);
    std::printf("peak memory after start (VmHWM): %7.1f MiB (goal: at most %.0f MiB)\n",
                double(peak) / 1024.0, GoalMiB);
    std::printf("resident when idle (VmRSS):      %7.1f MiB\n", double(resident) / 1024.0);
    return 0;
}
