// The container (plain BIFF file or compound file), the record loop with its dispatch, sheet
// selection, progress and the error levels.
#include "exchange/XLSInternal.h"

#include "platform/cfb/CfbReader.h"

#include <QFile>

#include <algorithm>

namespace
{

// Record ids of the BOF record in each file generation. Dispatch sends all four to HandleBOF, and
// SkipSubstream counts them to track how deeply substreams are nested.
constexpr quint16 idBOF2 = 0x0009, idBOF3 = 0x0209, idBOF4 = 0x0409, idBOF8 = 0x0809;
constexpr quint16 idEOF = 0x000A;
constexpr quint16 idSST = 0x00FC;
// Substream types, read from offset 2 of a BOF's data. Globals and worksheets are the only kinds
// read; HandleBOF passes any other type to SkipSubstream.
constexpr int substreamGlobals = 0x0005;
constexpr int substreamWorksheet = 0x0010;

bool isBOF(quint16 id)
{
    return id == idBOF2 || id == idBOF3 || id == idBOF4 || id == idBOF8;
}

// Each fill() loads up to 64 KiB, so a record of at most 8224 bytes spans no more than two fills.
constexpr qint64 inputBufferSize = 64 * 1024;

// The work the formula texts of one workbook may cost (tokens read plus characters made): a
// fixed allowance and more for each byte of the file. In a real workbook every formula cell
// has a record of its own, which brings more allowance than its text costs.
constexpr qint64 formulaWorkBase = 256 * 1024;
// Example: a 1,000,000-byte file gets 262,144 + 16 × 1,000,000 = 16,262,144 units of formula work.
constexpr qint64 formulaWorkPerByte = 16;

class FileInput : public XLSInput
{
public:
    // Owns the opened QFile, which is destroyed with this input.
    FileInput(std::unique_ptr<QFile> file, qint64 size) : XLSInput(size), m_file(std::move(file)) {}

protected:
    // Returns QFile::read's byte count, or -1 on error; fill() treats anything at or below zero as
    // a failure.
    qint64 rawRead(char *dest, qint64 n) override { return m_file->read(dest, n); }
    bool rawSeek(qint64 pos) override { return m_file->seek(pos); }

private:
    std::unique_ptr<QFile> m_file;
};

class StreamInput : public XLSInput
{
public:
    // The size is taken from s in the base initializer, which runs before s is moved into
    // m_stream.
    explicit StreamInput(std::unique_ptr<dv::cfb::CfbStream> s)
        : XLSInput(s->size()), m_stream(std::move(s))
    {
    }

protected:
    qint64 rawRead(char *dest, qint64 n) override { return m_stream->read(dest, n); }
    bool rawSeek(qint64 pos) override { return m_stream->seek(pos); }

private:
    std::unique_ptr<dv::cfb::CfbStream> m_stream;
};

} // namespace

// ---- XLSInput ------------------------------------------------------------------------------

std::unique_ptr<XLSInput> XLSInput::openFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    // On failure this returns null, and OpenWorkbook turns null into a "Cannot open file" error.
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    // The size is fixed at open time; read() and seek() refuse anything past it, even if the file
    // later grows.
    const qint64 size = file->size();
    return std::unique_ptr<XLSInput>(new FileInput(std::move(file), size));
}

std::unique_ptr<XLSInput> XLSInput::fromStream(std::unique_ptr<dv::cfb::CfbStream> stream)
{
    return std::unique_ptr<XLSInput>(new StreamInput(std::move(stream)));
}

// Moves the window past the bytes just used. Returns false without setting failed() when no bytes
// are left. A raw seek is issued only when the device is not already at the window's start, which
// is the case after a seek() outside the window or after a failure.
bool XLSInput::fill()
{
    m_bufStart += m_bufLen;
    m_bufPos = 0;
    m_bufLen = 0;
    if (m_buf.empty())
        m_buf.resize(inputBufferSize);
    // Example: size 100,000 with the window at 65,536 gives want = 34,464.
    const qint64 want = std::min<qint64>(inputBufferSize, m_size - m_bufStart);
    if (want <= 0)
        return false;
    if (m_rawPos != m_bufStart && !rawSeek(m_bufStart)) {
        m_failed = true;
        return false;
    }
    const qint64 got = rawRead(m_buf.data(), want);
    if (got <= 0) {
        m_failed = true;
        // -1 matches no window start, so the next fill() seeks the device again.
        m_rawPos = -1;
        return false;
    }
    m_bufLen = got;
    m_rawPos = m_bufStart + got;
    return true;
}

