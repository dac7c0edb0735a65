// The main program's data module: one connection to the database folder, a cursor and a data
// source for every table the windows bind to, the general queries, the site-name cipher, the
// list-filling routines and the record rules that run on every edit, post, delete and scroll.
// Besides it, the table maintenance routines (pack, re-index, memo helpers) and the statistics
// statements of the main window.
//
// Start-up creates the module once (CreateDataModule) after the structure check; it lives until
// the program ends. Its rules run without any window, the bottle-tag bookkeeping included
// (Tags()); questions and warnings go through the shell's prompter. It hands no window a
// control: what the windows show of a change it announces through the notifications below
// (signals), and the main window and the kept list dialogs paint from them.
//
// A stock movement is one call: Book(entry) for a store-in, a withdrawal or a correction of a
// cellar-book row, DeleteEntry(id) for a deletion. Each writes the row, reads the wine's figures
// from its cellar book by the stock rule (data/WineStock.h) and posts the wine, in one
// transaction (RunBooking): all of it is stored or nothing, and the windows hear of it once it
// is stored. Every question comes before the transaction opens, so that no write lock is held
// while the user thinks: the caller asks its own before the call, the routine the wine's save
// question 90009:
//
//     TBooking entry;
//     entry.Movement = TMovement::StoreIn;
//     entry.WineId = id; entry.Quantity = 6; entry.Date = today; ...
//     if (!DaMo->Book(entry))
//         return;   // the user refused the save: nothing was booked
//
// A caller that holds a transaction of its own writes the entry inside it with WriteBooking, or,
// for a wine it posted just now (the import's new wine), with WriteBookingOfPostedWine.
#pragma once

#include "core/HSCrypt.h"
#include "core/RecordState.h"
#include "data/TableDefs.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class TCuvoraBookkeeping;
namespace dv::db
{
class Statement;
}

// What a posted cellar-book row stands for, for the bottle-tag bookkeeping.
enum class TMovement {
    None = 0,       // no tag operation (a note or date corrected, a row written otherwise)
    StoreIn = 1,    // bottles stored in: tags given to them
    TakeOut = 2,    // bottles taken out: their tags consumed
    Correction = 3, // an entry corrected: the tags stay as they are
};

// One cellar-book entry to book: a new row (StoreIn, TakeOut) or the correction of the row
// EntryId (Correction). Empty texts are stored as no text.
struct TBooking {
    TMovement Movement = TMovement::StoreIn;
    qint64 WineId = 0;  // the wine booked: the current wine of TWein
    qint64 EntryId = 0; // K_BuchID of the row corrected
    int Stock = 0;      // K_Bestand of a new row: the wine's stock before it
    QDate Date;         // K_Datum
    QString Occasion;   // K_Anlass
    QString Note;       // K_Bemerkung
    int Quantity = 0;   // K_Anzahl: bottles stored in (above 0) or taken out (below 0)
    QString Merchant;   // K_Haendler
    // K_Preis, when the entry books one; a price the field cannot hold is booked as none.
    std::optional<double> Price;
    // The wine's new purchase price W_Preis_Kauf, taken when the row holds a price.
    std::optional<double> NewPurchase;
};

// What the window shows of the current wine besides its bound controls: the stored figures as
// they stand; the window formats them and chooses the heading's colour.
struct TWineFigures {
    qint64 WineId = 0;          // W_WeinID
    qint64 Stock = 0;           // W_Bestand
    qint64 MinimumStock = 0;    // W_Bestand_Min
    bool Subscription = false;  // W_Subskript
    bool Finished = false;      // W_Verstecken: drunk up
    double StockValue = 0;      // W_Summe_CA: the stock's worth in the base currency
    int Type = 0;               // W_Typ; 0 ("no type") outside the wine types
    int Currency = 0;           // the usable currency of W_Waehrung, the price's currency
    std::optional<int> Vintage; // W_Jahrgang; none when it is empty
    bool HasCountry = false;    // W_LandID is set
};

