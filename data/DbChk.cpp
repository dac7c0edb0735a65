/*
 * Brings the tables of a database folder in line with a table description read from a stream
 * (ReadDescriptor). Check resolves the folder, directly or through a process-wide,
 * case-insensitive session alias, and passes each described table to CheckTable. CheckTable opens
 * and locks the table, rebuilds lost indexes, and asks again for a password when rights are
 * missing. It then compares fields, indexes, value checks and referential rules against the live
 * definition. The comparisons turn the live description into a restructure plan of add, modify,
 * drop and no-op operations, which Restructure applies after the owner agrees; a missing table is
 * created instead. The owner follows and vetoes each step through the On... callbacks.
 */
#include "data/DbChk.h"

#include "core/DVLNGClass.h"
#include "core/TextFormat.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Values.h"
#include "platform/shell/Services.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDbChk, "dorvane.data.dbcheck")

using dv::db::Database;
using dv::db::EngineError;
using dv::db::FieldDef;
using dv::db::FieldType;
using dv::db::IndexDef;
using dv::db::TableDef;

namespace
{

// --- Comparison helpers ------------------------------------------------------------------------

bool SameField(const FLDDesc &described, int position, const FLDDesc &live)
{
    // The description's position starts at 0 and live field numbers start at 1. A field that sits
    // at another place in the file therefore counts as changed, even with the same name and type.
    return position + 1 == live.iFldNum && described.szName == live.szName &&
           described.iFldType == live.iFldType && described.iSubType == live.iSubType &&
           described.iUnits1 == live.iUnits1 && described.iUnits2 == live.iUnits2;
}

bool SameIndex(const IDXDesc &d, const IDXDesc &l)
{
    if (!SameDescriptorName(d.szName, l.szName) || !SameDescriptorName(d.szTagName, l.szTagName))
        return false;
    if (d.iFldsInKey != l.iFldsInKey)
        return false;
    // At most MaxKeyFields key fields are compared one by one; beyond that, only the counts must
    // agree.
    for (int k = 0; k < qMin<int>(d.iFldsInKey, MaxKeyFields); ++k)
        if (d.aiKeyFld[size_t(k)] != l.aiKeyFld[size_t(k)])
            return false;
    // Every flag and the format, key expression and key condition must also match for the index to
    // stay as it is.
    return d.bPrimary == l.bPrimary && d.bExpIdx == l.bExpIdx && d.bUnique == l.bUnique &&
           d.bDescending == l.bDescending && d.bCaseInsensitive == l.bCaseInsensitive &&
           d.bSubset == l.bSubset && d.bOutofDate == l.bOutofDate &&
           SameDescriptorName(d.szFormat, l.szFormat) &&
           SameDescriptorName(d.szKeyExp, l.szKeyExp) &&
           SameDescriptorName(d.szKeyCond, l.szKeyCond);
}

bool SameRefInt(const RINTDesc &d, const RINTDesc &l)
{
    // Rule number and name are compared exactly, the table name through SameDescriptorName, and
    // the field arrays as a whole.
    return d.iRintNum == l.iRintNum && d.szRintName == l.szRintName && d.eType == l.eType &&
           SameDescriptorName(d.szTblName, l.szTblName) && d.eModOp == l.eModOp &&
           d.eDelOp == l.eDelOp && d.iFldCount == l.iFldCount && d.aiThisTabFld == l.aiThisTabFld &&
           d.aiOthTabFld == l.aiOthTabFld;
}

// Whether every index the catalogue records for the table exists in the file. An index lost
// outside the engine (a crash of another tool, a hand edit) leaves the table without the order
// and uniqueness its definition promises. Only the objects are counted, which costs nothing at
// start-up; a full integrity check would read every row of the large tables at every start.
enum class IndexState { Fine, OutOfDate };

IndexState CheckIndexes(Database &db, const TableDef &def)
{
    // The engine keeps a primary index on the auto-increment field alone as the row key
    // itself, without an index object.
    int expected = 0;
    for (const IndexDef &idx : def.indexes) {
        // Only a single-field, ascending index on an AutoInc field is taken as the row key.
        const FieldDef *f = idx.fields.size() == 1 ? def.field(idx.fields.first()) : nullptr;
        const bool rowKey =
            f && f->type == FieldType::AutoInc && !(idx.flags & dv::db::IndexDescending);
        if (!rowKey)
            ++expected;
    }
    int present = 0;
    try {
        // Indexes the engine makes by itself have no SQL text, so "sql IS NOT NULL" leaves them
        // out. The table name is compared without regard to case.
        dv::db::Statement count(
            db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS "
                               "NOT NULL AND lower(tbl_name) = lower(?1)"));
        count.bindText(1, def.name.toUtf8());
        if (count.step())
            present = int(count.integer(0));
    } catch (const dv::db::EngineError &) {
        // A catalogue that cannot be read counts as one without indexes.
    }
    // Only too few indexes count. More index objects than expected leave the table Fine.
    return present < expected ? IndexState::OutOfDate : IndexState::Fine;
}

} // namespace

