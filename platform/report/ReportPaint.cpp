// Painting of finished pages: the elements' paint functions and the PDF and picture outputs.
// Positions are millimetres; each paint call gets the device's units per millimetre, and
// fonts keep their point sizes because QPainter scales them by the device's own resolution.
#include "platform/report/Report.h"

#include "platform/barcode/Code128.h"
#include "platform/report/ReportText.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <memory>

namespace dv::report
{

namespace
{

// The PDF writer is set to this resolution, and PdfFile::open takes its units per millimetre from
// the writer's logical dpi afterwards, so the PDF's coordinates are fine enough for glyph
// positions rounded to whole units.
constexpr int kPdfResolution = 600;

// Scales `source` to the largest size inside `target` with its aspect ratio kept, centred: a
// 200×100 picture in a 50×50 box becomes 50×25, starting 12.5 below the box's top.
QRectF fitted(const QSizeF &source, const QRectF &target)
{
    QSizeF s = source;
    s.scale(target.size(), Qt::KeepAspectRatio);
    return QRectF(target.left() + (target.width() - s.width()) / 2,
                  target.top() + (target.height() - s.height()) / 2, s.width(), s.height());
}

} // namespace

void ShapeElement::paint(QPainter &painter, const QRectF &target, double dotsPerMm) const
{
    // A pen width of zero or less draws no outline, so a rectangle then shows only its fill; the
    // width is in millimetres and becomes device units here.
    QPen pen(Qt::NoPen);
    if (penWidth > 0) {
        pen = QPen(penColor, penWidth * dotsPerMm);
        pen.setJoinStyle(Qt::MiterJoin);
    }
    painter.setPen(pen);
    switch (shape) {
    case Shape::Rectangle:
        // An invalid fill colour means no fill; the brush is reset afterwards because the painter
        // is shared by all elements of the page.
        painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        painter.drawRect(target);
        painter.setBrush(Qt::NoBrush);
        break;
    case Shape::HorizontalLine:
        // Lines run through the middle of the rectangle, so its height (or width) only places the
        // line; the stroke comes from the pen.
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
    // The target is already in device units; the picture is stretched to it, or to its fitted part
    // when keepAspect is set.
    painter.drawImage(keepAspect ? fitted(image.size(), target) : target, image);
}

void CheckBoxElement::paint(QPainter &painter, const QRectF &target, double dotsPerMm) const
{
    // The box is a square of the smaller side at the rectangle's left, centred vertically: a 20×5
    // mm rectangle gets a 5 mm box, and the cross is inset by 1 mm on each side.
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
        // The caption starts 1 mm right of the box and is drawn unclipped, as texts are elsewhere.
        const QRectF textRect(box.right() + gap, target.top(), target.right() - box.right() - gap,
                              target.height());
        painter.drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip),
                         caption);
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
    // A positive module width fixes the barcode's width: 68 modules at 0.3 mm are 20.4 mm wide
    // whatever the rectangle's width; otherwise the bars stretch over the whole target.
    if (moduleWidth > 0)
        bars.setWidth(symbol.modules * moduleWidth * dotsPerMm);
    painter.setPen(Qt::NoPen);
    dv::barcode::drawCode128(painter, bars, symbol);
}

// Keeps the top `y` mm and returns the rest, with its top at 0, for the next page: a 30 mm
// vertical line split at 12 keeps 12 and returns 18. A horizontal line, or a split at or beyond
// either edge, is not split (null).
std::unique_ptr<Element> ShapeElement::splitAt(double y)
{
    if (shape == Shape::HorizontalLine || y <= 0 || y >= rect.height())
        return nullptr;
    auto rest = std::make_unique<ShapeElement>(*this);
    rest->rect = QRectF(rect.left(), 0, rect.width(), rect.height() - y);
    rect.setHeight(y);
    return rest;
}

