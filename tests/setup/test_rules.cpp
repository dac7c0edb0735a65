// The rules of the settings pages that need no window, as tables: the style switches, the
// rating names, the proxy port, the language lines and the currency lines.
#include "setup/DVSetupRules.h"

#include "core/DVLNGClass.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dv::setup;

namespace
{

// Each box sets one of the first four characters, '1' when ticked and '0' when not, and in every
// case shown "00" follows, giving six characters.
TEST(SetupRules, ShowNewStyleFromTheFourBoxes)
{
    const struct {
        std::array<bool, 4> boxes;
        const char *style;
    } cases[] = {
        {{true, true, true, true}, "111100"},
        {{false, false, false, false}, "000000"},
        {{true, false, true, false}, "101000"},
        {{false, false, false, true}, "000100"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComposeNewStyle(c.boxes), QString::fromLatin1(c.style));
}

// Reads the character at a 1-based position. Any digit other than 0 ticks the box, so '2' and '9'
// do, while 'x', a space, '0' and positions past the end do not.
TEST(SetupRules, StyleBoxTickedByANonZeroDigit)
{
    const struct {
        const char *style;
        std::array<bool, 4> ticked;
    } cases[] = {
        {"111100", {true, true, true, true}},   {"010111", {false, true, false, true}},
        {"2x 900", {true, false, false, true}}, {"1", {true, false, false, false}},
        {"", {false, false, false, false}},
    };
    for (const auto &c : cases)
        for (int position = 1; position <= 4; ++position)
            EXPECT_EQ(NewStyleTicked(QString::fromLatin1(c.style), position),
                      c.ticked[size_t(position - 1)])
                << c.style << " position " << position;
}

// Splitting takes the first three '|'-separated fields, so a trailing separator and anything after
// the third field are dropped, and missing fields come back empty.
TEST(SetupRules, RatingNamesSplitAndJoined)
{
    const struct {
        const char *stored;
        std::array<const char *, 3> names;
    } split[] = {
        {"Morlani|Gambero Rosso|Vinum", {"Morlani", "Gambero Rosso", "Vinum"}},
        {"A|B|C|", {"A", "B", "C"}},
        {"A||C|D|E", {"A", "", "C"}},
        {"Decanter", {"Decanter", "", ""}},
        {"", {"", "", ""}},
    };
    for (const auto &c : split) {
        const std::array<QString, 3> names = SplitValuation(QString::fromUtf8(c.stored));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(names[size_t(i)], QString::fromUtf8(c.names[size_t(i)])) << c.stored;
    }
    // Joining ends every result with '|', so three names give three separators, and a '|' inside a
    // name is removed.
    const struct {
        std::array<const char *, 3> names;
        const char *stored;
    } join[] = {
        {{"Falstaff", "Gault Millau", "Vinum"}, "Falstaff|Gault Millau|Vinum|"},
        {{"", "Merum", ""}, "|Merum||"},
        // A "|" typed into a name would move the names behind it.
        {{"Wine|Spectator", "Decanter", "Vinum"}, "WineSpectator|Decanter|Vinum|"},
    };
    for (const auto &c : join)
        EXPECT_EQ(JoinValuation({QString::fromUtf8(c.names[0]), QString::fromUtf8(c.names[1]),
                                 QString::fromUtf8(c.names[2])}),
                  QString::fromUtf8(c.stored));
}

// Surrounding spaces are trimmed. Anything that is not a whole number from 1 to 65535, including a
// value that overflows, falls back to 80.
TEST(SetupRules, ProxyPortAsTyped)
{
    const struct {
        const char *typed;
        int port;
    } cases[] = {{"8080", 8080}, {" 3128 ", 3128}, {"1", 1},           {"65535", 65535},
                 {"abc", 80},    {"", 80},         {"0", 80},          {"65536", 80},
                 {"-5", 80},     {"80a", 80},      {"99999999999", 80}};
    for (const auto &c : cases)
        EXPECT_EQ(ProxyPortFromText(QString::fromLatin1(c.typed)), c.port) << c.typed;
}

// Writes raw bytes, so the .lng files keep the CRLF line ends given. A failed open records a fatal
// failure and returns from this helper.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(SetupRules, LanguageLinesKeepTheWholeFileName)
{
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("Nederlands_uitgebreid.lng")),
              "[System]\r\nDescription=Nederlands\r\nFilter=NL\r\nRelease=2.1\r\nDate=03.2024\r\n"
              "HelpFile=Dorvane_nl.hlp\r\n");
    WriteFile(folder.filePath(QStringLiteral("english.lng")),
              "[System]\r\nDescription=English\r\nFilter=EN\r\n");
    // The folder is passed with a trailing slash.
    TDVLanguage language(folder.path() + QLatin1Char('/'));
    const std::vector<TLanguageLine> lines = LanguageLines(language);
    const std::vector<TLanguageLine> expected = {
        {QStringLiteral("Deutsch"), QStringLiteral("Deutsch")},
        {QStringLiteral("English=english.lng"), QStringLiteral("english.lng")},
        {QStringLiteral("Nederlands=Nederlands_uitgebreid.lng"),
         QStringLiteral("Nederlands_uitgebreid.lng")},
    };
    EXPECT_EQ(lines, expected);