// A target inside the loaded window only moves the cursor. Any other target leaves an empty window
// at pos and does no I/O until the next fill(). Position m_size itself is allowed.
bool XLSInput::seek(qint64 pos)
{
    if (pos < 0 || pos > m_size)
        return false;
    // The upper bound is inclusive: landing exactly at the window's end gives m_bufPos ==
    // m_bufLen, so the next read() fills.
    if (pos >= m_bufStart && pos <= m_bufStart + m_bufLen) {
        m_bufPos = pos - m_bufStart;
        return true;
    }
    // With m_bufLen at 0, fill() adds nothing to m_bufStart and loads from exactly this position.
    m_bufStart = pos;
    m_bufPos = 0;
    m_bufLen = 0;
    return true;
}

bool XLSInput::readHeader(quint16 &id, int &length)
{
    // The header is two little-endian 16-bit values, id then length, so length ranges from 0 to
    // 65535.
    const qint64 at = pos();
    quint8 head[4];
    // Example: with 2 bytes left, at + 4 > m_size returns false while failed() stays false.
    // NextRecord uses that to tell a clean end from a read error.
    if (at + 4 > m_size || !read(head, 4)) {
        // Undoes any partial advance, so the caller sees the position unchanged.
        seek(at);
        return false;
    }
    id = quint16(head[0] | (head[1] << 8));
    length = head[2] | (head[3] << 8);
    return true;
}

bool XLSInput::read(void *dest, qint64 n)
{
    // The bounds check comes first, so a request past the end consumes nothing. An I/O failure
    // partway through can still leave the position advanced.
    if (n < 0 || pos() + n > m_size)
        return false;
    char *d = static_cast<char *>(dest);
    while (n > 0) {
        if (m_bufPos >= m_bufLen && !fill())
            return false;
        // Example: n = 10 with 4 bytes left in the window copies 4, fills, then copies 6.
        const qint64 chunk = std::min(n, m_bufLen - m_bufPos);
        // A null dest skips n bytes through the buffer without copying them.
        if (d) {
            std::memcpy(d, m_buf.data() + m_bufPos, size_t(chunk));
            d += chunk;
        }
        m_bufPos += chunk;
        n -= chunk;
    }
    return true;
}

// ---- TXLSRead: opening and closing ---------------------------------------------------------

TXLSRead::TXLSRead() = default;
TXLSRead::~TXLSRead() = default;

void TXLSRead::Read()
{
    // A non-null m_input means a workbook is already open, so a nested or repeated call returns at
    // once.
    if (m_reading || m_input)
        return;
    m_reading = true;
    m_stopped = false;
    m_stopReason.clear();
    m_dropped.clear();
    // Errors from OpenWorkbook are not routed through HandleError; they reach the caller. The
    // workbook is closed on both the normal and the throwing path.
    try {
        OpenWorkbook();
        ReadRecords();
    } catch (...) {
        CloseWorkbook();
        m_reading = false;
        throw;
    }
    CloseWorkbook();
    m_reading = false;
}

