// Workbook reader on streams built record by record: formula tokens of every size, the work a
// formula may cost, shared formulas beyond the sheet's used range, long formula text results,
// the built-in date formats, and file names of any length.
#include "test_xlsread_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace xlsread_test;

namespace
{

QByteArray le16(int v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray f64(double v)
{
    QByteArray b(8, '\0');
    qToLittleEndian<double>(v, b.data());
    return b;
}

// A plain 97/2000 worksheet stream: its BOF, the records, its EOF.
QByteArray biff8Sheet(const QByteArray &records)
{
    return record(0x0809, QByteArray::fromHex("00061000bb0dcc070000000006000000")) + records +
           record(0x000A, {});
}

// A plain 2.1 worksheet stream.
QByteArray biff2Sheet(const QByteArray &records)
{
    return record(0x0009, QByteArray::fromHex("02001000")) + records + record(0x000A, {});
}

// FORMULA records with a cached number and the given tokens.
QByteArray biff8Formula(int row, int col, const QByteArray &tokens,
                        const QByteArray &result = f64(0))
{
    return record(0x0006, le16(row) + le16(col) + le16(15) + result + le16(0) + le32(0) +
                              le16(int(tokens.size())) + tokens);
}

QByteArray biff2Formula(int row, int col, const QByteArray &tokens)
{
    return record(0x0006, le16(row) + le16(col) + QByteArray(3, '\0') + f64(0) +
                              QByteArray(1, '\0') + QByteArray(1, char(tokens.size())) + tokens);
}

// A shared formula over rows r1..r2 and columns c1..c2.
QByteArray sharedFormula(int r1, int r2, int c1, int c2, const QByteArray &tokens)
{
    return record(0x04BC, le16(r1) + le16(r2) + QByteArray(1, char(c1)) + QByteArray(1, char(c2)) +
                              le16(0) + le16(int(tokens.size())) + tokens);
}

QString formulaAt(const Capture &cap, int row, int col)
{
    auto it = cap.formulas.find({0, row, col});
    return it == cap.formulas.end() ? QStringLiteral("<none>") : it->second;
}

// ---- Token sizes ---------------------------------------------------------------------------

TEST(XLSReadStreams, ReferenceSubexpressionHeadersHaveTheirVersionsSizes)
{
    // Each formula holds a sub-expression header followed by A1 * 2 (or A1 + 1): the reference
    // and the rest are only found when the header is stepped over by its own size.
    const QByteArray biff8Rest = QByteArray::fromHex("240000"
                                                     "00c0"
                                                     "1e0100"
                                                     "03"); // A1+1
    const QByteArray biff2Rest = QByteArray::fromHex("2400c000"
                                                     "1e0200"
                                                     "05"); // A1*2
    const struct {
        const char *what;
        bool biff8;
        QByteArray header;
    } cases[] = {
        {"97 area", true,
         QByteArray::fromHex("26"
                             "00000000"
                             "0500")},
        {"97 area N", true,
         QByteArray::fromHex("2e"
                             "0500")},
        {"97 no memory N", true,
         QByteArray::fromHex("2f"
                             "0500")},
        {"2.1 area", false,
         QByteArray::fromHex("26"
                             "00000000")},
        {"2.1 error", false,
         QByteArray::fromHex("27"
                             "00000000")},
        {"2.1 no memory", false,
         QByteArray::fromHex("28"
                             "00000000")},
        {"2.1 area N", false,
         QByteArray::fromHex("2e"
                             "04")},
        {"2.1 no memory N", false,
         QByteArray::fromHex("2f"
                             "04")},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = c.biff8 ? biff8Sheet(biff8Formula(0, 3, c.header + biff8Rest))
                                         : biff2Sheet(biff2Formula(0, 3, c.header + biff2Rest));
        TempFile file(bytes);
        Capture cap(file.path);
        cap.reader.Read();
        EXPECT_TRUE(cap.reader.Complete()) << c.what;
        EXPECT_EQ(formulaAt(cap, 0, 3), c.biff8 ? QStringLiteral("A1+1") : QStringLiteral("A1*2"))
            << c.what;
    }
}

// ---- Bounded work --------------------------------------------------------------------------

TEST(XLSReadStreams, SmallFilesWithHugeFormulaWorkEndSoon)
{
    // Files of a few kilobytes whose formula texts, decoded for every cell, would take hours:
    // one shared formula of 8209 parentheses around a relative reference over 262,144 cells,
    // and forty shared formulas "1" over as many cells each. The reader decodes what its work
    // allowance pays for, says once that the rest was left out, and goes on.
    const int depth = 8209;
    const QByteArray nested = QByteArray::fromHex("2c000000c0") + QByteArray(depth, '\x15');
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += sharedFormula(0, 1023, 0, 255, QByteArray::fromHex("1e0100"));
    const struct {
        const char *what;
        QByteArray records;
        QString firstText;
    } cases[] = {
        {"nested", sharedFormula(0, 1023, 0, 255, nested),
         QString(depth, u'(') + QStringLiteral("A1") + QString(depth, u')')},
        {"many", many, QStringLiteral("1")},
    };
    const QString message = QStringLiteral("Too many formula texts, the rest are left out");
    for (const auto &c : cases) {
        TempFile file(biff8Sheet(c.records));
        ASSERT_LT(QFileInfo(file.path).size(), 9000);
        Capture cap(file.path);
        cap.answerYes = true;
        QElapsedTimer clock;
        clock.start();
        cap.reader.Read();
        EXPECT_LT(clock.elapsed(), 60000) << c.what;

        ASSERT_EQ(cap.prompts.size(), 1) << c.what;
        EXPECT_TRUE(cap.prompts.first().startsWith("YesNo: " + message + "\rRec# ")) << c.what;
        ASSERT_EQ(cap.reader.DroppedRecords().size(), 1) << c.what;
        EXPECT_TRUE(cap.reader.DroppedRecords().first().endsWith(message)) << c.what;
        EXPECT_FALSE(cap.reader.Complete()) << c.what;
        EXPECT_FALSE(cap.reader.Stopped()) << c.what;
        EXPECT_GT(cap.formulas.size(), 10u) << c.what;
        EXPECT_LT(cap.formulas.size(), 40u * 262144u) << c.what;
        EXPECT_EQ(formulaAt(cap, 0, 0), c.firstText) << c.what;
    }
}

TEST(XLSReadStreams, EveryFormulaCellWithARecordOfItsOwnIsRead)
{
    // A sheet of 6000 rows whose column A adds up columns B to K, once with a formula record
    // per cell and once as a 97/2000 writer stores it: one shared formula and per cell a
    // record that points to it. Their texts together are far longer than any fixed allowance
    // of the reader would pay for; every one of them must still arrive.
    const int rows = 6000;
    // B+C+...+K of one row: absolute rows in tRef, or the cell's own row in tRefN.
    auto sum = [](const char *ptg, int row) {
        QByteArray tokens;
        for (int k = 1; k <= 10; ++k) {
            tokens += QByteArray::fromHex(ptg) + le16(row) + le16(0xC000 | k);
            if (k > 1)
                tokens += QByteArray::fromHex("03");
        }
        return tokens;
    };
    auto expected = [](int row) {
        QStringList refs;
        for (char c = 'B'; c <= 'K'; ++c)
            refs << QLatin1Char(c) + QString::number(row + 1);
        return refs.join(u'+');
    };
    QByteArray ownRecords, sharedRecords;
    const QByteArray exp = QByteArray::fromHex("01") + le16(0) + le16(0);
    for (int row = 0; row < rows; ++row) {
        ownRecords += biff8Formula(row, 0, sum("24", row));
        sharedRecords += biff8Formula(row, 0, exp);
        if (row == 0)
            sharedRecords += sharedFormula(0, rows - 1, 0, 0, sum("2c", 0));
    }
    const struct {
        const char *what;
        QByteArray records;
    } cases[] = {{"own records", ownRecords}, {"shared formula", sharedRecords}};
    for (const auto &c : cases) {
        TempFile file(biff8Sheet(c.records));
        Capture cap(file.path);
        cap.reader.Read();
        EXPECT_TRUE(cap.prompts.isEmpty()) << c.what << ": " << cap.prompts.join('|').toStdString();
        EXPECT_TRUE(cap.reader.Complete()) << c.what;
        ASSERT_EQ(cap.formulas.size(), size_t(rows)) << c.what;
        qint64 characters = 0;
        for (const auto &f : cap.formulas)
            characters += f.second.size();
        EXPECT_GT(characters, 256 * 1024) << c.what;
        for (int row : {0, 9, 99, 4321, rows - 1})
            EXPECT_EQ(formulaAt(cap, row, 0), expected(row)) << c.what;
    }
}

TEST(XLSReadStreams, OperatorsAroundLongOperandsKeepTheirOrder)
{
    // Signs, percents and parentheses applied one after the other to operands built the same
    // way, joined by an operator and passed to functions.
    const QByteArray a1 = QByteArray::fromHex("2400000000"); // $A$1
    const QByteArray b2 = QByteArray::fromHex("24010001c0"); // B2
    QByteArray tokens = a1 + b2 +
                        QByteArray::fromHex("03"
                                            "15"
                                            "13"); // -($A$1+B2)
    tokens += a1;
    for (int i = 0; i < 3; ++i)
        tokens += QByteArray::fromHex("13"
                                      "14"
                                      "15"); // -x, then x%, then (x)
    tokens += b2 + QByteArray::fromHex("15"
                                       "03"); // ... + (B2)
    tokens += QByteArray::fromHex("1e0200"
                                  "22021b00"); // ROUND(...; 2)
    tokens += QByteArray::fromHex("08");       // the two texts joined by &
    TempFile file(biff8Sheet(biff8Formula(2, 2, tokens)));
    Capture cap(file.path);
    cap.reader.Read();
    EXPECT_TRUE(cap.reader.Complete());
    EXPECT_EQ(formulaAt(cap, 2, 2), QStringLiteral("-($A$1+B2)&ROUND((-(-(-$A$1%)%)%)+(B2);2)"));
}

// ---- Shared formulas -----------------------------------------------------------------------

TEST(XLSReadStreams, SharedFormulaCellsBeyondTheUsedRangeAreRead)
{
    // DIMENSIONS says rows 0..1 and columns 0..1; the shared formula covers rows 0..3 of
    // column 1, each cell referring to the cell on its left.
    const QByteArray dimensions = record(0x0200, le32(0) + le32(2) + le16(0) + le16(2) + le16(0));
    const QByteArray left = QByteArray::fromHex("2c0000ffc0"); // same row, one column left
    TempFile file(biff8Sheet(dimensions + sharedFormula(0, 3, 1, 1, left)));
    Capture cap(file.path);
    cap.reader.Read();
    EXPECT_TRUE(cap.reader.Complete());
    ASSERT_EQ(cap.formulas.size(), 4u);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(formulaAt(cap, row, 1), QStringLiteral("A%1").arg(row + 1));
}

// ---- Formula text results ------------------------------------------------------------------

TEST(XLSReadStreams, LongFormulaTextResultGoesOnInContinueRecords)
{
    // The text of 9000 characters: 8221 one-byte characters in the STRING record, the rest as
    // two-byte characters in a CONTINUE record. A shared formula stands between the formula
    // and its text, and a number cell follows.
    const QString narrow(8221, u'a'), wide(779, u'ä');
    QByteArray continued(1, '\x01');
    for (QChar c : wide)
        continued += le16(c.unicode());
    const QByteArray stringResult = QByteArray::fromHex("000000000000ffff");
    const QByteArray records =
        biff8Formula(0, 0, QByteArray::fromHex("1e0100"), stringResult) +
        sharedFormula(0, 0, 1, 1, QByteArray::fromHex("1e0700")) +
        record(0x0207, le16(9000) + QByteArray(1, '\0') + narrow.toLatin1()) +
        record(0x003C, continued) + record(0x0203, le16(1) + le16(0) + le16(15) + f64(4.5));
    TempFile file(biff8Sheet(records));
    Capture cap(file.path);
    cap.reader.Read();
    EXPECT_TRUE(cap.reader.Complete()) << cap.reader.DroppedRecords().join(u'\n').toStdString();
    const Cell *text = cap.at(0, 0, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kind, QStringLiteral("text"));
    EXPECT_TRUE(text->formulaValue);
    EXPECT_EQ(text->text.size(), 9000);
    EXPECT_EQ(text->text, narrow + wide);
    EXPECT_EQ(formulaAt(cap, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(formulaAt(cap, 0, 1), QStringLiteral("7"));
    const Cell *number = cap.at(0, 1, 0);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->number, 4.5);
}

// ---- Dates ---------------------------------------------------------------------------------

TEST(XLSReadStreams, BuiltInDateFormatsStayDates)
{
    auto format = [](int number, const char *text) {
        const QByteArray t(text);
        return record(0x041E, le16(number) + le16(int(t.size())) + QByteArray(1, '\0') + t);
    };
    auto xf = [](int number) {
        QByteArray data(20, '\0');
        data[2] = char(number & 0xFF);
        data[3] = char(number >> 8);
        return record(0x00E0, data);
    };
    const struct {
        int format;
        const char *kind;
    } cases[] = {
        {14, "date"},    // built-in date, redefined below as a number format
        {22, "date"},    // built-in date and time, redefined the same way
        {164, "number"}, // custom number format
        {165, "date"},   // custom date format
        {166, "date"},   // the same in capitals, as some writers store it
        {2, "number"},   // built-in number format without a record
    };
    QByteArray records = format(14, "0.00") + format(22, "#,##0") + format(164, "0.00") +
                         format(165, "dd.mm.yyyy") + format(166, "DD.MM.YYYY");
    for (const auto &c : cases)
        records += xf(c.format);
    for (int i = 0; i < int(std::size(cases)); ++i)
        records += record(0x0203, le16(i) + le16(0) + le16(i) + f64(45000));
    TempFile file(biff8Sheet(records));
    Capture cap(file.path);
    cap.reader.Read();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Cell *cell = cap.at(0, i, 0);
        ASSERT_NE(cell, nullptr) << cases[i].format;
        EXPECT_EQ(cell->kind, QLatin1String(cases[i].kind)) << cases[i].format;
    }
}

// ---- File names ----------------------------------------------------------------------------

TEST(XLSReadStreams, FileNameLongerThan255CharactersIsReadWhole)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    for (int i = 0; i < 3; ++i)
        folder += QLatin1Char('/') + QString(100, QChar(u'a' + i));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Weinkeller Übersicht.xls");
    ASSERT_GT(path.size(), 300);
    ASSERT_TRUE(QFile::copy(fixture("handmade8.xls"), path));

    Capture cap(path);
    cap.reader.Read();
    EXPECT_EQ(cap.reader.Version(), 6);
    EXPECT_TRUE(cap.reader.Complete()) << cap.reader.StopReason().toStdString();
    const Cell *first = cap.at(0, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->formulaValue);
}

} // namespace
