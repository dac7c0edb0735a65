#include "export/XLSWrite.h"

#include "export/XLSWInternal.h"
#include "platform/cfb/CfbWriter.h"

#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace dv::xlsw
{

using namespace detail; // record ids and the record builder

namespace
{

constexpr int kMaxRow = 65535;         // rows and columns are 16-bit and 8-bit in every record
constexpr int kMaxRowBefore97 = 16383; // Excel 4.0 and 5.0/95 sheets end at row 16384
constexpr int kMaxCol = 255;
constexpr int kMaxSheetName = 31;

} // namespace

TCustomXLSWrite::TCustomXLSWrite() = default;

TCustomXLSWrite::~TCustomXLSWrite()
{
    // A file that was not closed is unfinished: storing it would put a partial workbook over
    // the file the user had.
    Discard();
}

void TCustomXLSWrite::SetXLSVersion(TXLSVersion version)
{
    if (FileIsOpen())
        throw XLSWriteError(QStringLiteral("Version can not be changed while file is open"));
    m_version = version;
    m_reservedExtnames = std::min(m_reservedExtnames, MaxBuffsize());
}

void TCustomXLSWrite::SetReservedExtnamesSize(int size)
{
    if (size < 256)
        return;
    m_reservedExtnames = std::min(size, MaxBuffsize());
}

// ---------------------------------------------------------------------------------------------
// Record writer

void TCustomXLSWrite::WriteRecord(uint16_t id, int length)
{
    if (!FileIsOpen())
        throw XLSWriteError(QStringLiteral("Can not write records when file is closed"));
    auto tooLarge = [this] {
        return XLSWriteError(QStringLiteral("Data size to large, max %1 bytes").arg(MaxBuffsize()));
    };
    if (length < 0 || length > MaxBuffsize())
        throw tooLarge();
    TBIFFHeader header{id, uint16_t(length)};
    uint8_t *data = Buffer();
    if (OnWriteData)
        OnWriteData(*this, header, data);
    if (header.Length > MaxBuffsize())
        throw tooLarge();
    detail::appendRecord(m_stream, header.Id, data, header.Length);
}

void TCustomXLSWrite::WriteWordRecord(uint16_t id, uint16_t value)
{
    Rec(Buffer(), MaxBuffsize()).u16(value);
    WriteRecord(id, 2);
}

// The workbook window: position and size, visible, scroll bars and tabs, first tab shown,
// tab bar width.
void TCustomXLSWrite::WriteWindow1()
{
    Rec(Buffer(), MaxBuffsize())
        .u16(120)
        .u16(120)
        .u16(23820)
        .u16(15720)
        .u16(0x0038)
        .u16(0)
        .u16(0)
        .u16(1)
        .u16(600);
    WriteRecord(rWindow1, 18);
}

void TCustomXLSWrite::writeDirect(uint16_t id, const uint8_t *data, int length)
{
    detail::appendRecord(m_stream, id, data, length);
}

void TCustomXLSWrite::writeDirect(uint16_t id, const QByteArray &data)
{
    writeDirect(id, reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()));
}

// ---------------------------------------------------------------------------------------------
// Opening

void TCustomXLSWrite::OpenFile()
{
    if (Sheets.isEmpty())
        throw XLSWriteError(QStringLiteral("Sheet Name is missing"));
    // Spreadsheet programs refuse a workbook whose sheet names break these rules.
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (const QString &name : Sheets) {
        if (name.isEmpty())
            throw XLSWriteError(QStringLiteral("Sheet Name is missing"));
        if (name.size() > kMaxSheetName ||
            std::any_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); }))
            throw XLSWriteError(QStringLiteral("Sheet name \"%1\" is invalid: at most %2 "
                                               "characters, none of %3")
                                    .arg(name)
                                    .arg(kMaxSheetName)
                                    .arg(forbidden));
    }
    if (m_version == TXLSVersion::xls40)
        openBiff4();
    else
        openCompound();
}

