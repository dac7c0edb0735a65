// The grape-variety dialog: the tree and its filter, the detail lists, the synonym jump, the
// five slots and the commands.
#include "dialogs/DVSorten.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "dialogs/DVSuchen.h"
#include "platform/db/Collation.h"
#include "platform/shell/Services.h"

#include <QAction>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace
{

// Runs the grape-variety dialog. RefreshTree turns each row of the data module's grape table into
// one flat tree node holding its running number, S_SortenID and stored name. Selecting a node
// moves the table to that row, and the table's row-change signal then refills the synonym and
// country lists through ShowDataChange. The filter menu switches the table's filter and rebuilds
// the tree, with m_rebuilding keeping the handlers from moving the table while the tree changes.
// PickForWine sets the public input fields and runs exec. The non-spontaneous show event calls
// FormShow, which reads those fields, filters the table and fills the five slots. OKBtnClick
// writes the output fields, and done always turns the table filter off.
enum NodeRole { NumberRole = Qt::UserRole, IdRole, NameRole };

// Blanks inside a list item are held as no-break spaces and turned back into plain spaces before
// names are looked up or selected.
constexpr QChar NoBreakSpace(0x00A0);
// A synonym item ending in '!' names the parent variety; it is shown bold and is the target of the
// jump button.
constexpr QChar ParentMark = QLatin1Char('!');

// A text as the dialog shows it: with digraphs unless the language is German.
QString Shown(const QString &text)
{
    // Only the language code "DE" keeps the umlauts.
    return LanguageFilterCode() != QLatin1String("DE") ? UmlautsToDigraphs(text) : text;
}

// The items of a comma-separated field: ", " and "," separate, blanks within an item stay
// (as no-break spaces, which the comma text does not split at).
QStringList FieldItems(const QString &text)
{
    // For "Pinot Noir, Riesling", ", " becomes "," and the blank in "Pinot Noir" becomes a
    // no-break space before the text is split into items.
    QString items = text;
    items.replace(QStringLiteral(", "), QStringLiteral(","));
    items.replace(QLatin1Char(' '), NoBreakSpace);
    return SplitCommaText(items);
}

void SortItems(QStringList &items)
{
    // Sorts with the database's international compare, not by code point.
    std::sort(items.begin(), items.end(),
              [](const QString &a, const QString &b) { return dv::db::intlCompare(a, b) < 0; });
}

void FillList(QListWidget *list, const QStringList &items,
              const std::function<bool(const QString &)> &bold)
{
    // Clears first, so an empty list leaves the box empty.
    list->clear();
    for (const QString &text : items) {
        auto *item = new QListWidgetItem(text, list);
        if (bold(text)) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
    }
}

} // namespace

// --- The tree ---------------------------------------------------------------------------------

int TSorten_Dlg::NodeNumber(const QTreeWidgetItem *node)
{
    // A null node gives 0, which TreeViewSortenChange rejects as a row number.
    return node ? node->data(0, NumberRole).toInt() : 0;
}
int TSorten_Dlg::NodeId(const QTreeWidgetItem *node)
{
    return node ? node->data(0, IdRole).toInt() : 0;
}
QString TSorten_Dlg::NodeName(const QTreeWidgetItem *node)
{
    return node ? node->data(0, NameRole).toString() : QString();
}

// topLevelItem gives nullptr for an index out of range, which SelectNode ignores; this covers
// Node(-1) and Node(count).
QTreeWidgetItem *TSorten_Dlg::Node(int index) const
{
    return TreeViewSorten->topLevelItem(index);
}

int TSorten_Dlg::CurrentNodeIndex() const
{
    QTreeWidgetItem *current = TreeViewSorten->currentItem();
    // -1 when no node is current, so the status shows 0 and navigation is disabled.
    return current ? TreeViewSorten->indexOfTopLevelItem(current) : -1;
}

