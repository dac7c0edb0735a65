// What the writer's files hold record by record (sheet list, string table, the records each
// version has), its error messages, and that a failed write leaves no broken file behind.
#include "export/XLSWrite.h"
#include "test_xlswrite_readers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <gtest/gtest.h>

#include <functional>

using namespace dv::xlsw;
using namespace xlswtest;

namespace
{

// One record as parsed from a stream: the 16-bit record id, the payload without its 4-byte header,
// and the offset of that header in the stream. BOUNDSHEET offsets are compared against such header
// offsets.
struct Record {
    uint16_t id;
    QByteArray data;
    qsizetype pos;
};

// Reads a little-endian 16-bit word. The caller must keep at + 1 inside the array. For example,
// bytes 0x09 0x08 give 0x0809, the BOF id.
uint16_t u16(const QByteArray &b, qsizetype at)
{
    return uint16_t(uint8_t(b.at(at)) | uint8_t(b.at(at + 1)) << 8);
}

uint32_t u32(const QByteArray &b, qsizetype at)
{
    // Reads a little-endian 32-bit value as two 16-bit words, low word first, so the caller must
    // keep at + 3 inside the array.
    return uint32_t(u16(b, at)) | uint32_t(u16(b, at + 2)) << 16;
}

// The record stream of a workbook file, read with libgsf straight from the container.
QByteArray workbookStream(const QString &path, const char *streamName)
{
    // libgsf is initialised here because this is the first place the tests use it.
    gsf_init();
    GError *err = nullptr;
    GsfInput *file = gsf_input_stdio_new(path.toLocal8Bit().constData(), &err);
    if (!file) {
        ADD_FAILURE() << (err ? err->message : "cannot open");
        return {};
    }
    // The stdio input is opened as an OLE compound file, and only the container object is used
    // after this. On failure the test gets a failure and an empty array, so records() later yields
    // an empty list.
    GsfInfile *ole = gsf_infile_msole_new(file, &err);
    g_object_unref(file);
    if (!ole) {
        ADD_FAILURE() << (err ? err->message : "not a compound file");
        return {};
    }
    // The stream name depends on the version: "Workbook" for 97/2000 and "Book" for 5.0/95 (see
    // streamOf).
    GsfInput *stream = gsf_infile_child_by_name(ole, streamName);
    QByteArray bytes;
    if (stream) {
        // The whole stream is read in a single call, with the buffer sized to the stream's
        // reported length.
        const gsf_off_t size = gsf_input_size(stream);
        bytes.resize(qsizetype(size));
        gsf_input_read(stream, size_t(size), reinterpret_cast<guint8 *>(bytes.data()));
        g_object_unref(stream);
    } else {
        ADD_FAILURE() << "no stream " << streamName;
    }
    g_object_unref(ole);
    return bytes;
}

QByteArray streamOf(const QString &path, TXLSVersion v)
{
    // A 4.0 file has no compound container: the file itself is the record stream, so it is read as
    // raw bytes.
    if (v == TXLSVersion::xls40)
        return fileBytes(path);
    return workbookStream(path, v == TXLSVersion::xls97 ? "Workbook" : "Book");
}

// The records up to the EOF of the last substream; only zeros may follow it.
QList<Record> records(const QByteArray &stream)
{
    QList<Record> list;
    qsizetype at = 0;
    // Each record is a 4-byte header (id, payload length) followed by the payload. A tail shorter
    // than a header ends the scan.
    while (at + 4 <= stream.size()) {
        const uint16_t id = u16(stream, at);
        const uint16_t len = u16(stream, at + 2);
        // After an EOF (0x000A), only a BOF (0x0809 in 5.0/97, 0x0409 in 4.0) starts another
        // substream. Anything else ends the list. For example, a globals EOF followed by a sheet
        // BOF continues, while an EOF followed by padding zeros stops.
        if (!list.isEmpty() && list.last().id == 0x000A && id != 0x0809 && id != 0x0409)
            break;
        // mid clamps a payload that runs past the end. In that case at ends beyond the stream
        // size, which the next check reports.
        list.append({id, stream.mid(at + 4, len), at});
        at += 4 + len;
    }
    EXPECT_LE(at, stream.size()) << "stream ends inside a record";
    // Everything after the last parsed record must be zero bytes. The std::min keeps the expected
    // count at 0 when at has run past the end, where mid returns an empty array.
    EXPECT_EQ(stream.mid(at).count('\0'), stream.size() - std::min(at, stream.size()))
        << "more than zeros after the last EOF";
    return list;
}

// Keeps the records with the given id, in stream order.
QList<Record> withId(const QList<Record> &all, uint16_t id)
{
    QList<Record> out;
    for (const Record &r : all) {
        if (r.id == id)
            out.append(r);
    }
    return out;
}

const char *versionName(TXLSVersion v)
{
    // These names become the suffixes of the parameterised test names.
    return v == TXLSVersion::xls40 ? "Excel40" : v == TXLSVersion::xls50 ? "Excel50" : "Excel97";
}

class XLSWriteStructure : public ::testing::TestWithParam<TXLSVersion>
{
protected:
    // Each test gets a fresh temporary folder, so folderEntries can expect exact contents.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("book.xls")); }

