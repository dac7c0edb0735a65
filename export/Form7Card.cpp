/*
 * Prints the cellar-book card. A Detail band over the wine query starts a page for each wine, and
 * a SubDetail band over the cellar book follows with one framed block per movement. The lambdas
 * share state: block's beforePrint decides whether the wine prints, block's afterPrint resets the
 * per-card counters, and movement's afterPrint counts placed movements. The page header's
 * beforePrint uses those counts to switch on the continuation heading, and the footer's
 * beforePrint turns them into "page/pages" of the card. The cellar book is opened before the
 * report runs and closed by a scope guard on every exit.
 */
#include "export/Form7Card.h"

#include "export/ExportDaMo.h"
#include "export/LayoutValues.h"
#include "platform/report/Report.h"

#include <QScopeGuard>

namespace dv::exportlib
{

using dv::report::Band;
using dv::report::BandType;
using dv::report::Report;
using dv::report::ShapeElement;
using dv::report::TextElement;

namespace
{

// Heights in mm. On A4 with 10 mm margins the flow between the page header (20) and the foot
// (8) is 249 mm: the wine's block and 8 movements fill a first page, the continuation heading
// and 10 movements a further one.
constexpr double kWineBlock = 64;
// With A4 at 10 mm margins, the flow is 297 − 20 − 20 − 8 = 249 mm.
constexpr double kMovement = 22;
constexpr double kContinuation = 10;
constexpr double kFlow = 297 - 2 * 10 - 20 - 8;
// These asserts tie the constants to the layout. On a first page, 64 + 8 × 22 = 240 fits but 9
// movements (262) do not. On a continuation page, 10 + 10 × 22 = 230 fits but 11 movements (252)
// do not. Changing a height breaks the build instead of the page counts.
static_assert(kWineBlock + TForm7::FirstPageMovements * kMovement <= kFlow &&
              kWineBlock + (TForm7::FirstPageMovements + 1) * kMovement > kFlow);
static_assert(kContinuation + TForm7::NextPageMovements * kMovement <= kFlow &&
              kContinuation + (TForm7::NextPageMovements + 1) * kMovement > kFlow);

} // namespace

// This is a ceiling division over the movements beyond the first page. With 0 to 8 movements the
// card has 1 page. With 9 it has 1 + (1 + 9) / 10 = 2, with 18 it has 1 + (10 + 9) / 10 = 2, and
// with 19 it has 3.
int TForm7::CardPageCount(int movements)
{
    if (movements <= FirstPageMovements)
        return 1;
    return 1 + (movements - FirstPageMovements + NextPageMovements - 1) / NextPageMovements;
}

// With 19 movements the texts are "1/3", "2/3", "3/3". With 0 movements there is still one page,
// "1/1".
QStringList TForm7::CardPageTexts(int movements)
{
    const int pages = CardPageCount(movements);
    QStringList texts;
    for (int page = 1; page <= pages; ++page)
        texts << QString::number(page) + QLatin1Char('/') + QString::number(pages);
    return texts;
}

void TForm7::PrintReport(const TPrintRequest &request)
{
    if (request.Mode != 2) {
        ModeNotSupported(request.Mode);
        return;
    }
    TDaMo &dm = Context.DaMo;
    dv::db::Dataset &w = dm.QWein;
    dv::db::Dataset &k = dm.TKeller;
    // The cellar book is open while the card prints; it follows the wine the card is at.
    k.open();
    const auto closeBook = qScopeGuard([&k] {
        try {
            k.close();
        } catch (const std::exception &) {
            // Closing a read-only table loses nothing.
        }
    });

    Report report;
    const double width =
        report.paperSizeMm().width() - report.margins.left() - report.margins.right();
    // The header's child band carries the continuation heading. Its height is set to the 10 mm the
    // flow arithmetic above assumes.
    Band *header = AddFormHeader(report, request.Name, QString());
    Band *continuation = header->child();
    continuation->height = kContinuation;
    TextElement *cTitle =
        continuation->addText(QRectF(0, 1, width, 7), QString(), LayoutFont(11, true));
    AddLine(continuation, QRectF(0, 8, width, 0.5), 0.3);

    // The wine's block.
    Band *block = report.addBand(BandType::Detail, kWineBlock);
    block->dataset = &w;
    // forceNewPage makes every printed wine start on a fresh page. This is what makes the card
    // page count begin at 1.
    block->forceNewPage = true;
    AddFrame(block, QRectF(0, 0, width, kWineBlock - 4));
    const QString title = QStringLiteral("  ") + Context.Translate(40013, "Wein") +
                          QStringLiteral("  ") + Context.Translate(13084, "Nr.") + QLatin1Char(' ');
    TextElement *bTitle = block->addText(QRectF(2, 1, 130, 8), QString(), LayoutFont(13, true));
    const QFont capFont = LayoutFont(9, true);
    const QFont font = LayoutFont(10);
    auto row = [&](double y, const QString &caption) {
        block->addText(QRectF(3, y, 30, 6), caption + QLatin1Char(':'), capFont);
        return block->addText(QRectF(34, y, 100, 6), QString(), font);
    };
    TextElement *bName = row(11, Context.Translate(1001, "Name"));
    bName->font.setBold(true);
    TextElement *bVintage = row(18, Context.Translate(13009, "Jahrgang"));
    TextElement *bOrigin = row(25, Context.Translate(41015, "Herkunft"));
    TextElement *bKind = row(32, Context.Translate(13006, "Weinart"));
    // Blends of three grapes take two lines.
    TextElement *bGrapes = row(39, Context.Translate(13004, "Rebsorte/n"));
    // The grapes box is widened to two lines, 39.8 to 48.4 mm, so it ends just above the bottle
    // row at 49 mm.
    bGrapes->rect = QRectF(34, 39.8, 100, 8.6);
    bGrapes->wordWrap = true;
    bGrapes->alignment = Qt::AlignLeft | Qt::AlignTop;
    TextElement *bBottle = row(49, Context.Translate(13033, "Flaschentyp"));
    // The right-hand column is 48 mm wide and starts 50 mm before the printable width.
    const double right = width - 50;
    auto side = [&](double y, const QString &caption) {
        block->addText(QRectF(right, y, 48, 5), caption, capFont);
        return block->addText(QRectF(right, y + 5, 48, 6), QString(), font);
    };
    TextElement *bPlace = side(11, Context.Translate(13023, "Lagerplatz"));
    TextElement *bStored = side(23, Context.Translate(13036, "Letzte Einlagerung"));
    block->addText(QRectF(right, 35, 48, 5), Context.Translate(1002, "Bestand"), capFont);
    TextElement *bStock =
        block->addText(QRectF(right, 40, 48, 14), QString(), LayoutFont(24, true));

    // One movement.
    Band *movement = report.addBand(BandType::SubDetail, kMovement);
    movement->dataset = &k;
    AddFrame(movement, QRectF(0, 1, width, kMovement - 2), 0.2);
    TextElement *mTitle = movement->addText(QRectF(2, 2, 80, 6), QString(), LayoutFont(10, true));
    TextElement *mStatus = movement->addText(QRectF(84, 2, 40, 6), QString(), font);
    movement->addText(QRectF(3, 9, 24, 5), Context.Translate(13072, "Anlass"), capFont);
    // The occasion and remark boxes end 4 mm before the quantity column: 28 + (right − 32) = right
    // − 4.
    TextElement *mOccasion = movement->addText(QRectF(28, 9, right - 32, 5), QString(), font);
    auto *occasionLine = movement->add<ShapeElement>(QRectF(28, 13, right - 32, 1));
    movement->addText(QRectF(3, 15, 24, 5), Context.Translate(13073, "Bemerkung"), capFont);
    TextElement *mRemark = movement->addText(QRectF(28, 15, right - 32, 5), QString(), font);
    auto *remarkLine = movement->add<ShapeElement>(QRectF(28, 19, right - 32, 1));
    for (ShapeElement *line : {occasionLine, remarkLine}) {
        line->shape = ShapeElement::Shape::HorizontalLine;
        line->penWidth = 0.15;
    }
    movement->addText(QRectF(right, 3, 48, 5), Context.Translate(13074, "Menge"), capFont);
    TextElement *mQuantity =
        movement->addText(QRectF(right, 8, 48, 11), QString(), LayoutFont(18, true));

    // The card being printed.
    int position = 0;      // wines walked, for the range
    // The wine's decision is kept here so that its movement blocks and the continuation heading
    // follow it.
    bool printing = false; // the current wine's block and movements print
    bool started = false;  // a card has been printed
    int count = 0;         // movements of the card's wine
    int printed = 0;       // of them on the pages so far
    int cardPage = 1;
    QString cardTitle;

    // Short-circuit evaluation matters here: when Mark is set and the wine is not
    // Context.Para.WineID, InRange is never called and position does not advance. The range
    // therefore counts only the wines that pass the mark test.
    block->beforePrint = [&]() -> bool {
        printing = !(request.Mark && FieldInteger(w, "W_WeinID") != Context.Para.WineID) &&
                   request.InRange(++position);
        if (!printing)
            return false;
        bTitle->text = title + FieldText(w, "W_WeinID") + QLatin1Char(' ');
        bName->text = FieldText(w, "W_Name");
        bVintage->text = FieldText(w, "W_Jahrgang");
        bOrigin->text = OriginText(dm, w);
        bKind->text = dm.KindNames.Lookup(FieldInteger(w, "W_Art_ID"));
        bGrapes->text = GrapesText(dm, w);
        bBottle->text = FieldText(w, "W_Flasche");
        bPlace->text = FieldText(w, "W_LagerPlatz");
        // The number after "#" is the cellar book's record count for this wine.
        bStored->text =
            FieldDate(w, "W_Datum_E") + QStringLiteral(" / #") + QString::number(k.recordCount());
        bStock->text = FieldText(w, "W_Bestand");
        return true;
    };
    // Reset after the block is placed: the foot of the previous card's last page, made when
    // this block opened a new page, still counts that card's pages.
    block->afterPrint = [&](bool wasPrinted) {
        if (!wasPrinted)
            return;
        started = true;
        count = k.recordCount();
        printed = 0;
        cardPage = 1;
        cardTitle = FieldText(w, "W_Name") + QStringLiteral(" - ") + FieldText(w, "W_Jahrgang") +
                    QStringLiteral(" (Fortsetzung)");
    };
    // Movements of a wine that does not print are dropped too. The title counts movements within
    // the card, so the third one reads "#3".
    movement->beforePrint = [&]() -> bool {
        if (!printing)
            return false;
        mTitle->text = QStringLiteral("  ") + FieldDate(k, "K_Datum") + QStringLiteral(" / #") +
                       QString::number(printed + 1) + QStringLiteral("  ");
        mStatus->text = FieldText(k, "K_Status");
        mOccasion->text = FieldText(k, "K_Anlass");
        mRemark->text = FieldText(k, "K_Bemerkung");
        // A rule is drawn under the occasion and the remark only when that field is empty.
        occasionLine->visible = mOccasion->text.isEmpty();
        remarkLine->visible = mRemark->text.isEmpty();
        mQuantity->text = FieldText(k, "K_Anzahl");
        return true;
    };
    // Only placed movements count. The header and the footer compare this count with count.
    movement->afterPrint = [&](bool wasPrinted) {
        if (wasPrinted)
            ++printed;
    };
    // A page opened in the middle of a card's movements continues that card.
    header->beforePrint = [&]() -> bool {
        // A page continues a card only when some movements of the card are placed but not all of
        // them. With count 12, the page break comes after 8, and 0 < 8 < 12 shows the heading as
        // page 2. A wine with no movements never continues.
        const bool continues = printing && printed > 0 && printed < count;
        continuation->enabled = continues;
        if (continues) {
            ++cardPage;
            cTitle->text = cardTitle;
        }
        return true;
    };

    // The page of the wine's card in place of the document's page number.
    TextElement *pageText = AddFooter(report, QStringLiteral("2.0"));
    // systemData is set to None so the engine does not replace the text with the document's page
    // number. The text AddFooter produced is kept as the prefix.
    pageText->systemData = TextElement::SystemData::None;
    const QString seite = pageText->text;
    Band *footer = report.band(BandType::PageFooter);
    // Before the first card is placed, the foot shows only the prefix. On the second page of a
    // card with 12 movements, it appends "2/2".
    footer->beforePrint = [&]() -> bool {
        pageText->text = started ? seite + QString::number(cardPage) + QLatin1Char('/') +
                                       QString::number(CardPageCount(count))
                                 : seite;
        return true;
    };

    RunReport(report, request, request.Copies);
}

} // namespace dv::exportlib
