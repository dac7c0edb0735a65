// The currency editor and the web-search editor.
#include "setup/DVSetupMain.h"

#include "core/Colors.h"
#include "core/DVCurrency.h"
#include "core/DVLNGClass.h"
#include "core/SetupPara.h"
#include "core/TextFormat.h"
#include "platform/registry/RegTypes.h"
#include "platform/shell/Services.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace dv::setup
{

// --- Currencies ------------------------------------------------------------------------------

void TSetup_Dlg::ComBWaehrungChange(int index)
{
    // Guards against an index outside the loaded lines, such as -1 while the combo box is cleared.
    if (index < 0 || index >= m_currencyLines.size())
        return;
    // The euro is the base of every rate: its rate stays 1.
    RCEdit->setEnabled(index > 0);
    // The chosen index becomes the default currency at once. Its rate text is kept in m_rateShown
    // so that RCEditChange can fall back to it while the typed text does not parse.
    m_setup.DefCurrency = index;
    const QString &line = m_currencyLines[index];
    m_rateShown = CurrencyRateText(line);
    RCEdit->setText(RateDisplayText(m_rateShown));
    LWSign->setText(CurrencySymbol(line));
}

void TSetup_Dlg::RCEditChange(const QString &text)
{
    const int index = ComBWaehrung->currentIndex();
    // The first currency is skipped, as ComBWaehrungChange disables its edit.
    if (index <= 0 || index >= m_currencyLines.size())
        return;
    // Only a rate that can be used enters the list; while the text is none, the list keeps the
    // rate the currency had, and leaving the edit refuses the text (RCEditDone).
    const QString rate = ParseCurrencyRate(text) ? text : m_rateShown;
    // Each keystroke rewrites the line of the current currency. The save button is enabled only
    // while the list differs from the lines last saved.
    m_currencyLines[index] = CurrencyLineWithRate(m_currencyLines[index], rate);
    WaehrungSaveBtn->setEnabled(m_currencyLines != m_savedCurrencyLines);
}

void TSetup_Dlg::RCEditDone()
{
    const int index = ComBWaehrung->currentIndex();
    // With m_closing set, the check is skipped, so leaving the edit while the dialog closes shows
    // no message.
    if (m_closing || index <= 0 || index >= m_currencyLines.size())
        return;
    const QString typed = RCEdit->text();
    if (ParseCurrencyRate(typed))
        return;
    // The edit is reset to the rate stored in the line, which RCEditChange left unchanged while
    // the text could not be used. The message then names the refused text.
    RCEdit->setText(RateDisplayText(CurrencyRateText(m_currencyLines[index])));
    dv::shell::showMessage(FormatText(
        Text(41956, "Der Umrechnungskurs \"%s\" ist ungültig. Bitte geben Sie eine Zahl größer "
                    "als 0 ein, zum Beispiel 1,95583."),
        typed));
}

void TSetup_Dlg::WaehrungSaveBtnClick()
{
    try {
        // The whole list is written under the current user. On a registry error the error is
        // reported and the saved copy is not updated, so the save button stays enabled.
        LoadSaveCurrencies(dv::registry::Root::CurrentUser, 2, m_currencyLines);
    } catch (const dv::registry::RegistryError &e) {
        TSetupPara::ReportSaveError(e);
        return;
    }
    m_savedCurrencyLines = m_currencyLines;
    WaehrungSaveBtn->setEnabled(false);
}

// --- Web-search engines ----------------------------------------------------------------------

void TSetup_Dlg::LoadSearchList()
{
    m_search.Load();
    // -1 matches no table index, so the first listed engine is selected.
    FillSearchList(-1);
}

// The list shows the engines of the language in use; each line knows its engine's place in the
// table. The engine at table index `select` is selected when it is listed, else the first.
void TSetup_Dlg::FillSearchList(int select)
{
    {
        // The blocker keeps the list silent while it is rebuilt. ListBox1Click is called once
        // after the block ends, so the edits follow the new selection. For example, with select 5
        // listed third, row becomes 2.
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        int row = -1;
        for (const int index : m_search.IndexesOf(m_language->Filter)) {
            auto *item = new QListWidgetItem(m_search.At(index).Name, ListBox1);
            // The table index is stored with the item because rows differ from table indexes once
            // engines of other languages are filtered out.
            item->setData(Qt::UserRole, index);
            if (index == select)
                row = ListBox1->count() - 1;
        }
        if (row < 0 && ListBox1->count() > 0)
            row = 0;
        ListBox1->setCurrentRow(row);
    }
    ListBox1Click();
}

void TSetup_Dlg::ListBox1Click()
{
    const QListWidgetItem *item = ListBox1->currentItem();
    // With no current item, m_current becomes -1, which the later methods test with IsIndex.
    m_current = item ? item->data(Qt::UserRole).toInt() : -1;
    ShowSearchEntry();
    EnableSearchEdits();
}

void TSetup_Dlg::ShowSearchEntry()
{
    if (!m_search.IsIndex(m_current)) {
        Label6->clear();
        for (QLineEdit *e : Edit)
            e->clear();
        return;
    }
    const TWebSearchRec &rec = m_search.At(m_current);
    // The label shows the table index, not the row in the list.
    Label6->setText(QString::number(m_current));
    Edit[0]->setText(rec.Name);
    Edit[1]->setText(rec.HomeURL);
    Edit[2]->setText(rec.QueryURL);
    Edit[3]->setText(rec.Description);
    // An empty font name leaves both the combo box and the edit's family as they were.
    if (!rec.FontName.isEmpty())
        FontComboBox1->setCurrentFont(QFont(rec.FontName));
    QFont font = Edit[0]->font();
    if (!rec.FontName.isEmpty())
        font.setFamily(rec.FontName);
    // Bold is applied only for 0 or 1; any other value keeps the edit's current weight.
    if (rec.Bold == 1 || rec.Bold == 0)
        font.setBold(rec.Bold == 1);
    Edit[0]->setFont(font);
    QPalette pal = Edit[0]->palette();
    // The stored color is converted from BGR and used for both the name's text and the color
    // panel.
    pal.setColor(QPalette::Text, ColorFromBGR(rec.Color));
    Edit[0]->setPalette(pal);
    pal = SearchColorPanel->palette();
    pal.setColor(QPalette::Window, ColorFromBGR(rec.Color));
    SearchColorPanel->setPalette(pal);
}

// The edits write into the engine shown; without one there is nothing to edit.
void TSetup_Dlg::EnableSearchEdits()
{
    const bool shown = m_search.IsIndex(m_current);
    for (QLineEdit *e : Edit)
        e->setEnabled(shown);
    FontComboBox1->setEnabled(shown);
    SearchColorBtn->setEnabled(shown);
    SPDelete->setEnabled(shown);
    // The new button and the up arrow follow CanAdd, while the down arrow needs a shown engine,
    // like the edits.
    SPNeu->setEnabled(m_search.CanAdd());
    UpDown1->findChild<QToolButton *>(QStringLiteral("UpDown1Up"))->setEnabled(m_search.CanAdd());
    UpDown1->findChild<QToolButton *>(QStringLiteral("UpDown1Down"))->setEnabled(shown);
}

void TSetup_Dlg::Edit1Change(int edit, const QString &text)
{
    if (!m_search.IsIndex(m_current))
        return;
    TWebSearchRec &rec = m_search.At(m_current);
    switch (edit) {
    // Each field is cut to a fixed length: 20 for the name and description, 32 for the home URL
    // and 96 for the query URL. The name also renames the list item, so the list stays in step
    // without a rebuild.
    case 0:
        rec.Name = text.left(20);
        if (QListWidgetItem *item = ListBox1->currentItem())
            item->setText(rec.Name);
        break;
    case 1:
        rec.HomeURL = text.left(32);
        break;
    case 2:
        rec.QueryURL = text.left(96);
        break;
    case 3:
        rec.Description = text.left(20);
        break;
    default:
        break;
    }
}

void TSetup_Dlg::FontComboBox1Click()
{
    if (!m_search.IsIndex(m_current))
        return;
    const QString family = FontComboBox1->currentFont().family();
    // The family is stored cut to 20 characters, while the edit shows it in full.
    m_search.At(m_current).FontName = family.left(20);
    QFont font = Edit[0]->font();
    font.setFamily(family);
    Edit[0]->setFont(font);
}

void TSetup_Dlg::FontComboBox1Change(const QString &family)
{
    // This only changes the display and writes nothing into the record; LGruppe is also set bold.
    QFont font = Edit[0]->font();
    font.setFamily(family);
    Edit[0]->setFont(font);
    QFont bold = LGruppe->font();
    bold.setBold(true);
    LGruppe->setFont(bold);
}

void TSetup_Dlg::SPNeuClick()
{
    const int index = m_search.Add(m_language->Filter, Edit[0]->font().pointSize());
    // A negative result means no engine was added. Otherwise the list is rebuilt with the new
    // engine selected and its name edit focused.
    if (index < 0)
        return;
    FillSearchList(index);
    Edit[0]->setFocus();
}

void TSetup_Dlg::SPDeleteClick()
{
    if (!m_search.IsIndex(m_current))
        return;
    // The question has a second place for a value that this call does not have.
    const QString question =
        FormatText(Text(90010, "Wollen Sie den Datensatz \"%s\" %s wirklich löschen?"),
                   m_search.At(m_current).Name, QString())
            .simplified();
    if (dv::shell::messageDlg(question, dv::shell::MsgIcon::Confirmation, dv::shell::kYesNo) !=
        dv::shell::MsgResult::Yes)
        return;
    // The row is remembered so the selection stays in place, or moves to the last row. For
    // example, removing row 4 of 5 leaves rows 0 to 3, and min(4, 3) gives 3.
    const int row = ListBox1->currentRow();
    m_search.Remove(m_current);
    FillSearchList(-1);
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(std::min(row, ListBox1->count() - 1));
}

// Every engine is saved under its name, so each needs one of its own.
bool TSetup_Dlg::CheckSearchNames()
{
    const std::optional<int> bad = m_search.FindBadName();
    if (!bad)
        return true;
    // The engine's value name picks the message: a name that is blank after trimming asks for a
    // name, and any other is shown as the repeated one.
    const QString name = m_search.ValueName(*bad);
    dv::shell::showMessage(
        name.trimmed().isEmpty()
            ? Text(41955, "Bitte geben Sie jeder Suchmaschine einen Namen.")
            : FormatText(Text(41954, "Der Name \"%s\" wird für mehrere Suchmaschinen verwendet. "
                                     "Bitte geben Sie jeder Suchmaschine einen eigenen Namen."),
                         name));
    // The web-search page is opened with the offending engine selected; false tells the caller not
    // to go on.
    SelectNode(WebSearchNode);
    FillSearchList(*bad);
    Edit[0]->setFocus();
    return false;
}

} // namespace dv::setup