bool IsDirectoryPath(const QString &compDatabase)
{
    // Any colon, backslash or slash makes the text a folder path ("C:", "data/wines"); a bare name
    // such as "WINES" is looked up as a session alias.
    return compDatabase.contains(QLatin1Char(':')) || compDatabase.contains(QLatin1Char('\\')) ||
           compDatabase.contains(QLatin1Char('/'));
}

namespace
{
QHash<QString, QString> &SessionAliases()
{
    // One map for the whole process. Keys are stored upper-cased, so the lookup ignores case, and
    // adding a name again replaces its folder. An unknown name gives an empty folder, which Check
    // treats as unknown.
    static QHash<QString, QString> aliases;
    return aliases;
}
} // namespace

void AddSessionAlias(const QString &name, const QString &folder)
{
    SessionAliases().insert(name.toUpper(), folder);
}

QString SessionAliasFolder(const QString &name)
{
    return SessionAliases().value(name.toUpper());
}

// --- TDBCheck ----------------------------------------------------------------------------------

TDBCheck::TDBCheck(QObject *owner) : QObject(owner) {}

TDBCheck::~TDBCheck()
{
    m_tables.Clear();
}

void TDBCheck::SetLoadDatabase(const QString &name)
{
    // Only a different name forgets the recorded load files; setting the same name again keeps
    // them.
    if (name != m_loadDatabase)
        m_loadFiles.clear();
    m_loadDatabase = name;
}

void TDBCheck::ReadDescriptor(QIODevice &stream)
{
    ReadDescriptorTables(stream, m_tables);
}

void TDBCheck::WriteDescriptor(QIODevice &stream) const
{
    WriteDescriptorTables(stream, m_tables);
}

ITblDesc TDBCheck::GetTableDesc(Database &db, const QString &table)
{
    ITblDesc live = DescFromTableDef(db.tableDef(table));
    // The live description is marked protected because the file has one password for all its
    // tables.
    live.Desc.bProtected = true; // every table of the file is behind the table password
    return live;
}

void TDBCheck::Check()
{
    QString folder = CompDatabase;
    if (!IsDirectoryPath(CompDatabase)) {
        folder = SessionAliasFolder(CompDatabase);
        if (folder.isEmpty())
            throw EngineError(dv::db::DatabaseNotFound,
                              QStringLiteral("Unknown database: %1").arg(CompDatabase));
    }
    Database db;
    db.setFolder(folder);
    db.setPassword(Password);
    // All tables share one Database, opened lazily by OpenTable. An exception from CheckTable ends
    // the loop, so the remaining tables are skipped and OnComplete is not called.
    for (int i = 0; i < m_tables.Count(); ++i)
        CheckTable(db, *m_tables.Items(i));
    db.close();
    if (OnComplete)
        OnComplete(this);
}

