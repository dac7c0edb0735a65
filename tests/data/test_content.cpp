// The installation's reference content: a new database filled from the delivered files holds
// the countries, regions, sites, grapes, lexicon and system rows a user finds after installing;
// a broken content file stops the installation and leaves no database behind.
#include "core/DVLNGClass.h"
#include "core/HSCrypt.h"
#include "core/Secrets.h"
#include "data/CreateDatabase.h"
#include "data/ReferenceContent.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "tests/support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dv::data::loadReferenceContent;
using dv::data::referenceContentFolder;
using dv::db::Database;
using dv::db::Query;

namespace
{

// One password for every database this file creates: the suite's shared database, each
// BrokenContentTest installation and the database of the last test are all opened with it.
const QString Password = QStringLiteral("content-test");
// The explicit key the suite hands to loadReferenceContent and uses again in plainSiteName; site
// names read back with a different key would not match the clear names the tests compare.
const QByteArray SiteKey = BuildDataKey(QStringLiteral("k3yTest"));

// Turns a stored La_Name back into text: the stored bytes go through THSCrypt::Processed with the
// given key, and the result is read as Windows-1252.
QString plainSiteName(const QByteArray &stored, const QByteArray &key)
{
    THSCrypt crypt;
    return DecodeCp1252(crypt.Processed(stored, key));
}

// One database built from the delivered files for every test of this suite: building it is
// the slow part, and the tests only read it.
class ContentTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The content is loaded inside the
    // createDatabase callback, and a second handle is then opened on the same folder with the same
    // password, so every test reads the finished database.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        // Filled inside the callback, and copied into counts only after createDatabase has
        // reported success.
        dv::data::ReferenceContentCounts c;
        ASSERT_TRUE(dv::data::createDatabase(dir->path(), Password, [&](Database &db) {
            c = loadReferenceContent(db, referenceContentFolder(QStringLiteral(DV_PROGDIR)),
                                     SiteKey);
        }));
        counts = c;
        db = new Database;
        db->setFolder(dir->path());
        db->setPassword(Password);
        db->open();
    }
    // The database handle is deleted before the temporary folder, so the database is released
    // before QTemporaryDir removes its folder.
    static void TearDownTestSuite()
    {
        delete db;
        delete dir;
        db = nullptr;
        dir = nullptr;
    }

    // The rows of a statement with one text parameter, each row its columns as text.
    static QList<QStringList> rows(const QString &sql, const QVariant &param = {})
    {
        Query q(db);
        q.setSql(sql);
        // A parameter is bound only when one is given, so count() and the queries without a
        // placeholder bind nothing; the vintage query binds the number 2016 rather than text.
        if (param.isValid())
            q.setParam(1, param);
        q.open();
        QList<QStringList> out;
        // Every column arrives as text, so flags and numbers compare as strings such as "1"; this
        // is why the queries cast boolean columns to integer.
        for (; !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row << q.field(i)->asString();
            out << row;
        }
        return out;
    }
    static qint64 count(const QString &table)
    {
        // QList::value gives an empty default when there is no row, so an empty result yields 0
        // instead of an out-of-range access.
        return rows(QStringLiteral("select count(*) from %1").arg(table))
            .value(0)
            .value(0)
            .toLongLong();
    }

    // Shared by every test of ContentTest and set up once in SetUpTestSuite; TearDownTestSuite
    // resets both pointers to null.
    static QTemporaryDir *dir;
    static Database *db;
    // What loadReferenceContent reported while building, compared with the actual table sizes.
    static dv::data::ReferenceContentCounts counts;
};

QTemporaryDir *ContentTest::dir = nullptr;
Database *ContentTest::db = nullptr;
dv::data::ReferenceContentCounts ContentTest::counts;

