/*
 * Implements tag codes and states, and the bookkeeping that follows cellar bookings. Each
 * TCuvoraBook operation resets m_changed, works out how many tags to touch, and passes that limit
 * to Run. Run issues one UPDATE over an ordered rowid subquery, records the rows affected, then
 * re-reads or closes the shared view. TCuvoraBookkeeping registers itself as the data module's tag
 * hook, and each call builds a fresh book carrying the booking id.
 */
#include "dialogs/DVCuvoraBook.h"

#include "core/Colors.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/shell/Services.h"

#include <QLoggingCategory>

#include <cstdlib>

// Logs how many tags a wine got when too few free tags were left.
Q_LOGGING_CATEGORY(lcTags, "dorvane.tags")

namespace
{

// Falls back to the German default when no Language object exists.
QString Translate(int id, const char *germanDefault)
{
    const QString text = QString::fromUtf8(germanDefault);
    return Language ? Language->Translate(id, text) : text;
}

// The selections of the operations, in the terms of the tag's fields.
const char *const UnconsumedOfWine = "V_WeinID = :wine and V_Consumed = 0";
// These fragments are spliced into SQL as text, and :wine is bound by Count and by the operations'
// parameters.
const char *const ConsumedOfWine = "V_WeinID = :wine and V_Consumed = 1";
const char *const FreeUnlocked = "V_WeinID is null and V_Locked = 0";
const char *const UnlockedUnconsumedOfWine = "V_WeinID = :wine and V_Locked = 0 and V_Consumed = 0";

} // namespace

// --- Codes and states ---------------------------------------------------------------------------

QString TagPrefix(const QString &typed)
{
    // Only the first character changes, so "k0001" becomes "K0001". Empty input comes back
    // unchanged.
    if (typed.isEmpty())
        return typed;
    return typed.left(1).toUpper() + typed.mid(1);
}

