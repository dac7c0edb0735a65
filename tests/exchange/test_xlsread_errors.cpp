// Workbook reader: error levels, dropped and refused records, truncated, encrypted and damaged
// files, progress.
#include "test_xlsread_support.h"

#include <gtest/gtest.h>

using namespace xlsread_test;

namespace
{

// biff4.xls with extra bytes inserted right after its 10-byte BOF record.
QByteArray biff4With(const QByteArray &inserted)
{
    QByteArray bytes = fixtureBytes("biff4.xls");
    return bytes.left(10) + inserted + bytes.mid(10);
}

// A LABEL record whose text is longer than the record.
const QByteArray badLabel = record(0x0204, QByteArray("\x05\x00\x00\x00\x00\x00\x20\x00"
                                                      "abc",
                                                      11));

// ---- Error levels --------------------------------------------------------------------------

TEST(XLSReadErrors, ErrorLevelsDecideWhetherReadingGoesOn)
{
    const QString message = QStringLiteral("Record data too short (0204)");
    const struct {
        TXLSErrorLevel level;
        bool answerYes;
        bool prompt; // a prompt is connected
        QStringList prompts;
        bool stopped;
        bool laterCellsRead;
    } cases[] = {
        {xelMessage, true, true, {"YesNo: " + message + "\rRec# 2\rContinue?"}, false, true},
        {xelMessage, false, true, {"YesNo: " + message + "\rRec# 2\rContinue?"}, true, false},
        {xelMessage, true, false, {}, true, false},
        {xelException, true, true, {"OK: " + message}, true, false},
        {xelIgnore, false, true, {}, false, true},
    };
    // Record 1 is the inserted NUMBER (the BOF was taken when the file was opened), 2 the bad
    // LABEL.
    const QByteArray number = record(0x0203, QByteArray("\x05\x00\x00\x00\x00\x00", 6) +
                                                 QByteArray::fromHex("000000000000f03f"));
    TempFile file(biff4With(number + badLabel));
    for (const auto &c : cases) {
        Capture cap(file.path);
        cap.reader.ErrorLevel = c.level;
        cap.answerYes = c.answerYes;
        if (!c.prompt)
            cap.reader.ErrorPrompt = nullptr;
        cap.reader.Read();
        EXPECT_EQ(cap.prompts, c.prompts) << int(c.level);
        EXPECT_EQ(cap.reader.Stopped(), c.stopped) << int(c.level);
        EXPECT_FALSE(cap.reader.Complete());
        if (c.stopped)
            EXPECT_EQ(cap.reader.StopReason(), message);
        else
            EXPECT_EQ(cap.reader.DroppedRecords(), QStringList{"Rec# 2: " + message});
        ASSERT_NE(cap.at(0, 5, 0), nullptr); // read before the failing record
        EXPECT_EQ(cap.at(0, 0, 1) != nullptr, c.laterCellsRead) << int(c.level);
        EXPECT_EQ(cap.progress.back(), 100);
    }
}

TEST(XLSReadErrors, OverlongRecordIsDroppedNotDecoded)
{
    // A NUMBER record longer than any record may be: its data must not be taken for a cell,
    // neither from itself nor from the bytes of the record before it.
    const QByteArray number = record(0x0203, QByteArray("\x07\x00\x00\x00\x00\x00", 6) +
                                                 QByteArray::fromHex("0000000000002440"));
    QByteArray longRec = header(0x0203, 3000) + QByteArray(3000, '\x01');
    TempFile file(biff4With(number + longRec));
    Capture cap(file.path);
    cap.reader.ErrorLevel = xelIgnore;
    int rowSeven = 0;
    cap.reader.OnNumberCell = [&](TXLSRead *, int, int row, int, double, bool) {
        rowSeven += row == 7;
    };
    cap.reader.Read();
    EXPECT_EQ(cap.reader.DroppedRecords(), QStringList{"Rec# 2: Record too long (3000 bytes)"});
    EXPECT_EQ(rowSeven, 1);
    ASSERT_NE(cap.at(0, 3, 0), nullptr); // the records after it are read
    EXPECT_EQ(cap.at(0, 3, 0)->text, QStringLiteral("Wein"));
}

TEST(XLSReadErrors, EncryptedWorkbookAlwaysStops)
{
    for (TXLSErrorLevel level : {xelException, xelMessage, xelIgnore}) {
        Capture cap(fixture("encrypted.xls"));
        cap.reader.ErrorLevel = level;
        cap.answerYes = true;
        cap.reader.Read();
        EXPECT_TRUE(cap.reader.Stopped());
        EXPECT_EQ(cap.reader.StopReason(), QStringLiteral("Can not read, file is encrypted"));
        EXPECT_TRUE(cap.cells.empty());
        const QStringList shown =
            level == xelIgnore ? QStringList{} : QStringList{"OK: Can not read, file is encrypted"};
        EXPECT_EQ(cap.prompts, shown);
    }
}

TEST(XLSReadErrors, TruncatedSheetIsReportedIncomplete)
{
    const QByteArray full = fixtureBytes("biff4.xls");
    // Cut inside the last FORMULA record, and right before the EOF record.
    for (int cut : {int(full.size()) - 20, int(full.size()) - 4}) {
        TempFile file(full.left(cut));
        Capture cap(file.path);
        cap.reader.Read();
        EXPECT_TRUE(cap.reader.Stopped()) << cut;
        EXPECT_EQ(cap.reader.StopReason(), QStringLiteral("Unexpected end of file"));
        EXPECT_NE(cap.at(0, 0, 0), nullptr);
        EXPECT_EQ(cap.progress.back(), 100);
    }
}

TEST(XLSReadErrors, SharedStringErrors)
{
    // A plain BIFF8 stream: BOF, SST, a LABELSST cell, EOF.
    const QByteArray bof = record(0x0809, QByteArray::fromHex("00061000bb0dcc070000000006000000"));
    const QByteArray eof = record(0x000A, {});
    const QByteArray cell = record(0x00FD, QByteArray::fromHex("0000000000000000000000"));
    const struct {
        QByteArray sst;
        const char *message;
    } cases[] = {
        // two strings announced, one present, and no CONTINUE record
        {record(0x00FC, QByteArray::fromHex("0200000002000000"
                                            "030000414243")),
         "CONTINUE record missing"},
        // a string longer than the record
        {record(0x00FC, QByteArray::fromHex("0100000001000000"
                                            "0a0000414243")),
         "CONTINUE record missing"},
        {record(0x00FC, QByteArray::fromHex("0100000001000000"
                                            "030000414243")) +
             record(0x003C, QByteArray::fromHex("00")),
         nullptr},
        {record(0x00FC, QByteArray::fromHex("0100000001000000"
                                            "030020414243")),
         "Unhandled string in SST [20]"},
        {record(0x00FC, QByteArray::fromHex("0100000001000000"
                                            "0500004142")) +
             record(0x003C, QByteArray::fromHex("07434445")),
         "Unknown string [07] in SST"},
        {record(0x00FC, QByteArray::fromHex("0100000001000000"
                                            "030008")),
         "SST Buffer owerflow (2)"},
    };
    for (const auto &c : cases) {
        TempFile file(bof + c.sst + cell + eof);
        Capture cap(file.path);
        cap.reader.ErrorLevel = xelIgnore;
        cap.reader.Read();
        if (!c.message) {
            EXPECT_TRUE(cap.reader.Complete());
            ASSERT_NE(cap.at(0, 0, 0), nullptr);
            EXPECT_EQ(cap.at(0, 0, 0)->text, QStringLiteral("ABC"));
            continue;
        }
        ASSERT_FALSE(cap.reader.DroppedRecords().isEmpty()) << c.message;
        EXPECT_TRUE(cap.reader.DroppedRecords().first().endsWith(QLatin1String(c.message)))
            << cap.reader.DroppedRecords().first().toStdString();
    }
}

TEST(XLSReadErrors, HugeSharedFormulaRangeIsRefused)
{
    const QByteArray bof = record(0x0809, QByteArray::fromHex("00061000bb0dcc070000000006000000"));
    // rows 0..65535, columns 0..255, formula "1"
    const QByteArray shr = record(0x04BC, QByteArray::fromHex("0000ffff00ff0000"
                                                              "0300"
                                                              "1e0100"));
    TempFile file(bof + shr + record(0x000A, {}));
    Capture cap(file.path);
    cap.reader.ErrorLevel = xelIgnore;
    cap.reader.Read();
    EXPECT_EQ(cap.reader.DroppedRecords(), QStringList{"Rec# 1: Shared formula range too large"});
    EXPECT_TRUE(cap.formulas.empty());
}

TEST(XLSReadErrors, ProgressStaysWithinAHundred)
{
    // biff2.xls is smaller than 100 bytes per percent: positions must not be taken as percents.
    for (const char *name : {"biff2.xls", "xlwt8.xls"}) {
        Capture cap(fixture(name));
        cap.reader.Read();
        ASSERT_FALSE(cap.progress.empty());
        int last = 0;
        for (int v : cap.progress) {
            EXPECT_GE(v, last) << name;
            EXPECT_LE(v, 100) << name;
            last = v;
        }
        EXPECT_EQ(cap.progress.back(), 100);
    }
}

TEST(XLSReadErrors, LoopedSectorChainEndsTheRead)
{
    // The Workbook stream's second sector points back at its first.
    Capture cap(fixture("cycle.xls"));
    cap.reader.Read();
    EXPECT_TRUE(cap.reader.Stopped());
    EXPECT_EQ(cap.reader.StopReason(), QStringLiteral("Cannot read the workbook stream"));
}

TEST(XLSReadErrors, ReadsAgainFromTheStart)
{
    Capture cap(fixture("handmade8.xls"));
    cap.reader.Read();
    const auto first = cap.cells.size();
    const auto fonts = cap.reader.Fonts().size();
    cap.cells.clear();
    cap.sheet = 0;
    cap.reader.Read();
    EXPECT_EQ(cap.cells.size(), first);
    EXPECT_EQ(cap.reader.Fonts().size(), fonts);
}

} // namespace
