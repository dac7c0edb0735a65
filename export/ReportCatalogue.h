// The print assistant's report catalogue and the dispatcher's routes.
//
// For each report kind (a leaf of the assistant's tree) up to five entries, each with a name
// for the drop-down list, a description, paper and orientation texts, the labels per sheet and
// two switches for the copies box and the sort list. Entries without a name are not offered.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

class TDVLanguage;

namespace dv::exportlib
{

// The report kinds, numbered as the catalogue has always numbered its rows: the numbers 1 and 6
// stand for no kind (they have no entries and no leaf in the tree).
enum class TReportKind {
    None = 0, // a group of the tree, or nothing chosen
    StorageLabels = 2,
    Forms = 3,
    IndexCards = 4,
    Lists = 5,
    HtmlExport = 7,
    TagLists = 8,
};

// Entries that the assistant treats apart from the others of their kind, by position.
inline constexpr int BlankLabelsEntry = 0;  // StorageLabels: blank labels fill whole sheets
inline constexpr int MerchantListEntry = 3; // Lists: ranges over the merchants
inline constexpr int ProducerListEntry = 4; // Lists: ranges over the producers

struct TFormRecord {
    QString Description;
    QString Name;
    QString Paper;
    QString Orientation;
    int PerSheet = 0; // labels per sheet (storage labels only)
    int Variant = 0;  // stored with the entry; the dispatcher goes by position
    bool CopiesEnabled = false;
    bool SortEnabled = false;
};

// Where the dispatcher sends an entry: the layout's class name and the mode it prints.
struct TReportRoute {
    QString Layout; // empty: no layout for this entry
    int Mode = 0;
};

class TReportCatalogue
{
public:
    static constexpr int KindCount = 8;  // the numbers of the kinds, 1..8
    static constexpr int EntryCount = 5; // positions 0..4

    // Fills every entry with its texts in the language (LoadDropDownItems).
    void Load(const TDVLanguage &language);

    // The entry, or an empty one outside the catalogue.
    const TFormRecord &Entry(TReportKind kind, int position) const;
    // The names offered for a kind, in position order.
    QStringList Names(TReportKind kind) const;

    // The layout and mode of an entry: the mode is the entry's position + 1; the index cards'
    // second entry is printed by the cellar-book card.
    static TReportRoute Route(TReportKind kind, int position);

private:
    std::array<std::array<TFormRecord, EntryCount>, KindCount> m_entries;
};

} // namespace dv::exportlib
