/*
 * Checks how TSetupPara loads and saves its settings, using the temporary registry file that
 * RegistryTest provides. Loading for a new user writes every default into the Setup key in a fixed
 * order, and stored values replace the defaults. Values that are out of range, of the wrong type
 * or of the wrong shape fall back to a default. The proxy password is stored scrambled. A failed
 * write shows one message box per call and returns false. Results are checked on the object or by
 * reading a snapshot of the registry file directly.
 */
#include "core/DVSystem.h"
#include "core/SetupPara.h"

#include "platform/registry/RegKey.h"
#include "platform/shell/Services.h"

#include "platform/registry/RegistryFile.h"
#include "tests/core/test_system_print.h"
#include "tests/support/ScriptedShell.h"
#include "tests/support/TempRegistry.h"

#include <QDir>

#include <gtest/gtest.h>

using dv::registry::RegKey;
using dv::registry::Root;

namespace
{

// The program folder passed to every TSetupPara. Path defaults are built from it, such as
// "/opt/dorvane/Etiketten".
const QString Prog = QStringLiteral("/opt/dorvane/");

class SetupParaTest : public dv::test::RegistryTest
{
protected:
    // Opens the current user's Setup subkey, creating it if needed, so a test can plant values
    // before it loads.
    RegKey setupKey() const
    {
        return RegKey::open(Root::CurrentUser, ProgramSubkey("Setup"), RegKey::Mode::Create);
    }
    // Builds a fresh object and loads it. Each call rereads the file, so values a test wrote just
    // before are seen.
    TSetupPara loaded() const
    {
        TSetupPara s(Prog);
        s.LoadFromRegistry();
        return s;
    }
    // Its prompter records the message boxes raised during a test. The tests check the prompter's
    // messages list.
    dv::shell::ScriptedServices shell;
};

TEST_F(SetupParaTest, FirstLoadWritesEveryDefaultToANewUsersKey)
{
    TSetupPara s(Prog);
    ASSERT_TRUE(s.LoadFromRegistry());

    // Reads the file independently of TSetupPara to see exactly what was written and in which
    // order.
    const auto tree = dv::registry::RegistryFile(registry.path()).snapshot();
    const auto *key = tree.findKey(Root::CurrentUser, "Software\\Talvern\\Dorvane\\2000\\Setup");
    ASSERT_NE(key, nullptr);
    QStringList names;
    for (const auto &v : key->values)
        names.append(v.name);
    // The comparison depends on order. Changing the order in which defaults are written breaks it
    // even if the same values are present.
    EXPECT_EQ(names,
              QStringList({"ShowQuickTip",  "ShowQuotes",     "ShowMinAccount", "AskOnDelete",
                           "AskOnChange",   "AskOnDuplicate", "AskOnFormClose", "ShowDBService",
                           "ShowDuplStock", "DefSetEmty",     "DefSetCuvora",   "DefSetCelsius",
                           "DefSetMSWheel", "ItemsValuation", "PathLabel",      "PathImport",
                           "PathExport",    "PathDBData",     "PathBackup",     "LNGFile",
                           "ShowNewStyle",  "ProxyAddr",      "ProxyPort",      "ProxyUser",
                           "ProxyPWD",      "ProxyEnabled",   "ItemsVintage",   "DefCurrency",
                           "DefMostItem",   "cColor1",        "cColor2",        "cColor3",
                           "cColor4"}));
    // These four fields are filled on load but must never be written to the key.
    for (const char *never : {"PathTk95", "PathNetFile", "ItemsTk95", "DefSortBy"})
        EXPECT_EQ(key->findValue(never), nullptr) << never;

    auto text = [&](const char *n) { return key->findValue(n)->text; };
    EXPECT_EQ(key->findValue("ShowQuickTip")->dword, 1u);
    EXPECT_EQ(key->findValue("ShowDBService")->dword, 0u);
    EXPECT_EQ(text("ItemsValuation"), "Morlani|Gambero Rosso|Vinum");
    EXPECT_EQ(text("PathLabel"), "/opt/dorvane/Etiketten");
    EXPECT_EQ(text("PathDBData"), "/opt/dorvane/Data");
    EXPECT_EQ(text("PathBackup"), "/opt/dorvane/Data/Backup");
    EXPECT_EQ(text("LNGFile"), "Deutsch");
    EXPECT_EQ(text("ShowNewStyle"), "111100");
    EXPECT_EQ(text("ProxyAddr"), "127.0.0.1");
    EXPECT_EQ(text("ProxyPort"), "80");
    EXPECT_EQ(text("ProxyPWD"), "");
    EXPECT_EQ(key->findValue("ItemsVintage")->dword, 10u);
    // A colour pair is stored as eight bytes, all zero by default.
    EXPECT_EQ(key->findValue("cColor1")->bytes, QByteArray(8, '\0'));

    // The PathTk95 default follows PathDBData, and PathNetFile is the temporary folder. ItemsTk95,
    // DefSortBy and TempUnit get fixed starting values.
    EXPECT_EQ(s.PathTk95, "/opt/dorvane/Data");
    EXPECT_EQ(s.PathNetFile, GetTempDir());
    EXPECT_EQ(s.ItemsTk95, 15);
    EXPECT_EQ(s.DefSortBy, 0);
    EXPECT_EQ(s.TempUnit, "°C");
    // A successful first load raises no message box.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

TEST_F(SetupParaTest, StoredValuesReplaceTheDefaults)
{
    auto key = setupKey();
    key.writeBool("ShowQuotes", false);
    // An integer stored for a Boolean setting reads as true when it is nonzero.
    key.writeInteger("ShowDBService", 5);
    key.writeString("PathDBData", "/srv/keller");
    // PathTk95 and ItemsTk95 are read from the key even though saving never writes them.
    key.writeString("PathTk95", "/srv/tk95");
    key.writeInteger("ItemsTk95", 3);
    key.writeInteger("ItemsVintage", 25);
    key.writeString("ProxyPort", "8080");
    // Eight bytes hold two little-endian 32-bit values: FF 00 00 00 is 0x000000FF and 00 FF 00 00
    // is 0x0000FF00.
    key.writeBinary("cColor2", QByteArray::fromHex("FF000000"
                                                   "00FF0000"));
    const TSetupPara s = loaded();
    EXPECT_FALSE(s.ShowQuotes);
    EXPECT_TRUE(s.ShowDBService);
    EXPECT_EQ(s.PathDBData, "/srv/keller");
    EXPECT_EQ(s.PathTk95, "/srv/tk95");
    EXPECT_EQ(s.ItemsTk95, 3);
    EXPECT_EQ(s.ItemsVintage, 25);
    EXPECT_EQ(s.ProxyPort, 8080);
    EXPECT_EQ(s.cColor2, (TColorPair{0x000000FF, 0x0000FF00}));
    // Values the test did not plant keep their defaults.
    EXPECT_TRUE(s.ShowQuickTip) << "missing values keep their defaults";
    EXPECT_EQ(s.PathLabel, "/opt/dorvane/Etiketten");
}

TEST_F(SetupParaTest, ValuesOutsideTheirRangeStayInIt)
{
    // DefSortBy allows 0 to 11, DefMostItem 0 to 3, and DefCurrency no negatives. Outside these
    // ranges each resets to 0. ItemsVintage is cut to 40 at the top and to 0 below.
    struct Case {
        const char *name;
        int stored;
        int expected;
    } const cases[] = {
        {"DefSortBy", 12, 0},
        {"DefSortBy", -1, 0},
        {"DefSortBy", 11, 11},
        {"DefMostItem", 4, 0},
        {"DefMostItem", -2, 0},
        {"DefMostItem", 3, 3},
        {"DefCurrency", -1, 0},
        {"DefCurrency", 2, 2},
        // The year lists: no endless list from a value no dialog offers.
        {"ItemsVintage", 2147483647, 40},
        {"ItemsVintage", -3, 0},
        {"ItemsVintage", 25, 25},
    };
    // Each row writes over the same value and reloads, so later rows replace the values of earlier
    // ones.
    for (const Case &c : cases) {
        setupKey().writeInteger(c.name, c.stored);
        const TSetupPara s = loaded();
        // The table holds only names, so the field under test is chosen by comparing the name.
        const int got = QByteArray(c.name) == "DefSortBy"      ? s.DefSortBy
                        : QByteArray(c.name) == "DefMostItem"  ? s.DefMostItem
                        : QByteArray(c.name) == "ItemsVintage" ? s.ItemsVintage
                                                               : s.DefCurrency;
        EXPECT_EQ(got, c.expected) << c.name << " " << c.stored;
    }
}

TEST_F(SetupParaTest, ValuesOfTheWrongTypeOrShapeCountAsMissing)
{
    auto key = setupKey();
    // A text where an integer is expected counts as missing, so DefSortBy keeps 0.
    key.writeString("DefSortBy", "5");
    key.writeInteger("PathLabel", 1);
    // ProxyPort is read only as text. An integer there counts as missing and leaves the default
    // 80.
    key.writeInteger("ProxyPort", 8080);
    // A colour value must be exactly eight bytes. Nine or four bytes leave the zero pair.
    key.writeBinary("cColor1", QByteArray(9, '\x11'));
    key.writeBinary("cColor3", QByteArray(4, '\x11'));
    key.writeString("ShowQuickTip", "0");
    // A short ShowNewStyle text replaces only its first positions. "01" over the default "111100"
    // gives "011100".
    key.writeString("ShowNewStyle", "01");
    const TSetupPara s = loaded();
    EXPECT_EQ(s.DefSortBy, 0);
    EXPECT_EQ(s.PathLabel, "/opt/dorvane/Etiketten");
    EXPECT_EQ(s.ProxyPort, 80);
    EXPECT_EQ(s.cColor1, TColorPair{});
    EXPECT_EQ(s.cColor3, TColorPair{});
    EXPECT_TRUE(s.ShowQuickTip);
    EXPECT_EQ(s.ShowNewStyle, "011100") << "missing positions come from the default";
}

TEST_F(SetupParaTest, ProxyPortThatIsNoNumberReadsAsZero)
{
    // A ProxyPort text that is not wholly a number reads as 0, not as the default 80. This differs
    // from a wrongly typed value.
    for (const char *stored : {"abc", "", "80a"}) {
        setupKey().writeString("ProxyPort", stored);
        EXPECT_EQ(loaded().ProxyPort, 0) << stored;
    }
}

TEST_F(SetupParaTest, ProxyPasswordIsStoredScrambledAndReadBack)
{
    // The passwords include characters outside Latin-1 and a 40-character text. The stored form
    // must differ from the password and must not contain it.
    for (const QString &pwd : {QStringLiteral("x"), QStringLiteral("geheim"),
                               QStringLiteral("Größe|ÄÖÜ€ 1"), QString(40, QLatin1Char('a'))}) {
        TSetupPara s(Prog);
        s.ProxyPWD = pwd;
        ASSERT_TRUE(s.SaveToRegistry());
        const auto tree = dv::registry::RegistryFile(registry.path()).snapshot();
        const auto *v =
            tree.findKey(Root::CurrentUser, ProgramSubkey("Setup"))->findValue("ProxyPWD");
        ASSERT_NE(v, nullptr);
        EXPECT_NE(v->text, pwd);
        EXPECT_FALSE(v->text.contains(pwd));
        EXPECT_EQ(loaded().ProxyPWD, pwd);
    }
}

TEST_F(SetupParaTest, ProxyPasswordWhoseScrambledFormHoldsANulByteSurvivesTheFile)
{
    // Tries two-character passwords made of code points 0x20 to 0xFF until one scrambles to a text
    // holding U+0000. Both loops stop as soon as one is found.
    QString pwd;
    for (ushort a = 0x20; a < 0x100 && pwd.isEmpty(); ++a) {
        for (ushort b = 0x20; b < 0x100 && pwd.isEmpty(); ++b) {
            const QString candidate = QString(QChar(a)) + QChar(b);
            if (PasswordToStored(candidate).contains(QChar(0)))
                pwd = candidate;
        }
    }
    ASSERT_FALSE(pwd.isEmpty());
    TSetupPara s(Prog);
    s.ProxyPWD = pwd;
    ASSERT_TRUE(s.SaveToRegistry());
    // The password must come back whole, so neither the file format nor the reader may cut the
    // stored text at the zero character.
    EXPECT_EQ(loaded().ProxyPWD, pwd);
}

TEST_F(SetupParaTest, CelsiusSwitchSetsTheTemperatureUnit)
{
    // With the Celsius switch off, TempUnit reads as "°F". SetTempUnit(true) switches it back.
    setupKey().writeBool("DefSetCelsius", false);
    TSetupPara s = loaded();
    EXPECT_FALSE(s.DefSetCelsius);
    EXPECT_EQ(s.TempUnit, "°F");
    s.SetTempUnit(true);
    EXPECT_EQ(s.TempUnit, "°C");
}

TEST_F(SetupParaTest, LongTextsAreCutToTheirCapacity)
{
    // Stored texts are cut to a capacity of 255 characters on load.
    setupKey().writeString("PathExport", QString(300, QLatin1Char('e')));
    EXPECT_EQ(loaded().PathExport, QString(255, QLatin1Char('e')));
}

TEST_F(SetupParaTest, SaveWritesEveryChangedValueAndLoadReadsItBack)
{
    TSetupPara s(Prog);
    s.AskOnFormClose = false;
    s.DefSetCuvora = true;
    s.LNGFile = "English.lng";
    s.ItemsValuation = "A|B|C";
    s.ProxyEnabled = 1;
    s.DefMostItem = 2;
    s.cColor4 = {0x00123456, 0x00654321};
    s.SetTempUnit(false);
    // DefSortBy is not saved, so after the reload it holds its default 0 instead of 7.
    s.DefSortBy = 7; // never written
    ASSERT_TRUE(s.SaveToRegistry());
    const TSetupPara r = loaded();
    EXPECT_FALSE(r.AskOnFormClose);
    EXPECT_TRUE(r.DefSetCuvora);
    EXPECT_EQ(r.LNGFile, "English.lng");
    EXPECT_EQ(r.ItemsValuation, "A|B|C");
    EXPECT_EQ(r.ProxyEnabled, 1);
    EXPECT_EQ(r.DefMostItem, 2);
    EXPECT_EQ(r.cColor4, (TColorPair{0x00123456, 0x00654321}));
    // SetTempUnit(false) also saves the Celsius switch off, so the reload derives "°F".
    EXPECT_EQ(r.TempUnit, "°F");
    EXPECT_EQ(r.DefSortBy, 0);
}

TEST_F(SetupParaTest, FailedSaveTellsTheUserAndTheCaller)
{
    // A folder where the lock file of a change should be makes every write fail, also for
    // root, while reading still works.
    QDir().mkpath(registry.path() + ".lock");
    TSetupPara s(Prog);
    // The save returns false and raises exactly one box.
    EXPECT_FALSE(s.SaveToRegistry());
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    const auto &box = shell.prompter->messages.front();
    // The registry's own reason is English and stays in the log; the box words it as every
    // other settings error is worded.
    EXPECT_EQ(box.text, QStringLiteral("Fehler beim Zugriff auf die Registrierungsdatenbank:\r\n"
                                       "Die Einstellungsdatei des Programms kann nicht gelesen "
                                       "oder geschrieben werden!"));
    EXPECT_EQ(box.icon, dv::shell::MsgIcon::Information);
    EXPECT_EQ(box.buttons, dv::shell::kOk);

    // The first load of a new user reports the same and still gives the defaults.
    EXPECT_FALSE(s.LoadFromRegistry());
    EXPECT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_EQ(s.LNGFile, "Deutsch");
}

} // namespace
