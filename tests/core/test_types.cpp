/*
 * Checks that the parameter records are plain byte layouts, that SetParaText and ParaText
 * round-trip UTF-8 text through fixed char arrays and cut overlong text only between characters,
 * and that VintageBand and MaturityColorOf map numbers to bands and colours.
 */
#include "core/DVTypes.h"

#include "core/Colors.h"

#include "tests/core/test_system_print.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace
{

// Checked at compile time, so a member that stops the records being standard layout or trivially
// copyable fails the build rather than a run.
static_assert(std::is_standard_layout_v<TExDLLPara> && std::is_trivially_copyable_v<TExDLLPara>);
static_assert(std::is_standard_layout_v<TABDLLPara> && std::is_trivially_copyable_v<TABDLLPara>);

TEST(ParameterRecords, TemperatureUnitsAndEuroSignSurviveTheCopy)
{
    TExDLLPara para{};
    // The degree sign takes two UTF-8 bytes, so the round trip shows multibyte text is stored
    // whole.
    SetParaText(para.TempUnit, QStringLiteral("°C"));
    EXPECT_EQ(ParaText(para.TempUnit), "°C");
    SetParaText(para.TempUnit, QStringLiteral("°F"));
    EXPECT_EQ(ParaText(para.TempUnit), "°F");

    // 255 characters of three UTF-8 bytes each still fit the language field whole.
    const QString longName = QString(255, QChar(0x20AC));
    SetParaText(para.LanguageFile, longName);
    EXPECT_EQ(ParaText(para.LanguageFile), longName);

    TABDLLPara ab{};
    SetParaText(ab.DbDir, QStringLiteral("/home/jörg/Weinkeller/Data/"));
    EXPECT_EQ(ParaText(ab.DbDir), "/home/jörg/Weinkeller/Data/");
}

TEST(ParameterRecords, TooLongTextIsCutAtACharacterBoundary)
{
    char small[6];
    std::memset(small, 'x', sizeof small);
    // The array holds 5 bytes plus the terminator: "ab" (2) and the first euro sign (3) make 5,
    // and the second would need 8, so the text is cut after the first euro sign.
    SetParaText(small, QStringLiteral("ab€€")); // 2 + 3 + 3 bytes
    EXPECT_EQ(ParaText(small), "ab€");
    // The array was filled with 'x' first, so this shows SetParaText itself writes the terminator.
    EXPECT_EQ(small[5], '\0');

    // A field without terminator (written by someone else) is read up to its end.
    char full[3] = {'a', 'b', 'c'};
    // The array has no terminator, so ParaText stops at the array's end.
    EXPECT_EQ(ParaText(full), "abc");
}

TEST(VintageChart, RatingsFallIntoTheirNamedBands)
{
    const struct {
        qint64 rating;
        int band;
    } cases[] = {{100, 0}, {96, 0}, {95, 1},  {90, 1},   {89, 2}, {80, 2},
                 {79, 3},  {70, 3}, {69, -1}, {101, -1}, {0, -1}, {-5, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(VintageBand(c.rating), c.band) << c.rating;
}

TEST(VintageChart, MaturityWithoutAColourOfItsOwnTakesTheWindowColour)
{
    EXPECT_EQ(MaturityColorOf(3), 0x31E919u);
    EXPECT_EQ(MaturityColorOf(5), 0x2D8199u);
    // Only 3 and 5 have colours of their own here; each of these values falls back to the system
    // window colour.
    for (qint64 none : {0, -1, 6, 99})
        EXPECT_EQ(MaturityColorOf(none), SystemColor(SysColorWindow)) << none;
}

} // namespace
