// A connection to the database of one folder.
//
// The whole database of a folder is one SQLite file, "Dorvane.db". Each table of the original
// file set (WWein.DB, WKeller.DB, ...) is a table of that name in it; table names are compared
// without regard to case and a trailing ".DB" is ignored. The engine keeps a catalogue of every
// table in the file (field order, type letters, sizes, required flags, defaults and indexes with
// their flags); the catalogue, not SQLite's declared types, is what tableDef() reports.
//
// Connections keep a rollback journal ("Dorvane.db-journal", deleted when a commit is done) with
// synchronous FULL, so each commit is durable when it returns and, whenever no transaction is
// open, the database file alone holds every committed row: a copy of that one file is the whole
// database. A journal left behind by a program that ended during a transaction is applied only
// to the file it was written for; one beside another file (a backup copied back) is removed when
// the database opens.
// Double-quoted string literals are switched off: a statement with "text" literals fails.
// The engine registers the collation INTL (case folded, accented Latin letters with their base
// letter, "ß" as "ss"; used by case-insensitive indexes), the functions lower() and upper()
// that fold every Latin letter, not only ASCII, and intlfold(), the text as INTL compares it
// first (intlFold of Collation.h), for searches that must match what the collation equates.
//
// Table password: access control, not encryption. The file records a salted hash of the
// password; open() with another password fails with InsufficientRights (10498). Callers read
// the password from their setting (whose default is the built-in password) and set it before
// open().
//
// Creating a database from table definitions:
//
//     dv::db::Database db;
//     db.setFolder(folder);
//     db.setPassword(password);
//     db.open(dv::db::Database::CreateIfMissing);   // new file records the password's hash
//     for (const dv::db::TableDef &def : dv::data::tableDefs())
//         db.createTable(def);
//
// Exclusive use: restructure(), pack() and regenerateIndexes() take the table's exclusive lock
// (an flock on "<table>.lock" beside the database file, name in lower case); every open Table
// holds the shared lock of its table. While any other cursor (this or another process) has the
// table open, the exclusive lock is refused with TableInUse.
#pragma once

#include "platform/db/Error.h"
#include "platform/db/OldLog.h"
#include "platform/db/TableDef.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

struct sqlite3;

namespace dv::db
{

class Dataset;

// A per-table lock that other processes respect. Shared locks coexist; an exclusive lock
// coexists with nothing. Released by the destructor.
class TableLock
{
public:
    enum Mode { Shared, Exclusive };

    TableLock() = default;
    // Takes the lock without waiting; throws EngineError(TableInUse) when it is held otherwise.
    TableLock(const QString &folder, const QString &table, Mode mode);
    TableLock(TableLock &&other) noexcept;
    TableLock &operator=(TableLock &&other) noexcept;
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
    ~TableLock();

    void release();

    // The lock file of a table: "<folder>/<table in lower case>.lock".
    static QString lockFilePath(const QString &folder, const QString &table);

private:
    int m_fd = -1;
};

class Database : public QObject
{
    Q_OBJECT
public:
    enum OpenMode { OpenExisting, CreateIfMissing };

    static constexpr const char *FileName = "Dorvane.db";

    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    // The database folder, with or without a trailing separator.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    QString filePath() const;
    void setPassword(const QString &password) { m_password = password; }

    // Opens the connection. OpenExisting fails with DatabaseNotFound when the folder has no
    // database file, either mode when the file is another program's (isForeign); a wrong
    // password fails with InsufficientRights. Opening twice is a no-op.
    void open(OpenMode mode = OpenExisting);
    // What openings of this process did with a log that an older version of the program left
    // beside the file (platform/db/OldLog.h), since the last call.
    static QList<OldLogOutcome> takeOldLogOutcomes();
    // Closes every dataset of this connection, then the connection.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // The file could be opened for reading only (its permissions, an immutable file, a
    // read-only medium): every write will be refused.
    bool isReadOnly() const;

    // The start test of the engine: the library initialised, at least the version the engine
    // needs, a database opened in memory with the collations and functions the connections
    // register, and closed again. Throws EngineError(EngineFailure) with the reason otherwise.
    static void testEngine();

    // Probes that never create a file. An empty file (0 bytes) is no database.
    static bool exists(const QString &folder);
    static bool holdsTable(const QString &folder, const QString &table);
    // The file is a database that the engine can read but that holds no catalogue of ours:
    // another program's. open() refuses it with DatabaseNotFound.
    static bool isForeign(const QString &folder);

