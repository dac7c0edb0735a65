/*
 * Prints, previews and saves as PDF the finished pages of a report. On a printer set to PDF
 * output, pages go to a PDF file with the copies repeated. On a real printer, a Report runs
 * straight into a PrinterSink, which paints and drops each page as it is finished. The exception
 * is a printer that cannot make copies when more than one is asked for: the pages are then spooled
 * and sent again from the spool. The preview dialog renders one page of a PageSource at a time at
 * screen resolution times the zoom, and its print and PDF buttons reuse printDocument and
 * savePdfAs, so the report's events never run a second time.
 */
#include "platform/report/ReportOutput.h"

#include "platform/shell/ScreenFit.h"
#include "platform/shell/Services.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dv::report
{

namespace
{

// The resolution of a preview at 100 %: a page is rendered at kScreenDpi × zoom dots per inch, so
// an A4 page 210 mm wide is about 794 pixels wide at zoom 1.
constexpr double kScreenDpi = 96.0;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;

} // namespace

// Returns nothing when the user cancels the dialog.
std::optional<QString> choosePdfFile(const DocumentInfo &document)
{
    dv::shell::FileDialogRequest request;
    request.title = QStringLiteral("Als PDF speichern");
    request.folder = QDir::homePath();
    request.fileName = pdfFileName(document);
    request.filter = QStringLiteral("PDF-Dokumente (*.pdf)|*.pdf");
    request.defaultSuffix = QStringLiteral("pdf");
    request.mustExist = false;
    return dv::shell::fileDialogs().saveFile(request);
}

QString pdfFileName(const DocumentInfo &info)
{
    QString name = info.title;
    // Characters that file names on common systems do not accept (slashes, colon, asterisk,
    // question mark, quote, angle brackets, pipe, control characters) each become "_". For
    // example, "Preise 1/2" gives "Preise 1_2.pdf".
    name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")),
                 QStringLiteral("_"));
    name = name.trimmed();
    // A title that is empty, or blank after trimming, still gives a usable name.
    if (name.isEmpty())
        name = QStringLiteral("Bericht");
    return name + QStringLiteral(".pdf");
}

namespace
{

QMarginsF unprintable(QPrinter &printer, const DocumentInfo &info)
{
    // Without a print dialog service the printer is taken to print the whole paper, so no margins
    // are reported as unprintable.
    return dv::shell::servicesInstalled() && dv::shell::services().printDialogs
               ? dv::shell::printDialogs().unprintableMargins(printer, info.pageLayout())
               : QMarginsF();
}

// The printer made ready for the pages: the whole paper, no margins of its own.
void preparePrinter(QPrinter &printer, const DocumentInfo &info, int copies)
{
    // Full page puts the painter's origin at the paper's corner, where paintPage expects it;
    // otherwise the printer's own margins would shift every page.
    printer.setFullPage(true);
    printer.setPageLayout(info.pageLayout());
    printer.setDocName(info.title);
    printer.setCopyCount(copies);
}

[[noreturn]] void cannotPrint(QPrinter &printer)
{
    throw ReportError(QStringLiteral("Auf dem Drucker \"%1\" kann nicht gedruckt werden.")
                          .arg(printer.printerName()));
}

// A printer being printed on page by page; a job that fails half-way is aborted.
class PrinterSink : public PageSink
{
public:
    PrinterSink(QPrinter &printer, const QTransform &placing)
        : m_printer(printer), m_placing(placing)
    {
    }
    // The painter is still active only when finish() was never reached, for example because the
    // run threw. The half-made job is then aborted rather than sent.
    ~PrinterSink() override
    {
        if (m_painter.isActive()) {
            m_printer.abort();
            m_painter.end();
        }
    }
    void begin(const DocumentInfo &) override
    {
        if (!m_painter.begin(&m_printer))
            cannotPrint(m_printer);
        // Millimetres to device units from the printer's resolution: 600 dpi gives about 23.6 dots
        // per mm.
        m_dotsPerMm = m_printer.logicalDpiX() / 25.4;
    }
    void addPage(Page &&page) override
    {
        // newPage only goes between pages, because the first page is already open once the painter
        // begins.
        if (!m_first)
            m_printer.newPage();
        m_first = false;
        paintPage(m_painter, page, m_dotsPerMm, m_placing);
        // The page's elements are dropped as soon as they are painted, so only the page being
        // filled is held.
        page.elements.clear();
    }
    // Must follow a run that succeeded: it ends the painter normally, and the destructor then no
    // longer aborts the job.
    void finish() { m_painter.end(); }

private:
    QPrinter &m_printer;
    QTransform m_placing;
    QPainter m_painter;
    double m_dotsPerMm = 0;
    bool m_first = true;
};

// The file a printer set to PDF output writes: its own file name, or the one the user chooses
// (none when the user cancels).
std::optional<QString> pdfTarget(QPrinter &printer, const DocumentInfo &info)
{
    const QString named = printer.outputFileName();
    if (!named.isEmpty())
        return named;
    return choosePdfFile(info);
}

} // namespace

