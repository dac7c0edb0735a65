// The handheld export window: the export with the program directory's compiler and with stub
// compilers that fail in each way, the window without a synchronisation folder, another
// language, and the library file.
#include "core/CompanionLibs.h"
#include "palm/HotSync.h"
#include "palm/PalmMain.h"
#include "tests/palm/palm_fixture.h"
#include "tests/palm/pdb_reader.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace
{

using dv::registry::RegKey;
using dv::registry::Root;

// Every test starts with the user "Zevo" registered without quick install and with an existing
// install folder to export into.
class PalmExportTest : public dv::test::PalmTest
{
protected:
    void SetUp() override
    {
        PalmTest::SetUp();
        installDir =
            registerHotSync(QStringLiteral("Zevo"), false) + QStringLiteral("Zevo/Install/");
        QDir().mkpath(installDir);
    }

    // Each call replaces and destroys the previous form; the default parameters carry "°C" as
    // their second field.
    TExPalmForm &open(const QString &params = QStringLiteral("3A4F|°C|"))
    {
        form = std::make_unique<TExPalmForm>(folder, params, QStringLiteral(DV_PROGDIR));
        return *form;
    }

    // A stand-in compiler: a shell script of the given body (its arguments are the script,
    // the output file and the database name).
    QString stub(const char *name, const QByteArray &body)
    {
        // The file is made executable for its owner only. A body without a shebang line cannot
        // start, which is how the "no program" case is built.
        QFile f(dir.path() + QLatin1Char('/') + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return f.fileName();
    }

    // An absent flag reads as false here, so a test cannot tell whether a value was written as
    // false or never written.
    bool flagSet(const char *key, const char *name) const
    {
        return RegKey::open(Root::CurrentUser, QLatin1String(key), RegKey::Mode::ReadOnly)
            .readBool(QLatin1String(name))
            .value_or(false);
    }

    // Folders the export left in the temporary folder.
    QStringList leftovers() const
    {
        // Any entry left in the temporary folder whose name starts with "$DV" counts as a leftover
        // of an export.
        return QDir(QDir::tempPath()).entryList({QStringLiteral("$DV*")}, QDir::AllEntries);
    }

    QStringList messageTexts() const
    {
        QStringList texts;
        // The texts are kept in the order the prompts were shown.
        for (const auto &m : shell.prompter->messages)
            texts << m.text;
        return texts;
    }

    QString status() const
    {
        return form->findChild<QLabel *>(QStringLiteral("StatusText"))->text();
    }

    QString installDir;
    std::unique_ptr<TExPalmForm> form;
};

TEST_F(PalmExportTest, ExportsTheCellarIntoTheInstallFolderAndFlagsIt)
{
    TExPalmForm &f = open();
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    EXPECT_TRUE(f.ExportEnabled());
    // `Edit1` shows the install folder found in the registry, and `Edit2` the compiler's name and
    // version.
    EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(), installDir);
    EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("Edit2"))->text(),
              QStringLiteral("mktlinfo 3.00"));

    // The export runs within the click, since its results are checked directly after it.
    f.findChild<QPushButton *>(QStringLiteral("OKBtn"))->click();
    EXPECT_EQ(f.LastError(), 0);
    EXPECT_EQ(messageTexts(),
              QStringList{QStringLiteral("Sie können jetzt den Hotsync durchführen!")});
    EXPECT_EQ(status(), QStringLiteral(" Status: fertig..........."));
    EXPECT_EQ(dv::test::DumpPdbHeader(installDir + QStringLiteral("WWein.pdb")),
              QStringLiteral("Dorvane 2000 'Brascot'|8|0|Info|TlIf|13|sound"));
    EXPECT_TRUE(flagSet(dv::palm::HotSyncManagerKey, "Install27819"));
    EXPECT_FALSE(flagSet(dv::palm::QuickInstallFilesKey, "27819"));
    // The fixture's clock records exactly one pause of 500 ms during the export.
    EXPECT_EQ(shell.clock->sleeps, QList<int>{500});
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(PalmExportTest, QuickInstallHasItsOwnFolderAndFlag)
{
    installDir = registerHotSync(QStringLiteral("Rorodirur"), true) +
                 QStringLiteral("Rorodi/QuickInstall/Handheld/");
    QDir().mkpath(installDir);
    hideDrunkUpWines();
    TExPalmForm &f = open();
    // Calling `OKBtn_Click` directly runs the same export as clicking the button.
    f.OKBtn_Click();
    EXPECT_EQ(f.LastError(), 0);
    // Two wines shown, one drunk up: two footers and two popups among the 11 objects.
    EXPECT_EQ(dv::test::DumpPdbHeader(installDir + QStringLiteral("WWein.pdb")),
              QStringLiteral("Dorvane 2000 'Brascot'|8|0|Info|TlIf|11|sound"));
    EXPECT_TRUE(flagSet(dv::palm::QuickInstallFilesKey, "27819"));
    EXPECT_FALSE(flagSet(dv::palm::HotSyncManagerKey, "Install27819"));
}

