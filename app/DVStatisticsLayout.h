// The layout of the statistics pages' chart and cellar-book list, apart from their widgets.
#pragma once

#include <QtGlobal>

// The step between labelled years: 1 while count labels of labelSpace pixels each fit into
// width, else the smallest step with which they do.
int YearLabelStep(int count, qreal width, int labelSpace);
// The step between the ticks of a bottle axis from 0 to axisMax: 1, 2 or 5 times a power of
// ten, the smallest that gives at most five steps.
qint64 BottleTickStep(qint64 axisMax);
// How many rows the cellar-book list shows in a memo of that height: the rows up to the one
// numbered height / lineHeight - 7 from 0, and always one at least.
int WithdrawalRowLimit(int memoHeight, int lineHeight);
