// The settings dialog as a new user meets it: its pages and captions, every page written by OK,
// the checks before saving, the language page, the colour and folder pickers, the keys, and the
// library's call.
#include "tests/setup/SetupFixture.h"

#include "core/Colors.h"
#include "core/CompanionLibs.h"
#include "core/DVFileInfo.h"
#include "core/DVSystem.h"
#include "core/Secrets.h"
#include "data/CreateDatabase.h"
#include "platform/registry/RegKey.h"
#include "setup/MyGradBack.h"
#include "tests/support/AnswerModal.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ShownColour.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

using dv::registry::RegKey;
using dv::registry::Root;
using dv::setup::TSetup_Dlg;
using dv::shell::MsgIcon;
using dv::shell::MsgResult;

namespace
{

// Fixture for the dialog tests: small look-ups of its widgets by object name, each going through
// child, which fails the test when a name is not found.
class SetupDialog : public dv::test::SetupTest
{
protected:
    static QString page(TSetup_Dlg &dialog)
    {
        // The object name of the page the stacked main panel shows now, for example TSAllgemein.
        return child<QStackedWidget>(dialog, "MainPanel")->currentWidget()->objectName();
    }
    static QStringList treeTexts(TSetup_Dlg &dialog)
    {
        QStringList texts;
        // The iterator walks the tree depth first, parents before their children, so the list
        // follows the order shown when every node is expanded.
        for (QTreeWidgetItemIterator it(child<QTreeWidget>(dialog, "TreeView1")); *it; ++it)
            texts << (*it)->text(0);
        return texts;
    }
    static QColor panelColor(TSetup_Dlg &dialog, int tag)
    {
        // Colour panels are found by their tag, so tag 22 looks up ColorPanel22; the colour is
        // read from the panel's Window palette role.
        return child<QFrame>(dialog, QStringLiteral("ColorPanel%1").arg(tag).toLatin1().constData())
            ->palette()
            .color(QPalette::Window);
    }
    static bool restartHintShown(TSetup_Dlg &dialog)
    {
        // isVisibleTo the dialog asks whether the label is shown within the dialog, whether or not
        // the dialog window itself is on screen.
        return child<QLabel>(dialog, "lbNeustart")->isVisibleTo(&dialog);
    }
    static void press(QWidget *to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(to, Qt::Key(key), mods);
    }
    static constexpr Qt::KeyboardModifiers kSecret =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
};

// Opens with nothing prompted, then checks the captions, a new user's values, the tooltips, and
// that each of the 14 pages gives the heading a right caption.
TEST_F(SetupDialog, ShowsTheNewUsersSettingsOnFourteenPages)
{
    auto dialog = open();
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << shell.prompter->shownTexts().toStdString();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(treeTexts(*dialog),
              QString::fromUtf8("Allgemein|Anzeige|Bestätigungen|Sprache|Zitate|Erweitert|"
                                "Bewertungen|Datenbank|Farben|Update-Assistent|Verzeichnisse|"
                                "Währung|Web-Suche|Spezielles")
                  .split(QLatin1Char('|')));
    auto *tree = child<QTreeWidget>(*dialog, "TreeView1");
    // The 14 pages hang under two top-level nodes, and the second is already expanded when the
    // dialog opens.
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
    EXPECT_EQ(page(*dialog), QStringLiteral("TSAllgemein"));
    auto *header = child<dv::setup::TGradBack>(*dialog, "GradBack1");
    // The heading's ramp starts at grey level 128.
    EXPECT_EQ(header->StartColor(), 128);
    EXPECT_EQ(header->LeftCaption(), QStringLiteral("Allgemein"));
    EXPECT_EQ(header->RightCaption(), QStringLiteral("Allgemeine Darstellungsoptionen"));
    EXPECT_FALSE(restartHintShown(*dialog));
    EXPECT_EQ(child<QPushButton>(*dialog, "OKBtn")->text(), QStringLiteral("OK"));
    EXPECT_EQ(child<QPushButton>(*dialog, "CancelBtn")->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(child<QPushButton>(*dialog, "HilfeBtn")->text(), QStringLiteral("Hilfe"));
    EXPECT_EQ(child<QCheckBox>(*dialog, "CBDoppelLager")->text(),
              QString::fromUtf8("\"Doppelte\" Lagerplätze anzeigen"));
    EXPECT_EQ(child<QCheckBox>(*dialog, "cbNewStyle2")->text(),
              QString::fromUtf8("\"verlaufender\" Menühintergrund *"));
    EXPECT_EQ(child<QLabel>(*dialog, "LVEdit5")->text(), QStringLiteral("Exportverzeichnis"));

    // A new user's values.
    EXPECT_TRUE(child<QCheckBox>(*dialog, "KurzhinweiseCBox")->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*dialog, "CBDoppelLager")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*dialog, "RBMost1")->isChecked());
    EXPECT_EQ(child<QSpinBox>(*dialog, "SPJahrgangszahl")->value(), 10);
    for (const char *box :
         {"CBAendern", "CBLoeschen", "CBUebernehmen", "CBEnde", "CBZitate", "MinBestandCBox",
          "cbNewStyle1", "cbNewStyle2", "cbNewStyle3", "cbNewStyle4"})
        EXPECT_TRUE(child<QCheckBox>(*dialog, box)->isChecked()) << box;
    for (const char *box :
         {"CBDBPflege", "MouseWheelCBox", "AusgetrunkenCBox", "CuvoraCBox", "CBProxyEnabled"})
        EXPECT_FALSE(child<QCheckBox>(*dialog, box)->isChecked()) << box;
    // cbNewStyle4 is checked for a new user, yet cannot be changed.
    EXPECT_FALSE(child<QCheckBox>(*dialog, "cbNewStyle4")->isEnabled());
    EXPECT_EQ(child<QComboBox>(*dialog, "EditPunkte_U2")->currentText(),
              QStringLiteral("Gambero Rosso"));
    EXPECT_EQ(child<QComboBox>(*dialog, "EditPunkte_U3")->count(), 13);
    // The database folder field shows the Data folder SetUp created, with no trailing slash.
    EXPECT_EQ(child<QLineEdit>(*dialog, "VEdit1")->text(), dataFolder());
    EXPECT_EQ(child<QComboBox>(*dialog, "cbCelsius")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(*dialog, "ComBWaehrung")->currentText(), QStringLiteral("Euro"));
    EXPECT_FALSE(child<QLineEdit>(*dialog, "RCEdit")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(*dialog, "RCEdit")->text(), QStringLiteral("1,00"));
    EXPECT_EQ(child<QLabel>(*dialog, "LWSign")->text(), QString::fromUtf8("€"));
    EXPECT_FALSE(child<QLineEdit>(*dialog, "EditProxyAddr")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(*dialog, "EditProxyPort")->text(), QStringLiteral("80"));
    EXPECT_EQ(child<QLineEdit>(*dialog, "EditProxyPWD")->echoMode(), QLineEdit::Password);
    // Without the DefSetLNG option there is nothing to choose.
    EXPECT_FALSE(child<QComboBox>(*dialog, "CBLanguage")->isEnabled());
    EXPECT_EQ(child<QComboBox>(*dialog, "CBLanguage")->currentText(), QStringLiteral("Deutsch"));

