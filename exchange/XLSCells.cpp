// Cell, string, formula-result and workbook records of the workbook reader.
#include "exchange/XLSInternal.h"

#include <algorithm>
#include <cstring>

namespace
{

// Record id of CONTINUE, the record that carries on the payload of the record before it.
// ContinuedRecord::nextContinue and TakeContinues accept only this id and put any other header
// back.
constexpr quint16 idContinue = 0x003C;
// Upper bound on the cells one shared formula range may cover. 256 * 1024 is 262144 cells, for
// example 1024 rows by 256 columns. ReadSharedFormula throws above it, because it decodes the
// tokens once per cell.
constexpr qint64 maxSharedFormulaCells = 256 * 1024;

// Colours of the colour indexes 0 to 63 when the workbook has no PALETTE record (index 64
// and anything else is the window-text colour, black).
constexpr QRgb builtinPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// Builds `chars` UTF-16 code units from little-endian byte pairs, so the caller must make sure 2 *
// chars bytes are readable. For example, the bytes 41 00 give one unit 0x0041.
QString utf16Text(const quint8 *p, qsizetype chars)
{
    // Leaving the string uninitialized is fine, since the loop writes every unit.
    QString s(chars, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < chars; ++i)
        d[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    return s;
}

// A record followed by its CONTINUE records (the shared string table, a formula's long text
// result), read from the stream piece by piece while counting the bytes left in the current
// record.
class ContinuedRecord
{
public:
    // Copies the first record's payload into its own buffer. m_max is the largest CONTINUE length
    // that nextContinue accepts.
    ContinuedRecord(XLSInput &in, int maxRecord, const quint8 *first, int length)
        : m_in(in), m_max(maxRecord), m_seg(first, first + length)
    {
    }

    // Bytes not yet taken from the current segment, which is either the first record or the latest
    // CONTINUE. It never counts bytes of records not yet read.
    qsizetype left() const { return qsizetype(m_seg.size()) - m_pos; }

    // The next record must be CONTINUE; otherwise it stays unread for the record loop.
    void nextContinue()
    {
        // The position before the header is kept so that a record which is not a CONTINUE can be
        // handed back to the caller's record loop.
        const qint64 at = m_in.pos();
        quint16 id;
        int length;
        if (!m_in.readHeader(id, length))
            throw EXLSRead(QStringLiteral("CONTINUE record missing"));
        // A wrong id, a length above the record limit, or a payload running past the end of the
        // stream all count as a missing continuation. Only the wrong-length and wrong-id cases
        // rewind; a failed header read does not.
        if (id != idContinue || length > m_max || m_in.pos() + length > m_in.size()) {
            m_in.seek(at);
            throw EXLSRead(QStringLiteral("CONTINUE record missing"));
        }
        // The new payload replaces the old segment in the same buffer, so pointers returned by
        // earlier take() calls must not be used after this.
        m_seg.resize(size_t(length));
        if (!m_in.read(m_seg.data(), length))
            throw EXLSRead(QStringLiteral("CONTINUE record missing"));
        m_pos = 0;
    }

    // Hands out n bytes of the current segment and advances. It never crosses into a CONTINUE, so
    // callers that must cross use skipAcross or characters, or call nextContinue first.
    const quint8 *take(qsizetype n)
    {
        if (n > left())
            throw EXLSRead(QStringLiteral("SST Buffer owerflow (%1)").arg(n));
        const quint8 *p = m_seg.data() + m_pos;
        m_pos += n;
        return p;
    }
    // Like u16 and u32, this reads little-endian from the current segment only and throws if the
    // value would straddle a segment boundary.
    quint8 u8() { return *take(1); }
    quint16 u16() { return le16(take(2)); }
    quint32 u32() { return le32(take(4)); }

    // Bytes that Excel may split over CONTINUE records without a marker (runs, extended data).
    void skipAcross(qint64 n, TRecREFormatArray *runs = nullptr)
    {
        // Moves to the next CONTINUE only when the current segment is used up, so a run of n bytes
        // may span several records.
        while (n > 0) {
            if (left() == 0)
                nextContinue();
            // When runs are collected, each four bytes become a pair of 16-bit values. A pair is
            // read only when all four bytes lie in the current segment; otherwise the bytes are
            // stepped over like plain data.
            if (runs && left() >= 4) {
                const quint8 *p = take(4);
                runs->append({le16(p), le16(p + 2)});
                n -= 4;
                continue;
            }
            // The chunk is bounded both by what is still to skip and by what the segment holds.
            // For example, n = 10 with 6 bytes left takes 6, then 4 from the next CONTINUE.
            const qsizetype chunk = qsizetype(std::min<qint64>(n, left()));
            take(chunk);
            n -= chunk;
        }
    }

    // Reads count characters across CONTINUE records. Each continuation begins with a flag byte: 0
    // means one byte per character and 1 means two. So text may switch width mid-string, for
    // example 4 two-byte characters followed by 6 one-byte ones.
    QString characters(int count, bool wide)
    {
        QString text;
        while (count > 0) {
            // For two-byte text an odd leftover byte is not used: with 1 byte left, fit is 0, and
            // nextContinue drops that byte.
            const qsizetype fit = std::min<qsizetype>(count, wide ? left() / 2 : left());
            if (fit > 0) {
                const quint8 *p = take(wide ? fit * 2 : fit);
                text += wide ? utf16Text(p, fit)
                             : QString::fromLatin1(reinterpret_cast<const char *>(p), fit);
                count -= int(fit);
            }
            // Stopping here when the text ends exactly at a segment end keeps the next record from
            // being read as a continuation.
            if (count == 0)
                break;
            // A continuation record is required whenever characters are still owed; its absence
            // throws through nextContinue.
            nextContinue();
            const quint8 flag = u8();
            if (flag > 1)
                throw EXLSRead(QStringLiteral("Unknown string [%1] in SST").arg(hex2(flag)));
            wide = flag == 1;
        }
        return text;
    }

private:
    XLSInput &m_in;
    int m_max;
    // Owns a copy of the current segment's bytes; m_pos is the offset of the next unread byte in
    // it.
    std::vector<quint8> m_seg;
    qsizetype m_pos = 0;
};

} // namespace

// ---- Texts ---------------------------------------------------------------------------------

QString TXLSRead::EightBitText(const char *data, int length) const
{
    // Version 6 is checked first, so neither codepage setting affects its one-byte text.
    if (m_version == 6)
        return QString::fromLatin1(
            data, length); // BIFF8 one-byte text is UTF-16 with the high byte dropped
    // A positive m_codepageProperty takes precedence over m_fileCodepage, which ReadCodepage sets
    // from the file.
    const int cp = m_codepageProperty > 0 ? m_codepageProperty : m_fileCodepage;
    if (cp == 1200) {
        // Some writers mark older-version files as UTF-16 and then store texts outside ASCII
        // as UTF-16 bytes, the others as one byte per character. One-byte text has no zero
        // bytes, UTF-16 of Latin letters has.
        if (length % 2 == 0 && std::memchr(data, 0, size_t(length)))
            return xlsDecodeCodepage(data, length, 1200);
        // For example, "Ab" stored as 41 00 62 00 has even length and a zero byte, so it is
        // decoded as 1200; "Ab" stored as 41 62 is decoded as 1252.
        return xlsDecodeCodepage(data, length, 1252);
    }
    return xlsDecodeCodepage(data, length, cp);
}

// Reads a string whose 1- or 2-byte length sits at lengthOffset. In version 6 an option byte
// follows the length, and its bit 0 selects two-byte characters. A zero length returns an empty
// string without touching the bytes after it.
QString TXLSRead::RecordText(const XLSRecord &rec, int lengthOffset, int lengthSize) const
{
    const int length = lengthSize == 1 ? rec.u8(lengthOffset) : rec.u16(lengthOffset);
    int at = lengthOffset + lengthSize;
    if (length == 0)
        return QString();
    if (m_version == 6) {
        const bool wide = rec.u8(at) & 0x01;
        ++at;
        // The length counts characters, so the byte range checked is doubled for two-byte text.
        rec.need(at, wide ? 2 * qint64(length) : length);
        return wide ? utf16Text(rec.data + at, length)
                    : EightBitText(reinterpret_cast<const char *>(rec.data + at), length);
    }
    int n = length;
    if (rec.u8(at) == 0) {
        // A zero option byte written in front of one-byte text: the text follows it.
        ++at;
        // The count is clipped to the bytes the record holds, so a short record yields a shorter
        // text. For example, length 5, at 9 and rec.length 12 give n = 3.
        n = std::min(length, std::max(rec.length - at, 0));
    } else {
        rec.need(at, length);
    }
    return EightBitText(reinterpret_cast<const char *>(rec.data + at), n);
}

QString TXLSRead::ErrorText(int code) const
{
    switch (code) {
    case 0:
        return QStringLiteral("#NULL!");
    case 7:
        return QStringLiteral("#DIV/0!");
    case 15:
        return QStringLiteral("#VALUE!");
    case 23:
        return QStringLiteral("#REF!");
    case 29:
        return QStringLiteral("#NAME?");
    case 36:
        return QStringLiteral("#NUM!");
    case 42:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#???");
    }
}

// ---- Cells ---------------------------------------------------------------------------------

QByteArray TXLSRead::TakeContinues(qint64 want)
{
    // Collects the payloads of consecutive CONTINUE records until at least `want` bytes are
    // gathered. Whole records are appended, so the result may be longer than asked for. It is
    // shorter when the stream ends or another record follows, which is put back by seeking; the
    // caller must check the size.
    QByteArray out;
    while (out.size() < want) {
        const qint64 at = m_input->pos();
        quint16 id;
        int length;
        if (!m_input->readHeader(id, length))
            break;
        if (id != idContinue || length > m_maxRecordSize ||
            m_input->pos() + length > m_input->size()) {
            m_input->seek(at);
            break;
        }
        const qsizetype old = out.size();
        out.resize(old + length);
        if (!m_input->read(out.data() + old, length))
            break;
    }
    return out;
}

// An XF of -1 is never a date (IsDateXF rejects negatives), so such values always go to the number
// handler. The date handler is used only when it is set.
void TXLSRead::ReportNumber(int col, int row, int xf, double value, bool isFormulaValue)
{
    if (OnDateTimeCell && IsDateXF(xf))
        OnDateTimeCell(this, col, row, xf, value, isFormulaValue);
    else if (OnNumberCell)
        OnNumberCell(this, col, row, xf, value, isFormulaValue);
}

// Row and column sit at offsets 0 and 2 in every cell record handled here. The ids without the
// 0x0200 bit pass xf -1 and go straight to OnNumberCell or OnStringCell, so they are never
// reported as dates.
void TXLSRead::ReadCell(const XLSRecord &rec)
{
    const int row = rec.u16(0), col = rec.u16(2);
    switch (rec.id) {
    case 0x0002: // INTEGER
        if (OnNumberCell)
            OnNumberCell(this, col, row, -1, rec.u16(7), false);
        break;
    case 0x0003: // NUMBER
        if (OnNumberCell)
            OnNumberCell(this, col, row, -1, rec.f64(7), false);
        break;
    case 0x0004: { // LABEL
        const QString text = RecordText(rec, 7, 1);
        if (OnStringCell)
            OnStringCell(this, col, row, -1, text, false);
        break;
    }
    case 0x0201: // BLANK
        if (OnBlankCell)
            OnBlankCell(this, col, row, rec.u16(4));
        break;
    case 0x0203: // NUMBER
        ReportNumber(col, row, rec.u16(4), rec.f64(6), false);
        break;
    case 0x0204: { // LABEL
        const int xf = rec.u16(4);
        const int length = rec.u16(6);
        // For example, a text of length 300 with 250 bytes after offset 8 asks TakeContinues for
        // the 50 bytes still missing.
        if (m_version <= 5 && rec.has(8, 0) && length > rec.length - 8) {
            // A text longer than one record goes on in CONTINUE records (older versions store
            // it without a marker byte there).
            QByteArray bytes(reinterpret_cast<const char *>(rec.data + 8), rec.length - 8);
            bytes += TakeContinues(length - bytes.size());
            // When the continuations supplied too little, the full length is checked against the
            // record as for any record too short for its text.
            if (bytes.size() < length)
                rec.need(8, length);
            if (OnStringCell)
                OnStringCell(this, col, row, xf, EightBitText(bytes.constData(), length), false);
            break;
        }
        const QString text = RecordText(rec, 6, 2);
        if (OnStringCell)
            OnStringCell(this, col, row, xf, text, false);
        break;
    }
    case 0x0205: { // BOOLERR
        const int xf = rec.u16(4);
        const int value = rec.u8(6);
        // A nonzero byte 7 marks byte 6 as an error code, which is reported as text through
        // OnStringCell; otherwise byte 6 is a boolean.
        if (rec.u8(7)) {
            if (OnStringCell)
                OnStringCell(this, col, row, xf, ErrorText(value), false);
        } else if (OnBoolCell) {
            OnBoolCell(this, col, row, xf, value != 0, false);
        }
        break;
    }
    }
}

// Unpacks a 32-bit RK number. With bit 1 set, the upper 30 bits are a signed integer; otherwise
// they are the top bits of a double whose low 34 bits are zero. Bit 0 divides the result by 100.
// For example, 0x0A gives 2, and 0x0F gives 3 / 100 = 0.03.
void TXLSRead::ReadRK(int col, int row, int xf, quint32 rk)
{
    double value;
    if (rk & 0x02) {
        // The shift is done on a signed value so negative integers keep their sign.
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
    }
    if (rk & 0x01)
        value /= 100.0;
    ReportNumber(col, row, xf, value, false);
}

// The index points into m_sst, which ReadSST fills, so the SST record must have been read before
// any LABELSST. An index past its end throws.
void TXLSRead::ReadLabelSST(const XLSRecord &rec)
{
    const int row = rec.u16(0), col = rec.u16(2), xf = rec.u16(4);
    const quint32 index = rec.u32(6);
    if (index >= m_sst.size())
        throw EXLSRead(QStringLiteral("List index out of bounds (%1)").arg(index));
    const SharedString &s = m_sst[index];
    // Formatting runs go to the rich handler only when that handler exists; otherwise the plain
    // text is reported.
    if (!s.runs.isEmpty() && OnRichCell)
        OnRichCell(this, col, row, xf, s.text, &s.runs);
    else if (OnStringCell)
        OnStringCell(this, col, row, xf, s.text, false);
}

// The text is read through RecordText and the formatting runs that follow it are parsed only when
// a rich handler is set.
void TXLSRead::ReadRString(const XLSRecord &rec)
{
    const int row = rec.u16(0), col = rec.u16(2), xf = rec.u16(4);
    const int length = rec.u16(6);
    const QString text = RecordText(rec, 6, 2);
    if (!OnRichCell) {
        if (OnStringCell)
            OnStringCell(this, col, row, xf, text, false);
        return;
    }
    TRecREFormatArray runs;
    if (m_version == 6) {
        // In version 6 the option byte at 8 is followed by the text, then a 16-bit count of 4-byte
        // pairs. For example, a one-byte text of length 5 puts the count at 14.
        const int at = 9 + ((rec.u8(8) & 0x01) ? 2 * length : length);
        const int count = rec.u16(at);
        rec.need(at + 2, 4 * qint64(count));
        for (int i = 0; i < count; ++i)
            runs.append({rec.u16(at + 2 + 4 * i), rec.u16(at + 4 + 4 * i)});
    } else {
        // Older versions store one byte per character from offset 8, then an 8-bit count of 2-byte
        // pairs. For example, length 3 puts the count at 11 and the pairs from 12 on.
        const int at = 8 + length;
        const int count = rec.u8(at);
        rec.need(at + 1, 2 * qint64(count));
        for (int i = 0; i < count; ++i)
            runs.append({rec.u8(at + 1 + 2 * i), rec.u8(at + 2 + 2 * i)});
    }
    OnRichCell(this, col, row, xf, text, &runs);
}

// Rebuilds the shared string table from the record and its CONTINUE records. After a 4-byte total
// count, which is skipped, and the 4-byte count of unique strings, each string has a 16-bit
// character count, an option byte, optional run count and extended size, then text, runs and
// extended data.
void TXLSRead::ReadSST(const XLSRecord &rec)
{
    m_sst.clear();
    ContinuedRecord sst(*m_input, m_maxRecordSize, rec.data, rec.length);
    sst.take(4); // total count of string cells
    const quint32 unique = sst.u32();
    for (quint32 i = 0; i < unique; ++i) {
        // A string's 3-byte header is not split across records, so with fewer than 3 bytes left
        // the next CONTINUE is taken and those bytes are dropped.
        if (sst.left() < 3)
            sst.nextContinue();
        const int count = sst.u16();
        const quint8 option = sst.u8();
        // Only bits 0x01 (two-byte text), 0x04 (extended data) and 0x08 (runs) are accepted; any
        // other bit throws.
        if (option & ~0x0D)
            throw EXLSRead(QStringLiteral("Unhandled string in SST [%1]").arg(hex2(option)));
        const bool rich = option & 0x08;
        const bool ext = option & 0x04;
        const int runCount = rich ? sst.u16() : 0;
        const quint32 extSize = ext ? sst.u32() : 0;
        SharedString s;
        s.text = sst.characters(count, option & 0x01);
        // Runs are recorded only for strings without extended data; otherwise their 4 * runCount
        // bytes are stepped over. For example, runCount 2 covers 8 bytes.
        if (rich && !ext)
            sst.skipAcross(4 * qint64(runCount), &s.runs);
        else
            sst.skipAcross(4 * qint64(runCount));
        sst.skipAcross(extSize);
        // A string's position in m_sst is its index, as ReadLabelSST looks it up.
        m_sst.push_back(std::move(s));
    }
}

// ---- Formulas ------------------------------------------------------------------------------

void TXLSRead::ReadFormula(const XLSRecord &rec)
{
    const int row = rec.u16(0), col = rec.u16(2);
    int xf, result, lengthAt, tokensAt, length;
    // The header layout depends on the version. Version 1 and below has no XF, an 8-byte result at
    // 7 and an 8-bit token length at 16; versions 2 and 3 have a 16-bit length at 16; later ones
    // have the length at 20 and tokens from 22.
    if (m_version <= 1) {
        xf = -1;
        result = 7;
        lengthAt = 16;
        tokensAt = 17;
        length = rec.u8(lengthAt);
    } else if (m_version <= 3) {
        xf = rec.u16(4);
        result = 6;
        lengthAt = 16;
        tokensAt = 18;
        length = rec.u16(lengthAt);
    } else {
        xf = rec.u16(4);
        result = 6;
        lengthAt = 20;
        tokensAt = 22;
        length = rec.u16(lengthAt);
    }
    rec.need(tokensAt, length);
    rec.need(result, 8);

    // A first token of 0x01 refers to a shared formula, whose text ReadSharedFormula reports for
    // each cell of its range, so it is not decoded here.
    const bool shared = m_version >= 4 && length > 0 && rec.data[tokensAt] == 0x01;
    QString text;
    if (OnFormulaCell && !shared &&
        DecodeFormula(rec.data + tokensAt, length, rec.data + tokensAt + length,
                      rec.length - tokensAt - length, row, col, text))
        OnFormulaCell(this, col, row, text);
    if (m_stop)
        return; // the answer to the work limit's message was to stop

    const quint8 *r = rec.data + result;
    // A result whose last two bytes are not both 0xFF is a double. Otherwise byte 0 gives the
    // kind: 0 is text in a following STRING record, 1 a boolean in byte 2, 2 an error code in byte
    // 2, and 3 an empty result.
    if (r[6] != 0xFF || r[7] != 0xFF) {
        ReportNumber(col, row, xf, rec.f64(result), true);
        return;
    }
    switch (r[0]) {
    case 0: { // text, in the STRING record that follows
        const qint64 formulaEnd = m_input->pos();
        qint64 shrfmlaPos = -1;
        XLSRecord next;
        std::vector<quint8> data;
        for (;;) {
            const qint64 at = m_input->pos();
            if (!m_input->readHeader(next.id, next.length))
                break;
            // Only the first shared formula record is stepped over and remembered; a second one
            // fails the STRING test below and ends the search.
            if ((next.id == 0x00BC || next.id == 0x04BC) && shrfmlaPos < 0) {
                shrfmlaPos = at;
                if (!m_input->seek(m_input->pos() + next.length))
                    break;
                continue;
            }
            const quint16 stringId = m_version <= 1 ? 0x0007 : 0x0207;
            if (next.id != stringId || next.length > m_maxRecordSize ||
                m_input->pos() + next.length > m_input->size())
                break;
            data.resize(size_t(next.length) + 1);
            if (!m_input->read(data.data(), next.length))
                break;
            next.data = data.data();
            QString text;
            // Version 6 text with a nonzero count goes through ContinuedRecord so it may carry on
            // in CONTINUE records. Its layout is a 16-bit count, then an option byte whose bit 0
            // selects two-byte characters.
            if (m_version == 6 && next.length >= 2 && le16(next.data) > 0) {
                // A text longer than the record goes on in CONTINUE records, each of which
                // starts with the width of its characters.
                ContinuedRecord in(*m_input, m_maxRecordSize, next.data, next.length);
                const int count = in.u16();
                const bool wide = in.u8() & 0x01;
                text = in.characters(count, wide);
            } else {
                text = m_version <= 1 ? RecordText(next, 0, 1) : RecordText(next, 0, 2);
            }
            // When a shared formula record was stepped over, the stream goes back to it so it is
            // read next; m_resumePos keeps the position after the STRING record.
            if (shrfmlaPos >= 0) {
                m_outOfOrderPos = shrfmlaPos;
                m_resumePos = m_input->pos();
                m_input->seek(shrfmlaPos);
            }
            if (OnStringCell)
                OnStringCell(this, col, row, xf, text, true);
            return;
        }
        // Every record read in the scan, including a shared formula record stepped over, is read
        // again by the record loop, and no text is reported for the cell.
        m_input->seek(formulaEnd); // no STRING: the record read is put back
        break;
    }
    case 1:
        if (OnBoolCell)
            OnBoolCell(this, col, row, xf, r[2] != 0, true);
        break;
    case 2:
        if (OnStringCell)
            OnStringCell(this, col, row, xf, ErrorText(r[2]), true);
        break;
    case 3:
        if (OnStringCell)
            OnStringCell(this, col, row, xf, QString(), true);
        break;
    default:
        ReportNumber(col, row, xf, rec.f64(result), true);
        break;
    }
}

// The range covers rows at 0 and 2 and column bytes at 4 and 5, with token length at 8 and tokens
// from 10. The same tokens are decoded once per cell with that cell as base, so relative
// references move with it. For example, 2 rows by 3 columns means 6 decodes.
void TXLSRead::ReadSharedFormula(const XLSRecord &rec)
{
    const int firstRow = rec.u16(0), lastRow = rec.u16(2);
    const int firstCol = rec.u8(4), lastCol = rec.u8(5);
    const int length = rec.u16(8);
    rec.need(10, length);
    if (firstRow > lastRow || firstCol > lastCol)
        throw EXLSRead(QStringLiteral("Bad shared formula range"));
    // The product is taken in 64 bits. For example, 0 to 1023 rows by 0 to 255 columns is exactly
    // 262144 cells, which is still allowed.
    if (qint64(lastRow - firstRow + 1) * (lastCol - firstCol + 1) > maxSharedFormulaCells)
        throw EXLSRead(QStringLiteral("Shared formula range too large"));
    if (!OnFormulaCell)
        return;
    const quint8 *tokens = rec.data + 10;
    QString text;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = firstCol; col <= lastCol; ++col) {
            // A failed decode means the formula work budget is spent, so the remaining cells of
            // the range are left out.
            if (!DecodeFormula(tokens, length, tokens + length, rec.length - 10 - length, row, col,
                               text))
                return;
            OnFormulaCell(this, col, row, text);
        }
}

