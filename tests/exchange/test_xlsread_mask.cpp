// Number-format masks: which formats show a date or a time, and the section model.
#include "exchange/ExcelMask.h"

#include <gtest/gtest.h>

namespace
{

using K = TMaskTokenKind;

QList<K> kinds(const TMaskSection &s)
{
    QList<K> out;
    for (const TMaskToken &t : s.tokens)
        out.append(t.kind);
    return out;
}

TEST(ExcelMask, DateAndTimeFormats)
{
    const struct {
        const char *mask;
        bool date;
    } cases[] = {
        {"dd.mm.yyyy", true},
        {"hh:mm", true},
        {"[h]:mm:ss", true},
        {"mmm yy", true},
        {"d/m/yy h:mm AM/PM", true},
        {"[Red]dd.mm.yy", true},
        {"[mm]", true},
        {"0.00", false},
        {"#,##0", false},
        {"0%", false},
        {"General", false},
        {"mm:ss.0", true}, // tenths of a second belong to the time
        {"[ss].00", true},
        {"h:mm:ss.000", true},
        {"0.0 h", false},     // the first number-like token is a digit
        {"\"day\" 0", false}, // quoted text
        {"\\d\\a\\y", false}, // escaped letters
        {"DD.MM.YYYY", true}, // format letters are read without regard to case
        {"Dd.mM.yYYy", true},
        {"HH:MM", true},
        {"[H]:MM:SS", true},
        {"MMM YY", true},
        {"D/M/YY H:MM am/pm", true},
        {"0.0 H", false},           // upper case changes nothing for a number format
        {"\"DAY\" 0", false},       // quoted text in capitals
        {"\\D\\A\\Y", false},       // escaped capitals
        {"0.00;DD.MM.YYYY", false}, // only the first section decides
        {"0.00E+00", false},        // E is the exponent, not a date letter
        {"0.00;dd.mm.yyyy", false}, // only the first section decides
        {"\"a;b\"dd", true},        // a semicolon inside quotes does not split
        {"", false},
    };
    for (const auto &c : cases) {
        TExcelMask m(QString::fromUtf8(c.mask));
        EXPECT_EQ(m.IsDateTime(), c.date) << c.mask;
    }
}

TEST(ExcelMask, SectionsAndTheirCounts)
{
    TExcelMask m(QStringLiteral("#,##0.00,,;[Red]-0%;;@;dd"));
    const auto &s = m.Sections();
    ASSERT_TRUE(s[0] && s[1] && s[3]);
    EXPECT_FALSE(s[2]); // empty zero section
    EXPECT_TRUE(s[0]->thousands);
    EXPECT_EQ(s[0]->thousandsScale, 2);
    EXPECT_EQ(s[0]->decimals, 2);
    EXPECT_EQ(s[0]->tokens[s[0]->decimalPos].kind, K::DecimalPoint);
    EXPECT_EQ(s[0]->tokens.first().kind, K::NumberStart);
    EXPECT_TRUE(s[1]->percent);
    EXPECT_EQ(s[1]->colour, qRgb(255, 0, 0));
    EXPECT_FALSE(m.IsDateTime()); // "dd" came after the fourth semicolon and is dropped

    TExcelMask big(QStringLiteral("0,,,,,,"));
    EXPECT_EQ(big.Sections()[0]->thousandsScale, 4);
}

TEST(ExcelMask, DateLetterRuns)
{
    const struct {
        const char *mask;
        QList<K> tokens;
    } cases[] = {
        {"d dd ddd dddd",
         {K::DayNumber, K::Literal, K::Day2, K::Literal, K::DayShort, K::Literal, K::DayLong}},
        {"m mm mmm mmmm mmmmm",
         {K::MonthNumber, K::Literal, K::Month2, K::Literal, K::MonthShort, K::Literal,
          K::MonthLong, K::Literal, K::MonthLetter}},
        {"yy yyyy", {K::Year2, K::Literal, K::Year4}},
        {"h:mm", {K::Hour, K::Literal, K::Minute2}},     // m after an hour is a minute
        {"mm:ss", {K::Minute2, K::Literal, K::Second2}}, // m before seconds is a minute
        {"mm:ss.0", {K::Minute2, K::Literal, K::Second2, K::SecondFraction}},
        {"hh:mm a/p", {K::Hour2_12, K::Literal, K::Minute2, K::Literal, K::AmPm}},
        {"[h]:mm", {K::ElapsedHours, K::Literal, K::Minute2}},
    };
    for (const auto &c : cases) {
        TExcelMask m(QString::fromUtf8(c.mask));
        ASSERT_TRUE(m.Sections()[0]) << c.mask;
        EXPECT_EQ(kinds(*m.Sections()[0]), c.tokens) << c.mask;
    }
}

TEST(ExcelMask, CapitalsReadAsTheirSmallLetters)
{
    // Each format in capitals or mixed case gives the tokens of the same format in small
    // letters; M is a month or a minute by the same rules as m.
    const struct {
        const char *mask;
        const char *lower;
    } cases[] = {
        {"DD.MM.YYYY", "dd.mm.yyyy"},
        {"dD.Mm.YyyY", "dd.mm.yyyy"},
        {"D DD DDD DDDD", "d dd ddd dddd"},
        {"M MM MMM MMMM MMMMM", "m mm mmm mmmm mmmmm"},
        {"YY YYYY", "yy yyyy"},
        {"H:MM", "h:mm"},                   // M after an hour is a minute
        {"MM:SS", "mm:ss"},                 // M before seconds is a minute
        {"MM.YYYY HH:MM", "mm.yyyy hh:mm"}, // month first, minute after the hour
        {"[H]:MM:SS", "[h]:mm:ss"},
        {"HH:MM A/P", "hh:mm a/p"}, // the marker in capitals makes the hour a 12-hour one
        {"hh:mm Am/Pm", "hh:mm am/pm"},
    };
    for (const auto &c : cases) {
        TExcelMask upper(QString::fromUtf8(c.mask));
        TExcelMask lower(QString::fromUtf8(c.lower));
        ASSERT_TRUE(upper.Sections()[0] && lower.Sections()[0]) << c.mask;
        EXPECT_EQ(kinds(*upper.Sections()[0]), kinds(*lower.Sections()[0])) << c.mask;
        EXPECT_TRUE(upper.IsDateTime()) << c.mask;
    }
    TExcelMask marker(QStringLiteral("h A/P"));
    EXPECT_EQ(marker.Sections()[0]->tokens.last().text, QStringLiteral("A/P")); // as written
}

TEST(ExcelMask, LiteralsKeepTheirText)
{
    TExcelMask m(QStringLiteral("\"Stk. \"0_)\\€*x"));
    const TMaskSection &s = *m.Sections()[0];
    ASSERT_EQ(s.tokens.size(), 6);
    EXPECT_EQ(s.tokens[0].kind, K::LiteralString);
    EXPECT_EQ(s.tokens[0].text, QStringLiteral("Stk. "));
    EXPECT_EQ(s.tokens[1].kind, K::NumberStart);
    EXPECT_EQ(s.tokens[2].kind, K::DigitZero);
    EXPECT_EQ(s.tokens[3].text, QStringLiteral(" ")); // "_)" is a blank as wide as ")"
    EXPECT_EQ(s.tokens[4].text, QStringLiteral("€"));
    EXPECT_EQ(s.tokens[5].text, QStringLiteral("x")); // "*" is dropped, its character stays
}

TEST(ExcelMask, TooLongFormatIsRefused)
{
    TExcelMask m(QStringLiteral("0.00"));
    try {
        m.SetMask(QString(256, QLatin1Char('0')));
        ADD_FAILURE() << "no exception";
    } catch (const EExcelMask &e) {
        EXPECT_STREQ(e.what(), "Format string more than 255 characthers");
    }
    EXPECT_FALSE(m.Sections()[0]);
    m.SetMask(QString(255, QLatin1Char('0')));
    EXPECT_TRUE(m.Sections()[0]);
}

} // namespace
