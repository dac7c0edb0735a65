// The print library's stock list of a generated cellar of 1,200 wines, run by the band report
// engine and written as a PDF file: 100 landscape pages of twelve rows. Goal: under 2 s.
// Reports the pages and rows of each run and the PDF's size.
#include "bench/generate_cellar.h"
#include "core/DVLNGClass.h"
#include "core/Secrets.h"
#include "export/ExportDaMo.h"
#include "export/Form5Lists.h"
#include "platform/report/Report.h"
#include "platform/shell/ScriptedServices.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{

constexpr int Wines = 1200;

struct Cellar {
    QTemporaryDir dir;
    QString folder;

    Cellar()
    {
        qputenv("DORVANE_REGISTRY",
                QFile::encodeName(dir.filePath(QStringLiteral("registry.reg"))));
        folder = dir.filePath(QStringLiteral("db/"));
        const dv::bench::CellarCounts made = dv::bench::generateCellar(
            folder, TablePassword(), dv::bench::cellarSizeForWines(Wines));
        std::fprintf(stderr, "%s\n", qPrintable(dv::bench::describeCellar(made)));
    }
};

// Runs the report and writes the PDF, as the assistant's print to a file does.
class PdfFile : public dv::exportlib::TReportOutput
{
public:
    explicit PdfFile(QString path) : m_path(std::move(path)) {}
    void Print(dv::report::Report &report) override { write(report); }
    void Preview(dv::report::Report &report) override { write(report); }
    int pages = 0;

private:
    void write(dv::report::Report &report)
    {
        const dv::report::Document doc = report.run();
        pages = int(doc.pages.size());
        dv::report::writePdf(doc, m_path, true);
    }
    QString m_path;
};

void BM_StockListToPdf(benchmark::State &state)
{
    static Cellar cellar;
    dv::exportlib::TDaMo dm(cellar.folder);
    dm.ShowAllWines();
    TDVLanguage language(cellar.dir.path());
    language.LoadLanguage(QStringLiteral("Deutsch"));
    TExDLLPara para{};
    const QString pdf = cellar.dir.filePath(QStringLiteral("bestand.pdf"));
    PdfFile output(pdf);
    dv::exportlib::TLayoutContext context{dm, language, para, &output};
    context.TempUnit = QStringLiteral("°C");

    dv::exportlib::TPrintRequest request;
    request.Print = true;
    request.Mode = 1;
    request.Name = QStringLiteral("Bestandsliste");
    request.SortText = QStringLiteral("Name");
    for (auto _ : state) {
        dv::exportlib::TForm5 lists(context);
        lists.PrintReport(request);
    }
    state.counters["rows"] = dm.QWein.recordCount();
    state.counters["pages"] = output.pages;
    state.counters["pdf_kB"] = double(QFileInfo(pdf).size()) / 1024.0;
}
BENCHMARK(BM_StockListToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dv::shell::ScriptedServices shell; // no message box can wait for a user
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
