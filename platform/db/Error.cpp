/*
 * Maps an EngineError's code to a fixed German sentence and appends the numeric code, so codes
 * that share one sentence still read differently.
 */
#include "platform/db/Error.h"

namespace dv::db
{

// Only the code is read; the error's message, args and reason never enter the text.
QString germanText(const EngineError &error)
{
    // Every branch of the switch assigns a literal, so text is never null when it reaches
    // fromUtf8.
    const char *text = nullptr;
    switch (error.code()) {
    case AtBeginOfTable:
        text = "Der Anfang der Tabelle ist erreicht.";
        break;
    case AtEndOfTable:
        text = "Das Ende der Tabelle ist erreicht.";
        break;
    case RecordNotFound:
        text = "Der Datensatz wurde nicht gefunden.";
        break;
    case KeyViolation:
        text = "Der Schlüssel ist in der Tabelle bereits vorhanden.";
        break;
    // Both bound errors share one sentence; only the appended number tells them apart.
    case MinValueError:
    case MaxValueError:
        text = "Der Wert liegt außerhalb des erlaubten Bereichs.";
        break;
    case RequiredFieldMissing:
        text = "Ein Pflichtfeld ist leer.";
        break;
    case NotInEditMode:
        text = "Die Tabelle wird nicht bearbeitet.";
        break;
    case TableInUse:
        text = "Die Tabelle wird gerade von einem anderen Programm verwendet.";
        break;
    case TableNotFound:
        text = "Die Tabelle ist nicht vorhanden.";
        break;
    case ReadOnlyDataset:
        text = "Die Daten können hier nicht geändert werden.";
        break;
    case InsufficientRights:
        text = "Das Kennwort der Datenbank ist falsch.";
        break;
    case IndexNotFound:
        text = "Der Index ist nicht vorhanden.";
        break;
    case FieldNotFound:
        text = "Das Feld ist nicht vorhanden.";
        break;
    case InvalidValue:
        text = "Der Wert passt nicht zum Feld.";
        break;
    case IndexOutOfDate:
        text = "Ein Index der Tabelle ist veraltet.";
        break;
    case ParseError:
        text = "Die Abfrage ist fehlerhaft.";
        break;
    case DatabaseNotFound:
        text = "Im Verzeichnis ist keine Datenbank vorhanden.";
        break;
    case InactiveDataset:
        text = "Die Tabelle ist nicht geöffnet.";
        break;
    // Codes without their own case, such as EngineFailure or NoError, get the generic sentence.
    default:
        text = "Fehler der Datenbank.";
        break;
    }
    // The literals are decoded as UTF-8, which their umlauts need; for AtEndOfTable the result
    // ends in " (Fehler 8706)".
    return QString::fromUtf8(text) + QStringLiteral(" (Fehler %1)").arg(error.code());
}

} // namespace dv::db