    const struct {
        const char *setting;
        int line;
    } selected[] = {{"Deutsch", 0},         {"english.lng", 1},
                    {"ENGLISH.LNG", 1},     {"Nederlands_uitgebreid.lng", 2},
                    {"Nederlands_uitg", 0}, // a name cut short names no file of the list
                    {"missing.lng", 0}};
    for (const auto &c : selected)
        EXPECT_EQ(LanguageLineOf(lines, QString::fromLatin1(c.setting)), c.line) << c.setting;

    // The info text puts Description, Filter, Release, Date and HelpFile of the loaded file after
    // the given heading.
    language.LoadLanguage(lines[2].FileName);
    EXPECT_EQ(LanguageInfo(language, QStringLiteral("Sprachinfo")),
              QStringLiteral("Sprachinfo: \nNederlands (NL) - V2.1 (03.2024) - Dorvane_nl.hlp"));
}

TEST(SetupRules, CurrencyLines)
{
    // A line reads name=symbol=rate. The shown rate gets a decimal comma and at least two decimals
    // ("1" gives "1,00", "1.95583" gives "1,95583"), while text that is not a number is shown as
    // it stands.
    const struct {
        const char *line;
        const char *name, *symbol, *rate, *shown;
    } cases[] = {
        {"Euro=€=1", "Euro", "€", "1", "1,00"},
        {"US-Dollar=$=0,95", "US-Dollar", "$", "0,95", "0,95"},
        {"D-Mark=DM=1.95583", "D-Mark", "DM", "1.95583", "1,95583"},
        {"Yen=¥=160,123456", "Yen", "¥", "160,123456", "160,123456"},
        {"Krone=kr=abc", "Krone", "kr", "abc", "abc"},
        {"Franken=CHF", "Franken", "CHF", "", ""},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(CurrencyName(line), QString::fromUtf8(c.name)) << c.line;
        EXPECT_EQ(CurrencySymbol(line), QString::fromUtf8(c.symbol)) << c.line;
        EXPECT_EQ(CurrencyRateText(line), QString::fromUtf8(c.rate)) << c.line;
        EXPECT_EQ(RateDisplayText(CurrencyRateText(line)), QString::fromUtf8(c.shown)) << c.line;
    }
    // The new rate is trimmed and replaces the third field, or is appended as a third field when
    // the line had only two.
    EXPECT_EQ(CurrencyLineWithRate(QStringLiteral("US-Dollar=$=0,95"), QStringLiteral(" 1,08 ")),
              QStringLiteral("US-Dollar=$=1,08"));
    EXPECT_EQ(CurrencyLineWithRate(QStringLiteral("Franken=CHF"), QStringLiteral("0,97")),
              QStringLiteral("Franken=CHF=0,97"));
}

} // namespace
