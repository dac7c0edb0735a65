/*
 * Exercises Query and the layers under it on the fixture database. It covers binding by name and
 * number, date storage and the typing of aggregates, result field names and types, snapshots and
 * their refresh, error codes, and the INTL collation with lower, upper and intlfold. It also
 * checks that every kind and size of stored value comes back unchanged. Each test builds rows with
 * the fixture helpers, runs SQL through Query, Statement or scalar() and compares fields.
 * Collation cases are checked through both the QString and the UTF-8 buffer overloads of
 * intlCompare, which must agree in sign.
 */
#include "DbFixture.h"

#include "platform/db/Collation.h"
#include "platform/db/Values.h"

#include <limits>

using namespace dv::db;
using namespace dv::db::test;

TEST_F(DbTest, ParametersAreBoundNeverPasted)
{
    // Quote, percent and underscore in a name must all come back exactly as bound.
    addWine(QStringLiteral("O'Neil 100% _x_"));
    addWine(QStringLiteral("Other"));
    Query q(&db);
    q.setSql(QStringLiteral("SELECT W_Name FROM TWine WHERE W_Name = :name AND W_Katalog = ?2"));
    // ":NAME" binds :name, so the leading colon and the case of the name are ignored; ?2 is bound
    // by number in the same statement.
    q.setParam(QStringLiteral(":NAME"), QStringLiteral("O'Neil 100% _x_"));
    q.setParam(2, QStringLiteral("Dorvane"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("W_NAME"))->asString(), QStringLiteral("O'Neil 100% _x_"));
    // A hostile value stays a value.
    q.close();
    // A value shaped like SQL is compared as a literal name: no row matches, and the table still
    // holds its 2 rows.
    q.setParam(QStringLiteral("name"), QStringLiteral("x' OR '1'='1"));
    q.open();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TWine")).toInt(), 2);
}

TEST_F(DbTest, DatesAreBoundAsIsoAndAggregatesOfDatesReadAsDates)
{
    const qint64 w = addWine(QStringLiteral("A"));
    addBooking(w, QDate(2023, 12, 24), -1);
    addBooking(w, QDate(2024, 1, 2), -2);
    addBooking(w, QDate(2022, 6, 1), 6);
    EXPECT_EQ(scalar(QStringLiteral("SELECT B_Datum FROM TBook WHERE B_Anzahl = 6")).toDate(),
              QDate(2022, 6, 1));
    Query q(&db);
    // Only the 2023-12-24 (-1) and 2024-01-02 (-2) bookings are negative and in range, so the sum
    // is -3. max() over ISO text picks 2024-01-02, and the unnamed column 1 is still typed Date.
    q.setSql(QStringLiteral("SELECT sum(B_Anzahl) AS total, max(B_Datum) FROM TBook WHERE B_Anzahl "
                            "< 0 AND B_Datum BETWEEN :from AND :to"));
    q.setParam(QStringLiteral("from"), QDate(2023, 6, 1));
    q.setParam(QStringLiteral("to"), QDate(2024, 6, 1));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("total"))->asInteger(), -3);
    EXPECT_EQ(q.field(1)->type(), FieldType::Date);
    EXPECT_EQ(q.field(1)->asDateTime().date(), QDate(2024, 1, 2));
    // A Date field prints as dd.MM.yyyy.
    EXPECT_EQ(q.field(1)->asString(), QStringLiteral("02.01.2024"));
}

TEST_F(DbTest, SumOverNoRowsReadsAsEmptyAndZero)
{
    Query q(&db);
    // sum() over no rows gives one row holding NULL, which reads as 0 and as an empty string.
    q.setSql(QStringLiteral("SELECT sum(B_Anzahl) FROM TBook WHERE W_ID = ?"));
    q.setParam(1, 999);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_TRUE(q.field(0)->isNull());
    EXPECT_EQ(q.field(0)->asInteger(), 0);
    EXPECT_EQ(q.field(0)->asString(), QString());
    q.close();
    // WHERE 0 yields no rows, yet the field is still found by its alias and reads empty instead of
    // failing.
    q.setSql(QStringLiteral("SELECT W_ID AS ID FROM TWine WHERE 0"));
    q.open();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.field(QStringLiteral("ID"))->asString(), QString()); // an empty result reads empty
}

