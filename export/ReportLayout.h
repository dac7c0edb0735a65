// The contract between the print assistant and its report layouts.
//
// A layout (TForm2 storage labels, TForm3 sheets, TForm4 index cards, TForm5 lists, TForm7
// cellar-book card, TForm8 tag lists, and the HTML export) is a class derived from
// TReportLayout in files of its own. It is made for one run by the dispatcher, which hands it
// the library's state (TLayoutContext) and the user's choice (TPrintRequest), and released
// afterwards. Its PrintReport:
//  1. shows message 90033 for a mode it does not print (ModeNotSupported) and returns;
//  2. builds a dv::report::Report: bands, captions from Context.Language, values from the
//     data module's datasets and name lists (Context.DaMo); rows that QWein does not hold come
//     from a query the layout opens itself over Context.DaMo.DbDV and closes when it is done;
//  3. hands it to RunReport, which gives it the title "Dorvane 2000 - " + Name, the
//     description and the copies, and prints it or shows the preview (Context.Output).
//     Every text the report holds by then is the form's own (captions, headings, footers) and
//     shrinks to fit its place; the values, filled in as the bands print, may end in "…".
// A data form walks QWein from its first wine; with request.Range only the wines whose
// position (from 1, in query order) lies in From..To print (TPrintRequest::InRange). A blank
// form makes Copies × To empty forms and asks RunReport for one copy, so that the copies are
// not multiplied twice.
//
// Plugging a layout in: one line in the table of export/ReportLayouts.cpp (and the include of
// its header). The dispatcher's routes (ReportCatalogue.h) already name every layout.
#pragma once

#include "core/DVTypes.h"

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <memory>

class TDVLanguage;
class QPrinter;
class QWidget;

namespace dv::report
{
class Report;
class TextElement;
struct DocumentInfo;
} // namespace dv::report

namespace dv::exportlib
{

class TDaMo;

// What the user chose for one run.
struct TPrintRequest {
    bool Print = false; // true: straight to the printer; false: the preview
    int Mode = 1;       // 1-based position of the entry in the drop-down list
    int From = 1;       // "Datensatz von" From "bis" To, counted from 1 in query order
    int To = 1;
    bool Range = false; // "Datensatz von" is chosen; From and To apply only then
    bool Mark = false;  // "Markierung" is chosen: QWein holds the marked wine only
    int Copies = 1;
    QString Name;        // of the catalogue entry: the report's title
    QString Description; // of the catalogue entry
    QString SortText;    // the text of the sort list ("Name", "Jahrgang", ...)

    bool InRange(int position) const { return !Range || (From <= position && position <= To); }
};

// The paper of a layout: its orientation, where its bands are laid out, and where its content
// actually prints (label and card sheets lay their labels out to the paper's edge but print
// inside them). A4 in every layout.
struct TPageSetup {
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF Margins{10, 10, 10, 10}; // mm
    QMarginsF Content{10, 10, 10, 10}; // mm
};

// Where a layout's report goes.
class TReportOutput
{
public:
    virtual ~TReportOutput() = default;
    virtual void Print(dv::report::Report &report) = 0;
    virtual void Preview(dv::report::Report &report) = 0;
};

// The assistant's output: the printer chosen in the assistant, and the preview window.
class TPrinterOutput : public TReportOutput
{
public:
    TPrinterOutput(QPrinter &printer, QWidget *owner) : m_printer(printer), m_owner(owner) {}
    void Print(dv::report::Report &report) override;
    void Preview(dv::report::Report &report) override;

private:
    QPrinter &m_printer;
    QWidget *m_owner;
};

// The library's state as a layout sees it.
struct TLayoutContext {
    TDaMo &DaMo;
    const TDVLanguage &Language;
    const TExDLLPara &Para; // the caller's record: WineID, MustWeightUnit, TempUnit
    TReportOutput *Output = nullptr;
    int DefaultCurrencyIndex = 0; // a valid index into Currencies
    QString PriceFormat = QStringLiteral("#0.00");
    QStringList WineTypeNames{}; // W_Typ 0..8 in the loaded language (0 is empty)
    QString TempUnit{};          // "°C" or "°F"

    QString Translate(int id, const char *germanDefault) const;
    // A stored amount (base currency) in the default currency: PriceFormat, a blank and the
    // currency's symbol.
    QString Price(double stored) const;
    // "http://" and the language file's web address.
    QString Website() const;
};

class TReportLayout
{
public:
    explicit TReportLayout(TLayoutContext &context) : Context(context) {}
    virtual ~TReportLayout() = default;
    TReportLayout(const TReportLayout &) = delete;
    TReportLayout &operator=(const TReportLayout &) = delete;

    virtual void PrintReport(const TPrintRequest &request) = 0;
    // The paper of a mode's report (see TPageSetup).
    virtual TPageSetup PageSetup(int mode) const;
    // What the pages of a mode's report are printed on, for the printer's limits.
    dv::report::DocumentInfo PaperOf(int mode) const;

protected:
    // Gives the report the paper of the mode.
    void ApplyPageSetup(dv::report::Report &report, int mode) const;
    // Message 90033 for a mode the layout does not print.
    void ModeNotSupported(int mode) const;
    // Title, description and copies of the report, then the printer or the preview.
    void RunReport(dv::report::Report &report, const TPrintRequest &request, int copies) const;
    // The foot of every page: a rule, the product's notice and the web address on the left, the
    // date, 41014 "Seite" with the page number and the layout's version on the right. Returns the
    // page text, for a layout that numbers its pages its own way.
    dv::report::TextElement *AddFooter(dv::report::Report &report, const QString &version) const;

    TLayoutContext &Context;
};

// The product's notice in the foot of every layout.
QString CopyrightNotice();
// The product's logo for page headers and cards.
QImage LibraryLogo();

// --- Registration (export/ReportLayouts.cpp) --------------------------------------------------

using TLayoutMaker = std::unique_ptr<TReportLayout> (*)(TLayoutContext &);
template <typename T> std::unique_ptr<TReportLayout> MakeLayout(TLayoutContext &context)
{
    return std::make_unique<T>(context);
}

struct TLayoutEntry {
    const char *Name; // the class name the dispatcher's routes use
    TLayoutMaker Make;
};

// The layouts built into the library; nullptr for a name that is not among them.
TLayoutMaker FindLayout(const QString &name);

// The spreadsheet export behind ShowExcelExportDLG (version 1 Excel 5.0/95, 2 Excel 97/2000),
// or nullptr while the library has none.
using TExcelExportRunner = void (*)(const TExDLLPara &para, int version);
TExcelExportRunner ExcelExportRunner();

} // namespace dv::exportlib
