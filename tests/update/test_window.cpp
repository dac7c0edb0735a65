// The assistant's window: its start checks, its stored values, the proxy, its keys, the check
// of the update list against a server on the loopback, and the readme.
#include "tests/update/UpdateFixture.h"

#include "core/DVSystem.h"
#include "data/install/InstallDatabase.h"
#include "platform/registry/RegKey.h"
#include "update/WebBrowser.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

using dv::registry::RegKey;
using dv::registry::Root;
using dv::shell::MsgIcon;
using dv::shell::MsgResult;

namespace
{

// Fixture for the window tests, built on dv::test::UpdateTest, which supplies makeForm,
// checkedForm, the loopback server, the message recorder and the program and data folders; the
// helpers below add key presses, a read of which page a stacked control shows, and access to the
// program's Update and Setup keys under the current user.
class UpdateWindow : public dv::test::UpdateTest
{
protected:
    // The event is delivered with QApplication::sendEvent, so the form's handler has run to its
    // end when press returns and the next expectation already sees its effect; only a key press is
    // sent, with no release.
    static void press(QWidget *to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(to, &event);
    }
    // Looks up the stacked control by its object name and returns the object name of the page it
    // shows, so tests compare page names such as "TSDefault" or "TSHelp" instead of holding widget
    // pointers.
    static QString page(dv::update::TMainForm &form, const char *control)
    {
        return form.findChild<QStackedWidget *>(QString::fromLatin1(control))
            ->currentWidget()
            ->objectName();
    }
    // Opened read-only so the test only observes what the form itself wrote to the Update key,
    // typically after the form was closed.
    static RegKey updateKey()
    {
        return RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")),
                            RegKey::Mode::ReadOnly);
    }
    // Opens the Setup key with Mode::Create, so the helper also works when the installation never
    // wrote that key, then stores a single string value under the given name.
    static void writeSetup(const char *name, const QString &value)
    {
        RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Setup")),
                     RegKey::Mode::Create)
            .writeString(QString::fromLatin1(name), value);
    }
};

// Checks a freshly made form once it is shown: its start checks passed, no box was raised, the
// check action is ready and the download action waits for a list.
TEST_F(UpdateWindow, LooksRightWhenShown)
{
    auto form = makeForm();
    form->show();
    // Lets work that show queued on the event loop run before the checks, so the labels and pages
    // are in their settled state.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->QuitRequested());
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("  Dorvane 2000 \"Update-Assistent\"  "));
    EXPECT_EQ(form->aCheckForUpdates->text(), QStringLiteral("Auf &Updates prüfen"));
    EXPECT_FALSE(form->aDownloadSelected->isEnabled());
    // Before any check the left side shows the picture page and the right side the default page; a
    // check switches them to CheckTabSheet and TSHelp.
    EXPECT_EQ(page(*form, "PageControlLeft"), QStringLiteral("ImageTS"));
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSDefault"));
    // The welcome picture that the installation names is shipped, so nothing says it is missing.
    EXPECT_FALSE(form->findChild<QLabel *>(QStringLiteral("ImageUpdate"))->pixmap().isNull());
    // The status panel starts without text; failed checks also leave the status text empty, as
    // later tests demand.
    EXPECT_TRUE(form->findChild<QLabel *>(QStringLiteral("Panel3"))->text().isEmpty());
    // Saves a picture of the window for a person to look at; nothing is asserted about it.
    form->grab().save(QStringLiteral("/tmp/dvupdate-window.png"));
}

