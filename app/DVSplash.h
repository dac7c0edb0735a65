// The splash window shown during start-up: the program's picture and its release line.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

// The splash picture ("splash.svg" of the folder, the program directory by default), drawn at
// its own size; a null pixmap when the file is missing or unreadable.
QPixmap SplashPicture(const QString &folder = QString());

class TSplashForm : public QWidget
{
    Q_OBJECT

public:
    // Reads the version block of exeFile (the running program when empty) into the global
    // VersionRec, which the about box and the start-up use later.
    explicit TSplashForm(QWidget *parent = nullptr, const QString &exeFile = QString());

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lbVersion = nullptr;
};