    // No hint is a bare text id: hints without a German text are left empty.
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    // Scans the tooltip of every descendant widget for text made only of digits.
    for (QWidget *w : dialog->findChildren<QWidget *>())
        EXPECT_FALSE(number.match(w->toolTip()).hasMatch()) << w->objectName().toStdString();
    EXPECT_EQ(child<QCheckBox>(*dialog, "KurzhinweiseCBox")->toolTip(),
              QStringLiteral("Zeigt diese Art von Kurzhinweisen an..."));

    // Every page, for a look.
    const QByteArray shots = qgetenv("DV_SHOT_DIR");
    for (int i = 0; i < 14; ++i) {
        // SelectNode takes the page index, 0 to 13 here.
        dialog->SelectNode(i);
        QCoreApplication::processEvents();
        EXPECT_EQ(header->RightCaption().isEmpty(), false) << i;
        if (!shots.isEmpty())
            dialog->grab().save(QString::fromLocal8Bit(shots) +
                                QStringLiteral("/setup-%1.png").arg(i, 2, 10, QLatin1Char('0')));
    }
}

// Changes something on every page, presses OK once, and reads each field back from the registry.
TEST_F(SetupDialog, OkWritesWhatEveryPageChanged)
{
    // A second currency, so the currency box has an item at index 1 and DefCurrency 1 can be
    // checked after saving.
    writeCurrency(QStringLiteral("US-Dollar"), QStringLiteral("$=0,95"));
    QTemporaryDir other;
    // Another folder holding a cellar database, so choosing it as the database folder passes the
    // check OK makes before saving.
    ASSERT_TRUE(dv::data::createDatabase(other.path(), TablePassword()));
    auto dialog = open();

    child<QCheckBox>(*dialog, "KurzhinweiseCBox")->click();
    child<QCheckBox>(*dialog, "CBDoppelLager")->click();
    child<QRadioButton>(*dialog, "RBMost3")->click();
    child<QCheckBox>(*dialog, "MinBestandCBox")->click();
    child<QSpinBox>(*dialog, "SPJahrgangszahl")->setValue(25);
    for (const char *box : {"CBAendern", "CBLoeschen", "CBUebernehmen", "CBEnde", "CBZitate",
                            "cbNewStyle2", "CBDBPflege", "AusgetrunkenCBox", "CuvoraCBox"})
        child<QCheckBox>(*dialog, box)->click();
    child<QComboBox>(*dialog, "cbCelsius")->setCurrentIndex(1);
    child<QComboBox>(*dialog, "EditPunkte_U2")->setCurrentText(QStringLiteral("Decanter"));
    child<QComboBox>(*dialog, "ComBWaehrung")->setCurrentIndex(1);

    // The scripted colour dialog answers the next request with this colour.
    shell.fileDialogs->colorAnswers << QColor(0x12, 0x34, 0x56);
    child<QToolButton>(*dialog, "ColorBtn22")->click();
    EXPECT_EQ(panelColor(*dialog, 22), QColor(0x12, 0x34, 0x56));

    child<QCheckBox>(*dialog, "CBProxyEnabled")->click();
    EXPECT_TRUE(child<QLineEdit>(*dialog, "EditProxyAddr")->isEnabled());
    typeInto(child<QLineEdit>(*dialog, "EditProxyAddr"), QStringLiteral("proxy.lan"));
    typeInto(child<QLineEdit>(*dialog, "EditProxyPort"), QStringLiteral("3128"));
    typeInto(child<QLineEdit>(*dialog, "EditProxyUser"), QStringLiteral("keller"));
    typeInto(child<QLineEdit>(*dialog, "EditProxyPWD"), QStringLiteral("geheim"));

    const QString import = prog() + QStringLiteral("Eingang");
    // Two scripted folder answers serve the two buttons in turn: the import folder, with a
    // trailing slash, first, then the other database folder.
    shell.fileDialogs->folderAnswers << import + QLatin1Char('/') << other.path();
    child<QToolButton>(*dialog, "VEdit2Btn")->click();
    // Choosing a new import folder asks nothing.
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    // A new database folder takes effect at the next start, and the dialog says so.
    child<QToolButton>(*dialog, "VEdit1Btn")->click();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QString::fromUtf8("Die Änderungen des Verzeichnisses wird er beim Neustart des "
                                "Programms übernommen!"));
    // Index 1 is the title of the second folder picker, the one for the database folder.
    EXPECT_EQ(shell.fileDialogs->folderTitles.value(1),
              QString::fromUtf8("Wählen Sie das Datenbank-Verzeichnis aus"));
    EXPECT_TRUE(restartHintShown(*dialog));

    child<QCheckBox>(*dialog, "MouseWheelCBox")->click();
    child<QPushButton>(*dialog, "OKBtn")->click();
    // OK adds no message: the count is still the one left by the folder change.
    EXPECT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
    EXPECT_TRUE(dialog->SettingsSaved());
    EXPECT_FALSE(dialog->isVisible());

    const TSetupPara s = stored();
    EXPECT_FALSE(s.ShowQuickTip);
    EXPECT_TRUE(s.ShowDuplStock);
    EXPECT_EQ(s.DefMostItem, 2);
    EXPECT_FALSE(s.ShowMinAccount);
    EXPECT_EQ(s.ItemsVintage, 25);
    EXPECT_FALSE(s.AskOnChange);
    EXPECT_FALSE(s.AskOnDelete);
    EXPECT_FALSE(s.AskOnDuplicate);
    EXPECT_FALSE(s.AskOnFormClose);
    EXPECT_FALSE(s.ShowQuotes);
    EXPECT_EQ(s.ShowNewStyle, QStringLiteral("101100"));
    EXPECT_TRUE(s.ShowDBService);
    EXPECT_TRUE(s.DefSetEmty);
    EXPECT_TRUE(s.DefSetCuvora);
    EXPECT_TRUE(s.DefSetMSWheel);
    EXPECT_FALSE(s.DefSetCelsius);
    // cbCelsius index 1 stores Celsius off and the unit °F.
    EXPECT_EQ(s.TempUnit, QString::fromUtf8("°F"));
    // Only the second rating name changed; the stored list keeps its order, and each name ends
    // with a bar.
    EXPECT_EQ(s.ItemsValuation, QStringLiteral("Morlani|Decanter|Vinum|"));
    EXPECT_EQ(s.DefCurrency, 1);
    // The picked QColor(0x12, 0x34, 0x56) is stored as 0x563412, with red in the lowest byte, in
    // the second member of the pair, while the first member stays 0.
    EXPECT_EQ(s.cColor2, (TColorPair{0, 0x563412}));
    // cColor1 was not touched and keeps its default pair.
    EXPECT_EQ(s.cColor1, TColorPair{});
    EXPECT_EQ(s.ProxyEnabled, 1);
    EXPECT_EQ(s.ProxyAddr, QStringLiteral("proxy.lan"));
    EXPECT_EQ(s.ProxyPort, 3128);
    EXPECT_EQ(s.ProxyUser, QStringLiteral("keller"));
    EXPECT_EQ(s.ProxyPWD, QStringLiteral("geheim"));
    // The trailing slash the folder picker returned is not stored.
    EXPECT_EQ(s.PathImport, import);
    EXPECT_EQ(s.PathDBData, other.path());
    EXPECT_EQ(s.LNGFile, QStringLiteral("Deutsch"));
    // The password is never in the file as it was typed.
    EXPECT_FALSE(registry.fileContent().contains("geheim"));
}