// Settings the installation wrote only in part: without the Update key the assistant still
// finds the installation's key where it lies; without that key it says so once and ends,
// writing nothing.
TEST_F(UpdateWindow, StartsOnSettingsWithoutItsStoredValues)
{
    // First round: only the Update key is gone, and the form must still find the installation's
    // key and start without any box.
    RegKey::deleteKey(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")));
    {
        auto form = makeForm();
        EXPECT_FALSE(form->QuitRequested());
        EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    }
    // Update is deleted again because the first form, ended at the closing brace, may have written
    // its values back; the final keyExists check must see only what the failing form did.
    RegKey::deleteKey(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")));
    RegKey::deleteKey(Root::CurrentUser, ProgramSubkey(QStringLiteral("System")));
    auto form = makeForm();
    // Without the System key the installation path cannot be read, so the form asks to quit at
    // once.
    EXPECT_TRUE(form->QuitRequested());
    // Exactly one box, so the failure is not reported twice during the start.
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Fehler beim Lesen der Registrierungsdatenbank:\rSchlüssel "
                             "\"\\Software\\Talvern\\Dorvane\\2000\\System\\InstallPath\" "
                             "nicht vorhanden..."));
    // This box has no icon, unlike the Error icon used for a wrong folder and for failed checks.
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::None);
    // Closing a form whose start failed must not create the Update key, which the next line
    // checks.
    form->close();
    EXPECT_FALSE(RegKey::keyExists(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update"))));
}

// A user whose settings began empty, with the program folder as the build lays it out: the
// assistant alone finds no installation's key; after the main program's start has written its
// values, the assistant passes its start checks and shows its welcome page.
TEST(UpdateOnNewSettings, StartsAfterTheMainProgramStarted)
{
    // Not a fixture test: TempRegistry gives settings that start empty, ScriptedServices collects
    // the message boxes in prompter->messages, and the program folder is a fresh temporary
    // directory.
    dv::test::TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir progDir;
    const QString prog = progDir.path() + QLatin1Char('/');
    // Copies the program, its picture and the publisher's key from the build's program folder, so
    // the temporary folder holds the same files as an installed program folder.
    for (const char *file : {"DVUpdate", "dvupdate.gif", "DVUpdate.pub"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(QFile::copy(QStringLiteral(DV_PROGDIR) + QLatin1String(file),
                                prog + QLatin1String(file)));
    }
    {
        // The form is built from the path of its own executable; with no installation key written
        // yet it must fail its start with one box.
        dv::update::TMainForm form(prog + QStringLiteral("DVUpdate"));
        EXPECT_TRUE(form.QuitRequested());
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_TRUE(shell.prompter->messages[0].text.startsWith(
            QStringLiteral("Fehler beim Lesen der Registrierungsdatenbank:")));
    }
    // Cleared so the second form's expectation of no boxes judges that form alone.
    shell.prompter->messages.clear();

    // What the main program's start writes for the program folder it runs from.
    dv::data::writeInstallationValues(prog);
    // After writeInstallationValues has written the values for this folder, the same path now
    // passes every start check.
    dv::update::TMainForm form(prog + QStringLiteral("DVUpdate"));
    EXPECT_FALSE(form.QuitRequested());
    form.show();
    EXPECT_TRUE(form.isVisible());
    // shownTexts gives the text of any unexpected box in the failure output.
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
    EXPECT_EQ(form.aCheckForUpdates->text(), QStringLiteral("Auf &Updates prüfen"));
    EXPECT_TRUE(form.aCheckForUpdates->isEnabled());
    EXPECT_FALSE(form.findChild<QLabel *>(QStringLiteral("ImageUpdate"))->pixmap().isNull());
    form.close();
}

// The executable path lies in another temporary folder, so the form's folder does not match the
// installation path it reads from the settings.
TEST_F(UpdateWindow, RefusesToRunOutsideTheInstallFolder)
{
    QTemporaryDir elsewhere;
    dv::update::TMainForm form(elsewhere.filePath(QStringLiteral("DVUpdate")));
    EXPECT_TRUE(form.QuitRequested());
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    // The expected path is prog() in upper case, so the message names the installation folder, not
    // the folder the form was started from.
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("DVUpdate muss im Pfad der zu aktualisierenden Anwendung\r\n(z.B. ") +
                  prog().toUpper() + QStringLiteral(") gestartet werden!"));
    // Unlike the missing-key message, this refusal carries the Error icon.
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Error);
}

