// Statistics statements against plain SQL run by a separate Python script over the same file,
// the row count of a table, and the maintenance routines.
#include "tests/data/test_damo_fixture.h"

#include "platform/db/Database.h"
#include "platform/db/Error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>

using dv::test::DaMoTest;

namespace
{

// The oracle: each statistic worked out by Python from the plain rows of the two tables (no
// aggregate, filter or order of SQL), with the catalogue marker, the finished flag and the dates
// as the program's users mean them.
const char *const Oracle = R"PY(
import datetime, json, sqlite3, sys
con = sqlite3.connect(sys.argv[1])
con.row_factory = sqlite3.Row
today = datetime.date.fromisoformat(sys.argv[2])
wine = int(sys.argv[3])
since = today - datetime.timedelta(days=365)
wines = [dict(r) for r in con.execute("select * from wwein")]
books = [dict(r) for r in con.execute("select * from wkeller")]
own = sorted((w for w in wines if w["W_Katalog"] == "Dorvane"), key=lambda w: w["W_WeinID"])
own_ids = {w["W_WeinID"] for w in own}
own_books = [b for b in books if b["W_WeinID"] in own_ids]
day = lambda b: datetime.date.fromisoformat(b["K_Datum"][:10])
finished = lambda w: bool(w["W_Verstecken"])
def total(values):
    values = [v for v in values if v is not None]
    return sum(values) if values else None
def extreme(f, values):
    values = [v for v in values if v is not None]
    return f(values) if values else None
def by_type(ws, value):
    groups = {}
    for w in ws:
        groups.setdefault(w["W_Typ"], []).append(w)
    keys = sorted(groups, key=lambda t: (t is not None, t if t is not None else 0))
    return [[t, value(groups[t])] for t in keys]
ready = [w for w in own if (w["W_Bestand"] or 0) > 0 and not finished(w)
         and w["W_TrinkIdeal"] is not None and w["W_TrinkIdeal"] <= today.year]
r = {
 "0": [[total(b["K_Anzahl"] for b in own_books if b["K_Anzahl"] < 0 and since <= day(b) <= today)]],
 "1/0": [[total(w["W_Bestand"] for w in own if not finished(w))]],
 "1/1": [[total(w["W_Bestand"] for w in own if finished(w))]],
 "1/2": [[total(w["W_Bestand"] for w in own)]],
 "2": [[total(w["W_Bestand"] * w["W_Preis_Kauf"] for w in own if w["W_Bestand"] > 0)]],
 "3": [[len(ready)]],
 "4": [[total(w["W_Bestand"] for w in ready)]],
 "5": by_type(own, lambda g: len(g)),
 "6": [[extreme(max, (b["K_Datum"][:10] for b in books if b["W_WeinID"] == wine and b["K_Status"] == "E"))]],
 "7": [[extreme(max, (b["K_Datum"][:10] for b in own_books if b["K_Anzahl"] > 0))]],
 "8": [[extreme(max, (b["K_Datum"][:10] for b in own_books if b["K_Anzahl"] < 0))]],
 "9/0": [[extreme(min, (w["W_Jahrgang"] for w in own if not finished(w)))]],
 "9/1": [[extreme(min, (w["W_Jahrgang"] for w in own))]],
 "10/0": [[extreme(max, (w["W_Preis_Kauf"] for w in own if not finished(w)))]],
 "10/1": [[extreme(max, (w["W_Preis_Kauf"] for w in own))]],
 "11": [[total(-b["K_Anzahl"] for b in own_books if b["K_Anzahl"] < 0)]],
 "12": [[w["W_Bestand"], w["W_Preis_Kauf"], w["W_Preis_Zeit"], w["W_Waehrung"]] for w in own if w["W_Bestand"] > 0],
 "15": by_type(own, lambda g: total(w["W_Bestand"] for w in g)),
 "25/2026": by_type([w for w in own if w["W_TrinkIdeal"] == 2026], lambda g: total(w["W_Bestand"] for w in g)),
 "25/0": by_type([w for w in own if w["W_TrinkIdeal"] is None], lambda g: total(w["W_Bestand"] for w in g)),
}
print(json.dumps(r))
)PY";

// A cell as JSON: numbers as numbers, dates as ISO text, null as null.
QJsonValue Cell(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v.toDouble();
    }
}

