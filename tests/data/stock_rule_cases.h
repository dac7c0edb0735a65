// One table of bookings and what they leave in the wine, for every road a booking takes: the
// stock rule itself, the cellar-book page's store-in, withdrawal, correction and deletion, the
// quick withdrawal by a tag's code, and the import's first booking. Each road runs the cases it
// can book (see Runs); all of them must leave the wine the same.
//
// The rule: the stock is the sum of the cellar book; with DefSetEmty the wine is finished
// exactly when that stock is 0, without it the finished flag stays as it was; the last store-in
// date is the latest date of the store-in rows, none without one.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "tests/support/InsertRow.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <ostream>
#include <vector>

namespace dv::test
{

// The scripted clock's day and time (ScriptedClock).
inline const QDate StockToday(2024, 3, 15);
inline const QDateTime StockNow(StockToday, QTime(10, 30, 0));

// What a wine holds of its cellar book.
struct WineStock {
    int stock = 0;
    bool finished = false;
    QDate lastStored; // invalid: none
    bool operator==(const WineStock &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const WineStock &s)
{
    return os << "{stock " << s.stock << ", finished " << s.finished << ", last store-in "
              << (s.lastStored.isValid() ? s.lastStored.toString(Qt::ISODate).toStdString()
                                         : std::string("none"))
              << "}";
}

// A row of the cellar book: bottles stored in (status "E") when above 0, taken out ("A")
// below.
struct BookRow {
    int quantity = 0;
    QDate date;
};

enum class StockChange {
    StoreIn, // `quantity` bottles stored in on `date`
    TakeOut, // `quantity` bottles taken out on `date`
    Correct, // the book's row `row` corrected to `quantity` bottles on `date`
    Delete,  // the book's row `row` deleted
};

struct StockRuleCase {
    const char *name;
    std::vector<BookRow> book; // the cellar book before, oldest first, each on its own day
    WineStock before;          // what the wine holds (it may disagree with its book)
    bool emptyIsFinished;      // Setup DefSetEmty
    StockChange change;
    int quantity = 0; // bottles (a positive number also for a withdrawal)
    QDate date;
    int row = -1; // Correct, Delete: index into `book`
    WineStock after;

