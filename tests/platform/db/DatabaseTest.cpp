/*
 * Checks the single-file database connection from end to end: table lookups in the catalogue,
 * opening with a password, error codes, transactions with nested savepoints and deferred
 * after-commit actions, copying, restructuring with a loss forecast, and table locks inside one
 * process and across processes. Each TEST_F starts from the DbTest fixture's fresh folder holding
 * three tables. Each test turns a thrown EngineError into its numeric code with codeOf, so
 * expected failures are compared by code. holdTableLock is the entry point of a child process
 * started through startChild, and it reports on stdout once its lock is held.
 */
#include "DbFixture.h"

#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace dv::db;
using namespace dv::db::test;

// Table names are matched without regard to case, with or without a ".DB" suffix, while tableNames
// reports the stored spelling in alphabetical order, not in the order of creation (wine, book,
// tag).
TEST_F(DbTest, OneFileHoldsEveryTableAndTheCatalogueKeepsTheirStructure)
{
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Dorvane.db"))));
    EXPECT_TRUE(Database::holdsTable(dir.path(), QStringLiteral("TWine.DB")));
    EXPECT_TRUE(Database::holdsTable(dir.path(), QStringLiteral("twine")));
    EXPECT_FALSE(Database::holdsTable(dir.path(), QStringLiteral("WWein")));
    EXPECT_EQ(db.tableNames(), (QStringList{QStringLiteral("TBook"), QStringLiteral("TTag"),
                                            QStringLiteral("TWine")}));

    // Fields are addressed by position, so this relies on the field order in wineDef: [1] is
    // W_Katalog and [2] is W_Name.
    const TableDef def = db.tableDef(QStringLiteral("TWINE.db"));
    ASSERT_EQ(def.fields.size(), 9);
    EXPECT_EQ(def.fields[2].name, QStringLiteral("W_Name"));
    EXPECT_EQ(def.fields[2].type, FieldType::Alpha);
    EXPECT_EQ(def.fields[2].size, 16);
    EXPECT_TRUE(def.fields[2].required);
    EXPECT_EQ(def.fields[1].defaultValue.toString(), QStringLiteral("Dorvane"));
    ASSERT_EQ(def.indexes.size(), 3);
    EXPECT_EQ(def.indexes[1].name, QStringLiteral("W_Name_Idx"));
    // The flags are compared as a whole bit set, so the catalogue must give back exactly these two
    // bits, no more.
    EXPECT_EQ(def.indexes[1].flags, unsigned(IndexMaintained | IndexCaseInsensitive));
    // Field [3] of TTag is T_Secret, and it is the only field that tagDef marks as bytes.
    EXPECT_TRUE(db.tableDef(QStringLiteral("TTag")).fields[3].bytes);
}

// The static probes exist and holdsTable must only look, and open without CreateIfMissing must
// fail rather than create the file.
TEST_F(DbTest, ProbesNeverCreateAFile)
{
    QTemporaryDir empty;
    EXPECT_FALSE(Database::exists(empty.path()));
    EXPECT_FALSE(Database::holdsTable(empty.path(), QStringLiteral("TWine")));
    EXPECT_FALSE(QFile::exists(empty.filePath(QStringLiteral("Dorvane.db"))));
    Database other;
    other.setFolder(empty.path());
    EXPECT_EQ(codeOf([&] { other.open(); }), DatabaseNotFound);
    EXPECT_FALSE(QFile::exists(empty.filePath(QStringLiteral("Dorvane.db"))));
}

// The fixture's connection is closed first, so only the two connections below use the file.
TEST_F(DbTest, AnotherPasswordIsRefusedAndTheRightOneOpens)
{
    db.close();
    Database wrong;
    wrong.setFolder(dir.path());
    wrong.setPassword(QStringLiteral("Secret"));
    // The stored password differs only in case, so the comparison is case-sensitive and the
    // refused connection stays closed.
    EXPECT_EQ(codeOf([&] { wrong.open(); }), InsufficientRights);
    EXPECT_FALSE(wrong.isOpen());

    Database right;
    right.setFolder(dir.path());
    right.setPassword(QStringLiteral("secret"));
    right.open();
    EXPECT_TRUE(right.hasTable(QStringLiteral("TWine")));

    // The password itself is not in the file, only a salted hash.
    right.close();
    // The file is read raw after close, so whatever the connection wrote is in it.
    QFile f(dir.filePath(QStringLiteral("Dorvane.db")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("secret"));
}

TEST_F(DbTest, MissingTableRaisesTableNotFound)
{
    Table t(&db);
    t.setTableName(QStringLiteral("WNix.DB"));
    EXPECT_EQ(codeOf([&] { t.open(); }), TableNotFound);
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(codeOf([&] { db.tableDef(QStringLiteral("WNix")); }), 10024);
}

// The connection settings are checked in the same test: delete journal mode, which fits the later
// check that no side file remains, and synchronous at 2.
TEST_F(DbTest, DoubleQuotedLiteralsFailInsteadOfReadingAColumn)
{
    addWine(QStringLiteral("Riesling"));
    Query q(&db);
    q.setSql(QStringLiteral("SELECT W_Name FROM TWine WHERE W_Katalog = \"Dorvane\""));
    EXPECT_EQ(codeOf([&] { q.open(); }), ParseError);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);
}

