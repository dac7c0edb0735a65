// The Qt implementations of the shell services, used by the running program.
#pragma once

#include "platform/shell/HelpViewer.h"
#include "platform/shell/Services.h"

#include <QPointer>

namespace dv::shell
{

// Installs the Qt implementations. `programFolder` is where the help files lie (ending with
// "/"); empty: the folder of the running executable.
void installQtServices(const QString &programFolder = QString());
// The same when no services are installed yet (a companion library's entry point).
void ensureQtServices();

class QtPrompter : public Prompter
{
public:
    MsgResult message(const MessageRequest &request) override;
    std::optional<QString> input(const InputRequest &request) override;
};

class QtFileDialogs : public FileDialogs
{
public:
    std::optional<QString> openFile(const FileDialogRequest &request) override;
    std::optional<QString> saveFile(const FileDialogRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &start) override;
    std::optional<QColor> chooseColor(const QColor &initial) override;
};

class QtPrintDialogs : public PrintDialogs
{
public:
    QStringList printerNames() override;
    QString defaultPrinterName() override;
    bool printerSetup(QPrinter &printer) override;
    QMarginsF unprintableMargins(QPrinter &printer, const QPageLayout &layout) override;
};

class QtOpener : public Opener
{
public:
    bool openUrl(const QUrl &url) override;
};

class QtProcessStarter : public ProcessStarter
{
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingFolder) override;
};

class QtLibraryLoader : public LibraryLoader
{
public:
    LibraryLoad load(const QString &absolutePath) override;
};

// Shows the topic in the help window (HelpViewer.h). A missing, unreadable or misnamed help
// file and a missing topic are told in a message box; false then.
class QtHelpService : public HelpService
{
public:
    explicit QtHelpService(QString programFolder) : m_folder(std::move(programFolder)) {}
    ~QtHelpService() override;
    bool showHelp(const QString &helpFile, int context) override;

    // The window of the last topic shown (null before the first, or once its owner is gone).
    HelpWindow *window() const { return m_window; }

private:
    HelpWindow *windowFor(QWidget *owner);

    QString m_folder;
    QPointer<HelpWindow> m_window;
};

// The platform has no named system sounds: every kind is the desktop's beep.
class QtSoundPlayer : public SoundPlayer
{
public:
    void play(Sound sound) override;
};

class SystemClock : public Clock
{
public:
    QDateTime now() override;
    void sleep(int milliseconds) override;
};

} // namespace dv::shell
