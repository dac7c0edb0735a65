// The label picture of a wine: import from JPEG and bitmap files, the size warning, the source
// file's deletion, export, paste, copy and remove.
#include "app/DVLabelPicture.h"
#include "platform/shell/QtServices.h"
#include "tests/app/test_eventloop_driver.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>

namespace
{

class LabelPictureTest : public MainFormTest
{
protected:
    // Each test starts with one module holding a single wine named Grauburgunder and the form
    // shown. The clipboard is emptied so that the paste checks begin with nothing on it.
    void SetUp() override
    {
        MainFormTest::SetUp();
        createModule();
        addWine(QStringLiteral("Grauburgunder"));
        show();
        label = form->findChild<TLabelPicture *>();
        ASSERT_NE(label, nullptr);
        QGuiApplication::clipboard()->clear();
    }

    // A picture file of that size in the test folder.
    QString picture(const char *name, const char *format, int width, int height)
    {
        // A solid single-colour picture is enough: the tests compare sizes and bytes, never
        // pixels.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(120, 20, 60));
        const QString path = folder + QLatin1String(name);
        // A failed save is reported but the path is still returned, so the test goes on and fails
        // later at the import.
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // The picture is kept in the W_Etikett field of the current TWein record; stored() returns its
    // raw bytes and storedEmpty() tells whether the field is null.
    QByteArray stored() const { return damo->TWein.field(QStringLiteral("W_Etikett"))->asBytes(); }
    bool storedEmpty() const { return damo->TWein.field(QStringLiteral("W_Etikett"))->isNull(); }
    void import(const QString &path)
    {
        // The path must be queued before the action is triggered, because the import dialog takes
        // its answer from the scripted file dialogs while the action runs.
        shell.fileDialogs->openAnswers << path;
        form->findChild<QAction *>(QStringLiteral("puEtikett_import"))->trigger();
    }
    // The wine saved as the user saves it (the save question answered Yes).
    void save()
    {
        // post() asks whether to save; the Yes queued first answers that question, so it must go
        // in before the post.
        shell.prompter->answers << MsgResult::Yes;
        damo->TWein.post();
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened gives an empty array, which then fails the byte comparisons
        // instead of raising an error.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TLabelPicture *label = nullptr;
};

// The limit is the control's size plus 33 pixels, and a picture counts as too large only when it
// passes that limit in both directions. With a 160x110 control the limit is 193x143: 194x144 is
// too large, while 194x143, 193x144 and 1000x50 stay under it because one direction keeps within
// the limit.
TEST(LabelPictureSize, TooLargeOnlyBeyond33PixelsInBothDirections)
{
    const QSize control(160, 110);
    const struct {
        QSize picture;
        bool tooLarge;
    } cases[] = {
        {{193, 143}, false}, {{194, 144}, true},  {{194, 143}, false},
        {{193, 144}, false}, {{1000, 50}, false}, {{2000, 2000}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LabelTooLarge(c.picture, control), c.tooLarge)
            << c.picture.width() << "x" << c.picture.height();
}

TEST_F(LabelPictureTest, BitmapIsStoredAsJpegThatDecodesAndComesBackOutUnchanged)
{
    const QString bmp = picture("etikett.bmp", "BMP", 40, 30);
    // The No answers the question about deleting the source file.
    shell.prompter->answers << MsgResult::No; // keep the source file
    import(bmp);

    ASSERT_EQ(shell.fileDialogs->opened.size(), 1);
    const dv::shell::FileDialogRequest &open = shell.fileDialogs->opened[0];
    EXPECT_EQ(open.title, QStringLiteral("Etikettdatei importieren"));
    // The filter holds description and pattern pairs joined by '|'.
    EXPECT_EQ(open.filter, QStringLiteral("Alle Dateien (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|"
                                          "Bitmaps (*.bmp)|*.bmp|JPEG-Bilddateien (*.jpg;*.jpeg)|"
                                          "*.jpg;*.jpeg"));
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(
        shell.prompter->messages[0].text,
        QStringLiteral("Soll die Quelldatei \"%1\" nach dem Import gelöscht werden?").arg(bmp));
    // The question's default button must be No, so that Enter never deletes the file.
    EXPECT_EQ(shell.prompter->messages[0].defaultButton, dv::shell::MsgButton::No)
        << "Enter keeps the file";
    // The import only puts the record into edit; nothing is written until save() posts it.
    EXPECT_TRUE(damo->TWein.isEditing());
    const QByteArray jpeg = stored();
    ASSERT_GE(jpeg.size(), 2);
    // 0xFF 0xD8 is the JPEG start-of-image marker, so a BMP source has been stored as JPEG and not
    // as its own bytes.
    EXPECT_EQ(uchar(jpeg[0]), 0xFF);
    EXPECT_EQ(uchar(jpeg[1]), 0xD8);
    save();
    EXPECT_TRUE(QFile::exists(bmp)) << "answered No";

    // An independent decoder reads what was stored.
    const QString exported = folder + QStringLiteral("aus.jpg");
    shell.fileDialogs->saveAnswers << exported;
    form->findChild<QAction *>(QStringLiteral("puEtikett_export"))->trigger();
    ASSERT_EQ(shell.fileDialogs->saved.size(), 1);
    const dv::shell::FileDialogRequest &saveAs = shell.fileDialogs->saved[0];
    EXPECT_EQ(saveAs.title, QStringLiteral("Etikettdatei exportieren"));
    EXPECT_EQ(saveAs.filter, QStringLiteral("JPEG-Bilddatei (*.jpg;*.jpeg)|*.jpg;*.jpeg"));
    EXPECT_EQ(saveAs.defaultSuffix, QStringLiteral("jpg"));
    EXPECT_TRUE(saveAs.confirmOverwrite) << "an existing file is replaced only when agreed";
    // The external djpeg tool decodes the exported file. The stored bytes count as valid JPEG only
    // if a decoder other than Qt's reads them back at 40x30.
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-bmp"), exported});
    ASSERT_TRUE(djpeg.waitForFinished(10000));
    EXPECT_EQ(djpeg.exitCode(), 0) << djpeg.readAllStandardError().toStdString();
    const QImage decoded = QImage::fromData(djpeg.readAllStandardOutput(), "BMP");
    EXPECT_EQ(decoded.size(), QSize(40, 30));
    // The export writes the stored bytes unchanged.
    EXPECT_EQ(fileBytes(exported), stored());
}

TEST_F(LabelPictureTest, JpegIsStoredAsItIsAndExportedByteForByte)
{
    // The upper-case ".JPG" extension is used on purpose: the file must still be taken as JPEG.
    const QString jpg = picture("etikett.JPG", "JPEG", 50, 20);
    shell.prompter->answers << MsgResult::No;
    import(jpg);
    // A JPEG source is stored byte for byte and is not re-encoded, unlike the BMP above.
    EXPECT_EQ(stored(), fileBytes(jpg));
    save();

    const QString exported = folder + QStringLiteral("kopie.jpg");
    shell.fileDialogs->saveAnswers << exported;
    form->findChild<QAction *>(QStringLiteral("puEtikett_export"))->trigger();
    // cmp returns 0 only when the two files are identical.
    EXPECT_EQ(QProcess::execute(QStringLiteral("cmp"), {jpg, exported}), 0);
}

TEST_F(LabelPictureTest, TooLargePictureIsWarnedOfStoredAndItsSourceNotOfferedForDeletion)
{
    // The size is read from the live IEtikett control, so the test follows its layout: 34 pixels
    // beyond it in each direction is one past the limit in both.
    const QSize control = form->findChild<QWidget *>(QStringLiteral("IEtikett"))->size();
    // No answer is queued here, because a picture that is too large never brings up the deletion
    // question.
    const QString jpg = picture("gross.jpg", "JPEG", control.width() + 34, control.height() + 34);
    import(jpg);
    ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
    // The text gives the control's height plus 33 first and its width plus 33 second, in that
    // order, and the test expects exactly that.
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Die empfohlende max. Auflösung beträgt %1 x %2 Pixel.\r\nBitte "
                             "verkleinern Sie die Grafikdatei ggf. entsprechend...")
                  .arg(control.height() + 33)
                  .arg(control.width() + 33));
    EXPECT_EQ(shell.prompter->messages[0].buttons, dv::shell::kOk);
    // The warning does not stop the import: the picture is stored all the same.
    EXPECT_EQ(stored(), fileBytes(jpg));
}

TEST_F(LabelPictureTest, SourceFileIsDeletedOnlyOnceTheWineIsSavedWithThePicture)
{
    const QString first = picture("eins.jpg", "JPEG", 20, 20);
    // Yes asks for the source file to be deleted, but the deletion waits for the save. The cancel
    // that follows must leave both the file and the field untouched.
    shell.prompter->answers << MsgResult::Yes;
    import(first);
    EXPECT_TRUE(QFile::exists(first)) << "not before the wine is saved";
    damo->TWein.cancel();
    EXPECT_TRUE(QFile::exists(first)) << "a cancelled edit keeps the file";
    EXPECT_TRUE(storedEmpty());

    // A second Yes is needed because the first one was used up by the cancelled import.
    shell.prompter->answers << MsgResult::Yes;
    import(first);
    save();
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(storedEmpty());

    // With the question switched off nothing is ever deleted.
    setup->AskOnDuplicate = false;
    const QString second = picture("zwei.jpg", "JPEG", 20, 20);
    shell.prompter->messages.clear();
    import(second);
    save();
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_TRUE(shell.prompter->messages.size() == 1) << "only the save question";
}

TEST_F(LabelPictureTest, ASourceFileThatCannotBeDeletedIsTold)
{
    const QString source = picture("bleibt.jpg", "JPEG", 20, 20);
    shell.prompter->answers << MsgResult::Yes;
    import(source);
    // Before the save the file's place is taken by a folder with something in it, which no
    // delete of a file removes.
    ASSERT_TRUE(QFile::remove(source));
    // A directory that is not empty now sits at the source path, so deleting a file there fails
    // when the save tries it.
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/inhalt")));
    shell.prompter->messages.clear();
    save();
    // Message 0 is the save question. Message 1 is the warning that the source could not be
    // deleted, shown after the label has been stored.
    ASSERT_EQ(shell.prompter->messages.size(), 2) << shell.prompter->shownTexts().toStdString();
    EXPECT_EQ(shell.prompter->messages[1].icon, dv::shell::MsgIcon::Warning);
    EXPECT_EQ(shell.prompter->messages[1].text,
              QStringLiteral("Die Quelldatei \"%1\" konnte nicht gelöscht werden. Das Etikett ist "
                             "gespeichert; bitte löschen Sie die Datei selbst.")
                  .arg(source));
    EXPECT_FALSE(storedEmpty());
}

TEST_F(LabelPictureTest, AFileOrPictureTooLargeForALabelIsRefusedBeforeItIsRead)
{
    // A file beyond the size limit (sparse: it takes no room on the disk).
    const QString huge = folder + QStringLiteral("riesig.jpg");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize() makes the file one byte larger than MaxLabelFileSize without writing any data,
        // so only its size can get it refused.
        ASSERT_TRUE(f.resize(MaxLabelFileSize + 1));
    }
    // A small JPEG whose header claims 30000 x 30000 pixels.
    const QString bomb = picture("bombe.jpg", "JPEG", 16, 16);
    {
        QFile f(bomb);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // This finds the first SOF0 (0xFF 0xC0) frame header. It sits after the JPEG's start
        // marker, so a position above 0 is expected.
        const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
        ASSERT_GT(sof, 0);
        // Marker, length (2), precision (1), then height and width, big-endian.
        bytes[sof + 5] = char(0x75);
        bytes[sof + 6] = char(0x30);
        bytes[sof + 7] = char(0x75);
        bytes[sof + 8] = char(0x30);
        // The same number of bytes is written back over the start of the file, so its length does
        // not change.
        f.seek(0);
        f.write(bytes);
    }
    for (const QString &path : {huge, bomb}) {
        SCOPED_TRACE(path.toStdString());
        shell.prompter->messages.clear();
        LabelFileProblem problem = LabelFileProblem::None;
        // ReadLabelFile is called directly with no output buffer and must report TooLarge for both
        // files. For the bomb this happens from the header alone, before any pixels are decoded.
        EXPECT_FALSE(ReadLabelFile(path, nullptr, &problem));
        EXPECT_EQ(problem, LabelFileProblem::TooLarge);
        import(path);
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_EQ(shell.prompter->messages[0].text,
                  QStringLiteral("Die Bilddatei \"%1\" ist zu groß, um als Etikett gespeichert zu "
                                 "werden.")
                      .arg(path));
        // A refused file never starts an edit, so the record stays in browse mode and the field
        // stays null.
        EXPECT_FALSE(damo->TWein.isEditing());
        EXPECT_TRUE(storedEmpty());
    }
}

TEST_F(LabelPictureTest, UnreadableFileIsToldByNameAndChangesNothing)
{
    const QString broken = folder + QStringLiteral("kaputt.jpg");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kein Bild");
    }
    // This file has BMP content under a .jpg name, so the extension alone must not decide how the
    // file is read.
    const QString bmpAsJpeg = picture("falsch.jpg", "BMP", 20, 20);
    // A kind the filter does not list, its name typed into the dialog.
    const QString png = picture("etikett.png", "PNG", 20, 20);
    // All three failures give the same text, which names the path and the formats that are
    // accepted.
    const auto told = [](const QString &path) {
        return QStringLiteral("Die Datei \"%1\" kann nicht als Etikett gelesen werden. Etiketten "
                              "werden aus Bitmaps (*.bmp) und JPEG-Bildern (*.jpg, *.jpeg) "
                              "übernommen.")
            .arg(path);
    };
    for (const QString &path : {broken, bmpAsJpeg, png}) {
        SCOPED_TRACE(path.toStdString());
        // cancel() resets any edit left from the loop's previous pass, so each path starts from
        // browse mode.
        damo->TWein.cancel();
        shell.prompter->messages.clear();
        import(path);
        EXPECT_FALSE(damo->TWein.isEditing());
        EXPECT_EQ(shell.prompter->shownTexts(), told(path));
        EXPECT_TRUE(QFile::exists(path));
    }
    // A failed import inside an edit that is already open keeps that edit and the user's change to
    // W_Name, and leaves the label empty.
    damo->TWein.edit();
    damo->TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Geändert"));
    import(broken);
    EXPECT_TRUE(damo->TWein.isEditing());
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Name"))->asString(), QStringLiteral("Geändert"));
    EXPECT_TRUE(storedEmpty());
}

