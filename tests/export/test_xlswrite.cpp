// The workbook writer judged by independent readers: every version is written from one table
// of cells and read back with xlrd and with ssconvert.
#include "export/ExcelExport.h"
#include "export/XLSWrite.h"
#include "test_xlswrite_readers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dv::xlsw;
using namespace xlswtest;

namespace
{

struct Cell {
    int row;
    int col;
    QString text;
    int format; // index into the writer's formats, -1 none
};

using dv::exportlib::fDefault;
using dv::exportlib::fTamskell;
using dv::exportlib::fZahl;
// The date format is appended after the export's own formats, so its index equals their count,
// provided AddCellFormats adds exactly CellFormatCount formats to the empty list.
constexpr int fDatum = dv::exportlib::CellFormatCount;

// The formats the spreadsheet export uses, and one for dates.
void addFormats(TCustomXLSWrite &w)
{
    // The export's formats must come first and the date format last, or fDatum would point at the
    // wrong format.
    dv::exportlib::AddCellFormats(w.Formats);
    TCellFormat &datum = w.Formats.Add();
    datum.Name = QStringLiteral("fDatum");
    datum.TextFormat = TTextFormat::tfDate;
}

// Repeats numbered phrases until the text reaches n characters, then cuts it to exactly n;
// longText(255) gives 255 characters ending mid-phrase.
QString longText(int n)
{
    QString s;
    for (int i = 0; s.size() < n; ++i)
        s += QStringLiteral("Spätburgunder %1; ").arg(i);
    return s.left(n);
}

// One table for every version. Versions with 8-bit text hold at most 255 characters per
// cell and show characters outside code page 1252 as "?".
QList<Cell> table(TXLSVersion v)
{
    const bool wide = v == TXLSVersion::xls97;
    return {
        {0, 0, QStringLiteral("W_Name"), -1},
        {0, 1, QStringLiteral("W_Preis_Kauf"), -1},
        {0, 2, QStringLiteral("W_Datum_E"), -1},
        {0, 3, QStringLiteral("W_Waehrung"), -1},
        {1, 0, QStringLiteral("Grüner Veltliner Spätlese"), fDefault},
        {1, 1, QStringLiteral("    1234,56"), fZahl},
        {1, 2, QStringLiteral("24.12.2023"), fDatum},
        {1, 3, QStringLiteral("€"), fDefault},
        {1, 4, QStringLiteral("J"), fTamskell},
        {2, 0, QStringLiteral("Château Weißherbst – „Réserve“ 日本"), fDefault},
        {2, 1, QStringLiteral("12,50 €"), fZahl},
        {2, 2, QString(), fDatum}, // empty: no cell
        {2, 3, QStringLiteral("=I4+AD4"), fDefault},
        {3, 0, longText(wide ? 9000 : 255), -1},
        {3, 1, QStringLiteral("-7,5"), fZahl},
        {3, 4, QStringLiteral("Grüner Veltliner Spätlese"), fDefault}, // same text again
        {40, 7, QStringLiteral("0"), -1},
    };
}

// Of the table's texts, only "日本" lies outside code page 1252, so it is the only part turned into
// "?" for the 8-bit versions; €, „, “, – and the umlauts survive unchanged.
QString expectedText(TXLSVersion v, const QString &text)
{
    if (v == TXLSVersion::xls97)
        return text;
    QString s = text;
    return s.replace(QStringLiteral("日本"), QStringLiteral("??"));
}

QString writeTable(const QString &path, TXLSVersion v)
{
    TXLSWrite w;
    w.SetXLSVersion(v);
    addFormats(w);
    // The sheet name carries a space and double quotes.
    w.Sheets = {QStringLiteral("Dorvane 2000 \"Tresquin\"")};
    w.FileName = path;
    w.OpenFile();
    // WriteCell takes the column before the row, the reverse of the order in Cell.
    for (const Cell &c : table(v))
        w.WriteCell(c.col, c.row, c.text, c.format);
    w.CloseFile();
    return path;
}

// The lines of xlrd's log that report a fault in the file.
QStringList complaints(const QJsonObject &book)
{
    QStringList lines;
    // Only lines marked with "***" count as faults; xlrd's other log lines are ignored.
    for (const QString &line : book["log"].toString().split(u'\n')) {
        if (line.contains(QLatin1String("***")))
            lines << line;
    }
    return lines;
}

class XLSWriteVersions : public ::testing::TestWithParam<TXLSVersion>
{
protected:
    // Each test gets its own directory, so both readers can use the same file name.
    QTemporaryDir dir;
};

TEST_P(XLSWriteVersions, CellsReadBackAsWrittenByXlrd)
{
    const TXLSVersion v = GetParam();
    const QString path = writeTable(dir.filePath(QStringLiteral("DVExcel.xls")), v);
    const QJsonObject book = readWithXlrd(path);
    // An empty object means xlrd printed no JSON, so the checks below would only give misleading
    // failures.
    ASSERT_FALSE(book.isEmpty());
    // xlrd calls the 5.0/95 format by the later of the two names (70).
    EXPECT_EQ(book["biff"].toInt(), v == TXLSVersion::xls40   ? 40
                                    : v == TXLSVersion::xls50 ? 70
                                                              : 80);
    EXPECT_EQ(complaints(book), QStringList());

    QMap<QPair<int, int>, QString> expected;
    // xlrd lists only non-empty cells, so the empty date cell at 2,2 is left out of the expected
    // map.
    for (const Cell &c : table(v)) {
        if (!c.text.isEmpty())
            expected.insert({c.row, c.col}, expectedText(v, c.text));
    }
    const auto cells = xlrdCells(book);
    // QMap keys come sorted, so comparing them catches missing or extra cells whatever order they
    // were written in.
    EXPECT_EQ(cells.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(cells.value(it.key()), it.value())
            << "cell " << it.key().first << "," << it.key().second;
}

TEST_P(XLSWriteVersions, CellsReadBackAsWrittenBySsconvert)
{
    const TXLSVersion v = GetParam();
    const QString path = writeTable(dir.filePath(QStringLiteral("DVExcel.xls")), v);
    const QList<QStringList> rows = readWithSsconvert(path);
    // The highest written row is 40 (cell 40,7), so the CSV holds rows 0 through 40.
    ASSERT_EQ(rows.size(), 41);
    // csvCell returns empty text for a column beyond the row's end, so the empty cell at 2,2 also
    // compares equal to its empty table text.
    for (const Cell &c : table(v))
        EXPECT_EQ(csvCell(rows, c.row, c.col), expectedText(v, c.text))
            << "cell " << c.row << "," << c.col;
    // The empty date cell must stay empty rather than read back as a zero date.
    EXPECT_EQ(csvCell(rows, 2, 2), QString());
}

INSTANTIATE_TEST_SUITE_P(AllVersions, XLSWriteVersions,
                         ::testing::Values(TXLSVersion::xls40, TXLSVersion::xls50,
                                           TXLSVersion::xls97),
                         [](const auto &info) {
                             // These names make up the test names, one per version.
                             return info.param == TXLSVersion::xls40   ? "Excel40"
                                    : info.param == TXLSVersion::xls50 ? "Excel50"
                                                                       : "Excel97";
                         });

} // namespace
