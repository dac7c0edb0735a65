#include "core/NumberFormat.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

int64_t MoneyUnits(double value)
{
    // NaN and infinities give 0 instead of reaching llround; llround itself rounds halves away
    // from zero.
    return std::isfinite(value) ? int64_t(std::llround(value * 10000.0)) : 0;
}

namespace
{

bool isPlaceholder(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#');
}

// Splits a mask at ";" outside quoted text.
QStringList splitSections(const QString &mask)
{
    QStringList sections;
    QString current;
    QChar quote;
    // Quote characters are kept in the section text so parseSection can still tell literals apart;
    // a ";" inside quotes does not split, and an unclosed quote keeps the rest of the mask in one
    // section.
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    sections.append(current);
    return sections;
}

// One parsed mask section: its literals and the digit counts renderSection pads and trims to.
struct Section {
    QString prefix;  // literal text before the number
    QString suffix;  // literal text after it
    int minInt = 0;  // integer digits always shown
    int minFrac = 0; // decimals always shown
    int maxFrac = 0; // decimals at most
    bool grouping = false;
};

// Example "#,##0.00": the first "#" starts the number, "," sets grouping, the "0" before the point
// gives minInt 1, and the two decimal zeros give minFrac 2 and maxFrac 2.
Section parseSection(const QString &text)
{
    Section s;
    bool inNumber = false, afterNumber = false, afterPoint = false, seenZero = false;
    int intPlaces = 0, fracPlaces = 0;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (inNumber || afterNumber ? s.suffix : s.prefix).append(c);
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            // An opening quote ends the number part, so quoted text after the number goes to the
            // suffix.
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            continue;
        }
        const bool numberChar = isPlaceholder(c) || c == QLatin1Char('.') || c == QLatin1Char(',');
        // Once the number part has ended, placeholders and separators are plain suffix text, so
        // only the first run of them counts.
        if (numberChar && !afterNumber) {
            inNumber = true;
            if (c == QLatin1Char('.')) {
                afterPoint = true;
            } else if (c == QLatin1Char(',')) {
                if (!afterPoint)
                    s.grouping = true;
            } else if (afterPoint) {
                ++fracPlaces;
                // minFrac becomes the position of the last decimal "0": "0.0#" gives minFrac 1 and
                // maxFrac 2, while "0.#0" gives minFrac 2.
                if (c == QLatin1Char('0'))
                    s.minFrac = fracPlaces;
            } else {
                // Integer digits become mandatory from the first "0" on: "#0" gives minInt 1, "0#"
                // gives 2.
                if (c == QLatin1Char('0'))
                    seenZero = true;
                if (seenZero)
                    ++s.minInt;
                ++intPlaces;
            }
            continue;
        }
        if (inNumber) {
            inNumber = false;
            afterNumber = true;
        }
        (afterNumber ? s.suffix : s.prefix).append(c);
    }
    // Every decimal placeholder counts toward maxFrac, "0" or "#".
    s.maxFrac = fracPlaces;
    return s;
}

// Rounds the decimal digits intDigits,fracDigits at `places` decimals, half away from zero.
void roundDigits(QString &intDigits, QString &fracDigits, int places)
{
    // A value that already has no more than `places` decimals is left exactly as it is.
    if (fracDigits.size() <= places)
        return;
    const bool up = fracDigits.at(places) >= QLatin1Char('5');
    fracDigits.truncate(places);
    if (!up)
        return;
    // The carry runs over integer and decimal digits together: 9.995 at 2 places gives "999",
    // which becomes "000" and then "1000", split into "10" and "00".
    QString all = intDigits + fracDigits;
    qsizetype i = all.size() - 1;
    for (; i >= 0; --i) {
        if (all.at(i) == QLatin1Char('9')) {
            all[i] = QLatin1Char('0');
        } else {
            all[i] = QChar(all.at(i).unicode() + 1);
            break;
        }
    }
    if (i < 0)
        all.prepend(QLatin1Char('1'));
    // The split keeps exactly `places` decimals; with 0 places every digit goes to the integer
    // part.
    intDigits = all.left(all.size() - places);
    fracDigits = all.right(places);
}

bool allZero(const QString &digits)
{
    for (QChar c : digits) {
        if (c != QLatin1Char('0'))
            return false;
    }
    return true;
}

// Puts a separator before each digit that has a multiple of three digits after it: "1234567" gives
// "1.234.567".
QString groupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out.append(ThousandSeparator);
        out.append(digits.at(i));
    }
    return out;
}

