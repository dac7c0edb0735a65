// Workbook reader: values against python3-xlrd, versions, sheets, formulas, layout records.
#include "test_xlsread_support.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <array>

#include <gtest/gtest.h>

using namespace xlsread_test;

namespace
{

// ---- Every cell value as python3-xlrd reads it (fixtures/xlrd_dump.py) ----------------------

class XlrdOracle : public ::testing::TestWithParam<const char *>
{
};

// Reads one fixture and compares it with the dump next to it. Each non-empty dump line has five
// tab-separated fields: sheet, row, column, kind and value. Text and bool cells are compared by
// their text, and every other kind by its number. A final pass fails on any non-blank cell the
// dump does not list.
TEST_P(XlrdOracle, ReadsEveryCellAsXlrdDoes)
{
    Capture cap(fixture(GetParam()));
    cap.reader.Read();
    // The stop reason is printed only when the read did not complete.
    EXPECT_TRUE(cap.reader.Complete()) << cap.reader.StopReason().toStdString();

    QFile f(fixture(GetParam()) + QStringLiteral(".xlrd.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    // The dump is UTF-8, so umlauts in fixture texts compare equal to the reader's QString values.
    in.setEncoding(QStringConverter::Utf8);
    int lines = 0;
    std::map<Key, bool> expected;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        const QStringList p = line.split(QLatin1Char('\t'));
        ASSERT_EQ(p.size(), 5) << line.toStdString();
        const int s = p[0].toInt(), row = p[1].toInt(), col = p[2].toInt();
        const QString kind = p[3];
        // The dump writes newlines as \n and backslashes as \\, and both are turned back into
        // their characters here. Since the line was asserted to have exactly five fields, the join
        // yields just the fifth field.
        const QString value = p.mid(4)
                                  .join(QLatin1Char('\t'))
                                  .replace(QLatin1String("\\n"), QLatin1String("\n"))
                                  .replace(QLatin1String("\\\\"), QLatin1String("\\"));
        // Records every key the dump lists, so the loop after the parse can tell which reader
        // cells xlrd never saw.
        expected[{s, row, col}] = true;
        ++lines;
        // A null result means the reader raised no event for that cell. The two skips below accept
        // this only for an empty formula text or for a truncated continued text.
        const Cell *c = cap.at(s, row, col);
        const std::string where = QStringLiteral("%1 sheet %2 row %3 col %4")
                                      .arg(QLatin1String(GetParam()))
                                      .arg(s)
                                      .arg(row)
                                      .arg(col)
                                      .toStdString();
        if (kind == QLatin1String("text") && value.isEmpty() && !c)
            continue; // a formula whose text result has no STRING record: xlrd says "", we say
                      // nothing
        if (c && kind == QLatin1String("text") && value.size() < c->text.size() &&
            c->text.startsWith(value))
            continue; // xlrd keeps only the first record of a text continued in CONTINUE records
        ASSERT_NE(c, nullptr) << where;
        if (kind == QLatin1String("text")) {
            EXPECT_TRUE(c->kind == QLatin1String("text")) << where;
            EXPECT_EQ(c->text.toStdString(), value.toStdString()) << where;
        } else if (kind == QLatin1String("bool")) {
            EXPECT_EQ(c->kind.toStdString(), "bool") << where;
            EXPECT_EQ(c->text.toStdString(), value.toStdString()) << where;
        } else {
            EXPECT_EQ(c->kind.toStdString(), kind.toStdString()) << where;
            // Numbers are compared with exact double equality against the dump's decimal text. The
            // reader's kind string, such as number or date, must equal the dump's kind as written.
            EXPECT_EQ(c->number, value.toDouble()) << where;
        }
    }
    // Keeps a missing or empty dump from passing with nothing compared.
    EXPECT_GT(lines, 0);
    // Nothing beyond what xlrd sees, except blank cells (xlrd leaves them out).
    for (const auto &[key, cell] : cap.cells)
        if (cell.kind != QLatin1String("blank") && !expected.count(key))
            ADD_FAILURE() << GetParam() << " extra cell " << std::get<0>(key) << "/"
                          << std::get<1>(key) << "/" << std::get<2>(key) << " "
                          << cell.text.toStdString();
}

// Each name listed here needs a matching name.xlrd.txt dump beside it in the fixture folder.
INSTANTIATE_TEST_SUITE_P(Fixtures, XlrdOracle,
                         ::testing::Values("biff2.xls", "biff4.xls", "xlwt8.xls", "gnumeric8.xls",
                                           "gnumeric5.xls", "handmade8.xls", "twosheetdates.xls"));

// ---- Versions and containers ---------------------------------------------------------------

TEST(XLSRead, ReportsTheVersionOfEachContainer)
{
    // The expected Version() values are 1 for BIFF2, 3 for BIFF4, 5 for BIFF5 and 6 for BIFF8. A
    // workbook holding both a Book and a Workbook stream reports 6.
    const struct {
        const char *file;
        int version;
    } cases[] = {{"biff2.xls", 1},     {"biff4.xls", 3},     {"xlwt8.xls", 6},
                 {"gnumeric8.xls", 6}, {"gnumeric5.xls", 5}, {"bookandworkbook.xls", 6}};
    for (const auto &c : cases) {
        Capture cap(fixture(c.file));
        // Before Read the version is 0, so a nonzero value proves it was taken from the file.
        EXPECT_EQ(cap.reader.Version(), 0);
        cap.reader.Read();
        EXPECT_EQ(cap.reader.Version(), c.version) << c.file;
        // A plain worksheet file's only BOF is taken when it is opened: no sheet event.
        EXPECT_EQ(cap.sheetNames.isEmpty(), c.version <= 3) << c.file;
    }
}

TEST(XLSRead, PrefersWorkbookOverBook)
{
    // The fixture holds both streams, and only the Workbook stream's A1 says "aus Workbook". That
    // text shows which stream was read.
    Capture cap(fixture("bookandworkbook.xls"));
    cap.reader.Read();
    ASSERT_NE(cap.at(0, 0, 0), nullptr);
    EXPECT_EQ(cap.at(0, 0, 0)->text, QStringLiteral("aus Workbook"));
}

TEST(XLSRead, OpeningErrorsAreThrown)
{
    QTemporaryDir dir;
    // A plain text file named .xls, written into a fresh temporary directory that is removed with
    // the test.
    const QString text = dir.filePath(QStringLiteral("text.xls"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name;Jahrgang\n");
    f.close();
    const struct {
        QString file;
        const char *message;
    } cases[] = {{QStringLiteral("   "), "Filename is missing"},
                 {text, "File is not a Excel file"},
                 {fixture("nobook.xls"), "File is not a Excel Workbook"}};
    // Each case must throw EXLSRead with exactly its message. A blank name, a file that is no
    // Excel file and a file without a workbook each get their own text.
    for (const auto &c : cases) {
        TXLSRead r;
        r.FileName = c.file;
        try {
            r.Read();
            // Reached only when Read returned without throwing.
            ADD_FAILURE() << "no exception for " << c.file.toStdString();
        } catch (const EXLSRead &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// ---- Sheets --------------------------------------------------------------------------------

TEST(XLSRead, WithoutSheetHandlerOnlyTheFirstSheetIsRead)
{
    // With false as the second argument, only sheet 0 may give cells. The loop checks that no
    // value known from the second and third sheets of xlwt8.xls shows up.
    Capture cap(fixture("xlwt8.xls"), false);
    cap.reader.Read();
    EXPECT_TRUE(cap.reader.Complete());
    ASSERT_NE(cap.at(0, 1, 1), nullptr);
    EXPECT_EQ(cap.at(0, 1, 1)->text, QStringLiteral("Müller-Thurgau Spätlese"));
    for (const auto &[key, cell] : cap.cells) {
        EXPECT_NE(cell.text, QStringLiteral("zweites"));
        EXPECT_NE(cell.text, QStringLiteral("drittes"));
        EXPECT_NE(cell.number, 42.0);
        EXPECT_NE(cell.number, 3.5);
    }
}

TEST(XLSRead, SheetHandlerChoosesTheSheetsToRead)
{
    Capture cap(fixture("xlwt8.xls"));
    QList<int> indexes;
    // The handler stores each name and index and points cap.sheet at the index, so cells land
    // under the right sheet. It asks only for index 2, so exactly the two cells of "Drittes" come
    // out.
    cap.reader.OnSheet = [&](TXLSRead *, const QString &name, int index, bool &readIt) {
        cap.sheetNames.append(name);
        indexes.append(index);
        cap.sheet = index;
        readIt = index == 2;
    };
    cap.reader.Read();
    EXPECT_EQ(cap.sheetNames, (QStringList{"Weine", "Zweites Blatt", "Drittes"}));
    EXPECT_EQ(indexes, (QList<int>{0, 1, 2}));
    ASSERT_EQ(cap.cells.size(), 2u);
    EXPECT_EQ(cap.at(2, 0, 0)->text, QStringLiteral("drittes"));
    EXPECT_EQ(cap.at(2, 2, 2)->number, 3.5);
}

TEST(XLSRead, ChartSubstreamBetweenSheetsRaisesNoCells)
{
    // handmade8.xls holds a chart substream between its two sheets. The values 999 and 998 must
    // not surface as cells, and the second sheet must still be read after it.
    Capture cap(fixture("handmade8.xls"));
    cap.reader.Read();
    EXPECT_EQ(cap.sheetNames, (QStringList{"Eins", "Zwei"}));
    for (const auto &[key, cell] : cap.cells)
        EXPECT_TRUE(cell.number != 999.0 && cell.number != 998.0);
    ASSERT_NE(cap.at(1, 4, 2), nullptr);
    EXPECT_EQ(cap.at(1, 4, 2)->number, 77.0);
}

// ---- Formulas ------------------------------------------------------------------------------

TEST(XLSRead, DecodesFormulaTexts)
{
    Capture cap(fixture("handmade8.xls"));
    // StrTRUE sets the text of a boolean constant inside formula text, so cell E4 decodes as WAHR
    // instead of the default.
    cap.reader.StrTRUE = QStringLiteral("WAHR");
    cap.reader.Read();
    const struct {
        int row, col;
        const char *text;
    } cases[] = {
        {3, 0, "-A1%"},
        {3, 1, "SUM(A1:B2)"},
        {3, 2, "Unknown ptg[FF]"},
        {3, 3, "-<Val missing>"}, // an operator without operands
        {3, 4, "WAHR"},
        {3, 5, "1/0"},
        {4, 0, "REPT(\"a\"\"b\";3)"},
        {4, 1, "Zwei!$C$5"},
        {4, 2, "SUM({1,5;\"x\"})"},
        {4, 3, "ZINSEN(2,5)"},
        {5, 4, "A6+1"}, // shared formula, relative to each cell of its range
        {6, 4, "A7+1"},
        {7, 4, "A8+1"},
    };
    for (const auto &c : cases) {
        // Formula texts are kept apart from cell values, under the same sheet, row and column key.
        auto it = cap.formulas.find({0, c.row, c.col});
        ASSERT_NE(it, cap.formulas.end()) << c.row << "/" << c.col;
        EXPECT_EQ(it->second.toStdString(), c.text) << c.row << "/" << c.col;
    }
}

TEST(XLSRead, FormulaResultsArriveAsCellValues)
{
    // Formula results arrive through the normal cell events, with formulaValue set, so kind and
    // text can be checked as for constants.
    Capture cap(fixture("handmade8.xls"));
    cap.reader.Read();
    const Cell *b = cap.at(0, 3, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, QStringLiteral("bool"));
    EXPECT_TRUE(b->formulaValue);
    const Cell *e = cap.at(0, 3, 5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->text, QStringLiteral("#DIV/0!"));
    EXPECT_TRUE(e->formulaValue);
    // The text result whose STRING record follows a SHRFMLA record.
    const Cell *s = cap.at(0, 5, 4);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->text, QStringLiteral("geteilt"));
    EXPECT_TRUE(s->formulaValue);
    // A1 holds a constant, so its flag must stay false.
    EXPECT_FALSE(cap.at(0, 0, 0)->formulaValue);
}

TEST(XLSRead, FormulaTextsOfEveryVersionAndWriter)
{
    // One or two formulas per version and writer, so each formula decoder of BIFF2, BIFF4, BIFF5
    // and BIFF8 is run at least once.
    const struct {
        const char *file;
        int row, col;
        const char *text;
    } cases[] = {{"biff2.xls", 0, 2, "A1*2"},         {"biff2.xls", 1, 2, "\"ab\"&\"c\""},
                 {"biff4.xls", 2, 0, "B1*2"},         {"biff4.xls", 3, 0, "\"Wein\""},
                 {"gnumeric5.xls", 1, 7, "D2*2"},     {"gnumeric5.xls", 4, 7, "SUM(D2:D4)"},
                 {"gnumeric8.xls", 3, 8, "B4&\"!\""}, {"xlwt8.xls", 2, 7, "D3*2"},
                 {"xlwt8.xls", 4, 7, "SUM(D2:D4)"}};
    for (const auto &c : cases) {
        Capture cap(fixture(c.file));
        cap.reader.Read();
        auto it = cap.formulas.find({0, c.row, c.col});
        ASSERT_NE(it, cap.formulas.end()) << c.file;
        EXPECT_EQ(it->second.toStdString(), c.text) << c.file;
    }
}

// ---- Dates ---------------------------------------------------------------------------------

TEST(XLSRead, DateFormatsGoToTheDateEventOnlyWhenItIsSet)
{
    // Runs twice. The third Capture argument decides whether a date handler is connected, and
    // without one, date-formatted cells must fall back to plain numbers.
    for (bool withDates : {true, false}) {
        Capture cap(fixture("handmade8.xls"), true, withDates);
        cap.reader.Read();
        const QString dateKind = withDates ? QStringLiteral("date") : QStringLiteral("number");
        EXPECT_EQ(cap.at(0, 1, 0)->kind, dateKind); // built-in format 14
        EXPECT_EQ(cap.at(0, 1, 1)->kind, dateKind); // dd.mm.yyyy
        // The serial number stays 43832 either way; only the event that carries it changes.
        EXPECT_EQ(cap.at(0, 1, 1)->number, 43832.0);
        EXPECT_EQ(cap.at(0, 1, 2)->kind, QStringLiteral("number")); // 0.00
    }
}

TEST(XLSRead, SecondSheetKeepsItsDateFormat)
{
    // twosheetdates.xls has a date cell at A1 of each sheet. Both must keep the date kind after
    // the reader moves on to the second sheet.
    Capture cap(fixture("twosheetdates.xls"));
    cap.reader.Read();
    ASSERT_NE(cap.at(1, 0, 0), nullptr);
    EXPECT_EQ(cap.at(0, 0, 0)->kind, QStringLiteral("date"));
    EXPECT_EQ(cap.at(1, 0, 0)->kind, QStringLiteral("date"));
}

// ---- Layout, blanks, rich text, fonts ------------------------------------------------------

TEST(XLSRead, ReportsDimensionsRowsColumnsAndBlanks)
{
    Capture cap(fixture("handmade8.xls"), false);
    std::vector<std::array<int, 4>> dims;
    std::vector<std::array<int, 5>> rows;
    std::vector<std::array<int, 4>> cols;
    // The layout events give their values through the reader's getters or their arguments. Each
    // event is stored as an array, so the whole sequence can be compared at once.
    cap.reader.OnDimension = [&](TXLSRead *r) {
        dims.push_back({r->FirstRow(), r->LastRow(), r->FirstCol(), r->LastCol()});
    };
    cap.reader.OnRow = [&](TXLSRead *, int row, int c1, int c2, int xf, int h) {
        rows.push_back({row, c1, c2, xf, h});
    };
    cap.reader.OnCol = [&](TXLSRead *, int c1, int c2, int xf, int w) {
        cols.push_back({c1, c2, xf, w});
    };
    cap.reader.Read();
    // Exactly one DIMENSION event: rows 0 to 19 and columns 0 to 5.
    EXPECT_EQ(dims, (std::vector<std::array<int, 4>>{{0, 19, 0, 5}}));
    EXPECT_EQ(rows, (std::vector<std::array<int, 5>>{{0, 0, 5, 3, 300}}));
    // One COL event covering columns 0 to 1 with XF 2 and width 3072, given as 12 * 256.
    EXPECT_EQ(cols, (std::vector<std::array<int, 4>>{{0, 1, 2, 12 * 256}}));
    for (int c = 0; c < 3; ++c) { // MULBLANK with one XF per cell
        ASSERT_NE(cap.at(0, 2, c), nullptr);
        EXPECT_EQ(cap.at(0, 2, c)->kind, QStringLiteral("blank"));
        EXPECT_EQ(cap.at(0, 2, c)->xf, c);
    }

    Capture old(fixture("biff4.xls"));
    std::vector<std::array<int, 5>> oldRows;
    old.reader.OnRow = [&](TXLSRead *, int row, int c1, int c2, int xf, int h) {
        oldRows.push_back({row, c1, c2, xf, h});
    };
    old.reader.Read();
    // The BIFF4 fixture gives one ROW event, for row 1 with columns 0 to 2. It reports -1 for both
    // XF and height.
    EXPECT_EQ(oldRows, (std::vector<std::array<int, 5>>{{1, 0, 2, -1, -1}}));
    ASSERT_NE(old.at(0, 0, 2), nullptr);
    EXPECT_EQ(old.at(0, 0, 2)->kind, QStringLiteral("blank"));
}

TEST(XLSRead, RichTextKeepsItsRuns)
{
    Capture cap(fixture("handmade8.xls"));
    // Replaces the rich-text handler so each run array is copied into the cell. Capture's put
    // stores it under the kind "rich".
    cap.reader.OnRichCell = [&](TXLSRead *, int c, int row, int xf, const QString &v,
                                PRecREFormatArray runs) {
        cap.put(c, row, {QStringLiteral("rich"), v, 0, xf, false, *runs});
    };
    cap.reader.Read();
    // Reduces the runs to (position, font) pairs so the expected lists stay short. For example,
    // "Fettn" gives font 5 from character 0 and font 0 from character 4.
    auto runs = [](const Cell *c) {
        std::vector<std::pair<int, int>> out;
        for (const TRecREFormat &r : c->runs)
            out.push_back({r.Pos, r.Font});
        return out;
    };
    using Runs = std::vector<std::pair<int, int>>;
    ASSERT_EQ(cap.at(0, 0, 2)->kind, QStringLiteral("rich"));
    EXPECT_EQ(cap.at(0, 0, 2)->text, QStringLiteral("Fettn"));
    EXPECT_EQ(runs(cap.at(0, 0, 2)), (Runs{{0, 5}, {4, 0}}));
    // The second run of this string lies in the next CONTINUE record.
    EXPECT_EQ(runs(cap.at(0, 0, 3)), (Runs{{0, 5}, {2, 0}}));
    EXPECT_EQ(cap.at(0, 0, 0)->kind, QStringLiteral("text")); // no runs: plain text event
}

TEST(XLSRead, FontsWithPlaceholderAndPaletteColours)
{
    Capture cap(fixture("handmade8.xls"));
    cap.reader.Read();
    // Fonts() is read after Read returns, and the reference is held only within this test.
    const QList<TXLSFont> &fonts = cap.reader.Fonts();
    // The file has five FONT records. The list holds six because index 4 is filled with a
    // placeholder, shown below as Arial.
    ASSERT_EQ(fonts.size(), 6);
    EXPECT_EQ(fonts[0].Name, QStringLiteral("Arial"));
    EXPECT_EQ(fonts[0].Size, 10);
    EXPECT_TRUE(fonts[0].Bold);
    EXPECT_TRUE(fonts[0].Italic);
    EXPECT_EQ(fonts[0].Color, QColor(0x77, 0x88, 0x99)); // colour 10 from the file's palette
    EXPECT_EQ(fonts[1].Name, QStringLiteral("Tahoma"));
    EXPECT_EQ(fonts[1].Size, 12);
    EXPECT_EQ(fonts[1].Color, QColor(Qt::black));
    EXPECT_EQ(fonts[4].Name, QStringLiteral("Arial")); // index 4 does not exist in the file
}

// ---- Text ----------------------------------------------------------------------------------

TEST(XLSRead, LongTextsKeepEveryCharacter)
{
    // lang has 9010 characters (5 + 9000 + 5), and mixed has 8411 (8000 + 11 + 400). Both are
    // longer than one record, so the continued parts must be joined without losing a character.
    const QString lang = QStringLiteral("Lang ") + QStringLiteral("abcdefghij").repeated(900) +
                         QStringLiteral(" Ende");
    const QString mixed = QStringLiteral("x").repeated(8000) + QStringLiteral("Übergang ß ") +
                          QStringLiteral("y").repeated(400);
    // Shared strings over CONTINUE records (BIFF8), and LABEL records continued (BIFF5).
    for (const char *name : {"xlwt8.xls", "gnumeric8.xls", "gnumeric5.xls"}) {
        Capture cap(fixture(name));
        cap.reader.Read();
        ASSERT_NE(cap.at(0, 5, 1), nullptr) << name;
        EXPECT_EQ(cap.at(0, 5, 1)->text, lang) << name;
        EXPECT_EQ(cap.at(0, 6, 1)->text, mixed) << name;
    }
}

TEST(XLSRead, CodepagePropertyOverridesTheFilesCodePage)
{
    Capture cap(fixture("biff4.xls"));
    // SetCodepage is called before Read, so the override applies to every text the file holds.
    cap.reader.SetCodepage(1252);
    cap.reader.Read();
    // The same bytes, read as Windows-1252 instead of the file's code page 850
    EXPECT_EQ(cap.at(0, 0, 0)->text, QStringLiteral("M\uFFFDller Gr\u201D\u00E1e"));

    TXLSRead r;
    // A negative code page is not kept: Codepage() then reads 0.
    r.SetCodepage(-5);
    EXPECT_EQ(r.Codepage(), 0);
}

} // namespace
