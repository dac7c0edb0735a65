#include "app/DVWineCommands.h"

#include "app/DVSortViews.h"
#include "core/CompanionLibs.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/OpenAddress.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVTree.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/Prompter.h"
#include "platform/shell/Services.h"
#include "platform/shell/System.h"
#include "ui/Buttons.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

#include <utility>

namespace
{

bool VintageInTree()
{
    return Setup && Setup->VintageInTree;
}

// The key code the status bar reports: letters and digits by their character (as the
// keyboard's virtual codes are), the other keys by the old virtual-key numbering; a key that
// numbering has no code for reports 0, never the toolkit's own number.
int ReportedKeyCode(int key)
{
    if (key < 0x01000000)
        return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    static constexpr std::pair<int, int> kVirtualKeys[] = {
        {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},     {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},       {Qt::Key_Shift, 16},  {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18},         {Qt::Key_Pause, 19},  {Qt::Key_CapsLock, 20},
        {Qt::Key_Escape, 27},      {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},         {Qt::Key_Home, 36},   {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},          {Qt::Key_Right, 39},  {Qt::Key_Down, 40},
        {Qt::Key_Print, 44},       {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
        {Qt::Key_Meta, 91},        {Qt::Key_Menu, 93},   {Qt::Key_NumLock, 144},
        {Qt::Key_ScrollLock, 145},
    };
    for (const auto &[qtKey, code] : kVirtualKeys)
        if (key == qtKey)
            return code;
    return 0;
}

} // namespace

TWineCommands::TWineCommands(TDaMo &damo, TWineWindow &window, TResultTree &tree, QObject *parent)
    : QObject(parent), m_damo(damo), m_window(window), m_ui(ControlsOf(window.Form())), m_tree(tree)
{
}

bool TWineCommands::Enabled(const QWidget *button)
{
    return button && button->isEnabled();
}

void TWineCommands::Connect()
{
    using C = TMainControls;
    struct Command {
        QAction *C::*item;
        Qt::Key key;
        void (TWineCommands::*handler)();
    };
    static constexpr Command kCommands[] = {
        {&C::m_Hilfe_Index, Qt::Key_F1, &TWineCommands::bd_hilfeClick},
        {&C::m_Data_neu, Qt::Key_F2, &TWineCommands::bd_neuClick},
        {&C::m_Data_suchen, Qt::Key_F3, &TWineCommands::bd_suchenClick},
        {&C::m_Data_erster, Qt::Key_F4, &TWineCommands::bd_ersterClick},
        {&C::m_Data_zurueck, Qt::Key_F5, &TWineCommands::bd_zurueckClick},
        {&C::m_Data_vor, Qt::Key_F6, &TWineCommands::bd_vorwaertsClick},
        {&C::m_Data_letzter, Qt::Key_F7, &TWineCommands::bd_letzterClick},
        {&C::m_Data_loeschen, Qt::Key_F8, &TWineCommands::bd_loeschenClick},
        {&C::m_Data_speichern, Qt::Key_F10, &TWineCommands::bd_speichernClick},
    };
    for (const Command &c : kCommands) {
        QAction *item = m_ui.*c.item;
        if (!item)
            continue;
        if (item->shortcut().isEmpty())
            item->setShortcut(QKeySequence(c.key));
        connect(item, &QAction::triggered, this, [this, h = c.handler] { (this->*h)(); });
    }
    if (QAbstractButton *url = m_ui.URLButton)
        connect(url, &QAbstractButton::clicked, this, [this] { URLButtonClick(); });
    m_tree.SavePending = [this] { bd_speichernClick(); };
}

// --- Help and search --------------------------------------------------------------------------

void TWineCommands::bd_hilfeClick()
{
    dv::shell::help().showContext(110);
}

void TWineCommands::bd_suchenClick()
{
    m_window.ShowSearchDialog();
}

// --- Navigation -------------------------------------------------------------------------------

void TWineCommands::MoveTo(QTreeWidgetItem *node)
{
    if (node)
        SelectNode(m_tree.Tree(), node);
}

void TWineCommands::bd_ersterClick()
{
    if (Enabled(m_ui.bd_erster))
        MoveTo(FirstNode(m_tree.Tree()));
}

void TWineCommands::bd_zurueckClick()
{
    if (QTreeWidget *tree = m_tree.Tree(); tree && Enabled(m_ui.bd_zurueck))
        MoveTo(PreviousNode(tree->currentItem()));
}

void TWineCommands::bd_vorwaertsClick()
{
    if (QTreeWidget *tree = m_tree.Tree(); tree && Enabled(m_ui.bd_vorwaerts))
        MoveTo(NextNode(tree->currentItem()));
}

void TWineCommands::bd_letzterClick()
{
    if (Enabled(m_ui.bd_letzter))
        MoveTo(LastNode(m_tree.Tree()));
}

// --- New, save, delete ------------------------------------------------------------------------

void TWineCommands::SetNameLocked(bool locked)
{
    const QAction *protect = m_ui.m_Ans_NameSchutz;
    if (protect && protect->isChecked())
        m_window.SetNameFieldLocked(locked);
}

void TWineCommands::bd_neuClick()
{
    if (!Enabled(m_ui.bd_neu))
        return;
    dv::db::Table &wines = m_damo.TWein;
    {
        const dv::db::ControlsDisabled quiet(wines);
        if (QWidget *record = m_ui.TSStamm) {
            m_window.ShowPage(record);
            m_window.SetRememberedPage(record);
        }
        QComboBox *box = m_tree.ViewBox();
        if (box && box->currentIndex() != 0) {
            {
                const QSignalBlocker silent(box);
                box->setCurrentIndex(0);
            }
            m_tree.CBAnsichtChange(box);
        }

        wines.insert();
        const auto set = [&wines](const char *field, const QVariant &value) {
            wines.field(QString::fromLatin1(field))->setValue(value);
        };
        set("W_Katalog", QString::fromLatin1(CatalogMarker));
        set("W_Verstecken", false);
        set("W_System", false);
        set("W_Subskript", false);
        set("W_Datum_A", dv::shell::clockService().now());
        int currency = Setup ? Setup->DefCurrency : 0;
        if (!CurrencyAt(currency))
            currency = 0;
        set("W_Waehrung", currency);
        if (QAbstractButton *button = m_ui.Preis_KaufBtn)
            SetCurrencyButton(button, currency);
        // The fourth bottle size of the list, when the list has one.
        const QComboBox *bottles = m_ui.DBFlasche;
        const QStringList sizes = m_damo.BottleTypes;
        if (bottles && bottles->count() > 3)
            set("W_Flasche", bottles->itemText(3));
        else if (sizes.size() > 3)
            set("W_Flasche", sizes[3]);
        m_window.ClearLabelPicture();

        if (QTreeWidget *tree = m_tree.Tree())
            tree->setFocus();
        SetNameLocked(false);
        // Also in an empty cellar: the first keys a new user types are the wine's name.
        if (QWidget *name = m_ui.DBName)
            name->setFocus();
        m_tree.TreeView.AddNode(wines.field(QStringLiteral("W_Name"))->asString(), 0);
        m_window.SetMenuState(TRecordState::Insert);
        m_window.ChooseWineType(1);
    }
}

void TWineCommands::DBNameChange()
{
    dv::db::Table &wines = m_damo.TWein;
    const QLineEdit *name = m_ui.DBName;
    QString text = name ? name->text() : wines.field(QStringLiteral("W_Name"))->asString();
    if (VintageInTree()) {
        const QComboBox *vintage = m_ui.DBJahrgang;
        text += QStringLiteral(" (") +
                (vintage ? vintage->currentText()
                         : wines.field(QStringLiteral("W_Jahrgang"))->asString()) +
                QLatin1Char(')');
    }
    m_tree.TreeView.SetEditedText(text, RecordStateOf(wines.state()));
}

QString TWineCommands::SavedTreeText() const
{
    const dv::db::Table &wines = m_damo.TWein;
    QString text = wines.field(QStringLiteral("W_Name"))->asString();
    if (VintageInTree())
        text += QStringLiteral(" (") + wines.field(QStringLiteral("W_Jahrgang"))->asString() +
                QLatin1Char(')');
    return text;
}

void TWineCommands::bd_speichernClick()
{
    dv::db::Table &wines = m_damo.TWein;
    const TRecordState state = RecordStateOf(wines.state());
    const int generation = m_tree.Generation();
    TMyTreeView &tv = m_tree.TreeView;
    // The saved wine's id, taken from the post itself: a rebuild that the post causes moves
    // the table before the post returns.
    qint64 id = wines.field(QStringLiteral("W_WeinID"))->asInteger();
    if (wines.isEditing()) {
        if (wines.field(QStringLiteral("W_Name"))->asString().isEmpty())
            DBNameChange();
        try {
            if (const qint64 key = wines.post())
                id = key;
        } catch (const dv::db::Abort &) {
            // The save was refused at the question and the change dropped: a new wine leaves
            // no node behind, an edited one shows its stored text again.
            if (generation == m_tree.Generation())
                tv.CancelEdit(state, SavedTreeText());
            SetNameLocked(true);
            return;
        }
    }
    if (generation == m_tree.Generation()) {
        tv.NodePosted(state, m_tree.ViewBox() ? m_tree.ViewBox()->currentIndex() : 0, int(id));
    } else if (state == TRecordState::Insert || state == TRecordState::Edit) {
        // The save rebuilt the tree: the saved wine is found again by its id.
        m_tree.SelectWineNode(QString(), int(id));
    }
    wines.refresh();
    if (QTreeWidget *tree = m_tree.Tree()) {
        // The node shows the name as stored, which may be shorter than the one typed.
        QTreeWidgetItem *node = tree->currentItem();
        if ((state == TRecordState::Insert || state == TRecordState::Edit) && IsRecordNode(node) &&
            NodeData(node)->RecordID == id &&
            wines.field(QStringLiteral("W_WeinID"))->asInteger() == id)
            node->setText(0, SavedTreeText());
        m_tree.TreeViewWeineChange(node);
    }
    SetNameLocked(true);
}

void TWineCommands::bd_loeschenClick()
{
    QTreeWidget *tree = m_tree.Tree();
    QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
    const TNodeData *data = NodeData(node);
    // Only the node of a stored wine stands for a row that can go: a group node or the node of
    // a wine not saved yet deletes nothing.
    if (!IsRecordNode(node) || !data || data->RunningNo <= 0)
        return;
    dv::db::Table &wines = m_damo.TWein;
    if (!wines.isActive())
        return;
    if (wines.state() == dv::db::DatasetState::Insert)
        return;
    if (wines.field(QStringLiteral("W_WeinID"))->asInteger() != data->RecordID) {
        if (wines.isEditing())
            return;
        if (!wines.findKey({data->RecordID}))
            return;
    }
    const bool hasBookings =
        m_damo.TKeller.isActive() && m_damo.TKeller.recordCount() > 0 &&
        m_damo.TKeller.field(QStringLiteral("W_WeinID"))->asInteger() == data->RecordID;
    const QString suffix =
        hasBookings ? LangText(90019, "(inkl. der Kellerbucheinträge)") : QString();
    if (Setup && Setup->AskOnDelete) {
        const QString question =
            FormatText(LangText(90010, "Wollen Sie den Datensatz \"%s\" %s wirklich löschen?"),
                       wines.field(QStringLiteral("W_Name"))->asString(), suffix);
        if (dv::shell::messageDlg(question, dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo) !=
            dv::shell::MsgResult::Yes)
            return;
    }
    wines.deleteRecord();
    m_tree.TreeView.DeleteSelected();
    if (wines.recordCount() == 0)
        m_window.SetNavigationState(1, 0);
    // The node that took the deleted one's place is shown as a move to it shows it: the
    // status bar's position and count of the renumbered tree, its wine on the pages.
    if (tree->currentItem())
        m_tree.ReturnToSelectedNode();
    else
        m_window.SetStatusPanel(1, QStringLiteral("0/0"));
}

// --- Addresses --------------------------------------------------------------------------------

bool TWineCommands::OpenURL(const QString &address)
{
    if (address.isEmpty() || address == QLatin1String("http://"))
        return false;
    return OpenAddressForUser(address);
}

void TWineCommands::URLButtonClick()
{
    if (m_damo.TWein.isActive())
        OpenURL(m_damo.TWein.field(QStringLiteral("W_URL"))->asString());
}

// --- Keys -------------------------------------------------------------------------------------

bool TWineCommands::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    QWidget *focus = QApplication::focusWidget();
    const auto focusIn = [focus](const QWidget *w) {
        return w && focus && (focus == w || w->isAncestorOf(focus));
    };

    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (focusIn(m_ui.cbWebSearch))
            m_window.RunWebSearch();
        if (focusIn(m_ui.DBMemo1) || focusIn(m_ui.DBMemo2) || focusIn(m_ui.DBMemo3))
            return false; // a new line in the memo
        if (focus) {
            // On to the next control, as Tab would.
            // The parts of the control itself (the edit field of a drop-down list) are not
            // the next control.
            QWidget *next = focus->nextInFocusChain();
            while (next && next != focus &&
                   (focus->isAncestorOf(next) || !next->isVisible() || !next->isEnabled() ||
                    !(next->focusPolicy() & Qt::TabFocus)))
                next = next->nextInFocusChain();
            if (next && next != focus)
                next->setFocus(Qt::TabFocusReason);
        }
        return true;
    }

    if (key == Qt::Key_Escape) {
        dv::db::Table &wines = m_damo.TWein;
        if (!wines.isEditing())
            return false;
        const TRecordState state = RecordStateOf(wines.state());
        wines.cancel();
        wines.refresh();
        m_window.SetMenuState(TRecordState::Browse);
        m_tree.TreeView.CancelEdit(state, SavedTreeText());
        // The new wine's node is gone and another one selected: the buttons follow that one.
        if (QTreeWidget *tree = m_tree.Tree(); tree && state == TRecordState::Insert)
            m_tree.TreeViewWeineChange(tree->currentItem());
        return true;
    }

    const Qt::KeyboardModifiers all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    if ((shift & all) != all)
        return false;
    switch (key) {
    case Qt::Key_I:
        m_window.SetStatusPanel(0, QStringLiteral("Version: ") + VersionRec.FileVersion);
        break;
    case Qt::Key_M:
        m_window.ShowReferencesItemOnce();
        break;
    case Qt::Key_T:
        m_window.ToggleTicker();
        break;
    default:
        m_window.SetStatusPanel(0, QStringLiteral("Key ") + QString::number(ReportedKeyCode(key)) +
                                       QStringLiteral(" pushed!"));
        break;
    }
    return true;
}

// --- On the main window -----------------------------------------------------------------------

TMainWineTree::TMainWineTree(TWineWindow &window, TDaMo &damo)
    : QObject(window.Form()), m_tree(std::make_unique<TResultTree>(damo, window)),
      m_commands(std::make_unique<TWineCommands>(damo, window, *m_tree))
{
    setObjectName(QStringLiteral("MainWineTree"));
    m_tree->Connect();
    m_commands->Connect();
    // The node of the wine being edited follows its name and vintage as they are typed.
    const TMainControls ui = ControlsOf(window.Form());
    if (QLineEdit *name = ui.DBName)
        connect(name, &QLineEdit::textChanged, this, [this] { m_commands->DBNameChange(); });
    if (QComboBox *vintage = ui.DBJahrgang)
        connect(vintage, &QComboBox::currentTextChanged, this,
                [this] { m_commands->DBNameChange(); });
}

TMainWineTree::~TMainWineTree() = default;
