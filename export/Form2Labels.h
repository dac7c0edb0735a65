// Storage labels (layout TForm2) on A4 sheets of 3 × 7 labels of 70 × 41 mm:
//   Mode 1  blank labels: the captions only, to be filled in by hand; whole sheets
//   Mode 2  one label per bottle in stock of every wine: storage number, bottle n of the
//           stock, date, price, drinking window, grapes, merchant and storage remark
// Before printing the user says how many positions at the start of the first sheet to leave
// free, so that a part-used sheet can be used up. A free position is an empty place on the
// sheet: it takes no bottle and no blank label away.
#pragma once

#include "export/ReportLayout.h"

#include <vector>

namespace dv::exportlib
{

// What one position of the label sheets holds.
struct TLabelSlot {
    enum class Kind { Free, Blank, Bottle };
    Kind kind = Kind::Free;
    int wine = -1;  // Bottle: index into the stocks the sequence was made from
    int bottle = 0; // Bottle: 1..stock

    bool operator==(const TLabelSlot &) const = default;
};

class TForm2 : public TReportLayout
{
public:
    static constexpr int LabelsPerSheet = 21;
    static constexpr int MaxFree = LabelsPerSheet - 1;

    explicit TForm2(TLayoutContext &context) : TReportLayout(context) {}

    void PrintReport(const TPrintRequest &request) override;
    TPageSetup PageSetup(int mode) const override;

    // The positions to leave free as entered: a text that is no number counts as 0, more than
    // a sheet less one as a sheet less one.
    static int FreePositions(const QString &entered);
    // The positions in print order: `free` free ones, then in blank mode blank labels up to
    // `blankCount` positions in all, in data mode one label per bottle of each wine (stocks in
    // query order; a wine with no stock has none).
    static std::vector<TLabelSlot> Sequence(bool dataMode, int freeCount,
                                            const std::vector<int> &stocks, int blankCount);
};

} // namespace dv::exportlib