// Each table must reach its delivered minimum and hold exactly the number the loader reported.
// WSorten is checked against grapes plus synonyms because synonym rows live in the same table.
TEST_F(ContentTest, TablesHoldAtLeastTheDeliveredAmounts)
{
    struct Case {
        const char *table;
        qint64 minimum;
        int reported;
    };
    const Case cases[] = {
        {"WLand", 240, counts.countries},  {"WGebiet", 100, counts.regions},
        {"WLagen", 100, counts.sites},     {"WKlass", 40, counts.qualityLevels},
        {"WJahr", 20, counts.vintages},    {"WSorten", 300 + 150, counts.grapes + counts.synonyms},
        {"WArten", 15, counts.wineKinds},  {"WAbc", 150, counts.lexicon},
        {"WSystem", 2, counts.systemRows},
    };
    for (const Case &c : cases) {
        // Puts the table name into any failure message raised in this loop iteration.
        SCOPED_TRACE(c.table);
        const qint64 n = count(QLatin1String(c.table));
        EXPECT_GE(n, c.minimum);
        EXPECT_EQ(n, c.reported);
    }
    // Grapes alone must reach 300, so the 450 rows of WSorten cannot be made up mostly of
    // synonyms.
    EXPECT_GE(counts.grapes, 300);
    // Rows with S_IsSyno = 0 are the grape varieties proper, and their number must equal the
    // reported grape count.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from WSorten where S_IsSyno = 0"))
                  .value(0)
                  .value(0)
                  .toInt(),
              counts.grapes);
    // Every lexicon row counted by the loader carries the filter 'DE'.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from WAbc where X_Filter = 'DE'"))
                  .value(0)
                  .value(0)
                  .toInt(),
              counts.lexicon);
}

TEST_F(ContentTest, EveryIsoCountryWithGermanNameAndUniqueShortKey)
{
    // Column indexes used below: 0 key, 1 name, 2 ISO2, 3 ISO3, 4 L_Groesse, 5 L_System cast to
    // integer.
    const auto de = rows(
        QStringLiteral("select L_Key, L_Name, L_ISO2, L_ISO3, L_Groesse, cast(L_System as integer) "
                       "from WLand where L_ISO3 = ?"),
        QStringLiteral("DEU"));
    ASSERT_EQ(de.size(), 1);
    EXPECT_EQ(de[0][1], QStringLiteral("Deutschland"));
    EXPECT_EQ(de[0][2], QStringLiteral("DE"));
    EXPECT_FALSE(de[0][4].isEmpty()); // vineyard area of a main wine country
    EXPECT_EQ(de[0][5], QStringLiteral("1"));

    EXPECT_EQ(
        rows(QStringLiteral("select L_Name from WLand where L_ISO2 = ?"), QStringLiteral("AT")),
        QList<QStringList>{{QStringLiteral("Österreich")}});
    // A key may occur only once in WLand: any group with more than one row is a failure.
    EXPECT_TRUE(rows(QStringLiteral("select L_Key from WLand group by L_Key having count(*) > 1"))
                    .isEmpty());
    // No country may lack a key or either ISO code, and no key may be longer than four characters.
    EXPECT_TRUE(
        rows(QStringLiteral("select L_ISO3 from WLand where L_Key is null or length(L_Key) > 4 "
                            "or L_ISO2 is null or L_ISO3 is null"))
            .isEmpty());
}

TEST_F(ContentTest, RegionsAndQualityLevelsBelongToTheirCountry)
{
    // The region is joined to its country through G_LandID, so the expected country name also
    // shows that the link points to the right row.
    const auto mosel = rows(QStringLiteral("select L_Name, G_LandKey, G_Bem from WGebiet "
                                           "join WLand on L_LandID = G_LandID where G_Name = ?"),
                            QStringLiteral("Mosel"));
    ASSERT_EQ(mosel.size(), 1);
    EXPECT_EQ(mosel[0][0], QStringLiteral("Deutschland"));
    EXPECT_FALSE(mosel[0][2].isEmpty());

    // Every country the content names has regions.
    for (const char *iso : {"DEU", "FRA", "ITA", "ESP", "PRT", "AUT", "CHE", "HUN", "USA", "AUS",
                            "NZL", "ZAF", "CHL", "ARG"}) {
        SCOPED_TRACE(iso);
        // At least three regions for each listed country, counted through the ISO3 code of the
        // joined country.
        EXPECT_GE(
            rows(QStringLiteral("select count(*) from WGebiet join WLand on L_LandID = G_LandID "
                                "where L_ISO3 = ?"),
                 QLatin1String(iso))
                .value(0)
                .value(0)
                .toInt(),
            3);
    }
    // No region may point to a G_LandID that has no country row.
    EXPECT_TRUE(rows(QStringLiteral("select G_Name from WGebiet where G_LandID not in "
                                    "(select L_LandID from WLand)"))
                    .isEmpty());

    // The rows come back in Q_ID order, but only membership is checked below, not the order of the
    // levels.
    const auto levels =
        rows(QStringLiteral("select Q_Name from WKlass join WLand on L_LandID = Q_LandID "
                            "where L_ISO3 = ? order by Q_ID"),
             QStringLiteral("DEU"));
    QStringList names;
    for (const auto &r : levels)
        names << r[0];
    for (const char *level :
         {"Kabinett", "Spätlese", "Auslese", "Beerenauslese", "Trockenbeerenauslese", "Eiswein"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(level))) << level;
}