    // A workbook of the test's version with at most one cell, at A1.
    void writeBook(const QString &cell = QString())
    {
        TXLSWrite w;
        w.SetXLSVersion(GetParam());
        w.FileName = path();
        w.OpenFile();
        // WriteCell takes column then row, which the error messages ("Cell R2,C1" for WriteCell(1,
        // 2, …)) bear out. A format index of -1 writes the cell without a user format, and the
        // default empty text gives a cell-less A1 for writeBook().
        w.WriteCell(0, 0, cell, -1);
        w.CloseFile();
    }
};

// ---------------------------------------------------------------------------------------------

// Sheet lists and page setup exist in the compound versions only.
class XLSWriteCompound : public XLSWriteStructure
{
};

TEST_P(XLSWriteCompound, SecondSheetWithoutCellsIsWrittenEmptyAndSheetListPointsAtBothSheets)
{
    const TXLSVersion v = GetParam();
    {
        TXLSWrite w;
        w.SetXLSVersion(v);
        w.Sheets = {QStringLiteral("Weine"), QStringLiteral("Weiß & Rot")};
        w.FileName = path();
        w.OpenFile();
        // 400 different strings in column 0 put a sizeable string table in the globals. This
        // pushes the sheet BOFs far into the stream, so a wrong BOUNDSHEET offset shows.
        for (int r = 0; r < 400; ++r) // a string table of some size before the sheets
            w.WriteCell(0, r, QStringLiteral("Riesling Kabinett Nr. %1").arg(r), -1);
        w.CloseFile();
    }
    const QByteArray stream = streamOf(path(), v);
    const QList<Record> recs = records(stream);
    // 0x0085 is BOUNDSHEET. Its payload starts with the absolute stream offset of that sheet's BOF
    // header.
    const QList<Record> sheets = withId(recs, 0x0085);
    ASSERT_EQ(sheets.size(), 2);
    for (const Record &s : sheets) {
        const uint32_t pos = u32(s.data, 0);
        // The bounds check comes first, because the type word is read at pos + 6: 4 header bytes
        // plus 2 bytes of BOF payload.
        ASSERT_LT(qsizetype(pos) + 8, stream.size());
        EXPECT_EQ(u16(stream, pos), 0x0809) << "no BOF at the sheet's position";
        EXPECT_EQ(u16(stream, pos + 6), 0x0010) << "not a worksheet BOF";
    }

    // The same file is then read independently with xlrd, to check names and row counts as a
    // reader sees them.
    const QJsonObject book = readWithXlrd(path());
    const QJsonArray list = book["sheets"].toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toObject()["name"].toString(), "Weine");
    EXPECT_EQ(list.at(1).toObject()["name"].toString(), QStringLiteral("Weiß & Rot"));
    EXPECT_EQ(list.at(0).toObject()["nrows"].toInt(), 400);
    EXPECT_EQ(list.at(1).toObject()["nrows"].toInt(), 0);
    // xlrdCells is keyed {row, column}, the reverse of WriteCell's argument order.
    EXPECT_EQ(xlrdCells(book).value({399, 0}), QStringLiteral("Riesling Kabinett Nr. 399"));
}

// Records of one version's format only: 5.0/95 keeps its sheet references (EXTERNCOUNT,
// EXTERNSHEET); 97/2000 has no such records in that form. A 4.0 file carries the code page,
// fonts and number formats its cell formats refer to.
TEST_P(XLSWriteStructure, RecordsBelongToTheFileVersion)
{
    const TXLSVersion v = GetParam();
    writeBook(QStringLiteral("Lemberger"));
    const QList<Record> recs = records(streamOf(path(), v));
    // 0x0016 is EXTERNCOUNT and 0x0017 is EXTERNSHEET. Both are counted together.
    const int externs = int(withId(recs, 0x0016).size() + withId(recs, 0x0017).size());
    switch (v) {
    case TXLSVersion::xls97:
        EXPECT_EQ(externs, 0);
        break;
    case TXLSVersion::xls50:
        EXPECT_EQ(externs, 4); // globals and sheet: one EXTERNCOUNT and one EXTERNSHEET each
        break;
    case TXLSVersion::xls40: {
        EXPECT_EQ(externs, 0);
        // 0x0042 is CODEPAGE, and exactly one must be present, with value 1252.
        const QList<Record> codepage = withId(recs, 0x0042);
        ASSERT_EQ(codepage.size(), 1);
        EXPECT_EQ(u16(codepage.at(0).data, 0), 1252);
        // These are the 4.0 record ids for FONT (0x0231), FORMAT (0x041E) and XF (0x0443). The XF
        // count of 21 is fixed by the writer's defaults.
        const qsizetype fonts = withId(recs, 0x0231).size();
        const qsizetype formats = withId(recs, 0x041E).size();
        const QList<Record> xfs = withId(recs, 0x0443);
        EXPECT_EQ(xfs.size(), 21);
        for (const Record &x : xfs) {
            const int font = uint8_t(x.data.at(0));
            EXPECT_NE(font, 4); // font 4 never exists
            // Font index 4 is skipped in numbering, so an index above 4 refers to position font -
            // 1 in the FONT list. For example, index 5 needs at least 5 FONT records (position 4),
            // and index 3 needs at least 4.
            EXPECT_LT(font > 4 ? font - 1 : font, fonts);
            // The second XF byte is the format index, which must name one of the FORMAT records
            // written.
            EXPECT_LT(uint8_t(x.data.at(1)), formats);
        }
        // A 4.0 file holds one sheet and no sheet list.
        EXPECT_TRUE(withId(recs, 0x0085).isEmpty());
        break;
    }
    }
}

