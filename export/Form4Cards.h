// The cellar index card (layout TForm4, Mode 1): one card of DIN A6 per wine of the catalogue
// query, four on an A4 sheet, with the wine's origin, drinking window, price, analysis values,
// tasting note, the points of the four groups of its 20-point tasting and the food it suits.
#pragma once

#include "export/ReportLayout.h"

namespace dv::exportlib
{

class TForm4 : public TReportLayout
{
public:
    explicit TForm4(TLayoutContext &context) : TReportLayout(context) {}

    void PrintReport(const TPrintRequest &request) override;
    TPageSetup PageSetup(int mode) const override;
};

} // namespace dv::exportlib
