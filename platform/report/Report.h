// A band report engine on QPainter.
//
// A report is a page setup and a list of bands; each band is a strip of the page with elements
// (texts, shapes, pictures, check boxes, barcodes) placed in millimetres from the band's top
// left corner. run() walks the data, lays the bands out onto pages and hands each page to a
// sink as soon as it is finished: a PDF file or a printer paints it and lets it go, the
// preview's spool writes it to a temporary file, a Document keeps it. So a report of tens of
// thousands of pages never holds more than the page being filled, and showing a preview and
// then printing it never runs the report's events twice.
//
// Order on a page: the page header (and its child) at the top, on the first page the title,
// then the column header; detail and sub-detail bands flow below them; the page footer sits at
// the bottom of every page. Detail and sub-detail bands, and the children that follow them,
// flow into the report's columns row by row (left to right, then down), so that label sheets
// and card sheets fill in reading order. A band that does not fit below the bands already on
// the page, in whichever column, starts the next page.
//
// Texts are fitted when their band is placed. A text that is too long for its rectangle ends
// in "…", so that a cut value is never taken for a whole one; a form's own text
// (TextElement::shrinkToFit, the captions of check boxes) is set in a smaller type until it fits
// instead, so that it prints whole whatever fonts the system has. A text that can grow
// (TextElement::canGrow) becomes as tall as its lines need instead, and its band stretches
// with it: everything in the band that starts below it moves down, whichever column it is in,
// so that the lines of a row below stay level and in their order; frames round it grow. A
// stretched band that is taller than the room left on the page prints what fits and goes on at
// the top of the next page; growing texts are cut there between two lines, frames in two. A
// band that fits on a fresh page is never cut: it moves to the next page whole. Bands of
// reports with several columns (label and card sheets) keep their size: their texts do not
// grow.
//
// Data: the detail band walks its bound dataset from the first row to eof; without one it asks
// its needData callback before each band (true: one more band); without either it prints once.
// Each sub-detail runs the same way after every detail row, also when the detail band itself
// was not printed, so that a sub-detail follows its master row (a master-detail table follows
// the detail's dataset as the engine moves it).
//
// Events, per band: beforePrint runs before the band is placed and may say false to leave it
// out (no room is taken); afterPrint runs after, with whether it printed. A band's child runs
// after its parent's afterPrint when the child is enabled. beforePrint may change the band's
// elements (texts, visibility), its colour, height and enabled flag, and a child's enabled flag.
//
// The engine knows nothing of what it prints. Errors are ReportError with a German message.
#pragma once

#include <QColor>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace dv::db
{
class Dataset;
}

namespace dv::report
{

class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class Band;
class Report;

// What an element sees when a band is placed: the band's dataset (its current row), the page
// number and the date of the run.
struct PrintContext {
    const dv::db::Dataset *dataset = nullptr;
    int pageNumber = 0;
    QDate date;
};

// A word as it prints: its text and its box in millimetres, in the coordinates of its element's
// rect (on a finished page: of the paper), as wide as the word and as high as its line.
struct PrintedWord {
    QString text;
    QRectF box;
};

// The width (mm) of a text set on one line in the font, as the reports measure and print it.
double textWidth(const QFont &font, const QString &text);

// One element of a band. rect is in millimetres, relative to the band.
class Element
{
public:
    virtual ~Element() = default;

    QRectF rect;
    bool visible = true;

