/*
 * Prints one A6 card per wine of the catalogue query, four to an A4 sheet, in mode 1 only. The
 * card band is laid out once with empty value fields, bound to the wine query, and printed in two
 * columns. Before each card prints, its fields are filled from the current wine, and wines outside
 * the requested range are skipped. The page setup places the cards so that two rows of two fill
 * the sheet exactly.
 */
#include "export/Form4Cards.h"

#include "data/RatingStrings.h"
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

constexpr double kCardWidth = 105;  // DIN A6
constexpr double kCardHeight = 148; // two rows of two on A4

} // namespace

TPageSetup TForm4::PageSetup(int) const
{
    // Four A6 cards fill the sheet; each card's frame lies 1 mm inside it.
    TPageSetup setup;
    // Top and bottom half-millimetre margins plus two card heights make 0.5 + 148 + 148 + 0.5 =
    // 297 mm, the A4 height; no side margins leave the full 210 mm for two 105 mm cards.
    setup.Margins = QMarginsF(0, 0.5, 0, 0.5);
    setup.Content = QMarginsF(1, 1.5, 1, 1.5);
    return setup;
}

void TForm4::PrintReport(const TPrintRequest &request)
{
    // Only one mode exists; any other is reported and nothing prints.
    if (request.Mode != 1) {
        ModeNotSupported(request.Mode);
        return;
    }
    TDaMo &dm = Context.DaMo;
    dv::db::Dataset &w = dm.QWein;

    Report report;
    ApplyPageSetup(report, request.Mode);
    // Two columns of 105 mm span the 210 mm width, giving two cards side by side.
    report.columns = 2;
    Band *card = report.addBand(BandType::Detail, kCardHeight);
    card->dataset = &w;
    // The frame is 103 × 146 mm, so neighbouring cards' frames stand 2 mm apart.
    AddFrame(card, QRectF(1, 1, kCardWidth - 2, kCardHeight - 2), 0.15);

    const QFont capFont = LayoutFont(7, true);
    const QFont font = LayoutFont(8);
    auto text = [&](double x, double y, double width, const QString &s, const QFont &f) {
        return card->addText(QRectF(x, y, width, 5), s, f);
    };
    auto caption = [&](double x, double y, double width, int id, const char *german) {
        return text(x, y, width, Context.Translate(id, german) + QLatin1Char(':'), capFont);
    };
    auto value = [&](double x, double y, double width) { return text(x, y, width, {}, font); };

    card->add<dv::report::ImageElement>(QRectF(6, 5, 30, 10))->image = LibraryLogo();
    text(38, 6, 44, request.Name, LayoutFont(11, true));
    // The storage number is right-aligned to end at 82 + 17 = 99 mm, the same right edge as the
    // rule lines and value fields below.
    TextElement *cNumber = text(82, 6, 17, {}, LayoutFont(11, true));
    cNumber->alignment = Qt::AlignRight | Qt::AlignVCenter;
    text(6, 18, 14, QStringLiteral("Name:"), capFont);
    TextElement *cName = text(20, 18, 64, {}, LayoutFont(9, true));
    TextElement *cVintage = text(84, 18, 15, {}, LayoutFont(9, true));
    TextElement *cName2 = value(20, 23, 50);
    TextElement *cKind = value(70, 23, 29);
    for (TextElement *t : {cVintage, cKind})
        t->alignment = Qt::AlignRight | Qt::AlignVCenter;
    AddLine(card, QRectF(6, 28, 93, 1), 0.2);
    caption(6, 30, 22, 41015, "Herkunft");
    TextElement *cOrigin = value(28, 30, 71);
    caption(6, 35, 22, 13004, "Rebsorte/n");
    // Blends take two lines.
    TextElement *cGrapes = card->addText(QRectF(28, 35.4, 71, 6.8), {}, font);
    cGrapes->wordWrap = true;
    cGrapes->alignment = Qt::AlignLeft | Qt::AlignTop;
    caption(6, 42, 22, 13029, "Trinkreif von");
    TextElement *cFrom = value(28, 42, 12);
    caption(41, 42, 8, 13030, "bis");
    TextElement *cTo = value(49, 42, 12);
    caption(62, 42, 11, 13031, "ideal");
    TextElement *cIdeal = value(73, 42, 26);
    // Price, temperature and decanting time are short; the storage place ("Regal 12 / Fach
    // 24") needs the room.
    caption(6, 48, 22, 13026, "Kaufpreis");
    TextElement *cPrice = value(28, 48, 24);
    caption(6, 53, 22, 13034, "Trintemperatur");
    TextElement *cTemp = value(28, 53, 24);
    caption(6, 58, 22, 13032, "Dekantierzeit");
    TextElement *cDecant = value(28, 58, 24);
    text(53, 48, 17, Context.Translate(13051, "Alkohol %"), capFont);
    TextElement *cAlcohol = value(70, 48, 29);
    text(53, 53, 17, Context.Translate(13056, "Zucker g/l"), capFont);
    TextElement *cSugar = value(70, 53, 29);
    text(53, 58, 17, Context.Translate(13023, "Lagerplatz"), capFont);
    TextElement *cPlace = value(70, 58, 29);

    // The note box is 28 mm high; a longer remark is cut off rather than growing the card, because
    // the band height is fixed.
    AddFrame(card, QRectF(6, 65, 93, 28), 0.2);
    TextElement *cNote = card->addText(QRectF(7.5, 66, 90, 26), {}, font);
    cNote->wordWrap = true;
    cNote->alignment = Qt::AlignLeft | Qt::AlignTop;

    // The points of the four groups of the 20-point tasting.
    std::array<TextElement *, Rating20PageCount> cPoints{};
    for (int p = 0; p < Rating20PageCount; ++p) {
        // The four point boxes start at 6, 29.5, 53 and 76.5 mm; the last ends at 98.5 mm, inside
        // the 99 mm right edge.
        const double x = 6 + p * 23.5;
        AddFrame(card, QRectF(x, 96, 22, 14), 0.2);
        card->addText(QRectF(x + 1, 96.5, 20, 4.5),
                      Context.Translate(Rating20Pages[p].TextId, Rating20Pages[p].Text), capFont);
        cPoints[p] = card->addText(QRectF(x + 1, 101, 20, 8), {}, LayoutFont(13, true));
        cPoints[p]->alignment = Qt::AlignCenter;
    }
    caption(6, 113, 30, 13083, "Paßt gut zu");
    TextElement *cFood = card->addText(QRectF(6, 118, 93, 16), {}, font);
    cFood->wordWrap = true;
    cFood->alignment = Qt::AlignLeft | Qt::AlignTop;
    const QFont footFont = LayoutFont(5.5);
    // The web address is kept to 72 characters; the line shows it whole.
    text(6, 138, 75, CopyrightNotice() + QStringLiteral(" - ") + Context.Website().left(72),
         footFont);
    TextElement *cDate = text(81, 138, 18, {}, footFont);
    // The print date is filled in by the report itself, so the fill step below never sets it.
    cDate->systemData = TextElement::SystemData::Date;
    cDate->alignment = Qt::AlignRight | Qt::AlignVCenter;

    // Counts every wine the band visits, from 1, so the range test works on the wine's position in
    // the query rather than on its storage number.
    int position = 0;
    // The lambda holds references to this method's locals, which stay valid only while the method
    // runs, up to and including RunReport.
    card->beforePrint = [&]() -> bool {
        // Returning false drops this wine's card without using up a place on the sheet.
        if (!request.InRange(++position))
            return false;
        cNumber->text = FieldText(w, "W_WeinID");
        cName->text = FieldText(w, "W_Name");
        cVintage->text = FieldText(w, "W_Jahrgang");
        cName2->text = FieldText(w, "W_Name2");
        cKind->text = dm.KindNames.Lookup(FieldInteger(w, "W_Art_ID"));
        cOrigin->text = OriginText(dm, w);
        cGrapes->text = GrapesText(dm, w);
        cFrom->text = FieldText(w, "W_TrinkVon");
        cTo->text = FieldText(w, "W_TrinkBis");
        cIdeal->text = FieldText(w, "W_TrinkIdeal");
        cPrice->text = PriceText(Context, w, "W_Preis_Kauf", false);
        const QString temperature = TemperatureText(Context, w);
        // With no drinking temperature, a gap and the unit are printed, for example "___ °C", so
        // the value can be written in by hand.
        cTemp->text =
            temperature.isEmpty() ? QStringLiteral("___ ") + Context.TempUnit : temperature;
        cDecant->text = FieldText(w, "W_DekantZeit");
        cAlcohol->text = FieldText(w, "W_Alkohol");
        cSugar->text = FieldText(w, "W_Zucker");
        cPlace->text = FieldText(w, "W_LagerPlatz");
        cNote->text = FieldText(w, "W_Bem_Bewert");
        const TRating20 rating = TRating20::Parse(FieldText(w, "W_Punkte_20"));
        // Groups are numbered from 1 in PageSubtotalText, so p = 0 asks for group 1.
        for (int p = 0; p < Rating20PageCount; ++p)
            cPoints[p]->text = rating.PageSubtotalText(p + 1);
        cFood->text = FieldText(w, "W_Speise");
        return true;
    };

    // The copy count goes to the report run, unlike the blank-form layouts, which produce their
    // copies as extra pages.
    RunReport(report, request, request.Copies);
}

} // namespace dv::exportlib
