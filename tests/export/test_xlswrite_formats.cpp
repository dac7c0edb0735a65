// Cell formats, fonts, number formats, styles, palette, column width and page setup as other
// programs read them from the writer's files.
#include "export/XLSWrite.h"
#include "test_xlswrite_readers.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dv::xlsw;
using namespace xlswtest;

namespace
{

QString versionName(TXLSVersion v)
{
    return v == TXLSVersion::xls40 ? "Excel40" : v == TXLSVersion::xls50 ? "Excel50" : "Excel97";
}

QJsonObject xf(const QJsonObject &book, int index)
{
    return book["xfs"].toArray().at(index).toObject();
}

QJsonObject fontOfXf(const QJsonObject &book, int index)
{
    return book["fonts"].toArray().at(xf(book, index)["font"].toInt()).toObject();
}

QJsonObject formatOfXf(const QJsonObject &book, int index)
{
    return book["formats"]
        .toObject()[QString::number(xf(book, index)["format"].toInt())]
        .toObject();
}

class XLSWriteFormats : public ::testing::TestWithParam<TXLSVersion>
{
protected:
    QTemporaryDir dir;

    // Six cell formats: two share the Wingdings font, two fonts differ only in the letter
    // case of their names, and every kind of attribute is set somewhere.
    QJsonObject writeFormats()
    {
        TXLSWrite w;
        w.SetXLSVersion(GetParam());
        TCellFormat &f0 = w.Formats.Add();
        f0.Font.Name = QStringLiteral("Wingdings");
        TCellFormat &f1 = w.Formats.Add();
        f1.Font.Size = 12;
        f1.Font.Style = TExcelFontStyles(xfsBold) | xfsItalic;
        f1.Font.Underline = TExcelUnderline::xulSingle;
        f1.TextFormat = TTextFormat::tf2Dec;
        TCellFormat &f2 = w.Formats.Add();
        f2.TextFormat = TTextFormat::tfUser;
        f2.TextFormatUser = QStringLiteral("0.000");
        f2.HorizAlignment = TCellHorizAlignment::chaRight;
        f2.VertAlignment = TCellVertAlignment::cvaCenter;
        f2.WrapText = true;
        TCellFormat &f3 = w.Formats.Add();
        f3.Font.Name = QStringLiteral("arial");
        f3.TextFormat = TTextFormat::tfDate;
        f3.CellColor = TExcelColor::xc5;
        f3.Border = TCellBorders(cbLeft) | cbBottom | cbDiag;
        TCellFormat &f4 = w.Formats.Add();
        f4.TextFormat = TTextFormat::tfCurrency2Dec;
        f4.Protection = cpHidden;
        TCellFormat &f5 = w.Formats.Add();
        f5.Font.Name = QStringLiteral("Wingdings");
        f5.TextFormat = TTextFormat::tfTime;
        w.FileName = dir.filePath(QStringLiteral("formats.xls"));
        w.OpenFile();
        for (int i = 0; i < w.Formats.Count(); ++i)
            w.WriteCell(i, 0, QStringLiteral("x"), i);
        w.WriteCell(0, 1, QStringLiteral("plain"), -1);
        w.CloseFile();
        return readWithXlrd(w.FileName);
    }
};

TEST_P(XLSWriteFormats, CellFormatsCarryTheirFontsAndNumberFormats)
{
    const bool b8 = GetParam() == TXLSVersion::xls97;
    const QJsonObject book = writeFormats();
    ASSERT_FALSE(book.isEmpty());

    // Cells point at XF 16 + format index, or at XF 15 without a format.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(xlrdCellXf(book, 0, i), 16 + i);
    EXPECT_EQ(xlrdCellXf(book, 1, 0), 15);

    // The first font of the list has file index 5 (97/2000) or 7 (5.0/95); equal fonts share
    // one FONT record, a name in other letter case gets its own.
    const int first = b8 ? 5 : 7;
    EXPECT_EQ(xf(book, 16)["font"].toInt(), first);
    EXPECT_EQ(xf(book, 21)["font"].toInt(), first);
    EXPECT_EQ(book["fonts"].toArray().size(), first + 4);
    EXPECT_EQ(fontOfXf(book, 16)["name"].toString(), "Wingdings");
    EXPECT_EQ(fontOfXf(book, 19)["name"].toString(), "arial");
    EXPECT_EQ(fontOfXf(book, 20)["name"].toString(), "Arial");
    EXPECT_NE(xf(book, 19)["font"].toInt(), xf(book, 20)["font"].toInt());
    const QJsonObject big = fontOfXf(book, 17);
    EXPECT_EQ(big["height"].toInt(), 240);
    EXPECT_EQ(big["weight"].toInt(), 700);
    EXPECT_EQ(big["italic"].toInt(), 1);
    EXPECT_EQ(big["underline"].toInt(), 1);
    EXPECT_EQ(fontOfXf(book, 15)["height"].toInt(), 200); // the writer's own font, Arial 10
    EXPECT_EQ(fontOfXf(book, 15)["name"].toString(), "Arial");

    // Every cell format names its own font, so that readers do not take the style's instead.
    for (int i = 16; i < 22; ++i)
        EXPECT_EQ(xf(book, i)["fontflag"].toInt(), 1) << "XF " << i;

    // Number formats: written ones start after the built-in numbers (up to 163), so tf2Dec
    // is 164 and the third format's user text 175; dates and times are recognised as such,
    // and the currency formats keep the euro sign.
    EXPECT_EQ(xf(book, 16)["format"].toInt(), 0);
    EXPECT_EQ(xf(book, 17)["format"].toInt(), 164);
    EXPECT_EQ(formatOfXf(book, 17)["text"].toString(), "0.00");
    EXPECT_EQ(xf(book, 18)["format"].toInt(), 175);
    EXPECT_EQ(formatOfXf(book, 18)["text"].toString(), "0.000");
    EXPECT_TRUE(formatOfXf(book, 19)["date"].toBool());
    EXPECT_EQ(formatOfXf(book, 19)["text"].toString(), "dd.MM.yyyy");
    EXPECT_TRUE(formatOfXf(book, 21)["date"].toBool());
    EXPECT_FALSE(formatOfXf(book, 17)["date"].toBool());
    EXPECT_EQ(formatOfXf(book, 20)["text"].toString(), QStringLiteral("#,##0.00  €;-#,##0.00 €"));
    EXPECT_EQ(book["formats"].toObject()["168"].toObject()["text"].toString(),
              QStringLiteral("#,##0  €;-#,##0 €"));

    // Alignment, wrap, fill, borders, protection.
    EXPECT_EQ(xf(book, 18)["halign"].toInt(), 3);
    EXPECT_EQ(xf(book, 18)["valign"].toInt(), 1);
    EXPECT_EQ(xf(book, 18)["wrap"].toInt(), 1);
    EXPECT_EQ(xf(book, 15)["valign"].toInt(), 2); // the plain cell XF: bottom
    EXPECT_EQ(xf(book, 19)["pattern"].toInt(), 1);
    EXPECT_EQ(xf(book, 19)["fore"].toInt(), colorIndex(TExcelColor::xc5));
    EXPECT_EQ(xf(book, 20)["pattern"].toInt(), 0);
    EXPECT_EQ(xf(book, 19)["lines"].toArray(), (QJsonArray{1, 0, 0, 1}));
    EXPECT_EQ(xf(book, 18)["lines"].toArray(), (QJsonArray{0, 0, 0, 0}));
    // Both diagonals in 97/2000; 5.0/95 cell formats have none.
    EXPECT_EQ(xf(book, 19)["diag"].toArray(), (b8 ? QJsonArray{1, 1, 1} : QJsonArray{0, 0, 0}));
    EXPECT_EQ(xf(book, 20)["hidden"].toInt(), 1);
    EXPECT_EQ(xf(book, 20)["locked"].toInt(), 1);
    EXPECT_EQ(xf(book, 16)["hidden"].toInt(), 0);
}

TEST_P(XLSWriteFormats, StylesPaletteAndColumnWidth)
{
    const QJsonObject book = writeFormats();
    ASSERT_FALSE(book.isEmpty());
    const QJsonObject styles = book["styles"].toObject();
    // Each built-in style sits on a style XF with its number format; Normal on XF 0.
    const struct {
        const char *name;
        int format;
    } expected[] = {{"Normal", 0},     {"Comma", 166},        {"Comma [0]", 165},
                    {"Currency", 169}, {"Currency [0]", 168}, {"Percent", 9}};
    ASSERT_EQ(styles.size(), 6);
    for (const auto &e : expected) {
        const QJsonArray s = styles[e.name].toArray();
        ASSERT_EQ(s.size(), 2) << e.name;
        const int index = s.at(1).toInt();
        ASSERT_LT(index, book["xfs"].toArray().size()) << e.name;
        EXPECT_EQ(xf(book, index)["is_style"].toInt(), 1) << e.name;
        EXPECT_EQ(xf(book, index)["format"].toInt(), e.format) << e.name;
    }
    EXPECT_EQ(styles["Normal"].toArray().at(1).toInt(), 0);
    EXPECT_EQ(book["palette"].toObject()["47"].toArray(), (QJsonArray{227, 227, 227}));
    EXPECT_EQ(book["palette"].toObject()["48"].toArray(), (QJsonArray{51, 102, 255}));
    EXPECT_EQ(book["sheets"].toArray().at(0).toObject()["defcolwidth"].toInt(), 8);
}

INSTANTIATE_TEST_SUITE_P(CompoundVersions, XLSWriteFormats,
                         ::testing::Values(TXLSVersion::xls50, TXLSVersion::xls97),
                         [](const auto &info) { return versionName(info.param).toStdString(); });

// The currency formats follow the regional currency settings.
TEST(XLSWriteCurrency, FormatsFollowTheRegionalSettings)
{
    const struct {
        int positive;
        int negative;
        const char *symbol;
        const char *twoDecimals;
    } cases[] = {
        {0, 0, "$", "$ #,##0.00;($#,##0.00)"},
        {1, 5, "€", "#,##0.00 €;-#,##0.00€"},
        {2, 12, "kr", "kr  #,##0.00;kr -#,##0.00"},
        {3, 15, "€", "#,##0.00  €;(#,##0.00 €)"},
        {2, 9, "Fr.", "Fr.  #,##0.00;-Fr. #,##0.00"},
        {0, 13, "Kč", " #,##0.00;#,##0.00- "}, // č is not in code page 1252: no symbol
        {1, 16, "£", "#,##0.00 £;"},           // unknown negative form: nothing after ";"
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        TXLSWrite w;
        w.SetXLSVersion(TXLSVersion::xls97);
        w.Locale.CurrencyFormat = c.positive;
        w.Locale.NegCurrFormat = c.negative;
        w.Locale.CurrencyString = QString::fromUtf8(c.symbol);
        w.FileName = dir.filePath(QStringLiteral("cur.xls"));
        w.OpenFile();
        w.CloseFile();
        const QJsonObject book = readWithXlrd(w.FileName);
        EXPECT_EQ(book["formats"].toObject()["169"].toObject()["text"].toString(),
                  QString::fromUtf8(c.twoDecimals))
            << c.positive << "/" << c.negative << " " << c.symbol;
    }
}

// The sheet as Gnumeric reads it: its native file is gzipped XML.
QString gnumericXml(const QString &xls, const QString &dir)
{
    const QString target = dir + QStringLiteral("/sheet.gnumeric");
    if (!ssconvert(xls, target))
        return {};
    QProcess gunzip;
    gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), target});
    gunzip.waitForFinished(60000);
    return QString::fromUtf8(gunzip.readAllStandardOutput());
}