TEST_F(SetupDialog, CancelAndTheCloseBoxWriteNothing)
{
    // The Setup key's values before any dialog, in order, for an exact comparison after each
    // close.
    const auto before = values("Setup");
    // Both ways of closing are tried, each on a fresh dialog, and after either the registry must
    // match the first snapshot.
    for (const bool closeBox : {false, true}) {
        auto dialog = open();
        child<QCheckBox>(*dialog, "CBEnde")->click();
        child<QSpinBox>(*dialog, "SPJahrgangszahl")->setValue(30);
        if (closeBox)
            dialog->close();
        else
            child<QPushButton>(*dialog, "CancelBtn")->click();
        EXPECT_FALSE(dialog->SettingsSaved());
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(values("Setup"), before);
    }
}

TEST_F(SetupDialog, WithoutACellarInTheDatabaseFolderNothingIsSaved)
{
    QTemporaryDir empty;
    // Points the stored database folder at an empty directory before the dialog loads it.
    writeSetupText("PathDBData", empty.path());
    const auto before = values("Setup");
    auto dialog = open();
    child<QCheckBox>(*dialog, "CBEnde")->click();
    child<QPushButton>(*dialog, "OKBtn")->click();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(
        shell.prompter->messages[0].text,
        QStringLiteral("Datenbanken im Verzeichnis \"%1\" nicht gefunden!").arg(empty.path()));
    // The dialog stays open, so the user can choose another folder.
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->SettingsSaved());
    EXPECT_EQ(values("Setup"), before);
}

