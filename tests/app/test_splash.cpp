// Splash window, about box and ticker popup under the offscreen platform, with version blocks
// put into a small program file for the occasion.
#include "app/DVAbout.h"
#include "app/DVSplash.h"
#include "app/DVTicker.h"
#include "core/DVTypes.h"

#include "platform/shell/ScriptedServices.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace
{

// Each test points the global ProgDir at the source tree's resource folder and clears the global
// VersionRec, then TearDown puts ProgDir back and clears VersionRec again. Without this, one
// test's version data would leak into the next.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousProgDir = ProgDir;
        // DV_SOURCE_DIR comes from the build, so these tests read their resources from the source
        // checkout.
        ProgDir = QStringLiteral(DV_SOURCE_DIR "/resources/progdir/");
        VersionRec = TVersionRec();
    }
    void TearDown() override
    {
        ProgDir = previousProgDir;
        VersionRec = TVersionRec();
    }

    // A copy of a small system program carrying the given version block, or a plain copy
    // when lines is empty.
    QString ProgramWithVersion(const QString &name, const QByteArray &lines) const
    {
        const QString target = dir.filePath(name);
        if (lines.isEmpty()) {
            // With no lines, the helper makes a plain copy that carries no version section at all.
            EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/true"), target));
            return target;
        }
        const QString block = dir.filePath(name + QStringLiteral(".block"));
        QFile f(block);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The block file holds a header line, then the given lines, then a terminating NUL byte.
        f.write("DV-VERSION-BLOCK 1\n" + lines);
        f.write(QByteArray(1, '\0'));
        f.close();
        QProcess objcopy;
        // objcopy adds the block as a named section to a copy of /bin/true. This needs objcopy on
        // the PATH and an ELF /bin/true; a failure is reported with objcopy's standard error
        // output.
        objcopy.start(QStringLiteral("objcopy"),
                      {QStringLiteral("--add-section"), QStringLiteral(".dv_version=") + block,
                       QStringLiteral("/bin/true"), target});
        EXPECT_TRUE(objcopy.waitForFinished(30000));
        EXPECT_EQ(objcopy.exitCode(), 0) << objcopy.readAllStandardError().constData();
        return target;
    }

    static void Click(QWidget *w)
    {
        // The press and release are sent to the centre of the widget with sendEvent, which
        // delivers them synchronously without running the event loop.
        const QPointF pos(w->width() / 2.0, w->height() / 2.0);
        const QPointF global = w->mapToGlobal(pos);
        QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }

    static void PressEscape(QWidget *w)
    {
        // Only a key press is sent; no release follows.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(w, &esc);
    }

    // The temporary directory is removed when the fixture is destroyed, taking the program copies
    // with it.
    QTemporaryDir dir;
    QString previousProgDir;
};

TEST_F(WindowTest, SplashShowsReleaseAndSpecialBuild)
{
    const struct {
        const char *label;
        QByteArray block;
        const char *expectedLabel;
    } cases[] = {
        {"special build", "FileVersion=2.5.5.0\nSpecialBuild=Kellerfest\n",
         " [Release 5.5]  Kellerfest"},
        {"no special build", "FileVersion=2.5.5.0\n", " [Release 5.5]  "},
        {"no version block", "", " [Release 5.5]  "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Spaces are removed from the label, so each case writes its own program file.
        const QString exe =
            ProgramWithVersion(QString::fromLatin1(c.label).remove(QLatin1Char(' ')), c.block);
        TSplashForm splash(nullptr, exe);
        EXPECT_EQ(splash.objectName(), QStringLiteral("SplashForm"));
        EXPECT_EQ(splash.size(), QSize(359, 178));
        EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        splash.show();
        const auto *version = splash.findChild<QLabel *>(QStringLiteral("lbVersion"));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text().toStdString(), std::string(c.expectedLabel));
        const auto *image = splash.findChild<QLabel *>(QStringLiteral("Image1"));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixmap().size(), QSize(355, 150));

        PressEscape(&splash);
        EXPECT_FALSE(splash.isVisible());
    }
    // The last case had no version block. An empty FileVersion afterwards shows that each splash
    // replaces the record instead of keeping an earlier case's value.
    EXPECT_EQ(VersionRec.FileVersion, QString());
}

