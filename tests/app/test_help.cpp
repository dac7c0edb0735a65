// The help: the shipped help file has a page for every help context of the programs, and F1,
// the help menu and the Hilfe buttons show them.
#include "app/DVMain.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVArten.h"
#include "dialogs/DVCuvoraDlg.h"
#include "dialogs/DVCuvoraMain.h"
#include "dialogs/DVKellerbuch.h"
#include "dialogs/DVLGL.h"
#include "dialogs/DVPunkte20.h"
#include "dialogs/DVPunkteDLG.h"
#include "dialogs/DVQuick.h"
#include "dialogs/DVSorten.h"
#include "dialogs/DVSuchen.h"
#include "dialogs/DVTamsk95.h"
#include "dialogs/DVTemp.h"
#include "exchange/DVBackup.h"
#include "exchange/DVImport.h"
#include "platform/shell/HelpViewer.h"
#include "platform/shell/QtServices.h"
#include "tests/app/test_main_fixture.h"
#include "tests/support/AnswerModal.h"
#include "tests/support/PdfTools.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>

#include <optional>

namespace
{

// Reads the help file that ships in the program folder as UTF-8 text, so the topic table below is
// checked against the real file.
QString ShippedHelp()
{
    QFile file(QStringLiteral(DV_PROGDIR) + QLatin1String(dv::shell::DefaultHelpFile));
    // A file that cannot be opened gives an empty string, and the test turns that into its "not in
    // the program folder" failure.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

TEST(ShippedHelp, HasAHeadedPageForEveryHelpContextAndEveryLinkLeadsToOne)
{
    const QString text = ShippedHelp();
    ASSERT_FALSE(text.isEmpty()) << "the help file is not in the program folder";
    // The parsed map goes from help context number to that page's text; lookups below go only
    // through this map.
    const QMap<int, QString> topics = dv::shell::parseHelpTopics(text);
    // Each entry pairs a context with a label used only in the failure trace, so a missing page
    // reports which window asks for it.
    const struct {
        int context;
        const char *window;
    } contexts[] = {
        {0, "contents"},
        {110, "main window (F1, Hilfe, Hilfe → Index)"},
        {115, "Was ist neu in dieser Version ?"},
        {520, "Tipps & Tricks"},
        {350, "grape information page"},
        {351, "vintage page"},
        {353, "wine-kind information page"},
        {TSorten_Dlg::HelpContext, "grape varieties"},
        {TAdress_Dlg::ProducerHelpContext, "producers"},
        {TAdress_Dlg::MerchantHelpContext, "merchants"},
        {TArten_Dlg::KindHelpContext, "wine kinds"},
        {TTemp_Dlg::HelpContext, "drinking temperature"},
        {T_20Punkte_Dlg::HelpContext, "20-point card"},
        {T_DLGPunkte_Dlg::HelpContext, "DLG card"},
        {TTamsk95_Dlg::HelpContext, "pocket guide"},
        {TKellerbuch_Dlg::HelpContext, "cellar-book entry"},
        {TImport_DLG::HelpContext, "import wizard"},
        {TSuchen_Dlg::HelpContext, "search"},
        {TCuvoraForm::HelpContextAll, "bottle-tag assistant"},
        {TCuvoraForm::HelpContextWine, "bottle tags of a wine"},
        {TCuvora_Dlg::HelpContext, "new sequence"},
        {TQuick_Dlg::HelpContext, "quick withdrawal"},
        {TLGLForm::HelpContext, "country-region-site assistant"},
        {TBackup_Dlg::HelpContext, "backup"},
        // The libraries' windows.
        {372, "print assistant"},
        {320, "spreadsheet and handheld export"},
        {410, "settings"},
    };
    // A page counts as headed only with an h1 holding at least one character and no nested tag.
    static const QRegularExpression heading(QStringLiteral("<h1>[^<]+</h1>"));
    for (const auto &c : contexts) {
        SCOPED_TRACE(c.window);
        // ASSERT rather than EXPECT, so a missing context stops here instead of also failing the
        // heading check on an empty value().
        ASSERT_TRUE(topics.contains(c.context)) << c.context;
        EXPECT_TRUE(heading.match(topics.value(c.context)).hasMatch()) << c.context;
    }
    // Only in-file anchors with a decimal target are checked, e.g. href="#351" captures 351, which
    // must be a parsed topic; other links never match.
    static const QRegularExpression link(QStringLiteral("href=\"#(\\d+)\""));
    for (auto it = link.globalMatch(text); it.hasNext();) {
        const int target = it.next().captured(1).toInt();
        EXPECT_TRUE(topics.contains(target)) << "a link leads nowhere: #" << target;
    }
}

// The help file of the chosen language is the one F1 opens.
TEST_F(MainFormTest, F1OpensTheHelpFileOfTheLanguage)
{
    // Writes a minimal language file into the fixture folder whose header names its own help file,
    // with CRLF line ends.
    QFile lng(folder + QStringLiteral("Eigen.lng"));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    lng.write("[System]\r\nDescription=Eigen\r\n[Header]\r\nHelpFile=Eigen.hlp\r\n");
    lng.close();
    language = std::make_unique<TDVLanguage>(folder);
    language->LoadLanguage(QStringLiteral("Eigen.lng"));
    // The global Language is switched before createModule so that the form is built with this
    // language.
    Language = language.get();
    createModule();
    show();
    // The key click goes to the form only if it is the active window.
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_F1);
    // The scripted help service records every request; exactly one is expected, with the
    // language's file and context 110, the main window's entry in the table above.
    EXPECT_EQ(shell.help->calls,
              (QList<dv::shell::ScriptedHelpService::Call>{{QStringLiteral("Eigen.hlp"), 110}}));
}

// The main window with the real help service over the program folder's help file.
class HelpWindowTest : public MainFormTest
{
protected:
    // The base fixture's services are copied and only their help service is swapped for the real
    // one reading the program folder's help file.
    void SetUp() override
    {
        MainFormTest::SetUp();
        dv::shell::Services installed = dv::shell::services();
        help = std::make_shared<dv::shell::QtHelpService>(QStringLiteral(DV_PROGDIR));
        installed.help = help;
        // Installed after the base SetUp, so this scope's help service is in place for everything
        // the test creates.
        scope.emplace(installed);
    }
    void TearDown() override
    {
        // The scope is dropped after the base teardown, so the real help service stays installed
        // while the form is torn down.
        MainFormTest::TearDown();
        scope.reset();
    }
    // The heading of the page the help window shows; empty when it is not shown.
    QString shownPage() const
    {
        // Closing the window after reading its title makes each check independent: without it a
        // page still visible from an earlier step would pass the next check.
        dv::shell::HelpWindow *window = help->window();
        if (!window || !window->isVisible())
            return QString();
        const QString title = window->windowTitle();
        window->close();
        return title;
    }

