// The collation's order must never change: indexes stored in users' database files are sorted by
// it. These tests hold the collation against a copy of its first, straightforward form (fold
// each text into a new string, then compare the strings) on every character of the Basic
// Multilingual Plane and on thousands of generated names, in both its QString and UTF-8 forms.
#include "platform/db/Collation.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstring>

using namespace dv::db;

namespace
{

// ---- The reference: the collation as it was first written, kept verbatim. -----------------

void refAppendBase(QString &primary, char32_t lower)
{
    switch (lower) {
    case U'ß':
        primary += QLatin1String("ss");
        return;
    case U'æ':
        primary += QLatin1String("ae");
        return;
    case U'œ':
        primary += QLatin1String("oe");
        return;
    case U'þ':
        primary += QLatin1String("th");
        return;
    case U'ø':
        primary += QLatin1Char('o');
        return;
    case U'đ':
    case U'ð':
        primary += QLatin1Char('d');
        return;
    case U'ł':
        primary += QLatin1Char('l');
        return;
    case U'ı':
        primary += QLatin1Char('i');
        return;
    default:
        break;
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

void refFoldKeys(const QString &text, QString &primary, QString &secondary)
{
    for (char32_t c : text.toUcs4()) {
        const char32_t lower = QChar::toLower(c);
        refAppendBase(primary, lower);
        secondary += QString::fromUcs4(&lower, 1);
    }
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

QString refFold(const QString &text)
{
    QString primary, secondary;
    refFoldKeys(text, primary, secondary);
    return primary;
}

int refCompare(const QString &a, const QString &b)
{
    QString pa, sa, pb, sb;
    refFoldKeys(a, pa, sa);
    refFoldKeys(b, pb, sb);
    if (const int c = pa.compare(pb); c != 0)
        return sign(c);
    return sign(sa.compare(sb));
}

int refCompareUtf8(const QByteArray &a, const QByteArray &b)
{
    const auto isAscii = [](const QByteArray &s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x80; });
    };
    if (isAscii(a) && isAscii(b)) {
        const QByteArray la = a.toLower(), lb = b.toLower();
        const int c =
            std::memcmp(la.constData(), lb.constData(), size_t(std::min(la.size(), lb.size())));
        return c != 0 ? sign(c) : sign(int(la.size() - lb.size()));
    }
    return refCompare(QString::fromUtf8(a), QString::fromUtf8(b));
}

// ---- Generated names. ----------------------------------------------------------------------

// Pieces names are made of: plain and accented Latin, the letters with their own base rules,
// characters whose lower case lies elsewhere (İ, K as the Kelvin sign, Å as the Ångström sign,
// ẞ), digits, punctuation, other scripts, characters outside the Basic Multilingual Plane next
// to private-use ones (surrogates sort before U+E000), combining marks, and lone surrogates.
const QStringList &pieces()
{
    static const QStringList list = [] {
        QStringList p;
        const char *utf8[] = {
            "a",
            "A",
            "e",
            "E",
            "o",
            "O",
            "u",
            "U",
            "s",
            "S",
            "ss",
            "SS",
            "i",
            "I",
            "d",
            "l",
            "t",
            "h",
            "th",
            "ae",
            "oe",
            "z",
            "Z",
            "n",
            "y",
            "c",
            "k",
            "ä",
            "Ä",
            "ö",
            "Ö",
            "ü",
            "Ü",
            "ß",
            "ẞ",
            "é",
            "É",
            "è",
            "ê",
            "ë",
            "à",
            "â",
            "á",
            "å",
            "Å",
            "ç",
            "Ç",
            "ñ",
            "ÿ",
            "Ÿ",
            "æ",
            "Æ",
            "œ",
            "Œ",
            "ø",
            "Ø",
            "þ",
            "Þ",
            "đ",
            "Đ",
            "ð",
            "Ð",
            "ł",
            "Ł",
            "ı",
            "İ",
            "ſ",
            "ǅ",
            "Ǆ",
            "ĳ",
            "Ĳ",
            "ŉ",
            "ŀ",
            "ǰ",
            "Ș",
            "ț",
            "ų",
            "ȧ",
            "K",
            "Å",
            "µ",
            "ª",
            "º",
            "×",
            "÷",
            "¿",
            "«",
            "»",
            "²",
            "½",
            "0",
            "1",
            "5",
            "9",
            "10",
            "07",
            " ",
            "-",
            ".",
            ",",
            "'",
            "/",
            "(",
            ")",
            "&",
            "_",
            "~",
            "α",
            "Ω",
            "ω",
            "Ж",
            "ж",
            "日",
            "本",
            "ﬁ",
            "ｱ",
            "\xEF\xBF\xBD",
            "\xEE\x80\x80",
            "\xF0\x9F\x8D\xB7",
            "\xF0\x9D\x90\x80",
            "\xCC\x88",
            "\xCC\x81",
            "\t",
        };
        for (const char *s : utf8)
            p << QString::fromUtf8(s);
        p << QString(QChar(char16_t(0xD800))) << QString(QChar(char16_t(0xDC01)));
        return p;
    }();
    return list;
}

// Names built from a few words, with variants of each that differ only late in the name (an
// accent, the case, ß for ss), so that comparisons run deep into equal-looking texts.
QStringList generatedNames(int count, quint32 seed)
{
    QRandomGenerator rnd(seed);
    const QStringList &p = pieces();
    const auto word = [&] {
        QString w;
        const int n = 1 + int(rnd.bounded(8));
        for (int i = 0; i < n; ++i)
            w += p.at(int(rnd.bounded(qsizetype(p.size()))));
        return w;
    };
    QStringList names;
    while (names.size() < count) {
        QString name = word();
        for (int words = int(rnd.bounded(3)); words > 0; --words)
            name += QLatin1Char(' ') + word();
        names << name;
        QString variant = name;
        const int at = int(rnd.bounded(qsizetype(variant.size())));
        variant.replace(at, 1, p.at(int(rnd.bounded(qsizetype(p.size())))));
        names << variant << name.toUpper() << name + p.at(int(rnd.bounded(qsizetype(p.size()))));
    }
    names << QString() << QStringLiteral("Muller") << QStringLiteral("Müller")
          << QStringLiteral("Straße") << QStringLiteral("Strasse");
    return names;
}

} // namespace

TEST(CollationOrder, EveryCharacterOfTheBasicPlaneFoldsAndComparesAsBefore)
{
    QStringList all;
    for (char32_t c = 0; c < 0x10000; ++c) {
        const QString s{QChar(char16_t(c))};
        ASSERT_EQ(intlFold(s), refFold(s)) << "U+" << std::hex << unsigned(c);
        all << s;
    }
    // Outside the plane every character is its own base letter; a sample of them against the
    // characters around the surrogate range, whose UTF-16 order differs from code point order.
    for (char32_t c = 0x10000; c <= 0x10FFFF; c += 61) {
        const QString s = QString::fromUcs4(&c, 1);
        ASSERT_EQ(intlFold(s), refFold(s)) << "U+" << std::hex << unsigned(c);
        for (const char16_t other : {u'z', u'\xD7FF', u'\xE000', u'\xFFFD'}) {
            const QString o{QChar(other)};
            ASSERT_EQ(sign(intlCompare(s, o)), refCompare(s, o)) << "U+" << std::hex << unsigned(c);
        }
    }

    // Sorted by the reference, neighbours keep their order and every character compares with
    // the whole plane's first, middle and last one as before.
    std::stable_sort(all.begin(), all.end(),
                     [](const QString &a, const QString &b) { return refCompare(a, b) < 0; });
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (const qsizetype j : {i + 1, qsizetype(0), all.size() / 2, all.size() - 1}) {
            if (j >= all.size())
                continue;
            ASSERT_EQ(sign(intlCompare(all[i], all[j])), refCompare(all[i], all[j]))
                << qPrintable(all[i]) << " vs " << qPrintable(all[j]);
            const QByteArray ua = all[i].toUtf8(), ub = all[j].toUtf8();
            ASSERT_EQ(
                sign(intlCompare(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))),
                refCompareUtf8(ua, ub))
                << qPrintable(all[i]) << " vs " << qPrintable(all[j]);
        }
    }
}