// ---- Sheet layout --------------------------------------------------------------------------

void TXLSRead::ReadDimensions(const XLSRecord &rec)
{
    // The stored last row and column are one past the end, hence the -1. For example, rows stored
    // as 0 and 101 give m_lastRow 100, and a stored 0 gives -1. Version 6 rows are 32-bit and
    // clamped so they fit in an int.
    auto clampInt = [](quint32 v) { return int(std::min<quint32>(v, 0x7FFFFFFF)); };
    if (m_version == 6) {
        m_firstRow = clampInt(rec.u32(0));
        m_lastRow = clampInt(rec.u32(4)) - 1;
        m_firstCol = rec.u16(8);
        m_lastCol = rec.u16(10) - 1;
    } else {
        m_firstRow = rec.u16(0);
        m_lastRow = rec.u16(2) - 1;
        m_firstCol = rec.u16(4);
        m_lastCol = rec.u16(6) - 1;
    }
    if (OnDimension)
        OnDimension(this);
}

void TXLSRead::ReadRow(const XLSRecord &rec)
{
    // col2 is one past the last column, as in DIMENSIONS. The XF is taken only when option bit
    // 0x80 is set, keeping its low 12 bits. A height word with bit 15 set is reported as -1.
    const int row = rec.u16(0), col1 = rec.u16(2), col2 = rec.u16(4) - 1;
    const int heightWord = rec.u16(6);
    const int options = rec.u16(12);
    const int xf = (options & 0x80) ? (rec.u16(14) & 0x0FFF) : -1;
    const int height = (heightWord & 0x8000) ? -1 : heightWord;
    if (OnRow)
        OnRow(this, row, col1, col2, xf, height);
}

