/*
 * Tests the Table cursor against a database fixture. They cover navigation and the end flags, and
 * where the cursor lands after a row is posted, deleted or cancelled under index order, filter and
 * range. They also cover key search and locate, refresh, master-detail linking, disabled controls,
 * before/after hooks, durability for a second connection, and row peeking. Most tests fill tables
 * through fixture helpers, open a Table on an index, act on it, and then check the state, the
 * current row and the column as read back in order, often against a plain SQL count or select.
 */
#include "DbFixture.h"

#include "platform/db/DataSource.h"

using namespace dv::db;
using namespace dv::db::test;

namespace
{

// Adds one wines Table on the fixture's connection, plus small helpers to open it and to read or
// edit W_Name, which is the key of the default index.
class CursorTest : public DbTest
{
protected:
    // Table and index are set before open(). The default W_Name_Idx gives a case-insensitive name
    // order; an empty index name opens the table without one, as the master-detail test does.
    void openWines(const QString &index = QStringLiteral("W_Name_Idx"))
    {
        wines.setTableName(QStringLiteral("TWine.DB"));
        wines.setIndexName(index);
        wines.open();
    }
    // On an empty table this reads an empty QString rather than failing.
    QString name() const { return wines.field(QStringLiteral("W_Name"))->asString(); }
    // Edits, sets and posts in one go, so the post re-places the row in index order before the
    // caller looks at it.
    void editName(const QString &newName)
    {
        wines.edit();
        wines.field(QStringLiteral("W_Name"))->setAsString(newName);
        wines.post();
    }

    // Base-class members are built before this one, so db already exists when the Table is bound
    // to it.
    Table wines{&db};
};

} // namespace

// An empty table is both bof and eof, and its fields read as null or zero. Edit and delete fail
// with AtEndOfTable without writing anything.
TEST_F(CursorTest, EmptyTableReadsEmptyValuesAndRefusesEditAndDelete)
{
    openWines();
    EXPECT_TRUE(wines.eof());
    EXPECT_TRUE(wines.bof());
    EXPECT_TRUE(wines.isEmpty());
    EXPECT_EQ(wines.recordCount(), 0);
    EXPECT_TRUE(wines.field(QStringLiteral("W_Name"))->isNull());
    EXPECT_EQ(wines.field(QStringLiteral("W_Jahr"))->asInteger(), 0);
    EXPECT_EQ(name(), QString());
    EXPECT_EQ(codeOf([&] { wines.edit(); }), AtEndOfTable);
    EXPECT_EQ(wines.state(), DatasetState::Browse); // not turned into an insert
    EXPECT_EQ(codeOf([&] { wines.deleteRecord(); }), AtEndOfTable);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TWine")).toInt(), 0);
}

// Opening lands on the first row with bof set but eof clear. Eof is only raised by trying to move
// past the last row, and the cursor stays on that row.
TEST_F(CursorTest, EofOnlyAfterMovingPastTheLastRow)
{
    addWine(QStringLiteral("B"));
    addWine(QStringLiteral("a"));
    addWine(QStringLiteral("C"));
    openWines();
    EXPECT_TRUE(wines.bof());
    EXPECT_FALSE(wines.eof());
    // The column helper walks the view to its end, so afterwards eof is set and "C" is still
    // current.
    EXPECT_EQ(column(wines, "W_Name"),
              (QStringList{"a", "B", "C"})); // case-insensitive index order
    EXPECT_TRUE(wines.eof());
    EXPECT_EQ(name(), QStringLiteral("C")); // still on the last row
    // last() clears eof even though the current row does not change.
    wines.last();
    EXPECT_FALSE(wines.eof());
    // Two priors from "C" reach "a" without bof; only the third prior, which tries to leave the
    // first row, sets it.
    wines.prior();
    wines.prior();
    EXPECT_FALSE(wines.bof());
    wines.prior();
    EXPECT_TRUE(wines.bof());
    EXPECT_EQ(name(), QStringLiteral("a"));
    // From row 1 of 3, moveBy(5) can only move 2 rows; it returns the count actually moved and
    // sets eof.
    EXPECT_EQ(wines.moveBy(5), 2);
    EXPECT_TRUE(wines.eof());
}