void TSorten_Dlg::RefreshTree()
{
    // Clearing and adding nodes emits currentItemChanged; the flag makes TreeViewSortenChange
    // ignore those signals. The rollback restores the value held before, so a nested use inside
    // m_Filter_AlleClick stays set.
    QScopedValueRollback rebuilding(m_rebuilding, true);
    TreeViewSorten->clear();
    if (m_daMo && m_daMo->TSorten.isActive()) {
        dv::db::Table &grapes = m_daMo->TSorten;
        const QColor synonymColour = palette().color(QPalette::Disabled, QPalette::WindowText);
        const QColor varietyColour = palette().color(QPalette::Active, QPalette::WindowText);
        QList<QTreeWidgetItem *> nodes;
        try {
            dv::db::ControlsDisabled quiet(grapes);
            int number = 0;
            for (grapes.first(); !grapes.eof(); grapes.next()) {
                dv::db::Field *name = grapes.field(QStringLiteral("S_Name"));
                auto *node = new QTreeWidgetItem(QStringList{name->displayText()});
                // Numbers start at 1 to match recNo, so the third row walked gets 3.
                node->setData(0, NumberRole, ++number);
                node->setData(0, IdRole,
                              int(grapes.field(QStringLiteral("S_SortenID"))->asInteger()));
                node->setData(0, NameRole, name->asString());
                const bool synonym = grapes.field(QStringLiteral("S_IsSyno"))->asBoolean();
                // Synonym rows are drawn in the disabled text colour and real varieties in the
                // normal one.
                node->setForeground(0, synonym ? synonymColour : varietyColour);
                nodes << node;
            }
            // The walk ends at eof; the table goes back to its first row.
            grapes.first();
        } catch (...) {
            // Nodes not yet handed to the tree are deleted before the error is passed on.
            qDeleteAll(nodes);
            throw;
        }
        TreeViewSorten->addTopLevelItems(nodes);
    }
    // Position 0 disables all four navigation items until a node is selected.
    SetNavigationState(0, TreeViewSorten->topLevelItemCount());
}

void TSorten_Dlg::SelectNode(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // setCurrentItem emits no change for the node that is already current, so the handler is
    // called directly to sync the table row and the panels.
    if (TreeViewSorten->currentItem() == node)
        TreeViewSortenChange();
    else
        TreeViewSorten->setCurrentItem(node);
    TreeViewSorten->scrollToItem(node);
}

void TSorten_Dlg::TreeViewSortenChange()
{
    QTreeWidgetItem *node = TreeViewSorten->currentItem();
    if (m_rebuilding || !node || !m_daMo)
        return;
    // The node's number is its row's place in the filtered order; the id confirms the row.
    dv::db::Table &grapes = m_daMo->TSorten;
    const int number = NodeNumber(node);
    // A row number outside 1 to recordCount (for example 0 from a null node) leaves the table
    // where it is.
    if (grapes.isActive() && number >= 1 && number <= grapes.recordCount()) {
        if (grapes.recNo() != number)
            grapes.setRecNo(number);
        // If the table order changed since the tree was built, the id check catches it. For
        // example, node 5 with id 42 lands on a row holding id 40, so the table is located to id
        // 42.
        if (grapes.field(QStringLiteral("S_SortenID"))->asInteger() != NodeId(node))
            grapes.locate({QStringLiteral("S_SortenID")}, {NodeId(node)});
    }
    const int count = TreeViewSorten->topLevelItemCount();
    // For the third of 120 nodes this shows "3/120".
    m_panels[0]->setText(QStringLiteral("%1/%2").arg(CurrentNodeIndex() + 1).arg(count));
    SetNavigationState(CurrentNodeIndex() + 1, count);
}