// Checks the paths the form reads at start and the values it writes to the Update key when closed.
TEST_F(UpdateWindow, StoredValuesGoBackOnClose)
{
    auto form = makeForm();
    EXPECT_EQ(form->FormStorage.VersionPath,
              QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Version"));
    // The installation points the proxy at the settings' own key.
    EXPECT_EQ(form->FormStorage.ProxyPath,
              QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Setup"));
    form->close();
    // The key is opened only after close, so these values show what closing wrote back.
    const RegKey key = updateKey();
    EXPECT_EQ(key.readString(QStringLiteral("UpdateProg")), QStringLiteral("Update"));
    EXPECT_EQ(key.readString(QStringLiteral("PackageName")), QStringLiteral(".PCK"));
    // The stored address keeps its %s; UpdateListAddress fills it with the product id and the
    // language code when a check runs.
    EXPECT_EQ(key.readString(QStringLiteral("HomeURLV")),
              QStringLiteral("https://update.talvern.de/updates/dvupdate%s.ini"));
}

// The four proxy values are written once; ProxyEnabled then takes three states: absent, true and
// false, each judged on a new form.
TEST_F(UpdateWindow, ProxyFromTheSettingsAndAPasswordNeverShown)
{
    writeSetup("ProxyAddr", QStringLiteral("proxy.lan"));
    writeSetup("ProxyPort", QStringLiteral("3128"));
    writeSetup("ProxyUser", QStringLiteral("keller"));
    // The password is stored in the form produced by PasswordToStored, so the form must turn it
    // back into "geheim" to pass the check below.
    writeSetup("ProxyPWD", PasswordToStored(QStringLiteral("geheim")));
    // Kept open read-write so ProxyEnabled can be switched between the three forms without
    // reopening the key.
    RegKey setup = RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Setup")),
                                RegKey::Mode::ReadWrite);
    {
        // No ProxyEnabled: the client keeps its own settings.
        auto form = makeForm();
        // With ProxyEnabled absent the client keeps its own settings: no host and port "80", even
        // though the Setup key holds proxy values.
        EXPECT_TRUE(form->HttpClient.ProxyHost.isEmpty());
        EXPECT_EQ(form->HttpClient.ProxyPort, QStringLiteral("80"));
    }
    setup.writeBool(QStringLiteral("ProxyEnabled"), true);
    {
        auto form = makeForm();
        // With ProxyEnabled true, host, port, user and the decoded password are all copied into
        // the client.
        EXPECT_EQ(form->HttpClient.ProxyHost, QStringLiteral("proxy.lan"));
        EXPECT_EQ(form->HttpClient.ProxyPort, QStringLiteral("3128"));
        EXPECT_EQ(form->HttpClient.ProxyUser, QStringLiteral("keller"));
        EXPECT_EQ(form->HttpClient.ProxyPassword, QStringLiteral("geheim"));
        // Ctrl+Alt+Shift+J raises an information box with the product id and the proxy settings.
        press(form.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        const QString box = shell.prompter->messages[0].text;
        // "DVR55AA-D" is the id that ProductId yields for an empty ProID, as the update list tests
        // show.
        EXPECT_TRUE(box.startsWith(QStringLiteral("DVProgID\tDVR55AA-D\r\n"))) << box.toStdString();
        EXPECT_TRUE(box.contains(
            QStringLiteral("Proxy\t\tproxy.lan\r\nPort\t\t3128\r\nName\t\tkeller\r\n")));
        // The password appears only as asterisks; the following line checks that its plain text is
        // nowhere in the box.
        EXPECT_TRUE(box.endsWith(QStringLiteral("Password\t********\r\n")));
        EXPECT_FALSE(box.contains(QStringLiteral("geheim")));
    }
    // With ProxyEnabled false the proxy fields are cleared, the port included, which differs from
    // the absent case where "80" stays.
    setup.writeBool(QStringLiteral("ProxyEnabled"), false);
    {
        auto form = makeForm();
        EXPECT_TRUE(form->HttpClient.ProxyHost.isEmpty());
        EXPECT_TRUE(form->HttpClient.ProxyPort.isEmpty());
        EXPECT_TRUE(form->HttpClient.ProxyPassword.isEmpty());
    }
}

TEST_F(UpdateWindow, KeysOfTheWindow)
{
    auto form = makeForm();
    form->show();
    // F1 toggles the help page, which says when the help file is missing.
    press(form.get(), Qt::Key_F1);
    // Without DVUpdate.rtf in the program folder the help page still opens and shows which file is
    // missing.
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSHelp"));
    EXPECT_EQ(form->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText(),
              QStringLiteral("Die Datei \"") + prog() +
                  QStringLiteral("DVUpdate.rtf\" ist nicht vorhanden!"));
    // Writing the file while the help page is open changes nothing yet; the next F1 goes back to
    // the default page.
    writeFile(prog() + QStringLiteral("DVUpdate.rtf"), "{\\rtf1 Hilfe zum {\\b Update}\\par}");
    press(form.get(), Qt::Key_F1);
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSDefault"));
    // The third F1 opens help again and reads the file anew, so its RTF content now appears as
    // plain text.
    press(form.get(), Qt::Key_F1);
    EXPECT_EQ(form->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText(),
              QStringLiteral("Hilfe zum Update\n"));
    // The version joins the caption.
    press(form.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    // CaptionHint takes the file version of VersionRec.
    EXPECT_EQ(form->CaptionHint, form->VersionRec.FileVersion);
    // Esc when nothing runs closes the window.
    press(form.get(), Qt::Key_Escape);
    // The window is hidden and no box was raised on the way.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
}

// A full check against the loopback server with three entries that give three different results,
// checking the list's rows, the tooltip, the actions and the readme shown.
TEST_F(UpdateWindow, CheckShowsTheListWithItsLights)
{
    useServer();
    // Installed versions are recorded under the name VersionValueName yields: RegVersionName where
    // the entry gives one, otherwise the file name of SaveAsPath.
    setVersion(QStringLiteral("Regionen"), QStringLiteral("1.2"));
    setVersion(QStringLiteral("Rebsorten.db"), QStringLiteral("3.0.0.0"));
    serveFile(QStringLiteral("neu.rtf"), "{\\rtf1 Neue {\\b Regionen}.\\par}");
    serveList("[Rebsorten]\r\nSaveAsPath=%DBPath%\\Rebsorten.db\r\nRegVersionVal=3.0.0.0\r\n"
              "[Regionen]\r\nSaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionName=Regionen\r\n"
              "RegVersionVal=1.2.3\r\nReadmeUpdate=" +
              server->url(QStringLiteral("/neu.rtf")).toUtf8() +
              "\r\n[Programm]\r\nSaveAsPath=DVUpdate\r\nRegVersionVal=9.0\r\n");
    auto form = makeForm();
    form->show();
    // Return starts the check, the same as a click on its button.
    press(form.get(), Qt::Key_Return);
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();

    // Entries keep the order of the sections in the list, so the indexes match the list above.
    const auto &entries = form->Entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries[0].Info.Needed);
    EXPECT_TRUE(entries[1].Info.Needed); // 1.2 below 1.2.3
    EXPECT_TRUE(entries[2].Info.Needed); // nothing recorded yet
    EXPECT_EQ(page(*form, "PageControlLeft"), QStringLiteral("CheckTabSheet"));
    auto *list = form->findChild<QListWidget *>(QStringLiteral("CheckListBox"));
    // The selected row is Regionen, the first entry that is needed.
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Regionen"));
    EXPECT_EQ(list->toolTip(), QStringLiteral("Für Ihr System sind Updates verfügbar..."));
    EXPECT_TRUE(form->aDownloadSelected->isEnabled());
    // After a successful check the download action is on and the check action is off.
    EXPECT_FALSE(form->aCheckForUpdates->isEnabled());
    // The readme of the needed entry is shown.
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSHelp"));
    EXPECT_EQ(form->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText(),
              QStringLiteral("Neue Regionen.\n"));
    // The accepted list is saved as UpdateListFile, starting with its ListVersion line, here 1,
    // followed by the sections as served.
    EXPECT_TRUE(readFile(form->UpdateListFile()).startsWith("ListVersion=1\r\n[Rebsorten]"));
    form->grab().save(QStringLiteral("/tmp/dvupdate-list.png"));
}

// One entry offering 1.9 against an installed 2.0: version parts compare as numbers, so nothing is
// needed and the download stays off.
TEST_F(UpdateWindow, NothingNeeded)
{
    useServer();
    setVersion(QStringLiteral("a.db"), QStringLiteral("2.0"));
    // SaveAsPath has no separator after %DBPath%, and the recorded name a.db still matches.
    serveList("[A]\nSaveAsPath=%DBPath%a.db\nRegVersionVal=1.9\n");
    auto form = checkedForm();
    ASSERT_EQ(form->Entries().size(), 1);
    EXPECT_FALSE(form->Entries()[0].Info.Needed);
    EXPECT_EQ(form->findChild<QListWidget *>(QStringLiteral("CheckListBox"))->toolTip(),
              QStringLiteral("Ihr System ist aktuell!"));
    EXPECT_FALSE(form->aDownloadSelected->isEnabled());
}

// Each failed check says why in one box, installs nothing, ends within its limits and leaves
// the check usable; the user starts it with a click on its button.
TEST_F(UpdateWindow, FailedChecksSayWhyAndLeaveTheCheckUsable)
{
    // Each case sets the server, the key and the address back to a good state, then breaks exactly
    // one thing.
    useServer();
    const QByteArray list = "[A]\r\nSaveAsPath=%DBPath%\\a.db\r\nRegVersionVal=2.0\r\n";
    // DVR55AA-DDE is the product id with the language code DE appended, the same text that fills
    // the %s of the address.
    const QString idText =
        QStringLiteral("Produkt-ID \"[DVR55AA-DDE]\" stehen nicht zur Verfügung!");
    const QString unsigned_ =
        QStringLiteral("Die Update-Liste ist nicht signiert. Ohne die Signatur "
                       "des Herausgebers wird nichts aus ihr installiert.");
    const QString invalid =
        QStringLiteral("Die Signatur der Update-Liste ist ungültig: Die Liste "
                       "wurde verändert oder nicht vom Herausgeber signiert. Es "
                       "wird nichts aus ihr installiert.");
    // The publisher's key is read from DVUpdate.pub in the program folder; several cases remove or
    // damage it.
    const QString key = prog() + QStringLiteral("DVUpdate.pub");
    const QString noKeyTail = QStringLiteral("\r\nOhne ihn kann keine Update-Liste geprüft werden; "
                                             "es wird nichts installiert.");
    const QString url = server->url(QString());
    // prepare breaks one thing before the form exists; tune lowers the form's time limits after
    // construction so the stall cases end in seconds.
    struct Case {
        const char *what;
        std::function<void(UpdateWindow &)> prepare;
        QString box; // the box's text, or its beginning when `whole` is false
        bool whole = true;
        std::function<void(dv::update::TMainForm &)> tune = nullptr;
    };
    const Case cases[] = {
        {"no list on the server (its error page is shown)",
         [](UpdateWindow &t) {
             // With the list file gone the server answers with an error page, and the box then
             // says the information for this id is not available.
             QFile::remove(t.web() + QStringLiteral("dvupdateDVR55AA-DDE.ini"));
         },
         QStringLiteral("Die angeforderten Update-Informationen für die\r\n") + idText},
        {"a list without entries", [](UpdateWindow &t) { t.serveList("<html>Wartung</html>"); },
         QStringLiteral("[DVR55AA-DDE] Ungültiges Format der Update-Information!")},
        {"an unsigned list", [&](UpdateWindow &t) { t.serveListSignedAs(list, {}); }, unsigned_},
        {"a list signed with another key",
         [&](UpdateWindow &t) {
             // A signature from a new key pair is well formed but does not match the publisher's
             // key, so it counts as invalid.
             t.serveListSignedAs(
                 list, dv::update::SignList(dv::update::MakeListKeyPair().privatePem, list));
         },
         invalid},
        {"a list changed after signing",
         [&](UpdateWindow &t) {
             // The signature covers the list without section B, so adding it afterwards makes the
             // check fail.
             t.serveListSignedAs(list + "[B]\r\nSaveAsPath=DVUpdate\r\n",
                                 dv::update::SignList(testKeys().privatePem, list));
         },
         invalid},
        {"a signature that is none",
         [&](UpdateWindow &t) { t.serveListSignedAs(list, "unterschrieben"); }, invalid},
        {"a signed list without its version",
         [&](UpdateWindow &t) {
             // The signature is valid but the list carries no ListVersion line, and a list without
             // a valid version is refused.
             t.serveListSignedAs(list, dv::update::SignList(testKeys().privatePem, list));
         },
         QStringLiteral("Die Update-Liste nennt keine gültige Listenversion (\"ListVersion\"). Es "
                        "wird nichts aus ihr installiert.")},
        {"no publisher's key",
         [&](UpdateWindow &t) {
             // The list is served normally; only the key in the program folder is missing.
             t.serveList(list);
             QFile::remove(key);
         },
         QStringLiteral("Der öffentliche Schlüssel des Herausgebers (\"") + key +
             QStringLiteral("\") fehlt.") + noKeyTail},
        {"a publisher's key that is none",
         [&](UpdateWindow &t) {
             t.serveList(list);
             // The file has the PEM frame but no readable key inside, which gives the "cannot be
             // read" message instead of "missing".
             writeFile(key, "-----BEGIN PUBLIC KEY-----\nkaputt\n-----END PUBLIC KEY-----\n");
         },
         QStringLiteral("Der öffentliche Schlüssel des Herausgebers (\"") + key +
             QStringLiteral("\") kann nicht gelesen werden.") + noKeyTail},
        {"no server",
         [](UpdateWindow &) { setHomeUrl(QStringLiteral("http://127.0.0.1:1/l%s.ini")); },
         QStringLiteral("Der Server \"127.0.0.1\" hat die Verbindung abgelehnt.")},
        {"an address that is not on the web",
         [](UpdateWindow &) { setHomeUrl(QStringLiteral("file:///etc/passwd%s")); },
         QStringLiteral(
             "Die Adresse \"file:///etc/passwdDVR55AA-DDE\" kann nicht geladen werden.")},
        {"an endless list",
         [&](UpdateWindow &) { setHomeUrl(url + QStringLiteral("/endless/l%s")); },
         QStringLiteral("Die Datei \"") + url +
             QStringLiteral("/endless/lDVR55AA-DDE\" ist größer als "
                            "erwartet (mehr als 2097152 Bytes); die "
                            "Übertragung wurde abgebrochen.")},
        {"a list announcing 10^12 bytes",
         [&](UpdateWindow &) { setHomeUrl(url + QStringLiteral("/huge/l%s")); },
         QStringLiteral("Die Datei \"") + url +
             QStringLiteral("/huge/lDVR55AA-DDE\" ist größer als "
                            "erwartet (mehr als 2097152 Bytes); die "
                            "Übertragung wurde abgebrochen.")},
        {"a list that stalls after its head",
         [&](UpdateWindow &) { setHomeUrl(url + QStringLiteral("/slow/l%s")); },
         QStringLiteral("Der Server \"127.0.0.1\" hat 1 Sekunde lang keine Daten gesendet; die "
                        "Übertragung von \"") +
             url +
             QStringLiteral("/slow/lDVR55AA-DDE\" wurde "
                            "abgebrochen."),
         true, [](dv::update::TMainForm &f) { f.Bounds.List.IdleMs = 1000; }},
        {"a server that stalls before the head",
         [&](UpdateWindow &) { setHomeUrl(url + QStringLiteral("/mute/l%s")); },
         QStringLiteral("Der Server \"127.0.0.1\" hat 1 Sekunde lang keine Daten gesendet; die "
                        "Übertragung von \"") +
             url +
             QStringLiteral("/mute/lDVR55AA-DDE\" wurde "
                            "abgebrochen."),
         true, [](dv::update::TMainForm &f) { f.Bounds.List.IdleMs = 1000; }},
        {"a trickling list",
         [&](UpdateWindow &t) {
             // The list is served through the trickle path, which sends it slowly.
             t.serveList(list);
             setHomeUrl(url + QStringLiteral("/trickle/dvupdate%s.ini"));
         },
         QStringLiteral("Die Übertragung von \"") + url +
             QStringLiteral("/trickle/dvupdateDVR55AA-"
                            "DDE.ini\" hat länger als 2 "
                            "Sekunden gedauert und wurde "
                            "abgebrochen."),
         true,
         [](dv::update::TMainForm &f) {
             // Every piece arrives within the 1 second idle limit, but the whole takes longer than
             // the 2 second total limit, so it is the total limit that ends the transfer.
             f.Bounds.List.IdleMs = 1000;
             f.Bounds.List.TotalMs = 2000;
         }},
    };
    // Before each case the boxes are cleared, a good key and list are written and the address
    // points at the server, so a case only sees the effects of its own prepare.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shell.prompter->messages.clear();
        writeFile(key, testKeys().publicPem);
        setHomeUrl(server->url(QStringLiteral("/dvupdate%s.ini")));
        serveList(list);
        c.prepare(*this);
        auto form = makeForm();
        // Tuning happens after construction and before the click, so the shorter limits apply to
        // this check only.
        if (c.tune)
            c.tune(*form);
        form->show();
        QElapsedTimer clock;
        clock.start();
        // By the time the click returns the check has run to its end, so the assertions right
        // after it see the final state.
        QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBCheckForUpdates")),
                          Qt::LeftButton);
        // Even the stall cases must finish well inside 15 seconds, which shows the limits set
        // above are the ones applied.
        EXPECT_LT(clock.elapsed(), 15000);
        ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
        EXPECT_EQ(shell.prompter->messages[0].text, c.box);
        EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Error);
        // A failed check leaves no entries, keeps the check action on and keeps the download
        // action off.
        EXPECT_TRUE(form->Entries().isEmpty());
        EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
        EXPECT_FALSE(form->aDownloadSelected->isEnabled());
        // The status line is empty again after a failure, and the text is printed if it is not.
        EXPECT_TRUE(form->StatusText(0).isEmpty()) << form->StatusText(0).toStdString();
        EXPECT_FALSE(form->QuitRequested());
        EXPECT_TRUE(form->isVisible());
        // Nothing of a list that was not accepted is left in the program folder.
        EXPECT_FALSE(QFile::exists(form->UpdateListFile()));
        EXPECT_FALSE(QFile::exists(form->UpdateListFile() + QStringLiteral(".sig")));
    }
}