void TXLSRead::ReadColInfo(const XLSRecord &rec)
{
    // Width and XF are passed as stored, without conversion.
    const int col1 = rec.u16(0), col2 = rec.u16(2), width = rec.u16(4), xf = rec.u16(6);
    if (OnCol)
        OnCol(this, col1, col2, xf, width);
}

// ---- Workbook records ----------------------------------------------------------------------

void TXLSRead::ReadFont(const XLSRecord &rec)
{
    TXLSFont f;
    const int height = rec.u16(0), options = rec.u16(2);
    // Integer division truncates: 240 gives 12, and so does 250.
    f.Size = height / 20;
    f.Italic = options & 0x02;
    f.StrikeOut = options & 0x08;
    // The first record kind has no colour, so ColorIndex 0x7FFF is out of range and SetFontColors
    // makes such fonts black.
    if (m_version <= 1 && rec.id == 0x0031) {
        // The first file version has neither colour nor weight in its FONT record.
        f.Bold = options & 0x01;
        f.Underline = options & 0x04;
        f.ColorIndex = 0x7FFF;
        f.Name = RecordText(rec, 4, 1);
    } else if (rec.id == 0x0231) {
        f.Bold = options & 0x01;
        f.Underline = options & 0x04;
        f.ColorIndex = rec.u16(4);
        f.Name = RecordText(rec, 6, 1);
    } else {
        f.ColorIndex = rec.u16(4);
        // From this layout on, bold is judged by a 16-bit weight at 6 (700 or more), underline by
        // a byte at 10, and the name starts at 14.
        f.Bold = rec.u16(6) >= 700;
        f.Underline = rec.u8(10) != 0;
        f.Charset = rec.u8(12);
        f.Name = RecordText(rec, 14, 1);
    }
    m_fonts.append(f);
    // After the fourth font a copy of the first fills position 4, so the fifth font read lands at
    // index 5.
    if (m_fonts.size() == 4)
        m_fonts.append(m_fonts.first()); // the file's font indexes skip 4
}

