// Helpers shared by the workbook writer's source files: little-endian record building and the
// text encodings of the file versions.
#pragma once

#include "export/XLSWrite.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

namespace dv::xlsw::detail
{

// Record ids of the file format.
enum : uint16_t {
    rFiller = 0x0000,
    rEof = 0x000A,
    rCalcCount = 0x000C,
    rCalcMode = 0x000D,
    rPrecision = 0x000E,
    rRefMode = 0x000F,
    rDelta = 0x0010,
    rIteration = 0x0011,
    rProtect = 0x0012,
    rPassword = 0x0013,
    rHeader = 0x0014,
    rFooter = 0x0015,
    rExternCount = 0x0016,
    rExternSheet = 0x0017,
    rWindowProtect = 0x0019,
    rSelection = 0x001D,
    r1904 = 0x0022,
    rLeftMargin = 0x0026,
    rRightMargin = 0x0027,
    rTopMargin = 0x0028,
    rBottomMargin = 0x0029,
    rPrintHeaders = 0x002A,
    rPrintGridlines = 0x002B,
    rFont = 0x0031,
    rContinue = 0x003C,
    rWindow1 = 0x003D,
    rBackup = 0x0040,
    rCodepage = 0x0042,
    rDefColWidth = 0x0055,
    rWriteAccess = 0x005C,
    rUncalced = 0x005E,
    rSaveRecalc = 0x005F,
    rGuts = 0x0080,
    rWsBool = 0x0081,
    rGridSet = 0x0082,
    rHCenter = 0x0083,
    rVCenter = 0x0084,
    rBoundSheet = 0x0085,
    rCountry = 0x008C,
    rHideObj = 0x008D,
    rPalette = 0x0092,
    rFnGroupCount = 0x009C,
    rSetup = 0x00A1,
    rBookBool = 0x00DA,
    rXf = 0x00E0,
    rSst = 0x00FC,
    rLabelSst = 0x00FD,
    rTabId = 0x013D,
    rUsesElfs = 0x0160,
    rDsf = 0x0161,
    rProt4Rev = 0x01AF,
    rRefreshAll = 0x01B7,
    rProt4RevPass = 0x01BC,
    rDimensions = 0x0200,
    rLabel = 0x0204,
    rDefaultRowHeight = 0x0225,
    rFont4 = 0x0231,
    rWindow2 = 0x023E,
    rStyle = 0x0293,
    rBof4 = 0x0409,
    rFormat = 0x041E,
    rXf4 = 0x0443,
    rBof = 0x0809,
};

// Fills a record's data little-endian into a fixed buffer; going past its end throws the
// writer's record-size error instead of writing beyond it.
class Rec
{
public:
    Rec(uint8_t *data, int capacity) : m_data(data), m_cap(capacity) {}

    Rec &u8(unsigned v)
    {
        room(1);
        m_data[m_len++] = uint8_t(v);
        return *this;
    }
    Rec &u16(unsigned v)
    {
        room(2);
        m_data[m_len++] = uint8_t(v);
        m_data[m_len++] = uint8_t(v >> 8);
        return *this;
    }
    Rec &u32(uint32_t v)
    {
        room(4);
        for (int i = 0; i < 4; ++i)
            m_data[m_len++] = uint8_t(v >> (8 * i));
        return *this;
    }
    Rec &f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        room(8);
        for (int i = 0; i < 8; ++i)
            m_data[m_len++] = uint8_t(bits >> (8 * i));
        return *this;
    }
    Rec &bytes(const void *src, int n)
    {
        room(n);
        std::memcpy(m_data + m_len, src, size_t(n));
        m_len += n;
        return *this;
    }
    Rec &bytes(const QByteArray &b) { return bytes(b.constData(), int(b.size())); }
    Rec &fill(uint8_t v, int n)
    {
        room(n);
        std::memset(m_data + m_len, v, size_t(n));
        m_len += n;
        return *this;
    }
    int size() const { return m_len; }

private:
    void room(int n) const
    {
        if (m_len + n > m_cap)
            throw XLSWriteError(QStringLiteral("Data size to large, max %1 bytes").arg(m_cap));
    }
    uint8_t *m_data;
    int m_cap;
    int m_len = 0;
};

// Code page 1252, the code page the 4.0 and 5.0/95 files declare. Characters it lacks
// become "?".
QByteArray toCp1252(const QString &text);
// The code page 1252 byte of one character, or -1 when the code page lacks it.
int cp1252Byte(char32_t c);

// True when every character is below U+0100, so one byte per character holds the text in a
// 97/2000 file (option byte 0); other texts are written as UTF-16 (option byte 1).
bool isLatin1(const QString &text);
bool isLatin1(const char16_t *chars, qsizetype length);

// A 97/2000 string: the character count (one byte or two), the option byte, the characters.
void putBiff8String(Rec &rec, const QString &text, int countBytes);

// Writes a record's header and data at p, which has room for both.
inline void appendRecord(char *p, uint16_t id, const uint8_t *data, int length)
{
    p[0] = char(id & 0xFF);
    p[1] = char(id >> 8);
    p[2] = char(length & 0xFF);
    p[3] = char((length >> 8) & 0xFF);
    if (length > 0)
        std::memcpy(p + 4, data, size_t(length));
}

// One record, header and data, at the end of the stream.
inline void appendRecord(RecordStream &out, uint16_t id, const uint8_t *data, int length)
{
    appendRecord(out.append(4 + length), id, data, length);
}

} // namespace dv::xlsw::detail