bool printFitsPrinter(const DocumentInfo &info, QPrinter &printer)
{
    // True when the content lies inside what the printer can print, so the pages need no
    // reduction.
    return printableTransform(info, unprintable(printer, info)).isIdentity();
}

bool printDocument(const PageSource &pages, QPrinter &printer)
{
    const DocumentInfo &info = pages.info();
    const QTransform placing = printableTransform(info, unprintable(printer, info));
    // A PDF file has no printer copies, so the copies are repeated in the file; false only when
    // the user cancels the choice of file.
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const std::optional<QString> path = pdfTarget(printer, info);
        if (!path)
            return false;
        writePdf(pages, *path, true, placing);
        return true;
    }
    // A printer that makes copies itself is told the count (at least 1) and gets the pages once.
    // Otherwise the pages are painted info.copies times in a row.
    const bool printerCopies = printer.supportsMultipleCopies();
    preparePrinter(printer, info, printerCopies ? std::max(1, info.copies) : 1);
    QPainter painter;
    if (!painter.begin(&printer))
        cannotPrint(printer);
    paintPages(painter, printer, pages, printerCopies ? 1 : info.copies, placing);
    painter.end();
    return true;
}

bool printReport(Report &report, QPrinter &printer)
{
    // Same choices as printDocument, but the report runs straight into the printer without keeping
    // its pages.
    const DocumentInfo info = report.documentInfo();
    const QTransform placing = printableTransform(info, unprintable(printer, info));
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        const std::optional<QString> path = pdfTarget(printer, info);
        if (!path)
            return false;
        writePdf(report, *path, true, placing);
        return true;
    }
    const bool printerCopies = printer.supportsMultipleCopies();
    if (!printerCopies && info.copies > 1) {
        // The printer cannot make the copies: the pages are kept to be sent again.
        PageSpool spool;
        report.run(spool);
        return printDocument(spool, printer);
    }
    preparePrinter(printer, info, printerCopies ? info.copies : 1);
    PrinterSink sink(printer, placing);
    report.run(sink);
    // Not reached when run throws; the sink's destructor then aborts the job.
    sink.finish();
    return true;
}

bool savePdfAs(const PageSource &pages)
{
    const std::optional<QString> path = choosePdfFile(pages.info());
    if (!path)
        return false;
    // A file saved from the preview holds a single copy of the document.
    writePdf(pages, *path, false);
    return true;
}

// --- Preview ----------------------------------------------------------------------------------

