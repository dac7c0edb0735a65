#include "platform/report/Report.h"

#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/shell/Services.h"

#include <algorithm>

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

QSizeF Document::paperSize() const
{
    return pageLayout().fullRect(QPageLayout::Millimeter).size();
}

QPageLayout Document::pageLayout() const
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

// The state of one run: the page being filled and the place of the next band on it.
struct Report::Run {
    Report &report;
    Document doc;
    PrintContext context;
    Band *detail = nullptr;
    double left = 0, width = 0, top = 0, pageBottom = 0, flowBottom = 0;
    double y = 0;
    int column = 0;
    double rowHeight = 0;
    bool pageHasFlow = false;

    explicit Run(Report &r) : report(r) {}

    Page &page() { return doc.pages.back(); }

    const dv::db::Dataset *datasetOf(const Band &band, const dv::db::Dataset *inherited) const
    {
        if (band.dataset)
            return band.dataset;
        if (inherited)
            return inherited;
        return detail ? detail->dataset : nullptr;
    }

    void place(const Band &band, double x, double top, double w, const dv::db::Dataset *data)
    {
        context.dataset = data;
        std::vector<std::unique_ptr<Element>> &out = page().elements;
        if (band.color.isValid()) {
            auto bg = std::make_unique<ShapeElement>();
            bg->rect = QRectF(x, top, w, band.height);
            bg->fill = band.color;
            bg->penWidth = 0;
            out.push_back(std::move(bg));
        }
        for (const auto &e : band.elements()) {
            if (!e->visible)
                continue;
            std::unique_ptr<Element> s = e->snapshot(context);
            s->rect.translate(x, top);
            out.push_back(std::move(s));
        }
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

    // Full-width bands at the current position: headers, title, and their children.
    void printFixed(Band *band, const dv::db::Dataset *inherited = nullptr)
    {
        if (!band || !wants(*band))
            return;
        const dv::db::Dataset *data = datasetOf(*band, inherited);
        place(*band, left, y, width, data);
        y += band->height;
        if (band->afterPrint)
            band->afterPrint(true);
        printFixed(band->existingChild(), data);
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
        doc.pages.emplace_back();
        ++report.m_pageNumber;
        context.pageNumber = report.m_pageNumber;
        y = top;
        column = 0;
        rowHeight = 0;
        pageHasFlow = false;
        // The footer's room is kept free on every page.
        flowBottom = pageBottom - footerHeight();
        printFixed(report.band(BandType::PageHeader));
        if (report.m_pageNumber == 1)
            printFixed(report.band(BandType::Title));
        printFixed(report.band(BandType::ColumnHeader));
    }

    void closePage()
    {
        endRow();
        y = pageBottom - footerHeight();
        printFixed(report.band(BandType::PageFooter));
    }

    // Detail, sub-detail and their children: into the columns, row by row.
    void printFlow(Band *band, const dv::db::Dataset *inherited = nullptr)
    {
        if (!band || !wants(*band))
            return;
        if (band->forceNewPage && pageHasFlow) {
            closePage();
            openPage();
        }
        const int columns = std::max(1, report.columns);
        if (column == 0 && pageHasFlow && y + band->height > flowBottom + kEpsilon) {
            closePage();
            openPage();
        }
        const double w = report.columnWidth();
        const dv::db::Dataset *data = datasetOf(*band, inherited);
        place(*band, left + column * (w + report.columnSpacing), y, w, data);
        pageHasFlow = true;
        rowHeight = std::max(rowHeight, band->height);
        if (++column >= columns)
            endRow();
        if (band->afterPrint)
            band->afterPrint(true);
        printFlow(band->existingChild(), data);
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

Document Report::run()
{
    Run run(*this);
    run.doc.title = title;
    run.doc.description = description;
    run.doc.pageSize = pageSize;
    run.doc.orientation = orientation;
    run.doc.copies = std::max(1, copies);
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
    return std::move(run.doc);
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