TEST_F(PalmExportTest, AFailedCompilerRunIsAnErrorWhateverTheInstallFolderHolds)
{
    const QString failure =
        QStringLiteral("Fehler: [5F92# ] Der Export wurde wegen eines Fehlers abgebrochen !!!");
    const QString notStarted =
        QStringLiteral("Fehler: [5F91# ] Der Export wurde wegen eines Fehlers abgebrochen !!!");
    // `error` is the expected `LastError`, and `boxes` counts the messages shown before the final
    // abort message.
    const struct {
        const char *name;
        QString compiler;
        bool staleFile;
        int timeoutMs;
        int error;
        int boxes; // error boxes before the final one
    } cases[] = {
        {"exit 1", stub("fails.sh", "#!/bin/sh\necho kaputt >&2\nexit 1\n"), false, 120000, 92, 0},
        {"stale file", stub("fails2.sh", "#!/bin/sh\nexit 1\n"), true, 120000, 92, 0},
        {"writes the file but fails", stub("half.sh", "#!/bin/sh\nprintf x > \"$2\"\nexit 2\n"),
         true, 120000, 92, 0},
        {"no program", stub("text.txt", "kein Programm\n"), false, 120000, 91, 2},
        {"missing", dir.path() + QStringLiteral("/fehlt"), false, 120000, 91, 1},
        {"hangs", stub("hangs.sh", "#!/bin/sh\nexec sleep 30\n"), true, 300, 92, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag and the install file are reset for each case, so no case sees the results of an
        // earlier one.
        RegKey::deleteKey(Root::CurrentUser, QLatin1String(dv::palm::HotSyncManagerKey));
        QFile::remove(installDir + QStringLiteral("WWein.pdb"));
        // The old file holds "alt", so the test can prove that a failed run never replaces it,
        // even when the compiler wrote its own output file before failing.
        if (c.staleFile) {
            QFile stale(installDir + QStringLiteral("WWein.pdb"));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("alt");
        }
        shell.prompter->messages.clear();
        TExPalmForm &f = open();
        // The compiler and its time limit are set on the fresh form before the export starts.
        f.CompilerSource = c.compiler;
        f.CompilerTimeoutMs = c.timeoutMs;
        f.OKBtn_Click();

        EXPECT_EQ(f.LastError(), c.error);
        const QStringList texts = messageTexts();
        ASSERT_EQ(texts.size(), c.boxes + 1);
        EXPECT_EQ(texts.last(), c.error == 91 ? notStarted : failure);
        // The status label ends with the same text as the final message box.
        EXPECT_EQ(status(), texts.last());
        if (c.boxes == 2) {
            EXPECT_EQ(texts[0], QStringLiteral("TealInfo Prozess Fehler: 6G2R#!"));
        }
        if (c.boxes > 0) {
            // The box just before the final one always reports that the process could not be
            // started in its folder.
            EXPECT_TRUE(texts[c.boxes - 1].startsWith(
                QStringLiteral("Fehler 5B8D#: Der TealInfo Prozess \"mktlinfo\" konnte im "
                               "Verzeichnis \"")));
        }
        QFile stale(installDir + QStringLiteral("WWein.pdb"));
        EXPECT_EQ(stale.exists(), c.staleFile);
        if (c.staleFile) {
            ASSERT_TRUE(stale.open(QIODevice::ReadOnly));
            EXPECT_EQ(stale.readAll(), QByteArray("alt"));
        }
        // After every kind of failure, the install flag stays unset and the temporary folder holds
        // no export folders.
        EXPECT_FALSE(flagSet(dv::palm::HotSyncManagerKey, "Install27819"));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(PalmExportTest, WithoutASynchronisationFolderTheExportIsOff)
{
    RegKey::deleteKey(Root::CurrentUser, QLatin1String(dv::palm::HotSyncPreferencesKey));
    // Empty parameters still give "°C" as the temperature unit, as the check below shows.
    TExPalmForm &f = open(QString());
    EXPECT_FALSE(f.ExportEnabled());
    EXPECT_FALSE(f.findChild<QPushButton *>(QStringLiteral("OKBtn"))->isEnabled());
    EXPECT_EQ(f.findChild<QLineEdit *>(QStringLiteral("Edit1"))->text(),
              QStringLiteral("Fehler: "));
    const QString text = QStringLiteral(
        "Fehler: 2D74# (Initialisierung vom Palm-HotSync-Manager nicht erfolgreich!)");
    EXPECT_EQ(messageTexts(), QStringList{text});
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
    EXPECT_EQ(status(), text);
    EXPECT_EQ(f.TempUnit(), QStringLiteral("°C"));
    f.OKBtn_Click();
    // `LastError` stays -1 because the click does nothing while the export is off.
    EXPECT_EQ(f.LastError(), -1);
    EXPECT_FALSE(QFile::exists(installDir + QStringLiteral("WWein.pdb")));
}

TEST_F(PalmExportTest, TheSecondParameterIsTheTemperatureUnit)
{
    // A missing unit falls back to "°C", and a longer one is cut to its first two characters
    // ("Grad" becomes "Gr").
    EXPECT_EQ(open(QStringLiteral("41A2B0|°F|")).TempUnit(), QStringLiteral("°F"));
    EXPECT_EQ(open(QStringLiteral("41A2B0||")).TempUnit(), QStringLiteral("°C"));
    EXPECT_EQ(open(QStringLiteral("x|Grad|")).TempUnit(), QStringLiteral("Gr"));
}

TEST_F(PalmExportTest, AnotherLanguageReplacesTheInformation)
{
    const QString progDir = dir.path() + QStringLiteral("/prog/");
    QDir().mkpath(progDir);
    QFile lng(progDir + QStringLiteral("English.lng"));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    // The entries keyed 42920 to 42922 become the three lines of `Memo1`, and 42904 becomes the
    // text of `Label3`.
    lng.write("[System]\nDescription=English\nFilter=EN\n42901=Export\n42920=This export\n"
              "42921=writes a handheld database\n42922=for the viewer.\n42904=State\n");
    lng.close();
    // The setup stored in the registry names the language file, which the form then looks for in
    // the program folder passed to it.
    TSetupPara setup(dir.path() + QLatin1Char('/'));
    setup.LNGFile = QStringLiteral("English.lng");
    ASSERT_TRUE(setup.SaveToRegistry());

    TExPalmForm f(folder, QString(), progDir);
    EXPECT_EQ(f.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
              QStringLiteral("This export\nwrites a handheld database\nfor the viewer."));
    EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("Label3"))->text(), QStringLiteral("State"));
}

// Esc closes the window as Abbrechen does, whichever control has the focus and whether the
// export can run or not; a window that does not close is ended by the test (a result of its
// own).
TEST_F(PalmExportTest, EscClosesTheWindowLikeCancel)
{
    // A result of its own, so a window that fails to close on Esc shows up as a wrong result
    // instead of a hanging test.
    constexpr int NotClosed = 99;
    const struct {
        const char *what;
        bool installFolder;
    } cases[] = {{"export on", true}, {"export off", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.installFolder)
            RegKey::deleteKey(Root::CurrentUser, QLatin1String(dv::palm::HotSyncPreferencesKey));
        TExPalmForm &f = open();
        ASSERT_EQ(f.ExportEnabled(), c.installFolder);
        QWidget *focus = nullptr;
        // The zero-delay timer fires only once `exec` has started the dialog's event loop.
        QTimer::singleShot(0, &f, [&f, &focus] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
            focus = QApplication::focusWidget();
            // Esc goes to the focused control, or to the window itself if no control has the
            // focus.
            QTest::keyClick(focus ? focus : static_cast<QWidget *>(&f), Qt::Key_Escape);
            // `done(NotClosed)` ends the loop so that `exec` returns 99, which fails the check
            // below.
            if (f.isVisible())
                static_cast<QDialog &>(f).done(NotClosed);
        });
        EXPECT_EQ(f.exec(), QDialog::Rejected);
        EXPECT_NE(focus, nullptr) << "a control of the window has the focus";
        EXPECT_EQ(f.LastError(), -1) << "nothing exported";
        EXPECT_FALSE(QFile::exists(installDir + QStringLiteral("WWein.pdb")));
    }
}

TEST(PalmLibrary, LoadsWithItsEntryPoint)
{
    // The library is loaded from the program folder, and its export entry point must resolve by
    // name.
    QLibrary lib(QStringLiteral(DV_PROGDIR) + QLatin1String(dv::companion::PalmLibrary));
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    EXPECT_NE(lib.resolve(dv::companion::ShowPalmExportDLGName), nullptr);
    lib.unload();
}

} // namespace
