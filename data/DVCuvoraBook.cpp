/*
 * Books the bottle tags, which are the rows of WCuvora, for the wines. It gives free tags to a
 * wine at store-in, consumes them at store-out, releases them when a booking is undone, creates
 * and deletes numbered tag sequences, and spreads tags over wines that have none. TCuvoraBook
 * works on one database and an optional shared table view. Its operations change rows through Run,
 * which updates the first rows of a selection in tag-code order, keeps the row count in m_changed
 * and lets RefreshView re-read the view. TCuvoraBookkeeping makes one book per booking for the
 * data module. Between HoldWarnings and ReleaseWarnings it sums tag shortages and carries a hint
 * of the next free code across the bookings of one transaction.
 */
#include "data/DVCuvoraBook.h"

#include "core/Colors.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/TextFormat.h"
#include "data/DVDBUnit.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/shell/Services.h"

#include <QLoggingCategory>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcTags, "dorvane.data.tags")

namespace
{

// The selections of the operations, in the terms of the tag's fields.
const char *const UnconsumedOfWine = "V_WeinID = :wine and V_Consumed = 0";
// Used by ReleaseTags with status 'A' to turn the wine's consumed tags back into unconsumed ones.
const char *const ConsumedOfWine = "V_WeinID = :wine and V_Consumed = 1";
// Names no :wine, so the wine that Count binds has no effect here.
const char *const FreeUnlocked = "V_WeinID is null and V_Locked = 0";
// A locked tag is never consumed, even while it still holds the wine.
const char *const UnlockedUnconsumedOfWine = "V_WeinID = :wine and V_Locked = 0 and V_Consumed = 0";

} // namespace

// --- States --------------------------------------------------------------------------------------

TagState TagStateOf(bool locked, bool consumed, bool hasWine)
{
    // Locked outranks consumed, which outranks in use: a locked tag that still holds a wine shows
    // as Locked.
    if (locked)
        return TagState::Locked;
    if (consumed)
        return TagState::Consumed;
    if (hasWine)
        return TagState::InUse;
    return TagState::Free;
}

// Reads the dataset's current row; a null V_WeinID counts as holding no wine.
TagState TagStateOf(const dv::db::Dataset &tags)
{
    return TagStateOf(tags.field(QStringLiteral("V_Locked"))->asBoolean(),
                      tags.field(QStringLiteral("V_Consumed"))->asBoolean(),
                      !tags.field(QStringLiteral("V_WeinID"))->isNull());
}

QColor TagStateColor(TagState state)
{
    // TagStateColors is indexed by the enum value and holds its colours in BGR order.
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
    // exists yields 0 or 1, so an empty table gives 0 and HasTags returns false.
    q.setSql(QStringLiteral("select exists (select 1 from WCuvora)"));
    q.open();
    return q.field(0)->asInteger() != 0;
}

int TCuvoraBook::Count(const char *where, int wineId) const
{
    dv::db::Query q(&m_db);
    q.setSql(QStringLiteral("select count(*) from WCuvora where ") + QString::fromLatin1(where));
    // :wine is bound for every selection, including those that do not name it.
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
    // Reset first, so a call that changes nothing, or has a limit of 0, reports 0 and RefreshView
    // does nothing.
    m_changed = 0;
    if (limit <= 0)
        return;
    // rowid breaks ties between equal or missing codes, so the same rows are chosen for the same
    // data.
    const QString order = highestFirst ? QStringLiteral("V_TagCode desc, rowid desc")
                                       : QStringLiteral("V_TagCode, rowid");
    dv::db::Query q(&m_db);
    // The rows are picked by rowid in a subselect, so that the order and the limit decide which
    // tags change.
    q.setSql(QStringLiteral("update WCuvora set %1 where rowid in "
                            "(select rowid from WCuvora where %2 order by %3 limit :limit)")
                 .arg(set, QString::fromLatin1(where), order));
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    q.setParam(QStringLiteral("limit"), limit);
    q.execSql();
    // This may be less than the limit: a limit of 5 with only 3 matching tags gives 3.
    m_changed = q.rowsAffected();
    RefreshView();
}

