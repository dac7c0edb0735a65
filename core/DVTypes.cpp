/*
 * Holds the string helpers for the fixed parameter arrays, the name and colour tables with their
 * lookups, and the definitions of the program's globals. SetParaText writes UTF-8 into a C array,
 * cut and zero-padded, and ParaText reads it back up to the first NUL or the array's end.
 */
#include "core/DVTypes.h"

#include "core/Colors.h"

#include <cstring>

void SetParaText(char *dest, std::size_t size, const QString &text)
{
    if (!dest || size == 0)
        return;
    QByteArray utf8 = text.toUtf8();
    // Takes at most size - 1 bytes, so the terminator always has room.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(utf8.size()), size - 1);
    // Never leave half a character: step back over UTF-8 continuation bytes (10xxxxxx).
    if (n < static_cast<std::size_t>(utf8.size())) {
        // utf8[n] is the first byte left out; while it is a continuation byte, the kept part would
        // end inside a character. Example: "ab°" into 4 bytes is 61 62 C2 B0, n starts at 3,
        // utf8[3] is B0, so n becomes 2 and only "ab" is copied.
        while (n > 0 &&
               (static_cast<unsigned char>(utf8[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(dest, utf8.constData(), n);
    // Zeroes everything after the text; since n is at most size - 1, at least one zero byte always
    // follows.
    std::memset(dest + n, 0, size - n);
}

QString ParaText(const char *src, std::size_t size)
{
    if (!src)
        return {};
    // The search is bounded by size, so an array with no terminator is read to its end and never
    // beyond.
    const void *end = std::memchr(src, 0, size);
    std::size_t n = end ? static_cast<std::size_t>(static_cast<const char *>(end) - src) : size;
    return QString::fromUtf8(src, static_cast<qsizetype>(n));
}

const char *const MustWeightNames[MustWeightCount] = {"Öchsle", "KMW/Babo", "Brix/Balling",
                                                      "Baumé"};

// The German defaults of the language ids 39100 to 39107.
const char *const WineTypeNames[WineTypeCount] = {
    "",        "Rotwein",   "Weißwein",  "Rosé",     "Perl- / Schaumwein",
    "Süßwein", "Likörwein", "Brandwein", "sonstiges"};

const uint32_t TagStateColors[TagStateCount] = {0xFFFFFF, 0x31E919, 0x4BEFCE, 0x7B19E9};

// Entry 0 is the system's window colour.
const uint32_t MaturityColors[MaturityCount] = {
    SystemColor(SysColorWindow), 0xC6A166, 0x4BEFCE, 0x31E919, 0x7B19E9, 0x2D8199};

uint32_t MaturityColorOf(qint64 maturity)
{
    // Negative values and values of 6 or more fall back to entry 0.
    return maturity >= 0 && maturity < MaturityCount ? MaturityColors[maturity] : MaturityColors[0];
}

int VintageBand(qint64 rating)
{
    if (rating >= 96 && rating <= 100)
        return 0;
    if (rating >= 90 && rating <= 95)
        return 1;
    if (rating >= 80 && rating <= 89)
        return 2;
    if (rating >= 70 && rating <= 79)
        return 3;
    return -1;
}

QDate StartDate;
QString ProgDir;
TSetupPara *Setup = nullptr;
TDVLanguage *Language = nullptr;
QString DBPath;
TVersionRec VersionRec;
QString DBAccessErrorText;
std::vector<TMyCurrency> Currencies;
QStringList CurrencyList;
QByteArray DataKey;
