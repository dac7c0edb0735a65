/*
 * Checks the text filters of Table and Query, and the parser behind them, against the three wines
 * made in SetUp. Most fixture tests set a filter through filtered(), which turns filtering on and
 * reads back the W_Name column. Each case then compares the names left and recordCount(). A filter
 * that cannot be read must throw EngineError with the listed code and leave the previous filter
 * and its rows in force. The onFilterRecord callback narrows rows beyond the text filter and
 * refilter() reapplies it, while the bare parser is fed odd input through a resolver that knows
 * one field.
 */
#include "DbFixture.h"

#include "platform/db/Filter.h"

using namespace dv::db;
using namespace dv::db::test;

namespace
{

class FilterTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A: own, drunk up, 1997; B: own, not drunk up, 2000; C: foreign, flag never set, 1997.
        addWine(QStringLiteral("A"), 1997, true, 10);
        // The last argument is the value the price cases read as W_Preis: 10, 20 and 30 for A, B
        // and C.
        addWine(QStringLiteral("B"), 2000, false, 20);
        const qint64 c = addWine(QStringLiteral("C"), 1997, false, 30);
        // C is rewritten after insertion so that one row has a NULL W_Hidden, another catalogue
        // and a date; the null and date cases below depend on it.
        Query q(&db);
        q.setSql(QStringLiteral("UPDATE TWine SET W_Katalog = 'Fremd', W_Hidden = NULL, W_Datum = "
                                ":d WHERE W_ID = :id"));
        q.setParam(QStringLiteral("d"), QDate(2024, 5, 1));
        q.setParam(QStringLiteral("id"), c);
        q.execSql();
        // The table is opened only after the UPDATE, so it sees C's changed values; the expected
        // name lists are in this index's order.
        wines.setTableName(QStringLiteral("TWine"));
        wines.setIndexName(QStringLiteral("W_Name_Idx"));
        wines.open();
    }

    // Sets the text first, then switches filtering on, and returns the names of the rows that pass
    // in table order.
    QStringList filtered(const QString &text)
    {
        wines.setFilter(text);
        wines.setFiltered(true);
        return column(wines, "W_Name");
    }

    Table wines{&db};
};

} // namespace

