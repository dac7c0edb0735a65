/*
 * Prints the bottle-tag list for modes 1 to 3. The data module opens the tag rows for the mode,
 * and the report shows one 13 mm detail row per tag with a barcode, code, wine, storage number,
 * place, date and note. The row's beforePrint fills the texts and resets the fonts each time,
 * strikes out consumed tags and alternates the shading. In mode 2 it shows the wine and number
 * only when the name differs from the previous row's.
 */
#include "export/Form8Tags.h"

#include "data/DVTagCode.h"
#include "export/ExportDaMo.h"
#include "export/LayoutValues.h"
#include "platform/db/Dataset.h"
#include "platform/report/Report.h"

#include <optional>

namespace dv::exportlib
{

using dv::report::Band;
using dv::report::BandType;
using dv::report::BarcodeElement;
using dv::report::Report;
using dv::report::TextElement;

namespace
{

const QColor kShade(224, 224, 224);
constexpr double kModule = 0.33; // mm: a scanner reads the bars from a hand's breadth

} // namespace

void TForm8::PrintReport(const TPrintRequest &request)
{
    if (request.Mode < 1 || request.Mode > 3) {
        ModeNotSupported(request.Mode);
        return;
    }
    // The unique_ptr owns the tag dataset until the function returns. The dataset therefore
    // outlives RunReport, which reads it through the row band.
    const std::unique_ptr<dv::db::Dataset> rows = Context.DaMo.OpenTagList(request.Mode);
    dv::db::Dataset &tags = *rows;

    Report report;
    const double width =
        report.paperSizeMm().width() - report.margins.left() - report.margins.right();
    AddFormHeader(report, request.Name, request.Description);

    struct Column {
        double x, w;
    };
    // The place column takes the printable width left after 158 mm.
    const Column bars{0, 46}, code{47, 24}, wine{72, 66}, number{139, 18}, place{158, width - 158};
    Band *columns = report.addBand(BandType::ColumnHeader, 7);
    const QFont capFont = LayoutFont(8, true);
    auto caption = [&](const Column &c, const QString &text) {
        columns->addText(QRectF(c.x, 0, c.w, 6), text, capFont);
    };
    caption(bars, QStringLiteral("Barcode"));
    caption(code, QStringLiteral("Cuvorá Tag"));
    caption(wine, Context.Translate(1001, "Name") + QStringLiteral(" / ") +
                      Context.Translate(13009, "Jahrgang"));
    caption(number, Context.Translate(13022, "Lager-Nr."));
    caption(place, Context.Translate(13023, "Lagerplatz"));
    AddLine(columns, QRectF(0, 6.5, width, 0.5), 0.3);

    Band *row = report.addBand(BandType::Detail, 13);
    row->dataset = &tags;
    // The barcode is inset 4 mm within its 46 mm column and is 8 mm high.
    auto *barcode = row->add<BarcodeElement>(QRectF(bars.x + 4, 1.5, bars.w - 4, 8));
    barcode->moduleWidth = kModule;
    const QFont font = LayoutFont(9);
    auto cell = [&](const Column &c, double y) {
        return row->addText(QRectF(c.x, y, c.w, 5), QString(), font);
    };
    TextElement *tCode = cell(code, 1), *tWine = cell(wine, 1), *tNumber = cell(number, 1),
                *tPlace = cell(place, 1), *tDate = cell(code, 7), *tNote = cell(wine, 7);
    tDate->font.setPointSizeF(8);
    tNote->font.setPointSizeF(8);

    bool shaded = false;
    // The wine name of the row printed last in this run: wines are told apart by name, so that
    // the vintages of one wine are listed under one heading.
    std::optional<QString> lastWine;
    row->beforePrint = [&]() -> bool {
        const QString tagCode = FieldText(tags, "v_tagcode");
        const bool consumed = FieldBoolean(tags, "v_consumed");
        const QString wineName = FieldText(tags, "w_name");
        barcode->data = TagBarcodeText(tagCode);
        tCode->text = tagCode;
        // A name too long for the column is cut; the vintage after it stays whole.
        const QString vintage =
            QStringLiteral(" (") + FieldText(tags, "w_jahrgang") + QLatin1Char(')');
        tWine->text = wineName + vintage;
        // wholeTail keeps the last characters, " (" plus the vintage plus ")", uncut when the name
        // must be shortened.
        tWine->wholeTail = vintage.size();
        tNumber->text = FieldText(tags, "w_weinID");
        tPlace->text = FieldText(tags, "v_lagerplatz");
        tDate->text = FieldDate(tags, consumed ? "v_dconsumed" : "v_dinuse");
        tNote->text = FieldText(tags, "v_text");
        // Font settings persist on each element from row to row. Both strike-out and bold are
        // therefore set again for every row, or a consumed tag's style would carry into the next
        // one.
        for (TextElement *t : {tCode, tWine, tNumber, tPlace}) {
            t->font.setStrikeOut(consumed);
            t->font.setBold(false);
        }
        if (!consumed) {
            tCode->font.setBold(true);
            tWine->font.setBold(true);
        }
        // By wine: the wine and its storage number head its first tag only.
        const bool heading = request.Mode != 2 || wineName != lastWine;
        tWine->visible = heading;
        tNumber->visible = heading;
        lastWine = wineName;
        shaded = !shaded;
        row->color = shaded ? kShade : QColor(Qt::white);
        return true;
    };

    AddFooter(report, QStringLiteral("V1.0"));
    RunReport(report, request, request.Copies);
}

} // namespace dv::exportlib
