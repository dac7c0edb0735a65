/*
 * Prints storage labels three across on each sheet: mode 1 prints blank forms, mode 2 one filled
 * label per bottle of every wine in the range. PrintReport first asks how many positions to leave
 * free. In mode 2 it then reads each in-range wine with stock into a LabelWine plus a matching
 * entry in a stock list. Sequence turns these into an ordered list of slots, and the single detail
 * band's needData and beforePrint callbacks walk that list, one label per slot, hiding free slots
 * and emptying blank ones.
 */
#include "export/Form2Labels.h"

#include "export/ExportDaMo.h"
#include "export/LayoutValues.h"
#include "platform/report/Report.h"
#include "platform/shell/Prompter.h"

#include <algorithm>

namespace dv::exportlib
{

using dv::report::Band;
using dv::report::BandType;
using dv::report::Report;
using dv::report::ShapeElement;
using dv::report::TextElement;

namespace
{

// Size of one label in millimetres; the band height and the grey backdrop's width derive from
// them.
constexpr double kLabelWidth = 70;
constexpr double kLabelHeight = 41;

// The values of one wine's labels, read while walking the catalogue query.
struct LabelWine {
    QString number, stock, date, price, drink, grapes, merchant, remark;
};

// Ideal year and window "2020 [2019-2024]"; nothing at all when none of the three is stored.
QString DrinkingWindow(const dv::db::Dataset &w)
{
    const QString window = FieldText(w, "W_TrinkIdeal") + QStringLiteral(" [") +
                           FieldText(w, "W_TrinkVon") + QLatin1Char('-') +
                           FieldText(w, "W_TrinkBis") + QLatin1Char(']');
    return window == QLatin1String(" [-]") ? QString() : QLatin1Char(' ') + window;
}

} // namespace

// Anything that is not an integer after trimming counts as 0. A number is clamped to 0..MaxFree,
// so "-3" gives 0 and anything above MaxFree gives MaxFree.
int TForm2::FreePositions(const QString &entered)
{
    bool ok = false;
    const int n = entered.trimmed().toInt(&ok);
    return ok ? std::clamp(n, 0, MaxFree) : 0;
}

// The freeCount default slots always come first. In blank mode they count toward blankCount, so
// free 4 with blankCount 10 adds 6 Blank slots. In data mode each wine adds one Bottle slot per
// bottle: stocks {2,1} add (0,1), (0,2), (1,1), where the wine index is a position in the stock
// list. A negative freeCount is treated as 0.
std::vector<TLabelSlot> TForm2::Sequence(bool dataMode, int freeCount,
                                         const std::vector<int> &stocks, int blankCount)
{
    std::vector<TLabelSlot> positions(std::max(0, freeCount));
    if (!dataMode) {
        while (int(positions.size()) < blankCount)
            positions.push_back({TLabelSlot::Kind::Blank, -1, 0});
        return positions;
    }
    for (int wine = 0; wine < int(stocks.size()); ++wine)
        for (int bottle = 1; bottle <= stocks[wine]; ++bottle)
            positions.push_back({TLabelSlot::Kind::Bottle, wine, bottle});
    return positions;
}

TPageSetup TForm2::PageSetup(int) const
{
    // 3 × 70 mm fill the width; 7 × 41 mm leave 5 mm above and below. Each label's print keeps
    // 2 mm inside it.
    TPageSetup setup;
    setup.Margins = QMarginsF(0, 5, 0, 5);
    setup.Content = QMarginsF(2, 7, 2, 7);
    return setup;
}

void TForm2::PrintReport(const TPrintRequest &request)
{
    // Modes 1 (blank) and 2 (data) are the only positions this layout handles.
    if (request.Mode != 1 && request.Mode != 2) {
        ModeNotSupported(request.Mode);
        return;
    }
    const bool dataMode = request.Mode == 2;

    QString entered = QStringLiteral("0");
    // Cancelling the prompt drops the whole print. The default "0" leaves no positions free.
    if (!dv::shell::inputQuery(Context.Translate(41106, "Etiketten drucken"),
                               Context.Translate(41107, "zu Beginn freilassen") +
                                   QStringLiteral(" (max. %1)").arg(MaxFree),
                               entered))
        return;
    const int freeCount = FreePositions(entered);

    // The wines of the range with their bottles, read before the report runs.
    std::vector<LabelWine> wines;
    std::vector<int> stocks;
    if (dataMode) {
        TDaMo &dm = Context.DaMo;
        dv::db::Dataset &w = dm.QWein;
        int position = 0;
        // The position counts every record of the query, including those without stock, so the
        // range refers to query order; only wines with stock of 1 or more get labels.
        for (w.first(); !w.eof(); w.next()) {
            const int stock = int(FieldInteger(w, "W_Bestand"));
            if (!request.InRange(++position) || stock <= 0)
                continue;
            stocks.push_back(stock);
            const QString price = PriceText(Context, w, "W_Preis_Kauf", false);
            // Each value except price and drinking window gets a leading space. An empty price
            // stays empty, so no space is left on its own.
            wines.push_back(
                {FieldText(w, "W_WeinID"), FieldText(w, "W_Bestand"), FieldDate(w, "W_Datum_E"),
                 price.isEmpty() ? price : QLatin1Char(' ') + price, DrinkingWindow(w),
                 QLatin1Char(' ') + GrapesText(dm, w),
                 QLatin1Char(' ') + dm.AddressNames.Lookup(FieldInteger(w, "W_Haendler")),
                 QLatin1Char(' ') + FieldText(w, "W_Bem_Lager")});
        }
    }
    // Blank labels fill whole sheets, as many as copies are asked for; the report itself is
    // then printed once.
    const int copies = std::max(1, request.Copies);
    // Blank mode puts the copies into the slot count: copies × LabelsPerSheet slots, printed once.
    const std::vector<TLabelSlot> positions =
        Sequence(dataMode, freeCount, stocks, copies * LabelsPerSheet);

    Report report;
    ApplyPageSetup(report, request.Mode);
    // The three columns of 70 mm fill the page width left by PageSetup's zero side margins.
    report.columns = 3;
    Band *label = report.addBand(BandType::Detail, kLabelHeight);

    // The grey backdrop sits 2 mm inside the label and ends above the footer line at 35 mm.
    auto *back = label->add<ShapeElement>(QRectF(2, 2, kLabelWidth - 4, 32.5));
    back->fill = QColor(192, 192, 192);
    back->penWidth = 0;
    const QFont capFont = LayoutFont(6.5, true);
    const QFont font = LayoutFont(7.5);
    auto caption = [&](double x, double y, double w, int id, const char *german) {
        label->addText(QRectF(x, y, w, 4), Context.Translate(id, german), capFont);
    };
    // Values taller than one 4 mm line wrap and start top-left; one-line values keep the default
    // alignment.
    auto value = [&](double x, double y, double w, double h = 4) {
        TextElement *t = label->addText(QRectF(x, y, w, h), QString(), font);
        if (h > 4) {
            t->wordWrap = true;
            t->alignment = Qt::AlignLeft | Qt::AlignTop;
        }
        return t;
    };
    caption(4, 3, 16, 13022, "Lager-Nr.");
    TextElement *vNumber = value(20, 3, 19);
    vNumber->font.setBold(true);
    caption(40, 3, 11, 41101, "Menge");
    TextElement *vStock = value(51, 3, 16);
    caption(4, 7.5, 16, 41103, "Datum");
    TextElement *vDate = value(20, 7.5, 19);
    caption(40, 7.5, 11, 41102, "Preis");
    TextElement *vPrice = value(51, 7.5, 16);
    caption(4, 12, 16, 41061, "Trinkreife");
    TextElement *vDrink = value(20, 12, 47);
    // Blends of three grapes take three lines; merchants' names fit one.
    caption(4, 16.5, 16, 13004, "Rebsorte(n)");
    TextElement *vGrapes = value(20, 16.5, 47, 9.6);
    caption(4, 26.2, 16, 13024, "Händler");
    TextElement *vMerchant = value(20, 26.2, 47);
    TextElement *vRemark = value(4, 30.6, 63);
    QFont footFont = LayoutFont(5.5);
    label->addText(QRectF(4, 35, 52, 3.5), CopyrightNotice(), footFont);
    label->addText(QRectF(56, 35, 11, 3.5), QStringLiteral("V2.2"), footFont)->alignment =
        Qt::AlignRight | Qt::AlignVCenter;

    // next is shared by both callbacks and captured by reference, so the report must run before
    // this function returns, as RunReport does at its end.
    std::size_t next = 0;
    label->needData = [&] { return next < positions.size(); };
    label->beforePrint = [&]() -> bool {
        // Each printed label consumes exactly one slot, so needData stops the band after the last
        // slot.
        const TLabelSlot &slot = positions[next++];
        for (const auto &e : label->elements())
            e->visible = slot.kind != TLabelSlot::Kind::Free;
        if (slot.kind != TLabelSlot::Kind::Bottle) {
            for (TextElement *t :
                 {vNumber, vStock, vDate, vPrice, vDrink, vGrapes, vMerchant, vRemark})
                t->text.clear();
            return true;
        }
        const LabelWine &wine = wines[std::size_t(slot.wine)];
        vNumber->text = wine.number;
        // The stock field shows bottle number over stock, e.g. "2/6" for the second of six
        // bottles.
        vStock->text = QString::number(slot.bottle) + QLatin1Char('/') + wine.stock;
        vDate->text = wine.date;
        vPrice->text = wine.price;
        vDrink->text = wine.drink;
        vGrapes->text = wine.grapes;
        vMerchant->text = wine.merchant;
        vRemark->text = wine.remark;
        return true;
    };

    // Data labels are repeated per copy by the report run; blank labels already hold their copies
    // in the slots, so they run once.
    RunReport(report, request, dataMode ? copies : 1);
}

} // namespace dv::exportlib