    // Held as the concrete type because window() is reached through it.
    std::shared_ptr<dv::shell::QtHelpService> help;
    // Optional so the scope can be built in SetUp, after the services it copies exist, and ended
    // in TearDown.
    std::optional<dv::shell::ServicesScope> scope;
};

TEST_F(HelpWindowTest, F1TheHelpButtonAndTheHelpMenuShowTheirPages)
{
    createModule();
    show();
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_F1);
    EXPECT_EQ(shownPage(), QStringLiteral("Hilfe - Das Hauptfenster"));

    QTest::mouseClick(form->findChild<QAbstractButton *>(QStringLiteral("bd_hilfe")),
                      Qt::LeftButton);
    EXPECT_EQ(shownPage(), QStringLiteral("Hilfe - Das Hauptfenster"));

    const struct {
        const char *item;
        const char *page;
    } items[] = {{"m_Hilfe_Index", "Hilfe - Das Hauptfenster"},
                 {"m_Hilfe_TipsTricks", "Hilfe - Tipps & Tricks"},
                 {"m_Hilfe_WhatsNew", "Hilfe - Was ist neu in dieser Version?"}};
    for (const auto &i : items) {
        // The menu items are triggered as actions, without opening the menus.
        form->findChild<QAction *>(QString::fromLatin1(i.item))->trigger();
        EXPECT_EQ(shownPage(), QString::fromUtf8(i.page)) << i.item;
    }
    // No message box may have been shown along the way, e.g. one reporting a missing page.
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
}

// The help window opens inside the screen's free area, also over a main window that reaches
// below the screen's bottom edge; a help window the user moved stays where it is.
TEST_F(HelpWindowTest, TheHelpWindowOpensInsideTheScreen)
{
    createModule();
    show();
    const QRect area = form->screen()->availableGeometry();
    // Full screen height but starting halfway down, so the form reaches past the free area: with a
    // free area 1000 high at top 0 it spans y 500 to 1500.
    form->setGeometry(area.left(), area.top() + area.height() / 2, area.width(), area.height());
    form->activateWindow();
    // F1 must reach an active form, or no help window opens.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F1);
    dv::shell::HelpWindow *window = help->window();
    ASSERT_TRUE(window && window->isVisible());
    // Waits until shown so frameGeometry includes the frame the window system adds.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect placed = window->frameGeometry();
    EXPECT_TRUE(area.contains(placed))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    // Over the window that asked: centred across it, as low as the screen lets it (up to the
    // room kept for a frame the window system had not drawn yet).
    EXPECT_LE(std::abs(placed.center().x() - form->frameGeometry().center().x()), 8);
    // Within 40 pixels of the free area's bottom edge, the room left for a frame not yet drawn.
    EXPECT_LE(area.bottom() - placed.bottom(), 40);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Hilfe - Das Hauptfenster"));

    // A point inside the free area, 10 pixels in from its top left corner.
    const QPoint moved = area.topLeft() + QPoint(10, 10);
    window->move(moved);
    QTest::mouseClick(form->findChild<QAbstractButton *>(QStringLiteral("bd_hilfe")),
                      Qt::LeftButton);
    // The second request through the Hilfe button shows the page again but must not move the
    // window back.
    EXPECT_EQ(window->pos(), moved);
    window->close();
}

