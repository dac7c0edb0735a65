// Every window of the program on a laptop's screen of 1366 x 768 pixels: when it first shows,
// it stands wholly inside the screen's free area, with the frame a window system draws around
// it. Each window is opened as its caller opens it and shown as the user sees it (modally where
// the program shows it modally).
//
// The offscreen platform's screen is given by a configuration file when the platform starts, so
// the windows are measured in a run of this test of its own, started on the laptop's screen.
#include "data/DVCuvoraBook.h"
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
#include "export/ExcelExportForm.h"
#include "export/ExportDaMo.h"
#include "export/ExportMain.h"
#include "lexicon/ABCMain.h"
#include "palm/PalmMain.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/shell/HelpViewer.h"
#include "setup/DVSetupMain.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/PdfTools.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace
{

// Compared with the primary screen to tell whether this process already runs with the laptop's
// offscreen screen.
const QSize LaptopScreen(1366, 768);
// The frame a window system draws around a window: a title bar and borders. The offscreen
// platform draws none, so the test adds it.
const QMargins WindowSystemFrame(4, 30, 4, 4);

// False in an ordinary run, so the test restarts itself; true in the child that runOnLaptopScreen
// starts with the configuration file.
bool onLaptopScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->size() == LaptopScreen;
}

// Runs the current test again in a process whose offscreen screen is the laptop's; returns
// its exit code and leaves its output in output.
int runOnLaptopScreen(QString &output)
{
    // The configuration lives in a temporary folder that exists until the child has ended, since
    // this function waits for it.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("laptop.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return -2;
    // One screen at the origin with the laptop's size; 96 logical dpi keeps logical pixels equal
    // to device pixels.
    file.write(QStringLiteral("{\"screens\": [{\"name\": \"Laptop\", \"x\": 0, \"y\": 0, "
                              "\"width\": %1, \"height\": %2, \"logicalDpi\": 96}]}")
                   .arg(LaptopScreen.width())
                   .arg(LaptopScreen.height())
                   .toUtf8());
    file.close();
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform reads this file when it starts, so the child's primary screen is 1366
    // x 768 and onLaptopScreen holds there.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same executable filtered to the current test by suite and name; any failure in
    // the child shows as a nonzero exit code.
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1.%2")
                 .arg(QString::fromLatin1(test->test_suite_name()),
                      QString::fromLatin1(test->name()))});
    // Waits at most 600000 ms (ten minutes). A child still running then is killed and reported as
    // -1, so the caller's check against 0 fails and shows the output.
    const bool finished = p.waitForFinished(600000);
    output = QString::fromLocal8Bit(p.readAll());
    if (!finished) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    // A crash also gives -1; -2 above means the configuration could not be written.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Fixture over DaMoTest's database folder. It adds a program folder with stored settings and one
// wine, which the windows read when they open.
class WindowPlacementTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        progDir = folder + QStringLiteral("prog/");
        ASSERT_TRUE(QDir().mkpath(progDir));
        // Stores default settings for the program folder in the registry, where the settings
        // window later loads them.
        TSetupPara(progDir).SaveToRegistry();
        // One wine with catalogue, vintage 2019 and stock 3, so lists and stock fields have a row
        // to show.
        addWine(QStringLiteral("Riesling Kabinett"),
                {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                 {QStringLiteral("W_Jahrgang"), 2019},
                 {QStringLiteral("W_Bestand"), 3}});
        createModule();
        // Parameters read by the export windows: language, database folder, working folder and
        // temperature unit.
        SetParaText(para.LanguageFile, QStringLiteral("Deutsch"));
        SetParaText(para.DbDir, folder);
        SetParaText(para.WorkDir, progDir);
        SetParaText(para.TempUnit, QStringLiteral("°C"));
        para.StartMode = 1;
    }
    void TearDown() override
    {
        // These objects were built over the base fixture's folder and database, so they are
        // released before DaMoTest::TearDown runs.
        exportDaMo.reset();
        tags.reset();
        DaMoTest::TearDown();
    }

    // name labels the trace and the screenshot. open builds the window as its caller would and
    // hands over ownership.
    struct Window {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> open;
    };

    // Shows the window as its caller does and measures it as soon as it is on the screen.
    void expectInside(const Window &w)
    {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.open();
        ASSERT_TRUE(window);
        bool measured = false;
        // Waits for exposure so the geometry is final, and checks that no panel takes any screen
        // area. With the added frame, a window fits only if it is at most 1358 x 734 placed from
        // (4, 30) on the 1366 x 768 area.
        const auto measure = [&] {
            QWidget &shown = *window;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown));
            const QRect area = shown.screen()->availableGeometry();
            EXPECT_EQ(area.size(), LaptopScreen);
            const QRect outer = shown.geometry().marginsAdded(WindowSystemFrame);
            EXPECT_TRUE(area.contains(outer))
                << "frame at " << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                << outer.height() << " on " << area.width() << "x" << area.height();
            dv::test::saveShot(shown, QStringLiteral("fit-") + QString::fromLatin1(w.name));
            measured = true;
        };
        // Dialogs go through exec as their callers show them. The zero timer fires inside exec's
        // loop after the show, measures, and ends exec with done(Rejected); without it exec would
        // block.
        if (auto *dialog = qobject_cast<QDialog *>(window.get())) {
            QTimer::singleShot(0, dialog, [&] {
                measure();
                dialog->done(QDialog::Rejected);
            });
            dialog->exec();
        } else {
            // Other windows are shown without a modal loop, measured at once and closed.
            window->show();
            measure();
            window->close();
        }
        // Fails if the timer never ran inside exec, so an unmeasured window cannot pass silently.
        EXPECT_TRUE(measured);
    }

    QString progDir;
    TExDLLPara para{};
    std::unique_ptr<dv::exportlib::TDaMo> exportDaMo;
    std::unique_ptr<TCuvoraBook> tags;
    std::unique_ptr<TSetupPara> settings;
    // Filled once in the test and read by the print-preview window.
    dv::report::Document preview;
};

