// The assistant's window: its start checks, its stored values, the proxy, its keys, the check
// of the update list against a server on the loopback, and the readme.
#include "tests/update/UpdateFixture.h"

#include "core/DVSystem.h"
#include "platform/registry/RegKey.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QStackedWidget>
#include <QTextEdit>

using dv::registry::RegKey;
using dv::registry::Root;
using dv::shell::MsgIcon;
using dv::shell::MsgResult;

namespace
{

class UpdateWindow : public dv::test::UpdateTest
{
protected:
    static void press(QWidget *to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(to, &event);
    }
    static QString page(dv::update::TMainForm &form, const char *control)
    {
        return form.findChild<QStackedWidget *>(QString::fromLatin1(control))->currentWidget()->objectName();
    }
    static RegKey updateKey()
    {
        return RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")),
                            RegKey::Mode::ReadOnly);
    }
    static void writeSetup(const char *name, const QString &value)
    {
        RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Setup")), RegKey::Mode::Create)
            .writeString(QString::fromLatin1(name), value);
    }
};

TEST_F(UpdateWindow, LooksRightWhenShown)
{
    auto form = makeForm();
    form->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->QuitRequested());
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("  Dorvane 2000 \"Update-Assistent\"  "));
    EXPECT_EQ(form->aCheckForUpdates->text(), QStringLiteral("Auf &Updates prüfen"));
    EXPECT_FALSE(form->aDownloadSelected->isEnabled());
    EXPECT_EQ(page(*form, "PageControlLeft"), QStringLiteral("ImageTS"));
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSDefault"));
    form->grab().save(QStringLiteral("/tmp/dvupdate-window.png"));
}

TEST_F(UpdateWindow, FirstRunWithoutItsKeysEndsWithoutWritingThem)
{
    // A first run of a user the installation wrote nothing for: CheckPath reads ".".
    RegKey::deleteKey(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")));
    auto form = makeForm();
    EXPECT_TRUE(form->QuitRequested());
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Fehler beim Lesen der Registrierungsdatenbank:\rSchlüssel \".\\InstallPath\" "
                             "nicht vorhanden..."));
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::None);
    form->close();
    EXPECT_FALSE(RegKey::keyExists(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update"))));
}

TEST_F(UpdateWindow, RefusesToRunOutsideTheInstallFolder)
{
    QTemporaryDir elsewhere;
    dv::update::TMainForm form(elsewhere.filePath(QStringLiteral("DVUpdate")));
    EXPECT_TRUE(form.QuitRequested());
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("DVUpdate muss im Pfad der zu aktualisierenden Anwendung\r\n(z.B. ") +
                  prog().toUpper() + QStringLiteral(") gestartet werden!"));
    EXPECT_EQ(shell.prompter->messages[0].icon, MsgIcon::Error);
}

