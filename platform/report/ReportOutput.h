// Outputs of a finished report document: a printer (or the PDF file that stands in for one)
// and the preview window.
//
// A printer that writes PDF (Qt's choice when no printer is installed, or the file choice of
// the printer dialog) gets the document as a PDF file: the file named on the printer, or one
// asked for through the shell's save dialog when it names none. So a machine without any
// printer still prints, to a file. Copies: a real printer makes them itself where it can;
// otherwise, and in a PDF file, the pages follow one another as often as asked.
#pragma once

#include "platform/report/Report.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPrinter;
class QScrollArea;

namespace dv::report
{

// Prints the document (see above); false when the user cancelled the file choice. Throws
// ReportError when the printer or the file cannot be written.
bool printDocument(const Document &document, QPrinter &printer);

// Asks for a PDF file (proposing the document's title as its name) and writes the document
// once; false when cancelled.
bool savePdfAs(const Document &document);

// The proposed file name of a document's PDF: its title without characters that file names
// do not take, or "Bericht".
QString pdfFileName(const Document &document);

// The preview: one page at a time with page steps, zoom, printing on the printer given (the
// button is disabled without one), saving as PDF, and closing (also Esc).
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const Document &document, QPrinter *printer, QWidget *parent = nullptr);

    int currentPage() const { return m_page; } // from 0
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

    const Document &m_document;
    QPrinter *m_printer;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_fitted = false;
    QLabel *m_pageLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLabel *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// Shows the preview of the document modally.
void showPreview(const Document &document, QPrinter *printer, QWidget *parent = nullptr);

} // namespace dv::report