// post returns the key of the new row. With first at 1 and second at 2, deleting row 2 and
// appending again must yield 3, not 2.
TEST_F(DbTest, AutoIncrementNumbersAreNeverReused)
{
    Table t(&db);
    t.setTableName(QStringLiteral("TWine"));
    t.open();
    t.append();
    t.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("A"));
    const qint64 first = t.post();
    t.append();
    t.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("B"));
    const qint64 second = t.post();
    EXPECT_EQ(second, first + 1);
    // B is the row just posted, so last() puts the cursor on the highest key before the delete.
    t.last();
    t.deleteRecord();
    t.append();
    t.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("C"));
    EXPECT_EQ(t.post(), second + 1);
}

// A Transaction left without commit rolls back in its destructor.
TEST_F(DbTest, TransactionRollsBackUnlessCommitted)
{
    {
        Transaction tx(db);
        addWine(QStringLiteral("Lost"));
    }
    // The table stays empty because the destructor of the uncommitted transaction has rolled back
    // its insert.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TWine")).toInt(), 0);
    {
        Transaction tx(db);
        addWine(QStringLiteral("Kept"));
        {
            // A nested Transaction acts as a savepoint: its rollback removes only "Inner lost",
            // and "Kept" survives the outer commit.
            Transaction inner(db);
            addWine(QStringLiteral("Inner lost"));
        }
        tx.commit();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT group_concat(W_Name) FROM TWine")).toString(),
              QStringLiteral("Kept"));
}

// What the user is told of a change waits for the commit; a rollback drops it, also one of a
// savepoint inside a transaction that commits, and only that savepoint's.
TEST_F(DbTest, ActionsAfterCommitRunOnlyForWhatWasCommitted)
{
    QStringList ran;
    // Outside a transaction the action runs at once.
    db.afterCommit([&] { ran << QStringLiteral("now"); });
    EXPECT_EQ(ran, QStringList({"now"}));
    {
        Transaction tx(db);
        // Inside a transaction the action is queued until the outermost commit.
        db.afterCommit([&] { ran << QStringLiteral("outer"); });
        {
            Transaction inner(db);
            db.afterCommit([&] { ran << QStringLiteral("inner lost"); });
        }
        {
            Transaction inner(db);
            db.afterCommit([&] {
                ran << QStringLiteral("inner kept");
                // The queued actions run only after the outer transaction has ended, not inside
                // it.
                EXPECT_FALSE(db.inTransaction());
            });
            // Committing a savepoint does not run its action; it only keeps that action queued for
            // the outer commit, as the check below shows.
            inner.commit();
        }
        {
            // A later savepoint rolled back takes only what it queued itself.
            Transaction inner(db);
            db.afterCommit([&] { ran << QStringLiteral("second inner lost"); });
        }
        EXPECT_EQ(ran, QStringList({"now"}));
        tx.commit();
    }
    // The actions run in the order they were queued.
    EXPECT_EQ(ran, QStringList({"now", "outer", "inner kept"}));
    {
        Transaction tx(db);
        db.afterCommit([&] { ran << QStringLiteral("rolled back"); });
    }
    EXPECT_EQ(ran.size(), 3);
}

// The serial stays while one transaction goes on forward, savepoints released included, and
// changes with a new transaction and with any rollback.
TEST_F(DbTest, TransactionSerialChangesWhereWhatWasSeenMayHaveChanged)
{
    const quint64 before = db.transactionSerial();
    Transaction tx(db);
    const quint64 inTx = db.transactionSerial();
    // Opening a transaction changes the serial even before anything is written.
    EXPECT_NE(inTx, before);
    {
        Transaction kept(db);
        kept.commit();
    }
    EXPECT_EQ(db.transactionSerial(), inTx);
    {
        Transaction dropped(db);
    }
    const quint64 afterRollback = db.transactionSerial();
    EXPECT_NE(afterRollback, inTx);
    tx.commit();
    // The outer commit keeps the value that the rollback set.
    EXPECT_EQ(db.transactionSerial(), afterRollback);
    Transaction next(db);
    EXPECT_NE(db.transactionSerial(), afterRollback);
}