TEST_F(UpdateWindow, StoredValuesGoBackOnClose)
{
    auto form = makeForm();
    EXPECT_EQ(form->FormStorage.VersionPath, QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Version"));
    // The installation points the proxy at the settings' own key.
    EXPECT_EQ(form->FormStorage.ProxyPath, QStringLiteral("\\Software\\Talvern\\Dorvane\\2000\\Setup"));
    form->close();
    const RegKey key = updateKey();
    EXPECT_EQ(key.readString(QStringLiteral("UpdateProg")), QStringLiteral("Update"));
    EXPECT_EQ(key.readString(QStringLiteral("PackageName")), QStringLiteral(".PCK"));
    EXPECT_EQ(key.readString(QStringLiteral("HomeURLV")),
              QStringLiteral("https://update.talvern.de/updates/dvupdate%s.ini"));
}

TEST_F(UpdateWindow, ProxyFromTheSettingsAndAPasswordNeverShown)
{
    writeSetup("ProxyAddr", QStringLiteral("proxy.lan"));
    writeSetup("ProxyPort", QStringLiteral("3128"));
    writeSetup("ProxyUser", QStringLiteral("keller"));
    writeSetup("ProxyPWD", PasswordToStored(QStringLiteral("geheim")));
    RegKey setup = RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Setup")),
                                RegKey::Mode::ReadWrite);
    {
        // No ProxyEnabled: the client keeps its own settings.
        auto form = makeForm();
        EXPECT_TRUE(form->HttpClient.ProxyHost.isEmpty());
        EXPECT_EQ(form->HttpClient.ProxyPort, QStringLiteral("80"));
    }
    setup.writeBool(QStringLiteral("ProxyEnabled"), true);
    {
        auto form = makeForm();
        EXPECT_EQ(form->HttpClient.ProxyHost, QStringLiteral("proxy.lan"));
        EXPECT_EQ(form->HttpClient.ProxyPort, QStringLiteral("3128"));
        EXPECT_EQ(form->HttpClient.ProxyUser, QStringLiteral("keller"));
        EXPECT_EQ(form->HttpClient.ProxyPassword, QStringLiteral("geheim"));
        press(form.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        const QString box = shell.prompter->messages[0].text;
        EXPECT_TRUE(box.startsWith(QStringLiteral("DVProgID\tDVR55AA-D\r\n"))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("Proxy\t\tproxy.lan\r\nPort\t\t3128\r\nName\t\tkeller\r\n")));
        EXPECT_TRUE(box.endsWith(QStringLiteral("Password\t********\r\n")));
        EXPECT_FALSE(box.contains(QStringLiteral("geheim")));
    }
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
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSHelp"));
    EXPECT_EQ(form->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText(),
              QStringLiteral("Die Datei \"") + prog() + QStringLiteral("DVUpdate.rtf\" ist nicht vorhanden!"));
    writeFile(prog() + QStringLiteral("DVUpdate.rtf"), "{\\rtf1 Hilfe zum {\\b Update}\\par}");
    press(form.get(), Qt::Key_F1);
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSDefault"));
    press(form.get(), Qt::Key_F1);
    EXPECT_EQ(form->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText(),
              QStringLiteral("Hilfe zum Update\n"));
    // The version joins the caption.
    press(form.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->CaptionHint, form->VersionRec.FileVersion);
    // Esc when nothing runs closes the window.
    press(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
}

TEST_F(UpdateWindow, CheckShowsTheListWithItsLights)
{
    useServer();
    setVersion(QStringLiteral("Regionen"), QStringLiteral("1.2"));
    setVersion(QStringLiteral("Rebsorten.db"), QStringLiteral("3.0.0.0"));
    serveFile(QStringLiteral("neu.rtf"), "{\\rtf1 Neue {\\b Regionen}.\\par}");
    serveList("[Rebsorten]\r\nSaveAsPath=%DBPath%\\Rebsorten.db\r\nRegVersionVal=3.0.0.0\r\n"
              "[Regionen]\r\nSaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionName=Regionen\r\n"
              "RegVersionVal=1.2.3\r\nReadmeUpdate=" + server->url(QStringLiteral("/neu.rtf")).toUtf8() +
              "\r\n[Programm]\r\nSaveAsPath=DVUpdate\r\nRegVersionVal=9.0\r\n");
    auto form = makeForm();
    form->show();
    press(form.get(), Qt::Key_Return);
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();

    const auto &entries = form->Entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries[0].Info.Needed);
    EXPECT_TRUE(entries[1].Info.Needed); // 1.2 below 1.2.3
    EXPECT_TRUE(entries[2].Info.Needed); // nothing recorded yet
    EXPECT_EQ(page(*form, "PageControlLeft"), QStringLiteral("CheckTabSheet"));
    auto *list = form->findChild<QListWidget *>(QStringLiteral("CheckListBox"));
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Regionen"));
    EXPECT_EQ(list->toolTip(), QStringLiteral("Für Ihr System sind Updates verfügbar..."));
    EXPECT_TRUE(form->aDownloadSelected->isEnabled());
    EXPECT_FALSE(form->aCheckForUpdates->isEnabled());
    // The readme of the needed entry is shown.
    EXPECT_EQ(page(*form, "PageControl"), QStringLiteral("TSHelp"));
    EXPECT_EQ(form->findChild<QTextEdit *>(QStringLiteral("RichEdit1"))->toPlainText(),
              QStringLiteral("Neue Regionen.\n"));
    EXPECT_EQ(readFile(form->UpdateListFile()).left(11), QByteArray("[Rebsorten]"));
    form->grab().save(QStringLiteral("/tmp/dvupdate-list.png"));
}

