// Test entry point: one QApplication for the whole test executable (offscreen), so that widget
// and dialog tests can create windows without a display. Started with "--dv-child <name>", it
// runs that registered child function instead (ChildProcess.h).
//
// Every test process gets its own home, config, runtime and temp folders below the build's
// test-home, so that no test touches the user's own registry or runtime folder and tests run
// in parallel never meet in a shared lock, socket or registry file. Child processes inherit the
// folders of the test that started them.
#include "tests/support/ChildProcess.h"
#include "tests/support/EventDelivery.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <utility>

#include <unistd.h>

// Sanitizer options live here rather than in the test environment so that every way of
// starting a test executable (CTest, test discovery, by hand) gets the same ones.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0:abort_on_error=1";
}
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

namespace
{

dv::test::EventDelivery &eventDelivery()
{
    static dv::test::EventDelivery delivery;
    return delivery;
}

class TestApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (const dv::test::EventDelivery &delivery = eventDelivery())
            return delivery([&] { return QApplication::notify(receiver, event); }, event);
        return QApplication::notify(receiver, event);
    }
};

QString preparePrivateFolders()
{
    if (qEnvironmentVariableIsSet("DV_TEST_PROCESS_HOME"))
        return {}; // a child: keep the parent's folders, and leave their removal to it
    const QString home =
        QStringLiteral(DV_TEST_HOME) + QStringLiteral("/p%1").arg(static_cast<qint64>(getpid()));
    QDir(home).removeRecursively();
    for (const char *sub : {"config", "runtime", "tmp"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("DV_TEST_PROCESS_HOME", home.toUtf8());
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/runtime")).toUtf8());
    qputenv("TMPDIR", (home + QStringLiteral("/tmp")).toUtf8());
    return home;
}

} // namespace

dv::test::EventDelivery dv::test::setEventDelivery(EventDelivery delivery)
{
    return std::exchange(eventDelivery(), std::move(delivery));
}

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString ownHome = preparePrivateFolders();
    int result = 0;
    {
        TestApplication app(argc, argv);
        int childExit = 0;
        if (dv::test::runChildFromCommandLine(argc, argv, childExit))
            return childExit;
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!ownHome.isEmpty())
        QDir(ownHome).removeRecursively();
    return result;
}