// A row hidden by its own post hands the cursor to the next row in index order. Without a next row
// the cursor falls back to the previous one, and with no rows left the view is empty.
TEST_F(CursorTest, PostedRowThatLeavesTheFilterHandsOverToTheFollowingRow)
{
    struct Case {
        QStringList names;
        QString hide;
        QString expected; // current row afterwards; empty: empty view
    };
    // Hiding "C" of A, B, C has no following row, so "B" becomes current. Hiding the only row
    // leaves eof set and the name reading empty.
    const Case cases[] = {
        {{"A", "B", "C"}, "A", "B"},
        {{"A", "B", "C"}, "B", "C"},
        {{"A", "B", "C"}, "C", "B"},
        {{"A"}, "A", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hide.toStdString());
        // Rows persist in the database across loop rounds, so each case first clears the table.
        db.execute(QStringLiteral("DELETE FROM TWine"));
        for (const QString &n : c.names)
            addWine(n);
        // A fresh Table per case, so no cursor state leaks from the previous case.
        Table t(&db);
        t.setTableName(QStringLiteral("TWine"));
        t.setIndexName(QStringLiteral("W_Name_Idx"));
        t.setFilter(QStringLiteral("W_Hidden <> 'TRUE'"));
        t.setFiltered(true);
        t.open();
        // ASSERT ends the case if locate misses, since the edit would otherwise hit whatever row
        // is current.
        ASSERT_TRUE(t.locate({QStringLiteral("W_Name")}, {c.hide}));
        t.edit();
        t.field(QStringLiteral("W_Hidden"))->setAsBoolean(true);
        t.post();
        // recordCount counts only the rows that pass the filter, so hiding one row drops it by
        // one.
        EXPECT_EQ(t.recordCount(), c.names.size() - 1);
        EXPECT_EQ(t.field(QStringLiteral("W_Name"))->asString(), c.expected);
        EXPECT_EQ(t.eof(), c.expected.isEmpty());
        EXPECT_EQ(t.state(), DatasetState::Browse);
    }
}

// Renaming the first row "Alpha" to "Zeta" moves it behind "Gamma". The cursor follows it, and
// recNo is 1-based.
TEST_F(CursorTest, PostedRowMovesToItsPlaceInTheIndex)
{
    addWine(QStringLiteral("Beta"));
    addWine(QStringLiteral("Alpha"));
    addWine(QStringLiteral("Gamma"));
    openWines();
    ASSERT_EQ(name(), QStringLiteral("Alpha"));
    editName(QStringLiteral("Zeta"));
    EXPECT_EQ(name(), QStringLiteral("Zeta"));
    EXPECT_EQ(wines.recNo(), 3);
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"Beta", "Gamma", "Zeta"}));
}

// A posted row finds its place among all rows read, also those the filter hides: an edit that
// keeps its neighbours in the view may still pass a hidden row.
TEST_F(CursorTest, PostedRowKeepsItsPlaceAmongHiddenRows)
{
    struct Case {
        QString from, to;
        // view is the filtered order after the post, all the unfiltered one; recNo is the edited
        // row's place in the view.
        QStringList view, all; // afterwards, filtered and unfiltered
        int recNo;
    };
    // B and D are hidden. In "A -> Bz", Bz sorts after hidden B but before C, so the view shows Bz
    // first while the full order has B before it. In "E -> 0", the digit sorts before every
    // letter, so the row moves to the front.
    const Case cases[] = {
        {"A", "Aa", {"Aa", "C", "E"}, {"Aa", "B", "C", "D", "E"}, 1},
        {"A", "Bz", {"Bz", "C", "E"}, {"B", "Bz", "C", "D", "E"}, 1},
        {"C", "Da", {"A", "Da", "E"}, {"A", "B", "D", "Da", "E"}, 2},
        {"C", "Ca", {"A", "Ca", "E"}, {"A", "B", "Ca", "D", "E"}, 2},
        {"E", "0", {"0", "A", "C"}, {"0", "A", "B", "C", "D"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.from + " -> " + c.to).toStdString());
        db.execute(QStringLiteral("DELETE FROM TWine"));
        // The second argument is the year; the third hides B and D, as the filtered view shows.
        for (const char *n : {"A", "B", "C", "D", "E"})
            addWine(QString::fromLatin1(n), 2000, *n == 'B' || *n == 'D');
        Table t(&db);
        t.setTableName(QStringLiteral("TWine"));
        t.setIndexName(QStringLiteral("W_Name_Idx"));
        t.setFilter(QStringLiteral("W_Hidden <> 'TRUE'"));
        t.setFiltered(true);
        t.open();
        ASSERT_TRUE(t.locate({QStringLiteral("W_Name")}, {c.from}));
        t.edit();
        t.field(QStringLiteral("W_Name"))->setAsString(c.to);
        t.post();
        EXPECT_EQ(t.field(QStringLiteral("W_Name"))->asString(), c.to);
        EXPECT_EQ(t.recNo(), c.recNo);
        EXPECT_FALSE(t.eof());
        EXPECT_EQ(column(t, "W_Name"), c.view);
        // Turning the filter off shows where the edited row landed among the hidden ones.
        t.setFiltered(false);
        EXPECT_EQ(column(t, "W_Name"), c.all);
    }
}