ReportPreview::ReportPreview(const PageSource &pages, QPrinter *printer, QWidget *parent)
    : QDialog(parent), m_pages(pages), m_printer(printer)
{
    setObjectName(QStringLiteral("ReportPreview"));
    const QString title = pages.info().title;
    setWindowTitle(title.isEmpty() ? QStringLiteral("Vorschau")
                                   : QStringLiteral("Vorschau - ") + title);
    setSizeGripEnabled(true);

    auto *bar = new QHBoxLayout;
    // Makes a tool button in the bar and wires its click to slot. render finds the page buttons by
    // the object names given here, so those names must stay as they are.
    auto button = [this, bar](const char *name, const QString &text, const QString &hint,
                              auto slot) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    button("FirstPageBtn", QStringLiteral("|◀"), QStringLiteral("Erste Seite"),
           [this] { showPage(0); });
    button("PriorPageBtn", QStringLiteral("◀"), QStringLiteral("Vorige Seite"),
           [this] { showPage(m_page - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setAlignment(Qt::AlignCenter);
    // Wide enough for "Seite 888 von 888", so the bar does not shift as the page number changes.
    m_pageLabel->setMinimumWidth(
        fontMetrics().horizontalAdvance(QStringLiteral("Seite 888 von 888")) + 8);
    bar->addWidget(m_pageLabel);
    button("NextPageBtn", QStringLiteral("▶"), QStringLiteral("Nächste Seite"),
           [this] { showPage(m_page + 1); });
    button("LastPageBtn", QStringLiteral("▶|"), QStringLiteral("Letzte Seite"),
           [this] { showPage(m_pages.pageCount() - 1); });
    bar->addSpacing(12);
    button("ZoomOutBtn", QStringLiteral("−"), QStringLiteral("Verkleinern"),
           [this] { setZoom(m_zoom / 1.25); });
    m_zoomLabel = new QLabel(this);
    m_zoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomLabel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("888 %")) + 8);
    bar->addWidget(m_zoomLabel);
    button("ZoomInBtn", QStringLiteral("+"), QStringLiteral("Vergrößern"),
           [this] { setZoom(m_zoom * 1.25); });
    button("FitWidthBtn", QStringLiteral("Seitenbreite"), QStringLiteral("Seitenbreite"),
           [this] { fitWidth(); });
    button("FitPageBtn", QStringLiteral("Ganze Seite"), QStringLiteral("Ganze Seite"),
           [this] { fitPage(); });
    bar->addStretch(1);
    QToolButton *printBtn = button("PrintBtn", QStringLiteral("Drucken …"),
                                   QStringLiteral("Bericht drucken"), [this] { print(); });
    // Without a printer the print button stays disabled; print() also checks for this.
    printBtn->setEnabled(m_printer != nullptr);
    button("PdfBtn", QStringLiteral("Als PDF speichern …"),
           QStringLiteral("Bericht als PDF-Datei speichern"), [this] { savePdf(); });
    button("CloseBtn", QStringLiteral("Schließen"), QStringLiteral("Vorschau schließen"),
           [this] { accept(); });

    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("PageView"));
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PageArea"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    // Not resizable: the label keeps the size of the rendered picture, so a large zoom scrolls
    // instead of squeezing the page.
    m_scroll->setWidgetResizable(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);
    resize(900, 760);
    render();
}

void ReportPreview::showPage(int index)
{
    const int last = m_pages.pageCount() - 1;
    // Clamped to the pages there are. With no pages, last is -1 and the index stays 0.
    index = std::clamp(index, 0, std::max(0, last));
    // The same page is not rendered again once a picture is shown; an empty pixmap means nothing
    // has been rendered yet.
    if (index == m_page && !m_view->pixmap().isNull())
        return;
    m_page = index;
    render();
}

void ReportPreview::setZoom(double zoom)
{
    // Zoom steps of 1.25 stop at the limits: from 3.2, zooming in gives 4.0, and the next step is
    // clamped back to 4.0.
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    render();
}

void ReportPreview::fitWidth()
{
    const double paperPx = m_pages.info().paperSize().width() / 25.4 * kScreenDpi;
    // The room left beside a vertical scroll bar, less an 8-pixel border. For example, a 900-pixel
    // viewport with a 17-pixel bar leaves 875, and on A4 that gives a zoom of 875 / 793.7 ≈ 1.10.
    const int room =
        m_scroll->viewport()->width() - m_scroll->verticalScrollBar()->sizeHint().width() - 8;
    if (paperPx > 0 && room > 0)
        setZoom(room / paperPx);
}

