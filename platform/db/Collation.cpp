#include "platform/db/Collation.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace dv::db
{

namespace
{

// The collation compares two keys of a text, each a sequence of UTF-16 units: first the primary
// key (every character in lower case and filed under its base letter), then, between texts
// equal that way, the secondary key (every character in lower case). The keys are produced one
// character at a time while comparing, so a comparison allocates nothing.

constexpr char32_t BaseTableStart = 0xC0;
constexpr char32_t BaseTableEnd = 0x250;

// The base letter of each lower-case character from U+00C0 to U+024F: the first letter of its
// Unicode decomposition, or a letter a German or French reader files it under (ø with o, đ and
// ð with d, ł with l, ı with i), or the character itself. 0 marks ß, æ, œ and þ, which stand for
// two letters. Indexed by the lower-case character, so the upper-case rows are never read.
constexpr char16_t BaseLetter[BaseTableEnd - BaseTableStart] = {
    0x061, 0x061, 0x061, 0x061, 0x061, 0x061, 0x0C6, 0x063,
    0x065, 0x065, 0x065, 0x065, 0x069, 0x069, 0x069, 0x069, // U+00C0
    0x0D0, 0x06E, 0x06F, 0x06F, 0x06F, 0x06F, 0x06F, 0x0D7,
    0x0D8, 0x075, 0x075, 0x075, 0x075, 0x079, 0x0DE, 0, // U+00D0
    0x061, 0x061, 0x061, 0x061, 0x061, 0x061, 0,     0x063,
    0x065, 0x065, 0x065, 0x065, 0x069, 0x069, 0x069, 0x069, // U+00E0
    0x064, 0x06E, 0x06F, 0x06F, 0x06F, 0x06F, 0x06F, 0x0F7,
    0x06F, 0x075, 0x075, 0x075, 0x075, 0x079, 0,     0x079, // U+00F0
    0x061, 0x061, 0x061, 0x061, 0x061, 0x061, 0x063, 0x063,
    0x063, 0x063, 0x063, 0x063, 0x063, 0x063, 0x064, 0x064, // U+0100
    0x110, 0x064, 0x065, 0x065, 0x065, 0x065, 0x065, 0x065,
    0x065, 0x065, 0x065, 0x065, 0x067, 0x067, 0x067, 0x067, // U+0110
    0x067, 0x067, 0x067, 0x067, 0x068, 0x068, 0x126, 0x127,
    0x069, 0x069, 0x069, 0x069, 0x069, 0x069, 0x069, 0x069, // U+0120
    0x069, 0x069, 0x069, 0x069, 0x06A, 0x06A, 0x06B, 0x06B,
    0x138, 0x06C, 0x06C, 0x06C, 0x06C, 0x06C, 0x06C, 0x06C, // U+0130
    0x06C, 0x141, 0x06C, 0x06E, 0x06E, 0x06E, 0x06E, 0x06E,
    0x06E, 0x2BC, 0x14A, 0x14B, 0x06F, 0x06F, 0x06F, 0x06F, // U+0140
    0x06F, 0x06F, 0x152, 0,     0x072, 0x072, 0x072, 0x072,
    0x072, 0x072, 0x073, 0x073, 0x073, 0x073, 0x073, 0x073, // U+0150
    0x073, 0x073, 0x074, 0x074, 0x074, 0x074, 0x166, 0x167,
    0x075, 0x075, 0x075, 0x075, 0x075, 0x075, 0x075, 0x075, // U+0160
    0x075, 0x075, 0x075, 0x075, 0x077, 0x077, 0x079, 0x079,
    0x079, 0x07A, 0x07A, 0x07A, 0x07A, 0x07A, 0x07A, 0x073, // U+0170
    0x180, 0x181, 0x182, 0x183, 0x184, 0x185, 0x186, 0x187,
    0x188, 0x189, 0x18A, 0x18B, 0x18C, 0x18D, 0x18E, 0x18F, // U+0180
    0x190, 0x191, 0x192, 0x193, 0x194, 0x195, 0x196, 0x197,
    0x198, 0x199, 0x19A, 0x19B, 0x19C, 0x19D, 0x19E, 0x19F, // U+0190
    0x06F, 0x06F, 0x1A2, 0x1A3, 0x1A4, 0x1A5, 0x1A6, 0x1A7,
    0x1A8, 0x1A9, 0x1AA, 0x1AB, 0x1AC, 0x1AD, 0x1AE, 0x075, // U+01A0
    0x075, 0x1B1, 0x1B2, 0x1B3, 0x1B4, 0x1B5, 0x1B6, 0x1B7,
    0x1B8, 0x1B9, 0x1BA, 0x1BB, 0x1BC, 0x1BD, 0x1BE, 0x1BF, // U+01B0
    0x1C0, 0x1C1, 0x1C2, 0x1C3, 0x064, 0x064, 0x064, 0x06C,
    0x06C, 0x06C, 0x06E, 0x06E, 0x06E, 0x061, 0x061, 0x069, // U+01C0
    0x069, 0x06F, 0x06F, 0x075, 0x075, 0x0FC, 0x0FC, 0x0FC,
    0x0FC, 0x0FC, 0x0FC, 0x0FC, 0x0FC, 0x1DD, 0x0E4, 0x0E4, // U+01D0
    0x227, 0x227, 0x0E6, 0x0E6, 0x1E4, 0x1E5, 0x067, 0x067,
    0x06B, 0x06B, 0x06F, 0x06F, 0x1EB, 0x1EB, 0x292, 0x292, // U+01E0
    0x06A, 0x064, 0x064, 0x064, 0x067, 0x067, 0x1F6, 0x1F7,
    0x06E, 0x06E, 0x0E5, 0x0E5, 0x0E6, 0x0E6, 0x0F8, 0x0F8, // U+01F0
    0x061, 0x061, 0x061, 0x061, 0x065, 0x065, 0x065, 0x065,
    0x069, 0x069, 0x069, 0x069, 0x06F, 0x06F, 0x06F, 0x06F, // U+0200
    0x072, 0x072, 0x072, 0x072, 0x075, 0x075, 0x075, 0x075,
    0x073, 0x073, 0x074, 0x074, 0x21C, 0x21D, 0x068, 0x068, // U+0210
    0x220, 0x221, 0x222, 0x223, 0x224, 0x225, 0x061, 0x061,
    0x065, 0x065, 0x0F6, 0x0F6, 0x0F5, 0x0F5, 0x06F, 0x06F, // U+0220
    0x22F, 0x22F, 0x079, 0x079, 0x234, 0x235, 0x236, 0x237,
    0x238, 0x239, 0x23A, 0x23B, 0x23C, 0x23D, 0x23E, 0x23F, // U+0230
    0x240, 0x241, 0x242, 0x243, 0x244, 0x245, 0x246, 0x247,
    0x248, 0x249, 0x24A, 0x24B, 0x24C, 0x24D, 0x24E, 0x24F, // U+0240
};

// U+FEFF (the byte-order mark) is no part of either key: the collation has always left it out,
// wherever it stands in a text.
constexpr char32_t ZeroWidthNoBreakSpace = 0xFEFF;

inline char32_t lowerCase(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toLower(c);
}

// Writes a character's UTF-16 units; returns their number.
inline int utf16Units(char32_t c, char16_t *out)
{
    if (c < 0x10000) {
        out[0] = char16_t(c);
        return 1;
    }
    out[0] = QChar::highSurrogate(c);
    out[1] = QChar::lowSurrogate(c);
    return 2;
}

// Writes the primary key of a lower-case character (one or two units); returns their number.
inline int primaryUnits(char32_t lower, char16_t *out)
{
    if (lower < BaseTableStart) {
        out[0] = char16_t(lower);
        return 1;
    }
    if (lower >= BaseTableEnd)
        return utf16Units(lower, out);
    if (const char16_t base = BaseLetter[lower - BaseTableStart]) {
        out[0] = base;
        return 1;
    }
    const char *two = lower == U'ß' ? "ss" : lower == U'æ' ? "ae" : lower == U'œ' ? "oe" : "th";
    out[0] = char16_t(two[0]);
    out[1] = char16_t(two[1]);
    return 2;
}

// The characters of a QString. An unpaired surrogate reads as U+FFFD.
struct Utf16Text {
    const char16_t *p, *end;
    bool malformed = false; // never set: every UTF-16 sequence reads as some character

    explicit Utf16Text(const QString &s)
        : p(reinterpret_cast<const char16_t *>(s.constData())), end(p + s.size())
    {
    }

    bool next(char32_t &c)
    {
        if (p == end)
            return false;
        const char16_t u = *p++;
        if (!QChar::isSurrogate(u)) {
            c = u;
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            c = QChar::surrogateToUcs4(u, *p++);
        } else {
            c = QChar::ReplacementCharacter;
        }
        return true;
    }
};

// The characters of a UTF-8 text as QString::fromUtf8 reads them. Reading stops with `malformed`
// set at the first sequence that is not strict UTF-8; the caller then compares the decoded QStrings
// instead, which replace such bytes.
struct Utf8Text {
    const unsigned char *p, *end;
    bool malformed = false;

    Utf8Text(const char *s, int length)
        : p(reinterpret_cast<const unsigned char *>(s)), end(p + std::max(length, 0))
    {
    }

    bool next(char32_t &c)
    {
        if (p == end)
            return false;
        const unsigned char b = *p;
        if (b < 0x80) {
            c = b;
            ++p;
            return true;
        }
        int length;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0; // overlong
            else if (b == 0xED)
                high = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            if (b == 0xF0)
                low = 0x90; // overlong
            else if (b == 0xF4)
                high = 0x8F; // past U+10FFFF
        } else {
            malformed = true;
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high) {
            malformed = true;
            return false;
        }
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                malformed = true;
                return false;
            }
            c = (c << 6) | (p[i] & 0x3F);
        }
        p += length;
        return true;
    }
};