void TXLSRead::ReadPalette(const XLSRecord &rec)
{
    // Replaces any earlier palette. Each entry is 4 bytes, of which the first three are red, green
    // and blue.
    const int count = rec.u16(0);
    rec.need(2, 4 * qint64(count));
    m_palette.clear();
    for (int i = 0; i < count; ++i) {
        const quint8 *p = rec.data + 2 + 4 * i;
        m_palette.append(qRgb(p[0], p[1], p[2]));
    }
    m_havePalette = true;
}

// Uses m_fonts and m_palette as they are at the call, so it must run after both are read; fonts
// added later keep no colour. For example, index 10 with a palette gives m_palette[2], and without
// one builtinPalette[10]. Indexes at 64 or above that no palette entry covers give black.
void TXLSRead::SetFontColors()
{
    for (TXLSFont &f : m_fonts) {
        const int i = f.ColorIndex;
        QRgb rgb = 0;
        if (m_havePalette && i >= 8 && i - 8 < m_palette.size())
            rgb = m_palette[i - 8]; // a custom palette replaces the colours from index 8 on
        else if (i >= 0 && i < 64)
            rgb = builtinPalette[i];
        f.Color = QColor::fromRgb(rgb);
    }
}

void TXLSRead::ReadXF(const XLSRecord &rec)
{
    // Keeps only the format number at offset 2; an XF's index is its position in m_xfFormat.
    m_xfFormat.push_back(rec.u16(2));
}

