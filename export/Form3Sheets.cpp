#include "export/Form3Sheets.h"

#include "data/RatingStrings.h"
#include "export/ExportDaMo.h"
#include "export/LayoutValues.h"
#include "platform/report/Report.h"

#include <functional>
#include <vector>

namespace dv::exportlib
{

using dv::report::Band;
using dv::report::BandType;
using dv::report::CheckBoxElement;
using dv::report::Report;
using dv::report::TextElement;

namespace
{

constexpr double kRow = 5.5; // mm, one line of captions and values
constexpr double kGap = 2.5; // between the sections

// A form page being laid out from the top: framed sections of captions with value slots, each
// slot filled from the current wine when the page prints (left empty on a blank form).
class FormBuilder
{
public:
    using Value = std::function<QString()>;
    struct Item {
        QString caption;
        Value value;
    };

    FormBuilder(Band *band, double width) : m_band(band), m_width(width) {}

    double y = 0;

    // A frame with its heading "  Heading  "; the frame's height is known at EndSection.
    void BeginSection(const QString &heading)
    {
        m_sectionTop = y;
        m_band->addText(QRectF(2, y + 0.5, m_width - 4, 5),
                        QStringLiteral("  ") + heading + QStringLiteral("  "),
                        LayoutFont(9.5, true));
        y += 6.5;
    }
    void EndSection()
    {
        y += 1;
        AddFrame(m_band, QRectF(0, m_sectionTop, m_width, y - m_sectionTop));
        y += kGap;
    }

    // Items in two columns, row by row; each value slot has a line to write on.
    void Grid(const std::vector<Item> &items)
    {
        const double column = m_width / 2;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const double x = (i % 2) * column;
            const double top = y + (i / 2) * kRow;
            Slot(x + 3, top, 31, column - 37, items[i]);
        }
        y += ((items.size() + 1) / 2) * kRow;
    }

    // One caption with its value over the whole width, at least `height` high. A growing value
    // takes as many lines as it needs and pushes what follows down; its writing line stays
    // under its last line.
    void Line(const Item &item, double height = kRow, bool grow = false)
    {
        TextElement *t = Slot(3, y, 31, m_width - 37, item, height, grow);
        if (height > kRow || grow) {
            t->wordWrap = true;
            t->canGrow = grow;
            t->alignment = Qt::AlignLeft | (height > kRow ? Qt::AlignTop : Qt::AlignVCenter);
        }
        y += height;
    }

    TextElement *Text(const QRectF &rect, const QString &text, const QFont &font)
    {
        return m_band->addText(rect, text, font);
    }
    Band *band() const { return m_band; }
    double width() const { return m_width; }

    // Puts the values of the current wine into their slots (empty ones for a blank form).
    void Fill(bool data) const
    {
        for (const auto &[slot, value] : m_slots)
            slot->text = data ? value() : QString();
    }
    void Add(TextElement *slot, Value value) { m_slots.emplace_back(slot, std::move(value)); }

private:
    TextElement *Slot(double x, double top, double captionWidth, double valueWidth,
                      const Item &item, double height = kRow, bool grow = false)
    {
        m_band->addText(QRectF(x, top, captionWidth, kRow), item.caption, LayoutFont(7.5, true));
        TextElement *value = m_band->addText(QRectF(x + captionWidth, top, valueWidth, height),
                                             QString(), LayoutFont(8.5));
        // The line of a growing value lies on its bottom edge, so that it moves down with it.
        AddLine(m_band,
                grow ? QRectF(x + captionWidth, top + height - 0.5, valueWidth, 1)
                     : QRectF(x + captionWidth, top + height - 1, valueWidth, 1),
                0.1);
        Add(value, item.value);
        return value;
    }

    Band *m_band;
    double m_width;
    double m_sectionTop = 0;
    std::vector<std::pair<TextElement *, Value>> m_slots;
};

} // namespace

int TForm3::BoxCount(int criterion)
{
    const int items = int(Rating20Criteria[std::size_t(criterion)].Choices.size());
    return items > 5 ? (items + 1) / 2 : items;
}

