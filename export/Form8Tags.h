// Lists of the numbered bottle tags (layout TForm8), one row per tag: its barcode, code, wine,
// storage number and the tag's own place, the date it was put on a bottle or consumed, and its
// note.
//   Mode 1  tags in use, by tag code
//   Mode 2  tags in use, by wine: each wine's name is printed once above its tags
//   Mode 3  every tag, the consumed ones struck out with their date of consumption
// The barcode carries what the quick withdrawal reads from a scanner: the code's digits.
// The layout reads its rows itself (OpenTagList), over the data module's connection.
#pragma once

#include "export/ReportLayout.h"

namespace dv::db
{
class Query;
}

namespace dv::exportlib
{

class TForm8 : public TReportLayout
{
public:
    explicit TForm8(TLayoutContext &context) : TReportLayout(context) {}

    void PrintReport(const TPrintRequest &request) override;

    // The tags of a mode in `query`, opened: every tag with its wine's name, vintage and
    // storage number, the tags in use only for modes 1 and 2, by tag code or (mode 2) by wine.
    static void OpenTagList(dv::db::Query &query, int mode);
};

} // namespace dv::exportlib
