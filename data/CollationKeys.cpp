#include "data/CollationKeys.h"

#include "platform/db/Collation.h"

#include <utility>

QString TCollationKeys::Folded(const QString &text)
{
    // Plain ASCII, most names, folds to its lower case: written straight, without a look-up.
    if (IsAscii(text)) {
        const auto *in = reinterpret_cast<const char16_t *>(text.constData());
        const qsizetype size = text.size();
        qsizetype i = 0;
        while (i < size && !(in[i] >= 'A' && in[i] <= 'Z'))
            ++i;
        if (i == size)
            return text;
        QString folded(size, Qt::Uninitialized);
        auto *out = reinterpret_cast<char16_t *>(folded.data());
        for (qsizetype k = 0; k < size; ++k)
            out[k] = in[k] >= 'A' && in[k] <= 'Z' ? char16_t(in[k] + 32) : in[k];
        return folded;
    }
    // Names repeat: a text folded before is looked up.
    if (const auto known = m_texts.constFind(text); known != m_texts.cend())
        return *known;
    // The collation folds every character on its own (lower case, then the base letter), so
    // a text folds as its characters do. Plain ASCII folds to lower case; every other
    // character is folded by the collation once and remembered.
    QString folded;
    folded.reserve(text.size());
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            const char16_t u = c.unicode();
            folded += QChar(u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u);
            continue;
        }
        ascii = false;
        // A character outside the basic plane comes as a surrogate pair.
        const qsizetype length = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        auto it = m_folds.find(character);
        if (it == m_folds.end())
            it = m_folds.insert(character, dv::db::intlFold(character));
        folded += *it;
    }
    if (!ascii)
        m_texts.insert(text, folded);
    return folded;
}

bool IsAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

TCollationKeys::Key TCollationKeys::KeyOf(const QString &text)
{
    QString folded = Folded(text);
    // Plain ASCII folds to its lower case: the fold serves as both keys.
    QString lower = IsAscii(text) ? folded : text.toLower();
    return {std::move(folded), std::move(lower)};
}

std::vector<int> CollationRanks(const std::vector<QString> &texts)
{
    TCollationKeys collation;
    std::vector<TCollationKeys::Key> keys;
    keys.reserve(texts.size());
    for (const QString &text : texts)
        keys.push_back(collation.KeyOf(text));
    return DenseRanks(texts.size(), [&](size_t a, size_t b) {
        if (const int c = keys[a].folded.compare(keys[b].folded); c != 0)
            return c;
        return keys[a].lower.compare(keys[b].lower);
    });
}

int TCollationKeys::Compare(const QString &a, const QString &b)
{
    if (const int c = Folded(a).compare(Folded(b)); c != 0)
        return c;
    return a.toLower().compare(b.toLower());
}
