// The database file alone holds the cellar: a copy of it taken while a program has the database
// open holds every committed row, and a backup copied back after a program was killed is the
// backup, whatever side file the killed program left beside the database.
#include "DbFixture.h"

#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include <signal.h>
#include <unistd.h>

using namespace dv::db;
using namespace dv::db::test;

namespace
{

// A file system layer for the child that kills its process after a given number of writes to
// a database file: a program killed while a commit writes the file.
struct KillingFile {
    sqlite3_file base;
    bool database;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

sqlite3_vfs *g_realVfs = nullptr;
sqlite3_vfs g_killingVfs;
sqlite3_io_methods g_killingMethods;
int g_writesBeforeKill = -1; // -1: never

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<KillingFile *>(f)->real();
}

int killingWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    const int rc = realOf(f)->pMethods->xWrite(realOf(f), data, amount, offset);
    if (reinterpret_cast<KillingFile *>(f)->database && g_writesBeforeKill > 0 &&
        --g_writesBeforeKill == 0)
        ::kill(::getpid(), SIGKILL);
    return rc;
}

int killingOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<KillingFile *>(f);
    file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = g_realVfs->xOpen(g_realVfs, name, file->real(), flags, outFlags);
    if (rc != SQLITE_OK || !file->real()->pMethods) {
        f->pMethods = nullptr;
        return rc;
    }
    static bool methodsSet = false;
    if (!methodsSet) {
        // Everything but the write goes straight to the real file.
        const sqlite3_io_methods *m = file->real()->pMethods;
        g_killingMethods = *m;
        g_killingMethods.xClose = [](sqlite3_file *x) {
            return realOf(x)->pMethods->xClose(realOf(x));
        };
        g_killingMethods.xRead = [](sqlite3_file *x, void *b, int n, sqlite3_int64 o) {
            return realOf(x)->pMethods->xRead(realOf(x), b, n, o);
        };
        g_killingMethods.xWrite = killingWrite;
        g_killingMethods.xTruncate = [](sqlite3_file *x, sqlite3_int64 s) {
            return realOf(x)->pMethods->xTruncate(realOf(x), s);
        };
        g_killingMethods.xSync = [](sqlite3_file *x, int fl) {
            return realOf(x)->pMethods->xSync(realOf(x), fl);
        };
        g_killingMethods.xFileSize = [](sqlite3_file *x, sqlite3_int64 *s) {
            return realOf(x)->pMethods->xFileSize(realOf(x), s);
        };
        g_killingMethods.xLock = [](sqlite3_file *x, int l) {
            return realOf(x)->pMethods->xLock(realOf(x), l);
        };
        g_killingMethods.xUnlock = [](sqlite3_file *x, int l) {
            return realOf(x)->pMethods->xUnlock(realOf(x), l);
        };
        g_killingMethods.xCheckReservedLock = [](sqlite3_file *x, int *r) {
            return realOf(x)->pMethods->xCheckReservedLock(realOf(x), r);
        };
        g_killingMethods.xFileControl = [](sqlite3_file *x, int op, void *arg) {
            return realOf(x)->pMethods->xFileControl(realOf(x), op, arg);
        };
        g_killingMethods.xSectorSize = [](sqlite3_file *x) {
            return realOf(x)->pMethods->xSectorSize(realOf(x));
        };
        g_killingMethods.xDeviceCharacteristics = [](sqlite3_file *x) {
            return realOf(x)->pMethods->xDeviceCharacteristics(realOf(x));
        };
        g_killingMethods.xShmMap = [](sqlite3_file *x, int pg, int sz, int ext, void volatile **p) {
            return realOf(x)->pMethods->xShmMap(realOf(x), pg, sz, ext, p);
        };
        g_killingMethods.xShmLock = [](sqlite3_file *x, int off, int n, int fl) {
            return realOf(x)->pMethods->xShmLock(realOf(x), off, n, fl);
        };
        g_killingMethods.xShmBarrier = [](sqlite3_file *x) {
            realOf(x)->pMethods->xShmBarrier(realOf(x));
        };
        g_killingMethods.xShmUnmap = [](sqlite3_file *x, int del) {
            return realOf(x)->pMethods->xShmUnmap(realOf(x), del);
        };
        g_killingMethods.xFetch = [](sqlite3_file *x, sqlite3_int64 o, int n, void **p) {
            return realOf(x)->pMethods->xFetch(realOf(x), o, n, p);
        };
        g_killingMethods.xUnfetch = [](sqlite3_file *x, sqlite3_int64 o, void *p) {
            return realOf(x)->pMethods->xUnfetch(realOf(x), o, p);
        };
        methodsSet = true;
    }
    f->pMethods = &g_killingMethods;
    return rc;
}