    // A copy as it prints at this moment, with every value resolved (data fields, page number).
    virtual std::unique_ptr<Element> snapshot(const PrintContext &context) const = 0;
    // Fits a snapshot's content to its rectangle before it is placed; returns how much taller
    // (mm) the element must become to show all of it, which only an element that may grow asks
    // for (see the header).
    virtual double fit(bool mayGrow)
    {
        (void)mayGrow;
        return 0;
    }
    // Cuts a fitted snapshot at y (mm from the top of its rectangle, inside it) for a page
    // break: keeps what lies above and returns the rest, with its rectangle from 0; nullptr
    // when the element cannot be cut there.
    virtual std::unique_ptr<Element> splitAt(double y)
    {
        (void)y;
        return nullptr;
    }
    // Paints the element into `target` (device units; dotsPerMm device units a millimetre).
    virtual void paint(QPainter &painter, const QRectF &target, double dotsPerMm) const = 0;
    // The text the element shows (empty for elements without one); tests and searches use it.
    virtual QString printedText() const { return {}; }
    // Where the words of that text print, line by line (the words of a text that was never
    // fitted as it would print fitted).
    virtual std::vector<PrintedWord> printedWords() const { return {}; }
    // Whether it covers what was painted below it (a fill, a picture).
    virtual bool covers() const { return false; }
};

// Text: a fixed caption, the text of a field of the band's dataset, or a page number or date
// after the caption. One line unless wordWrap (line breaks in a one-line text print as
// blanks). Whatever does not fit the rectangle is left out, and the last line shown ends in
// "…"; a text that can grow becomes as tall as it needs instead, and a text that shrinks to
// fit is set in a smaller type (see the header).
class TextElement : public Element
{
public:
    enum class SystemData { None, PageNumber, Date };

    QString text;
    QString dataField;                        // when set, the field's display text replaces text
    SystemData systemData = SystemData::None; // appended to text: "Seite " + 3
    QFont font = defaultFont();
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    bool canGrow = false; // wraps, grows downwards with its text and stretches its band
    // A caption or footer of the form: when it does not fit, its point size is reduced until it
    // does (down to kMinShrinkPoints, below which it is cut after all).
    bool shrinkToFit = false;
    // Characters at the end of a one-line text that are never cut: a text too long for its
    // rectangle is cut before them ("Johannisberger Schl… (2019)").
    qsizetype wholeTail = 0;
    QColor color = Qt::black;

    // Set by fit(): the lines as they print, their pitch in mm, and whether part of the text
    // was left out. A text that prints whole on one line keeps `lines` empty and sets oneLine
    // (its text is the line), with the glyphs it was measured with. A text that was never
    // fitted is fitted when it is painted.
    QStringList lines;
    double lineHeight = 0;
    bool fitted = false;
    bool cut = false;
    bool oneLine = false;
    std::shared_ptr<const void> glyphs;
    qsizetype lineCount() const { return oneLine ? 1 : lines.size(); }

    static QFont defaultFont();
    static constexpr double kMinShrinkPoints = 3;

    std::unique_ptr<Element> snapshot(const PrintContext &context) const override;
    double fit(bool mayGrow) override;
    std::unique_ptr<Element> splitAt(double y) override;
    void paint(QPainter &painter, const QRectF &target, double dotsPerMm) const override;
    // What prints: the whole text, or the part that fits ending in "…".
    QString printedText() const override;
    std::vector<PrintedWord> printedWords() const override;

private:
    double fitInFont(bool mayGrow);
};

// A rectangle (framed, filled or both) or a line through the middle of the rectangle.
class ShapeElement : public Element
{
public:
    enum class Shape { Rectangle, HorizontalLine, VerticalLine };

    Shape shape = Shape::Rectangle;
    QColor penColor = Qt::black;
    double penWidth = 0.2; // mm; 0 draws no outline
    QColor fill;           // invalid: not filled

    std::unique_ptr<Element> snapshot(const PrintContext &context) const override;
    std::unique_ptr<Element> splitAt(double y) override;
    void paint(QPainter &painter, const QRectF &target, double dotsPerMm) const override;
    bool covers() const override { return fill.isValid(); }
};

class ImageElement : public Element
{
public:
    QImage image;
    bool keepAspect = true; // scaled to fit and centred; false: stretched to the rectangle

    std::unique_ptr<Element> snapshot(const PrintContext &context) const override;
    void paint(QPainter &painter, const QRectF &target, double dotsPerMm) const override;
    bool covers() const override { return true; }
};

// A square box at the left of the rectangle (as high as the rectangle), ticked when checked,
// with an optional caption right of it. The caption is the form's own text: one that does not
// fit is set in a smaller type, as a TextElement that shrinks to fit.
class CheckBoxElement : public Element
{
public:
    bool checked = false;
    QString caption;
    QFont font = TextElement::defaultFont();

