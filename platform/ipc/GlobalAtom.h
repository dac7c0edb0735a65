// A global atom with a registered message of the same name, between the processes of one
// user. The running main program holds the atom as a local socket server; another program
// (the update assistant) tests whether the atom exists by connecting to it and "broadcasts"
// the message by sending it over that connection. The connection of a message stays open, so
// that the holder can answer it (answerPending) or the sender sees the holder go. The server
// vanishes with its process; a socket file left by a crashed process is removed when the atom
// is added again.
#pragma once

#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

namespace dv::ipc
{

class GlobalAtom : public QObject
{
    Q_OBJECT
public:
    explicit GlobalAtom(const QString &name, QObject *parent = nullptr);
    ~GlobalAtom() override;

    // Starts listening. False when a live holder already answers under the name, or the
    // socket cannot be created.
    bool add();
    // Stops listening, removes the socket and closes the connections of unanswered messages;
    // returns at once.
    void remove();
    bool isAdded() const { return m_server.isListening(); }
    // Sends `answer` to every sender of a message not answered yet and closes their
    // connections.
    void answerPending(const QString &answer);

    const QString &name() const { return m_name; }
    // Where the socket lies (in the runtime folder).
    static QString socketPath(const QString &name);

signals:
    // The registered message arrived (emitted on the event loop of the atom's thread).
    void messageReceived(const QString &message);

private:
    void onConnection();
    QString m_name;
    QLocalServer m_server;
    QList<QPointer<QLocalSocket>> m_pending;
};

// A message to the holder of an atom whose answer is awaited: the connection stays open until
// the holder answers (answered) or its end closes it (closed). The signals come from the
// event loop.
class AtomRequest : public QObject
{
    Q_OBJECT
public:
    explicit AtomRequest(QObject *parent = nullptr);
    // Sends the registered message `name` to the holder of the atom of the same name; false
    // when no holder took it.
    bool send(const QString &name, int timeoutMs = 1000);

signals:
    void answered(const QString &answer);
    void closed();

private:
    QLocalSocket m_socket;
};

// Whether a holder of the atom answers.
bool atomExists(const QString &name, int timeoutMs = 500);
// Sends the registered message `name` to the holder of the atom of the same name; true when it
// was handed over.
bool broadcastMessage(const QString &name, int timeoutMs = 1000);

} // namespace dv::ipc