    // The roads that can book the change: the quick withdrawal takes one bottle out today,
    // the import stores bottles in today into a wine without a cellar book.
    bool quickCan() const
    {
        return change == StockChange::TakeOut && quantity == 1 && date == StockToday;
    }
    bool importCan() const
    {
        return change == StockChange::StoreIn && date == StockToday && book.empty();
    }
};

inline const QDate D1(2024, 1, 5);
inline const QDate D2(2024, 2, 1);

inline const StockRuleCase StockRuleCases[] = {
    {"store into an empty book",
     {},
     {0, false, {}},
     false,
     StockChange::StoreIn,
     6,
     StockToday,
     -1,
     {6, false, StockToday}},
    {"first store-in of a finished wine, option on",
     {},
     {0, true, {}},
     true,
     StockChange::StoreIn,
     4,
     StockToday,
     -1,
     {4, false, StockToday}},
    {"first store-in of a finished wine, option off",
     {},
     {0, true, {}},
     false,
     StockChange::StoreIn,
     4,
     StockToday,
     -1,
     {4, true, StockToday}},
    {"store into a drunk-up wine, option on",
     {{2, D1}, {-2, D2}},
     {0, true, D1},
     true,
     StockChange::StoreIn,
     3,
     StockToday,
     -1,
     {3, false, StockToday}},
    {"an earlier store-in keeps the later date",
     {{2, D2}},
     {2, false, D2},
     false,
     StockChange::StoreIn,
     1,
     D1,
     -1,
     {3, false, D2}},
    {"take one of two out, option on",
     {{2, D1}},
     {2, false, D1},
     true,
     StockChange::TakeOut,
     1,
     StockToday,
     -1,
     {1, false, D1}},
    {"take the last bottle out, option on",
     {{1, D1}},
     {1, false, D1},
     true,
     StockChange::TakeOut,
     1,
     StockToday,
     -1,
     {0, true, D1}},
    {"take the last bottle out, option off",
     {{1, D1}},
     {1, false, D1},
     false,
     StockChange::TakeOut,
     1,
     StockToday,
     -1,
     {0, false, D1}},
    {"take out of a wine whose stock disagrees with its book",
     {{4, D1}, {-1, D2}},
     {9, false, D1},
     false,
     StockChange::TakeOut,
     1,
     StockToday,
     -1,
     {2, false, D1}},
    {"take out of a wine without its last store-in date",
     {{3, D1}, {2, D2}},
     {5, false, {}},
     false,
     StockChange::TakeOut,
     1,
     StockToday,
     -1,
     {4, false, D2}},
    {"take three out on a day of its own",
     {{6, D1}},
     {6, false, D1},
     true,
     StockChange::TakeOut,
     3,
     D2,
     -1,
     {3, false, D1}},
    {"correct a store-in's bottles",
     {{6, D1}, {-2, D2}},
     {4, false, D1},
     true,
     StockChange::Correct,
     3,
     D1,
     0,
     {1, false, D1}},
    {"correct a store-in's date",
     {{2, D1}},
     {2, false, D1},
     false,
     StockChange::Correct,
     2,
     D2,
     0,
     {2, false, D2}},
    {"delete the latest store-in",
     {{2, D1}, {3, D2}},
     {5, false, D2},
     false,
     StockChange::Delete,
     0,
     {},
     1,
     {2, false, D1}},
    {"delete the withdrawal that drank the wine up, option on",
     {{2, D1}, {-2, D2}},
     {0, true, D1},
     true,
     StockChange::Delete,
     0,
     {},
     1,
     {2, false, D1}},
    {"delete the only store-in, option on",
     {{2, D1}},
     {2, false, D1},
     true,
     StockChange::Delete,
     0,
     {},
     0,
     {0, true, {}}},
};

// The cellar book after the change.
inline std::vector<BookRow> BookAfter(const StockRuleCase &c)
{
    std::vector<BookRow> book = c.book;
    switch (c.change) {
    case StockChange::StoreIn:
        book.push_back({c.quantity, c.date});
        break;
    case StockChange::TakeOut:
        book.push_back({-c.quantity, c.date});
        break;
    case StockChange::Correct:
        book[size_t(c.row)] = {book[size_t(c.row)].quantity < 0 ? -c.quantity : c.quantity, c.date};
        break;
    case StockChange::Delete:
        book.erase(book.begin() + c.row);
        break;
    }
    return book;
}

// The case's wine and cellar book stored through cursors of their own; the book's keys in the
// order of `book`.
struct StockRuleWine {
    qint64 wine = 0;
    QList<qint64> bookings;
};

// The name of the case's wine: "Fall 1" for the first case of the table.
inline QString StockRuleWineName(const StockRuleCase &c)
{
    return QStringLiteral("Fall %1").arg(&c - StockRuleCases + 1);
}

inline StockRuleWine StoreStockRuleWine(dv::db::Database &db, const StockRuleCase &c,
                                        const QList<QPair<QString, QVariant>> &more = {},
                                        const std::vector<BookRow> *bookInstead = nullptr)
{
    QList<QPair<QString, QVariant>> values{
        {QStringLiteral("W_Name"), StockRuleWineName(c)},
        {QStringLiteral("W_Bestand"), c.before.stock},
        {QStringLiteral("W_Verstecken"), c.before.finished},
        {QStringLiteral("W_Datum_E"),
         c.before.lastStored.isValid() ? QVariant(c.before.lastStored) : QVariant()}};
    values += more;
    StockRuleWine w;
    w.wine = insertRow(db, QStringLiteral("WWein"), values);
    int stock = 0;
    for (const BookRow &r : bookInstead ? *bookInstead : c.book) {
        w.bookings << insertRow(db, QStringLiteral("WKeller"),
                                {{QStringLiteral("W_WeinID"), w.wine},
                                 {QStringLiteral("K_Status"),
                                  r.quantity < 0 ? QStringLiteral("A") : QStringLiteral("E")},
                                 {QStringLiteral("K_Anzahl"), r.quantity},
                                 {QStringLiteral("K_Bestand"), stock},
                                 {QStringLiteral("K_Datum"), r.date}});
        stock += r.quantity;
    }
    return w;
}

// What the wine holds, read from the database file (a connection of the test's own sees only
// what is committed).
inline WineStock StoredWineStock(dv::db::Database &db, qint64 wine)
{
    dv::db::Query q(&db);
    q.setSql(QStringLiteral(
        "select W_Bestand, W_Verstecken, W_Datum_E from WWein where W_WeinID = :wine"));
    q.setParam(QStringLiteral("wine"), wine);
    q.open();
    return {int(q.field(0)->asInteger()), q.field(1)->asBoolean(), q.field(2)->asDate()};
}

inline QDateTime StoredChangeStamp(dv::db::Database &db, qint64 wine)
{
    dv::db::Query q(&db);
    q.setSql(QStringLiteral("select W_Datum_G from WWein where W_WeinID = :wine"));
    q.setParam(QStringLiteral("wine"), wine);
    q.open();
    return q.field(0)->asDateTime();
}

} // namespace dv::test