TEST(CollationOrder, GeneratedNamesSortAndCompareAsBefore)
{
    const QStringList names = generatedNames(4000, 20261213);
    for (const QString &n : names)
        ASSERT_EQ(intlFold(n), refFold(n)) << qPrintable(n);

    // The whole list sorted both ways gives the same sequence.
    QStringList byRef = names, byNew = names;
    std::stable_sort(byRef.begin(), byRef.end(),
                     [](const QString &a, const QString &b) { return refCompare(a, b) < 0; });
    std::stable_sort(byNew.begin(), byNew.end(),
                     [](const QString &a, const QString &b) { return intlCompare(a, b) < 0; });
    ASSERT_EQ(byNew, byRef);

    QList<QByteArray> utf8;
    for (const QString &n : names)
        utf8 << n.toUtf8();
    QList<QByteArray> utf8ByRef = utf8;
    std::stable_sort(utf8.begin(), utf8.end(), [](const QByteArray &a, const QByteArray &b) {
        return intlCompare(a.constData(), int(a.size()), b.constData(), int(b.size())) < 0;
    });
    std::stable_sort(
        utf8ByRef.begin(), utf8ByRef.end(),
        [](const QByteArray &a, const QByteArray &b) { return refCompareUtf8(a, b) < 0; });
    ASSERT_EQ(utf8, utf8ByRef);

    // Every name against its neighbours in the original (unsorted) list, in both directions.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
        for (qsizetype j = i + 1; j < std::min(names.size(), i + 6); ++j) {
            const QString &a = names[i], &b = names[j];
            ASSERT_EQ(sign(intlCompare(a, b)), refCompare(a, b))
                << qPrintable(a) << " vs " << qPrintable(b);
            ASSERT_EQ(sign(intlCompare(b, a)), refCompare(b, a))
                << qPrintable(b) << " vs " << qPrintable(a);
            const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
            ASSERT_EQ(
                sign(intlCompare(ua.constData(), int(ua.size()), ub.constData(), int(ub.size()))),
                refCompareUtf8(ua, ub))
                << qPrintable(a) << " vs " << qPrintable(b);
        }
    }
}