// What the cellar-book page shows besides its rows.
struct TBookFigures {
    int Rows = 0;         // rows of the current wine's cellar book
    bool TakeOut = false; // a bottle can be taken out: rows, stock and no wine being edited
    bool Change = false;  // a row can be corrected or deleted: rows and no wine being edited
};

class TDaMo : public QObject
{
    Q_OBJECT
public:
    explicit TDaMo(QObject *parent = nullptr);
    ~TDaMo() override;
    TDaMo(const TDaMo &) = delete;
    TDaMo &operator=(const TDaMo &) = delete;

    // The creation steps: builds DataKey, connects to the database of dbPath, opens the tables,
    // reads the system row of the language, sets the vintage range and the country map.
    // Returns false when the program must end: a database file that cannot be read (message
    // 90142: damaged, the reason, nothing changed), no database in the folder (message 90047),
    // or the connection or the system table could not be opened (message 41706).
    bool DaMoCreate(const QString &dbPath);
    // Tells what the opening did with a log an older version left beside the database: where
    // the state before it is kept, and whether the log was left out because it damaged the file.
    void ShowOldLogOutcomes();

    // Connects and opens (true) or closes and disconnects (false) the ten tables of the main
    // window. A table that cannot be opened shows message 41706 and sets DatabaseFailed; the
    // tables opened before it stay open. Connection errors are thrown. Opening ends with the
    // notice tablesOpened.
    void OpenTables(bool active);

    // Site names: with flag, the stored ciphertext is deciphered with DataKey (the first form)
    // and a typed name enciphered (the second); without flag the value passes unchanged.
    QString DecodeName(const QByteArray &stored, bool flag) const;
    QByteArray DecodeName(const QString &typed, bool flag) const;

    // The values of one column for a drop-down list, sorted: mode 0 own wines, 1 own wines of
    // one country, 2 bottle tags (another mode: none); distinct skips a value equal to the one
    // before. An error ends the list with the values read so far.
    QStringList ValuesFromWines(const QString &column, int countryId, bool distinct, int mode);
    // Appends the non-empty values of a table column in order (mode 0), or the column of the
    // merchants of WAdress (mode 1), skipping a value equal to the one added before. Errors
    // (an unknown table or column among them) are thrown.
    void FillListFromTable(QStringList &strings, const QString &table, const QString &column,
                           int mode);
    // Sorted lines "B=A" of two columns of a table; A deciphered when decipher is set.
    QStringList FillLookup(const QString &columnA, const QString &columnB, const QString &table,
                           bool decipher);
    // The site names of a region for its drop-down list: those of the site table (deciphered)
    // and those typed into its wines, without empty ones, sorted as the engine sorts names and
    // each once. An error ends a list with the names read so far.
    QStringList SiteNames(qint64 regionId);
    // Copies the fields of the wine sourceId that a duplicate takes over (QDuplicate's columns)
    // into the wine being inserted in TWein, in the order of those columns. The type goes to
    // applyType, which sets it (true) or refuses it (false: the type is left unset, as it is
    // for a wine without a type). Errors are thrown; QDuplicate is closed again either way.
    void CopyWineInto(qint64 sourceId, const std::function<bool(int type)> &applyType);

    // mode 1 remembers Query1's filter text and switch, mode 0 puts them back.
    void SaveRestoreFilter(int mode);
    // StateTexts := "- blättern -", "- neu -", "- bearbeiten -" in the current language.
    void TranslateStateTexts();

