/*
 * Pure layout arithmetic for the statistics chart and the cellar-book list, with no widgets
 * involved.
 */
#include "app/DVStatisticsLayout.h"

#include <algorithm>

int WithdrawalRowLimit(int memoHeight, int lineHeight)
{
    if (lineHeight <= 0)
        return 1;
    return std::max(1, memoHeight / lineHeight - 7 + 1);
}

int YearLabelStep(int count, qreal width, int labelSpace)
{
    if (count <= 0 || labelSpace <= 0 || width <= 0)
        return 1;
    const int fitting = std::max(1, int(width / labelSpace));
    // Example: 30 labels of 40 pixels in a width of 500 means 12 fit, so the step is (30 + 11) /
    // 12 = 3.
    return std::max(1, (count + fitting - 1) / fitting);
}

qint64 BottleTickStep(qint64 axisMax)
{
    constexpr qint64 MaxSteps = 5;
    for (qint64 power = 1;; power *= 10)
        for (const qint64 factor : {1, 2, 5})
            if (factor * power * MaxSteps >= axisMax)
                return factor * power;
}