// The publisher signed older lists too, and a server may offer one again: the assistant
// refuses a list older than the last it accepted, installs nothing of it and keeps what it
// recorded. The same list again and a newer one are read.
TEST_F(UpdateWindow, AnOlderSignedListIsRefused)
{
    // The refused list offers a real file with a matching SHA256 and Size, so the only reason to
    // refuse it is its list version.
    useServer();
    const QByteArray old = "Regionen, Stand 2019\n";
    serveFile(QStringLiteral("alt.db"), old);
    setVersion(QStringLiteral("Regionen.db"), QStringLiteral("2.0"));
    const QByteArray current = "[Regionen]\r\nSaveAsPath=%DBPath%\\Regionen.db\r\n"
                               "RegVersionVal=2.0\r\n";
    // The old list offered the old regions, and a file the user has no version of.
    const QByteArray older =
        "[Regionen]\r\nSaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionVal=1.0\r\n"
        "[Alt]\r\nSaveAsPath=%DBPath%\\Alt.db\r\nRegVersionVal=1.0\r\nUpdateURL=" +
        server->url(QStringLiteral("/alt.db")).toUtf8() + "\r\nSHA256=" + sha256(old).toLatin1() +
        "\r\nSize=" + QByteArray::number(old.size()) + "\r\n";
    // Reads the version of the last accepted list from the Update key.
    const auto listVersion = [] {
        return RegString(false, QStringLiteral("Update"), QStringLiteral("ListVersion"));
    };
    // The current list with version 2024061501 is accepted first, and the check records that
    // version.
    serveList(current, 2024061501);
    {
        auto form = checkedForm();
        EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
        EXPECT_EQ(form->Entries().size(), 1);
        EXPECT_EQ(listVersion(), QStringLiteral("2024061501"));
    }

    // The older list is signed correctly but carries the smaller version 2019030101.
    serveList(older, 2019030101);
    auto form = makeForm();
    form->show();
    QTest::mouseClick(form->findChild<QToolButton *>(QStringLiteral("SBCheckForUpdates")),
                      Qt::LeftButton);
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    // The box names both list versions, the one offered and the last one accepted.
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Die Update-Liste (Listenversion 2019030101) ist älter als die "
                             "zuletzt geprüfte (Listenversion 2024061501): Der Server bietet eine "
                             "überholte Liste an. Es wird nichts aus ihr installiert."));
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Error);
    EXPECT_TRUE(form->Entries().isEmpty());
    EXPECT_FALSE(form->aDownloadSelected->isEnabled());
    EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
    // The tooltip must not claim the system is up to date when the list was refused.
    EXPECT_NE(form->findChild<QListWidget *>(QStringLiteral("CheckListBox"))->toolTip(),
              QStringLiteral("Ihr System ist aktuell!"));
    // The download button does nothing without a list.
    form->aDownloadSelectedExecute();
    EXPECT_FALSE(QFile::exists(data() + QStringLiteral("Alt.db")));
    EXPECT_FALSE(requests().contains(QStringLiteral("/alt.db")));
    EXPECT_EQ(version(QStringLiteral("Regionen.db")), QStringLiteral("2.0"));
    EXPECT_TRUE(version(QStringLiteral("Alt.db")).isEmpty());
    // The recorded list version stays at the last accepted one.
    EXPECT_EQ(listVersion(), QStringLiteral("2024061501"));
    EXPECT_FALSE(QFile::exists(form->UpdateListFile()));

    form->close();

    // At the assistant's next starts.
    shell.prompter->messages.clear();
    // A list with the same version as the last accepted one is read like a newer one; only a
    // strictly smaller version is refused, and each accepted version is recorded.
    for (const qint64 again : {2024061501LL, 2024070101LL}) {
        SCOPED_TRACE(again);
        serveList(current, again);
        auto next = checkedForm();
        EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
        EXPECT_EQ(next->Entries().size(), 1);
        EXPECT_EQ(listVersion(), QString::number(again));
    }
}

