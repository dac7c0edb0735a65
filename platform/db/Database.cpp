#include "platform/db/Database.h"

#include "platform/db/Collation.h"
#include "platform/db/Dataset.h"
#include "platform/db/OldLog.h"
#include "platform/db/StatementHandle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dv::db
{

namespace
{

int collateIntl(void *, int na, const void *a, int nb, const void *b)
{
    return intlCompare(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}

// lower(), upper() and intlfold() (the text as the collation INTL compares it first, for
// searches that must find what the collation counts as equal); the user data names which.
enum TextFunction : intptr_t { LowerText, UpperText, FoldText };

void textFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const auto kind = reinterpret_cast<intptr_t>(sqlite3_user_data(ctx));
    if (kind == FoldText) {
        // Text in ASCII folds to its lower case (what intlFold gives it), written straight
        // from the bytes: a search folds every row's column, most of them plain ASCII.
        QVarLengthArray<char, 256> folded(size);
        int i = 0;
        for (; i < size && static_cast<unsigned char>(text[i]) < 0x80; ++i)
            folded[i] = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] + 32) : text[i];
        if (i == size) {
            sqlite3_result_text(ctx, folded.constData(), size, SQLITE_TRANSIENT);
            return;
        }
    }
    const QString in = QString::fromUtf8(text, size);
    QString converted;
    switch (kind) {
    case UpperText:
        converted = engineUpper(in);
        break;
    case FoldText:
        converted = intlFold(in);
        break;
    default:
        converted = engineLower(in);
    }
    const QByteArray out = converted.toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

QJsonObject toJson(const TableDef &def)
{
    QJsonObject o;
    o[QLatin1String("name")] = def.name;
    o[QLatin1String("languageDriver")] = def.languageDriver;
    o[QLatin1String("blockSize")] = def.blockSize;
    QJsonArray fields;
    for (const FieldDef &f : def.fields) {
        QJsonObject fo;
        fo[QLatin1String("name")] = f.name;
        fo[QLatin1String("type")] = QString(QLatin1Char(char(f.type)));
        fo[QLatin1String("size")] = f.size;
        fo[QLatin1String("required")] = f.required;
        fo[QLatin1String("bytes")] = f.bytes;
        if (f.defaultValue.isValid() && !f.defaultValue.isNull())
            fo[QLatin1String("default")] = QJsonValue::fromVariant(f.defaultValue);
        fields.append(fo);
    }
    o[QLatin1String("fields")] = fields;
    QJsonArray indexes;
    for (const IndexDef &i : def.indexes) {
        QJsonObject io;
        io[QLatin1String("name")] = i.name;
        io[QLatin1String("fields")] = QJsonArray::fromStringList(i.fields);
        io[QLatin1String("flags")] = int(i.flags);
        indexes.append(io);
    }
    o[QLatin1String("indexes")] = indexes;
    return o;
}

TableDef fromJson(const QByteArray &json)
{
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    TableDef def;
    def.name = o.value(QLatin1String("name")).toString();
    def.languageDriver = o.value(QLatin1String("languageDriver")).toString();
    def.blockSize = o.value(QLatin1String("blockSize")).toInt();
    for (const QJsonValue &v : o.value(QLatin1String("fields")).toArray()) {
        const QJsonObject fo = v.toObject();
        FieldDef f;
        f.name = fo.value(QLatin1String("name")).toString();
        const QString t = fo.value(QLatin1String("type")).toString();
        f.type = FieldType(t.isEmpty() ? 'A' : t.at(0).toLatin1());
        f.size = fo.value(QLatin1String("size")).toInt();
        f.required = fo.value(QLatin1String("required")).toBool();
        f.bytes = fo.value(QLatin1String("bytes")).toBool();
        if (fo.contains(QLatin1String("default"))) {
            bool ok = true;
            f.defaultValue = toFieldValue(fo.value(QLatin1String("default")).toVariant(), f.type,
                                          f.size, f.bytes, ok);
        }
        def.fields.append(f);
    }
    for (const QJsonValue &v : o.value(QLatin1String("indexes")).toArray()) {
        const QJsonObject io = v.toObject();
        IndexDef i;
        i.name = io.value(QLatin1String("name")).toString();
        for (const QJsonValue &fv : io.value(QLatin1String("fields")).toArray())
            i.fields << fv.toString();
        i.flags = unsigned(io.value(QLatin1String("flags")).toInt());
        def.indexes.append(i);
    }
    return def;
}

QString sqlLiteral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return v.toString();
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) +
               QLatin1Char('\'');
    default: {
        QString s = v.toString();
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    }
}

// The field that becomes SQLite's INTEGER PRIMARY KEY AUTOINCREMENT, so that numbers are never
// reused: the first auto-increment field.
int autoIncField(const TableDef &def)
{
    for (int i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].type == FieldType::AutoInc)
            return i;
    return -1;
}

// What a failed SQLite call tells of its cause.
EngineReason reasonOf(int rc)
{
    switch (rc & 0xff) {
    case SQLITE_CORRUPT:
        return EngineReason::Damaged;
    case SQLITE_NOTADB:
        return EngineReason::NotADatabase;
    case SQLITE_CANTOPEN:
        return EngineReason::CannotOpen;
    case SQLITE_IOERR:
        return EngineReason::IoError;
    case SQLITE_FULL:
        return EngineReason::DiskFull;
    case SQLITE_READONLY:
        return EngineReason::ReadOnly;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return EngineReason::NoPermission;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EngineReason::Busy;
    case SQLITE_NOMEM:
        return EngineReason::OutOfMemory;
    case SQLITE_TOOBIG:
        return EngineReason::TooBig;
    default:
        return EngineReason::Other;
    }
}

