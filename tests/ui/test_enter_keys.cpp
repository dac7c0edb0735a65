// Both Enter keys in every window that acts on Enter: the keypad's Enter comes with a modifier of
// its own (ui/Keys.h), and must do in each window what Return does there. Each window is opened
// as its caller opens it, shown modally, and the key is pressed in the control a user would be
// in.
#include "data/DVCuvoraBook.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVArten.h"
#include "dialogs/DVCuvoraDlg.h"
#include "dialogs/DVKellerbuch.h"
#include "dialogs/DVQuick.h"
#include "dialogs/DVSorten.h"
#include "dialogs/DVSuchen.h"
#include "dialogs/DVTemp.h"
#include "exchange/DVBackup.h"
#include "export/ExcelExportForm.h"
#include "export/ExportDaMo.h"
#include "export/ExportMain.h"
#include "palm/HotSync.h"
#include "palm/PalmMain.h"
#include "platform/registry/RegKey.h"
#include "setup/DVSetupMain.h"
#include "tests/data/test_damo_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace
{

using dv::registry::RegKey;
using dv::registry::Root;
using dv::shell::MsgResult;

// The result of a window that the key left open (the test closes it).
constexpr int LeftOpen = 99;

// Each window below is opened on this fixture's data: the rows added in SetUp, the export
// parameters in para and the registry keys of the handheld synchronisation software. Objects a
// window is built on are kept here so that they outlive the dialog.
class EnterKeyTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        // The program folder sits inside the test's database folder and ends with a slash; it
        // becomes para.WorkDir and is passed to the spreadsheet export and settings windows.
        progDir = folder + QStringLiteral("prog/");
        ASSERT_TRUE(QDir().mkpath(progDir));
        // The names match the ones the grape, kind and producer rows of the table open on, and the
        // search row expects exactly one hit for "Ries".
        insert(QStringLiteral("WSorten"), {{QStringLiteral("S_Name"), QStringLiteral("Riesling")}});
        insert(QStringLiteral("WArten"), {{QStringLiteral("A_Name"), QStringLiteral("Rotwein")}});
        insert(QStringLiteral("WAdress"),
               {{QStringLiteral("Z_Name2"), QStringLiteral("Weingut Adler")},
                {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
        addWine(QStringLiteral("Riesling Kabinett"),
                {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                 {QStringLiteral("W_Jahrgang"), 2019},
                 {QStringLiteral("W_Bestand"), 3}});
        createModule();

        // para reaches only the spreadsheet export and the print assistant, which both take it.
        SetParaText(para.LanguageFile, QStringLiteral("Deutsch"));
        SetParaText(para.DbDir, folder);
        SetParaText(para.WorkDir, progDir);
        SetParaText(para.TempUnit, QStringLiteral("°C"));
        // The print assistant opens on its HTML export.
        para.StartMode = 2;

        // The handheld's synchronisation software, with its install folder.
        const QString hotSync = dir.path() + QStringLiteral("/Palm Desktop");
        // LastUserName names the user folder below the install path, so the Install folder made
        // below is <Path>/Zevo/Install.
        RegKey::open(Root::CurrentUser, QLatin1String(dv::palm::HotSyncCoreKey),
                     RegKey::Mode::Create)
            .writeString(QStringLiteral("Path"), hotSync);
        RegKey::open(Root::CurrentUser, QLatin1String(dv::palm::HotSyncPreferencesKey),
                     RegKey::Mode::Create)
            .writeString(QStringLiteral("LastUserName"), QStringLiteral("Zevo"));
        ASSERT_TRUE(QDir().mkpath(hotSync + QStringLiteral("/Zevo/Install")));
    }
    // The export data module and the tag book are released before the base fixture tears down,
    // since they were built on its folder and database.
    void TearDown() override
    {
        exportDaMo.reset();
        tags.reset();
        DaMoTest::TearDown();
    }

    // What the key did in a window: what the user sees afterwards and how the window ended.
    struct Outcome {
        // Text from the row's seen function, or the message of an exception thrown by the key
        // press or by seen.
        QString seen;
        int result = LeftOpen;
    };

    // One row of the table, run once with each key; expected holds what Return gives, so the
    // keypad run must give the same.
    struct Window {
        const char *name;
        std::function<std::unique_ptr<QDialog>()> open;
        // The user's steps before the key (typing), in the shown window.
        std::function<void(QDialog &)> prepare;
        // The control the key is pressed in; nullptr: the one that has the focus.
        const char *control;
        std::function<QString(QDialog &)> seen;
        Outcome expected; // what Return does
    };

    // Opens the window, shows it modally and presses the key in it as the user does.
    Outcome press(const Window &w, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // Cleared so that Messages() and the check of asked input see only what this window did.
        shell.prompter->messages.clear();
        shell.prompter->inputs.clear();
        std::unique_ptr<QDialog> dialog = w.open();
        Outcome outcome;
        // The steps run from a zero-delay timer because exec below blocks until the dialog ends;
        // the timer fires inside exec's event loop, once the dialog is shown modally.
        QTimer::singleShot(0, dialog.get(), [&] {
            QDialog &d = *dialog;
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            if (w.prepare)
                w.prepare(d);
            QWidget *target = QApplication::focusWidget();
            if (w.control) {
                target = d.findChild<QWidget *>(QString::fromLatin1(w.control));
                // An editable combo box takes keys in its line edit, so the key goes there, as
                // typed text does in prepare.
                if (auto *combo = qobject_cast<QComboBox *>(target); combo && combo->lineEdit())
                    target = combo->lineEdit();
                target->setFocus();
            }
            ASSERT_NE(target, nullptr);
            // An exception becomes the seen text, so the comparison shows it instead of it leaving
            // the event loop.
            try {
                QTest::keyClick(target, key, modifiers);
                outcome.seen = w.seen(d);
            } catch (const std::exception &e) {
                outcome.seen = QString::fromUtf8(e.what());
            }
            // A window the key left open is closed here: the test goes on instead of waiting.
            if (d.isVisible())
                d.done(LeftOpen);
        });
        // The modal loop in which the timer's steps run; it returns the window's own result, or
        // LeftOpen when the steps closed it.
        outcome.result = dialog->exec();
        return outcome;
    }

    // For windows where Enter moves to the next field: the object name of the focused widget,
    // nothing after the prefix when no widget has focus.
    static QString FocusName(QDialog &)
    {
        QWidget *focus = QApplication::focusWidget();
        return QStringLiteral("Fokus: ") + (focus ? focus->objectName() : QString());
    }
    // The texts of the message boxes shown since press cleared them, in order, joined with " | ";
    // empty when none appeared.
    QString Messages() const
    {
        QStringList texts;
        for (const auto &m : shell.prompter->messages)
            texts << m.text;
        return texts.join(QStringLiteral(" | "));
    }

    QString progDir;
    TExDLLPara para{};
    // Each export row replaces this module when its window opens, destroying the one the previous
    // opening used.
    std::unique_ptr<dv::exportlib::TDaMo> exportDaMo;
    std::unique_ptr<TCuvoraBook> tags;
    std::unique_ptr<TSetupPara> settings;
    // Numbers the backup folders: the Return run gets Sicherung1, the keypad run Sicherung2.
    int backups = 0;
};

// Each row runs first with Return, then with keypad Enter, and both runs are checked against the
// same expected outcome, so a difference between the keys fails the row named in the trace.
TEST_F(EnterKeyTest, KeypadEnterDoesWhatReturnDoesInEveryWindow)
{
    const QString excelFile = dir.path() + QStringLiteral("/Weine.xls");

    const Window windows[] = {
        {"grape varieties",
         [this] {
             // Opened on Riesling from SetUp; Return in the tree is expected to accept that
             // variety and end with Accepted.
             auto d = std::make_unique<TSorten_Dlg>(nullptr, damo.get());
             d->VarietyName = QStringLiteral("Riesling");
             return d;
         },
         {},
         "TreeViewSorten",
         [](QDialog &d) {
             auto &grapes = static_cast<TSorten_Dlg &>(d);
             return grapes.Accepted ? QStringLiteral("übernommen: ") + grapes.VarietyName
                                    : QStringLiteral("nicht übernommen");
         },
         {QStringLiteral("übernommen: Riesling"), QDialog::Accepted}},
        {"search",
         [this] {
             auto d = std::make_unique<TSuchen_Dlg>(nullptr, damo.get());
             // Return runs the search from the text field and leaves the window open, showing 1
             // hit.
             d->SearchMode = SearchWines;
             return d;
         },
         [](QDialog &d) {
             d.findChild<QComboBox *>(QStringLiteral("cbSuchBereich"))->setCurrentIndex(1);
             QTest::keyClicks(d.findChild<QComboBox *>(QStringLiteral("cbSuchenText"))->lineEdit(),
                              QStringLiteral("Ries"));
         },
         "cbSuchenText",
         [](QDialog &d) {
             return QString::number(static_cast<TSuchen_Dlg &>(d).HitCount()) +
                    QStringLiteral(" Treffer");
         },
         {QStringLiteral("1 Treffer"), LeftOpen}},
        {"producers",
         [this] {
             auto d = std::make_unique<TAdress_Dlg>(nullptr, damo.get());
             // Return in the second name field is expected only to move the focus, to DBZ_Name1,
             // with the window left open.
             d->AddressKind = 1;
             d->ShortName = QStringLiteral("Weingut Adler");
             return d;
         },
         {},
         "DBZ_Name2",
         &FocusName,
         {QStringLiteral("Fokus: DBZ_Name1"), LeftOpen}},
        {"wine kinds",
         [this] {
             auto d = std::make_unique<TArten_Dlg>(nullptr, damo.get());
             d->KindName = QStringLiteral("Rotwein");
             return d;
         },
         {},
         "DBA_Name",
         &FocusName,
         {QStringLiteral("Fokus: DBA_Bez"), LeftOpen}},
        {"new tag sequence",
         [this] {
             // The book is built on the fixture's database and kept in the fixture until TearDown
             // releases it.
             tags = std::make_unique<TCuvoraBook>(db);
             auto d = std::make_unique<TCuvora_Dlg>(*tags);
             // With K0001 typed, the expected question fills %s with K0001000.
             d->ConfirmText = QStringLiteral("Neue Sequenz erstellen beginnend mit \"%s\"?");
             // The question is answered with Abbrechen: back in the dialog.
             shell.prompter->answers << MsgResult::Cancel;
             return d;
         },
         [](QDialog &d) {
             QTest::keyClicks(d.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->lineEdit(),
                              QStringLiteral("K0001"));
         },
         "ComboBox1",
         [this](QDialog &) { return Messages(); },
         {QStringLiteral("Neue Sequenz erstellen beginnend mit \"K0001000\"?"), LeftOpen}},
        {"cellar-book entry",
         [] {
             auto d = std::make_unique<TKellerbuch_Dlg>();
             // A withdrawal of 2 from a stock of 3 is expected to report a quantity of -2.
             d->Mode = TMovement::TakeOut;
             d->Stock = 3;
             return d;
         },
         [](QDialog &d) { d.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"))->setValue(2); },
         "CBKellerBem",
         [](QDialog &d) {
             const auto &entry = static_cast<TKellerbuch_Dlg &>(d);
             return entry.Accepted ? QStringLiteral("OK: ") + QString::number(entry.Quantity)
                                   : QStringLiteral("kein OK");
         },
         {QStringLiteral("OK: -2"), QDialog::Accepted}},
        {"quick withdrawal",
         [this] { return std::make_unique<TQuick_Dlg>(nullptr, damo.get()); },
         [](QDialog &d) {
             // No wine carries this code, so the key should show the not-found line and keep the
             // window open.
             QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edBarcode")),
                              QStringLiteral("0009999"));
         },
         "edBarcode",
         [](QDialog &d) { return d.findChild<QLabel *>(QStringLiteral("Panel3"))->text(); },
         {QStringLiteral(" Cuvorá: 0009999 >>  nicht gefunden!"), LeftOpen}},
        {"drinking temperature",
         [] {
             auto d = std::make_unique<TTemp_Dlg>();
             d->Temperature = 12;
             return d;
         },
         {},
         "TrackBar1",
         [](QDialog &d) {
             const auto &guide = static_cast<TTemp_Dlg &>(d);
             return guide.Accepted
                        ? QStringLiteral("übernommen: ") + QString::number(guide.Temperature)
                        : QStringLiteral("nicht übernommen");
         },
         {QStringLiteral("übernommen: 12"), QDialog::Accepted}},
        {"backup",
         [this] {
             // A folder of its own for each backup.
             const QString target = dir.path() + QStringLiteral("/Sicherung%1/").arg(++backups);
             EXPECT_TRUE(QDir().mkpath(target));
             auto d = std::make_unique<TBackup_Dlg>(nullptr, damo.get());
             d->BackupDir = target;
             // The drive lookup is replaced by an empty list; with no control named, the key goes
             // to the focused widget.
             d->DriveList = [] { return QStringList(); };
             return d;
         },
         {},
         nullptr,
         [this](QDialog &) { return Messages(); },
         {QStringLiteral("Datensicherung erfolgreich beendet..."), QDialog::Accepted}},
        {"spreadsheet export",
         [this, excelFile] {
             // Removed first so that "(Datei da)" shows the file was written by this run, not the
             // one before.
             QFile::remove(excelFile);
             exportDaMo = std::make_unique<dv::exportlib::TDaMo>(folder);
             auto d = std::make_unique<dv::exportlib::TExExelForm>(para, 0, *exportDaMo, progDir);
             d->findChild<QLineEdit *>(QStringLiteral("FilenameEdit"))->setText(excelFile);
             return d;
         },
         {},
         "FilenameEdit",
         [this, excelFile](QDialog &) {
             return Messages() + (QFileInfo::exists(excelFile) ? QStringLiteral(" (Datei da)")
                                                               : QStringLiteral(" (keine Datei)"));
         },
         {QStringLiteral("Status: Export erfolgreich beendet... (Datei da)"), QDialog::Accepted}},
        {"print assistant",
         [this] {
             exportDaMo = std::make_unique<dv::exportlib::TDaMo>(folder);
             // The file name is asked for; the user cancels.
             shell.prompter->inputAnswers << std::nullopt;
             return std::make_unique<dv::exportlib::TExportForm>(para, *exportDaMo);
         },
         {},
         "TreeView1",
         [this](QDialog &) {
             // The title of the last input request, which with para.StartMode at 2 is the HTML
             // export's file-name question.
             return shell.prompter->inputs.isEmpty() ? QStringLiteral("nichts gefragt")
                                                     : shell.prompter->inputs.last().title;
         },
         {QStringLiteral("Export nach HTML"), LeftOpen}},
        {"settings",
         [this] {
             settings = std::make_unique<TSetupPara>(progDir);
             settings->LoadFromRegistry();
             settings->PathDBData = folder;
             return std::make_unique<dv::setup::TSetup_Dlg>(*settings, progDir);
         },
         {},
         nullptr,
         [](QDialog &d) {
             // Return is expected to store the settings and close with Accepted.
             return static_cast<dv::setup::TSetup_Dlg &>(d).SettingsSaved()
                        ? QStringLiteral("gespeichert")
                        : QStringLiteral("nicht gespeichert");
         },
         {QStringLiteral("gespeichert"), QDialog::Accepted}},
        {"handheld export",
         [this] {
             // No control is named, so the key goes to the focused widget; the row expects the
             // error code the export ends with.
             auto d = std::make_unique<TExPalmForm>(folder, QStringLiteral("x|°C|"),
                                                    QStringLiteral(DV_PROGDIR));
             // No compiler: the export runs and ends with its error.
             d->CompilerSource = dir.path() + QStringLiteral("/fehlt");
             return d;
         },
         {},
         nullptr,
         [](QDialog &d) {
             return QStringLiteral("Fehler ") +
                    QString::number(static_cast<TExPalmForm &>(d).LastError());
         },
         {QStringLiteral("Fehler 91"), QDialog::Accepted}},
    };

    // Return comes without modifiers, keypad Enter with KeypadModifier, as the keypad sends it.
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    for (const Window &w : windows) {
        for (const auto &k : keys) {
            // Names the window and key in every failure inside press and below.
            SCOPED_TRACE(std::string(w.name) + ", " + k.name);
            const Outcome outcome = press(w, k.key, k.modifiers);
            EXPECT_EQ(outcome.seen.toStdString(), w.expected.seen.toStdString());
            EXPECT_EQ(outcome.result, w.expected.result);
        }
    }
}

} // namespace
