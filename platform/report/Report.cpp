#include "platform/report/Report.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/shell/Services.h"

#include <algorithm>
#include <cmath>

namespace dv::report
{

namespace
{

// Room a band may overrun the page bottom by without a page break (rounding of millimetres).
constexpr double kEpsilon = 0.001;

QString fieldText(const dv::db::Dataset *dataset, const QString &name)
{
    if (!dataset || !dataset->isActive() || dataset->isEmpty())
        return {};
    const dv::db::Field *field = dataset->findField(name);
    if (!field)
        throw ReportError(
            QStringLiteral("Das Feld \"%1\" ist im Bericht nicht vorhanden.").arg(name));
    return field->displayText();
}

} // namespace

// --- Bands ------------------------------------------------------------------------------------

TextElement *Band::addText(const QRectF &rectMm, const QString &text, const QFont &font)
{
    auto *e = add<TextElement>(rectMm);
    e->text = text;
    if (font != QFont())
        e->font = font;
    return e;
}

TextElement *Band::addField(const QRectF &rectMm, const QString &field, const QFont &font)
{
    TextElement *e = addText(rectMm, QString(), font);
    e->dataField = field;
    return e;
}

Band *Band::child()
{
    if (!m_child)
        m_child = std::make_unique<Band>(BandType::Child, 0.0);
    return m_child.get();
}

QStringList Page::texts() const
{
    QStringList out;
    for (const auto &e : elements) {
        const QString t = e->printedText();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QSizeF DocumentInfo::paperSize() const
{
    return pageLayout().fullRect(QPageLayout::Millimeter).size();
}

QPageLayout DocumentInfo::pageLayout() const
{
    return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// --- Report -----------------------------------------------------------------------------------

Report::Report() = default;
Report::~Report() = default;

Band *Report::addBand(BandType type, double heightMm)
{
    m_bands.push_back(std::make_unique<Band>(type, heightMm));
    return m_bands.back().get();
}

Band *Report::band(BandType type) const
{
    for (const auto &b : m_bands)
        if (b->type() == type)
            return b.get();
    return nullptr;
}

QSizeF Report::paperSizeMm() const
{
    return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0))
        .fullRect(QPageLayout::Millimeter)
        .size();
}

double Report::columnWidth() const
{
    const double printable = paperSizeMm().width() - margins.left() - margins.right();
    const int n = std::max(1, columns);
    return (printable - (n - 1) * columnSpacing) / n;
}

DocumentInfo Report::documentInfo() const
{
    DocumentInfo info;
    info.title = title;
    info.description = description;
    info.pageSize = pageSize;
    info.orientation = orientation;
    info.copies = std::max(1, copies);
    info.printMargins = printMargins.value_or(margins);
    return info;
}

namespace
{

// A band as it prints this time: its elements fitted and stretched, in band coordinates.
struct LaidBand {
    std::vector<std::unique_ptr<Element>> elements;
    double height = 0;
};

bool isFrame(const Element &e)
{
    const auto *shape = dynamic_cast<const ShapeElement *>(&e);
    return shape && shape->shape != ShapeElement::Shape::HorizontalLine;
}

bool isRule(const Element &e)
{
    const auto *shape = dynamic_cast<const ShapeElement *>(&e);
    return shape && shape->shape == ShapeElement::Shape::HorizontalLine;
}

// Moves the elements of a band for the texts that grew. A grown text pushes down everything in
// its band that starts at or below its bottom (as it was before anything moved), whichever
// column it is in: by its growth and by however far the text was pushed itself; side by side,
// the larger push wins. So each line of a row stays below the line above it and level with the
// elements beside it, also the lines under the one that grew. Frames stretch with what they
// hold (their top and bottom move as far as what starts there), a rule moves with the line
// through its middle. Returns how much taller the band becomes: the most any element's bottom
// moved.
struct Growth {
    const Element *element;
    double top, bottom; // before anything moved
    double amount;
    double pushed = 0; // how far its own top moved
};

double applyGrowth(std::vector<std::unique_ptr<Element>> &elements, std::vector<Growth> growths)
{
    if (growths.empty())
        return 0;
    std::sort(growths.begin(), growths.end(),
              [](const Growth &a, const Growth &b) { return a.bottom < b.bottom; });
    // How far what starts at y moves: the texts that ended above it (the first `upTo`, in the
    // order of their bottoms) push it.
    auto push = [&](double y, std::size_t upTo) {
        double by = 0;
        for (std::size_t i = 0; i < upTo && growths[i].bottom <= y + kEpsilon; ++i)
            by = std::max(by, growths[i].pushed + growths[i].amount);
        return by;
    };
    for (std::size_t i = 0; i < growths.size(); ++i)
        growths[i].pushed = push(growths[i].top, i);

    const std::size_t all = growths.size();
    double stretch = 0;
    for (auto &element : elements) {
        Element &e = *element;
        const QRectF r = e.rect;
        double top = 0, bottom = 0, grow = 0;
        const auto grown = std::find_if(growths.begin(), growths.end(),
                                        [&](const Growth &g) { return g.element == &e; });
        if (grown != growths.end()) {
            top = bottom = grown->pushed;
            grow = grown->amount;
        } else if (isFrame(e)) {
            top = push(r.top(), all);
            bottom = push(r.bottom(), all);
        } else if (isRule(e)) {
            top = bottom = push(r.center().y(), all);
        } else {
            top = bottom = push(r.top(), all);
        }
        e.rect = QRectF(r.left(), r.top() + top, r.width(), r.height() + bottom + grow - top);
        stretch = std::max(stretch, bottom + grow);
    }
    return stretch;
}

// Cuts a laid band at `cut` (mm from its top) for a page break: `band` keeps what lies above,
// the rest is returned from 0. The cut moves up above any element that cannot be cut (a
// picture, a one-line text). When that leaves nothing above it, `force` cuts where asked
// anyway, leaving such elements above (the band starts a page and still does not fit); without
// `force` the result is false.
bool splitBand(LaidBand &band, double cut, bool force, LaidBand &rest)
{
    const double room = cut;
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto &e : band.elements) {
            const QRectF &r = e->rect;
            if (r.top() >= cut - kEpsilon || r.bottom() <= cut + kEpsilon)
                continue;
            if (isFrame(*e))
                continue;
            if (const auto *t = dynamic_cast<const TextElement *>(e.get());
                t && t->canGrow && t->lineHeight > 0 &&
                int((cut - r.top()) / t->lineHeight + kEpsilon) >= 1)
                continue;
            cut = r.top();
            moved = true;
        }
    }
    if (cut <= kEpsilon) {
        if (!force)
            return false;
        cut = room;
    } else {
        force = false;
    }

    rest.elements.clear();
    std::vector<std::unique_ptr<Element>> above;
    std::vector<Growth> growths; // texts whose remainder needs more room than below the cut
    for (auto &e : band.elements) {
        const QRectF r = e->rect;
        if (r.bottom() <= cut + kEpsilon || (force && r.top() < cut - kEpsilon && !isFrame(*e) &&
                                             !dynamic_cast<TextElement *>(e.get()))) {
            above.push_back(std::move(e));
            continue;
        }
        if (r.top() >= cut - kEpsilon) {
            e->rect.translate(0, -cut);
            rest.elements.push_back(std::move(e));
            continue;
        }
        std::unique_ptr<Element> lower = e->splitAt(cut - r.top());
        if (lower) {
            const double room = r.bottom() - cut;
            const double needs = lower->rect.height();
            lower->rect = QRectF(r.left(), 0, r.width(), room);
            if (needs > room + kEpsilon)
                growths.push_back({lower.get(), 0, room, needs - room});
            rest.elements.push_back(std::move(lower));
        }
        above.push_back(std::move(e));
    }
    band.elements = std::move(above);
    const double restHeight = band.height - cut;
    band.height = cut;
    rest.height = restHeight + applyGrowth(rest.elements, std::move(growths));
    return true;
}

} // namespace

