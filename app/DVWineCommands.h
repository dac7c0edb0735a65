// The commands of the main window on the current wine: new, save, delete, the four steps
// through the result tree, search and help, the function keys, Enter and Escape, the hidden
// Ctrl+Alt+Shift keys and the opening of stored web addresses.
//
// Like the result tree they run on any TWineWindow and take its controls from the window's
// table of controls (ControlsOf): the buttons bd_neu, bd_erster, bd_zurueck, bd_vorwaerts,
// bd_letzter (a command runs only while its button is enabled), DBName, DBJahrgang, DBFlasche,
// Preis_KaufBtn, cbWebSearch, DBMemo1 to DBMemo3, the page TSStamm and the items
// m_Ans_NameSchutz and m_Data_... of the menus.
#pragma once

#include "app/DVMainControls.h"
#include "app/DVSortViews.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTreeWidgetItem;
class QWidget;
class TDaMo;

class TWineCommands : public QObject
{
    Q_OBJECT
public:
    TWineCommands(TDaMo &damo, TWineWindow &window, TResultTree &tree, QObject *parent = nullptr);

    // Gives the record menu items, the print item and the help item their handlers and, where
    // they have none, their function keys (F1 help, F2 new, F3 search, F4 first, F5 previous,
    // F6 next, F7 last, F8 delete, F9 print, F10 save); the tree saves through
    // bd_speichernClick before its selection moves.
    void Connect();

    void bd_hilfeClick();
    void bd_neuClick();
    void bd_suchenClick();
    void bd_ersterClick();
    void bd_zurueckClick();
    void bd_vorwaertsClick();
    void bd_letzterClick();
    void bd_loeschenClick();
    void bd_speichernClick();

    // Opens a stored address in the desktop's browser: nothing for "" and the empty template
    // "http://", and only http, https and mailto addresses. True when it was handed on.
    bool OpenURL(const QString &address);
    void URLButtonClick(); // the wine's address W_URL

    // The form's key handler; true when the key is used up.
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);

    // The name field's change handler: the tree's node of the edited wine takes the name (and
    // the vintage when the tree shows vintages).
    void DBNameChange();
    // The text the tree shows for the stored wine of the current row.
    QString SavedTreeText() const;

private:
    static bool Enabled(const QWidget *button);
    void MoveTo(QTreeWidgetItem *node);
    void SetNameLocked(bool locked);

    TDaMo &m_damo;
    TWineWindow &m_window;
    const TMainControls m_ui;
    TResultTree &m_tree;
};

// The result tree and the wine commands on the main window, made once the data module exists
// (first showing) and kept until the window closes. The window forwards its view-box handler
// to Tree().CBAnsichtChange and Escape to Commands().FormKeyDown; the menu items, the tree, the
// view box and the name and vintage fields are connected here.
class TMainWineTree : public QObject
{
    Q_OBJECT
public:
    // A child of the window's form, which keeps it for its keys and view box.
    TMainWineTree(TWineWindow &window, TDaMo &damo);
    ~TMainWineTree() override;
    TMainWineTree(const TMainWineTree &) = delete;
    TMainWineTree &operator=(const TMainWineTree &) = delete;

    TResultTree &Tree() { return *m_tree; }
    TWineCommands &Commands() { return *m_commands; }

private:
    std::unique_ptr<TResultTree> m_tree;
    std::unique_ptr<TWineCommands> m_commands;
};