void installKillingVfs()
{
    g_realVfs = sqlite3_vfs_find(nullptr);
    g_killingVfs = *g_realVfs;
    g_killingVfs.zName = "dv_killing";
    g_killingVfs.szOsFile = int(sizeof(KillingFile)) + g_realVfs->szOsFile;
    g_killingVfs.xOpen = killingOpen;
    sqlite3_vfs_register(&g_killingVfs, 1);
}

} // namespace

// A program with the database of folder args[0] open. It reads commands from stdin and answers
// each with "ok": "create" (the wine table), "add NAME" (a wine, committed), "backup FILE" (the
// backup's plain copy of the database), "rename NAME" (every wine renamed in a transaction left
// open), "commit-killed" (every wine renamed, killed while the commit writes the file).
DV_CHILD_MAIN(cellarProgram)
{
    installKillingVfs();
    Database db;
    db.setFolder(args.value(0));
    db.setPassword(QStringLiteral("secret"));
    db.open(Database::CreateIfMissing);
    std::unique_ptr<Transaction> open;
    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        const QString command = QString::fromUtf8(line).trimmed();
        const QString word = command.section(QLatin1Char(' '), 0, 0);
        const QString rest = command.section(QLatin1Char(' '), 1);
        const auto renameAll = [&](const QString &name) {
            Query q(&db);
            q.setSql(QStringLiteral("UPDATE TWine SET W_Name = :n"));
            q.setParam(QStringLiteral("n"), name);
            q.execSql();
        };
        if (word == QLatin1String("create")) {
            db.createTable(wineDef());
        } else if (word == QLatin1String("add")) {
            Query q(&db);
            q.setSql(QStringLiteral("INSERT INTO TWine (W_Name) VALUES (:n)"));
            q.setParam(QStringLiteral("n"), rest);
            q.execSql();
        } else if (word == QLatin1String("backup")) {
            db.copyTo(rest);
        } else if (word == QLatin1String("rename")) {
            open = std::make_unique<Transaction>(db);
            renameAll(rest);
        } else if (word == QLatin1String("commit-killed")) {
            Transaction tx(db);
            renameAll(rest);
            // Page 1 and one page more reach the file, then the program is killed.
            g_writesBeforeKill = 2;
            tx.commit();
            g_writesBeforeKill = -1;
        }
        std::fputs("ok\n", stdout);
        std::fflush(stdout);
    }
    return 0;
}

namespace
{

class Program
{
public:
    explicit Program(const QString &folder)
    {
        dv::test::startChild(m_process, QStringLiteral("cellarProgram"), {folder});
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(20000);
        }
    }
    // Sends one command; true when the program answered it.
    bool send(const QString &command)
    {
        m_process.write((command + QLatin1Char('\n')).toUtf8());
        while (!m_process.canReadLine())
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(20000))
                return false;
        return m_process.readLine().trimmed() == "ok";
    }
    // Ends the program as a crash or a power cut does: SIGKILL.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(20000);
    }

private:
    QProcess m_process;
};

// The names of the wines in the database of the folder, in their order, after the engine's
// integrity check; the error when it cannot be read.
QStringList winesOf(const QString &folder)
{
    try {
        Database db;
        db.setFolder(folder);
        db.setPassword(QStringLiteral("secret"));
        db.open();
        Query check(&db);
        check.setSql(QStringLiteral("PRAGMA integrity_check"));
        check.open();
        if (check.field(0)->asString() != QLatin1String("ok"))
            return {QStringLiteral("damaged: ") + check.field(0)->asString()};
        Query q(&db);
        q.setSql(QStringLiteral("SELECT W_Name FROM TWine ORDER BY W_ID"));
        q.open();
        QStringList names;
        for (q.first(); !q.eof(); q.next())
            names << q.field(0)->asString();
        return names;
    } catch (const EngineError &e) {
        return {QStringLiteral("error: ") + e.message()};
    }
}

