// The base of the list dialogs kept for the whole run (the addresses, TAdress_Dlg, and the wine
// kinds, TArten_Dlg): a flat tree of the records' names on the left, kept in step with the
// table by a TMyTreeView, the record's fields on the right, a menu of record commands (F1 help,
// F2 new, F3 search, F4 to F7 first, previous, next, last, F8 delete, F9 print, F10 save), a
// status bar with the running number, and OK, Cancel and Help.
//
// Rules the dialog keeps:
//  - Every node carries the record id; the table follows the selected node by that id, so
//    records with equal names stay apart. A showing selects the caller's record by its id.
//  - Before the selection moves to another node a pending change is saved; when the save is
//    refused (a required field left empty or blank, an error of the engine, the user's No to
//    the save question) the user is told and the selection stays.
//  - Editing follows the data source: typing starts it, Save or OK posts, Esc or Cancel
//    discards. A refused or discarded save leaves tree and table in step.
//  - The table's filter is what the dialog sets while it is shown; closing puts back the
//    filter the table had before, so other windows see their own rows again.
//  - Questions and messages go through the shell's prompter; the settings decide whether
//    deleting asks (AskOnDelete) and whether hints show (ShowQuickTip).
#pragma once

#include "core/DVLNGClass.h"
#include "core/RecordState.h"
#include "dialogs/DVTree.h"

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDaMo;

namespace dv::db
{
class DataSource;
class Table;
} // namespace dv::db
namespace dv::dbui
{
class DBEdit;
class DBMemo;
} // namespace dv::dbui

class TListDlg : public QDialog
{
    Q_OBJECT
public:
    ~TListDlg() override;

    // --- Calls of the data module and the search dialog --------------------------------------
    // Browsing: New, Delete, Search and Help on, Print and Save off; a new record or editing:
    // New, Delete, Search and Print off, Save on. Delete stays off while the list is empty.
    void SetMenuState(TRecordState state);
    // Selects the node whose text equals the name exactly (of equal names, the last).
    void SelectByName(const QString &name);
    // Builds the tree anew from the table's rows.
    void RefreshTree();

    // --- Commands ----------------------------------------------------------------------------
    void bd_NeuClick();
    // Posts a pending change; true when nothing was pending or it was saved. A required field
    // left empty is named in a message and the row stays in editing; a save the data module's
    // question refused drops the change.
    bool bd_SpeichernClick();
    void bd_LoeschenClick();
    void bd_SuchenClick();
    void bd_ErsterClick();
    void bd_ZurueckClick();
    void bd_VorwaertsClick();
    void bd_LetzterClick();
    void OKBtnClick();
    void CancelBtnClick();
    // Esc: discards a pending change, or closes the dialog when there is none.
    void CancelEdit();
    void HilfeBtnClick();

    QTreeWidget *Tree() const { return m_tree; }

    // Help context of the list shown.
    int HelpContext = 0;

protected:
    struct Binding {
        dv::db::Table *table = nullptr;
        dv::db::DataSource *source = nullptr;
        QString nameField; // the tree's text
        QString idField;   // the node's record id
    };

    // daMo, or the program's data module (DaMo) when it is nullptr.
    static TDaMo &ModuleOf(TDaMo *daMo);
    // Builds the frame; the subclass fills FieldPanel() and calls SetNameControls().
    TListDlg(QWidget *parent, TDaMo &daMo, const QString &formName, const QString &treeName,
             Binding binding);

    QWidget *FieldPanel() const { return m_fieldPanel; }
    // Controls of the field panel: a label, and edits and memos bound to a field of the list's
    // data source. limit > 0 allows fewer characters than the field holds.
    QLabel *NewLabel(const char *name, const QString &caption);
    dv::dbui::DBEdit *NewEdit(const char *name, const char *field, int limit = 0);
    dv::dbui::DBMemo *NewMemo(const char *name, const char *field);
    // The name edit (renames the node while typing) and its label (named in the message for an
    // empty name); the memo keeps Enter for its own line breaks.
    void SetNameControls(dv::dbui::DBEdit *nameEdit, QLabel *nameLabel, QPlainTextEdit *memo);
    // Puts the language's captions of the frame on it (not while the language is untranslated);
    // the OK button's caption differs between the dialogs.
    void TranslateFrame(const TLangText &okText);
    QPushButton *OKButton() const { return m_ok; }
    // RefreshTree, the node of the record (by its id; by the name when the list has no record
    // of that id), the hint setting and the menu state: the showing's work.
    void ShowList(const QString &name, qint64 recordId = 0);
    dv::db::Table &table() const { return *m_binding.table; }
    TDaMo &damo() const { return m_damo; }

    // Hooks of the subclasses.
    virtual void FormShow() = 0;
    // Sets the table's filter for this showing (before the tree is built).
    virtual void ApplyFilter() {}
    // Fills the fields of a row just inserted.
    virtual void NewRecord() {}
    // OK: takes the current row's name and id into the public fields.
    virtual void TakeResult() = 0;
    virtual QString DeleteQuestion(const QString &name) const = 0;
    virtual QString DiscardQuestion() const = 0;
    virtual bool SearchAvailable() const { return false; }
    virtual void OpenSearch() {}

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Closing by the window's close box asks as Cancel does.
    void reject() override;
    // Every way of closing puts the table's filter back.
    void done(int result) override;

private:
    QAction *AddCommand(const char *name, const char *caption, void (TListDlg::*handler)());
    bool FormKeyDown(int key);
    void TreeViewChange(QTreeWidgetItem *node, QTreeWidgetItem *previous);
    void NameChange(const QString &text);
    void UpdateNavigation(QTreeWidgetItem *node);
    void SelectCommand(QAction *item, QTreeWidgetItem *node);
    // Moves the node of the record to its place in the name order (ties by id), keeping the
    // selection.
    void PlaceInOrder(qint64 recordId);
    void RestoreFilter();
    // Tells that the name must be filled in and puts the focus on it.
    void RequiredNameMissing();
    // The node of a saved record (nullptr when the tree has none).
    QTreeWidgetItem *NodeOfRecord(qint64 recordId) const;

    TDaMo &m_damo;
    Binding m_binding;
    QTreeWidget *m_tree;
    TMyTreeView m_treeView;
    QSplitter *m_splitter;
    QWidget *m_fieldPanel;
    QLabel *m_statusPanel;
    QPushButton *m_ok, *m_cancel, *m_help;
    QAction *m_new, *m_search, *m_first, *m_prior, *m_next, *m_last, *m_delete, *m_print, *m_save,
        *m_helpItem;
    dv::dbui::DBEdit *m_nameEdit = nullptr;
    QLabel *m_nameLabel = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    bool m_rebuilding = false;
    bool m_showHints = true;
    // The table's filter before the showing.
    bool m_filterSaved = false;
    QString m_savedFilter;
    bool m_savedFiltered = false;
};