// The engine's error for a table the catalogue does not hold.
EngineError tableNotFound(const QString &name)
{
    return EngineError(TableNotFound, QStringLiteral("Table does not exist. Table: %1").arg(name),
                       {name});
}

QString sqliteIndexName(const QString &table, const IndexDef &idx)
{
    return table + QLatin1String("__") +
           (idx.name.isEmpty() ? QStringLiteral("primary") : idx.name);
}

// Side files. The connections keep a rollback journal ("Dorvane.db-journal"): a commit writes
// the file itself, and the journal, which holds the pages as they were before, is deleted when
// the commit is done, so that between transactions the database file alone holds the whole
// cellar. A journal that is left behind (the program ended during a transaction) is applied by
// SQLite to whatever file then has the database's name, also to a backup that the user copied
// back. So before a connection reads anything, a left-over journal that cannot be the file's own
// is removed (foreignSideFilesRemoved), under the exclusive lock that SQLite itself would hold to
// apply it. Every write transaction journals page 1 before the file is touched (its change
// counter goes up by one; dirty pages are never spilled before the commit), so the journal's
// copy of page 1 tells which file it belongs to: the same lineage stamp (the header's user
// version, a random number the file gets once and every copy the program writes of it gets
// anew) and the same change counter, or the counter one higher when the commit had begun to
// write the file.

quint32 bigEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// Offsets in the 100-byte header of a database file (and of page 1 in a journal).
constexpr int HeaderSize = 100;
constexpr int PageSizeAt = 16;
constexpr int ChangeCounterAt = 24;
constexpr int LineageAt = 60; // PRAGMA user_version
constexpr int WriteVersionAt = 18;

int headerPageSize(const QByteArray &header)
{
    const auto *u = reinterpret_cast<const unsigned char *>(header.constData() + PageSizeAt);
    const int size = u[0] << 8 | u[1];
    return size == 1 ? 65536 : size;
}

// What a rollback journal holds that tells its file: the database's size in pages when the
// transaction began and the header of page 1 as it was then (empty when the journal holds no
// valid copy of page 1). nullopt for a journal SQLite would not apply (no valid header).
struct JournalOrigin {
    quint32 initialPages = 0;
    int pageSize = 0;
    QByteArray page1Header;
};

std::optional<JournalOrigin> readJournalOrigin(const QByteArray &j)
{
    static const unsigned char magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    constexpr int HeaderFields = 28;
    if (j.size() < HeaderFields || std::memcmp(j.constData(), magic, sizeof magic) != 0)
        return std::nullopt;
    JournalOrigin origin;
    origin.initialPages = bigEndian32(j.constData() + 16);
    const quint32 sector = bigEndian32(j.constData() + 20);
    const quint32 pageSize = bigEndian32(j.constData() + 24);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || sector < 32 ||
        sector > 65536 || (sector & (sector - 1)) != 0)
        return std::nullopt;
    origin.pageSize = int(pageSize);
    const qint64 record = qint64(pageSize) + 8;
    // Segments, each a header in its own sector followed by its page records; a record whose
    // checksum fails ends what SQLite plays back.
    for (qint64 at = 0; at + HeaderFields <= j.size();) {
        if (std::memcmp(j.constData() + at, magic, sizeof magic) != 0)
            break;
        quint32 records = bigEndian32(j.constData() + at + 8);
        const quint32 nonce = bigEndian32(j.constData() + at + 12);
        qint64 pos = at + sector;
        if (records == 0xffffffffu)
            records = quint32(std::max<qint64>(0, (j.size() - pos) / record));
        if (records == 0)
            break;
        for (quint32 r = 0; r < records; ++r, pos += record) {
            if (pos + record > j.size())
                return origin;
            const char *page = j.constData() + pos + 4;
            quint32 sum = nonce;
            for (qint64 i = qint64(pageSize) - 200; i > 0; i -= 200)
                sum += static_cast<unsigned char>(page[i]);
            if (sum != bigEndian32(page + pageSize))
                return origin;
            if (bigEndian32(j.constData() + pos) == 1) {
                origin.page1Header = QByteArray(page, HeaderSize);
                return origin;
            }
        }
        at = (pos + sector - 1) / sector * sector;
    }
    return origin;
}

// Whether the journal `j` was written for the file whose first bytes are `header`.
bool journalBelongs(const QByteArray &j, const QByteArray &header)
{
    const std::optional<JournalOrigin> origin = readJournalOrigin(j);
    if (!origin)
        return false;
    const quint32 counter = bigEndian32(header.constData() + ChangeCounterAt);
    if (origin->page1Header.isEmpty()) {
        // No copy of page 1: either the file was new (the journal would empty it again, which
        // is right only for a file whose first commit it is) or the file was not written yet,
        // and then the journal changes nothing of it.
        return origin->initialPages == 0 && counter <= 1;
    }
    if (origin->pageSize != headerPageSize(header))
        return false;
    const QByteArray &before = origin->page1Header;
    const quint32 lineage = bigEndian32(before.constData() + LineageAt);
    if (lineage != 0 && lineage != bigEndian32(header.constData() + LineageAt))
        return false;
    const quint32 counterBefore = bigEndian32(before.constData() + ChangeCounterAt);
    return counter == counterBefore || counter == counterBefore + 1;
}