void TSorten_Dlg::SetNavigationState(int position, int count)
{
    bool back = true;
    bool forward = true;
    // With no nodes or no selection, all four items are disabled.
    if (count <= 0 || position <= 0) {
        back = forward = false;
    } else if (position == count) {
        // Checked before position 1: with count 1 and position 1, First and Back stay enabled, and
        // Back then asks for Node(-1), which is null and ignored.
        forward = false; // also for a single node
    } else if (position == 1) {
        back = false;
    }
    Item("bd_Erster")->setEnabled(back);
    Item("bd_Zurueck")->setEnabled(back);
    Item("bd_Vorwaerts")->setEnabled(forward);
    Item("bd_Letzter")->setEnabled(forward);
}

void TSorten_Dlg::bd_ErsterClick()
{
    // Each move checks its item's state, so a direct call keeps to the same limits as the menu.
    if (Item("bd_Erster")->isEnabled())
        SelectNode(Node(0));
}
void TSorten_Dlg::bd_ZurueckClick()
{
    if (Item("bd_Zurueck")->isEnabled())
        SelectNode(Node(CurrentNodeIndex() - 1));
}
void TSorten_Dlg::bd_VorwaertsClick()
{
    if (Item("bd_Vorwaerts")->isEnabled())
        SelectNode(Node(CurrentNodeIndex() + 1));
}
void TSorten_Dlg::bd_LetzterClick()
{
    if (Item("bd_Letzter")->isEnabled())
        SelectNode(Node(TreeViewSorten->topLevelItemCount() - 1));
}

void TSorten_Dlg::SelectByName(const QString &name)
{
    // Drops the result; SBGoToSynoClick uses SelectVarietyByName to learn whether a node was
    // found.
    SelectVarietyByName(name);
}

bool TSorten_Dlg::SelectVarietyByName(const QString &name)
{
    QTreeWidgetItem *found = nullptr;
    for (int i = 0; i < TreeViewSorten->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = Node(i);
        // Compares both the shown text, which may hold digraphs, and the stored name. The loop
        // runs to the end, so with several matches the last one wins.
        if (node->text(0) == name || NodeName(node) == name)
            found = node;
    }
    if (!found)
        return false;
    // The node current before the jump is remembered only when a match exists, so
    // SBBackToSyncoClick can return to it.
    if (QTreeWidgetItem *current = TreeViewSorten->currentItem()) {
        m_rememberedId = NodeId(current);
        m_rememberedText = current->text(0);
    }
    SelectNode(found);
    return true;
}

bool TSorten_Dlg::SelectById(int varietyId)
{
    for (int i = 0; i < TreeViewSorten->topLevelItemCount(); ++i) {
        // The first node with the id wins.
        if (NodeId(Node(i)) == varietyId) {
            SelectNode(Node(i));
            return true;
        }
    }
    return false;
}

void TSorten_Dlg::TreeViewSortenDblClick()
{
    // Into the first slot without a name.
    for (int k = 1; k <= BlendSlotCount; ++k) {
        // Slots are tried 1 to 5; when every slot has a name, the double click does nothing.
        if (m_names[k - 1]->text().isEmpty()) {
            GetRebsorteBtnClick(k);
            return;
        }
    }
}

// --- Filter -----------------------------------------------------------------------------------

void TSorten_Dlg::m_Filter_AlleClick(int mode)
{
    // A mode outside the filter items is ignored.
    if (mode < 0 || mode >= m_filterItems.size())
        return;
    // The items are checked here as well, so a call not coming from the menu also updates the
    // marks.
    for (int tag = 0; tag < m_filterItems.size(); ++tag)
        m_filterItems[tag]->setChecked(tag == mode);
    m_filterMode = mode;
    if (m_daMo)
        m_daMo->GrapeFilter = mode;
    m_panels[2]->setText(QStringLiteral(" Filter: ") +
                         m_filterItems[mode]->text().remove(QLatin1Char('&')));
    {
        QScopedValueRollback rebuilding(m_rebuilding, true);
        if (m_daMo && m_daMo->TSorten.isActive()) {
            // Mode 0 turns the table filter off; any other mode turns it on, and the data module
            // applies GrapeFilter.
            m_daMo->TSorten.setFiltered(mode != 0);
            m_daMo->TSorten.refilter();
        }
        // The remembered variety may be filtered out.
        SBBackToSynco->setEnabled(SBBackToSynco->isEnabled() && mode == 0);
        // Rebuilt inside the rollback scope so the table's row changes during the refilter and
        // rebuild move nothing.
        RefreshTree();
    }
    TreeViewSorten->setFocus();
    // Runs after the flag is restored, so selecting the first node moves the table and fills the
    // lists.
    SelectNode(Node(0));
}

