// The one place where numbers and dates become text the way the user has always seen them:
// German separators, format masks rounding half away from zero.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

inline constexpr QChar DecimalSeparator = QLatin1Char(',');
inline constexpr QChar ThousandSeparator = QLatin1Char('.');

// Formats value by a mask such as "#0.00", "#,##0.00", "##0.00" or "00.00":
//   0  a digit, shown even when it is a leading or trailing zero
//   #  a digit, left out when it is a leading zero or a trailing decimal zero
//   .  the decimal separator (","), placed at the first "." of the mask
//   ,  anywhere in the integer part: thousands grouped with "."
//   "x" or 'x'  literal text; any other character stands for itself
//   ;  separates the sections for positive;negative;zero values (the negative section shows
//      no minus sign of its own)
// The value is rounded half away from zero at the mask's last decimal place, on its shortest
// decimal form (2.675 gives "2,68"). An empty mask gives the shortest decimal text.
QString FormatFloat(const QString &mask, double value);
// The same for a fixed-point amount held in units of 1/10000 (four decimals).
QString FormatFixed4(const QString &mask, int64_t units);
// An amount in units of 1/10000 (currency precision), rounded half away from zero; a value
// that is not finite gives 0.
int64_t MoneyUnits(double value);

// Reads an amount as the user types it: with the German decimal comma ("12,50", thousands
// grouped by points as in "1.234,56" or "1.234") or with a plain decimal point ("12.50", a point
// that does not group three digits). Surrounding blanks are ignored; anything else, and a value
// out of the double range, gives nothing.
namespace dv
{
std::optional<double> ParseAmount(QString text);
} // namespace dv

// printf's "%f" as the system shows it: two decimals, German decimal separator, no grouping.
QString FormatF(double value);

// "dd.mm.yy hh:mm" and "dd.mm.yyyy". An invalid date or time gives empty.
QString FormatDateTimeShort(const QDateTime &value);
QString FormatDate(const QDate &value);
