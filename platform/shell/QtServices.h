// The Qt implementations of the shell services, used by the running program.
#pragma once

#include "platform/shell/Services.h"

namespace dv::shell
{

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

class QtHelpService : public HelpService
{
public:
    explicit QtHelpService(QString programFolder) : m_folder(std::move(programFolder)) {}
    bool showHelp(const QString &helpFile, int context) override;

private:
    QString m_folder;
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
