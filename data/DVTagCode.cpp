/*
 * Builds and takes apart bottle-tag codes: a code is its prefix, with only the first character
 * upper-cased, followed by a number zero-padded to three digits. Prefix, number and sequence start
 * are read back from the last three characters. The barcode text is whatever DigitsOnly keeps of
 * the code.
 */
#include "data/DVTagCode.h"

#include "core/DVSystem.h"

#include <algorithm>

namespace
{

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

} // namespace

QString TagPrefix(const QString &typed)
{
    if (typed.isEmpty())
        return typed;
    // Only the first character changes, so "k0001" becomes "K0001" and "ab12x" becomes "Ab12x";
    // the rest is kept as typed.
    return typed.left(1).toUpper() + typed.mid(1);
}

bool IsTagPrefix(const QString &prefix)
{
    if (prefix.size() != 5 || !IsAsciiLetter(prefix.at(0)))
        return false;
    for (int i = 1; i < prefix.size(); ++i)
        if (!IsAsciiDigit(prefix.at(i)))
            return false;
    return true;
}

QString TagCode(const QString &prefix, int number)
{
    // QString::arg pads only up to three digits: 7 gives "007", while 1000 or more is written with
    // all its digits.
    return TagPrefix(prefix) + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

QString TagCodePrefix(const QString &code)
{
    // A code of three characters or fewer gives an empty prefix.
    return code.left(std::max(0, int(code.size()) - 3));
}

int TagCodeNumber(const QString &code)
{
    if (code.size() < 3)
        return -1;
    const QString digits = code.right(3);
    for (QChar c : digits)
        if (!IsAsciiDigit(c))
            return -1;
    return digits.toInt();
}

QString TagSequenceStart(const QString &code)
{
    const int number = TagCodeNumber(code);
    if (number < 0)
        return code;
    // The number is rounded down to a multiple of TagSequenceLength: 873 - 873 % 250 = 873 - 123 =
    // 750.
    const int start = number - number % TagSequenceLength;
    return TagCodePrefix(code) + QStringLiteral("%1").arg(start, 3, 10, QLatin1Char('0'));
}

QString TagBarcodeText(const QString &code)
{
    return DigitsOnly(code);
}