// The statement that gives a file a new random lineage stamp.
QByteArray freshLineageSql()
{
    const int stamp = int(QRandomGenerator::system()->bounded(1, std::numeric_limits<int>::max()));
    return QByteArrayLiteral("PRAGMA user_version = ") + QByteArray::number(stamp);
}

// Removes the side files beside the database file of the connection `db` (open, nothing read
// yet) that are not its own: a journal of another file, and a write-ahead log (left by an older
// version of the program, which kept one) beside a file in rollback-journal format, which no
// log can belong to. Done only under an exclusive lock of the file; when another connection
// holds the file, its opening has judged the side files already.
void removeForeignSideFiles(sqlite3 *db, const QString &dbFile)
{
    const QString journal = dbFile + QLatin1String("-journal");
    const QString wal = dbFile + QLatin1String("-wal");
    const bool hasJournal = QFileInfo::exists(journal);
    const bool hasWal = QFileInfo::exists(wal);
    if (!hasJournal && !hasWal)
        return;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return;
    // Read through SQLite's own file: closing another descriptor of the file would drop the
    // locks that other connections of this process hold on it.
    if (file->pMethods->xLock(file, SQLITE_LOCK_SHARED) != SQLITE_OK)
        return;
    if (file->pMethods->xLock(file, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK) {
        QByteArray header(HeaderSize, '\0');
        const int rc = file->pMethods->xRead(file, header.data(), HeaderSize, 0);
        if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) {
            if (hasJournal) {
                QFile j(journal);
                if (j.open(QIODevice::ReadOnly) && !journalBelongs(j.readAll(), header)) {
                    j.close();
                    QFile::remove(journal);
                }
            }
            // A file in rollback-journal format has 1 as its write version.
            if (hasWal && rc == SQLITE_OK && header.at(WriteVersionAt) == 1) {
                QFile::remove(wal);
                QFile::remove(dbFile + QLatin1String("-shm"));
            }
        }
    }
    file->pMethods->xUnlock(file, SQLITE_LOCK_NONE);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TableLock

QString TableLock::lockFilePath(const QString &folder, const QString &table)
{
    return QDir(folder).filePath(Database::stripExtension(table).toLower() +
                                 QLatin1String(".lock"));
}

TableLock::TableLock(const QString &folder, const QString &table, Mode mode)
{
    const QByteArray path = QFile::encodeName(lockFilePath(folder, table));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file that cannot be made is no table in use: the folder refuses writing.
    if (m_fd < 0) {
        const int error = errno;
        const bool refused = error == EACCES || error == EPERM || error == EROFS;
        throw EngineError(refused ? EngineFailure : TableInUse,
                          QStringLiteral("Lock file of table %1 cannot be made in %2: %3")
                              .arg(table, folder, QString::fromLocal8Bit(std::strerror(error))),
                          {refused ? QDir::toNativeSeparators(folder) : table},
                          refused ? EngineReason::FolderReadOnly : EngineReason::CannotOpen);
    }
    if (::flock(m_fd, (mode == Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
        throw EngineError(TableInUse, QStringLiteral("Table is busy. Table: %1").arg(table),
                          {table});
    }
}

TableLock::TableLock(TableLock &&other) noexcept : m_fd(other.m_fd)
{
    other.m_fd = -1;
}

TableLock &TableLock::operator=(TableLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

TableLock::~TableLock()
{
    release();
}

void TableLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(QObject *parent) : QObject(parent) {}

Database::~Database()
{
    close();
    // Datasets that outlive their connection must not reach back into it.
    for (Dataset *ds : std::as_const(m_datasets))
        ds->m_database = nullptr;
}

void Database::setFolder(const QString &folder)
{
    m_folder = QDir::cleanPath(folder);
}

QString Database::filePath() const
{
    return QDir(m_folder).filePath(QLatin1String(FileName));
}

void Database::testEngine()
{
    // Switching off double-quoted strings needs 3.29; everything else the engine uses is older.
    constexpr int Needed = 3029000;
    int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        throw EngineError(EngineFailure,
                          QStringLiteral("The engine cannot be initialised: %1")
                              .arg(QString::fromUtf8(sqlite3_errstr(rc))),
                          {}, reasonOf(rc));
    if (sqlite3_libversion_number() < Needed)
        throw EngineError(EngineFailure,
                          QStringLiteral("The engine library %1 is older than 3.29.")
                              .arg(QString::fromLatin1(sqlite3_libversion())),
                          {}, EngineReason::Other);
    sqlite3 *db = nullptr;
    rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "INTL", SQLITE_UTF8, nullptr, collateIntl, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "SELECT lower('A') COLLATE INTL", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
        throw EngineError(EngineFailure,
                          QStringLiteral("The engine cannot open a database: %1")
                              .arg(QString::fromUtf8(sqlite3_errstr(rc))),
                          {}, reasonOf(rc));
}

bool Database::exists(const QString &folder)
{
    // An empty file is no database: SQLite would make one in it at the first write.
    const QFileInfo file(QDir(folder).filePath(QLatin1String(FileName)));
    return file.isFile() && file.size() > 0;
}

namespace
{

// The first column of the first row that `sql` (with the text `bound` as ?1, when given) finds
// in the database file of `folder`, read only; nullopt when the file cannot be read or the
// statement finds nothing.
std::optional<qint64> peek(const QString &folder, const char *sql, const QString &bound = {})
{
    if (!Database::exists(folder))
        return std::nullopt;
    sqlite3 *db = nullptr;
    const QByteArray path =
        QFile::encodeName(QDir(folder).filePath(QLatin1String(Database::FileName)));
    std::optional<qint64> value;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
            const QByteArray text = bound.toUtf8();
            if (!bound.isNull())
                sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW)
                value = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return value;
}

} // namespace

bool Database::isForeign(const QString &folder)
{
    // Read only, with nothing beside the file touched: a file SQLite cannot read (damaged, not
    // a database, a journal it would have to apply first) is for the open to judge.
    return peek(folder, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                        "'dv_catalogue'") == 0;
}

bool Database::holdsTable(const QString &folder, const QString &table)
{
    return peek(folder, "SELECT 1 FROM dv_catalogue WHERE lower(name) = lower(?1)",
                stripExtension(table))
        .has_value();
}

QString Database::stripExtension(const QString &table)
{
    QString n = table.trimmed();
    if (n.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
        n.chop(3);
    return n;
}

void Database::open(OpenMode mode)
{
    if (m_db)
        return;
    const bool existed = exists(m_folder);
    // Another program's database under our file name is no cellar: it is neither read nor
    // written, and nothing is put beside it.
    if ((!existed && mode == OpenExisting) || isForeign(m_folder))
        throw EngineError(
            DatabaseNotFound,
            QStringLiteral("No database in folder %1.").arg(QDir::toNativeSeparators(m_folder)),
            {QDir::toNativeSeparators(m_folder)});
    if (!existed && !QDir().mkpath(m_folder))
        throw EngineError(EngineFailure,
                          QStringLiteral("Folder %1 cannot be created.").arg(m_folder),
                          {QDir::toNativeSeparators(m_folder)}, EngineReason::CannotOpen);
    // An older version's log is applied at the first read below: what it would change is kept
    // first (platform/db/OldLog.h).
    const QString keptIn = existed ? oldlog::keepBeforeApplying(filePath()) : QString();
    const QByteArray path = QFile::encodeName(filePath());
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(
        path.constData(), &db,
        SQLITE_OPEN_READWRITE | (existed ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        throw EngineError(EngineFailure,
                          QStringLiteral("Database %1 cannot be opened: %2").arg(filePath(), msg),
                          {QDir::toNativeSeparators(filePath())}, reasonOf(rc));
    }
    m_db = db;
    bool logJudged = keptIn.isEmpty();
    try {
        sqlite3_extended_result_codes(db, 1);
        removeForeignSideFiles(db, filePath());
        sqlite3_busy_timeout(db, 5000);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_create_collation_v2(db, "INTL", SQLITE_UTF8, nullptr, collateIntl, nullptr);
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        for (const auto &[name, kind] :
             {std::pair{"lower", LowerText}, std::pair{"upper", UpperText},
              std::pair{"intlfold", FoldText}})
            sqlite3_create_function_v2(db, name, 1, flags, reinterpret_cast<void *>(intptr_t(kind)),
                                       textFunction, nullptr, nullptr, nullptr);
        execute(QStringLiteral("PRAGMA journal_mode=DELETE"));
        if (!logJudged) {
            // The older version's log is in the file now: the file must be whole with it.
            Statement check(*this, QStringLiteral("PRAGMA quick_check(1)"));
            if (!check.step() || check.text(0) != QLatin1String("ok"))
                throw EngineError(EngineFailure,
                                  QStringLiteral("Database %1 is damaged after applying the log "
                                                 "of an older version.")
                                      .arg(filePath()),
                                  {QDir::toNativeSeparators(filePath())}, EngineReason::Damaged);
            logJudged = true;
            oldlog::record(
                {QDir::toNativeSeparators(filePath()), QDir::toNativeSeparators(keptIn), false});
        }
        execute(QStringLiteral("PRAGMA synchronous=FULL"));
        // A transaction writes the file only when it commits, after page 1 is in the journal:
        // what tells a left-over journal's file (removeForeignSideFiles).
        execute(QStringLiteral("PRAGMA cache_spill=OFF"));
        // SQLite's own cache of the file's pages. The large reads (the result tree, the
        // statistics) pass over whole tables once and sort in the program, and a page that is
        // not in this cache comes from the system's file cache for the cost of a copy, so a
        // large cache buys them little; a cellar's rows are held by its open tables already.
        execute(QStringLiteral("PRAGMA cache_size=-8192"));
        execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
        execute(QStringLiteral("CREATE TABLE IF NOT EXISTS dv_catalogue (name TEXT PRIMARY KEY, "
                               "definition TEXT NOT NULL)"));
        execute(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS dv_meta (key TEXT PRIMARY KEY, value BLOB)"));
        checkPassword(!existed);
        stampLineage();
    } catch (...) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        // The file failed with the older version's log: it goes back to what it was without
        // the log, which is then left out; the copy beside it holds both as they were.
        if (!logJudged) {
            if (!oldlog::putBack(filePath(), keptIn))
                throw EngineError(
                    EngineFailure,
                    QStringLiteral("Database %1 is damaged after applying the log of an older "
                                   "version and cannot be put back from %2.")
                        .arg(filePath(), keptIn),
                    {QDir::toNativeSeparators(filePath()), QDir::toNativeSeparators(keptIn)},
                    EngineReason::Damaged);
            oldlog::record(
                {QDir::toNativeSeparators(filePath()), QDir::toNativeSeparators(keptIn), true});
            open(mode);
            return;
        }
        throw;
    }
}

bool Database::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

QList<OldLogOutcome> Database::takeOldLogOutcomes()
{
    return oldlog::take();
}

void Database::checkPassword(bool)
{
    QByteArray salt, hash;
    {
        Statement s(
            *this,
            QStringLiteral(
                "SELECT key, value FROM dv_meta WHERE key IN ('password_salt', 'password_hash')"));
        while (s.step()) {
            const QByteArray v(static_cast<const char *>(sqlite3_column_blob(handleOf(s), 1)),
                               sqlite3_column_bytes(handleOf(s), 1));
            (s.text(0) == QLatin1String("password_salt") ? salt : hash) = v;
        }
    }
    auto digest = [this](const QByteArray &salt) {
        return QCryptographicHash::hash(salt + m_password.toUtf8(), QCryptographicHash::Sha256);
    };
    if (hash.isEmpty()) {
        // A new file: record the password it is opened with.
        salt.resize(16);
        for (char &c : salt)
            c = char(QRandomGenerator::system()->bounded(256));
        Statement s(*this, QStringLiteral("INSERT OR REPLACE INTO dv_meta(key, value) VALUES "
                                          "('password_salt', ?1), ('password_hash', ?2)"));
        bindValue(handleOf(s), 1, salt);
        bindValue(handleOf(s), 2, digest(salt));
        s.step();
        return;
    }
    if (digest(salt) != hash)
        throw EngineError(
            InsufficientRights,
            QStringLiteral("Insufficient table rights: the password is wrong. Database: %1")
                .arg(filePath()),
            {QDir::toNativeSeparators(filePath())});
}

void Database::stampLineage()
{
    // The stamp a left-over journal is matched with (removeForeignSideFiles); the copies the
    // program writes get one of their own (copyTo), copies made by hand keep it. A file that
    // cannot be written goes without one.
    {
        Statement read(*this, QStringLiteral("PRAGMA user_version"));
        if (!read.step() || sqlite3_column_int64(handleOf(read), 0) != 0)
            return;
    }
    sqlite3_exec(m_db, freshLineageSql().constData(), nullptr, nullptr, nullptr);
}

void Database::afterCommit(std::function<void()> action)
{
    if (!action)
        return;
    if (m_txDepth == 0) {
        action();
        return;
    }
    m_afterCommit.emplace_back(m_txDepth, std::move(action));
}

void Database::close()
{
    if (!m_db)
        return;
    const auto datasets = m_datasets;
    for (Dataset *ds : datasets)
        if (ds->isActive())
            ds->close();
    while (m_txDepth > 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_txDepth = 0;
    }
    m_afterCommit.clear();
    ++m_serial;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Database::ensureOpen() const
{
    if (!m_db)
        throw EngineError(InactiveDataset, QStringLiteral("The database is not open."));
}

void Database::raise(int rc, const QString &context) const
{
    const QString msg =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString ctx = context.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(context);
    const QString file = QDir::toNativeSeparators(filePath());
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        throw EngineError(KeyViolation, QStringLiteral("Key violation.") + ctx);
    case SQLITE_CONSTRAINT_NOTNULL:
        throw EngineError(RequiredFieldMissing, QStringLiteral("Field value required.") + ctx);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_BUSY_SNAPSHOT:
        throw EngineError(TableInUse, QStringLiteral("Table is busy: %1").arg(msg) + ctx, {},
                          EngineReason::Busy);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw EngineError(EngineFailure,
                          QStringLiteral("The database file is damaged: %1").arg(msg) + ctx, {file},
                          reasonOf(rc));
    default:
        break;
    }
    if ((rc & 0xff) == SQLITE_ERROR) {
        if (msg.startsWith(QLatin1String("no such table")))
            throw EngineError(TableNotFound,
                              QStringLiteral("Table does not exist: %1").arg(msg) + ctx,
                              {msg.mid(msg.indexOf(QLatin1Char(':')) + 1).trimmed()});
        throw EngineError(ParseError, QStringLiteral("Statement cannot be run: %1").arg(msg) + ctx);
    }
    throw EngineError(EngineFailure, msg + ctx, {file}, reasonOf(rc));
}

void Database::execute(const QString &sql)
{
    ensureOpen();
    char *err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        raise(rc, sql);
}

bool Database::inTransaction() const
{
    return m_txDepth > 0;
}

void Database::attach(Dataset *ds)
{
    if (!m_datasets.contains(ds))
        m_datasets.append(ds);
}

void Database::detach(Dataset *ds)
{
    m_datasets.removeAll(ds);
}

QStringList Database::tableNames() const
{
    ensureOpen();
    QStringList out;
    Statement s(*this, QStringLiteral("SELECT name FROM dv_catalogue ORDER BY name"));
    while (s.step())
        out << s.text(0);
    return out;
}

bool Database::hasTable(const QString &table) const
{
    ensureOpen();
    Statement s(*this, QStringLiteral("SELECT 1 FROM dv_catalogue WHERE lower(name) = lower(?1)"));
    bindValue(handleOf(s), 1, stripExtension(table));
    return s.step();
}

QString Database::canonicalName(const QString &table) const
{
    const QString bare = stripExtension(table);
    if (!m_db)
        return bare;
    Statement s(*this,
                QStringLiteral("SELECT name FROM dv_catalogue WHERE lower(name) = lower(?1)"));
    bindValue(handleOf(s), 1, bare);
    return s.step() ? s.text(0) : bare;
}

TableDef Database::tableDef(const QString &table) const
{
    ensureOpen();
    Statement s(
        *this, QStringLiteral("SELECT definition FROM dv_catalogue WHERE lower(name) = lower(?1)"));
    bindValue(handleOf(s), 1, stripExtension(table));
    if (!s.step())
        throw tableNotFound(stripExtension(table));
    return fromJson(s.text(0).toUtf8());
}

QString Database::existingTable(const QString &table) const
{
    ensureOpen();
    const QString bare = stripExtension(table);
    Statement s(*this,
                QStringLiteral("SELECT name FROM dv_catalogue WHERE lower(name) = lower(?1)"));
    bindValue(handleOf(s), 1, bare);
    if (!s.step())
        throw tableNotFound(bare);
    return s.text(0);
}

Database::ExclusiveTable Database::takeExclusive(const QString &table) const
{
    ExclusiveTable taken;
    taken.name = existingTable(table);
    taken.lock = lockExclusive(taken.name);
    return taken;
}

void Database::forgetCatalogue(const QString &name)
{
    Statement del(*this, QStringLiteral("DELETE FROM dv_catalogue WHERE lower(name) = lower(?1)"));
    bindValue(handleOf(del), 1, name);
    del.step();
}

void Database::storeCatalogue(const TableDef &def)
{
    forgetCatalogue(def.name);
    Statement s(*this,
                QStringLiteral("INSERT INTO dv_catalogue(name, definition) VALUES (?1, ?2)"));
    bindValue(handleOf(s), 1, def.name);
    bindValue(handleOf(s), 2,
              QString::fromUtf8(QJsonDocument(toJson(def)).toJson(QJsonDocument::Compact)));
    s.step();
}

namespace
{

QString createTableSql(const TableDef &def)
{
    const int autoInc = autoIncField(def);
    QStringList cols;
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields[i];
        QString c = quoteId(f.name) + QLatin1Char(' ');
        if (i == autoInc) {
            c += QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT");
        } else {
            c += QLatin1String(sqlType(f.type, f.bytes));
            bool ok = true;
            const QVariant d = toFieldValue(f.defaultValue, f.type, f.size, f.bytes, ok);
            if (d.isValid())
                c += QLatin1String(" DEFAULT ") + sqlLiteral(d);
        }
        cols << c;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoteId(def.name), cols.join(QLatin1String(", ")));
}

QStringList createIndexSql(const TableDef &def)
{
    QStringList out;
    const int autoInc = autoIncField(def);
    for (const IndexDef &idx : def.indexes) {
        if (autoInc >= 0 && idx.fields.size() == 1 &&
            idx.fields[0].compare(def.fields[autoInc].name, Qt::CaseInsensitive) == 0 &&
            !(idx.flags & IndexDescending))
            continue; // the rowid is this index
        QStringList parts;
        for (const QString &fn : idx.fields) {
            const FieldDef *f = def.field(fn);
            QString p = quoteId(f ? f->name : fn);
            if ((idx.flags & IndexCaseInsensitive) && f && isTextType(f->type) && !f->bytes)
                p += QLatin1String(" COLLATE INTL");
            if (idx.flags & IndexDescending)
                p += QLatin1String(" DESC");
            parts << p;
        }
        const bool unique = idx.flags & (IndexPrimary | IndexUnique);
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(unique ? QStringLiteral("UNIQUE ") : QString(),
                        quoteId(sqliteIndexName(def.name, idx)), quoteId(def.name),
                        parts.join(QLatin1String(", ")));
    }
    return out;
}

void checkDefinition(const TableDef &def)
{
    if (def.name.trimmed().isEmpty() || def.fields.isEmpty())
        throw EngineError(InvalidValue,
                          QStringLiteral("A table needs a name and at least one field."));
    for (const IndexDef &idx : def.indexes)
        for (const QString &fn : idx.fields)
            if (!def.field(fn))
                throw EngineError(FieldNotFound,
                                  QStringLiteral("Index %1 of table %2 names the unknown field %3.")
                                      .arg(idx.name, def.name, fn));
}

} // namespace

void Database::createTable(const TableDef &def)
{
    ensureOpen();
    checkDefinition(def);
    TableLock lock = lockExclusive(def.name);
    Transaction tx(*this);
    const bool existed = hasTable(def.name);
    if (existed) {
        const QString old = canonicalName(def.name);
        execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteId(old)));
        forgetCatalogue(old);
    } else {
        execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteId(def.name)));
    }
    execute(createTableSql(def));
    for (const QString &sql : createIndexSql(def))
        execute(sql);
    storeCatalogue(def);
    tx.commit();
}

