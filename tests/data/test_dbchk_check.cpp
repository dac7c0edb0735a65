// The structure check on small databases: each kind of difference between a live table and
// its description, what the check reports and what the table holds afterwards.
#include "data/CreateDatabase.h"
#include "data/DbChk.h"
#include "data/TableDefs.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QBuffer>
#include <QTemporaryDir>

#include "tests/data/test_dbchk_print.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

using dv::db::Database;
using dv::db::EngineError;
using dv::db::FieldDef;
using dv::db::FieldType;
using dv::db::IndexDef;
using dv::db::TableDef;

namespace
{

// The password that every database in these tests is made and opened with.
const QString Password = QStringLiteral("check-test");

// Copies the description of a described table. The name must be one that tableDef knows, since the
// result is dereferenced.
TableDef Def(const char *name)
{
    return *dv::data::tableDef(QString::fromLatin1(name));
}

// A field description with name, type and size. The other members keep their defaults.
FieldDef Field(const char *name, FieldType type, int size = 0)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    return f;
}

// The position of a field in the description, with the name compared without case, or -1 when it
// is absent.
int FieldPos(const TableDef &def, const char *name)
{
    for (int i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Three addresses; the values every case must find again in the fields it keeps.
const QStringList AddressColumns = {"Z_Name1", "Z_Name2",     "Z_PLZ",
                                    "Z_Ort",   "Z_Bemerkung", "Z_HE_Kennz"};
// The second row has a null remark, and the accents check that text survives a restructure.
const QList<QVariantList> AddressRows = {
    {"Weingut Müller-Thurgau", "Müller", "54470", "Bernkastel", "Riesling vom Schiefer", "E"},
    {"Vinothek am Markt", "Vinothek", "10115", "Berlin", QVariant(), "H"},
    {"Domaine du Château", "Château", "21200", "Beaune", "Pinot", "E"},
};

class CheckTest : public ::testing::Test
{
protected:
    // folder ends with a slash, the form the checker is given.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
    }

    // A database holding the given live tables, the addresses written into WAdress when it is
    // among them (into the columns it has).
    void MakeDatabase(const QList<TableDef> &tables,
                      const QList<QVariantList> &extraColumnValues = {},
                      const QStringList &extraColumns = {})
    {
        Database db;
        db.setFolder(folder);
        db.setPassword(Password);
        // The file is created if missing, and all tables are created before any rows go in.
        db.open(Database::CreateIfMissing);
        for (const TableDef &t : tables)
            db.createTable(t);
        // Only WAdress gets rows. Of the address columns it takes those the live table has, so a
        // table without Z_HE_Kennz gets the other five.
        for (const TableDef &t : tables) {
            if (t.name != QLatin1String("WAdress"))
                continue;
            QStringList cols;
            QList<int> picks;
            // picks keeps each chosen column's position in AddressRows, so the values follow the
            // same order as cols.
            for (int c = 0; c < AddressColumns.size(); ++c)
                if (t.field(AddressColumns[c])) {
                    cols << AddressColumns[c];
                    picks << c;
                }
            cols += extraColumns;
            // All rows of the table go in within one transaction.
            dv::db::Transaction tx(db);
            dv::data::RowWriter writer(db, QStringLiteral("WAdress"), cols);
            for (int r = 0; r < AddressRows.size(); ++r) {
                QVariantList values;
                for (int c : picks)
                    values << AddressRows[r][c];
                // The extra columns' values follow the address values, in the order of
                // extraColumns.
                if (!extraColumns.isEmpty())
                    values += extraColumnValues.value(r);
                writer.write(values);
            }
            tx.commit();
        }
    }

    // Connects every event of the checker to the log.
    void Record(TDBCheck &check)
    {
        // Each event appends one line to log, so a test can compare the whole sequence of events.
        check.OnBeforeCheck = [this](QObject *, const QString &t) { log << "before " + t; };
        check.OnAfterCheck = [this](QObject *, const QString &t) { log << "after " + t; };
        check.OnComplete = [this](QObject *) { log << "complete"; };
        check.OnError = [this](QObject *, quint16 code) {
            log << QStringLiteral("error %1").arg(code);
        };
        // The action question is answered from acceptCreate or acceptModify, depending on the kind
        // of action.
        check.OnCheckAction = [this](QObject *, const QString &t, IChkAction a, bool &accept) {
            log << (a == caTableCreate ? "create? " : "modify? ") + t;
            accept = a == caTableCreate ? acceptCreate : acceptModify;
        };
        check.OnAddField = [this](QObject *, const QString &t, const QString &f) {
            log << "add field " + t + "." + f;
        };
        check.OnModifyField = [this](QObject *, const QString &t, const QString &f) {
            log << "modify field " + t + "." + f;
        };
        check.OnAddIndex = [this](QObject *, const QString &t, const QString &i) {
            log << "add index " + t + "." + i;
        };
        check.OnModifyIndex = [this](QObject *, const QString &t, const QString &i) {
            log << "modify index " + t + "." + i;
        };
        check.OnCreateTable = [this](QObject *, const QString &t) { log << "created " + t; };
        check.OnModifyTable = [this](QObject *, const QString &t) { log << "restructured " + t; };
    }

    // Checks the database against the description of the named tables.
    void RunCheck(const QStringList &tables, const std::function<void(TDBCheck &)> &setUp = {})
    {
        TDBCheck check;
        // Each named table's description is turned into the checker's descriptor form and added in
        // the given order.
        for (const QString &t : tables)
            *check.Tables().Add() = DescFromTableDef(*dv::data::tableDef(t));
        check.CompDatabase = folder;
        check.Password = Password;
        Record(check);
        // setUp runs after Record, so it can read and replace the handlers that Record set.
        if (setUp)
            setUp(check);
        check.Check();
    }

    // Each call opens a new connection to the folder's database.
    std::unique_ptr<Database> Open() const
    {
        auto db = std::make_unique<Database>();
        db->setFolder(folder);
        db->setPassword(Password);
        db->open();
        return db;
    }

    // Reads the structure that the table has in the file now.
    TableDef LiveDef(const QString &table) { return Open()->tableDef(table); }

    // Rows of WAdress in key order, the given columns as text.
    QList<QStringList> AddressValues(const QStringList &columns)
    {
        const auto db = Open();
        dv::db::Query q(db.get());
        // Key order is the order in which the rows were written, so the result lines up with
        // AddressRows.
        q.setSql(QStringLiteral("SELECT %1 FROM WAdress ORDER BY W_AdressID")
                     .arg(columns.join(QLatin1String(", "))));
        q.open();
        QList<QStringList> rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (int c = 0; c < columns.size(); ++c)
                row << q.field(c)->asString();
            rows << row;
        }
        return rows;
    }

    // Returns the first row of SQLite's integrity check, which is "ok" when it finds nothing
    // wrong.
    QString IntegrityCheck()
    {
        const auto db = Open();
        dv::db::Query q(db.get());
        q.setSql(QStringLiteral("PRAGMA integrity_check"));
        q.open();
        return q.field(0)->asString();
    }

    QTemporaryDir dir;
    QString folder;
    QStringList log;
    bool acceptCreate = true;
    bool acceptModify = true;
};