TEST_F(CursorTest, OrderByATextFieldWithoutIndexFollowsTheInternationalCollation)
{
    // W_Katalog has no index: read and posted rows are placed as a reader expects, umlauts
    // with their base letter and without regard to case.
    for (const char *catalogue : {"Zypern", "ägypten", "Albanien"}) {
        // Rows are inserted through a Query, so the cursor first meets them when it reads them on
        // open.
        Query q(&db);
        q.setSql(QStringLiteral("INSERT INTO TWine (W_Katalog, W_Name) VALUES (:k, 'x')"));
        q.setParam(QStringLiteral("k"), QString::fromUtf8(catalogue));
        q.execSql();
    }
    wines.setTableName(QStringLiteral("TWine"));
    // Orders by a field name rather than a named index; W_Katalog has none.
    wines.setIndexFieldNames(QStringLiteral("W_Katalog"));
    wines.open();
    // "ägypten" folds to "agypten"; g sorts before l, so it precedes "Albanien" despite the umlaut
    // and the lower case.
    EXPECT_EQ(column(wines, "W_Katalog"), (QStringList{"ägypten", "Albanien", "Zypern"}));
    wines.append();
    wines.field(QStringLiteral("W_Katalog"))->setAsString(QStringLiteral("Äthiopien"));
    wines.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("y"));
    wines.post();
    // "Äthiopien" folds to "athiopien". t sorts after l, so it lands behind "Albanien" and before
    // "Zypern", which makes it row 3.
    EXPECT_EQ(wines.recNo(), 3);
    EXPECT_EQ(column(wines, "W_Katalog"),
              (QStringList{"ägypten", "Albanien", "Äthiopien", "Zypern"}));
}

// On W_Jahr_Idx the range 1990..1999 shows A, B and C. Moving B to 2001 posts it out of the range,
// so C becomes current and the count drops to 2.
TEST_F(CursorTest, PostedRowThatLeavesTheRangeHandsOverToTheFollowingRow)
{
    addWine(QStringLiteral("A"), 1990);
    addWine(QStringLiteral("B"), 1995);
    addWine(QStringLiteral("C"), 1998);
    addWine(QStringLiteral("D"), 2005);
    openWines(QStringLiteral("W_Jahr_Idx"));
    wines.setRange({1990}, {1999});
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"A", "B", "C"}));
    wines.first();
    wines.next();
    wines.edit();
    wines.field(QStringLiteral("W_Jahr"))->setAsInteger(2001);
    wines.post();
    EXPECT_EQ(name(), QStringLiteral("C"));
    EXPECT_EQ(wines.recordCount(), 2);
    wines.cancelRange();
    // Without the range the full year order is A 1990, C 1998, B 2001, D 2005.
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"A", "C", "B", "D"}));
}

// Deleting a row makes the following row current, or the previous one when the last row goes.
// Deleting the only row leaves the view both bof and eof.
TEST_F(CursorTest, DeleteMakesTheFollowingRowCurrent)
{
    struct Case {
        int deleteAt; // 1-based
        QString expected;
    };
    for (const Case &c : {Case{1, "B"}, Case{2, "C"}, Case{3, "B"}}) {
        db.execute(QStringLiteral("DELETE FROM TWine"));
        addWine(QStringLiteral("A"));
        addWine(QStringLiteral("B"));
        addWine(QStringLiteral("C"));
        Table t(&db);
        t.setTableName(QStringLiteral("TWine"));
        t.setIndexName(QStringLiteral("W_Name_Idx"));
        t.open();
        // setRecNo takes a 1-based position.
        t.setRecNo(c.deleteAt);
        t.deleteRecord();
        EXPECT_EQ(t.field(QStringLiteral("W_Name"))->asString(), c.expected) << c.deleteAt;
        EXPECT_EQ(t.recordCount(), 2);
    }
    db.execute(QStringLiteral("DELETE FROM TWine"));
    addWine(QStringLiteral("Only"));
    openWines();
    wines.deleteRecord();
    EXPECT_TRUE(wines.eof());
    EXPECT_TRUE(wines.bof());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TWine")).toInt(), 0);
}