// --- Detail -----------------------------------------------------------------------------------

void TSorten_Dlg::ShowDataChange()
{
    // FormShow calls it once the dialog is visible; while hidden or rebuilding, row changes are
    // ignored.
    if (!isVisible() || m_rebuilding)
        return;
    DBS_SynonymeChange();
    DBS_VorkommenChange();
}

void TSorten_Dlg::DBS_SynonymeChange()
{
    const dv::db::Table *grapes = m_daMo ? &m_daMo->TSorten : nullptr;
    // With no module, an inactive table or no rows, the list is emptied and the jump button
    // disabled.
    const bool row = grapes && grapes->isActive() && !grapes->isEmpty();
    QStringList items =
        row ? FieldItems(Shown(grapes->field(QStringLiteral("S_Synonyme"))->asString()))
            : QStringList();
    SortItems(items);
    // Digraphs are applied before splitting, so items and their '!' marks appear as they will be
    // matched against node texts.
    FillList(ListBox1, items, [](const QString &t) { return t.endsWith(ParentMark); });
    // The jump is offered only when the current row is itself a synonym (S_IsSyno).
    SBGoToSyno->setEnabled(row && grapes->field(QStringLiteral("S_IsSyno"))->asBoolean());
}

void TSorten_Dlg::DBS_VorkommenChange()
{
    const dv::db::Table *grapes = m_daMo ? &m_daMo->TSorten : nullptr;
    if (!grapes || !grapes->isActive() || grapes->isEmpty()) {
        ListBox2->clear();
        return;
    }
    // Country codes are shown by the country's name where the country table knows them.
    QHash<QString, QString> countries;
    // CountryMap lines are "code=name". A line with no '=' or with '=' first (eq 0 or -1) is
    // skipped, and codes are stored in upper case.
    for (const QString &line : m_daMo->CountryMap) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            countries.insert(line.left(eq).toUpper(), line.mid(eq + 1));
    }
    const auto countryName = [&](const QString &code) {
        // "de" looks up "DE". An unknown code is shown as given, including its no-break spaces.
        return countries.value(code.toUpper().replace(NoBreakSpace, QLatin1Char(' ')), code);
    };
    QStringList items = FieldItems(grapes->field(QStringLiteral("S_Vorkommen"))->asString());
    for (QString &item : items)
        item = countryName(item);
    SortItems(items);
    const QString origin = grapes->field(QStringLiteral("S_Origin"))->asString().trimmed();
    // The origin is mapped the same way; the item equal to its name is shown bold, and none when
    // the origin is empty.
    const QString originName = origin.isEmpty() ? QString() : countryName(origin);
    FillList(ListBox2, items,
             [&](const QString &t) { return !originName.isEmpty() && t == originName; });
}

void TSorten_Dlg::SBGoToSynoClick()
{
    // Uses the first item carrying the parent mark and stops there; with none, nothing happens.
    for (int i = 0; i < ListBox1->count(); ++i) {
        QString parent = ListBox1->item(i)->text();
        if (!parent.endsWith(ParentMark))
            continue;
        parent.chop(1);
        parent.replace(NoBreakSpace, QLatin1Char(' '));
        // The item's text may hold digraphs, which still match because SelectVarietyByName also
        // compares each node's shown text. Back is enabled only when a node was found.
        SBBackToSynco->setEnabled(SelectVarietyByName(parent.trimmed()));
        return;
    }
}