TEST_F(DbTest, ResultFieldsTakeTheCatalogueTypeAndUsableNames)
{
    addWine(QStringLiteral("A"), 1997, true);
    addWine(QStringLiteral("B"), 1998, false);
    Query q(&db);
    q.setSql(
        QStringLiteral("SELECT TWine.W_Name, w.W_Hidden, w.W_Name, W_Jahr AS Jahrgang FROM TWine w "
                       "WHERE w.W_Hidden = false ORDER BY W_Name"));
    // With TWine aliased as w, TWine.W_Name names no table in the statement, so open() fails with
    // ParseError.
    EXPECT_EQ(codeOf([&] { q.open(); }), ParseError); // the alias hides the table name
    q.setSql(
        QStringLiteral("SELECT TWine.W_Name, TWine.W_Hidden, W_Name, W_Jahr AS Jahrgang FROM TWine "
                       "WHERE W_Hidden = false"));
    q.open();
    // The second plain W_Name gets the suffix _1, and lookups by qualified name ignore case. Only
    // B has a false flag, so Jahrgang reads 1998 and the Logical field displays "False".
    ASSERT_EQ(q.fieldCount(), 4);
    EXPECT_EQ(q.field(0)->name(), QStringLiteral("W_Name"));
    EXPECT_EQ(q.field(2)->name(), QStringLiteral("W_Name_1"));
    EXPECT_EQ(q.field(QStringLiteral("twine.w_hidden"))->type(), FieldType::Logical);
    EXPECT_EQ(q.field(QStringLiteral("W_Hidden"))->value(), QVariant(false));
    EXPECT_EQ(q.field(QStringLiteral("Jahrgang"))->asInteger(), 1998);
    EXPECT_EQ(q.field(QStringLiteral("W_Hidden"))->displayText(), QStringLiteral("False"));
}

TEST_F(DbTest, ResultIsASnapshotUntilRefreshed)
{
    addWine(QStringLiteral("A"));
    Query q(&db);
    q.setSql(QStringLiteral("SELECT W_Name FROM TWine"));
    // open() copies the rows: B, added afterwards, shows only after refresh().
    q.open();
    addWine(QStringLiteral("B"));
    EXPECT_EQ(q.recordCount(), 1);
    q.refresh();
    EXPECT_EQ(q.recordCount(), 2);
}

