// The main window's commands of the bottle tags: the tag assistant over all tags (Functions
// menu m_Fkt_Cuvora, a double-click on the tag indicator imCuvora), the current wine's tags
// (menu m_Bearb_CuvoraTagInfo, button Cuvora_Btn) and the quick withdrawal (m_Fkt_QuickBook).
// Taken from the form's table of controls; owned by the form.
#pragma once

#include "app/DVMainControls.h"

#include <QObject>

#include <functional>

class QDialog;
class QWidget;
class TDaMo;

class TTagControls : public QObject
{
    Q_OBJECT
public:
    // saveWine: the window's save command, run first when the wine record is being edited;
    // tagIndicator: shows the state of the automatic tags again after the tag assistant.
    TTagControls(QWidget *form, TDaMo &daMo, std::function<void()> saveWine,
                 std::function<void()> tagIndicator);

    // Shows a dialog modally (tests answer it instead).
    std::function<void(QDialog &)> ShowDialog;
    // Rebuilds the window's result tree (after the quick withdrawal took bottles out); none:
    // the window has no tree.
    std::function<void()> RebuildTree;

    // mode 0 all tags, 1 the current wine's; fromFunctions: opened from the Functions menu (the
    // window then counts one bottle).
    void m_Fkt_CuvoraClick(int mode, bool fromFunctions);
    void m_Fkt_QuickBookClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Saves a wine being edited; false when it still is (the save was refused).
    bool WineSaved();

    QWidget *m_form;
    const TMainControls m_ui;
    TDaMo &m_daMo;
    std::function<void()> m_saveWine;
    std::function<void()> m_tagIndicator;
};