// Reports the outcome as an engine code instead of throwing; the caught error is kept in
// m_lastError. On NoError or IndexOutOfDate, the exclusive lock stays in lock for the caller.
int TDBCheck::OpenTable(Database &db, const QString &table, dv::db::TableLock &lock)
{
    try {
        // A folder without a database file gives TableNotFound for every table, so CheckTable goes
        // on to CreateTable.
        if (!db.isOpen()) {
            // No file is made here: a folder without a database holds none of the tables.
            if (!Database::exists(db.folder()))
                return dv::db::TableNotFound;
            db.open();
        }
        if (!db.hasTable(table))
            return dv::db::TableNotFound;
        lock = db.lockExclusive(table);
    } catch (const EngineError &e) {
        m_lastError = e;
        return e.code();
    }
    try {
        return CheckIndexes(db, db.tableDef(table)) == IndexState::Fine ? dv::db::NoError
                                                                        : dv::db::IndexOutOfDate;
    } catch (const EngineError &e) {
        m_lastError = e;
        return e.code();
    }
}

// Each pass of the loop takes a new lock. A pass ends with continue after a password prompt or an
// index repair, and with break once the table was compared, created or passed over.
void TDBCheck::CheckTable(Database &db, ITblDesc &expected)
{
    const QString table = expected.TableName();
    m_differences = {};
    if (OnBeforeCheck)
        OnBeforeCheck(this, table);
    int prompts = 0;
    int repairs = 0;
    for (;;) {
        dv::db::TableLock lock;
        int code = OpenTable(db, table, lock);
        // The new password only takes effect when the database is opened again, so it is closed
        // and the next OpenTable reopens it.
        if (code == dv::db::InsufficientRights) {
            if (prompts < MaxPasswordPrompts && AskPassword(table)) {
                ++prompts;
                db.close();
                db.setPassword(Password);
                continue;
            }
            if (m_lastError)
                throw *m_lastError;
            throw EngineError(dv::db::InsufficientRights,
                              QStringLiteral("Insufficient table rights."));
        }
        if (code == dv::db::IndexOutOfDate) {
            // The lock is let go before the rebuild; the next pass takes a new one and counts the
            // indexes again.
            lock.release();
            if (repairs < MaxIndexRepairs) {
                ++repairs;
                // Rebuilt from the catalogue: the rows stay, every index is made anew.
                try {
                    db.restructure(db.tableDef(table));
                } catch (const EngineError &e) {
                    // A failed repair is only logged; the next pass checks again until
                    // MaxIndexRepairs is used up.
                    qCWarning(lcDbChk).noquote()
                        << "index repair of" << table << "failed:" << e.message();
                }
                continue;
            }
            // EngineFailure falls into the last branch, so the table is logged and passed over.
            code = dv::db::EngineFailure; // still out of date: a table that cannot be opened
        }
        if (code == dv::db::NoError) {
            // Both live definitions are read while the table is still locked; the comparisons and
            // the restructure run after the lock is released.
            const TableDef liveDef = db.tableDef(table);
            ITblDesc live = GetTableDesc(db, table);
            const QList<FLDDesc> liveFields = live.Desc.fldDesc;
            lock.release();
            // All four comparisons run, each with its events.
            const bool fields = CompareFields(expected, live, table);
            const bool indexes = CompareIndexes(expected, live, table);
            const bool checks = CompareValChecks(expected, live);
            const bool rules = CompareRefInt(expected, live);
            // Reads the ecrFldOp that CompareFields has just filled, so it must come after it.
            NoteFieldDifferences(liveFields, live);
            if (fields || indexes || checks || rules) {
                bool accept = true;
                // accept starts true: without a handler the change is made, and the handler can
                // only veto it.
                if (OnCheckAction)
                    OnCheckAction(this, table, caTableModify, accept);
                if (accept)
                    Restructure(db, live, liveDef, table);
            }
        } else if (code == dv::db::TableNotFound) {
            bool accept = true;
            if (OnCheckAction)
                OnCheckAction(this, table, caTableCreate, accept);
            if (accept)
                CreateTable(db, expected, table);
        } else {
            // Any other code skips the table; besides this log line, only OnAfterCheck is told.
            qCInfo(lcDbChk).noquote() << "table" << table << "passed over, engine code" << code;
        }
        break;
    }
    if (OnAfterCheck)
        OnAfterCheck(this, table);
}

