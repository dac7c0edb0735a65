/*
 * Shows the rows of a table as a flat, single-column tree, one node per row, with edit controls
 * for the selected row in a panel beside it. Choosing a node moves the table to that row by its
 * id. If a change is pending, it is saved before the selection leaves it, and a saved node is
 * moved to its place in name order. Controls are built with NewLabel, NewEdit and NewMemo, then
 * SetNameControls, then ShowList. ShowList notes the table's filter so that closing through done
 * can put it back. F1 to F10 reach the menu commands through the key filter that SetNameControls
 * installs.
 */
#include "dialogs/DVListDlg.h"

#include "core/Mnemonic.h"
#include "core/TextCut.h"

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "dialogs/DialogParts.h"
#include "platform/db/Collation.h"
#include "platform/db/Error.h"
#include "platform/db/Table.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/Services.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cassert>

using dv::dialogs::Make;

namespace
{

// Starting width of the tree in the splitter; the field panel starts at 440 and takes any extra
// width.
constexpr int TreeWidth = 180;

// An edit that allows fewer characters than its field holds.
class LimitedEdit : public dv::dbui::DBEdit
{
public:
    // A limit of 0 or less is never passed here: NewEdit then makes a plain DBEdit.
    LimitedEdit(int limit, QWidget *parent) : DBEdit(parent), m_limit(limit) {}

protected:
    // The base read may set the edit's maximum length again, so the smaller of that and m_limit is
    // reapplied after every read.
    void readValue(const dv::db::Field *field) override
    {
        DBEdit::readValue(field);
        setMaxLength(std::min(maxLength(), m_limit));
    }

private:
    int m_limit;
};

// Nodes without data give 0, the same id that bd_NeuClick gives a new record's node, so 0 never
// locates a row.
qint64 RecordIdOf(QTreeWidgetItem *node)
{
    const TNodeData *d = NodeData(node);
    return d ? d->RecordID : 0;
}

// The name order of the table's index: the engine's collation, equal names by id.
bool Precedes(QTreeWidgetItem *a, QTreeWidgetItem *b)
{
    // With names "Rhein" and "Rhein" and ids 7 and 3, the node with id 3 comes first.
    if (const int c = dv::db::intlCompare(a->text(0), b->text(0)); c != 0)
        return c < 0;
    return RecordIdOf(a) < RecordIdOf(b);
}

} // namespace

// The given module wins; the global DaMo is the fallback, and one of the two must be set.
TDaMo &TListDlg::ModuleOf(TDaMo *daMo)
{
    assert(daMo || DaMo);
    return daMo ? *daMo : *DaMo;
}

