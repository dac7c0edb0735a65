#include "platform/shell/QtServices.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/ScriptedShell.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace dv::shell;

namespace
{
class Shell : public dv::test::ShellTest
{
};
} // namespace

TEST_F(Shell, ShortcutsRecordTheBoxAndReturnTheScriptedAnswer)
{
    shell.prompter->answers << MsgResult::No << MsgResult::Closed;
    EXPECT_EQ(messageDlg("Wirklich löschen?", MsgIcon::Confirmation, kYesNo, 110), MsgResult::No);
    EXPECT_EQ(messageBox("Bestätigung", "Speichern?", MsgIcon::Confirmation, kYesNoCancel),
              MsgResult::Closed);
    showMessage("Fertig"); // one button: needs no script
    EXPECT_EQ(messageDlg("Hinweis", MsgIcon::Information, MsgButton::Ok | MsgButton::Help),
              MsgResult::Ok);
    EXPECT_EQ(shell.prompter->messages,
              (QList<MessageRequest>{
                  {"", "Wirklich löschen?", MsgIcon::Confirmation, kYesNo, 110},
                  {"Bestätigung", "Speichern?", MsgIcon::Confirmation, kYesNoCancel, 0},
                  {"", "Fertig", MsgIcon::None, kOk, 0},
                  {"", "Hinweis", MsgIcon::Information, MsgButton::Ok | MsgButton::Help, 0}}));
    // A question nobody scripted fails loudly instead of being answered by a guess.
    EXPECT_THROW(messageDlg("Noch eine?", MsgIcon::Confirmation, kYesNo), UnscriptedQuestion);
}

TEST_F(Shell, InputBoxAndInputQueryTreatCancelDifferently)
{
    shell.prompter->inputAnswers << std::nullopt << QString("42") << std::nullopt << QString("7");
    EXPECT_EQ(inputBox("Export nach HTML", "Dateiname:", "/tmp/report.html"), "/tmp/report.html");
    EXPECT_EQ(inputBox("Export nach HTML", "Dateiname:", "/tmp/report.html"), "42");
    QString value = "0";
    EXPECT_FALSE(inputQuery("Etiketten drucken", "Anzahl", value));
    EXPECT_EQ(value, "0");
    EXPECT_TRUE(inputQuery("Etiketten drucken", "Anzahl", value));
    EXPECT_EQ(value, "7");
    EXPECT_EQ(shell.prompter->inputs.at(2), (InputRequest{"Etiketten drucken", "Anzahl", "0"}));
}

TEST(ShellServices, NothingInstalledIsAnErrorNotADialog)
{
    const ServicesScope none{Services{}};
    EXPECT_FALSE(servicesInstalled());
    EXPECT_THROW(showMessage("x"), std::logic_error);
    EXPECT_THROW(clockService().now(), std::logic_error);
    {
        ScriptedServices scripted;
        EXPECT_TRUE(servicesInstalled());
        scripted.clock->sleep(555);
        EXPECT_EQ(clockService().now(), QDateTime(QDate(2024, 3, 15), QTime(10, 30, 0, 555)));
    }
    EXPECT_FALSE(servicesInstalled()) << "the scripted set must put the previous one back";
}

TEST(ShellHelpers, FileFilterBecomesQtForm)
{
    struct Case {
        const char *original, *qt;
    };
    for (const Case &c : {
             Case{
                 "Alle Dateien (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp",
                 "Alle Dateien (*.bmp;*.jpg;*.jpeg) (*.bmp *.jpg *.jpeg);;Bitmaps (*.bmp) (*.bmp)"},
             Case{"Bitmap (*.bmp)| *.bmp", "Bitmap (*.bmp) (*.bmp)"},
             Case{"Microsoft Excel|*.xls", "Microsoft Excel (*.xls)"},
             Case{"", ""},
         }) {
        EXPECT_EQ(qtFileFilter(QString::fromUtf8(c.original)), QString::fromUtf8(c.qt))
            << c.original;
    }
}