void TXLSRead::OpenWorkbook()
{
    m_version = 0;
    if (FileName.trimmed().isEmpty())
        throw EXLSRead(QStringLiteral("Filename is missing"));
    const QString &path = FileName; // the whole name: paths may be longer than 255 characters

    if (dv::cfb::CfbReader::isCompoundFile(path)) {
        dv::cfb::CfbReader storage;
        try {
            storage.open(path);
        } catch (const dv::cfb::CfbError &e) {
            throw EXLSRead(QString::fromUtf8(e.what()));
        }
        // Only streams count here. "Workbook" wins over "Book" when both are present and selects
        // the larger record limit.
        bool haveBook = false, haveWorkbook = false;
        for (const dv::cfb::CfbEntry &e : storage.entries()) {
            if (e.isStorage)
                continue;
            haveBook = haveBook || e.name == QLatin1String("Book");
            haveWorkbook = haveWorkbook || e.name == QLatin1String("Workbook");
        }
        if (!haveBook && !haveWorkbook)
            throw EXLSRead(QStringLiteral("File is not a Excel Workbook"));
        m_containerVersion = haveWorkbook ? 6 : 5;
        // This limit sizes m_buffer in ReadRecords, and NextRecord rejects longer records.
        m_maxRecordSize = haveWorkbook ? 8224 : 2080;
        std::unique_ptr<dv::cfb::CfbStream> stream;
        try {
            stream = storage.openStream(haveWorkbook ? QStringLiteral("Workbook")
                                                     : QStringLiteral("Book"));
        } catch (const dv::cfb::CfbError &e) {
            throw EXLSRead(QString::fromUtf8(e.what()));
        }
        if (!stream)
            throw EXLSRead(QStringLiteral("File is not a Excel Workbook"));
        m_input = XLSInput::fromStream(std::move(stream));
        m_plainFile = false;
        // A zero type means the plain-file stop in HandleEOF never fires for a compound file.
        m_plainFirstBofType = 0;
        m_version = m_containerVersion;
        return;
    }

    m_input = XLSInput::openFile(path);
    if (!m_input)
        throw EXLSRead(QStringLiteral("Cannot open file %1").arg(path));
    m_plainFile = true;
    m_maxRecordSize = 2080;
    quint8 head[4];
    // The first record is consumed here, not dispatched, so HandleBOF never sees a plain file's
    // opening BOF. Its first byte must be 0x09 and its second byte picks the generation.
    if (!m_input->read(head, 4) || head[0] != 0x09)
        throw EXLSRead(QStringLiteral("File is not a Excel file"));
    const int length = head[2] | (head[3] << 8);
    switch (head[1]) {
    case 0x00:
        m_containerVersion = 1;
        break;
    case 0x02:
        m_containerVersion = 2;
        break;
    case 0x04:
        m_containerVersion = 3;
        break;
    case 0x08:
        // Example: a 0x0809 header with length 8 gives 4, and length 16 gives 3 unless the version
        // check below raises it to 6.
        m_containerVersion = length == 4 ? 1 : length == 8 ? 4 : 3;
        break;
    default:
        throw EXLSRead(QStringLiteral("File is not a Excel file"));
    }
    // A BOF body longer than 2080 bytes is rejected before any of it is read.
    if (length > m_maxRecordSize)
        throw EXLSRead(QStringLiteral("File is not a Excel file"));
    // The extra byte keeps the vector non-empty, so data() is usable even when length is 0.
    std::vector<quint8> bof(size_t(length) + 1);
    if (!m_input->read(bof.data(), length))
        throw EXLSRead(QStringLiteral("File is not a Excel file"));
    // A BIFF8 stream outside a compound file has a 16-byte BOF with version 0600; read it as
    // what it is rather than as the older layout its length would otherwise suggest.
    if (head[1] == 0x08 && length >= 16 && (bof[0] | (bof[1] << 8)) == 0x0600) {
        m_containerVersion = 6;
        m_maxRecordSize = 8224;
    }
    // The plain file's substream type is kept for HandleEOF. A BOF shorter than 4 bytes gives 0.
    m_plainFirstBofType = length >= 4 ? (bof[2] | (bof[3] << 8)) : 0;
    m_version = m_containerVersion;
}

void TXLSRead::CloseWorkbook()
{
    // Releasing the input lets a later Read() pass its guard again.
    m_input.reset();
}

// ---- The record loop -----------------------------------------------------------------------

void TXLSRead::Stop(const QString &reason)
{
    // Every call ends the loop, but only the first reason is kept: later failures do not overwrite
    // it.
    m_stop = true;
    if (!m_stopped) {
        m_stopped = true;
        m_stopReason = reason;
    }
}

