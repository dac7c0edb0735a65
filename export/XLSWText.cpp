#include "export/XLSWInternal.h"

#include <QStringView>

namespace dv::xlsw::detail {

namespace {

// Code page 1252 in 0x80..0x9F; 0 marks a byte the code page leaves undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0,
};

} // namespace

int cp1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

QByteArray toCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : QStringView(text).toUcs4()) {
        const int b = cp1252Byte(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

bool isLatin1(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

void putBiff8String(Rec &rec, const QString &text, int countBytes)
{
    const bool narrow = isLatin1(text);
    if (countBytes == 1)
        rec.u8(unsigned(text.size()));
    else
        rec.u16(unsigned(text.size()));
    rec.u8(narrow ? 0 : 1);
    for (QChar c : text) {
        if (narrow)
            rec.u8(c.unicode());
        else
            rec.u16(c.unicode());
    }
}

void appendRecord(QByteArray &out, uint16_t id, const uint8_t *data, int length)
{
    const char header[4] = {char(id & 0xFF), char(id >> 8), char(length & 0xFF),
                            char((length >> 8) & 0xFF)};
    out.append(header, 4);
    if (length > 0)
        out.append(reinterpret_cast<const char *>(data), length);
}

} // namespace dv::xlsw::detail