// The user copies a file over another as a file manager does: the target's content replaced.
bool copyOver(const QString &from, const QString &to)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = in.readAll();
    return out.write(bytes) == bytes.size() && out.flush();
}

QString databaseFile(const QTemporaryDir &dir)
{
    return dir.filePath(QLatin1String(Database::FileName));
}

} // namespace

TEST(SideFiles, ACopyOfTheLoneFileTakenWhileTheProgramRunsHoldsEveryCommittedWine)
{
    QTemporaryDir dir, copy;
    Program program(dir.path());
    ASSERT_TRUE(program.send(QStringLiteral("create")));
    QStringList wines;
    for (int i = 1; i <= 6; ++i) {
        wines << QStringLiteral("Wein %1").arg(i);
        ASSERT_TRUE(program.send(QStringLiteral("add ") + wines.last()));
    }
    ASSERT_TRUE(QFile::copy(databaseFile(dir), databaseFile(copy)));
    EXPECT_EQ(winesOf(copy.path()), wines);
    // While the program has the database open and no transaction, nothing lies beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Dorvane.db*")}, QDir::Files),
              QStringList{QStringLiteral("Dorvane.db")});
}

// The program is killed at three points after the backup and after a newer change was saved:
// with no transaction open, inside a transaction, and while a commit writes the file. Copied
// back as the help says (the program ended, the backup's Dorvane.db over the database's, what
// else lies in the folder left as it is), the database is the backup; without the copy it is
// what was committed before the kill.
TEST(SideFiles, ABackupCopiedBackAfterAKilledProgramIsTheBackupAndNothingNewer)
{
    const QStringList backedUp = {QStringLiteral("Riesling"), QStringLiteral("Silvaner")};
    const QStringList committed = backedUp + QStringList{QStringLiteral("Neuer Wein")};
    const struct {
        const char *killedAt;
        const char *lastCommand; // sent before the kill; empty: none
        bool killsItself;
    } cases[] = {
        {"after a commit", "", false},
        {"inside a transaction", "rename Umbenannt", false},
        {"while the commit writes the file", "commit-killed Umbenannt", true},
    };
    for (const auto &c : cases) {
        for (const bool restore : {true, false}) {
            SCOPED_TRACE(std::string(c.killedAt) + (restore ? ", backup copied back" : ", kept"));
            QTemporaryDir dir, backupDir;
            const QString backup = backupDir.filePath(QStringLiteral("Dorvane.db"));
            {
                Program program(dir.path());
                ASSERT_TRUE(program.send(QStringLiteral("create")));
                for (const QString &name : backedUp)
                    ASSERT_TRUE(program.send(QStringLiteral("add ") + name));
                ASSERT_TRUE(program.send(QStringLiteral("backup ") + backup));
                ASSERT_TRUE(program.send(QStringLiteral("add ") + committed.last()));
                if (c.killsItself) {
                    // Killed before it could answer.
                    EXPECT_FALSE(program.send(QString::fromLatin1(c.lastCommand)));
                    program.kill();
                } else {
                    if (*c.lastCommand) {
                        ASSERT_TRUE(program.send(QString::fromLatin1(c.lastCommand)));
                    }
                    program.kill();
                }
            }
            if (restore) {
                ASSERT_TRUE(copyOver(backup, databaseFile(dir)));
            }
            EXPECT_EQ(winesOf(dir.path()), restore ? backedUp : committed);
            // A second start finds the same.
            EXPECT_EQ(winesOf(dir.path()), restore ? backedUp : committed);
        }
    }
}

