/*
 * Helpers for a companion library's entry points. RunLibraryEntry turns any exception from the
 * body into an error box and the onError result. LibraryVersion records a library file's version
 * and only logs a failed write.
 */
#include "core/CompanionLibs.h"

#include "core/DVFileInfo.h"
#include "core/DVSystem.h"
#include "core/ErrorText.h"

#include "platform/shell/Services.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCompanion, "dorvane.core.companion")

namespace dv::companion
{

namespace
{
// Catches everything so that showing an error from RunLibraryEntry's handlers cannot throw again.
void showError(const QString &text) noexcept
{
    try {
        dv::shell::messageDlg(text, dv::shell::MsgIcon::Error, dv::shell::kOk);
    } catch (...) {
        // Without a prompter there is no one to tell; the host must still not see it.
    }
}
} // namespace

int32_t RunLibraryEntry(const std::function<int32_t()> &body, int32_t onError)
{
    try {
        return body();
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        // An exception whose ErrorText is empty shows nothing, but onError is still returned.
        if (!text.isEmpty())
            showError(text);
    } catch (...) {
        showError(UnknownErrorText());
    }
    return onError;
}

QString ProgramFolder(const QString &given)
{
    return AddBackslash(given.isEmpty() ? QCoreApplication::applicationDirPath() : given);
}

TVersionRec LibraryVersion(const QString &programFolder, const char *libraryFile)
{
    TVersionRec version;
    // The name is appended directly, so the folder must already end in "/", as ProgramFolder's
    // result does.
    GetVersionInfo(version, programFolder + QLatin1String(libraryFile));
    try {
        WriteVersionValue(QLatin1String(libraryFile), version.FileVersion);
    } catch (const std::exception &e) {
        qCWarning(lcCompanion) << "version of" << libraryFile << "not recorded:" << e.what();
    }
    return version;
}

} // namespace dv::companion
