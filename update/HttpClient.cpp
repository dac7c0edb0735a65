#include "update/HttpClient.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkInformation>
#include <QNetworkRequest>

namespace dv::update
{

THttpClient::THttpClient(QObject *parent) : QObject(parent) {}

bool THttpClient::Get(const QUrl &url, QIODevice *sink)
{
    if (m_reply)
        return false;
    StatusCode = 0;
    ReasonPhrase.clear();
    ContentLength = -1;
    RcvdCount = 0;
    Secure = false;
    Canceled = false;
    SinkFailed = false;
    NetError = QNetworkReply::NoError;
    Sha256.clear();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;

    if (ProxyHost.isEmpty()) {
        m_net.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    } else {
        bool ok = false;
        const int port = ProxyPort.trimmed().toInt(&ok);
        m_net.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, ProxyHost,
                                     quint16(ok && port > 0 && port < 65536 ? port : 80),
                                     ProxyUser, ProxyPassword));
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/4.0 (compatible)"));
    request.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    // Every request asks the server afresh, and for the body as it lies there.
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);

    emit Trace();
    QNetworkReply *reply = m_net.get(request);
    m_reply = reply;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool begun = false;
    QEventLoop loop;
    const auto begin = [&] {
        if (begun)
            return;
        begun = true;
        StatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        emit DocBegin();
    };
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || SinkFailed)
            return;
        begin();
        if (sink->write(chunk) != chunk.size()) {
            SinkFailed = true;
            reply->abort();
            return;
        }
        hash.addData(chunk);
        RcvdCount += chunk.size();
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        emit DocData(RcvdCount, length.isValid() ? length.toLongLong() : -1);
    };
    connect(reply, &QNetworkReply::requestSent, this, &THttpClient::SessionConnected);
    connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        if (!reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
            begin();
    });
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    take();

    StatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    ReasonPhrase = QString::fromLatin1(
        reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    ContentLength = length.isValid() ? length.toLongLong() : -1;
    Secure = reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    NetError = reply->error();
    Sha256 = hash.result();
    m_reply = nullptr;
    reply->deleteLater();
    if (begun)
        emit DocEnd();
    emit RequestDone();
    return true;
}

void THttpClient::Abort()
{
    if (!m_reply)
        return;
    Canceled = true;
    m_reply->abort();
}

bool SystemIsOnline()
{
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation *info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

} // namespace dv::update
