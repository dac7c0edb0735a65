/*
 * Shows, imports, exports, copies and removes a wine's label picture, which is kept as bytes in
 * the wine's W_Etikett field. Label files go through ReadLabelFile and clipboard pictures through
 * LabelJpeg before anything is stored. After an import, the source file may be deleted. That waits
 * in m_pendingDelete until the wine's data source leaves editing, and happens only if the saved
 * field still holds the imported bytes. TLabelPicture wires the form's menu items, pictures and
 * button to these actions; TLabelImage can draw the picture scaled into its frame.
 */
#include "app/DVLabelPicture.h"

#include "app/DVRecordControls.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "platform/db/Error.h"
#include "platform/shell/Services.h"

#include <QAbstractButton>
#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QSet>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcLabel, "dorvane.app.label")

bool ShowLabelImage(QLabel *image, dv::db::Dataset &table, const QString &fieldName)
{
    // Returns false only when the field is null; an unreadable picture still returns true, with
    // the control cleared. image may be null, in which case only the checks and messages run.
    dv::db::Field *f = table.field(fieldName);
    if (f->isNull()) {
        if (image) {
            image->clear();
            image->setToolTip(QString());
        }
        return false;
    }
    // Each picture that cannot be shown is told once a run: the rule runs on every scroll, and
    // a box at every step through the cellar would make it unusable.
    static QSet<QByteArray> told;
    // A problem is told once per run. Read errors are keyed by the engine's message and
    // undecodable bytes by their SHA-1, so a different broken picture is still told.
    const auto tellUnreadable = [](const QByteArray &which) {
        if (told.contains(which))
            return;
        told.insert(which);
        dv::shell::showMessage(
            LangText(90048, "Es ist Fehler beim Anzeigen vom Etikett aufgetreten!") +
            QStringLiteral("\r\n") +
            LangText(90049, "Bitte entfernen Sie das Etikett aus dem Datensatz..."));
    };
    QByteArray bytes;
    try {
        bytes = f->asBytes();
    } catch (const dv::db::EngineError &e) {
        qCWarning(lcLabel) << "label picture unreadable:" << e.message();
        tellUnreadable(e.message().toUtf8());
        return true;
    }
    // Labels are stored as JPEG; a picture of another kind that the program can read is shown
    // all the same, with its kind in the hint.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    // An unknown kind gives an empty format, which the hint calls JPEG, the same as "JPG".
    const QByteArray format = reader.format().toUpper();
    if (image)
        image->setToolTip(
            QStringLiteral("Format: %1 \r\nByte: %2")
                .arg(QString::fromLatin1(format.isEmpty() || format == "JPG" ? QByteArray("JPEG")
                                                                             : format))
                .arg(bytes.size()));
    const QImage picture = reader.read();
    if (picture.isNull()) {
        if (image)
            image->clear();
        // The tooltip set above stays, so the hint still shows the kind and size of the picture
        // that failed.
        tellUnreadable(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
        return true;
    }
    if (image)
        image->setPixmap(QPixmap::fromImage(picture));
    return true;
}

namespace
{

// Bitmaps become JPEG pictures of this quality, the JPEG writer's usual default.
constexpr int JpegQuality = 90;

QString labelField()
{
    return QStringLiteral("W_Etikett");
}

// The label folder, where both file dialogs start. A new installation has none: it is made
// when a dialog needs it, the last level only (a folder whose parent is missing is a mistyped
// setting). A folder that cannot be made leaves the dialog in the nearest one that exists,
// rather than taking the missing folder's name for a file's.
QString labelFolder()
{
    // Without Setup, or with an empty setting, the result is empty and the dialog picks its own
    // start.
    const QString folder = Setup ? Setup->PathLabel : QString();
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return folder;
    if (QDir().mkdir(folder))
        return folder;
    qCWarning(lcLabel) << "label folder not made:" << folder;
    QString nearest = QFileInfo(folder).absolutePath();
    // Walks up until a folder exists. Example: "/a/b/c" is missing and cannot be made because
    // "/a/b" is missing too; if "/a" exists, it is returned. Reaching a root that is not a folder
    // gives an empty result.
    while (!QFileInfo(nearest).isDir()) {
        const QString up = QFileInfo(nearest).absolutePath();
        if (up == nearest)
            return QString();
        nearest = up;
    }
    return nearest;
}

bool clipboardHasPicture()
{
    // The clipboard may hold no data at all, hence the null check.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

} // namespace

// Both sides must exceed the control by more than 33 px. Example: with a 240×160 control, 300×200
// counts (300 > 273 and 200 > 193), but 300×150 does not.
bool LabelTooLarge(const QSize &picture, const QSize &control)
{
    return picture.width() > control.width() + 33 && picture.height() > control.height() + 33;
}

// An empty result means the image could not be encoded; callers treat that as failure.
QByteArray LabelJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", JpegQuality))
        return {};
    return bytes;
}

std::optional<QByteArray> ReadLabelFile(const QString &fileName, QSize *size,
                                        LabelFileProblem *problem)
{
    const auto fail = [problem](LabelFileProblem why) -> std::optional<QByteArray> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // Reset first, so a caller's value never keeps a reason from an earlier call when this one
    // succeeds.
    if (problem)
        *problem = LabelFileProblem::None;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(LabelFileProblem::Unreadable);
    // The file size is checked before anything is decoded.
    if (file.size() > MaxLabelFileSize)
        return fail(LabelFileProblem::TooLarge);
    const bool bitmap = QFileInfo(fileName).suffix().toUpper() == QLatin1String("BMP");
    // The kind is the extension's; the reader looks at the header first, so neither a file of
    // another kind nor a picture too large to hold is decoded.
    QImageReader reader(&file, bitmap ? QByteArrayLiteral("BMP") : QByteArrayLiteral("JPEG"));
    // With content detection off, a file whose contents do not match its extension fails as
    // Unreadable.
    reader.setDecideFormatFromContent(false);
    const QSize dimensions = reader.size();
    if (!dimensions.isValid() || dimensions.isEmpty())
        return fail(LabelFileProblem::Unreadable);
    // The width is multiplied in 64 bits, so very large header values cannot overflow before they
    // are compared.
    if (qint64(dimensions.width()) * dimensions.height() > MaxLabelPixels)
        return fail(LabelFileProblem::TooLarge);
    const QImage image = reader.read();
    if (image.isNull())
        return fail(LabelFileProblem::Unreadable);
    if (size)
        *size = image.size();
    if (!bitmap) {
        // A JPEG is stored as it is.
        if (!file.seek(0))
            return fail(LabelFileProblem::Unreadable);
        // Reading one byte past the limit catches a file that grew after the size check above.
        QByteArray bytes = file.read(MaxLabelFileSize + 1);
        if (bytes.size() > MaxLabelFileSize)
            return fail(LabelFileProblem::TooLarge);
        return bytes;
    }
    // A bitmap is stored as JPEG, never in its own format.
    QByteArray jpeg = LabelJpeg(image);
    if (jpeg.isEmpty())
        return fail(LabelFileProblem::Unreadable);
    return jpeg;
}

TLabelImage::TLabelImage(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void TLabelImage::setFitted(bool on)
{
    if (m_fitted == on)
        return;
    m_fitted = on;
    update();
}

QRect TLabelImage::fittedRect(const QSize &picture) const
{
    const QRect area = contentsRect();
    if (picture.isEmpty() || area.isEmpty())
        return {};
    // Example: a 240×160 area and a 600×300 picture give 240×120, centred 20 px below the top of
    // the area.
    const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), fitted);
    target.moveCenter(area.center());
    return target;
}