    // Runs a stock movement (a booking and the wine's update) in one transaction. When the
    // movement posts the wine (postsWine), with AskOnChange the wine's save question 90009 is
    // asked first; any answer but Yes runs nothing and gives false. When the movement throws,
    // nothing of it is stored, the cursors show the stored rows again and the exception goes on
    // to the caller.
    bool RunBooking(const std::function<void()> &movement, bool postsWine = true);
    // Books the entry and brings the wine's stock, finished flag and last store-in date to
    // its cellar book, as one movement of RunBooking (the wine's save question first): false
    // when the save was refused. A wine save that its rules refuse throws dv::db::Abort, a
    // failed write its error; either way nothing is stored.
    bool Book(const TBooking &entry);
    // The writing steps of Book, inside a transaction the caller holds: the row is appended
    // (or the row EntryId edited) and posted with its bottle tags, the wine (its cursor stands
    // on it, in edit or not) takes the stock rule's figures of the cellar book as stored now
    // and its new purchase price, and is posted.
    void WriteBooking(const TBooking &entry);
    // The writing steps for a new row of a wine the caller posted just now inside its
    // transaction, the wine's cursor still on it (the import's new wine), so that the wine is
    // posted once: the row is appended and posted with its bottle tags, the stock rule's figures
    // of the cellar book as stored now are stored into the wine's row by a statement, under the
    // change stamp its post gave it, and the wine's row in TWein is read again. NewPurchase is
    // not taken. RecordNotFound when the cursor is not on that wine, or is editing.
    void WriteBookingOfPostedWine(const TBooking &entry);
    // Whether the cellar-book row entryId of the current wine may be deleted: not a store-in
    // whose bottles were taken out since, for the stock would fall below zero.
    bool EntryDeletable(qint64 entryId);
    // Deletes the cellar-book row entryId of the current wine and brings the wine's figures to
    // the cellar book that is left, as one movement of RunBooking (see Book).
    bool DeleteEntry(qint64 entryId);
    // Posts the cellar-book row being edited or inserted and, with the bottle tags kept (Setup
    // DefSetCuvora), runs the tag operation of the movement on it: tags given to stored
    // bottles, consumed by a withdrawal. Returns the row's key as Dataset::post does.
    qint64 PostBooking(TMovement movement);
    // The bottle-tag bookkeeping of this module's connection.
    TCuvoraBookkeeping &Tags() { return *m_tags; }

    // The wine's save question (90009, with AskOnChange) asked now, before anything is written:
    // true when the save may go on. PostWineConfirmed then posts the wine being edited without
    // asking again; a refusal cancels the edit.
    bool ConfirmWineSave();
    qint64 PostWineConfirmed();

    // The figures the last notice wineChanged told, for a part of the window that paints the
    // current wine later than the notice came (a node selected again without moving the
    // cursor, the take-out button after a dialog): none while the wine table is closed or a
    // new wine is being inserted, which has no stored figures yet.
    const TWineFigures *AnnouncedWine() const;
    // The current wine's cellar book as the last notice bookChanged told it.
    const TBookFigures &AnnouncedBook() const { return m_announcedBook; }

    // After a booking that statements stored behind the cursors (the quick withdrawal, which
    // may book any wine, not only the current one): the wine's row in TWein and, when it is the
    // current wine, its cellar book are read again, so that the window shows the stored stock
    // and a later save of the record cannot write the old stock back. A wine that is being
    // edited keeps the user's changes; its stock, finished flag and last store-in date take the
    // stored values.
    void WineBookedBehind(int wineId);

    // Components. Declared in the order of their dependencies: the connection first.
    dv::db::Database DbDV;
    dv::db::Table TSystem{&DbDV};
    dv::db::Table TSorten{&DbDV};
    dv::db::Table TArten{&DbDV};
    dv::db::Table TAdressen{&DbDV};
    dv::db::Table TLand{&DbDV};
    dv::db::Table TGebiet{&DbDV};
    dv::db::Table TLagen{&DbDV};
    dv::db::Table TCuvora{&DbDV};
    dv::db::Table TPack{&DbDV};
    dv::db::Table TWein{&DbDV};
    dv::db::Table TKeller{&DbDV};
    dv::db::Table TKlass{&DbDV};
    dv::db::Query Query1{&DbDV};
    dv::db::Query QKatalog{&DbDV};
    dv::db::Query QDuplicate{&DbDV};
    dv::db::Query QJahrTab{&DbDV};
    dv::db::DataSource DSystem, DSorten, DArten, DAdressen, DLand, DGebiet, DLagen, DCuvora, DPack,
        DWein, DKeller, DKlass, DQuery1, DJahrTab;
    THSCrypt DVCorp;

