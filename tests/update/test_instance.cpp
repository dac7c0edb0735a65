// One update assistant per user: a second start, as F12 in a newly started main program makes
// one beside an assistant left from before, brings the running one to the front and ends
// without a window of its own.
#include "tests/update/UpdateFixture.h"

#include "platform/ipc/NamedMutex.h"
#include "tests/support/ChildProcess.h"
#include "update/AssistantInstance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace
{

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

// The assistant as the program runs it, over the program file given. Once its window is up,
// the user works in another window; then it prints "ready", and "front" when its window comes
// to the front again.
DV_CHILD_MAIN(runningAssistant)
{
    dv::shell::ScriptedServices shell;
    QWidget other;
    QTimer::singleShot(0, [&other] {
        other.show();
        other.activateWindow();
        if (!QTest::qWaitForWindowActive(&other)) {
            QCoreApplication::exit(5);
            return;
        }
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [] {
            if (qobject_cast<dv::update::TMainForm *>(QApplication::activeWindow()))
                say("front");
        });
        say("ready");
    });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(3); });
    return dv::update::RunUpdateAssistant(args.value(0));
}

// An assistant that runs but cannot be reached (it is still starting): it holds only the lock.
DV_CHILD_MAIN(lockedAssistant)
{
    dv::ipc::NamedMutex lock(QStringLiteral("Update-Assistent"));
    if (!lock.tryAcquire())
        return 2;
    say("ready");
    QTimer::singleShot(30000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

namespace
{

struct SecondStartCase {
    const char *name;
    const char *first;      // the child that plays the first assistant
    QStringList messages;   // what the second start tells the user
    bool firstComesToFront; // the first assistant's window comes to the front
};

class SecondAssistant : public dv::test::UpdateTest,
                        public ::testing::WithParamInterface<SecondStartCase>
{
protected:
    void TearDown() override
    {
        if (first.state() != QProcess::NotRunning) {
            first.kill();
            first.waitForFinished(5000);
        }
    }
    QProcess first;
};

TEST_P(SecondAssistant, DoesNotRunBesideTheFirst)
{
    const SecondStartCase &c = GetParam();
    dv::test::startChild(first, QString::fromLatin1(c.first),
                         {prog() + QStringLiteral("DVUpdate")});
    ASSERT_TRUE(first.waitForReadyRead(30000)) << first.readAllStandardError().constData();
    ASSERT_EQ(first.readLine().trimmed(), QByteArray("ready"));

    // The second start, in this process; a window of its own would keep it running.
    bool ownWindow = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&ownWindow] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<dv::update::TMainForm *>(w) && w->isVisible()) {
                ownWindow = true;
                QCoreApplication::exit(99);
            }
    });
    watch.start(50);
    const int result = dv::update::RunUpdateAssistant(prog() + QStringLiteral("DVUpdate"));
    watch.stop();

    EXPECT_FALSE(ownWindow) << "a second assistant's window came up";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shell.prompter->shownTexts(), c.messages.join(QStringLiteral("\n---\n")));
    if (c.firstComesToFront) {
        ASSERT_TRUE(first.canReadLine() || first.waitForReadyRead(30000));
        EXPECT_EQ(first.readLine().trimmed(), QByteArray("front"));
    }
    EXPECT_EQ(first.state(), QProcess::Running) << "the first assistant runs on";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondAssistant,
    ::testing::Values(SecondStartCase{"FirstComesToFront", "runningAssistant", {}, true},
                      SecondStartCase{"FirstUnreachableIsNamed",
                                      "lockedAssistant",
                                      {QStringLiteral("Der Update-Assistent läuft bereits.")},
                                      false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
