// Workbook writer: writes text cells into a workbook file of the binary spreadsheet format in
// one of three versions: 4.0 (a plain record stream), 5.0/95 (stream "Book") or 97/2000
// (stream "Workbook"), the latter two inside a compound file. Besides the cells it writes the
// workbook globals: sheet list, number formats, cell formats (XF) with their fonts, styles,
// palette, and the page setup of every sheet.
//
// The whole stream is built in memory and written once when the file is closed: the string
// table goes in front of the sheets and their positions are patched, and a failure leaves any
// existing file of that name untouched (the new one is written to a temporary file beside it
// and renamed over it).
//
// Errors are XLSWriteError exceptions carrying fixed English texts.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class QSaveFile;

namespace dv::cfb
{
class CfbWriter;
}

namespace dv::xlsw
{

class XLSWriteError : public std::runtime_error
{
public:
    explicit XLSWriteError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

enum class TXLSVersion { xls40, xls50, xls97 };

// Colours as the file's palette knows them; written through a fixed table of palette indexes.
enum class TExcelColor : uint8_t {
    xcBlack,
    xc1,
    xc2,
    xc3,
    xc4,
    xc5,
    xc6,
    xc7,
    xc8,
    xc9,
    xc10,
    xc11,
    xc12,
    xc13,
    xc14,
    xc15,
    xc16,
    xc17,
    xc18,
    xc19,
    xc20,
    xc21,
    xc22,
    xc23,
    xc24,
    xc25,
    xc26,
    xc27,
    xc28,
    xc29,
    xc30,
    xc31,
    xc32,
    xc33,
    xc34,
    xc35,
    xc36,
    xc37,
    xc38,
    xcWhite,
    xc40,
    xc41,
    xc42,
    xc43,
    xc44,
    xc45,
    xc46,
    xc47,
    xc48,
    xc49,
    xc50,
    xc51,
    xc52,
    xc53,
    xc54,
    xc55,
    xc56,
    xc57,
    xc58,
    xc59,
    xc60,
    xc61,
    xc62,
    xc63,
    xcNoColor
};
// The palette index a colour is written as (xcBlack 8, xcWhite 9, xcNoColor 64 = automatic).
uint16_t colorIndex(TExcelColor color);

enum TExcelFontStyle { xfsBold = 1, xfsItalic = 2, xfsStrikeOut = 4 };
Q_DECLARE_FLAGS(TExcelFontStyles, TExcelFontStyle)
enum class TExcelSubSuperscript { xssNone, xssSuperscript, xssSubscript };
enum class TExcelUnderline { xulNone, xulSingle, xulDouble, xulSingleAccount, xulDoubleAccount };

struct TExcelFont {
    QString Name = QStringLiteral("Arial");
    int Size = 10; // points
    uint8_t Charset = 0;
    TExcelColor Color = TExcelColor::xcBlack;
    TExcelFontStyles Style;
    TExcelSubSuperscript SubSuperScript = TExcelSubSuperscript::xssNone;
    TExcelUnderline Underline = TExcelUnderline::xulNone;

