// Lists of the numbered bottle tags (layout TForm8), one row per tag: its barcode, code, wine,
// storage number and the tag's own place, the date it was put on a bottle or consumed, and its
// note.
//   Mode 1  tags in use, by tag code
//   Mode 2  tags in use, by wine: each wine's name is printed once above its tags
//   Mode 3  every tag, the consumed ones struck out with their date of consumption
// The barcode carries what the quick withdrawal reads from a scanner: the code's digits.
// The layout reads its rows from the library's data module (TDaMo::OpenTagList).
#pragma once

#include "export/ReportLayout.h"

namespace dv::exportlib
{

class TForm8 : public TReportLayout
{
public:
    explicit TForm8(TLayoutContext &context) : TReportLayout(context) {}

    void PrintReport(const TPrintRequest &request) override;
};

} // namespace dv::exportlib