// Two copies put back one after the other, the first with a commit killed on it: the journal
// that commit left is never applied to the second copy. Copies the program writes each get an
// identity of their own; before a copy made by hand goes back, the help has the user delete a
// Dorvane.db-journal beside the database.
TEST(SideFiles, AJournalLeftOnOneCopyIsNotAppliedToTheNextCopyPutBack)
{
    const QStringList first = {QStringLiteral("Riesling"), QStringLiteral("Silvaner")};
    for (const bool byHand : {false, true}) {
        SCOPED_TRACE(byHand ? "copies made by hand, one commit apart" : "backups of the program");
        // Backups: three bookings after the first; copies by hand: one.
        const QStringList added =
            byHand ? QStringList{QStringLiteral("Dornfelder")}
                   : QStringList{QStringLiteral("Dornfelder"), QStringLiteral("Lemberger"),
                                 QStringLiteral("Trollinger")};
        const QStringList second = first + added;
        QTemporaryDir dir, copies;
        const QString older = copies.filePath(QStringLiteral("older.db"));
        const QString newer = copies.filePath(QStringLiteral("newer.db"));
        {
            Program program(dir.path());
            ASSERT_TRUE(program.send(QStringLiteral("create")));
            for (const QString &name : first)
                ASSERT_TRUE(program.send(QStringLiteral("add ") + name));
            // A copy by hand of the lone file, or the program's backup.
            const auto copyTo = [&](const QString &copy) {
                return byHand ? QFile::copy(databaseFile(dir), copy)
                              : program.send(QStringLiteral("backup ") + copy);
            };
            ASSERT_TRUE(copyTo(older));
            for (const QString &name : added)
                ASSERT_TRUE(program.send(QStringLiteral("add ") + name));
            ASSERT_TRUE(copyTo(newer));
            program.kill();
        }
        // The older copy back, and the program killed while its first commit writes the file.
        ASSERT_TRUE(copyOver(older, databaseFile(dir)));
        {
            Program program(dir.path());
            EXPECT_FALSE(program.send(QStringLiteral("commit-killed Umbenannt")));
            program.kill();
        }
        ASSERT_TRUE(QFileInfo::exists(databaseFile(dir) + QStringLiteral("-journal")));
        if (byHand) {
            ASSERT_TRUE(QFile::remove(databaseFile(dir) + QStringLiteral("-journal")));
        }
        // Then the newer copy back.
        ASSERT_TRUE(copyOver(newer, databaseFile(dir)));
        EXPECT_EQ(winesOf(dir.path()), second);
        EXPECT_EQ(winesOf(dir.path()), second);
        EXPECT_FALSE(QFileInfo::exists(databaseFile(dir) + QStringLiteral("-journal")));
    }
}

namespace
{

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The connection of an older version of the program: in the write-ahead format it kept, with
// the log never written back into the file.
struct OldVersion {
    explicit OldVersion(const QString &folder)
    {
        db.setFolder(folder);
        db.setPassword(QStringLiteral("secret"));
        db.open(Database::CreateIfMissing);
        db.execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.execute(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    }
    Database db;
};

// A cellar of an older version in `folder`: the wine table with `wines` wines, all of them in
// the file (the log written back and gone); the cellar book's table made first when asked, so
// that the file's pages lie otherwise.
void oldVersionCellar(const QString &folder, int wines, bool bookFirst = false)
{
    OldVersion old(folder);
    if (bookFirst)
        old.db.createTable(bookDef());
    old.db.createTable(wineDef());
    old.db.execute(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where "
                       "i < %1) insert into TWine (W_Name, W_Katalog) select 'Wein ' || i, "
                       "'Dorvane' from n")
            .arg(wines));
    old.db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// The older version killed with `sql` committed to its log only: the log (and its index) as
// they are while the version holds them, copied beside the file in `into`.
void killedWithLog(const QString &folder, const QString &sql, const QString &into)
{
    OldVersion old(folder);
    old.db.execute(sql);
    const QString file = QDir(folder).filePath(QStringLiteral("Dorvane.db"));
    const QString target = QDir(into).filePath(QStringLiteral("Dorvane.db"));
    for (const char *side : {"-wal", "-shm"}) {
        QFile::remove(target + QLatin1String(side));
        EXPECT_TRUE(QFile::copy(file + QLatin1String(side), target + QLatin1String(side)));
    }
}

QStringList keptFolders(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("Dorvane.db vor Protokoll *")}, QDir::Dirs);
}

} // namespace

