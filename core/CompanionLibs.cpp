#include "core/CompanionLibs.h"

#include "platform/shell/Services.h"

#include <QCoreApplication>

namespace dv::companion
{

namespace
{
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
        if (!dv::shell::servicesInstalled())
            dv::shell::installQtServices();
        return body();
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("Unbekannter Fehler"));
    }
    return onError;
}

} // namespace dv::companion