// The label's hint names its kind and size; shown in the status bar it takes one line, so that
// the bar and the page above it keep their heights.
TEST_F(LabelPictureTest, TheLabelsHintKeepsTheStatusBarOnOneLine)
{
    form->activateWindow();
    // The window must be active before the mouse moves, so that the hover and its hint are
    // delivered.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const int barHeight = form->StatusBar1->height();
    const int pagesHeight = form->Controls().PageControl->height();
    const QString jpg = picture("etikett.jpg", "JPEG", 50, 20);
    shell.prompter->answers << MsgResult::No;
    import(jpg);
    save();
    auto *image = form->findChild<QWidget *>(QStringLiteral("IEtikett"));
    ASSERT_TRUE(image->isVisible());
    ASSERT_EQ(RunInEventLoop([&] {
                  // The pointer first goes to the form's corner, so the move onto the image is an
                  // entry from outside it and triggers the hint.
                  QTest::mouseMove(form.get(), QPoint(1, 1));
                  QTest::mouseMove(image, image->rect().center());
              }),
              BodyDone);
    const QString shown = form->StatusBar1->panelText(0);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Format: JPEG"))) << shown.toStdString();
    // Because the JPEG is stored as it is, the byte count in the hint equals the source file's
    // size.
    EXPECT_TRUE(shown.contains(QStringLiteral("Byte: %1").arg(fileBytes(jpg).size())))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\r')));
    // A hint with no line breaks keeps the status bar and the page control at the heights measured
    // before the import.
    EXPECT_EQ(form->StatusBar1->height(), barHeight);
    EXPECT_EQ(form->Controls().PageControl->height(), pagesHeight);
}