// Each site name is read as raw bytes, deciphered with SiteKey and mapped to its region. Three
// known German sites must come back in clear text under the right region.
TEST_F(ContentTest, SiteNamesAreStoredEncipheredAndReadBackInClear)
{
    Query q(db);
    q.setSql(QStringLiteral(
        "select La_Name, G_Name from WLagen join WGebiet on G_GebietID = La_GebietID"));
    q.open();
    QHash<QString, QString> regionOf;
    for (; !q.eof(); q.next()) {
        const QByteArray stored = q.field(0)->asBytes();
        const QString plain = plainSiteName(stored, SiteKey);
        // Ciphertext, not the name itself.
        EXPECT_NE(stored, EncodeCp1252(plain));
        // A later row with the same clear name overwrites the earlier entry.
        regionOf.insert(plain, q.field(1)->asString());
    }
    // value() gives an empty string for a missing site, so an absent name fails the comparison
    // instead of throwing.
    EXPECT_EQ(regionOf.value(QStringLiteral("Wehlener Sonnenuhr")), QStringLiteral("Mosel"));
    EXPECT_EQ(regionOf.value(QStringLiteral("Würzburger Stein")), QStringLiteral("Franken"));
    EXPECT_EQ(regionOf.value(QStringLiteral("Forster Kirchenstück")), QStringLiteral("Pfalz"));
}

TEST_F(ContentTest, GrapeVarietiesCarryColourCountriesAndSynonymRows)
{
    // Column indexes used below: 0 red, 1 white, 2 origin, 3 S_Vorkommen, 4 synonym list, 5
    // synonym flag, 6 key.
    const auto riesling =
        rows(QStringLiteral("select cast(S_Rot as integer), cast(S_Weiss as integer), S_Origin, "
                            "S_Vorkommen, S_Synonyme, cast(S_IsSyno as integer), S_Key "
                            "from WSorten where S_Name = ?"),
             QStringLiteral("Riesling"));
    ASSERT_EQ(riesling.size(), 1);
    EXPECT_EQ(riesling[0][0], QStringLiteral("0"));
    EXPECT_EQ(riesling[0][1], QStringLiteral("1"));
    EXPECT_EQ(riesling[0][2], QStringLiteral("DEU"));
    // S_Vorkommen is a comma-separated list of ISO3 codes, so the test splits it before looking
    // for AUT.
    EXPECT_TRUE(riesling[0][3].split(QLatin1Char(',')).contains(QStringLiteral("AUT")));
    EXPECT_TRUE(riesling[0][4].contains(QStringLiteral("Rheinriesling")));
    EXPECT_EQ(riesling[0][5], QStringLiteral("0"));
    EXPECT_FALSE(riesling[0][6].isEmpty());

    // A synonym is a row of its own that names its parent first, marked with "!".
    const auto syn =
        rows(QStringLiteral("select cast(S_IsSyno as integer), S_Synonyme, cast(S_Rot as integer), "
                            "cast(S_Weiss as integer) from WSorten where S_Name = ?"),
             QStringLiteral("Lemberger"));
    ASSERT_EQ(syn.size(), 1);
    EXPECT_EQ(syn[0][0], QStringLiteral("1"));
    // The parent name comes first, followed by "!", and the other names follow after it.
    EXPECT_TRUE(syn[0][1].startsWith(QStringLiteral("Blaufränkisch!")));
    EXPECT_TRUE(syn[0][1].contains(QStringLiteral("Kékfrankos")));
    // A synonym's list does not repeat its own name.
    EXPECT_FALSE(syn[0][1].contains(QStringLiteral("Lemberger")));
    // The synonym row is flagged red and not white.
    EXPECT_EQ(syn[0][2], QStringLiteral("1"));
    EXPECT_EQ(syn[0][3], QStringLiteral("0"));

    // Every country code of S_Vorkommen and S_Origin is a country's ISO3 code.
    QSet<QString> iso3;
    for (const auto &r : rows(QStringLiteral("select L_ISO3 from WLand")))
        iso3.insert(r[0]);
    for (const auto &r :
         rows(QStringLiteral("select S_Name, S_Vorkommen, S_Origin from WSorten"))) {
        // SkipEmptyParts makes an empty S_Vorkommen produce no codes, so a grape with no listed
        // countries passes.
        for (const QString &code : r[1].split(QLatin1Char(','), Qt::SkipEmptyParts))
            EXPECT_TRUE(iso3.contains(code)) << qPrintable(r[0]) << " " << qPrintable(code);
        // An empty origin is allowed; any other origin must be a known ISO3 code.
        EXPECT_TRUE(r[2].isEmpty() || iso3.contains(r[2])) << qPrintable(r[0]);
    }
    // S_Name is unique across grape and synonym rows together.
    EXPECT_TRUE(
        rows(QStringLiteral("select S_Name from WSorten group by S_Name having count(*) > 1"))
            .isEmpty());
}

