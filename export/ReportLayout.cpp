/*
 * Implements the shared half of the layout contract: the printer and preview output, the context's
 * text and price helpers, the page setup, the run step every layout ends with, and the footer,
 * notice and logo the layouts share. A layout builds its Report and then calls RunReport.
 * RunReport stamps the title, description and copies, marks the layout's fixed texts to shrink
 * instead of being cut, and passes the report to the context's output. TPrinterOutput holds a
 * reference to the assistant's printer and a pointer to its owner widget, so it must not outlive
 * them.
 */
#include "export/ReportLayout.h"

#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/TextFormat.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/shell/Services.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScopeGuard>

namespace dv::exportlib
{

namespace
{

// While a report is shown or printed the user works in the preview: the normal cursor, also
// when the assistant has put up the hourglass.
class NormalCursor
{
public:
    // The arrow is pushed only when an override cursor is already active. The destructor then pops
    // exactly what the constructor pushed, and a stack with no override is left untouched.
    NormalCursor() : m_pushed(QApplication::overrideCursor() != nullptr)
    {
        if (m_pushed)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor()
    {
        if (m_pushed)
            QApplication::restoreOverrideCursor();
    }
    // Copying is deleted so that one push can never be restored twice.
    NormalCursor(const NormalCursor &) = delete;
    NormalCursor &operator=(const NormalCursor &) = delete;

private:
    bool m_pushed;
};

// Every text a layout gives when it builds its report is the form's own: a caption, a heading,
// a footer (the values are filled in as the bands print). Those print whole with whatever fonts
// the system has: they shrink to fit their place rather than end in "…".
void KeepOwnTextsWhole(dv::report::Band &band)
{
    // Only texts fixed at build time are marked. Elements bound to a data field, or with no text
    // yet, get their content as the band prints and may still end in "…".
    for (const auto &e : band.elements())
        if (auto *t = dynamic_cast<dv::report::TextElement *>(e.get());
            t && !t->text.isEmpty() && t->dataField.isEmpty())
            t->shrinkToFit = true;
    // A child band, when there is one, gets the same treatment, recursively down the chain.
    if (dv::report::Band *child = band.existingChild())
        KeepOwnTextsWhole(*child);
}

} // namespace

void TPrinterOutput::Print(dv::report::Report &report)
{
    // A printer that writes a PDF file without a name asks for one before the report runs.
    const bool askFile =
        m_printer.outputFormat() == QPrinter::PdfFormat && m_printer.outputFileName().isEmpty();
    if (askFile) {
        std::optional<QString> path;
        {
            // The cursor's scope closes as soon as the dialog returns, so the arrow shows only
            // while the user picks the file.
            NormalCursor cursor;
            path = dv::report::choosePdfFile(report.documentInfo());
        }
        // Cancelling the file dialog prints nothing.
        if (!path)
            return;
        m_printer.setOutputFileName(*path);
    }
    // The guard clears the chosen name after the run, even when printReport exits by an exception.
    // The next PDF run with this printer therefore asks again instead of reusing the last file.
    const auto forget = qScopeGuard([&] {
        if (askFile)
            m_printer.setOutputFileName(QString());
    });
    dv::report::printReport(report, m_printer);
}

void TPrinterOutput::Preview(dv::report::Report &report)
{
    dv::report::PageSpool spool;
    // The report runs into the spool before the cursor changes, so any hourglass stays up while
    // pages are built, and the arrow appears only for the preview.
    report.run(spool);
    NormalCursor cursor;
    dv::report::showPreview(spool, &m_printer, m_owner);
}

QString TLayoutContext::Translate(int id, const char *germanDefault) const
{
    return Language.Translate(id, QString::fromUtf8(germanDefault));
}

QString TLayoutContext::Price(double stored) const
{
    return FormatAmountIn(PriceFormat, stored, DefaultCurrencyIndex);
}

QString TLayoutContext::Website() const
{
    return QStringLiteral("http://") + Language.Website;
}

void TReportLayout::ModeNotSupported(int mode) const
{
    // FormatText receives the mode number for the placeholder in text 90033.
    dv::shell::showMessage(FormatText(Context.Translate(90033, "Mode [%s] wird nicht unterstützt"),
                                      QString::number(mode)));
}

TPageSetup TReportLayout::PageSetup(int) const
{
    // The default is TPageSetup's own: portrait, with 10 mm margins for both the layout and the
    // printed content.
    return {};
}

dv::report::DocumentInfo TReportLayout::PaperOf(int mode) const
{
    // A temporary report takes the mode's setup, so the document info comes from the same settings
    // a real run would apply.
    dv::report::Report report;
    ApplyPageSetup(report, mode);
    return report.documentInfo();
}

void TReportLayout::ApplyPageSetup(dv::report::Report &report, int mode) const
{
    const TPageSetup setup = PageSetup(mode);
    // The paper is A4 for every mode; only the orientation and margins come from PageSetup.
    report.pageSize = QPageSize(QPageSize::A4);
    report.orientation = setup.Orientation;
    report.margins = setup.Margins;
    report.printMargins = setup.Content;
}

void TReportLayout::RunReport(dv::report::Report &report, const TPrintRequest &request,
                              int copies) const
{
    report.title = QStringLiteral("Dorvane 2000 - ") + request.Name;
    report.description = request.Description;
    report.copies = copies;
    // Marking happens here, after the layout has added all of its bands, so every fixed text it
    // placed is covered.
    for (const auto &band : report.bands())
        KeepOwnTextsWhole(*band);
    if (request.Print)
        Context.Output->Print(report);
    else
        Context.Output->Preview(report);
}

dv::report::TextElement *TReportLayout::AddFooter(dv::report::Report &report,
                                                  const QString &version) const
{
    using dv::report::TextElement;
    // With A4 portrait and 10 mm margins, the width is 190. The date then sits at 128–153, the
    // page text at 154–176 and the version at 178–190, just clear of the web address, which ends
    // at 127.
    const double width =
        report.paperSizeMm().width() - report.margins.left() - report.margins.right();
    dv::report::Band *footer = report.addBand(dv::report::BandType::PageFooter, 8);
    auto *rule = footer->add<dv::report::ShapeElement>(QRectF(0, 0.5, width, 0.5));
    rule->shape = dv::report::ShapeElement::Shape::HorizontalLine;
    rule->penWidth = 0.3;
    QFont font = TextElement::defaultFont();
    font.setPointSizeF(7);
    footer->addText(QRectF(0, 2, 70, 5), CopyrightNotice(), font);
    footer->addText(QRectF(72, 2, 55, 5), Context.Website(), font);
    TextElement *date = footer->addText(QRectF(width - 62, 2, 25, 5), QString(), font);
    date->systemData = TextElement::SystemData::Date;
    date->alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The element holds the caption and a blank. The number itself comes from
    // SystemData::PageNumber as the page prints.
    TextElement *page = footer->addText(QRectF(width - 36, 2, 22, 5),
                                        Context.Translate(41014, "Seite") + QLatin1Char(' '), font);
    page->systemData = TextElement::SystemData::PageNumber;
    page->alignment = Qt::AlignRight | Qt::AlignVCenter;
    footer->addText(QRectF(width - 12, 2, 12, 5), version, font)->alignment =
        Qt::AlignRight | Qt::AlignVCenter;
    return page;
}

QString CopyrightNotice()
{
    return QStringLiteral("Dorvane 2000 - Weinkellerverwaltung © Talvern");
}

QImage LibraryLogo()
{
    // Drawn rather than loaded, so that every layout has it without a file beside the library.
    QImage logo(QSize(360, 120), QImage::Format_ARGB32_Premultiplied);
    // A transparent fill lets the logo sit on any page or card background.
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor wine(110, 16, 40);
    QPainterPath glass;
    glass.moveTo(22, 10);
    glass.lineTo(78, 10);
    glass.cubicTo(82, 52, 66, 70, 52, 72);
    glass.lineTo(52, 100);
    glass.lineTo(70, 108);
    glass.lineTo(30, 108);
    glass.lineTo(48, 100);
    glass.lineTo(48, 72);
    glass.cubicTo(34, 70, 18, 52, 22, 10);
    // The glass is outlined in the wine colour, and a filled bowl shape from y 34 up to the stem
    // shows the wine it holds.
    p.setPen(QPen(wine, 4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(glass);
    QPainterPath bowl;
    bowl.moveTo(22, 34);
    bowl.lineTo(78, 34);
    bowl.cubicTo(78, 56, 64, 70, 50, 70);
    bowl.cubicTo(36, 70, 22, 56, 22, 34);
    p.fillPath(bowl, wine);
    QFont name(QStringLiteral("Times New Roman"));
    // Pixel sizes tie the lettering to the 360 x 120 image, so text and glass scale together
    // wherever the image is placed.
    name.setPixelSize(52);
    name.setBold(true);
    name.setItalic(true);
    p.setFont(name);
    p.setPen(wine);
    p.drawText(QRectF(96, 6, 264, 66), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Dorvane"));
    QFont year(QStringLiteral("Arial"));
    year.setPixelSize(30);
    p.setFont(year);
    p.setPen(Qt::darkGray);
    p.drawText(QRectF(100, 70, 260, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("2000"));
    return logo;
}

} // namespace dv::exportlib