TEST_P(XLSWriteCompound, DefaultPageSetupHasNoMarginsAndScale46Portrait)
{
    const TXLSVersion v = GetParam();
    writeBook();
    const QByteArray stream = streamOf(path(), v);
    // Even a workbook without cells fills the 4096 bytes that keep the stream out of the
    // container's small-block area.
    EXPECT_GE(stream.size(), 4096);
    const QList<Record> recs = records(stream);
    // Ids 0x26–0x29 are the four margin records. None may be present.
    for (uint16_t id : {0x26, 0x27, 0x28, 0x29})
        EXPECT_TRUE(withId(recs, id).isEmpty()) << "margin record " << id;
    // 0x00A1 is SETUP, with a 34-byte payload. The word at 2 is the scale (46), the word at 4 must
    // be 1, and the options word at 10 is 2.
    const QList<Record> setup = withId(recs, 0x00A1);
    ASSERT_EQ(setup.size(), 1);
    EXPECT_EQ(setup.at(0).data.size(), 34);
    EXPECT_EQ(u16(setup.at(0).data, 2), 46);
    EXPECT_EQ(u16(setup.at(0).data, 4), 1);
    EXPECT_EQ(u16(setup.at(0).data, 10), 2); // portrait
}

// Tests of the XLSWriteStructure fixture run once per version, named Excel40, Excel50 and Excel97.
INSTANTIATE_TEST_SUITE_P(AllVersions, XLSWriteStructure,
                         ::testing::Values(TXLSVersion::xls40, TXLSVersion::xls50,
                                           TXLSVersion::xls97),
                         [](const auto &info) { return versionName(info.param); });
// Tests of the compound fixture skip 4.0, which has neither a container nor a sheet list.
INSTANTIATE_TEST_SUITE_P(CompoundVersions, XLSWriteCompound,
                         ::testing::Values(TXLSVersion::xls50, TXLSVersion::xls97),
                         [](const auto &info) { return versionName(info.param); });

// ---------------------------------------------------------------------------------------------
// Shared string table

// The strings of SST and its CONTINUE records; checks that no string shorter than a record
// crosses into the next one.
QStringList sstStrings(const QList<Record> &recs, quint32 *total, quint32 *unique)
{
    // Collects the SST (0x00FC) payload and the CONTINUE (0x003C) payloads directly after it. Any
    // other record after the SST ends the table. CONTINUEs before the SST are ignored.
    QList<QByteArray> parts;
    bool inSst = false;
    for (const Record &r : recs) {
        if (r.id == 0x00FC) {
            inSst = true;
            parts.append(r.data);
        } else if (inSst && r.id == 0x003C) {
            parts.append(r.data);
        } else if (inSst) {
            break;
        }
    }
    QStringList out;
    if (parts.isEmpty())
        return out;
    *total = u32(parts.at(0), 0);
    *unique = u32(parts.at(0), 4);
    int part = 0;
    qsizetype at = 8;
    while (out.size() < qsizetype(*unique)) {
        // A string header reached exactly at a part's end starts the next CONTINUE at offset 0. A
        // new string there carries no extra option byte, unlike the continuation of a split
        // string.
        if (at >= parts.at(part).size()) {
            ++part;
            at = 0;
            if (part >= parts.size()) {
                ADD_FAILURE() << "string table ends early";
                break;
            }
        }
        const QByteArray &p = parts.at(part);
        // Each string starts with a 16-bit character count and an option byte. Any nonzero option
        // byte is read as 16-bit characters, and no rich-text or extended fields are skipped.
        const int count = u16(p, at);
        bool wide = p.at(at + 2) != 0;
        at += 3;
        // 8224 is the largest record payload. For example, 300 one-byte characters need 303 bytes
        // and fit, while 20000 wide characters need 40003 bytes and must be split.
        const bool fitsInRecord = 3 + count * (wide ? 2 : 1) <= 8224;
        QString s;
        while (s.size() < count) {
            if (at >= parts.at(part).size()) {
                // Only a string too big for one record may continue into the next CONTINUE.
                EXPECT_FALSE(fitsInRecord) << "string " << out.size() << " split";
                ++part;
                // A split string continues after a one-byte option flag at the start of the next
                // CONTINUE. The character width may change there, so it is read again.
                wide = parts.at(part).at(0) != 0;
                at = 1;
            }
            const QByteArray &q = parts.at(part);
            // Each character is one byte (Latin-1) or one 16-bit UTF-16 unit.
            s += wide ? QChar(u16(q, at)) : QChar(uint8_t(q.at(at)));
            at += wide ? 2 : 1;
        }
        out.append(s);
    }
    return out;
}

