// The rules of the settings dialog that need no window: how the page controls read and write
// their settings, the currency lines, and the table of web-search engines being edited.
#pragma once

#include "core/DVCurrency.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class TDVLanguage;

namespace dv::registry
{
class RegTree;
}

namespace dv::setup
{

// --- Settings of the pages ------------------------------------------------------------------

// ShowNewStyle from the four style boxes: "0" or "1" each, then "00".
QString ComposeNewStyle(const std::array<bool, 4> &boxes);
// A style box (position 1..4) is ticked when the character there is a digit other than 0.
bool NewStyleTicked(const QString &showNewStyle, int position);

// The three rating names: the first three fields of ItemsValuation split at "|".
std::array<QString, 3> SplitValuation(const QString &itemsValuation);
// ItemsValuation from the three names, each followed by "|". A "|" typed into a name would
// shift the fields, so it is dropped.
QString JoinValuation(const std::array<QString, 3> &names);

// The proxy port as typed: a whole number 1..65535, otherwise 80.
int ProxyPortFromText(const QString &text);

// The lines of the language box: "Deutsch" first, then one "description=file name" line per
// language file, each with the file name it stands for ("Deutsch" for the first).
struct TLanguageLine {
    QString Text;
    QString FileName;
    bool operator==(const TLanguageLine &) const = default;
};
std::vector<TLanguageLine> LanguageLines(const TDVLanguage &language);
// The line of the language in use: the one of that file name (case as the file system of the
// original ignored it), else "Deutsch".
int LanguageLineOf(const std::vector<TLanguageLine> &lines, const QString &fileName);
// The header of the loaded language file as the language page shows it below the box.
QString LanguageInfo(const TDVLanguage &language, const QString &caption);

// --- Currency lines "name=symbol=rate" ------------------------------------------------------

QString CurrencyName(const QString &line);
QString CurrencySymbol(const QString &line);
QString CurrencyRateText(const QString &line);
// The line with a new rate, as typed.
QString CurrencyLineWithRate(const QString &line, const QString &rate);
// The rate as the rate edit shows it ("#0.00####"); a stored rate that is not a number is
// shown as it stands, so that the user sees what to correct.
QString RateDisplayText(const QString &rate);

// --- Web-search engines being edited --------------------------------------------------------

// The engines of the "WebSearch" key as the dialog edits them. Every engine remembers the
// value it was read from, so that saving renames and deletes values instead of leaving the
// old ones behind, and an engine is always addressed by its place in this table, never by its
// line in the (language-filtered) list.
class TSearchTable
{
public:
    struct Entry {
        TWebSearchRec Rec;
        QString StoredName; // value name it was read from; empty for a new engine
        QString LoadedName; // Rec.Name as it was read
    };

    // Reads the key (at most 255 engines); forgets every change made so far.
    void Load();
    int Count() const { return int(m_entries.size()); }
    bool IsIndex(int index) const { return index >= 0 && index < Count(); }
    const TWebSearchRec &At(int index) const { return m_entries[size_t(index)].Rec; }
    TWebSearchRec &At(int index) { return m_entries[size_t(index)].Rec; }
    // Indexes of the engines of that language code, in table order.
    std::vector<int> IndexesOf(const QString &langCode) const;

    bool CanAdd() const { return Count() < MaxWebSearchEntries; }
    // Appends a new engine named "Neu" ("Neu 2", "Neu 3", ... when that name is taken) and
    // returns its index; -1 when the table is full.
    int Add(const QString &langCode, int fontSize);
    // Removes the engine; its stored value goes when the table is saved.
    void Remove(int index);

    // The value the engine is saved under: its name once the user changed it, else the value
    // it was read from (which may be longer than a record's name can hold).
    QString ValueName(int index) const;
    // The last engine whose name is empty or shared with another (names are compared as the
    // registry compares value names, without regard to case); nothing when all are fine.
    std::optional<int> FindBadName() const;
    // Applies the table to the key inside one change of the registry file: the values of
    // removed and renamed engines go, every engine is written under its name. Call it from
    // RegistryFile::modify.
    void WriteTo(dv::registry::RegTree &tree) const;
    // After a successful write: the table now matches the key.
    void Saved();

private:
    bool NameTaken(const QString &name, int except = -1) const;

    std::vector<Entry> m_entries;
    QStringList m_removed; // stored names of removed engines
};

} // namespace dv::setup