// The rows that the given columns must hold, taken from AddressRows. The null remark becomes an
// empty string.
QList<QStringList> ExpectedAddressValues(const QStringList &columns)
{
    QList<QStringList> rows;
    for (const QVariantList &r : AddressRows) {
        QStringList row;
        for (const QString &c : columns)
            row << r[AddressColumns.indexOf(c)].toString();
        rows << row;
    }
    return rows;
}

// A null spoil means the table is not there at all.
struct CompareCase {
    const char *name;
    std::function<void(TableDef &)> spoil; // turns the described WAdress into the live one
    QStringList events;                    // between "before WAdress" and "after WAdress"
    // The field differences the check names when it asks to act: fields added and fields of
    // another type or size; a field that only moved or changed the case of its name keeps its
    // values and is not named.
    QStringList differences = {};
};

TEST_F(CheckTest, EachDifferenceIsReportedAndMendedWithTheDataKept)
{
    // Each case spoils the described WAdress into the live one, checks it, and then checks that
    // structure and data come out as described. The primary index has no name, so its event ends
    // with the dot.
    const CompareCase cases[] = {
        {"identical", [](TableDef &) {}, {}},
        {"field renamed by case",
         [](TableDef &d) { d.fields[FieldPos(d, "Z_Ort")].name = "z_ORT"; },
         {"modify field WAdress.Z_Ort", "modify? WAdress", "restructured WAdress"}},
        {"field missing",
         [](TableDef &d) { d.fields.removeAt(FieldPos(d, "Z_HE_Kennz")); },
         {"add field WAdress.Z_HE_Kennz", "modify? WAdress", "restructured WAdress"},
         {"added Z_HE_Kennz"}},
        {"extra field holding data before the last",
         [](TableDef &d) {
             // Z_Extra goes in just before Z_HE_Kennz, which moves one place. The check reports
             // Z_HE_Kennz as modified but names no difference, and Z_Extra is kept at the end.
             d.fields.insert(FieldPos(d, "Z_HE_Kennz"), Field("Z_Extra", FieldType::Alpha, 20));
         },
         {"modify field WAdress.Z_HE_Kennz", "modify? WAdress", "restructured WAdress"}},
        {"field size changed",
         [](TableDef &d) { d.fields[FieldPos(d, "Z_PLZ")].size = 5; },
         {"modify field WAdress.Z_PLZ", "modify? WAdress", "restructured WAdress"},
         {"modified Z_PLZ"}},
        {"field type changed",
         [](TableDef &d) {
             // Z_Bemerkung becomes an Alpha field of size 64.
             d.fields[FieldPos(d, "Z_Bemerkung")] = Field("Z_Bemerkung", FieldType::Alpha, 64);
         },
         {"modify field WAdress.Z_Bemerkung", "modify? WAdress", "restructured WAdress"},
         {"modified Z_Bemerkung"}},
        {"required flag missing",
         [](TableDef &d) { d.fields[FieldPos(d, "Z_Name2")].required = false; },
         {"modify? WAdress", "restructured WAdress"}},
        {"index missing",
         [](TableDef &d) { d.indexes.removeLast(); },
         {"add index WAdress.Z_Name2_Idx", "modify? WAdress", "restructured WAdress"}},
        {"primary index missing",
         [](TableDef &d) { d.indexes.removeFirst(); },
         {"add index WAdress.", "modify? WAdress", "restructured WAdress"}},
        {"index not case-insensitive",
         [](TableDef &d) { d.indexes.last().flags &= ~dv::db::IndexCaseInsensitive; },
         {"modify index WAdress.Z_Name2_Idx", "modify? WAdress", "restructured WAdress"}},
        {"extra index",
         [](TableDef &d) {
             // An index the description lacks leads to a restructure but to no index event.
             d.indexes << IndexDef{"Z_Ort_Idx", {"Z_Ort"}, dv::db::IndexMaintained};
         },
         {"modify? WAdress", "restructured WAdress"}},
        {"table missing", nullptr, {"create? WAdress", "created WAdress"}},
    };
    // Every address column. The field-missing case drops Z_HE_Kennz below, since its rows never
    // had it.
    const QStringList kept = {"Z_Name1", "Z_Name2", "Z_PLZ", "Z_Ort", "Z_Bemerkung", "Z_HE_Kennz"};
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is removed and made again, so each case starts without a database.
        ASSERT_TRUE(dir.remove());
        ASSERT_TRUE(QDir().mkpath(folder));
        log.clear();

        TableDef live = Def("WAdress");
        const bool tableMissing = !c.spoil;
        if (!tableMissing) {
            c.spoil(live);
            // Only the case with Z_Extra writes values into it, one per address.
            if (live.field(QStringLiteral("Z_Extra")))
                MakeDatabase({live}, {{"a"}, {"b"}, {"c"}}, {"Z_Extra"});
            else
                MakeDatabase({live});
        } else {
            // The table-missing case still has a database file, holding only WKeller.
            MakeDatabase({Def("WKeller")});
        }

        QStringList differences;
        RunCheck({"WAdress"}, [&differences](TDBCheck &check) {
            // The handler set by Record is copied, and the new handler calls it last, so the log
            // keeps the question. Differences is read while the checker is asking, when it holds
            // this table's findings.
            const ECheckAction record = check.OnCheckAction;
            check.OnCheckAction = [&differences, &check, record](QObject *sender, const QString &t,
                                                                 IChkAction a, bool &accept) {
                for (const QString &f : check.Differences().AddedFields)
                    differences << "added " + f;
                for (const QString &f : check.Differences().ModifiedFields)
                    differences << "modified " + f;
                record(sender, t, a, accept);
            };
        });
        // A case's events come between the table's before and after lines, and complete ends the
        // run.
        EXPECT_EQ(log, QStringList({"before WAdress"}) + c.events +
                           QStringList({"after WAdress", "complete"}));
        EXPECT_EQ(differences, c.differences);

        // The table now has the described structure: a second check finds nothing.
        log.clear();
        // A second check on the repaired table reports no event at all.
        RunCheck({"WAdress"});
        EXPECT_EQ(log, QStringList({"before WAdress", "after WAdress", "complete"}));
        const TableDef after = LiveDef(QStringLiteral("WAdress"));
        const TableDef described = Def("WAdress");
        // A live field the description does not name keeps its place after the described ones,
        // with its data: a restructure never drops a column.
        const bool extra = live.field(QStringLiteral("Z_Extra")) != nullptr;
        // The extra column stays as one field beyond those described.
        ASSERT_EQ(after.fields.size(), described.fields.size() + (extra ? 1 : 0));
        if (extra) {
            EXPECT_EQ(after.fields.last().name, QStringLiteral("Z_Extra"));
            EXPECT_EQ(AddressValues({"Z_Extra"}), QList<QStringList>({{"a"}, {"b"}, {"c"}}));
        }
        // The described fields match by position in name, type, size and required flag.
        for (int i = 0; i < described.fields.size(); ++i) {
            EXPECT_EQ(after.fields[i].name, described.fields[i].name);
            EXPECT_EQ(after.fields[i].type, described.fields[i].type);
            EXPECT_EQ(after.fields[i].size, described.fields[i].size);
            EXPECT_EQ(after.fields[i].required, described.fields[i].required);
        }
        // Indexes are compared by count only.
        ASSERT_EQ(after.indexes.size(), described.indexes.size());

        if (tableMissing) {
            EXPECT_TRUE(AddressValues({"Z_Name2"}).isEmpty());
        } else {
            // In the field-missing case, Z_HE_Kennz was added empty, so only the other columns are
            // compared there.
            QStringList columns = kept;
            if (!live.field(QStringLiteral("Z_HE_Kennz")))
                columns.removeAll(QStringLiteral("Z_HE_Kennz"));
            EXPECT_EQ(AddressValues(columns), ExpectedAddressValues(columns));
        }
        EXPECT_EQ(IntegrityCheck(), "ok");
    }
}

