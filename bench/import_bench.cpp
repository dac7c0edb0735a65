// The import and the backup on the large test cellar (50,000 wines, 250,000 cellar-book rows,
// 10,000 addresses, 20,000 bottle tags), with the settings of a new user.
//   - Importing a BIFF8 sheet of 5,000 wines (made by bench/import_make_sheet.py with
//     python3-xlwt from the names the cellar knows): reading the file, the look-ups, new
//     producers, and a first booking per row. Goal: under 5 s. The second case has the
//     bottle-tag bookkeeping switched on (a new user has it off): each booking then also hands
//     out its bottle tags, until the free ones run out (told once per run, summed).
//   - A backup of the whole database into a ZIP archive (tables closed, snapshot, archive,
//     tables opened again). Goal: under 3 s.
#include "bench/cellar_module.h"
#include "bench/generate_cellar.h"
#include "core/SetupPara.h"
#include "data/DVDBUnit.h"
#include "exchange/Backup.h"
#include "exchange/WineImport.h"
#include "exchange/XLSRead.h"
#include "platform/db/Query.h"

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
    return dv::bench::RunOffscreenBenchmarks(argc, argv, [] { g_cellar.reset(); });
}