// An insert opened on "B" and then cancelled returns to "B" and writes nothing. The new row
// already carries the default "Dorvane" in W_Katalog before any value is set.
TEST_F(CursorTest, CancelledInsertGoesBackToThePreviousRow)
{
    addWine(QStringLiteral("A"));
    addWine(QStringLiteral("B"));
    openWines();
    wines.next();
    wines.insert();
    EXPECT_EQ(wines.state(), DatasetState::Insert);
    EXPECT_EQ(wines.field(QStringLiteral("W_Katalog"))->asString(),
              QStringLiteral("Dorvane")); // default
    wines.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("X"));
    wines.cancel();
    EXPECT_EQ(name(), QStringLiteral("B"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TWine")).toInt(), 2);
}

// post() returns the new key even when the new row fails the filter and leaves the view. The
// cursor stays on "Shown", lastPostedKey repeats the key, and a select by W_ID finds the hidden
// row.
TEST_F(CursorTest, NewKeyIsKnownAfterPostEvenWhenTheRowLeavesTheView)
{
    addWine(QStringLiteral("Shown"));
    openWines();
    // The filter is set after open and applies at once.
    wines.setFilter(QStringLiteral("W_Katalog = 'Dorvane'"));
    wines.setFiltered(true);
    wines.append();
    wines.field(QStringLiteral("W_Katalog"))->setAsString(QStringLiteral("Fremd"));
    wines.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Hidden"));
    const qint64 key = wines.post();
    EXPECT_GT(key, 0);
    EXPECT_EQ(wines.lastPostedKey(), key);
    EXPECT_EQ(name(), QStringLiteral("Shown"));
    Query q(&db);
    q.setSql(QStringLiteral("SELECT W_Name FROM TWine WHERE W_ID = :id"));
    q.setParam(QStringLiteral("id"), key);
    q.open();
    EXPECT_EQ(q.field(0)->asString(), QStringLiteral("Hidden"));
}

// Posting with W_Name unset fails with RequiredFieldMissing, but the row stays in Insert with its
// entered values, so it can be completed and posted again.
TEST_F(CursorTest, FailedPostKeepsTheRowInEditing)
{
    openWines();
    wines.append();
    wines.field(QStringLiteral("W_Jahr"))->setAsInteger(1999);
    EXPECT_EQ(codeOf([&] { wines.post(); }), RequiredFieldMissing);
    EXPECT_EQ(wines.state(), DatasetState::Insert);
    EXPECT_EQ(wines.field(QStringLiteral("W_Jahr"))->asInteger(), 1999);
    wines.cancel();

    // A second T_Code "AB001", set through a lower-case field name, fails with KeyViolation. The
    // row stays in Insert; a new value then posts normally.
    Table tags(&db);
    tags.setTableName(QStringLiteral("TTag"));
    tags.open();
    tags.append();
    tags.field(QStringLiteral("T_Code"))->setAsString(QStringLiteral("AB001"));
    tags.post();
    tags.append();
    tags.field(QStringLiteral("t_code"))->setAsString(QStringLiteral("AB001"));
    EXPECT_EQ(codeOf([&] { tags.post(); }), KeyViolation);
    EXPECT_EQ(tags.state(), DatasetState::Insert);
    tags.field(QStringLiteral("T_Code"))->setAsString(QStringLiteral("AB002"));
    tags.post();
    EXPECT_EQ(column(tags, "T_Code"), (QStringList{"AB001", "AB002"}));
}

// Each post writes just the columns it changed, in whatever mix the posts before it wrote
// theirs: inserts of every mix of five columns, then updates of other mixes of the same rows.
TEST_F(CursorTest, PostsOfEveryMixOfColumnsStoreTheirOwnValues)
{
    openWines();
    const auto set = [this](const char *field) { return wines.field(QString::fromLatin1(field)); };
    QStringList expected;
    // The five low bits of i pick which optional columns the insert sets, so every mix occurs
    // once. For example, i = 13 (binary 01101) sets W_Jahr, W_Hidden and W_Datum.
    for (int i = 0; i < 32; ++i) {
        // Zero-padded names N00..N31 sort in the order of i, so the read-back loop's counter
        // matches each row's insert number.
        const QString name = QStringLiteral("N%1").arg(i, 2, 10, QLatin1Char('0'));
        wines.append();
        set("W_Name")->setAsString(name);
        if (i & 1)
            set("W_Jahr")->setAsInteger(1900 + i);
        if (i & 2)
            set("W_Preis")->setAsFloat(i + 0.5);
        if (i & 4)
            set("W_Hidden")->setAsBoolean(true);
        if (i & 8)
            set("W_Datum")->setValue(QDate(2000, 1, 1).addDays(i));
        if (i & 16)
            set("W_Notiz")->setAsString(QStringLiteral("M%1").arg(i));
        wines.post();
    }
    // The second pass walks the rows in name order, so i is again the row's insert number.
    int i = 0;
    for (wines.first(); !wines.eof(); wines.next(), ++i) {
        wines.edit();
        // Rows with i divisible by 3 get 2000 + i. Other rows keep their inserted year: 1900 + i
        // for odd i, else null, written as 0. Thus i = 5 keeps 1905, and i = 4 stays null, shown
        // as "-".
        const int year = i % 3 == 0 ? 2000 + i : (i & 1 ? 1900 + i : 0);
        if (i % 3 == 0)
            set("W_Jahr")->setAsInteger(year);
        if (i % 5 == 0)
            set("W_Notiz")->setAsString(QStringLiteral("U%1").arg(i));
        // Storing false shows as "0", apart from "1" for true and "-" for never set; i = 28 sets
        // true on insert and false here.
        if (i % 7 == 0)
            set("W_Hidden")->setAsBoolean(false);
        wines.post();
        // The expected text uses the same layout as the SQL concatenation below, with "-" for
        // null.
        expected << QStringLiteral("N%1 %2 %3 %4 %5 %6")
                        .arg(i, 2, 10, QLatin1Char('0'))
                        .arg(year ? QString::number(year) : QStringLiteral("-"))
                        .arg(i & 2 ? QString::number(i + 0.5) : QStringLiteral("-"))
                        .arg(i % 7 == 0 ? QStringLiteral("0")
                                        : (i & 4 ? QStringLiteral("1") : QStringLiteral("-")))
                        .arg(i & 8 ? QDate(2000, 1, 1).addDays(i).toString(Qt::ISODate)
                                   : QStringLiteral("-"))
                        .arg(i % 5 == 0
                                 ? QStringLiteral("U%1").arg(i)
                                 : (i & 16 ? QStringLiteral("M%1").arg(i) : QStringLiteral("-")));
    }
    // Exactly 32 rows read back: none lost or doubled by the edits.
    EXPECT_EQ(i, 32);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT group_concat(W_Name || ' ' || ifnull(W_Jahr, '-') || ' ' || "
                              "ifnull(W_Preis, '-') || ' ' || ifnull(W_Hidden, '-') || ' ' || "
                              "ifnull(W_Datum, '-') || ' ' || ifnull(W_Notiz, '-'), '|') "
                              "FROM (SELECT * FROM TWine ORDER BY W_Name)"))
            .toString(),
        expected.join(QLatin1Char('|')));
}