TEST_F(CheckTest, AnExtraFieldAfterTheLastIsNoDifferenceAndKeepsItsData)
{
    TableDef live = Def("WAdress");
    live.fields << Field("Z_Extra", FieldType::Alpha, 20);
    // A live field after the last described one is no difference: the check raises no event and
    // the field's values stay.
    MakeDatabase({live}, {{"a"}, {"b"}, {"c"}}, {"Z_Extra"});
    RunCheck({"WAdress"});
    EXPECT_EQ(log, QStringList({"before WAdress", "after WAdress", "complete"}));
    EXPECT_EQ(AddressValues({"Z_Extra"}), QList<QStringList>({{"a"}, {"b"}, {"c"}}));
}

TEST_F(CheckTest, RefusedActionsLeaveTheTablesAsTheyAre)
{
    TableDef live = Def("WAdress");
    live.fields[FieldPos(live, "Z_PLZ")].size = 5;
    MakeDatabase({live});
    acceptCreate = acceptModify = false;
    // Tables are checked in the given order. The refused create leaves WKeller absent, and the
    // refused modify leaves Z_PLZ at size 5 with its values.
    RunCheck({"WKeller", "WAdress"});
    EXPECT_EQ(log, QStringList({"before WKeller", "create? WKeller", "after WKeller",
                                "before WAdress", "modify field WAdress.Z_PLZ", "modify? WAdress",
                                "after WAdress", "complete"}));
    EXPECT_FALSE(Database::holdsTable(folder, QStringLiteral("WKeller")));
    EXPECT_EQ(LiveDef(QStringLiteral("WAdress")).field(QStringLiteral("Z_PLZ"))->size, 5);
    EXPECT_EQ(AddressValues({"Z_PLZ"}), ExpectedAddressValues({"Z_PLZ"}));
}