    // Same font: the names compare with letter case, all other attributes must be equal.
    bool operator==(const TExcelFont &other) const = default;
};

// The distinct fonts of the cell formats, in the order they were first added.
class TFontList
{
public:
    // Index of an equal font already in the list, else of the font appended.
    int Add(const TExcelFont &font);
    int Count() const { return int(m_fonts.size()); }
    void Clear() { m_fonts.clear(); }
    // Throws "Font index out of range" outside 0 .. Count() - 1.
    const TExcelFont &Items(int index) const;

private:
    QList<TExcelFont> m_fonts;
};

enum class TTextFormat {
    tfGeneral,
    tf2Dec,
    tf0Dec1000,
    tf2Dec1000,
    tfPercent,
    tfCurrency0Dec,
    tfCurrency2Dec,
    tfDate,
    tfTime,
    tfText,
    tfUser
};
enum TCellProtection { cpLocked = 1, cpHidden = 2 };
Q_DECLARE_FLAGS(TCellProtections, TCellProtection)
enum class TCellHorizAlignment {
    chaGeneral,
    chaLeft,
    chaCenter,
    chaRight,
    chaFill,
    chaJustify,
    chaCenterAcross
};
enum class TCellVertAlignment { cvaTop, cvaCenter, cvaBottom, cvaJustify };
enum TCellBorder { cbLeft = 1, cbTop = 2, cbRight = 4, cbBottom = 8, cbDiag = 16 };
Q_DECLARE_FLAGS(TCellBorders, TCellBorder)

struct TCellFormat {
    QString Name;
    TExcelFont Font;
    TTextFormat TextFormat = TTextFormat::tfGeneral;
    QString TextFormatUser; // number format text for tfUser
    bool WrapText = false;
    TExcelColor CellColor = TExcelColor::xcNoColor;
    TCellProtections Protection;
    TCellHorizAlignment HorizAlignment = TCellHorizAlignment::chaGeneral;
    TCellVertAlignment VertAlignment = TCellVertAlignment::cvaTop;
    TCellBorders Border;
};

// Cell format i is written as XF 16 + i; WriteCell's format index counts in this collection.
class TCellFormats
{
public:
    // Appends a format named "Format " + its index.
    TCellFormat &Add();
    int Count() const { return int(m_items.size()); }
    TCellFormat &Items(int index) { return m_items.at(size_t(index)); }
    const TCellFormat &Items(int index) const { return m_items.at(size_t(index)); }
    void Clear() { m_items.clear(); }

private:
    std::deque<TCellFormat> m_items; // references stay valid while formats are added
};

enum TPageSetupOption {
    psoLeftToRight = 1,
    psoPortrait = 2,
    psoNoColor = 8,
    psoDraftQuality = 16,
    psoPrintNotes = 32
};
Q_DECLARE_FLAGS(TPageSetupOptions, TPageSetupOption)

struct TPageSetup {
    TPageSetupOptions Options = psoPortrait;
    uint16_t ScalingFactor = 46; // percent
    uint16_t StartingPage = 1;
    uint16_t Copies = 0;
    double HeaderMargin = 0; // inches
    double FooterMargin = 0;
    double MarginLeft = -1; // inches; below 0: no margin record
    double MarginRight = -1;
    double MarginTop = -1;
    double MarginBottom = -1;
};

enum TSheetOption { soGridlines = 1, soRowColHeadings = 2, soProtected = 4 };
Q_DECLARE_FLAGS(TSheetOptions, TSheetOption)

// The regional settings the number formats are made from. The defaults are the German
// settings the program runs with everywhere.
struct XLSLocale {
    QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString CurrencyString = QStringLiteral("\u20AC");
    int CurrencyFormat = 3; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 8;  // 0 .. 15, the system's negative currency forms
    QChar ListSeparator = QLatin1Char(';');
};

struct TBIFFHeader {
    uint16_t Id = 0;
    uint16_t Length = 0;
};

namespace detail
{

// Memory for the writer's large buffers, asked for in huge pages where the system offers them:
// a workbook of some hundred thousand cells touches tens of megabytes, and faulting them in
// page by page costs more than building the records. Fresh memory reads as zeros.
class LargeBlock
{
public:
    LargeBlock() = default;
    explicit LargeBlock(size_t bytes); // throws std::bad_alloc
    ~LargeBlock();
    LargeBlock(LargeBlock &&other) noexcept { swap(other); }
    LargeBlock &operator=(LargeBlock &&other) noexcept
    {
        LargeBlock(std::move(other)).swap(*this);
        return *this;
    }
    char *data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    void swap(LargeBlock &other) noexcept
    {
        std::swap(m_map, other.m_map);
        std::swap(m_mapSize, other.m_mapSize);
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
    }
    void *m_map = nullptr;
    size_t m_mapSize = 0;
    char *m_data = nullptr;
    size_t m_size = 0;
};

// The record stream being built, in chunks of memory that are never moved: records are
// appended whole to a chunk, a few fields are patched later by their stream position, and at
// close the chunks are handed over as pieces without joining them.
class RecordStream
{
public:
    qsizetype size() const { return m_size; }
    // Room for n more bytes at the end, all in one chunk.
    char *append(qsizetype n)
    {
        if (m_end - m_cur < n)
            newChunk(n);
        char *p = m_cur;
        m_cur += n;
        m_size += n;
        return p;
    }
    // The byte at a stream position; the bytes after it up to the end of its record follow it.
    char *at(qsizetype pos);
    uint8_t byte(qsizetype pos) { return uint8_t(*at(pos)); }
    // The bytes from..to as pieces that share the stream's memory (valid while it lives).
    QByteArrayList pieces(qsizetype from, qsizetype to) const;
    void clear();

private:
    void newChunk(qsizetype n);
    qsizetype chunkOf(qsizetype pos) const;
    qsizetype used(qsizetype chunk) const;
    std::vector<LargeBlock> m_chunks;
    QList<qsizetype> m_starts; // stream position of each chunk's first byte
    QList<qsizetype> m_used;   // bytes used in each chunk but the last
    char *m_cur = nullptr;     // free room of the last chunk
    char *m_end = nullptr;
    qsizetype m_size = 0;
};

// The texts of the shared string table, found again by their content (letter case counts).
// Each new text is copied with its index and length into one record in large blocks, one after
// the other, so that a table of some hundred thousand texts costs no allocation per text, a
// lookup reads the slot and then a single place, and the texts are written out in order.
class StringTable
{
public:
    // Index of an equal text already in the table, else of the text appended.
    uint32_t add(const QString &text);
    // The same, with the index written little-endian into the 4 bytes at field a little later:
    // texts are gathered in small batches whose table slots are fetched from memory together,
    // instead of waiting for each slot in turn. Texts enter the table in the order they came.
    void addLater(const QString &text, char *field);
    // Enters the gathered texts now; count() and forEachText() see them only after this.
    void resolve();
    qsizetype count() const { return m_count; }
    // Calls f(text, latin1) for every text in the order of their indexes; latin1 is true when
    // every character of the text is below U+0100.
    template <typename F> void forEachText(F &&f) const
    {
        for (size_t b = 0; b < m_blocks.size(); ++b) {
            const char *p = m_blocks[b].data();
            const char *const end = b + 1 < m_blocks.size()
                                        ? p + m_blockUsed[b]
                                        : reinterpret_cast<const char *>(m_free);
            while (p < end) {
                const uint32_t word = load32(p + 4);
                const uint32_t length = word & kLengthMask;
                f(QStringView(reinterpret_cast<const char16_t *>(p + kRecordHead),
                              qsizetype(length)),
                  (word & kLatin1Bit) != 0);
                p += recordBytes(length);
            }
        }
    }
    void clear();

private:
    uint32_t add(const char16_t *chars, qsizetype n, uint32_t hash);
    void grow();
    static uint32_t load32(const char *p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // A record: the text's index (4 bytes), its length with the Latin-1 flag in the top bit
    // (4 bytes), its characters, padded to a multiple of 4 bytes. A record never spans blocks;
    // it is named by its block and its offset in 4-byte units, in 32 bits.
    static constexpr qsizetype kRecordHead = 8;
    static constexpr uint32_t kLatin1Bit = 0x80000000u;
    static constexpr uint32_t kLengthMask = 0x7FFFFFFFu;
    static constexpr int kBlockBits = 21; // blocks of one huge page
    static constexpr qsizetype kBlockBytes = qsizetype(1) << kBlockBits;
    static constexpr qsizetype recordBytes(qsizetype length)
    {
        return kRecordHead + ((length * 2 + 3) & ~qsizetype(3));
    }
    const char *record(uint32_t ref) const
    {
        return m_blocks[ref >> (kBlockBits - 2)].data() +
               qsizetype(ref & ((uint32_t(1) << (kBlockBits - 2)) - 1)) * 4;
    }
    struct Slot {
        uint32_t hash;
        uint32_t ref; // the text's record + 1, 0 (fresh memory) when empty
    };
    Slot *slotTable() const { return reinterpret_cast<Slot *>(m_slots.data()); }
    // The records, in blocks that never move once filled.
    std::vector<LargeBlock> m_blocks;
    std::vector<qsizetype> m_blockUsed; // bytes used in each block but the last
    char *m_free = nullptr;
    qsizetype m_room = 0;
    qsizetype m_count = 0;
    // Open addressing, linear probing, at most three quarters full; m_slotCount, a power of two.
    LargeBlock m_slots;
    size_t m_slotCount = 0;
    // The batch of addLater: its texts' characters one after the other in m_batchChars.
    struct Later {
        char *field;
        uint32_t hash;
        uint32_t offset;
        uint32_t length;
    };
    static constexpr int kBatch = 32;
    static constexpr qsizetype kBatchChars = 8192;
    Later m_later[kBatch];
    int m_laterCount = 0;
    qsizetype m_batchUsed = 0;
    std::unique_ptr<char16_t[]> m_batchChars;
};

} // namespace detail

class TCustomXLSWrite;
// Called for each record that goes through the record writer, before it is written; it may
// change the header and the data, or point Data at other bytes.
using TRecordEvent =
    std::function<void(TCustomXLSWrite &Sender, TBIFFHeader &Header, uint8_t *&Data)>;

class TCustomXLSWrite
{
public:
    TCustomXLSWrite();
    virtual ~TCustomXLSWrite(); // discards a file that was not closed
    TCustomXLSWrite(const TCustomXLSWrite &) = delete;
    TCustomXLSWrite &operator=(const TCustomXLSWrite &) = delete;