    // Public fields.
    bool DatabaseFailed = false;
    QStringList TableNames;            // the twelve file names packed and re-indexed, in order
    std::array<QString, 3> StateTexts; // browsing, inserting, editing a wine
    QStringList CountryMap;            // "ISO3=name", sorted
    bool ShowFinished = false;
    QStringList BottleTypes; // lines of DV_Bottle_Types of the system row
    // Set by the address dialog while it shows: only then does the post of an address ask the
    // save question (AskOnChange).
    bool AskAddressSave = false;
    // The grape dialog's list filter over TSorten: 0 all, 1 red grapes, 2 white grapes,
    // 3 without synonyms.
    int GrapeFilter = 0;

    // Record rules (the tables' and data sources' events).
    void TWeinBeforeEdit(dv::db::Dataset &ds);
    void TWeinBeforePost(dv::db::Dataset &ds);
    void TWeinAfterPost(dv::db::Dataset &ds);
    void TWeinAfterCancel(dv::db::Dataset &ds);
    void TWeinBeforeDelete(dv::db::Dataset &ds);
    void TWeinCalcFields(dv::db::Dataset &ds);
    // Clears the filters of the region and site lists.
    void ClearPlaceFilters();
    void DWeinStateChange();
    void DWeinDataChange(dv::db::Field *field);
    void TKellerAfterInsert(dv::db::Dataset &ds);
    void TKellerBeforeDelete(dv::db::Dataset &ds);
    void DKellerDataChange(dv::db::Field *field);
    void TAdressenBeforeEdit(dv::db::Dataset &ds);
    void TAdressenBeforePost(dv::db::Dataset &ds);
    void TAdressenAfterPost(dv::db::Dataset &ds);
    void TAdressenBeforeDelete(dv::db::Dataset &ds);
    void TArtenBeforeEdit(dv::db::Dataset &ds);
    void TArtenBeforePost(dv::db::Dataset &ds);
    void TArtenAfterPost(dv::db::Dataset &ds);
    void TArtenBeforeDelete(dv::db::Dataset &ds);
    void TSortenAfterPost(dv::db::Dataset &ds);
    bool TSortenFilterRecord(dv::db::Dataset &ds);
    void DJahrTabDataChange(dv::db::Field *field);

signals:
    // --- Notifications. Each tells what changed, after the change; none carries a control. ---
    // Two kinds. The state of the cursors (a record being edited, the state texts, the vintage
    // chart's row) is told at once. What is stored (a wine, its cellar book, whether wines
    // exist, a stored country or grape variety) is told once it is committed: while a
    // transaction of the connection is open (a booking, a delete with its cascade, an import's
    // group of rows) such a notice waits for the commit and goes out once, with what the
    // cursors show then; a rollback drops it, so that no window paints what was not stored.
    // The current wine in browse state, after a scroll, a refresh or its post.
    void wineChanged(const TWineFigures &wine);
    // The label picture W_Etikett of the current wine may show something else.
    void labelChanged();
    // The wine's record state for menus and toolbar: browsing or editing.
    void recordStateChanged(TRecordState state);
    // The state text of the wine table: StateTexts by state, "- - -" while it is closed.
    void recordStateText(const QString &text);
    // Whether wines exist may have changed: after a post that leaves at most one wine, and
    // whenever the wine table shows none.
    void recordCountChanged();
    // After the commit of a saved wine whose country changed: a tree grouped by country no
    // longer matches the table and is to be rebuilt.
    void countryStored();
    // The current wine's cellar book after a scroll or change.
    void bookChanged(const TBookFigures &book);
    // The current row of the vintage chart: band of its rating (0 to 3, -1 none) and its
    // maturity (1 to 4; anything else has no text).
    void vintageChanged(int band, int maturity);
    // The bottle sizes the drop-down offers (BottleTypes), once read.
    void bottleTypesChanged(const QStringList &types);
    // The record state of the address and wine-kind lists: browsing or editing.
    void addressStateChanged(TRecordState state);
    void kindStateChanged(TRecordState state);
    // A grape variety was posted: the grape dialog shows it.
    void grapeStored(const QString &name);
    // The tables were opened again (OpenTables(true)): every cursor stands on its first row.
    void tablesOpened();

private:
    void SetupComponents();
    void SetupFields(dv::db::Dataset &ds);
    void ConnectRules();
    void ConnectFieldRules(dv::db::Dataset &ds);
    // Query1 prepared for one statement of this module: closed, without filter, parameters
    // cleared. The filter comes back when the returned guard ends.
    class Query1Use;
    // Wines changed by a cascade are read again (or, while one is edited, its buffer fixed).
    void WinesChangedBehind(const QString &field, qint64 id);
    // The tag operation of a posted cellar-book row.
    void BookingPosted(TMovement movement);
    // Appends the new row of the entry (or edits the row EntryId of a correction), writes its
    // fields and posts it with its bottle tags: the row of WriteBooking.
    void PostEntry(const TBooking &entry);