TEST_F(WindowTest, SplashFillsTheProgramsVersion)
{
    TSplashForm splash(nullptr, ProgramWithVersion(QStringLiteral("dorvane"),
                                                   "FileVersion=2.5.5.0\nCompanyName=Talvern\n"));
    EXPECT_EQ(VersionRec.FileVersion, QStringLiteral("2.5.5.0"));
    // The release number does not follow FileVersion: the about box test below shows "[Release
    // 5.5]" with version 2.10.0.0.
    EXPECT_EQ(VersionRec.ShortVersion, QStringLiteral("5.5"));
    EXPECT_EQ(VersionRec.CompanyName, QStringLiteral("Talvern"));
}

TEST_F(WindowTest, AboutBoxCaptionAndWebAddress)
{
    // The splash is built first so that VersionRec is filled before the about box reads it for its
    // caption.
    TSplashForm splash(nullptr,
                       ProgramWithVersion(QStringLiteral("dorvane"), "FileVersion=2.10.0.0\n"));
    // The scripted services record URL opens in place of a real browser, which lets the test count
    // them.
    dv::shell::ScriptedServices shell;
    TAbout_Dlg about;
    EXPECT_EQ(about.objectName(), QStringLiteral("About_Dlg"));
    EXPECT_EQ(about.size(), QSize(362, 238));
    EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Info über [Release 5.5]  V2.10.0.0"));
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("LVersion"))->text(),
              QStringLiteral("[Release 5.5]  V2.10.0.0"));
    about.show();

    auto *www = about.findChild<QLabel *>(QStringLiteral("lbWWW"));
    ASSERT_NE(www, nullptr);
    about.SetWebsite(QStringLiteral("www.dorvane.example"));
    Click(www);
    // An empty label names no address: nothing is opened.
    about.SetWebsite(QString());
    Click(www);
    ASSERT_EQ(shell.opener->opened.size(), 1);
    EXPECT_EQ(shell.opener->opened[0], QUrl(QStringLiteral("http://www.dorvane.example")));
    EXPECT_TRUE(about.isVisible());

    // A click on the picture closes the dialog as rejected.
    Click(about.findChild<QLabel *>(QStringLiteral("ImageSplash")));
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Rejected);
}

TEST_F(WindowTest, AboutBoxCreditsScrollOverThePictureAndGoBack)
{
    TAbout_Dlg about;
    about.SetCreditLines({QStringLiteral("Idee"), QStringLiteral("Programm")});
    about.show();
    auto *upper = about.findChild<QWidget *>(QStringLiteral("Panel1"));
    auto *panel2 = about.findChild<QWidget *>(QStringLiteral("Panel2"));
    auto *panel3 = about.findChild<QWidget *>(QStringLiteral("Panel3"));
    auto *scroller = about.findChild<TScrollText *>(QStringLiteral("LMDScrollText1"));
    ASSERT_TRUE(upper && panel2 && panel3 && scroller);
    EXPECT_EQ(scroller->Lines(), QStringList({QStringLiteral("Idee"), QStringLiteral("Programm")}));
    EXPECT_TRUE(panel2->isVisible());
    EXPECT_FALSE(panel3->isVisible());

    // The button swaps Panel3 in for Panel2 inside Panel1 and starts the scrolling.
    about.findChild<QToolButton *>(QStringLiteral("ImageBtn"))->click();
    EXPECT_EQ(panel3->parentWidget(), upper);
    EXPECT_TRUE(panel3->isVisible());
    EXPECT_FALSE(panel2->isVisible());
    EXPECT_TRUE(scroller->Scrolling());

    // A click on the scroller stops it and swaps Panel2 back, while the dialog itself stays open.
    Click(scroller);
    EXPECT_FALSE(scroller->Scrolling());
    EXPECT_EQ(panel2->parentWidget(), upper);
    EXPECT_TRUE(panel2->isVisible());
    EXPECT_FALSE(panel3->isVisible());
    EXPECT_TRUE(about.isVisible());

    PressEscape(&about);
    EXPECT_FALSE(about.isVisible());
}

