// Services of the desktop and the operating system: opening addresses and files, starting
// programs, loading companion libraries, help, sounds, the clock.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace dv::shell
{

class Opener
{
public:
    virtual ~Opener() = default;
    // Hands the address to the desktop; false when it could not.
    virtual bool openUrl(const QUrl &url) = 0;
};

// An address that came from stored data (a wine's or an address's web field, a setting) as a
// URL, when it is http, https or mailto and well formed; nothing otherwise. Other schemes
// (file:, javascript:, a program's own handlers) would let stored data start anything.
std::optional<QUrl> storedAddressUrl(const QString &address);
// Opens a stored address through the installed opener when storedAddressUrl accepts it.
bool openStoredAddress(const QString &address);

class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;
    // Starts the program without waiting for it; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingFolder) = 0;
};

// A loaded companion library. Its code stays loaded for the rest of the run (a second load
// finds it again); the handle only gives access to its entry points.
class LoadedLibrary
{
public:
    virtual ~LoadedLibrary() = default;
    // The exported function, or nullptr.
    virtual void *resolve(const char *symbol) = 0;
    template <typename F> F function(const char *symbol)
    {
        return reinterpret_cast<F>(resolve(symbol));
    }
};

struct LibraryLoad {
    std::unique_ptr<LoadedLibrary> library; // null when loading failed
    QString error;                          // why, for the message to the user
};

class LibraryLoader
{
public:
    virtual ~LibraryLoader() = default;
    // Loads exactly the file at `absolutePath`; relative paths are refused, so that no search
    // path decides which code runs.
    virtual LibraryLoad load(const QString &absolutePath) = 0;
};

class HelpService
{
public:
    virtual ~HelpService() = default;
    // Shows the topic `context` of `helpFile` (a file name in the program folder; empty: the
    // programs' own help file). False when the file or the topic is missing; the user has
    // then been told why.
    virtual bool showHelp(const QString &helpFile, int context) = 0;

    // The help file of the language in use; the language object sets it when it loads.
    void setHelpFile(const QString &helpFile) { m_helpFile = helpFile; }
    const QString &helpFile() const { return m_helpFile; }
    // Help on `context` in that file (a message box's help button, F1).
    bool showContext(int context) { return showHelp(m_helpFile, context); }

private:
    QString m_helpFile;
};

// The sounds of the desktop's message kinds and the plain beep, for short signals that need
// no box (a scanner's code accepted or refused).
enum class Sound { Beep, Stop, Information, Exclamation, Question };

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void play(Sound sound) = 0;
};

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
    QDate today() { return now().date(); }
    virtual void sleep(int milliseconds) = 0;
};

} // namespace dv::shell