TEST_F(FilterTest, FilterFormsSelectTheExpectedRows)
{
    struct Case {
        const char *filter;
        QStringList names;
    };
    // Field names and keywords ignore case and may be bracketed; text values compare with case;
    // logical values accept true in any case, quoted or not. "= null" acts as "is null". Worked
    // case "w_hidden <> 'true'": A is true and drops, B is false and stays, C is NULL and stays.
    // "1997and" still splits into number and keyword, '1997' quoted matches an integer, and dates
    // match in both ISO and dd.MM.yyyy form.
    const Case cases[] = {
        {"[W_Katalog]='Dorvane'", {"A", "B"}},
        {"w_katalog = 'Dorvane'", {"A", "B"}},
        {"W_Katalog = 'dorvane'", {}},      // text compares with case
        {"w_hidden <> 'true'", {"B", "C"}}, // a flag never set stays listed
        {"W_Hidden <> 'TRUE'", {"B", "C"}},
        {"W_Hidden = true", {"A"}},
        {"W_Hidden = 'True'", {"A"}},
        {"W_Hidden = 'FALSE'", {"B"}},
        {"W_Hidden is null", {"C"}},
        {"W_Hidden = null", {"C"}},
        {"W_Hidden <> null", {"A", "B"}},
        {"W_Hidden is not null and W_Jahr = 1997", {"A"}},
        {"[W_Katalog]='Dorvane' and [W_Jahr]='1997'", {"A"}},
        {"W_Jahr = 1997and W_Katalog = 'Fremd'", {"C"}},
        {"W_Jahr = 2000 or W_Katalog = 'Fremd'", {"B", "C"}},
        {"W_Jahr > 1997", {"B"}},
        {"W_Jahr < 2000", {"A", "C"}},
        {"W_Jahr >= 2000", {"B"}},
        {"W_Jahr <= 1997", {"A", "C"}},
        {"not (W_Jahr = 1997)", {"B"}},
        {"(W_Jahr = 1997 or W_Jahr = 2000) and W_Preis > 15", {"B", "C"}},
        {"W_Preis = 20.0", {"B"}},
        {"W_Datum = '2024-05-01'", {"C"}},
        {"W_Datum = '01.05.2024'", {"C"}},
        {"W_Name = \"B\"", {"B"}},
        {"", {"A", "B", "C"}},
        {"   ", {"A", "B", "C"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(filtered(QString::fromUtf8(c.filter)), c.names);
        // The record count follows the filter, not the whole table.
        EXPECT_EQ(wines.recordCount(), c.names.size());
    }
}

TEST_F(FilterTest, UnreadableFilterRaisesTheEngineErrorAndKeepsTheOldOne)
{
    // A working filter first (only B, year 2000), so each failing case can show that it stays in
    // force.
    filtered(QStringLiteral("W_Jahr = 2000"));
    struct Case {
        const char *filter;
        int code;
    };
    // Type mismatches ('neunzehn' for a year, 'vielleicht' for a flag) and an ordering comparison
    // with null are parse errors too; only an unknown field name gives FieldNotFound.
    const Case cases[] = {
        {"W_Jahr = ", ParseError},           {"[W_Jahr = 1", ParseError},
        {"W_Jahr = 'neunzehn'", ParseError}, {"W_Hidden = 'vielleicht'", ParseError},
        {"W_Name = 'offen", ParseError},     {"((W_Jahr = 1)", ParseError},
        {"W_Jahr == 1", ParseError},         {"W_Jahr = 1 W_Jahr = 2", ParseError},
        {"W_Jahr > null", ParseError},       {"Nix = 1", FieldNotFound},
        {"W_Jahr # 1", ParseError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        try {
            // Filtering is already on, so setFilter alone must raise the error as the text is set.
            wines.setFilter(QString::fromUtf8(c.filter));
            ADD_FAILURE() << "no error";
        } catch (const EngineError &e) {
            EXPECT_EQ(e.code(), c.code) << e.message().toStdString();
        }
        EXPECT_EQ(wines.filter(), QStringLiteral("W_Jahr = 2000"));
        EXPECT_EQ(wines.recordCount(), 1);
    }
}

TEST_F(FilterTest, FilterSwitchedOffShowsAllRowsAndKeepsItsText)
{
    // Year 1997 keeps A and C; switching off shows all 3 rows, switching back gives 2 again.
    filtered(QStringLiteral("W_Jahr = 1997"));
    wines.setFiltered(false);
    EXPECT_EQ(wines.recordCount(), 3);
    EXPECT_EQ(wines.filter(), QStringLiteral("W_Jahr = 1997"));
    wines.setFiltered(true);
    EXPECT_EQ(wines.recordCount(), 2);
    // The filter survives closing and opening.
    wines.close();
    wines.open();
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"A", "C"}));
}

TEST_F(FilterTest, RecordFilterCallbackReadsTheJudgedRowAndRefilterAppliesANewCriterion)
{
    int minYear = 1998;
    // The callback reads the row being judged through the dataset it is given, and captures
    // minYear by reference so a later change takes effect on refilter().
    wines.onFilterRecord = [&minYear](Dataset &ds) {
        return ds.field(QStringLiteral("W_Jahr"))->asInteger() >= minYear;
    };
    // All three prices exceed 5, so the text filter keeps every row and the callback with year
    // 1998 or later leaves only B (2000).
    EXPECT_EQ(filtered(QStringLiteral("W_Preis > 5")), QStringList{"B"});
    minYear = 1990;
    // refilter() reruns both criteria without new filter text; with 1990 all 3 rows pass and the
    // cursor stands on the first row, A.
    wines.refilter();
    EXPECT_EQ(wines.recordCount(), 3);
    EXPECT_EQ(wines.field(QStringLiteral("W_Name"))->asString(),
              QStringLiteral("A")); // on the first row
}

