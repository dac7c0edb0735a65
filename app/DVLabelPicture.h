// The label picture of a wine: the JPEG bytes in W_Etikett, shown by the image IEtikett on the
// main page. The pop-up menu PopUpEtikett (shared by IEtikett, IEtikettx and ILeerRebe, and the
// Edit menu's label submenu) brings a picture in from a file or the clipboard, takes it out to
// a file or the clipboard, and removes it; fitting the picture is a view option.
//
// Rules it keeps:
// - A JPEG file is stored as it is; a bitmap (from a ".bmp" file or the clipboard) is stored
//   as a JPEG of quality 90.
// - A file that cannot be read as its kind, or that is too large to be a label, changes
//   nothing, the wine's other unsaved changes included, and is refused with a message naming
//   it.
// - The source file the user wants deleted is deleted only once the wine was saved with the
//   picture; a cancelled edit keeps it. A file that cannot be deleted is told.
// - The exported file holds the stored bytes unchanged.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;
class TDaMo;
namespace dv::db
{
class Dataset;
}

// Shows the picture of a picture field in the image control: false (picture and hint emptied)
// when the field is null; otherwise true, the hint "Format: JPEG \r\nByte: " with the size.
// A picture that cannot be read or decoded shows messages 90048 and 90049, each picture once a
// run.
bool ShowLabelImage(QLabel *image, dv::db::Dataset &table, const QString &fieldName);

// The picture is too large for the control when it exceeds it by more than 33 pixels in both
// directions.
bool LabelTooLarge(const QSize &picture, const QSize &control);

// Label files larger than this, or pictures of more pixels, are refused before they are read:
// a label photograph is far smaller, and the whole file and picture are held in memory.
inline constexpr qint64 MaxLabelFileSize = 100 * 1024 * 1024;
inline constexpr qint64 MaxLabelPixels = 60'000'000;

enum class LabelFileProblem { None, Unreadable, TooLarge };

// The JPEG bytes of a label file: the file itself when it is a readable JPEG, the converted
// picture when it is a readable bitmap (".bmp", in any case); nothing when it is neither, or
// when the file or its picture exceeds the limits above (checked from the file's size and the
// picture's header before anything else is read). size receives the picture's size, problem
// why nothing came back.
std::optional<QByteArray> ReadLabelFile(const QString &fileName, QSize *size = nullptr,
                                        LabelFileProblem *problem = nullptr);
// A picture as JPEG bytes (quality 90).
QByteArray LabelJpeg(const QImage &image);

// The label picture IEtikett. A picture is shown at its natural size, centred and cut at the
// edges, or, fitted (the view option "Etikett einpassen"), as large as the control allows with
// its aspect ratio kept. The control's size never follows the picture's.
class TLabelImage : public QLabel
{
    Q_OBJECT
public:
    explicit TLabelImage(QWidget *parent = nullptr);
    void setFitted(bool on);
    bool fitted() const { return m_fitted; }
    // Where a fitted picture of this size is drawn in the control.
    QRect fittedRect(const QSize &picture) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_fitted = false;
};

class TLabelPicture : public QObject
{
    Q_OBJECT
public:
    TLabelPicture(QWidget *form, TDaMo &daMo);

    void puEtikett_importClick();
    void puEtikett_exportClick();
    void puEtikett_einfuegenClick();
    void puEtikett_kopierenClick();
    void puEtikett_loeschenClick();
    // Enables the items as the clipboard and the picture allow.
    void PopUpEtikettPopup();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool HasWine() const;
    bool HasPicture() const;
    void DeleteSourceWhenSaved();

    QWidget *m_form;
    TDaMo &m_daMo;
    // The source file to delete once the wine is saved with these bytes.
    struct PendingDelete {
        QString fileName;
        QByteArray bytes;
    };
    std::optional<PendingDelete> m_pendingDelete;
};
