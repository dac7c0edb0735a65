// The search's statements: wines, grape varieties or addresses whose text in one column (the
// search area, a slot of its mode) fits a typed pattern. The search dialog (dialogs/DVSuchen.h)
// lists the hits of a TSearchQuery. For every mode and area:
//  - the text is compared with the area's column as a pattern: "*" and "%" stand for any
//    characters, "?" and "_" for one; a "\" before a character searches that character itself
//    ("100\%" finds "100%" and not "1000", "\\" a backslash); "tolerant" finds the text
//    anywhere in the column;
//  - unless case counts, both sides are folded as the engine's international collation
//    compares names (case and accents: "MERLOT" finds "Merlot", "Ä" finds "ä" and "a"); when
//    it counts, the text must match exactly;
//  - the text is bound to the statement, never part of its text, so quotes and any other
//    characters are searched as they are; the searched columns are fixed here, so no text of a
//    language file reaches a statement either;
//  - wines are own wines only (W_Katalog "Dorvane"); the areas other than bottle tags and the
//    cellar book compare only the first 20 characters of their column.
#pragma once

#include <QChar>
#include <QString>

#include <memory>

namespace dv::db
{
class Database;
class Dataset;
class Query;
} // namespace dv::db

enum TSearchMode : quint8 { SearchWines = 0, SearchGrapes = 1, SearchAddresses = 2 };

inline constexpr int SearchAreaCount = 8;
// Slots of the wine mode that search other tables than the wines' own columns.
inline constexpr int WineAreaTagCode = 6;
inline constexpr int WineAreaCellarBook = 7;

// The column a slot of a mode searches; empty for an unknown mode or slot.
QString SearchColumn(int mode, int slot);

struct TSearchRequest {
    int Mode = SearchWines;
    int Slot = 0;
    QString Text;
    bool Tolerant = true;
    bool CaseSensitive = false;
    QChar KindLetter = QLatin1Char('E'); // addresses: "E" producers, "H" merchants
};

// The text turned into the statement's GLOB pattern (folded unless case counts).
QString SearchPattern(const QString &text, bool tolerant, bool caseSensitive);

// Puts the request's statement into the query (closed first; every value a parameter). The
// result has the columns ID (W_WeinID, S_SortenID or W_AdressID), Name (the wine's, grape's or
// address's name), Hit (the searched column's text) and, for bottle tags, V_WeinID, V_Consumed
// and V_Locked. An unknown mode or slot leaves the query without statement and returns false.
bool PrepareSearch(dv::db::Query &query, const TSearchRequest &request);

// The hits of one search after another over a connection, for a window that lists them: the
// rows are a dataset of their own (named "QSearch"), read again by each Prepare and open.
class TSearchQuery
{
public:
    explicit TSearchQuery(dv::db::Database &db);
    ~TSearchQuery();
    TSearchQuery(const TSearchQuery &) = delete;
    TSearchQuery &operator=(const TSearchQuery &) = delete;

    // PrepareSearch on the rows; they stay closed until opened.
    bool Prepare(const TSearchRequest &request);
    dv::db::Dataset &Rows();

private:
    std::unique_ptr<dv::db::Query> m_query;
};