// Text from a database file need not be valid UTF-8: stray and truncated continuation bytes,
// overlong forms, encoded surrogates, code points past U+10FFFF, a byte-order mark, NUL.
TEST(CollationOrder, MalformedUtf8ComparesAsBefore)
{
    const QByteArray fragments[] = {
        "a",
        "B",
        "z",
        "\xC3\xA4",
        "\xC3\x84",
        "\xC3\x9F",
        "ss",
        "\x80",
        "\xBF",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x8D",
        "\xC0\xAF",
        "\xE0\x80\xAF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\xEF\xBB\xBF",
        "\xEF\xBF\xBE",
        "\xEF\xBF\xBF",
        QByteArray("\0", 1),
        "\xF0\x9F\x8D\xB7",
        "\xEE\x80\x80",
        "\xC2\xA0",
        "\xE1\xBA\x9E",
    };
    QRandomGenerator rnd(7);
    QList<QByteArray> texts;
    for (int i = 0; i < 3000; ++i) {
        QByteArray t;
        for (int n = int(rnd.bounded(6)); n >= 0; --n)
            t += fragments[rnd.bounded(int(std::size(fragments)))];
        texts << t;
    }
    for (qsizetype i = 0; i + 1 < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < std::min(texts.size(), i + 4); ++j) {
            const QByteArray &a = texts[i], &b = texts[j];
            ASSERT_EQ(sign(intlCompare(a.constData(), int(a.size()), b.constData(), int(b.size()))),
                      refCompareUtf8(a, b))
                << a.toHex().constData() << " vs " << b.toHex().constData();
            ASSERT_EQ(sign(intlCompare(b.constData(), int(b.size()), a.constData(), int(a.size()))),
                      refCompareUtf8(b, a))
                << b.toHex().constData() << " vs " << a.toHex().constData();
        }
    }
}