TEST(XLSWriteStringTable, SameTextIsStoredOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("same.xls"));
    {
        TXLSWrite w;
        w.SetXLSVersion(TXLSVersion::xls97);
        w.FileName = file;
        w.OpenFile();
        // Column i % 10 and row i / 10 give a 10 × 100 block of one text. The next line adds a row
        // 100 cell with a text differing only in case.
        for (int i = 0; i < 1000; ++i)
            w.WriteCell(i % 10, i / 10, QStringLiteral("Dornfelder"), -1);
        w.WriteCell(0, 100, QStringLiteral("dornfelder"), -1); // letter case counts
        w.CloseFile();
    }
    quint32 total = 0, unique = 0;
    const QStringList strings =
        sstStrings(records(workbookStream(file, "Workbook")), &total, &unique);
    EXPECT_EQ(strings, (QStringList{QStringLiteral("Dornfelder"), QStringLiteral("dornfelder")}));
    // The test expects the total count to equal the unique count (2), not the 1001 cells written.
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(unique, 2u);
    const auto cells = xlrdCells(readWithXlrd(file));
    EXPECT_EQ(cells.size(), 1001);
    // i = 999 lands at row 99, column 9, the last cell of the block.
    EXPECT_EQ(cells.value({99, 9}), QStringLiteral("Dornfelder"));
    EXPECT_EQ(cells.value({100, 0}), QStringLiteral("dornfelder"));
}

TEST(XLSWriteStringTable, LargeTableContinuesWithoutSplittingShortStrings)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("large.xls"));
    QStringList written;
    for (int i = 0; i < 3000; ++i) {
        // Every third text has an en dash, outside Latin-1, so it is stored with 16-bit
        // characters. The others repeat a Latin-1 text 1 to 4 times. Every text is distinct.
        written << (i % 3 == 0 ? QStringLiteral("Grauburgunder Nr. %1 – Kaiserstuhl").arg(i)
                               : QStringLiteral("Müller-Thurgau %1").arg(i).repeated(1 + i % 4));
    }
    // Two texts longer than a record: 20000 wide characters (40000 bytes) and 32767 one-byte
    // characters. Both must be split across CONTINUE records.
    written << QStringLiteral("Ǆ").repeated(20000) << QStringLiteral("ä").repeated(32767);
    {
        TXLSWrite w;
        w.SetXLSVersion(TXLSVersion::xls97);
        w.FileName = file;
        w.OpenFile();
        for (int i = 0; i < written.size(); ++i)
            w.WriteCell(i % 7, i / 7, written.at(i), -1);
        w.CloseFile();
    }
    const QList<Record> recs = records(workbookStream(file, "Workbook"));
    EXPECT_GT(withId(recs, 0x003C).size(), 10);
    // No record, SST pieces included, may exceed the 8224-byte payload limit.
    for (const Record &r : recs)
        EXPECT_LE(r.data.size(), 8224);
    quint32 total = 0, unique = 0;
    EXPECT_EQ(sstStrings(recs, &total, &unique), written);
    EXPECT_EQ(unique, quint32(written.size()));

    const auto cells = xlrdCells(readWithXlrd(file));
    ASSERT_EQ(cells.size(), written.size());
    for (int i = 0; i < written.size(); ++i)
        ASSERT_EQ(cells.value({i / 7, i % 7}), written.at(i)) << "string " << i;
}