bool SameCell(const QJsonValue &a, const QJsonValue &b)
{
    if (a.isDouble() && b.isDouble())
        return std::abs(a.toDouble() - b.toDouble()) < 1e-6;
    return a == b;
}

} // namespace

class DaMoStatistics : public DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        // Clock: 15 March 2024, so the last 365 days begin on 16 March 2023 (leap day between).
        const QString own = QString::fromLatin1(CatalogMarker);
        const QString cat = QStringLiteral("W_Katalog");
        const auto wine = [&](const QString &catalogue, int stock, double price, QVariant drunk,
                              QVariant ideal, QVariant type, QVariant vintage, double current,
                              int currency) {
            return addWine(QStringLiteral("W"), {{cat, catalogue},
                                                 {QStringLiteral("W_Bestand"), stock},
                                                 {QStringLiteral("W_Preis_Kauf"), price},
                                                 {QStringLiteral("W_Verstecken"), drunk},
                                                 {QStringLiteral("W_TrinkIdeal"), ideal},
                                                 {QStringLiteral("W_Typ"), type},
                                                 {QStringLiteral("W_Jahrgang"), vintage},
                                                 {QStringLiteral("W_Preis_Zeit"), current},
                                                 {QStringLiteral("W_Waehrung"), currency}});
        };
        first = wine(own, 6, 12.5, false, 2023, 1, 2015, 15.0, 0);
        wine(own, 3, 8.25, false, 2026, 1, 2019, 0.5, 1);
        wine(own, 0, 30.0, true, 2020, 2, 1998, 0, 0);
        wine(own, 12, 4.99, false, QVariant(), 3, 2021, 7.0, 1);
        wine(own, 2, 99.0, true, 2026, QVariant(), 2001, 120.0, 0);
        // Never marked finished (null): counts as not finished.
        wine(own, 1, 5.0, QVariant(), 2024, 2, QVariant(), 0, 0);
        // Ready by its year, but without bottles: not among the ready wines.
        wine(own, 0, 7.5, false, 2022, 3, 2018, 0, 0);
        const qint64 foreign = wine(QStringLiteral("Fremd"), 50, 500.0, false, 2020, 1, 1900, 0, 0);
        addBooking(first, 6, QDate(2022, 5, 1));
        addBooking(first, -1, QDate(2023, 3, 15)); // one day before the window
        addBooking(first, -2, QDate(2023, 3, 16)); // first day of the window
        addBooking(first, -3, QDate(2024, 2, 29));
        addBooking(first, 4, QDate(2024, 3, 1));
        addBooking(first, -1, QDate(2024, 3, 15));     // today
        addBooking(first + 1, -4, QDate(2024, 3, 16)); // after today
        addBooking(first + 1, 9, QDate(2024, 3, 20));
        // Bookings of a wine of another catalogue count nowhere.
        addBooking(foreign, 20, QDate(2024, 3, 14));
        addBooking(foreign, -7, QDate(2024, 3, 14));
    }

    QJsonObject oracle()
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"), QString::fromUtf8(Oracle),
                      folder + QString::fromLatin1(dv::db::Database::FileName),
                      shell.clock->current.date().toString(Qt::ISODate), QString::number(first)});
        EXPECT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
        return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    }

    qint64 first = 0;
};

