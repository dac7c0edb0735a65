// A small database in a temporary folder: a wine table, a cellar-book detail table with a
// descending index, and a tag table with a unique text key.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// gtest uses these to print QString and QStringList in failure messages as readable text; a list
// prints as its entries joined with commas inside brackets.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace dv::db::test
{

// The engine error code that f raises, 0 when it raises none.
inline int codeOf(const std::function<void()> &f)
{
    // Only EngineError is caught. Any other exception passes through and fails the test.
    try {
        f();
    } catch (const EngineError &e) {
        return e.code();
    }
    return 0;
}

// Builds a FieldDef in one call. A size of 0 suits types that take no size, and bytes and all
// other members keep FieldDef's defaults.
inline FieldDef fld(const char *name, FieldType type, int size = 0, bool required = false,
                    QVariant defaultValue = {})
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.size = size;
    f.required = required;
    f.defaultValue = defaultValue;
    return f;
}

// Tests address these fields and indexes by position, so reordering them breaks DatabaseTest: [1]
// is W_Katalog, [2] is W_Name, [3] is W_Jahr and [4] is W_Preis.
inline TableDef wineDef()
{
    TableDef t;
    t.name = QStringLiteral("TWine");
    t.fields = {fld("W_ID", FieldType::AutoInc),
                fld("W_Katalog", FieldType::Alpha, 32, true, QStringLiteral("Dorvane")),
                fld("W_Name", FieldType::Alpha, 16, true),
                fld("W_Jahr", FieldType::Short),
                fld("W_Preis", FieldType::Number),
                fld("W_Hidden", FieldType::Logical),
                fld("W_Datum", FieldType::Date),
                fld("W_Notiz", FieldType::Memo, 10),
                fld("W_Bild", FieldType::Graphic)};
    // The primary index has an empty name. W_Name_Idx adds W_ID as its second key, so equal names
    // still have a fixed order.
    t.indexes = {
        {QString(), {QStringLiteral("W_ID")}, IndexPrimary | IndexUnique | IndexMaintained},
        {QStringLiteral("W_Name_Idx"),
         {QStringLiteral("W_Name"), QStringLiteral("W_ID")},
         IndexMaintained | IndexCaseInsensitive},
        {QStringLiteral("W_Jahr_Idx"), {QStringLiteral("W_Jahr")}, IndexMaintained}};
    return t;
}

// A detail table of the wines, joined through W_ID. Its primary key pairs the wine key with its
// own AutoInc number.
inline TableDef bookDef()
{
    TableDef t;
    t.name = QStringLiteral("TBook");
    t.fields = {fld("W_ID", FieldType::Integer), fld("B_ID", FieldType::AutoInc),
                fld("B_Datum", FieldType::Date), fld("B_Anzahl", FieldType::Short)};
    // B_Datum_Idx is the only index in these definitions with IndexDescending.
    t.indexes = {{QString(),
                  {QStringLiteral("W_ID"), QStringLiteral("B_ID")},
                  IndexPrimary | IndexUnique | IndexMaintained},
                 {QStringLiteral("B_Datum_Idx"),
                  {QStringLiteral("W_ID"), QStringLiteral("B_Datum")},
                  IndexMaintained | IndexCaseInsensitive | IndexDescending}};
    return t;
}

inline TableDef tagDef()
{
    TableDef t;
    t.name = QStringLiteral("TTag");
    // Only this field is unique, through T_Code_Idx, which is not marked primary.
    FieldDef code = fld("T_Code", FieldType::Alpha, 8);
    FieldDef secret = fld("T_Secret", FieldType::Alpha, 6);
    // bytes makes T_Secret hold a blob that is cut to its size of 6.
    secret.bytes = true;
    t.fields = {code, fld("T_WineID", FieldType::Integer), fld("T_Used", FieldType::Logical),
                secret};
    t.indexes = {
        {QStringLiteral("T_Code_Idx"), {QStringLiteral("T_Code")}, IndexUnique | IndexMaintained}};
    return t;
}

class DbTest : public ::testing::Test
{
protected:
    // The password is set before open with CreateIfMissing, so the new file is protected by it,
    // and the tests that reopen the file use the same password.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.setFolder(dir.path());
        db.setPassword(QStringLiteral("secret"));
        db.open(Database::CreateIfMissing);
        db.createTable(wineDef());
        db.createTable(bookDef());
        db.createTable(tagDef());
    }

    // Inserts a wine by statement (independent of the cursor code) and returns its key.
    qint64 addWine(const QString &name, int year = 2000, bool hidden = false, double price = 0)
    {
        Query q(&db);
        q.setSql(QStringLiteral("INSERT INTO TWine (W_Katalog, W_Name, W_Jahr, W_Hidden, W_Preis) "
                                "VALUES ('Dorvane', :n, :y, :h, :p)"));
        q.setParam(QStringLiteral("n"), name);
        q.setParam(QStringLiteral("y"), year);
        q.setParam(QStringLiteral("h"), hidden);
        q.setParam(QStringLiteral("p"), price);
        q.execSql();
        // The new row is taken to have the highest key. That holds because AutoInc numbers only
        // grow and are never reused.
        return scalar(QStringLiteral("SELECT max(W_ID) FROM TWine")).toLongLong();
    }

    void addBooking(qint64 wine, const QDate &date, int count)
    {
        Query q(&db);
        q.setSql(QStringLiteral("INSERT INTO TBook (W_ID, B_Datum, B_Anzahl) VALUES (?, ?, ?)"));
        // Positional parameters are numbered from 1, matching the order of the ? marks.
        q.setParam(1, wine);
        q.setParam(2, date);
        q.setParam(3, count);
        q.execSql();
    }

    // Returns the first column of the first row of the statement's result.
    QVariant scalar(const QString &sql)
    {
        Query q(&db);
        q.setSql(sql);
        q.open();
        return q.field(0)->value();
    }

    // The values of one field over the whole view, from the first row.
    static QStringList column(Dataset &ds, const char *field)
    {
        QStringList out;
        // The view is rewound first, and the cursor is left at eof afterwards.
        ds.first();
        while (!ds.eof()) {
            out << ds.field(QString::fromLatin1(field))->asString();
            ds.next();
        }
        return out;
    }

    // dir is declared before db, so db is destroyed first and the connection is closed before the
    // temporary folder is removed.
    QTemporaryDir dir;
    Database db;
};

} // namespace dv::db::test