void TSorten_Dlg::SBBackToSyncoClick()
{
    // Disabled first, so it allows one return per jump.
    SBBackToSynco->setEnabled(false);
    // The id is tried first; the text serves when the id is 0 or not in the current tree.
    if (!SelectById(m_rememberedId))
        SelectVarietyByName(m_rememberedText);
}

// --- Slots ------------------------------------------------------------------------------------

void TSorten_Dlg::GetRebsorteBtnClick(int slot)
{
    if (slot < 1 || slot > BlendSlotCount || !m_daMo || !TreeViewSorten->currentItem())
        return;
    const dv::db::Table &grapes = m_daMo->TSorten;
    if (!grapes.isActive() || grapes.isEmpty())
        return;
    // The name comes from the table's current row, which follows the selected node.
    m_names[slot - 1]->setText(grapes.field(QStringLiteral("S_Name"))->displayText());
    // Only slot 1 records the id; VarietyID stays 0 unless slot 1 is picked during this showing.
    if (slot == 1)
        VarietyID = int(grapes.field(QStringLiteral("S_SortenID"))->asInteger());
}

TBlend TSorten_Dlg::Slots() const
{
    TBlend grapes;
    for (int k = 0; k < BlendSlotCount; ++k)
        grapes[k] = {m_names[k]->text(), m_percents[k]->value()};
    return grapes;
}

void TSorten_Dlg::FillSlots()
{
    // Splits the wine's main variety and blend string into the slots.
    const TBlend grapes = ParseBlend(VarietyName, Blend);
    for (int k = 0; k < BlendSlotCount; ++k) {
        // Truncated to NameLength, the same limit the fields enforce.
        m_names[k]->setText(grapes[k].Name.left(NameLength));
        m_percents[k]->setValue(grapes[k].Percent);
    }
    m_filledSlots = Slots();
    // The snapshot is taken after truncation, so OKBtnClick compares against what the user
    // actually saw; m_blendFits records whether the slots hold the whole string.
    m_blendFits = BlendFitsSlots(m_filledSlots, Blend);
}

// --- Showing, accepting, closing --------------------------------------------------------------

void TSorten_Dlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring a minimized window;
    // only a show by the program runs FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TSorten_Dlg::FormShow()
{
    // Both outputs are reset so nothing from an earlier showing leaks into this one.
    Accepted = false;
    // Only a pick in this showing names the wine's main variety.
    VarietyID = 0;
    if (m_daMo && m_daMo->TSorten.isActive()) {
        // The table is filtered for the whole showing; FormClose turns the filter off again.
        m_daMo->TSorten.setFiltered(true);
        m_daMo->TSorten.refilter();
    }
    ApplyHints();
    RefreshTree();
    TreeViewSorten->setFocus();
    // The first node is a fallback when neither the id nor the name below finds one.
    SelectNode(Node(0));
    // An id above 0 that is in the tree wins. Otherwise the name is tried when it is not empty, so
    // id 0 or a filtered-out id 17 falls back to the name.
    if (!(CurrentVarietyID > 0 && SelectById(CurrentVarietyID)) && !VarietyName.isEmpty())
        SelectVarietyByName(VarietyName);
    // Called directly because the row may not have changed since the tree was rebuilt.
    ShowDataChange();
    FillSlots();
}