// One key of a text, unit by unit.
template <class Text, bool Primary> struct KeyUnits {
    Text text;
    char16_t pending[2] = {};
    int at = 0, count = 0;

    // The next unit, or -1 at the end (so a text that is a prefix of another sorts first).
    int next()
    {
        if (at < count)
            return pending[at++];
        char32_t c;
        do {
            if (!text.next(c))
                return -1;
        } while (c == ZeroWidthNoBreakSpace);
        const char32_t lower = lowerCase(c);
        if (lower < 0x80) // needs no table and no buffer
            return int(lower);
        count = Primary ? primaryUnits(lower, pending) : utf16Units(lower, pending);
        at = 1;
        return pending[0];
    }
};

template <bool Primary, class Text> int compareKeys(const Text &a, const Text &b, bool &malformed)
{
    KeyUnits<Text, Primary> x{a}, y{b};
    for (;;) {
        // Runs of ASCII on both sides, the common case, compare straight from the texts.
        if (x.at == x.count && y.at == y.count) {
            auto &pa = x.text.p, &pb = y.text.p;
            for (; pa != x.text.end && pb != y.text.end; ++pa, ++pb) {
                const char32_t ca = *pa, cb = *pb;
                if ((ca | cb) >= 0x80)
                    break;
                if (ca != cb) {
                    const char32_t la = lowerCase(ca), lb = lowerCase(cb);
                    if (la != lb)
                        return la < lb ? -1 : 1;
                }
            }
        }
        const int ux = x.next(), uy = y.next();
        if (ux != uy || ux < 0) {
            malformed = x.text.malformed || y.text.malformed;
            return ux == uy ? 0 : (ux < uy ? -1 : 1);
        }
    }
}

