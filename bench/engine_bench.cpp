// The table engine against the raw SQLite C API on the same file in the same run. Every case
// exists twice, "engine/<case>" and "raw/<case>"; after the run a table gives the ratio of the
// two for each case. The raw side reads what the engine reads (every column of every row for
// an open, the same rows for a filter) but keeps nothing.
#include "bench/generate_cellar.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace dv::db;

namespace
{

// Passed to generateCellar and then to Database::setPassword, so the engine can open the file it
// generated; the raw connection opens the same file through sqlite3_open_v2 without it.
const QString Password = QStringLiteral("bench");

// One shared fixture for both sides: the engine's Database and a raw sqlite3 handle on the very
// same file, so every engine/raw pair reads identical rows. The handle is owned here and closed in
// the destructor; wines and bookings hold the generated counts that the cases report as their
// "rows" counters.
struct Cellar {
    QTemporaryDir dir;
    Database db;
    sqlite3 *raw = nullptr;
    qint64 wines = 0;
    qint64 bookings = 0;

    Cellar()
    {
        // The database is fully generated before either connection opens, so neither side ever
        // reads a file that is still being written.
        const auto counts = dv::bench::generateCellar(dir.path(), Password);
        wines = counts.wines;
        bookings = counts.bookings;
        // The summary goes to stderr, so it stays apart from the console reporter's table and the
        // ratio table on stdout.
        std::fprintf(stderr, "%s\n", qPrintable(dv::bench::describeCellar(counts)));
        db.setFolder(dir.path());
        db.setPassword(Password);
        db.open();
        // The raw side opens the path the engine reports instead of building its own, so both
        // sides always name the same file. It is opened read-write because the post_edit and
        // post_insert cases write through it.
        sqlite3_open_v2(QFile::encodeName(db.filePath()).constData(), &raw, SQLITE_OPEN_READWRITE,
                        nullptr);
        // FULL sync decides what each COMMIT in raw/post_edit and raw/post_insert costs on this
        // connection.
        sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    ~Cellar() { sqlite3_close_v2(raw); }
};

// Function-local static, built on the first call. In main that is the collation registration,
// before any case runs, so no case pays the generation time. Every case after that shares the same
// file, including the rows the post cases add.
Cellar &cellar()
{
    static Cellar c;
    return c;
}

// Steps a statement and reads every column as the engine would keep it.
qint64 drain(sqlite3_stmt *s)
{
    qint64 rows = 0;
    // The column count is fixed by the prepared statement, so it is read once before stepping.
    const int n = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            // Each value is fetched through the accessor of its stored type, so SQLite does no
            // conversion, and text and blobs are actually produced rather than only counted.
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(s, i));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(s, i));
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(s, i));
                break;
            case SQLITE_BLOB:
                benchmark::DoNotOptimize(sqlite3_column_blob(s, i));
                break;
            // SQLITE_NULL has nothing to fetch.
            default:
                break;
            }
        }
        ++rows;
    }
    return rows;
}

// Prepares, drains and finalizes on every call, so compiling the SQL falls inside the timed loop
// of each case that uses it; the result is drain's row count.
qint64 rawQuery(const char *sql)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(cellar().raw, sql, -1, &s, nullptr);
    const qint64 rows = drain(s);
    sqlite3_finalize(s);
    return rows;
}

// The engine's select list for WWein: memos and pictures only as null flags.
QByteArray wineSelect(const char *whereAndOrder)
{
    // The column list comes from the engine's own table definition, so the raw side selects the
    // same columns in the same order.
    const TableDef def = cellar().db.tableDef(QStringLiteral("WWein"));
    QStringList cols{QStringLiteral("rowid")};
    for (const FieldDef &f : def.fields) {
        // Example: a Memo field named X becomes ("X" IS NOT NULL), which SQLite returns as integer
        // 0 or 1, so the memo's text is never read. Any other field becomes "X" and is read in
        // full.
        const bool deferred = f.type == FieldType::Memo || f.type == FieldType::Graphic;
        cols << (deferred ? QStringLiteral("(\"%1\" IS NOT NULL)") : QStringLiteral("\"%1\""))
                    .arg(f.name);
    }
    // Example: wineSelect("WHERE W_WeinID = ?1") gives SELECT rowid, "…", … FROM WWein WHERE
    // W_WeinID = ?1, returned as UTF-8 ready for sqlite3_prepare_v2.
    return QStringLiteral("SELECT %1 FROM WWein %2")
        .arg(cols.join(QLatin1String(", ")), QString::fromUtf8(whereAndOrder))
        .toUtf8();
}

