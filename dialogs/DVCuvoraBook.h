// Bottle-tag bookkeeping: the numbered Cuvorá tags that hang on the bottles, their codes and
// states, and the three operations that follow a cellar-book booking (tags given to stored
// bottles, consumed on withdrawal, given back when a booking is deleted). They run without a
// window; the data module calls them through its tag hook, the tag assistant and the quick
// withdrawal call TCuvoraBook directly.
//
// The operations write WCuvora with statements of their own on the connection (so they take
// part in the caller's transaction, e.g. TDaMo::RunBooking) and select their tags by explicit
// criteria: whatever filter a window left on the shared tag cursor TDaMo::TCuvora plays no part
// and stays as it was; that cursor never shows states older than the table (see ViewShown).
#pragma once

#include "data/DaMoHooks.h"

#include <QChar>
#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class TDaMo;
namespace dv::db
{
class Database;
class Dataset;
class Table;
} // namespace dv::db

// --- Tag codes ---------------------------------------------------------------------------------

// Tags are made in sequences of 250 whose numbers start at 0, 250, 500 or 750.
inline constexpr int TagSequenceLength = 250;
inline constexpr int TagNumberLimit = 1000;

// A code: the prefix (4 or 5 characters, its first one in upper case, the rest as typed)
// followed by the number with three digits ("k0001", 7 -> "K0001007").
QString TagCode(const QString &prefix, int number);
// The prefix as codes carry it: only the first character turned to upper case.
QString TagPrefix(const QString &typed);
// The text of a tag's barcode: the code's digits alone.
QString TagBarcodeText(const QString &code);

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
    // left, those there are are given and message 40832 says how many were missing.
    void AssignTags(int wineId, int quantity, int stock);
    // A withdrawal (quantity < 0): the wine's unconsumed, unlocked tags with the lowest codes are
    // marked consumed, one per bottle, as far as there are such tags.
    void ConsumeTags(int wineId, int quantity);
    // A deleted booking: status 'A' (withdrawal) takes back the consumption of the wine's
    // highest consumed codes (V_BuchID 0); any other status frees the wine's highest unconsumed
    // codes (locked ones included). |quantity| tags at most.
    void ReleaseTags(int wineId, int quantity, QChar status);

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
    void RefreshView();

    dv::db::Database &m_db;
    dv::db::Table *m_view;
    int m_changed = 0;
};

// The data module's tag hook: while the Setup option DefSetCuvora is on, the data module
// calls it after a store-in or withdrawal row was posted and before a row is deleted. It
// registers itself in daMo.Hooks.Tags and removes itself when destroyed (the data module may
// be gone by then).
class TCuvoraBookkeeping : public TDaMoTagBookkeeping
{
public:
    static constexpr int HelpContext = 375;

    explicit TCuvoraBookkeeping(TDaMo &daMo);
    ~TCuvoraBookkeeping() override;
    TCuvoraBookkeeping(const TCuvoraBookkeeping &) = delete;
    TCuvoraBookkeeping &operator=(const TCuvoraBookkeeping &) = delete;

    void AssignTags(int bookingId, int wineId, int quantity, int stock) override;
    void ConsumeTags(int bookingId, int wineId, int quantity) override;
    void ReleaseTags(int bookingId, int wineId, int quantity, QChar status) override;
    void DCuvoraDataChange() override;

    // The open tag window's handler of data changes of DCuvora; none while no tag window is
    // open (the shared tag view is then closed after a change instead of re-read).
    std::function<void()> OnDataChange;

private:
    // A book for one call; with no tag at all it first asks for a sequence to be created.
    TCuvoraBook Book(int bookingId);

    QPointer<TDaMo> m_daMo;
};
