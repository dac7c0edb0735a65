// Pure helpers of the dialog and opener interfaces.
#include "platform/shell/Dialogs.h"
#include "platform/shell/Services.h"
#include "platform/shell/System.h"

namespace dv::shell
{

// Turns "Desc|pat;pat|Desc|pat" into Qt's "Desc (pat pat);;Desc (pat)". Example: "Texte|*.txt;
// *.csv|Alle|*.*" gives "Texte (*.txt *.csv);;Alle (*.*)". A description with no pattern part
// after it is dropped, and an empty filter gives an empty string.
QString qtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                patterns.append(p.trimmed());
        // Qt takes the patterns from the last parentheses of each entry.
        out.append(parts[i].trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

std::optional<QUrl> storedAddressUrl(const QString &address)
{
    // TolerantMode with trimming lets a stored address with stray blanks or minor errors still
    // parse.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    // A mailto address counts only with an '@' in its path; the scheme is compared in lower case,
    // so "MAILTO:" passes too.
    if (scheme == QLatin1String("mailto"))
        return url.path().contains(QLatin1Char('@')) ? std::optional<QUrl>(url) : std::nullopt;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
        !url.host().isEmpty())
        return url;
    // Any other scheme, such as file or ftp, is refused.
    return std::nullopt;
}

bool openStoredAddress(const QString &address)
{
    const auto url = storedAddressUrl(address);
    // A refused address gives false without calling the opener.
    return url && opener().openUrl(*url);
}

} // namespace dv::shell