TEST_F(FilterTest, NullTestsOnATagTable)
{
    Query q(&db);
    // T_Used is inserted as 0 and 1, and the cases show these compare as 'FALSE' and 'TRUE'; X001
    // alone has a NULL T_WineID.
    q.setSql(QStringLiteral("INSERT INTO TTag (T_Code, T_WineID, T_Used) VALUES ('X001', NULL, 0), "
                            "('X002', 5, 0), ('X003', 5, 1)"));
    q.execSql();
    Table tags(&db);
    tags.setTableName(QStringLiteral("TTag"));
    tags.setIndexName(QStringLiteral("T_Code_Idx"));
    tags.open();
    // Filtering is switched on before any text, so each setFilter below applies at once.
    tags.setFiltered(true);
    struct Case {
        const char *filter;
        QStringList codes;
    };
    const Case cases[] = {
        {"T_WineID is null and T_Used = 'FALSE'", {"X001"}},
        {"T_WineID = null and T_Used = 'FALSE'", {"X001"}},
        {"T_WineID <> null and T_Used = 'FALSE'", {"X002"}},
        {"T_WineID = 5 and T_Used = 'TRUE'", {"X003"}},
        {"T_Used = 'TRUE'", {"X003"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        tags.setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(column(tags, "T_Code"), c.codes);
    }
}

TEST(FilterParser, SurvivesDeepNestingAndOddInput)
{
    // Resolves only "f", in any case, to position 0 as an Integer; any other name returns false.
    const FilterExpression::Resolver resolver = [](const QString &name, int &pos, FieldType &type) {
        pos = 0;
        type = FieldType::Integer;
        return name.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0;
    };
    // Each input must end in EngineError rather than a crash or hang; the 5000 open parentheses
    // probe deep nesting.
    for (const QString &text :
         {QString(5000, QLatin1Char('(')), QStringLiteral("not not not"),
          QStringLiteral("f = 1 and"), QStringLiteral("'"), QStringLiteral("[]"),
          QStringLiteral("f = -"), QStringLiteral("f <"), QStringLiteral("!")}) {
        EXPECT_THROW(FilterExpression::parse(text, resolver), EngineError)
            << text.left(20).toStdString();
    }
    // Worked: for 5, not (5 = -3) is true and 5 <> 4 is true; for -3 the not-part fails; for 4 the
    // second part fails. "F" resolves through the case-insensitive resolver, and -3 checks
    // negative literals.
    auto e = FilterExpression::parse(QStringLiteral("not (F = -3) and f <> 4"), resolver);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->matches([](int) { return QVariant(qint64(5)); }));
    EXPECT_FALSE(e->matches([](int) { return QVariant(qint64(-3)); }));
    EXPECT_FALSE(e->matches([](int) { return QVariant(qint64(4)); }));
}

TEST_F(FilterTest, QueryResultsFilterLikeTables)
{
    Query q(&db);
    q.setSql(QStringLiteral("SELECT W_Name, W_Hidden AS w_verstecken FROM TWine ORDER BY W_Name"));
    // The filter names the column by its alias, as the result calls it.
    q.setFilter(QStringLiteral("w_verstecken <> 'true'"));
    q.setFiltered(true);
    q.open();
    EXPECT_EQ(column(q, "W_Name"), (QStringList{"B", "C"}));
    // Text and switch survive a new statement.
    q.close();
    q.setSql(QStringLiteral(
        "SELECT W_Name, W_Hidden AS w_verstecken FROM TWine WHERE W_Jahr = 1997 ORDER BY W_Name"));
    q.open();
    EXPECT_TRUE(q.isFiltered());
    EXPECT_EQ(column(q, "W_Name"), QStringList{"C"});
}