void TDBCheck::NoteFieldDifferences(const QList<FLDDesc> &liveFields, const ITblDesc &compared)
{
    // Only added fields and modified fields whose type, subtype or units differ are noted. A field
    // that was only moved keeps crMODIFY in the plan but is not listed in ModifiedFields.
    for (int i = 0; i < compared.Desc.fldDesc.size(); ++i) {
        const FLDDesc &field = compared.Desc.fldDesc[i];
        const QString name = QString::fromLatin1(field.szName);
        if (compared.Desc.ecrFldOp[i] == crADD) {
            m_differences.AddedFields << name;
        } else if (compared.Desc.ecrFldOp[i] == crMODIFY) {
            const FLDDesc *was = nullptr;
            // The last live field with a matching name wins.
            for (const FLDDesc &l : liveFields)
                if (SameDescriptorName(l.szName, field.szName))
                    was = &l;
            const bool sameKind = was && was->iFldType == field.iFldType &&
                                  was->iSubType == field.iSubType &&
                                  was->iUnits1 == field.iUnits1 && was->iUnits2 == field.iUnits2;
            if (!sameKind)
                m_differences.ModifiedFields << name;
        }
    }
}

QString TDBCheck::LossCopyFile(const QString &folder, const QDateTime &now)
{
    const QString stem = QDir(folder).filePath(QStringLiteral("Dorvane-Kopie-") +
                                               now.toString(QStringLiteral("yyyyMMdd-hhmmss")));
    QString name = stem + QStringLiteral(".db");
    // When the timestamped name is taken, "_2", "_3" and so on are tried until a free name is
    // found.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral("_%1.db").arg(n);
    return name;
}

void TDBCheck::Restructure(Database &db, const ITblDesc &live, const TableDef &liveDef,
                           const QString &table)
{
    try {
        // The third argument is true when coValChecks is not among CheckOptions.
        const TableDef def = RestructureDef(live, liveDef, !CheckOptions.Contains(coValChecks));
        // Values the new fields cannot take would be cut or emptied by the rewrite: the whole
        // database is copied aside first, and the owner decides; without a copy nothing is lost.
        const Database::RestructureLoss loss = db.restructureLoss(def);
        if (loss.any()) {
            qCWarning(lcDbChk).noquote()
                << "restructure of" << table << "would lose" << loss.changedValues
                << "values and the fields" << loss.droppedFields;
            QString copy = LossCopyFile(db.folder(), dv::shell::clockService().now());
            try {
                db.copyTo(copy);
            } catch (const EngineError &e) {
                qCWarning(lcDbChk).noquote() << "no copy before the restructure:" << e.message();
                copy.clear();
            }
            // A failed copy leaves copy empty, so accept starts false and the table stays
            // unchanged. OnDataLoss then gets an empty path and may still accept.
            bool accept = !copy.isEmpty();
            if (OnDataLoss)
                OnDataLoss(this, table, QDir::toNativeSeparators(copy), accept);
            if (!accept)
                return;
        }
        // The engine rewrites the table in one transaction: a failure leaves it as it was.
        db.restructure(def);
    } catch (const EngineError &e) {
        // On an engine error, OnModifyTable is not called.
        ReportError(e);
        return;
    }
    if (OnModifyTable)
        OnModifyTable(this, table);
}

