// The A4 forms (layout TForm3), one page per wine or blank to fill in by hand:
//   Mode 1  cellar-book sheet, blank           Mode 2  with every recorded value of each wine
//   Mode 3  tasting sheet, blank               Mode 4  with each wine's 20-point tasting
// The cellar-book sheet has four framed sections (master data, storage, rating, notes). The
// tasting sheet has the master data and the four groups of the 20-point card, one row of
// boxes per criterion, ticked as the wine's tasting card was filled in.
#pragma once

#include "export/ReportLayout.h"

namespace dv::exportlib
{

class TForm3 : public TReportLayout
{
public:
    explicit TForm3(TLayoutContext &context) : TReportLayout(context) {}

    void PrintReport(const TPrintRequest &request) override;

    // The box of a criterion's row (0-based) that stands for the item chosen on the tasting
    // card; -1 for no choice. Criteria with a white-wine and a red-wine row share their boxes:
    // items 2k and 2k+1 are box k.
    static int BoxOf(int criterion, int choice);
    // The boxes of a criterion's row.
    static int BoxCount(int criterion);
};

} // namespace dv::exportlib