// A copy of the database is a database of its own; an existing file is never overwritten.
TEST_F(DbTest, CopyIsADatabaseOfItsOwn)
{
    addWine(QStringLiteral("Kopiert"));
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // The copy gets the standard file name, so a Database pointed at that folder finds it.
    const QString copy = QDir(other.path()).filePath(QString::fromLatin1(Database::FileName));
    db.copyTo(copy);
    // A second copy onto the existing file is refused with EngineFailure.
    EXPECT_EQ(codeOf([&] { db.copyTo(copy); }), EngineFailure);
    Database copied;
    copied.setFolder(other.path());
    // The copy keeps the password protection of the source.
    copied.setPassword(QStringLiteral("secret"));
    copied.open();
    Query q(&copied);
    q.setSql(QStringLiteral("SELECT W_Name FROM TWine"));
    q.open();
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("Kopiert"));
}

TEST_F(DbTest, RestructureKeepsDataAndAutoIncrementCounter)
{
    // The first wine carries a long name, a year, a hidden flag and a price, so each conversion
    // below has data to act on.
    addWine(QStringLiteral("Spätburgunder Großes Gewächs"), 1999, true, 12.5);
    // The second wine is deleted at once, which leaves its key as the highest number ever used.
    const qint64 second = addWine(QStringLiteral("Silvaner"), 2001);
    Query del(&db);
    del.setSql(QStringLiteral("DELETE FROM TWine WHERE W_ID = :id"));
    del.setParam(QStringLiteral("id"), second);
    del.execSql();

    TableDef def = wineDef();
    // A rename by case alone must keep the column's data, as the later read through "w_name"
    // shows.
    def.fields[2].name = QStringLiteral("w_name"); // renamed by case
    def.fields[2].size = 8;                        // shortened
    def.fields[3].type = FieldType::Alpha;         // year becomes text
    def.fields[3].size = 4;
    def.fields.removeAt(4); // price dropped
    // The new field's default of 7 fills the row that already exists.
    def.fields.append(fld("W_Neu", FieldType::Integer, 0, false, 7));
    // Index [2] is W_Jahr_Idx.
    def.indexes.removeAt(2);
    def.indexes.append({QStringLiteral("W_Neu_Idx"), {QStringLiteral("W_Neu")}, IndexMaintained});
    // What the rewrite will lose is known beforehand: the price, and the name that is cut. The
    // year survives its change to text.
    const Database::RestructureLoss loss = db.restructureLoss(def);
    EXPECT_EQ(loss.droppedFields, QStringList({QStringLiteral("W_Preis")}));
    // Only one row is left, and only its name changes: cut from 28 characters to 8. Its year 1999
    // becomes the text "1999", which fits in size 4.
    EXPECT_EQ(loss.changedValues, 1);
    // The unchanged definition forecasts no loss.
    EXPECT_FALSE(db.restructureLoss(wineDef()).any());
    db.restructure(def);

    const TableDef live = db.tableDef(QStringLiteral("TWine"));
    EXPECT_EQ(live.fields[2].name, QStringLiteral("w_name"));
    EXPECT_FALSE(live.field(QStringLiteral("W_Preis")));
    EXPECT_TRUE(live.index(QStringLiteral("W_Neu_Idx")));
    EXPECT_FALSE(live.index(QStringLiteral("W_Jahr_Idx")));

    Table t(&db);
    t.setTableName(QStringLiteral("TWine"));
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    // The cut counts characters, not bytes: "Spätburg" is 8 characters even though ä takes more
    // than one byte.
    EXPECT_EQ(t.field(QStringLiteral("w_name"))->asString(), QStringLiteral("Spätburg"));
    EXPECT_EQ(t.field(QStringLiteral("W_Jahr"))->value(), QVariant(QStringLiteral("1999")));
    EXPECT_TRUE(t.field(QStringLiteral("W_Hidden"))->asBoolean());
    EXPECT_EQ(t.field(QStringLiteral("W_Neu"))->asInteger(), 7);
    EXPECT_EQ(codeOf([&] { t.field(QStringLiteral("W_Preis")); }), FieldNotFound);
    t.append();
    t.field(QStringLiteral("w_name"))->setAsString(QStringLiteral("Neu"));
    EXPECT_EQ(t.post(), second + 1); // the deleted number stays unused
}