TEST_F(HelpWindowTest, ADialogsHilfeButtonShowsItsPageOverTheDialog)
{
    createModule();
    addWine(QStringLiteral("Riesling"));
    show();
    QString page;
    bool overTheDialog = false;
    // The answer runs while the search dialog is modal, inside the F3 key click below.
    dv::test::AnswerModalWhenShown<TSuchen_Dlg>(form.get(), [&](TSuchen_Dlg &d) {
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("HilfeBtn")), Qt::LeftButton);
        // The parent is read before shownPage closes the window.
        overTheDialog = help->window() && help->window()->parentWidget() == &d;
        page = shownPage();
        // Rejecting ends the modal loop, so the F3 key click returns.
        d.reject();
    });
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_F3);
    EXPECT_EQ(page, QStringLiteral("Hilfe - Suchen"));
    EXPECT_TRUE(overTheDialog);
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
}

// The search window's page tells what its search field takes: both signs for any number of
// characters and both for one, and the backslash before a sign that searches the sign itself,
// with the example the field's hint gives.
TEST_F(HelpWindowTest, TheSearchPageNamesTheWildcardsAndTheBackslashBeforeASign)
{
    createModule();
    addWine(QStringLiteral("Riesling"));
    show();
    QString page, hint;
    dv::test::AnswerModalWhenShown<TSuchen_Dlg>(form.get(), [&](TSuchen_Dlg &d) {
        // The hint is the search field's tooltip, compared with the page below.
        hint = d.findChild<QWidget *>(QStringLiteral("cbSuchenText"))->toolTip();
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("HilfeBtn")), Qt::LeftButton);
        if (dv::shell::HelpWindow *window = help->window()) {
            if (auto *text = window->findChild<QTextBrowser *>())
                page = text->toPlainText();
            // A screenshot of the page, saved under this name.
            dv::test::saveShot(*window, QStringLiteral("help-search-page"));
        }
        // Called only to close the help window before the dialog goes.
        shownPage();
        d.reject();
    });
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_F3);
    // The C++ literal is the text 100\%, the example that searches a percent sign itself.
    ASSERT_TRUE(hint.contains(QStringLiteral("100\\%"))) << hint.toStdString();
    ASSERT_FALSE(page.isEmpty());
    // Plain substring checks; the third-to-last entry is a single backslash.
    for (const char *sign : {"*", "%", "?", "_", "\\", "100\\%"})
        EXPECT_TRUE(page.contains(QString::fromLatin1(sign))) << sign << "\n" << page.toStdString();
}

// The new-sequence window's page says what its hint says: one letter and four digits; and why
// a sequence whose digits are taken is refused, with the example of two such sequences.
TEST_F(HelpWindowTest, TheSequencePageTellsWhatAPrefixIsAndWhyDigitsMayNotRepeat)
{
    createModule();
    // The tag window is built on its own over the data module, not opened from the main form.
    TCuvoraForm tags(*damo);
    tags.Mode = 0;
    tags.show();
    QString page, hint;
    // The answer is owned by the tag window and runs while the new-sequence dialog is modal,
    // inside the trigger below.
    dv::test::AnswerModalWhenShown<TCuvora_Dlg>(&tags, [&](TCuvora_Dlg &d) {
        if (auto *label = d.findChild<QLabel *>(QStringLiteral("lbPrefixHint")))
            hint = label->text();
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("SBHelp")), Qt::LeftButton);
        if (dv::shell::HelpWindow *window = help->window())
            if (auto *text = window->findChild<QTextBrowser *>())
                page = text->toPlainText().simplified();
        EXPECT_EQ(shownPage(), QStringLiteral("Hilfe - Sequenz erstellen"));
        d.reject();
    });
    // Triggering the action opens the dialog, and the checks below run after the answer has
    // rejected it.
    tags.findChild<QAction *>(QStringLiteral("m_Seq_New"))->trigger();
    EXPECT_EQ(hint, QStringLiteral("Der Anfang ist ein Buchstabe mit vier Ziffern, z. B. K0001."));
    ASSERT_FALSE(page.isEmpty());
    for (const char *said : {"einen Buchstaben und vier Ziffern", "K0001.", "nur die Ziffern",
                             "neben A0001750 lässt sich K0001750 nicht anlegen"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(said))) << said << "\n" << page.toStdString();
    // The page must not say five (fünf) anywhere, since the hint asks for four digits.
    EXPECT_FALSE(page.contains(QStringLiteral("fünf"))) << page.toStdString();
}

} // namespace