// Without the publisher's key the assistant does not even ask the server.
TEST_F(UpdateWindow, WithoutThePublishersKeyNothingIsFetched)
{
    // The list is ready on the server, but the key is checked before any request is made.
    useServer();
    serveList("[A]\r\nSaveAsPath=%DBPath%\\a.db\r\nRegVersionVal=2.0\r\n");
    QFile::remove(prog() + QStringLiteral("DVUpdate.pub"));
    auto form = checkedForm();
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    // requests() holds the paths the server was asked for; it must be empty.
    EXPECT_TRUE(requests().isEmpty()) << requests().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(QFile::exists(form->UpdateListFile()));
}

// Esc while the server has not answered yet cancels the request; the window stays.
TEST_F(UpdateWindow, EscCancelsACheckBeforeTheServerAnswers)
{
    // The mute path never answers, so the check would wait until a limit or a cancel ends it.
    useServer();
    setHomeUrl(server->url(QStringLiteral("/mute/l%s")));
    auto form = makeForm();
    form->show();
    QElapsedTimer clock;
    clock.start();
    // Return does not return until the check ends, so the Esc is sent from a timer 300 ms later
    // and is handled while the check waits for the server.
    QTimer::singleShot(300, form.get(), [&form] { QTest::keyClick(form.get(), Qt::Key_Escape); });
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_LT(clock.elapsed(), 15000);
    // A cancelled check leaves the window open without a box and puts the check action back on.
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->QuitRequested());
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
    // Idle again, Esc closes.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