    std::unique_ptr<Element> snapshot(const PrintContext &context) const override;
    double fit(bool mayGrow) override;
    void paint(QPainter &painter, const QRectF &target, double dotsPerMm) const override;
    QString printedText() const override { return caption; }
    std::vector<PrintedWord> printedWords() const override;
};

// A Code 128 symbol (subset B) of `data`, as high as the rectangle, from its left edge. With
// a module width its width follows the data (modules × moduleWidth); without, it fills the
// rectangle. Data that cannot be encoded prints nothing. The caller leaves the quiet zones.
class BarcodeElement : public Element
{
public:
    QString data;
    QString dataField;      // when set, the field's display text is the data
    double moduleWidth = 0; // mm

    std::unique_ptr<Element> snapshot(const PrintContext &context) const override;
    void paint(QPainter &painter, const QRectF &target, double dotsPerMm) const override;
    QString printedText() const override { return data; }
};

enum class BandType { PageHeader, Title, ColumnHeader, Detail, SubDetail, Child, PageFooter };

class Band
{
public:
    Band(BandType type, double heightMm) : height(heightMm), m_type(type) {}
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    BandType type() const { return m_type; }

    double height; // mm; a band with growing texts may become taller (see the header)
    QColor color;  // background; invalid: none
    bool enabled = true;
    bool forceNewPage = false; // starts a new page unless the page has no detail bands yet

    // Rows of a detail or sub-detail band (see the header).
    dv::db::Dataset *dataset = nullptr;
    std::function<bool()> needData;

    std::function<bool()> beforePrint; // false: not printed
    std::function<void(bool printed)> afterPrint;

    template <typename E> E *add(const QRectF &rectMm)
    {
        auto element = std::make_unique<E>();
        element->rect = rectMm;
        E *raw = element.get();
        m_elements.push_back(std::move(element));
        return raw;
    }
    TextElement *addText(const QRectF &rectMm, const QString &text, const QFont &font = {});
    TextElement *addField(const QRectF &rectMm, const QString &field, const QFont &font = {});
    const std::vector<std::unique_ptr<Element>> &elements() const { return m_elements; }

    // The band printed right after this one (a page header's continuation line, a second line
    // of a detail); made on first call.
    Band *child();
    Band *existingChild() const { return m_child.get(); }

private:
    BandType m_type;
    std::vector<std::unique_ptr<Element>> m_elements;
    std::unique_ptr<Band> m_child;
};

// One finished page: its elements in page coordinates (mm from the paper's corner), in paint
// order (band backgrounds first).
struct Page {
    std::vector<std::unique_ptr<Element>> elements;
    // Every printed text of the page, in paint order, one per element.
    QStringList texts() const;
};

// What the pages of a run are printed on.
struct DocumentInfo {
    QString title;
    QString description;
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int copies = 1;
    // Where the content lies on the paper: a printer that cannot print there gets the pages
    // reduced so that nothing is lost (see printableTransform).
    QMarginsF printMargins = QMarginsF(10, 10, 10, 10); // mm

    QSizeF paperSize() const; // mm, in the document's orientation
    // The page layout an output device gets: the paper without margins.
    QPageLayout pageLayout() const;
};

// Finished pages, read one at a time: a Document in memory or the preview's spool.
class PageSource
{
public:
    virtual ~PageSource() = default;
    virtual const DocumentInfo &info() const = 0;
    virtual int pageCount() const = 0;
    // The page (from 0); valid until the next call.
    virtual const Page &page(int index) const = 0;
};

// Where a run puts its pages, each as soon as it is finished.
class PageSink
{
public:
    virtual ~PageSink() = default;
    // Before the first page.
    virtual void begin(const DocumentInfo &info) = 0;
    virtual void addPage(Page &&page) = 0;
};

// Every page of a run, kept in memory: for small reports and tests.
struct Document : DocumentInfo, PageSource {
    std::vector<Page> pages;

