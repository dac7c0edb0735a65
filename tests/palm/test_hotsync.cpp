// The synchronisation software's install folder and flag, and the compiler run.
#include "palm/HotSync.h"
#include "platform/registry/RegKey.h"
#include "tests/palm/palm_fixture.h"

#include <QElapsedTimer>
#include <QFile>

namespace
{

using dv::registry::RegKey;
using dv::registry::Root;

// For a two-word user, the folder is the last word plus the first initial ("Vero Vevizo" gives
// "VevizoV"). With quick install, the last word is cut to six letters ("Ann Maximilian" gives
// "Maximi" + "A"; "Rorodirur" gives "Rorodi"). Without quick install, the name is kept whole.
TEST(HotSync, UserFolderNames)
{
    const struct {
        const char *user;
        bool quick;
        const char *folder;
    } cases[] = {
        {"Vero Vevizo", false, "VevizoV"},
        {"Vero Vevizo", true, "VevizoV"},
        {"Zevo", false, "Zevo"},
        {"Zevo", true, "Zevo"},
        {"Rorodirur", false, "Rorodirur"},
        {"Rorodirur", true, "Rorodi"},
        {"Ann Maximilian", true, "MaximiA"},
    };
    // The user and the quick flag go into the failure message, so a failing case can be told apart
    // from the others in the table.
    for (const auto &c : cases)
        EXPECT_EQ(dv::palm::HandheldUserFolder(QString::fromUtf8(c.user), c.quick),
                  QString::fromUtf8(c.folder))
            << c.user << " " << c.quick;
}

// Fixture whose `registerHotSync` writes the registry entries and returns the software's base
// folder.
class HotSyncTest : public dv::test::HotSyncRegistryTest
{
};

TEST_F(HotSyncTest, InstallFolderFollowsTheRegisteredUserAndQuickInstall)
{
    // `quick` starts true to show that the lookup resets it to false when nothing is registered.
    bool quick = true;
    EXPECT_EQ(dv::palm::FindHotSyncInstallDir(quick), QString());
    EXPECT_FALSE(quick);

    // A normal install goes to the user folder plus "Install/".
    const QString base = registerHotSync(QStringLiteral("Vero Vevizo"), false);
    EXPECT_EQ(dv::palm::FindHotSyncInstallDir(quick), base + QStringLiteral("VevizoV/Install/"));
    EXPECT_FALSE(quick);
    // Registering again replaces the user, and quick install switches both the folder name (cut to
    // six letters) and the subfolder.
    registerHotSync(QStringLiteral("Rorodirur"), true);
    EXPECT_EQ(dv::palm::FindHotSyncInstallDir(quick),
              base + QStringLiteral("Rorodi/QuickInstall/Handheld/"));
    EXPECT_TRUE(quick);

    // Without a user name of either kind the user is "???" (three question marks).
    RegKey prefs = RegKey::open(Root::CurrentUser, QLatin1String(dv::palm::HotSyncPreferencesKey),
                                RegKey::Mode::Create);
    prefs.writeString(QStringLiteral("LastUserName"), QString());
    EXPECT_EQ(dv::palm::FindHotSyncInstallDir(quick),
              base + QStringLiteral("\?\?\?/QuickInstall/Handheld/"));
    // Once `LastUserName` is empty, `DesktopUser` supplies the name.
    prefs.writeString(QStringLiteral("DesktopUser"), QStringLiteral("Zevo"));
    EXPECT_EQ(dv::palm::FindHotSyncInstallDir(quick),
              base + QStringLiteral("Zevo/QuickInstall/Handheld/"));
}

// An empty result is expected for each setup that would not yield a usable folder.
TEST_F(HotSyncTest, NoInstallFolderWithoutSoundKeys)
{
    bool quick = false;
    registerHotSync(QStringLiteral("Zevo"), false);
    // A user name that would lead out of the software's folder.
    for (const char *user : {"..", "../../etc", "a/b"}) {
        RegKey::open(Root::CurrentUser, QLatin1String(dv::palm::HotSyncPreferencesKey),
                     RegKey::Mode::Create)
            .writeString(QStringLiteral("LastUserName"), QString::fromLatin1(user));
        EXPECT_EQ(dv::palm::FindHotSyncInstallDir(quick), QString()) << user;
    }
    // A relative folder of the software.
    RegKey::open(Root::CurrentUser, QLatin1String(dv::palm::HotSyncCoreKey), RegKey::Mode::Create)
        .writeString(QStringLiteral("Path"), QStringLiteral("Palm"));
    EXPECT_EQ(dv::palm::FindHotSyncInstallDir(quick), QString());
    // No Preferences key.
    registerHotSync(QStringLiteral("Zevo"), false);
    ASSERT_TRUE(
        RegKey::deleteKey(Root::CurrentUser, QLatin1String(dv::palm::HotSyncPreferencesKey)));
    EXPECT_EQ(dv::palm::FindHotSyncInstallDir(quick), QString());
}

TEST_F(HotSyncTest, MarkForInstallSetsTheFlagOfItsKindOnlyWithoutError)
{
    // `EXPECT_FALSE` on the returned optional passes only when no value was written at all; a
    // stored false would still fail it.
    const auto flag = [](const char *key, const char *name) {
        return RegKey::open(Root::CurrentUser, QLatin1String(key), RegKey::Mode::ReadOnly)
            .readBool(QLatin1String(name));
    };
    // With the first argument true, neither call writes a flag of either kind.
    dv::palm::MarkForInstall(true, false);
    dv::palm::MarkForInstall(true, true);
    EXPECT_FALSE(flag(dv::palm::HotSyncManagerKey, "Install27819"));
    EXPECT_FALSE(flag(dv::palm::QuickInstallFilesKey, "27819"));
    // The second argument picks the kind: false sets only the manager's flag, and true sets the
    // quick-install flag.
    dv::palm::MarkForInstall(false, false);
    EXPECT_EQ(flag(dv::palm::HotSyncManagerKey, "Install27819"), true);
    EXPECT_FALSE(flag(dv::palm::QuickInstallFilesKey, "27819"));
    dv::palm::MarkForInstall(false, true);
    EXPECT_EQ(flag(dv::palm::QuickInstallFilesKey, "27819"), true);
}

TEST(RunAndWait, ReportsTheEndOfTheProgram)
{
    QTemporaryDir dir;
    // The folder name contains a blank, to show that the working folder is passed whole.
    const QString folder = dir.path() + QStringLiteral("/mit Blank/");
    QDir().mkpath(folder);

    // Arguments arrive as they were given, blanks and quotes included; the working folder is
    // the one asked for.
    auto run = dv::palm::RunAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("printf '%s|%s' \"$0\" \"$PWD\" > \"$1\"; exit 3"),
         QStringLiteral("ein \"Wort\""), folder + QStringLiteral("out.txt")},
        folder, 10000);
    EXPECT_EQ(run.outcome, dv::palm::TRunResult::Finished);
    EXPECT_EQ(run.exitCode, 3);
    // Exit code 3 counts as finished but not as succeeded.
    EXPECT_FALSE(run.succeeded());
    QFile out(folder + QStringLiteral("out.txt"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // The canonical path has no trailing slash, matching what the shell reports.
    EXPECT_EQ(QString::fromUtf8(out.readAll()),
              QStringLiteral("ein \"Wort\"|") + QDir(folder).canonicalPath());

    // A program that does not exist is reported as `NotStarted`, not as finished with an error
    // code.
    run = dv::palm::RunAndWait(folder + QStringLiteral("fehlt"), {}, folder, 10000);
    EXPECT_EQ(run.outcome, dv::palm::TRunResult::NotStarted);

    QElapsedTimer clock;
    clock.start();
    // With a 300 ms limit on a 30 s sleep, the result is `TimedOut`. The clock check shows that
    // the run returns long before the sleep would end.
    run = dv::palm::RunAndWait(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, folder, 300);
    EXPECT_EQ(run.outcome, dv::palm::TRunResult::TimedOut);
    EXPECT_LT(clock.elapsed(), 10000);
}

} // namespace
