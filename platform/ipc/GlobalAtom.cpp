/*
 * Makes a name a marker that processes of the same user can see, through a local socket in the
 * runtime folder. GlobalAtom::add() claims the name by listening at socketPath(name), unless
 * another process already answers there. The holder accepts connections whose one line equals the
 * name, emits messageReceived, and keeps each such socket pending until answerPending() writes a
 * reply line or remove() disconnects it. AtomRequest sends the name and reports the answer or the
 * close; atomExists() only tries to connect; broadcastMessage() sends the name and waits for no
 * answer.
 */
#include "platform/ipc/GlobalAtom.h"

#include "platform/ipc/RuntimeFolder.h"

#include <QLocalSocket>

#include <utility>

namespace dv::ipc
{

namespace
{
// One line: the message's name in UTF-8 followed by a line feed.
constexpr qint64 kMaxMessage = 256;
} // namespace

GlobalAtom::GlobalAtom(const QString &name, QObject *parent) : QObject(parent), m_name(name)
{
    // Only the current user may connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &GlobalAtom::onConnection);
}

GlobalAtom::~GlobalAtom()
{
    remove();
}

QString GlobalAtom::socketPath(const QString &name)
{
    return runtimeFolder() + QLatin1Char('/') + fileNameOf(name) + QStringLiteral(".atom");
}

bool GlobalAtom::add()
{
    if (m_server.isListening())
        return true;
    const QString path = socketPath(m_name);
    // A process that answers already holds the name, so the claim fails.
    if (atomExists(m_name))
        return false;
    // Nobody answers: whatever socket file lies there is left from a process that ended.
    QLocalServer::removeServer(path);
    // False when listening fails.
    return m_server.listen(path);
}

void GlobalAtom::remove()
{
    if (m_server.isListening())
        m_server.close(); // also removes the socket file
    // The senders waiting for an answer see the holder go.
    const QList<QPointer<QLocalSocket>> pending = std::exchange(m_pending, {});
    for (const QPointer<QLocalSocket> &socket : pending)
        if (socket)
            socket->disconnectFromServer();
}

void GlobalAtom::onConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // The socket deletes itself once the peer leaves; m_pending therefore holds QPointers,
        // which then read as null.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line waits for more data; more than kMaxMessage bytes without a line feed
            // ends the connection.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxMessage)
                    socket->abort();
                return;
            }
            const QString message = QString::fromUtf8(socket->readLine(kMaxMessage)).trimmed();
            // A line other than the atom's own name is turned away.
            if (message != m_name) {
                socket->disconnectFromServer();
                return;
            }
            // One message per connection; the sender waits for the answer or for our end.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            m_pending.append(socket);
            emit messageReceived(message);
        });
    }
}

void GlobalAtom::answerPending(const QString &answer)
{
    // The list is emptied first, so each sender gets at most one answer.
    const QList<QPointer<QLocalSocket>> pending = std::exchange(m_pending, {});
    for (const QPointer<QLocalSocket> &socket : pending) {
        if (!socket || socket->state() != QLocalSocket::ConnectedState)
            continue;
        socket->write(answer.toUtf8() + '\n');
        socket->flush();
        socket->disconnectFromServer();
    }
}

AtomRequest::AtomRequest(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, [this] {
        if (!m_socket.canReadLine()) {
            if (m_socket.bytesAvailable() > kMaxMessage)
                m_socket.abort();
            return;
        }
        emit answered(QString::fromUtf8(m_socket.readLine(kMaxMessage)).trimmed());
    });
    connect(&m_socket, &QLocalSocket::disconnected, this, &AtomRequest::closed);
}

bool AtomRequest::send(const QString &name, int timeoutMs)
{
    // Drops any earlier connection, so that one request object can send again.
    m_socket.abort();
    m_socket.connectToServer(GlobalAtom::socketPath(name));
    if (!m_socket.waitForConnected(timeoutMs))
        return false;
    m_socket.write(name.toUtf8() + '\n');
    // True means only that the name was written; the answer comes later through answered().
    return m_socket.waitForBytesWritten(timeoutMs);
}

bool atomExists(const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(GlobalAtom::socketPath(name));
    const bool ok = socket.waitForConnected(timeoutMs);
    // No line is sent; the holder sees only a connection that closes.
    socket.abort();
    return ok;
}

bool broadcastMessage(const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(GlobalAtom::socketPath(name));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(name.toUtf8() + '\n');
    const bool ok = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    // Waits for the close, so that the message has left before the socket is destroyed.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return ok;
}

} // namespace dv::ipc
