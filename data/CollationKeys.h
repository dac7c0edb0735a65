// Sort keys of texts in the engine's international collation, for lists that the program
// sorts itself: the rows of a sort view before they become tree nodes, and the nodes of a tree.
#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <vector>

// Texts compare by their folded form (case and accents dropped), then by their lower case.
// Folding is costly and names repeat, so each distinct text is folded once.
class TCollationKeys
{
public:
    struct Key {
        QString folded, lower;
    };
    QString Folded(const QString &text);
    // Both keys of a text.
    Key KeyOf(const QString &text);
    // < 0, 0 or > 0 as the collation orders the two texts.
    int Compare(const QString &a, const QString &b);

private:
    QHash<QString, QString> m_folds; // single characters
    QHash<QString, QString> m_texts; // whole texts that are not plain ASCII
};

// True when every character of the text is plain ASCII (its fold is then its lower case).
bool IsAscii(const QString &text);

// The places of count items in the order of compare(a, b) (< 0, 0, > 0 for the items' indices);
// items it holds equal share one place. Comparing places is then as good as comparing items.
template <typename Compare> std::vector<int> DenseRanks(size_t count, Compare compare)
{
    std::vector<size_t> sorted(count);
    for (size_t i = 0; i < count; ++i)
        sorted[i] = i;
    std::sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) { return compare(a, b) < 0; });
    std::vector<int> ranks(count);
    int rank = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && compare(sorted[i - 1], sorted[i]) != 0)
            ++rank;
        ranks[sorted[i]] = rank;
    }
    return ranks;
}

// The places of the texts in the collation's order; texts it holds equal share one place.
std::vector<int> CollationRanks(const std::vector<QString> &texts);
