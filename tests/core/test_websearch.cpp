// Web-search engines: the stored 210-byte value checked against bytes built independently from
// the layout, the registry round trip, the menu and the search address.
#include "core/DVCurrency.h"
#include "core/DVSystem.h"

#include "platform/registry/RegKey.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/WebSearchOracle.h"

#include <QDir>

#include <gtest/gtest.h>

using dv::registry::RegKey;
using dv::registry::Root;

namespace
{

using dv::test::WebSearchEngine;
using dv::test::WebSearchOracleBytes;

// Each record is encoded by WebSearchRecToBytes and compared with the bytes built by
// WebSearchOracleBytes. The comparison is in hex so that a mismatch shows the differing bytes.
TEST(WebSearchRecord, MatchesTheLayoutBuiltIndependently)
{
    TWebSearchRec umlauts = WebSearchEngine(QStringLiteral("DE"), QString::fromUtf8("Säntis €"),
                                            QStringLiteral("www.saentis.example/?q=%s"));
    TWebSearchRec longer = WebSearchEngine(
        QStringLiteral("ENG"), QStringLiteral("A name longer than twenty characters"),
        QStringLiteral("search.example/") + QString(100, QLatin1Char('x')));
    // This record also covers the other extremes: an empty font name, Bold off and a colour with
    // every bit set.
    longer.FontName.clear();
    longer.Bold = 0;
    longer.Color = 0xFFFFFFFF;
    // Characters outside code page 1252 are stored as "?".
    const TWebSearchRec foreign = WebSearchEngine(QStringLiteral("PL"), QString::fromUtf8("Łódź"),
                                                  QStringLiteral("szukaj.example/%s"));
    // storedName is the name as it reads back from the stored bytes: cut to 20 characters, with
    // characters outside code page 1252 turned into "?".
    const struct {
        TWebSearchRec rec;
        QString storedName;
    } cases[] = {
        {WebSearchEngine(QStringLiteral("EN"), QStringLiteral("Finder"),
                         QStringLiteral("finder.example/q?%s")),
         QStringLiteral("Finder")},
        {umlauts, QString::fromUtf8("Säntis €")},
        {longer, QStringLiteral("A name longer than t")},
        {foreign, QString::fromUtf8("?ód?")},
    };
    for (const auto &[rec, storedName] : cases) {
        SCOPED_TRACE(rec.Name.toStdString());
        const QByteArray expected = WebSearchOracleBytes(rec);
        // Checks the reference bytes' size first, so a broken reference fails here rather than as
        // a byte mismatch.
        ASSERT_EQ(expected.size(), 210);
        EXPECT_EQ(WebSearchRecToBytes(rec).toHex(), expected.toHex());

        // Reading the independent bytes gives the record, strings cut to their fields.
        const std::optional<TWebSearchRec> read = WebSearchRecFromBytes(expected);
        ASSERT_TRUE(read.has_value());
        // The field capacities show in these cuts: the language code keeps 2 characters and the
        // query address keeps 96.
        EXPECT_EQ(read->LangCode, rec.LangCode.left(2));
        EXPECT_EQ(read->Name, storedName);
        EXPECT_EQ(read->QueryURL, rec.QueryURL.left(96));
        EXPECT_EQ(read->FontName, rec.FontName);
        EXPECT_EQ(read->FontSize, rec.FontSize);
        EXPECT_EQ(read->Bold, rec.Bold);
        EXPECT_EQ(read->Color, rec.Color);
    }
}

TEST(WebSearchRecord, RejectsBlocksOfTheWrongSizeOrWithOverlongStrings)
{
    const QByteArray good = WebSearchRecToBytes(
        WebSearchEngine(QStringLiteral("DE"), QStringLiteral("Finder"), QStringLiteral("f/%s")));
    ASSERT_TRUE(WebSearchRecFromBytes(good).has_value());

    // Offsets of the length bytes in the stored value (the version comes first).
    const struct {
        const char *label;
        // Offset of the field's length byte. The first two bytes come before the fields, so
        // LangCode's length is at 2, and Name's length follows at 2 + 3, after LangCode's length
        // byte and its two characters.
        int offset;
        // A length larger than the field holds, written into that field's length byte.
        int length;
    } overlong[] = {
        {"LangCode", 2 + 0, 3},  {"Name", 2 + 3, 21},      {"Description", 2 + 24, 21},
        {"HomeURL", 2 + 45, 33}, {"QueryURL", 2 + 78, 97}, {"FontName", 2 + 175, 255},
    };
    for (const auto &c : overlong) {
        SCOPED_TRACE(c.label);
        QByteArray bad = good;
        // Only the one length byte changes, so the rest of the block is still valid and the
        // rejection comes from this field alone.
        bad[c.offset] = char(c.length);
        EXPECT_FALSE(WebSearchRecFromBytes(bad).has_value());
    }
    for (int size : {0, 208, 209, 211}) {
        SCOPED_TRACE(size);
        // For 0, 208 and 209 the valid block is cut short. For 211, std::max(0, 211 - 210) appends
        // one zero byte to the whole block, so a block one byte too long is rejected as well.
        EXPECT_FALSE(WebSearchRecFromBytes(good.left(size) + QByteArray(std::max(0, size - 210), 0))
                         .has_value());
    }
    // The version is not looked at.
    QByteArray otherVersion = good;
    // Overwrites the first byte of the block; the read still succeeds.
    otherVersion[0] = 7;
    EXPECT_TRUE(WebSearchRecFromBytes(otherVersion).has_value());
}

class WebSearchRegistry : public dv::test::RegistryTest
{
protected:
    // WebSearchEntries is shared, global state, so it is cleared to keep these engines from
    // carrying over into later tests.
    void TearDown() override { WebSearchEntries.clear(); }
};

TEST_F(WebSearchRegistry, EntriesComeBackInRegistryOrderAndInvalidOnesAreSkipped)
{
    // The names are not in alphabetical order, so the later equality with `saved` shows that
    // loading keeps the order of the entries as saved.
    WebSearchEntries = {
        WebSearchEngine(QStringLiteral("DE"), QStringLiteral("Zeta"),
                        QStringLiteral("zeta.example/?q=%s")),
        WebSearchEngine(QStringLiteral("EN"), QStringLiteral("Alpha"),
                        QStringLiteral("alpha.example/?q=%s")),
        WebSearchEngine(QStringLiteral("DE"), QStringLiteral("Mitte"),
                        QStringLiteral("mitte.example/%s")),
    };
    int count = 0;
    // The second argument chooses the direction: 1 saves WebSearchEntries and 0 loads them,
    // setting count.
    LoadSaveWebSearch(count, 1);

    RegKey key = RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("WebSearch")),
                              RegKey::Mode::ReadWrite);
    ASSERT_TRUE(key.isOpen());
    // Each engine is stored as a binary value named after the engine, one 210-byte record.
    EXPECT_EQ(key.readBinary(QStringLiteral("Alpha"))->size(), 210);
    // A binary value one byte short and a string value sit beside the real records; loading must
    // skip both, so count stays at 3.
    key.writeBinary(QStringLiteral("Short"), QByteArray(209, 0));
    key.writeString(QStringLiteral("Text"), QStringLiteral("not a record"));

    const std::vector<TWebSearchRec> saved = WebSearchEntries;
    WebSearchEntries.clear();
    LoadSaveWebSearch(count, 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(WebSearchEntries, saved);

    TWebSearchRec one;
    // With false, RegWebSearchEntry reads a single named value into `one`.
    EXPECT_TRUE(
        RegWebSearchEntry(false, QStringLiteral("WebSearch"), QStringLiteral("Mitte"), one));
    EXPECT_EQ(one, saved[2]);
    EXPECT_FALSE(
        RegWebSearchEntry(false, QStringLiteral("WebSearch"), QStringLiteral("Short"), one));
    // The failed read of the short value leaves `one` as the earlier read left it.
    EXPECT_EQ(one, saved[2]);
}

