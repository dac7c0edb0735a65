/*
 * Reads a wine's cellar-book figures and writes the stock rule's fields into the wine. OfBook gets
 * the row count, the bottle sum and the latest store-in date in a single aggregate query. WriteTo
 * and WriteStockTo put them into a record being edited, and Store puts them into the stored WWein
 * row by an update statement. Both full writers ask Finished, so the finished flag is written only
 * while Setup's DefSetEmty rule is on.
 */
#include "data/WineStock.h"

#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

namespace
{

// An invalid date becomes a null value, so a wine without store-in rows gets no last store-in date
// rather than an invalid QDate.
QVariant DateValue(const QDate &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

} // namespace

TWineStock TWineStock::OfBook(dv::db::Database &db, qint64 wineId)
{
    dv::db::Query q(&db);
    // One pass over the wine's rows. The status compares as stored, letter case and all, as
    // everywhere the store-in rows are picked.
    q.setSql(QStringLiteral("select count(*), coalesce(sum(K_Anzahl), 0), max(case when K_Status "
                            "= 'E' then K_Datum end) from WKeller where W_WeinID = :ID"));
    q.setParam(QStringLiteral("ID"), wineId);
    q.open();
    TWineStock stock;
    stock.Rows = q.field(0)->asInteger();
    stock.Bottles = q.field(1)->asInteger();
    stock.LastStored = q.field(2)->asDate();
    return stock;
}

std::optional<bool> TWineStock::Finished() const
{
    // With no Setup, or with DefSetEmty off, the rule leaves the flag alone; otherwise a stock of
    // exactly 0 means finished.
    if (!Setup || !Setup->DefSetEmty)
        return std::nullopt;
    return Bottles == 0;
}

void TWineStock::WriteTo(dv::db::Dataset &wine) const
{
    WriteStockTo(wine);
    // The flag is set only when the rule decides it, so a user's own setting survives while the
    // rule is off.
    if (const std::optional<bool> finished = Finished())
        wine.field(QString::fromLatin1(FinishedField))->setAsBoolean(*finished);
    wine.field(QString::fromLatin1(LastStoredField))->setValue(DateValue(LastStored));
}

void TWineStock::WriteStockTo(dv::db::Dataset &wine) const
{
    wine.field(QString::fromLatin1(StockField))->setAsInteger(Bottles);
}

void TWineStock::Store(dv::db::Database &db, qint64 wineId, const QDateTime &now) const
{
    dv::db::Query q(&db);
    q.setParam(QStringLiteral("wine"), wineId);
    q.setParam(QStringLiteral("bottles"), Bottles);
    q.setParam(QStringLiteral("last"), DateValue(LastStored));
    q.setParam(QStringLiteral("now"), now);
    const std::optional<bool> finished = Finished();
    if (finished)
        q.setParam(QStringLiteral("finished"), *finished);
    q.setSql(QStringLiteral("update WWein set %1 = :bottles, %2 = :last, ")
                 .arg(QString::fromLatin1(StockField), QString::fromLatin1(LastStoredField)) +
             (finished ? QStringLiteral("%1 = :finished, ").arg(QString::fromLatin1(FinishedField))
                       : QString()) +
             QStringLiteral("W_Datum_G = :now where W_WeinID = :wine"));
    q.execSql();
    // Zero affected rows means there is no wine with that id, and this is reported as
    // RecordNotFound.
    if (q.rowsAffected() != 1)
        throw dv::db::EngineError(dv::db::RecordNotFound,
                                  QStringLiteral("wine %1 not found").arg(wineId));
}
