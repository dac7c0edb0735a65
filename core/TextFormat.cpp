/*
 * Fills printf-like templates from a QVariantList. FormatText walks the template; at each "%" it
 * reads an optional index, a "-" flag, a width and a precision into a Conversion, then Render
 * turns the chosen argument into text and Pad widens it. ToInteger and ToNumber decide whether an
 * argument suits a numeric code; when they refuse, Render shows the argument's plain text. One
 * argument counter runs through all codes, and "*" counts take their value from it too.
 */
#include "core/TextFormat.h"

#include "core/NumberFormat.h"

#include <QMetaType>

#include <cmath>
#include <optional>

namespace
{

// A width or precision of a translated text is never allowed to blow up a string.
constexpr int MaxWidth = 1024;

// A width of -1 means no width, and a precision of -1 means none given.
struct Conversion {
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

// Bool is not listed, so true given for %d is refused by ToInteger and shows as "true".
bool IsIntegral(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// A double counts only when it is whole and below 9e18 in size, which keeps the cast within
// qlonglong: 3.0 gives 3, and 3.5 gives nothing. Strings are trimmed, so " 42 " gives 42.
std::optional<qlonglong> ToInteger(const QVariant &v)
{
    if (IsIntegral(v))
        return v.toLongLong();
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return qlonglong(d);
        return std::nullopt;
    }
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Infinity and NaN are refused, so they are shown through toString.
std::optional<double> ToNumber(const QVariant &v)
{
    if (IsIntegral(v) || v.metaType().id() == QMetaType::Double ||
        v.metaType().id() == QMetaType::Float) {
        const double d = v.toDouble();
        if (std::isfinite(d))
            return d;
        return std::nullopt;
    }
    if (v.metaType().id() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// The minus sign stays in front of the zeros: "-7" with precision 3 gives "-007". A precision of
// -1, or one no longer than the digits, leaves them as they are.
QString ZeroFilled(QString digits, int precision)
{
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits.remove(0, 1);
    if (precision > digits.size())
        digits = QString(precision - digits.size(), QLatin1Char('0')) + digits;
    return negative ? QLatin1Char('-') + digits : digits;
}

// QString::number always writes a ".", so %g and %e output passes through here to get
// DecimalSeparator instead.
QString Germanised(QString text)
{
    text.replace(QLatin1Char('.'), DecimalSeparator);
    return text;
}

// Two decimals, grouped, give "#,##0.00"; ungrouped they give "0.00". FormatFloat reads this mask.
QString DecimalMask(int decimals, bool grouped)
{
    QString mask = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        mask += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return mask;
}

// The argument as its code asks for it, or its plain text when it does not suit the code.
QString Render(const Conversion &conv, const QVariant &arg)
{
    const char type = conv.type.toLatin1();
    switch (type) {
    case 'd':
    case 'u':
    case 'x':
    case 'X': {
        const std::optional<qlonglong> n = ToInteger(arg);
        if (!n)
            break;
        qlonglong value = *n;
        // Negative numbers show as their 32-bit pattern, as the original's unsigned codes did.
        if ((type != 'd') && value < 0 && value >= INT32_MIN)
            value = qlonglong(quint32(qint32(value)));
        QString digits;
        if (type == 'x' || type == 'X') {
            digits = QString::number(value, 16);
            if (type == 'X')
                digits = digits.toUpper();
        } else {
            digits = QString::number(value);
        }
        return ZeroFilled(digits, conv.precision);
    }
    case 'f':
    case 'n': {
        const std::optional<double> d = ToNumber(arg);
        if (!d)
            break;
        // "%f" gives 2 decimals and "%.3f" gives mask "0.000"; the count is capped at 18.
        const int decimals = conv.precision < 0 ? 2 : std::min(conv.precision, 18);
        return FormatFloat(DecimalMask(decimals, type == 'n'), *d);
    }
    case 'g': {
        const std::optional<double> d = ToNumber(arg);
        if (!d)
            break;
        // A missing or zero precision means 15 significant digits, and the count is capped at 17.
        const int digits = conv.precision <= 0 ? 15 : std::min(conv.precision, 17);
        return Germanised(QString::number(*d, 'g', digits));
    }
    case 'e': {
        const std::optional<double> d = ToNumber(arg);
        if (!d)
            break;
        const int digits = conv.precision <= 0 ? 15 : std::min(conv.precision, 17);
        // The 'E' form counts digits after the point, hence one fewer. "%.3e" of 1234.5 gives
        // "1.23E+03" before Germanised.
        return Germanised(QString::number(*d, 'E', digits - 1));
    }
    case 's': {
        QString text = arg.toString();
        if (conv.precision >= 0 && conv.precision < text.size())
            text.truncate(conv.precision);
        return text;
    }
    default:
        break;
    }
    return arg.toString();
}

// Only these nine letters end a code; any other letter leaves the code in the text as written.
bool IsType(QChar c)
{
    switch (c.toLatin1()) {
    case 'd':
    case 'u':
    case 'x':
    case 'X':
    case 'f':
    case 'n':
    case 'g':
    case 'e':
    case 's':
        return true;
    default:
        return false;
    }
}

// Reads a number or "*" at pos. For "*" the value comes from the next argument.
// Returns false when a "*" has no whole-number argument.
bool ReadCount(const QString &t, qsizetype &pos, const QVariantList &args, qsizetype &argIndex,
               int &out, bool &present)
{
    // present tells the caller whether a count was written at all, so a missing width can be told
    // apart from a width of 0.
    present = false;
    if (pos < t.size() && t[pos] == QLatin1Char('*')) {
        ++pos;
        present = true;
        if (argIndex < 0 || argIndex >= args.size())
            return false;
        const std::optional<qlonglong> n = ToInteger(args[argIndex++]);
        if (!n)
            return false;
        out = int(std::clamp<qlonglong>(*n, -MaxWidth, MaxWidth));
        return true;
    }
    qlonglong value = 0;
    // isDigit also accepts non-ASCII digits, so the check limits counts to 0-9. The value stops
    // growing at MaxWidth, so "%99999s" pads to 1024.
    while (pos < t.size() && t[pos].isDigit() && t[pos].unicode() < 128) {
        present = true;
        value = std::min<qlonglong>(value * 10 + t[pos].digitValue(), MaxWidth);
        ++pos;
    }
    out = int(value);
    return true;
}

// A width of -1 (none given) is never above the text size, so the text is returned unpadded.
QString Pad(const QString &text, const Conversion &conv)
{
    const int width = std::min(conv.width, MaxWidth);
    if (width <= text.size())
        return text;
    const QString fill(width - text.size(), QLatin1Char(' '));
    return conv.left ? text + fill : fill + text;
}

} // namespace

QString FormatText(const QString &templ, const QVariantList &args)
{
    QString out;
    out.reserve(templ.size());
    qsizetype argIndex = 0;
    qsizetype i = 0;
    const qsizetype n = templ.size();
    while (i < n) {
        const QChar c = templ[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        // "%%" is handled before any parsing, so it never uses an argument.
        if (i + 1 < n && templ[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }

        const qsizetype start = i;
        qsizetype pos = i + 1;
        Conversion conv;
        bool ok = true;
        bool present = false;

        // Optional argument index: digits or "*" followed by ":".
        {
            // The probe works on copies, so "%5s" keeps 5 as its width; only a following ":" makes
            // it an index. The index is zero-based: "%1:s" takes args[1] and the next code goes on
            // with args[2].
            qsizetype probe = pos;
            qsizetype probeArg = argIndex;
            int index = 0;
            if (ReadCount(templ, probe, args, probeArg, index, present) && present && probe < n &&
                templ[probe] == QLatin1Char(':')) {
                pos = probe + 1;
                argIndex = index;
            }
        }
        if (pos < n && templ[pos] == QLatin1Char('-')) {
            conv.left = true;
            ++pos;
        }
        ok = ReadCount(templ, pos, args, argIndex, conv.width, present) && ok;
        // A "*" width that is negative means left-justified, so -5 gives a left-justified width of
        // 5.
        if (!present)
            conv.width = -1;
        else if (conv.width < 0) {
            conv.left = true;
            conv.width = -conv.width;
        }
        if (pos < n && templ[pos] == QLatin1Char('.')) {
            ++pos;
            ok = ReadCount(templ, pos, args, argIndex, conv.precision, present) && ok;
            // A "." without digits means precision 0, so "%.s" prints nothing; a negative "*"
            // precision counts as none.
            if (!present || conv.precision < 0)
                conv.precision = present ? -1 : 0;
        }

        // A template that ends right after its "%" codes is copied through to its end.
        if (pos >= n || !IsType(templ[pos])) {
            // Not a code this helper knows: the text stays as it is written.
            const qsizetype end = pos < n ? pos + 1 : n;
            out += QStringView(templ).mid(start, end - start);
            i = end;
            continue;
        }
        conv.type = templ[pos];
        i = pos + 1;
        // A "*" without a whole-number argument, or an index out of range, leaves the code as
        // written. Any arguments its "*" counts took stay used.
        if (!ok || argIndex < 0 || argIndex >= args.size()) {
            out += QStringView(templ).mid(start, i - start);
            continue;
        }
        out += Pad(Render(conv, args[argIndex++]), conv);
    }
    return out;
}

QString FormatText(const QString &templ, const QStringList &args)
{
    // Each string becomes a QString argument, so %d with "12" still works through ToInteger's
    // string case.
    QVariantList list;
    list.reserve(args.size());
    for (const QString &a : args)
        list.append(a);
    return FormatText(templ, list);
}
