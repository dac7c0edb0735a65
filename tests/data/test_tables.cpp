// The tables of a new cellar database: what the file holds after creation, and the rules its
// definitions give every writer (required fields, defaults, unique keys, index orders, widths).
#include "data/CreateDatabase.h"
#include "data/TableDefs.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "tests/support/InsertRow.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using dv::db::Database;
using dv::db::EngineError;
using dv::db::FieldType;
using dv::db::Table;

namespace
{

// One password serves both the creation of the file and its opening in SetUp, so each test opens
// exactly the database it has just created.
const QString Password = QStringLiteral("tables-test");

// Turns a list of names separated by single spaces into a QStringList, so "W_Katalog W_Name" gives
// {"W_Katalog", "W_Name"}; two spaces in a row would yield an empty name, so every list here uses
// single spaces.
QStringList split(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(' '));
}

// Each test gets a fresh temporary folder holding a newly created cellar database, opened through
// db. Because db is declared after dir, it is destroyed first, so the database is gone before
// QTemporaryDir removes its folder.
class NewDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops the test before createDatabase is asked to write into a folder that could not be
        // made.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(dv::data::createDatabase(dir.path(), Password));
        db.setFolder(dir.path());
        db.setPassword(Password);
        db.open();
    }

    // Appends one row with the given values and posts it.
    qint64 post(const QString &table, const QList<QPair<QString, QVariant>> &values)
    {
        return dv::test::insertRow(db, table, values);
    }

    // Runs a count(*) query and reads the first column of its single row. The table name is pasted
    // into the SQL by arg, so only the fixed table names of these tests are passed in.
    int count(const QString &table)
    {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("select count(*) from %1").arg(table));
        q.open();
        return int(q.field(0)->asInteger());
    }

    QTemporaryDir dir;
    Database db;
};

