// The print library's exports of the generated large cellar (50,000 wines):
//  - the spreadsheet export: the wine query read and every wine written as one row of a
//    97/2000 workbook, the file closed (goal: under 2 s). The data module is made once, as
//    the export window's start does before the user presses OK;
//  - the HTML table: the query read and the file's text built.
// Each reports the rows written and the file's size.
#include "bench/cellar_module.h"
#include "bench/generate_cellar.h"
#include "core/DVCurrency.h"
#include "core/DVTypes.h"
#include "export/ExcelExport.h"
#include "export/ExportDaMo.h"
#include "export/HtmlExport.h"
#include "platform/db/Query.h"

#include <QDateTime>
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
        dv::db::Query wines(&dm.DbDV);
        dv::exportlib::THTMLExport::OpenWineTable(wines, false);
        bytes = dv::exportlib::THTMLExport::HtmlFile(wines, titles, QDateTime::currentDateTime())
                    .size();
        rows = wines.recordCount();
    }
    state.counters["wines"] = rows;
    state.counters["file_MB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HtmlTable)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return dv::bench::RunOffscreenBenchmarks(argc, argv, [] { g_module.reset(); });
}
