// The print assistant's report catalogue and the dispatcher's routes.
//
// For each report kind (a leaf of the assistant's tree) up to five entries, each with a name
// for the drop-down list, a description, paper and orientation texts, the labels per sheet and
// two switches for the copies box and the sort list. Entries without a name are not offered.
// Kinds: 2 storage labels, 3 forms, 4 index cards, 5 lists, 7 HTML export, 8 bottle-tag lists;
// kinds 1 and 6 have no entries.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

class TDVLanguage;

namespace dv::exportlib
{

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
    static constexpr int KindCount = 8;  // kinds 1..8
    static constexpr int EntryCount = 5; // positions 0..4

    // Fills every entry with its texts in the language (LoadDropDownItems).
    void Load(const TDVLanguage &language);

    // The entry, or an empty one outside the catalogue.
    const TFormRecord &Entry(int kind, int position) const;
    // The names offered for a kind, in position order.
    QStringList Names(int kind) const;

    // The layout and mode of an entry: the mode is the entry's position + 1; the index cards'
    // second entry is printed by the cellar-book card.
    static TReportRoute Route(int kind, int position);

private:
    std::array<std::array<TFormRecord, EntryCount>, KindCount> m_entries;
};

} // namespace dv::exportlib
