// The print library's exports of the generated large cellar (50,000 wines):
//  - the spreadsheet export: the wine query read and every wine written as one row of a
//    97/2000 workbook, the file closed (goal: under 2 s). The data module is made once, as
//    the export window's start does before the user presses OK;
//  - the HTML table: the query read and the file's text built.
// Each reports the rows written and the file's size.
//
// With DV_EXPORTS_DUMP=<folder> the program first writes the workbook in each version and the
// HTML file (stamped with a fixed time) into the folder, so that two builds can be compared.
#include "bench/cellar_module.h"
#include "bench/generate_cellar.h"
#include "core/DVCurrency.h"
#include "core/DVTypes.h"
#include "export/ExcelExport.h"
#include "export/ExportDaMo.h"
#include "export/HtmlExport.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

struct Cellar {
    QTemporaryDir dir;
    QString folder;
    Cellar() { folder = dv::bench::generateCellarWithOwnRegistry(dir.path()); }
};

Cellar &cellar()
{
    static Cellar c;
    return c;
}

// Made once and released before the application object goes.
std::unique_ptr<dv::exportlib::TDaMo> g_module;

dv::exportlib::TDaMo &module()
{
    if (!g_module) {
        g_module = std::make_unique<dv::exportlib::TDaMo>(cellar().folder);
        g_module->SetTablesActive(false);
    }
    return *g_module;
}

void BM_SpreadsheetExport97(benchmark::State &state)
{
    dv::exportlib::TDaMo &dm = module();
    InitCurrencies(dv::registry::Root::CurrentUser);
    QStringList types;
    for (int t = 0; t < WineTypeCount; ++t)
        types << QString::fromUtf8(WineTypeNames[t]);
    const QString file = cellar().dir.filePath(QStringLiteral("DVExcel.xls"));
    int rows = 0;
    for (auto _ : state) {
        dv::exportlib::TExcelExport run(dm);
        run.WineTypeNames = types;
        run.Open();
        run.Write(file, dv::xlsw::TXLSVersion::xls97);
        rows = run.RecordCount();
    }
    state.counters["wines"] = rows;
    state.counters["file_MB"] = double(QFileInfo(file).size()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SpreadsheetExport97)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HtmlTable(benchmark::State &state)
{
    dv::exportlib::TDaMo &dm = module();
    const QStringList titles{"Name", "Land", "Gebiet", "Lage", "Jahrgang", "Menge", "LagerNr"};
    qsizetype bytes = 0;
    int rows = 0;
    for (auto _ : state) {
        const std::unique_ptr<dv::db::Dataset> wines = dm.OpenWineTable(false);
        bytes = dv::exportlib::THTMLExport::HtmlFile(*wines, titles, QDateTime::currentDateTime())
                    .size();
        rows = wines->recordCount();
    }
    state.counters["wines"] = rows;
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HtmlTable)->Unit(benchmark::kMillisecond)->Iterations(3);

// The files of the exports, for comparing two builds.
void DumpFiles(const QString &folder)
{
    QDir().mkpath(folder);
    dv::exportlib::TDaMo &dm = module();
    InitCurrencies(dv::registry::Root::CurrentUser);
    QStringList types;
    for (int t = 0; t < WineTypeCount; ++t)
        types << QString::fromUtf8(WineTypeNames[t]);
    const struct {
        dv::xlsw::TXLSVersion version;
        const char *name;
    } versions[] = {{dv::xlsw::TXLSVersion::xls40, "DVExcel40.xls"},
                    {dv::xlsw::TXLSVersion::xls50, "DVExcel50.xls"},
                    {dv::xlsw::TXLSVersion::xls97, "DVExcel97.xls"}};
    for (const auto &v : versions) {
        dv::exportlib::TExcelExport run(dm);
        run.WineTypeNames = types;
        run.Open();
        // The older versions hold fewer rows than the cellar has wines: their refusal is part
        // of what is compared.
        try {
            run.Write(QDir(folder).filePath(QString::fromLatin1(v.name)), v.version);
        } catch (const std::exception &e) {
            QFile refused(QDir(folder).filePath(QString::fromLatin1(v.name) + ".refused"));
            if (refused.open(QIODevice::WriteOnly))
                refused.write(e.what());
        }
    }
    const QStringList titles{"Name", "Land", "Gebiet", "Lage", "Jahrgang", "Menge", "LagerNr"};
    const QDateTime stamp(QDate(2026, 12, 14), QTime(9, 5, 7));
    for (const bool hide : {false, true}) {
        const std::unique_ptr<dv::db::Dataset> wines = dm.OpenWineTable(hide);
        QFile html(QDir(folder).filePath(hide ? QStringLiteral("shown.html")
                                              : QStringLiteral("all.html")));
        if (html.open(QIODevice::WriteOnly))
            html.write(dv::exportlib::THTMLExport::HtmlFile(*wines, titles, stamp));
    }
}

} // namespace

int main(int argc, char **argv)
{
    return dv::bench::RunOffscreenBenchmarks(
        argc, argv, [] { g_module.reset(); },
        [] {
            if (const QString dump = qEnvironmentVariable("DV_EXPORTS_DUMP"); !dump.isEmpty())
                DumpFiles(dump);
        });
}