// W_Name is cut to its field size (16 characters, giving "Gewürztraminer S") as soon as it is set,
// before any post. Blank text becomes null at once, and an empty QString stores NULL even in the
// numeric W_Jahr.
TEST_F(CursorTest, TextIsCutToTheFieldSizeAndBlankTextStoredAsNull)
{
    openWines();
    wines.append();
    wines.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Gewürztraminer Spätlese"));
    wines.field(QStringLiteral("W_Katalog"))->setAsString(QStringLiteral("   "));
    EXPECT_EQ(name(), QStringLiteral("Gewürztraminer S"));
    EXPECT_TRUE(wines.field(QStringLiteral("W_Katalog"))->isNull());
    wines.field(QStringLiteral("W_Katalog"))->setAsString(QStringLiteral("Dorvane"));
    wines.field(QStringLiteral("W_Notiz"))->setAsString(QString());
    wines.field(QStringLiteral("W_Jahr"))->setAsString(QString());
    wines.post();
    EXPECT_EQ(scalar(QStringLiteral("SELECT W_Name FROM TWine")).toString(),
              QStringLiteral("Gewürztraminer S"));
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT count(*) FROM TWine WHERE W_Notiz IS NULL AND W_Jahr IS NULL"))
                  .toInt(),
              1);
}

// The index ignores case and folds umlauts. Thus "apfel" precedes "Äpfelwein" (apfelwein), and
// "muller" precedes "Müller-Thurgau".
TEST_F(CursorTest, KeySearchExactAndNearestOnACaseInsensitiveIndex)
{
    for (const char *n : {"Zweigelt", "Müller-Thurgau", "muller", "Äpfelwein", "apfel", "Bacchus"})
        addWine(QString::fromUtf8(n));
    openWines();
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"apfel", "Äpfelwein", "Bacchus", "muller",
                                                    "Müller-Thurgau", "Zweigelt"}));
    wines.first();

    struct Case {
        QString key;
        bool found;
        QString exactRow; // row after findKey (unchanged when not found)
        QString nearestRow;
    };
    // findKey needs an exact match and leaves the cursor where it was on a miss. findNearest goes
    // to the first row not below the key, or to the last row when the key is past the end. For
    // example, "Apfelw" lands on "Äpfelwein", and "" lands on the first row.
    const Case cases[] = {
        {"BACCHUS", true, "Bacchus", "Bacchus"},
        {"MULLER", true, "muller", "muller"},
        {"müller-thurgau", true, "Müller-Thurgau", "Müller-Thurgau"},
        {"Mu", false, "Zweigelt", "muller"},
        {"Apfelw", false, "Zweigelt", "Äpfelwein"},
        {"Zz", false, "Zweigelt", "Zweigelt"}, // past the end: the last row
        {"", false, "Zweigelt", "apfel"},
    };
    wines.last();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Starting each case on the last row makes a missed findKey visible as "Zweigelt".
        wines.last();
        EXPECT_EQ(wines.findKey({c.key}), c.found);
        EXPECT_EQ(name(), c.exactRow);
        wines.findNearest({c.key});
        EXPECT_EQ(name(), c.nearestRow);
    }
    // Both key fields: name and number.
    const qint64 id =
        scalar(QStringLiteral("SELECT W_ID FROM TWine WHERE W_Name = 'Bacchus'")).toLongLong();
    // A second key value is matched against W_ID; the same name with another id misses.
    EXPECT_TRUE(wines.findKey({QStringLiteral("bacchus"), id}));
    EXPECT_FALSE(wines.findKey({QStringLiteral("bacchus"), id + 100}));
}

