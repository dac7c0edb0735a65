// Readmes and the help file in rich text: the text with its paragraphs and its looks.
#include "update/RtfText.h"

#include <gtest/gtest.h>

using dv::update::ReadRtf;
using dv::update::RtfPlainText;
using dv::update::RtfRun;

namespace
{

TEST(RtfText, TextParagraphsAndLooks)
{
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Writer;}"
        "{\\info{\\title Hilfe}}\\pard\\f0\\fs20 Neue \\b Rebsorten\\b0  f\\'fcr \\i "
        "2024\\i0\\par\r\n"
        "Gebiete:\\tab {\\ul S\\u252?d}tirol\\line {\\*\\unknown skipped}Ende \\{x\\}\\\\\\par}";
    const QList<RtfRun> runs = ReadRtf(rtf);
    EXPECT_EQ(RtfPlainText(runs),
              QString::fromUtf8("Neue Rebsorten für 2024\nGebiete:\tSüdtirol\nEnde {x}\\\n"));
    // Each run holds the text, then bold, italic and underline. A new run starts only where a look
    // changes, so "\nGebiete:\t" stays one run across the paragraph end.
    const QList<RtfRun> expected = {
        {QStringLiteral("Neue "), false, false, false},
        {QStringLiteral("Rebsorten"), true, false, false},
        {QString::fromUtf8(" für "), false, false, false},
        {QStringLiteral("2024"), false, true, false},
        {QStringLiteral("\nGebiete:\t"), false, false, false},
        {QString::fromUtf8("Süd"), false, false, true},
        {QString::fromUtf8("tirol\nEnde {x}\\\n"), false, false, false},
    };
    EXPECT_EQ(runs, expected);
}

TEST(RtfText, PlainTextAndBrokenFiles)
{
    // Input that is not RTF is read as plain text from the Windows code page.
    EXPECT_EQ(RtfPlainText(ReadRtf("Nur Text, M\xe4rz")), QString::fromUtf8("Nur Text, März"));
    EXPECT_TRUE(ReadRtf(QByteArray()).isEmpty());
    // Unbalanced groups, a cut escape and deep nesting read without fault.
    EXPECT_EQ(RtfPlainText(ReadRtf("{\\rtf1 a}}}b{{c\\'")), QStringLiteral("abc"));
    // 100000 open groups that never close give only the text.
    EXPECT_EQ(RtfPlainText(ReadRtf("{\\rtf1 " + QByteArray(100000, '{') + "tief")),
              QStringLiteral("tief"));
    EXPECT_EQ(RtfPlainText(ReadRtf("{\\rtf1 \\u-4064?x\\uc0\\u65 y}")),
              QString(QChar(0xF020)) + QStringLiteral("xAy"));
}

} // namespace