TEST_F(SetupDialog, AFailedSaveSaysSoAndKeepsTheDialogOpen)
{
    auto dialog = open();
    child<QCheckBox>(*dialog, "CBEnde")->click();
    // The registry file cannot be locked for writing.
    const QString lock = registry.path() + QStringLiteral(".lock");
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    child<QPushButton>(*dialog, "OKBtn")->click();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Fehler beim Zugriff auf die Registrierungsdatenbank:\r\n"
                             "Die Einstellungsdatei des Programms kann nicht gelesen oder "
                             "geschrieben werden!"));
    EXPECT_FALSE(dialog->SettingsSaved());
    EXPECT_TRUE(dialog->isVisible());
    // The registry still holds the earlier value, true.
    EXPECT_TRUE(stored().AskOnFormClose);

    // Removing the lock directory lets the same dialog save on a second OK without being reopened.
    ASSERT_TRUE(QDir().rmdir(lock));
    child<QPushButton>(*dialog, "OKBtn")->click();
    EXPECT_TRUE(dialog->SettingsSaved());
    EXPECT_FALSE(stored().AskOnFormClose);
}

TEST_F(SetupDialog, RestartHintForWhatTakesEffectAtTheNextStart)
{
    {
        auto dialog = open();
        // Focus alone on cbNewStyle3 shows the hint; no click is needed.
        QFocusEvent focus(QEvent::FocusIn);
        QApplication::sendEvent(child<QCheckBox>(*dialog, "cbNewStyle3"), &focus);
        EXPECT_TRUE(restartHintShown(*dialog));
    }
    {
        auto dialog = open();
        // A setting that takes effect at once leaves the hint hidden, while the mouse-wheel
        // setting shows it.
        child<QCheckBox>(*dialog, "AusgetrunkenCBox")->click();
        EXPECT_FALSE(restartHintShown(*dialog));
        child<QCheckBox>(*dialog, "MouseWheelCBox")->click();
        EXPECT_TRUE(restartHintShown(*dialog));
    }
}