// Cells are entered into the table in two ways: gathered in batches, and at once while a record
// hook is set. A text must be found again whichever way it came first, whatever its length.
TEST(XLSWriteStringTable, TextsAreFoundAgainWhicheverWayTheyCame)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ways.xls"));
    QStringList texts;
    for (int n = 1; n <= 40; ++n) {
        // leftJustified followed by left makes each text exactly n characters: a prefix when n is
        // shorter than the phrase, and padded with 'x' (or 'ž') when longer. Each n gives one
        // Latin-1 text and one wide text.
        texts << QStringLiteral("Riesling Kabinett trocken, Mosel 2019")
                     .leftJustified(n, u'x')
                     .left(n);
        texts
            << QStringLiteral("Ǆ€ Grüner Veltliner Smaragd, Wachau").leftJustified(n, u'ž').left(n);
    }
    QStringList reversed(texts.crbegin(), texts.crend());
    TXLSWrite w;
    w.SetXLSVersion(TXLSVersion::xls97);
    w.FileName = file;
    w.OpenFile();
    int row = 0;
    auto writeAll = [&](const QStringList &list) {
        for (int i = 0; i < list.size(); ++i)
            w.WriteCell(i % 8, row + i / 8, list.at(i), -1);
        // row moves past the rows just used, 8 cells per row. For example, 40 texts take (40 + 7)
        // / 8 = 5 rows.
        row += int(list.size() + 7) / 8;
    };
    // The first 40 texts are lengths 1 to 20 of both kinds, because the list alternates the kinds
    // per n.
    writeAll(QStringList(texts.mid(0, 40))); // batched
    // The hook does nothing to the records. Setting it only switches the writer to the at-once
    // path named above.
    w.OnWriteData = [](TCustomXLSWrite &, TBIFFHeader &, uint8_t *&) {};
    // Reversed, the lengths 40 down to 21 come first and are new. Lengths 20 down to 1 were
    // already entered in batches.
    writeAll(reversed); // at once: half of them new
    w.OnWriteData = nullptr;
    writeAll(texts); // batched again: all known
    w.CloseFile();

    // Expected table order: the first batch as written, then each new text in the order the
    // reversed pass met it.
    QStringList expected = texts.mid(0, 40);
    for (const QString &t : reversed) {
        if (!expected.contains(t))
            expected << t;
    }
    quint32 total = 0, unique = 0;
    EXPECT_EQ(sstStrings(records(workbookStream(file, "Workbook")), &total, &unique), expected);
    EXPECT_EQ(unique, quint32(texts.size()));

    const auto cells = xlrdCells(readWithXlrd(file));
    // 40 + 80 + 80 = 200 cells, one per write, even though the table holds 80 texts.
    ASSERT_EQ(cells.size(), 40 + 2 * texts.size());
    // The second pass starts at row 5, column 0, with the first reversed text.
    EXPECT_EQ(cells.value({(40 + 7) / 8, 0}), reversed.first());
    // row ends at 5 + 10 + 10 = 25, so the last text (index 79) sits at row 24, column 79 % 8 = 7.
    EXPECT_EQ(cells.value({row - 1, int(texts.size() - 1) % 8}), texts.last());
}

// ---------------------------------------------------------------------------------------------
// Messages

std::string messageOf(const std::function<void()> &action)
{
    // Returns the text of an XLSWriteError, or "<no error>" when the action finishes. Any other
    // exception type passes through and fails the test.
    try {
        action();
    } catch (const XLSWriteError &e) {
        return e.what();
    }
    return "<no error>";
}