// With the filter on, findKey and locate cannot reach a hidden row. A lower-case field name with
// the case-insensitive and partial-key options finds "Visible" from "VIS".
TEST_F(CursorTest, KeySearchAndLocateSeeOnlyTheFilteredView)
{
    addWine(QStringLiteral("Visible"));
    addWine(QStringLiteral("Hidden"), 2000, true);
    openWines();
    wines.setFilter(QStringLiteral("W_Hidden = false"));
    wines.setFiltered(true);
    EXPECT_FALSE(wines.findKey({QStringLiteral("Hidden")}));
    EXPECT_FALSE(wines.locate({QStringLiteral("W_Name")}, {QStringLiteral("Hidden")}));
    EXPECT_TRUE(wines.locate({QStringLiteral("w_name")}, {QStringLiteral("VIS")},
                             LocateCaseInsensitive | LocatePartialKey));
    EXPECT_EQ(name(), QStringLiteral("Visible"));
}

// A second connection to the same folder and password inserts "A". The cursor does not see it
// until refresh(), which keeps "N" current by key; N is now row 3 because A sorts first. A
// bookmark taken before the refresh still finds "N".
TEST_F(CursorTest, RefreshKeepsTheRowByKeyAndShowsOtherWrites)
{
    addWine(QStringLiteral("M"));
    addWine(QStringLiteral("N"));
    openWines();
    wines.last();
    ASSERT_EQ(name(), QStringLiteral("N"));
    const Dataset::Bookmark mark = wines.bookmark();
    Database other;
    other.setFolder(dir.path());
    other.setPassword(QStringLiteral("secret"));
    other.open();
    Query ins(&other);
    ins.setSql(QStringLiteral("INSERT INTO TWine (W_Katalog, W_Name) VALUES ('Dorvane', 'A')"));
    ins.execSql();
    EXPECT_EQ(wines.recordCount(), 2); // not seen before a refresh
    wines.refresh();
    EXPECT_EQ(wines.recordCount(), 3);
    EXPECT_EQ(name(), QStringLiteral("N"));
    EXPECT_EQ(wines.recNo(), 3);
    wines.first();
    EXPECT_TRUE(wines.gotoBookmark(mark));
    EXPECT_EQ(name(), QStringLiteral("N"));
}

// refreshRow(id) re-reads one row by key and re-places it in the view without moving the cursor
// off its own row.
TEST_F(CursorTest, RefreshRowReadsOneChangedRowAndKeepsTheCursor)
{
    const qint64 a = addWine(QStringLiteral("A"));
    const qint64 b = addWine(QStringLiteral("B"));
    const qint64 c = addWine(QStringLiteral("C"));
    openWines();
    wines.setFilter(QStringLiteral("W_Hidden <> 'TRUE'"));
    wines.setFiltered(true);
    wines.next();
    ASSERT_EQ(name(), QStringLiteral("B"));
    Query q(&db);
    const auto set = [&](qint64 id, const char *newName, bool hidden) {
        q.setSql(QStringLiteral("UPDATE TWine SET W_Name = :n, W_Hidden = :h WHERE W_ID = :id"));
        q.setParam(QStringLiteral("n"), QString::fromLatin1(newName));
        q.setParam(QStringLiteral("h"), hidden);
        q.setParam(QStringLiteral("id"), id);
        q.execSql();
    };

    // Another row changes its name and with it its place in the order; the cursor stays on B.
    set(a, "Z", false);
    // "A" renamed "Z" moves to the end. The cursor stays on "B", which is now row 1.
    EXPECT_TRUE(wines.refreshRow(a));
    EXPECT_EQ(name(), QStringLiteral("B"));
    EXPECT_EQ(wines.recNo(), 1);
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"B", "C", "Z"}));

    // The current row itself: its new values show at once.
    wines.first();
    set(b, "D", false);
    // "B" is current. Renamed "D", it moves behind "C", and the cursor goes with it.
    EXPECT_TRUE(wines.refreshRow(b));
    EXPECT_EQ(name(), QStringLiteral("D"));
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"C", "D", "Z"}));
    // The current row keeping its place in the order, or moving and taking the cursor along.
    ASSERT_TRUE(wines.gotoBookmark(b));
    set(b, "E", false);
    // gotoBookmark accepts the row key here. "E" stays between C and Z, so recNo stays 2; "ZZ"
    // then passes Z and becomes row 3.
    EXPECT_TRUE(wines.refreshRow(b));
    EXPECT_EQ(name(), QStringLiteral("E"));
    EXPECT_EQ(wines.recNo(), 2);
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"C", "E", "Z"}));
    ASSERT_TRUE(wines.gotoBookmark(b));
    set(b, "ZZ", false);
    EXPECT_TRUE(wines.refreshRow(b));
    EXPECT_EQ(name(), QStringLiteral("ZZ"));
    EXPECT_EQ(wines.recNo(), 3);
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"C", "Z", "ZZ"}));
    ASSERT_TRUE(wines.gotoBookmark(b));
    set(b, "D", false);
    EXPECT_TRUE(wines.refreshRow(b));
    EXPECT_EQ(name(), QStringLiteral("D"));
    EXPECT_EQ(wines.recNo(), 2);
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"C", "D", "Z"}));
    ASSERT_TRUE(wines.gotoBookmark(b));

    // A row that no longer passes the filter leaves the view; one that was never read is no
    // business of this cursor.
    set(c, "C", true);
    // C now fails the filter, so refreshing it returns true and drops it from the view. A key
    // never read returns false.
    EXPECT_TRUE(wines.refreshRow(c));
    EXPECT_EQ(column(wines, "W_Name"), (QStringList{"D", "Z"}));
    EXPECT_FALSE(wines.refreshRow(9999));

    // While a row is edited nothing is read behind it.
    wines.first();
    wines.edit();
    set(b, "E", false);
    // During an edit refreshRow returns false and leaves the state Edit, so the pending change is
    // not overwritten.
    EXPECT_FALSE(wines.refreshRow(b));
    EXPECT_EQ(wines.state(), DatasetState::Edit);
    wines.cancel();
}

