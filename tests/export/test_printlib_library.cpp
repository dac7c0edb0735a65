// The built library libDVExport.so as the main program meets it: loaded by absolute path, its
// two entry points looked up by name and called. The library carries its own copy of the
// platform layer with the real Qt services, so the test works it from outside, as a user
// would, in a child process of its own: it finds the library's windows among the application's
// modal windows, picks the stock list, previews it, saves the preview as a PDF through the
// file dialog and closes everything again. The PDF is then read back with poppler.
#include "tests/export/test_printlib_fixture.h"

#include "core/CompanionLibs.h"
#include "tests/support/ChildProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLibrary>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{

QString libraryPath()
{
    return QStringLiteral(DV_PROGDIR) + QString::fromLatin1(dv::companion::ExportLibrary);
}

// Works the modal windows that come up through a list of steps. Each step waits until its
// window is the active modal one and acts on it; actions that open another modal window are
// queued, so that the polling goes on while that window runs.
class ModalDriver
{
public:
    struct Step {
        const char *what;
        std::function<bool(QWidget *modal)> act; // false: not yet
    };

    explicit ModalDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(20);
    }
    bool done() const { return m_next >= m_steps.size(); }

    static void clickLater(QWidget *parent, const char *name)
    {
        auto *b = parent->findChild<QAbstractButton *>(QString::fromLatin1(name));
        if (b)
            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
    }

private:
    void poll()
    {
        if (done())
            return;
        if (m_clock.elapsed() > 60000) {
            std::fprintf(stderr, "timed out waiting for: %s\n", m_steps[m_next].what);
            std::_Exit(3);
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && m_steps[m_next].act(modal))
            ++m_next;
    }

    QList<Step> m_steps;
    qsizetype m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// args: database folder, program folder, PDF path.
DV_CHILD_MAIN(printThroughLibrary)
{
    QLibrary library(libraryPath());
    if (!library.load()) {
        std::fprintf(stderr, "load: %s\n", qPrintable(library.errorString()));
        return 2;
    }
    auto show =
        reinterpret_cast<ShowExportDLLFn>(library.resolve(dv::companion::ShowExportDLLName));
    auto excel = reinterpret_cast<ShowExcelExportDLGFn>(
        library.resolve(dv::companion::ShowExcelExportDLGName));
    if (!show || !excel)
        return 4;

    TExDLLPara para{};
    SetParaText(para.LanguageFile, QStringLiteral("Deutsch"));
    para.StartMode = 1;
    SetParaText(para.DbDir, args.value(0));
    SetParaText(para.WorkDir, args.value(1));
    para.WineID = dv::test::Kirchberg;
    SetParaText(para.TempUnit, QStringLiteral("°C"));
    const QString pdf = args.value(2);

    ModalDriver driver({
        {"the print assistant",
         [](QWidget *w) {
             if (w->objectName() != QLatin1String("ExportForm"))
                 return false;
             auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
             tree->setCurrentItem(
                 tree->findItems(QStringLiteral("Listen"), Qt::MatchExactly | Qt::MatchRecursive)
                     .value(0));
             ModalDriver::clickLater(w, "VorschauBtn");
             return true;
         }},
        {"the preview",
         [](QWidget *w) {
             if (w->objectName() != QLatin1String("ReportPreview"))
                 return false;
             ModalDriver::clickLater(w, "PdfBtn");
             return true;
         }},
        {"the file dialog",
         [pdf](QWidget *w) {
             auto *dialog = qobject_cast<QFileDialog *>(w);
             if (!dialog)
                 return false;
             dialog->selectFile(pdf);
             QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
             return true;
         }},
        {"the preview again",
         [pdf](QWidget *w) {
             if (w->objectName() != QLatin1String("ReportPreview") || !QFileInfo::exists(pdf))
                 return false;
             ModalDriver::clickLater(w, "CloseBtn");
             return true;
         }},
        {"the print assistant again",
         [](QWidget *w) {
             if (w->objectName() != QLatin1String("ExportForm"))
                 return false;
             ModalDriver::clickLater(w, "CloseBtn");
             return true;
         }},
    });
    show(&para);
    if (!driver.done())
        return 5;

    // The spreadsheet export has its entry and says that it is not there yet.
    QString said;
    ModalDriver excelDriver({
        {"the spreadsheet message",
         [&said](QWidget *w) {
             const auto labels = w->findChildren<QLabel *>();
             for (QLabel *l : labels)
                 said += l->text();
             for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                 if (b->text() == QLatin1String("OK"))
                     QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
             return true;
         }},
    });
    excel(&para, 2);
    if (!excelDriver.done() || !said.contains(QStringLiteral("Excel")))
        return 6;
    if (!library.unload())
        return 7;
    return 0;
}

class LibraryTest : public dv::test::PrintLibTest
{
};

TEST_F(LibraryTest, LoadedLibraryPreviewsTheStockListAndSavesItAsPdf)
{
    ASSERT_TRUE(QFileInfo::exists(libraryPath()));
    const QString pdf = dir.filePath(QStringLiteral("bestand.pdf"));
    ASSERT_EQ(
        dv::test::runChild(QStringLiteral("printThroughLibrary"), {dbDir, progDir, pdf}, 120000),
        0);
    ASSERT_EQ(dv::test::pdfPageCount(pdf), 1);
    const QString text = dv::test::pdfText(pdf);
    for (const char *expected : {"Bestandsliste", "Weine sortiert nach Name", "Kirchberg Riesling",
                                 "Lune Rouge", "Zeltinger", "Ahr Spätburgunder"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(text.contains(QStringLiteral("Aus dem Katalog")));
    // The library recorded its version under its file name.
    EXPECT_TRUE(registry.fileContent().contains("\"libDVExport.so\"="));
}

} // namespace
