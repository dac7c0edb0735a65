// Version numbers like "2.4.50.1" compared number by number, never as text: "2.10.0.0" is
// above "2.5.5.0". Missing parts count as 0 ("2.5" equals "2.5.0.0"); a part that is not a
// number counts by its leading digits ("5b" as 5, "x" as 0).
#pragma once

#include <QString>

namespace dv::version
{

// Negative, zero or positive as a is below, equal to or above b.
int compareVersions(const QString &a, const QString &b);

inline bool versionLess(const QString &a, const QString &b)
{
    return compareVersions(a, b) < 0;
}

} // namespace dv::version