int TForm3::BoxOf(int criterion, int choice)
{
    if (choice < 0)
        return -1;
    const int items = int(Rating20Criteria[std::size_t(criterion)].Choices.size());
    return items > 5 ? choice / 2 : choice;
}

void TForm3::PrintReport(const TPrintRequest &request)
{
    if (request.Mode < 1 || request.Mode > 4) {
        ModeNotSupported(request.Mode);
        return;
    }
    const bool dataMode = request.Mode % 2 == 0;
    const bool tasting = request.Mode >= 3;
    TDaMo &dm = Context.DaMo;
    dv::db::Dataset &w = dm.QWein;

    Report report;
    const double width =
        report.paperSizeMm().width() - report.margins.left() - report.margins.right();
    AddFormHeader(report, request.Name, request.Description);
    AddFooter(report, QStringLiteral("V2.2"));
    // One form a page: the band is as high as its content, and a form whose long values make it
    // taller than a page goes on over the next.
    Band *page = report.addBand(BandType::Detail, 0);
    page->forceNewPage = true;
    FormBuilder form(page, width);
    form.y = 2;

    auto text = [&w](const char *field) { return [&w, field] { return FieldText(w, field); }; };
    auto lead = [](FormBuilder::Value v) { return [v] { return QLatin1Char(' ') + v(); }; };
    auto T = [this](int id, const char *german) { return Context.Translate(id, german); };
    const FormBuilder::Value name = [&w] {
        return FieldText(w, "W_Name") + QLatin1Char(' ') + FieldText(w, "W_Name2");
    };
    const FormBuilder::Value country = [&] {
        return dm.CountryNames.Lookup(FieldInteger(w, "W_LandID"));
    };
    const FormBuilder::Value region = [&] {
        return dm.RegionNames.Lookup(FieldInteger(w, "W_GebietID"));
    };
    const FormBuilder::Value type = [&] { return WineTypeText(Context, w); };
    const FormBuilder::Value grapes = [&] { return GrapesText(dm, w); };
    const FormBuilder::Value kind = [&] {
        return dm.KindNames.Lookup(FieldInteger(w, "W_Art_ID"));
    };
    const FormBuilder::Value producer = [&] {
        return dm.AddressNames.Lookup(FieldInteger(w, "W_Erzeuger"));
    };
    // A price of zero is not a price: its slot stays empty.
    auto price = [&](const char *field) {
        return [&, field] { return PriceText(Context, w, field, true); };
    };
    TRating20 rating; // of the wine whose page prints

    if (!tasting) {
        // Names, grapes and remarks take the whole width and as many lines as they need; the
        // short values share the rows in two columns.
        form.BeginSection(T(1100, "Stammdaten"));
        form.Line({T(13000, "Name/n"), lead(name)}, kRow, true);
        form.Grid({{T(13022, "Lager-Nr."), lead(text("W_WeinID"))},
                   {T(13009, "Jahrgang"), lead(text("W_Jahrgang"))},
                   {T(13001, "Land"), lead(country)},
                   {T(13002, "Gebiet"), lead(region)},
                   {T(1014, "Weintyp"), lead(type)},
                   {T(13003, "Lage"), lead(text("W_Lage_Txt"))},
                   {T(13006, "Weinart"), lead(kind)},
                   {T(13005, "Erzeuger"), lead(producer)}});
        form.Line({T(13004, "Rebsorte"), lead(grapes)}, kRow, true);
        form.Line({T(13007, "Bemerkung"), lead(text("W_Bem_Stamm"))}, 2 * kRow, true);
        form.EndSection();

        form.BeginSection(T(1101, "Lagerdaten"));
        form.Grid(
            {{T(13061, "Datum"), [&] { return QLatin1Char(' ') + FieldDate(w, "W_Datum_E"); }},
             {T(13023, "Lagerplatz"), lead(text("W_LagerPlatz"))},
             {T(13024, "Händler"),
              lead([&] { return dm.AddressNames.Lookup(FieldInteger(w, "W_Haendler")); })},
             {T(13025, "Bestell-Nr."), lead(text("W_Bestell_Nr"))},
             {T(13026, "Kaufpreis"), price("W_Preis_Kauf")},
             {T(13027, "Zeitwert"), price("W_Preis_Zeit")},
             {T(41101, "Menge"), lead(text("W_Bestand"))},
             {T(13033, "Flaschentyp"), lead(text("W_Flasche"))},
             {T(13032, "Dekantierzeit"), lead(text("W_DekantZeit"))},
             {T(13034, "Trintemperatur"), lead([&] { return TemperatureText(Context, w); })},
             {T(13029, "Trinkreif von"), lead(text("W_TrinkVon"))},
             {T(13030, "bis"), lead(text("W_TrinkBis"))},
             {T(13031, "ideal"), lead(text("W_TrinkIdeal"))}});
        form.Line({T(13035, "Bemerkung"), lead(text("W_Bem_Lager"))}, 2 * kRow, true);
        form.EndSection();

        form.BeginSection(T(1102, "Bewertung"));
        form.Grid({{T(13040, "DLG-Punkte"),
                    [&] { return TRatingDLG::Parse(FieldText(w, "W_Punkte_DLG")).Quality; }},
                   {T(13041, "Punkte von 20"), [&] { return rating.Total; }},
                   {T(13042, "Punkte von 100"), lead(text("W_Punkte_100"))},
                   {T(13046, "Prädikat"), lead(text("W_Praedikat"))},
                   {T(13047, "Tamskell-Knz."), lead(text("W_TamskellKnz"))},
                   {T(13048, "AP.-Nr."), lead(text("W_AP_Nr"))},
                   {T(13052, "Säure g/l"), lead(text("W_Saeure"))},
                   {T(13051, "Alkohol %"), lead(text("W_Alkohol"))},
                   {MustWeightText(Context.Para.MustWeightUnit) + QStringLiteral(" g/l"),
                    lead(text("W_Oechsle"))},
                   {T(13056, "Zucker g/l"), lead(text("W_Zucker"))},
                   {T(13054, "Alkohol g/l"), lead(text("W_Alkohol_G"))}});
        form.Line({T(13050, "Bemerkung"), lead(text("W_Bem_Bewert"))}, 2 * kRow, true);
        form.EndSection();

        // The notes go on over the page's end when they are long.
        form.BeginSection(T(1103, "Notizen"));
        form.Line({T(13082, "Bemerkung"), lead(text("W_Bem_Notizen"))}, 4 * kRow, true);
        form.Line(
            {T(13060, "Erfasst am"), [&] { return QLatin1Char(' ') + FieldDate(w, "W_Datum_A"); }});
        form.Line({T(13083, "Speisen"), lead(text("W_Speise"))}, kRow, true);
        form.Line({QStringLiteral("URL:"), lead(text("W_URL"))}, kRow, true);
        form.EndSection();
    } else {
        form.BeginSection(T(1100, "Stammdaten"));
        form.Line({T(13000, "Name/n"), lead(name)}, kRow, true);
        form.Grid(
            {{T(13001, "Land"), lead(country)},
             {T(13002, "Gebiet"), lead(region)},
             {T(13003, "Lage"), lead(text("W_Lage_Txt"))},
             {T(1014, "Weintyp"), lead(type)},
             {T(13006, "Weinart"), lead(kind)},
             {T(13005, "Erzeuger"), lead(producer)},
             {T(13009, "Jahrgang"), lead(text("W_Jahrgang"))},
             {T(13061, "Datum"), [&] { return QLatin1Char(' ') + FieldDate(w, "W_Datum_E"); }},
             {T(13026, "Kaufpreis"), price("W_Preis_Kauf")},
             {T(40204, "Gesamtpunkte") + QLatin1Char(':'), [&] { return rating.Total; }}});
        form.Line({T(13004, "Rebsorte"), lead(grapes)}, kRow, true);
        form.Line({T(13007, "Bemerkung"), lead(text("W_Bem_Stamm"))}, kRow, true);
        form.EndSection();
    }

    // The tasting groups: points, remark and a row of boxes per criterion.
    std::vector<std::pair<int, std::vector<CheckBoxElement *>>> rows; // criterion, boxes
    if (tasting) {
        const QFont boxFont = LayoutFont(7);
        for (int p = 0; p < Rating20PageCount; ++p) {
            const TRatingPage &group = Rating20Pages[std::size_t(p)];
            form.BeginSection(T(group.TextId, group.Text));
            form.Grid(
                {{T(40209, "Punkte") + QStringLiteral(" (max. %1):").arg(group.MaxPoints),
                  [&rating, p] { return rating.PageSubtotalText(p + 1); }},
                 {T(13007, "Bemerkung"), [&rating, p] { return rating.Remark[std::size_t(p)]; }}});
            for (int c = 0; c < Rating20CriterionCount; ++c) {
                const TRatingCriterion &criterion = Rating20Criteria[std::size_t(c)];
                if (criterion.Page != p + 1)
                    continue;
                QString caption = T(criterion.TextId, criterion.Text);
                if (c == 3) // the colour: the white-wine row and the red-wine row
                    caption += QStringLiteral(" (Weiß- / Rotwein)");
                form.Text(QRectF(3, form.y, 34, kRow), caption, LayoutFont(7.5, true));
                const int boxes = BoxCount(c);
                const int items = int(criterion.Choices.size());
                const double boxWidth = (width - 40) / 5;
                std::vector<CheckBoxElement *> row;
                for (int b = 0; b < boxes; ++b) {
                    auto choiceText = [&](int i) {
                        if (i >= items || criterion.Choices[std::size_t(i)].TextId == 0)
                            return QStringLiteral("-");
                        const TRatingChoice &item = criterion.Choices[std::size_t(i)];
                        return T(item.TextId, item.Text);
                    };
                    auto *box = form.band()->add<CheckBoxElement>(
                        QRectF(38 + b * boxWidth, form.y + 1.25, boxWidth - 1, 3.2));
                    box->font = boxFont;
                    box->caption = items > 5 ? choiceText(2 * b) + QStringLiteral(" / ") +
                                                   choiceText(2 * b + 1)
                                             : choiceText(b);
                    row.push_back(box);
                }
                rows.emplace_back(c, row);
                form.y += kRow;
            }
            form.EndSection();
        }
        form.Text(QRectF(0, form.y, width, 5), T(40345, "Gebrauch der Karte"), LayoutFont(9, true));
        form.y += 5;
        TextElement *use = form.Text(
            QRectF(0, form.y, width, 16),
            T(40346, "Der Wein spricht über Auge, Nase und Zunge drei Sinne an.") +
                QLatin1Char(' ') +
                T(40347, "Dieses Registerblatt vermittelt eine Anleitung zur Analyse des "
                         "Eindrucks und dient als Gedächtnisstütze für die verschiedenen Weine.") +
                QLatin1Char(' ') +
                T(40348, "Markiere für jeden Teilaspekt jeweils den Begriff, der Ihrem Eindruck "
                         "am nächsten kommt."),
            LayoutFont(8));
        use->wordWrap = true;
        use->canGrow = true;
        use->alignment = Qt::AlignLeft | Qt::AlignTop;
        form.y += 16;
    }

    page->height = form.y;

    // The pages: Copies × To blank forms, or one per wine of the range.
    const int blankPages = std::max(1, request.Copies) * std::max(1, request.To);
    int produced = 0;
    int position = 0;
    if (dataMode)
        page->dataset = &w;
    else
        page->needData = [&] { return produced < blankPages; };
    page->beforePrint = [&]() -> bool {
        if (!dataMode) {
            ++produced;
            form.Fill(false);
            for (auto &[criterion, boxes] : rows)
                for (CheckBoxElement *box : boxes)
                    box->checked = false;
            return true;
        }
        if (!request.InRange(++position))
            return false;
        rating = TRating20::Parse(FieldText(w, "W_Punkte_20"));
        form.Fill(true);
        for (auto &[criterion, boxes] : rows) {
            const int ticked = BoxOf(criterion, rating.Choice[std::size_t(criterion)]);
            for (int b = 0; b < int(boxes.size()); ++b)
                boxes[std::size_t(b)]->checked = b == ticked;
        }
        return true;
    };

    RunReport(report, request, dataMode ? request.Copies : 1);
}

} // namespace dv::exportlib
