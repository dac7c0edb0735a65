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

// What the sheets print of the wine whose page prints: each value is read when its page
// prints, from the catalogue query and the name lists.
class SheetValues
{
public:
    using Value = FormBuilder::Value;

    explicit SheetValues(const TLayoutContext &context)
        : m_context(context), m_dm(context.DaMo), m_w(context.DaMo.QWein)
    {
    }

    QString T(int id, const char *german) const { return m_context.Translate(id, german); }

    // A value written after a blank, as every slot but the points has it.
    static Value Lead(Value v)
    {
        return [v] { return QLatin1Char(' ') + v(); };
    }
    Value Text(const char *field) const
    {
        return [this, field] { return FieldText(m_w, field); };
    }
    Value Date(const char *field) const
    {
        return [this, field] { return QLatin1Char(' ') + FieldDate(m_w, field); };
    }
    // A price of zero is not a price: its slot stays empty.
    Value Price(const char *field) const
    {
        return [this, field] { return PriceText(m_context, m_w, field, true); };
    }
    // The name of a reference the wine holds by number.
    Value Named(const TNameList &names, const char *field) const
    {
        return [this, &names, field] { return names.Lookup(FieldInteger(m_w, field)); };
    }
    Value Name() const
    {
        return [this] {
            return FieldText(m_w, "W_Name") + QLatin1Char(' ') + FieldText(m_w, "W_Name2");
        };
    }
    Value Country() const { return Named(m_dm.CountryNames, "W_LandID"); }
    Value Region() const { return Named(m_dm.RegionNames, "W_GebietID"); }
    Value Kind() const { return Named(m_dm.KindNames, "W_Art_ID"); }
    Value Producer() const { return Named(m_dm.AddressNames, "W_Erzeuger"); }
    Value Merchant() const { return Named(m_dm.AddressNames, "W_Haendler"); }
    Value Type() const
    {
        return [this] { return WineTypeText(m_context, m_w); };
    }
    Value Grapes() const
    {
        return [this] { return GrapesText(m_dm, m_w); };
    }
    Value Temperature() const
    {
        return [this] { return TemperatureText(m_context, m_w); };
    }
    Value Total() const
    {
        return [this] { return rating.Total; };
    }
    QString MustWeightCaption() const
    {
        return MustWeightText(m_context.Para.MustWeightUnit) + QStringLiteral(" g/l");
    }

    // Reads the tasting card of the wine whose page prints.
    void ReadRating() { rating = TRating20::Parse(FieldText(m_w, "W_Punkte_20")); }
    TRating20 rating; // of the wine whose page prints

private:
    const TLayoutContext &m_context;
    const TDaMo &m_dm;
    const dv::db::Dataset &m_w;
};

// The boxes of the tasting groups: per criterion its row of boxes.
using TastingBoxes = std::vector<std::pair<int, std::vector<CheckBoxElement *>>>;

