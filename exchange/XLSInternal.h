// Pieces of the workbook reader shared by its source files: the buffered stream, the record
// view with checked field access, text decoding and the built-in function table.
#pragma once

#include "exchange/XLSRead.h"

#include <QString>

#include <cstring>
#include <memory>
#include <vector>

namespace dv::cfb
{
class CfbStream;
}

// A workbook stream (plain file or compound-file stream) read through one buffer.
class XLSInput
{
public:
    static std::unique_ptr<XLSInput> openFile(const QString &path);
    static std::unique_ptr<XLSInput> fromStream(std::unique_ptr<dv::cfb::CfbStream> stream);
    virtual ~XLSInput() = default;

    qint64 size() const { return m_size; }
    qint64 pos() const { return m_bufStart + m_bufPos; }
    // False for a position outside the stream.
    bool seek(qint64 pos);
    // Exactly n bytes, or false at the end of the stream or on a read error (failed()).
    bool read(void *dest, qint64 n);
    // The next record's header; false (position unchanged) when none is left.
    bool readHeader(quint16 &id, int &length);
    bool failed() const { return m_failed; }

protected:
    explicit XLSInput(qint64 size) : m_size(size) {}
    virtual qint64 rawRead(char *dest, qint64 n) = 0;
    virtual bool rawSeek(qint64 pos) = 0;

private:
    bool fill();
    qint64 m_size;
    std::vector<char> m_buf;
    qint64 m_bufStart = 0; // stream position of m_buf[0]
    qint64 m_bufPos = 0;
    qint64 m_bufLen = 0;
    qint64 m_rawPos = 0;
    bool m_failed = false;
};

// One record: id, length and its data, with every field read checked against the length.
class XLSRecord
{
public:
    quint16 id = 0;
    int length = 0;
    const quint8 *data = nullptr;

    bool has(qint64 off, qint64 n) const { return off >= 0 && n >= 0 && off + n <= length; }
    void need(qint64 off, qint64 n) const
    {
        if (!has(off, n))
            throw EXLSRead(QStringLiteral("Record data too short (%1)")
                               .arg(QString::number(id, 16).toUpper().rightJustified(4, u'0')));
    }
    quint8 u8(qint64 off) const
    {
        need(off, 1);
        return data[off];
    }
    quint16 u16(qint64 off) const
    {
        need(off, 2);
        return quint16(data[off] | (data[off + 1] << 8));
    }
    qint16 i16(qint64 off) const { return qint16(u16(off)); }
    quint32 u32(qint64 off) const
    {
        need(off, 4);
        return quint32(data[off]) | (quint32(data[off + 1]) << 8) | (quint32(data[off + 2]) << 16) |
               (quint32(data[off + 3]) << 24);
    }
    double f64(qint64 off) const
    {
        need(off, 8);
        double v;
        std::memcpy(&v, data + off, 8); // the file's doubles are little-endian IEEE, as ours
        return v;
    }
};

// Little-endian reads from a checked range of bytes (formula tokens, shared strings).
inline quint16 le16(const quint8 *p)
{
    return quint16(p[0] | (p[1] << 8));
}
inline quint32 le32(const quint8 *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// A byte as two upper-case hex digits, as the reader's messages show record bytes.
inline QString hex2(int value)
{
    return QString::number(value & 0xFF, 16).toUpper().rightJustified(2, u'0');
}

// Text from one byte per character in the given Windows code page (0 = 1252).
QString xlsDecodeCodepage(const char *data, int length, int codepage);
// Number text as the program shows numbers: up to 15 significant digits, decimal comma.
QString xlsFormatNumber(double value);

// Texts on the decoder's stack, kept as chains of pieces. Every operator puts a few characters
// before or after its operands (parentheses, a sign, a function's name and separators); copying
// the operands' whole texts each time would cost the square of the formula's size, whereas
// linking pieces costs the same for each token, and the text is joined once at the end.
// The reader keeps one for all its formulas, so that their pieces reuse the same memory.
class XLSTextChains
{
public:
    struct Chain {
        int head = -1;
        int tail = -1;
        qint64 length = 0; // characters of the joined text
    };

    Chain make(const QString &text)
    {
        m_pieces.push_back({text, -1});
        const int at = int(m_pieces.size() - 1);
        return {at, at, text.size()};
    }
    void append(Chain &c, const QString &text) { join(c, make(text)); }
    void prepend(Chain &c, const QString &text)
    {
        Chain front = make(text);
        join(front, c);
        c = front;
    }
    // b's pieces go behind a's; b must not be used on its own afterwards.
    void join(Chain &a, const Chain &b)
    {
        m_pieces[size_t(a.tail)].next = b.head;
        a.tail = b.tail;
        a.length += b.length;
    }
    // Drops every chain; the room stays for the next formula.
    void clear() { m_pieces.clear(); }
    QString text(const Chain &c) const
    {
        QString out;
        out.reserve(qsizetype(c.length));
        for (int i = c.head; i >= 0; i = m_pieces[size_t(i)].next)
            out += m_pieces[size_t(i)].text;
        return out;
    }

private:
    struct Piece {
        QString text;
        int next;
    };
    std::vector<Piece> m_pieces;
};

struct TExcelFunction {
    const char *Name;
    quint8 MinArgs;
    quint8 MaxArgs;
};
// Built-in worksheet and macro functions by number 0 to 360.
constexpr int ExcelFunctionCount = 361;
extern const TExcelFunction TExcelFunctions[ExcelFunctionCount];
