// The update assistant's request to end the main program, sent from another process as the
// assistant sends it, inside the program's event loop with the program's own question boxes:
// the window comes to the front and closes as the user closes it, a second request while its
// questions are open changes nothing, and an answer that keeps the program running reaches the
// assistant.
#include "app/Startup.h"
#include "platform/ipc/GlobalAtom.h"
#include "platform/shell/QtServices.h"
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TypeText.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

// The assistant's side of one request: prints "sent" once the request is on its way, then what
// came back: "answer <text>", or "closed" when the program closed the connection.
DV_CHILD_MAIN(endRequest)
{
    const auto say = [](const QByteArray &line) {
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    };
    dv::ipc::AtomRequest request;
    QObject::connect(&request, &dv::ipc::AtomRequest::answered, [&say](const QString &answer) {
        say("answer " + answer.toUtf8());
        QCoreApplication::exit(0);
    });
    QObject::connect(&request, &dv::ipc::AtomRequest::closed, [&say] {
        say("closed");
        QCoreApplication::exit(0);
    });
    if (!request.send(QString::fromLatin1(UpdateAtomName)))
        return 2;
    say("sent");
    QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

namespace
{

const QString SaveQuestion = QStringLiteral("Wollen Sie die letzte Änderung jetzt speichern?");
const QString CloseQuestion = QStringLiteral("Anwendung schließen?");
const QString Remark = QStringLiteral("kühl lagern");

struct EndCase {
    const char *name;
    bool edit;             // a remark typed and not saved
    QStringList answers;   // the buttons clicked, one per question
    QStringList asked;     // the questions the program asks
    bool ends;             // the program ends
    const char *assistant; // what the assistant hears back
};

class UpdateRequest : public MainEventLoopTest, public ::testing::WithParamInterface<EndCase>
{
protected:
    void TearDown() override
    {
        for (const auto &p : requests)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        MainEventLoopTest::TearDown();
    }
    // A request from an update assistant of its own, on its way once this returns.
    void sendRequest()
    {
        requests.push_back(std::make_unique<QProcess>());
        QProcess &p = *requests.back();
        dv::test::startChild(p, QStringLiteral("endRequest"));
        ASSERT_TRUE(p.waitForReadyRead(30000));
        ASSERT_EQ(p.readLine().trimmed(), QByteArray("sent"));
    }
    static QString textOf(QWidget &box)
    {
        QStringList texts;
        for (QLabel *label : box.findChildren<QLabel *>())
            if (!label->text().isEmpty())
                texts << label->text();
        return texts.join(QLatin1Char('\n'));
    }
    // Answers the program's questions in turn with `captions`. At the first, a second request
    // comes from another assistant; the first is answered once the program has heard it.
    void answerQuestions(const QStringList &captions, bool first)
    {
        AnswerNextWindow(
            answerers.get(),
            [this, captions, first](QWidget &box) {
                asked << textOf(box);
                if (!first) {
                    answer(box, captions);
                    return;
                }
                inFront = !form->isMinimized() && box.parentWidget() == form.get();
                sendRequest();
                auto *heardBoth = new QTimer(answerers.get());
                heardBoth->setInterval(10);
                QObject::connect(heardBoth, &QTimer::timeout, heardBoth,
                                 [this, heardBoth, question = QPointer<QWidget>(&box), captions] {
                                     if (heard < 2)
                                         return;
                                     heardBoth->stop();
                                     heardBoth->deleteLater();
                                     secondChangedNothing =
                                         question && question->isVisible() &&
                                         QApplication::activeModalWidget() == question;
                                     if (!secondChangedNothing) {
                                         QApplication::exit(98); // the second request took over
                                         return;
                                     }
                                     answer(*question, captions);
                                 });
                heardBoth->start();
            },
            nullptr);
    }
    void answer(QWidget &box, const QStringList &captions)
    {
        if (captions.size() > 1)
            answerQuestions(captions.mid(1), false);
        Press(box, captions.first());
        // After the last answer the loop ends, unless the program ended it already.
        if (captions.size() == 1)
            QTimer::singleShot(0, qApp, [] {
                if (!ApplicationTerminating())
                    QApplication::exit(BodyDone);
            });
    }

    std::vector<std::unique_ptr<QProcess>> requests;
    dv::ipc::GlobalAtom *atom = nullptr;
    int heard = 0;
    QStringList asked;
    bool inFront = false;
    bool secondChangedNothing = false;
};

TEST_P(UpdateRequest, TheProgramClosesAsTheUserAnswers)
{
    const EndCase &c = GetParam();
    createModule();
    addWine(QStringLiteral("Barolo"));
    show();
    // The program's own boxes, answered with clicks on their buttons.
    dv::shell::Services real = dv::shell::services();
    real.prompter = std::make_shared<dv::shell::QtPrompter>();
    dv::shell::ServicesScope boxes(real);
    atom = form->findChild<dv::ipc::GlobalAtom *>();
    ASSERT_NE(atom, nullptr);
    QObject::connect(atom, &dv::ipc::GlobalAtom::messageReceived, [this] { ++heard; });
    auto *remark = form->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo5"));

    // The program's event loop runs until the questions are answered, or until the program
    // ends it; a guard ends a loop that hangs.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(99); });
    guard.start(60000);
    QTimer::singleShot(0, form.get(), [&] {
        if (c.edit) {
            remark->setFocus();
            dv::test::typeText(remark, Remark);
            ASSERT_TRUE(damo->TWein.isEditing());
        }
        // The user works in the assistant; the program's window is out of sight.
        form->showMinimized();
        answerQuestions(c.answers, true);
        sendRequest();
    });
    const int result = QApplication::exec();
    // What the last answer left behind runs now, while the program's state is still this.
    QCoreApplication::processEvents();

    EXPECT_EQ(asked, c.asked);
    EXPECT_TRUE(inFront) << "the questions are asked over the main window, in front";
    EXPECT_TRUE(secondChangedNothing) << "the second request left the open question alone";
    EXPECT_EQ(heard, 2);
    if (c.ends) {
        EXPECT_EQ(result, 0) << "the program ends";
        EXPECT_TRUE(ApplicationTerminating());
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(form->AtomHeld());
    } else {
        EXPECT_EQ(result, BodyDone) << "the program runs on";
        EXPECT_FALSE(ApplicationTerminating());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->AtomHeld());
    }
    // Both assistants hear the same: the end (the connection closes) or that the program stays.
    for (const auto &p : requests) {
        ASSERT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->readLine().trimmed(), QByteArray(c.assistant));
        EXPECT_EQ(p->exitCode(), 0);
    }
    if (c.edit && c.ends) {
        damo->TWein.refresh();
        EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Bem_Stamm"))->asString(), Remark);
    } else if (c.edit) {
        EXPECT_TRUE(damo->TWein.isEditing()) << "the remark still waits to be saved";
        EXPECT_EQ(remark->toPlainText(), Remark);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRequest,
    ::testing::Values(
        EndCase{
            "EditSavedAndEnds", true, {"Ja", "Ja"}, {SaveQuestion, CloseQuestion}, true, "closed"},
        EndCase{
            "EditKeptWithAbbrechen", true, {"Abbrechen"}, {SaveQuestion}, false, "answer bleibt"},
        EndCase{"NoEditEnds", false, {"Ja"}, {CloseQuestion}, true, "closed"},
        EndCase{"NoEditStaysWithNein", false, {"Nein"}, {CloseQuestion}, false, "answer bleibt"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