// The state of one run: the page being filled and the place of the next band on it.
struct Report::Run {
    Report &report;
    PageSink &sink;
    Page current;
    int pages = 0;
    PrintContext context;
    Band *detail = nullptr;
    double left = 0, width = 0, top = 0, pageBottom = 0, flowTop = 0, flowBottom = 0;
    double y = 0;
    int column = 0;
    double rowHeight = 0;
    bool pageHasFlow = false;

    Run(Report &r, PageSink &s) : report(r), sink(s) {}

    const dv::db::Dataset *datasetOf(const Band &band, const dv::db::Dataset *inherited) const
    {
        if (band.dataset)
            return band.dataset;
        if (inherited)
            return inherited;
        return detail ? detail->dataset : nullptr;
    }

    // The band's elements as they print now, fitted to the width `w`.
    LaidBand layOut(const Band &band, double w, const dv::db::Dataset *data, bool mayGrow)
    {
        context.dataset = data;
        LaidBand laid;
        laid.height = band.height;
        if (band.color.isValid()) {
            auto bg = std::make_unique<ShapeElement>();
            bg->rect = QRectF(0, 0, w, band.height);
            bg->fill = band.color;
            bg->penWidth = 0;
            laid.elements.push_back(std::move(bg));
        }
        std::vector<Growth> growths;
        for (const auto &e : band.elements()) {
            if (!e->visible)
                continue;
            std::unique_ptr<Element> s = e->snapshot(context);
            if (const double grows = s->fit(mayGrow); grows > kEpsilon) {
                const QRectF &r = s->rect;
                growths.push_back({s.get(), r.top(), r.bottom(), grows});
            }
            laid.elements.push_back(std::move(s));
        }
        laid.height += applyGrowth(laid.elements, std::move(growths));
        return laid;
    }

