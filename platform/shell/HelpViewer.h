// The help of the programs: a help file in the program folder, shown in a window of its own.
//
// A help file is HTML in UTF-8, divided into topics, one per help context. A topic begins
// with a comment line naming its number and runs to the next one:
//
//     <style> h1 { ... } </style>          (optional: put in front of every topic)
//     <!-- topic 0 -->                     the contents, shown by context 0 and "Inhalt"
//     <h1>Inhalt</h1> ...
//     <!-- topic 110 -->
//     <h1>Das Hauptfenster</h1> ... <a href="#350">Rebsorteninfos</a> ...
//
// A link "#<number>" leads to that topic; http, https and mailto links go to the desktop.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QAbstractButton;

namespace dv::shell
{

// The help file the programs name when their language names none.
inline constexpr char DefaultHelpFile[] = "Dorvane.hlp";
// A help file is read only up to this size: it is a few pages of text, not a book.
inline constexpr qint64 MaxHelpFileSize = 4 * 1024 * 1024;

// The topics of a help file's text by number, each with the text before the first topic in
// front of it. Numbers that appear twice keep their first topic.
QMap<int, QString> parseHelpTopics(const QString &text);
// The message when the help file has no topic of that number.
QString missingHelpTopicText(const QString &fileName, int context);

// The window that shows one topic at a time, with contents, back and forward.
class HelpWindow : public QWidget
{
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // The topics of the file `fileName` (for messages); the history is kept while the file
    // stays the same.
    void setTopics(const QMap<int, QString> &topics, const QString &fileName);
    // Shows the topic; false (and nothing changes) when the file has none of that number.
    bool showTopic(int context);
    int currentTopic() const { return m_current; }
    // Centres the window over the window that asked (none: its screen) and keeps it wholly
    // inside the free area of that window's screen, no larger than the area.
    void placeOver(const QWidget *owner);

    QTextBrowser *browser() const { return m_browser; }

private:
    void display(int context);
    void followLink(const QUrl &url);
    void updateButtons();

    QTextBrowser *m_browser = nullptr;
    QAbstractButton *m_back = nullptr;
    QAbstractButton *m_forward = nullptr;
    QAbstractButton *m_contents = nullptr;
    QMap<int, QString> m_topics;
    QString m_fileName;
    int m_current = -1;
    QList<int> m_backStack;
    QList<int> m_forwardStack;
};

} // namespace dv::shell