void TDBCheck::CreateTable(Database &db, const ITblDesc &expected, const QString &table)
{
    try {
        // Unlike OpenTable, this may create the database file.
        if (!db.isOpen())
            db.open(Database::CreateIfMissing);
        db.createTable(TableDefFromDesc(expected));
    } catch (const EngineError &e) {
        ReportError(e);
        return;
    }
    if (OnCreateTable)
        OnCreateTable(this, table);
}

void TDBCheck::ReportError(const EngineError &e)
{
    m_lastError = e;
    qCWarning(lcDbChk).noquote() << e.message();
    // Code 0 reaches no handler, and the code is passed on as 16 bits.
    if (OnError && e.code() != 0)
        OnError(this, quint16(e.code()));
}

bool TDBCheck::AskPassword(const QString &table)
{
    // A handler replaces the built-in prompt. Without one, a cancelled input returns false and
    // leaves Password as it was.
    if (OnPassword)
        return OnPassword(this, table, Password);
    dv::shell::InputRequest request;
    request.title = LangText(90221, "Kennwort erforderlich");
    request.prompt = FormatText(LangText(90222, "Kennwort für Tabelle %s:"), table);
    const std::optional<QString> answer = dv::shell::prompter().input(request);
    if (!answer)
        return false;
    Password = *answer;
    return true;
}

bool TDBCheck::CompareFields(const ITblDesc &expected, ITblDesc &live, const QString &table)
{
    QList<FLDDesc> fields;
    QList<CROpType> ops;
    bool differs = false;
    // The plan keeps the description's field order. A new field gets number 0, and a changed one
    // takes the number of the live field of that name.
    for (int i = 0; i < expected.FieldCount(); ++i) {
        FLDDesc d = *expected.Field(i);
        const FLDDesc *found = nullptr;
        // The last live field with a matching name is the one compared.
        for (const FLDDesc &l : live.Desc.fldDesc)
            if (SameDescriptorName(l.szName, d.szName))
                found = &l;
        const QString name = QString::fromLatin1(d.szName);
        if (!found) {
            d.iFldNum = 0;
            ops << crADD;
            differs = true;
            if (OnAddField)
                OnAddField(this, table, name);
        } else if (SameField(d, i, *found)) {
            ops << crNOOP;
        } else {
            d.iFldNum = found->iFldNum;
            ops << crMODIFY;
            differs = true;
            if (OnModifyField)
                OnModifyField(this, table, name);
        }
        fields << d;
    }
    // Live fields the description does not name (a database of a newer program version) stay,
    // after the described ones, with their data: a restructure never drops a column.
    for (const FLDDesc &l : live.Desc.fldDesc) {
        bool described = false;
        for (int i = 0; i < expected.FieldCount() && !described; ++i)
            described = SameDescriptorName(l.szName, expected.Field(i)->szName);
        if (described)
            continue;
        fields << l;
        ops << crNOOP;
    }
    // The live description is replaced by the plan: described fields first, then the undescribed
    // live ones.
    live.Desc.fldDesc = fields;
    live.Desc.ecrFldOp = ops;
    return differs;
}