// A save of the engines that fails is told, never lost without a word.
TEST_F(WebSearchRegistry, FailedSaveIsTold)
{
    // Installs scripted shell services for this scope; their prompter records every message shown.
    dv::shell::ScriptedServices shell;
    WebSearchEntries = {WebSearchEngine(QStringLiteral("DE"), QStringLiteral("Zeta"),
                                        QStringLiteral("zeta.example/?q=%s"))};
    // A folder where the lock file of a change should be makes every write fail.
    QDir().mkpath(registry.path() + QStringLiteral(".lock"));
    int count = 0;
    EXPECT_FALSE(LoadSaveWebSearch(count, 1));
    // Exactly one message is shown for the failed save.
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_TRUE(shell.prompter->messages.front().text.startsWith(
        QStringLiteral("Fehler beim Zugriff auf die Registrierungsdatenbank:\r\n")));
    EXPECT_FALSE(shell.prompter->messages.front().text.contains(QStringLiteral("Cannot")));
    // With the directory gone, the same save succeeds, so the earlier failure came from the lock
    // directory alone.
    QDir().rmdir(registry.path() + QStringLiteral(".lock"));
    EXPECT_TRUE(LoadSaveWebSearch(count, 1));
}

TEST(WebSearchAddress, TermIsPercentEncodedAndFilledInLiterally)
{
    const struct {
        const char *query;
        const char *term;
        // The expected address in fully encoded form.
        const char *expected; // empty: nothing is opened
    } cases[] = {
        {"www.finder.example/search?q=%s", "Grüner Veltliner",
         "http://www.finder.example/search?q=Gr%C3%BCner%20Veltliner"},
        {"http://finder.example/?q=%s&lang=de", "Kabinett & Spätlese #1",
         "http://finder.example/?q=Kabinett%20%26%20Sp%C3%A4tlese%20%231&lang=de"},
        {"https://secure.example/s?q=%s", "Rioja", "https://secure.example/s?q=Rioja"},
        {"finder.example/?q=%s%20wein&n=%d", "100%",
         "http://finder.example/?q=100%25%20wein&n=%25d"},
        {"finder.example/%s/%s", "a/b", "http://finder.example/a%2Fb/a%2Fb"},
        // Only the template's own scheme is taken off; an address inside it stays whole.
        {"go.example/?u=http://finder.example/%s", "Rioja",
         "http://go.example/?u=http://finder.example/Rioja"},
        {"HTTP://finder.example/?q=%s", "Rioja", "http://finder.example/?q=Rioja"},
        {"", "Rioja", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        TWebSearchRec rec;
        rec.QueryURL = QString::fromUtf8(c.query);
        const std::optional<QUrl> url = WebSearchUrl(rec, QString::fromUtf8(c.term));
        if (*c.expected == '\0') {
            EXPECT_FALSE(url.has_value());
            continue;
        }
        ASSERT_TRUE(url.has_value());
        // Compared as std::string so that a failure prints both addresses.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded).toStdString(), std::string(c.expected));
    }
}

TEST(WebSearchAddress, OpensOnlyThroughTheShell)
{
    // The scripted opener records each address it is asked to open.
    dv::shell::ScriptedServices shell;
    TWebSearchRec rec;
    rec.QueryURL = QStringLiteral("finder.example/?q=%s");
    EXPECT_TRUE(OpenWebSearch(rec, QStringLiteral("Mosel")));
    rec.QueryURL.clear();
    EXPECT_FALSE(OpenWebSearch(rec, QStringLiteral("Mosel")));
    // Only the first call opened anything; the call with an empty template returned false and
    // opened nothing.
    ASSERT_EQ(shell.opener->opened.size(), 1);
    EXPECT_EQ(shell.opener->opened[0].toString(), QStringLiteral("http://finder.example/?q=Mosel"));
}

} // namespace
