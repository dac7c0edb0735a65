// The print assistant (TExportForm) and the bodies of the print library's two entry points.
//
// The assistant offers the report catalogue as a tree of report kinds and a drop-down list of
// entries; the user sets copies, range ("Alle", "Datensatz von ... bis ...", "Markierung"),
// the sort order and the printer, and starts the preview, the print or the export. The
// dispatcher (ExecuteSelected) makes the entry's layout (ReportLayout.h), hands it the
// library's state and the request, and releases it.
//
// Errors never leave the window: every command shows "Fehler in der Programmbibliothek!" with
// the error in German, and the window stays usable. Without any printer the print goes to a
// PDF file the user names; the preview works as always.
//
// When the chosen printer cannot print where the chosen entry's content lies (labels and cards
// reach to the paper's edge), the window says so under the printer (LRandHinweis): the pages
// are then printed reduced so that nothing is cut off.
//
// Components carry the names the captions and the tests find them by: TreeView1, CBPrintItem,
// Label1 to Label10, GroupBox1 to GroupBox3, SPEAnzahlKopien, SPEDruckenVon, SPEDruckenBis,
// RBPrintAll, RBPrintRange, RBPrintMark, CBIndex, LPrinterName, LRandHinweis, VorschauBtn,
// DruckenBtn, DruckEigenschaftBtn, HilfeBtn, CloseBtn.
#pragma once

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "export/ReportCatalogue.h"
#include "export/ReportLayout.h"

#include <QDialog>
#include <QPrinter>

#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace dv::exportlib
{

class TDaMo;

// The data of a tree node.
struct TEintrag {
    TEintrag(const QString &groupCaption, TReportKind kind, const QString &rangeCaption);
    QString Caption1;                     // " " + group caption + " ", at most 16 characters
    QString Caption2;                     // " " + range caption + " ", at most 16 characters
    TReportKind Kind = TReportKind::None; // None on the group nodes
};

class TExportForm : public QDialog
{
    Q_OBJECT
public:
    // The window over the data module (FormCreate). The library's version is read from its
    // file in para.WorkDir, the program folder, and recorded under "Version".
    TExportForm(const TExDLLPara &para, TDaMo &damo, QWidget *parent = nullptr);
    ~TExportForm() override;

    // Window events.
    void TreeView1Change(QTreeWidgetItem *node);
    void CBPrintItemChange();
    void VorschauBtnClick() { ExecuteSelected(false); }
    void DruckenBtnClick() { ExecuteSelected(true); }
    void SPEDruckenVonChange();
    void SPEAnzahlKopienChange();
    void RBPrintAllClick();
    void RBPrintRangeClick();
    void RBPrintMarkClick();
    void CBIndexChange();
    void DruckEigenschaftBtnClick();
    void HilfeBtnClick();
    void LoadDropDownItems();

    // Runs the selected entry (the dispatcher): print true prints, false shows the preview.
    void ExecuteSelected(bool print);
    // The request ExecuteSelected hands to the layout.
    TPrintRequest CurrentRequest(bool print) const;

    TReportKind ReportKind() const { return m_reportKind; }
    int CopiesCount() const { return m_copiesCount; }
    QString PrinterCaption() const { return m_printerCaption; }
    int DefaultCurrencyIndex() const { return m_context.DefaultCurrencyIndex; }
    const TReportCatalogue &Catalogue() const { return m_catalogue; }
    const TDVLanguage &Language() const { return m_language; }
    const TLayoutContext &Context() const { return m_context; }
    QPrinter &Printer() { return m_printer; }
    // The message for an entry whose layout the library does not have.
    QString NotAvailableText() const;

    // Replaces where reports go (the printer and the preview window by default).
    void SetReportOutput(TReportOutput *output);
    // Replaces how a layout is made from its class name (FindLayout by default).
    using LayoutFactory =
        std::function<std::unique_ptr<TReportLayout>(const QString &name, TLayoutContext &)>;
    void SetLayoutFactory(LayoutFactory factory) { m_makeLayout = std::move(factory); }

    // A command run so that no error leaves it: the error is shown and the window goes on.
    void Guarded(const std::function<void()> &command);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    void BuildWindow();
    void TranslateCaptions();
    void BuildTree();
    void SelectStartNode();
    void InitPrinter();
    void ShowPrinterName();
    QString PrinterDisplayName() const;
    void ApplyRangeChoice();
    void UpdateRangeLimits();
    void UpdatePrintableNotice();
    QString T(int id, const char *german) const;

    TExDLLPara m_para;
    TDaMo &m_damo;
    TDVLanguage m_language;
    TReportCatalogue m_catalogue;
    QPrinter m_printer{QPrinter::HighResolution};
    TPrinterOutput m_printerOutput;
    TLayoutContext m_context;
    LayoutFactory m_makeLayout;
    TVersionRec m_version;
    TReportKind m_reportKind = TReportKind::None;
    int m_copiesCount = 1;
    QString m_printerCaption;
    QString m_printerName; // the installed printer chosen; empty: a PDF file
    std::vector<std::unique_ptr<TEintrag>> m_nodeData;

    QTreeWidget *TreeView1 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    QComboBox *CBPrintItem = nullptr, *CBIndex = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
           *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label9 = nullptr, *Label10 = nullptr, *LPrinterName = nullptr, *LRandHinweis = nullptr;
    QSpinBox *SPEAnzahlKopien = nullptr, *SPEDruckenVon = nullptr, *SPEDruckenBis = nullptr;
    QRadioButton *RBPrintAll = nullptr, *RBPrintRange = nullptr, *RBPrintMark = nullptr;
    QPushButton *VorschauBtn = nullptr, *DruckenBtn = nullptr, *DruckEigenschaftBtn = nullptr,
                *HilfeBtn = nullptr, *CloseBtn = nullptr;
};

// "Fehler in der Programmbibliothek!" and the error, in an error box.
void ShowLibraryError(const std::exception &e);

// ShowExportDLL: the print assistant over the database of para.DbDir, modal; returns when it
// closes. A database that cannot be opened is reported and the assistant does not open.
void ShowExportDialog(const TExDLLPara &para);

// ShowExcelExportDLG: the spreadsheet export of the given version; the message that it is not
// available while the library has none.
void ShowExcelExportDialog(const TExDLLPara &para, int version);

} // namespace dv::exportlib