void TXLSRead::ReadFormat(const XLSRecord &rec)
{
    const int number = rec.u16(0);
    // The text length is 16-bit in version 6 and 8-bit before.
    const QString text = m_version == 6 ? RecordText(rec, 2, 2) : RecordText(rec, 2, 1);
    auto mask = std::make_unique<TExcelMask>();
    mask->SetMask(text);
    mask->FormatNumber = number;
    m_formatIsDate.insert(number, mask->IsDateTime()); // a later definition replaces an earlier one
    // Bumping the generation makes IsDateXF recompute every cached answer on its next call for
    // that XF.
    ++m_formatGeneration;
    m_formats.push_back(std::move(mask));
}

bool TXLSRead::IsDateXF(int xf)
{
    // Versions 2 and below, negative XFs and XFs not yet read are never dates.
    if (m_version <= 2 || xf < 0 || size_t(xf) >= m_xfFormat.size())
        return false;
    // Each XF's answer is worked out once and kept until another FORMAT record arrives; XF and
    // FORMAT records are never renumbered, so every sheet of the workbook sees the formats the
    // file gave.
    if (m_xfIsDate.size() < m_xfFormat.size()) {
        // The caches grow as more XF records arrive; new entries start at generation 0 and are
        // recomputed when that differs from m_formatGeneration.
        m_xfIsDate.resize(m_xfFormat.size(), 0);
        m_xfDateGeneration.resize(m_xfFormat.size(), 0);
    }
    const size_t i = size_t(xf);
    if (m_xfDateGeneration[i] != m_formatGeneration) {
        const int number = m_xfFormat[i];
        // The built-in date and time formats stay dates whatever text a FORMAT record of the
        // same number gives; other numbers are judged by their FORMAT record.
        const auto custom = m_formatIsDate.constFind(number);
        m_xfIsDate[i] =
            (number >= 14 && number <= 22) || (custom != m_formatIsDate.cend() && *custom);
        m_xfDateGeneration[i] = m_formatGeneration;
    }
    return m_xfIsDate[i];
}