TEST_F(WindowPlacementTest, EveryWindowStandsWhollyOnALaptopScreen)
{
    // In the ordinary run the test only relaunches itself and reports the child's result; all
    // measuring happens in the child.
    if (!onLaptopScreen()) {
        QString output;
        EXPECT_EQ(runOnLaptopScreen(output), 0) << output.toStdString();
        return;
    }

    // A list of one A4 page, as the print assistant's preview shows it.
    dv::report::Report report;
    report.title = QStringLiteral("Dorvane 2000 - Bestandsliste");
    report.addBand(dv::report::BandType::Title, 12)
        ->addText(QRectF(0, 0, 120, 10), QStringLiteral("Bestandsliste"));
    // The report runs once, so the print preview gets a document of one A4 page.
    preview = report.run();

    // Each lambda sets the fields its caller sets before showing. Objects a window keeps a
    // reference to are held in fixture members so they outlive the window.
    const Window windows[] = {
        {"grape varieties",
         [this] {
             auto d = std::make_unique<TSorten_Dlg>(nullptr, damo.get());
             d->VarietyName = QStringLiteral("Riesling");
             return d;
         }},
        {"search",
         [this] {
             auto d = std::make_unique<TSuchen_Dlg>(nullptr, damo.get());
             d->SearchMode = SearchWines;
             return d;
         }},
        {"producers",
         [this] {
             auto d = std::make_unique<TAdress_Dlg>(nullptr, damo.get());
             d->AddressKind = 1;
             return d;
         }},
        {"wine kinds", [this] { return std::make_unique<TArten_Dlg>(nullptr, damo.get()); }},
        {"new tag sequence",
         [this] {
             // Kept in a member because the dialog takes the book by reference.
             tags = std::make_unique<TCuvoraBook>(db);
             return std::make_unique<TCuvora_Dlg>(*tags);
         }},
        {"bottle-tag assistant",
         [this] {
             auto d = std::make_unique<TCuvoraForm>(*damo);
             d->Bottles = 1;
             return d;
         }},
        {"cellar-book entry",
         [] {
             auto d = std::make_unique<TKellerbuch_Dlg>();
             d->Mode = TMovement::TakeOut;
             d->Stock = 3;
             return d;
         }},
        {"quick withdrawal", [this] { return std::make_unique<TQuick_Dlg>(nullptr, damo.get()); }},
        {"drinking temperature", [] { return std::make_unique<TTemp_Dlg>(); }},
        {"20-point card",
         [] {
             auto d = std::make_unique<T_20Punkte_Dlg>();
             d->WineName = QStringLiteral("Riesling Kabinett");
             return d;
         }},
        {"DLG card",
         [] {
             auto d = std::make_unique<T_DLGPunkte_Dlg>();
             d->WineName = QStringLiteral("Riesling Kabinett");
             return d;
         }},
        {"pocket guide", [] { return std::make_unique<TTamsk95_Dlg>(); }},
        {"country-region assistant",
         [this] { return std::make_unique<TLGLForm>(nullptr, damo.get()); }},
        {"backup",
         [this] {
             auto d = std::make_unique<TBackup_Dlg>(nullptr, damo.get());
             d->BackupDir = dir.path() + QLatin1Char('/');
             // An empty drive list keeps the backup window from listing the test machine's drives.
             d->DriveList = [] { return QStringList(); };
             return d;
         }},
        {"spreadsheet import",
         [this] { return std::make_unique<TImport_DLG>(nullptr, damo.get()); }},
        {"spreadsheet export",
         [this] {
             exportDaMo = std::make_unique<dv::exportlib::TDaMo>(folder);
             return std::make_unique<dv::exportlib::TExExelForm>(para, 0, *exportDaMo, progDir);
         }},
        {"print assistant",
         [this] {
             // Replaces the spreadsheet window's data object; that window was already destroyed
             // when its expectInside call returned.
             exportDaMo = std::make_unique<dv::exportlib::TDaMo>(folder);
             return std::make_unique<dv::exportlib::TExportForm>(para, *exportDaMo);
         }},
        {"print preview",
         [this] { return std::make_unique<dv::report::ReportPreview>(preview, nullptr); }},
        {"settings",
         [this] {
             // Loads the settings SetUp stored and points the database path at the fixture's
             // folder.
             settings = std::make_unique<TSetupPara>(progDir);
             settings->LoadFromRegistry();
             settings->PathDBData = folder;
             return std::make_unique<dv::setup::TSetup_Dlg>(*settings, progDir);
         }},
        {"handheld export",
         [this] {
             return std::make_unique<TExPalmForm>(folder, QStringLiteral("x|°C|"),
                                                  QStringLiteral(DV_PROGDIR));
         }},
        {"wine lexicon", [this] { return std::make_unique<TABCForm>(folder, progDir); }},
        {"help",
         [] {
             // Placed as the help service places it when it opens.
             auto w = std::make_unique<dv::shell::HelpWindow>();
             w->placeOver(nullptr);
             return w;
         }},
    };
    // Windows are measured one at a time, and each is destroyed before the next opens.
    for (const Window &w : windows)
        expectInside(w);
}

} // namespace