TEST(XLSWriteErrors, EachMistakeGivesItsMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("e.xls"));
    auto opened = [&](TXLSVersion v) {
        // Each case's writer is returned still open and is destroyed at the end of its case.
        auto w = std::make_unique<TXLSWrite>();
        w->SetXLSVersion(v);
        w->FileName = file;
        w->OpenFile();
        return w;
    };
    using V = TXLSVersion;
    // Each case pairs an action with the exact message text expected. The texts differ between the
    // 4.0 writer and the compound writers, and are compared byte for byte.
    const struct {
        const char *what;
        std::function<void()> action;
        std::string message;
    } cases[] = {
        {"version change while open", [&] { opened(V::xls97)->SetXLSVersion(V::xls50); },
         "Version can not be changed while file is open"},
        {"4.0 opened twice", [&] { opened(V::xls40)->OpenFile(); }, "File is already open"},
        {"5.0 opened twice", [&] { opened(V::xls50)->OpenFile(); }, "File is allready open"},
        {"97 opened twice", [&] { opened(V::xls97)->OpenFile(); }, "File is allready open"},
        {"blank file name",
         [&] {
             // A name of only spaces counts as missing, the same as no name at all in the 4.0
             // case.
             TXLSWrite w;
             w.FileName = QStringLiteral("   ");
             w.OpenFile();
         },
         "Filename is missing"},
        {"4.0 without file name",
         [&] {
             TXLSWrite w;
             w.SetXLSVersion(V::xls40);
             w.OpenFile();
         },
         "Filename is missing"},
        {"empty sheet name",
         [&] {
             TXLSWrite w;
             w.FileName = file;
             w.Sheets = {QStringLiteral("Eins"), QString()};
             w.OpenFile();
         },
         "Sheet Name is missing"},
        {"next sheet while closed", [&] { TXLSWrite().NextSheet(); },
         "Call to NextSheet without OpenFile"},
        {"next sheet after the last", [&] { opened(V::xls97)->NextSheet(); },
         "Sheet index out of range"},
        {"cell while closed", [&] { TXLSWrite().WriteCell(0, 0, QStringLiteral("x"), -1); },
         "Can not write cells when file is closed"},
        {"300 characters in 5.0",
         [&] { opened(V::xls50)->WriteCell(1, 2, QString(300, u'a'), -1); },
         "Cell R2,C1: String length more than 255 bytes"},
        {"256 characters in 4.0",
         [&] { opened(V::xls40)->WriteCell(3, 4, QString(256, u'ü'), -1); },
         "Cell R4,C3: String length more than 255 bytes"},
        {"32768 characters in 97",
         [&] { opened(V::xls97)->WriteCell(0, 7, QString(32768, u'a'), -1); },
         "Cell R7,C0: String length more than 32767 bytes"},
        {"format that does not exist",
         [&] { opened(V::xls97)->WriteCell(0, 0, QStringLiteral("x"), 0); },
         "Cell R0,C0: Format index out of range"},
        {"row beyond the sheet",
         [&] { opened(V::xls97)->WriteCell(0, 65536, QStringLiteral("x"), -1); },
         "Cell R65536,C0: Cell position out of range"},
        {"row beyond an Excel 5.0 sheet",
         [&] { opened(V::xls50)->WriteCell(0, 16384, QStringLiteral("x"), -1); },
         "Cell R16384,C0: Cell position out of range"},
        {"row beyond an Excel 4.0 sheet",
         [&] { opened(V::xls40)->WriteCell(0, 16384, QStringLiteral("x"), -1); },
         "Cell R16384,C0: Cell position out of range"},
        {"font list index", [&] { TFontList().Items(0); }, "Font index out of range"},
        {"record grown by the hook",
         [&] {
             auto w = opened(V::xls97);
             w->OnWriteData = [](TCustomXLSWrite &, TBIFFHeader &h, uint8_t *&) {
                 // A hook that grows a record past 8224 bytes is caught when the record is
                 // written.
                 h.Length = 8225;
             };
             w->WriteCell(0, 0, QStringLiteral("x"), -1);
         },
         "Data size to large, max 8224 bytes"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageOf(c.action), c.message) << c.what;

    // Texts up to the limits are written.
    const std::pair<V, int> limits[] = {
        {V::xls40, 255}, {V::xls50, 255}, {V::xls97, 300}, {V::xls97, 32767}};
    // Each limit is written to the same file name, replacing the previous one. Every 'ß' is one
    // byte in code page 1252, so 255 of them are exactly at the 4.0/5.0 limit.
    for (const auto &[v, length] : limits) {
        const QString text(length, u'ß');
        TXLSWrite w;
        w.SetXLSVersion(v);
        w.FileName = file;
        w.OpenFile();
        w.WriteCell(0, 0, text, -1);
        w.CloseFile();
        EXPECT_EQ(xlrdCells(readWithXlrd(file)).value({0, 0}), text) << versionName(v);
    }
}

TEST(XLSWriteErrors, ReservedExtnamesSizeStaysWithinARecord)
{
    TXLSWrite w;
    // The default is 256. Values below it are ignored, and values above a record's capacity are
    // capped: 8224 in 97, and 2080 once the version becomes 5.0, matching MaxBuffsize.
    EXPECT_EQ(w.ReservedExtnamesSize(), 256);
    w.SetReservedExtnamesSize(100); // below 256: ignored
    EXPECT_EQ(w.ReservedExtnamesSize(), 256);
    w.SetXLSVersion(TXLSVersion::xls97);
    w.SetReservedExtnamesSize(9000);
    EXPECT_EQ(w.ReservedExtnamesSize(), 8224);
    w.SetXLSVersion(TXLSVersion::xls50);
    EXPECT_EQ(w.ReservedExtnamesSize(), 2080);
    EXPECT_EQ(w.MaxBuffsize(), 2080);

    QTemporaryDir dir;
    w.FileName = dir.filePath(QStringLiteral("x.xls"));
    w.OpenFile();
    w.CloseFile();
    // The reserved space is written as a single record with id 0x0000, whose payload has the
    // reserved size.
    const QList<Record> filler = withId(records(workbookStream(w.FileName, "Book")), 0x0000);
    ASSERT_EQ(filler.size(), 1);
    EXPECT_EQ(filler.at(0).data.size(), 2080);
}

// The record hook sees the records written through the record writer and can change them;
// the fixed records bypass it.
TEST(XLSWriteErrors, RecordHookSeesAndChangesRecords)
{
    QTemporaryDir dir;
    QList<uint16_t> seen;
    TXLSWrite w;
    w.SetXLSVersion(TXLSVersion::xls97);
    w.FileName = dir.filePath(QStringLiteral("hook.xls"));
    // Adding a format makes format index 0 valid, and its font gives the one user XF that the hook
    // sees.
    w.Formats.Add().Font.Name = QStringLiteral("Courier New");
    w.OnWriteData = [&](TCustomXLSWrite &sender, TBIFFHeader &h, uint8_t *&data) {
        EXPECT_EQ(&sender, &w);
        seen.append(h.Id);
        if (h.Id == 0x00FD)
            data[4] = 15; // every cell onto the plain cell XF
    };
    w.OpenFile();
    w.WriteCell(0, 0, QStringLiteral("Trollinger"), 0);
    w.CloseFile();
    EXPECT_TRUE(seen.contains(0x0809));
    EXPECT_TRUE(seen.contains(0x00FD));
    // 0x00E0 is XF. The built-in XFs, like STYLE (0x0293), PALETTE (0x0092) and the SST, are
    // written without passing the hook.
    EXPECT_EQ(seen.count(0x00E0), 1); // the cell format's XF only
    EXPECT_FALSE(seen.contains(0x0293));
    EXPECT_FALSE(seen.contains(0x0092));
    EXPECT_FALSE(seen.contains(0x00FC));
    const QJsonObject book = readWithXlrd(w.FileName);
    EXPECT_EQ(xlrdCellXf(book, 0, 0), 15);
    EXPECT_EQ(xlrdCells(book).value({0, 0}), QStringLiteral("Trollinger"));
}