// Pairs the engine's index name with the ORDER BY that makes the raw side return rows in that
// index's order. rowid ends each order, so ties always come out the same way.
struct IndexCase {
    const char *name;
    const char *order;
};
// state.range(0) indexes this array, and main registers one engine and one raw open case per
// entry. The COLLATE INTL order works on the raw connection only after main has registered that
// collation.
const IndexCase Indexes[] = {
    {"", "ORDER BY W_WeinID, rowid"},
    {"W_Katalog_Idx", "ORDER BY W_Katalog COLLATE INTL, W_Name COLLATE INTL, rowid"},
    {"W_Land", "ORDER BY W_Land, rowid"},
    {"W_Rebsorte", "ORDER BY W_Rebsorte, rowid"},
};

// A fresh Table per iteration, so construction, open and destruction are all timed; recordCount is
// kept alive against the optimizer.
void engineOpen(benchmark::State &state)
{
    const IndexCase &ic = Indexes[state.range(0)];
    for (auto _ : state) {
        Table t(&cellar().db);
        t.setTableName(QStringLiteral("WWein"));
        t.setIndexName(QString::fromLatin1(ic.name));
        t.open();
        benchmark::DoNotOptimize(t.recordCount());
    }
    // The counter is the generated wine count, not what the table returned.
    state.counters["rows"] = double(cellar().wines);
}

void rawOpen(benchmark::State &state)
{
    // The raw side uses the same collation, registered on its connection.
    const IndexCase &ic = Indexes[state.range(0)];
    // Built once outside the loop, so the table-definition lookup is not timed.
    const QByteArray sql = wineSelect(ic.order);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawQuery(sql.constData()));
    state.counters["rows"] = double(cellar().wines);
}

void engineFilteredOpen(benchmark::State &state)
{
    // Uses the engine's bracketed filter syntax. The "rows" counter is the record count of the
    // last iteration, so it shows how many wines matched.
    for (auto _ : state) {
        Table t(&cellar().db);
        t.setTableName(QStringLiteral("WWein"));
        t.setFilter(QStringLiteral("[W_Katalog]='Dorvane' and w_verstecken <> 'true'"));
        t.setFiltered(true);
        t.open();
        state.counters["rows"] = t.recordCount();
    }
}

void rawFilteredOpen(benchmark::State &state)
{
    // The same selection written in plain SQL and ordered like the primary case. Its counter is
    // the raw row count, so the two counters can be set side by side.
    const QByteArray sql =
        wineSelect("WHERE W_Katalog = 'Dorvane' AND W_Verstecken IS NOT 1 ORDER BY W_WeinID");
    for (auto _ : state)
        state.counters["rows"] = double(rawQuery(sql.constData()));
}