// A readme is fetched inside the check; when its server stalls, the box says so and the list
// stays, ready to install.
TEST_F(UpdateWindow, AStalledReadmeEndsWithAMessage)
{
    // The list arrives normally; only its readme address points at the mute path.
    useServer();
    const QString readme = server->url(QStringLiteral("/mute/neu.rtf"));
    serveList(
        "[Regionen]\r\nSaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionVal=1.0\r\nReadmeUpdate=" +
        readme.toUtf8() + "\r\n");
    auto form = makeForm();
    // Only the readme's idle limit is shortened; the limits for the list stay as they are.
    form->Bounds.Readme.IdleMs = 1000;
    QElapsedTimer clock;
    clock.start();
    // The check is started directly, without showing the window.
    form->aCheckForUpdatesExecute();
    EXPECT_LT(clock.elapsed(), 15000);
    ASSERT_EQ(shell.prompter->messages.size(), 1) << messages().toStdString();
    EXPECT_EQ(
        shell.prompter->messages[0].text,
        QStringLiteral("Der Server \"127.0.0.1\" hat 1 Sekunde lang keine Daten gesendet; die "
                       "Übertragung von \"") +
            readme + QStringLiteral("\" wurde abgebrochen."));
    // The readme's failure does not undo the list: the entry stays, the download is ready and Busy
    // is reset.
    ASSERT_EQ(form->Entries().size(), 1);
    EXPECT_TRUE(form->aDownloadSelected->isEnabled());
    EXPECT_FALSE(form->Busy);
}

