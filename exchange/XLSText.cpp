// Text and number helpers of the workbook reader: one-byte texts of the older file versions
// in their Windows code page, and number texts inside formulas.
#include "exchange/XLSInternal.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <iconv.h>
#include <map>
#include <mutex>

namespace
{

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Each byte becomes one UTF-16 unit. Bytes outside 0x80..0x9F keep their value as the code point,
// as in Latin-1; bytes inside it go through the table (0x85 takes entry 5).
QString decode1252(const char *data, int length)
{
    QString out(length, Qt::Uninitialized);
    QChar *d = out.data();
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        d[i] = (c >= 0x80 && c < 0xA0) ? QChar(cp1252High[c - 0x80]) : QChar(c);
    }
    return out;
}

// The iconv name of a code page number of the CODEPAGE record; empty when unknown.
QByteArray iconvName(int codepage)
{
    // Code page numbers with a fixed iconv name are listed first. The ranges below map to "CP"
    // plus the number, e.g. 1251 gives "CP1251" and 10007 gives "CP10007"; any other number yields
    // an empty name, which makes the caller fall back to Windows-1252.
    switch (codepage) {
    case 367:
        return "ASCII";
    case 1200:
        return "UTF-16LE";
    case 10000:
    case 32768:
        return "MACINTOSH";
    case 32769:
        return "CP1252";
    default:
        break;
    }
    if ((codepage >= 437 && codepage <= 1361) || (codepage >= 10001 && codepage <= 10081))
        return "CP" + QByteArray::number(codepage);
    return {};
}

// Holds one iconv converter per code page, opened on first use and kept until destruction. A code
// page that could not be opened is stored as the invalid handle too, so it is not tried again.
class IconvCache
{
public:
    IconvCache() = default;
    IconvCache(const IconvCache &) = delete;
    IconvCache &operator=(const IconvCache &) = delete;
    ~IconvCache()
    {
        for (auto &[codepage, cd] : m_converters)
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
    }

    // Converts with the code page's converter; false when there is none.
    bool decode(int codepage, const char *data, int length, QString &out)
    {
        // The cache is a function-static shared by every caller, and a converter carries shift
        // state, so only one conversion runs at a time.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_converters.find(codepage);
        if (it == m_converters.end()) {
            iconv_t cd = reinterpret_cast<iconv_t>(-1);
            const QByteArray name = iconvName(codepage);
            if (!name.isEmpty())
                cd = iconv_open("UTF-16LE", name.constData());
            it = m_converters.emplace(codepage, cd).first;
        }
        if (it->second == reinterpret_cast<iconv_t>(-1))
            return false;
        // Resets the converter's shift state so the previous text cannot affect this one.
        iconv(it->second, nullptr, nullptr, nullptr, nullptr);
        // Four bytes per input byte leaves room for at least one UTF-16 unit per byte, which
        // covers the two bytes each skipped byte adds.
        QByteArray result(length * 4 + 4, Qt::Uninitialized);
        char *in = const_cast<char *>(data);
        size_t inLeft = size_t(length);
        char *outp = result.data();
        size_t outLeft = size_t(result.size());
        // A conversion that does not fail ends the loop. On a failure the offending byte is
        // skipped and U+FFFD is written in little-endian order, and conversion resumes; it stops
        // early only if fewer than two output bytes remain.
        while (inLeft > 0) {
            if (iconv(it->second, &in, &inLeft, &outp, &outLeft) != size_t(-1))
                break;
            if (outLeft < 2)
                break;
            // A byte without a character in this code page becomes the replacement character.
            ++in;
            --inLeft;
            *outp++ = char(0xFD);
            *outp++ = char(0xFF);
            outLeft -= 2;
        }
        const qsizetype bytes = outp - result.data();
        // The output is UTF-16LE, so the character count is half the bytes written.
        out = QString(reinterpret_cast<const QChar *>(result.constData()), bytes / 2);
        return true;
    }

private:
    std::mutex m_mutex;
    std::map<int, iconv_t> m_converters;
};

} // namespace

QString xlsDecodeCodepage(const char *data, int length, int codepage)
{
    if (length <= 0)
        return QString();
    // These code pages go straight to the table; any code page iconv cannot handle also falls back
    // to it below.
    if (codepage == 0 || codepage == 1252 || codepage == 32769)
        return decode1252(data, length);
    static IconvCache cache;
    QString out;
    if (cache.decode(codepage, data, length, out))
        return out;
    return decode1252(data, length);
}

QString xlsFormatNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[40];
    // Fifteen significant digits in the shortest of fixed or exponent form, e.g. 1.5e-7 comes out
    // as "1.5e-07" and ends as "1,5E-7".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buf, res.ptr - buf);
    // Trailing zeros of the fraction are not shown; the exponent has no "+" and no leading zeros.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    QString mantissa = e < 0 ? text : text.left(e);
    QString exponent = e < 0 ? QString() : text.mid(e + 1);
    if (mantissa.contains(QLatin1Char('.'))) {
        while (mantissa.endsWith(QLatin1Char('0')))
            mantissa.chop(1);
        if (mantissa.endsWith(QLatin1Char('.')))
            mantissa.chop(1);
    }
    mantissa.replace(QLatin1Char('.'), QLatin1Char(','));
    if (exponent.isEmpty())
        return mantissa;
    const bool negative = exponent.startsWith(QLatin1Char('-'));
    exponent.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
    // Leading zeros are dropped but one digit always stays: "07" gives "7", "00" gives "0".
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}