// The credits are in view as soon as the button shows them: the rows of the scrolling area
// that hold text, short credits and credits taller than the area alike.
TEST_F(WindowTest, AboutBoxCreditsAreInViewAtOnce)
{
    QStringList tall;
    for (int i = 1; i <= 40; ++i)
        tall << QStringLiteral("Zeile %1").arg(i);
    for (const QStringList &lines : {QStringList{QStringLiteral("Zum Wohl!")}, tall}) {
        SCOPED_TRACE(lines.size());
        TAbout_Dlg about;
        about.SetCreditLines(lines);
        about.show();
        auto *scroller = about.findChild<TScrollText *>(QStringLiteral("LMDScrollText1"));
        auto *button = about.findChild<QToolButton *>(QStringLiteral("ImageBtn"));
        ASSERT_TRUE(scroller && button);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(scroller->isVisible());
        const QImage shot = scroller->grab().toImage().convertToFormat(QImage::Format_RGB32);
        dv::test::saveShot(about, QStringLiteral("about-credits-%1").arg(lines.size()));
        // The top-left pixel is taken as the background colour. Each row is then searched for its
        // first pixel of another colour, which records the first and last rows that hold text.
        const QRgb background = shot.pixel(0, 0);
        int firstRow = -1, lastRow = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) != background) {
                    lastRow = y;
                    if (firstRow < 0)
                        firstRow = y;
                    break;
                }
        ASSERT_GE(firstRow, 0) << "the area shows no text";
        // Several lines must start near the top, while a single line must sit in the bottom
        // quarter.
        if (lines.size() > 1)
            EXPECT_LT(firstRow, scroller->height() / 4) << "the first line at the top";
        else
            EXPECT_GT(lastRow, scroller->height() * 3 / 4) << "short text rises from the bottom";
        // The dialog is closed before the next set of lines builds a fresh one.
        about.reject();
    }
}

TEST_F(WindowTest, TickerPopupStaysThreeSecondsFromTheFirstClick)
{
    QWidget owner;
    TTickerDetailForm popup(&owner);
    EXPECT_EQ(popup.objectName(), QStringLiteral("TickerDetailForm"));
    EXPECT_EQ(popup.size(), QSize(328, 119));
    auto *timer = popup.findChild<QTimer *>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());

    const QStringList lines{QStringLiteral("Neu: Jahrgang 2023"), QStringLiteral("Tipp: Mosel")};
    // The first argument goes to the label, and the whole list goes to the memo joined by
    // newlines.
    popup.ShowDetails(lines[1], lines);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.findChild<QLabel *>(QStringLiteral("Label1"))->text(), lines[1]);
    EXPECT_EQ(popup.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
              lines.join(QLatin1Char('\n')));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 3000);

    // A second click shortly after leaves the running time alone.
    QThread::msleep(80);
    popup.ShowDetails(lines[0], lines);
    EXPECT_EQ(popup.findChild<QLabel *>(QStringLiteral("Label1"))->text(), lines[0]);
    EXPECT_TRUE(timer->isActive());
    // A restart would bring the remaining time back to about 3000 ms. After 80 ms it can be at
    // most 2920, and the bound of 2940 leaves 20 ms of slack for timer granularity.
    EXPECT_LE(timer->remainingTime(), 2940);

    // Calling the timer handler directly stands in for the three seconds running out: the popup
    // hides and the timer stops.
    popup.Timer1Timer();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(timer->isActive());
}

} // namespace
