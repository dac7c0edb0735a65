/*
 * Builds the search's SQL: a mode and slot pick a fixed column, the typed text becomes a GLOB
 * pattern, and each mode gets its own SELECT with the pattern and, as needed, the catalogue marker
 * or address kind bound as parameters. TSearchQuery owns one query and runs PrepareSearch on it,
 * and the caller opens the rows afterwards.
 */
#include "data/Search.h"

#include "data/TableDefs.h"
#include "platform/db/Collation.h"
#include "platform/db/Query.h"

#include <iterator>

namespace
{

// The searched column of each slot, by mode.
const char *const WineColumns[SearchAreaCount] = {
    "W_WeinID",     "W_Name2", "W_LagerPlatz", "W_Bem_Lager",
    "W_Bestell_Nr", "W_URL",   "V_TagCode",    "K_Anlass",
};
// Grapes have four slots and addresses five, so the higher slots of those modes have no column.
const char *const GrapeColumns[] = {"S_Synonyme", "S_Name", "S_Vorkommen", "S_Text"};
const char *const AddressColumns[] = {"Z_KPerson", "Z_Name1", "Z_Land", "Z_PLZ", "Z_Ort"};

} // namespace

QString SearchColumn(int mode, int slot)
{
    // The bounds come from each array's own size. A negative slot, or slot 5 of the address mode,
    // gives an empty column, which makes PrepareSearch return false.
    const auto of = [slot](const auto &columns) {
        return slot >= 0 && slot < int(std::size(columns)) ? QString::fromLatin1(columns[slot])
                                                           : QString();
    };
    switch (mode) {
    case SearchWines:
        return of(WineColumns);
    case SearchGrapes:
        return of(GrapeColumns);
    case SearchAddresses:
        return of(AddressColumns);
    default:
        return QString();
    }
}

QString SearchPattern(const QString &text, bool tolerant, bool caseSensitive)
{
    // Folding the text here while the statement folds the column with intlfold means both sides
    // are compared in the same folded form.
    const QString typed = caseSensitive ? text : dv::db::intlFold(text);
    QString pattern;
    pattern.reserve(typed.size() + 4);
    // Tolerant search wraps the pattern in stars, so "ab" becomes "*ab*" and matches anywhere in
    // the column.
    if (tolerant)
        pattern += QLatin1Char('*');
    bool escaped = false;
    for (QChar c : typed) {
        // "\" before a character searches the character itself, a wildcard sign included.
        if (escaped) {
            escaped = false;
            // An escaped wildcard becomes a one-character class, so "\*" turns into "[*]" and
            // matches only a literal star. Any other escaped character is copied as it stands.
            switch (c.unicode()) {
            case '*':
            case '?':
            case '[':
                pattern += QLatin1Char('[') + c + QLatin1Char(']');
                break;
            default:
                pattern += c;
            }
            continue;
        }
        switch (c.unicode()) {
        case '\\':
            escaped = true;
            break;
        // LIKE's signs are taken as GLOB's: "100%" becomes "100*" and "a_c" becomes "a?c".
        case '*':
        case '%':
            pattern += QLatin1Char('*');
            break;
        case '?':
        case '_':
            pattern += QLatin1Char('?');
            break;
        case '[': // GLOB's character class: a literal bracket is a class of itself
            pattern += QStringLiteral("[[]");
            break;
        default:
            pattern += c;
        }
    }
    // A "\" at the end stands for itself.
    if (escaped)
        pattern += QLatin1Char('\\');
    if (tolerant)
        pattern += QLatin1Char('*');
    return pattern;
}