// A page the browser shows (a readme, a page during a download) whose server stalls is given
// up, and the page says so; the window goes on.
TEST_F(UpdateWindow, AStalledPageIsGivenUpWithAMessage)
{
    // The readme is an HTML page that the browser control loads instead of the help page.
    useServer();
    const QString address = server->url(QStringLiteral("/mute/liesmich.html"));
    serveList(
        "[Regionen]\r\nSaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionVal=1.0\r\nReadmeUpdate=" +
        address.toUtf8() + "\r\n");
    auto form = makeForm();
    auto *browser = form->findChild<dv::update::TWebBrowser *>(QStringLiteral("WebBrowser1"));
    // The browser's own idle limit governs this load, not the form's Bounds.
    browser->IdleMs = 500;
    // The browser loads after the check has returned, so the test waits for its DownloadComplete
    // signal for up to 10 seconds.
    QSignalSpy done(browser, &dv::update::TWebBrowser::DownloadComplete);
    form->aCheckForUpdatesExecute();
    // Right after the check the right side already shows the browser page while the load is still
    // running.
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSHtml"));
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(browser->toPlainText(), QStringLiteral("Die Seite \"") + address +
                                          QStringLiteral("\" wurde nicht geladen: Der Server hat 1 "
                                                         "Sekunde lang keine Daten gesendet."));
    // The browser reports the stall in the page itself and raises no box.
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_TRUE(form->aDownloadSelected->isEnabled());
}