TEST_F(DaMoStatistics, EveryKindMatchesPlainSqlOverTheSameFile)
{
    TDaMo &dm = createModule();
    const QJsonObject expected = oracle();
    ASSERT_FALSE(expected.isEmpty());
    const struct {
        const char *key;
        int kind, flag, value;
    } cases[] = {
        {"0", 0, 0, 0},          {"1/0", 1, 0, 0},   {"1/1", 1, 1, 0},         {"1/2", 1, 2, 0},
        {"2", 2, 0, 0},          {"3", 3, 0, 0},     {"4", 4, 0, 0},           {"5", 5, 0, 0},
        {"6", 6, 0, int(first)}, {"7", 7, 0, 0},     {"8", 8, 0, 0},           {"9/0", 9, 0, 0},
        {"9/1", 9, 1, 0},        {"10/0", 10, 0, 0}, {"10/1", 10, 1, 0},       {"11", 11, 0, 0},
        {"12", 12, 0, 0},        {"15", 15, 0, 0},   {"25/2026", 25, 0, 2026}, {"25/0", 25, 0, 0},
    };
    for (const auto &c : cases) {
        dv::db::Query &q = StatQuery(c.kind, dm.Query1, c.flag, c.value);
        ASSERT_TRUE(q.isActive()) << c.key;
        QJsonArray rows;
        for (q.first(); !q.eof(); q.next()) {
            QJsonArray row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row.append(Cell(q.field(i)->value()));
            rows.append(row);
        }
        QJsonArray want = expected.value(QLatin1String(c.key)).toArray();
        // Kind 12 has no order of its own: compare its rows as a set.
        if (c.kind == 12) {
            const auto sorted = [](const QJsonArray &a) {
                QVariantList l = a.toVariantList();
                std::sort(l.begin(), l.end(), [](const QVariant &x, const QVariant &y) {
                    return x.toList().value(0).toDouble() * 1e6 + x.toList().value(1).toDouble() <
                           y.toList().value(0).toDouble() * 1e6 + y.toList().value(1).toDouble();
                });
                return QJsonArray::fromVariantList(l);
            };
            rows = sorted(rows);
            want = sorted(want);
        }
        ASSERT_EQ(rows.size(), want.size()) << c.key;
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray got = rows[r].toArray(), exp = want[r].toArray();
            ASSERT_EQ(got.size(), exp.size()) << c.key;
            for (int i = 0; i < got.size(); ++i)
                EXPECT_TRUE(SameCell(got[i], exp[i]))
                    << c.key << " row " << r << " column " << i << ": "
                    << QJsonDocument(got).toJson(QJsonDocument::Compact).constData() << " vs "
                    << QJsonDocument(exp).toJson(QJsonDocument::Compact).constData();
        }
    }
    // The window of kind 0 holds 16 March 2023 up to today: −2, −3, −1 (the other catalogue's
    // −7 of yesterday not counted).
    EXPECT_EQ(StatQuery(0, dm.Query1).field(0)->asInteger(), -6);
    // The finished flag never set counts as not finished; ready wines have bottles and are not
    // finished: the 6 and the 1 bottles of 2023 and 2024.
    EXPECT_EQ(StatQuery(1, dm.Query1, 0).field(0)->asInteger(), 6 + 3 + 12 + 1);
    EXPECT_EQ(StatQuery(3, dm.Query1).field(0)->asInteger(), 2);
    EXPECT_EQ(StatQuery(4, dm.Query1).field(0)->asInteger(), 7);
    // Dates come back as dates.
    EXPECT_EQ(StatQuery(6, dm.Query1, 0, int(first)).field(0)->asDate(), QDate(2024, 3, 1));
}

// The stock overview's figures read in two passes are those of the single kinds.
TEST_F(DaMoStatistics, StockFiguresAreThoseOfTheKinds)
{
    TDaMo &dm = createModule();
    const QJsonObject expected = oracle();
    ASSERT_FALSE(expected.isEmpty());
    const auto value = [&](const char *key) {
        return expected.value(QLatin1String(key)).toArray().at(0).toArray().at(0);
    };
    for (bool withFinished : {false, true}) {
        dv::db::Query q(&dm.DbDV);
        const TStockFigures f = StockFigures(q, withFinished);
        EXPECT_EQ(f.Bottles, value("1/0").toInteger());
        EXPECT_EQ(f.Withdrawn, value("11").toInteger());
        EXPECT_EQ(f.ReadyWines, value("3").toInteger());
        EXPECT_EQ(f.ReadyBottles, QString::number(value("4").toInteger()));
        EXPECT_EQ(f.LastStored.toString(Qt::ISODate), value("7").toString());
        EXPECT_EQ(f.LastWithdrawn.toString(Qt::ISODate), value("8").toString());
        EXPECT_EQ(f.OldestVintage,
                  QString::number(value(withFinished ? "9/1" : "9/0").toInteger()));
        EXPECT_DOUBLE_EQ(f.Dearest, value(withFinished ? "10/1" : "10/0").toDouble());
    }
}

