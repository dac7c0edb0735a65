/*
 * Checks the two cross-process guards: a named mutex whose lock file lives in the runtime folder,
 * and a global atom backed by a local socket that also carries a one-line message to its holder.
 * Child processes started through the DV_CHILD_MAIN entries take the mutex or atom and print
 * "ready" on stdout. The parent waits for that line before probing, so each check runs against a
 * holder known to be live. Killing a child stands for a crash and shows the guard is freed without
 * any clean-up in the holder. spinUntil keeps the parent's event loop turning so socket traffic
 * and signals arrive while a test waits.
 */
#include "platform/ipc/GlobalAtom.h"
#include "platform/ipc/NamedMutex.h"
#include "platform/ipc/RuntimeFolder.h"
#include "tests/support/ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace dv::ipc;

namespace
{
// Names of their own, so that the tests never meet a real running program nor each other
// when CTest runs them side by side.
const QString kMutex =
    QStringLiteral("Dorvane 2000 test %1").arg(QCoreApplication::applicationPid());
// The process id makes both names differ between test processes run at once; kMutex contains
// spaces, which the first NamedMutex test expects as underscores in the lock file name.
const QString kAtom = QStringLiteral("DV2-X118-test-%1").arg(QCoreApplication::applicationPid());

// The flush matters because stdout into a pipe is block-buffered; without it the parent could wait
// out its whole timeout for a line already written.
void tellReady()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

// Waits up to 10 s for each burst of output until a whole line is there; true only when that line,
// trimmed, is exactly "ready", so a child that exits early (code 2) or prints something else
// counts as not ready.
bool waitReady(QProcess &p)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(10000))
            return false;
    return p.readLine().trimmed() == "ready";
}

// Runs the event loop until `done` holds or the time is up.
template <typename F> bool spinUntil(F done, int timeoutMs = 5000)
{
    // done() is asked once more after the loop so a condition met during the last slice still
    // counts; each processEvents slice waits at most 20 ms, so the timeout can be overrun by about
    // that much.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
} // namespace

// Holds the mutex until killed.
DV_CHILD_MAIN(holdMutex)
{
    NamedMutex m(args.value(0));
    // Exit code 2 means the lock was taken already; no "ready" line follows, so waitReady fails in
    // the parent.
    if (!m.tryAcquire())
        return 2;
    tellReady();
    // A bare event loop with nothing to quit it: the child ends only when the parent kills it,
    // which is the crash case the test needs.
    QEventLoop().exec();
    return 0;
}

