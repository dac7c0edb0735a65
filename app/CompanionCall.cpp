#include "app/CompanionCall.h"

#include "app/Startup.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/TextFormat.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QWidget>

#include <optional>

Q_LOGGING_CATEGORY(lcLibraries, "dorvane.app.libraries")

namespace dv::companion
{

namespace
{
// Shows the owner again on every way out of the call. While the owner is hidden, the
// library's window is the only one on screen: closing it must not count as closing the
// program's last window, which would end the program behind the user's back (no closing
// questions, an unsaved wine lost).
class HiddenOwner
{
public:
    explicit HiddenOwner(QWidget *owner) : m_window(owner ? owner->window() : nullptr)
    {
        m_wasVisible = m_window && m_window->isVisible();
        if (m_wasVisible) {
            m_quitOnLastClosed = QApplication::quitOnLastWindowClosed();
            QApplication::setQuitOnLastWindowClosed(false);
            m_window->hide();
        }
    }
    ~HiddenOwner()
    {
        if (!m_wasVisible)
            return;
        if (m_window)
            m_window->show();
        QApplication::setQuitOnLastWindowClosed(m_quitOnLastClosed);
    }
    HiddenOwner(const HiddenOwner &) = delete;
    HiddenOwner &operator=(const HiddenOwner &) = delete;

private:
    QPointer<QWidget> m_window;
    bool m_wasVisible = false;
    bool m_quitOnLastClosed = true;
};
} // namespace

bool CallLibrary(QWidget *owner, const char *file, const char *entry,
                 const std::function<void(void *)> &call, CallOptions options)
{
    const QString name = QString::fromLatin1(file);
    bool called = false;
    bool loaded = false;
    {
        HiddenOwner hidden(owner);
        std::optional<dv::shell::BusyCursor> hourglass;
        if (options.hourglass)
            hourglass.emplace();
        dv::shell::LibraryLoad load = dv::shell::libraries().load(ProgDir + name);
        loaded = load.library != nullptr;
        void *symbol = load.library ? load.library->resolve(entry) : nullptr;
        if (!load.library)
            qCWarning(lcLibraries) << name << "not loaded:" << load.error;
        else if (!symbol)
            qCWarning(lcLibraries) << name << "has no entry" << entry;
        if (symbol) {
            hourglass.reset();
            try {
                call(symbol);
                called = true;
            } catch (const std::exception &e) {
                // Entries guard their bodies themselves; an error that escapes all the same is
                // shown in German and the program goes on.
                ShowExceptionMessage(e);
                return false;
            } catch (...) {
                qCWarning(lcLibraries) << name << "threw an unknown error";
                return false;
            }
            // Deferred deletions and posted events of the library's window run while its code
            // is still loaded.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    if (!called && !loaded && options.onLoadFailure)
        options.onLoadFailure();
    else if (!called && !options.quietWhenMissing)
        dv::shell::messageDlg(
            FormatText(LangText(90018, "Funktion oder DLL %s nicht gefunden!"), name),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
    return called;
}

QByteArray PalmParameters(const QDate &startDate, const QString &tempUnit)
{
    const QByteArray date = QLocale().toString(startDate, QLocale::ShortFormat).toUtf8();
    return EncodeStr(date, PasswordKey()).toHex() + '|' + tempUnit.toUtf8() + '|';
}

} // namespace dv::companion
