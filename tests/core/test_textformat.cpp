// Filling translated templates: the codes the program's texts use, and templates that do not
// match the arguments they get.
#include "core/TextFormat.h"

#include <gtest/gtest.h>

namespace
{

// One row: a template, its arguments and the exact text FormatText must produce.
struct FormatCase {
    const char *templ;
    QVariantList args;
    const char *expected;
};

void RunCases(const std::vector<FormatCase> &cases)
{
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.templ);
        // Compared as std::string so that a failure prints readable UTF-8.
        EXPECT_EQ(FormatText(QString::fromUtf8(c.templ), c.args).toStdString(),
                  std::string(c.expected));
    }
}

TEST(TextFormat, FillsTheCodesOfTheProgramsTexts)
{
    // The codes follow printf but use German separators. %f has two decimals by default (2.675
    // gives "2,68"), and %n adds thousands points. %u shows -1 as the unsigned 32-bit 4294967295.
    // "%1:s" picks an argument by its index.
    RunCases({
        {"Die Sprachdatei \"%s\" ist nicht vorhanden!",
         {QStringLiteral("English.lng")},
         "Die Sprachdatei \"English.lng\" ist nicht vorhanden!"},
        {"%s läuft bereits!!!", {QStringLiteral("Dorvane")}, "Dorvane läuft bereits!!!"},
        {"%d Flaschen", {12}, "12 Flaschen"},
        {"%.2d.%d", {5, 2004}, "05.2004"},
        {"%f", {2.675}, "2,68"},
        {"%f", {-0.005}, "-0,01"},
        {"%*.*f", {8, 2, 12.5}, "   12,50"},
        {"%.3f", {1.0}, "1,000"},
        {"%n", {1234567.891}, "1.234.567,89"},
        {"%g", {12.5}, "12,5"},
        {"%.4x%.4x", {0x407, 0x4E4}, "040704e4"},
        {"[%.2X]", {10}, "[0A]"},
        {"%u", {-1}, "4294967295"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%-6s|%6s", {QStringLiteral("ab"), QStringLiteral("cd")}, "ab    |    cd"},
        {"%.3s", {QStringLiteral("abcdef")}, "abc"},
        {"100%% sicher", {}, "100% sicher"},
        {"%1:s, %0:s", {QStringLiteral("Wein"), QStringLiteral("Rot")}, "Rot, Wein"},
    });
}

TEST(TextFormat, NeverReadsPastItsArguments)
{
    // A code with no argument left stays in the text as written. An index beyond the arguments, or
    // a star that would take a missing or mixed argument, leaves the code as written too. A null
    // argument gives empty text. An unknown code such as "%q" stays and takes no argument, so "x"
    // goes to the following %s.
    RunCases({
        {"%s und %s", {QStringLiteral("a")}, "a und %s"},
        {"%d Flaschen in %s", {}, "%d Flaschen in %s"},
        {"%5:s", {QStringLiteral("a")}, "%5:s"},
        {"%*d", {}, "%*d"},
        {"%*:s %*d", {-7, QStringLiteral("x")}, "%*:s %*d"},
        {"%s", {QVariant()}, ""},
        {"Ende %", {1}, "Ende %"},
        {"%q%s", {QStringLiteral("x")}, "%qx"},
        {"%-", {QStringLiteral("x")}, "%-"},
    });
}

TEST(TextFormat, ShowsArgumentsThatDoNotSuitTheirCodeAsText)
{
    // A text given for %d or %f is shown as it is, unless it reads as a number: "12" fills %d like
    // 12.
    RunCases({
        {"%d Flaschen", {QStringLiteral("zwölf")}, "zwölf Flaschen"},
        {"%d Flaschen", {QStringLiteral("12")}, "12 Flaschen"},
        {"%f", {QStringLiteral("n/a")}, "n/a"},
        {"%s", {7}, "7"},
        {"%d und %s", {QStringLiteral("Rot"), 3}, "Rot und 3"},
    });
}

TEST(TextFormat, HugeWidthsAreBounded)
{
    // A width of 999999999 is bounded so that the output stays within 1024 characters, with the
    // value still right-aligned at the end.
    const QString out =
        FormatText(QStringLiteral("%999999999s"), QVariantList{QStringLiteral("x")});
    EXPECT_LE(out.size(), 1024);
    EXPECT_TRUE(out.endsWith(QLatin1Char('x')));
}

TEST(TextFormat, TakesPlainValuesAndStringLists)
{
    // Besides a QVariantList, the function takes plain values directly or a QStringList. A
    // template with no arguments comes back unchanged.
    EXPECT_EQ(FormatText(QStringLiteral("%s: %d von %f"), QStringLiteral("Bestand"), 3, 7.5),
              QStringLiteral("Bestand: 3 von 7,50"));
    EXPECT_EQ(
        FormatText(QStringLiteral("%s/%s"), QStringList{QStringLiteral("a"), QStringLiteral("b")}),
        QStringLiteral("a/b"));
    EXPECT_EQ(FormatText(QStringLiteral("ohne Code")), QStringLiteral("ohne Code"));
}

} // namespace