    void put(LaidBand &laid, double x, double at)
    {
        for (auto &e : laid.elements) {
            e->rect.translate(x, at);
            current.elements.push_back(std::move(e));
        }
        laid.elements.clear();
    }

    static bool wants(Band &band)
    {
        if (!band.enabled)
            return false;
        if (band.beforePrint && !band.beforePrint()) {
            if (band.afterPrint)
                band.afterPrint(false);
            return false;
        }
        return true;
    }

    // Full-width bands at the current position: headers, title, footer, and their children.
    void printFixed(Band *band, bool mayGrow, const dv::db::Dataset *inherited = nullptr)
    {
        if (!band || !wants(*band))
            return;
        const dv::db::Dataset *data = datasetOf(*band, inherited);
        LaidBand laid = layOut(*band, width, data, mayGrow);
        put(laid, left, y);
        y += laid.height;
        if (band->afterPrint)
            band->afterPrint(true);
        printFixed(band->existingChild(), mayGrow, data);
    }

    void endRow()
    {
        if (column > 0) {
            y += rowHeight;
            column = 0;
            rowHeight = 0;
        }
    }

    double footerHeight() const
    {
        double h = 0;
        for (Band *b = report.band(BandType::PageFooter); b; b = b->existingChild())
            if (b->enabled)
                h += b->height;
        return h;
    }

    void openPage()
    {
        current = Page();
        ++report.m_pageNumber;
        context.pageNumber = report.m_pageNumber;
        y = top;
        column = 0;
        rowHeight = 0;
        pageHasFlow = false;
        // The footer's room is kept free on every page.
        flowBottom = pageBottom - footerHeight();
        printFixed(report.band(BandType::PageHeader), true);
        if (report.m_pageNumber == 1)
            printFixed(report.band(BandType::Title), true);
        printFixed(report.band(BandType::ColumnHeader), true);
        flowTop = y;
    }

    void closePage()
    {
        endRow();
        y = pageBottom - footerHeight();
        printFixed(report.band(BandType::PageFooter), false);
        ++pages;
        sink.addPage(std::move(current));
        current = Page();
    }

    void newPage()
    {
        closePage();
        openPage();
    }

    // Detail, sub-detail and their children: into the columns, row by row.
    void printFlow(Band *band, const dv::db::Dataset *inherited = nullptr)
    {
        if (!band || !wants(*band))
            return;
        if (band->forceNewPage && pageHasFlow)
            newPage();
        const dv::db::Dataset *data = datasetOf(*band, inherited);
        const int columns = std::max(1, report.columns);
        if (columns == 1) {
            LaidBand laid = layOut(*band, width, data, true);
            placeStretched(laid);
        } else {
            const double w = report.columnWidth();
            LaidBand laid = layOut(*band, w, data, false);
            // Whichever column it is in, a band that runs past the flow starts a page.
            if (pageHasFlow && y + laid.height > flowBottom + kEpsilon)
                newPage();
            put(laid, left + column * (w + report.columnSpacing), y);
            pageHasFlow = true;
            rowHeight = std::max(rowHeight, laid.height);
            if (++column >= columns)
                endRow();
        }
        if (band->afterPrint)
            band->afterPrint(true);
        printFlow(band->existingChild(), data);
    }

