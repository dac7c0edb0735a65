// The import and the backup on the large test cellar (50,000 wines, 250,000 cellar-book rows,
// 10,000 addresses, 20,000 bottle tags), with the settings of a new user.
//   - Importing a BIFF8 sheet of 5,000 wines (made by bench/import_make_sheet.py with
//     python3-xlwt from the names the cellar knows): reading the file, the look-ups, new
//     producers, and a first booking per row. Goal: under 5 s. The second case has the
//     bottle-tag bookkeeping switched on (a new user has it off): each booking then also hands
//     out its bottle tags, until the free ones run out (told once per run, summed).
//   - A backup of the whole database into a ZIP archive (tables closed, snapshot, archive,
//     tables opened again). Goal: under 3 s.
//
// With DV_IMPORT_DUMP=<file> the program first imports into the cellar the benchmark's sheet
// (bottle tags off), the same sheet again (tags on) and the import sheets of the tests
// (tests/exchange/fixtures/import_*.xls that read without a heading error), and copies the
// database into the file, so that two builds can be compared (sqlite3 <file> .dump).
#include "bench/cellar_module.h"
#include "bench/generate_cellar.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "exchange/Backup.h"
#include "exchange/WineImport.h"
#include "exchange/XLSRead.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{

constexpr int SheetRows = 5000;

struct Cellar {
    dv::bench::CellarModule module;
    QString sheet;

    Cellar() { sheet = MakeSheet(); }

    // The sheet, from the names of the cellar's countries, regions, grapes and addresses.
    QString MakeSheet()
    {
        const QString names = module.dir.filePath(QStringLiteral("names.txt"));
        QFile out(names);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        dv::db::Query q(&module.damo->DbDV);
        const auto write = [&](const char *kind, const char *sql) {
            q.close();
            q.setSql(QString::fromLatin1(sql));
            q.open();
            for (q.first(); !q.eof(); q.next())
                out.write(QByteArray(kind) + '\t' + q.field(0)->asString().toUtf8() + '\n');
        };
        write("land", "select l_name from wland");
        write("gebiet", "select g_name from wgebiet");
        write("sorte", "select s_name from wsorten");
        write("erzeuger", "select z_name2 from wadress where z_he_kennz = 'E'");
        write("haendler", "select z_name2 from wadress where z_he_kennz = 'H'");
        q.close();
        out.close();
        const QString file = module.dir.filePath(QStringLiteral("import5000.xls"));
        const int rc =
            QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral(DV_SOURCE_DIR "/bench/import_make_sheet.py"), file,
                               QString::number(SheetRows), names});
        if (rc != 0)
            std::fprintf(stderr, "the import sheet could not be made\n");
        return file;
    }
};

std::unique_ptr<Cellar> g_cellar;

Cellar &cellar()
{
    if (!g_cellar)
        g_cellar = std::make_unique<Cellar>();
    return *g_cellar;
}

// The rows of a sheet, or none when it cannot be read or its headings are not the import's.
QList<TImportRecord> ReadSheet(const QString &file)
{
    TXLSRead reader;
    reader.FileName = file;
    TImportSheet sheet;
    sheet.Connect(reader);
    try {
        reader.Read();
    } catch (const std::exception &) {
        return {};
    }
    if (!reader.Complete() || sheet.HeadingError())
        return {};
    return sheet.ImportRecords();
}

