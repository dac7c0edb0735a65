// The browser page of the update assistant: shows the pages the update list names (while an
// entry downloads, a readme) and an error page a server sent. It fetches http and https
// addresses only and shows HTML, plain text and pictures; no script runs and nothing else is
// loaded from the network (a page's own pictures stay out). A link followed in a page is
// fetched the same way. A page that sends nothing for IdleMs, or is not complete within
// TotalMs, is given up; the browser then says so in place of the page.
#pragma once

#include <QNetworkAccessManager>
#include <QTimer>

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <functional>

class QNetworkReply;

namespace dv::update
{

class TWebBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget *parent = nullptr);

    // Starts loading the address; false when it is no http or https address (nothing
    // changes then).
    bool Navigate(const QString &address);
    // Ends a running load.
    void Stop();
    // Shows a file that was received (an error page): HTML when it looks like HTML, else text.
    void ShowReceived(const QByteArray &bytes);

    // A page larger than this is cut off.
    static constexpr qint64 MaxPageBytes = 4 * 1024 * 1024;
    // How long a page may go without data, and how long in all (milliseconds).
    int IdleMs = 30 * 1000;
    int TotalMs = 2 * 60 * 1000;
    // The texts of the language in use: (id, German text) -> text.
    std::function<QString(int, const char *)> Text = [](int, const char *german) {
        return QString::fromUtf8(german);
    };

    // Nothing a page names is read, no file and no address; the picture of an image address
    // is handed to the document before it is shown.
    QVariant loadResource(int type, const QUrl &name) override;

signals:
    void DownloadBegin();
    void DownloadComplete();
    void ProgressChange(qint64 progress, qint64 progressMax);

private:
    void finished();
    void giveUp(const QString &why);
    QTimer m_idle;
    QTimer m_total;
    QString m_givenUp; // why the running load was given up
    QNetworkAccessManager m_net;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QUrl m_location;
};

} // namespace dv::update