bool TXLSRead::NextRecord(XLSRecord &rec)
{
    // The header's position is kept for HandleBOF, which names and locates sheets by it, and for
    // the resume check in ReadRecords.
    m_recordPos = m_input->pos();
    if (!m_input->readHeader(rec.id, rec.length)) {
        // Running out of headers between substreams ends quietly. Running out inside an open
        // substream, or after a read error, records a reason.
        if (m_input->failed())
            Stop(QStringLiteral("Cannot read the workbook stream"));
        else if (m_openSubstream)
            Stop(QStringLiteral("Unexpected end of file"));
        return false;
    }
    // rec.data points into the shared buffer and is valid only until the next record is read.
    rec.data = m_buffer.data();
    // A body running past the stream's end stops the read; it is not dropped as an error.
    if (m_input->pos() + rec.length > m_input->size()) {
        Stop(QStringLiteral("Unexpected end of file"));
        return false;
    }
    if (rec.length > m_maxRecordSize) {
        // Never hand on a record's old buffer contents: the record is dropped.
        m_input->seek(m_input->pos() + rec.length);
        // The body has been skipped, so if HandleError lets the loop continue, it carries on at
        // the next header. Example: a 3000-byte record in a 2080-limit stream.
        throw EXLSRead(QStringLiteral("Record too long (%1 bytes)").arg(rec.length));
    }
    if (!m_input->read(m_buffer.data(), rec.length)) {
        Stop(QStringLiteral("Cannot read the workbook stream"));
        return false;
    }
    return true;
}

void TXLSRead::ReadRecords()
{
    m_fonts.clear();
    m_xfFormat.clear();
    m_xfIsDate.clear();
    m_xfDateGeneration.clear();
    m_formatIsDate.clear();
    ++m_formatGeneration;
    m_formats.clear();
    // Each list starts with one placeholder, so entries added while reading begin at index 1.
    m_names = {QStringLiteral("<Np0>")};
    m_externNames = {QStringLiteral("<Ep0>")};
    m_sheets.clear();
    m_externSheets.clear();
    m_supbookInternal.clear();
    m_palette.clear();
    m_havePalette = false;
    m_sst.clear();
    m_sheetIndex = -1;
    m_fileCodepage = 0;
    m_firstRow = m_firstCol = 0;
    m_lastRow = m_lastCol = -1;

    // Example: a 250,000-byte stream gives a step of 2,500 bytes, about 1% per report.
    m_progressStep = std::max<qint64>(m_input->size() / 100, 1);
    m_progressThreshold = m_progressStep;
    // Example: 8224 + 16 = 8240 zeroed bytes for a BIFF8 stream.
    m_buffer.assign(size_t(m_maxRecordSize) + 16, 0);
    m_stop = false;
    m_resumePos = m_outOfOrderPos = -1;
    m_sheetBofPos = -1;
    // A plain worksheet file's BOF was taken when the file was opened: its EOF is still due.
    m_openSubstream = m_plainFile;

    m_formulaWorkLeft = formulaWorkBase + formulaWorkPerByte * m_input->size();
    m_recordNo = 0;
    // Any exception from one record goes to HandleError with that record's number. Because
    // NextRecord has already consumed the body, continuing resumes at the following record.
    // m_recordNo also counts the final attempt that finds no header.
    while (!m_stop) {
        ++m_recordNo;
        try {
            XLSRecord rec;
            if (!NextRecord(rec))
                break;
            if (OnRecord)
                OnRecord(this, rec.id, rec.length, rec.data);
            Dispatch(rec);
        } catch (const std::exception &e) {
            HandleError(QString::fromUtf8(e.what()), m_recordNo);
        } catch (...) {
            HandleError(QStringLiteral("Unknown error"), m_recordNo);
        }
        // This check sits after the catch, so the jump back happens even when the stepped-over
        // record threw.
        if (m_resumePos >= 0 && m_recordPos == m_outOfOrderPos) {
            // The shared formula stepped over while a formula's text was fetched is done:
            // go on after that text.
            m_input->seek(m_resumePos);
            m_resumePos = m_outOfOrderPos = -1;
        }
        // Catches read failures inside handlers, such as SkipSubstream's skipping, which no return
        // value reports.
        if (m_input->failed())
            Stop(QStringLiteral("Cannot read the workbook stream"));
        Progress();
    }

    // Formatting runs are dropped once all records are read; the strings themselves stay.
    for (SharedString &s : m_sst)
        s.runs.clear();
    // The final 100 is sent whatever the threshold reached.
    if (OnProgress)
        OnProgress(this, 100);
    SetFontColors();
}