TEST_F(CheckTest, AFolderWithoutDatabaseHoldsNoTableAndGetsNoFile)
{
    acceptCreate = false;
    // Without a database file, both tables are offered for creation and both are refused, and no
    // file appears.
    RunCheck({"WAbc", "WWein"});
    EXPECT_EQ(log, QStringList({"before WAbc", "create? WAbc", "after WAbc", "before WWein",
                                "create? WWein", "after WWein", "complete"}));
    EXPECT_FALSE(Database::exists(folder));
}

TEST_F(CheckTest, ATableInUseIsPassedOver)
{
    TableDef live = Def("WAdress");
    live.fields[FieldPos(live, "Z_PLZ")].size = 5;
    MakeDatabase({live, Def("WKeller")});
    // A second connection holds WAdress open while the check runs.
    const auto other = Open();
    dv::db::Table open(other.get());
    open.setTableName(QStringLiteral("WAdress"));
    open.open();

    RunCheck({"WAdress", "WKeller"});
    // The open table is passed over without even its field difference being reported. WKeller is
    // checked as usual, and Z_PLZ stays at 5.
    EXPECT_EQ(log, QStringList({"before WAdress", "after WAdress", "before WKeller",
                                "after WKeller", "complete"}));
    EXPECT_EQ(other->tableDef(QStringLiteral("WAdress")).field(QStringLiteral("Z_PLZ"))->size, 5);
}

