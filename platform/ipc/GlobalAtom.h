// A global atom with a registered message of the same name, between the processes of one
// user. The running main program holds the atom as a local socket server; another program
// (the update assistant) tests whether the atom exists by connecting to it and "broadcasts"
// the message by sending it over that connection. The server vanishes with its process; a
// socket file left by a crashed process is removed when the atom is added again.
#pragma once

#include <QLocalServer>
#include <QObject>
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
    // Stops listening and removes the socket; returns at once.
    void remove();
    bool isAdded() const { return m_server.isListening(); }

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
};

// Whether a holder of the atom answers.
bool atomExists(const QString &name, int timeoutMs = 500);
// Sends the registered message `name` to the holder of the atom of the same name; true when it
// was handed over.
bool broadcastMessage(const QString &name, int timeoutMs = 1000);

} // namespace dv::ipc