    TXLSVersion XLSVersion() const { return m_version; }
    // Throws "Version can not be changed while file is open".
    void SetXLSVersion(TXLSVersion version);

    int ReservedExtnamesSize() const { return m_reservedExtnames; }
    // Values below 256 are ignored; larger ones are capped at MaxBuffsize().
    void SetReservedExtnamesSize(int size);

    int CurrSheetIndex() const { return m_sheetIndex; }
    bool FileIsOpen() const { return !m_buffer.isEmpty(); }
    // Largest record data of the version: 2080 bytes, 8224 for 97/2000.
    int MaxBuffsize() const { return isBiff8() ? 8224 : 2080; }

    QString FileName;
    QStringList Sheets{QStringLiteral("Sheet1")};
    TExcelFont Font;
    TCellFormats Formats;
    TPageSetup PageSetup;
    TSheetOptions Options = TSheetOptions(soGridlines) | soRowColHeadings;
    bool WriteGlobalData = false; // when true, the caller begins the first sheet
    XLSLocale Locale;
    QChar FuncArgSeparator = Locale.ListSeparator;
    QString StrTRUE = QStringLiteral("TRUE");
    QString StrFALSE = QStringLiteral("FALSE");
    bool RecalcFormulas = true;
    TRecordEvent OnWriteData;

