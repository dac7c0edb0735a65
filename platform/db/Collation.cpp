#include "platform/db/Collation.h"

#include <QChar>
#include <QList>

namespace dv::db {

namespace {

// Base letters of the characters that Unicode does not decompose but that a German or French
// reader files under a plain letter.
void appendBase(QString &primary, char32_t lower)
{
    switch (lower) {
    case U'ß': primary += QLatin1String("ss"); return;
    case U'æ': primary += QLatin1String("ae"); return;
    case U'œ': primary += QLatin1String("oe"); return;
    case U'þ': primary += QLatin1String("th"); return;
    case U'ø': primary += QLatin1Char('o'); return;
    case U'đ': case U'ð': primary += QLatin1Char('d'); return;
    case U'ł': primary += QLatin1Char('l'); return;
    case U'ı': primary += QLatin1Char('i'); return;
    default: break;
    }
    if (lower >= 0xC0 && lower < 0x250) {
        const QString decomposed = QChar(char16_t(lower)).decomposition();
        if (!decomposed.isEmpty() && decomposed.at(0).isLetter()) {
            primary += decomposed.at(0).toLower();
            return;
        }
    }
    primary += QString::fromUcs4(&lower, 1);
}

void foldKeys(const QString &text, QString &primary, QString &secondary)
{
    primary.reserve(text.size());
    secondary.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        const char32_t lower = QChar::toLower(c);
        appendBase(primary, lower);
        secondary += QString::fromUcs4(&lower, 1);
    }
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

} // namespace

int intlCompare(const char *a, int aLength, const char *b, int bLength)
{
    bool ascii = true;
    for (int i = 0; i < aLength && ascii; ++i)
        ascii = (unsigned char)a[i] < 0x80;
    for (int i = 0; i < bLength && ascii; ++i)
        ascii = (unsigned char)b[i] < 0x80;
    if (ascii) {
        const int n = std::min(aLength, bLength);
        for (int i = 0; i < n; ++i) {
            int ca = (unsigned char)a[i], cb = (unsigned char)b[i];
            if (ca >= 'A' && ca <= 'Z')
                ca += 32;
            if (cb >= 'A' && cb <= 'Z')
                cb += 32;
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
    }
    return intlCompare(QString::fromUtf8(a, aLength), QString::fromUtf8(b, bLength));
}

int intlCompare(const QString &a, const QString &b)
{
    QString pa, sa, pb, sb;
    foldKeys(a, pa, sa);
    foldKeys(b, pb, sb);
    if (const int c = pa.compare(pb); c != 0)
        return sign(c);
    return sign(sa.compare(sb));
}

QString intlFold(const QString &text)
{
    QString primary, secondary;
    foldKeys(text, primary, secondary);
    return primary;
}

QString engineLower(const QString &text) { return text.toLower(); }
QString engineUpper(const QString &text) { return text.toUpper(); }

} // namespace dv::db