void DumpImports(const QString &path)
{
    Cellar &c = cellar();
    QStringList sheets{c.sheet, c.sheet};
    const QDir fixtures(QStringLiteral(DV_SOURCE_DIR "/tests/exchange/fixtures"));
    for (const QString &name :
         fixtures.entryList({QStringLiteral("import_*.xls")}, QDir::Files, QDir::Name))
        sheets << fixtures.filePath(name);
    const auto run = [&c](const QString &name, const QList<TImportRecord> &records) {
        TWineImport importer(*c.module.damo, c.module.setup->WineTypeCaptions);
        const TImportCounts counts = importer.Run(records);
        std::fprintf(stderr, "%s: %d new, %d updated, %d passed over, %d invalid\n",
                     qPrintable(name), counts.Imported, counts.Updated, counts.Skipped,
                     counts.Invalid);
    };
    for (int i = 0; i < sheets.size(); ++i) {
        c.module.setup->DefSetCuvora = i > 0;
        run(QFileInfo(sheets.at(i)).fileName(), ReadSheet(sheets.at(i)));
    }
    // Rows of the sheet with order numbers of their own: new wines without stock, then the
    // same wines updated with a first booking, then updated again (they have a cellar book).
    QList<TImportRecord> numbered = ReadSheet(c.sheet).mid(0, 300);
    for (int i = 0; i < numbered.size(); ++i)
        numbered[i].Text[icOrderNumber] = QStringLiteral("X-%1").arg(i + 1);
    for (const int stock : {0, 4, 2}) {
        for (TImportRecord &rec : numbered)
            rec.Number[icStock] = stock;
        run(QStringLiteral("numbered rows, stock %1").arg(stock), numbered);
    }
    c.module.setup->DefSetCuvora = false;
    QFile::remove(path);
    dv::db::Query q(&c.module.damo->DbDV);
    q.setSql(QStringLiteral("vacuum into :file"));
    q.setParam(QStringLiteral("file"), path);
    q.execSql();
}

void BM_ImportSheet(benchmark::State &state)
{
    Cellar &c = cellar();
    c.module.setup->DefSetCuvora = state.range(0) != 0;
    TImportCounts counts;
    int rows = 0;
    // The tags the first run can hand out; the later runs find the rest of them taken.
    dv::db::Query free(&c.module.damo->DbDV);
    free.setSql(
        QStringLiteral("select count(*) from WCuvora where V_WeinID is null and V_Locked = 0"));
    free.open();
    const qint64 freeTags = free.field(0)->asInteger();
    free.close();
    for (auto _ : state) {
        TXLSRead reader;
        reader.FileName = c.sheet;
        TImportSheet sheet;
        sheet.Connect(reader);
        reader.Read();
        if (!reader.Complete() || sheet.HeadingError()) {
            state.SkipWithError("the sheet was not read");
            break;
        }
        const QList<TImportRecord> records = sheet.ImportRecords();
        rows = int(records.size());
        TWineImport importer(*c.module.damo, c.module.setup->WineTypeCaptions);
        importer.OnRowError = [&state](int, const QString &message) {
            state.SkipWithError(message.toUtf8().constData());
            return false;
        };
        counts = importer.Run(records);
    }
    state.counters["rows"] = rows;
    state.counters["imported"] = counts.Imported;
    state.counters["wines_before"] = double(c.module.counts.wines);
    state.counters["free_tags"] = double(freeTags);
    state.counters["sheet_bytes"] = double(QFileInfo(c.sheet).size());
    c.module.setup->DefSetCuvora = false;
}
BENCHMARK(BM_ImportSheet)
    ->ArgName("tags")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_BackupZip(benchmark::State &state)
{
    Cellar &c = cellar();
    QTemporaryDir target;
    qint64 archive = 0;
    for (auto _ : state) {
        TDatabaseBackup backup(*c.module.damo);
        backup.Target = target.path();
        backup.Zip = true;
        const TBackupResult result = backup.Run();
        state.PauseTiming();
        if (result.Result != TBackupResult::Done) {
            state.SkipWithError(result.StatusText().toUtf8().constData());
            break;
        }
        archive = QFileInfo(result.File).size();
        QFile::remove(result.File);
        state.ResumeTiming();
    }
    state.counters["database_bytes"] =
        double(QFileInfo(c.module.folder + QStringLiteral("Dorvane.db")).size());
    state.counters["archive_bytes"] = double(archive);
}
BENCHMARK(BM_BackupZip)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return dv::bench::RunOffscreenBenchmarks(
        argc, argv, [] { g_cellar.reset(); },
        [] {
            if (qEnvironmentVariableIsSet("DV_IMPORT_DUMP"))
                DumpImports(qEnvironmentVariable("DV_IMPORT_DUMP"));
        });
}
