// The installation's share of a program directory: a new database under "Data/" with the rows
// the program needs to start, the registry value "InstallPath", and a user's database never
// touched by a second run.
#include "core/DVSystem.h"
#include "data/ConversionRecord.h"
#include "data/CreateDatabase.h"
#include "data/ReferenceContent.h"
#include "data/install/InstallDatabase.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/registry/RegKey.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TempRegistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using dv::data::installProgramDirectory;
using dv::db::Database;
using dv::registry::RegKey;
using dv::registry::Root;

namespace
{

const QString Password = QStringLiteral("install-test");

class Install : public dv::test::RegistryTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(progDir.isValid());
        ASSERT_TRUE(dv::test::CopyReferenceContent(progDir.path()));
    }

    QString dataFolder() const { return QDir(progDir.path()).filePath(QStringLiteral("Data")); }
    QString databaseFile() const
    {
        return QDir(dataFolder()).filePath(QStringLiteral("Dorvane.db"));
    }

    void openInstalled(Database &db) const
    {
        db.setFolder(dataFolder());
        db.setPassword(Password);
        db.open();
    }

    QByteArray fileHash() const
    {
        QFile f(databaseFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    static RegKey systemKey(RegKey::Mode mode = RegKey::Mode::ReadOnly)
    {
        return RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("System")), mode);
    }

    static RegKey updateKey()
    {
        return RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")),
                            RegKey::Mode::ReadOnly);
    }

    QTemporaryDir progDir;
};

TEST_F(Install, CreatesTheDatabaseAndNamesTheProgramDirectory)
{
    const dv::data::InstallResult r = installProgramDirectory(progDir.path(), Password);
    EXPECT_TRUE(r.databaseCreated);
    EXPECT_TRUE(r.installPathWritten);
    ASSERT_TRUE(QFileInfo(databaseFile()).isFile());
    // Only the database is left in the folder: no half-built copies.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Dorvane.db")});

    EXPECT_EQ(systemKey().readString(QStringLiteral("InstallPath")),
              QDir(progDir.path()).absolutePath());
    // The update assistant finds the key it checks and the proxy values of the settings.
    const RegKey update = updateKey();
    EXPECT_EQ(update.readString(QStringLiteral("CheckPath")),
              QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\System"));
    EXPECT_EQ(update.readString(QStringLiteral("CheckKey")), QStringLiteral("InstallPath"));
    EXPECT_EQ(update.readString(QStringLiteral("ProxyPath")),
              QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Setup"));
    EXPECT_EQ(update.readString(QStringLiteral("AtomName")), QStringLiteral("DV2-X118"));
    // The welcome picture it shows is the one the program directory ships.
    EXPECT_EQ(update.readString(QStringLiteral("DefaultPic")), QStringLiteral("dvupdate.gif"));
    EXPECT_EQ(update.readString(QStringLiteral("VersionPath")),
              QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Version"));

    Database db;
    openInstalled(db);
    EXPECT_EQ(db.tableNames().size(), 13);
    // It holds the data of this version: the start-up never converts it, whatever version the
    // settings record.
    EXPECT_EQ(dv::data::conversionsDone(db),
              QStringList({"MakeDBUpdate416", "MakeDBUpdate500", "MakeDBUpdate550"}));
    // The program starts on its language's system row and offers its bottle types; a new wine
    // takes the fourth, the standard bottle.
    dv::db::Table sys(&db);
    sys.setTableName(QStringLiteral("WSystem"));
    sys.setFilter(QStringLiteral("DV_Filter = 'DE'"));
    sys.setFiltered(true);
    sys.open();
    ASSERT_EQ(sys.recordCount(), 1);
    const QStringList bottles =
        sys.field(QStringLiteral("DV_Bottle_Types"))->asString().split(QLatin1Char('\n'));
    ASSERT_GE(bottles.size(), 4);
    EXPECT_EQ(bottles.at(3), QStringLiteral("0,75 l"));
}

TEST_F(Install, SecondRunLeavesTheUsersDatabaseAndSettingAlone)
{
    installProgramDirectory(progDir.path(), Password);
    {
        Database db;
        openInstalled(db);
        dv::db::Table wine(&db);
        wine.setTableName(QStringLiteral("WWein"));
        wine.open();
        wine.append();
        wine.field(QStringLiteral("W_Name"))->setValue(QStringLiteral("Meine Flasche"));
        wine.post();
    }
    // The user moved the program; the value names the new place and stays, as does a proxy
    // key of the user's choice.
    systemKey(RegKey::Mode::ReadWrite)
        .writeString(QStringLiteral("InstallPath"), QStringLiteral("/opt/dorvane"));
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")),
                 RegKey::Mode::ReadWrite)
        .writeString(QStringLiteral("ProxyPath"), QStringLiteral("\\Proxy"));
    const QByteArray before = fileHash();
    ASSERT_FALSE(before.isEmpty());

    const dv::data::InstallResult again = installProgramDirectory(progDir.path(), Password);
    EXPECT_FALSE(again.databaseCreated);
    EXPECT_FALSE(again.installPathWritten);
    EXPECT_EQ(fileHash(), before);
    EXPECT_EQ(systemKey().readString(QStringLiteral("InstallPath")),
              QStringLiteral("/opt/dorvane"));
    EXPECT_EQ(updateKey().readString(QStringLiteral("ProxyPath")), QStringLiteral("\\Proxy"));

    Database db;
    openInstalled(db);
    dv::db::Query q(&db);
    q.setSql(QStringLiteral("select w_name from wwein"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("Meine Flasche"));
}

// An empty file of the database's name (a copy that went wrong, a file made by hand) is no
// database: the installation makes the database in its place, as in an empty folder.
TEST_F(Install, AnEmptyDatabaseFileIsReplacedByANewDatabase)
{
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    {
        QFile empty(databaseFile());
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    const dv::data::InstallResult r = installProgramDirectory(progDir.path(), Password);
    EXPECT_TRUE(r.databaseCreated);
    EXPECT_GT(QFileInfo(databaseFile()).size(), 0);
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Dorvane.db")});
    Database db;
    openInstalled(db);
    EXPECT_TRUE(db.hasTable(QStringLiteral("WWein")));
    dv::db::Query q(&db);
    q.setSql(QStringLiteral("select count(*) from WSystem where DV_Filter = 'DE'"));
    q.open();
    EXPECT_EQ(q.field(0)->asInteger(), 1);
}

// The database is made from the content of the program directory alone: without it nothing is
// made, and the error names what is missing.
TEST_F(Install, ProgramDirectoryWithoutContentMakesNoDatabase)
{
    ASSERT_TRUE(QDir(dv::data::referenceContentFolder(progDir.path())).removeRecursively());
    try {
        installProgramDirectory(progDir.path(), Password);
        ADD_FAILURE() << "a database was made without its reference content";
    } catch (const dv::db::EngineError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("countries.csv")))
            << qPrintable(e.message());
    }
    EXPECT_FALSE(QFileInfo::exists(databaseFile()));
}

// A failure while the new database is filled leaves nothing behind, so that the next run
// builds it afresh instead of keeping a broken one as the user's.
TEST_F(Install, FailedCreationLeavesNoDatabase)
{
    EXPECT_THROW(
        dv::data::createDatabase(dataFolder(), Password,
                                 [](Database &) { throw std::runtime_error("disk full"); }),
        std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(databaseFile()));
    EXPECT_TRUE(QDir(dataFolder())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());

    EXPECT_TRUE(installProgramDirectory(progDir.path(), Password).databaseCreated);
}

} // namespace
