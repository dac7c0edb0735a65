// The popup that shows the news ticker's text when the ticker is clicked: the current line as
// its title and all lines below, for three seconds.
#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTimer;

class TTickerDetailForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 328;
    static constexpr int ClientHeight = 119;
    static constexpr int ShowTime = 3000;

    explicit TTickerDetailForm(QWidget *parent = nullptr);

    // A click on the ticker: shows the line and all lines and switches the timer on. A click
    // while the popup is up does not lengthen its time.
    void ShowDetails(const QString &currentLine, const QStringList &lines);
    // The timer: switches itself off and hides the popup.
    void Timer1Timer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *Panel1;
    QLabel *Label1;
    QPlainTextEdit *Memo1;
    QTimer *Timer1;
};