// A file of an older version with its own log: the log is applied and the state before it is
// kept beside the file. With another state's log (a backup put back beside it) the file fails
// its check: it is put back as it was, without the log, and the copy keeps both.
TEST(SideFiles, AnOlderVersionsLogIsAppliedOnlyAfterTheFileIsKeptAndOnlyWhenItFits)
{
    {
        SCOPED_TRACE("its own log");
        QTemporaryDir dir, work;
        oldVersionCellar(work.path(), 3);
        ASSERT_TRUE(QFile::copy(databaseFile(work), databaseFile(dir)));
        const QByteArray before = bytesOf(databaseFile(dir));
        killedWithLog(work.path(),
                      QStringLiteral("insert into TWine (W_Name, W_Katalog) values ('Neuer Wein', "
                                     "'Dorvane')"),
                      dir.path());
        const QByteArray log = bytesOf(databaseFile(dir) + QStringLiteral("-wal"));
        ASSERT_GT(log.size(), 32);
        EXPECT_EQ(winesOf(dir.path()), (QStringList{"Wein 1", "Wein 2", "Wein 3", "Neuer Wein"}));
        const QList<OldLogOutcome> outcomes = Database::takeOldLogOutcomes();
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_FALSE(outcomes[0].refused);
        const QStringList kept = keptFolders(dir.path());
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(outcomes[0].keptIn, QDir::toNativeSeparators(dir.filePath(kept[0])));
        const QDir copy(dir.filePath(kept[0]));
        EXPECT_EQ(bytesOf(copy.filePath(QStringLiteral("Dorvane.db"))), before);
        EXPECT_EQ(bytesOf(copy.filePath(QStringLiteral("Dorvane.db-wal"))), log);
        EXPECT_FALSE(QFileInfo::exists(databaseFile(dir) + QStringLiteral("-wal")));
        // Nothing more the next time.
        EXPECT_EQ(winesOf(dir.path()).size(), 4);
        EXPECT_TRUE(Database::takeOldLogOutcomes().isEmpty());
        EXPECT_EQ(keptFolders(dir.path()).size(), 1);
    }
    {
        SCOPED_TRACE("another state's log");
        QTemporaryDir dir, other;
        // The file put back: a large cellar. The log: of a small one, after many changes.
        oldVersionCellar(dir.path(), 3000);
        oldVersionCellar(other.path(), 200, true);
        QStringList wines;
        for (int i = 1; i <= 3000; ++i)
            wines << QStringLiteral("Wein %1").arg(i);
        const QByteArray before = bytesOf(databaseFile(dir));
        killedWithLog(other.path(),
                      QStringLiteral("begin; delete from TWine where W_ID % 3 = 0; update TWine "
                                     "set W_Notiz = 'Notiz ' || W_ID; insert into TWine (W_Name, "
                                     "W_Katalog) select 'Neu ' || W_ID, 'Dorvane' from TWine; "
                                     "commit"),
                      dir.path());
        const QByteArray log = bytesOf(databaseFile(dir) + QStringLiteral("-wal"));
        ASSERT_GT(log.size(), 32);
        EXPECT_EQ(winesOf(dir.path()), wines);
        const QList<OldLogOutcome> outcomes = Database::takeOldLogOutcomes();
        ASSERT_EQ(outcomes.size(), 1);
        EXPECT_TRUE(outcomes[0].refused);
        const QStringList kept = keptFolders(dir.path());
        ASSERT_EQ(kept.size(), 1);
        const QDir copy(dir.filePath(kept[0]));
        EXPECT_EQ(bytesOf(copy.filePath(QStringLiteral("Dorvane.db"))), before);
        EXPECT_EQ(bytesOf(copy.filePath(QStringLiteral("Dorvane.db-wal"))), log);
        EXPECT_FALSE(QFileInfo::exists(databaseFile(dir) + QStringLiteral("-wal")));
    }
}

TEST(SideFiles, AnEmptyFileIsNoDatabase)
{
    QTemporaryDir dir;
    {
        QFile empty(databaseFile(dir));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(Database::exists(dir.path()));
    EXPECT_FALSE(Database::holdsTable(dir.path(), QStringLiteral("TWine")));
    Database db;
    db.setFolder(dir.path());
    EXPECT_EQ(codeOf([&] { db.open(); }), DatabaseNotFound);
    EXPECT_EQ(QFileInfo(databaseFile(dir)).size(), 0);
}