// < 0, 0 or > 0; `malformed` when a text could not be read to where the order is decided.
template <class Text> int compareTexts(const Text &a, const Text &b, bool &malformed)
{
    if (const int c = compareKeys<true>(a, b, malformed); c != 0 || malformed)
        return c;
    return compareKeys<false>(a, b, malformed);
}

} // namespace

int intlCompare(const char *a, int aLength, const char *b, int bLength)
{
    // The same bytes are the same text: an index seek or range that meets its own key (a
    // catalogue marker, a name) needs no key of it.
    if (aLength == bLength && (aLength <= 0 || std::memcmp(a, b, size_t(aLength)) == 0))
        return 0;
    bool malformed = false;
    const int c = compareTexts(Utf8Text(a, aLength), Utf8Text(b, bLength), malformed);
    if (!malformed)
        return c;
    return intlCompare(QString::fromUtf8(a, aLength), QString::fromUtf8(b, bLength));
}

int intlCompare(const QString &a, const QString &b)
{
    bool malformed = false;
    return compareTexts(Utf16Text(a), Utf16Text(b), malformed);
}

void sortUniqueIntl(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const QString &x, const QString &y) { return intlCompare(x, y) < 0; });
    list.erase(
        std::unique(list.begin(), list.end(),
                    [](const QString &x, const QString &y) { return intlCompare(x, y) == 0; }),
        list.end());
}

QString intlFold(const QString &text)
{
    // Text in lower-case ASCII folds to itself.
    const bool folded = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() < 0x80 && !(c.unicode() >= 'A' && c.unicode() <= 'Z');
    });
    if (folded)
        return text;
    QVarLengthArray<char16_t, 256> primary(text.size() * 2);
    char16_t *out = primary.data();
    Utf16Text characters(text);
    char32_t c;
    while (characters.next(c)) {
        if (c != ZeroWidthNoBreakSpace)
            out += primaryUnits(lowerCase(c), out);
    }
    return QString(reinterpret_cast<const QChar *>(primary.constData()), out - primary.constData());
}

QString engineLower(const QString &text)
{
    return text.toLower();
}
QString engineUpper(const QString &text)
{
    return text.toUpper();
}

} // namespace dv::db
