// The built library libDVExport.so as the main program meets it: loaded by absolute path
// through the program's own library loader, its two entry points looked up by name and called.
// The library carries its own copy of the platform layer with the real Qt services, so the test
// works it from outside, as a user would, in a child process of its own: it finds the library's
// windows among the application's modal windows, picks the stock list, previews it, saves the
// preview as a PDF through the file dialog, prints it from the assistant (without a printer
// that asks for a PDF file) and closes everything again. The PDFs are read back with poppler.
#include "tests/export/test_printlib_fixture.h"

#include "core/CompanionLibs.h"
#include "platform/shell/QtServices.h"
#include "tests/support/ChildProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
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

// The file dialog of a PDF output: types `pdf` into the name field, as a user does, and
// accepts. QFileDialog::selectFile would leave the field alone once it has the focus, which it
// gets at some point after showing, so the dialog's own proposal could win the race.
ModalDriver::Step choosePdfFile(const char *what, const QString &pdf)
{
    return {what, [pdf](QWidget *w) {
                auto *dialog = qobject_cast<QFileDialog *>(w);
                auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                                    : nullptr;
                if (!name)
                    return false;
                name->setText(pdf);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                return true;
            }};
}

// args: database folder, program folder, PDF path of the preview, PDF path of the print.
DV_CHILD_MAIN(printThroughLibrary)
{
    dv::shell::LibraryLoad load = dv::shell::QtLibraryLoader().load(libraryPath());
    if (!load.library) {
        std::fprintf(stderr, "load: %s\n", qPrintable(load.error));
        return 2;
    }
    auto show = load.library->function<ShowExportDLLFn>(dv::companion::ShowExportDLLName);
    auto excel =
        load.library->function<ShowExcelExportDLGFn>(dv::companion::ShowExcelExportDLGName);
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
    const QString printed = args.value(3);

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
        choosePdfFile("the file dialog of the preview", pdf),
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
             ModalDriver::clickLater(w, "DruckenBtn");
             return true;
         }},
        choosePdfFile("the file dialog of the print", printed),
        {"the print assistant after printing",
         [printed](QWidget *w) {
             if (w->objectName() != QLatin1String("ExportForm") || !QFileInfo::exists(printed))
                 return false;
             ModalDriver::clickLater(w, "CloseBtn");
             return true;
         }},
    });
    show(&para);
    if (!driver.done())
        return 5;

    // The spreadsheet export writes the proposed file in the export folder and says so.
    QString said;
    ModalDriver excelDriver({
        {"the spreadsheet export window",
         [](QWidget *w) {
             if (w->objectName() != QLatin1String("ExExelForm"))
                 return false;
             ModalDriver::clickLater(w, "SBOK");
             return true;
         }},
        {"the spreadsheet message",
         [&said](QWidget *w) {
             if (w->objectName() == QLatin1String("ExExelForm"))
                 return false;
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
    if (!excelDriver.done() || !said.contains(QStringLiteral("Export erfolgreich beendet")) ||
        !QFileInfo::exists(QDir(args.value(1)).filePath(QStringLiteral("DVExcel.xls"))))
        return 6;
    load.library.reset();
    return 0;
}

class LibraryTest : public dv::test::PrintLibTest
{
};

TEST_F(LibraryTest, LoadedLibraryPreviewsAndPrintsTheStockListAsPdfWithoutAPrinter)
{
    ASSERT_TRUE(QFileInfo::exists(libraryPath()));
    // The print step goes to a PDF file only on a machine without a printer.
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty()) << "a printer is installed";
    const QString pdf = dir.filePath(QStringLiteral("bestand.pdf"));
    const QString printed = dir.filePath(QStringLiteral("gedruckt.pdf"));
    ASSERT_EQ(dv::test::runChild(QStringLiteral("printThroughLibrary"),
                                 {dbDir, progDir, pdf, printed}, 120000),
              0);
    for (const QString &file : {pdf, printed}) {
        ASSERT_EQ(dv::test::pdfPageCount(file), 1) << file.toStdString();
        const QString text = dv::test::pdfText(file);
        for (const char *expected :
             {"Bestandsliste", "Weine sortiert nach Name", "Kirchberg Riesling", "Lune Rouge",
              "Zeltinger", "Ahr Spätburgunder"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
        EXPECT_FALSE(text.contains(QStringLiteral("Aus dem Katalog")));
    }
    // The library recorded its version under its file name.
    EXPECT_TRUE(registry.fileContent().contains("\"libDVExport.so\"="));
}

} // namespace
