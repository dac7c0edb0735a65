// Outputs of a report: a printer (or the PDF file that stands in for one) and the preview
// window.
//
// A printer that writes PDF (Qt's choice when no printer is installed, or the file choice of
// the printer dialog) gets the report as a PDF file: the file named on the printer, or one
// asked for through the shell's save dialog when it names none. So a machine without any
// printer still prints, to a file. Copies: a real printer makes them itself where it can;
// otherwise, and in a PDF file, the pages follow one another as often as asked.
//
// A report printed straight away goes to the printer page by page as it is laid out. The
// preview runs the report into a spool (Report.h) and holds only the page it shows; printing
// from the preview prints the spool. A printer that cannot print near the paper's edge gets
// the pages reduced so that the content lies where it can print (printableTransform), and
// tells so through printFitsPrinter beforehand.
#pragma once

#include "platform/report/Report.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPrinter;
class QScrollArea;

namespace dv::report
{

// Runs the report onto the printer (see above); false when the user cancelled the file choice.
// Throws ReportError when the printer or the file cannot be written.
bool printReport(Report &report, QPrinter &printer);
// Prints finished pages, as printReport does.
bool printDocument(const PageSource &pages, QPrinter &printer);
// Whether pages of `info` print on the printer as laid out: false when part of their content
// lies where the printer cannot print, so that they will be printed reduced.
bool printFitsPrinter(const DocumentInfo &info, QPrinter &printer);

// Asks for the PDF file of a document through the shell's save dialog, proposing its title as
// the name; nothing when cancelled.
std::optional<QString> choosePdfFile(const DocumentInfo &info);

// Asks for a PDF file (proposing the document's title as its name) and writes the pages
// once; false when cancelled.
bool savePdfAs(const PageSource &pages);

// The proposed file name of a document's PDF: its title without characters that file names
// do not take, or "Bericht".
QString pdfFileName(const DocumentInfo &info);

// The preview: one page at a time with page steps, zoom, printing on the printer given (the
// button is disabled without one), saving as PDF, and closing (also Esc).
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const PageSource &pages, QPrinter *printer, QWidget *parent = nullptr);

    void showPage(int index);
    // Pixels per millimetre on screen are zoom × 96 dpi.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void print();
    void savePdf();
    void report(const std::exception &e);

    const PageSource &m_pages;
    QPrinter *m_printer;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_fitted = false;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLabel *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// Shows the preview of finished pages modally.
void showPreview(const PageSource &pages, QPrinter *printer, QWidget *parent = nullptr);
// Runs the report into a spool and shows its preview modally.
void previewReport(Report &report, QPrinter *printer, QWidget *parent = nullptr);

} // namespace dv::report