    // Catalogue.
    QStringList tableNames() const;
    bool hasTable(const QString &table) const;
    // The table's structure as the catalogue records it; TableNotFound when there is none.
    TableDef tableDef(const QString &table) const;
    // Creates the table (replacing one of the same name, its rows lost) with its indexes.
    void createTable(const TableDef &def);
    void dropTable(const QString &table);
    // Rewrites the table to the given structure, data kept: fields are matched by name without
    // regard to case; matched fields take the new name, type and size (text cut to the size,
    // values that the new type cannot take become null); new fields are empty (or their
    // default); fields that the definition does not name are dropped; indexes are rebuilt from
    // the definition. Auto-increment counters are kept. Needs exclusive use of the table.
    // restructureLoss() tells beforehand what of the data would be lost.
    void restructure(const TableDef &def);
    // What restructure(def) would lose of the table's data: the fields the definition does not
    // keep that hold values, and the number of values of kept fields that the new type or size
    // cannot take unchanged (they would become null or be cut). Nothing for a missing table.
    struct RestructureLoss {
        QStringList droppedFields;
        qint64 changedValues = 0;
        bool any() const { return !droppedFields.isEmpty() || changedValues > 0; }
    };
    RestructureLoss restructureLoss(const TableDef &def) const;
    // Writes a consistent copy of the whole database to `file`, a new file (EngineFailure when
    // it exists or cannot be written).
    void copyTo(const QString &file) const;
    // The rowid of the row the connection inserted last.
    qint64 lastInsertRowid() const;
    // The bytes the database's pages take: what a copy of it needs on disk. Throws the engine
    // error when it cannot be read.
    qint64 pagesSize() const;
    // Rewrites the table without free space (VACUUM of the file). Needs exclusive use.
    void pack(const QString &table);
    // The same for several tables at once: every one is held exclusively, and the file, which
    // holds them all, is rewritten once.
    void pack(const QStringList &tables);
    // Rebuilds every index of the table. Needs exclusive use.
    void regenerateIndexes(const QString &table);
    // Exclusive use of a table while the returned lock lives.
    TableLock lockExclusive(const QString &table) const;

    // Runs one statement without parameters (schema work, fixtures); prefer Query elsewhere.
    void execute(const QString &sql);

    bool inTransaction() const;
    // Runs `action` once the transaction open now has committed, or at once when none is open;
    // a rollback drops it. What the user is told of a change (a message box) thus never shows
    // while the change holds the write lock.
    void afterCommit(std::function<void()> action);
    // Changes whenever what the connection sees may have changed other than by its own writes
    // going on: an outermost transaction begins, a transaction or savepoint is rolled back, the
    // connection closes. Within one value a caller may keep what it learned of a table it alone
    // writes.
    quint64 transactionSerial() const { return m_serial; }
    sqlite3 *handle() const { return m_db; }
    // Makes the SQL function name(id, key) known to the connection (once; later calls do
    // nothing): 1 when id is among the whole numbers that idsSql gives with key bound as ?1,
    // 0 when not, null for a null id (a text or real id compared as a number), as
    // "id in (<idsSql>)" decides, only faster where it runs for every row of a large table. The
    // connection keeps the ids of a key of text while the database does not change.
    void addIdSetFunction(const char *name, const QString &idsSql) const;

    // Canonical table name: without ".DB", in the catalogue's spelling when the table exists.
    QString canonicalName(const QString &table) const;
    static QString stripExtension(const QString &table);

    // Throws the engine error for an SQLite result code (constraint → KeyViolation, etc.).
    [[noreturn]] void raise(int sqliteCode, const QString &context = QString()) const;

private:
    friend class Dataset;
    friend class Transaction;
    void attach(Dataset *ds);
    void detach(Dataset *ds);
    void ensureOpen() const;
    void checkPassword(bool createdNow);
    void stampLineage();
    // The name of an existing table as the catalogue spells it, the connection open;
    // TableNotFound when the catalogue has no such table.
    QString existingTable(const QString &table) const;
    // An existing table in exclusive use while the lock lives.
    struct ExclusiveTable {
        QString name; // as the catalogue spells it
        TableLock lock;
    };
    ExclusiveTable takeExclusive(const QString &table) const;
    void storeCatalogue(const TableDef &def);
    void forgetCatalogue(const QString &name);

    QString m_folder;
    QString m_password;
    sqlite3 *m_db = nullptr;
    QList<Dataset *> m_datasets;
    int m_txDepth = 0;
    quint64 m_serial = 0;
    // Actions waiting for the commit, each with the depth it was queued at.
    std::vector<std::pair<int, std::function<void()>>> m_afterCommit;
};

// Groups writes: everything done through the connection between construction and commit()
// is committed together; the destructor rolls back unless commit() ran. Nests (inner objects
// become savepoints). A post inside a transaction is durable only with the outer commit.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();

private:
    Database &m_db;
    int m_level;
    bool m_done = false;
};

} // namespace dv::db