TEST_F(CheckTest, AFailedRestructureIsReportedAndLeavesTheTableAsItWas)
{
    // Keys that were never kept unique cannot become the auto-increment key.
    TableDef live = Def("WAdress");
    // The key becomes a plain integer and its primary index is removed, so the two rows can share
    // key 7.
    live.fields[0].type = FieldType::Integer;
    live.indexes.removeFirst();
    Database db;
    db.setFolder(folder);
    db.setPassword(Password);
    db.open(Database::CreateIfMissing);
    db.createTable(Def("WAbc"));
    db.createTable(live);
    {
        dv::db::Transaction tx(db);
        dv::data::RowWriter writer(db, QStringLiteral("WAdress"), {"W_AdressID", "Z_Name2"});
        writer.write({7, "Erste"});
        writer.write({7, "Zweite"});
        tx.commit();
    }
    db.close();

    RunCheck({"WAdress"});
    // The restructure fails on the duplicate key. OnError gets KeyViolation after the question,
    // and the check still goes on to after and complete.
    EXPECT_EQ(log, QStringList({"before WAdress", "modify field WAdress.W_AdressID",
                                QStringLiteral("add index WAdress."), "modify? WAdress",
                                QStringLiteral("error %1").arg(dv::db::KeyViolation),
                                "after WAdress", "complete"}));
    const TableDef after = LiveDef(QStringLiteral("WAdress"));
    // The field type, the single index and both rows are as they were.
    EXPECT_EQ(after.fields[0].type, FieldType::Integer);
    EXPECT_EQ(after.indexes.size(), 1);
    EXPECT_EQ(AddressValues({"W_AdressID", "Z_Name2"}),
              QList<QStringList>({{"7", "Erste"}, {"7", "Zweite"}}));
    EXPECT_EQ(IntegrityCheck(), "ok");
}

