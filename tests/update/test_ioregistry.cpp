// The registry-script importer: what a script writes under the program's keys, and the
// scripts it refuses as a whole.
#include "update/IORegistry.h"

#include "core/DVSystem.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dv::registry::RegKey;
using dv::registry::Root;
using dv::update::TIORegistry;

namespace
{

// The program's own key, spelled with its hive name as a script writes it. Every key a script
// names must be this key or lie below it; the cases below add or change one path step to build
// keys that lie outside it.
const QByteArray Own = "HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000";

// The RegistryTest base supplies the registry whose whole backing content registry.fileContent()
// returns. The refusal tests compare that content before and after an import, so they can tell
// whether any single line was written.
class IORegistry : public dv::test::RegistryTest
{
protected:
    // Writes the script bytes unchanged to update.reg in the temporary folder, truncating any
    // earlier script, and hands that path to the importer. A failed open is only recorded by
    // EXPECT, so the import still runs and fails on its own.
    bool import(const QByteArray &script)
    {
        const QString path = dir.filePath(QStringLiteral("update.reg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script);
        f.close();
        return importer.ImportRegistryFile(path);
    }
    // Opens a key read-only under ProgramSubkey, so a test reads back exactly what the import
    // wrote below the program's key.
    static RegKey key(const char *subkey)
    {
        return RegKey::open(Root::CurrentUser, ProgramSubkey(QString::fromLatin1(subkey)),
                            RegKey::Mode::ReadOnly);
    }

    // The prompter of these services records what the importer shows the user. The tests check
    // shell.prompter->messages to tell a silent refusal from one that showed a message.
    dv::shell::ScriptedServices shell;
    QTemporaryDir dir;
    TIORegistry importer;
};

// Each pass imports the same script with a different line end: bare LF, CRLF, and CRLF after
// trailing blanks. Besides the key and its values, the script holds a comment line starting with
// ";", an empty line and a key line indented by two spaces, and the importer must get past all of
// them.
TEST_F(IORegistry, HeaderCommentBlankKeyAndThreeValues)
{
    for (const char *eol : {"\n", "\r\n", "  \r\n"}) {
        // The label is "LF" only for the bare "\n"; both other line ends are labelled "CRLF".
        SCOPED_TRACE(eol == std::string("\n") ? "LF" : "CRLF");
        // Removing the key first means each pass can only pass on what its own import wrote.
        RegKey::deleteKey(Root::CurrentUser, ProgramSubkey(QStringLiteral("Test")));
        const QByteArray e(eol);
        // dword:0000002a is hex 2a, so readInteger must give 42; the hex line must give back
        // exactly the four bytes listed.
        ASSERT_TRUE(import("REGEDIT4" + e + "; Regionen 2024" + e + e + "  [" + Own + "\\Test]" +
                           e + "\"Text\"=\"Rheinhessen\"" + e + "\"Zahl\"=dword:0000002a" + e +
                           "\"Daten\"=hex:de,ad,be,ef" + e));
        const RegKey k = key("Test");
        // The names are expected in the order the script lists them.
        EXPECT_EQ(k.valueNames(), (QStringList{QStringLiteral("Text"), QStringLiteral("Zahl"),
                                               QStringLiteral("Daten")}));
        EXPECT_EQ(k.readString(QStringLiteral("Text")), QStringLiteral("Rheinhessen"));
        EXPECT_EQ(k.readInteger(QStringLiteral("Zahl")), 42);
        EXPECT_EQ(k.readBinary(QStringLiteral("Daten")), QByteArray("\xde\xad\xbe\xef"));
    }
    // A successful import shows the user nothing.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

TEST_F(IORegistry, ReadsTheFullForm)
{
    // Alt gets a subkey with a value, so the "[-...\\Alt]" line at the end must remove a key
    // together with everything below it.
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Alt\\Tief")),
                 RegKey::Mode::Create)
        .writeString(QStringLiteral("a"), QStringLiteral("b"));
    // "weg" exists before the import, so its "=-" line is shown to delete a value, not just to
    // skip one.
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Test")), RegKey::Mode::Create)
        .writeString(QStringLiteral("weg"), QStringLiteral("x"));
    // The script covers the harder forms. A value line before any key line is dropped. A "\\\\"
    // escape stands for one backslash and a "\\\"" escape for a quote inside a value. A value name
    // may contain "=". A hex list continues on the next line after a trailing backslash and an
    // indent. "=-" deletes a value, and a bare high byte is read as a character of the Windows
    // code page.
    ASSERT_TRUE(import("REGEDIT4\n"
                       "\"Vorher\"=\"skipped\"\n" // no key yet
                       "[" +
                       Own +
                       "\\Test]\n"
                       "\"Pfad\"=\"C:\\\\Programme\\\\Dorvane\"\n"
                       "\"a=b\"=\"c\"\n"
                       "\"Zitat\"=\"er sagte \\\"Prost\\\"\"\n"
                       "\"Bin\"=hex:01,02,\\\n"
                       "  03,04\n"
                       "\"weg\"=-\n"
                       "\"Monat\"=\"M\xe4rz\"\n"
                       "[-" +
                       Own + "\\Alt]\n"));
    const RegKey k = key("Test");
    EXPECT_EQ(k.readString(QStringLiteral("Pfad")), QStringLiteral("C:\\Programme\\Dorvane"));
    EXPECT_EQ(k.readString(QStringLiteral("a=b")), QStringLiteral("c"));
    EXPECT_EQ(k.readString(QStringLiteral("Zitat")), QStringLiteral("er sagte \"Prost\""));
    EXPECT_EQ(k.readBinary(QStringLiteral("Bin")), QByteArray("\x01\x02\x03\x04"));
    EXPECT_FALSE(k.valueExists(QStringLiteral("weg")));
    EXPECT_EQ(k.readString(QStringLiteral("Monat")), QString::fromUtf8("März")); // Windows-1252
    // "Vorher" came before any key, so it reaches neither Test nor any other key.
    EXPECT_FALSE(k.valueExists(QStringLiteral("Vorher")));
    // The deletion of Alt took its subkey Tief with it.
    EXPECT_FALSE(RegKey::keyExists(Root::CurrentUser, ProgramSubkey(QStringLiteral("Alt"))));
}

TEST_F(IORegistry, ScriptsReachingOutsideOrUnreadableAreRefusedWhole)
{
    struct Case {
        QByteArray line;
        TIORegistry::Result result;
        int problemLine;
        const char *problemKey;
    };
    using R = TIORegistry::Result;
    // ProblemKey is the key as named, without the brackets or a leading "-". It stays empty when
    // the line cannot be read at all. "2000X" only begins like the program's key, so the check
    // must match whole path steps. An unknown hive name counts as Unreadable, not Outside.
    const Case cases[] = {
        {"[HKEY_LOCAL_MACHINE\\Software\\Talvern\\Dorvane\\2000\\Test]", R::Outside, 4,
         "HKEY_LOCAL_MACHINE\\Software\\Talvern\\Dorvane\\2000\\Test"},
        {"[HKEY_CURRENT_USER\\Software\\Other]", R::Outside, 4,
         "HKEY_CURRENT_USER\\Software\\Other"},
        {"[HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000X]", R::Outside, 4,
         "HKEY_CURRENT_USER\\Software\\Talvern\\Dorvane\\2000X"},
        {"[-HKEY_CURRENT_USER\\Software]", R::Outside, 4, "HKEY_CURRENT_USER\\Software"},
        {"[HKEY_CURRENT_USER]", R::Outside, 4, "HKEY_CURRENT_USER"},
        {"[HKEY_NOWHERE\\Software\\Talvern\\Dorvane\\2000]", R::Unreadable, 4, ""},
        {"\"N\"=hex:0z", R::Unreadable, 4, ""},
        {"\"N\"=\"open", R::Unreadable, 4, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The registry is taken before the import. Afterwards it must be identical, even though
        // "Gut" stood before the bad line; the whole script is checked before any line is applied.
        const QByteArray before = registry.fileContent();
        const QByteArray script =
            "REGEDIT4\n[" + Own + "\\Test]\n\"Gut\"=\"ja\"\n" + c.line + "\n\"Danach\"=\"ja\"\n";
        EXPECT_FALSE(import(script));
        EXPECT_EQ(importer.LastResult, c.result);
        EXPECT_EQ(importer.ProblemLine, c.problemLine);
        EXPECT_EQ(importer.ProblemKey, QString::fromLatin1(c.problemKey));
        EXPECT_EQ(registry.fileContent(), before); // not even the lines before it
        // CheckScript gives the same verdict on the bytes alone without importing them.
        EXPECT_EQ(importer.CheckScript(script), c.result);
    }
    // No refusal shows the user a message.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

// Each of these lines alone, in a script that names nothing outside the program's keys, would
// change where the assistant writes or what it fetches: each refuses the script.
TEST_F(IORegistry, EntriesThatSteerTheAssistantAreRefusedEachOnItsOwn)
{
    // The values set up here are read again at the end, to prove that none of the refused scripts
    // changed them.
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Setup")), RegKey::Mode::Create)
        .writeString(QStringLiteral("PathDBData"), QStringLiteral("/opt/dv/Data"));
    // InstallPath is set to a known value for the same end check.
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("System")), RegKey::Mode::Create)
        .writeString(QStringLiteral("InstallPath"), QStringLiteral("/opt/dv"));
    struct Case {
        QByteArray lines;
        const char *key;   // below the program's key
        const char *value; // empty: a key deletion
    };
    // These are the protected entries: folder, proxy and download settings, the whole Update key
    // including new subkeys, the Version key, and key deletions of any of these or of the
    // program's key itself. Key and value names match without regard to case, as "SETUP" and
    // "pathbackup" show. A value deletion with "=-" is refused like a write.
    const Case cases[] = {
        {"[" + Own + "\\Setup]\n\"PathDBData\"=\"/\"", "Setup", "PathDBData"},
        {"[" + Own + "\\SETUP]\n\"pathbackup\"=\"/\"", "SETUP", "pathbackup"},
        {"[" + Own + "\\Setup]\n\"PathNetFile\"=-", "Setup", "PathNetFile"},
        {"[" + Own + "\\Setup]\n\"ProxyAddr\"=\"proxy.evil\"", "Setup", "ProxyAddr"},
        {"[" + Own + "\\Setup]\n\"ProxyEnabled\"=dword:00000001", "Setup", "ProxyEnabled"},
        {"[" + Own + "\\System]\n\"InstallPath\"=\"/\"", "System", "InstallPath"},
        {"[" + Own + "\\System]\n\"ProID\"=\"1\"", "System", "ProID"},
        {"[" + Own + "\\Update]\n\"HomeURLV\"=\"http://evil/%s\"", "Update", "HomeURLV"},
        {"[" + Own + "\\Update]\n\"CheckPath\"=\"\\\\Software\"", "Update", "CheckPath"},
        {"[" + Own + "\\Update]\n\"CheckKey\"=\"X\"", "Update", "CheckKey"},
        {"[" + Own + "\\Update]\n\"AtomName\"=\"X\"", "Update", "AtomName"},
        {"[" + Own + "\\Update]\n\"ProxyPath\"=\"\\\\Software\"", "Update", "ProxyPath"},
        {"[" + Own + "\\Update]\n\"HomeURLV\"=-", "Update", "HomeURLV"},
        {"[" + Own + "\\Update\\Neu]\n\"X\"=\"1\"", "Update\\Neu", "X"},
        {"[" + Own + "\\Einstellungen]\n\"ProxyPort\"=\"1\"", "Einstellungen", "ProxyPort"},
        {"[" + Own + "\\Version]\n\"Regionen.db\"=\"9.9\"", "Version", "Regionen.db"},
        {"[" + Own + "\\Version]\n\"dorvane\"=-", "Version", "dorvane"},
        {"[-" + Own + "\\Version]", "Version", ""},
        {"[-" + Own + "]", "", ""},
        {"[-" + Own + "\\Setup]", "Setup", ""},
        {"[-" + Own + "\\System]", "System", ""},
        {"[-" + Own + "\\Update]", "Update", ""},
        {"[-" + Own + "\\Update\\Neu]", "Update\\Neu", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        const QByteArray before = registry.fileContent();
        const QByteArray script =
            "REGEDIT4\n[" + Own + "\\Test]\n\"Gut\"=\"ja\"\n" + c.lines + "\n";
        EXPECT_FALSE(import(script));
        EXPECT_EQ(importer.LastResult, TIORegistry::Result::Protected);
        EXPECT_EQ(importer.ProblemLine, c.lines.startsWith("[-") ? 4 : 5);
        // The expected ProblemKey is the program's key plus "\\" and the subkey. When the subkey
        // is empty, as for the deletion of the program's key itself, it is the program's key
        // alone.
        QString key = QString::fromLatin1(Own);
        if (*c.key)
            key += QLatin1Char('\\') + QString::fromLatin1(c.key);
        EXPECT_EQ(importer.ProblemKey, key);
        EXPECT_EQ(importer.ProblemValue, QString::fromLatin1(c.value));
        EXPECT_EQ(registry.fileContent(), before);
    }
    EXPECT_EQ(RegString(false, QStringLiteral("Setup"), QStringLiteral("PathDBData")),
              QStringLiteral("/opt/dv/Data"));
    EXPECT_EQ(RegString(false, QStringLiteral("System"), QStringLiteral("InstallPath")),
              QStringLiteral("/opt/dv"));
}

// The script writes unprotected Setup values and a PathDBData in the subkey Setup\\Unter. Only the
// exact protected key counts, so that value is accepted. The script also deletes WebSearch; its
// "@" lines, including "@=-", reach no key.
TEST_F(IORegistry, OtherSettingsDefaultValueLinesAndSize)
{
    // The other settings of the program remain a script's to change; "@" lines are skipped.
    ASSERT_TRUE(import("REGEDIT4\n[" + Own +
                       "\\Setup]\n\"ShowQuotes\"=dword:00000000\n"
                       "@=\"Standard\"\n\"LNGFile\"=\"Deutsch\"\n[" +
                       Own +
                       "\\Update]\n@=\"x\"\n@=-\n"
                       "[" +
                       Own +
                       "\\Setup\\Unter]\n\"PathDBData\"=\"frei\"\n"
                       "[-" +
                       Own + "\\WebSearch]\n"));
    const RegKey setup = key("Setup");
    EXPECT_EQ(setup.readBool(QStringLiteral("ShowQuotes")), false);
    EXPECT_EQ(setup.readString(QStringLiteral("LNGFile")), QStringLiteral("Deutsch"));
    // The empty name is the key's default value; the "@" lines must not have created it.
    EXPECT_FALSE(setup.valueExists(QString()));
    EXPECT_FALSE(key("Update").valueExists(QString()));
    EXPECT_EQ(key("Setup\\Unter").readString(QStringLiteral("PathDBData")), QStringLiteral("frei"));

    // A script larger than any script of settings is not read at all.
    QByteArray large = "REGEDIT4\n[" + Own + "\\Test]\n";
    // Each added line is about a thousand bytes long. The loop stops as soon as the script passes
    // MaxScriptBytes, so it is at most one line over the limit.
    while (large.size() <= TIORegistry::MaxScriptBytes)
        large += "\"Wert\"=\"" + QByteArray(1000, 'x') + "\"\n";
    EXPECT_FALSE(import(large));
    EXPECT_EQ(importer.LastResult, TIORegistry::Result::TooLarge);
    EXPECT_EQ(importer.CheckScript(large), TIORegistry::Result::TooLarge);
    // The Test key of the oversized script's first line was never created, because the script is
    // refused before any line is read.
    EXPECT_FALSE(RegKey::keyExists(Root::CurrentUser, ProgramSubkey(QStringLiteral("Test"))));
}

TEST_F(IORegistry, MissingFileAndLinesFromTheProperty)
{
    // A missing file gives Missing and exactly one message that names the full path.
    EXPECT_FALSE(importer.ImportRegistryFile(dir.filePath(QStringLiteral("none.reg"))));
    EXPECT_EQ(importer.LastResult, TIORegistry::Result::Missing);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("File \"") +
                                                    dir.filePath(QStringLiteral("none.reg")) +
                                                    QStringLiteral("\" not found."));

    // With eiProperty the lines come from RegistryData, and the file name passed to
    // ImportRegistryFile is not opened.
    importer.ImportSource = dv::update::eiProperty;
    importer.RegistryData = {QStringLiteral("REGEDIT4"),
                             QLatin1String("[") + QLatin1String(Own) + QLatin1String("\\Prop]"),
                             QStringLiteral("\"Wert\"=dword:00000001")};
    EXPECT_TRUE(importer.ImportRegistryFile(QStringLiteral("ignored.reg")));
    EXPECT_EQ(key("Prop").readInteger(QStringLiteral("Wert")), 1);
}

} // namespace