// Renders a non-negative decimal (digits before and after the point) in one section.
QString renderSection(const Section &s, QString intDigits, QString fracDigits)
{
    roundDigits(intDigits, fracDigits, s.maxFrac);
    // Leading zeros are dropped first, so "#.##" shows 0.5 as ",5" and only minInt brings a zero
    // back.
    while (!intDigits.isEmpty() && intDigits.front() == QLatin1Char('0'))
        intDigits.remove(0, 1);
    if (intDigits.size() < s.minInt)
        intDigits = QString(s.minInt - intDigits.size(), QLatin1Char('0')) + intDigits;
    // Trailing decimal zeros are dropped only down to minFrac, then padded back up to it.
    while (fracDigits.size() > s.minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    if (fracDigits.size() < s.minFrac)
        fracDigits += QString(s.minFrac - fracDigits.size(), QLatin1Char('0'));
    QString number = s.grouping ? groupThousands(intDigits) : intDigits;
    if (!fracDigits.isEmpty())
        number += DecimalSeparator + fracDigits;
    return s.prefix + number + s.suffix;
}

QString formatDecimal(const QString &mask, bool negative, const QString &intDigits,
                      const QString &fracDigits)
{
    // Without a mask the shortest digits are shown as they are, with trailing decimal zeros
    // removed: 3 gives "3".
    if (mask.isEmpty()) {
        QString number = intDigits.isEmpty() ? QStringLiteral("0") : intDigits;
        if (!fracDigits.isEmpty() && !allZero(fracDigits)) {
            QString frac = fracDigits;
            while (frac.endsWith(QLatin1Char('0')))
                frac.chop(1);
            number += DecimalSeparator + frac;
        }
        // No minus before zero, so -0.0 gives "0".
        if (negative && !(allZero(intDigits) && allZero(fracDigits)))
            number.prepend(QLatin1Char('-'));
        return number;
    }
    const QStringList sections = splitSections(mask);
    // The negative section is used only when it exists and is non-empty; it shows no minus of its
    // own.
    const bool ownNegative = negative && sections.size() > 1 && !sections.at(1).isEmpty();
    const Section chosen = parseSection(ownNegative ? sections.at(1) : sections.at(0));

    QString i = intDigits, f = fracDigits;
    // Zero is judged after rounding at the chosen section's decimals: -0.004 with "0.00" counts as
    // zero, so it gets the zero section or no minus.
    roundDigits(i, f, chosen.maxFrac);
    const bool zero = allZero(i) && allZero(f);
    if (zero && sections.size() > 2 && !sections.at(2).isEmpty())
        return renderSection(parseSection(sections.at(2)), intDigits, fracDigits);
    QString text = renderSection(chosen, intDigits, fracDigits);
    if (negative && !ownNegative && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace

QString FormatFloat(const QString &mask, double value)
{
    // Non-finite values skip the mask entirely.
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN")
                                 : (value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    // The shortest decimal that reads back as the same double: what the user typed or the
    // table stored, so that 2.675 rounds to 2.68 and not by its binary neighbour.
    const QString shortest = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = shortest.indexOf(QLatin1Char('.'));
    const QString intDigits = point < 0 ? shortest : shortest.left(point);
    const QString fracDigits = point < 0 ? QString() : shortest.mid(point + 1);
    // signbit makes -0.0 negative; formatDecimal's zero check then drops the minus.
    return formatDecimal(mask, std::signbit(value), intDigits, fracDigits);
}

QString FormatFixed4(const QString &mask, int64_t units)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also covers the most negative int64_t, whose magnitude does
    // not fit in int64_t.
    const uint64_t magnitude =
        negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    // Example: -12345 units gives negative, "1" and "2345", that is -1.2345.
    const QString intDigits = QString::number(magnitude / 10000);
    const QString fracDigits =
        QString::number(magnitude % 10000).rightJustified(4, QLatin1Char('0'));
    return formatDecimal(mask, negative, intDigits, fracDigits);
}

namespace
{

// Groups of a number written with thousands separators: the first of one to three digits
// without a leading zero, every further one of exactly three digits.
bool ValidGroups(const QString &integerPart)
{
    // Example: "12.345.678" is valid; "12.50" fails because "50" has two digits, and "0.123" fails
    // on its leading zero.
    const QStringList groups = integerPart.split(ThousandSeparator);
    if (groups.size() < 2)
        return false;
    const QString &first = groups.first();
    if (first.isEmpty() || first.size() > 3 || first.startsWith(QLatin1Char('0')))
        return false;
    for (const QString &g : groups) {
        // The first group is recognised by its address; its size was checked above, and every
        // group, the first included, must be all digits.
        if (&g != &groups.first() && g.size() != 3)
            return false;
        for (const QChar c : g)
            if (!c.isDigit())
                return false;
    }
    return true;
}

} // namespace

std::optional<double> dv::ParseAmount(QString text)
{
    text = text.trimmed();
    bool negative = false;
    // Only one sign is taken; "--5" and "+-5" give nothing.
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
        if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')))
            return std::nullopt;
    }
    // Only the first comma splits; a second comma stays in the fraction and is rejected by the
    // check below.
    const qsizetype comma = text.indexOf(DecimalSeparator);
    QString integerPart = comma >= 0 ? text.left(comma) : text;
    const QString fraction = comma >= 0 ? text.mid(comma + 1) : QString();
    // Points are thousands separators where they group the digits as a German amount does
    // ("1.234", "1.234,56", "12.345.678"); without a decimal comma a single point that groups
    // nothing is the decimal point of "12.50".
    if (integerPart.contains(ThousandSeparator)) {
        if (ValidGroups(integerPart))
            integerPart.remove(ThousandSeparator);
        else if (comma >= 0)
            return std::nullopt;
    }
    // Builds the C-locale form: "-1.234,56" becomes "-1234.56".
    const QString plain = (negative ? QStringLiteral("-") : QString()) + integerPart +
                          (comma >= 0 ? QLatin1Char('.') + fraction : QString());
    if (plain.isEmpty() || plain.contains(DecimalSeparator))
        return std::nullopt;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString FormatF(double value)
{
    // Two decimals, at least one integer digit, no grouping: 3.14159 gives "3,14".
    return FormatFloat(QStringLiteral("0.00"), value);
}

QString FormatDateTimeShort(const QDateTime &value)
{
    return value.isValid() ? value.toString(QStringLiteral("dd.MM.yy hh:mm")) : QString();
}

QString FormatDate(const QDate &value)
{
    return value.isValid() ? value.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}