// Field names in record order, as the structure check and the import expect them.
TEST_F(NewDatabase, HoldsEveryTableWithItsFieldsInRecordOrder)
{
    // Each table is paired with its field names in record order. The one list drives three checks:
    // the set of table names, the order in the definitions, and the order that the sqlite3 shell
    // reads from the file.
    const QList<QPair<QString, QStringList>> expected = {
        {"WWein",
         split("W_WeinID W_Katalog W_Name W_Name2 W_Art W_Art_ID W_Alkohol_G W_Alkohol W_AP_Nr "
               "W_Bestand W_Bestand_Min W_Bem_Bewert W_Bem_Lager W_Bem_Notizen W_Bem_Speise "
               "W_Bem_Stamm W_Bestell_Nr W_Datum_A W_Datum_E W_Datum_G W_Datum_K W_DekantZeit "
               "W_Etikett W_Erzeuger W_Flasche W_Gebiet W_GebietID W_Geschmack W_Glas W_Haendler "
               "W_Jahrgang W_TamskellKnz W_Klass W_Land W_LandID W_Lage W_Lage_Txt W_LagerPlatz "
               "W_Menue W_Menue_Txt W_Oechsle W_Praedikat W_Preis_Kauf W_Preis_Summe W_Preis_Zeit "
               "W_Punkte_DLG W_Punkte_20 W_Punkte_100 W_Punkte_U1 W_Punkte_U2 W_Punkte_U3 "
               "W_Rebsorte W_RebID W_Rebsorten W_Saeure W_Speise W_Subskript W_System W_TrinkBis "
               "W_TrinkIdeal W_TrinkVon W_TrinkTemp W_Typ W_URL W_Verstecken W_Waehrung W_Zucker")},
        {"WKeller",
         split("W_WeinID K_BuchID K_Status K_Anzahl K_Haendler K_Preis K_Waehrung K_Bestand "
               "K_Datum K_Anlass K_Bemerkung")},
        {"WAdress",
         split("W_AdressID Z_Name1 Z_Name2 Z_KPerson Z_KDNo Z_Strasse Z_Postfach Z_PLZ Z_Ort "
               "Z_Land Z_Tel Z_Fax Z_Zeiten Z_Bemerkung Z_Bank Z_BLZ Z_KontoNo Z_WWW Z_EMail "
               "Z_HE_Kennz")},
        {"WAbc", split("X_ABCId X_Filter X_Begriff X_Beschreibung X_System X_LastUpdate X_WOId")},
        {"WSorten",
         split("S_SortenID S_Key S_Name S_Text S_Synonyme S_Origin S_Vorkommen S_Species S_Rot "
               "S_Weiss S_IsSyno S_System S_AccID S_URL S_LastUpdate")},
        {"WArten", split("A_ArtenID A_Name A_Key A_Bez")},
        {"WLand",
         split("L_LandID L_Key L_Name L_ISO2 L_ISO3 L_Groesse L_Ertrag L_Memo L_GFlagge L_GLand "
               "L_Bemerkung L_URL L_Kontakt L_Quelle L_System")},
        {"WGebiet", split("G_GebietID G_Key G_Name G_LandKey G_LandID G_Bem G_System G_GGebiet")},
        {"WLagen", split("La_LageID La_Key La_Name La_GebietKey La_GebietID La_System")},
        {"WKlass", split("Q_ID Q_LandID Q_Name Q_Name2 Q_Memo")},
        {"WJahr", split("J_JahrID J_GebietID J_Gebiet_TXT J_Jahr J_Bewertung J_Trinkreife J_WTypID "
                        "J_LandISO J_Memo J_LandID")},
        {"WSystem",
         split("DV_ID DV_Filter DV_Aroma_Txt DV_Aroma_Img DV_About_Txt DV_Bottle_Txt "
               "DV_Bottle_Types DV_Dish_Chapter DV_Dish1_Txt DV_Dish2_Txt DV_Dish3_Txt "
               "DV_Dish4_Txt DV_Dish5_Txt DV_Dish6_Txt DV_Dish7_Txt DV_Dish1_Img DV_Dish2_Img "
               "DV_Dish3_Img DV_Dish4_Img DV_Dish5_Img DV_Dish6_Img DV_Dish7_Img DV_Panel_Img "
               "DV_Web_URL")},
        {"WCuvora",
         split("V_TagCode V_WeinID V_BuchID V_Consumed V_Locked V_Startup V_DCreate V_DInUse "
               "V_DConsumed V_DLocked V_Lagerplatz V_Text")},
    };
    // Both lists are sorted case-insensitively, so only the set of names counts, not the order of
    // creation; an extra or a missing table still fails the comparison.
    QStringList tables = db.tableNames();
    tables.sort(Qt::CaseInsensitive);
    QStringList expectedTables;
    for (const auto &[table, fields] : expected)
        expectedTables << table;
    expectedTables.sort(Qt::CaseInsensitive);
    EXPECT_EQ(tables, expectedTables);

    // The definitions are found by the names the program uses, with or without ".DB".
    ASSERT_NE(dv::data::tableDef(QStringLiteral("wwein.db")), nullptr);
    // The lower-case name with ".db" resolves to the definition whose name is spelled "WWein",
    // while the next line shows that a name of no table gives null.
    EXPECT_EQ(dv::data::tableDef(QStringLiteral("wwein.db"))->name, QStringLiteral("WWein"));
    EXPECT_EQ(dv::data::tableDef(QStringLiteral("WTk95")), nullptr);

    // For every table, the program's own definition and the file as SQLite reads it must both list
    // exactly the expected fields in the same order.
    for (const auto &[table, fields] : expected) {
        SCOPED_TRACE(table.toStdString());
        QStringList catalogue;
        for (const auto &f : db.tableDef(table).fields)
            catalogue << f.name;
        EXPECT_EQ(catalogue, fields);

        // The file itself, read by SQLite's own shell, has the same columns in the same order.
        QProcess shell;
        shell.start(
            QStringLiteral("sqlite3"),
            {db.filePath(), QStringLiteral("select name from pragma_table_info('%1')").arg(table)});
        ASSERT_TRUE(shell.waitForFinished(30000));
        // SkipEmptyParts drops the empty piece after the trailing newline, so "a\nb\n" compares as
        // {"a", "b"}.
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput())
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                  fields);
    }
}

