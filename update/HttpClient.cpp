/*
 * Runs one HTTP GET at a time inside a local event loop, so Get blocks its caller while timers and
 * other events keep being served. Get resets the outcome fields and sets up the proxy and the
 * request. It then connects the reply's signals to lambdas that share the loop's locals: begin
 * judges the head and picks the byte bound, and take moves each chunk into the sink and the
 * SHA-256 hash. The timers and Abort all end the request through stop, which keeps the first
 * reason and aborts the reply; finished then quits the loop and Get collects status, length, error
 * and digest.
 */
#include "update/HttpClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QNetworkInformation>
#include <QNetworkRequest>
#include <QTimer>

#include <limits>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace dv::update
{

namespace
{

// What the client holds of a body at once before it goes to the sink.
constexpr qint64 ReadBufferBytes = 256 * 1024;

// The nearest folder on the way to `path` that exists.
QString existingFolder(const QString &path)
{
    // The path is made absolute and cleaned first, so walking upward with path() climbs real
    // parents instead of ending at an empty or relative name.
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Climbs until an existing directory is found, and stops when the parent equals the folder
    // itself (the root). Example: /data/new/sub with only /data existing yields /data.
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

} // namespace

THttpClient::THttpClient(QObject *parent) : QObject(parent) {}

// Groups the folders by the device id of their nearest existing folder, and needs room for length
// once per folder on each device. Example: two folders on one volume and a length of 300 need 600
// available bytes there. A folder whose stat or statvfs fails is left out of the check rather than
// failing it.
bool THttpClient::roomFor(qint64 length)
{
    // Folders on one file system share its free space. The file system is asked directly:
    // a mount table that does not describe this process's root (a chroot, a container) must
    // not make the free space unknown and let a huge body through.
    struct Volume {
        QString folder;
        qint64 available = 0;
        int folders = 0;
    };
    QHash<dev_t, Volume> volumes;
    for (const QString &folder : Limits.SpaceFolders) {
        const QByteArray path = QFile::encodeName(existingFolder(folder));
        struct stat st {
        };
        struct statvfs fs {
        };
        if (::stat(path.constData(), &st) != 0 || ::statvfs(path.constData(), &fs) != 0)
            continue;
        // The first folder seen on a device is the one FullFolder will name, and it supplies the
        // free space; later folders on that device only raise the count.
        Volume &volume = volumes[st.st_dev];
        if (++volume.folders == 1) {
            volume.folder = folder;
            // Blocks free to unprivileged users times the fragment size, computed unsigned and
            // clamped to qint64's maximum so that a huge volume cannot turn into a negative
            // figure.
            const unsigned long long bytes =
                static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
            volume.available =
                bytes > static_cast<unsigned long long>(std::numeric_limits<qint64>::max())
                    ? std::numeric_limits<qint64>::max()
                    : static_cast<qint64>(bytes);
        }
    }
    for (const Volume &volume : std::as_const(volumes)) {
        // Multiplies length by the folder count, clamping to the maximum instead of overflowing; a
        // clamped need fails unless the volume reports the clamped maximum too.
        const qint64 needed = length > std::numeric_limits<qint64>::max() / volume.folders
                                  ? std::numeric_limits<qint64>::max()
                                  : length * volume.folders;
        if (volume.available < needed) {
            FullFolder = volume.folder;
            return false;
        }
    }
    return true;
}

void THttpClient::stop(TStop why)
{
    // Only the first reason is kept: a later call, such as a timer firing after Abort, returns
    // here. With no reply running there is nothing to abort. The abort makes the reply emit
    // finished, which quits Get's loop.
    if (!m_reply || Stopped != TStop::None)
        return;
    Stopped = why;
    m_reply->abort();
}

bool THttpClient::Get(const QUrl &url, QIODevice *sink)
{
    // A nested call from an event handled inside the running loop is refused before any outcome
    // field is touched.
    if (m_reply)
        return false;
    // The outcome fields are reset before the address check, so a refused address also leaves them
    // cleared.
    StatusCode = 0;
    ReasonPhrase.clear();
    ContentLength = -1;
    RcvdCount = 0;
    Secure = false;
    Stopped = TStop::None;
    BytesLimit = -1;
    FullFolder.clear();
    NetError = QNetworkReply::NoError;
    Sha256.clear();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;

    // Without a host the proxy is set explicitly to none, so no application-wide proxy applies. A
    // port that is not a number from 1 to 65535 falls back to 80.
    if (ProxyHost.isEmpty()) {
        m_net.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else {
        bool ok = false;
        const int port = ProxyPort.trimmed().toInt(&ok);
        m_net.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, ProxyHost,
                                     quint16(ok && port > 0 && port < 65536 ? port : 80), ProxyUser,
                                     ProxyPassword));
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0 (compatible)"));
    request.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    // Every request asks the server afresh, and for the body as it lies there.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    // With the identity encoding, the received bytes are the announced bytes, so the bound, the
    // space check and the digest all apply to the bytes as stored.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);

    emit Trace();
    QNetworkReply *reply = m_net.get(request);
    m_reply = reply;
    // Capping the reply's buffer makes it stop reading from the socket once that much is waiting,
    // so memory stays bounded while the sink catches up.
    reply->setReadBufferSize(ReadBufferBytes);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool begun = false;
    // Starts at the small limit and is widened only in begin, once a success status is known.
    qint64 bound = Limits.UnannouncedMaxBytes; // the body bytes this answer may have
    QEventLoop loop;

    // No data for too long, or too long in all, ends the request.
    QTimer idle, total;
    idle.setSingleShot(true);
    total.setSingleShot(true);
    connect(&idle, &QTimer::timeout, &loop, [this] { stop(TStop::Stalled); });
    connect(&total, &QTimer::timeout, &loop, [this] { stop(TStop::TooSlow); });
    idle.start(Limits.IdleMs);
    total.start(Limits.TotalMs);
    // Restarts the idle timer on each sign of progress; once a stop reason is recorded, the timer
    // is left alone.
    const auto alive = [&idle, this] {
        if (Stopped == TStop::None)
            idle.start(Limits.IdleMs);
    };

    // Runs once per request, on the first non-redirect head or on the first chunk. Error statuses
    // keep the unannounced limit; a success takes MaxBytes when it is set, else the announced
    // length, else the unannounced limit. Example: a 200 announcing 5000000 bytes with MaxBytes -1
    // gets bound 5000000 and then the space check; with MaxBytes 1000000 it stops as TooLarge with
    // BytesLimit 1000000.
    const auto begin = [&] {
        if (begun)
            return;
        begun = true;
        StatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        const qint64 announced = length.isValid() ? length.toLongLong() : -1;
        const bool success = StatusCode >= 200 && StatusCode < 300;
        if (!success) {
            // An error page is read, but never more of it than a page needs.
            bound = Limits.UnannouncedMaxBytes;
        } else if (Limits.MaxBytes >= 0) {
            bound = Limits.MaxBytes;
        } else if (announced >= 0) {
            bound = announced;
        }
        emit DocBegin();
        if (announced > bound) {
            BytesLimit = bound;
            stop(TStop::TooLarge);
        } else if (success && announced < 0 && Limits.RequireLength) {
            stop(TStop::NoLength);
        } else if (success && announced > 0 && !roomFor(announced)) {
            stop(TStop::NoSpace);
        }
    };
    // Reads at most one buffer's worth. The chunk reaches the sink only after begin accepted the
    // head and the total stays within the bound, so the hash and RcvdCount cover exactly what the
    // sink took.
    const auto take = [&] {
        // After an abort the reply is closed: there is nothing left to read.
        if (!reply->isOpen() || Stopped != TStop::None)
            return;
        const QByteArray chunk = reply->read(ReadBufferBytes);
        if (chunk.isEmpty())
            return;
        begin();
        if (Stopped != TStop::None)
            return;
        // The chunk is counted before it is written, so it never reaches the sink once it would
        // pass the bound. Example: bound 100, 90 received, a 20-byte chunk stops as TooLarge.
        if (RcvdCount + chunk.size() > bound) {
            BytesLimit = bound;
            stop(TStop::TooLarge);
            return;
        }
        if (sink->write(chunk) != chunk.size()) {
            stop(TStop::SinkFailed);
            return;
        }
        hash.addData(chunk);
        RcvdCount += chunk.size();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        emit DocData(RcvdCount, length.isValid() ? length.toLongLong() : -1);
    };
    // Loops because each take reads at most one chunk; it ends when the buffer is empty, the reply
    // is closed or a stop was recorded.
    const auto drain = [&] {
        alive();
        while (reply->isOpen() && Stopped == TStop::None && reply->bytesAvailable() > 0)
            take();
    };
    connect(reply, &QNetworkReply::requestSent, this, &THttpClient::SessionConnected);
    connect(reply, &QNetworkReply::requestSent, &loop, alive);
    // A head that only names a redirect target is not the answer, so begin waits for the head of
    // the final response.
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        alive();
        if (!reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
            begin();
    });
    connect(reply, &QNetworkReply::readyRead, &loop, drain);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Entering the loop after the reply has finished would wait for a finished signal that has
    // already passed.
    if (!reply->isFinished())
        loop.exec();
    // Reads whatever stayed buffered when finished quit the loop; after an abort, take finds the
    // reply closed and reads nothing.
    drain();
    idle.stop();
    total.stop();

    // The status is read again here because begin runs only when a head or a chunk arrived.
    StatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ReasonPhrase = QString::fromLatin1(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    ContentLength = length.isValid() ? length.toLongLong() : -1;
    // reply->url() is the address after redirects, so Secure describes the connection that
    // delivered the answer.
    Secure = reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    NetError = reply->error();
    Sha256 = hash.result();
    // m_reply is cleared before the signals, so their handlers may start a new Get. deleteLater
    // leaves the deletion to the event loop.
    m_reply = nullptr;
    reply->deleteLater();
    // DocEnd pairs with DocBegin and is sent only if begin ran; RequestDone follows every request
    // that was made.
    if (begun)
        emit DocEnd();
    emit RequestDone();
    return true;
}

void THttpClient::Abort(TStop why)
{
    stop(why);
}

// Rounds the milliseconds up to whole seconds, at least one, and uses minutes only for whole
// minutes of two or more. Example: 0 gives 1 second, 30000 gives 30 seconds, 90000 gives 90
// seconds, 120000 gives 2 minutes.
QString LimitText(int ms, const std::function<QString(int, const char *)> &text)
{
    const int seconds = qMax(1, (ms + 999) / 1000);
    if (seconds >= 120 && seconds % 60 == 0)
        return text(43075, "%s Minuten")
            .replace(QLatin1String("%s"), QString::number(seconds / 60));
    if (seconds == 1)
        return text(43080, "1 Sekunde");
    return text(43076, "%s Sekunden").replace(QLatin1String("%s"), QString::number(seconds));
}

bool SystemIsOnline()
{
    // A backend offering reachability is loaded on the first call; if none loads, instance stays
    // null and the answer is true.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace dv::update
