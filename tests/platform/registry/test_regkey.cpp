/*
 * Exercises RegKey, a registry key handle that keeps its values in a REGEDIT4 text file. The
 * RegistryTest fixture exposes that file as `registry`, with its path, raw bytes and a way to
 * preload them. Tests write typed values and compare the exact file text, then read back through a
 * second handle. They also check type mismatches, open modes, key and value deletion, recovery
 * from a damaged file and the default file location. The registryWriter child entry lets other
 * processes change the same file, so concurrent writes and rereading after outside changes are
 * tested across process boundaries.
 */
#include "platform/registry/RegKey.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempRegistry.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace dv::registry;

namespace
{
// The leading backslash is accepted; the written file names the key without it.
const QString kSetup = QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Setup");

class RegKeyTest : public dv::test::RegistryTest
{
};
} // namespace

TEST_F(RegKeyTest, TypedValuesAreWrittenToTheFileInOrderAndReadBack)
{
    // Create makes each missing parent, and each parent gets its own section line in the file,
    // outermost first.
    RegKey key = RegKey::open(Root::CurrentUser, kSetup, RegKey::Mode::Create);
    ASSERT_TRUE(key.isOpen());
    key.writeBool(QStringLiteral("ShowQuickTip"), true);
    // In the file, quotes and backslashes inside a string are escaped with a backslash, as the
    // expected text shows.
    key.writeString(QStringLiteral("PathLabel"), QStringLiteral("/home/u/Etiketten \"neu\"\\"));
    // -2 is stored as a 32-bit dword in two's complement, fffffffe, and reads back as -2.
    key.writeInteger(QStringLiteral("DefCurrency"), -2);
    // Binary values are written as comma-separated hex pairs after "hex:".
    key.writeBinary(QStringLiteral("cColor1"), QByteArray::fromHex("0000ff00ffffff00"));
    key.writeString(QStringLiteral("LNGFile"), QStringLiteral("Deutsch.lng"));
    // Overwriting keeps the value's place.
    key.writeBool(QStringLiteral("ShowQuickTip"), false);

    // Value lines keep first-write order: ShowQuickTip stays first but now carries 0 from the
    // second write.
    EXPECT_EQ(registry.fileContent(),
              QByteArray("REGEDIT4\n"
                         "\n[HKEY_CURRENT_USER\\Software]\n"
                         "\n[HKEY_CURRENT_USER\\Software\\Talvern]\n"
                         "\n[HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane]\n"
                         "\n[HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000]\n"
                         "\n[HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000\\Setup]\n"
                         "\"ShowQuickTip\"=dword:00000000\n"
                         "\"PathLabel\"=\"/home/u/Etiketten \\\"neu\\\"\\\\\"\n"
                         "\"DefCurrency\"=dword:fffffffe\n"
                         "\"cColor1\"=hex:00,00,ff,00,ff,ff,ff,00\n"
                         "\"LNGFile\"=\"Deutsch.lng\"\n"));

    // A fresh key (another connection) reads what was written, names without regard to case.
    const RegKey again = RegKey::open(Root::CurrentUser, kSetup, RegKey::Mode::ReadOnly);
    EXPECT_EQ(again.readBool(QStringLiteral("showquicktip")), false);
    EXPECT_EQ(again.readString(QStringLiteral("PathLabel")),
              QStringLiteral("/home/u/Etiketten \"neu\"\\"));
    EXPECT_EQ(again.readInteger(QStringLiteral("DefCurrency")), -2);
    EXPECT_EQ(again.readBinary(QStringLiteral("cColor1")), QByteArray::fromHex("0000ff00ffffff00"));
    // valueNames returns the names in the case they were written, though lookups ignore case.
    EXPECT_EQ(again.valueNames(),
              (QStringList{"ShowQuickTip", "PathLabel", "DefCurrency", "cColor1", "LNGFile"}));
    // The file is readable and writable by its owner only: no execute bit and nothing for group or
    // others.
    EXPECT_EQ(QFileInfo(registry.path()).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// Reads are typed: a value of another type gives an empty optional just as a missing one does; the
// only crossover is that an integer also reads as a bool.
TEST_F(RegKeyTest, ValueOfAnotherTypeReadsAsMissing)
{
    RegKey key = RegKey::open(Root::CurrentUser, kSetup, RegKey::Mode::Create);
    key.writeString(QStringLiteral("S"), QStringLiteral("1"));
    key.writeInteger(QStringLiteral("I"), 1);
    // Four bytes shaped like a dword still read only as binary, never as an integer.
    key.writeBinary(QStringLiteral("B"), QByteArray("\x01\x00\x00\x00", 4));

    struct Case {
        const char *name;
        bool string, integer, boolean, binary;
    };
    for (const Case &c :
         {Case{"S", true, false, false, false}, Case{"I", false, true, true, false},
          Case{"B", false, false, false, true}, Case{"Missing", false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        const QString n = QString::fromLatin1(c.name);
        EXPECT_EQ(key.readString(n).has_value(), c.string);
        EXPECT_EQ(key.readInteger(n).has_value(), c.integer);
        EXPECT_EQ(key.readBool(n).has_value(), c.boolean);
        EXPECT_EQ(key.readBinary(n).has_value(), c.binary);
    }
    EXPECT_TRUE(key.valueExists(QStringLiteral("S")));
    EXPECT_EQ(key.valueType(QStringLiteral("B")), ValueType::Binary);
}

TEST_F(RegKeyTest, OpenModesAndKeyManagement)
{
    // ReadWrite on an absent key fails; it neither creates the key nor the registry file, which
    // only Mode::Create does.
    EXPECT_FALSE(RegKey::open(Root::CurrentUser, kSetup, RegKey::Mode::ReadWrite).isOpen());
    EXPECT_FALSE(RegKey::keyExists(Root::CurrentUser, kSetup));
    EXPECT_TRUE(registry.fileContent().isEmpty()) << "a failed open must not create the file";

    RegKey program =
        RegKey::open(Root::CurrentUser, "Software\\Talvern\\Dorvane\\2000\\", RegKey::Mode::Create);
    // View\Deep makes a grandchild; subkeyNames lists direct children only, in creation order,
    // while hasSubkey takes a nested path without regard to case.
    for (const char *sub : {"Setup", "View", "Version", "View\\Deep"})
        RegKey::open(Root::CurrentUser, program.path() + "\\" + sub, RegKey::Mode::Create);
    EXPECT_EQ(program.subkeyNames(), (QStringList{"Setup", "View", "Version"}));
    EXPECT_TRUE(program.hasSubkey("view\\deep"));
    // The same path below another root is another key.
    EXPECT_FALSE(RegKey::keyExists(Root::LocalMachine, kSetup));

    RegKey readOnly = RegKey::open(Root::CurrentUser, kSetup, RegKey::Mode::ReadOnly);
    ASSERT_TRUE(readOnly.isOpen());
    // Writing through a read-only handle or an unopened default RegKey throws RegistryError, while
    // reading from an unopened one just yields no value.
    EXPECT_THROW(readOnly.writeString("X", "y"), RegistryError);
    EXPECT_THROW(RegKey().writeString("X", "y"), RegistryError);
    EXPECT_FALSE(RegKey().readString("X").has_value());

    RegKey view = RegKey::open(Root::CurrentUser, program.path() + "\\View");
    view.writeBool("WebSearch", true);
    // deleteValue matches the name regardless of case and returns false when nothing was there.
    EXPECT_TRUE(view.deleteValue("websearch"));
    EXPECT_FALSE(view.deleteValue("WebSearch"));
    EXPECT_FALSE(view.valueExists("WebSearch"));

    // Deleting a subkey takes its whole subtree; the view handle remains but exists() now reports
    // false.
    EXPECT_TRUE(program.deleteSubkey("View"));
    EXPECT_FALSE(RegKey::keyExists(Root::CurrentUser, program.path() + "\\View\\Deep"));
    EXPECT_FALSE(view.exists());
    EXPECT_EQ(program.subkeyNames(), (QStringList{"Setup", "Version"}));
    EXPECT_TRUE(RegKey::deleteKey(Root::CurrentUser, "Software\\Talvern"));
    EXPECT_FALSE(RegKey::deleteKey(Root::CurrentUser, "Software\\Talvern"));
    // Only the Software section survives, as a parent made by Create that deleteKey of the key
    // below does not remove.
    EXPECT_EQ(registry.fileContent(), QByteArray("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n"));
}

TEST_F(RegKeyTest, DamagedLinesOfTheFileAreSkippedAndTheRestStaysReadable)
{
    // The header is followed directly by the key line here, with no blank line as the writer puts
    // one; a bad dword and a line of no known form sit between good values.
    registry.setFileContent("REGEDIT4\n"
                            "[HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000\\View]\n"
                            "\"BtnPath\"=\"/skins/blue\"\n"
                            "\"Broken\"=dword:xyz\n"
                            "garbage line\n"
                            "\"StretchLabel\"=dword:00000001\n");
    const RegKey view = RegKey::open(Root::CurrentUser, "Software\\Talvern\\Dorvane\\2000\\View",
                                     RegKey::Mode::ReadOnly);
    EXPECT_EQ(view.readString("BtnPath"), QStringLiteral("/skins/blue"));
    EXPECT_EQ(view.readBool("StretchLabel"), true);
    EXPECT_FALSE(view.valueExists("Broken"));

    // A change writes what could be read; the file as it was stays beside it.
    const QByteArray damaged = registry.fileContent();
    RegKey::open(Root::CurrentUser, "Software\\Talvern\\Dorvane\\2000\\View")
        .writeBool("WebSearch", true);
    QFile backup(registry.path() + ".bak");
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), damaged);
    EXPECT_FALSE(registry.fileContent().contains("garbage"));
    EXPECT_TRUE(registry.fileContent().contains("\"WebSearch\"=dword:00000001"));
}

// Not a fixture test: with the registry override variable unset, the path falls back to a fixed
// file below XDG_CONFIG_HOME, and the first write creates the missing folder there.
TEST(RegistryFileLocation, DefaultsToTheUserConfigFolder)
{
    QTemporaryDir config;
    const QByteArray oldReg = qgetenv("DORVANE_REGISTRY");
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("DORVANE_REGISTRY");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    EXPECT_EQ(RegistryFile::userPath(), config.path() + "/Dorvane/registry.reg");
    RegKey::open(Root::CurrentUser, "Software\\X", RegKey::Mode::Create).writeInteger("N", 7);
    EXPECT_TRUE(QFileInfo::exists(config.path() + "/Dorvane/registry.reg"));
    qputenv("XDG_CONFIG_HOME", oldXdg);
    if (!oldReg.isEmpty())
        qputenv("DORVANE_REGISTRY", oldReg);
}

// Writes values <prefix>0 .. <prefix><count-1> one change at a time.
DV_CHILD_MAIN(registryWriter)
{
    RegKey key = RegKey::open(Root::CurrentUser, "Software\\Shared", RegKey::Mode::Create);
    const int count = args.value(1).toInt();
    // Each writeInteger is a separate change to the shared file, so writes from the parent and the
    // other children interleave with these.
    for (int i = 0; i < count; ++i)
        key.writeInteger(args.value(0) + QString::number(i), i);
    return 0;
}

// Three children and this process each write 40 distinct values at the same time; all 160 must be
// found afterwards, which fails if any writer saves the file from a copy read before another
// writer's change.
TEST_F(RegKeyTest, ConcurrentWritersInSeveralProcessesLoseNothing)
{
    constexpr int kWriters = 3;
    constexpr int kValues = 40;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 0; w < kWriters; ++w) {
        procs.push_back(std::make_unique<QProcess>());
        dv::test::startChild(*procs.back(), "registryWriter",
                             {QStringLiteral("w%1_").arg(w), QString::number(kValues)});
    }
    // This process writes at the same time.
    RegKey key = RegKey::open(Root::CurrentUser, "Software\\Shared", RegKey::Mode::Create);
    for (int i = 0; i < kValues; ++i)
        key.writeString(QStringLiteral("main%1").arg(i), QString::number(i));
    for (auto &p : procs) {
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0);
    }
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kValues; ++i)
            ASSERT_EQ(key.readInteger(QStringLiteral("w%1_%2").arg(w).arg(i)), i) << w << " " << i;
    for (int i = 0; i < kValues; ++i)
        ASSERT_EQ(key.readString(QStringLiteral("main%1").arg(i)), QString::number(i));
}

// The child overwrites other0 with 0 and adds other1; the parent's handle must then read the
// changed file instead of answering 99 from what it wrote itself.
TEST_F(RegKeyTest, ReadSeesWhatAnotherProcessWrote)
{
    RegKey key = RegKey::open(Root::CurrentUser, "Software\\Shared", RegKey::Mode::Create);
    key.writeInteger("other0", 99); // cached in this process
    EXPECT_EQ(key.readInteger("other0"), 99);
    ASSERT_EQ(dv::test::runChild("registryWriter", {"other", "2"}), 0);
    EXPECT_EQ(key.readInteger("other0"), 0);
    EXPECT_EQ(key.readInteger("other1"), 1);
}
