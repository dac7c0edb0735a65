/*
 * Shows the pages of a help file in a window of its own. parseHelpTopics splits one HTML text into
 * pages keyed by number; HelpWindow receives that map through setTopics and shows a page by its
 * number. showTopic and the back and forward buttons all end in display, which sets the page, the
 * window title and the button states. The window keeps a history as two stacks of page numbers,
 * with m_current as the page between them.
 */
#include "platform/shell/HelpViewer.h"

#include "platform/shell/ScreenFit.h"
#include "platform/shell/Services.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace dv::shell
{

namespace
{

// The plain text of the first h1 heading, with markup and entities resolved and spaces collapsed;
// empty when the HTML has no h1.
QString headingOf(const QString &html)
{
    static const QRegularExpression h1(QStringLiteral("<h1[^>]*>(.*?)</h1>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = h1.match(html);
    if (!m.hasMatch())
        return QString();
    return QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText().simplified();
}

} // namespace

QString missingHelpTopicText(const QString &fileName, int context)
{
    return QStringLiteral("Zu diesem Thema (Nr. %1) enthält die Hilfedatei \"%2\" keine Seite.")
        .arg(context)
        .arg(fileName);
}

// Each page is the text before the first marker plus the text from its own marker to the next
// marker or to the end. For example, "P<!-- topic 5 -->A<!-- topic 7 -->B" gives 5 -> "PA" and 7
// -> "PB". The prologue can carry head and style markup that every page then shares. At most nine
// digits keeps toInt within int.
QMap<int, QString> parseHelpTopics(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("<!--\\s*topic\\s+(\\d{1,9})\\s*-->"),
                                           QRegularExpression::CaseInsensitiveOption);
    QMap<int, QString> topics;
    QRegularExpressionMatchIterator it = marker.globalMatch(text);
    // A text without any marker gives an empty map.
    if (!it.hasNext())
        return topics;
    QRegularExpressionMatch current = it.next();
    const QString prologue = text.left(current.capturedStart());
    for (;;) {
        const bool more = it.hasNext();
        const QRegularExpressionMatch next = more ? it.next() : QRegularExpressionMatch();
        const qsizetype begin = current.capturedEnd();
        const qsizetype end = more ? next.capturedStart() : text.size();
        const int number = current.captured(1).toInt();
        // With a repeated number, the first page of that number is kept.
        if (!topics.contains(number))
            topics.insert(number, prologue + text.mid(begin, end - begin));
        if (!more)
            break;
        current = next;
    }
    return topics;
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing the help never ends the program, whatever window is left.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 540);

    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    const auto button = [this, row](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        row->addWidget(b);
        return b;
    };
    m_contents = button("HelpContents", QStringLiteral("&Inhalt"));
    m_back = button("HelpBack", QStringLiteral("&Zurück"));
    m_forward = button("HelpForward", QStringLiteral("&Vor"));
    row->addStretch(1);
    QAbstractButton *close = button("HelpClose", QStringLiteral("&Schließen"));
    layout->addLayout(row);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpText"));
    // Links are followed here: topics by number, web and mail addresses by the desktop.
    m_browser->setOpenLinks(false);
    m_browser->document()->setDefaultStyleSheet(QStringLiteral(
        "h1 { font-size: x-large; color: #800000; } h2 { font-size: large; color: #800000; } "
        "td, th { padding: 2px 6px; } th { text-align: left; }"));
    layout->addWidget(m_browser, 1);

    // Page 0 is the contents page.
    connect(m_contents, &QAbstractButton::clicked, this, [this] { showTopic(0); });
    // Going back moves the current page onto the forward stack, so forward can return to it.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_backStack.isEmpty())
            return;
        m_forwardStack.append(m_current);
        display(m_backStack.takeLast());
    });
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        if (m_forwardStack.isEmpty())
            return;
        m_backStack.append(m_current);
        display(m_forwardStack.takeLast());
    });
    connect(close, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::anchorClicked, this,
            [this](const QUrl &url) { followLink(url); });
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    updateButtons();
}

// Centres the window on the owner's frame, or on the screen when there is no owner, and keeps it
// within the screen's available area.
void HelpWindow::placeOver(const QWidget *owner)
{
    const QScreen *screen = owner && owner->screen() ? owner->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is known once the window was shown; before, room is left for a usual one.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                   outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // Before the first show, frame and geometry coincide, so the measured frame is null.
    if (frame.isNull())
        frame = UsualWindowFrame;
    const QRect placed =
        fitIntoArea(area, size(), frame, owner ? owner->frameGeometry().center() : area.center());
    resize(placed.size());
    // A window's position is that of its frame.
    move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

// History survives only when the same file name is set again; a different file starts with no page
// shown.
void HelpWindow::setTopics(const QMap<int, QString> &topics, const QString &fileName)
{
    if (fileName != m_fileName) {
        m_backStack.clear();
        m_forwardStack.clear();
        m_current = -1;
    }
    m_topics = topics;
    m_fileName = fileName;
    updateButtons();
}

// Returns false for a number without a page and changes nothing. Asking for the page already shown
// redisplays it without touching the history.
bool HelpWindow::showTopic(int context)
{
    if (!m_topics.contains(context))
        return false;
    if (context != m_current) {
        // m_current is -1 while no page has been shown, so there is nothing to push.
        if (m_current >= 0)
            m_backStack.append(m_current);
        m_forwardStack.clear();
    }
    display(context);
    return true;
}

// The only place that changes m_current, so the title and buttons always follow the shown page.
void HelpWindow::display(int context)
{
    m_current = context;
    const QString html = m_topics.value(context);
    m_browser->setHtml(html);
    const QString heading = headingOf(html);
    setWindowTitle(heading.isEmpty() ? QStringLiteral("Hilfe")
                                     : QStringLiteral("Hilfe - ") + heading);
    updateButtons();
}

void HelpWindow::followLink(const QUrl &url)
{
    // A link made only of a fragment, such as "#12", names a page. A fragment that is not a
    // number, such as "#intro", does nothing.
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        bool ok = false;
        const int context = url.fragment().toInt(&ok);
        if (ok && !showTopic(context))
            messageDlg(missingHelpTopicText(m_fileName, context), MsgIcon::Information, kOk);
        return;
    }
    // Everything else goes to the desktop only as an http, https or mailto address.
    openStoredAddress(url.toString());
}

void HelpWindow::updateButtons()
{
    // Contents is enabled only when the file has a page 0.
    m_back->setEnabled(!m_backStack.isEmpty());
    m_forward->setEnabled(!m_forwardStack.isEmpty());
    m_contents->setEnabled(m_topics.contains(0));
}

} // namespace dv::shell