TListDlg::TListDlg(QWidget *parent, TDaMo &daMo, const QString &formName, const QString &treeName,
                   Binding binding)
    : QDialog(parent), m_damo(daMo), m_binding(std::move(binding)), m_tree(new QTreeWidget),
      m_treeView(m_tree)
{
    setObjectName(formName);
    setModal(true);

    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("MainMenu1"));
    // Hidden from the keys' point of view: the function keys reach the commands through the
    // dialog's key filter, each only while its item is enabled.
    m_new = AddCommand("bd_Neu", "Neu", &TListDlg::bd_NeuClick);
    m_search = AddCommand("bd_Suchen", "Suchen", &TListDlg::bd_SuchenClick);
    m_first = AddCommand("bd_Erster", "Erster", &TListDlg::bd_ErsterClick);
    m_prior = AddCommand("bd_Zurueck", "Zurück", &TListDlg::bd_ZurueckClick);
    m_next = AddCommand("bd_Vorwaerts", "Vor", &TListDlg::bd_VorwaertsClick);
    m_last = AddCommand("bd_Letzter", "Letzter", &TListDlg::bd_LetzterClick);
    m_delete = AddCommand("bd_Loeschen", "Löschen", &TListDlg::bd_LoeschenClick);
    // Drucken gets no handler and is disabled below and in SetMenuState.
    m_print = AddCommand("bd_Drucken", "Drucken", nullptr);
    m_save = AddCommand("bd_Speichern", "Speichern", nullptr);
    // bd_SpeichernClick returns a bool, so it cannot be passed to AddCommand, which takes only
    // void handlers.
    connect(m_save, &QAction::triggered, this, [this] { bd_SpeichernClick(); });
    m_helpItem = AddCommand("bd_Hilfe", "Hilfe", &TListDlg::HilfeBtnClick);
    for (QAction *a :
         {m_new, m_search, m_first, m_prior, m_next, m_last, m_delete, m_print, m_save, m_helpItem})
        menu->addAction(a);
    m_print->setEnabled(false);

    m_tree->setParent(this);
    m_tree->setObjectName(treeName);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(1);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setUniformRowHeights(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node, QTreeWidgetItem *previous) {
                TreeViewChange(node, previous);
            });
    // A double-click acts as OK: it saves, takes the result and closes.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });

    m_fieldPanel = new QWidget;
    m_fieldPanel->setObjectName(QStringLiteral("PanelFields"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_fieldPanel);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({TreeWidth, 440});
    // The tree never shrinks below half its width.
    m_tree->setMinimumWidth(TreeWidth / 2);

    const dv::dialogs::ButtonRow buttons = dv::dialogs::MakeButtonRow(this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;
    m_help = buttons.help;
    connect(m_ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(m_help, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(status);
    m_statusPanel->setObjectName(QStringLiteral("StatusBar1_Panel0"));
    m_statusPanel->setMinimumWidth(80);
    status->addWidget(m_statusPanel);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(m_splitter, 1);
    layout->addLayout(buttons.layout);
    layout->addWidget(status);

    // The menus start in browse state, so New is enabled and Save disabled.
    SetMenuState(TRecordState::Browse);
}

TListDlg::~TListDlg() = default;

// With a null handler the action is created but left unconnected.
QAction *TListDlg::AddCommand(const char *name, const char *caption, void (TListDlg::*handler)())
{
    auto *a = Make<QAction>(this, name);
    a->setText(QString::fromUtf8(caption));
    if (handler)
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return a;
}

QLabel *TListDlg::NewLabel(const char *name, const QString &caption)
{
    auto *label = Make<QLabel>(m_fieldPanel, name);
    label->setText(caption);
    return label;
}

// The cut-text notice is attached only to edits without a limit of their own.
dv::dbui::DBEdit *TListDlg::NewEdit(const char *name, const char *field, int limit)
{
    auto *edit =
        limit > 0 ? new LimitedEdit(limit, m_fieldPanel) : new dv::dbui::DBEdit(m_fieldPanel);
    edit->setObjectName(QString::fromLatin1(name));
    edit->bind(m_binding.source, QString::fromLatin1(field));
    // A text longer than its field is stored cut, and the user is told (an edit with a limit
    // of its own takes no more than that).
    if (limit <= 0)
        edit->onTextCut = [this, edit](const QString &stored) {
            // The field is named as the label beside it names it.
            QString caption;
            // If more than one label has this edit as buddy, the last one found names the field.
            for (const QLabel *label : findChildren<QLabel *>())
                if (label->buddy() == edit)
                    caption = StripMnemonic(label->text()).trimmed();
            TellTextCut(caption, stored);
        };
    return edit;
}

dv::dbui::DBMemo *TListDlg::NewMemo(const char *name, const char *field)
{
    auto *memo = Make<dv::dbui::DBMemo>(m_fieldPanel, name);
    // Lines wrap at the memo's edge; there is nothing to scroll sideways.
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->bind(m_binding.source, QString::fromLatin1(field));
    return memo;
}

// The key filter goes only onto widgets that exist at this call, so every control must be created
// before it.
void TListDlg::SetNameControls(dv::dbui::DBEdit *nameEdit, QLabel *nameLabel, QPlainTextEdit *memo)
{
    m_nameEdit = nameEdit;
    m_nameLabel = nameLabel;
    m_memo = memo;
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString &t) { NameChange(t); });
    // The dialog sees every key first, whichever control has the focus.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// When the language module marks itself untranslated, every caption keeps the text it was created
// with.
void TListDlg::TranslateFrame(const TLangText &okText)
{
    if (Language && Language->Untranslated)
        return;
    m_ok->setText(LangText(okText));
    m_cancel->setText(LangText(40011, "Abbrechen"));
    m_help->setText(LangText(12001, "Hilfe"));
    const std::pair<QAction *, TLangText> items[] = {
        {m_helpItem, {12001, "Hilfe"}}, {m_new, {12002, "Neu"}},
        {m_search, {12003, "Suchen"}},  {m_first, {12004, "Erster"}},
        {m_prior, {12005, "Zurück"}},   {m_next, {12006, "Vor"}},
        {m_last, {12007, "Letzter"}},   {m_delete, {12008, "Löschen"}},
        {m_print, {12009, "Drucken"}},  {m_save, {12010, "Speichern"}},
    };
    for (const auto &[item, text] : items)
        item->setText(LangText(text));
}

// --- Showing and closing ------------------------------------------------------------------------

void TListDlg::showEvent(QShowEvent *event)
{
    // Only a show made by the program runs FormShow; a spontaneous show from the window system
    // does not.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// The filter state is stored before RefreshTree, which may change it through ApplyFilter, so that
// RestoreFilter can put the caller's state back.
void TListDlg::ShowList(const QString &name, qint64 recordId)
{
    dv::db::Table &t = table();
    m_filterSaved = t.isActive();
    m_savedFilter = t.filter();
    m_savedFiltered = t.isFiltered();
    RefreshTree();
    // The caller's own record, also where another one bears the same name.
    if (QTreeWidgetItem *own = recordId != 0 ? NodeOfRecord(recordId) : nullptr)
        SelectNode(m_tree, own);
    else
        SelectByName(name);
    // Without a matching name the first record is selected: the fields show it, and OK would
    // return it.
    if (!m_tree->currentItem())
        m_treeView.SelectFirst();
    // Without a Setup object, tooltips are shown.
    m_showHints = !Setup || Setup->ShowQuickTip;
    SetMenuState(t.isEditing() ? TRecordState::Edit : TRecordState::Browse);
    UpdateNavigation(m_tree->currentItem());
}

// The saved filter is restored at most once per ShowList. It is skipped when the table is closed
// or already has that filter.
void TListDlg::RestoreFilter()
{
    if (!m_filterSaved)
        return;
    m_filterSaved = false;
    dv::db::Table &t = table();
    if (!t.isActive() || (t.filter() == m_savedFilter && t.isFiltered() == m_savedFiltered))
        return;
    t.setFilter(m_savedFilter);
    t.setFiltered(m_savedFiltered);
}

// Accept and reject both end here, so the filter is restored however the dialog closes.
void TListDlg::done(int result)
{
    RestoreFilter();
    QDialog::done(result);
}

// Escape and the window's close button go through the discard question in CancelBtnClick.
void TListDlg::reject()
{
    CancelBtnClick();
}

// --- The tree -----------------------------------------------------------------------------------

void TListDlg::RefreshTree()
{
    {
        // While m_rebuilding is set, TreeViewChange ignores the selection changes caused by
        // clearing and refilling the tree.
        QScopedValueRollback rebuilding(m_rebuilding, true);
        m_tree->clear();
        m_treeView.TreeCleared();
        dv::db::Table &t = table();
        if (t.isActive()) {
            dv::db::ControlsDisabled held(t);
            t.first();
            ApplyFilter();
            QList<QTreeWidgetItem *> nodes;
            nodes.reserve(t.recordCount());
            int number = 0;
            for (t.first(); !t.eof(); t.next())
                nodes.append(new TTreeNode(
                    t.field(m_binding.nameField)->asString(),
                    TNodeData(0, ++number, int(t.field(m_binding.idField)->asInteger()))));
            m_tree->addTopLevelItems(nodes);
            t.first();
        }
    }
    UpdateNavigation(m_tree->currentItem());
}

// If several nodes have the name, the last one in the tree is selected; if none has it, the
// selection stays as it is.
void TListDlg::SelectByName(const QString &name)
{
    QTreeWidgetItem *match = nullptr;
    for (QTreeWidgetItem *node : AllNodes(m_tree))
        if (node->text(0) == name)
            match = node;
    if (match)
        SelectNode(m_tree, match);
}

// The record left behind is saved first. A refused save that leaves the table editing puts the
// selection back on previous, under m_rebuilding so that this handler does not run again. If the
// table has left editing, the move goes on.
void TListDlg::TreeViewChange(QTreeWidgetItem *node, QTreeWidgetItem *previous)
{
    if (m_rebuilding)
        return;
    dv::db::Table &t = table();
    // Before the selection moves: the change of the record left is saved.
    if (node && m_save->isEnabled() && t.isEditing() && !bd_SpeichernClick() && t.isEditing()) {
        // Refused: the selection goes back to the record that is still being edited.
        if (previous && AllNodes(m_tree).contains(previous)) {
            QScopedValueRollback back(m_rebuilding, true);
            SelectNode(m_tree, previous);
        }
        return;
    }
    if (!node) {
        UpdateNavigation(nullptr);
        return;
    }
    m_treeView.TrackChange(m_nameEdit ? m_nameEdit->text() : QString(), node);
    UpdateNavigation(node);
    // A new record's node has no row to go to; SelectFirst leaves the table where it is.
    const qint64 id = RecordIdOf(node);
    // Rows are found by the id field, e.g. node id 42 locates the row whose id field is 42.
    if (!m_treeView.Busy && t.isActive() && t.state() != dv::db::DatasetState::Insert && id != 0)
        t.locate({m_binding.idField}, {id});
}

void TListDlg::NameChange(const QString &text)
{
    dv::db::Table &t = table();
    // The tree node follows the name while it is typed, but only while the table is editing or
    // inserting.
    if (t.isEditing())
        m_treeView.SetEditedText(text, RecordStateOf(t.state()));
}

// With 5 nodes, node 5 disables Next and Last, and node 1 disables First and Prior. A single node
// only disables Next and Last. The status reads e.g. "3/5". Delete is updated only while New is
// enabled, that is while browsing.
void TListDlg::UpdateNavigation(QTreeWidgetItem *node)
{
    const int count = NodeCount(m_tree);
    const TNodeData *d = NodeData(node);
    const int number = d ? d->RunningNo : 0;
    bool toFirst = true, toNext = true;
    bool all = d != nullptr && count > 0;
    if (all && number == count) // the last node, also the only one
        toNext = false;
    else if (all && number == 1)
        toFirst = false;
    m_first->setEnabled(all && toFirst);
    m_prior->setEnabled(all && toFirst);
    m_next->setEnabled(all && toNext);
    m_last->setEnabled(all && toNext);
    m_statusPanel->setText(d ? QStringLiteral("%1/%2").arg(number).arg(count) : QString());
    if (m_new->isEnabled())
        m_delete->setEnabled(RecordNodeCount(m_tree) > 0);
}

QTreeWidgetItem *TListDlg::NodeOfRecord(qint64 recordId) const
{
    QTreeWidgetItem *root = m_tree->invisibleRootItem();
    for (int i = 0; i < root->childCount(); ++i)
        if (RecordIdOf(root->child(i)) == recordId)
            return root->child(i);
    return nullptr;
}

// The node is taken out and inserted before the first node that sorts after it. Names "A", "C" and
// "D" with "B" put it at index 1. The selection, running numbers and LastIndex are then set again
// without running TreeViewChange.
void TListDlg::PlaceInOrder(qint64 recordId)
{
    QTreeWidgetItem *root = m_tree->invisibleRootItem();
    QTreeWidgetItem *node = NodeOfRecord(recordId);
    if (!node)
        return;
    QScopedValueRollback moving(m_rebuilding, true);
    QTreeWidgetItem *current = m_tree->currentItem();
    root->takeChild(root->indexOfChild(node));
    int position = 0;
    while (position < root->childCount() && !Precedes(node, root->child(position)))
        ++position;
    root->insertChild(position, node);
    if (current)
        SelectNode(m_tree, current);
    m_treeView.Renumber();
    m_treeView.LastIndex = std::max(0, AbsoluteIndex(m_tree->currentItem()));
}

// --- Menu state
// -----------------------------------------------------------------------------------

void TListDlg::SetMenuState(TRecordState state)
{
    // Save is enabled only while editing or inserting; New, Delete and Search only while browsing;
    // Print never.
    const bool browsing = state == TRecordState::Browse;
    m_new->setEnabled(browsing);
    m_delete->setEnabled(browsing && RecordNodeCount(m_tree) > 0);
    m_search->setEnabled(browsing && SearchAvailable());
    m_helpItem->setEnabled(true);
    m_print->setEnabled(false);
    m_save->setEnabled(!browsing);
}

// --- Commands
// -------------------------------------------------------------------------------------

void TListDlg::bd_NeuClick()
{
    dv::db::Table &t = table();
    if (!t.isActive() || t.isEditing())
        return;
    // Rows are counted before the insert: on an empty table the name edit gets no focus.
    const bool hasRows = !t.isEmpty();
    t.insert();
    NewRecord();
    if (hasRows && m_nameEdit)
        m_nameEdit->setFocus();
    // The new node has no text and id 0 until NodePosted gives it the posted id.
    m_treeView.AddNode(QString(), 0);
    SetMenuState(TRecordState::Insert);
    UpdateNavigation(m_tree->currentItem());
}

// Returns true when there is nothing to save or the post succeeded; false keeps the dialog and the
// selection where they are.
bool TListDlg::bd_SpeichernClick()
{
    dv::db::Table &t = table();
    if (!t.isActive() || !t.isEditing())
        return true;
    const TRecordState stateBefore = RecordStateOf(t.state());
    // A null name field makes the node take the edit's text before the post.
    if (t.field(m_binding.nameField)->isNull() && m_nameEdit)
        m_treeView.SetEditedText(m_nameEdit->text(), stateBefore);
    try {
        t.post();
    } catch (const dv::db::Abort &) {
        // The data module's question dropped the change: the tree follows the stored rows. The
        // edited node need not be the selected one (the save before the selection moves).
        if (stateBefore == TRecordState::Insert)
            m_treeView.CancelEdit(stateBefore, QString());
        else if (QTreeWidgetItem *node = NodeOfRecord(t.field(m_binding.idField)->asInteger()))
            node->setText(0, t.field(m_binding.nameField)->asString());
        UpdateNavigation(m_tree->currentItem());
        return false;
    } catch (const dv::db::EngineError &e) {
        if (e.code() == dv::db::RequiredFieldMissing)
            RequiredNameMissing();
        else
            // The row stays in editing, so that nothing typed is lost; the user may correct it
            // or discard it.
            dv::shell::messageDlg(dv::ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
        return false;
    } catch (const std::exception &e) {
        dv::shell::messageDlg(dv::ErrorText(e), dv::shell::MsgIcon::Error, dv::shell::kOk);
        return false;
    }
    // Read after the post, so a new record's id is the one given to it on posting.
    const qint64 id = t.field(m_binding.idField)->asInteger();
    m_treeView.NodePosted(stateBefore, int(id));
    // The node shows the name as stored, which may be shorter than the one typed.
    if (QTreeWidgetItem *node = NodeOfRecord(id))
        node->setText(0, t.field(m_binding.nameField)->asString());
    PlaceInOrder(id);
    // The table is refreshed after the node is placed.
    t.refresh();
    UpdateNavigation(m_tree->currentItem());
    return true;
}

void TListDlg::RequiredNameMissing()
{
    const QString caption = m_nameLabel ? m_nameLabel->text() : QString();
    dv::shell::messageDlg(
        FormatText(LangText(40016, "Bitte füllen Sie das Feld \"%s\" aus."), caption),
        dv::shell::MsgIcon::Information, dv::shell::kOk);
    if (m_nameEdit)
        m_nameEdit->setFocus();
}

// Deleting needs an enabled item, an open non-empty table and a selected node that stands for a
// record.
void TListDlg::bd_LoeschenClick()
{
    dv::db::Table &t = table();
    if (!m_delete->isEnabled() || !t.isActive() || t.isEmpty() ||
        !IsRecordNode(m_tree->currentItem()))
        return;
    const QString name = t.field(m_binding.nameField)->asString();
    // Without a Setup object, the question is always asked.
    if ((!Setup || Setup->AskOnDelete) &&
        dv::shell::messageDlg(DeleteQuestion(name), dv::shell::MsgIcon::Confirmation,
                              dv::shell::kYesNo) != dv::shell::MsgResult::Yes)
        return;
    t.deleteRecord();
    m_treeView.DeleteSelected();
    UpdateNavigation(m_tree->currentItem());
}

void TListDlg::bd_SuchenClick()
{
    if (m_search->isEnabled())
        OpenSearch();
}

// Navigation does nothing while its item is disabled or when there is no node to go to, e.g. Next
// on the last node.
void TListDlg::SelectCommand(QAction *item, QTreeWidgetItem *node)
{
    if (item->isEnabled() && node)
        SelectNode(m_tree, node);
}

void TListDlg::bd_ErsterClick()
{
    SelectCommand(m_first, FirstNode(m_tree));
}
void TListDlg::bd_ZurueckClick()
{
    SelectCommand(m_prior, PreviousNode(m_tree->currentItem()));
}
void TListDlg::bd_VorwaertsClick()
{
    SelectCommand(m_next, NextNode(m_tree->currentItem()));
}
void TListDlg::bd_LetzterClick()
{
    SelectCommand(m_last, LastNode(m_tree));
}

// A failed save keeps the dialog open; the result is only taken from an open table.
void TListDlg::OKBtnClick()
{
    if (!bd_SpeichernClick())
        return;
    if (table().isActive())
        TakeResult();
    accept();
}

void TListDlg::CancelBtnClick()
{
    // A pending change is discarded only after the user says Yes; No leaves the dialog open and
    // the change in place.
    if (table().isEditing()) {
        if (dv::shell::messageDlg(DiscardQuestion(), dv::shell::MsgIcon::Confirmation,
                                  dv::shell::kYesNo) != dv::shell::MsgResult::Yes)
            return;
        CancelEdit();
    }
    QDialog::reject();
}

// Escape comes here directly: without a pending change it closes the dialog; with one it discards
// it without asking. The node then gets back the stored name, or is removed if the record was new.
void TListDlg::CancelEdit()
{
    dv::db::Table &t = table();
    if (!t.isEditing()) {
        QDialog::reject();
        return;
    }
    const TRecordState state = RecordStateOf(t.state());
    t.cancel();
    t.refresh();
    SetMenuState(TRecordState::Browse);
    m_treeView.CancelEdit(state, t.field(m_binding.nameField)->asString());
    UpdateNavigation(m_tree->currentItem());
}

void TListDlg::HilfeBtnClick()
{
    dv::shell::help().showContext(HelpContext);
}

// --- Keys
// -----------------------------------------------------------------------------------------

bool TListDlg::FormKeyDown(int key)
{
    // Each F-key is consumed even while its item is disabled, so it never reaches the focused
    // control.
    static const struct {
        int key;
        QAction *TListDlg::*item;
    } commands[] = {
        {Qt::Key_F1, &TListDlg::m_helpItem}, {Qt::Key_F2, &TListDlg::m_new},
        {Qt::Key_F3, &TListDlg::m_search},   {Qt::Key_F4, &TListDlg::m_first},
        {Qt::Key_F5, &TListDlg::m_prior},    {Qt::Key_F6, &TListDlg::m_next},
        {Qt::Key_F7, &TListDlg::m_last},     {Qt::Key_F8, &TListDlg::m_delete},
        {Qt::Key_F9, &TListDlg::m_print},    {Qt::Key_F10, &TListDlg::m_save},
    };
    for (const auto &c : commands) {
        if (c.key != key)
            continue;
        QAction *item = this->*c.item;
        if (item->isEnabled())
            item->trigger();
        return true;
    }
    switch (key) {
    // Enter moves the focus on like Tab, except in the memo, where it starts a new line.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_memo && m_memo->hasFocus())
            return false;
        focusNextChild();
        return true;
    case Qt::Key_Escape:
        CancelEdit();
        return true;
    default:
        return false;
    }
}

// Only widgets in this dialog's own window are filtered. Tooltips are swallowed when hints are
// turned off.
bool TListDlg::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    if (w && w->window() == this) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (dv::PressedAlone(*key) && FormKeyDown(key->key()))
                return true;
        } else if (event->type() == QEvent::ToolTip && !m_showHints) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Covers keys that arrive while the dialog itself has the focus, where no filter on a child sees
// them.
void TListDlg::keyPressEvent(QKeyEvent *event)
{
    if (dv::PressedAlone(*event) && FormKeyDown(event->key()))
        return;
    QDialog::keyPressEvent(event);
}