TEST_F(CheckTest, WithoutValidityChecksTheirDifferencesAreNeitherCountedNorChanged)
{
    TableDef live = Def("WAdress");
    live.fields[FieldPos(live, "Z_Name2")].required = false;
    MakeDatabase({live});
    // With validity checks left out, the required-flag difference alone raises no event.
    RunCheck({"WAdress"}, [](TDBCheck &c) { c.CheckOptions.Exclude(coValChecks); });
    EXPECT_EQ(log, QStringList({"before WAdress", "after WAdress", "complete"}));

    // A restructure for another reason keeps the live checks.
    ASSERT_TRUE(dir.remove());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Now Z_PLZ differs as well, which forces a restructure.
    live.fields[FieldPos(live, "Z_PLZ")].size = 5;
    MakeDatabase({live});
    log.clear();
    RunCheck({"WAdress"}, [](TDBCheck &c) { c.CheckOptions.Exclude(coValChecks); });
    EXPECT_TRUE(log.contains("restructured WAdress"));
    const TableDef after = LiveDef(QStringLiteral("WAdress"));
    // The restructure gives Z_PLZ its described size of 8 and keeps the live required flag false.
    EXPECT_EQ(after.field(QStringLiteral("Z_PLZ"))->size, 8);
    EXPECT_FALSE(after.field(QStringLiteral("Z_Name2"))->required);
}

TEST_F(CheckTest, AnEmptyDescriptorOnlyCompletes)
{
    // With no table described, only complete is raised.
    RunCheck({});
    EXPECT_EQ(log, QStringList({"complete"}));
}

