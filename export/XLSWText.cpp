#include "export/XLSWInternal.h"

#include <QStringView>

#include <algorithm>
#include <cstring>
#include <utility>

namespace dv::xlsw::detail {

namespace {

// Code page 1252 in 0x80..0x9F; 0 marks a byte the code page leaves undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0,
};

} // namespace

int cp1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == c)
            return 0x80 + i;
    }
    return -1;
}

QByteArray toCp1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : QStringView(text).toUcs4()) {
        const int b = cp1252Byte(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

bool isLatin1(const QString &text)
{
    // No early exit, so that the loop runs many characters at a time.
    const char16_t *p = reinterpret_cast<const char16_t *>(text.utf16());
    char16_t all = 0;
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        all |= p[i];
    return all < 0x100;
}

void putBiff8String(Rec &rec, const QString &text, int countBytes)
{
    const bool narrow = isLatin1(text);
    if (countBytes == 1)
        rec.u8(unsigned(text.size()));
    else
        rec.u16(unsigned(text.size()));
    rec.u8(narrow ? 0 : 1);
    for (QChar c : text) {
        if (narrow)
            rec.u8(c.unicode());
        else
            rec.u16(c.unicode());
    }
}

void RecordStream::newChunk(qsizetype n)
{
    constexpr qsizetype kChunk = 1 << 20;
    if (!m_chunks.isEmpty())
        m_used.append(m_cur - m_chunks.last().constData());
    m_chunks.append(QByteArray(std::max(kChunk, n), Qt::Uninitialized));
    m_starts.append(m_size);
    m_cur = m_chunks.last().data();
    m_end = m_cur + m_chunks.last().size();
}

qsizetype RecordStream::used(qsizetype chunk) const
{
    return chunk + 1 < m_chunks.size() ? m_used.at(chunk)
                                       : qsizetype(m_cur - m_chunks.last().constData());
}

qsizetype RecordStream::chunkOf(qsizetype pos) const
{
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), pos);
    return qsizetype(it - m_starts.cbegin()) - 1;
}

char *RecordStream::at(qsizetype pos)
{
    const qsizetype c = chunkOf(pos);
    return m_chunks[c].data() + (pos - m_starts.at(c));
}

QByteArrayList RecordStream::pieces(qsizetype from, qsizetype to) const
{
    QByteArrayList out;
    for (qsizetype c = 0; c < m_chunks.size(); ++c) {
        const qsizetype begin = std::max(from, m_starts.at(c));
        const qsizetype end = std::min(to, m_starts.at(c) + used(c));
        if (begin < end)
            out.append(QByteArray::fromRawData(
                m_chunks.at(c).constData() + (begin - m_starts.at(c)), end - begin));
    }
    return out;
}

void RecordStream::clear()
{
    m_chunks.clear();
    m_starts.clear();
    m_used.clear();
    m_cur = m_end = nullptr;
    m_size = 0;
}

namespace {

// A quick hash of the text's UTF-16 bytes, eight at a time.
uint32_t textHash(const QString &text)
{
    const char *p = reinterpret_cast<const char *>(text.constData());
    size_t n = size_t(text.size()) * 2;
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t k;
        std::memcpy(&k, p, 8);
        h = (h ^ k) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t k = 0;
    std::memcpy(&k, p, n);
    h = (h ^ k) * 0xC4CEB9FE1A85EC53ull;
    return uint32_t(h ^ (h >> 29));
}

} // namespace

uint32_t StringTable::add(const QString &text)
{
    if ((m_hashes.size() + 1) * 2 > m_slots.size())
        rehash(std::max<size_t>(m_slots.size() * 2, 1024));
    const uint32_t hash = textHash(text);
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (slot.index == 0) {
            const auto index = uint32_t(m_hashes.size());
            slot = {hash, index + 1};
            m_hashes.push_back(hash);
            m_latin1.push_back(detail::isLatin1(text) ? 1 : 0);
            if (m_room < n) {
                m_room = std::max<qsizetype>(n, 1 << 19);
                m_blocks.emplace_back(new char16_t[size_t(m_room)]);  // filled as texts come
                m_free = m_blocks.back().get();
            }
            std::memcpy(m_free, chars, size_t(n) * 2);
            m_texts.push_back(m_free);
            m_lengths.push_back(uint32_t(n));
            m_free += n;
            m_room -= n;
            return index;
        }
        const size_t k = slot.index - 1;
        if (slot.hash == hash && m_lengths[k] == n &&
            std::memcmp(chars, m_texts[k], size_t(n) * 2) == 0)
            return uint32_t(k);
    }
}

void StringTable::rehash(size_t size)
{
    m_slots.assign(size, Slot{0, 0});
    const size_t mask = size - 1;
    for (size_t k = 0; k < m_hashes.size(); ++k) {
        size_t i = m_hashes[k] & mask;
        while (m_slots[i].index != 0)
            i = (i + 1) & mask;
        m_slots[i] = {m_hashes[k], uint32_t(k + 1)};
    }
}

void StringTable::clear()
{
    m_blocks.clear();
    m_free = nullptr;
    m_room = 0;
    m_texts.clear();
    m_lengths.clear();
    m_hashes.clear();
    m_latin1.clear();
    m_slots.clear();
}

} // namespace dv::xlsw::detail