void Database::dropTable(const QString &table)
{
    const ExclusiveTable taken = takeExclusive(table);
    Transaction tx(*this);
    execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteId(taken.name)));
    forgetCatalogue(taken.name);
    tx.commit();
}

void Database::restructure(const TableDef &def)
{
    ensureOpen();
    checkDefinition(def);
    if (!hasTable(def.name)) {
        createTable(def);
        return;
    }
    const TableDef old = tableDef(def.name);
    TableLock lock = lockExclusive(def.name);
    Transaction tx(*this);

    qint64 sequence = 0;
    {
        Statement s(
            *this, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE lower(name) = lower(?1)"));
        bindValue(handleOf(s), 1, old.name);
        if (s.step())
            sequence = sqlite3_column_int64(handleOf(s), 0);
    }
    const QString tmp = QStringLiteral("dv_restructure_old");
    execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteId(tmp)));
    {
        QStringList indexes;
        Statement s(*this, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                          "lower(tbl_name) = lower(?1) AND sql IS NOT NULL"));
        bindValue(handleOf(s), 1, old.name);
        while (s.step())
            indexes << s.text(0);
        for (const QString &i : indexes)
            execute(QStringLiteral("DROP INDEX %1").arg(quoteId(i)));
    }
    execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteId(old.name), quoteId(tmp)));
    execute(createTableSql(def));

    // Copy the rows value by value, converting each kept field to its new type.
    QList<int> source; // old field position per new field, -1 for a new field
    for (const FieldDef &f : def.fields) {
        int pos = -1;
        for (int i = 0; i < old.fields.size(); ++i)
            if (old.fields[i].name.compare(f.name, Qt::CaseInsensitive) == 0)
                pos = i;
        source << pos;
    }
    QStringList oldCols, newCols, marks;
    oldCols << QStringLiteral("rowid");
    for (const FieldDef &f : old.fields)
        oldCols << quoteId(f.name);
    newCols << QStringLiteral("rowid");
    marks << QStringLiteral("?1");
    for (int i = 0; i < def.fields.size(); ++i) {
        newCols << quoteId(def.fields[i].name);
        marks << QStringLiteral("?%1").arg(i + 2);
    }
    {
        Statement read(*this, QStringLiteral("SELECT %1 FROM %2")
                                  .arg(oldCols.join(QLatin1String(", ")), quoteId(tmp)));
        Statement write(*this, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoteId(def.name), newCols.join(QLatin1String(", ")),
                                        marks.join(QLatin1String(", "))));
        while (read.step()) {
            sqlite3_reset(handleOf(write));
            sqlite3_bind_int64(handleOf(write), 1, sqlite3_column_int64(handleOf(read), 0));
            for (int i = 0; i < def.fields.size(); ++i) {
                const FieldDef &nf = def.fields[i];
                QVariant v;
                if (source[i] >= 0) {
                    const FieldDef &of = old.fields[source[i]];
                    const QVariant raw =
                        columnValue(handleOf(read), source[i] + 1, of.type, of.bytes);
                    bool ok = true;
                    v = toFieldValue(raw, nf.type, nf.size, nf.bytes, ok);
                } else if (nf.defaultValue.isValid()) {
                    bool ok = true;
                    v = toFieldValue(nf.defaultValue, nf.type, nf.size, nf.bytes, ok);
                }
                if (nf.type == FieldType::AutoInc && !v.isValid() && i == autoIncField(def))
                    v = QVariant(qint64(sqlite3_column_int64(handleOf(read), 0)));
                bindValue(handleOf(write), i + 2, v);
            }
            if (sqlite3_step(handleOf(write)) != SQLITE_DONE)
                raise(sqlite3_errcode(m_db), def.name);
        }
    }
    execute(QStringLiteral("DROP TABLE %1").arg(quoteId(tmp)));
    if (autoIncField(def) >= 0) {
        Statement seq(
            *this, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1"));
        bindValue(handleOf(seq), 1, def.name);
        bindValue(handleOf(seq), 2, sequence);
        seq.step();
        if (sqlite3_changes(m_db) == 0 && sequence > 0) {
            Statement ins(*this,
                          QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?1, ?2)"));
            bindValue(handleOf(ins), 1, def.name);
            bindValue(handleOf(ins), 2, sequence);
            ins.step();
        }
    }
    for (const QString &sql : createIndexSql(def))
        execute(sql);
    forgetCatalogue(old.name);
    storeCatalogue(def);
    tx.commit();
}

