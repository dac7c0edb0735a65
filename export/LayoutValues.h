// Values and pieces that several print layouts share: field texts of the current wine, the
// names behind its ids, the origin and grape lines, prices in the default currency, and the
// fonts and frames the layouts are drawn with.
#pragma once

#include "export/ReportLayout.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class TDVLanguage;

namespace dv::db
{
class Dataset;
}

namespace dv::report
{
class Band;
class TextElement;
} // namespace dv::report

namespace dv::exportlib
{

class TDaMo;

// The display text of a field of the current row ("" for null).
QString FieldText(const dv::db::Dataset &ds, const char *field);
qint64 FieldInteger(const dv::db::Dataset &ds, const char *field);
bool FieldBoolean(const dv::db::Dataset &ds, const char *field);
// The date of a date or time-stamp field ("02.05.2023"); "" for null.
QString FieldDate(const dv::db::Dataset &ds, const char *field);

// Country, region and site of the current wine joined by "\" ("Deutschland\Mosel\Kirchberg").
QString OriginText(const TDaMo &dm, const dv::db::Dataset &wine);
// Grape name and the further grapes ("Riesling Kabinett").
QString GrapesText(const TDaMo &dm, const dv::db::Dataset &wine);
// W_TrinkTemp with the temperature unit; empty when no temperature is stored.
QString TemperatureText(const TLayoutContext &context, const dv::db::Dataset &wine);
// A stored amount in the default currency ("11,88 CHF"); empty when the field is null, and
// also when it is zero if zeroEmpty.
QString PriceText(const TLayoutContext &context, const dv::db::Dataset &wine, const char *field,
                  bool zeroEmpty);
// The name of a wine type (W_Typ); empty for 0 and for a number outside the table.
QString WineTypeText(const TLayoutContext &context, const dv::db::Dataset &wine);
// W_Typ 0..8 in the loaded language (0 is empty): the built-in German names, translated from
// the language file (ids 39100 onwards) when the language is not German.
QStringList TranslatedWineTypes(const TDVLanguage &language);
// The must-weight unit of the caller's setting ("Öchsle"); the first unit for a number outside
// the table.
QString MustWeightText(int unit);

QFont LayoutFont(double points, bool bold = false);
// A thin horizontal line through the middle of rect.
void AddLine(dv::report::Band *band, const QRectF &rect, double penWidth = 0.2);
// A frame round rect.
void AddFrame(dv::report::Band *band, const QRectF &rect, double penWidth = 0.3);
// The page header of the forms: the entry's name and description on the left, the logo on the
// right.
dv::report::Band *AddFormHeader(dv::report::Report &report, const QString &name,
                                const QString &description);

} // namespace dv::exportlib