TEST_F(SetupDialog, ProxyPortThatIsNoPortStores80)
{
    auto dialog = open();
    child<QCheckBox>(*dialog, "CBProxyEnabled")->click();
    // Text that is not a number; OK still saves, storing port 80 and keeping the proxy enabled.
    typeInto(child<QLineEdit>(*dialog, "EditProxyPort"), QStringLiteral("abc"));
    child<QPushButton>(*dialog, "OKBtn")->click();
    EXPECT_EQ(stored().ProxyPort, 80);
    EXPECT_EQ(stored().ProxyEnabled, 1);
}

TEST_F(SetupDialog, HintsFollowTheirBoxAtOnce)
{
    auto dialog = open();
    auto *box = child<QCheckBox>(*dialog, "KurzhinweiseCBox");
    // Sends a real tooltip event to the box and reports whether a tooltip with the box's own text
    // is now visible.
    const auto hintShown = [&] {
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(box, &help);
        return QToolTip::isVisible() && QToolTip::text() == box->toolTip();
    };
    // Unchecking quick hints suppresses them at once, before any OK, and checking the box again
    // brings them back.
    box->click();
    EXPECT_FALSE(hintShown());
    box->click();
    EXPECT_TRUE(hintShown());
    // Hides the tooltip, so no visible tooltip is left for a later test.
    QToolTip::hideText();
}

TEST_F(SetupDialog, ColourDialogCancelledChangesNothingAndReopensWithTheLastColour)
{
    auto dialog = open();
    // Three scripted answers for the three buttons below, in order: cancelled, red, cancelled.
    shell.fileDialogs->colorAnswers << std::nullopt << QColor(Qt::red) << std::nullopt;
    child<QToolButton>(*dialog, "ColorBtn31")->click();
    EXPECT_EQ(panelColor(*dialog, 31), QColor(Qt::black));
    child<QToolButton>(*dialog, "ColorBtn41")->click();
    EXPECT_EQ(panelColor(*dialog, 41), QColor(Qt::red));
    child<QToolButton>(*dialog, "ColorBtn12")->click();
    EXPECT_EQ(panelColor(*dialog, 12), QColor(Qt::black));
    // Each picker opens on a starting colour: the first two on black, the third on red, the last
    // colour chosen, even though panel 12 is black.
    EXPECT_EQ(shell.fileDialogs->colorInitials,
              (QList<QColor>{QColor(Qt::black), QColor(Qt::black), QColor(Qt::red)}));
    child<QPushButton>(*dialog, "OKBtn")->click();
    const TSetupPara s = stored();
    EXPECT_EQ(s.cColor3, TColorPair{});
    // Button 41's red is stored as 0x0000FF in the first member of cColor4, while both cancelled
    // buttons leave their pairs at the default.
    EXPECT_EQ(s.cColor4, (TColorPair{0x0000FF, 0}));
    EXPECT_EQ(s.cColor1, TColorPair{});
}

