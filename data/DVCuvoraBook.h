// Bottle-tag bookkeeping: the numbered Cuvorá tags that hang on the bottles, their codes and
// states, and the three operations that follow a cellar-book booking (tags given to stored
// bottles, consumed on withdrawal, given back when a booking is deleted). They run without a
// window: the data module calls them itself (TDaMo::Tags), the tag assistant and the quick
// withdrawal call TCuvoraBook directly. What they tell the user goes through the shell's
// prompter.
//
// The operations write WCuvora with statements of their own on the connection (so they take
// part in the caller's transaction, e.g. TDaMo::RunBooking) and select their tags by explicit
// criteria: whatever filter a window left on the shared tag cursor TDaMo::TCuvora plays no part
// and stays as it was; that cursor never shows states older than the table (see ViewShown).
#pragma once

#include "data/DVTagCode.h"

#include <QChar>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TDaMo;
namespace dv::db
{
class Database;
class Dataset;
class Table;
} // namespace dv::db

// --- Tag states --------------------------------------------------------------------------------

// Index into TagStateColors (core/DVTypes.h).
enum class TagState { Free = 0, InUse = 1, Consumed = 2, Locked = 3 };

// The first rule that holds: locked, consumed, in use (it has a wine), else free.
TagState TagStateOf(bool locked, bool consumed, bool hasWine);
// The state of the current row of a dataset over WCuvora.
TagState TagStateOf(const dv::db::Dataset &tags);
QColor TagStateColor(TagState state);
// The colour of the current row (grid and status bar of the tag assistant).
QColor TagStateColor(const dv::db::Dataset &tags);

// --- Bookkeeping -------------------------------------------------------------------------------

class TCuvoraBook
{
public:
    // db: the connection that holds WCuvora; sharedView: the tag cursor that windows show
    // (re-read after a change when open), or nullptr.
    explicit TCuvoraBook(dv::db::Database &db, dv::db::Table *sharedView = nullptr);

    // Written into V_BuchID by AssignTags and ConsumeTags: the K_BuchID of the booking (0 when
    // the tag assistant assigns on its own).
    int BookingID = 0;
    // A window shows the shared view: after a change it is re-read at once. Otherwise an open
    // view is closed instead (re-reading every tag would cost more than the booking itself);
    // the tag window opens it again, with its filter, when it next needs it.
    bool ViewShown = true;

    // Gives free, unlocked tags to the wine, lowest codes first: as many as the quantity, or,
    // when the wine had more bottles (stock) than unconsumed tags, enough to give every bottle
    // of stock + quantity a tag. An empty tag table changes nothing. When too few free tags are
    // left, those there are are given and message 40832 says how many were missing, once the
    // caller's transaction has committed (Database::afterCommit). With OnAssigned set, every
    // assignment is told to it instead, with the tags given and wanted, and no message shows.
    void AssignTags(int wineId, int quantity, int stock);
    std::function<void(int given, int wanted)> OnAssigned;
    // Message 40832 for a booking that got `given` of the `wanted` tags.
    static QString ShortageText(int given, int wanted);

    // What many bookings in a row learn of the free tags, so that each need not look through
    // the whole tag table again: every free, unlocked tag has a code above After (none is left
    // at all when NoneLeft). Valid only within one transaction serial of the connection
    // (Database::transactionSerial), in which nothing but AssignTags frees or takes tags.
    struct FreeTagsHint {
        quint64 Serial = 0;
        bool Known = false;
        bool NoneLeft = false;
        QString After;
    };
    // Kept up to date by AssignTags when set.
    FreeTagsHint *Hint = nullptr;
    // A withdrawal (quantity < 0): the wine's unconsumed, unlocked tags with the lowest codes are
    // marked consumed, one per bottle, as far as there are such tags.
    void ConsumeTags(int wineId, int quantity);
    // A deleted booking: status 'A' (withdrawal) takes back the consumption of the wine's
    // highest consumed codes (V_BuchID 0); any other status frees the wine's highest unconsumed
    // codes (locked ones included). |quantity| tags at most.
    void ReleaseTags(int wineId, int quantity, QChar status);

    // The quick withdrawal: the tag of this code on this wine is marked consumed, when it is in
    // use and not locked. Its V_BuchID stays. False when there is no such tag.
    bool ConsumeTag(const QString &code, int wineId);

    // --- Sequences (the tag assistant) --------------------------------------------------------
    // Each runs in one transaction: all of it is stored, or nothing.

