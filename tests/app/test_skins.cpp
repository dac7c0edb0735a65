// Toolbar skins (the folder scan, loading onto the toolbar) and the caption strip's fitting.
#include "app/DVSkins.h"
#include "app/zFormCaption.h"
#include "tests/app/test_main_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace
{

void WriteBmp(const QString &path, const QColor &colour)
{
    // Fills an 8x8 picture with the colour except pixel (0, 7), the bottom-left corner, which is
    // magenta; the skin loader is expected to take that corner colour as transparent. ASSERT_TRUE
    // in this void helper only returns from the helper, so the calling test goes on after a failed
    // save.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 7, Qt::magenta); // the corner: transparent
    ASSERT_TRUE(image.save(path, "BMP")) << path.toStdString();
}

QStringList Captions(const QList<TSkinEntry> &skins)
{
    // Gathers each entry's Caption in scan order, so a whole scan can be compared with one string
    // list.
    QStringList out;
    for (const TSkinEntry &s : skins)
        out << s.Caption;
    return out;
}

TEST(SkinScan, RootFirstSortedAtMostNineNoLinksAnyCase)
{
    QTemporaryDir dir;
    // The root ends in a slash, and the Folder values checked below keep that trailing slash.
    const QString root = dir.path() + QStringLiteral("/Buttons/");
    QDir().mkpath(root);
    WriteBmp(root + QStringLiteral("F1.bmp"), Qt::red);
    // Eleven skins below the root, one with its picture's name in other letters, one deeper.
    for (const char *name : {"k", "b", "c", "d", "e", "f", "g", "h", "i", "j"}) {
        QDir().mkpath(root + QLatin1String(name));
        WriteBmp(root + QLatin1String(name) + QStringLiteral("/F1.bmp"), Qt::blue);
    }
    // The skin "a" holds its picture two levels down, under a lower-case name with an upper-case
    // extension; it must still be found and still be named after its top-level folder.
    QDir().mkpath(root + QStringLiteral("a/deep/er"));
    WriteBmp(root + QStringLiteral("a/deep/er/f1.BMP"), Qt::green);
    // A folder whose name starts with a dot would sort before "a" if it were taken, so its absence
    // from the expected list shows it is skipped.
    QDir().mkpath(root + QStringLiteral(".hidden"));
    WriteBmp(root + QStringLiteral(".hidden/F1.bmp"), Qt::green);
    // A link that loops back to the root, and one to a skin elsewhere: neither is followed.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("b/loop")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("c"), root + QStringLiteral("0link")));

    const QList<TSkinEntry> skins = ScanSkinFolder(root);
    // Traced: the root's own picture gives "!Neu", then the subfolders in name order a, b, … h,
    // which is nine entries. "i", "j" and "k" fall past the limit even though "k" was made first,
    // so sorting happens before the cut.
    EXPECT_EQ(Captions(skins), (QStringList{"!Neu", "a", "b", "c", "d", "e", "f", "g", "h"}));
    ASSERT_EQ(skins.size(), MaxSkins);
    EXPECT_EQ(skins[0].Folder, root);
    // The caption comes from the top-level folder, but Folder points at the deeper folder that
    // actually holds the picture.
    EXPECT_EQ(skins[1].Folder, root + QStringLiteral("a/deep/er/"));
    // SkinFile matches the asked name regardless of case and returns the name as it is on disk.
    EXPECT_EQ(SkinFile(skins[1].Folder, QStringLiteral("F1.bmp")),
              root + QStringLiteral("a/deep/er/f1.BMP"));
    // A root that does not exist gives an empty list, not a failure.
    EXPECT_TRUE(ScanSkinFolder(dir.path() + QStringLiteral("/none/")).isEmpty());
}

TEST(SkinScan, DepthIsBounded)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    // The chain goes MaxSkinDepth + 3 folders deep and only its last folder holds a picture, so
    // finding nothing shows the scan stops descending before it gets there.
    QString deep = root;
    for (int i = 0; i < MaxSkinDepth + 3; ++i)
        deep += QStringLiteral("d%1/").arg(i);
    QDir().mkpath(deep);
    WriteBmp(deep + QStringLiteral("F1.bmp"), Qt::red);
    EXPECT_TRUE(ScanSkinFolder(root).isEmpty());
}