QString attr(const QString &xml, const QString &pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(xml);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
}

TEST_P(XLSWriteFormats, PageSetupAndSheetOptionsReachGnumeric)
{
    struct Case {
        bool defaults;
        const char *scale;
        const char *orientation;
        const char *left;
        const char *top;
        const char *hideGrid;
        const char *hideHeader;
    };
    const Case cases[] = {
        {true, "46", "portrait", nullptr, nullptr, "0", "0"},
        {false, "80", "landscape", "36", "90", "1", "1"},
    };
    for (const Case &c : cases) {
        TXLSWrite w;
        w.SetXLSVersion(GetParam());
        if (!c.defaults) {
            w.PageSetup.Options = {};
            w.PageSetup.ScalingFactor = 80;
            w.PageSetup.MarginLeft = 0.5;
            w.PageSetup.MarginTop = 1.25;
            w.Options = {};
        }
        w.FileName = dir.filePath(QStringLiteral("page.xls"));
        w.OpenFile();
        w.WriteCell(0, 0, QStringLiteral("Seite"), -1);
        w.CloseFile();
        const QString xml = gnumericXml(w.FileName, dir.path());
        ASSERT_FALSE(xml.isEmpty());
        EXPECT_EQ(attr(xml, R"re(<gnm:Scale type="percentage" percentage="(\d+)")re"), c.scale);
        EXPECT_EQ(attr(xml, R"re(<gnm:orientation>(\w+)<)re"), c.orientation);
        if (c.left) {
            EXPECT_EQ(attr(xml, R"re(<gnm:left Points="([\d.]+)")re"), c.left);
            EXPECT_EQ(attr(xml, R"re(<gnm:top Points="([\d.]+)")re"), c.top);
        }
        EXPECT_EQ(attr(xml, R"re(<gnm:Sheet [^>]*HideGrid="(\d)")re"), c.hideGrid);
        EXPECT_EQ(attr(xml, R"re(<gnm:Sheet [^>]*HideColHeader="(\d)")re"), c.hideHeader);
    }
}

} // namespace