// ---------------------------------------------------------------------------------------------
// Failures while writing

QStringList folderEntries(const QString &path)
{
    // Hidden entries are listed too, so a leftover hidden temporary file would show.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// "previous export" under the given name, as an earlier export left it.
QByteArray writePrevious(const QString &target)
{
    // Fixed marker bytes stand for an earlier export. The QFile closes when it goes out of scope,
    // before the writer opens the same name.
    const QByteArray previous("previous export");
    QFile old(target);
    EXPECT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(previous);
    return previous;
}

TEST_P(XLSWriteStructure, FailedWriteLeavesNoHalfWrittenFile)
{
    const TXLSVersion v = GetParam();
    const QString target = path();
    const QByteArray previous = writePrevious(target);
    TXLSWrite w;
    w.SetXLSVersion(v);
    w.FileName = target;
    w.OpenFile();
    w.WriteCell(0, 0, QStringLiteral("Silvaner"), -1);
    // While the file is being written the old one stays as it was.
    EXPECT_EQ(fileBytes(target), previous);
    // Something takes the name meanwhile so that the new file cannot replace it.
    ASSERT_TRUE(QFile::remove(target));
    // A non-empty folder now holds the target name, so CloseFile cannot put the finished file
    // there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("book.xls/inner")));

    // CloseFile must report this as an XLSWriteError with a message. Any other exception type
    // would escape messageOf.
    const std::string message = messageOf([&] { w.CloseFile(); });
    EXPECT_NE(message, "<no error>");
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(w.FileIsOpen());
    // The only entry left is the blocking folder, so the temporary file was removed on failure.
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("book.xls")});
    EXPECT_TRUE(QFileInfo(target).isDir());

    // The writer is closed and writes the next file.
    w.FileName = dir.filePath(QStringLiteral("next.xls"));
    w.OpenFile();
    w.WriteCell(0, 0, QStringLiteral("Silvaner"), -1);
    w.CloseFile();
    EXPECT_EQ(xlrdCells(readWithXlrd(w.FileName)).value({0, 0}), QStringLiteral("Silvaner"));
}

TEST_P(XLSWriteStructure, FolderThatCannotTakeTheFileIsReportedAtOpening)
{
    TXLSWrite w;
    w.SetXLSVersion(GetParam());
    // The subfolder does not exist, so OpenFile must fail at once and create nothing in the test
    // folder.
    w.FileName = dir.filePath(QStringLiteral("missing/book.xls"));
    const std::string message = messageOf([&] { w.OpenFile(); });
    EXPECT_NE(message, "<no error>");
    EXPECT_FALSE(w.FileIsOpen());
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());
}

