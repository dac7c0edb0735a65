/*
 * Fetches one page at a time into m_body through the member QNetworkAccessManager and shows it
 * when the reply finishes. Navigate starts the reply and two single-shot timers. The idle timer
 * restarts whenever headers or data arrive, while the total timer keeps running. Either timer
 * calls giveUp, which records a message and aborts the reply; finished then shows that message in
 * place of the page. m_reply marks the running load, and finished and giveUp do nothing without
 * it.
 */
#include "update/WebBrowser.h"

#include "core/DVLNGClass.h"
#include "update/HttpClient.h"

#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextDocument>

namespace dv::update
{

namespace
{

bool webAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool looksLikeHtml(const QByteArray &bytes)
{
    // Only the first 512 bytes are examined, trimmed and lower-cased.
    const QByteArray head = bytes.left(512).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html") ||
           head.contains("<body") || head.contains("<head") || head.contains("<title");
}

} // namespace

TWebBrowser::TWebBrowser(QWidget *parent) : QTextBrowser(parent)
{
    m_idle.setSingleShot(true);
    m_total.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        giveUp(Text(43081, "Der Server hat %s lang keine Daten gesendet.")
                   .replace(QLatin1String("%s"), LimitText(IdleMs, Text)));
    });
    connect(&m_total, &QTimer::timeout, this, [this] {
        giveUp(Text(43082, "Das Laden hat länger als %s gedauert.")
                   .replace(QLatin1String("%s"), LimitText(TotalMs, Text)));
    });
    // QTextBrowser does not follow links on its own. Every click goes through Navigate, which
    // ignores addresses that are not http or https.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &link) { Navigate(m_location.resolved(link).toString()); });
}

bool TWebBrowser::Navigate(const QString &address)
{
    const QUrl url(address.trimmed());
    if (!webAddress(url))
        return false;
    // The previous load is aborted before its address, body and message are replaced.
    Stop();
    m_location = url;
    m_body.clear();
    m_givenUp.clear();
    QNetworkRequest request(url);
    // A redirect from https to http is not followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_net.get(request);
    m_reply = reply;
    emit DownloadBegin();
    m_idle.start(IdleMs);
    m_total.start(TotalMs);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { m_idle.start(IdleMs); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        m_idle.start(IdleMs);
        // One byte more than the room left is read, so going over the limit can be detected.
        // Example: with 10 bytes of room, up to 11 are read; if all 11 arrive, the page is cut to
        // MaxPageBytes and aborted.
        m_body += reply->read(MaxPageBytes - m_body.size() + 1);
        if (m_body.size() > MaxPageBytes) {
            m_body.truncate(MaxPageBytes);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, &TWebBrowser::ProgressChange);
    connect(reply, &QNetworkReply::finished, this, &TWebBrowser::finished);
    return true;
}

void TWebBrowser::finished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // m_reply is cleared first, so a second finished for the same load returns at the top.
    // deleteLater is used because this runs inside the reply's own signal.
    m_reply = nullptr;
    m_idle.stop();
    m_total.stop();
    reply->deleteLater();
    if (!m_givenUp.isEmpty()) {
        setPlainText(m_givenUp);
        m_body.clear();
        emit DownloadComplete();
        return;
    }
    const bool aborted =
        reply->error() == QNetworkReply::OperationCanceledError && m_body.size() < MaxPageBytes;
    if (!aborted) {
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
        QImage picture;
        if (type.startsWith(QLatin1String("image/")) && picture.loadFromData(m_body)) {
            document()->clear();
            // The picture is stored under a fixed name in the document's resources. The img tag
            // finds it there, even though loadResource returns nothing.
            document()->addResource(QTextDocument::ImageResource,
                                    QUrl(QStringLiteral("dv:picture")), picture);
            setHtml(QStringLiteral("<img src=\"dv:picture\">"));
        } else {
            ShowReceived(m_body);
        }
    }
    m_body.clear();
    emit DownloadComplete();
}

void TWebBrowser::giveUp(const QString &why)
{
    if (!m_reply)
        return;
    m_givenUp = Text(43083, "Die Seite \"%s\" wurde nicht geladen: ")
                    .replace(QLatin1String("%s"), m_location.toString()) +
                why;
    m_reply->abort();
}

QVariant TWebBrowser::loadResource(int, const QUrl &)
{
    return {};
}

void TWebBrowser::Stop()
{
    if (m_reply)
        m_reply->abort();
}

void TWebBrowser::ShowReceived(const QByteArray &bytes)
{
    const QString text = DecodeLegacyText(bytes);
    // The HTML test runs on the raw bytes; decoding only chooses the characters.
    if (looksLikeHtml(bytes))
        setHtml(text);
    else
        setPlainText(text);
}

} // namespace dv::update
