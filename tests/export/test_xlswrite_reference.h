// A fixed workbook that touches every part of the writer's output: cell formats with fonts,
// number formats, colours and borders, page margins, two sheets (one for 4.0), cells out of
// order, repeated and empty texts, text outside Latin-1 and outside code page 1252, enough
// short texts to carry the string table over a record boundary, and two texts longer than a
// record (one byte and two bytes per character) that are split across records.
//
// The files in fixtures/xlswrite-reference-*.xls were written with writeReferenceBook by the
// writer as it stood at commit 8c7901e, before its speed work, and read back by xlrd as the
// table below; test_xlswrite_bytes.cpp holds every later writer to the same bytes. The 5.0/95
// and 97/2000 files were written again when their number formats moved above the built-in
// numbers, their cell formats came to name their fonts and 5.0/95 sheets got their used range;
// the 4.0 file is the original.
#pragma once

#include "export/XLSWrite.h"

#include <QList>
#include <QString>

namespace xlswtest
{

struct ReferenceCell {
    int sheet;
    int row;
    int col;
    QString text;
    int format; // index into the writer's formats, -1 none
};

inline QList<ReferenceCell> referenceCells(dv::xlsw::TXLSVersion v)
{
    using dv::xlsw::TXLSVersion;
    const bool wide = v == TXLSVersion::xls97;
    const int maxChars = wide ? 32767 : 255;

    QString latin; // one byte per character in a 97/2000 file
    for (int i = 0; latin.size() < 8500; ++i)
        latin += QStringLiteral("Grauburgunder Kabinett %1; ").arg(i);
    QString utf16; // two bytes per character
    for (int i = 0; utf16.size() < 4300; ++i)
        utf16 += QStringLiteral("Rosé „Cuvée“ €%1 日本; ").arg(i);

    QList<ReferenceCell> cells{
        {0, 0, 0, QStringLiteral("W_Name"), -1},
        {0, 0, 1, QStringLiteral("W_Preis_Kauf"), 0},
        {0, 0, 2, QStringLiteral("W_Datum_E"), 1},
        {0, 40, 7, QStringLiteral("0"), 2}, // before the rows above it
        {0, 1, 0, QStringLiteral("Grüner Veltliner Spätlese"), 3},
        {0, 1, 1, QStringLiteral("    1234,56"), 0},
        {0, 1, 2, QStringLiteral("24.12.2023"), 1},
        {0, 1, 3, QStringLiteral("12,50 €"), 4},
        {0, 2, 0, QStringLiteral("Château Weißherbst – „Réserve“ 日本"), -1},
        {0, 2, 1, QString(), 0},                                    // writes nothing
        {0, 2, 2, QStringLiteral("Grüner Veltliner Spätlese"), -1}, // same text again
        {0, 3, 0, latin.left(maxChars), -1},
        {0, 3, 1, utf16.left(maxChars), 3},
    };
    for (int i = 0; i < 700; ++i)
        cells.append({0, 5 + i / 7, i % 7, QStringLiteral("Lage %1").arg(i % 650), i % 5 - 1});
    if (v != TXLSVersion::xls40) {
        cells.append({1, 0, 0, QStringLiteral("Zweites Blatt"), -1});
        cells.append({1, 2, 255, QStringLiteral("Lage 12"), 2});
        cells.append({1, 500, 0, QStringLiteral("Letzte Zeile"), -1});
    }
    return cells;
}

// Writes the reference workbook of version v to path.
inline void writeReferenceBook(const QString &path, dv::xlsw::TXLSVersion v)
{
    using namespace dv::xlsw;
    TXLSWrite w;
    w.SetXLSVersion(v);
    TCellFormat &money = w.Formats.Add();
    money.TextFormat = TTextFormat::tfCurrency2Dec;
    money.Font.Style = xfsBold;
    money.HorizAlignment = TCellHorizAlignment::chaRight;
    TCellFormat &date = w.Formats.Add();
    date.TextFormat = TTextFormat::tfDate;
    date.Border = TCellBorders(cbLeft) | cbBottom;
    TCellFormat &user = w.Formats.Add();
    user.TextFormat = TTextFormat::tfUser;
    user.TextFormatUser = QStringLiteral("0.000");
    user.CellColor = TExcelColor::xc13;
    TCellFormat &wrap = w.Formats.Add();
    wrap.WrapText = true;
    wrap.Font.Name = QStringLiteral("Times New Roman");
    wrap.Font.Style = TExcelFontStyles(xfsItalic) | xfsStrikeOut;
    wrap.VertAlignment = TCellVertAlignment::cvaCenter;
    TCellFormat &plain = w.Formats.Add();
    plain.TextFormat = TTextFormat::tf0Dec1000;
    plain.Font.Underline = TExcelUnderline::xulSingle;
    plain.Font.Color = TExcelColor::xc10;

    w.PageSetup.MarginLeft = 0.75;
    w.PageSetup.MarginTop = 1.25;
    w.Sheets = {QStringLiteral("Weine 2023")};
    if (v != TXLSVersion::xls40)
        w.Sheets.append(QStringLiteral("Übersicht"));
    w.FileName = path;
    w.OpenFile();
    int sheet = 0;
    for (const ReferenceCell &c : referenceCells(v)) {
        for (; sheet < c.sheet; ++sheet)
            w.NextSheet();
        w.WriteCell(c.col, c.row, c.text, c.format);
    }
    w.CloseFile();
}

} // namespace xlswtest
