/*
 * Loads Qt's German qtbase catalogue into the application once and can take it out again. A
 * function-local static QPointer holds the installed translator for both functions. The translator
 * is a child of the application, so it goes with it. The pointer then turns null, and a later call
 * loads the catalogue afresh.
 */
#include "platform/shell/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcQtTranslations, "dorvane.platform.shell.translations")

namespace dv::shell
{

namespace
{
QPointer<QTranslator> &installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}
} // namespace

bool installQtTranslations()
{
    // Already installed: true without loading a second copy.
    if (installed())
        return true;
    auto *app = QCoreApplication::instance();
    // Without an application object there is no parent for the translator, so nothing is loaded.
    if (!app)
        return false;
    auto *translator = new QTranslator(app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qtbase" holds the texts of the widgets, dialogs and key names.
    if (!translator->load(QStringLiteral("qtbase_de"), folder)) {
        qCWarning(lcQtTranslations) << "Qt's German texts not found in" << folder;
        // Deleted at once, so a failed load leaves no unused translator under the application.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed() = translator;
    return true;
}

void removeQtTranslations()
{
    if (QTranslator *translator = installed()) {
        QCoreApplication::removeTranslator(translator);
        // Deleting it nulls the QPointer, so installQtTranslations can install again afterwards.
        delete translator;
    }
}

} // namespace dv::shell