void TXLSRead::ReadBoundSheet(const XLSRecord &rec)
{
    Sheet s;
    // The 32-bit value at 0 is kept as the sheet's stream position, and the name has an 8-bit
    // length at 6. A sheet's index is its order among these records, which formula sheet
    // references rely on.
    s.pos = rec.u32(0);
    s.name = RecordText(rec, 6, 1);
    m_sheets.append(s);
}

void TXLSRead::ReadName(const XLSRecord &rec)
{
    // An empty name is still appended, so list positions stay the indexes that name tokens use.
    const int length = rec.u8(3);
    if (m_version >= 4) {
        QString name;
        if (length > 0) {
            // From version 4 the text starts at 14, and in version 6 it is preceded by an option
            // byte whose bit 0 selects two-byte characters.
            int at = 14;
            bool wide = false;
            if (m_version == 6)
                wide = rec.u8(at++) & 0x01;
            rec.need(at, wide ? 2 * length : length);
            name = wide ? utf16Text(rec.data + at, length)
                        : EightBitText(reinterpret_cast<const char *>(rec.data + at), length);
        }
        m_names.append(name);
    } else {
        rec.need(6, length);
        m_names.append(EightBitText(reinterpret_cast<const char *>(rec.data + 6), length));
    }
}

void TXLSRead::ReadExternName(const XLSRecord &rec)
{
    // The text is at offset 6 from version 4 on, and at 2 before.
    m_externNames.append(m_version >= 4 ? RecordText(rec, 6, 1) : RecordText(rec, 2, 1));
}

void TXLSRead::ReadExternSheet(const XLSRecord &rec)
{
    // Only version 6 has this table. Each entry is 6 bytes: a supporting-book index, then signed
    // first and last sheet numbers.
    if (m_version != 6)
        return;
    const int count = rec.u16(0);
    rec.need(2, 6 * qint64(count));
    for (int i = 0; i < count; ++i)
        m_externSheets.append({rec.u16(2 + 6 * i), rec.i16(4 + 6 * i), rec.i16(6 + 6 * i)});
}

void TXLSRead::ReadSupBook(const XLSRecord &rec)
{
    // One flag per SUPBOOK record, in order, so an ExternSheet's supbook value indexes it. A
    // record counts as internal only when it is 4 bytes long and holds 0x0401 at offset 2.
    m_supbookInternal.append(rec.length == 4 && rec.u16(2) == 0x0401);
}

void TXLSRead::ReadCodepage(const XLSRecord &rec)
{
    // A positive codepage property still takes precedence over this value in EightBitText.
    m_fileCodepage = rec.u16(0);
}
