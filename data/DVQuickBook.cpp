/*
 * Looks up a scanned code among the wine tags and takes one bottle of the found tag's wine out.
 * Lookup joins the tags with their wines, matches the code against the end of each tag code and
 * turns the single match into an outcome. Withdraw then works from the QuickTag that Lookup
 * returned, using its wine id, tag code and digits. Inside one TDaMo::RunBooking transaction it
 * inserts the cellar-book row, stores the wine's stock from its cellar book and consumes the tag.
 * Only after that does it tell the data module that the wine was booked.
 */
#include "data/DVQuickBook.h"

#include "core/DVTypes.h"
#include "data/DVCuvoraBook.h"
#include "data/DVDBUnit.h"
#include "data/TableDefs.h"
#include "data/WineStock.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/shell/Services.h"

#include <algorithm>

namespace
{

// The width of the cellar book's occasion field, read from the table definitions; 64 when the
// table or the field is not defined there.
int OccasionSize()
{
    const dv::db::TableDef *book = dv::data::tableDef(QStringLiteral("WKeller"));
    const dv::db::FieldDef *occasion = book ? book->field(QStringLiteral("K_Anlass")) : nullptr;
    return occasion ? occasion->size : 64;
}

} // namespace

TQuickBook::TQuickBook(TDaMo &daMo) : m_daMo(daMo) {}

QuickTag TQuickBook::Lookup(const QString &digits) const
{
    QuickTag tag;
    tag.digits = digits;
    if (digits.isEmpty())
        return tag;
    dv::db::Query q(&m_daMo.DbDV);
    // Every tag on a wine whose code ends with the digits; two are enough to know it is not
    // unique.
    q.setSql(QStringLiteral(
        "select w.W_WeinID as ID, w.W_Name as Name, w.W_Jahrgang as Jahrgang, w.W_Bestand, "
        "v.V_TagCode, v.V_Consumed, v.V_Locked from WCuvora v join WWein w on w.W_WeinID = "
        "v.V_WeinID where substr(v.V_TagCode, -length(:digits)) = :digits limit 2"));
    q.setParam(QStringLiteral("digits"), digits);
    q.open();
    // The statement's limit 2 keeps this at 0, 1 or 2. With no row the tag keeps outcome NotFound
    // and only its digits.
    const int rows = q.recordCount();
    if (rows == 0)
        return tag;
    if (rows > 1) {
        tag.outcome = QuickOutcome::NotUnique;
        return tag;
    }
    tag.wineId = int(q.field(QStringLiteral("ID"))->asInteger());
    tag.name = q.field(QStringLiteral("Name"))->asString();
    tag.vintage = q.field(QStringLiteral("Jahrgang"))->asString();
    tag.stock = int(q.field(QStringLiteral("W_Bestand"))->asInteger());
    tag.tagCode = q.field(QStringLiteral("V_TagCode"))->asString();
    // The order decides when several cases hold at once: a wine without stock reports NoStock even
    // if its tag is consumed or locked, and Consumed wins over Locked.
    if (tag.stock < 1)
        tag.outcome = QuickOutcome::NoStock;
    else if (q.field(QStringLiteral("V_Consumed"))->asBoolean())
        tag.outcome = QuickOutcome::Consumed;
    else if (q.field(QStringLiteral("V_Locked"))->asBoolean())
        tag.outcome = QuickOutcome::Locked;
    else
        tag.outcome = QuickOutcome::Found;
    return tag;
}

void TQuickBook::Withdraw(const QuickTag &tag, const QString &occasion)
{
    // Example with field size 64 and digits "1234567": the suffix " [1234567]" has 10 characters,
    // so at most 54 of the occasion are kept. If the suffix alone were longer than the field,
    // max(0, …) would keep no occasion at all.
    const QString suffix = QStringLiteral(" [") + tag.digits + QLatin1Char(']');
    const QString text = occasion.left(std::max(0, OccasionSize() - int(suffix.size()))) + suffix;
    // Taken once, before the transaction, so the booking's date and the stamp stored with the
    // stock come from the same moment.
    const QDateTime now = dv::shell::clockService().now();

    m_daMo.RunBooking(
        [&] {
            dv::db::Query q(&m_daMo.DbDV);
            q.setParam(QStringLiteral("wine"), tag.wineId);
            q.setParam(QStringLiteral("today"), now.date());
            q.setParam(QStringLiteral("occasion"), text);
            // The stock before the booking and the currency are copied from the wine row itself.
            // An unknown wine id selects no row, so nothing is inserted and the check below
            // throws.
            q.setSql(QStringLiteral(
                "insert into WKeller (W_WeinID, K_Status, K_Anzahl, K_Bestand, K_Waehrung, "
                "K_Datum, "
                "K_Anlass) select W_WeinID, 'A', -1, W_Bestand, W_Waehrung, :today, :occasion from "
                "WWein where W_WeinID = :wine"));
            q.execSql();
            if (q.rowsAffected() != 1)
                throw dv::db::EngineError(dv::db::RecordNotFound,
                                          QStringLiteral("wine %1 not found").arg(tag.wineId));

            // Must follow the insert, because the stock is worked out from the cellar book and has
            // to include the new -1 row.
            TWineStock::OfBook(m_daMo.DbDV, tag.wineId).Store(m_daMo.DbDV, tag.wineId, now);

            // ConsumeTag fails when the tag became unusable after Lookup; the throw then makes
            // RunBooking store neither the cellar-book row nor the stock.
            TCuvoraBook tags(m_daMo.DbDV, &m_daMo.TCuvora);
            tags.ViewShown = m_daMo.Tags().ViewShown;
            if (!tags.ConsumeTag(tag.tagCode, tag.wineId))
                throw dv::db::EngineError(
                    dv::db::RecordNotFound,
                    QStringLiteral("tag %1 no longer usable").arg(tag.tagCode));
        },
        /*postsWine=*/false);
    // Not reached when the booking threw. It runs after the transaction so the data module's
    // cursors show the stored booking.
    m_daMo.WineBookedBehind(tag.wineId);
}