TEST_F(DbTest, StatementErrorsAreEngineErrors)
{
    struct Case {
        const char *sql;
        int code;
    };
    const Case cases[] = {
        {"SELECT * FROM WNix", TableNotFound},
        {"SELEKT 1", ParseError},
        {"SELECT extract(month from B_Datum) FROM TBook", ParseError},
        {"SELECT 1; SELECT 2", ParseError},
        {"", ParseError},
        {"DELETE FROM TWine", ParseError}, // open() runs no statement without rows
    };
    addWine(QStringLiteral("Kept"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        Query q(&db);
        q.setSql(QString::fromUtf8(c.sql));
        EXPECT_EQ(codeOf([&] { q.open(); }), c.code);
        // A failed open leaves the query inactive.
        EXPECT_FALSE(q.isActive());
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TWine")).toInt(), 1);
    Query dup(&db);
    // Two equal T_Code values in one INSERT give KeyViolation from execSql().
    dup.setSql(QStringLiteral("INSERT INTO TTag (T_Code) VALUES ('A'), ('A')"));
    EXPECT_EQ(codeOf([&] { dup.execSql(); }), KeyViolation);
}

TEST_F(DbTest, ExecSqlReportsChangedRows)
{
    addWine(QStringLiteral("A"));
    addWine(QStringLiteral("B"));
    Query q(&db);
    q.setSql(QStringLiteral("UPDATE TWine SET W_Hidden = :h WHERE W_Name <> :n"));
    q.setParam(QStringLiteral("h"), true);
    q.setParam(QStringLiteral("n"), QStringLiteral("A"));
    q.execSql();
    // Of A and B only B differs from "A", so exactly 1 row changes.
    EXPECT_EQ(q.rowsAffected(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT W_Name FROM TWine WHERE W_Hidden = true")).toString(),
              QStringLiteral("B"));
}

TEST_F(DbTest, InternationalCollationOrdersNamesAndLowerFoldsEveryLetter)
{
    for (const char *n : {"Zeller", "Äpfel", "apfel", "Éclair", "eclair", "Strasse", "Straße",
                          "Bär", "Baer", "Bar"})
        addWine(QString::fromUtf8(n));
    Query q(&db);
    // INTL first compares base letters without case, then puts the plain letter before the
    // accented one. Bär folds to "bar", ties with Bar, and follows it, while Baer precedes both
    // because e sorts before r. W_ID orders rows the collation holds equal.
    q.setSql(QStringLiteral("SELECT W_Name FROM TWine ORDER BY W_Name COLLATE INTL, W_ID"));
    q.open();
    EXPECT_EQ(column(q, "W_Name"), (QStringList{"apfel", "Äpfel", "Baer", "Bar", "Bär", "eclair",
                                                "Éclair", "Strasse", "Straße", "Zeller"}));
    // lower() folds non-ASCII capitals too and leaves ß as it is; only intlfold turns ß into ss.
    EXPECT_EQ(scalar(QStringLiteral("SELECT lower('ÄÖÜ ÉÇ Straße')")).toString(),
              QStringLiteral("äöü éç straße"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT upper('äöü')")).toString(), QStringLiteral("ÄÖÜ"));
    // intlfold gives what the collation compares first: a search on it finds what INTL equates.
    EXPECT_EQ(scalar(QStringLiteral("SELECT intlfold('ÄPFEL Straße Éclair 12')")).toString(),
              QStringLiteral("apfel strasse eclair 12"));
    // NULL in gives NULL out.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT intlfold(NULL) IS NULL")).toBool());
}

TEST(Collation, ComparesWithoutCaseAndWithBaseLetters)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"Muller", "Müller", -1},
        {"Müller", "Mullerb", -1},
        {"Straße", "strasse", 1},
        {"Straße", "strasset", -1},
        {"Éclair", "ecluse", -1},
        {"Zebra", "Äpfel", 1},
        {"Ørsted", "Oz", -1},
        {"", "a", -1},
        {"Œuvre", "oeuvre", 1},
        {"a", "a", 0},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        const int r = intlCompare(a, b);
        // intlCompare may return any magnitude, so only the sign is compared.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        const int u = intlCompare(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()));
        EXPECT_EQ((u > 0) - (u < 0), c.sign) << c.a << " vs " << c.b;
    }
}

// A row keeps each value in one word or in its byte buffer: every kind and size of value comes
// back unchanged, and filters compare them.
TEST_F(DbTest, ValuesOfEveryKindAndSizeComeBackUnchanged)
{
    const qint64 edge = qint64(1) << 60; // the first whole number beyond a cell word
    const QVariantList values = {QVariant(qint64(0)),
                                 QVariant(qint64(-1)),
                                 QVariant(edge - 1),
                                 QVariant(edge),
                                 QVariant(-edge),
                                 QVariant(-edge - 1),
                                 QVariant(std::numeric_limits<qint64>::max()),
                                 QVariant(std::numeric_limits<qint64>::min()),
                                 QVariant(0.1),
                                 QVariant(-2.5e300),
                                 QVariant(QStringLiteral("Grüner Veltliner")),
                                 QVariant(QString()),
                                 QVariant(QByteArray("\0\xff", 2))};
    Query q(&db);
    QStringList columns;
    // One bound column per value, named c1 to c13, so the filter below can name them.
    for (int i = 1; i <= values.size(); ++i)
        columns << QStringLiteral("?%1 AS c%1").arg(i);
    // An empty text is bound as null; a second row with the same values checks more than one
    // row of a block.
    q.setSql(
        QStringLiteral("SELECT %1 UNION ALL SELECT %1").arg(columns.join(QLatin1String(", "))));
    for (int i = 0; i < values.size(); ++i)
        q.setParam(i + 1, values[i]);
    q.open();
    ASSERT_EQ(q.recordCount(), 2);
    for (q.first(); !q.eof(); q.next()) {
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &v = values[i];
            Field *f = q.field(i);
            // Each kind is read back through its own accessor; the default branch covers the two
            // texts, and the one bound from QString() is expected to read as empty.
            switch (v.typeId()) {
            case QMetaType::LongLong:
                EXPECT_EQ(f->value().toLongLong(), v.toLongLong()) << i;
                break;
            case QMetaType::Double:
                EXPECT_EQ(f->asFloat(), v.toDouble()) << i;
                break;
            case QMetaType::QByteArray:
                EXPECT_EQ(f->asBytes(), v.toByteArray()) << i;
                break;
            default:
                EXPECT_EQ(f->asString(), v.toString()) << i;
            }
        }
    }
    // The row's own view of its cells: every whole number is an integer cell, wherever it is
    // kept.
    Statement raw(db, QStringLiteral("SELECT ?1, ?2, ?3, ?4, ?5, 0.5, 'x', x'00', NULL"));
    for (int i = 0; i < 5; ++i)
        raw.bindInteger(i + 1, values[i + 2].toLongLong());
    ASSERT_TRUE(raw.step());
    const std::unique_ptr<Row> row = raw.row(0, 9);
    const CellType kinds[] = {CellInt,  CellInt,  CellInt,  CellInt, CellInt,
                              CellReal, CellText, CellBlob, CellNull};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(row->cellType(i), kinds[i]) << i;
        EXPECT_EQ(row->cell(i).type, kinds[i]) << i;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(row->cell(i).i, values[i + 2].toLongLong()) << i;

    q.first();
    q.setFiltered(true);
    // c2 is -1, c9 is 0.1, c10 is -2.5e300 and c11 is the wine text, so both rows pass.
    q.setFilter(
        QStringLiteral("c2 = -1 and c9 > 0.05 and c10 < -1000000 and c11 = 'Grüner Veltliner'"));
    EXPECT_EQ(q.recordCount(), 2);
    // 0.1 is not less than itself, so no row passes.
    q.setFilter(QStringLiteral("c9 < 0.1"));
    EXPECT_EQ(q.recordCount(), 0);
}

// intlfold() in a statement gives what intlFold() gives, for plain ASCII (folded straight from
// its bytes) and for any other text.
TEST_F(DbTest, IntlfoldInStatementsFoldsAsTheCollation)
{
    for (const QString &text : {QStringLiteral("MERLOT Cuvée"), QStringLiteral("Fach 12-B [x]"),
                                QStringLiteral("schon klein"), QString(), QStringLiteral("ÄRGER"),
                                QStringLiteral("Straße"), QStringLiteral("@[`{ AZaz")}) {
        Query q(&db);
        q.setSql(QStringLiteral("SELECT intlfold(:t)"));
        q.setParam(QStringLiteral("t"),
                   text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text));
        q.open();
        // The statement's result must equal the C++ intlFold of the same text.
        EXPECT_EQ(q.field(0)->asString(), intlFold(text)) << text.toStdString();
    }
}