TEST_F(CheckTest, ThePasswordPromptIsAskedABoundedNumberOfTimes)
{
    MakeDatabase({Def("WAbc"), Def("WAdress")});
    struct Case {
        const char *name;
        QStringList answers; // passwords the user types; the prompt ends when they run out
        bool checked;        // the check reaches its end
    } cases[] = {
        {"right on the second try", {"falsch", Password}, true},
        {"user gives up", {}, false},
        {"always wrong", {"a", "b", "c", "d", "e"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        int prompts = 0;
        auto run = [&] {
            RunCheck({"WAbc", "WAdress"}, [&](TDBCheck &check) {
                // The checker starts with a wrong password, so it has to ask.
                check.Password = QStringLiteral("vergessen");
                check.OnPassword = [&](QObject *, const QString &table, QString &password) {
                    // The first table that needs the password is WAbc, the first one checked.
                    EXPECT_EQ(table, "WAbc");
                    // Returning false means the user gave up. Each answer is used once.
                    if (prompts >= c.answers.size())
                        return false;
                    password = c.answers[prompts++];
                    return true;
                };
            });
        };
        // This case gets the right password on the second answer and checks both tables.
        if (c.checked) {
            run();
            EXPECT_EQ(log, QStringList({"before WAbc", "after WAbc", "before WAdress",
                                        "after WAdress", "complete"}));
        } else {
            // Giving up, or staying wrong, ends Check with InsufficientRights before WAbc is done.
            // The log then has only its before line, and the prompts stay within
            // MaxPasswordPrompts.
            try {
                run();
                ADD_FAILURE() << "the check went on without the password";
            } catch (const EngineError &e) {
                EXPECT_EQ(e.code(), dv::db::InsufficientRights);
            }
            EXPECT_EQ(log, QStringList({"before WAbc"}));
            EXPECT_LE(prompts, TDBCheck::MaxPasswordPrompts);
        }
    }
}

// An index of the catalogue that the file lost, as after a hand edit with another tool.
void DropIndexObject(const QString &file, const char *index)
{
    // Opens the file with SQLite itself, outside the program's database layer, and drops the named
    // index.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    // In the file, an index name joins the table name and the described name with two underscores,
    // as the names passed in show.
    const QByteArray sql = QByteArray("DROP INDEX \"") + index + "\"";
    EXPECT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

// Counts WAdress's index entries in SQLite's catalogue, or returns -1 if the query gives no row.
int IndexObjects(const QString &file)
{
    sqlite3 *raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        raw, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'WAdress'", -1,
        &stmt, nullptr);
    const int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return n;
}

TEST_F(CheckTest, ALostIndexIsRebuiltBeforeTheTableIsChecked)
{
    MakeDatabase({Def("WAdress")});
    const QString file = folder + QLatin1String(Database::FileName);
    // The count before the drop is the number the check must restore.
    const int objects = IndexObjects(file);
    DropIndexObject(file, "WAdress__Z_Name2_Idx");
    ASSERT_EQ(IndexObjects(file), objects - 1);

    // The lost index is rebuilt before the comparison, with no event, and the rows are untouched.
    RunCheck({"WAdress"});
    EXPECT_EQ(log, QStringList({"before WAdress", "after WAdress", "complete"}));
    EXPECT_EQ(IndexObjects(file), objects);
    EXPECT_EQ(AddressValues(AddressColumns), ExpectedAddressValues(AddressColumns));
    EXPECT_EQ(IntegrityCheck(), "ok");
}

TEST_F(CheckTest, AnIndexThatCannotBeRebuiltLeavesTheTablePassedOver)
{
    // Rows that came in while the unique index was lost cannot all go back into it.
    TableDef codes;
    // A small table with a unique code index, described here rather than taken from the table
    // descriptions.
    codes.name = QStringLiteral("WCodes");
    codes.fields = {Field("C_ID", FieldType::AutoInc), Field("C_Code", FieldType::Alpha, 8)};
    codes.indexes = {{QString(), {"C_ID"}, dv::db::IndexPrimary | dv::db::IndexUnique},
                     {"C_Code_Idx", {"C_Code"}, dv::db::IndexUnique}};
    MakeDatabase({codes});
    const QString file = folder + QLatin1String(Database::FileName);
    DropIndexObject(file, "WCodes__C_Code_Idx");
    {
        const auto db = Open();
        dv::db::Transaction tx(*db);
        dv::data::RowWriter writer(*db, QStringLiteral("WCodes"), {"C_Code"});
        // With the unique index gone, the same code is written twice.
        writer.write({"A100"});
        writer.write({"A100"});
        tx.commit();
    }

    TDBCheck check;
    *check.Tables().Add() = DescFromTableDef(codes);
    check.CompDatabase = folder;
    check.Password = Password;
    Record(check);
    // The check cannot rebuild the unique index over the duplicate codes. It reports nothing and
    // passes the table over.
    check.Check();
    EXPECT_EQ(log, QStringList({"before WCodes", "after WCodes", "complete"}));
    const auto db = Open();
    dv::db::Query q(db.get());
    q.setSql(QStringLiteral("SELECT count(*) FROM WCodes"));
    q.open();
    // Both rows are still there.
    EXPECT_EQ(q.field(0)->asInteger(), 2);
}

TEST_F(CheckTest, TheDatabaseIsAFolderPathOrAnAlias)
{
    // Absolute paths, a drive, or a relative path with a separator count as a folder. A bare name
    // or an empty text counts as an alias.
    const struct {
        const char *text;
        bool path;
    } cases[] = {{"/home/anna/Dorvane/Data/", true},
                 {"C:\\Dorvane\\Data", true},
                 {"D:", true},
                 {"Data/Keller", true},
                 {"DV2000X", false},
                 {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsDirectoryPath(QString::fromUtf8(c.text)), c.path) << c.text;

    MakeDatabase({Def("WAbc")});
    // The alias is registered in capitals and given in mixed case below, so the lookup ignores
    // case.
    AddSessionAlias(QStringLiteral("DVCHECKTEST"), folder);
    TDBCheck check;
    *check.Tables().Add() = DescFromTableDef(Def("WAbc"));
    check.Password = Password;
    check.CompDatabase = QStringLiteral("DVCheckTest");
    Record(check);
    check.Check();
    EXPECT_EQ(log, QStringList({"before WAbc", "after WAbc", "complete"}));

    // An alias that was never registered makes Check throw.
    check.CompDatabase = QStringLiteral("KeinAlias");
    EXPECT_THROW(check.Check(), EngineError);
}

} // namespace
