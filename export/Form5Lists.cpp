/*
 * Builds the wine lists (modes 1 to 3) and the merchant and producer address lists (modes 4 and 5)
 * with the report engine. PrintReport picks the builder by mode. Each builder lays out a page
 * header, a column header and a detail band bound to a dataset. The detail band's beforePrint runs
 * once per record: it decides whether the row prints, flips the grey and white shading and sets
 * the running number. The lambdas capture local counters by reference, so RunReport must run
 * inside the same function that built the bands.
 */
#include "export/Form5Lists.h"

#include "export/ExportDaMo.h"
#include "export/LayoutValues.h"
#include "platform/report/Report.h"

namespace dv::exportlib
{

using dv::report::Band;
using dv::report::BandType;
using dv::report::Report;
using dv::report::TextElement;

namespace
{

// Each cell line is 4 mm high. A wine row is 3 × 4 + 0.5 = 12.5 mm and an address row is 2 × 4 +
// 0.5 = 8.5 mm, which leaves 0.5 mm below the last line.
constexpr double kLine = 4.0;            // mm, one text line of a row
constexpr double kRow = 3 * kLine + 0.5; // a wine row
constexpr double kAddressRow = 2 * kLine + 0.5;
const QColor kShade(224, 224, 224);

// A column of the list: its left edge and width in mm.
struct Column {
    double x;
    double w;
};

} // namespace

// In mode 2, a wine with stock 3 and minimum 5 prints, but stock 5 with minimum 5 does not. Modes
// 2 and 3 ignore inRange entirely, and only the remaining modes (the stock list) use the requested
// range.
bool TForm5::WineRowPrints(int mode, int stock, int minimum, bool subscription, bool inRange)
{
    switch (mode) {
    case 2:
        return stock < minimum;
    case 3:
        return subscription;
    default:
        return inRange;
    }
}

// Only the three wine lists switch to landscape. Modes 4, 5 and any other mode keep the
// orientation that TPageSetup starts with.
TPageSetup TForm5::PageSetup(int mode) const
{
    TPageSetup setup;
    if (mode >= 1 && mode <= 3)
        setup.Orientation = QPageLayout::Landscape;
    return setup;
}

void TForm5::PrintReport(const TPrintRequest &request)
{
    switch (request.Mode) {
    case 1:
    case 2:
    case 3:
        RunWineList(request);
        break;
    case 4:
        RunAddressList(request, QStringLiteral("H"));
        break;
    case 5:
        RunAddressList(request, QStringLiteral("E"));
        break;
    default:
        ModeNotSupported(request.Mode);
        break;
    }
}

// ApplyPageSetup must run before the width is taken, or the printable width would not reflect the
// landscape paper.
void TForm5::RunWineList(const TPrintRequest &request)
{
    TDaMo &dm = Context.DaMo;
    Report report;
    ApplyPageSetup(report, request.Mode);
    const double width =
        report.paperSizeMm().width() - report.margins.left() - report.margins.right();

    Band *header = report.addBand(BandType::PageHeader, 20);
    header->addText(QRectF(0, 0, 150, 10), request.Name, LayoutFont(16, true));
    // Built from its parts: a translation is never used as a format pattern.
    header
        ->addText(QRectF(100, 11, width - 158, 6),
                  Context.Translate(40013, "Weine") + QLatin1Char(' ') +
                      Context.Translate(1000, "sortiert nach") + QLatin1Char(' ') +
                      request.SortText,
                  LayoutFont(9))
        ->alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The logo sits flush with the right margin: it starts 54 mm before the printable width and is
    // 54 mm wide.
    header->add<dv::report::ImageElement>(QRectF(width - 54, 0, 54, 18))->image = LibraryLogo();

    // A longer value takes a further line and its row grows. The columns of single words are
    // wide enough for their longest ones also in a wide font, so that these print whole:
    // "Trockenbeerenauslese", "(Flaschengärung)", "Doppelmagnum", "ausgetrunken!".
    const Column lfd{0, 8}, name{9, 64}, kind{74, 35}, vintage{110, 23}, stock{134, 14},
        price{149, 19}, drink{169, 17}, trade{187, 34}, number{222, 23}, place{246, 31};
    // Each part is translated separately and the parts are joined with hyphens. For example, the
    // German fallbacks give "Name-Herkunft-Rebsorte(n)".
    auto join = [this](std::initializer_list<std::pair<int, const char *>> parts) {
        QStringList texts;
        for (const auto &[id, german] : parts)
            texts << Context.Translate(id, german);
        return texts.join(QLatin1Char('-'));
    };
    Band *columns = report.addBand(BandType::ColumnHeader, 9);
    const QFont capFont = LayoutFont(7.5, true);
    // Captions wrap and align to the bottom of their 8 mm box. A caption that takes two lines
    // therefore still sits right on the rule below.
    auto caption = [&](const Column &c, const QString &text) {
        TextElement *t = columns->addText(QRectF(c.x, 0, c.w, 8), text, capFont);
        t->wordWrap = true;
        t->alignment = Qt::AlignLeft | Qt::AlignBottom;
    };
    caption(lfd, Context.Translate(13085, "Lfd."));
    caption(name, join({{1001, "Name"}, {41015, "Herkunft"}, {13004, "Rebsorte(n)"}}));
    caption(kind, join({{13006, "Weinart"}, {1009, "Prädikat"}}));
    caption(vintage, Context.Translate(13009, "Jahrgang"));
    caption(stock, Context.Translate(1002, "Bestand"));
    caption(price, Context.Translate(13026, "Kaufpreis"));
    caption(drink, join({{13031, "ideal"}, {13030, "bis"}}));
    caption(trade, join({{13024, "Händler"}, {13005, "Erzeuger"}}));
    caption(number, Context.Translate(13022, "Lager-Nr."));
    caption(place, Context.Translate(13023, "Lagerplatz") + QLatin1Char(':'));
    // The rule lies in the last 0.5 mm of the 9 mm column header.
    AddLine(columns, QRectF(0, columns->height - 0.5, width, 0.5), 0.3);

    // The report prints this band once for each record of QWein. The row starts at 12.5 mm and
    // grows when a cell needs more lines.
    Band *detail = report.addBand(BandType::Detail, kRow);
    detail->dataset = &dm.QWein;
    const QFont font = LayoutFont(8);
    auto cell = [&](const Column &c, int line) {
        TextElement *t = detail->addText(QRectF(c.x, line * kLine, c.w, kLine), QString(), font);
        t->canGrow = true;
        return t;
    };
    TextElement *tLfd = cell(lfd, 0);
    tLfd->alignment = Qt::AlignRight | Qt::AlignVCenter;
    TextElement *tName = cell(name, 0), *tOrigin = cell(name, 1), *tGrapes = cell(name, 2);
    TextElement *tKind = cell(kind, 0), *tQuality = cell(kind, 1);
    TextElement *tVintage = cell(vintage, 0), *tBottle = cell(vintage, 2);
    TextElement *tStock = cell(stock, 0);
    TextElement *tPrice = cell(price, 0), *tValue = cell(price, 1);
    TextElement *tIdeal = cell(drink, 0), *tTemp = cell(drink, 1), *tDecant = cell(drink, 2);
    TextElement *tMerchant = cell(trade, 0), *tProducer = cell(trade, 1);
    TextElement *tNumber = cell(number, 0), *tSubscription = cell(number, 1),
                *tFinished = cell(number, 2);
    TextElement *tPlace = cell(place, 0);
    tName->font.setBold(true);
    for (TextElement *t : {tPrice, tValue})
        t->alignment = Qt::AlignRight | Qt::AlignVCenter;

    // These counters are captured by reference in beforePrint and carry over from record to record
    // during the run.
    int position = 0; // wines walked, for the range
    int printed = 0;  // rows printed, the running number
    bool shaded = false;
    // position counts every wine of the query, so the range refers to the wine's place in the
    // query, not to the printed rows.
    detail->beforePrint = [&]() -> bool {
        const dv::db::Dataset &w = dm.QWein;
        ++position;
        const bool prints = WineRowPrints(
            request.Mode, int(FieldInteger(w, "W_Bestand")), int(FieldInteger(w, "W_Bestand_Min")),
            FieldBoolean(w, "W_Subskript"), request.InRange(position));
        // Rows the minimum-stock or subscription test leaves out keep the shading as it is.
        if (!prints && request.Mode != 1)
            return false;
        // In mode 1, a wine outside the range still flips the shade before it is dropped. The
        // shade therefore follows the wine's position in the query rather than the count of
        // printed rows.
        shaded = !shaded;
        detail->color = shaded ? kShade : QColor(Qt::white);
        if (!prints)
            return false;

        // The running number counts only printed rows: 1, 2, 3 with no gaps.
        tLfd->text = QString::number(++printed);
        tName->text = FieldText(w, "W_Name") + QLatin1Char(' ');
        tOrigin->text = OriginText(dm, w);
        tGrapes->text = GrapesText(dm, w);
        tKind->text = dm.KindNames.Lookup(FieldInteger(w, "W_Art_ID"));
        tQuality->text = FieldText(w, "W_Praedikat");
        tVintage->text = FieldText(w, "W_Jahrgang");
        tBottle->text = FieldText(w, "W_Flasche");
        // A missing minimum prints as a dash, so the stock reads "12 /  - " instead of "12 / 6".
        const QString minimum = FieldText(w, "W_Bestand_Min");
        tStock->text = FieldText(w, "W_Bestand") + QStringLiteral(" / ") +
                       (minimum.isEmpty() ? QStringLiteral(" - ") : minimum);
        // The purchase price and the current value are read as floats and formatted by the
        // context's price formatter.
        tPrice->text = Context.Price(w.field(QStringLiteral("W_Preis_Kauf"))->asFloat());
        tValue->text = Context.Price(w.field(QStringLiteral("W_Preis_Zeit"))->asFloat());
        tIdeal->text = FieldText(w, "W_TrinkIdeal") + QLatin1Char('/') + FieldText(w, "W_TrinkBis");
        tTemp->text = TemperatureText(Context, w);
        tDecant->text = FieldText(w, "W_DekantZeit");
        tMerchant->text = dm.AddressNames.Lookup(FieldInteger(w, "W_Haendler"));
        tProducer->text = dm.AddressNames.Lookup(FieldInteger(w, "W_Erzeuger"));
        tNumber->text = FieldText(w, "W_WeinID");
        tSubscription->text =
            FieldBoolean(w, "W_Subskript") ? QStringLiteral("Subskription") : QString();
        tFinished->text =
            FieldBoolean(w, "W_Verstecken") ? QStringLiteral("ausgetrunken!") : QString();
        tPlace->text = FieldText(w, "W_LagerPlatz");
        return true;
    };

    // The footer gets its text argument here. The report then runs with a count argument of 1.
    AddFooter(report, QStringLiteral("2.1"));
    RunReport(report, request, 1);
}

// The address kind is selected through a table filter on Z_HE_Kennz, with "H" for merchants and
// "E" for producers. The filter stays set on TAdressen after the report finishes.
void TForm5::RunAddressList(const TPrintRequest &request, const QString &kindMark)
{
    TDaMo &dm = Context.DaMo;
    // Filtering is switched off before the new condition is set and on again after it, so the new
    // condition is the one that takes effect.
    dm.TAdressen.setFiltered(false);
    dm.TAdressen.setFilter(QStringLiteral("[Z_HE_Kennz]='%1'").arg(kindMark));
    dm.TAdressen.setFiltered(true);

    Report report;
    ApplyPageSetup(report, request.Mode);
    const double width =
        report.paperSizeMm().width() - report.margins.left() - report.margins.right();
    Band *header = report.addBand(BandType::PageHeader, 20);
    header->addText(QRectF(0, 0, 130, 10), request.Name, LayoutFont(16, true));
    header->add<dv::report::ImageElement>(QRectF(width - 54, 0, 54, 18))->image = LibraryLogo();

    // The phone column takes whatever printable width is left after 164 mm.
    const Column lfd{0, 9}, name{10, 60}, zip{71, 14}, town{86, 36}, street{123, 40},
        phone{164, width - 164};
    // A long name or street takes a further line and its row grows.
    Band *columns = report.addBand(BandType::ColumnHeader, 7);
    const QFont capFont = LayoutFont(8, true);
    auto caption = [&](const Column &c, const QString &text) {
        columns->addText(QRectF(c.x, 0, c.w, 6), text, capFont);
    };
    caption(lfd, Context.Translate(13085, "Lfd."));
    caption(name, QStringLiteral("Name"));
    caption(zip, QStringLiteral("Plz"));
    caption(town, QStringLiteral("Ort"));
    caption(street, QStringLiteral("Strasse"));
    caption(phone, QStringLiteral("Tel. / Fax"));
    AddLine(columns, QRectF(0, columns->height - 0.5, width, 0.5), 0.3);

    Band *detail = report.addBand(BandType::Detail, kAddressRow);
    detail->dataset = &dm.TAdressen;
    const QFont font = LayoutFont(8);
    // These elements are bound to a dataset column by name, so the engine fills them. Only the
    // running number is set by hand in beforePrint.
    auto field = [&](const Column &c, int line, const char *f) {
        TextElement *t =
            detail->addField(QRectF(c.x, line * kLine, c.w, kLine), QString::fromLatin1(f), font);
        t->canGrow = true;
        return t;
    };
    TextElement *tLfd = detail->addText(QRectF(lfd.x, 0, lfd.w, kLine), QString(), font);
    tLfd->alignment = Qt::AlignRight | Qt::AlignVCenter;
    field(name, 0, "Z_Name2")->font.setBold(true);
    field(name, 1, "Z_Name1");
    field(zip, 0, "Z_PLZ");
    field(town, 0, "Z_Ort");
    field(street, 0, "Z_Strasse");
    field(phone, 0, "Z_Tel");
    field(phone, 1, "Z_Fax");

    int position = 0;
    int printed = 0;
    bool shaded = false;
    // Every address flips the shade, including those outside the range. Only rows inside the range
    // get a number.
    detail->beforePrint = [&]() -> bool {
        const bool prints = request.InRange(++position);
        shaded = !shaded;
        detail->color = shaded ? kShade : QColor(Qt::white);
        if (!prints)
            return false;
        tLfd->text = QString::number(++printed);
        return true;
    };

    AddFooter(report, QStringLiteral("2.1"));
    RunReport(report, request, 1);
}

} // namespace dv::exportlib