    void OpenFile();
    void NextSheet();
    // Writes a text cell into the current sheet; FormatIndex counts in Formats, negative for
    // none. An empty text writes nothing.
    void WriteCell(int Col, int Row, const QString &Text, int FormatIndex);
    void CloseFile();
    // Abandons the file being written: nothing of it is stored, and a file of that name that
    // existed before stays as it was. The writer is closed afterwards; without an open file
    // nothing happens. Writer failures that leave the file unfinishable discard it themselves.
    void Discard();

    // Record writer: writes the header and Length bytes of Buffer() through OnWriteData.
    void WriteRecord(uint16_t id, int length);
    void WriteWordRecord(uint16_t id, uint16_t value);
    void WriteWindow1();
    // The record buffer (MaxBuffsize() bytes) while a file is open.
    uint8_t *Buffer() { return reinterpret_cast<uint8_t *>(m_buffer.data()); }

private:
    bool isBiff8() const { return m_version == TXLSVersion::xls97; }
    void writeDirect(uint16_t id, const uint8_t *data, int length);
    void writeDirect(uint16_t id, const QByteArray &data);

    void openBiff4();
    void closeBiff4();
    void openCompound();
    void closeCompound();
    void writeGlobals();
    void writeSheetTrailer();
    void writeSheetHeader();
    void buildSst(); // appends the string table to the stream
    void noteDimensions(int length);
    void patchDimensions();
    void resetState();

    // Globals from the formats, fonts and page setup (XLSWFormats.cpp).
    void writeFormatRecords();
    void writeXfRecords();
    void writeFontRecords();
    void writeStyleAndPalette();
    void writePageSetup();
    void writeBiff4Globals();

    TXLSVersion m_version = TXLSVersion::xls50;
    int m_reservedExtnames = 256;

    QByteArray m_buffer;           // record buffer; not empty while a file is open
    detail::RecordStream m_stream; // the whole record stream, written at close
    std::unique_ptr<QSaveFile> m_plainFile;
    std::unique_ptr<cfb::CfbWriter> m_compound;
    int m_sheetIndex = -1;
    bool m_trailerDue = false;
    QList<qsizetype> m_boundsheetPos; // offsets of each BOUNDSHEET's stream-position field
    qsizetype m_sstPos = 0;
    int m_cellXfCount = 0; // cell formats written as XF 16 onwards
    // The current sheet's DIMENSIONS record and the extent of its cells, set when it ends.
    qsizetype m_dimPos = -1;
    int m_dimLength = 0;
    int m_firstRow = 0, m_lastRow = -1, m_firstCol = 0, m_lastCol = -1;
    TFontList m_fonts;

    detail::StringTable m_sst; // 97/2000
};

// The writer component as the export dialog uses it.
class TXLSWrite : public TCustomXLSWrite
{
};

} // namespace dv::xlsw

Q_DECLARE_OPERATORS_FOR_FLAGS(dv::xlsw::TExcelFontStyles)
Q_DECLARE_OPERATORS_FOR_FLAGS(dv::xlsw::TCellProtections)
Q_DECLARE_OPERATORS_FOR_FLAGS(dv::xlsw::TCellBorders)
Q_DECLARE_OPERATORS_FOR_FLAGS(dv::xlsw::TPageSetupOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(dv::xlsw::TSheetOptions)
