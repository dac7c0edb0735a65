/*
 * Checks number and date formatting and amount parsing. A parameterised suite runs FormatFloat
 * over a table of mask, value and expected text. Plain tests cover FormatFixed4, FormatF, the two
 * date formatters and dv::ParseAmount. Every expected text uses a comma as the decimal mark and a
 * point between thousands. Each failure names its input through PrintTo or through the streamed
 * message.
 */
#include "core/NumberFormat.h"

#include "tests/core/test_system_print.h"

#include <gtest/gtest.h>

namespace
{

// One table row: a format mask, the value to format and the exact text FormatFloat must return.
struct MaskCase {
    const char *mask;
    double value;
    const char *expected;
};

// GoogleTest finds this overload for the parameter type, so a failing row is named by its mask and
// value rather than by raw bytes.
void PrintTo(const MaskCase &c, std::ostream *os)
{
    *os << '"' << c.mask << "\" " << c.value;
}

class FormatFloatTest : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(FormatFloatTest, ShowsTheValueAsTheUserSeesIt)
{
    const MaskCase &c = GetParam();
    // Mask and expected text are read as UTF-8 so that literals such as "€" arrive intact in the
    // QString.
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.expected))
        << c.mask << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FormatFloatTest,
    ::testing::Values(
        // half away from zero, also where the binary double lies just below the half
        MaskCase{"#0.00", 2.675, "2,68"}, MaskCase{"#0.00", 1.005, "1,01"},
        MaskCase{"#0.00", 0.125, "0,13"}, MaskCase{"#0.00", -0.125, "-0,13"},
        MaskCase{"#0.00", -2.675, "-2,68"}, MaskCase{"#0.00", 2.674999, "2,67"},
        MaskCase{"#0.00", 9.995, "10,00"}, MaskCase{"#0.00", 0, "0,00"},
        MaskCase{"#0.00", -0.001, "0,00"}, MaskCase{"#0.00", 12, "12,00"},
        // thousands
        MaskCase{"#,##0.00", 1234567.891, "1.234.567,89"},
        MaskCase{"#,##0.00", 999.999, "1.000,00"}, MaskCase{"#,##0.00", -1234.5, "-1.234,50"},
        MaskCase{"#,##0.00", 0.5, "0,50"}, MaskCase{"#,##0.00", 100, "100,00"},
        // leading digits
        MaskCase{"##0.00", 5.5, "5,50"}, MaskCase{"00.00", 5.5, "05,50"},
        MaskCase{"00.00", 123.456, "123,46"}, MaskCase{"#.##", 0.5, ",5"}, MaskCase{"0", 2.5, "3"},
        MaskCase{"0", -2.5, "-3"},
        // literal text and sections
        MaskCase{"#0.00 \"€\"", 3.1, "3,10 €"}, MaskCase{"0.00;(0.00)", -4, "(4,00)"},
        MaskCase{"0.00;-0.00;\"null\"", 0.001, "null"},
        // no mask: the shortest decimal text
        MaskCase{"", 2.5, "2,5"}, MaskCase{"", -3, "-3"}));

TEST(NumberFormat, FixedPointAmountsRoundLikeDoubles)
{
    // FormatFixed4 takes an integer scaled by 10^4: 12345678 is 1234.5678 and rounds to
    // "1.234,57". -1250 is -0.125 and gives "-0,13", the same rounding as the double tests.
    // INT64_MIN must format as -922337203685477.5808 without overflowing on its sign.
    EXPECT_EQ(FormatFixed4(QStringLiteral("#,##0.00"), 12345678), "1.234,57");
    EXPECT_EQ(FormatFixed4(QStringLiteral("#0.00"), -1250), "-0,13");
    EXPECT_EQ(FormatFixed4(QStringLiteral("#0.00"), 0), "0,00");
    EXPECT_EQ(FormatFixed4(QStringLiteral("#0.00"), INT64_MIN), "-922337203685477,58");
}

TEST(NumberFormat, PercentFHasTwoDecimalsAndGermanSeparator)
{
    // Two decimals with a comma and no thousands separator: 1234.5 gives "1234,50".
    EXPECT_EQ(FormatF(3.14159), "3,14");
    EXPECT_EQ(FormatF(1234.5), "1234,50");
    EXPECT_EQ(FormatF(-0.005), "-0,01");
}

TEST(NumberFormat, DatesUseTheGermanPatterns)
{
    // For 7 March 2004 at 09:05:59, the short form has a two-digit year and drops the seconds. An
    // invalid date or date-time gives empty text.
    const QDateTime moment(QDate(2004, 3, 7), QTime(9, 5, 59));
    EXPECT_EQ(FormatDateTimeShort(moment), "07.03.04 09:05");
    EXPECT_EQ(FormatDate(moment.date()), "07.03.2004");
    EXPECT_EQ(FormatDate(QDate()), "");
    EXPECT_EQ(FormatDateTimeShort(QDateTime()), "");
}

} // namespace

// Both comma and point are accepted as the decimal mark, and blanks around the number are allowed.
// Anything that is not wholly one finite number gives nullopt, including a trailing unit, an
// overflow to infinity and "nan". A point followed by groups of exactly three digits is read as a
// thousands mark ("12.345.678"). With a leading "0" ("0.125") or a group of another length
// ("1.2345") the point stays decimal. Mixed or broken groups are rejected.
TEST(ParseAmount, ReadsAmountsAsTheUserTypesThem)
{
    const struct {
        const char *text;
        std::optional<double> expected;
    } cases[] = {
        {"12,50", 12.5},
        {"12.50", 12.5},
        {" 1.234,56 ", 1234.56},
        {"0,05", 0.05},
        {"-3,5", -3.5},
        {"7", 7.0},
        {"", std::nullopt},
        {"zwölf", std::nullopt},
        {"12,50 €", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1e400", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        // A point that groups three digits is the thousands separator of a German amount.
        {"1.234", 1234.0},
        {"12.345.678", 12345678.0},
        {"-1.234", -1234.0},
        {"0.125", 0.125},
        {"1.2345", 1.2345},
        {"12.34,5", std::nullopt},
        {"1.23.456", std::nullopt},
        {"1..234", std::nullopt},
        {"12,50,", std::nullopt},
        {"--3", std::nullopt},
        {"+-3", std::nullopt},
        {"12 50", std::nullopt},
    };
    // Each failure is tagged with its input text.
    for (const auto &c : cases)
        EXPECT_EQ(dv::ParseAmount(QString::fromUtf8(c.text)), c.expected) << c.text;
}