void ReportPreview::fitPage()
{
    const QSizeF paper = m_pages.info().paperSize() / 25.4 * kScreenDpi;
    const QSize room = m_scroll->viewport()->size() - QSize(8, 8);
    if (paper.width() > 0 && paper.height() > 0 && room.isValid())
        setZoom(std::min(room.width() / paper.width(), room.height() / paper.height()));
}

void ReportPreview::render()
{
    const int count = m_pages.pageCount();
    // With no pages this shows "Seite 0 von 0".
    m_pageLabel->setText(QStringLiteral("Seite %1 von %2").arg(count ? m_page + 1 : 0).arg(count));
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(m_zoom * 100)));
    const double dpi = kScreenDpi * m_zoom;
    QImage image = renderPage(m_pages, m_page, dpi);
    m_view->setPixmap(QPixmap::fromImage(image));
    m_view->resize(image.size());
    for (const char *name : {"FirstPageBtn", "PriorPageBtn"})
        findChild<QWidget *>(QString::fromLatin1(name))->setEnabled(m_page > 0);
    // With a single page or none, m_page < count - 1 is false, so next and last stay disabled.
    for (const char *name : {"NextPageBtn", "LastPageBtn"})
        findChild<QWidget *>(QString::fromLatin1(name))->setEnabled(m_page < count - 1);
}

void ReportPreview::report(const std::exception &e)
{
    const auto *re = dynamic_cast<const ReportError *>(&e);
    // A ReportError shows its German message; any other exception shows what().
    dv::shell::messageDlg(re ? re->message() : QString::fromUtf8(e.what()),
                          dv::shell::MsgIcon::Error, dv::shell::kOk);
}

void ReportPreview::print()
{
    if (!m_printer)
        return;
    // Errors are shown here rather than thrown out of the button's slot; a cancelled choice of
    // file needs no message.
    try {
        printDocument(m_pages, *m_printer);
    } catch (const std::exception &e) {
        report(e);
    }
}

void ReportPreview::savePdf()
{
    try {
        savePdfAs(m_pages);
    } catch (const std::exception &e) {
        report(e);
    }
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    // Page Up and Page Down step through pages, and Ctrl+Home and Ctrl+End jump to the ends. Every
    // other key, Escape included, goes on to the dialog.
    switch (event->key()) {
    case Qt::Key_PageDown:
        showPage(m_page + 1);
        return;
    case Qt::Key_PageUp:
        showPage(m_page - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            showPage(m_pages.pageCount() - 1);
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void ReportPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only on the first show, so a window the user has resized keeps its size when shown again.
    if (!m_fitted) {
        m_fitted = true;
        // The page's height makes the window tall: on a laptop screen it is made smaller,
        // so that it stands whole above the task bar.
        if (const QScreen *screen = parentWidget() ? parentWidget()->screen() : this->screen()) {
            const QRect area = screen->availableGeometry();
            // Centred on the parent's window when there is one, else on the screen's free area.
            const QPoint centre =
                parentWidget() ? parentWidget()->window()->frameGeometry().center() : area.center();
            setGeometry(dv::shell::fitIntoArea(area, size(), dv::shell::UsualWindowFrame, centre,
                                               minimumSizeHint()));
        }
        // Run after the geometry is set, so that the viewport width it measures is the final one.
        fitWidth();
    }
}

void showPreview(const PageSource &pages, QPrinter *printer, QWidget *parent)
{
    // Without a parent, the active window is used, so the modal preview stays over it.
    if (!parent)
        parent = QApplication::activeWindow();
    ReportPreview preview(pages, printer, parent);
    // Modal: the pages must live until the dialog is closed.
    preview.exec();
}

void previewReport(Report &report, QPrinter *printer, QWidget *parent)
{
    // The spool outlives the dialog, so printing or saving from the preview reads these pages
    // rather than running the report again.
    PageSpool spool;
    report.run(spool);
    showPreview(spool, printer, parent);
}

} // namespace dv::report