void engineScroll(benchmark::State &state)
{
    // The table is opened once outside the loop. Each iteration walks every record from first to
    // eof, so only cursor moves and the two field reads are timed.
    Table t(&cellar().db);
    t.setTableName(QStringLiteral("WWein"));
    t.open();
    // Field pointers are looked up once and reused across all iterations.
    Field *name = t.field(QStringLiteral("W_Name"));
    Field *stock = t.field(QStringLiteral("W_Bestand"));
    for (auto _ : state) {
        qint64 sum = 0;
        for (t.first(); !t.eof(); t.next()) {
            sum += stock->asInteger();
            benchmark::DoNotOptimize(name->asString());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(cellar().wines);
}

void rawScroll(benchmark::State &state)
{
    // Prepares inside the loop and reads only the two columns engineScroll reads. The name is
    // turned into a QString, as asString returns one.
    for (auto _ : state) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(cellar().raw, "SELECT W_Name, W_Bestand FROM WWein ORDER BY W_WeinID",
                           -1, &s, nullptr);
        qint64 sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            sum += sqlite3_column_int64(s, 1);
            benchmark::DoNotOptimize(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = double(cellar().wines);
}

void engineFindKey(benchmark::State &state)
{
    Table t(&cellar().db);
    t.setTableName(QStringLiteral("WWein"));
    t.open();
    // Seed 7 here and in rawFindKey gives both sides the same key sequence. bounded(n) yields
    // 0..n-1, so keys run 1..wines and match the ids the generator writes (wine w gets id w+1):
    // with 50,000 wines every key drawn exists.
    QRandomGenerator rng(7);
    for (auto _ : state)
        benchmark::DoNotOptimize(t.findKey({qint64(rng.bounded(int(cellar().wines)) + 1)}));
}

void rawFindKey(benchmark::State &state)
{
    // Prepared once and reset before each bind, so only binding, stepping and reading one full row
    // are timed, not compiling.
    const QByteArray sql = wineSelect("WHERE W_WeinID = ?1");
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(cellar().raw, sql.constData(), -1, &s, nullptr);
    QRandomGenerator rng(7);
    for (auto _ : state) {
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, rng.bounded(int(cellar().wines)) + 1);
        benchmark::DoNotOptimize(drain(s));
    }
    sqlite3_finalize(s);
}

void enginePostEdit(benchmark::State &state)
{
    Table t(&cellar().db);
    t.setTableName(QStringLiteral("WWein"));
    t.open();
    // The counter makes each posted value differ from the last ("Regal 1", "Regal 2", and so on),
    // so every post writes a change.
    int i = 0;
    for (auto _ : state) {
        // Edits the record the table stands on after open. Nothing moves the cursor, so every
        // iteration edits that same row.
        t.edit();
        t.field(QStringLiteral("W_LagerPlatz"))->setAsString(QStringLiteral("Regal %1").arg(++i));
        t.post();
    }
}

void rawPostEdit(benchmark::State &state)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(cellar().raw, "UPDATE WWein SET W_LagerPlatz = ?1 WHERE rowid = 1", -1, &s,
                       nullptr);
    int i = 0;
    for (auto _ : state) {
        // Each update runs in its own explicit transaction, so every iteration pays one commit.
        sqlite3_exec(cellar().raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_reset(s);
        const QByteArray v = QStringLiteral("Regal %1").arg(++i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since v is destroyed at the end of the
        // iteration.
        sqlite3_bind_text(s, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_exec(cellar().raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(s);
}

void enginePostInsert(benchmark::State &state)
{
    // Every iteration appends one booking that stays in WKeller, so the table grows by the
    // iteration count and later cases in the same run see those rows.
    Table t(&cellar().db);
    t.setTableName(QStringLiteral("WKeller"));
    // Opened on the date index, so each post must also place the new row in that order.
    t.setIndexName(QStringLiteral("K_Datum_Idx"));
    t.open();
    for (auto _ : state) {
        t.append();
        t.field(QStringLiteral("W_WeinID"))->setAsInteger(1);
        t.field(QStringLiteral("K_Status"))->setAsString(QStringLiteral("E"));
        t.field(QStringLiteral("K_Anzahl"))->setAsInteger(6);
        t.field(QStringLiteral("K_Datum"))->setValue(QDate(2024, 3, 1));
        t.post();
    }
}

void rawPostInsert(benchmark::State &state)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(
        cellar().raw,
        "INSERT INTO WKeller (W_WeinID, K_Status, K_Anzahl, K_Datum) VALUES (1, ?1, 6, ?2)", -1, &s,
        nullptr);
    for (auto _ : state) {
        sqlite3_exec(cellar().raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_reset(s);
        // SQLITE_STATIC is enough because both values are string literals with static storage; the
        // date is bound as text.
        sqlite3_bind_text(s, 1, "E", 1, SQLITE_STATIC);
        sqlite3_bind_text(s, 2, "2024-03-01", -1, SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_exec(cellar().raw, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(s);
}

// One SQL text for both sides, so the two aggregate cases differ only in the layer that runs it.
const char *AggregateSql =
    "SELECT W_WeinID, sum(K_Anzahl), max(K_Datum) FROM WKeller GROUP BY W_WeinID";

void engineAggregate(benchmark::State &state)
{
    for (auto _ : state) {
        Query q(&cellar().db);
        q.setSql(QString::fromLatin1(AggregateSql));
        q.open();
        // Groups come from the last iteration. "rows" is the generated booking count and does not
        // include rows the insert cases added.
        state.counters["groups"] = q.recordCount();
    }
    state.counters["rows"] = double(cellar().bookings);
}

void rawAggregate(benchmark::State &state)
{
    for (auto _ : state)
        state.counters["groups"] = double(rawQuery(AggregateSql));
    state.counters["rows"] = double(cellar().bookings);
}

// Collects the mean real time of every case and prints engine/raw ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Prints as usual, then keeps the adjusted real time of each plain iteration run by name.
    // Aggregate runs such as mean or median are skipped by run_type, and a later run of the same
    // name replaces an earlier one. Times are in the case's own unit, which is why each engine/raw
    // pair is registered with the same Unit.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration)
                m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    // Walks the names in sorted order and prints one line per engine case whose raw twin exists.
    // Example: "engine/open_50000/W_Land" loses its 7-character prefix to give
    // "open_50000/W_Land", which is looked up as "raw/open_50000/W_Land". The ratio is engine time
    // over raw time, so it is above 1 when the engine is slower.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %12s %12s %8s\n", "case", "engine", "raw", "ratio");
        for (const auto &[name, t] : m_times) {
            if (name.rfind("engine/", 0) != 0)
                continue;
            const std::string rest = name.substr(7);
            const auto raw = m_times.find("raw/" + rest);
            // A missing twin, for example one left out by a filter flag, or a zero raw time skips
            // the line instead of dividing by zero.
            if (raw == m_times.end() || raw->second <= 0)
                continue;
            std::printf("%-40s %12.3f %12.3f %8.2f\n", rest.c_str(), t, raw->second,
                        t / raw->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

// Adapts SQLite's collation callback to intlCompare. The first argument is the unused user data;
// the lengths are byte counts of UTF-8 text that is not null-terminated.
int collateIntl(void *, int na, const void *a, int nb, const void *b)
{
    return intlCompare(static_cast<const char *>(a), na, static_cast<const char *>(b), nb);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Initialize strips the benchmark flags from argc/argv before anything else reads them.
    benchmark::Initialize(&argc, argv);
    // The first call to cellar(), so the database is generated here. INTL must be registered
    // before the open cases whose ORDER BY uses it.
    sqlite3_create_collation_v2(cellar().raw, "INTL", SQLITE_UTF8, nullptr, collateIntl, nullptr);
    for (int i = 0; i < int(std::size(Indexes)); ++i) {
        // The empty index name is shown as "primary", which gives names such as
        // "engine/open_50000/primary".
        const std::string idx = *Indexes[i].name ? Indexes[i].name : "primary";
        // Arg(i) becomes state.range(0); each open case warms up for at least one second before
        // its measured runs.
        benchmark::RegisterBenchmark(("engine/open_50000/" + idx).c_str(), engineOpen)
            ->Arg(i)
            ->MinWarmUpTime(1.0)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("raw/open_50000/" + idx).c_str(), rawOpen)
            ->Arg(i)
            ->MinWarmUpTime(1.0)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("engine/filtered_open", engineFilteredOpen)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("raw/filtered_open", rawFilteredOpen)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("engine/scroll_all", engineScroll)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("raw/scroll_all", rawScroll)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("engine/find_key", engineFindKey)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("raw/find_key", rawFindKey)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("engine/post_edit", enginePostEdit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("raw/post_edit", rawPostEdit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("engine/post_insert", enginePostInsert)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("raw/post_insert", rawPostInsert)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("engine/aggregate_250000", engineAggregate)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("raw/aggregate_250000", rawAggregate)
        ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    // The reporter collects every run and prints the ratio table from Finalize once all cases are
    // done.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