    // A band of a one-column report: whole on this page or the next, or across pages when it
    // is taller than a page can hold.
    void placeStretched(LaidBand &laid)
    {
        for (;;) {
            if (!pageHasFlow || y + laid.height <= flowBottom + kEpsilon) {
                if (y + laid.height <= flowBottom + kEpsilon) {
                    put(laid, left, y);
                    y += laid.height;
                    pageHasFlow = true;
                    return;
                }
            } else if (laid.height <= flowBottom - flowTop + kEpsilon) {
                newPage();
                continue;
            }
            LaidBand rest;
            if (splitBand(laid, flowBottom - y, !pageHasFlow, rest)) {
                put(laid, left, y);
                y += laid.height;
                pageHasFlow = true;
                laid = std::move(rest);
            }
            newPage();
        }
    }

    // The rows of a detail or sub-detail band (see the header).
    template <typename Body> static void forEachRow(Band &band, Body body)
    {
        if (band.dataset) {
            if (!band.dataset->isActive())
                return;
            for (band.dataset->first(); !band.dataset->eof(); band.dataset->next())
                body();
        } else if (band.needData) {
            while (band.needData())
                body();
        } else {
            body();
        }
    }
};

int Report::run(PageSink &sink)
{
    Run run(*this, sink);
    run.context.date = date.isValid()                   ? date
                       : dv::shell::servicesInstalled() ? dv::shell::clockService().today()
                                                        : QDate::currentDate();

    const QSizeF paper = paperSizeMm();
    run.left = margins.left();
    run.width = paper.width() - margins.left() - margins.right();
    run.top = margins.top();
    run.pageBottom = paper.height() - margins.bottom();
    run.detail = band(BandType::Detail);

    std::vector<Band *> subDetails;
    for (const auto &b : m_bands)
        if (b->type() == BandType::SubDetail)
            subDetails.push_back(b.get());

    sink.begin(documentInfo());
    m_pageNumber = 0;
    run.openPage();
    if (run.detail) {
        Run::forEachRow(*run.detail, [&] {
            run.printFlow(run.detail);
            for (Band *sub : subDetails)
                Run::forEachRow(*sub, [&] { run.printFlow(sub); });
        });
    }
    run.closePage();
    return run.pages;
}

namespace
{

class Keeper : public PageSink
{
public:
    explicit Keeper(Document &doc) : m_doc(doc) {}
    void begin(const DocumentInfo &info) override { static_cast<DocumentInfo &>(m_doc) = info; }
    void addPage(Page &&page) override { m_doc.pages.push_back(std::move(page)); }

private:
    Document &m_doc;
};

} // namespace

Document Report::run()
{
    Document doc;
    Keeper keeper(doc);
    run(keeper);
    return doc;
}

// --- Elements ---------------------------------------------------------------------------------

QFont TextElement::defaultFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(10);
    return f;
}

std::unique_ptr<Element> TextElement::snapshot(const PrintContext &context) const
{
    auto copy = std::make_unique<TextElement>(*this);
    if (!dataField.isEmpty())
        copy->text = fieldText(context.dataset, dataField);
    switch (systemData) {
    case SystemData::PageNumber:
        copy->text += QString::number(context.pageNumber);
        break;
    case SystemData::Date:
        copy->text += context.date.toString(QStringLiteral("dd.MM.yyyy"));
        break;
    case SystemData::None:
        break;
    }
    copy->dataField.clear();
    copy->systemData = SystemData::None;
    return copy;
}

std::unique_ptr<Element> ShapeElement::snapshot(const PrintContext &) const
{
    return std::make_unique<ShapeElement>(*this);
}

std::unique_ptr<Element> ImageElement::snapshot(const PrintContext &) const
{
    return std::make_unique<ImageElement>(*this);
}

std::unique_ptr<Element> CheckBoxElement::snapshot(const PrintContext &) const
{
    return std::make_unique<CheckBoxElement>(*this);
}

std::unique_ptr<Element> BarcodeElement::snapshot(const PrintContext &context) const
{
    auto copy = std::make_unique<BarcodeElement>(*this);
    if (!dataField.isEmpty())
        copy->data = fieldText(context.dataset, dataField);
    copy->dataField.clear();
    return copy;
}

} // namespace dv::report
