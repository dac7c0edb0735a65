// Filling of format templates, above all the translated texts of the language files.
//
// A translator may write more, fewer or other "%" codes than the code passes arguments for.
// FormatText never reads past its arguments and never fails: a code without an argument stays
// in the text as written, an argument that does not suit its code is shown as text.
//
// Codes, in the form %[index:][-][width][.precision]type, where index, width and precision
// may be "*" (taken from the next argument):
//   %s  text (precision: at most that many characters)
//   %d  whole number (precision: at least that many digits, zero-filled); %u the same
//   %x  %X  hexadecimal number, lower or upper case (precision as for %d)
//   %f  fixed-point number, two decimals unless a precision is given, German separator,
//       rounded half away from zero
//   %n  as %f with thousands grouped by "."
//   %g  shortest decimal form (precision: significant digits), German separator
//   %e  scientific form (precision: significant digits, default 15)
//   %%  a literal "%"
// "-" justifies left within the width. An index ("%1:s") picks the argument by position, so a
// translation may reorder them; later codes go on from there.
//
//   FormatText(Language->Translate(90050, "Die Sprachdatei \"%s\" ist nicht vorhanden!"),
//              fileName);
//   FormatText("%.2d.%d", month, year);
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <type_traits>

QString FormatText(const QString &templ, const QVariantList &args);
QString FormatText(const QString &templ, const QStringList &args);

namespace dv::textformat_detail
{
template <typename T> QVariant ToArg(const T &value)
{
    if constexpr (std::is_same_v<T, QVariant>)
        return value;
    else if constexpr (std::is_same_v<T, bool>)
        return QVariant(value);
    else if constexpr (std::is_convertible_v<const T &, QString>)
        return QVariant(QString(value));
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        return QVariant(qlonglong(value));
    else if constexpr (std::is_integral_v<T>)
        return QVariant(qulonglong(value));
    else if constexpr (std::is_floating_point_v<T>)
        return QVariant(double(value));
    else
        return QVariant::fromValue(value);
}
} // namespace dv::textformat_detail

template <typename... Args> QString FormatText(const QString &templ, const Args &...args)
{
    return FormatText(templ, QVariantList{dv::textformat_detail::ToArg(args)...});
}
