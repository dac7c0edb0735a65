// The engine's statement as data/ uses it: typed reads of each storage class, binding by index
// and by name, running again after a reset; and the connection's services beside it.
#include "DbFixture.h"

#include "platform/db/Values.h"

namespace dv::db::test
{

// Each literal is selected as a one-column row, and every accessor is checked against the same
// column. The expected numbers follow the engine's conversions: real 2.5 reads as integer 2, text
// '1999' reads as 1999, text that starts with no digits reads as 0, a blob reads as 0, and NULL
// reads as 0 with empty bytes.
TEST_F(DbTest, StatementReadsEachStorageClass)
{
    // One literal as it is written in SQL, together with the result that each typed read is
    // expected to give for it.
    struct Case {
        const char *value;
        ColumnType type;
        qint64 integer;
        double real;
        // This holds the blob bytes for the Blob case and the text bytes for every other case. The
        // blob value is built with an explicit length of 2 so that its leading zero byte is kept.
        QByteArray bytes;
    };
    const Case cases[] = {
        {"42", ColumnType::Integer, 42, 42.0, "42"},
        {"-7", ColumnType::Integer, -7, -7.0, "-7"},
        {"2.5", ColumnType::Real, 2, 2.5, "2.5"},
        {"'1999'", ColumnType::Text, 1999, 1999.0, "1999"},
        {"'Müller'", ColumnType::Text, 0, 0.0, "Müller"},
        {"x'00ff'", ColumnType::Blob, 0, 0.0, QByteArray("\x00\xff", 2)},
        {"NULL", ColumnType::Null, 0, 0.0, ""},
    };
    for (const Case &c : cases) {
        // The literal goes into the SQL unquoted, so the quotes written in the table decide
        // whether '1999' is stored as text or as a number.
        Statement s(db, QStringLiteral("SELECT %1").arg(QString::fromUtf8(c.value)));
        ASSERT_EQ(s.columnCount(), 1);
        ASSERT_TRUE(s.step()) << c.value;
        EXPECT_EQ(s.type(0), c.type) << c.value;
        EXPECT_EQ(s.isNull(0), c.type == ColumnType::Null) << c.value;
        EXPECT_EQ(s.integer(0), c.integer) << c.value;
        EXPECT_EQ(s.real(0), c.real) << c.value;
        // Blob columns are read through blob() and all other columns through textBytes(); for NULL
        // the bytes are empty.
        const QByteArrayView bytes = c.type == ColumnType::Blob ? s.blob(0) : s.textBytes(0);
        EXPECT_EQ(bytes.toByteArray(), c.bytes) << c.value;
        // A second step returns false, because the SELECT yields exactly one row.
        EXPECT_FALSE(s.step()) << c.value;
    }
}

// The field-type readers interpret stored text: '3,5' with a decimal comma reads as 3.5, 'ja'
// reads as true, and ISO date text becomes a QDate.
TEST_F(DbTest, StatementReadsAsTheFieldTypeGivesIt)
{
    Statement s(db, QStringLiteral("SELECT '3,5', 'ja', NULL, 7, '2024-02-29'"));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.asFloat(0), 3.5);
    EXPECT_TRUE(s.asBoolean(1));
    // A NULL column reads as 0 through asInteger and as a null QString through asText.
    EXPECT_EQ(s.asInteger(2), 0);
    EXPECT_EQ(s.asText(2, FieldType::Alpha), QString());
    EXPECT_EQ(s.asText(3, FieldType::Alpha), QStringLiteral("7"));
    EXPECT_EQ(s.value(4, FieldType::Date).toDate(), QDate(2024, 2, 29));
    const std::unique_ptr<Row> row = s.row(3, 2);
    EXPECT_EQ(row->cellType(0), CellInt);
    EXPECT_EQ(row->cellType(1), CellText);
}