    // Set while a save of the wine runs that the user agreed to before (ConfirmWineSave).
    bool m_wineSaveConfirmed = false;
    int m_maxVintage = 0;
    QString m_savedFilter;
    bool m_savedFiltered = false;
    // The wine's country changed since its last post or cancel.
    bool m_countryChanged = false;
    // The notices of stored data (see the signals). Announce sends one now, or once the open
    // transaction has committed; SendNotice sends it with what the cursors show.
    enum class StoredNotice { Wine, RecordCount, Book, Country, Grape, Kinds };
    void Announce(StoredNotice notice);
    void SendNotice(StoredNotice notice);
    void SendWineFigures();
    void SendBookFigures();
    // Per notice, the transaction (its serial) that already waits to send it.
    std::array<quint64, size_t(StoredNotice::Kinds)> m_noticeWaits{};
    // What the notices wineChanged and bookChanged told last.
    std::optional<TWineFigures> m_announcedWine;
    TBookFigures m_announcedBook;
    QString m_storedGrape; // the grape variety posted last
    std::unique_ptr<TCuvoraBookkeeping> m_tags;
    // Cellar-book row being posted: read before the post, used by the tag bookkeeping after it.
    struct PendingBooking {
        bool inserting = false;
        qint64 bookingId = 0;
        qint64 wineId = 0;
        int quantity = 0;
        int stock = 0;
    } m_pendingBooking;
};

// The data module of the running program (nullptr before its creation and after its end).
extern TDaMo *DaMo;

// Creates the data module for the database folder (DBPath when empty) and makes it DaMo. When
// the program must end (see DaMoCreate), terminate is called; the module is returned anyway.
std::unique_ptr<TDaMo> CreateDataModule(const std::function<void()> &terminate,
                                        const QString &dbPath = QString());

// --- Table maintenance ----------------------------------------------------------------------

// Rewrites the table without free space. Needs exclusive use (TableInUse otherwise). The table
// is left closed and not exclusive, also when an error is thrown.
void PackTable(dv::db::Table &table);
// Packs the named tables through `spare` (each set as its table name, taken exclusively and left
// closed, as PackTable does). `before` runs with each name before its table is taken. The
// tables share one database file, so the file is rewritten once, after all are held.
void PackTables(dv::db::Table &spare, const QStringList &tables,
                const std::function<void(const QString &table)> &before);