// An export that fails half way is abandoned: by Discard, by a failure inside the writer that
// leaves the file unfinishable, or by destroying the writer before CloseFile. The file the
// user had stays as it was and no temporary file is left behind.
TEST_P(XLSWriteStructure, AbandonedWriteKeepsThePreviousFile)
{
    const TXLSVersion v = GetParam();
    const struct {
        const char *how;
        std::function<void(std::unique_ptr<TXLSWrite> &)> abandon;
        bool compoundOnly;
    } cases[] = {
        {"Discard", [](std::unique_ptr<TXLSWrite> &w) { w->Discard(); }, false},
        {"destroyed", [](std::unique_ptr<TXLSWrite> &w) { w.reset(); }, false},
        {"hook refuses the next sheet",
         [](std::unique_ptr<TXLSWrite> &w) {
             w->OnWriteData = [](TCustomXLSWrite &, TBIFFHeader &h, uint8_t *&) {
                 // Setting the BOF length to 9000, over the 8224 limit, makes writing the second
                 // sheet's BOF fail. This needs a second sheet, which 4.0 files lack.
                 if (h.Id == 0x0809)
                     h.Length = 9000;
             };
             EXPECT_NE(messageOf([&] { w->NextSheet(); }), "<no error>");
         },
         true},
    };
    for (const auto &c : cases) {
        if (c.compoundOnly && v == TXLSVersion::xls40)
            continue;
        // The earlier export is rewritten for each case, so each abandonment is checked against
        // it.
        const QByteArray previous = writePrevious(path());
        auto w = std::make_unique<TXLSWrite>();
        w->SetXLSVersion(v);
        w->Sheets = {QStringLiteral("Weine"), QStringLiteral("Lager")};
        // 4.0 holds one sheet, so the second name is dropped.
        if (v == TXLSVersion::xls40)
            w->Sheets.removeLast();
        w->FileName = path();
        w->OpenFile();
        w->WriteCell(2, 1, QStringLiteral("Kerner"), -1);
        c.abandon(w);
        // A destroyed writer is null, and any other must be closed.
        EXPECT_TRUE(!w || !w->FileIsOpen()) << c.how;
        EXPECT_EQ(fileBytes(path()), previous) << c.how;
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("book.xls")}) << c.how;
        if (w) {
            // Nothing is left over for the next file, and closing again does nothing.
            w->CloseFile();
            EXPECT_EQ(fileBytes(path()), previous) << c.how;
            w->OnWriteData = nullptr;
            w->FileName = dir.filePath(QStringLiteral("next.xls"));
            w->OpenFile();
            w->WriteCell(0, 0, QStringLiteral("Müller-Thurgau"), -1);
            w->CloseFile();
            const QJsonObject book = readWithXlrd(w->FileName);
            // Only the new cell appears. The abandoned "Kerner" at row 1, column 2 does not carry
            // over.
            EXPECT_EQ(xlrdCells(book).keys(), (QList<QPair<int, int>>{{0, 0}})) << c.how;
            // The next file is removed, so the folder check in the next case again finds book.xls
            // only.
            ASSERT_TRUE(QFile::remove(w->FileName));
        }
    }
}

TEST(XLSWriteSheetNames, NamesThatSpreadsheetProgramsRefuseAreRefused)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("names.xls"));
    const QByteArray previous = writePrevious(target);
    // Every refusal gives the name in quotes followed by this fixed text.
    const QString rules = QStringLiteral("is invalid: at most 31 characters, none of []:*?/\\");
    const struct {
        QString name;
        bool accepted;
    } cases[] = {
        {QString(31, u'W'), true},
        {QStringLiteral("Dorvane 2000 \"Tresquin\""), true},
        {QStringLiteral("Keller (alt) - Übersicht!"), true},
        {QString(32, u'W'), false},
        {QStringLiteral("Weine [2023]"), false},
        {QStringLiteral("Lage: Hang"), false},
        {QStringLiteral("Top*"), false},
        {QStringLiteral("Was?"), false},
        {QStringLiteral("Rot/Weiß"), false},
        {QStringLiteral("C:\\Keller"), false},
    };
    // The same rules hold in all three versions.
    for (TXLSVersion v : {TXLSVersion::xls40, TXLSVersion::xls50, TXLSVersion::xls97}) {
        for (const auto &c : cases) {
            TXLSWrite w;
            w.SetXLSVersion(v);
            w.Sheets = {c.name};
            w.FileName = target;
            const std::string message = messageOf([&] { w.OpenFile(); });
            if (c.accepted) {
                EXPECT_EQ(message, "<no error>") << c.name.toStdString();
                // An accepted name has opened the file. Discard abandons it, so the target keeps
                // the earlier bytes.
                w.Discard();
                continue;
            }
            EXPECT_EQ(QString::fromStdString(message),
                      QStringLiteral("Sheet name \"%1\" ").arg(c.name) + rules)
                << versionName(v);
            // A refused name leaves the writer closed.
            EXPECT_FALSE(w.FileIsOpen());
        }
    }
    // After all 30 attempts, the earlier export is still unchanged.
    EXPECT_EQ(fileBytes(target), previous);
}

// 97/2000 files keep sheet names outside Latin-1 as Unicode; 5.0/95 in code page 1252.
TEST(XLSWriteSheetNames, NamesReadBackInEachVersion)
{
    QTemporaryDir dir;
    const struct {
        TXLSVersion v;
        QString name;
        QString read;
    } cases[] = {
        {TXLSVersion::xls97, QStringLiteral("Keller – Ǆ 日本"), QStringLiteral("Keller – Ǆ 日本")},
        {TXLSVersion::xls50, QStringLiteral("Keller – Ǆ 日本"), QStringLiteral("Keller – ? ??")},
        {TXLSVersion::xls50, QStringLiteral("Dorvane 2000 \"Tresquin\""),
         QStringLiteral("Dorvane 2000 \"Tresquin\"")},
    };
    for (const auto &c : cases) {
        TXLSWrite w;
        w.SetXLSVersion(c.v);
        w.Sheets = {c.name};
        w.FileName = dir.filePath(QStringLiteral("names.xls"));
        // The file is opened and closed with no cells, so only the sheet name is stored. Each case
        // replaces names.xls.
        w.OpenFile();
        w.CloseFile();
        const QJsonObject book = readWithXlrd(w.FileName);
        EXPECT_EQ(book["sheets"].toArray().at(0).toObject()["name"].toString(), c.read)
            << versionName(c.v);
    }
}

} // namespace