TEST_F(NewDatabase, FieldsCarryTheirTypesSizesAndDefaults)
{
    // One expected field definition. The bytes flag is set only for La_Name, whose content the
    // last test reads back as raw bytes.
    struct Case {
        const char *table, *field;
        FieldType type;
        int size;
        bool required;
        QVariant defaultValue;
        bool bytes;
    };
    const Case cases[] = {
        {"WWein", "W_WeinID", FieldType::AutoInc, 0, false, {}, false},
        {"WWein", "W_Katalog", FieldType::Alpha, 32, true, QStringLiteral("Dorvane"), false},
        {"WWein", "W_Name", FieldType::Alpha, 32, true, {}, false},
        {"WWein", "W_URL", FieldType::Alpha, 128, false, QStringLiteral("http://"), false},
        {"WWein", "W_Bestand", FieldType::Short, 0, false, 0, false},
        {"WWein", "W_Bem_Notizen", FieldType::Memo, 10, false, {}, false},
        {"WWein", "W_Etikett", FieldType::Graphic, 0, false, {}, false},
        {"WWein", "W_Datum_A", FieldType::DateTime, 0, false, {}, false},
        {"WWein", "W_Datum_E", FieldType::Date, 0, false, {}, false},
        {"WWein", "W_Punkte_DLG", FieldType::Alpha, 64, false, {}, false},
        {"WWein", "W_Punkte_20", FieldType::Alpha, 264, false, {}, false},
        {"WWein", "W_Subskript", FieldType::Logical, 0, false, {}, false},
        {"WKeller", "K_BuchID", FieldType::AutoInc, 0, false, {}, false},
        {"WKeller", "K_Preis", FieldType::Number, 0, false, {}, false},
        {"WAdress", "Z_Name2", FieldType::Alpha, 32, true, {}, false},
        {"WArten", "A_Name", FieldType::Alpha, 32, true, {}, false},
        {"WLagen", "La_Name", FieldType::Alpha, 32, false, {}, true},
        {"WSystem", "DV_Bottle_Types", FieldType::Memo, 1, false, {}, false},
        {"WCuvora", "V_TagCode", FieldType::Alpha, 10, false, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.field);
        const dv::db::TableDef def = db.tableDef(QLatin1String(c.table));
        const dv::db::FieldDef *f = def.field(QLatin1String(c.field));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->type, c.type);
        EXPECT_EQ(f->size, c.size);
        EXPECT_EQ(f->required, c.required);
        // A default is compared by its text and by its validity together: an absent default {} and
        // an empty string both give "" as text, and only isValid tells them apart.
        EXPECT_EQ(f->defaultValue.toString(), c.defaultValue.toString());
        EXPECT_EQ(f->defaultValue.isValid(), c.defaultValue.isValid());
        EXPECT_EQ(f->bytes, c.bytes);
    }
}

TEST_F(NewDatabase, IndexesCarryTheirFieldsAndFlags)
{
    using namespace dv::db;
    struct Case {
        const char *table, *index, *fields;
        unsigned flags;
    };
    // Primary keys are listed under an empty index name and carry the primary, unique and
    // maintained flags at once.
    const unsigned primary = IndexPrimary | IndexUnique | IndexMaintained;
    const Case cases[] = {
        {"WWein", "", "W_WeinID", primary},
        {"WWein", "W_Katalog_Idx", "W_Katalog W_Name", IndexMaintained | IndexCaseInsensitive},
        {"WWein", "W_Rebsorte", "W_Rebsorte", IndexMaintained},
        {"WWein", "W_Land", "W_Land", IndexMaintained},
        {"WWein", "W_Art_ID", "W_Art_ID", IndexMaintained},
        {"WKeller", "", "W_WeinID K_BuchID", primary},
        {"WKeller", "K_Datum_Idx", "W_WeinID K_Datum",
         IndexMaintained | IndexCaseInsensitive | IndexDescending},
        {"WKeller", "K_Datum_Anzahl_Idx", "K_Datum K_Anzahl W_WeinID", IndexMaintained},
        {"WKeller", "K_Anzahl_Idx", "K_Anzahl W_WeinID K_Datum", IndexMaintained},
        {"WAdress", "Z_Name2_Idx", "Z_Name2 W_AdressID",
         IndexUnique | IndexMaintained | IndexCaseInsensitive},
        {"WAbc", "X_Begriff_Idx", "X_Begriff", IndexMaintained | IndexCaseInsensitive},
        {"WSorten", "S_Name_Idx", "S_Name S_SortenID", IndexMaintained | IndexCaseInsensitive},
        {"WArten", "A_Name_Idx", "A_Name", IndexMaintained | IndexCaseInsensitive},
        {"WGebiet", "G_LandID_Idx", "G_LandID G_Name", IndexMaintained | IndexCaseInsensitive},
        {"WLagen", "La_GebietID_Idx", "La_GebietID", IndexMaintained},
        {"WKlass", "Q_LandID_Idx", "Q_LandID", IndexMaintained},
        {"WJahr", "J_LandID_Idx", "J_LandID", IndexMaintained},
        {"WCuvora", "V_TagCode_Idx", "V_TagCode", IndexUnique | IndexMaintained},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.index);
        const TableDef def = db.tableDef(QLatin1String(c.table));
        const IndexDef *idx = nullptr;
        // Finds the index by exact name; the cases look up each primary key by the empty name. If
        // two indexes shared a name, the last one found would be checked.
        for (const IndexDef &i : def.indexes)
            if (i.name == QLatin1String(c.index))
                idx = &i;
        ASSERT_NE(idx, nullptr);
        EXPECT_EQ(idx->fields, split(c.fields));
        // The flags are compared as a whole, so an extra flag such as descending fails the case
        // just like a missing one.
        EXPECT_EQ(idx->flags, c.flags);
    }

    // Block sizes and language drivers of the tables the structure check keeps in shape.
    EXPECT_EQ(db.tableDef("WWein").blockSize, 16384);
    // Each table has its own block size: WAdress 4096 and WKeller 2048 here, next to the 16384 of
    // WWein above.
    EXPECT_EQ(db.tableDef("WAdress").blockSize, 4096);
    EXPECT_EQ(db.tableDef("WKeller").blockSize, 2048);
    EXPECT_EQ(db.tableDef("WAbc").languageDriver, QStringLiteral("intl"));
    EXPECT_EQ(db.tableDef("WWein").languageDriver, QStringLiteral("ANSIINTL"));
}

