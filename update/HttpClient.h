// The update assistant's HTTP client: one GET at a time, made synchronously in the sense that
// Get returns when the request is done, while the events of the program (timers, keys, the
// exit button) go on being handled meanwhile. Abort, from such an event, ends the running
// request.
//
// Only http and https addresses are fetched. The body is not decompressed on the way (the
// request asks for the identity encoding), so the bytes received are the bytes the server
// announced in its Content-Length; their SHA-256 digest is computed as they arrive.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QIODevice;

namespace dv::update
{

class THttpClient : public QObject
{
    Q_OBJECT
public:
    explicit THttpClient(QObject *parent = nullptr);

    // Proxy settings: without a host no proxy is used. The port is text, as it is stored.
    QString ProxyHost;
    QString ProxyPort = QStringLiteral("80");
    QString ProxyUser;
    QString ProxyPassword;
    // Fixed values the requests carry.
    static constexpr const char *LocalAddr = "0.0.0.0";

    // GETs `url` into `sink` (open for writing). False when the request could not be made at
    // all (another one runs, the address is not http or https); the outcome of a made request
    // is in the fields below.
    bool Get(const QUrl &url, QIODevice *sink);
    // Ends the running request; Get then returns with Canceled.
    void Abort();
    bool Running() const { return m_reply != nullptr; }

    // Outcome of the last request.
    int StatusCode = 0;          // 0 when no answer came
    QString ReasonPhrase;        // as the server sent it
    qint64 ContentLength = -1;   // announced length, -1 when none
    qint64 RcvdCount = 0;        // body bytes received
    bool Secure = false;         // the answer came over https (after redirects)
    bool Canceled = false;       // Abort ended it
    bool SinkFailed = false;     // the body could not be written
    QNetworkReply::NetworkError NetError = QNetworkReply::NoError;
    QByteArray Sha256;           // digest of the body received

signals:
    void Trace();             // the client looks for the server
    void SessionConnected();  // the request went out over a connection
    void DocBegin();          // the answer's head arrived
    void DocData(qint64 received, qint64 total); // a piece of the body arrived
    void DocEnd();            // the body is complete (or the transfer ended)
    void RequestDone();

private:
    QNetworkAccessManager m_net;
    QPointer<QNetworkReply> m_reply;
};

// False only when the system knows that it has no network connection; true when it has one
// or cannot tell.
bool SystemIsOnline();

} // namespace dv::update