void TCuvoraBook::RefreshView()
{
    // No refresh while Spread holds the view, when nothing changed, without a view, or while it is
    // closed.
    if (m_holdView || !m_changed || !m_view || !m_view->isActive())
        return;
    // A view that is not shown is closed rather than re-read.
    if (!ViewShown) {
        m_view->close();
        return;
    }
    // One re-read with the controls held, so that a window hears of it once.
    const dv::db::ControlsDisabled held(*m_view);
    m_view->refresh();
}

QString TCuvoraBook::ShortageText(int given, int wanted)
{
    // The first %s is filled with the tags given, the second with the bottles wanted.
    return FormatText(LangText(40832, "Es sind nicht genügend freie Anhänger (nur %s) zum "
                                      "\"anhängen\" an %s Weinflaschen verfügbar!"),
                      QString::number(given), QString::number(wanted));
}

void TCuvoraBook::AssignTags(int wineId, int quantity, int stock)
{
    m_changed = 0;
    if (!HasTags())
        return;
    // A wine that had bottles without tags (stored before tags were used, or while the option
    // was off) is topped up to a tag for every bottle at its next store-in. Without stock
    // there is nothing to top up.
    const int tagged = stock > 0 ? Count(UnconsumedOfWine, wineId) : 0;
    // Example: with a stock of 10, 6 tagged bottles and a quantity of 4, the count is 10 - 6 + 4 =
    // 8. When the stock is no more than the tagged bottles, the count is just the quantity, so a
    // zero or negative quantity assigns nothing.
    const int count = stock > tagged ? stock - tagged + quantity : quantity;
    if (count <= 0)
        return;
    Assign(wineId, count);
    // Read at once, because the values captured below need the count of this assignment.
    const int given = m_changed;
    // Told once the booking is stored: no box while it holds the write lock, and nothing of a
    // booking that is rolled back.
    if (OnAssigned) {
        // With a collector set, no message is shown here: the counts go to it, captured by value
        // so the callback outlives the book.
        m_db.afterCommit([report = OnAssigned, given, count] { report(given, count); });
        return;
    }
    if (given < count) {
        qCInfo(lcTags) << "wine" << wineId << "got" << given << "of" << count << "tags";
        m_db.afterCommit([text = ShortageText(given, count)] {
            dv::shell::messageDlg(text, dv::shell::MsgIcon::Warning,
                                  dv::shell::kOk | dv::shell::MsgButton::Help,
                                  TCuvoraBookkeeping::HelpContext);
        });
    }
}

void TCuvoraBook::Assign(int wineId, int count)
{
    const Params params{{QStringLiteral("wine"), wineId},
                        {QStringLiteral("booking"), BookingID},
                        {QStringLiteral("now"), dv::shell::clockService().now()}};
    const QString set = QStringLiteral("V_WeinID = :wine, V_BuchID = :booking, V_DInUse = :now");
    // Without a hint, or outside a transaction, the search starts at the lowest free code.
    if (!Hint || !m_db.inTransaction()) {
        Run(set, FreeUnlocked, false, count, params);
        return;
    }
    // Many bookings in one transaction: the tags taken so far have the lowest free codes, so
    // the search for the next ones starts above them instead of at the first tag.
    m_changed = 0;
    // A hint left by another transaction is started afresh for this one.
    if (!Hint->Known || Hint->Serial != m_db.transactionSerial())
        *Hint = {m_db.transactionSerial(), true, false, QString()};
    // An earlier booking of this transaction already found no free tag, so no query runs.
    if (Hint->NoneLeft)
        return;
    // A null After means no tag has been taken yet in this transaction.
    const bool above = !Hint->After.isNull();
    const char *where =
        above ? "V_WeinID is null and V_Locked = 0 and V_TagCode > :after" : FreeUnlocked;
    Params bound = params;
    if (above)
        bound.append({QStringLiteral("after"), Hint->After});
    // Finds the highest code among the tags that Run is about to take, in the same order. After
    // Run those tags no longer match the selection.
    dv::db::Query last(&m_db);
    last.setSql(QStringLiteral("select V_TagCode from (select V_TagCode, rowid from WCuvora "
                               "where %1 order by V_TagCode, rowid limit :limit) order by "
                               "V_TagCode desc, rowid desc limit 1")
                    .arg(QString::fromLatin1(where)));
    if (above)
        last.setParam(QStringLiteral("after"), Hint->After);
    last.setParam(QStringLiteral("limit"), count);
    last.open();
    // No free tag above the hint: every later booking of the transaction skips the search.
    if (last.isEmpty()) {
        Hint->NoneLeft = true;
        return;
    }
    const QString highest = last.field(0)->asString();
    last.close();
    Run(set, where, false, count, bound);
    // Codes sort before their absence, so a highest code that is there leaves no free tag
    // without a code behind it.
    if (!highest.isEmpty())
        Hint->After = highest;
    // Fewer tags than asked means the free ones ran out for this transaction.
    if (m_changed < count)
        Hint->NoneLeft = true;
}