QString TagCode(const QString &prefix, int number)
{
    // The field width is a minimum: 7 gives "007", so "k0001" with 7 yields "K0001007".
    return TagPrefix(prefix) + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

QString TagBarcodeText(const QString &code)
{
    return DigitsOnly(code);
}

TagState TagStateOf(bool locked, bool consumed, bool hasWine)
{
    // The checks run in order, so a locked tag that is also consumed reports Locked.
    if (locked)
        return TagState::Locked;
    if (consumed)
        return TagState::Consumed;
    if (hasWine)
        return TagState::InUse;
    return TagState::Free;
}

TagState TagStateOf(const dv::db::Dataset &tags)
{
    return TagStateOf(tags.field(QStringLiteral("V_Locked"))->asBoolean(),
                      tags.field(QStringLiteral("V_Consumed"))->asBoolean(),
                      !tags.field(QStringLiteral("V_WeinID"))->isNull());
}

QColor TagStateColor(TagState state)
{
    // The enum's value indexes TagStateColors, whose entries are stored in BGR order.
    return ColorFromBGR(TagStateColors[int(state)]);
}

QColor TagStateColor(const dv::db::Dataset &tags)
{
    return TagStateColor(TagStateOf(tags));
}

// --- Operations ---------------------------------------------------------------------------------

TCuvoraBook::TCuvoraBook(dv::db::Database &db, dv::db::Table *sharedView)
    : m_db(db), m_view(sharedView)
{
}

bool TCuvoraBook::HasTags() const
{
    dv::db::Query q(&m_db);
    // exists yields 0 or 1 and stops at the first row.
    q.setSql(QStringLiteral("select exists (select 1 from WCuvora)"));
    q.open();
    return q.field(0)->asInteger() != 0;
}

int TCuvoraBook::Count(const char *where, int wineId) const
{
    dv::db::Query q(&m_db);
    q.setSql(QStringLiteral("select count(*) from WCuvora where ") + QString::fromLatin1(where));
    q.setParam(QStringLiteral("wine"), wineId);
    q.open();
    return int(q.field(0)->asInteger());
}

// One statement changes the chosen tags: the first `limit` rows of the selection in code order
// (or from the highest code down). Rows are only ever updated, so no tag without a code can
// come into being however few tags match.
void TCuvoraBook::Run(const QString &set, const char *where, bool highestFirst, int limit,
                      const Params &params)
{
    m_changed = 0;
    if (limit <= 0)
        return;
    // rowid breaks ties between equal codes, so the chosen rows are deterministic.
    const QString order = highestFirst ? QStringLiteral("V_TagCode desc, rowid desc")
                                       : QStringLiteral("V_TagCode, rowid");
    dv::db::Query q(&m_db);
    // The subquery applies the order and limit to the selection, and the outer UPDATE touches only
    // those rowids.
    q.setSql(QStringLiteral("update WCuvora set %1 where rowid in "
                            "(select rowid from WCuvora where %2 order by %3 limit :limit)")
                 .arg(set, QString::fromLatin1(where), order));
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    q.setParam(QStringLiteral("limit"), limit);
    q.execSql();
    // This can be below limit when fewer tags match the selection.
    m_changed = q.rowsAffected();
    RefreshView();
}

void TCuvoraBook::RefreshView()
{
    // Nothing is done when no row changed or the view is not open.
    if (!m_changed || !m_view || !m_view->isActive())
        return;
    if (!ViewShown) {
        m_view->close();
        return;
    }
    // One re-read with the controls held, so that a window hears of it once.
    m_view->disableControls();
    // Controls are re-enabled before the exception propagates, so a failed re-read never leaves
    // them held.
    try {
        m_view->refresh();
    } catch (...) {
        m_view->enableControls();
        throw;
    }
    m_view->enableControls();
}

void TCuvoraBook::AssignTags(int wineId, int quantity, int stock)
{
    m_changed = 0;
    if (!HasTags())
        return;
    // A wine that had bottles without tags (stored before tags were used, or while the option
    // was off) is topped up to a tag for every bottle at its next store-in.
    const int tagged = Count(UnconsumedOfWine, wineId);
    // Example: stock 10, tagged 6, quantity 4 gives 10-6+4 = 8 tags. Stock 5, tagged 5, quantity 3
    // gives 3.
    const int count = stock > tagged ? stock - tagged + quantity : quantity;
    // A zero or negative count returns without touching tags or warning.
    if (count <= 0)
        return;
    Run(QStringLiteral("V_WeinID = :wine, V_BuchID = :booking, V_DInUse = :now"), FreeUnlocked,
        false, count,
        {{QStringLiteral("wine"), wineId},
         {QStringLiteral("booking"), BookingID},
         {QStringLiteral("now"), dv::shell::clockService().now()}});
    // Example: 8 wanted and 5 free gives m_changed 5, and the message reports 5 and 8.
    if (m_changed < count) {
        qCInfo(lcTags) << "wine" << wineId << "got" << m_changed << "of" << count << "tags";
        dv::shell::messageDlg(
            FormatText(Translate(40832, "Es sind nicht genügend freie Anhänger (nur %s) zum "
                                        "\"anhängen\" an %s Weinflaschen verfügbar!"),
                       QString::number(m_changed), QString::number(count)),
            dv::shell::MsgIcon::Warning, dv::shell::kOk | dv::shell::MsgButton::Help,
            TCuvoraBookkeeping::HelpContext);
    }
}

void TCuvoraBook::ConsumeTags(int wineId, int quantity)
{
    m_changed = 0;
    // Only withdrawals act: quantity -3 consumes up to 3 tags.
    if (quantity >= 0)
        return;
    Run(QStringLiteral("V_BuchID = :booking, V_Consumed = 1, V_DConsumed = :now"),
        UnlockedUnconsumedOfWine, false, -quantity,
        {{QStringLiteral("wine"), wineId},
         {QStringLiteral("booking"), BookingID},
         {QStringLiteral("now"), dv::shell::clockService().now()}});
}

void TCuvoraBook::ReleaseTags(int wineId, int quantity, QChar status)
{
    const Params wine{{QStringLiteral("wine"), wineId}};
    // Both branches work from the highest code down, undoing at most |quantity| tags.
    if (status == QLatin1Char('A'))
        Run(QStringLiteral("V_BuchID = 0, V_Consumed = 0, V_DConsumed = null"), ConsumedOfWine,
            true, std::abs(quantity), wine);
    else
        Run(QStringLiteral("V_WeinID = null, V_BuchID = null, V_DInUse = null"), UnconsumedOfWine,
            true, std::abs(quantity), wine);
}

// --- The data module's hook ---------------------------------------------------------------------

TCuvoraBookkeeping::TCuvoraBookkeeping(TDaMo &daMo) : m_daMo(&daMo)
{
    // The hook's owner removes the registration in the destructor, and only while it is still the
    // registered one.
    daMo.Hooks.Tags = this;
}

TCuvoraBookkeeping::~TCuvoraBookkeeping()
{
    // QPointer turns null once the data module is destroyed, so the check avoids touching it.
    if (m_daMo && m_daMo->Hooks.Tags == this)
        m_daMo->Hooks.Tags = nullptr;
}

TCuvoraBook TCuvoraBookkeeping::Book(int bookingId)
{
    TCuvoraBook book(m_daMo->DbDV, &m_daMo->TCuvora);
    book.BookingID = bookingId;
    // The view is re-read only when a tag window has set OnDataChange; otherwise Run closes it.
    book.ViewShown = bool(OnDataChange);
    // The book is still returned: AssignTags then does nothing, and the other operations' updates
    // match no rows.
    if (!book.HasTags())
        dv::shell::messageDlg(QStringLiteral("Bitte legen Sie zuerst eine Sequence an!"),
                              dv::shell::MsgIcon::Information,
                              dv::shell::kOk | dv::shell::MsgButton::Help, HelpContext);
    return book;
}

void TCuvoraBookkeeping::AssignTags(int bookingId, int wineId, int quantity, int stock)
{
    // A fresh book per call, so Changed never carries over between bookings.
    TCuvoraBook book = Book(bookingId);
    book.AssignTags(wineId, quantity, stock);
}

void TCuvoraBookkeeping::ConsumeTags(int bookingId, int wineId, int quantity)
{
    TCuvoraBook book = Book(bookingId);
    book.ConsumeTags(wineId, quantity);
}

void TCuvoraBookkeeping::ReleaseTags(int bookingId, int wineId, int quantity, QChar status)
{
    TCuvoraBook book = Book(bookingId);
    book.ReleaseTags(wineId, quantity, status);
}

void TCuvoraBookkeeping::DCuvoraDataChange()
{
    if (OnDataChange)
        OnDataChange();
}