// own_wine() answers as the subquery it stands for, "+id in (select w_weinid from wwein where
// w_katalog = marker)", for every kind of value an id may hold.
TEST_F(DaMoStatistics, OwnWineAnswersAsTheSubqueryDoes)
{
    TDaMo &dm = createModule();
    RegisterStatisticsFunctions(dm.DbDV);
    RegisterStatisticsFunctions(dm.DbDV); // known already: nothing changes
    dv::db::Query q(&dm.DbDV);
    q.setSql(QStringLiteral(
        "with ids(x) as (values (:own), (:foreign), (999999), (cast(:own as text)), "
        "(cast(:own as real)), (:own + 0.5), (' ' || :own || ' '), ('abc'), (x'01'), (null), "
        "(-1), (0)) "
        "select x, own_wine(x, :Katalog), "
        "+x in (select w_weinid from wwein where w_katalog = :Katalog) from ids"));
    q.setParam(QStringLiteral("own"), first);
    dv::db::Query foreign(&dm.DbDV);
    foreign.setSql(QStringLiteral("select w_weinid from wwein where w_katalog <> 'Dorvane'"));
    foreign.open();
    ASSERT_FALSE(foreign.isEmpty());
    q.setParam(QStringLiteral("foreign"), foreign.field(0)->asInteger());
    q.setParam(QStringLiteral("Katalog"), QString::fromLatin1(CatalogMarker));
    q.open();
    ASSERT_EQ(q.recordCount(), 12);
    int own = 0;
    for (q.first(); !q.eof(); q.next()) {
        const QString id = q.field(0)->asString();
        EXPECT_EQ(q.field(1)->isNull(), q.field(2)->isNull()) << id.toStdString();
        EXPECT_EQ(q.field(1)->asInteger(), q.field(2)->asInteger()) << id.toStdString();
        own += int(q.field(1)->asInteger());
    }
    // The id as a number, as text, as a real and as text with blanks.
    EXPECT_EQ(own, 4);
}

// The statistics count the own wines as they are when a statement runs: after a change that
// this connection or another one committed, of a marker or of the wines, and inside a
// transaction that is then taken back.
TEST_F(DaMoStatistics, TheOwnWinesAreThoseOfTheMomentOfEachStatement)
{
    TDaMo &dm = createModule();
    const auto withdrawn = [&] { return StatQuery(11, dm.Query1).field(0)->asInteger(); };
    // Withdrawals of the own wines: 1, 2, 3 and 1 of the first, 4 of the second.
    ASSERT_EQ(withdrawn(), 11);
    ASSERT_EQ(withdrawn(), 11); // the same again

    // Another connection makes the wine of the other catalogue an own one (7 taken out).
    const qint64 foreign =
        scalar(QStringLiteral("select w_weinid from wwein where w_katalog = 'Fremd'")).toLongLong();
    db.execute(
        QStringLiteral("update wwein set w_katalog = 'Dorvane' where w_weinid = %1").arg(foreign));
    EXPECT_EQ(withdrawn(), 18);

    // The module's own connection adds an own wine with 5 bottles taken out.
    dm.DbDV.execute(
        QStringLiteral("insert into wwein (w_name, w_katalog) values ('Neu', 'Dorvane')"));
    const qint64 added = scalar(QStringLiteral("select max(w_weinid) from wwein")).toLongLong();
    dm.DbDV.execute(QStringLiteral("insert into wkeller (w_weinid, k_anzahl, k_datum) values "
                                   "(%1, -5, '2024-03-10')")
                        .arg(added));
    EXPECT_EQ(withdrawn(), 23);

    // Another marker asks for other wines, and the own ones are still found after it.
    dv::db::Query other(&dm.DbDV);
    other.setSql(QStringLiteral("select count(*) from wkeller where own_wine(w_weinid, 'Fremd')"));
    other.open();
    EXPECT_EQ(other.field(0)->asInteger(), 0);
    other.close();
    EXPECT_EQ(withdrawn(), 23);

    // Inside a transaction the first wine leaves the own ones; taken back, it is one again.
    {
        dv::db::Transaction tx(dm.DbDV);
        dm.DbDV.execute(
            QStringLiteral("update wwein set w_katalog = 'Fremd' where w_weinid = %1").arg(first));
        EXPECT_EQ(withdrawn(), 16);
        dm.Query1.close();
    } // not committed: rolled back
    EXPECT_EQ(withdrawn(), 23);

    // Another connection deletes the added wine.
    db.execute(QStringLiteral("delete from wwein where w_weinid = %1").arg(added));
    EXPECT_EQ(withdrawn(), 18);
}