void TCustomXLSWrite::openBiff4()
{
    if (FileIsOpen())
        throw XLSWriteError(QStringLiteral("File is already open"));
    if (FileName.trimmed().isEmpty())
        throw XLSWriteError(QStringLiteral("Filename is missing"));
    m_plainFile = std::make_unique<QSaveFile>(FileName);
    if (!m_plainFile->open(QIODevice::WriteOnly)) {
        const QString text = m_plainFile->errorString();
        m_plainFile.reset();
        throw XLSWriteError(text);
    }
    m_buffer = QByteArray(MaxBuffsize(), '\0');
    m_stream.clear();

    static const uint8_t bof[8] = {0x00, 0x04, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
    writeDirect(rBof4, bof, sizeof bof);
    // Without a code page readers take the bytes of umlauts and the euro sign for ASCII.
    static const uint8_t codepage[2] = {0xE4, 0x04}; // 1252
    writeDirect(rCodepage, codepage, sizeof codepage);
    writeBiff4Globals();
    static const uint8_t dimensions[10] = {};
    noteDimensions(sizeof dimensions);
    writeDirect(rDimensions, dimensions, sizeof dimensions);
    m_sheetIndex = 0;
}

void TCustomXLSWrite::openCompound()
{
    if (FileIsOpen())
        throw XLSWriteError(QStringLiteral("File is allready open"));
    if (FileName.trimmed().isEmpty())
        throw XLSWriteError(QStringLiteral("Filename is missing"));
    m_sst.clear();
    m_compound = std::make_unique<cfb::CfbWriter>(FileName);
    try {
        m_compound->open();
    } catch (const cfb::CfbError &e) {
        m_compound.reset();
        throw XLSWriteError(QString::fromUtf8(e.what()));
    }
    m_buffer = QByteArray(MaxBuffsize(), '\0');
    m_stream.clear();
    try {
        writeGlobals();
        if (!WriteGlobalData)
            NextSheet();
    } catch (...) {
        Discard();
        throw;
    }
}

void TCustomXLSWrite::writeGlobals()
{
    const bool b8 = isBiff8();
    const int max = MaxBuffsize();
    const int sheetCount = int(Sheets.size());

    if (b8)
        Rec(Buffer(), max).u16(0x0600).u16(0x0005).u16(0).u16(1998).u32(0).u32(6);
    else
        Rec(Buffer(), max).u16(0x0500).u16(0x0005).u16(3515).u16(1998);
    WriteRecord(rBof, b8 ? 16 : 8);

    if (b8) {
        Rec(Buffer(), max).u16(1).u8(0).u8('X').fill(' ', 108);
        WriteRecord(rWriteAccess, 112);
    } else {
        Rec(Buffer(), max).u8(0).fill(' ', 30).u8(0);
        WriteRecord(rWriteAccess, 32);
    }
    WriteWordRecord(rCodepage, b8 ? 1200 : 1252);

    if (b8) {
        WriteWordRecord(rDsf, 0);
        Rec tabs(Buffer(), max);
        for (int i = 1; i <= sheetCount; ++i)
            tabs.u16(unsigned(i));
        WriteRecord(rTabId, tabs.size());
        WriteWordRecord(rFnGroupCount, 14);
    } else {
        WriteWordRecord(rFnGroupCount, 14);
        // References to the workbook's own sheets; 97/2000 files keep these in another form
        // that only formulas need, so they get none.
        WriteWordRecord(rExternCount, uint16_t(sheetCount));
        for (const QString &name : Sheets) {
            const QByteArray bytes = detail::toCp1252(name.left(254));
            Rec(Buffer(), max).u8(unsigned(bytes.size() + 1)).u8(0x03).bytes(bytes);
            WriteRecord(rExternSheet, int(bytes.size()) + 2);
        }
    }

    WriteWordRecord(rWindowProtect, 0);
    WriteWordRecord(rProtect, Options.testFlag(soProtected) ? 1 : 0);
    WriteWordRecord(rPassword, 0);
    if (b8) {
        WriteWordRecord(rProt4Rev, 0);
        WriteWordRecord(rProt4RevPass, 0);
    }
    WriteWindow1();
    WriteWordRecord(rBackup, 0);
    WriteWordRecord(rHideObj, 0);
    WriteWordRecord(r1904, 0);
    WriteWordRecord(rPrecision, 1);
    WriteWordRecord(rRefreshAll, 0);
    WriteWordRecord(rBookBool, 0);

    writeFormatRecords();
    writeXfRecords();
    writeFontRecords();
    writeStyleAndPalette();
    if (b8)
        WriteWordRecord(rUsesElfs, 1);

    m_boundsheetPos.clear();
    for (const QString &name : Sheets) {
        Rec rec(Buffer(), max);
        rec.u32(0).u16(0); // stream position, filled in when the sheet begins; visible sheet
        if (b8) {
            detail::putBiff8String(rec, name.left(255), 1);
        } else {
            const QByteArray bytes = detail::toCp1252(name.left(255));
            rec.u8(unsigned(bytes.size())).bytes(bytes);
        }
        m_boundsheetPos.append(m_stream.size() + 4);
        WriteRecord(rBoundSheet, rec.size());
    }
    if (b8) {
        Rec(Buffer(), max).u16(1).u16(1);
        WriteRecord(rCountry, 4);
    }
    m_sstPos = m_stream.size();
}

// ---------------------------------------------------------------------------------------------
// Sheets

void TCustomXLSWrite::NextSheet()
{
    if (!FileIsOpen())
        throw XLSWriteError(QStringLiteral("Call to NextSheet without OpenFile"));
    if (m_version == TXLSVersion::xls40 || m_sheetIndex + 1 >= m_boundsheetPos.size())
        throw XLSWriteError(QStringLiteral("Sheet index out of range"));
    try {
        if (m_sheetIndex >= 0 && m_trailerDue)
            writeSheetTrailer();
        WriteRecord(rEof, 0); // ends the globals or the previous sheet

        ++m_sheetIndex;
        const qsizetype field = m_boundsheetPos.at(m_sheetIndex);
        const quint32 pos = quint32(m_stream.size());
        for (int i = 0; i < 4; ++i)
            m_stream.at(field)[i] = char(pos >> (8 * i));
        writeSheetHeader();
        m_trailerDue = true;
    } catch (...) {
        // A substream left half written (a record hook refused a record) cannot be finished.
        Discard();
        throw;
    }
}

void TCustomXLSWrite::writeSheetHeader()
{
    const bool b8 = isBiff8();
    const int max = MaxBuffsize();
    if (b8)
        Rec(Buffer(), max).u16(0x0600).u16(0x0010).u16(0).u16(1998).u32(0).u32(6);
    else
        Rec(Buffer(), max).u16(0x0500).u16(0x0010).u16(3515).u16(1998);
    WriteRecord(rBof, b8 ? 16 : 8);

    WriteWordRecord(rUncalced, 0);
    WriteWordRecord(rCalcMode, 1);
    WriteWordRecord(rCalcCount, 100);
    WriteWordRecord(rRefMode, 1);
    WriteWordRecord(rIteration, 0);
    Rec(Buffer(), max).f64(0.001);
    WriteRecord(rDelta, 8);
    WriteWordRecord(rSaveRecalc, 1);
    WriteWordRecord(rPrintHeaders, 0);
    WriteWordRecord(rPrintGridlines, 0);
    WriteWordRecord(rGridSet, 1);
    Rec(Buffer(), max).fill(0, 8);
    WriteRecord(rGuts, 8);
    Rec(Buffer(), max).u16(0).u16(255);
    WriteRecord(rDefaultRowHeight, 4);
    Rec(Buffer(), max).u16(1).u16(1);
    WriteRecord(rCountry, 4);
    WriteWordRecord(rWsBool, 0x04C1);
    WriteRecord(rHeader, 0);
    WriteRecord(rFooter, 0);
    WriteWordRecord(rHCenter, 0);
    WriteWordRecord(rVCenter, 0);
    writePageSetup();
    if (!b8) {
        WriteWordRecord(rExternCount, 1);
        Rec(Buffer(), max).u8(0x01).u8(0x02); // the sheet itself
        WriteRecord(rExternSheet, 2);
    }
    // Room kept for the external names that formulas may register; filler otherwise.
    Rec(Buffer(), max).fill(0, m_reservedExtnames);
    WriteRecord(rFiller, m_reservedExtnames);
    WriteWordRecord(rDefColWidth, 8);
    // Every sheet carries its used range. (Readers that know the 2.x files take the filler
    // above, whose id DIMENSIONS had there, for an empty range unless this one follows.)
    Rec dimensions(Buffer(), max);
    if (b8)
        dimensions.u32(0).u32(1);
    else
        dimensions.u16(0).u16(1);
    dimensions.u16(0).u16(1).u16(0);
    noteDimensions(dimensions.size());
    WriteRecord(rDimensions, dimensions.size());
}

void TCustomXLSWrite::writeSheetTrailer()
{
    const bool b8 = isBiff8();
    const int max = MaxBuffsize();
    if (!b8)
        WriteWindow1();
    unsigned options = m_sheetIndex == 0 ? 0x06B0 : 0x04B0;
    if (Options.testFlag(soGridlines))
        options |= 0x0002;
    if (Options.testFlag(soRowColHeadings))
        options |= 0x0004;
    patchDimensions();
    Rec window2(Buffer(), max);
    window2.u16(options).fill(0, b8 ? 16 : 8);
    WriteRecord(rWindow2, window2.size());
    Rec(Buffer(), max).u8(3).u16(0).u16(0).u16(0).u16(1).u16(0).u16(0).u8(0).u8(0);
    WriteRecord(rSelection, 15);
    m_trailerDue = false;
}

// ---------------------------------------------------------------------------------------------
// Cells

void TCustomXLSWrite::WriteCell(int Col, int Row, const QString &Text, int FormatIndex)
{
    if (Text.isEmpty())
        return;
    if (!FileIsOpen())
        throw XLSWriteError(QStringLiteral("Can not write cells when file is closed"));
    auto cellError = [Row, Col](const char *what) {
        return XLSWriteError(QStringLiteral("Cell R%1,C%2: ").arg(Row).arg(Col) +
                             QLatin1String(what));
    };
    const int maxRow = isBiff8() ? kMaxRow : kMaxRowBefore97;
    if (Row < 0 || Row > maxRow || Col < 0 || Col > kMaxCol)
        throw cellError("Cell position out of range");

    uint16_t xf = 0;
    if (m_version != TXLSVersion::xls40) {
        if (FormatIndex >= m_cellXfCount)
            throw cellError("Format index out of range");
        xf = uint16_t(FormatIndex < 0 ? 15 : 16 + FormatIndex);
    }

    if (m_lastRow < 0) {
        m_firstRow = m_lastRow = Row;
        m_firstCol = m_lastCol = Col;
    } else {
        m_firstRow = std::min(m_firstRow, Row);
        m_lastRow = std::max(m_lastRow, Row);
        m_firstCol = std::min(m_firstCol, Col);
        m_lastCol = std::max(m_lastCol, Col);
    }

    if (isBiff8()) {
        if (Text.size() > 32767)
            throw cellError("String length more than 32767 bytes");
        if (OnWriteData) {
            Rec(Buffer(), MaxBuffsize())
                .u16(unsigned(Row))
                .u16(unsigned(Col))
                .u16(xf)
                .u32(m_sst.add(Text));
            WriteRecord(rLabelSst, 10);
        } else {
            // The bulk of a large export: straight into the stream, past the record buffer;
            // the string's index is filled in when its batch is entered into the table.
            // The bytes are set one by one from values in registers (the compiler joins them
            // into two stores); a record built in a buffer first would be read back before
            // its bytes have reached it, which stalls.
            char *record = m_stream.append(4 + 10);
            const uint64_t head = uint64_t(rLabelSst) | uint64_t(10) << 16 |
                                  uint64_t(uint16_t(Row)) << 32 | uint64_t(uint16_t(Col)) << 48;
            for (int i = 0; i < 8; ++i)
                record[i] = char(head >> (8 * i));
            record[8] = char(xf & 0xFF);
            record[9] = char(xf >> 8);
            m_sst.addLater(Text, record + 4 + 6);
        }
        return;
    }
    Rec rec(Buffer(), MaxBuffsize());
    rec.u16(unsigned(Row)).u16(unsigned(Col)).u16(xf);
    const QByteArray bytes = detail::toCp1252(Text);
    if (bytes.size() > 255)
        throw cellError("String length more than 255 bytes");
    rec.u16(unsigned(bytes.size())).bytes(bytes).u8(0);
    WriteRecord(rLabel, rec.size());
}

// DIMENSIONS is written before the cells with a placeholder extent; readers that size the sheet
// by it would miss cells, so it is set to the cells' real extent when the sheet ends.
void TCustomXLSWrite::noteDimensions(int length)
{
    m_dimPos = m_stream.size();
    m_dimLength = length;
    m_lastRow = m_lastCol = -1;
}

void TCustomXLSWrite::patchDimensions()
{
    const qsizetype at = m_dimPos;
    m_dimPos = -1;
    // Only when the record still stands as written (a record hook may have changed it).
    if (at < 0 || at + 4 + m_dimLength > m_stream.size() ||
        m_stream.byte(at) != (rDimensions & 0xFF) || m_stream.byte(at + 1) != (rDimensions >> 8) ||
        m_stream.byte(at + 2) != m_dimLength || m_stream.byte(at + 3) != 0)
        return;
    const bool any = m_lastRow >= 0;
    const uint32_t firstRow = any ? uint32_t(m_firstRow) : 0;
    const uint32_t rowAfter = any ? uint32_t(m_lastRow) + 1 : 0;
    const uint16_t firstCol = any ? uint16_t(m_firstCol) : 0;
    const uint16_t colAfter = any ? uint16_t(m_lastCol + 1) : 0;
    uint8_t data[14] = {};
    Rec rec(data, sizeof data);
    if (m_dimLength == 14)
        rec.u32(firstRow).u32(rowAfter);
    else
        rec.u16(firstRow).u16(std::min<uint32_t>(rowAfter, 0xFFFF)); // 4.0: 16-bit rows
    rec.u16(firstCol).u16(colAfter);
    std::copy(data, data + rec.size(), m_stream.at(at) + 4);
}

// ---------------------------------------------------------------------------------------------
// Closing

void TCustomXLSWrite::CloseFile()
{
    if (!FileIsOpen())
        return;
    try {
        if (m_version == TXLSVersion::xls40)
            closeBiff4();
        else
            closeCompound();
    } catch (...) {
        Discard();
        throw;
    }
    resetState();
}

void TCustomXLSWrite::Discard()
{
    if (m_compound)
        m_compound->discard();
    if (m_plainFile)
        m_plainFile->cancelWriting();
    resetState(); // releasing the files removes their temporary files
}

void TCustomXLSWrite::closeBiff4()
{
    patchDimensions();
    static const uint8_t window1[10] = {0x78, 0x00, 0x2D, 0x00, 0x32, 0x19, 0xBD, 0x15, 0x00, 0x00};
    writeDirect(rWindow1, window1, sizeof window1);
    unsigned options = 0x00B0;
    if (Options.testFlag(soGridlines))
        options |= 0x0002;
    if (Options.testFlag(soRowColHeadings))
        options |= 0x0004;
    const uint8_t window2[10] = {uint8_t(options), uint8_t(options >> 8)};
    writeDirect(rWindow2, window2, sizeof window2);
    writeDirect(rEof, nullptr, 0);
    for (const QByteArray &piece : m_stream.pieces(0, m_stream.size())) {
        if (m_plainFile->write(piece) != piece.size())
            throw XLSWriteError(m_plainFile->errorString());
    }
    if (!m_plainFile->commit())
        throw XLSWriteError(m_plainFile->errorString());
}

void TCustomXLSWrite::closeCompound()
{
    while (m_sheetIndex + 1 < m_boundsheetPos.size())
        NextSheet();
    if (m_trailerDue)
        writeSheetTrailer();
    WriteRecord(rEof, 0);
    // 97/2000: the string table goes in front of the globals' EOF. It is built at the end of
    // the stream, in the room left in its last chunk, and the stream is handed over as the
    // globals, the table and the sheets, so that nothing is copied or moved.
    const qsizetype sheetsEnd = m_stream.size();
    if (isBiff8())
        buildSst();
    const qsizetype split = isBiff8() ? m_sstPos : sheetsEnd;
    try {
        QByteArrayList pieces = m_stream.pieces(0, split);
        pieces += m_stream.pieces(sheetsEnd, m_stream.size());
        pieces += m_stream.pieces(split, sheetsEnd);
        // A workbook stream below 4096 bytes would sit in the container's small-block area,
        // where spreadsheet programs do not look for it; zeros after the last EOF fill it up.
        const qsizetype total = m_stream.size();
        if (total < 4096)
            pieces += QByteArray(4096 - total, '\0');
        m_compound->addStream(isBiff8() ? QStringLiteral("Workbook") : QStringLiteral("Book"),
                              pieces);
        m_compound->commit();
    } catch (const cfb::CfbError &e) {
        throw XLSWriteError(QString::fromUtf8(e.what()));
    }
}

void TCustomXLSWrite::buildSst()
{
    // A string that fits into one record is never split: when the rest of the current record
    // cannot take it, it starts the next one. Only strings longer than a whole record are split;
    // they begin where the current record leaves room for their 3-byte header (count, option
    // byte) and a character, and each further piece starts with the option byte again. (Readers
    // expect the SST record itself to begin with a string, so it never holds the counts alone.)
    m_sst.resolve();
    const int max = MaxBuffsize();
    // The table is appended to the record stream; the caller moves it into place.
    detail::RecordStream &block = m_stream;
    const qsizetype start = block.size();
    qsizetype header = 0; // position of the header of the record being filled
    int used = 0;         // its data bytes so far
    uint16_t id = rSst;
    auto begin = [&] {
        header = block.size();
        block.append(4);
        used = 0;
    };
    auto finish = [&] {
        char *h = block.at(header);
        h[0] = char(id & 0xFF);
        h[1] = char(id >> 8);
        h[2] = char(used & 0xFF);
        h[3] = char(used >> 8);
        id = rContinue;
    };
    auto put = [&](std::initializer_list<uint8_t> bytes) {
        char *p = block.append(qsizetype(bytes.size()));
        for (uint8_t b : bytes)
            *p++ = char(b);
        used += int(bytes.size());
    };

    begin();
    const auto count = quint32(m_sst.count());
    for (int i = 0; i < 2; ++i)
        put({uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)});
    m_sst.forEachText([&](QStringView text, bool narrow) {
        const int charBytes = narrow ? 1 : 2;
        const int need = 3 + int(text.size()) * charBytes;
        if (used + need > max) {
            const bool sstEmpty = id == rSst && used == 8;
            if ((need <= max && !sstEmpty) || used + 3 + charBytes > max) {
                finish();
                begin();
            }
        }
        put({uint8_t(text.size()), uint8_t(text.size() >> 8), uint8_t(narrow ? 0 : 1)});
        const char16_t *src = text.utf16();
        qsizetype left = text.size();
        while (true) {
            const qsizetype take = std::min<qsizetype>((max - used) / charBytes, left);
            char *dst = block.append(take * charBytes);
            if (narrow) {
                for (qsizetype k = 0; k < take; ++k)
                    dst[k] = char(src[k]);
            } else {
                for (qsizetype k = 0; k < take; ++k) {
                    dst[2 * k] = char(src[k] & 0xFF);
                    dst[2 * k + 1] = char(src[k] >> 8);
                }
            }
            used += int(take * charBytes);
            src += take;
            left -= take;
            if (left == 0)
                break;
            finish();
            begin();
            put({uint8_t(narrow ? 0 : 1)});
        }
    });
    finish();

    // The sheets move by the size of the table.
    const auto shift = quint32(block.size() - start);
    for (qsizetype field : std::as_const(m_boundsheetPos)) {
        quint32 pos = 0;
        for (int i = 0; i < 4; ++i)
            pos |= quint32(m_stream.byte(field + i)) << (8 * i);
        pos += shift;
        for (int i = 0; i < 4; ++i)
            m_stream.at(field)[i] = char(pos >> (8 * i));
    }
}

void TCustomXLSWrite::resetState()
{
    m_buffer = QByteArray();
    m_stream.clear();
    m_plainFile.reset(); // an uncommitted file removes its temporary file
    m_compound.reset();
    m_sheetIndex = -1;
    m_trailerDue = false;
    m_boundsheetPos.clear();
    m_sstPos = 0;
    m_cellXfCount = 0;
    m_dimPos = -1;
    m_lastRow = m_lastCol = -1;
    m_sst.clear();
    m_fonts.Clear();
}

} // namespace dv::xlsw
