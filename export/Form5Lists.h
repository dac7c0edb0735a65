// The lists of the tree leaf "Listen" (layout TForm5):
//   Mode 1  stock list of every wine             wine list, A4 landscape, in the chosen order
//   Mode 2  wines below their minimum stock      wine list
//   Mode 3  subscription wines                   wine list
//   Mode 4  merchants' addresses                 address list, A4 portrait, by name
//   Mode 5  producers' addresses                 address list
// A wine row has three lines: name, origin and grapes; kind and quality; vintage and bottle;
// stock and minimum; purchase price and current value; drinking year, temperature and
// decanting time; merchant and producer; storage number with the subscription and drunk-up
// marks; storage place. Rows are shaded grey and white in turn and numbered as they print.
#pragma once

#include "export/ReportLayout.h"

namespace dv::exportlib
{

class TForm5 : public TReportLayout
{
public:
    explicit TForm5(TLayoutContext &context) : TReportLayout(context) {}

    void PrintReport(const TPrintRequest &request) override;
    TPageSetup PageSetup(int mode) const override;

    // Whether a wine row prints: the minimum-stock list takes the wines whose stock is below
    // their minimum, the subscription list the subscription wines, the stock list the wines
    // of the range.
    static bool WineRowPrints(int mode, int stock, int minimum, bool subscription, bool inRange);

private:
    void RunWineList(const TPrintRequest &request);
    void RunAddressList(const TPrintRequest &request, const QString &kindMark);
};

} // namespace dv::exportlib