// The cellar-book sheet: master data, storage, rating and notes. Names, grapes and remarks
// take the whole width and as many lines as they need; the short values share the rows in two
// columns.
void AddCellarBookSections(FormBuilder &form, const SheetValues &v)
{
    const auto lead = &SheetValues::Lead;
    auto T = [&v](int id, const char *german) { return v.T(id, german); };
    auto text = [&v](const char *field) { return v.Text(field); };

    form.BeginSection(T(1100, "Stammdaten"));
    form.Line({T(13000, "Name/n"), lead(v.Name())}, kRow, true);
    form.Grid({{T(13022, "Lager-Nr."), lead(text("W_WeinID"))},
               {T(13009, "Jahrgang"), lead(text("W_Jahrgang"))},
               {T(13001, "Land"), lead(v.Country())},
               {T(13002, "Gebiet"), lead(v.Region())},
               {T(1014, "Weintyp"), lead(v.Type())},
               {T(13003, "Lage"), lead(text("W_Lage_Txt"))},
               {T(13006, "Weinart"), lead(v.Kind())},
               {T(13005, "Erzeuger"), lead(v.Producer())}});
    form.Line({T(13004, "Rebsorte"), lead(v.Grapes())}, kRow, true);
    form.Line({T(13007, "Bemerkung"), lead(text("W_Bem_Stamm"))}, 2 * kRow, true);
    form.EndSection();

    form.BeginSection(T(1101, "Lagerdaten"));
    form.Grid({{T(13061, "Datum"), v.Date("W_Datum_E")},
               {T(13023, "Lagerplatz"), lead(text("W_LagerPlatz"))},
               {T(13024, "Händler"), lead(v.Merchant())},
               {T(13025, "Bestell-Nr."), lead(text("W_Bestell_Nr"))},
               {T(13026, "Kaufpreis"), v.Price("W_Preis_Kauf")},
               {T(13027, "Zeitwert"), v.Price("W_Preis_Zeit")},
               {T(41101, "Menge"), lead(text("W_Bestand"))},
               {T(13033, "Flaschentyp"), lead(text("W_Flasche"))},
               {T(13032, "Dekantierzeit"), lead(text("W_DekantZeit"))},
               {T(13034, "Trintemperatur"), lead(v.Temperature())},
               {T(13029, "Trinkreif von"), lead(text("W_TrinkVon"))},
               {T(13030, "bis"), lead(text("W_TrinkBis"))},
               {T(13031, "ideal"), lead(text("W_TrinkIdeal"))}});
    form.Line({T(13035, "Bemerkung"), lead(text("W_Bem_Lager"))}, 2 * kRow, true);
    form.EndSection();

    const FormBuilder::Value dlg = [dlgPoints = text("W_Punkte_DLG")] {
        return TRatingDLG::Parse(dlgPoints()).Quality;
    };
    form.BeginSection(T(1102, "Bewertung"));
    form.Grid({{T(13040, "DLG-Punkte"), dlg},
               {T(13041, "Punkte von 20"), v.Total()},
               {T(13042, "Punkte von 100"), lead(text("W_Punkte_100"))},
               {T(13046, "Prädikat"), lead(text("W_Praedikat"))},
               {T(13047, "Tamskell-Knz."), lead(text("W_TamskellKnz"))},
               {T(13048, "AP.-Nr."), lead(text("W_AP_Nr"))},
               {T(13052, "Säure g/l"), lead(text("W_Saeure"))},
               {T(13051, "Alkohol %"), lead(text("W_Alkohol"))},
               {v.MustWeightCaption(), lead(text("W_Oechsle"))},
               {T(13056, "Zucker g/l"), lead(text("W_Zucker"))},
               {T(13054, "Alkohol g/l"), lead(text("W_Alkohol_G"))}});
    form.Line({T(13050, "Bemerkung"), lead(text("W_Bem_Bewert"))}, 2 * kRow, true);
    form.EndSection();

    // The notes go on over the page's end when they are long.
    form.BeginSection(T(1103, "Notizen"));
    form.Line({T(13082, "Bemerkung"), lead(text("W_Bem_Notizen"))}, 4 * kRow, true);
    form.Line({T(13060, "Erfasst am"), v.Date("W_Datum_A")});
    form.Line({T(13083, "Speisen"), lead(text("W_Speise"))}, kRow, true);
    form.Line({QStringLiteral("URL:"), lead(text("W_URL"))}, kRow, true);
    form.EndSection();
}

// The master data at the head of the tasting sheet, with the card's total.
void AddTastingMasterData(FormBuilder &form, const SheetValues &v)
{
    const auto lead = &SheetValues::Lead;
    auto T = [&v](int id, const char *german) { return v.T(id, german); };
    auto text = [&v](const char *field) { return v.Text(field); };

    form.BeginSection(T(1100, "Stammdaten"));
    form.Line({T(13000, "Name/n"), lead(v.Name())}, kRow, true);
    form.Grid({{T(13001, "Land"), lead(v.Country())},
               {T(13002, "Gebiet"), lead(v.Region())},
               {T(13003, "Lage"), lead(text("W_Lage_Txt"))},
               {T(1014, "Weintyp"), lead(v.Type())},
               {T(13006, "Weinart"), lead(v.Kind())},
               {T(13005, "Erzeuger"), lead(v.Producer())},
               {T(13009, "Jahrgang"), lead(text("W_Jahrgang"))},
               {T(13061, "Datum"), v.Date("W_Datum_E")},
               {T(13026, "Kaufpreis"), v.Price("W_Preis_Kauf")},
               {T(40204, "Gesamtpunkte") + QLatin1Char(':'), v.Total()}});
    form.Line({T(13004, "Rebsorte"), lead(v.Grapes())}, kRow, true);
    form.Line({T(13007, "Bemerkung"), lead(text("W_Bem_Stamm"))}, kRow, true);
    form.EndSection();
}

// One row of boxes for a criterion, captioned with its items.
std::vector<CheckBoxElement *> AddCriterionRow(FormBuilder &form, const SheetValues &v,
                                               int criterion)
{
    const TRatingCriterion &c = Rating20Criteria[std::size_t(criterion)];
    QString caption = v.T(c.TextId, c.Text);
    if (criterion == 3) // the colour: the white-wine row and the red-wine row
        caption += QStringLiteral(" (Weiß- / Rotwein)");
    form.Text(QRectF(3, form.y, 34, kRow), caption, LayoutFont(7.5, true));
    const int boxes = TForm3::BoxCount(criterion);
    const int items = int(c.Choices.size());
    const double boxWidth = (form.width() - 40) / 5;
    const QFont boxFont = LayoutFont(7);
    auto choiceText = [&](int i) {
        if (i >= items || c.Choices[std::size_t(i)].TextId == 0)
            return QStringLiteral("-");
        const TRatingChoice &item = c.Choices[std::size_t(i)];
        return v.T(item.TextId, item.Text);
    };
    std::vector<CheckBoxElement *> row;
    for (int b = 0; b < boxes; ++b) {
        auto *box = form.band()->add<CheckBoxElement>(
            QRectF(38 + b * boxWidth, form.y + 1.25, boxWidth - 1, 3.2));
        box->font = boxFont;
        box->caption = items > 5 ? choiceText(2 * b) + QStringLiteral(" / ") + choiceText(2 * b + 1)
                                 : choiceText(b);
        row.push_back(box);
    }
    form.y += kRow;
    return row;
}