// Holds the atom; ends with 0 when the registered message arrives.
DV_CHILD_MAIN(holdAtom)
{
    GlobalAtom atom(args.value(0));
    if (!atom.add())
        return 2;
    // Exit code 0 comes only from this handler, so a 0 seen by the parent proves the broadcast
    // reached this holder.
    QObject::connect(&atom, &GlobalAtom::messageReceived, [] { QCoreApplication::exit(0); });
    tellReady();
    // A child that never hears the message ends with 3 after 30 s instead of hanging the run; the
    // parent checks for 0.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

TEST(NamedMutex, SecondHolderIsRefusedUntilTheFirstEndsEvenByCrash)
{
    {
        // Two objects on one name in one process act as separate holders, so the lock belongs to
        // the object, not the process; its file sits directly in runtimeFolder().
        NamedMutex first(kMutex), second(kMutex);
        EXPECT_EQ(QFileInfo(first.lockPath()).absolutePath(), runtimeFolder());
        EXPECT_TRUE(QFileInfo(first.lockPath())
                        .fileName()
                        .startsWith(QStringLiteral("Dorvane_2000_test_%1")
                                        .arg(QCoreApplication::applicationPid())));
        ASSERT_TRUE(first.tryAcquire());
        EXPECT_FALSE(second.tryAcquire());
        // release() frees the lock while first still exists, and second can take it at once.
        first.release();
        EXPECT_TRUE(second.tryAcquire());
    }

    QProcess child;
    dv::test::startChild(child, "holdMutex", {kMutex});
    ASSERT_TRUE(waitReady(child));
    NamedMutex mine(kMutex);
    EXPECT_FALSE(mine.tryAcquire());
    child.kill(); // no clean-up code runs in the child
    ASSERT_TRUE(child.waitForFinished(10000));
    // Succeeding here means the lock went away with the killed process alone, without any
    // release() in the child.
    EXPECT_TRUE(mine.tryAcquire());
}

// Each NamedMutex is built right after the environment is changed and acquired only later, so the
// display a mutex belongs to is fixed at construction: again is built for :0 like first and is
// refused.
TEST(NamedMutex, EachDisplayOfTheUserHasItsOwnAlsoWithoutARuntimeFolder)
{
    // Saved to restore at the end; isNull tells an unset variable from one set to an empty value.
    const QByteArray saved[] = {qgetenv("XDG_RUNTIME_DIR"), qgetenv("DISPLAY"),
                                qgetenv("WAYLAND_DISPLAY")};
    qunsetenv("XDG_RUNTIME_DIR");
    const auto on = [](const char *wayland, const char *x11) {
        if (wayland)
            qputenv("WAYLAND_DISPLAY", wayland);
        else
            qunsetenv("WAYLAND_DISPLAY");
        if (x11)
            qputenv("DISPLAY", x11);
        else
            qunsetenv("DISPLAY");
        return std::make_unique<NamedMutex>(kMutex);
    };
    {
        const auto first = on(nullptr, ":0");
        const auto second = on(nullptr, "localhost:10.0");
        const auto again = on(nullptr, ":0");
        // Different Wayland names give different locks even though DISPLAY is :0 as for first.
        const auto waylandA = on("wayland-0", ":0");
        const auto waylandB = on("wayland-1", ":0");
        // With neither variable set, a console session gets a lock of its own.
        const auto console = on(nullptr, nullptr);
        ASSERT_TRUE(first->tryAcquire());
        EXPECT_TRUE(second->tryAcquire()) << "another display of the same user";
        EXPECT_FALSE(again->tryAcquire()) << "the same display";
        // heldElsewhere is true although the holder is another object in this same process.
        EXPECT_TRUE(again->heldElsewhere());
        EXPECT_TRUE(waylandA->tryAcquire());
        EXPECT_TRUE(waylandB->tryAcquire());
        EXPECT_TRUE(console->tryAcquire());
    }
    const char *names[] = {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"};
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

TEST(GlobalAtom, BroadcastEndsTheHolderAndTheAtomGoesWithIt)
{
    // With no holder, broadcastMessage finds no listener and returns false.
    EXPECT_FALSE(atomExists(kAtom));
    EXPECT_FALSE(broadcastMessage(kAtom));
    QProcess child;
    dv::test::startChild(child, "holdAtom", {kAtom});
    ASSERT_TRUE(waitReady(child));
    EXPECT_TRUE(atomExists(kAtom));
    GlobalAtom second(kAtom);
    // add() fails while a live process holds the atom.
    EXPECT_FALSE(second.add()) << "a live holder keeps the atom";

    ASSERT_TRUE(broadcastMessage(kAtom));
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitCode(), 0) << "the holder must have received the message";
    // The atom vanishes once the holder has exited after the message, without the parent removing
    // anything.
    EXPECT_FALSE(atomExists(kAtom));
}

TEST(GlobalAtom, SocketLeftByACrashedHolderIsTakenOver)
{
    QProcess child;
    dv::test::startChild(child, "holdAtom", {kAtom});
    ASSERT_TRUE(waitReady(child));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    // The killed child left its socket file, yet atomExists is false: existence is judged by a
    // live listener, not by the file.
    EXPECT_TRUE(QFileInfo::exists(GlobalAtom::socketPath(kAtom))) << "stale socket expected";
    EXPECT_FALSE(atomExists(kAtom));

    GlobalAtom atom(kAtom);
    // add() takes over the stale socket path instead of failing on the leftover file.
    ASSERT_TRUE(atom.add());
    QStringList received;
    QObject::connect(&atom, &GlobalAtom::messageReceived, [&](const QString &m) { received << m; });
    EXPECT_TRUE(broadcastMessage(kAtom));
    EXPECT_TRUE(spinUntil([&] { return !received.isEmpty(); }));
    // The message delivered to the holder is the atom's own name.
    EXPECT_EQ(received, QStringList{kAtom});
    atom.remove();
    // remove() deletes the socket file as well as ending the atom.
    EXPECT_FALSE(QFileInfo::exists(GlobalAtom::socketPath(kAtom)));
    EXPECT_FALSE(atomExists(kAtom));
}

TEST(GlobalAtom, OtherTextOnTheSocketIsNotTheMessage)
{
    GlobalAtom atom(kAtom);
    ASSERT_TRUE(atom.add());
    int received = 0;
    QObject::connect(&atom, &GlobalAtom::messageReceived, [&] { ++received; });
    // Another program's message name sent to this atom's socket.
    QLocalSocket socket;
    // Connects straight to the socket path, bypassing broadcastMessage, to send a line of another
    // name.
    socket.connectToServer(GlobalAtom::socketPath(kAtom));
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write("WM_OTHER\n");
    socket.waitForBytesWritten(1000);
    // The holder drops the connection for a foreign line; waiting for that close ensures the line
    // was handled before the count is checked.
    EXPECT_TRUE(spinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(received, 0);
}

// The sender of a message waits on its connection: it hears the holder's answer, or sees the
// connection close when the holder removes the atom (its program ends).
TEST(GlobalAtom, SendersHearTheAnswerOrTheHoldersEnd)
{
    // The same setup runs twice: once the holder answers the pending senders, once it removes the
    // atom; each sender must see closed exactly once in both runs.
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "answered" : "removed");
        GlobalAtom atom(kAtom);
        ASSERT_TRUE(atom.add());
        int received = 0;
        QObject::connect(&atom, &GlobalAtom::messageReceived, [&] { ++received; });
        // Two requests at once make the holder keep more than one waiting connection.
        AtomRequest first, second;
        QStringList heard;
        int closed = 0;
        for (AtomRequest *request : {&first, &second}) {
            QObject::connect(request, &AtomRequest::answered,
                             [&heard](const QString &answer) { heard << answer; });
            QObject::connect(request, &AtomRequest::closed, [&closed] { ++closed; });
            ASSERT_TRUE(request->send(kAtom));
        }
        // received == 2 confirms both requests arrived before the holder acts.
        ASSERT_TRUE(spinUntil([&] { return received == 2; }));
        // Both wait: nothing came back yet.
        EXPECT_FALSE(spinUntil([&] { return closed > 0; }, 200));
        if (answers)
            atom.answerPending(QStringLiteral("bleibt"));
        else
            atom.remove();
        EXPECT_TRUE(spinUntil([&] { return closed == 2; }));
        const QStringList expected =
            answers ? QStringList{QStringLiteral("bleibt"), QStringLiteral("bleibt")}
                    : QStringList{};
        EXPECT_EQ(heard, expected);
    }
}
