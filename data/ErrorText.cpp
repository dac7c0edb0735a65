/*
 * Turns a caught exception into the German sentence a message box shows. A UserError already
 * carries that sentence and passes through without being logged. Every other exception first has
 * its English message logged under the dv.errors category. An engine error is then mapped by its
 * code, a registry error gets a fixed sentence, and anything else gets a generic one.
 */
#include "data/ErrorText.h"

#include "platform/db/Error.h"
#include "platform/registry/RegTypes.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcErrorText, "dv.errors")

namespace dv::data
{

namespace
{
// Three value-range codes share one sentence. An unlisted code still reaches the user as its
// number: code 42 gives "… (Code 42)".
QString EngineText(int code)
{
    using namespace dv::db;
    switch (code) {
    case DatabaseNotFound:
        return QStringLiteral("Im Datenbankverzeichnis wurde keine Datenbank gefunden.");
    case InsufficientRights:
        return QStringLiteral("Das Kennwort der Datenbank ist falsch.");
    case TableNotFound:
        return QStringLiteral("Eine Tabelle der Datenbank fehlt.");
    case TableInUse:
        return QStringLiteral("Die Tabelle wird gerade von einem anderen Programm benutzt.");
    case KeyViolation:
        return QStringLiteral("Ein Eintrag mit diesem Schlüssel ist schon vorhanden.");
    case RequiredFieldMissing:
        return QStringLiteral("Ein Pflichtfeld ist nicht ausgefüllt.");
    case FieldNotFound:
        return QStringLiteral("Ein Feld der Tabelle fehlt.");
    case InvalidValue:
    case MinValueError:
    case MaxValueError:
        return QStringLiteral("Ein Wert passt nicht in sein Feld.");
    default:
        return QStringLiteral("Die Datenbank meldet einen Fehler (Code %1).").arg(code);
    }
}
} // namespace

QString UserErrorText(const std::exception &e)
{
    if (dynamic_cast<const UserError *>(&e))
        return QString::fromStdString(e.what());
    qCWarning(lcErrorText).noquote() << e.what();
    if (const auto *engine = dynamic_cast<const dv::db::EngineError *>(&e))
        return EngineText(engine->code());
    if (dynamic_cast<const dv::registry::RegistryError *>(&e))
        return QStringLiteral("Die Einstellungen konnten nicht gelesen oder geschrieben werden.");
    return QStringLiteral("Unerwarteter Fehler.");
}

} // namespace dv::data