// Each case fills a different field so that the row is not blank, leaving only the required name
// empty.
TEST_F(NewDatabase, RefusesRowsWithoutTheirRequiredName)
{
    struct Case {
        const char *table, *setField, *missing;
    };
    const Case cases[] = {
        {"WWein", "W_Name2", "W_Name"},
        {"WAdress", "Z_Name1", "Z_Name2"},
        {"WArten", "A_Key", "A_Name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        Table t(&db);
        t.setTableName(QLatin1String(c.table));
        t.open();
        t.append();
        t.field(QLatin1String(c.setField))->setValue(QStringLiteral("Probe"));
        try {
            // The post must throw EngineError with RequiredFieldMissing. If it stores the row
            // instead, ADD_FAILURE records the failure and the loop carries on with the next
            // table.
            t.post();
            ADD_FAILURE() << "a row without " << c.missing << " was stored";
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), dv::db::RequiredFieldMissing);
        }
        // Discards the appended row that is still being edited after the refused post; the count
        // then shows that nothing reached the table.
        t.cancel();
        t.close();
        EXPECT_EQ(count(QLatin1String(c.table)), 0);
    }
}

TEST_F(NewDatabase, NewWineTakesTheDefaults)
{
    // Only the required name is given, so every other field takes whatever its definition
    // supplies.
    post("WWein", {{"W_Name", QStringLiteral("Scharzhofberger")}});
    Table t(&db);
    t.setTableName("WWein");
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.field("W_Katalog")->asString(), QStringLiteral("Dorvane"));
    EXPECT_EQ(t.field("W_URL")->asString(), QStringLiteral("http://"));
    // W_Bestand has the default 0 and is stored as 0, not null, whereas W_Name2 has no default and
    // stays null.
    EXPECT_FALSE(t.field("W_Bestand")->isNull());
    EXPECT_EQ(t.field("W_Bestand")->asInteger(), 0);
    EXPECT_TRUE(t.field("W_Name2")->isNull());
}

// The two short names differ only in case. Z_Name2_Idx is unique and case-insensitive but also
// holds W_AdressID, so the pairs still differ. Equal names then fall back to the address ID, which
// puts the first post (Flörsheim) first.
TEST_F(NewDatabase, AddressesMayShareAShortName)
{
    post("WAdress",
         {{"Z_Name2", QStringLiteral("Weingut Keller")}, {"Z_Ort", QStringLiteral("Flörsheim")}});
    post("WAdress",
         {{"Z_Name2", QStringLiteral("weingut keller")}, {"Z_Ort", QStringLiteral("Ihringen")}});
    Table t(&db);
    t.setTableName("WAdress");
    t.setIndexName("Z_Name2_Idx");
    t.open();
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.field("Z_Ort")->asString(), QStringLiteral("Flörsheim"));
    t.next();
    EXPECT_EQ(t.field("Z_Ort")->asString(), QStringLiteral("Ihringen"));
}