void TCuvoraBook::ConsumeTags(int wineId, int quantity)
{
    m_changed = 0;
    // Only a negative quantity consumes: -3 consumes 3 of the wine's tags.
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
    // Status 'A' makes the wine's consumed tags unconsumed with booking 0. Any other status frees
    // the wine's unconsumed tags. Both start at the highest codes, and the sign of the quantity
    // does not matter.
    if (status == QLatin1Char('A'))
        Run(QStringLiteral("V_BuchID = 0, V_Consumed = 0, V_DConsumed = null"), ConsumedOfWine,
            true, std::abs(quantity), wine);
    else
        Run(QStringLiteral("V_WeinID = null, V_BuchID = null, V_DInUse = null"), UnconsumedOfWine,
            true, std::abs(quantity), wine);
}

bool TCuvoraBook::ConsumeTag(const QString &code, int wineId)
{
    // Changes at most the one tag with this code, only if it is unlocked, unconsumed and held by
    // this wine; the result is true only when that row changed.
    Run(QStringLiteral("V_Consumed = 1, V_DConsumed = :now"),
        "V_TagCode = :code and V_WeinID = :wine and V_Locked = 0 and V_Consumed = 0", false, 1,
        {{QStringLiteral("code"), code},
         {QStringLiteral("wine"), wineId},
         {QStringLiteral("now"), dv::shell::clockService().now()}});
    return m_changed == 1;
}

// --- Sequences ----------------------------------------------------------------------------------

namespace
{

// The tags of one sequence: prefix + first .. prefix + last, all codes of the same length, so
// that the range of the code index holds exactly them.
const char *const SequenceRange =
    "length(V_TagCode) = :length and V_TagCode between :first and :last";

// The codes compare as text, so the bound length keeps codes of another length that sort between
// first and last out of the range.
void BindSequence(dv::db::Query &q, const QString &prefix, int start)
{
    const QString first = TagCode(prefix, start);
    q.setParam(QStringLiteral("length"), int(first.size()));
    q.setParam(QStringLiteral("first"), first);
    q.setParam(QStringLiteral("last"), TagCode(prefix, start + TagSequenceLength - 1));
}

} // namespace

QStringList TCuvoraBook::SequencePrefixes() const
{
    dv::db::Query q(&m_db);
    // Start tags carry V_Startup = 1; their prefixes, without the invalid ones, give each prefix
    // once, sorted.
    q.setSql(QStringLiteral("select distinct V_TagCode from WCuvora where V_Startup = 1"));
    q.open();
    QStringList prefixes;
    for (q.first(); !q.eof(); q.next()) {
        const QString prefix = TagCodePrefix(q.field(0)->asString());
        if (IsTagPrefix(prefix))
            prefixes << prefix;
    }
    prefixes.sort();
    prefixes.removeDuplicates();
    return prefixes;
}

QString TCuvoraBook::SequenceClash(const QString &prefix, int start) const
{
    const QString code = TagPrefix(prefix);
    dv::db::Query q(&m_db);
    // A code of the range, or one whose barcode (its digits) equals one of the range's; the
    // range's own codes first, then the lowest, which is the start tag of its sequence.
    q.setSql(QStringLiteral("select V_TagCode from WCuvora where (%1) or (length(V_TagCode) = "
                            ":length and substr(V_TagCode, 2) between :firstDigits and "
                            ":lastDigits and substr(V_TagCode, 1, 1) not between '0' and '9') "
                            "order by (%1) desc, V_TagCode limit 1")
                 .arg(QString::fromLatin1(SequenceRange)));
    // The digit bounds drop the code's first character, so a code with another non-digit prefix
    // and the same digits also clashes.
    BindSequence(q, code, start);
    q.setParam(QStringLiteral("firstDigits"), TagCode(code, start).mid(1));
    q.setParam(QStringLiteral("lastDigits"), TagCode(code, start + TagSequenceLength - 1).mid(1));
    q.open();
    // Empty means no clash; otherwise this is the start code of the sequence that holds the
    // clashing tag.
    return q.isEmpty() ? QString() : TagSequenceStart(q.field(0)->asString());
}

