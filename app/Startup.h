// The main program's start-up: refuse a second instance, load settings and language, show the
// splash window, create the main window, test the engine, check the database structure,
// record the program version, create the data module and the dialogs kept for the whole run,
// and run the message loop.
//
// Steps that other parts of the program build are handed in as hooks (TStartupSeams); an empty
// hook does nothing, so the program starts with whatever exists.
#pragma once

class QEvent;

#include "data/DBUpdateStart.h"

#include <QApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dv::ipc
{
class NamedMutex;
}

inline constexpr const char *ApplicationTitle = "Dorvane 2000"; // also the mutex name
inline constexpr const char *ApplicationHelpFile = "Dorvane.hlp";
inline constexpr const char *UpdateSwitch = "-upd";
inline constexpr int SplashPauseMs = 555;

// The help file of the running program is the application object's property "HelpFile"; the
// installed help service shows its topics.
QString CurrentHelpFile();
void SetCurrentHelpFile(const QString &fileName);

// The start test of the database engine (step 11 of the start): nothing when the engine works,
// else the reason in the user's language for message 90008.
std::optional<QString> DefaultEngineTest();

// Asks the program to end. The message loop ends as soon as it runs, also when the request
// comes before the loop has started (the data module finding no database at start).
void TerminateApplication();
bool ApplicationTerminating();
// Forgets an earlier request (a test running the start-up again).
void ResetApplicationTermination();

struct TStartupSeams {
    // Sets the engine's network-control and private folder (the setting PathNetFile).
    std::function<void(const QString &folder)> setEngineFolders;
    // Creates the splash window and fills VersionRec from the executable. Default: the
    // program's splash window. The start-up shows it on top and releases it at the end.
    std::function<std::unique_ptr<QWidget>(const QString &exeFile)> createSplash;
    // Creates the main window (before the data module exists). Default: a bare window
    // titled "Dorvane 2000".
    std::function<std::unique_ptr<QWidget>()> createMainWindow;
    // Initialises and shuts down the database engine once; the error's message on failure.
    // Default: DefaultEngineTest.
    std::function<std::optional<QString>()> testEngine;
    // Creates the database-update window, hands it the start values, runs its check and
    // releases it. Errors are thrown.
    std::function<void(const TDBCheckerStart &start)> runStructureCheck;
    // Creates the data module (it connects the database). It calls TerminateApplication when
    // the database is missing.
    std::function<std::unique_ptr<QObject>()> createDataModule;
    // The three dialogs kept for the whole run, created in this order.
    std::function<std::unique_ptr<QObject>()> createAddressDialog;
    std::function<std::unique_ptr<QObject>()> createGrapeDialog;
    std::function<std::unique_ptr<QObject>()> createKindDialog;
    // Runs the message loop and returns the exit code. Default: QApplication::exec().
    std::function<int()> runMessageLoop;
};

// Runs the start-up. Keep the object alive until the program ends: it holds the
// single-instance lock, the main window, the data module and the kept dialogs, and releases
// them in the reverse order of their creation.
class TStartup
{
public:
    explicit TStartup(TStartupSeams seams);
    ~TStartup();
    TStartup(const TStartup &) = delete;
    TStartup &operator=(const TStartup &) = delete;

    // parameters: the command line without the program; exeFile: the running executable.
    // Returns the program's exit code.
    int Run(const QStringList &parameters, const QString &exeFile);

    QWidget *MainWindow() const { return m_mainWindow.get(); }

private:
    int RunSteps(const QStringList &parameters, const QString &exeFile);

    TStartupSeams m_seams;
    std::unique_ptr<dv::ipc::NamedMutex> m_mutex;
    std::unique_ptr<QWidget> m_mainWindow;
    std::vector<std::unique_ptr<QObject>> m_kept; // data module, then the dialogs
};

// The application object of the main program: an exception that escapes an event handler is
// shown to the user with its message instead of ending the program.
class TDVApplication : public QApplication
{
    Q_OBJECT
public:
    TDVApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Shows an exception that reached the top of an event handler or the start-up in an error box
// with OK: its ErrorText (core/ErrorText.h), never the engine's own English text. Nothing for a
// silent stop (dv::db::Abort).
void ShowExceptionMessage(const std::exception &e);
// The same for a text that is already meant for the user. An error just shown is not shown
// again before the user pressed a key or clicked (see DeliverShowingErrors).
void ShowExceptionMessage(const QString &message);
// Runs one event delivery; an exception leaving it is shown with ShowExceptionMessage and the
// event counts as not handled. TDVApplication::notify delivers every event through it, with the
// event: a key press or click starts a new action of the user, and until the next one the same
// error is shown once.
bool DeliverShowingErrors(const std::function<bool()> &deliver, const QEvent *event = nullptr);