// With no connection the check stops with a single box, and the program keeps running.
TEST_F(UpdateWindow, NoConnectionKeepsTheProgramRunning)
{
    auto form = makeForm();
    // IsOnline is replaced so the test needs no network; returning false makes the check report no
    // connection without asking any server.
    form->IsOnline = [] { return false; };
    form->aCheckForUpdatesExecute();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(
        shell.prompter->messages[0].text,
        QStringLiteral("Konnte die Verbindung zum Server nicht herstellen!\r\nFalls Sie einen "
                       "internen Proxy-Server verwenden,\r\nüberprüfen Sie bitte Ihre "
                       "Einstellungen..."));
    EXPECT_FALSE(form->QuitRequested());
    EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
}

// The slow path delivers its data too late for the form's wait loop, which then reports that no
// connection could be made.
TEST_F(UpdateWindow, ASilentServerTimesOut)
{
    useServer();
    serveFile(QStringLiteral("x"), "x");
    setHomeUrl(server->url(QStringLiteral("/slow/x%s")));
    auto form = makeForm();
    form->tiWait.setInterval(1); // the same hundred steps, in less time
    form->aCheckForUpdatesExecute();
    // At least one box is demanded; only the first is checked, and it must be the connection
    // message.
    ASSERT_GE(shell.prompter->messages.size(), 1);
    EXPECT_TRUE(shell.prompter->messages[0].text.startsWith(
        QStringLiteral("Konnte die Verbindung zum Server nicht herstellen!")));
    EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
    // After the timeout the check action is usable again and no entries were taken.
    EXPECT_TRUE(form->Entries().isEmpty());
}

} // namespace
