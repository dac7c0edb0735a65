// Plays the user's part in a modal dialog that a command under test shows: once a dialog of
// type T is the active modal window and visible, `answer` gets it (and must close it).
#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>

namespace dv::test
{

template <typename T> void AnswerModalWhenShown(QObject *owner, std::function<void(T &)> answer)
{
    auto *poll = new QTimer(owner);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        answer(*dialog);
    });
    poll->start();
}

} // namespace dv::test
