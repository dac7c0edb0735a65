// Scripted shell services for tests: each records what it was asked and answers from a queue
// that the test fills beforehand.
//
//   dv::shell::ScriptedServices shell;           // installs itself, restores on destruction
//   shell.prompter->answers << MsgResult::Yes;
//   ... code under test ...
//   EXPECT_EQ(shell.prompter->messages.at(0).text, "...");
//
// A question that has more than one possible answer and no scripted answer throws
// UnscriptedQuestion, so that a forgotten answer fails the test instead of guessing.
#pragma once

#include "platform/shell/Services.h"

#include <QHash>
#include <QList>
#include <QQueue>

#include <stdexcept>

namespace dv::shell
{

class UnscriptedQuestion : public std::logic_error
{
public:
    explicit UnscriptedQuestion(const QString &what) : std::logic_error(what.toStdString()) {}
};

class ScriptedPrompter : public Prompter
{
public:
    QList<MessageRequest> messages; // every box shown, in order
    QList<InputRequest> inputs;
    QQueue<MsgResult> answers;                   // for boxes with more than one button
    QQueue<std::optional<QString>> inputAnswers; // nothing: the user cancels

    MsgResult message(const MessageRequest &request) override;
    std::optional<QString> input(const InputRequest &request) override;
    // The texts of the boxes shown so far, separated by "\n---\n" (for failure output).
    QString shownTexts() const;
};

class ScriptedFileDialogs : public FileDialogs
{
public:
    QList<FileDialogRequest> opened, saved;
    QStringList folderTitles;
    QQueue<std::optional<QString>> openAnswers, saveAnswers, folderAnswers;
    QQueue<std::optional<QColor>> colorAnswers;
    QList<QColor> colorInitials;

    std::optional<QString> openFile(const FileDialogRequest &request) override;
    std::optional<QString> saveFile(const FileDialogRequest &request) override;
    std::optional<QString> chooseFolder(const QString &title, const QString &start) override;
    std::optional<QColor> chooseColor(const QColor &initial) override;
};

class ScriptedPrintDialogs : public PrintDialogs
{
public:
    QStringList printers; // what printerNames() gives
    QString defaultPrinter;
    QQueue<bool> setupAnswers;
    int setupCalls = 0;
    QMarginsF unprintable; // what unprintableMargins() gives, for every printer

    QStringList printerNames() override { return printers; }
    QString defaultPrinterName() override { return defaultPrinter; }
    bool printerSetup(QPrinter &printer) override;
    QMarginsF unprintableMargins(QPrinter &, const QPageLayout &) override { return unprintable; }
};

class ScriptedOpener : public Opener
{
public:
    QList<QUrl> opened;
    bool result = true;
    bool openUrl(const QUrl &url) override;
};

class ScriptedProcessStarter : public ProcessStarter
{
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
        bool operator==(const Start &) const = default;
    };
    QList<Start> started;
    bool result = true;
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingFolder) override;
};

// Libraries are tables of functions that the test provides, by absolute path.
class ScriptedLibraryLoader : public LibraryLoader
{
public:
    using Symbols = QHash<QByteArray, void *>;
    QHash<QString, Symbols> libraries; // path -> exported functions
    QStringList loaded;                // every path asked for, in order
    LibraryLoad load(const QString &absolutePath) override;
    // Libraries released so far.
    int unloadedCount() const { return *m_unloaded; }

private:
    std::shared_ptr<int> m_unloaded = std::make_shared<int>(0);
};

class ScriptedHelpService : public HelpService
{
public:
    struct Call {
        QString helpFile;
        int context = 0;
        bool operator==(const Call &) const = default;
    };
    QList<Call> calls;
    bool showHelp(const QString &helpFile, int context) override;
};

// A clock that stands still until the test sets it; sleeping moves it on.
class ScriptedClock : public Clock
{
public:
    QDateTime current = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0));
    QList<int> sleeps;
    QDateTime now() override { return current; }
    void sleep(int milliseconds) override;
};

class ScriptedSoundPlayer : public SoundPlayer
{
public:
    QList<Sound> played;
    void play(Sound sound) override { played.append(sound); }
};

// All scripted services, installed for the lifetime of the object.
class ScriptedServices
{
public:
    ScriptedServices();
    ~ScriptedServices();
    ScriptedServices(const ScriptedServices &) = delete;
    ScriptedServices &operator=(const ScriptedServices &) = delete;

    std::shared_ptr<ScriptedPrompter> prompter = std::make_shared<ScriptedPrompter>();
    std::shared_ptr<ScriptedFileDialogs> fileDialogs = std::make_shared<ScriptedFileDialogs>();
    std::shared_ptr<ScriptedPrintDialogs> printDialogs = std::make_shared<ScriptedPrintDialogs>();
    std::shared_ptr<ScriptedOpener> opener = std::make_shared<ScriptedOpener>();
    std::shared_ptr<ScriptedProcessStarter> processes = std::make_shared<ScriptedProcessStarter>();
    std::shared_ptr<ScriptedLibraryLoader> libraries = std::make_shared<ScriptedLibraryLoader>();
    std::shared_ptr<ScriptedHelpService> help = std::make_shared<ScriptedHelpService>();
    std::shared_ptr<ScriptedClock> clock = std::make_shared<ScriptedClock>();
    std::shared_ptr<ScriptedSoundPlayer> sounds = std::make_shared<ScriptedSoundPlayer>();

private:
    Services m_previous;
};

} // namespace dv::shell