TEST_F(DbTest, ExclusiveUseIsRefusedWhileAnotherCursorHoldsTheTable)
{
    Table shared(&db);
    shared.setTableName(QStringLiteral("TWine"));
    shared.open();
    // Pack and index regeneration need the table to themselves, so an open shared cursor makes
    // them fail with TableInUse.
    EXPECT_EQ(codeOf([&] { db.pack(QStringLiteral("TWine")); }), TableInUse);
    EXPECT_EQ(codeOf([&] { db.regenerateIndexes(QStringLiteral("TWine")); }), TableInUse);
    Table exclusive(&db);
    exclusive.setTableName(QStringLiteral("TWine"));
    exclusive.setExclusive(true);
    EXPECT_EQ(codeOf([&] { exclusive.open(); }), TableInUse);
    // Once the shared cursor is closed, the exclusive open succeeds.
    shared.close();
    exclusive.open();
    EXPECT_TRUE(exclusive.isActive());
    exclusive.close();
    db.pack(QStringLiteral("TWine"));
    db.regenerateIndexes(QStringLiteral("TWine"));
}

// args.value(0) is the database folder and args.value(1) is the table name.
DV_CHILD_MAIN(holdTableLock)
{
    // Holds the exclusive lock of the table named in args[1] until stdin closes.
    TableLock lock(args.value(0), args.value(1), TableLock::Exclusive);
    // This is written only after the TableLock constructor has returned, so the parent's
    // waitForReadyRead marks the moment the lock is held.
    std::fputs("locked\n", stdout);
    std::fflush(stdout);
    char buffer[16];
    // fgets returns null at end of input; the lock is then released when it goes out of scope on
    // return.
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
    return 0;
}

TEST_F(DbTest, ExclusiveLockOfAnotherProcessIsRespected)
{
    QProcess child;
    dv::test::startChild(child, QStringLiteral("holdTableLock"),
                         {dir.path(), QStringLiteral("TWine")});
    // Waiting up to 20 seconds covers the child's start and its lock.
    ASSERT_TRUE(child.waitForReadyRead(20000));
    EXPECT_EQ(child.readLine().trimmed(), QByteArray("locked"));

    Table t(&db);
    t.setTableName(QStringLiteral("TWine"));
    EXPECT_EQ(codeOf([&] { t.open(); }), TableInUse);
    // Restructuring also needs the table lock and is refused in the same way.
    EXPECT_EQ(codeOf([&] { db.restructure(wineDef()); }), TableInUse);

    // Closing the child's stdin ends its read loop, so the process exits and its lock is released.
    child.closeWriteChannel();
    ASSERT_TRUE(child.waitForFinished(20000));
    t.open();
    EXPECT_TRUE(t.isActive());
}

TEST_F(DbTest, ClosingTheConnectionClosesItsDatasetsAndLeavesNoSideFile)
{
    Table t(&db);
    t.setTableName(QStringLiteral("TWine"));
    t.open();
    Query q(&db);
    q.setSql(QStringLiteral("SELECT * FROM TWine"));
    q.open();
    // Closing the connection must deactivate both the table cursor and the query.
    db.close();
    EXPECT_FALSE(t.isActive());
    EXPECT_FALSE(q.isActive());
    // Only the database file itself may remain, with no journal or other file that shares its
    // name.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Dorvane.db*")}, QDir::Files),
              QStringList{QStringLiteral("Dorvane.db")});
    db.open();
    // The same Table object can be reopened once the connection is open again.
    t.open();
    EXPECT_TRUE(t.isActive());
}

// A plain TEST, without the fixture, so the Database can be destroyed while a Table still refers
// to it.
TEST(DatabaseLifetime, DatasetsMayOutliveTheirConnection)
{
    QTemporaryDir dir;
    auto db = std::make_unique<Database>();
    db->setFolder(dir.path());
    db->open(Database::CreateIfMissing);
    db->createTable(wineDef());
    Table t(db.get());
    t.setTableName(QStringLiteral("TWine"));
    t.open();
    // The connection is destroyed while t still exists. t must turn inactive, and a later open
    // must raise InactiveDataset.
    db.reset();
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(codeOf([&] { t.open(); }), InactiveDataset);
}