TEST(SkinScan, PictureTakesTheCornerColourAsTransparent)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/F2.bmp");
    WriteBmp(file, Qt::red);
    const QImage picture = SkinPicture(file).toImage();
    // The magenta corner comes back fully transparent, while an inner pixel keeps its colour
    // unchanged.
    EXPECT_EQ(picture.pixelColor(0, 7).alpha(), 0);
    EXPECT_EQ(picture.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_TRUE(SkinPicture(dir.path() + QStringLiteral("/missing.bmp")).isNull());
}

class SkinWindowTest : public ProgramFolderMainFormTest
{
protected:
    // Adds one skin, "Rot", with F1 and F2 both red. Because the two files have the same colour,
    // these tests cannot tell which file feeds which button.
    void SetUp() override
    {
        ProgramFolderMainFormTest::SetUp();
        QDir().mkpath(folder + QStringLiteral("Buttons/Rot"));
        WriteBmp(folder + QStringLiteral("Buttons/Rot/F1.bmp"), Qt::red);
        WriteBmp(folder + QStringLiteral("Buttons/Rot/F2.bmp"), Qt::red);
    }
    QImage picture(const char *button) const
    {
        // There is no null check, so a wrong object name crashes the test instead of failing it.
        auto *b = form->findChild<QToolButton *>(QString::fromLatin1(button));
        return b->icon().pixmap(8, 8).toImage();
    }
};

TEST_F(SkinWindowTest, ChosenSkinChangesItsPicturesIsStoredAndNeedsTheStyleSwitch)
{
    show();
    // The skin list is filled when the View menu is about to show, so the signal is emitted by
    // hand before the submenu is read.
    emit form->findChild<QMenu *>(QStringLiteral("M_Ansicht"))->aboutToShow();
    auto *menu = form->findChild<QMenu *>(QStringLiteral("m_ansicht_btn"));
    // There is exactly one entry because Buttons holds only "Rot" and no picture at its own level.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Rot"));
    EXPECT_TRUE(menu->isEnabled());
    const QImage searchBefore = picture("bd_suchen");

    menu->actions()[0]->trigger();
    EXPECT_EQ(picture("bd_hilfe").pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(picture("bd_neu").pixelColor(4, 4), QColor(Qt::red));
    // The skin has no file for the search button, so that button keeps the picture it had before.
    EXPECT_EQ(picture("bd_suchen"), searchBefore) << "a picture the skin lacks stays";
    EXPECT_EQ(form->findChild<QAction *>(QStringLiteral("m_Data_neu"))
                  ->icon()
                  .pixmap(8, 8)
                  .toImage()
                  .pixelColor(4, 4),
              QColor(Qt::red));
    EXPECT_EQ(RegString(false, QStringLiteral("View"), QStringLiteral("BtnPath")),
              folder + QStringLiteral("Buttons/Rot/"));

    // Skins switched off: the list is disabled and choosing one changes nothing.
    setup->ShowNewStyle = QStringLiteral("110100");
    // F2 is repainted blue. If either the trigger or ApplySettings below loaded the skin again,
    // bd_neu would turn blue; staying red shows that neither did.
    WriteBmp(folder + QStringLiteral("Buttons/Rot/F2.bmp"), Qt::blue);
    emit form->findChild<QMenu *>(QStringLiteral("M_Ansicht"))->aboutToShow();
    EXPECT_FALSE(menu->isEnabled());
    menu->actions()[0]->trigger();
    form->ApplySettings();
    EXPECT_EQ(picture("bd_neu").pixelColor(4, 4), QColor(Qt::red));
}

TEST_F(SkinWindowTest, TheSkinListIsMadeAgainOnlyWhenASkinChanged)
{
    show();
    auto *view = form->findChild<QMenu *>(QStringLiteral("M_Ansicht"));
    auto *menu = form->findChild<QMenu *>(QStringLiteral("m_ansicht_btn"));
    emit view->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 1);
    // QPointer turns null once the action is deleted, which is how the test tells whether the list
    // was rebuilt.
    const QPointer<QAction> first = menu->actions()[0];

    // Opening the menu again keeps the entries and their pictures as they are.
    emit view->aboutToShow();
    emit view->aboutToShow();
    ASSERT_FALSE(first.isNull()) << "the entry was made again";
    EXPECT_EQ(menu->actions()[0], first.data());
    EXPECT_FALSE(first->icon().isNull());

    // A new skin shows at the next opening.
    QDir().mkpath(folder + QStringLiteral("Buttons/Blau"));
    WriteBmp(folder + QStringLiteral("Buttons/Blau/F1.bmp"), Qt::blue);
    emit view->aboutToShow();
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text();
    // "Blau" sorts before "Rot", and the old entry was deleted rather than reused.
    EXPECT_EQ(captions, (QStringList{"Blau", "Rot"}));
    EXPECT_TRUE(first.isNull());

    // So does a changed picture.
    const QPointer<QAction> red = menu->actions()[1];
    // The new picture differs in both size and colour; its magenta corner is again the bottom-left
    // pixel, (0, 15).
    QImage bigger(16, 16, QImage::Format_RGB32);
    bigger.fill(Qt::green);
    bigger.setPixelColor(0, 15, Qt::magenta);
    ASSERT_TRUE(bigger.save(folder + QStringLiteral("Buttons/Rot/F1.bmp"), "BMP"));
    emit view->aboutToShow();
    EXPECT_TRUE(red.isNull());
    // The rebuilt entry's icon is sampled at its new 16x16 size, at the centre pixel.
    EXPECT_EQ(menu->actions()[1]->icon().pixmap(16, 16).toImage().pixelColor(8, 8),
              QColor(Qt::green));
}