bool TXLSRead::HandleError(const QString &message, int recordNo)
{
    // None of these levels throw: xelException shows one OK prompt and stops the loop with the
    // message as its reason. ReadRecords ignores the returned value.
    switch (ErrorLevel) {
    case xelException:
        if (ErrorPrompt)
            ErrorPrompt(message, TXLSErrorButtons::Ok);
        Stop(message);
        return false;
    case xelMessage: {
        const QString text = message + QStringLiteral("\rRec# ") + QString::number(recordNo) +
                             QStringLiteral("\rContinue?");
        // Without an ErrorPrompt handler, xelMessage stops just as a "No" answer does.
        if (ErrorPrompt && ErrorPrompt(text, TXLSErrorButtons::YesNo)) {
            m_dropped.append(QStringLiteral("Rec# %1: %2").arg(recordNo).arg(message));
            return true;
        }
        Stop(message);
        return false;
    }
    case xelIgnore:
        m_dropped.append(QStringLiteral("Rec# %1: %2").arg(recordNo).arg(message));
        return true;
    }
    // A level outside the three continues without logging anything.
    return true;
}

void TXLSRead::Progress()
{
    if (!OnProgress)
        return;
    const qint64 pos = m_input->pos();
    // Example: step 2,500, threshold 2,500 and position 7,600 in a 250,000-byte stream reports 3%
    // and raises the threshold to 5,000. The threshold rises one step per call, so after a long
    // jump forward the following calls report again.
    if (pos < m_progressThreshold)
        return;
    const qint64 size = std::max<qint64>(m_input->size(), 1);
    OnProgress(this, int(std::min<qint64>(pos * 100 / size, 100)));
    m_progressThreshold += m_progressStep;
}

void TXLSRead::Dispatch(XLSRecord &rec)
{
    switch (rec.id) {
    case idBOF2:
    case idBOF3:
    case idBOF4:
    case idBOF8:
        HandleBOF(rec);
        break;
    case idEOF:
        HandleEOF();
        break;
    case 0x0002:
    case 0x0003:
    case 0x0004:
    case 0x0201:
    case 0x0203:
    case 0x0204:
    case 0x0205:
        ReadCell(rec);
        break;
    case 0x0006:
    case 0x0206:
    case 0x0406:
        ReadFormula(rec);
        break;
    case 0x00BC:
    case 0x04BC:
        ReadSharedFormula(rec);
        break;
    case 0x007E:
    case 0x027E:
        // RK layout: row at 0, column at 2, XF at 4 and the 32-bit value at 6. The arguments are
        // passed as column, row, XF, value.
        ReadRK(rec.u16(2), rec.u16(0), rec.u16(4), rec.u32(6));
        break;
    case 0x00BD: { // MULRK
        rec.need(0, 6);
        const int first = rec.u16(2), row = rec.u16(0);
        // Example: length 24 gives 3 entries, with XF and value at offsets 4, 10 and 16. The last
        // two bytes (offset 22) are not read.
        const int n = (rec.length - 6) / 6;
        for (int i = 0; i < n; ++i)
            ReadRK(first + i, row, rec.u16(4 + 6 * i), rec.u32(6 + 6 * i));
        break;
    }
    case 0x00BE: { // MULBLANK
        rec.need(0, 6);
        const int first = rec.u16(2), row = rec.u16(0);
        // Example: length 12 gives 3 XF indices at offsets 4, 6 and 8. The last two bytes are not
        // read.
        const int n = (rec.length - 6) / 2;
        if (OnBlankCell)
            for (int i = 0; i < n; ++i)
                OnBlankCell(this, first + i, row, rec.u16(4 + 2 * i));
        break;
    }
    case 0x00D6:
        ReadRString(rec);
        break;
    case idSST:
        ReadSST(rec);
        break;
    case 0x00FD:
        ReadLabelSST(rec);
        break;
    case 0x0200:
        ReadDimensions(rec);
        break;
    case 0x0208:
        ReadRow(rec);
        break;
    case 0x007D:
        ReadColInfo(rec);
        break;
    case 0x0031:
    case 0x0231:
        ReadFont(rec);
        break;
    case 0x0092:
        ReadPalette(rec);
        break;
    case 0x00E0:
        ReadXF(rec);
        break;
    case 0x041E:
        ReadFormat(rec);
        break;
    case 0x001E: // the old FORMAT record: read and dropped
        break;
    case 0x0085:
        ReadBoundSheet(rec);
        break;
    case 0x0018:
    case 0x0218:
        ReadName(rec);
        break;
    case 0x0023:
    case 0x0223:
        ReadExternName(rec);
        break;
    case 0x0017:
        ReadExternSheet(rec);
        break;
    case 0x01AE:
        ReadSupBook(rec);
        break;
    case 0x0042:
        ReadCodepage(rec);
        break;
    case 0x002F: // FILEPASS
        // Whatever the error level, nothing after this record can be read as it stands.
        if (ErrorLevel != xelIgnore && ErrorPrompt)
            ErrorPrompt(QStringLiteral("Can not read, file is encrypted"), TXLSErrorButtons::Ok);
        Stop(QStringLiteral("Can not read, file is encrypted"));
        break;
    default:
        // The raw record goes to OnUnhandled unchanged; without a handler it is passed over.
        if (OnUnhandled)
            OnUnhandled(this, rec.id, rec.length, rec.data);
        break;
    }
}

