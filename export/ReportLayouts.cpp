// The layouts of the print library, one line each: the class name that the dispatcher's routes
// use (ReportCatalogue.cpp) and its maker. A route whose layout is not listed here shows the
// assistant's "not available" message.
#include "export/ExcelExportForm.h"
#include "export/Form2Labels.h"
#include "export/Form3Sheets.h"
#include "export/Form4Cards.h"
#include "export/Form5Lists.h"
#include "export/Form7Card.h"
#include "export/Form8Tags.h"
#include "export/HtmlExport.h"
#include "export/ReportLayout.h"

namespace dv::exportlib
{

namespace
{

constexpr TLayoutEntry kLayouts[] = {
    {"TForm2", &MakeLayout<TForm2>},    {"TForm3", &MakeLayout<TForm3>},
    {"TForm4", &MakeLayout<TForm4>},    {"TForm5", &MakeLayout<TForm5>},
    {"TForm7", &MakeLayout<TForm7>},    {"TForm8", &MakeLayout<TForm8>},
    {"HTML", &MakeLayout<THTMLExport>},
};

} // namespace

TLayoutMaker FindLayout(const QString &name)
{
    for (const TLayoutEntry &entry : kLayouts)
        if (name == QLatin1String(entry.Name))
            return entry.Make;
    return nullptr;
}

TExcelExportRunner ExcelExportRunner()
{
    return &RunExcelExport;
}

} // namespace dv::exportlib