namespace
{

// Whether a value read back in its old type is the value it was, numbers compared as numbers.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    const auto numeric = [](const QVariant &v) {
        const int t = v.typeId();
        return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
               t == QMetaType::Bool;
    };
    if (numeric(a) && numeric(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDate() == b.toDate();
    return a.toString() == b.toString();
}

} // namespace

Database::RestructureLoss Database::restructureLoss(const TableDef &def) const
{
    ensureOpen();
    RestructureLoss loss;
    if (!hasTable(def.name))
        return loss;
    const TableDef old = tableDef(def.name);
    struct Change {
        const FieldDef *from;
        const FieldDef *to;
    };
    std::vector<Change> changes;
    QStringList dropped;
    for (const FieldDef &of : old.fields) {
        const FieldDef *nf = def.field(of.name);
        if (!nf)
            dropped << of.name;
        else if (nf->type != of.type || nf->size != of.size || nf->bytes != of.bytes)
            changes.push_back({&of, nf});
    }
    for (const QString &name : dropped) {
        Statement s(*this, QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NOT NULL LIMIT 1")
                               .arg(quoteId(old.name), quoteId(name)));
        if (s.step())
            loss.droppedFields << name;
    }
    if (changes.empty())
        return loss;
    QStringList cols;
    for (const Change &c : changes)
        cols << quoteId(c.from->name);
    Statement read(
        *this,
        QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QLatin1String(", ")), quoteId(old.name)));
    while (read.step()) {
        for (int i = 0; i < int(changes.size()); ++i) {
            const FieldDef &of = *changes[size_t(i)].from;
            const FieldDef &nf = *changes[size_t(i)].to;
            const QVariant raw = columnValue(handleOf(read), i, of.type, of.bytes);
            if (!raw.isValid())
                continue;
            bool ok = true;
            const QVariant converted = toFieldValue(raw, nf.type, nf.size, nf.bytes, ok);
            bool back = true;
            const QVariant again =
                ok ? toFieldValue(converted, of.type, of.size, of.bytes, back) : QVariant();
            if (!ok || !back || !sameValue(raw, again))
                ++loss.changedValues;
        }
    }
    return loss;
}