// Moving off a row with a changed field posts it, as the SQL read of 1985 shows. An edit with no
// change is simply dropped on scrolling.
TEST_F(CursorTest, ScrollingPostsAPendingChangeAndDropsAnUnchangedOne)
{
    addWine(QStringLiteral("A"));
    addWine(QStringLiteral("B"));
    openWines();
    wines.edit();
    wines.field(QStringLiteral("W_Jahr"))->setAsInteger(1985);
    wines.next();
    EXPECT_EQ(wines.state(), DatasetState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("SELECT W_Jahr FROM TWine WHERE W_Name = 'A'")).toInt(), 1985);
    wines.edit();
    wines.prior();
    EXPECT_EQ(wines.state(), DatasetState::Browse);
}

// The detail Table follows the master's W_ID and orders on the descending B_Datum_Idx. The column
// helper shows dates as dd.MM.yyyy.
TEST_F(CursorTest, MasterDetailFollowsTheMasterOnADescendingIndex)
{
    const qint64 w1 = addWine(QStringLiteral("A"));
    const qint64 w2 = addWine(QStringLiteral("B"));
    addBooking(w1, QDate(2020, 1, 5), 6);
    addBooking(w1, QDate(2023, 3, 1), -1);
    addBooking(w1, QDate(2021, 7, 9), -2);
    addBooking(w2, QDate(2022, 2, 2), 12);
    openWines(QString());
    DataSource src;
    src.setDataset(&wines);
    Table book(&db);
    book.setTableName(QStringLiteral("TBook"));
    book.setIndexName(QStringLiteral("B_Datum_Idx"));
    book.setMasterSource(&src, QStringLiteral("W_ID"));
    book.open();
    EXPECT_EQ(column(book, "B_Datum"),
              (QStringList{"01.03.2023", "09.07.2021", "05.01.2020"})); // newest first
    // Moving the master to "B" switches the detail to B's single booking.
    wines.next();
    EXPECT_EQ(column(book, "B_Anzahl"), QStringList{"12"});
    EXPECT_EQ(book.recordCount(), 1);

    // A new detail row takes the master's key and joins the detail set in its place.
    book.append();
    // An appended detail row already holds the current master's key.
    EXPECT_EQ(book.field(QStringLiteral("W_ID"))->asInteger(), w2);
    book.field(QStringLiteral("B_Datum"))->setAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    book.post();
    // The 2024 booking sorts before 2022 on the descending index.
    EXPECT_EQ(column(book, "B_Datum"), (QStringList{"01.01.2024", "02.02.2022"}));

    // A new master row: its detail set is empty, and after the post follows its new key.
    wines.append();
    // While the master appends, its detail set is empty. post() returns the new key w3, which the
    // next detail append takes up.
    EXPECT_EQ(book.recordCount(), 0);
    wines.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("C"));
    const qint64 w3 = wines.post();
    book.append();
    EXPECT_EQ(book.field(QStringLiteral("W_ID"))->asInteger(), w3);
    book.cancel();

    // While the master's controls are disabled the detail waits.
    wines.disableControls();
    // With controls disabled, moving the master does not refresh the detail; enabling re-syncs it
    // to A's three bookings.
    wines.first();
    EXPECT_EQ(book.recordCount(), 0);
    wines.enableControls();
    EXPECT_EQ(book.recordCount(), 3);
}