// The stock overview's cellar-book figures are those of kinds 7, 8 and 11, also where the cellar
// book holds values the program never writes (a count that is not a whole number, a date that is
// no ISO text, dates of another shape, missing dates).
TEST_F(DaMoStatistics, StockFiguresOverOddCellarBookValues)
{
    TDaMo &dm = createModule();
    const struct {
        const char *what;
        const char *count;
        const char *date;
    } cases[] = {
        {"a count with a fraction", "-2.5", "'2024-03-02'"},
        {"a count as text", "'drei'", "'2024-03-02'"},
        {"a date of digits only", "-1", "20240303"},
        {"a date with a time", "-1", "'2024-03-15 18:30'"},
        {"a date of another shape", "5", "'2024-3-16'"},
        {"no date", "-2", "null"},
        {"a later date of another shape", "-1", "'2025'"},
    };
    for (const auto &c : cases) {
        dm.DbDV.execute(QStringLiteral("insert into wkeller (w_weinid, k_anzahl, k_datum) values "
                                       "(%1, %2, %3)")
                            .arg(first)
                            .arg(QString::fromLatin1(c.count), QString::fromLatin1(c.date)));
        dv::db::Query q(&dm.DbDV);
        const TStockFigures f = StockFigures(q, false);
        dv::db::Query kind(&dm.DbDV);
        EXPECT_EQ(f.Withdrawn, StatQuery(11, kind).field(0)->asInteger()) << c.what;
        EXPECT_EQ(f.LastStored, StatQuery(7, kind).field(0)->asDate()) << c.what;
        EXPECT_EQ(f.LastWithdrawn, StatQuery(8, kind).field(0)->asDate()) << c.what;
        dm.DbDV.execute(QStringLiteral("delete from wkeller where k_buchid = "
                                       "(select max(k_buchid) from wkeller)"));
    }
}

// The stock overview's wine figures and its rows with stock, read in one pass, are those of the
// kinds 1, 3, 4, 9, 10 and 12 also when a wine holds a value of another kind than the program
// stores (the statements then decide).
TEST_F(DaMoStatistics, StockFiguresOverOddWineValues)
{
    TDaMo &dm = createModule();
    const struct {
        const char *what;
        const char *column;
        const char *value;
    } cases[] = {
        {"nothing odd", "w_name", "'Gewöhnlich'"},
        {"a stock as text", "w_bestand", "'zwei'"},
        {"a stock with a fraction", "w_bestand", "2.5"},
        {"a finished flag as text", "w_verstecken", "'true'"},
        {"an ideal year as text", "w_trinkideal", "'bald'"},
        {"a vintage as text", "w_jahrgang", "'alt'"},
        {"a price as text", "w_preis_kauf", "'teuer'"},
        {"a whole-number price", "w_preis_kauf", "1000"},
    };
    for (const auto &c : cases) {
        dm.DbDV.execute(QStringLiteral("insert into wwein (w_katalog, w_name, w_bestand, "
                                       "w_preis_kauf, w_jahrgang, w_trinkideal) values "
                                       "('Dorvane', 'Sonderfall', 4, 9.5, 1950, 2020)"));
        dm.DbDV.execute(QStringLiteral("update wwein set %1 = %2 where w_weinid = "
                                       "(select max(w_weinid) from wwein)")
                            .arg(QString::fromLatin1(c.column), QString::fromLatin1(c.value)));
        for (bool withFinished : {false, true}) {
            dv::db::Query q(&dm.DbDV);
            qint64 rows = 0;
            double value = 0;
            const TStockFigures f = StockFigures(q, withFinished, [&](const TStockValueRow &r) {
                ++rows;
                value += double(r.Stock) * r.Purchase;
            });
            dv::db::Query kind(&dm.DbDV);
            const int flag = withFinished ? 1 : 0;
            EXPECT_EQ(f.Bottles, StatQuery(1, kind, 0).field(0)->asInteger()) << c.what;
            EXPECT_EQ(f.ReadyWines, StatQuery(3, kind).field(0)->asInteger()) << c.what;
            EXPECT_EQ(f.ReadyBottles, StatQuery(4, kind).field(0)->asString()) << c.what;
            EXPECT_EQ(f.OldestVintage, StatQuery(9, kind, flag).field(0)->asString()) << c.what;
            EXPECT_DOUBLE_EQ(f.Dearest, StatQuery(10, kind, flag).field(0)->asFloat()) << c.what;
            StatQuery(12, kind);
            EXPECT_EQ(rows, kind.recordCount()) << c.what;
            double expected = 0;
            for (kind.first(); !kind.eof(); kind.next())
                expected += double(kind.field(0)->asInteger()) * kind.field(1)->asFloat();
            EXPECT_DOUBLE_EQ(value, expected) << c.what;
        }
        dm.DbDV.execute(QStringLiteral("delete from wwein where w_weinid = "
                                       "(select max(w_weinid) from wwein)"));
    }
}

