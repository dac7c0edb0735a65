/*
 * Builds and shows the start-up splash window: a sunken panel holding the picture rendered from
 * splash.svg, with a centred release line beneath it. The constructor lays out the panel, reads
 * the program's version block into the global VersionRec and centres the window on the primary
 * screen. The release text is filled in only when the window is shown, and Escape closes the
 * window.
 */
#include "app/DVSplash.h"

#include "core/DVFileInfo.h"
#include "core/DVTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace
{
constexpr int SplashWidth = 359;
constexpr int SplashHeight = 178;
} // namespace

QPixmap SplashPicture(const QString &folder)
{
    // An empty folder falls back to ProgDir, and an empty ProgDir to the directory of the running
    // executable.
    QString dir = folder.isEmpty() ? ProgDir : folder;
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    QSvgRenderer renderer(QDir(dir).filePath(QStringLiteral("splash.svg")));
    // A missing or invalid file, or one without a size, gives a null pixmap, which the constructor
    // then shows without fixing the label's size.
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return QPixmap();
    QPixmap picture(renderer.defaultSize());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter);
    return picture;
}

TSplashForm::TSplashForm(QWidget *parent, const QString &exeFile)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(SplashWidth, SplashHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture = SplashPicture();
    Image1->setPixmap(picture);
    if (!picture.isNull())
        Image1->setFixedSize(picture.size());
    lbVersion = new QLabel(Panel1);
    lbVersion->setObjectName(QStringLiteral("lbVersion"));
    lbVersion->setAlignment(Qt::AlignCenter);
    auto *inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(2, 2, 2, 2);
    inner->setSpacing(2);
    inner->addWidget(Image1, 0, Qt::AlignTop | Qt::AlignHCenter);
    inner->addWidget(lbVersion);

    GetVersionInfo(VersionRec,
                   exeFile.isEmpty() ? QCoreApplication::applicationFilePath() : exeFile);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Moving the top-left corner back by half the fixed size puts the window's centre on the
        // centre of the available area.
        move(area.center() - QPoint(SplashWidth / 2, SplashHeight / 2));
    }
}

void TSplashForm::showEvent(QShowEvent *event)
{
    lbVersion->setText(QStringLiteral(" [Release 5.5]  ") + VersionRec.SpecialBuild);
    QWidget::showEvent(event);
    repaint();
}

void TSplashForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
