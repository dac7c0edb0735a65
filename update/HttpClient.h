// The update assistant's HTTP client: one GET at a time, made synchronously in the sense that
// Get returns when the request is done, while the events of the program (timers, keys, the
// exit button) go on being handled meanwhile. Abort, from such an event, ends the running
// request.
//
// Only http and https addresses are fetched. The body is not decompressed on the way (the
// request asks for the identity encoding), so the bytes received are the bytes the server
// announced in its Content-Length; their SHA-256 digest is computed as they arrive. The body
// goes straight into the sink, a piece at a time, and every request keeps to its limits
// (TTransferLimits): the bytes it takes, the free space for what the server announces, and
// how long it may go without data and in all.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QIODevice;

namespace dv::update
{

struct TTransferLimits {
    // The most body bytes a success may have; -1: as many as the server announced.
    qint64 MaxBytes = -1;
    // The most body bytes of an answer whose length is not announced, and of an error page.
    qint64 UnannouncedMaxBytes = 1024 * 1024;
    // A success whose length the server does not announce is ended at its head.
    bool RequireLength = false;
    // Folders that must have room for the announced length (each counted once per folder on
    // the same file system), checked when the head arrives, before the body is written.
    QStringList SpaceFolders;
    // How long the request may go without any data, and how long in all (milliseconds).
    int IdleMs = 30 * 1000;
    int TotalMs = 2 * 60 * 1000;
};

// Why a request ended before its answer was complete.
enum class TStop {
    None,
    Canceled,    // Abort() (the user)
    WaitExpired, // Abort(TStop::WaitExpired): the caller's own wait gave up
    SinkFailed,  // the body could not be written
    TooLarge,    // more than the limits allow, announced or received
    NoLength,    // RequireLength and no announced length
    NoSpace,     // a folder of SpaceFolders has no room for the announced length
    Stalled,     // no data for IdleMs
    TooSlow,     // not done within TotalMs
};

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

    // The limits of the next request.
    TTransferLimits Limits;

    // GETs `url` into `sink` (open for writing). False when the request could not be made at
    // all (another one runs, the address is not http or https); the outcome of a made request
    // is in the fields below.
    bool Get(const QUrl &url, QIODevice *sink);
    // Ends the running request; Get then returns with Stopped set to `why`.
    void Abort(TStop why = TStop::Canceled);
    bool Running() const { return m_reply != nullptr; }

    // Outcome of the last request.
    int StatusCode = 0;          // 0 when no answer came
    QString ReasonPhrase;        // as the server sent it
    qint64 ContentLength = -1;   // announced length, -1 when none
    qint64 RcvdCount = 0;        // body bytes received
    bool Secure = false;         // the answer came over https (after redirects)
    TStop Stopped = TStop::None; // why it ended early
    qint64 BytesLimit = -1;      // TooLarge: the bound that was passed
    QString FullFolder;          // NoSpace: the folder without room
    QNetworkReply::NetworkError NetError = QNetworkReply::NoError;
    QByteArray Sha256; // digest of the body received

signals:
    void Trace();                                // the client looks for the server
    void SessionConnected();                     // the request went out over a connection
    void DocBegin();                             // the answer's head arrived
    void DocData(qint64 received, qint64 total); // a piece of the body arrived
    void DocEnd();                               // the body is complete (or the transfer ended)
    void RequestDone();

private:
    void stop(TStop why);
    // Whether every folder of the limits has room for `length` bytes; sets FullFolder if not.
    bool roomFor(qint64 length);
    QNetworkAccessManager m_net;
    QPointer<QNetworkReply> m_reply;
};

// A limit of `ms` milliseconds in words ("1 Sekunde", "30 Sekunden", "60 Minuten"), the texts
// taken through `text` (id, German text).
QString LimitText(int ms, const std::function<QString(int, const char *)> &text);

// False only when the system knows that it has no network connection; true when it has one
// or cannot tell.
bool SystemIsOnline();

} // namespace dv::update