// Exactly one WSystem row must exist for each of DE and EN, and each must carry bottle types,
// seven dish chapters, an about text and readable pictures.
TEST_F(ContentTest, SystemRowsPerLanguageWithBottleTypesAndPictures)
{
    for (const char *code : {"DE", "EN"}) {
        SCOPED_TRACE(code);
        Query q(db);
        q.setSql(QStringLiteral("select * from WSystem where DV_Filter = ?"));
        q.setParam(1, QLatin1String(code));
        q.open();
        ASSERT_EQ(q.recordCount(), 1);
        const QStringList bottles =
            q.field(QStringLiteral("DV_Bottle_Types"))->asString().split(QLatin1Char('\n'));
        // At least four lines are needed because the check below uses index 3.
        ASSERT_GE(bottles.size(), 4);
        // A new wine takes the fourth entry: the standard bottle.
        EXPECT_TRUE(bottles[3].startsWith(QStringLiteral("0")) &&
                    bottles[3].contains(QStringLiteral("75 l")))
            << qPrintable(bottles[3]);
        EXPECT_EQ(
            q.field(QStringLiteral("DV_Dish_Chapter"))->asString().split(QLatin1Char('\n')).size(),
            7);
        EXPECT_FALSE(q.field(QStringLiteral("DV_About_Txt"))->asString().isEmpty());
        // The web address field must not start with "http".
        EXPECT_FALSE(
            q.field(QStringLiteral("DV_Web_URL"))->asString().startsWith(QStringLiteral("http")));
        for (const QString &picture :
             {QStringLiteral("DV_Aroma_Img"), QStringLiteral("DV_Dish1_Img"),
              QStringLiteral("DV_Dish7_Img"), QStringLiteral("DV_Panel_Img")}) {
            // QImage::fromData yields a null image when the bytes are not a readable image, so
            // each picture field must hold real image data.
            const QImage image = QImage::fromData(q.field(picture)->asBytes());
            EXPECT_FALSE(image.isNull()) << qPrintable(picture);
        }
    }
}

