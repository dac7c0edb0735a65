// The sort views of the result tree apart from the tree: the fifteen views, the statement of
// each, and the wines of a view read from the wine table with their group texts and states, in
// the groups they make and the order in which the tree shows them. The main window makes its
// nodes from them (app/DVSortViews).
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace dv::db
{
class Query;
}

// One sort view of the view box CBAnsicht: what it reads and how it orders. Its menu item and
// the page of its group nodes are the window's (app/SortViewControls).
struct TSortView {
    const char *Item;   // German item text
    int TextId;         // its language text
    const char *Column; // sort column
    bool Grouped;
    bool ByText; // the tree sorts by text (else it keeps the statement's order)
};
inline constexpr int SortViewCount = 15;
extern const std::array<TSortView, SortViewCount> SortViews;

// The statement of a view for the wine table, with the parameter ":Katalog"; empty for a view
// number outside 0..14.
QString SortViewStatement(int view);
// The price band of a purchase price already converted to the shown currency: whole units
// rounded half away from zero, then down to tens above 10 and to fives up to 10.
int PriceBand(double price);
// The group text of a price band: "ab 20,00  €".
QString PriceBandText(int band, const QString &currencySymbol);

// The state of a wine that chooses its colour in the tree: finished before subscription before
// a stock below the minimum, which counts in the flat name view only.
enum class TWineState : std::uint8_t { Normal, BelowMinimum, Subscription, Finished };

// How the tree shows a view.
struct TSortViewOptions {
    // The wines marked finished (W_Verstecken) too ("Ausgetrunkene Weine").
    bool FinishedShown = true;
    // The leaves show their vintages after their names.
    bool VintageTexts = false;
    // The direction in which a view that sorts by text sorts.
    bool Ascending = true;
    // The items of the dish list, as captions ("Scampi && Hummer"), for the dish view.
    QStringList Dishes;
};

// One wine of a view.
struct TSortViewLeaf {
    int RecordID = 0;
    int Type = -1;    // W_Typ; -1 for none that an int holds
    int Name = 0;     // index into the names
    int Vintage = -1; // index into the vintages; -1 where the leaves show none
    int NameRank = 0; // the place of its name in the collation's order
    TWineState State = TWineState::Normal;
};

// A run of wines with the same group text. Wines without a group text at the start of the
// list gather under "- ohne -", which takes the state of the first of them.
struct TSortViewGroup {
    QString Text;
    int Number = 0;   // the groups that the rows made before it
    int RecordID = 0; // the id of its first wine
    bool HasState = false;
    TWineState State = TWineState::Normal;
    quint32 Begin = 0, End = 0; // its leaves
    int Year = 0; // in the vintage view the group's vintage; 0 for none and in the other views
};

// The wines of a view, in groups. A flat view has one group without text that holds every
// leaf.
struct TSortViewRows {
    bool Grouped = false;
    // Groups and leaves stand in the collation's ascending order of their texts, as a tree
    // that sorts by text shows them; otherwise in the view's order (by its order columns, then
    // name, vintage and the order the wines were entered in), and a view that sorts by text
    // still has its nodes sorted.
    bool InTextOrder = false;
    std::vector<TSortViewGroup> Groups;
    std::vector<TSortViewLeaf> Leaves;
    std::vector<QString> Names;
    std::vector<QString> Vintages;

    // The leaf's text: the name, with the vintage in parentheses where the leaves show it.
    QString LeafText(const TSortViewLeaf &leaf) const
    {
        QString text = Names[size_t(leaf.Name)];
        if (leaf.Vintage >= 0)
            text += QStringLiteral(" (") + Vintages[size_t(leaf.Vintage)] + QLatin1Char(')');
        return text;
    }
};

// Reads the own wines of a view through the query (the data module's general query): its
// statement and catalogue parameter are set as the view's, the rows read, and the query is left
// closed and unfiltered. A failure leaves the query's statement and filter as they were and
// goes on to the caller. Group texts that the rows do not hold come from the settings (the
// captions of the wine types, the default currency) and the options (the dishes).
TSortViewRows ReadSortView(dv::db::Query &query, int view, const TSortViewOptions &options);