bool TCuvoraBook::CreateSequence(const QString &prefix, int start, const QDateTime &created,
                                 QString *clash)
{
    m_changed = 0;
    const QString code = TagPrefix(prefix);
    // A clash leaves the table unchanged and hands the start code through clash when a pointer is
    // given.
    if (const QString inTheWay = SequenceClash(code, start); !inTheWay.isEmpty()) {
        if (clash)
            *clash = inTheWay;
        return false;
    }
    // All codes of the sequence are inserted in one transaction, so a failure leaves none of them.
    dv::db::Transaction tx(m_db);
    dv::db::Query q(&m_db);
    q.setSql(QStringLiteral("insert into WCuvora (V_TagCode, V_Consumed, V_Locked, V_Startup, "
                            "V_DCreate) values (:code, 0, 0, :startup, :created)"));
    q.clearParams();
    q.setParam(QStringLiteral("created"), created);
    for (int number = start; number < start + TagSequenceLength; ++number) {
        q.setParam(QStringLiteral("code"), TagCode(code, number));
        // Only the first code is marked as the start tag, which SequencePrefixes reads.
        q.setParam(QStringLiteral("startup"), number == start);
        q.execSql();
    }
    tx.commit();
    // The count is the whole length of the sequence, not a count of rows.
    m_changed = TagSequenceLength;
    RefreshView();
    return true;
}

TCuvoraBook::SequenceRemoval TCuvoraBook::DeleteSequence(const QString &startCode)
{
    m_changed = 0;
    SequenceRemoval result;
    const QString prefix = TagCodePrefix(startCode);
    const int start = TagCodeNumber(startCode);
    // A start code without a number returns a zeroed result and changes nothing.
    if (start < 0)
        return result;
    dv::db::Transaction tx(m_db);
    dv::db::Query q(&m_db);
    BindSequence(q, prefix, start);
    q.setSql(QStringLiteral("select exists (select 1 from WCuvora where %1 and V_WeinID is not "
                            "null)")
                 .arg(QString::fromLatin1(SequenceRange)));
    q.open();
    // If any tag of the sequence still holds a wine, the start tag is locked below instead of
    // deleted.
    result.startLocked = q.field(0)->asInteger() != 0;
    q.close();
    q.setParam(QStringLiteral("start"), startCode);
    // Deletes every free tag of the range except the start tag; tags that hold a wine stay.
    q.setSql(QStringLiteral("delete from WCuvora where %1 and V_WeinID is null and V_TagCode <> "
                            ":start")
                 .arg(QString::fromLatin1(SequenceRange)));
    q.execSql();
    result.deleted = q.rowsAffected();
    q.clearParams();
    q.setParam(QStringLiteral("start"), startCode);
    if (result.startLocked) {
        // The locked start tag keeps V_Startup, so SequencePrefixes still lists its prefix.
        q.setSql(QStringLiteral("update WCuvora set V_Locked = 1, V_DLocked = :now where "
                                "V_TagCode = :start"));
        q.setParam(QStringLiteral("now"), dv::shell::clockService().now());
        q.execSql();
    } else {
        q.setSql(QStringLiteral("delete from WCuvora where V_TagCode = :start"));
        q.execSql();
        result.deleted += q.rowsAffected();
    }
    tx.commit();
    // A locked start tag counts as one changed row.
    m_changed = result.deleted + (result.startLocked ? 1 : 0);
    RefreshView();
    return result;
}

QList<TCuvoraBook::TagNeed> TCuvoraBook::UntaggedWines() const
{
    dv::db::Query q(&m_db);
    // Catalogue wines with stock and no tag row at all; a wine with only consumed tags counts as
    // tagged.
    q.setSql(QStringLiteral("select w.W_WeinID, w.W_Bestand from WWein w where w.W_Katalog = "
                            ":catalogue and w.W_Bestand > 0 and not exists (select 1 from "
                            "WCuvora v where v.V_WeinID = w.W_WeinID) order by w.W_WeinID"));
    q.setParam(QStringLiteral("catalogue"), QString::fromLatin1(CatalogMarker));
    q.open();
    QList<TagNeed> wines;
    for (q.first(); !q.eof(); q.next())
        wines.append({int(q.field(0)->asInteger()), int(q.field(1)->asInteger())});
    return wines;
}

