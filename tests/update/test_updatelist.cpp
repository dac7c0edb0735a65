// The update list: product id, list address, version comparison and the INI reader.
#include "update/UpdateList.h"

#include <gtest/gtest.h>

using namespace dv::update;

namespace
{

TEST(UpdateList, ProductIdFromProID)
{
    struct Case {
        const char *proId;
        QString chars;
    };
    const Case cases[] = {
        {"", QStringLiteral("AA")},            // 4224 + 2341 = 6565
        {"abc", QStringLiteral("AA")},         // not a number: 4224
        {"99999999999", QStringLiteral("AA")}, // too large for a number: 4224
        {"4224", QStringLiteral("AA")},
        {"1", QStringLiteral("\x17*")},    // 2342: codes 23 and 42
        {"60000", QStringLiteral(">\"")},  // 62341: codes 62 and 34; the fifth digit is left
        {"-2341", QString(QChar(0))},      // 0: one digit, one character
        {"-2300", QStringLiteral("\x29")}, // 41: two digits, no second character
        {"63195", QString(QChar(0))},      // 65536 wraps to 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.proId);
        EXPECT_EQ(ProductIdChars(QString::fromLatin1(c.proId)), c.chars);
    }
    EXPECT_EQ(ProductId(QString()), QStringLiteral("DVR55AA-D"));
    EXPECT_EQ(ProductId(QString()).size(), 9);
}

TEST(UpdateList, AddressIsFilledByReplacementAndEncoded)
{
    // "%20" of the stored address stays; the id's characters are percent-encoded.
    EXPECT_EQ(UpdateListAddress(QStringLiteral("https://h/a%20b/dvupdate%s.ini"),
                                QStringLiteral("DVR5 5&#-D"), QStringLiteral("DE")),
              QStringLiteral("https://h/a%20b/dvupdateDVR5%205%26%23-DDE.ini"));
    // A "%d" or "%n" in the stored address is no format code.
    EXPECT_EQ(UpdateListAddress(QStringLiteral("http://h/%d%n/%s"), QStringLiteral("X"),
                                QStringLiteral("EN")),
              QStringLiteral("http://h/%d%n/XEN"));
}

TEST(UpdateList, VersionComparison)
{
    struct Case {
        const char *installed;
        const char *offered;
        bool needed;
    };
    const Case cases[] = {
        {"1.2", "1.2.3", true},  // the offered one has more to it
        {"1.2.1", "1.2", false}, // the installed one is newer
        {"1.2.3", "1.2.3", false}, {"1.2.0.0", "1.2", false},
        {"", "0.5.1.0", true}, // nothing installed
        {"", "0.0.0.0", true},     {"  ", "1.0", true},
        {"1.10", "1.9", false}, // numbers, not text
        {"1.9", "1.10", true},     {"2.10.0.0", "2.5.5.0", false},
        {"x", "1", true}, // an unreadable part counts as 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.installed) + " / " + c.offered);
        EXPECT_EQ(IsVersionOlder(QString::fromLatin1(c.installed), QString::fromLatin1(c.offered)),
                  c.needed);
    }
}

TEST(UpdateList, IniReaderKeepsOrderDefaultsAndCuts)
{
    const QByteArray longValue(300, 'x');
    const QByteArray ini = "; the list\r\n"
                           "[Zeta]\r\n"
                           "UpdateURL = http://h/z \r\n"
                           "SaveAsPath=%DBPath%\\\\WWein.DB\r\n"
                           "\r\n"
                           "[Alpha]\n"
                           "updateurl=\"http://h/a\"\n"
                           "UpdateURL=http://h/second\n"
                           "RegVersionVal=1.2\n"
                           "RegVersionName=Regionen\n"
                           "SHA256=" +
                           QByteArray(64, 'a') +
                           "\n"
                           "ReadmeUpdate=" +
                           longValue +
                           "\n"
                           "no key line\n"
                           "[alpha]\n"
                           "WhileDownShow=http://h/show\n"
                           "[M\xc3\xa4rz]\n"
                           "SaveAsPath=sub/../x\\y\n";
    const QList<TUpdateSection> entries = ReadUpdateEntries(ini, QStringLiteral("/db/Data/"));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].Name, QStringLiteral("Zeta"));
    EXPECT_EQ(entries[1].Name, QStringLiteral("Alpha"));
    EXPECT_EQ(entries[2].Name, QString::fromUtf8("März"));

    const TUpdateInfo &z = entries[0].Info;
    EXPECT_EQ(z.UpdateURL, QStringLiteral("http://h/z"));
    EXPECT_EQ(z.SaveAsPath, QStringLiteral("/db/Data/WWein.DB"));
    EXPECT_EQ(z.RegVersionVal, QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(z.RegVersionName.isEmpty());
    EXPECT_EQ(z.VersionValueName(), QStringLiteral("WWein.DB"));
    EXPECT_TRUE(z.Sha256.isEmpty());

    const TUpdateInfo &a = entries[1].Info;
    EXPECT_EQ(a.UpdateURL, QStringLiteral("http://h/a")); // the first line of a key counts
    EXPECT_EQ(a.RegVersionVal, QStringLiteral("1.2"));
    EXPECT_EQ(a.VersionValueName(), QStringLiteral("Regionen"));
    EXPECT_EQ(a.Sha256, QString(64, QLatin1Char('a')));
    EXPECT_EQ(a.ReadmeUpdate.size(), UpdateValueCapacity);
    EXPECT_EQ(a.WhileDownShow, QStringLiteral("http://h/show")); // the repeated section adds
    EXPECT_EQ(entries[2].Info.SaveAsPath, QStringLiteral("sub/../x/y")); // judged when installed
}

TEST(UpdateList, ListWithoutSectionsHasNoEntries)
{
    for (const QByteArray &bytes : {QByteArray(), QByteArray("<html>Not found</html>"),
                                    QByteArray("Key=Value\n"), QByteArray("\xff\xfe\x00[", 4)})
        EXPECT_TRUE(ReadUpdateEntries(bytes, QStringLiteral("/db/")).isEmpty());
}

} // namespace
