// The about box of the help menu: picture, release line and web address; behind it a credits
// panel whose text scrolls up and back down.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;
class QTimer;
class QToolButton;
class QVBoxLayout;

// Text that scrolls up through its area and back down again (a reverse loop of Steps steps,
// one every Interval ms), drawn with a shadow; some of it is always in view.
class TScrollText : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Steps = 300;
    static constexpr int Interval = 50;

    explicit TScrollText(QWidget *parent = nullptr);
    void SetLines(const QStringList &lines);
    const QStringList &Lines() const { return FLines; }
    void Start();
    void Stop();
    bool Scrolling() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Advance();

    QStringList FLines;
    QTimer *FTimer;
    int FStep = 0;
    int FDirection = 1;
};

class TAbout_Dlg : public QDialog
{
    Q_OBJECT

public:
    explicit TAbout_Dlg(QWidget *parent = nullptr);

    // The web address shown (without "http://"); a click opens it.
    void SetWebsite(const QString &website);
    // The credits that scroll behind the picture.
    void SetCreditLines(const QStringList &lines);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowCredits();
    void HideCredits();

    QWidget *Panel1; // the visible upper part
    QVBoxLayout *Panel1Layout;
    QFrame *Panel2;
    QLabel *ImageSplash;
    QLabel *LVersion;
    QLabel *lbWWW;
    QToolButton *ImageBtn;
    QWidget *TabSheet1; // out of view: holds the credits panel while it is not shown
    QFrame *Panel3;
    TScrollText *LMDScrollText1;
};