QSize TLabelImage::sizeHint() const
{
    return {240, 160};
}
QSize TLabelImage::minimumSizeHint() const
{
    return {160, 110};
}

void TLabelImage::paintEvent(QPaintEvent *event)
{
    const QPixmap picture = pixmap();
    // Without fitting, QLabel draws the pixmap at its own size as usual.
    if (!m_fitted || picture.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    // Only the frame comes from QFrame, so the pixmap is not drawn a second time at full size.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(fittedRect(picture.size()), picture);
}

TLabelPicture::TLabelPicture(QWidget *form, TDaMo &daMo)
    : QObject(form), m_ui(ControlsOf(form)), m_daMo(daMo)
{
    setObjectName(QStringLiteral("LabelPicture"));
    // Each control may be missing from the form; only the actions that exist are connected.
    const auto on = [this](QAction *item, void (TLabelPicture::*handler)()) {
        if (item)
            connect(item, &QAction::triggered, this, handler);
    };
    // Fitting (puEtikett_einpassen) is the view option's, connected with it.
    on(m_ui.puEtikett_import, &TLabelPicture::puEtikett_importClick);
    on(m_ui.puEtikett_export, &TLabelPicture::puEtikett_exportClick);
    on(m_ui.puEtikett_einfuegen, &TLabelPicture::puEtikett_einfuegenClick);
    on(m_ui.puEtikett_kopieren, &TLabelPicture::puEtikett_kopierenClick);
    on(m_ui.puEtikett_loeschen, &TLabelPicture::puEtikett_loeschenClick);

    QMenu *menu = m_ui.PopUpEtikett;
    for (QMenu *m : {m_ui.PopUpEtikett, m_ui.m_Bearb_Etikett})
        if (m)
            connect(m, &QMenu::aboutToShow, this, &TLabelPicture::PopUpEtikettPopup);
    // The label, its small picture and the room that stands for it while there is none.
    for (QWidget *picture :
         std::initializer_list<QWidget *>{m_ui.IEtikett, m_ui.IEtikettx, m_ui.ILeerRebe})
        if (picture) {
            // The filter turns a left double click on any of these pictures into an import.
            picture->installEventFilter(this);
            picture->setContextMenuPolicy(Qt::CustomContextMenu);
            if (menu)
                connect(
                    picture, &QWidget::customContextMenuRequested, menu,
                    [picture, menu](const QPoint &at) { menu->popup(picture->mapToGlobal(at)); });
        }
    if (QAbstractButton *button = m_ui.Etiketten_Btn)
        connect(button, &QAbstractButton::clicked, this, &TLabelPicture::puEtikett_importClick);
    // Every state change of the wine's data source checks the pending deletion of the source file.
    connect(&daMo.DWein, &dv::db::DataSource::stateChanged, this,
            &TLabelPicture::DeleteSourceWhenSaved);
}

bool TLabelPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        puEtikett_importClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool TLabelPicture::HasWine() const
{
    const dv::db::Table &wine = m_daMo.TWein;
    // Editing counts even in an empty table, so a new first wine can already take a picture.
    return wine.isActive() && (!wine.isEmpty() || wine.isEditing());
}

bool TLabelPicture::HasPicture() const
{
    return HasWine() && !m_daMo.TWein.field(labelField())->isNull();
}

void TLabelPicture::PopUpEtikettPopup()
{
    const bool picture = HasPicture();
    const auto enable = [](QAction *item, bool on) {
        if (item)
            item->setEnabled(on);
    };
    // A picture comes in only into a wine: an empty cellar has none to take it.
    const bool wine = HasWine();
    // Paste is enabled only when a wine is there and the clipboard offers a picture.
    enable(m_ui.puEtikett_einfuegen, wine && clipboardHasPicture());
    enable(m_ui.puEtikett_kopieren, picture);
    enable(m_ui.puEtikett_loeschen, picture);
    enable(m_ui.puEtikett_einpassen, picture);
    enable(m_ui.puEtikett_import, wine);
    enable(m_ui.puEtikett_export, picture);
}

void TLabelPicture::puEtikett_importClick()
{
    // Guarded here too, because the button and the double click reach this method without the
    // menu's check.
    if (!HasWine())
        return;
    dv::shell::FileDialogRequest request;
    request.title = LangText(40000, "Etikettdatei importieren");
    request.folder = labelFolder();
    request.filter = LangText(40001, "Alle Dateien") +
                     QStringLiteral(" (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|"
                                    "Bitmaps (*.bmp)|*.bmp|") +
                     LangText(40002, "JPEG-Bilddateien") +
                     QStringLiteral(" (*.jpg;*.jpeg)|*.jpg;*.jpeg");
    request.mustExist = true;
    const std::optional<QString> fileName = dv::shell::fileDialogs().openFile(request);
    if (!fileName)
        return;
    // The file is read before the wine is touched: one that cannot be read as a label, or
    // that is far too large for one, leaves the wine as it was and is told by name.
    QSize size;
    LabelFileProblem problem = LabelFileProblem::None;
    const std::optional<QByteArray> jpeg = ReadLabelFile(*fileName, &size, &problem);
    if (!jpeg) {
        qCInfo(lcLabel) << "label file not taken:" << *fileName;
        const QString text =
            problem == LabelFileProblem::TooLarge
                ? LangText(90213, "Die Bilddatei \"%s\" ist zu groß, um als Etikett "
                                  "gespeichert zu werden.")
                : LangText(90241, "Die Datei \"%s\" kann nicht als Etikett gelesen werden. "
                                  "Etiketten werden aus Bitmaps (*.bmp) und JPEG-Bildern "
                                  "(*.jpg, *.jpeg) übernommen.");
        dv::shell::messageDlg(FormatText(text, *fileName), dv::shell::MsgIcon::Warning,
                              dv::shell::kOk);
        return;
    }
    // After a read failure, nothing up to here has changed the wine.
    if (!EditWineIfNeeded(m_daMo))
        return;
    const QWidget *image = m_ui.IEtikett;
    const QSize control = image ? image->size() : QSize();
    // The warning only advises; the picture is stored whatever its size.
    const bool tooLarge = LabelTooLarge(size, control);
    if (tooLarge)
        dv::shell::showMessage(FormatText(
            LangText(90012, "Die empfohlende max. Auflösung beträgt %s x %s Pixel.%sBitte "
                            "verkleinern Sie die Grafikdatei ggf. entsprechend..."),
            control.height() + 33, control.width() + 33, QStringLiteral("\r\n")));
    m_daMo.TWein.field(labelField())->setAsBytes(*jpeg);

    // Any earlier pending deletion is dropped, so a file is only deleted for the picture that is
    // stored last.
    m_pendingDelete.reset();
    // Asked only when the picture was not too large and the setting asks for it; the default
    // answer is No. The file is not deleted yet, only remembered together with the stored bytes.
    if (!tooLarge && Setup && Setup->AskOnDuplicate &&
        dv::shell::messageDlg(
            FormatText(LangText(90013, "Soll die Quelldatei \"%s\" nach dem Import gelöscht "
                                       "werden?"),
                       *fileName),
            dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo, 0,
            dv::shell::MsgButton::No) == dv::shell::MsgResult::Yes)
        m_pendingDelete = PendingDelete{*fileName, *jpeg};
}

// The wine left editing: saved with the imported picture, the source file goes; cancelled (or
// saved with another picture), it stays.
void TLabelPicture::DeleteSourceWhenSaved()
{
    // Waits until editing ends; before that, the call only returns.
    if (!m_pendingDelete || m_daMo.TWein.isEditing())
        return;
    // The pending entry is cleared before the checks, so each import gets exactly one chance:
    // saved or cancelled.
    const PendingDelete pending = *m_pendingDelete;
    m_pendingDelete.reset();
    const dv::db::Table &wine = m_daMo.TWein;
    if (!wine.isActive() || wine.isEmpty())
        return;
    try {
        // A cancelled edit restores the old field and a later change stores other bytes; either
        // way the file stays.
        if (wine.field(labelField())->asBytes() != pending.bytes)
            return;
    } catch (const std::exception &e) {
        qCWarning(lcLabel) << "stored label unreadable:" << e.what();
        return;
    }
    // A file that is already gone counts as deleted.
    if (QFile::remove(pending.fileName) || !QFileInfo::exists(pending.fileName))
        return;
    qCWarning(lcLabel) << "source file not deleted:" << pending.fileName;
    // Told once the save has committed, so that the box never holds the database's write lock.
    const QString fileName = pending.fileName;
    // The box is shown through afterCommit, so the dialog comes up only after the save has
    // committed.
    m_daMo.DbDV.afterCommit([fileName] {
        dv::shell::messageDlg(
            FormatText(LangText(90212, "Die Quelldatei \"%s\" konnte nicht gelöscht werden. "
                                       "Das Etikett ist gespeichert; bitte löschen Sie die "
                                       "Datei selbst."),
                       fileName),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
    });
}

void TLabelPicture::puEtikett_exportClick()
{
    if (!HasPicture())
        return;
    dv::shell::FileDialogRequest request;
    request.title = LangText(40003, "Etikettdatei exportieren");
    request.folder = labelFolder();
    request.filter =
        LangText(40002, "JPEG-Bilddatei") + QStringLiteral(" (*.jpg;*.jpeg)|*.jpg;*.jpeg");
    request.defaultSuffix = QStringLiteral("jpg");
    request.mustExist = false;
    // A file of that name is replaced only when the user agrees in the dialog.
    request.confirmOverwrite = true;
    const std::optional<QString> fileName = dv::shell::fileDialogs().saveFile(request);
    if (!fileName)
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file untouched.
    QSaveFile file(*fileName);
    // The stored bytes are written unchanged, without decoding or re-encoding.
    const QByteArray bytes = m_daMo.TWein.field(labelField())->asBytes();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        dv::shell::messageDlg(
            FormatText(LangText(90219, "Die Datei \"%s\" kann nicht geschrieben werden."),
                       *fileName),
            dv::shell::MsgIcon::Error, dv::shell::kOk);
}

void TLabelPicture::puEtikett_einfuegenClick()
{
    // The picture is re-encoded as JPEG, like an imported bitmap; an empty clipboard and a failed
    // encoding get the same message.
    const QImage image = clipboardHasPicture() ? QGuiApplication::clipboard()->image() : QImage();
    const QByteArray jpeg = image.isNull() ? QByteArray() : LabelJpeg(image);
    if (jpeg.isEmpty()) {
        dv::shell::showMessage(LangText(90020, "Keine Bitmap in der Zwischenablage!"));
        return;
    }
    // The field is written only if the wine could be put into editing.
    if (EditWineIfNeeded(m_daMo))
        m_daMo.TWein.field(labelField())->setAsBytes(jpeg);
}

void TLabelPicture::puEtikett_kopierenClick()
{
    if (!HasPicture())
        return;
    // The stored bytes are decoded for the clipboard; bytes that cannot be decoded leave the
    // clipboard as it was.
    const QImage image = QImage::fromData(m_daMo.TWein.field(labelField())->asBytes());
    if (!image.isNull())
        QGuiApplication::clipboard()->setImage(image);
}

void TLabelPicture::puEtikett_loeschenClick()
{
    // A failure to edit or clear is only logged; the user gets no message.
    try {
        if (EditWineIfNeeded(m_daMo))
            m_daMo.TWein.field(labelField())->clear();
    } catch (const std::exception &e) {
        qCInfo(lcLabel) << "label not removed:" << e.what();
    }
}