TEST_F(SkinWindowTest, ADeletedStoredSkinLoadsNothingAndSaysNothing)
{
    // The stored path is written before show(), so the form's first load of settings already sees
    // the missing folder.
    RegString(true, QStringLiteral("View"), QStringLiteral("BtnPath"),
              folder + QStringLiteral("gone/"));
    show();
    form->ApplySettings();
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    EXPECT_TRUE(form->findChild<QToolButton *>(QStringLiteral("bd_neu"))->icon().isNull());
}

// --- Caption strip ---------------------------------------------------------------------------

TEST(CaptionFit, HintGoesFirstThenTheCaptionAndTheRestIsCut)
{
    // One pixel per character: widths are easy to follow.
    const TCaptionMeasure measure = [](int, const QString &t) { return int(t.size()); };
    const std::array<QString, 3> texts{QStringLiteral("App"), QStringLiteral("Caption"),
                                       QStringLiteral("Hint text")};
    // One row per available width: which texts are visible, the expected shown strings, and their
    // expected x offsets.
    struct Case {
        int available;
        std::array<bool, 3> visible;
        std::array<const char *, 3> shown;
        std::array<int, 3> x;
    } cases[] = {
        // W1 = 6, W2 = 10, W3 = 9
        {40, {true, true, true}, {"App", "Caption", "Hint text"}, {0, 6, 16}},
        {25, {true, true, true}, {"App", "Caption", "Hint text"}, {0, 6, 16}},
        {20, {true, true, true}, {"App", "Caption", "H..."}, {0, 6, 16}},
        {16, {true, true, true}, {"App", "Caption", ""}, {0, 6, 16}},
        {12, {true, true, true}, {"App", "Cap...", ""}, {0, 6, 16}},
        {9, {true, true, true}, {"App", "", ""}, {0, 6, 16}},
        {5, {true, true, true}, {"App", "", ""}, {0, 6, 16}},
        {2, {true, true, true}, {"", "", ""}, {0, 6, 16}},
        // Without the application name the caption starts at the left edge.
        {14, {false, true, true}, {"", "Caption", "H..."}, {0, 0, 10}},
        {6, {false, true, true}, {"", "Cap...", ""}, {0, 0, 10}},
        {0, {false, true, true}, {"", "", ""}, {0, 0, 10}},
        // Without a caption the hint follows the name.
        {10, {true, false, true}, {"App", "", "H..."}, {0, 6, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.available);
        // Traced with 20 pixels: the name takes 6 and the caption 10, leaving 4 for the hint,
        // which is cut to "H...". With 9 pixels only 3 are left after the name, and the caption
        // shows nothing at all rather than a bare ellipsis. The offsets stay 0, 6, 16 at every
        // width; only the shown texts shrink.
        const TCaptionLayout layout = FitCaption(c.available, texts, c.visible, measure);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(layout.Shown[size_t(i)], QString::fromLatin1(c.shown[size_t(i)])) << i;
            EXPECT_EQ(layout.X[size_t(i)], c.x[size_t(i)]) << i;
        }
    }
}

TEST_F(MainFormTest, CaptionStripShowsTheWindowTitle)
{
    show();
    auto *strip = form->findChild<TzFormCaption *>(QStringLiteral("zFormCaption1"));
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->Layout().Shown[CaptionIndex], form->windowTitle());
    form->setWindowTitle(QStringLiteral("Ein Titel"));
    // The strip follows setWindowTitle at once, with no event processing in between.
    EXPECT_EQ(strip->Layout().Shown[CaptionIndex], QStringLiteral("Ein Titel"));
}

} // namespace