TEST_F(ContentTest, LexiconAndVintageChart)
{
    // The Eiswein entry is the only one with that term; it is filed under DE and its description
    // mentions "gefroren".
    const auto eiswein =
        rows(QStringLiteral("select X_Filter, X_Beschreibung from WAbc where X_Begriff = ?"),
             QStringLiteral("Eiswein"));
    ASSERT_EQ(eiswein.size(), 1);
    EXPECT_EQ(eiswein[0][0], QStringLiteral("DE"));
    EXPECT_TRUE(eiswein[0][1].contains(QStringLiteral("gefroren")));

    // The 2016 Bordeaux row is found through two joins: the country by J_LandID and the region by
    // J_GebietID with the key 'BDX'.
    const auto bordeaux =
        rows(QStringLiteral(
                 "select J_Gebiet_TXT, J_LandISO, L_Name, J_Bewertung, J_Trinkreife "
                 "from WJahr join WLand on L_LandID = J_LandID "
                 "join WGebiet on G_GebietID = J_GebietID where J_Jahr = ? and G_Key = 'BDX'"),
             2016);
    ASSERT_EQ(bordeaux.size(), 1);
    EXPECT_EQ(bordeaux[0][0], QStringLiteral("Bordeaux"));
    EXPECT_EQ(bordeaux[0][1], QStringLiteral("FRA"));
    EXPECT_EQ(bordeaux[0][2], QStringLiteral("Frankreich"));
    // SQL "between" includes both ends, so ratings must lie between 70 and 100 and drinking
    // maturity between 1 and 5.
    EXPECT_TRUE(
        rows(QStringLiteral("select J_JahrID from WJahr where J_Bewertung not between 70 and 100 "
                            "or J_Trinkreife not between 1 and 5"))
            .isEmpty());
}

