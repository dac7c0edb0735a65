/*
 * Words exceptions for the user through the language texts, each with a German default. ErrorText
 * for std::exception sorts by dynamic type: a silent stop gives an empty text, UserError gives its
 * own text, and engine errors go to the engine overload. That overload looks the code up in
 * kCodeTexts, picks the text with or without names by how many arguments the error carries, falls
 * back to 90121, and appends the reason from kReasonTexts. Any other kind is logged and shown as a
 * general text.
 */
#include "core/ErrorText.h"

#include "core/DVLNGClass.h"
#include "core/TextFormat.h"
#include "platform/db/Error.h"
#include "platform/registry/RegTypes.h"

#include <QLoggingCategory>

#include <new>

Q_LOGGING_CATEGORY(lcErrors, "dorvane.core.errors")

namespace dv
{

namespace
{

// The text of an engine error code: with the names the error carries (id, text) and without
// them (id + 50, text).
struct CodeText {
    int code;
    int id;
    const char *withNames;
    // Null when the first text has no %s; that text is then used whatever arguments the error
    // carries.
    const char *withoutNames;
};

constexpr CodeText kCodeTexts[] = {
    {db::AtBeginOfTable, 90101, "Vor dem ersten Datensatz steht kein weiterer.", nullptr},
    {db::AtEndOfTable, 90102, "Kein aktueller Datensatz: die Tabelle ist leer.", nullptr},
    {db::RecordNotFound, 90103, "Der Datensatz wurde nicht gefunden.", nullptr},
    {db::KeyViolation, 90104,
     "Schlüsselverletzung: ein Datensatz mit diesem Schlüssel ist bereits vorhanden.", nullptr},
    {db::MinValueError, 90105, "Der Wert %s ist für das Feld \"%s\" zu klein (erlaubt: %s bis %s).",
     "Der Wert ist zu klein."},
    {db::MaxValueError, 90106, "Der Wert %s ist für das Feld \"%s\" zu groß (erlaubt: %s bis %s).",
     "Der Wert ist zu groß."},
    {db::RequiredFieldMissing, 90107, "Das Feld \"%s\" muss einen Wert haben.",
     "Ein Pflichtfeld hat keinen Wert."},
    {db::NotInEditMode, 90108, "Der Datensatz wird gerade nicht bearbeitet.", nullptr},
    {db::TableInUse, 90109, "Die Tabelle \"%s\" wird gerade von einem anderen Programm benutzt.",
     "Die Datenbank wird gerade von einem anderen Programm benutzt."},
    {db::TableNotFound, 90110, "Die Tabelle \"%s\" ist nicht vorhanden.",
     "Eine Tabelle der Datenbank ist nicht vorhanden."},
    {db::ReadOnlyDataset, 90111, "Diese Daten können nicht geändert werden.", nullptr},
    {db::InsufficientRights, 90112,
     "Keine Berechtigung: das Kennwort der Datenbank \"%s\" ist falsch.",
     "Keine Berechtigung: das Kennwort der Datenbank ist falsch."},
    {db::IndexNotFound, 90113, "Ein Index der Tabelle ist nicht vorhanden.", nullptr},
    {db::FieldNotFound, 90114, "Das Feld \"%s\" ist nicht vorhanden.",
     "Ein Feld der Tabelle ist nicht vorhanden."},
    {db::InvalidValue, 90115, "\"%s\" ist kein gültiger Wert für das Feld \"%s\".",
     "Der Wert ist für dieses Feld nicht gültig."},
    {db::IndexOutOfDate, 90116, "Ein Index der Tabelle \"%s\" ist veraltet.",
     "Ein Index der Datenbank ist veraltet."},
    {db::ParseError, 90117, "Die Abfrage kann nicht ausgeführt werden.", nullptr},
    {db::DatabaseNotFound, 90118, "Im Verzeichnis \"%s\" liegt keine Datenbank.",
     "Die Datenbank wurde nicht gefunden."},
    {db::InactiveDataset, 90119, "Die Datenbank ist nicht geöffnet.", nullptr},
    {db::EngineFailure, 90120, "Fehler beim Zugriff auf die Datenbank \"%s\".",
     "Fehler beim Zugriff auf die Datenbank."},
};

struct ReasonText {
    db::EngineReason reason;
    int id;
    const char *text;
};

constexpr ReasonText kReasonTexts[] = {
    {db::EngineReason::Damaged, 90130, "Die Datei ist beschädigt."},
    {db::EngineReason::NotADatabase, 90131, "Die Datei ist keine Datenbank oder beschädigt."},
    {db::EngineReason::CannotOpen, 90132, "Die Datei kann nicht geöffnet werden."},
    {db::EngineReason::IoError, 90133,
     "Beim Lesen oder Schreiben des Datenträgers ist ein Fehler aufgetreten."},
    {db::EngineReason::DiskFull, 90134, "Der Datenträger ist voll."},
    {db::EngineReason::ReadOnly, 90135, "Die Datei oder der Datenträger ist schreibgeschützt."},
    {db::EngineReason::NoPermission, 90136, "Das System verweigert den Zugriff."},
    {db::EngineReason::Busy, 90137, "Ein anderes Programm sperrt die Datenbank gerade."},
    {db::EngineReason::OutOfMemory, 90138, "Nicht genügend Arbeitsspeicher."},
    {db::EngineReason::TooBig, 90139, "Ein Wert ist zu groß für die Datenbank."},
    {db::EngineReason::FolderReadOnly, 90144,
     "In das Datenbank-Verzeichnis kann das Programm nicht schreiben (schreibgeschützt oder ohne "
     "Schreibrecht). Es braucht dort Schreibrechte für die Sperren der Tabellen und für jede "
     "Änderung."},
    {db::EngineReason::Other, 90140, "Die Ursache ist unbekannt."},
};

} // namespace

// The text is stored in the runtime_error as UTF-8, and text() decodes it with fromUtf8, so
// umlauts survive the round trip.
UserError::UserError(const QString &text) : std::runtime_error(text.toStdString()) {}

QString ErrorText(const db::EngineError &e)
{
    // The engine's own message goes to the log only and is never shown.
    qCInfo(lcErrors).noquote() << "engine error" << e.code() << e.message();
    QString text;
    for (const CodeText &c : kCodeTexts) {
        if (c.code != e.code())
            continue;
        // The %s count below is taken from the looked-up text, so a translation with a different
        // number of placeholders still gets the matching choice.
        const QString withNames = LangText(c.id, c.withNames);
        // Example: MinValueError has four %s; an error carrying only two arguments gets 90155,
        // "Der Wert ist zu klein.", while one carrying four gets the values and field filled in.
        if (!c.withoutNames || e.args().size() >= withNames.count(QLatin1String("%s")))
            text = FormatText(withNames, e.args());
        else
            text = LangText(c.id + 50, c.withoutNames);
        break;
    }
    // The text is still empty when no entry matched the code; the code's number is then filled
    // into 90121.
    if (text.isEmpty())
        text = FormatText(LangText(90121, "Datenbankfehler %s."), QString::number(e.code()));
    // No break here, but the table's reasons are distinct, so at most one text is appended. A
    // reason not listed appends nothing.
    for (const ReasonText &r : kReasonTexts)
        if (r.reason == e.reason())
            text += QLatin1Char(' ') + LangText(r.id, r.text);
    return text;
}

QString ErrorText(const std::exception &e)
{
    // Abort comes first and yields an empty text, so the caller shows nothing.
    if (dynamic_cast<const db::Abort *>(&e))
        return QString();
    if (const auto *engine = dynamic_cast<const db::EngineError *>(&e))
        return ErrorText(*engine);
    if (const auto *user = dynamic_cast<const UserError *>(&e))
        return user->text();
    // From here on, the user sees only a general text, so the original what() is kept in the log.
    qCWarning(lcErrors).noquote() << "shown to the user as a general error:" << e.what();
    if (dynamic_cast<const registry::RegistryError *>(&e))
        return LangText(90141, "Die Einstellungsdatei des Programms kann nicht gelesen oder "
                               "geschrieben werden");
    // Uses the same id and default as the OutOfMemory reason, so both read alike.
    if (dynamic_cast<const std::bad_alloc *>(&e))
        return LangText(90138, "Nicht genügend Arbeitsspeicher.");
    return LangText(90100, "Bei der Verarbeitung ist ein unerwarteter Fehler aufgetreten.");
}

QString UnknownErrorText()
{
    return LangText(90122, "Unbekannter Fehler");
}

} // namespace dv