// Disabling nests: two disables need two enables before any notice reaches the DataSource, and the
// held-back move then gives one dataChanged. An extra enable does not leave a debt, so the next
// disable again silences scrolling.
TEST_F(CursorTest, DisabledControlsHearNothingAndAnExtraEnableIsHarmless)
{
    addWine(QStringLiteral("A"));
    addWine(QStringLiteral("B"));
    openWines();
    DataSource src;
    src.setDataset(&wines);
    // A small local counter for dataChanged notices.
    struct {
        int n = 0;
        int count() const { return n; }
    } data;
    QObject::connect(&src, &DataSource::dataChanged, [&data](Field *) { ++data.n; });
    wines.disableControls();
    wines.disableControls();
    wines.next();
    wines.enableControls();
    wines.first();
    EXPECT_EQ(data.count(), 0);
    wines.enableControls();
    EXPECT_EQ(data.count(), 1);
    wines.enableControls(); // one too many
    EXPECT_FALSE(wines.controlsDisabled());
    wines.disableControls();
    wines.next();
    EXPECT_EQ(data.count(), 1);
    wines.enableControls();
    wines.next();
    EXPECT_GE(data.count(), 2);
}

TEST_F(CursorTest, BeforeEventsStopTheOperationAndItsStatementsTogether)
{
    const qint64 w = addWine(QStringLiteral("A"));
    addBooking(w, QDate(2020, 1, 1), 3);
    openWines();
    std::vector<std::string> order;
    // Cancelling inside the hook and then throwing Abort stops the post. The row is back in Browse
    // with its old name "A", and afterPost does not run.
    wines.beforePost = [&](Dataset &ds) {
        order.push_back("beforePost");
        if (ds.field(QStringLiteral("W_Name"))->asString() == QLatin1String("Veto")) {
            ds.cancel();
            throw Abort();
        }
    };
    wines.afterPost = [&](Dataset &) { order.push_back("afterPost"); };
    // The hook deletes the wine's bookings, then refuses. deleteRecord fails with EngineFailure,
    // the booking delete is undone with it (count still 1), and the wine remains.
    wines.beforeDelete = [&](Dataset &ds) {
        Query q(ds.database());
        q.setSql(QStringLiteral("DELETE FROM TBook WHERE W_ID = :ID"));
        q.setParam(QStringLiteral("ID"), ds.field(QStringLiteral("W_ID"))->value());
        q.execSql();
        throw EngineError(EngineFailure, QStringLiteral("refused"));
    };
    wines.edit();
    wines.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Veto"));
    EXPECT_THROW(wines.post(), Abort);
    EXPECT_EQ(wines.state(), DatasetState::Browse);
    EXPECT_EQ(name(), QStringLiteral("A"));
    editName(QStringLiteral("B"));
    // Only the second post reached afterPost.
    EXPECT_EQ(order, (std::vector<std::string>{"beforePost", "beforePost", "afterPost"}));

    EXPECT_EQ(codeOf([&] { wines.deleteRecord(); }), EngineFailure);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TBook")).toInt(), 1);
    EXPECT_EQ(wines.recordCount(), 1);
}

// After post() returns, a separate connection sees the row with no further step. Field lookup by
// name ignores case.
TEST_F(CursorTest, PostIsDurableForAnotherConnectionRightAway)
{
    openWines();
    wines.append();
    wines.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Durable"));
    wines.post();
    Database other;
    other.setFolder(dir.path());
    other.setPassword(QStringLiteral("secret"));
    other.open();
    Query q(&other);
    q.setSql(QStringLiteral("SELECT W_Name FROM TWine"));
    q.open();
    EXPECT_EQ(q.field(QStringLiteral("w_name"))->asString(), QStringLiteral("Durable"));
}

// While the RowPeek lives, fields read the row one step ahead ("B"). Once it goes out of scope,
// "A" and recNo 1 are back, and afterScroll never fired.
TEST_F(CursorTest, RowPeekReadsAnotherRowWithoutMoving)
{
    addWine(QStringLiteral("A"), 1990);
    addWine(QStringLiteral("B"), 1991);
    openWines();
    int scrolls = 0;
    wines.afterScroll = [&](Dataset &) { ++scrolls; };
    {
        Dataset::RowPeek peek(wines, 1);
        EXPECT_EQ(name(), QStringLiteral("B"));
    }
    EXPECT_EQ(name(), QStringLiteral("A"));
    EXPECT_EQ(wines.recNo(), 1);
    EXPECT_EQ(scrolls, 0);
}
