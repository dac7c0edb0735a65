// The print library's reports of generated cellars, run by the band report engine and written
// as PDF files the way the assistant prints to a file:
//  - the stock list of 1,200 wines: 100 landscape pages of twelve rows (goal: under 2 s);
//  - the storage labels of the standard cellar of 50,000 wines: one label per bottle in stock,
//    about 595,000 labels on some 28,000 pages (goals: at most 300 MB of peak memory, and at
//    least twice as fast as the 171 s the engine took when it kept every page until output).
//  - the same labels shown in the preview: the pages laid out into the preview's spool, then
//    the first and the last page read back as the preview shows them (goal: the same peak).
// Each reports its size of work and the peak memory of the run (the resident set's high-water
// mark, reset before the run: Linux's clear_refs).
#include "bench/generate_cellar.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/Secrets.h"
#include "export/ExportDaMo.h"
#include "export/Form2Labels.h"
#include "export/Form5Lists.h"
#include "platform/report/Report.h"
#include "platform/shell/ScriptedServices.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{

dv::shell::ScriptedServices *g_shell = nullptr;

struct Cellar {
    QTemporaryDir dir;
    QString folder;

    explicit Cellar(int wines)
    {
        qputenv("DORVANE_REGISTRY",
                QFile::encodeName(dir.filePath(QStringLiteral("registry.reg"))));
        folder = dir.filePath(QStringLiteral("db/"));
        const dv::bench::CellarCounts made = dv::bench::generateCellar(
            folder, TablePassword(), dv::bench::cellarSizeForWines(wines));
        std::fprintf(stderr, "%s\n", qPrintable(dv::bench::describeCellar(made)));
    }
};

// The peak of the resident set since the last reset, in MB (Linux).
double PeakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs the report and writes the PDF, as the assistant's print to a file does.
class PdfFile : public dv::exportlib::TReportOutput
{
public:
    explicit PdfFile(QString path) : m_path(std::move(path)) {}
    void Print(dv::report::Report &report) override { write(report); }
    void Preview(dv::report::Report &report) override { write(report); }
    int pages = 0;

private:
    void write(dv::report::Report &report) { pages = dv::report::writePdf(report, m_path, true); }
    QString m_path;
};

void BM_StockListToPdf(benchmark::State &state)
{
    static Cellar cellar(1200);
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

// The storage labels of every bottle of the standard cellar, printed to a PDF file through the
// assistant's printer output (a machine without a printer prints to a file). The data module
// is opened inside the measured run, as the assistant opens it.
void BM_StorageLabels50k(benchmark::State &state)
{
    static Cellar cellar(50000);
    InitCurrencies(dv::registry::Root::CurrentUser);
    TDVLanguage language(cellar.dir.path());
    language.LoadLanguage(QStringLiteral("Deutsch"));
    TExDLLPara para{};
    const QString pdf = cellar.dir.filePath(QStringLiteral("etiketten.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    dv::exportlib::TPrinterOutput output(printer, nullptr);

    dv::exportlib::TPrintRequest request;
    request.Print = true;
    request.Mode = 2;
    request.Name = QStringLiteral("Einlagerungsetikett");
    double peak = 0;
    int wines = 0;
    for (auto _ : state) {
        ResetPeak();
        dv::exportlib::TDaMo dm(cellar.folder);
        dm.ShowAllWines();
        wines = dm.QWein.recordCount();
        dv::exportlib::TLayoutContext context{dm, language, para, &output};
        context.TempUnit = QStringLiteral("°C");
        g_shell->prompter->inputAnswers << QStringLiteral("0");
        dv::exportlib::TForm2 labels(context);
        labels.PrintReport(request);
        peak = std::max(peak, PeakMegabytes());
    }
    state.counters["wines"] = wines;
    state.counters["pdf_MB"] = double(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_StorageLabels50k)->Unit(benchmark::kSecond)->Iterations(1);

// The preview of the same labels: what the assistant's preview does before its window opens,
// and the two pages a user looks at first.
class SpoolOutput : public dv::exportlib::TReportOutput
{
public:
    void Print(dv::report::Report &report) override { Preview(report); }
    void Preview(dv::report::Report &report) override
    {
        dv::report::PageSpool spool;
        report.run(spool);
        pages = spool.pageCount();
        labelsOnFirst = int(spool.page(0).texts().count(QStringLiteral("Lager-Nr.")));
        labelsOnLast = int(spool.page(pages - 1).texts().count(QStringLiteral("Lager-Nr.")));
    }
    int pages = 0, labelsOnFirst = 0, labelsOnLast = 0;
};

void BM_StorageLabels50kPreview(benchmark::State &state)
{
    static Cellar cellar(50000);
    InitCurrencies(dv::registry::Root::CurrentUser);
    TDVLanguage language(cellar.dir.path());
    language.LoadLanguage(QStringLiteral("Deutsch"));
    TExDLLPara para{};
    SpoolOutput output;
    dv::exportlib::TPrintRequest request;
    request.Mode = 2;
    request.Name = QStringLiteral("Einlagerungsetikett");
    double peak = 0;
    for (auto _ : state) {
        ResetPeak();
        dv::exportlib::TDaMo dm(cellar.folder);
        dm.ShowAllWines();
        dv::exportlib::TLayoutContext context{dm, language, para, &output};
        context.TempUnit = QStringLiteral("°C");
        g_shell->prompter->inputAnswers << QStringLiteral("0");
        dv::exportlib::TForm2 labels(context);
        labels.PrintReport(request);
        peak = std::max(peak, PeakMegabytes());
    }
    state.counters["pages"] = output.pages;
    state.counters["first_page_labels"] = output.labelsOnFirst;
    state.counters["last_page_labels"] = output.labelsOnLast;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_StorageLabels50kPreview)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    dv::shell::ScriptedServices shell; // no message box can wait for a user
    g_shell = &shell;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