    const DocumentInfo &info() const override { return *this; }
    int pageCount() const override { return int(pages.size()); }
    const Page &page(int index) const override { return pages[std::size_t(index)]; }
};

// The pages of a run in a temporary file, each page read back when it is asked for; the
// preview holds the page it shows and no other.
class PageSpool : public PageSource, public PageSink
{
public:
    PageSpool();
    ~PageSpool() override;
    PageSpool(const PageSpool &) = delete;
    PageSpool &operator=(const PageSpool &) = delete;

    void begin(const DocumentInfo &info) override;
    void addPage(Page &&page) override;
    const DocumentInfo &info() const override { return m_info; }
    int pageCount() const override;
    const Page &page(int index) const override;

private:
    struct Store;
    DocumentInfo m_info;
    std::unique_ptr<Store> m_store;
};

class Report
{
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Page setup.
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(10, 10, 10, 10); // mm
    // Where the content lies, when it keeps further inside than the margins (label sheets
    // whose labels touch the paper's edge); invalid: the margins.
    std::optional<QMarginsF> printMargins;
    int columns = 1;
    double columnSpacing = 0; // mm between columns

    QString title; // the document's and the print job's name
    QString description;
    int copies = 1; // copies the printer makes (or the pages repeated where it cannot)
    QDate date;     // date of the run for date elements; invalid: the clock service's today

    // The bands. At most one of each kind but sub-details, which run in the order added.
    Band *addBand(BandType type, double heightMm);
    Band *band(BandType type) const;
    // Every band in the order added (children are reached through their parents).
    const std::vector<std::unique_ptr<Band>> &bands() const { return m_bands; }

    // Runs the report: lays every band out and hands each page to the sink as it is finished.
    // Returns the number of pages.
    int run(PageSink &sink);
    // Runs the report and keeps every page.
    Document run();

    // What the run's pages are printed on.
    DocumentInfo documentInfo() const;
    QSizeF paperSizeMm() const;
    // Width of a detail band: the printable width divided among the columns.
    double columnWidth() const;

private:
    struct Run;
    std::vector<std::unique_ptr<Band>> m_bands;
    int m_pageNumber = 0;
};

// Output of finished pages. Each throws ReportError when the output cannot be made.

// Paints one page onto a painter whose device has `dotsPerMm` device units a millimetre, with
// the paper's corner at the device's origin.
void paintPage(QPainter &painter, const Page &page, double dotsPerMm);
// The same, the page placed by `placing` (mm; see printableTransform).
void paintPage(QPainter &painter, const Page &page, double dotsPerMm, const QTransform &placing);
// The placing of a page on a printer that cannot print within `unprintable` (mm from each
// edge): nothing when the content (DocumentInfo::printMargins) lies inside the printable part
// of the paper, else the content reduced just enough to fit and centred in it. In mm.
QTransform printableTransform(const DocumentInfo &info, const QMarginsF &unprintable);
// Paints every page onto a paged device (a printer, a PDF writer) whose painter is active,
// `copies` times in a row, each placed by `placing` (mm; see printableTransform).
void paintPages(QPainter &painter, QPagedPaintDevice &device, const PageSource &pages, int copies,
                const QTransform &placing = {});
// Writes the pages as a PDF file (the document `copies` times in a row when asked to), each
// page placed by `placing` (see printableTransform).
void writePdf(const PageSource &pages, const QString &path, bool repeatCopies = false,
              const QTransform &placing = {});
// Runs the report straight into a PDF file, each page written as it is laid out; the copies
// asked for follow one another when repeatCopies. Returns the number of pages of one copy.
int writePdf(Report &report, const QString &path, bool repeatCopies = false,
             const QTransform &placing = {});
// A page as a white picture at the given resolution (preview, tests).
QImage renderPage(const PageSource &pages, int pageIndex, double dpi);

} // namespace dv::report