// The delivered files copied to a scratch folder, one of them replaced, for the error cases.
class BrokenContentTest : public ::testing::Test
{
protected:
    void SetUp() override { freshCopy(); }
    // Deletes the content folder first, so the function can be called again for each case and
    // always starts from unaltered files; QFile::copy does not overwrite an existing target. Only
    // the top-level *.csv files and the files of pictures/ are copied.
    void freshCopy()
    {
        ASSERT_TRUE(work.isValid());
        content = QDir(work.path()).filePath(QStringLiteral("content"));
        QDir(content).removeRecursively();
        const QDir source(referenceContentFolder(QStringLiteral(DV_PROGDIR)));
        ASSERT_TRUE(QDir().mkpath(QDir(content).filePath(QStringLiteral("pictures"))));
        for (const QString &f : source.entryList({QStringLiteral("*.csv")}, QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(f), QDir(content).filePath(f)));
        const QDir pictures(source.filePath(QStringLiteral("pictures")));
        for (const QString &f : pictures.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(pictures.filePath(f),
                                    QDir(content).filePath(QStringLiteral("pictures/") + f)));
    }
    // The old file is removed and the new bytes are written; QFile closes and flushes when f goes
    // out of scope, before install reads the file.
    void replace(const QString &file, const QByteArray &bytes)
    {
        QFile f(QDir(content).filePath(file));
        QFile::remove(f.fileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The installation's message, or empty when it succeeded.
    QString install()
    {
        // Every installation targets the same db folder under work.
        const QString folder = QDir(work.path()).filePath(QStringLiteral("db"));
        try {
            dv::data::createDatabase(folder, Password, [&](Database &db) {
                loadReferenceContent(db, content, SiteKey);
            });
        } catch (const dv::db::EngineError &e) {
            // A failed installation must not leave a database in the target folder.
            EXPECT_FALSE(Database::exists(folder)) << "a failed installation left a database";
            return e.message();
        }
        return QString();
    }

    // One temporary folder per test; its destructor removes the content copy and any database in
    // it.
    QTemporaryDir work;
    QString content;
};

// Each case replaces one delivered file with a header and a faulty row, and expects the
// installation's message to contain the given text.
TEST_F(BrokenContentTest, FaultsInAFileStopTheInstallationWithFileAndLine)
{
    struct Case {
        const char *file;
        QByteArray bytes;
        const char *message;
    };
    const Case cases[] = {
        {"regions.csv", "G_Key,G_Name,G_LandKey,G_Bem\r\nXX,Nirgendwo,QQQ,\r\n",
         "regions.csv, line 2"},
        {"regions.csv", "G_Key,G_Name,G_LandKey,G_Bem\r\nMOS,Mosel,D,\r\nMOS,Saar,D,\r\n",
         "occurs twice"},
        {"sites.csv",
         "La_Key,La_Name,La_GebietKey\r\nL1,Ein viel zu langer Lagenname für das Feld,MOS\r\n",
         "longer than 32"},
        {"lexicon.csv", "X_Filter,X_Begriff,X_Beschreibung\r\nDE,Kork,\"offen\r\n", "not closed"},
        {"lexicon.csv", "X_Filter,X_Begriff,X_Beschreibung\r\nDE,Kork\r\n",
         "2 fields instead of 3"},
        {"wine_kinds.csv", "A_Key,A_Name,A_Bezz\r\nX,Y,Z\r\n", "A_Bezz is not a field"},
        {"system.csv", "DV_Filter,DV_Aroma_Img\r\nDE,fehlt.png\r\n", "fehlt.png cannot be read"},
        {"grapes.csv", "S_Key,S_Name,S_Synonyme\r\nR1,Riesling,Elbling\r\nR2,Elbling,\r\n",
         "occurs twice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh copy before each case, so the file replaced in the previous case does not carry
        // over.
        freshCopy();
        replace(QLatin1String(c.file), c.bytes);
        const QString message = install();
        EXPECT_TRUE(message.contains(QLatin1String(c.message))) << qPrintable(message);
    }
}

// A quoted lexicon field may hold a comma, doubled quotes and a CRLF line break; the loader must
// keep them as one value.
TEST_F(BrokenContentTest, QuotedMemosKeepCommasQuotesAndLineBreaks)
{
    replace(QStringLiteral("lexicon.csv"),
            "X_Filter,X_Begriff,X_Beschreibung\r\n"
            "DE,Kork,\"Erste Zeile, mit Komma\r\nZweite \"\"Zeile\"\"\"\r\n"
            "DE,Depot,kurz\r\n");
    // An empty message means the installation succeeded.
    ASSERT_EQ(install(), QString());
    Database db;
    db.setFolder(QDir(work.path()).filePath(QStringLiteral("db")));
    db.setPassword(Password);
    db.open();
    Query q(&db);
    q.setSql(QStringLiteral("select X_Begriff, X_Beschreibung from WAbc order by X_Begriff"));
    q.open();
    // Two rows show that the line break inside the quotes did not start a new record.
    ASSERT_EQ(q.recordCount(), 2);
    // Ordered by X_Begriff, "Depot" comes before "Kork".
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("Depot"));
    q.next();
    // The doubled quotes arrive as single quotes and the embedded CRLF arrives as "\n".
    EXPECT_EQ(q.field(1)->asString(), QStringLiteral("Erste Zeile, mit Komma\nZweite \"Zeile\""));
}

// Without an explicit key, site names are enciphered with BuildDataKey(DataKeyConstant()). A
// second load into a database that already holds rows throws EngineError and adds nothing.
TEST(ContentLoad, RefusesADatabaseThatHoldsRowsAndUsesTheSettingsSiteKey)
{
    // Kept alive for the whole test.
    dv::test::TempRegistry registry;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(dv::data::createDatabase(dir.path(), Password, [](Database &db) {
        loadReferenceContent(db, referenceContentFolder(QStringLiteral(DV_PROGDIR)));
    }));
    Database db;
    db.setFolder(dir.path());
    db.setPassword(Password);
    db.open();

    Query q(&db);
    q.setSql(QStringLiteral("select La_Name from WLagen order by La_LageID"));
    q.open();
    ASSERT_FALSE(q.eof());
    // The first site by La_LageID must decipher with the key built from DataKeyConstant.
    EXPECT_EQ(plainSiteName(q.field(0)->asBytes(), BuildDataKey(DataKeyConstant())),
              QStringLiteral("Walporzheimer Kräuterberg"));
    // The cursor is closed before the second load runs.
    q.close();

    // The lambda's query is destroyed as soon as the count has been read.
    const qint64 before = [&] {
        Query c(&db);
        c.setSql(QStringLiteral("select count(*) from WLand"));
        c.open();
        return c.field(0)->asInteger();
    }();
    EXPECT_THROW(loadReferenceContent(db, referenceContentFolder(QStringLiteral(DV_PROGDIR))),
                 dv::db::EngineError);
    Query c(&db);
    c.setSql(QStringLiteral("select count(*) from WLand"));
    c.open();
    // An unchanged country count shows the refused load inserted no rows.
    EXPECT_EQ(c.field(0)->asInteger(), before);
}

} // namespace