bool PrepareSearch(dv::db::Query &query, const TSearchRequest &request)
{
    // The query is reset first, so a false return leaves no earlier statement or parameters
    // behind.
    query.close();
    query.clearSql();
    query.clearParams();
    const QString column = SearchColumn(request.Mode, request.Slot);
    if (column.isEmpty())
        return false;
    // A column matches when its text (folded like the collation unless case counts) fits the
    // pattern.
    const auto matches = [&](const QString &expression) {
        return (request.CaseSensitive ? expression
                                      : QStringLiteral("intlfold(%1)").arg(expression)) +
               QStringLiteral(" GLOB :pattern");
    };
    // Only the first 20 characters of a wine's column are compared.
    const auto head = [](const QString &c) { return QStringLiteral("substr(%1, 1, 20)").arg(c); };

    QString sql;
    bool ownWines = false;
    switch (request.Mode) {
    case SearchGrapes:
        sql = QStringLiteral("SELECT S_SortenID AS ID, S_Name AS Name, %1 AS Hit FROM WSorten\n"
                             "WHERE %2\nORDER BY S_SortenID")
                  .arg(column, matches(column));
        break;
    case SearchAddresses:
        sql = QStringLiteral("SELECT W_AdressID AS ID, Z_Name2 AS Name, %1 AS Hit FROM WAdress\n"
                             "WHERE (%2) AND Z_HE_Kennz = :kind\nORDER BY W_AdressID")
                  .arg(column, matches(column));
        // Only the address statement contains :kind, so the letter is bound in this branch alone.
        query.setParam(QStringLiteral("kind"), QString(request.KindLetter));
        break;
    case SearchWines:
        ownWines = true;
        // The join gives one row per matching tag, so a wine with several matching tags is listed
        // several times.
        if (request.Slot == WineAreaTagCode) {
            sql = QStringLiteral(
                      "SELECT w.W_WeinID AS ID, w.W_Name AS Name, v.V_TagCode AS Hit,\n"
                      "v.V_WeinID, v.V_Consumed, v.V_Locked\n"
                      "FROM WWein w JOIN WCuvora v ON v.V_WeinID = w.W_WeinID\n"
                      "WHERE (%1) AND w.W_Katalog = :catalog\nORDER BY w.W_WeinID, v.V_TagCode")
                      .arg(matches(QStringLiteral("v.V_TagCode")));
        } else if (request.Slot == WineAreaCellarBook) {
            // Each matching cellar-book row is a hit, showing its occasion and its note. CROSS
            // JOIN passes over the cellar book once and looks up the wine of each matching row,
            // instead of seeking every wine's bookings through the index.
            sql = QStringLiteral("SELECT w.W_WeinID AS ID, w.W_Name AS Name,\n"
                                 "CASE WHEN k.K_Anlass IS NULL THEN k.K_Bemerkung\n"
                                 "WHEN k.K_Bemerkung IS NULL THEN k.K_Anlass\n"
                                 "ELSE k.K_Anlass || ' / ' || k.K_Bemerkung END AS Hit\n"
                                 "FROM WKeller k CROSS JOIN WWein w ON k.W_WeinID = w.W_WeinID\n"
                                 "WHERE (%1 OR %2) AND w.W_Katalog = :catalog\n"
                                 "ORDER BY w.W_WeinID, k.K_BuchID")
                      .arg(matches(QStringLiteral("k.K_Anlass")),
                           matches(QStringLiteral("k.K_Bemerkung")));
        } else {
            // The condition compares only the column's head, while the Hit column shows up to 64
            // characters of the same column.
            QString condition = matches(head(column));
            // The name area searches both names of a wine.
            if (column == QLatin1String("W_Name2"))
                condition += QStringLiteral(" OR ") + matches(head(QStringLiteral("W_Name")));
            sql = QStringLiteral("SELECT W_WeinID AS ID, W_Name AS Name, substr(%1, 1, 64) AS Hit\n"
                                 "FROM WWein\nWHERE (%2) AND W_Katalog = :catalog\n"
                                 "ORDER BY W_WeinID")
                      .arg(column, condition);
        }
        break;
    default:
        return false;
    }
    // Every statement uses :pattern. Only the wine statements contain :catalog, so ownWines limits
    // that binding to them.
    query.setSql(sql);
    query.setParam(QStringLiteral("pattern"),
                   SearchPattern(request.Text, request.Tolerant, request.CaseSensitive));
    if (ownWines)
        query.setParam(QStringLiteral("catalog"), QString::fromLatin1(CatalogMarker));
    return true;
}

TSearchQuery::TSearchQuery(dv::db::Database &db) : m_query(std::make_unique<dv::db::Query>(&db))
{
    // This object name is how the result dataset is known as "QSearch".
    m_query->setObjectName(QStringLiteral("QSearch"));
}

TSearchQuery::~TSearchQuery() = default;

bool TSearchQuery::Prepare(const TSearchRequest &request)
{
    return PrepareSearch(*m_query, request);
}

dv::db::Dataset &TSearchQuery::Rows()
{
    // The dataset is the owned query itself, so the reference stays valid only while this
    // TSearchQuery lives.
    return *m_query;
}
