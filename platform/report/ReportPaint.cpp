// Painting of finished pages: the elements' paint functions and the PDF and picture outputs.
// Positions are millimetres; each paint call gets the device's units per millimetre, and
// fonts keep their point sizes because QPainter scales them by the device's own resolution.
#include "platform/report/Report.h"

#include "platform/barcode/Code128.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace dv::report
{

namespace
{

constexpr int kPdfResolution = 600;

QRectF fitted(const QSizeF &source, const QRectF &target)
{
    QSizeF s = source;
    s.scale(target.size(), Qt::KeepAspectRatio);
    return QRectF(target.left() + (target.width() - s.width()) / 2,
                  target.top() + (target.height() - s.height()) / 2, s.width(), s.height());
}

} // namespace

void TextElement::paint(QPainter &painter, const QRectF &target, double) const
{
    if (text.isEmpty())
        return;
    painter.setFont(font);
    painter.setPen(color);
    int flags = int(alignment);
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    // drawText clips to the rectangle wherever the text would leave it.
    painter.drawText(target, flags, text);
}

void ShapeElement::paint(QPainter &painter, const QRectF &target, double dotsPerMm) const
{
    QPen pen(Qt::NoPen);
    if (penWidth > 0) {
        pen = QPen(penColor, penWidth * dotsPerMm);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    painter.setPen(pen);
    switch (shape) {
    case Shape::Rectangle:
        painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        painter.drawRect(target);
        painter.setBrush(Qt::NoBrush);
        break;
    case Shape::HorizontalLine:
        painter.drawLine(QPointF(target.left(), target.center().y()),
                         QPointF(target.right(), target.center().y()));
        break;
    case Shape::VerticalLine:
        painter.drawLine(QPointF(target.center().x(), target.top()),
                         QPointF(target.center().x(), target.bottom()));
        break;
    }
}

void ImageElement::paint(QPainter &painter, const QRectF &target, double) const
{
    if (image.isNull())
        return;
    painter.drawImage(keepAspect ? fitted(image.size(), target) : target, image);
}

void CheckBoxElement::paint(QPainter &painter, const QRectF &target, double dotsPerMm) const
{
    const double side = std::min(target.height(), target.width());
    const QRectF box(target.left(), target.top() + (target.height() - side) / 2, side, side);
    painter.setPen(QPen(Qt::black, 0.2 * dotsPerMm));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    if (checked) {
        const QRectF in = box.adjusted(side / 5, side / 5, -side / 5, -side / 5);
        painter.drawLine(in.topLeft(), in.bottomRight());
        painter.drawLine(in.bottomLeft(), in.topRight());
    }
    if (!caption.isEmpty()) {
        painter.setFont(font);
        painter.setPen(Qt::black);
        const double gap = 1.0 * dotsPerMm;
        const QRectF textRect(box.right() + gap, target.top(), target.right() - box.right() - gap,
                              target.height());
        painter.drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter), caption);
    }
}

void BarcodeElement::paint(QPainter &painter, const QRectF &target, double dotsPerMm) const
{
    if (data.isEmpty())
        return;
    // Text outside printable ASCII is refused by the encoder: nothing rather than wrong bars.
    const dv::barcode::Code128 symbol = dv::barcode::encodeCode128(data.toUtf8());
    if (!symbol.ok())
        return;
    QRectF bars = target;
    if (moduleWidth > 0)
        bars.setWidth(symbol.modules * moduleWidth * dotsPerMm);
    painter.setPen(Qt::NoPen);
    dv::barcode::drawCode128(painter, bars, symbol);
}

void paintPage(QPainter &painter, const Page &page, double dotsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const auto &e : page.elements) {
        const QRectF r(e->rect.left() * dotsPerMm, e->rect.top() * dotsPerMm,
                       e->rect.width() * dotsPerMm, e->rect.height() * dotsPerMm);
        e->paint(painter, r, dotsPerMm);
    }
    painter.restore();
}

void paintPages(QPainter &painter, QPagedPaintDevice &device, const Document &document, int copies)
{
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    bool first = true;
    for (int c = 0; c < std::max(1, copies); ++c) {
        for (const Page &page : document.pages) {
            if (!first)
                device.newPage();
            first = false;
            paintPage(painter, page, dotsPerMm);
        }
    }
}

void writePdf(const Document &document, const QString &path, bool repeatCopies)
{
    const QString failed =
        QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(failed + QLatin1Char(' ') + file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(document.pageLayout());
        writer.setResolution(kPdfResolution);
        writer.setTitle(document.title);
        writer.setCreator(QStringLiteral("Dorvane 2000"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(failed);
        paintPages(painter, writer, document, repeatCopies ? document.copies : 1);
        painter.end();
    }
    if (!file.commit())
        throw ReportError(failed + QLatin1Char(' ') + file.errorString());
}

QImage renderPage(const Document &document, int pageIndex, double dpi)
{
    const QSizeF paper = document.paperSize();
    const double dotsPerMm = dpi / 25.4;
    QImage image(QSize(qRound(paper.width() * dotsPerMm), qRound(paper.height() * dotsPerMm)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    if (pageIndex >= 0 && pageIndex < int(document.pages.size())) {
        QPainter painter(&image);
        paintPage(painter, document.pages[size_t(pageIndex)], dotsPerMm);
    }
    return image;
}

} // namespace dv::report