void Database::copyTo(const QString &file) const
{
    ensureOpen();
    const QString native = QDir::toNativeSeparators(file);
    if (QFileInfo::exists(file))
        throw EngineError(EngineFailure, QStringLiteral("The copy %1 exists already.").arg(native),
                          {native}, EngineReason::CannotOpen);
    sqlite3 *target = nullptr;
    const QByteArray path = QFile::encodeName(file);
    int rc =
        sqlite3_open_v2(path.constData(), &target,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *backup = sqlite3_backup_init(target, "main", m_db, "main");
        if (backup) {
            rc = sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
            if (rc == SQLITE_DONE)
                rc = SQLITE_OK;
            // The copy gets a lineage stamp of its own: a journal left by a killed commit on one
            // copy that was put back must never be taken for one of another copy's.
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(target, freshLineageSql().constData(), nullptr, nullptr, nullptr);
        } else {
            rc = sqlite3_errcode(target);
        }
    }
    const QString msg = QString::fromUtf8(target ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
    sqlite3_close_v2(target);
    if (rc != SQLITE_OK) {
        QFile::remove(file);
        throw EngineError(EngineFailure,
                          QStringLiteral("The copy %1 cannot be written: %2").arg(native, msg),
                          {native}, reasonOf(rc));
    }
}

qint64 Database::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

qint64 Database::pagesSize() const
{
    ensureOpen();
    Statement size(*this, QStringLiteral("select page_count * page_size from pragma_page_count(), "
                                         "pragma_page_size()"));
    return size.step() ? size.asInteger(0) : 0;
}

void Database::pack(const QString &table)
{
    pack(QStringList{table});
}

void Database::pack(const QStringList &tables)
{
    ensureOpen();
    std::vector<ExclusiveTable> taken;
    for (const QString &table : tables)
        taken.push_back(takeExclusive(table));
    if (m_txDepth > 0)
        throw EngineError(TableInUse,
                          QStringLiteral("A table cannot be packed inside a transaction."));
    // VACUUM rewrites the whole file: once packs every table in it.
    execute(QStringLiteral("VACUUM"));
}

void Database::regenerateIndexes(const QString &table)
{
    const ExclusiveTable taken = takeExclusive(table);
    execute(QStringLiteral("REINDEX %1").arg(quoteId(taken.name)));
}

TableLock Database::lockExclusive(const QString &table) const
{
    return TableLock(m_folder, canonicalName(table), TableLock::Exclusive);
}

// ---------------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database &db) : m_db(db), m_level(db.m_txDepth)
{
    db.ensureOpen();
    db.execute(m_level == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                            : QStringLiteral("SAVEPOINT dv_sp%1").arg(m_level));
    ++db.m_txDepth;
    if (m_level == 0)
        ++db.m_serial;
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_db.execute(m_level == 0 ? QStringLiteral("COMMIT")
                              : QStringLiteral("RELEASE dv_sp%1").arg(m_level));
    m_done = true;
    m_db.m_txDepth = m_level;
    if (m_level == 0) {
        // Taken out first: an action may open a transaction of its own.
        auto actions = std::move(m_db.m_afterCommit);
        m_db.m_afterCommit.clear();
        for (auto &[depth, action] : actions)
            action();
        return;
    }
    // What the released savepoint queued belongs to the transaction around it now: a later
    // savepoint's rollback must not take it along, only a rollback of that transaction.
    for (auto &queued : m_db.m_afterCommit)
        queued.first = std::min(queued.first, m_level);
}

void Transaction::rollback()
{
    if (m_done || !m_db.m_db)
        return;
    m_done = true;
    m_db.m_txDepth = m_level;
    ++m_db.m_serial;
    auto &actions = m_db.m_afterCommit;
    actions.erase(std::remove_if(actions.begin(), actions.end(),
                                 [this](const auto &a) { return a.first > m_level; }),
                  actions.end());
    if (m_level == 0)
        m_db.execute(QStringLiteral("ROLLBACK"));
    else
        m_db.execute(QStringLiteral("ROLLBACK TO dv_sp%1; RELEASE dv_sp%1").arg(m_level));
}

} // namespace dv::db