TEST_F(SetupDialog, LanguagePageListsTheFilesAndSwitchesTheTexts)
{
    // A full language file: description, the Info line parts and texts by id, which give the OK
    // caption, the language page's tree and heading captions, and one hint checked below.
    writeLanguage(QStringLiteral("english.lng"),
                  "[System]\r\nDescription=English\r\n[Info]\r\nFilter=EN\r\nRelease=2.10\r\n"
                  "Date=2024-03-01\r\nHelpFile=dorvane_en.hlp\r\n[Texts]\r\n40010=Okay\r\n"
                  "41906=Language\r\n41907=Language settings\r\n41217=Marks wines below their "
                  "minimum stock\r\n");
    // Its OK text stands without a [Texts] heading and is still used; its long file name checks
    // that the whole name is stored.
    writeLanguage(QStringLiteral("Nederlands_uitgebreid.lng"),
                  "[System]\r\nDescription=Nederlands\r\nFilter=NL\r\n40010=Oké\r\n");
    // With DefSetLNG set, the language box can be used.
    writeSetupBool("DefSetLNG", true);
    auto dialog = open();
    auto *box = child<QComboBox>(*dialog, "CBLanguage");
    // Three items: the built-in German first, then the two files.
    ASSERT_EQ(box->count(), 3);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->itemText(1), QStringLiteral("English=english.lng"));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_FALSE(restartHintShown(*dialog));
    // In German this hint is empty; the English file supplies it once English is chosen.
    EXPECT_EQ(child<QCheckBox>(*dialog, "MinBestandCBox")->toolTip(), QString());

    box->setCurrentIndex(1);
    EXPECT_EQ(child<QPushButton>(*dialog, "OKBtn")->text(), QStringLiteral("Okay"));
    // The English file has no Cancel text, so its German caption stays.
    EXPECT_EQ(child<QPushButton>(*dialog, "CancelBtn")->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(child<QCheckBox>(*dialog, "MinBestandCBox")->toolTip(),
              QStringLiteral("Marks wines below their minimum stock"));
    // The info label joins description, filter, release, date and help file from the file's
    // entries.
    EXPECT_EQ(child<QLabel>(*dialog, "LVersionInfo")->text(),
              QStringLiteral("Sprachinfo: \nEnglish (EN) - V2.10 (2024-03-01) - dorvane_en.hlp"));
    EXPECT_TRUE(restartHintShown(*dialog));
    // The tree was built again in the new language, and shows the language page.
    EXPECT_EQ(page(*dialog), QStringLiteral("TSSprache"));
    EXPECT_EQ(child<QTreeWidget>(*dialog, "TreeView1")->currentItem()->text(0),
              QStringLiteral("Language"));
    EXPECT_EQ(child<dv::setup::TGradBack>(*dialog, "GradBack1")->RightCaption(),
              QStringLiteral("Language settings"));

    // A long file name is stored whole.
    box->setCurrentIndex(2);
    EXPECT_EQ(child<QPushButton>(*dialog, "OKBtn")->text(), QString::fromUtf8("Oké"));
    child<QPushButton>(*dialog, "OKBtn")->click();
    EXPECT_EQ(stored().LNGFile, QStringLiteral("Nederlands_uitgebreid.lng"));

    // Help opens the help file of the language in use.
    auto again = open();
    child<QPushButton>(*again, "HilfeBtn")->click();
    // Help goes once through the scripted help service with the dialog's help context.
    ASSERT_EQ(shell.help->calls.size(), 1);
    EXPECT_EQ(shell.help->calls[0].context, TSetup_Dlg::HelpContext);
    EXPECT_EQ(child<QComboBox>(*again, "CBLanguage")->currentIndex(), 2);
}

TEST_F(SetupDialog, LanguageBoxOnlyWithTheOptionAndAChoice)
{
    writeLanguage(QStringLiteral("english.lng"), "[System]\r\nDescription=English\r\n");
    {
        auto dialog = open();
        EXPECT_EQ(child<QComboBox>(*dialog, "CBLanguage")->count(), 2);
        EXPECT_FALSE(child<QComboBox>(*dialog, "CBLanguage")->isEnabled());
    }
    writeSetupBool("DefSetLNG", true);
    auto dialog = open();
    EXPECT_TRUE(child<QComboBox>(*dialog, "CBLanguage")->isEnabled());
}