void TSorten_Dlg::OKBtnClick()
{
    // When the built blend strings of the current and the filled slots are equal, Blend keeps the
    // string handed in unchanged.
    const TBlend grapes = Slots();
    // Slots whose blend part the user left alone keep the wine's string as it stands, also one
    // the slots could not show whole; only the main variety may have changed.
    if (BuildBlend(grapes) == BuildBlend(m_filledSlots)) {
        // The main variety is updated even on this path.
        VarietyName = grapes[0].Name;
        Accepted = true;
        accept();
        return;
    }
    // Only the two faults handled below stop the dialog; any other result proceeds to build the
    // blend.
    const TBlendCheck check = CheckBlend(grapes);
    if (check.Fault == BlendFault::NameWithSeparator) {
        dv::shell::messageDlg(
            FormatText(LangText(40567, "Der Name der %d. Rebsorte darf weder \"/\" noch \"%%\" "
                                       "enthalten, weil diese Zeichen die Angaben zum Cuvée "
                                       "trennen."),
                       check.Slot),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
        // Check.Slot is 1-based, so slot 3 focuses m_names[2].
        m_names[check.Slot - 1]->setFocus();
        return;
    }
    if (check.Fault == BlendFault::TooLong) {
        dv::shell::messageDlg(
            FormatText(LangText(40568, "Die Angaben zum Cuvée sind %d Zeichen lang; gespeichert "
                                       "werden können höchstens %d. Bitte kürzen Sie die Namen "
                                       "oder lassen Sie eine Rebsorte weg."),
                       check.Length, BlendFieldSize),
            dv::shell::MsgIcon::Warning, dv::shell::kOk);
        // The dialog stays open so the user can shorten names or clear a slot.
        return;
    }
    const QString blend = BuildBlend(grapes);
    // A string the slots did not hold whole loses text when it is replaced: the user decides.
    if (!m_blendFits) {
        const QString question =
            blend.isEmpty()
                ? FormatText(LangText(40569, "Die bisherigen Angaben zum Cuvée \"%s\" passen "
                                             "nicht vollständig in die fünf Rebsorten. Sollen sie "
                                             "gelöscht werden?"),
                             Blend)
                : FormatText(LangText(40570, "Die bisherigen Angaben zum Cuvée \"%s\" passen "
                                             "nicht vollständig in die fünf Rebsorten. Sollen sie "
                                             "durch \"%s\" ersetzt werden?"),
                             Blend, blend);
        // Answering No keeps the dialog open and the wine's string unchanged.
        if (dv::shell::messageDlg(question, dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo) !=
            dv::shell::MsgResult::Yes)
            return;
    }
    VarietyName = grapes[0].Name;
    Blend = blend;
    Accepted = true;
    accept();
}

void TSorten_Dlg::done(int result)
{
    // accept and reject both end here, so the table filter is turned off on every close, including
    // Esc.
    FormClose();
    QDialog::done(result);
}

void TSorten_Dlg::FormClose()
{
    // Leaves the grape table unfiltered for other users of the data module.
    if (m_daMo && m_daMo->TSorten.isActive())
        m_daMo->TSorten.setFiltered(false);
}

std::optional<TGrapePick> TSorten_Dlg::PickForWine(const QString &varietyName, const QString &blend,
                                                   int varietyId)
{
    VarietyName = varietyName;
    Blend = blend;
    CurrentVarietyID = varietyId;
    // Blocks until closed. FormShow reads the three fields just set, so they must be assigned
    // before exec.
    exec();
    // Only OKBtnClick sets Accepted, so Cancel, Esc and closing the window all return nothing.
    if (!Accepted)
        return std::nullopt;
    return TGrapePick{VarietyName, Blend, VarietyID};
}

void TSorten_Dlg::bd_SuchenClick()
{
    TSuchen_Dlg::Run(
        this, SearchGrapes,
        [this](const TSearchHit &hit) {
            // A hit is selected by its id first, then by its name.
            if (!SelectById(int(hit.Id)))
                SelectVarietyByName(hit.Name);
        },
        QLatin1Char('E'), m_daMo);
}

void TSorten_Dlg::HilfeBtnClick()
{
    // Opens the help at this dialog's fixed HelpContext.
    dv::shell::help().showContext(HelpContext);
}
