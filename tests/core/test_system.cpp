/*
 * Checks the helper routines of DVSystem. These are the byte scrambler EncodeStr and DecodeStr,
 * the string and list helpers, the stock arithmetic, and the file checks, including lock detection
 * across processes. The registry helpers are checked under the program key, using the temporary
 * registry file from RegistryTest. A folder placed where a change's lock file belongs makes
 * registry writes fail. The holdRecordLock entry runs in a separate child process, so FileInUse
 * can be tested against a classic lock held by another process.
 */
#include "core/DVSystem.h"

#include "platform/registry/RegKey.h"

#include "platform/registry/RegistryFile.h"
#include "tests/core/test_system_print.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScriptedShell.h"
#include "tests/support/TempRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using dv::registry::RegKey;
using dv::registry::Root;

// Another program holding a classic record lock on the file until it is killed.
DV_CHILD_MAIN(holdRecordLock)
{
    // Opens the file named by the first argument for reading and writing. A zeroed flock with
    // l_len 0 covers the whole file. Exit code 2 means that opening or locking failed.
    const int fd = ::open(QFile::encodeName(args.value(0)).constData(), O_RDWR);
    struct flock lk = {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lk) != 0)
        return 2;
    // "locked" is printed only once the lock is held. The parent waits for this word before it
    // probes. pause then blocks until the process is killed.
    fputs("locked\n", stdout);
    fflush(stdout);
    ::pause();
    return 0;
}

namespace
{

// All 256 byte values in order, so the codec sees 0x00 and 0xFF as well.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b.append(static_cast<char>(i));
    return b;
}

TEST(TextCodec, RoundTripKeepsLengthAndScrambles)
{
    const QByteArray texts[] = {QByteArray("geheim"), QByteArray("a"), QByteArray("Grüße|x"),
                                QByteArray(300, '\0'), allBytes()};
    // Every key and text must keep its length and decode back to itself. Keys 0 and 1 have a zero
    // high byte, so they are not required to change the text.
    for (uint16_t key : {uint16_t(0), uint16_t(1), uint16_t(0x1234), uint16_t(0xFFFF)}) {
        for (const QByteArray &t : texts) {
            const QByteArray enc = EncodeStr(t, key);
            EXPECT_EQ(enc.size(), t.size());
            if (key >> 8) { // the first byte is masked with the key's high byte
                EXPECT_NE(enc, t) << "key " << key;
            }
            EXPECT_EQ(DecodeStr(enc, key), t) << "key " << key;
        }
    }
    EXPECT_TRUE(EncodeStr(QByteArray(), 77).isEmpty());
    EXPECT_NE(EncodeStr("geheim", 1), EncodeStr("geheim", 2));
    // Each byte depends on the ones before it: a changed first byte changes the rest.
    EXPECT_NE(EncodeStr("xbcdef", 9).mid(1), EncodeStr("abcdef", 9).mid(1));
}