    // The well-formed prefixes of the sequences there are (those of their start tags), sorted,
    // each once.
    QStringList SequencePrefixes() const;

    // Makes the 250 free tags prefix + start .. start + 249 with one creation time; the first is
    // the start tag. False, with nothing written, when a tag of that range exists already or
    // when another tag carries the same digits (a prefix that differs only in its letter would
    // give two tags one barcode); clash then names the sequence in the way by its start code,
    // the range's own sequence before another prefix's.
    bool CreateSequence(const QString &prefix, int start, const QDateTime &created,
                        QString *clash = nullptr);
    // The start code of the sequence that CreateSequence(prefix, start) would clash with, or
    // an empty text when the range is free.
    QString SequenceClash(const QString &prefix, int start) const;

    struct SequenceRemoval {
        int deleted = 0;          // tags deleted, the start tag included when it went
        bool startLocked = false; // a tag of the sequence has a wine: the start tag stays, locked
    };
    // The sequence of the start tag `startCode`: the tags of its prefix numbered from its number
    // to that number + 249, never those of another sequence. Its tags without a wine are
    // deleted; when one of them has a wine (in use or consumed), the start tag stays and is
    // locked, so that the sequence cannot be made again with codes still on bottles.
    SequenceRemoval DeleteSequence(const QString &startCode);

    struct TagNeed {
        int wineId = 0;
        int bottles = 0;
    };
    // Own wines (the catalogue marker) with bottles in stock and no tag at all, by wine id.
    QList<TagNeed> UntaggedWines() const;
    // Free tags that are not locked.
    int FreeTags() const;
    // The wine's tags that are not consumed (locked ones included): those AssignTags tops up.
    int UnconsumedTags(int wineId) const;
    // Gives each wine of the list as many free tags as it has bottles, lowest codes first.
    void Spread(const QList<TagNeed> &wines);

    // Tags changed by the last operation.
    int Changed() const { return m_changed; }
    // The tag table holds at least one tag.
    bool HasTags() const;

private:
    using Params = QList<QPair<QString, QVariant>>;
    // Sets `set` on the first `limit` tags of the selection `where`, in code order or from the
    // highest code down.
    void Run(const QString &set, const char *where, bool highestFirst, int limit,
             const Params &params);
    int Count(const char *where, int wineId) const;
    // Gives `count` free, unlocked tags to the wine; m_changed counts them.
    void Assign(int wineId, int count);
    void RefreshView();

    dv::db::Database &m_db;
    dv::db::Table *m_view;
    int m_changed = 0;
    bool m_holdView = false; // a sequence operation re-reads the view once, after its commit
};

// The data module's bottle-tag bookkeeping: while the Setup option DefSetCuvora is on, the data
// module calls it after a store-in or withdrawal row was posted (TDaMo::PostBooking) and before
// a row is deleted. Each operation runs on a TCuvoraBook made for that one call whose BookingID
// is bookingId. Engine errors propagate to the rule that called.
class TCuvoraBookkeeping
{
public:
    static constexpr int HelpContext = 375;

    explicit TCuvoraBookkeeping(TDaMo &daMo);
    TCuvoraBookkeeping(const TCuvoraBookkeeping &) = delete;
    TCuvoraBookkeeping &operator=(const TCuvoraBookkeeping &) = delete;

    void AssignTags(int bookingId, int wineId, int quantity, int stock);
    void ConsumeTags(int bookingId, int wineId, int quantity);
    void ReleaseTags(int bookingId, int wineId, int quantity, QChar status);
    // Many bookings in a row (an import): while held, the bookings' warnings (too few free
    // tags, no tags at all) are gathered and told once when the last hold is released: one
    // message with the sums. Holds may nest.
    void HoldWarnings();
    void ReleaseWarnings();

    // A tag window shows the shared tag cursor TDaMo::TCuvora: a change re-reads it at once.
    // Without one the open cursor is closed after a change instead (TCuvoraBook::ViewShown).
    bool ViewShown = false;

private:
    // A book for one call; with no tag at all it first asks for a sequence to be created.
    TCuvoraBook Book(int bookingId);

    TDaMo &m_daMo;
    int m_held = 0;
    int m_given = 0;  // summed while held: the tags given to the bookings ...
    int m_wanted = 0; // ... and the tags they wanted
    bool m_noTags = false;
    TCuvoraBook::FreeTagsHint m_hint;
};