TEST_F(DaMoStatistics, KindWithoutStatementLeavesTheQueryClosed)
{
    TDaMo &dm = createModule();
    StatQuery(1, dm.Query1, 2);
    for (int kind : {13, 14, 16, 24, 26, -1}) {
        dv::db::Query &q = StatQuery(kind, dm.Query1);
        EXPECT_FALSE(q.isActive()) << kind;
        EXPECT_TRUE(q.sql().isEmpty()) << kind;
        EXPECT_TRUE(q.field(0) == nullptr || q.field(0)->isNull());
    }
}

TEST_F(DaMoStatistics, CountQueryCountsTheLexiconOfOneLanguage)
{
    for (const char *code : {"DE", "DE", "EN"})
        insert(QStringLiteral("WAbc"), {{QStringLiteral("X_Filter"), QString::fromLatin1(code)},
                                        {QStringLiteral("X_Begriff"), QStringLiteral("Begriff")}});
    TDaMo &dm = createModule();
    EXPECT_EQ(CountQuery(1, dm.Query1, QStringLiteral("DE"), QStringLiteral("wabc")),
              QStringLiteral("2"));
    EXPECT_EQ(CountQuery(1, dm.Query1, QStringLiteral("EN"), QStringLiteral("wabc")),
              QStringLiteral("1"));
    EXPECT_EQ(CountQuery(1, dm.Query1, QStringLiteral("DE"), QStringLiteral("wwein")),
              QStringLiteral("8"));
    EXPECT_EQ(CountQuery(1, dm.Query1, QStringLiteral("DE"), QStringLiteral("wkeller")),
              QStringLiteral("10"));
    // A language code is a value, never statement text.
    EXPECT_EQ(CountQuery(1, dm.Query1, QStringLiteral("DE' or '1'='1"), QStringLiteral("wabc")),
              QStringLiteral("0"));
    EXPECT_THROW(
        CountQuery(1, dm.Query1, QStringLiteral("DE"), QStringLiteral("wwein; delete from wwein")),
        dv::db::EngineError);
    EXPECT_EQ(CountQuery(2, dm.Query1, QStringLiteral("DE"), QStringLiteral("wwein")), QString());
}

TEST_F(DaMoTest, PackAndReindexLeaveTheTableAsDocumented)
{
    for (int i = 0; i < 20; ++i)
        addWine(QStringLiteral("P%1").arg(i));
    TDaMo &dm = createModule();
    dm.TPack.setTableName(QStringLiteral("WWein.DB"));
    dm.TWein.close();

    PackTable(dm.TPack);
    EXPECT_FALSE(dm.TPack.isActive());
    EXPECT_FALSE(dm.TPack.isExclusive());
    RegenIndexes(dm.TPack);
    EXPECT_TRUE(dm.TPack.isActive());
    EXPECT_FALSE(dm.TPack.isExclusive());
    EXPECT_EQ(dm.TPack.recordCount(), 20);
    dm.TPack.close();

    // While another cursor holds the table, neither runs, and the table is left shared.
    dv::db::Table other(&db);
    other.setTableName(QStringLiteral("WWein"));
    other.open();
    for (auto *routine : {&PackTable, &RegenIndexes}) {
        try {
            routine(dm.TPack);
            ADD_FAILURE() << "exclusive use granted while the table is open elsewhere";
        } catch (const dv::db::EngineError &e) {
            EXPECT_EQ(e.code(), dv::db::TableInUse);
        }
        EXPECT_FALSE(dm.TPack.isActive());
        EXPECT_FALSE(dm.TPack.isExclusive());
    }
    // Several tables at once: one held elsewhere stops them all before anything is rewritten.
    QStringList told;
    try {
        PackTables(dm.TPack, {QStringLiteral("WCuvora.DB"), QStringLiteral("WWein.DB")},
                   [&told](const QString &t) { told << t; });
        ADD_FAILURE() << "exclusive use granted while the table is open elsewhere";
    } catch (const dv::db::EngineError &e) {
        EXPECT_EQ(e.code(), dv::db::TableInUse);
    }
    EXPECT_EQ(told, (QStringList{"WCuvora.DB", "WWein.DB"}));
    EXPECT_FALSE(dm.TPack.isActive());
    EXPECT_FALSE(dm.TPack.isExclusive());
    EXPECT_EQ(other.recordCount(), 20);
}
