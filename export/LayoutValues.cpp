/*
 * Reads field values and composed texts from the current row of a dataset, and builds the fonts,
 * lines, frames and form header that the print layouts share. Each field helper looks its field up
 * by a Latin-1 name on the dataset it is given, so the caller must first make the wanted row
 * current. The composed texts (origin, grapes, temperature, price and wine type) use those helpers
 * together with the data module's name lists or the layout context. The drawing helpers add
 * elements to a band the caller owns, placed in millimetre rectangles relative to that band.
 */
#include "export/LayoutValues.h"

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/NumberFormat.h"
#include "export/ExportDaMo.h"
#include "platform/report/Report.h"

namespace dv::exportlib
{

using dv::report::Band;
using dv::report::ShapeElement;
using dv::report::TextElement;

QString FieldText(const dv::db::Dataset &ds, const char *field)
{
    // The name must be one of the dataset's fields, because the looked-up field is used directly.
    return ds.field(QString::fromLatin1(field))->displayText();
}

qint64 FieldInteger(const dv::db::Dataset &ds, const char *field)
{
    return ds.field(QString::fromLatin1(field))->asInteger();
}

bool FieldBoolean(const dv::db::Dataset &ds, const char *field)
{
    return ds.field(QString::fromLatin1(field))->asBoolean();
}

QString FieldDate(const dv::db::Dataset &ds, const char *field)
{
    const dv::db::Field *f = ds.field(QString::fromLatin1(field));
    // Null is tested first, so a missing date prints as nothing instead of being formatted.
    return f->isNull() ? QString() : FormatDate(f->asDate());
}

QString OriginText(const TDaMo &dm, const dv::db::Dataset &wine)
{
    // Both separators are added whatever the parts hold, so an empty country or region leaves two
    // backslashes side by side rather than being dropped.
    return dm.CountryNames.Lookup(FieldInteger(wine, "W_LandID")) + QLatin1Char('\\') +
           dm.RegionNames.Lookup(FieldInteger(wine, "W_GebietID")) + QLatin1Char('\\') +
           FieldText(wine, "W_Lage_Txt");
}

QString GrapesText(const TDaMo &dm, const dv::db::Dataset &wine)
{
    // The blank is added even when one side is empty.
    return dm.GrapeNames.Lookup(FieldInteger(wine, "W_RebID")) + QLatin1Char(' ') +
           FieldText(wine, "W_Rebsorten");
}

QString TemperatureText(const TLayoutContext &context, const dv::db::Dataset &wine)
{
    const QString temperature = FieldText(wine, "W_TrinkTemp");
    // Only an empty display text suppresses the unit; for example, "12" with TempUnit "°C" gives
    // "12 °C".
    return temperature.isEmpty() ? QString() : temperature + QLatin1Char(' ') + context.TempUnit;
}

QString PriceText(const TLayoutContext &context, const dv::db::Dataset &wine, const char *field,
                  bool zeroEmpty)
{
    const dv::db::Field *f = wine.field(QString::fromLatin1(field));
    // Null is checked before asFloat so that "nothing stored" and "0 stored" stay apart: with
    // zeroEmpty false, a stored 0 still prints as a zero amount.
    if (f->isNull())
        return {};
    const double stored = f->asFloat();
    if (zeroEmpty && stored == 0)
        return {};
    return context.Price(stored);
}

QString WineTypeText(const TLayoutContext &context, const dv::db::Dataset &wine)
{
    const qint64 type = FieldInteger(wine, "W_Typ");
    // Type 0 means none. Any value at or past the list's size also gives empty: with nine names
    // (0..8), W_Typ 9 prints nothing.
    return type > 0 && type < context.WineTypeNames.size() ? context.WineTypeNames[int(type)]
                                                           : QString();
}

QStringList TranslatedWineTypes(const TDVLanguage &language)
{
    QStringList types;
    for (int t = 0; t < WineTypeCount; ++t)
        types << QString::fromUtf8(WineTypeNames[t]);
    // The built-in names are German, so German needs no lookup. Other languages replace entries 1
    // onward from id 39100 + t - 1 (type 3 from 39102), with the German name as the default. Entry
    // 0 stays as built.
    if (language.Filter != QLatin1String("DE"))
        for (int t = 1; t < WineTypeCount; ++t)
            types[t] = language.Translate(39100 + t - 1, types[t]);
    return types;
}

QString MustWeightText(int unit)
{
    // An out-of-range unit falls back to index 0 rather than reading outside MustWeightNames.
    return QString::fromUtf8(MustWeightNames[unit >= 0 && unit < MustWeightCount ? unit : 0]);
}

QFont LayoutFont(double points, bool bold)
{
    QFont f = TextElement::defaultFont();
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void AddLine(Band *band, const QRectF &rect, double penWidth)
{
    auto *line = band->add<ShapeElement>(rect);
    line->shape = ShapeElement::Shape::HorizontalLine;
    line->penWidth = penWidth;
}

void AddFrame(Band *band, const QRectF &rect, double penWidth)
{
    band->add<ShapeElement>(rect)->penWidth = penWidth;
}

Band *AddFormHeader(dv::report::Report &report, const QString &name, const QString &description)
{
    // This is the usable width between the side margins. The texts take all but the right 58 mm,
    // which leaves a 4 mm gap before the 54 x 18 mm logo that ends at the right margin.
    const double width =
        report.paperSizeMm().width() - report.margins.left() - report.margins.right();
    Band *header = report.addBand(dv::report::BandType::PageHeader, 20);
    header->addText(QRectF(0, 0, width - 58, 9), name, LayoutFont(15, true));
    TextElement *note = header->addText(QRectF(0, 9, width - 58, 9), description, LayoutFont(8.5));
    note->wordWrap = true;
    note->alignment = Qt::AlignLeft | Qt::AlignTop;
    header->add<dv::report::ImageElement>(QRectF(width - 54, 0, 54, 18))->image = LibraryLogo();
    return header;
}

} // namespace dv::exportlib
