// The print assistant: its commands and the dispatcher.
#include "core/DVSystem.h"
#include "export/ExportDaMo.h"
#include "export/ExportMain.h"
#include "platform/shell/BusyCursor.h"
#include "platform/shell/Services.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTreeWidget>

namespace dv::exportlib
{

namespace
{

// Reads back the TEintrag pointer stored as a void pointer under Qt::UserRole in column 0. A null
// node, or a node with nothing stored, gives null.
const TEintrag *DataOf(const QTreeWidgetItem *node)
{
    return node ? static_cast<const TEintrag *>(node->data(0, Qt::UserRole).value<void *>())
                : nullptr;
}

} // namespace

// A leaf's TEintrag sets the group-box captions, the print button's text and the current kind. The
// drop-down is then refilled with the catalogue names of that kind, and its first entry is
// selected.
void TExportForm::TreeView1Change(QTreeWidgetItem *node)
{
    if (!node)
        return;
    // A group is never left selected: its first leaf is.
    if (!node->parent() && node->childCount() > 0) {
        // The group itself is left untouched; none of the updates below run for it.
        TreeView1->setCurrentItem(node->child(0));
        return;
    }
    const TEintrag *data = DataOf(node);
    if (!data)
        return;
    GroupBox1->setTitle(data->Caption1);
    DruckenBtn->setText(data->Caption1);
    GroupBox3->setTitle(data->Caption2);
    m_reportKind = data->Kind;
    // HTML exports have no preview and no printer setup. The main button stays enabled because it
    // starts the export under the entry's caption.
    const bool printable = m_reportKind != TReportKind::HtmlExport;
    VorschauBtn->setEnabled(printable);
    DruckEigenschaftBtn->setEnabled(printable);
    DruckenBtn->setEnabled(true);

    CBPrintItem->clear();
    CBPrintItem->addItems(m_catalogue.Names(m_reportKind));
    CBPrintItem->setCurrentIndex(0);
    // Called directly so the labels follow even when the index was already 0; skipped for an empty
    // list, where the index stays -1 and Entry would get no valid position.
    if (CBPrintItem->count() > 0)
        CBPrintItemChange();
}

void TExportForm::CBPrintItemChange()
{
    // Expects a valid drop-down position for the current kind.
    const TFormRecord &entry = m_catalogue.Entry(m_reportKind, CBPrintItem->currentIndex());
    Label7->setText(entry.Paper);
    Label8->setText(entry.Orientation);
    Label9->setText(entry.Description);
    // Copies and range are exclusive: an entry that takes copies cannot print a record range, and
    // vice versa.
    SPEAnzahlKopien->setEnabled(entry.CopiesEnabled);
    RBPrintRange->setEnabled(!entry.CopiesEnabled);
    CBIndex->setEnabled(entry.SortEnabled);
    RBPrintMark->setEnabled(entry.SortEnabled);
    // The address lists count addresses, not wines.
    UpdateRangeLimits();
    UpdatePrintableNotice();
    // A choice the entry does not offer falls back to "Alle".
    if ((!RBPrintRange->isEnabled() && RBPrintRange->isChecked()) ||
        (!RBPrintMark->isEnabled() && RBPrintMark->isChecked())) {
        RBPrintAll->setChecked(true);
        RBPrintAllClick();
    }
}

// Range limits are only editable with "Datensatz von ... bis" checked. Otherwise both are reset to
// 1, so the request carries From = To = 1.
void TExportForm::ApplyRangeChoice()
{
    const bool range = RBPrintRange->isChecked();
    SPEDruckenVon->setEnabled(range);
    SPEDruckenBis->setEnabled(range);
    if (!range) {
        SPEDruckenVon->setValue(1);
        SPEDruckenBis->setValue(1);
    }
}

void TExportForm::RBPrintAllClick()
{
    ApplyRangeChoice();
    // Restores the full wine set, which marking may have narrowed to one wine.
    m_damo.ShowAllWines();
}

void TExportForm::RBPrintRangeClick()
{
    ApplyRangeChoice();
    m_damo.ShowAllWines();
    // Re-applies the sort key and recounts, because the range counts records in sort order.
    CBIndexChange();
}

void TExportForm::RBPrintMarkClick()
{
    ApplyRangeChoice();
    // Narrows the query to the wine the library was called with, para.WineID.
    m_damo.ShowMarkedWine(m_para.WineID);
}

void TExportForm::CBIndexChange()
{
    dv::shell::BusyCursor wait;
    // Re-sorting can take a while, hence the busy cursor. The limits are recounted afterwards.
    m_damo.SetSortKey(CBIndex->currentIndex());
    UpdateRangeLimits();
}

void TExportForm::UpdateRangeLimits()
{
    // "Datensatz von ... bis" counts the records the chosen entry walks: merchants or producers
    // for the address lists, wines for everything else.
    int count = 0;
    // The guard allows calls before the drop-down exists.
    const int position = CBPrintItem ? CBPrintItem->currentIndex() : -1;
    if (m_reportKind == TReportKind::Lists &&
        (position == MerchantListEntry || position == ProducerListEntry))
        count = m_damo.AddressCount(position == MerchantListEntry ? QStringLiteral("H")
                                                                  : QStringLiteral("E"));
    else if (m_damo.QWein.isActive())
        count = m_damo.QWein.recordCount();
    else
        return;
    // At least 1, so an empty set still gives valid spin boxes: 0 wines give a maximum of 1.
    SPEDruckenVon->setMaximum(std::max(1, count));
    SPEDruckenBis->setMaximum(std::max(1, count));
}

void TExportForm::SPEDruckenVonChange()
{
    // "bis" never lies below "von".
    SPEDruckenBis->setMinimum(SPEDruckenVon->value());
}

void TExportForm::SPEAnzahlKopienChange()
{
    m_copiesCount = SPEAnzahlKopien->value();
    m_printer.setCopyCount(m_copiesCount);
}

void TExportForm::DruckEigenschaftBtnClick()
{
    // A cancelled dialog changes nothing.
    if (!dv::shell::printDialogs().printerSetup(m_printer))
        return;
    // The dialog's file choice prints to PDF and is no printer to remember.
    m_printerName =
        m_printer.outputFormat() == QPrinter::NativeFormat ? m_printer.printerName() : QString();
    ShowPrinterName();
    // Only a real printer is stored as the default under Setup/DefPrinter; a PDF choice is not
    // kept.
    if (!m_printerName.isEmpty())
        RegString(true, QStringLiteral("Setup"), QStringLiteral("DefPrinter"), m_printerName);
}

void TExportForm::HilfeBtnClick()
{
    dv::shell::help().showHelp(m_language.HelpFile, 372);
}

TPrintRequest TExportForm::CurrentRequest(bool print) const
{
    TPrintRequest request;
    request.Print = print;
    // Mode is the 1-based drop-down position: the first entry is mode 1, and catalogue lookups use
    // Mode - 1.
    request.Mode = CBPrintItem->currentIndex() + 1;
    request.From = SPEDruckenVon->value();
    request.To = SPEDruckenBis->value();
    request.Range = RBPrintRange->isChecked();
    request.Mark = RBPrintMark->isChecked();
    const TFormRecord &entry = m_catalogue.Entry(m_reportKind, CBPrintItem->currentIndex());
    // An entry whose copies box is greyed out prints one copy, whatever the box still shows.
    request.Copies = entry.CopiesEnabled ? m_copiesCount : 1;
    request.Name = entry.Name;
    request.Description = entry.Description;
    request.SortText = CBIndex->currentText();
    return request;
}

void TExportForm::ExecuteSelected(bool print)
{
    // Nothing runs without a leaf kind and a chosen entry.
    if (m_reportKind == TReportKind::None || CBPrintItem->currentIndex() < 0)
        return;
    dv::shell::BusyCursor wait;
    // The window is disabled while the layout runs. The guard rewinds the wine query, re-enables
    // and raises the window on every exit, including the not-available message and exceptions.
    setEnabled(false);
    const auto restore = qScopeGuard([this] {
        try {
            if (m_damo.QWein.isActive())
                m_damo.QWein.first();
        } catch (const std::exception &) {
            // The next run starts from the first wine anyway.
        }
        setEnabled(true);
        raise();
        activateWindow();
    });

    TPrintRequest request = CurrentRequest(print);
    const TReportRoute route = TReportCatalogue::Route(m_reportKind, request.Mode - 1);
    // Blank storage labels always fill whole sheets.
    if (m_reportKind == TReportKind::StorageLabels && request.Mode == BlankLabelsEntry + 1)
        request.To = m_catalogue.Entry(m_reportKind, BlankLabelsEntry).PerSheet;

    std::unique_ptr<TReportLayout> layout =
        route.Layout.isEmpty() ? nullptr : m_makeLayout(route.Layout, m_context);
    if (!layout) {
        dv::shell::messageDlg(NotAvailableText(), dv::shell::MsgIcon::Information, dv::shell::kOk);
        return;
    }
    // The layout is declared after the guard, so it is released before the guard restores the
    // window.
    layout->PrintReport(request);
}

void TExportForm::keyPressEvent(QKeyEvent *event)
{
    const auto all = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
    if (event->key() == Qt::Key_I && (event->modifiers() & all) == all) {
        setWindowTitle(QStringLiteral("Version: ") + m_version.FileVersion + QStringLiteral(" - ") +
                       m_version.LegalCopyright);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TExportForm::done(int result)
{
    try {
        // The wine query is closed before the dialog finishes, whatever result closes it.
        m_damo.QWein.close();
    } catch (const std::exception &) {
        // Closing a read-only query loses nothing.
    }
    QDialog::done(result);
}

} // namespace dv::exportlib