TEST_F(UpdateWindow, NothingNeeded)
{
    useServer();
    setVersion(QStringLiteral("a.db"), QStringLiteral("2.0"));
    serveList("[A]\nSaveAsPath=%DBPath%a.db\nRegVersionVal=1.9\n");
    auto form = checkedForm();
    ASSERT_EQ(form->Entries().size(), 1);
    EXPECT_FALSE(form->Entries()[0].Info.Needed);
    EXPECT_EQ(form->findChild<QListWidget *>(QStringLiteral("CheckListBox"))->toolTip(),
              QStringLiteral("Ihr System ist aktuell!"));
    EXPECT_FALSE(form->aDownloadSelected->isEnabled());
}

TEST_F(UpdateWindow, FailedChecksSayWhyAndLeaveTheCheckUsable)
{
    const QString idText = QStringLiteral("Produkt-ID \"[DVR55AA-DDE]\" stehen nicht zur Verfügung!");
    struct Case {
        const char *what;
        std::function<void(UpdateWindow &)> prepare;
        QStringList boxes; // the beginning of each box, in order
    };
    const Case cases[] = {
        {"no list on the server (its error page is shown)", [](UpdateWindow &t) { t.useServer(); },
         {QStringLiteral("Die angeforderten Update-Informationen für die\r\n") + idText}},
        {"a list without entries",
         [](UpdateWindow &t) {
             t.useServer();
             t.serveList("<html>Wartung</html>");
         },
         {QStringLiteral("[DVR55AA-DDE] Ungültiges Format der Update-Information!")}},
        {"no server",
         [](UpdateWindow &) {
             setHomeUrl(QStringLiteral("http://127.0.0.1:1/l%s.ini"));
         },
         {QStringLiteral("Der Server \"127.0.0.1\" hat die Verbindung abgelehnt."),
          QStringLiteral("Die angeforderten Update-Informationen")}},
        {"an address that is not on the web",
         [](UpdateWindow &) {
             setHomeUrl(QStringLiteral("file:///etc/passwd%s"));
         },
         {QStringLiteral("Die Adresse \"file:///etc/passwdDVR55AA-DDE\" kann nicht geladen werden."),
          QStringLiteral("Die angeforderten Update-Informationen")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shell.prompter->messages.clear();
        c.prepare(*this);
        auto form = checkedForm();
        ASSERT_EQ(shell.prompter->messages.size(), c.boxes.size()) << messages().toStdString();
        for (qsizetype i = 0; i < c.boxes.size(); ++i) {
            EXPECT_TRUE(shell.prompter->messages[i].text.startsWith(c.boxes[i]))
                << shell.prompter->messages[i].text.toStdString();
            EXPECT_EQ(shell.prompter->messages[i].icon, MsgIcon::Error);
        }
        EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
        EXPECT_FALSE(form->aDownloadSelected->isEnabled());
        EXPECT_FALSE(form->QuitRequested());
        server.reset();
    }
}

TEST_F(UpdateWindow, NoConnectionKeepsTheProgramRunning)
{
    auto form = makeForm();
    form->IsOnline = [] { return false; };
    form->aCheckForUpdatesExecute();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Konnte die Verbindung zum Server nicht herstellen!\r\nFalls Sie einen "
                             "internen Proxy-Server verwenden,\r\nüberprüfen Sie bitte Ihre "
                             "Einstellungen..."));
    EXPECT_FALSE(form->QuitRequested());
    EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
}

TEST_F(UpdateWindow, ASilentServerTimesOut)
{
    useServer();
    serveFile(QStringLiteral("x"), "x");
    setHomeUrl(server->url(QStringLiteral("/slow/x%s")));
    auto form = makeForm();
    form->tiWait.setInterval(1); // the same hundred steps, in less time
    form->aCheckForUpdatesExecute();
    ASSERT_GE(shell.prompter->messages.size(), 1);
    EXPECT_TRUE(shell.prompter->messages[0].text.startsWith(
        QStringLiteral("Konnte die Verbindung zum Server nicht herstellen!")));
    EXPECT_TRUE(form->aCheckForUpdates->isEnabled());
    EXPECT_TRUE(form->Entries().isEmpty());
}

} // namespace
