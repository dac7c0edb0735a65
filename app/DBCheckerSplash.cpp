/*
 * Shows the start-up database update in a small fixed window centred on the primary screen; the
 * window is hidden at first and comes up on top only when the update reports that a change begins.
 * Its callbacks are the link between the update's steps and the label.
 */
#include "app/DBCheckerSplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

TDBCheckerSplash::TDBCheckerSplash(QWidget *parent, std::function<void()> terminateApplication)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Update(std::move(terminateApplication))
{
    setObjectName(QStringLiteral("DBCheckerSplash"));
    setWindowTitle(QStringLiteral("Dorvane 2000 - Datenbankupdate"));
    setFixedSize(291, 37);
    lb_prc = new QLabel(QStringLiteral("Suche Datenbanken..."), this);
    lb_prc->setObjectName(QStringLiteral("lb_prc"));
    lb_prc->setGeometry(8, 12, 275, 16);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Update.OnChangeStarts = [this] {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    };
    Update.OnStep = [this](const QString &text) {
        lb_prc->setText(text);
        // repaint draws the new step text at once instead of scheduling it for a later paint.
        lb_prc->repaint();
    };
    Update.OnFinished = [this] {
        if (isVisible())
            hide();
    };
}

void RunDBCheckerSplash(const TDBCheckerStart &start, std::function<void()> terminateApplication)
{
    // The window lives on the stack, so it is released when the update returns and also when it
    // throws.
    TDBCheckerSplash window(nullptr, std::move(terminateApplication));
    RunDBUpdate(window.Update, start);
}