TEST_F(Shell, OnlyWebAndMailAddressesFromStoredDataAreOpened)
{
    struct Case {
        const char *address;
        bool opened;
    };
    for (const Case &c : {
             Case{"http://www.weingut-beispiel.de", true},
             Case{"https://example.org/goto/faqs.html", true},
             Case{"HTTP://example.org", true},
             Case{"http://example.org/suche?q=Riesling%20Kabinett", true},
             Case{"mailto:info@weingut.de", true},
             Case{"mailto:nobody", false},
             Case{"http://", false},
             Case{"", false},
             Case{"www.example.org", false},
             Case{"file:///etc/passwd", false},
             Case{"javascript:alert(1)", false},
             Case{"ftp://example.org/", false},
             Case{"smb://server/share", false},
         }) {
        SCOPED_TRACE(c.address);
        shell.opener->opened.clear();
        EXPECT_EQ(openStoredAddress(QString::fromUtf8(c.address)), c.opened);
        EXPECT_EQ(shell.opener->opened.size(), c.opened ? 1 : 0);
    }
}

TEST_F(Shell, ScriptedLibrariesResolveTheTestsFunctions)
{
    static int calls = 0;
    struct Lib {
        static int entry() { return ++calls; }
    };
    shell.libraries->libraries.insert("/opt/dv/libDVExport.so",
                                      {{"ShowExportDLL", reinterpret_cast<void *>(&Lib::entry)}});
    {
        LibraryLoad lib = libraries().load("/opt/dv/libDVExport.so");
        ASSERT_TRUE(lib.library);
        EXPECT_EQ(lib.library->resolve("Missing"), nullptr);
        EXPECT_EQ(lib.library->function<int (*)()>("ShowExportDLL")(), 1);
    }
    EXPECT_EQ(shell.libraries->unloadedCount(), 1);
    EXPECT_FALSE(libraries().load("/opt/dv/libDVPalm.so").library);
}

TEST(QtShell, LibraryLoaderTakesOnlyExistingAbsolutePaths)
{
    QtLibraryLoader loader;
    EXPECT_FALSE(loader.load("libDVExport.so").library);
    EXPECT_TRUE(loader.load("libDVExport.so").error.contains("absolute"));
    EXPECT_FALSE(loader.load("/nonexistent/libDVExport.so").library);
}

TEST(QtShell, HelpOpensNothingWithoutAHelpFile)
{
    QTemporaryDir dir;
    QtHelpService help(dir.path() + "/");
    EXPECT_FALSE(help.showContext(110)) << "no help file set";
    EXPECT_FALSE(help.showHelp("Dorvane.hlp", 110)) << "file not in the program folder";
}

namespace
{
// Acts on the message box once it is shown; the box runs its own event loop.
template <typename F> void whenBoxShown(F action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dlg = qobject_cast<QDialog *>(w);
            if (dlg && dlg->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(dlg);
                return;
            }
        }
    });
    timer->start();
}

QPushButton *buttonNamed(QDialog *dlg, const QString &text)
{
    for (QPushButton *b : dlg->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

TEST(QtShell, MessageBoxShowsGermanButtonsAndHelpKeepsItOpen)
{
    ScriptedServices scripted; // the help service the box calls
    scripted.help->setHelpFile("Dorvane.hlp");
    QStringList captions;
    QString title;
    whenBoxShown([&](QDialog *dlg) {
        title = dlg->windowTitle();
        for (QPushButton *b : dlg->findChildren<QPushButton *>())
            captions << b->text();
        buttonNamed(dlg, "&Hilfe")->click();
        EXPECT_TRUE(dlg->isVisible()) << "the help button must not close the box";
        buttonNamed(dlg, "&Nein")->click();
    });
    QtPrompter prompter;
    const MsgResult r =
        prompter.message({"", "Löschen?", MsgIcon::Confirmation, kYesNo | MsgButton::Help, 350});
    EXPECT_EQ(r, MsgResult::No);
    EXPECT_EQ(title, "Bestätigen");
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&Hilfe", "&Ja", "&Nein"}));
    EXPECT_EQ(scripted.help->calls, (QList<ScriptedHelpService::Call>{{"Dorvane.hlp", 350}}));
}

TEST(QtShell, MessageBoxEscapeIsCancelOnlyWhereThereIsACancelButton)
{
    for (const MsgButtons buttons : {kYesNoCancel, kYesNo}) {
        whenBoxShown([](QDialog *dlg) { dlg->reject(); });
        QtPrompter prompter;
        const MsgResult r = prompter.message({"T", "Text", MsgIcon::Warning, buttons, 0});
        EXPECT_EQ(r, buttons == kYesNoCancel ? MsgResult::Cancel : MsgResult::Closed);
    }
}