// The question whether to delete the imported file, in the real box: Enter answers No and the
// file stays; only a click on "Ja" deletes it, once the wine is saved.
TEST_F(LabelPictureTest, EnterOnTheSourceFileQuestionKeepsTheFile)
{
    // Only the prompter is replaced, with the real Qt message box; the other services stay the
    // scripted ones.
    dv::shell::Services real = dv::shell::services();
    real.prompter = std::make_shared<dv::shell::QtPrompter>();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QObject answerers;
    const struct {
        const char *name;
        bool click; // "Ja" clicked; otherwise Enter pressed where the focus is
        bool deleted;
    } cases[] = {{"enter.jpg", false, false}, {"ja.jpg", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = picture(c.name, "JPEG", 20, 20);
        QString asked;
        bool answered = false;
        {
            // The scope with the real prompter closes before save(), so the save question later is
            // answered by the scripted prompter again.
            const dv::shell::ServicesScope scope(real);
            EXPECT_EQ(RunInEventLoop([&] {
                          AnswerNextWindow(
                              &answerers,
                              [&](QWidget &box) {
                                  for (const QLabel *text : box.findChildren<QLabel *>())
                                      asked += text->text();
                                  if (c.click) {
                                      // Press clicks the box's "Ja" button.
                                      Press(box, QStringLiteral("Ja"));
                                      return;
                                  }
                                  QWidget *focus = QApplication::focusWidget();
                                  // Enter goes to the focused widget when it lies inside the box,
                                  // and otherwise to the box itself, so the box's default button
                                  // decides the answer.
                                  QTest::keyClick(focus && focus->window() == &box ? focus : &box,
                                                  Qt::Key_Return);
                              },
                              &answered);
                          import(source);
                      }),
                      BodyDone);
        }
        EXPECT_TRUE(answered);
        EXPECT_EQ(asked,
                  QStringLiteral("Soll die Quelldatei \"%1\" nach dem Import gelöscht werden?")
                      .arg(source));
        // Once it has been answered, no modal box may be left open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is closed";
        EXPECT_EQ(stored(), fileBytes(source));
        save();
        // Only the "Ja" case deletes the source, and only once save() has stored the wine.
        EXPECT_EQ(QFile::exists(source), !c.deleted);
    }
}

// A new installation has no label folder: the import makes it, and its dialog opens inside it
// with no name filled in; the export dialog starts there too.
TEST_F(LabelPictureTest, TheFileDialogsOpenInTheLabelFolderMadeWhenNeeded)
{
    const QString labels = folder + QStringLiteral("Etiketten");
    // The label folder defaults to "Etiketten" in the test folder, and it must not exist when the
    // test starts.
    ASSERT_EQ(setup->PathLabel, labels);
    ASSERT_FALSE(QFileInfo::exists(labels));
    dv::shell::Services real = dv::shell::services();
    // Real QtFileDialogs are used, so the directory and file name the dialog actually shows can be
    // read.
    real.fileDialogs = std::make_shared<dv::shell::QtFileDialogs>();
    const dv::shell::ServicesScope scope(real);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QObject answerers;
    const auto shownFolderAndName = [&](const std::function<void()> &open) {
        QString shown, name;
        bool answered = false;
        EXPECT_EQ(RunInEventLoop([&] {
                      AnswerNextWindow(
                          &answerers,
                          [&](QWidget &window) {
                              if (auto *dialog = qobject_cast<QFileDialog *>(&window)) {
                                  shown = dialog->directory().absolutePath();
                                  if (auto *edit = dialog->findChild<QLineEdit *>(
                                          QStringLiteral("fileNameEdit")))
                                      name = edit->text();
                              }
                              // Escape cancels every dialog that is opened, so no file is imported
                              // or exported.
                              QTest::keyClick(&window, Qt::Key_Escape);
                          },
                          &answered);
                      open();
                  }),
                  BodyDone);
        EXPECT_TRUE(answered);
        return std::pair{shown, name};
    };

    // ILeerRebe is the placeholder shown while the wine has no label. Double-clicking it opens the
    // import dialog.
    auto *placeholder = form->findChild<QWidget *>(QStringLiteral("ILeerRebe"));
    ASSERT_TRUE(placeholder->isVisible());
    const auto [imported, importName] =
        shownFolderAndName([placeholder] { QTest::mouseDClick(placeholder, Qt::LeftButton); });
    // Opening the import dialog creates the missing label folder, and the dialog starts inside it.
    EXPECT_TRUE(QFileInfo(labels).isDir());
    EXPECT_EQ(imported, labels);
    EXPECT_EQ(importName, QString());

    // Gone again (the user removed it), it is made again for the export.
    ASSERT_TRUE(QDir(labels).removeRecursively());
    damo->TWein.edit();
    // A label is put into the field directly, because export is only enabled when a label is
    // stored.
    damo->TWein.field(QStringLiteral("W_Etikett"))
        ->setAsBytes(fileBytes(picture("e.jpg", "JPEG", 8, 8)));
    save();
    const auto [exported, exportName] = shownFolderAndName(
        [this] { form->findChild<QAction *>(QStringLiteral("puEtikett_export"))->trigger(); });
    EXPECT_TRUE(QFileInfo(labels).isDir());
    EXPECT_EQ(exported, labels);

    // A setting whose parent folder is missing is not made up: the dialog starts in the
    // nearest folder that is there.
    setup->PathLabel = folder + QStringLiteral("fehlt/Etiketten");
    auto *label = form->findChild<QWidget *>(QStringLiteral("IEtikett"));
    ASSERT_TRUE(label->isVisible());
    const auto [nearest, nearestName] =
        shownFolderAndName([label] { QTest::mouseDClick(label, Qt::LeftButton); });
    EXPECT_EQ(nearest, QDir(folder).absolutePath());
    EXPECT_EQ(nearestName, QString());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("fehlt")));
}