// The folders are chosen with the buttons beside them: their fields take no typing and look
// so, on the window's background, while a field that takes typing stays white.
TEST_F(SetupDialog, TheFolderFieldsLookReadOnly)
{
    auto dialog = open();
    auto *tree = child<QTreeWidget>(*dialog, "TreeView1");
    // Finds the folders node by its German caption and clicks it, so the page is chosen the way a
    // user chooses it.
    QTreeWidgetItem *folders = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("Verzeichnisse"))
            folders = *it;
    ASSERT_NE(folders, nullptr);
    tree->scrollToItem(folders);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(folders).center());
    ASSERT_EQ(page(*dialog), QStringLiteral("TSVerzeichnisse"));
    dv::test::saveShot(*dialog, QStringLiteral("setup-folders"));
    const QColor window = dialog->palette().color(QPalette::Window);
    const QColor base = dialog->palette().color(QPalette::Base);
    // Window and Base must differ, or the colour checks below would prove nothing.
    ASSERT_NE(window, base);
    for (const char *name : {"VEdit1", "VEdit2", "VEdit3", "VEdit4", "VEdit5"}) {
        SCOPED_TRACE(name);
        auto *edit = child<QLineEdit>(*dialog, name);
        ASSERT_TRUE(edit->isVisible());
        const QString before = edit->text();
        edit->setFocus();
        // Both typing and Backspace are tried; the text must be unchanged after them.
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), before) << "typing changes nothing";
        EXPECT_EQ(dv::test::ShownBackground(*edit), window);
    }

    // The rating names take typing: white.
    tree->setCurrentItem(
        tree->findItems(QStringLiteral("Bewertungen"), Qt::MatchExactly | Qt::MatchRecursive)
            .value(0));
    // The tree has been switched to the rating page, where the rating combo boxes are.
    auto *rating = child<QComboBox>(*dialog, "EditPunkte_U1");
    ASSERT_TRUE(rating->isVisible());
    EXPECT_EQ(dv::test::ShownBackground(*rating), base);
}

TEST_F(SetupDialog, KeysOfTheDialog)
{
    // The library's own version, from the built library in the program directory.
    auto dialog = open(QStringLiteral(DV_PROGDIR));
    // The version is read from the built setup library in the program folder, and ReadVersionValue
    // must give the same file version.
    TVersionRec version;
    GetVersionInfo(version,
                   QStringLiteral(DV_PROGDIR) + QString::fromLatin1(dv::companion::SetupLibrary));
    ASSERT_FALSE(version.FileVersion.isEmpty());
    EXPECT_EQ(ReadVersionValue(QString::fromLatin1(dv::companion::SetupLibrary)),
              version.FileVersion);
    press(dialog.get(), Qt::Key_I, kSecret);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Version: ") + version.FileVersion +
                                         QStringLiteral(" - ") + version.LegalCopyright);

    // Escape on a child widget closes the dialog as Cancel does, saving nothing.
    press(child<QCheckBox>(*dialog, "CBEnde"), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->SettingsSaved());

    auto second = open();
    child<QCheckBox>(*second, "CBEnde")->click();
    // Return on the check box acts as OK and saves the cleared close confirmation.
    press(child<QCheckBox>(*second, "CBEnde"), Qt::Key_Return);
    EXPECT_TRUE(second->SettingsSaved());
    EXPECT_FALSE(stored().AskOnFormClose);
}

TEST_F(SetupDialog, LibraryCallRunsTheDialogModally)
{
    // For each pass, a handler clicks OK or Cancel once the modal dialog shows; ShowKonfig must
    // return true only for OK.
    for (const bool ok : {true, false}) {
        QObject owner;
        dv::test::AnswerModalWhenShown<TSetup_Dlg>(&owner, [ok](TSetup_Dlg &dialog) {
            dialog
                .findChild<QPushButton *>(ok ? QStringLiteral("OKBtn")
                                             : QStringLiteral("CancelBtn"))
                ->click();
        });
        EXPECT_EQ(dv::setup::ShowKonfig(prog()), ok);
    }
}

TEST(SetupLibrary, LoadsAndExportsOnlyItsEntryPoint)
{
    // Loads the built library from the program folder and resolves symbols from it by name.
    QLibrary library(QStringLiteral(DV_PROGDIR) + QString::fromLatin1(dv::companion::SetupLibrary));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    // The entry point is exported under the name CompanionLibs gives it.
    EXPECT_NE(library.resolve(dv::companion::ShowKonfigDLLName), nullptr);
    // Its copies of core and the platform layer are its own.
    EXPECT_EQ(library.resolve("_ZN10TSetupPara14SaveToRegistryEv"), nullptr);
    EXPECT_EQ(library.resolve("_Z14ProgramSubkeyRK7QString"), nullptr);
    library.unload();
}

} // namespace
