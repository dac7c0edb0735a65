/*
 * Checks the Code 128 encoder in three ways. Images made by `code128Image` are saved as PNG files
 * and read back by the external zbarimg tool, which must return the same text. Input outside
 * subset B (empty, a tab, non-ASCII bytes, a NUL byte) gives an error text and a null image. Every
 * bar rectangle lies within the symbol's module width.
 */
#include "platform/barcode/Code128.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// What zbarimg reads from the image, or an empty text.
QString decodeWithZbar(const QImage &image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    // If the image cannot be saved, the empty text makes the comparison fail.
    if (!image.save(file))
        return {};
    QProcess zbar;
    // All symbologies are disabled except Code 128, so no other reading can match.
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                QStringLiteral("-Scode128.enable"), file});
    // zbarimg is given up to 30 s to finish before its output is read.
    zbar.waitForFinished(30000);
    return QString::fromLatin1(zbar.readAllStandardOutput()).trimmed();
}

TEST(Code128, ImagesReadBackAsTheirDigits)
{
    for (const char *code : {"K0001250", "00000000", "A9999499", "12"}) {
        const QImage image = dv::barcode::code128Image(code, 3, 80);
        ASSERT_FALSE(image.isNull()) << code;
        EXPECT_EQ(decodeWithZbar(image), QString::fromLatin1(code));
    }
}

TEST(Code128, CharactersOutsideSubsetBAreRefused)
{
    for (const QByteArray &data :
         {QByteArray(), QByteArray("a\tb"), QByteArray("\xC3\xA4"), QByteArray("x\0y", 3)}) {
        const auto symbol = dv::barcode::encodeCode128(data);
        EXPECT_FALSE(symbol.ok());
        EXPECT_FALSE(symbol.error.isEmpty());
        EXPECT_TRUE(dv::barcode::code128Image(data, 2, 40).isNull());
    }
}

TEST(Code128, BarsLieInsideTheSymbolsWidth)
{
    const auto symbol = dv::barcode::encodeCode128("K0001250");
    ASSERT_TRUE(symbol.ok());
    // start, 8 characters, check character: 11 modules each, then the 13-module stop
    EXPECT_EQ(symbol.modules, 11 * 10 + 13);
    for (const QRectF &bar : symbol.bars) {
        EXPECT_GE(bar.left(), 0);
        EXPECT_LE(bar.right(), symbol.modules + 1e-6);
    }
}

} // namespace
