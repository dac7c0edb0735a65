// The table structure checker: compares the expected structure of a set of tables (the
// descriptor, DbDesc.h) at start-up with the tables of a database folder and, with its owner's
// consent, creates or restructures them.
//
// The live structure the check compares against is the engine's catalogue (TableDef): the same
// conversion that turns a table definition into a descriptor (DescFromTableDef) gives the live
// descriptor, so a table created from its definition compares equal.
#pragma once

#include "data/DbDesc.h"
#include "platform/db/Error.h"
#include "platform/db/TableDef.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QIODevice;

namespace dv::db
{
class Database;
class TableLock;
} // namespace dv::db

// --- Actions, options, events ------------------------------------------------------------------

enum IChkAction { caNone, caTableCreate, caTableModify, caAutoincRepair };
enum IChkOption { coValChecks, coRefInt, coAutoInc };

// A set of IChkOption.
class IChkOptions
{
public:
    IChkOptions() = default;
    IChkOptions(std::initializer_list<IChkOption> options)
    {
        for (IChkOption o : options)
            Include(o);
    }
    bool Contains(IChkOption o) const { return m_bits & (1u << o); }
    void Include(IChkOption o) { m_bits |= 1u << o; }
    void Exclude(IChkOption o) { m_bits &= ~(1u << o); }
    bool operator==(const IChkOptions &) const = default;

private:
    unsigned m_bits = 0;
};

using ECheckAction =
    std::function<void(QObject *Sender, const QString &TblName, IChkAction Action, bool &Accept)>;
using ECheckEvent = std::function<void(QObject *Sender, const QString &TblName)>;
using EErrorEvent = std::function<void(QObject *Sender, quint16 ErrIndex)>;
using EFieldAction =
    std::function<void(QObject *Sender, const QString &TblName, const QString &FldName)>;
using EIndexAction =
    std::function<void(QObject *Sender, const QString &TblName, const QString &IdxName)>;
using TNotifyEvent = std::function<void(QObject *Sender)>;
// Asked before a restructure that would lose data (values that the new fields cannot take, or
// live fields that the description drops): copyFile names the copy of the whole database made
// just before, empty when none could be made. Accept arrives true when there is a copy, false
// otherwise; false leaves the table as it is.
using EDataLossAction = std::function<void(QObject *Sender, const QString &TblName,
                                           const QString &CopyFile, bool &Accept)>;
// What the comparison found different in the fields of the table the check is acting on: the
// described fields missing from the live table, and those of another type or size there (a
// field only in another place of the record is not listed).
struct IChkDifferences {
    QStringList AddedFields;
    QStringList ModifiedFields;
};

// The session's password prompt: asked when a table refuses access for want of the password.
// Returns true with the password to try next, false when the user gives up.
using EPasswordPrompt =
    std::function<bool(QObject *Sender, const QString &TblName, QString &Password)>;

// --- The database of a check ------------------------------------------------------------------

// The database of a checker: a folder when the text holds ":", "\" or "/", else an alias name.
bool IsDirectoryPath(const QString &compDatabase);

// Standard aliases of the session: a name for a database folder.
void AddSessionAlias(const QString &name, const QString &folder);
QString SessionAliasFolder(const QString &name); // empty when unknown

// --- The checker --------------------------------------------------------------------------------

class TDBCheck : public QObject
{
    Q_OBJECT
public:
    explicit TDBCheck(QObject *owner = nullptr);
    ~TDBCheck() override;

    // Password prompts per table and index repairs per table before the check gives up.
    static constexpr int MaxPasswordPrompts = 3;
    static constexpr int MaxIndexRepairs = 2;

    IChkOptions CheckOptions{coValChecks, coRefInt};

    QString LoadDatabase() const { return m_loadDatabase; }
    void SetLoadDatabase(const QString &name); // another name empties LoadFiles
    QString CompDatabase;
    QStringList LoadFiles() const { return m_loadFiles; }
    void SetLoadFiles(const QStringList &files) { m_loadFiles = files; }

    // The password the check connects with; the session's prompt may replace it.
    QString Password;

    ECheckEvent OnAfterCheck;
    ECheckEvent OnBeforeCheck;
    TNotifyEvent OnComplete;
    EErrorEvent OnError;
    ECheckAction OnCheckAction;
    EFieldAction OnAddField;
    EFieldAction OnModifyField;
    EIndexAction OnAddIndex;
    EIndexAction OnModifyIndex;
    ECheckEvent OnCreateTable;
    ECheckEvent OnModifyTable;
    // The session's password prompt; without one, the installed prompter asks for it.
    EPasswordPrompt OnPassword;
    // Before a restructure that would lose data (see EDataLossAction).
    EDataLossAction OnDataLoss;

    ITblDescList &Tables() { return m_tables; }

    // The field differences of the table now being checked, as they stand when OnCheckAction
    // asks whether to restructure it (empty before a table's comparison).
    const IChkDifferences &Differences() const { return m_differences; }

    // Appends the tables of a descriptor stream; an EDescriptorError leaves the tables read
    // before the damaged one.
    void ReadDescriptor(QIODevice &stream);
    // Writes the tables in their order; std::range_error when a limit is exceeded (what was
    // written before the failing item stays written).
    void WriteDescriptor(QIODevice &stream) const;

    // Compares every table with the database of CompDatabase and acts as the events decide.
    // A refused password and the errors its OnError handler raises leave as exceptions.
    void Check();

    // The last create or restructure failure that went to OnError (or the refusal of the
    // password), as the engine raised it.
    QString LastErrorMessage() const { return m_lastError ? m_lastError->message() : QString(); }
    const std::optional<dv::db::EngineError> &LastError() const { return m_lastError; }

    // The file a copy of the database in `folder` is written to before a restructure that
    // would lose data: "Dorvane-Kopie-" + date and time + ".db" beside the database, with a
    // number added while that name is taken.
    static QString LossCopyFile(const QString &folder, const QDateTime &now);

    // The live descriptor of a table of an open database.
    static ITblDesc GetTableDesc(dv::db::Database &db, const QString &table);

    // The comparisons on a live descriptor; each fires its events and returns whether it found
    // a difference. `table` names the table in the events.
    bool CompareFields(const ITblDesc &expected, ITblDesc &live, const QString &table);
    bool CompareIndexes(const ITblDesc &expected, ITblDesc &live, const QString &table);
    bool CompareValChecks(const ITblDesc &expected, ITblDesc &live);
    bool CompareRefInt(const ITblDesc &expected, ITblDesc &live);

private:
    int OpenTable(dv::db::Database &db, const QString &table, dv::db::TableLock &lock);
    void CheckTable(dv::db::Database &db, ITblDesc &expected);
    // Fills the field lists of the differences from a compared live descriptor (its fields
    // before the comparison in `liveFields`).
    void NoteFieldDifferences(const QList<FLDDesc> &liveFields, const ITblDesc &compared);
    void Restructure(dv::db::Database &db, const ITblDesc &live, const dv::db::TableDef &liveDef,
                     const QString &table);
    void CreateTable(dv::db::Database &db, const ITblDesc &expected, const QString &table);
    bool AskPassword(const QString &table);
    void ReportError(const dv::db::EngineError &error);

    QString m_loadDatabase;
    QStringList m_loadFiles;
    ITblDescList m_tables;
    std::optional<dv::db::EngineError> m_lastError;
    IChkDifferences m_differences;
};