void paintPage(QPainter &painter, const Page &page, double dotsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    {
        // The batch lives in this block so that its destructor draws the texts still waiting while
        // the render hints are set, before restore().
        detail::TextBatch texts(painter);
        // What was painted since the texts were last drawn: what covers the paper must not
        // cover any of it, so the texts waiting in the batch are drawn first where it would.
        std::vector<QRectF> waiting;
        // Elements are painted in page order, their millimetre rectangles converted to device
        // units. Texts are only gathered and drawn at the next flush, so a covering element
        // painted over a waiting text would be hidden under it; the batch is flushed first when
        // the element overlaps any rectangle recorded since.
        for (const auto &e : page.elements) {
            if (e->covers()) {
                const bool overlaps =
                    std::any_of(waiting.begin(), waiting.end(),
                                [&](const QRectF &r) { return r.intersects(e->rect); });
                if (overlaps) {
                    texts.flush();
                    waiting.clear();
                }
            } else {
                // Every element that does not cover is recorded, not just texts.
                waiting.push_back(e->rect);
            }
            const QRectF r(e->rect.left() * dotsPerMm, e->rect.top() * dotsPerMm,
                           e->rect.width() * dotsPerMm, e->rect.height() * dotsPerMm);
            e->paint(painter, r, dotsPerMm);
        }
    }
    painter.restore();
}

// Returns the identity when the content (paper minus the print margins) lies within the printable
// area (paper minus `unprintable`, with 0.01 mm to spare), or when either is empty. Otherwise it
// reduces, never enlarges.
QTransform printableTransform(const DocumentInfo &info, const QMarginsF &unprintable)
{
    const QRectF paper(QPointF(0, 0), info.paperSize());
    const QRectF content = paper.marginsRemoved(info.printMargins);
    const QRectF printable = paper.marginsRemoved(unprintable);
    constexpr double tolerance = 0.01;
    if (content.isEmpty() || printable.isEmpty() ||
        printable.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(content))
        return {};
    // Example: A4 (210×297) with 5 mm margins gives content 200×287; a printer losing 10 mm on
    // each side leaves 190×277; the scale is min(1, 0.95, 0.965) = 0.95.
    const double scale =
        std::min({1.0, printable.width() / content.width(), printable.height() / content.height()});
    // Reduced about the paper's centre, so that a sheet laid out evenly stays even, then moved
    // just far enough to lie inside.
    const QPointF centre = paper.center();
    // Continuing the example: about the centre (105, 148.5) the top-left (5, 5) goes to (10,
    // 12.175), size 190×272.65, already inside, so dx = dy = 0.
    QRectF placed(centre + (content.topLeft() - centre) * scale, content.size() * scale);
    // Since the scale never exceeds the printable size divided by the content size, the placed
    // content is no larger than the printable area, and at most one edge per axis can stick out.
    double dx = 0, dy = 0;
    if (placed.left() < printable.left())
        dx = printable.left() - placed.left();
    else if (placed.right() > printable.right())
        dx = printable.right() - placed.right();
    if (placed.top() < printable.top())
        dy = printable.top() - placed.top();
    else if (placed.bottom() > printable.bottom())
        dy = printable.bottom() - placed.bottom();
    // p -> centre + (p - centre) * scale + (dx, dy)
    return QTransform::fromTranslate(centre.x() * (1 - scale) + dx, centre.y() * (1 - scale) + dy)
        .scale(scale, scale);
}

// The world transform converts device units to millimetres, applies the placing, and converts
// back, combined with the painter's current transform; an identity placing takes the plain path.
void paintPage(QPainter &painter, const Page &page, double dotsPerMm, const QTransform &placing)
{
    if (placing.isIdentity()) {
        paintPage(painter, page, dotsPerMm);
        return;
    }
    painter.save();
    // The placing is in millimetres; the page is painted in device units.
    painter.setWorldTransform(QTransform::fromScale(1 / dotsPerMm, 1 / dotsPerMm) * placing *
                                  QTransform::fromScale(dotsPerMm, dotsPerMm),
                              true);
    paintPage(painter, page, dotsPerMm);
    painter.restore();
}

namespace
{

// A PDF file being written page by page; nothing is left behind when it is not finished.
class PdfFile
{
public:
    // The QSaveFile writes aside and only replaces `path` at commit(), so a report that throws
    // midway leaves no partial file. Calls must go open(), paint() for each page, then commit().
    explicit PdfFile(const QString &path)
        : m_file(path),
          m_failed(QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(path))
    {
    }
    ~PdfFile()
    {
        // Ends painting when commit() never ran; the uncommitted QSaveFile then discards what was
        // written.
        if (m_painter.isActive())
            m_painter.end();
    }
    PdfFile(const PdfFile &) = delete;
    PdfFile &operator=(const PdfFile &) = delete;