bool TDBCheck::CompareIndexes(const ITblDesc &expected, ITblDesc &live, const QString &table)
{
    // A copy is kept because live.Desc.idxDesc is changed and extended while the live indexes are
    // still needed for the check below.
    const QList<IDXDesc> before = live.Desc.idxDesc;
    bool differs = false;
    for (int j = 0; j < before.size(); ++j) {
        const IDXDesc &l = before[j];
        const IDXDesc *d = expected.FindIndex(l.szName, l.szTagName);
        if (!d) {
            // A live index the description does not name is dropped; no event tells of it.
            live.Desc.ecrIdxOp[j] = crDROP;
            differs = true;
        } else if (SameIndex(*d, l)) {
            live.Desc.ecrIdxOp[j] = crNOOP;
        } else {
            IDXDesc replaced = *d;
            // The replacement carries the live index's id in iRestrNum, which ties the modify
            // operation to the index it replaces.
            replaced.iRestrNum = l.iIndexId;
            live.Desc.idxDesc[j] = replaced;
            live.Desc.ecrIdxOp[j] = crMODIFY;
            differs = true;
            if (OnModifyIndex)
                OnModifyIndex(this, table, QString::fromLatin1(d->szName));
        }
    }
    for (const IDXDesc &d : expected.Desc.idxDesc) {
        bool present = false;
        for (const IDXDesc &l : before)
            present = present || (SameDescriptorName(l.szName, d.szName) &&
                                  SameDescriptorName(l.szTagName, d.szTagName));
        if (present)
            continue;
        IDXDesc added = d;
        // Added indexes carry no live id; both ids are set to 0.
        added.iIndexId = 0;
        added.iRestrNum = 0;
        live.Desc.idxDesc << added;
        live.Desc.ecrIdxOp << crADD;
        differs = true;
        if (OnAddIndex)
            OnAddIndex(this, table, QString::fromLatin1(d.szName));
    }
    return differs;
}

bool TDBCheck::CompareValChecks(const ITblDesc &expected, ITblDesc &live)
{
    if (!CheckOptions.Contains(coValChecks)) {
        // With the option off, the plan holds no value checks and this part never counts as
        // different.
        live.SetValCheckCount(0);
        return false;
    }
    const QList<VCHKDesc> before = live.Desc.vchkDesc;
    bool differs = false;
    for (int j = 0; j < before.size(); ++j) {
        // Value checks are matched by field number, not by name.
        const VCHKDesc *d = expected.FindValCheck(before[j].iFldNum);
        if (!d) {
            live.Desc.ecrValChkOp[j] = crDROP;
            differs = true;
        } else if (*d == before[j]) {
            live.Desc.ecrValChkOp[j] = crNOOP;
        } else {
            VCHKDesc replaced = *d;
            replaced.iFldNum = before[j].iFldNum;
            live.Desc.vchkDesc[j] = replaced;
            live.Desc.ecrValChkOp[j] = crMODIFY;
            differs = true;
        }
    }
    for (const VCHKDesc &d : expected.Desc.vchkDesc) {
        bool present = false;
        for (const VCHKDesc &l : before)
            present = present || l.iFldNum == d.iFldNum;
        if (present)
            continue;
        live.Desc.vchkDesc << d;
        live.Desc.ecrValChkOp << crADD;
        differs = true;
    }
    return differs;
}

bool TDBCheck::CompareRefInt(const ITblDesc &expected, ITblDesc &live)
{
    // Referential rules follow the same pattern as value checks, matched by rule name. With
    // coRefInt off, the plan holds none of them and they never count as different.
    if (!CheckOptions.Contains(coRefInt)) {
        live.SetRefIntCount(0);
        return false;
    }
    const QList<RINTDesc> before = live.Desc.rintDesc;
    bool differs = false;
    for (int j = 0; j < before.size(); ++j) {
        const RINTDesc *d = expected.FindRefInt(before[j].szRintName);
        if (!d) {
            live.Desc.ecrRintOp[j] = crDROP;
            differs = true;
        } else if (SameRefInt(*d, before[j])) {
            live.Desc.ecrRintOp[j] = crNOOP;
        } else {
            RINTDesc replaced = *d;
            replaced.iRintNum = before[j].iRintNum;
            live.Desc.rintDesc[j] = replaced;
            live.Desc.ecrRintOp[j] = crMODIFY;
            differs = true;
        }
    }
    for (const RINTDesc &d : expected.Desc.rintDesc) {
        bool present = false;
        for (const RINTDesc &l : before)
            present = present || SameDescriptorName(l.szRintName, d.szRintName);
        if (present)
            continue;
        live.Desc.rintDesc << d;
        live.Desc.ecrRintOp << crADD;
        differs = true;
    }
    return differs;
}