// The tasting groups: points, remark and a row of boxes per criterion.
TastingBoxes AddTastingGroups(FormBuilder &form, SheetValues &v)
{
    TastingBoxes rows;
    for (int p = 0; p < Rating20PageCount; ++p) {
        const TRatingPage &group = Rating20Pages[std::size_t(p)];
        form.BeginSection(v.T(group.TextId, group.Text));
        form.Grid({{v.T(40209, "Punkte") + QStringLiteral(" (max. %1):").arg(group.MaxPoints),
                    [&v, p] { return v.rating.PageSubtotalText(p + 1); }},
                   {v.T(13007, "Bemerkung"), [&v, p] { return v.rating.Remark[std::size_t(p)]; }}});
        for (int c = 0; c < Rating20CriterionCount; ++c)
            if (Rating20Criteria[std::size_t(c)].Page == p + 1)
                rows.emplace_back(c, AddCriterionRow(form, v, c));
        form.EndSection();
    }
    return rows;
}

// How the tasting card is used, under its groups.
void AddCardUse(FormBuilder &form, const SheetValues &v)
{
    const double width = form.width();
    form.Text(QRectF(0, form.y, width, 5), v.T(40345, "Gebrauch der Karte"), LayoutFont(9, true));
    form.y += 5;
    TextElement *use = form.Text(
        QRectF(0, form.y, width, 16),
        v.T(40346, "Der Wein spricht über Auge, Nase und Zunge drei Sinne an.") + QLatin1Char(' ') +
            v.T(40347, "Dieses Registerblatt vermittelt eine Anleitung zur Analyse des "
                       "Eindrucks und dient als Gedächtnisstütze für die verschiedenen Weine.") +
            QLatin1Char(' ') +
            v.T(40348, "Markiere für jeden Teilaspekt jeweils den Begriff, der Ihrem Eindruck "
                       "am nächsten kommt."),
        LayoutFont(8));
    use->wordWrap = true;
    use->canGrow = true;
    use->alignment = Qt::AlignLeft | Qt::AlignTop;
    form.y += 16;
}

// The pages of a run: Copies × To blank forms, or one per wine of the range, each filled as
// it prints.
class PageFeed
{
public:
    PageFeed(const FormBuilder &form, const TastingBoxes &boxes, SheetValues &values,
             const TPrintRequest &request)
        : m_form(form), m_boxes(boxes), m_values(values), m_request(request),
          m_blankPages(std::max(1, request.Copies) * std::max(1, request.To))
    {
    }

    void Attach(Band &page, dv::db::Dataset &wines, bool data)
    {
        if (data) {
            page.dataset = &wines;
            page.beforePrint = [this] { return FillWine(); };
        } else {
            page.needData = [this] { return m_produced < m_blankPages; };
            page.beforePrint = [this] { return FillBlank(); };
        }
    }

private:
    bool FillBlank()
    {
        ++m_produced;
        m_form.Fill(false);
        for (const auto &[criterion, boxes] : m_boxes)
            for (CheckBoxElement *box : boxes)
                box->checked = false;
        return true;
    }

    bool FillWine()
    {
        if (!m_request.InRange(++m_position))
            return false;
        m_values.ReadRating();
        m_form.Fill(true);
        for (const auto &[criterion, boxes] : m_boxes) {
            const int ticked =
                TForm3::BoxOf(criterion, m_values.rating.Choice[std::size_t(criterion)]);
            for (int b = 0; b < int(boxes.size()); ++b)
                boxes[std::size_t(b)]->checked = b == ticked;
        }
        return true;
    }

    const FormBuilder &m_form;
    const TastingBoxes &m_boxes;
    SheetValues &m_values;
    const TPrintRequest &m_request;
    const int m_blankPages;
    int m_produced = 0;
    int m_position = 0;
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

    SheetValues values(Context);
    TastingBoxes boxes;
    if (tasting) {
        AddTastingMasterData(form, values);
        boxes = AddTastingGroups(form, values);
        AddCardUse(form, values);
    } else {
        AddCellarBookSections(form, values);
    }
    page->height = form.y;

    PageFeed feed(form, boxes, values, request);
    feed.Attach(*page, Context.DaMo.QWein, dataMode);
    RunReport(report, request, dataMode ? request.Copies : 1);
}

} // namespace dv::exportlib