TEST_F(DbTest, StatementBindsByIndexAndNameAndRunsAgainAfterReset)
{
    const qint64 a = addWine(QStringLiteral("Alpha"), 2001);
    const qint64 b = addWine(QStringLiteral("Beta"), 2002);
    Statement s(db, QStringLiteral("SELECT W_Name FROM TWine WHERE W_ID = ?1 AND W_Jahr = :Jahr"));
    // Parameter names are looked up with their colon. :Jahr is number 2 because ?1 takes slot 1,
    // and a name the statement lacks gives 0.
    EXPECT_EQ(s.parameterIndex(":Jahr"), 2);
    EXPECT_EQ(s.parameterIndex(":Fehlt"), 0);
    // Binding to an unknown name returns false instead of failing silently.
    EXPECT_FALSE(s.bind(":Fehlt", 1));
    ASSERT_TRUE(s.bindInteger(1, a));
    ASSERT_TRUE(s.bind(":Jahr", 2001));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), QStringLiteral("Alpha"));
    // A reset keeps what is bound: the second wine is not of 2001.
    s.reset();
    // Only parameter 1 changes, to b. :Jahr still holds 2001, and Beta is of 2002, so no row
    // matches.
    ASSERT_TRUE(s.bind(1, b));
    EXPECT_FALSE(s.step());
    s.reset();
    // Parameter 1 still holds b from before the reset, so rebinding only the year now finds Beta.
    ASSERT_TRUE(s.bind(":Jahr", 2002));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), QStringLiteral("Beta"));
}

TEST_F(DbTest, ConnectionTellsItsSizeAndLastInsertedRow)
{
    const qint64 wine = addWine(QStringLiteral("Gamma"));
    // The row id must equal the id that addWine returned, so the fixture's insert is the last one
    // made on this connection.
    EXPECT_EQ(db.lastInsertRowid(), wine);
    EXPECT_EQ(db.pagesSize(),
              scalar(QStringLiteral("SELECT page_count * page_size FROM pragma_page_count(), "
                                    "pragma_page_size()"))
                  .toLongLong());
    // A database that holds the wine table has at least one page.
    EXPECT_GT(db.pagesSize(), 0);
}

// The set function answers as "id in (select ...)" does, for ids of every storage class, and
// sees a change once it is committed.
TEST_F(DbTest, IdSetFunctionAnswersAsInDoes)
{
    const qint64 a = addWine(QStringLiteral("Alpha"));
    addWine(QStringLiteral("Beta"));
    // Registers own_id(id, catalog). The comparison below with W_Katalog = 'Dorvane' shows that
    // the second argument is bound to ?1 of the query.
    db.addIdSetFunction("own_id", QStringLiteral("SELECT W_ID FROM TWine WHERE W_Katalog = ?1"));
    db.addIdSetFunction("own_id", QStringLiteral("SELECT 1")); // known already: nothing changes
    // The ids cover integer, real (a.0 equals a, and a.5 equals no id), text, and NULL.
    const QString ids[] = {QString::number(a),
                           QStringLiteral("%1.0").arg(a),
                           QStringLiteral("'%1'").arg(a),
                           QStringLiteral("%1.5").arg(a),
                           QStringLiteral("99"),
                           QStringLiteral("'x'"),
                           QStringLiteral("NULL")};
    // Both sides come back as QVariant. A NULL from IN must therefore meet a NULL from the
    // function, not a 0.
    for (const QString &id : ids)
        EXPECT_EQ(scalar(QStringLiteral("SELECT own_id(%1, 'Dorvane')").arg(id)),
                  scalar(QStringLiteral("SELECT %1 IN (SELECT W_ID FROM TWine WHERE W_Katalog = "
                                        "'Dorvane')")
                             .arg(id)))
            << id.toStdString();
    // Gamma is added after registration. Its answer of 1 for 'Dorvane' shows that the set is read
    // at call time, and that addWine files wines under 'Dorvane' by default.
    const qint64 c = addWine(QStringLiteral("Gamma"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT own_id(%1, 'Dorvane')").arg(c)).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT own_id(%1, 'Andere')").arg(c)).toInt(), 0);
}

} // namespace dv::db::test