    void open(const DocumentInfo &info)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            throw ReportError(m_failed + QLatin1Char(' ') + m_file.errorString());
        m_writer = std::make_unique<QPdfWriter>(&m_file);
        m_writer->setPageLayout(info.pageLayout());
        m_writer->setResolution(kPdfResolution);
        m_writer->setTitle(info.title);
        m_writer->setCreator(QStringLiteral("Dorvane 2000"));
        if (!m_painter.begin(m_writer.get()))
            throw ReportError(m_failed);
        // Units per millimetre from the writer's logical dpi, read after the resolution is set.
        m_dotsPerMm = m_writer->logicalDpiX() / 25.4;
    }

    void paint(const Page &page, const QTransform &placing)
    {
        // The writer starts with one page open, so each later page needs newPage first.
        if (!m_first)
            m_writer->newPage();
        m_first = false;
        paintPage(m_painter, page, m_dotsPerMm, placing);
    }

    void commit()
    {
        // The painter is ended and the writer dropped before commit so the PDF is complete in the
        // file when it is moved into place.
        m_painter.end();
        m_writer.reset();
        if (!m_file.commit())
            throw ReportError(m_failed + QLatin1Char(' ') + m_file.errorString());
    }

private:
    QSaveFile m_file;
    QString m_failed;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    double m_dotsPerMm = 0;
    bool m_first = true;
};

// Paints each page into the PDF as the report delivers it and then drops its elements, so a long
// report does not keep its pages in memory.
class PdfSink : public PageSink
{
public:
    PdfSink(PdfFile &file, const QTransform &placing) : m_file(file), m_placing(placing) {}
    void begin(const DocumentInfo &info) override { m_file.open(info); }
    void addPage(Page &&page) override
    {
        m_file.paint(page, m_placing);
        page.elements.clear();
    }

private:
    PdfFile &m_file;
    QTransform m_placing;
};

} // namespace

// Expects `painter` already active on `device`. Copies below one count as one; the page sequence
// repeats, so 2 copies of 3 pages give 1,2,3,1,2,3 with five newPage calls.
void paintPages(QPainter &painter, QPagedPaintDevice &device, const PageSource &pages, int copies,
                const QTransform &placing)
{
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    bool first = true;
    for (int c = 0; c < std::max(1, copies); ++c) {
        for (int i = 0; i < pages.pageCount(); ++i) {
            if (!first)
                device.newPage();
            first = false;
            paintPage(painter, pages.page(i), dotsPerMm, placing);
        }
    }
}

// Throws ReportError when the file cannot be opened or committed; with repeatCopies the pages
// repeat info().copies times (at least once), otherwise they are written once.
void writePdf(const PageSource &pages, const QString &path, bool repeatCopies,
              const QTransform &placing)
{
    PdfFile file(path);
    file.open(pages.info());
    const int copies = repeatCopies ? std::max(1, pages.info().copies) : 1;
    for (int c = 0; c < copies; ++c)
        for (int i = 0; i < pages.pageCount(); ++i)
            file.paint(pages.page(i), placing);
    file.commit();
}

int writePdf(Report &report, const QString &path, bool repeatCopies, const QTransform &placing)
{
    // Repeated copies need each page more than once, so they go through a spool; otherwise the run
    // streams straight into the file through PdfSink. Either way the page count is what run()
    // returns.
    if (repeatCopies && report.copies > 1) {
        // The copies follow one another: the pages are kept in a spool to be written again.
        PageSpool spool;
        const int pages = report.run(spool);
        writePdf(spool, path, true, placing);
        return pages;
    }
    PdfFile file(path);
    PdfSink sink(file, placing);
    const int pages = report.run(sink);
    file.commit();
    return pages;
}

QImage renderPage(const PageSource &pages, int pageIndex, double dpi)
{
    // A white image as large as the paper at `dpi`: A4 at 96 dpi is 3.78 px/mm, so 794×1123
    // pixels. The resolution is stored on the image, and an index out of range gives a blank page
    // rather than an error.
    const QSizeF paper = pages.info().paperSize();
    const double dotsPerMm = dpi / 25.4;
    QImage image(QSize(qRound(paper.width() * dotsPerMm), qRound(paper.height() * dotsPerMm)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
    image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
    image.fill(Qt::white);
    if (pageIndex >= 0 && pageIndex < pages.pageCount()) {
        QPainter painter(&image);
        paintPage(painter, pages.page(pageIndex), dotsPerMm);
    }
    return image;
}

} // namespace dv::report