int TCuvoraBook::FreeTags() const
{
    return Count(FreeUnlocked, 0);
}

int TCuvoraBook::UnconsumedTags(int wineId) const
{
    return Count(UnconsumedOfWine, wineId);
}

void TCuvoraBook::Spread(const QList<TagNeed> &wines)
{
    int given = 0;
    // Held so that Run does not refresh for each wine; the view is re-read once at the end with
    // the total.
    m_holdView = true;
    try {
        dv::db::Transaction tx(m_db);
        for (const TagNeed &w : wines) {
            Assign(w.wineId, w.bottles);
            given += m_changed;
        }
        tx.commit();
    } catch (...) {
        // On failure the hold ends and nothing counts as changed; the exception goes on to the
        // caller.
        m_holdView = false;
        m_changed = 0;
        throw;
    }
    m_holdView = false;
    m_changed = given;
    RefreshView();
}

// --- The data module's bookkeeping
// ---------------------------------------------------------------------

TCuvoraBookkeeping::TCuvoraBookkeeping(TDaMo &daMo) : m_daMo(daMo) {}

namespace
{

void TellNoTags()
{
    dv::shell::messageDlg(
        QStringLiteral("Bitte legen Sie zuerst eine Sequence an!"), dv::shell::MsgIcon::Information,
        dv::shell::kOk | dv::shell::MsgButton::Help, TCuvoraBookkeeping::HelpContext);
}

} // namespace

TCuvoraBook TCuvoraBookkeeping::Book(int bookingId)
{
    // Each book shares the data module's database and its TCuvora view.
    TCuvoraBook book(m_daMo.DbDV, &m_daMo.TCuvora);
    book.BookingID = bookingId;
    book.ViewShown = ViewShown;
    // While warnings are held, shortages are summed and the hint of free codes is shared by every
    // book.
    if (m_held > 0) {
        // Summed once each booking is stored; a booking rolled back is not counted.
        book.OnAssigned = [this](int given, int wanted) {
            m_given += given;
            m_wanted += wanted;
        };
        book.Hint = &m_hint;
    }
    // A table without tags is told once the booking is stored, or saved for ReleaseWarnings while
    // warnings are held.
    if (!book.HasTags()) {
        if (m_held > 0)
            m_daMo.DbDV.afterCommit([this] { m_noTags = true; });
        else
            m_daMo.DbDV.afterCommit(TellNoTags);
    }
    return book;
}

void TCuvoraBookkeeping::HoldWarnings()
{
    // Holds nest: after Hold, Hold, Release, Release only the outermost pair resets and reports.
    if (m_held++ > 0)
        return;
    m_given = m_wanted = 0;
    m_noTags = false;
    m_hint = {};
}

void TCuvoraBookkeeping::ReleaseWarnings()
{
    // A release without a hold does nothing.
    if (m_held == 0 || --m_held > 0)
        return;
    m_hint = {};
    // With no tags at all the shortage goes untold; only the missing sequence is named.
    if (m_noTags) {
        TellNoTags();
    } else if (m_given < m_wanted) {
        qCInfo(lcTags) << "bookings got" << m_given << "of" << m_wanted << "tags";
        dv::shell::messageDlg(TCuvoraBook::ShortageText(m_given, m_wanted),
                              dv::shell::MsgIcon::Warning,
                              dv::shell::kOk | dv::shell::MsgButton::Help, HelpContext);
    }
    // Cleared so the next hold starts from zero.
    m_given = m_wanted = 0;
    m_noTags = false;
}

void TCuvoraBookkeeping::AssignTags(int bookingId, int wineId, int quantity, int stock)
{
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
    // Freed tags may lie below what the held bookings learned of the free ones.
    m_hint = {};
    // The hint was cleared first, because tags freed by this release may lie below the free code
    // it points to.
    TCuvoraBook book = Book(bookingId);
    book.ReleaseTags(wineId, quantity, status);
}