TEST_F(LabelPictureTest, PasteCopyRemoveAndTheMenuStates)
{
    auto *menu = form->findChild<QMenu *>(QStringLiteral("PopUpEtikett"));
    const auto enabled = [this](const char *name) {
        return form->findChild<QAction *>(QString::fromLatin1(name))->isEnabled();
    };
    // PopUpEtikettPopup recomputes the items' enabled states. With no label and an empty
    // clipboard, only import is enabled.
    label->PopUpEtikettPopup();
    EXPECT_FALSE(enabled("puEtikett_einfuegen"));
    EXPECT_FALSE(enabled("puEtikett_kopieren"));
    EXPECT_FALSE(enabled("puEtikett_export"));
    EXPECT_TRUE(enabled("puEtikett_import"));
    ASSERT_NE(menu, nullptr);

    // Nothing to paste (the item is disabled then; its handler tells it all the same).
    label->puEtikett_einfuegenClick();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Keine Bitmap in der Zwischenablage!"));
    EXPECT_FALSE(damo->TWein.isEditing());
    QGuiApplication::clipboard()->setText(QStringLiteral("nur Text"));
    // A clipboard holding only text also counts as having no bitmap, so a second message appears
    // and the field stays null.
    label->puEtikett_einfuegenClick();
    EXPECT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_TRUE(storedEmpty());

    QImage image(30, 10, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QGuiApplication::clipboard()->setImage(image);
    label->PopUpEtikettPopup();
    EXPECT_TRUE(enabled("puEtikett_einfuegen"));
    form->findChild<QAction *>(QStringLiteral("puEtikett_einfuegen"))->trigger();
    // A pasted image is stored as JPEG, starting with the start-of-image marker.
    EXPECT_TRUE(stored().startsWith("\xFF\xD8"));
    label->PopUpEtikettPopup();
    EXPECT_TRUE(enabled("puEtikett_kopieren"));
    EXPECT_TRUE(enabled("puEtikett_loeschen"));
    EXPECT_TRUE(enabled("puEtikett_export"));

    QGuiApplication::clipboard()->clear();
    // Copying decodes the stored label back onto the emptied clipboard at its original 30x10 size.
    form->findChild<QAction *>(QStringLiteral("puEtikett_kopieren"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(30, 10));

    save();
    // Removing the label from a saved wine puts the record into edit and sets the field to null;
    // the removal is not saved yet.
    form->findChild<QAction *>(QStringLiteral("puEtikett_loeschen"))->trigger();
    EXPECT_TRUE(damo->TWein.isEditing());
    EXPECT_TRUE(storedEmpty());
}

} // namespace
