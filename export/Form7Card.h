// The cellar-book card (layout TForm7, Mode 2): for each wine of the catalogue query a page
// with its master data, followed by one block per cellar-book movement (storage or withdrawal,
// date, quantity, occasion, remark). Each wine starts a page; movements that do not fit go on
// continuation pages headed by the wine's name, vintage and "(Fortsetzung)". The foot of each
// page says which page of the wine's card it is ("2/3").
#pragma once

#include "export/ReportLayout.h"

namespace dv::exportlib
{

class TForm7 : public TReportLayout
{
public:
    // Movement blocks on a card's first page (below the wine's block) and on each continuation
    // page; the block heights of the layout are chosen so.
    static constexpr int FirstPageMovements = 8;
    static constexpr int NextPageMovements = 10;

    explicit TForm7(TLayoutContext &context) : TReportLayout(context) {}

    void PrintReport(const TPrintRequest &request) override;

    // Pages of the card of a wine with this many movements.
    static int CardPageCount(int movements);
    // The page texts of such a card, "1/2", "2/2".
    static QStringList CardPageTexts(int movements);
};

} // namespace dv::exportlib