// Fields are counted from 0, and an empty field between two separators still counts. An index past
// the last field or below 0 gives empty text.
TEST(Strings, GetToken)
{
    struct Case {
        const char *text;
        int n;
        const char *expected;
    } const cases[] = {
        {"a||c", 0, "a"}, {"a||c", 1, ""},   {"a||c", 2, "c"},
        {"a||c", 3, ""},  {"abc", 0, "abc"}, {"abc", 1, ""},
        {"", 0, ""},      {"|x", 0, ""},     {"|x", 1, "x"},
        {"a|b|", 2, ""},  {"a|b", -1, ""},   {"Morlani|Gambero Rosso|Vinum", 1, "Gambero Rosso"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetToken(QString::fromUtf8(c.text), QLatin1Char('|'), c.n),
                  QString::fromUtf8(c.expected))
            << c.text << " #" << c.n;
}

TEST(Strings, TextRoutines)
{
    // A slash is added only to non-empty text that does not already end in one.
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/opt/dv"), "/opt/dv/");
    EXPECT_EQ(AddBackslash("/opt/dv/"), "/opt/dv/");

    // 'L' pads on the left and 'R' on the right, up to the given length. Longer text stays as it
    // is. A lowercase 'l' pads nothing.
    EXPECT_EQ(PadStr("7", 'L', '0', 3), "007");
    EXPECT_EQ(PadStr("7", 'R', '.', 3), "7..");
    EXPECT_EQ(PadStr("1234", 'L', '0', 3), "1234");
    EXPECT_EQ(PadStr("7", 'l', '0', 3), "7");

    // ASCII letters, the German umlauts and ß are kept. Other accented letters such as "â" are
    // dropped with the digits and signs.
    EXPECT_EQ(LettersOnly("Grüner Veltliner, 2004 [Süß]!"), "GrünerVeltlinerSüß");
    EXPECT_EQ(LettersOnly("Château @ 12"), "Chteau");

    // Positions are 1-based and the start position is included. 0 means not found or a start past
    // the end.
    EXPECT_EQ(PosFrom("a", "banana", 1), 2);
    EXPECT_EQ(PosFrom("a", "banana", 3), 4);
    EXPECT_EQ(PosFrom("a", "banana", 7), 0);
    EXPECT_EQ(PosFrom("x", "banana", 1), 0);

    EXPECT_EQ(PadCaption("OK"), "  OK  ");
    EXPECT_EQ(RemoveChar('"', "\"C:\\x.xls\""), "C:\\x.xls");
    EXPECT_EQ(StripSeparators("Lager-Nr. 1"), "LagerNr1");
    EXPECT_EQ(DigitsOnly("A1234-567"), "1234567");
    EXPECT_EQ(DigitsOnly("   "), "");
}

TEST(Strings, ReplaceAllGoesOnBehindTheInsertedText)
{
    struct Case {
        const char *text, *from, *to, *expected;
    } const cases[] = {
        {"aba", "a", "aa", "aabaa"},
        {"aaa", "a", "", ""},
        {"abc", "b", "b", "abc"},
        {"abc", "", "x", "abc"},
        {"x%sy%s", "%s", "[%s]", "x[%s]y[%s]"},
    };
    for (const Case &c : cases) {
        QString t = QString::fromUtf8(c.text);
        ReplaceAll(t, QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        EXPECT_EQ(t, QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(Strings, UmlautTransliteration)
{
    // Digraphs are replaced wherever they occur, even across word parts: "Boeuf" becomes "Böuf".
    // "ss" becomes ß.
    EXPECT_EQ(DigraphsToUmlauts("Strasse"), "Straße");
    EXPECT_EQ(DigraphsToUmlauts("Boeuf"), "Böuf");
    EXPECT_EQ(DigraphsToUmlauts("Mosel"), "Mosel");
    EXPECT_EQ(DigraphsToUmlauts("Aehre Oel Ueber"), "Ähre Öl Über");
    EXPECT_EQ(UmlautsToDigraphs("Grüner Veltliner Süßwein ÄÖÜ"),
              "Gruener Veltliner Suesswein AeOeUe");
}

TEST(Strings, CommaTextWritesAndReadsLists)
{
    const struct {
        QStringList items;
        const char *text;
    } cases[] = {
        {{"a", "b"}, "a,b"},
        {{"Merlot Noir", "d'Yquem", "Kiste \"oben\"", "x,y"},
         "\"Merlot Noir\",d'Yquem,\"Kiste \"\"oben\"\"\",\"x,y\""},
        {{""}, "\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{}, ""},
        {{QStringLiteral("Merlot\u00A0Noir"), "Bigney"}, "Merlot\u00A0Noir,Bigney"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommaText(c.items), QString::fromUtf8(c.text));
        EXPECT_EQ(SplitCommaText(QString::fromUtf8(c.text)), c.items);
    }
    // Reading: blanks split outside quotes, a last comma gives an empty item, an unterminated
    // quote reads to the end (a value cut to its length).
    EXPECT_EQ(SplitCommaText(QStringLiteral(" Merlot Noir , Bigney")),
              (QStringList{"Merlot", "Noir", "Bigney"}));
    EXPECT_EQ(SplitCommaText(QStringLiteral("a,")), (QStringList{"a", ""}));
    EXPECT_EQ(SplitCommaText(QStringLiteral("a,\"b c")), (QStringList{"a", "b c"}));
}

TEST(OtherRoutines, FillNumberListAndAdjustStock)
{
    // The list's old contents are replaced by the start value and then count further values, each
    // step subtracted: 2004, 1, 2 gives 2004, 2003, 2002. A step of -1 counts up.
    QStringList list{"old"};
    FillNumberList(list, 2004, 1, 2);
    EXPECT_EQ(list, QStringList({"2004", "2003", "2002"}));
    FillNumberList(list, 2004, -1, 1);
    EXPECT_EQ(list, QStringList({"2004", "2005"}));

    struct Case {
        int direction, stock, quantity, expected;
    } const cases[] = {{0, 3, 5, 8}, {1, 3, 5, 0}, {1, 10, 4, 6}, {2, 3, 5, 3}, {-1, -2, 1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(AdjustStock(c.direction, c.stock, c.quantity), c.expected)
            << c.direction << "/" << c.stock << "/" << c.quantity;
}

TEST(Files, DirExistsAndTempDir)
{
    QTemporaryDir dir;
    EXPECT_TRUE(DirExists(dir.path()));
    EXPECT_FALSE(DirExists(dir.filePath("missing")));
    QFile f(dir.filePath("plain"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(DirExists(f.fileName()));
    // The temporary folder ends with a slash and exists.
    EXPECT_TRUE(GetTempDir().endsWith('/'));
    EXPECT_TRUE(DirExists(GetTempDir()));
}

TEST(Files, FileInUseSeesLocksOfOthers)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("Import.xls");
    EXPECT_FALSE(FileInUse(name)) << "missing file";
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A file that exists but has no lock is free.
    EXPECT_FALSE(FileInUse(name)) << "free file";

    const QByteArray native = QFile::encodeName(name);
    // Another holder of a whole-file lock.
    int fd = ::open(native.constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A whole-file lock taken through another descriptor of this process must already count.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(FileInUse(name)) << "flock held";
    EXPECT_TRUE(FileInUse(name, FileAccess::Read)) << "flock held, seen by a reader";
    ::close(fd);
    EXPECT_FALSE(FileInUse(name)) << "lock released";

    // Another holder of a record lock.
    fd = ::open(native.constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lk = {};
    lk.l_type = F_RDLCK;
    lk.l_whence = SEEK_SET;
    // An open-file-description lock conflicts even with other descriptors of the same process. A
    // classic record lock does not, so that case needs the child process.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lk), 0);
    EXPECT_TRUE(FileInUse(name)) << "record lock held";
    EXPECT_TRUE(FileInUse(name, FileAccess::Read)) << "record lock held, seen by a reader";
    ::close(fd);

    // A record lock of another process.
    QProcess holder;
    dv::test::startChild(holder, "holdRecordLock", {name});
    // Waits up to 20 seconds for the child's "locked" line, so the check never runs before the
    // lock exists.
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_TRUE(holder.readAll().contains("locked"));
    EXPECT_TRUE(FileInUse(name)) << "record lock of another process";
    holder.kill();
    // Killing the child releases its lock. Once the child has ended, the file must read as free.
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_FALSE(FileInUse(name)) << "the holder has ended";

    // An office program's lock file beside the document.
    QFile lockFile(dir.filePath(".~lock.Import.xls#"));
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.close();
    EXPECT_TRUE(FileInUse(name)) << "office lock file";
}

class RegistryRoutines : public dv::test::RegistryTest
{
};

TEST_F(RegistryRoutines, RegStringWritesAndReadsUnderTheProgramKey)
{
    // The first argument selects writing. A write returns empty text, and a read returns the
    // stored text and ignores the fourth argument. Missing keys and values read as empty.
    EXPECT_EQ(RegString(false, "View", "BtnPath"), "") << "missing key";
    EXPECT_EQ(RegString(true, "View", "BtnPath", "/skins/blau"), "");
    EXPECT_EQ(RegString(false, "View", "BtnPath", "ignored"), "/skins/blau");
    EXPECT_EQ(RegString(false, "View", "HSearch0"), "") << "missing value";

    const auto tree = dv::registry::RegistryFile(registry.path()).snapshot();
    const auto *key = tree.findKey(Root::CurrentUser, "Software\\Talvern\\Dorvane\\2000\\View");
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->findValue("BtnPath"), nullptr);
    EXPECT_EQ(key->findValue("BtnPath")->text, "/skins/blau");

    WriteRegBool("View", "StretchLabel", true);
    // A value stored as an integer reads as empty text.
    EXPECT_EQ(RegString(false, "View", "StretchLabel"), "") << "an integer is not a text";
}

TEST_F(RegistryRoutines, BooleansAndVersions)
{
    WriteRegBool("View", "WebSearch", true);
    WriteRegBool("View", "FensterMax", false);
    EXPECT_TRUE(ReadRegBool("View", "WebSearch"));
    EXPECT_FALSE(ReadRegBool("View", "FensterMax"));
    RegKey::open(Root::CurrentUser, ProgramSubkey("View"), RegKey::Mode::Create)
        .writeInteger("NoneBottleLeft", 7);
    // An integer value reads as true for any value but 0. A value stored as text reads as false.
    EXPECT_TRUE(ReadRegBool("View", "NoneBottleLeft")) << "any value but 0 is true";
    RegString(true, "View", "VintageInTree", "1");
    EXPECT_FALSE(ReadRegBool("View", "VintageInTree")) << "a text is not a Boolean";

    // Version values live in the "Version" subkey, where RegString can read them as well.
    EXPECT_EQ(ReadVersionValue("dorvane"), "");
    WriteVersionValue("dorvane", "2.10.0.0");
    EXPECT_EQ(ReadVersionValue("dorvane"), "2.10.0.0");
    EXPECT_EQ(RegString(false, "Version", "dorvane"), "2.10.0.0");
}

TEST_F(RegistryRoutines, ReadRegBoolOnAMissingSubkeyLeavesItEmpty)
{
    // Reading from a missing subkey gives false and leaves the subkey created but empty.
    EXPECT_FALSE(ReadRegBool("Nirgends", "Wert"));
    const auto tree = dv::registry::RegistryFile(registry.path()).snapshot();
    const auto *key = tree.findKey(Root::CurrentUser, ProgramSubkey("Nirgends"));
    ASSERT_NE(key, nullptr) << "the key is created";
    EXPECT_TRUE(key->values.isEmpty());
}

TEST_F(RegistryRoutines, PasswordKeyIsASettingWithABuiltInDefault)
{
    // By default the stored form is the Latin-1 text of EncodeStr with DefaultPasswordKey. An
    // integer "CodecKey" in Setup replaces that key, and the round trip still holds. A key out of
    // range, such as 70000, or one stored as text falls back to the default.
    const QString stored = PasswordToStored("Kennwort");
    EXPECT_EQ(PasswordKey(), DefaultPasswordKey);
    EXPECT_EQ(stored, QString::fromLatin1(EncodeStr("Kennwort", DefaultPasswordKey)));

    auto setup = RegKey::open(Root::CurrentUser, ProgramSubkey("Setup"), RegKey::Mode::Create);
    setup.writeInteger("CodecKey", 4711);
    EXPECT_EQ(PasswordKey(), 4711);
    EXPECT_NE(PasswordToStored("Kennwort"), stored);
    EXPECT_EQ(StoredToPassword(PasswordToStored("Kennwort")), "Kennwort");

    setup.writeInteger("CodecKey", 70000);
    EXPECT_EQ(PasswordKey(), DefaultPasswordKey) << "out of range";
    setup.writeString("CodecKey", "4711");
    EXPECT_EQ(PasswordKey(), DefaultPasswordKey) << "wrong type";
}

TEST_F(RegistryRoutines, FailedWriteIsReported)
{
    // A folder where the lock file of a change should be makes every write fail, also for
    // root; reads give the defaults.
    QDir().mkpath(registry.path() + ".lock");
    // Failed writes throw RegistryError rather than returning, while reads fall back to empty text
    // or false.
    EXPECT_THROW(RegString(true, "View", "BtnPath", "x"), dv::registry::RegistryError);
    EXPECT_THROW(WriteVersionValue("dorvane", "1"), dv::registry::RegistryError);
    EXPECT_THROW(WriteRegBool("View", "WebSearch", true), dv::registry::RegistryError);
    EXPECT_FALSE(ReadRegBool("View", "WebSearch"));
    EXPECT_EQ(RegString(false, "View", "BtnPath"), "");

    // An unreadable registry file reads as empty as well.
    QDir().mkpath(registry.path() + ".blocked/registry.reg");
    // Points the registry file's environment variable at a folder. Every read of it then fails,
    // and each helper returns its default.
    qputenv("DORVANE_REGISTRY", (registry.path() + ".blocked/registry.reg").toLocal8Bit());
    EXPECT_FALSE(ReadRegBool("View", "WebSearch"));
    EXPECT_EQ(ReadVersionValue("dorvane"), "");
    EXPECT_EQ(PasswordKey(), DefaultPasswordKey);
}

} // namespace