// Rebuilds every index of the table with exclusive use and opens it again (shared).
void RegenIndexes(dv::db::Table &table);
// Deletes, in one transaction, the cellar-book entries of wines that no longer exist (an entry
// without a wine number stays) and the bottle tags without a code.
void DeleteOrphans(dv::db::Database &db);

// --- Statistics -----------------------------------------------------------------------------

// Sets the statement of the statistics kind (0 to 12, 15, 25) into the query, opens it and
// returns it. Every kind counts the own wines (catalogue marker "Dorvane") and their cellar
// book only; a wine whose finished flag is null counts as not finished; the ready wines of
// kinds 3 and 4 are those with bottles in stock that are not finished. flag picks the variants
// with or without drunk-up wines (kinds 1, 9, 10); value is
// the wine id (kind 6) or the ideal drinking year (kind 25; 0: wines without one). Another kind
// leaves the query closed and without statement.
dv::db::Query &StatQuery(int kind, dv::db::Query &query, int flag = 0, int value = 0);
// The figures of the stock overview, read in one pass over the wines and by the statements of
// kinds 11, 7 and 8 over their cellar book, with the rows and conditions of the kinds named
// beside each (withFinished: the flag of kinds 9 and 10 that counts finished wines too).
struct TStockFigures {
    qint64 Bottles = 0;    // kind 1, flag 0
    qint64 Withdrawn = 0;  // kind 11
    qint64 ReadyWines = 0; // kind 3
    QString ReadyBottles;  // kind 4, as text (empty without ready wines)
    QDate LastStored;      // kind 7
    QDate LastWithdrawn;   // kind 8
    QString OldestVintage; // kind 9, as text
    double Dearest = 0;    // kind 10
};
// An own wine with bottles in stock: the columns of kind 12 as its fields give them.
struct TStockValueRow {
    qint64 Stock = 0;
    double Purchase = 0;
    double Current = 0;
    int Currency = 0;
};
// eachWithStock, when given, gets the rows of kind 12 from the same pass.
TStockFigures StockFigures(dv::db::Query &query, bool withFinished,
                           const std::function<void(const TStockValueRow &)> &eachWithStock = {});
// Makes the statistics' SQL function known to the connection (once; later calls do nothing):
// own_wine(w_weinid, marker) is 1 when the id is the key of a wine with that catalogue marker
// (null for a null id), as "w_weinid in (select w_weinid from wwein where w_katalog = marker)"
// decides, only faster on a large cellar book. The connection keeps the ids it read while the
// database does not change.
void RegisterStatisticsFunctions(const dv::db::Database &db);
// One cellar-book row of an own wine with a count other than 0, as ScanOwnBookings hands it
// over: the count, the date's stored text (null without a date) and the statement, whose
// columns 2 and 3 are W_WeinID and K_BuchID.
struct TOwnBookingRow {
    qint64 Count = 0;
    const char *Date = nullptr;
    int DateSize = 0;
    const dv::db::Statement *Statement = nullptr;
};
// Hands every cellar-book row of an own wine with a count other than 0 (withdrawalsOnly: below
// 0) to visit, in one pass in the table's order; the rows that the statistics' statements count.
// Returns false, part-way, at a row whose count is not stored as a whole number or whose date is
// not stored as text: values the program never writes, which the caller leaves to SQL's own
// comparisons (its statement) after throwing away what it counted.
bool ScanOwnBookings(const dv::db::Database &db, bool withdrawalsOnly,
                     const std::function<void(const TOwnBookingRow &)> &visit);
// mode 1: the number of rows of the table as text ("wabc": only the entries of the language
// code). An unknown table throws TableNotFound. Other modes give empty text.
QString CountQuery(int mode, dv::db::Query &query, const QString &languageCode,
                   const QString &tableName);
