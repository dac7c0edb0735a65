/*
 * Compares dotted version strings part by part as unsigned numbers, padding the shorter list of
 * parts with zeros.
 */
#include "platform/version/VersionCompare.h"

#include <QStringList>

namespace dv::version
{

namespace
{
quint64 leadingNumber(const QString &part)
{
    quint64 n = 0;
    // Digits count after trimming, up to the first non-digit; " 12rc" gives 12.
    for (QChar c : part.trimmed()) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Saturate rather than wrap: a huge part still compares above every smaller one.
        n = n > (~quint64(0) - 9) / 10 ? ~quint64(0) : n * 10 + (c.unicode() - '0');
    }
    return n;
}
} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    // For "2.10" against "2.5.1": 2 equals 2, then 10 > 5 returns 1 before the third part is
    // looked at.
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const quint64 x = i < pa.size() ? leadingNumber(pa[i]) : 0;
        const quint64 y = i < pb.size() ? leadingNumber(pb[i]) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace dv::version