void TXLSRead::HandleBOF(const XLSRecord &rec)
{
    const int type = rec.u16(2);
    // The globals substream resets the version to the container's own and opens a substream.
    if (type == substreamGlobals) {
        m_version = m_containerVersion;
        m_openSubstream = true;
        return;
    }
    if (type != substreamWorksheet) {
        SkipSubstream();
        return;
    }

    // Worksheets are counted in the order their BOFs are met, and the counter is also used to look
    // up the fallback name.
    ++m_sheetIndex;
    m_sheetBofPos = m_recordPos;
    m_firstRow = m_firstCol = 0;
    m_lastRow = m_lastCol = -1;

    // The sheet is named by the BOUNDSHEET entry that points at this BOF; a file whose
    // entries do not match falls back to the entry of the same number.
    QString name;
    for (const Sheet &s : m_sheets)
        if (s.pos == m_recordPos) {
            name = s.name;
            break;
        }
    if (name.isEmpty() && m_sheetIndex < m_sheets.size())
        name = m_sheets[m_sheetIndex].name;

    // Without an OnSheet handler, only the first worksheet (index 0) is read.
    bool readIt = m_sheetIndex == 0;
    if (OnSheet)
        OnSheet(this, name, m_sheetIndex, readIt);
    if (readIt) {
        m_openSubstream = true;
        return;
    }
    m_openSubstream = false;
    // Only forward: a sheet position at or before this BOF would read the file in circles.
    qint64 next = -1;
    // Picks the nearest sheet position after this BOF. Example: sheets at 1000, 5000 and 9000,
    // with this BOF at 5000, give next = 9000.
    for (const Sheet &s : m_sheets)
        if (s.pos > m_recordPos && (next < 0 || s.pos < next))
            next = s.pos;
    if (next < 0) {
        // No later sheet: the loop ends without a stop reason.
        m_stop = true;
    } else if (next >= m_input->size() || !m_input->seek(next)) {
        // Sheets that might still be wanted cannot be reached.
        Stop(QStringLiteral("Sheet position outside the file"));
    }
}

void TXLSRead::HandleEOF()
{
    m_openSubstream = false;
    // A negative index means no worksheet BOF has been handled yet.
    if (m_sheetIndex < 0) {
        // End of the workbook globals, or of a plain worksheet file whose BOF was consumed.
        if (m_plainFile && m_plainFirstBofType == substreamWorksheet)
            m_stop = true;
        return;
    }
    // Only sheets positioned after the current sheet's BOF count as still to come. Otherwise the
    // loop goes on sequentially to the next BOF.
    const bool moreSheets = std::any_of(m_sheets.begin(), m_sheets.end(),
                                        [this](const Sheet &s) { return s.pos > m_sheetBofPos; });
    if (!moreSheets)
        m_stop = true;
}

void TXLSRead::SkipSubstream()
{
    // Chart, macro and module substreams raise no events: their records are passed over up to
    // their own EOF (nested substreams, such as a chart inside it, included).
    int depth = 1;
    // Depth starts at 1 because the opening BOF was already read by NextRecord.
    while (depth > 0) {
        quint16 id;
        int length;
        // Running out of headers just returns; the next NextRecord decides whether that is an
        // error.
        if (!m_input->readHeader(id, length))
            return;
        if (!m_input->seek(m_input->pos() + length)) {
            // A body past the end parks the input at the end, so the record loop finds no further
            // header.
            m_input->seek(m_input->size());
            return;
        }
        if (isBOF(id))
            ++depth;
        else if (id == idEOF)
            --depth;
    }
}