TEST_F(NewDatabase, CellarBookListsTheNewestBookingFirst)
{
    const qint64 wine = post("WWein", {{"W_Name", QStringLiteral("Riesling")}});
    const qint64 other = post("WWein", {{"W_Name", QStringLiteral("Merlot")}});
    // The dates are posted out of order, 2020, 2023 and then 2021, so only the index can produce
    // the order that is checked.
    const QDate dates[] = {QDate(2020, 1, 5), QDate(2023, 3, 1), QDate(2021, 7, 10)};
    for (const QDate &d : dates)
        post("WKeller", {{"W_WeinID", wine},
                         {"K_Status", QStringLiteral("E")},
                         {"K_Anzahl", 6},
                         {"K_Datum", d}});
    post("WKeller", {{"W_WeinID", other},
                     {"K_Status", QStringLiteral("E")},
                     {"K_Anzahl", 1},
                     {"K_Datum", QDate(2024, 1, 1)}});

    Table t(&db);
    t.setTableName("WKeller");
    // K_Datum_Idx runs over W_WeinID and then K_Datum, descending. A range on the first field
    // alone keeps the other wine's 2024 booking out, and the dates come back newest first: 2023,
    // 2021, 2020.
    t.setIndexName("K_Datum_Idx");
    t.open();
    t.setRange({wine}, {wine});
    QList<QDate> seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.field("K_Datum")->asDate();
    EXPECT_EQ(seen, (QList<QDate>{QDate(2023, 3, 1), QDate(2021, 7, 10), QDate(2020, 1, 5)}));
}

// V_TagCode_Idx is unique, so a second tag with the same code is refused with KeyViolation, while
// a different code is stored; the count of 2 shows the refused row left nothing behind.
TEST_F(NewDatabase, TagCodesStayUnique)
{
    post("WCuvora", {{"V_TagCode", QStringLiteral("A0001000")}, {"V_Startup", true}});
    try {
        post("WCuvora", {{"V_TagCode", QStringLiteral("A0001000")}});
        ADD_FAILURE() << "a second tag with the same code was stored";
    } catch (const EngineError &e) {
        EXPECT_EQ(e.code(), dv::db::KeyViolation);
    }
    post("WCuvora", {{"V_TagCode", QStringLiteral("A0001001")}});
    EXPECT_EQ(count("WCuvora"), 2);
}

// The longest strings the two tasting cards write are kept whole, and enciphered site names
// come back byte for byte.
TEST_F(NewDatabase, KeepsRatingStringsAndCiphertextWhole)
{
    const QString remark50(50, QLatin1Char('r'));
    // Three remarks of 50 characters and one string of 64 make 214, and the literal parts add 50,
    // which gives exactly the field's width of 264.
    const QString rating20 =
        QStringLiteral("19,5;-1;-1;-1;-1;%1;-1;-1;-1;%1;-1;-1;-1;-1;-1;%1;-1;%2;4;")
            .arg(remark50, QString(64, QLatin1Char('c')));
    ASSERT_EQ(rating20.size(), 264);
    // Six answers, three slider positions of 10, the yes count and the longest short date.
    const QString ratingDlg =
        QStringLiteral("4,83;1;1;1;1;1;1;10;10;10;6;%1;").arg(QString(18, QLatin1Char('9')));
    // The length is passed explicitly because the leading zero byte would otherwise end the string
    // at once.
    const QByteArray cipher("\x00\xff\x7f;\x80 x\x01", 8);

    post("WWein", {{"W_Name", QStringLiteral("Probe")},
                   {"W_Punkte_20", rating20},
                   {"W_Punkte_DLG", ratingDlg}});
    post("WLagen", {{"La_Key", QStringLiteral("L1")}, {"La_Name", cipher}});

    Table wine(&db);
    wine.setTableName("WWein");
    wine.open();
    EXPECT_EQ(wine.field("W_Punkte_20")->asString(), rating20);
    EXPECT_EQ(wine.field("W_Punkte_DLG")->asString(), ratingDlg);
    Table site(&db);
    site.setTableName("WLagen");
    site.open();
    // Compared as bytes, not as text, so the zero and high bytes must survive the round trip
    // unchanged.
    EXPECT_EQ(site.field("La_Name")->asBytes(), cipher);
}

} // namespace
