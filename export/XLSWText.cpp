#include "export/XLSWInternal.h"

#include <QStringView>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace dv::xlsw::detail
{

namespace
{

// Code page 1252 in 0x80..0x9F; 0 marks a byte the code page leaves undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0,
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

bool isLatin1(const char16_t *chars, qsizetype length)
{
    // No early exit, so that the loop runs many characters at a time.
    char16_t all = 0;
    for (qsizetype i = 0; i < length; ++i)
        all |= chars[i];
    return all < 0x100;
}

bool isLatin1(const QString &text)
{
    return isLatin1(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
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

namespace
{

constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

LargeBlock::LargeBlock(size_t bytes)
{
    if (bytes == 0)
        return;
    // Whole huge pages on a huge-page boundary, so that the kernel can back them with one each.
    const size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void *map = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED)
        throw std::bad_alloc();
    m_map = map;
    m_mapSize = size + kHugePage;
    const auto start = (reinterpret_cast<uintptr_t>(map) + kHugePage - 1) & ~(kHugePage - 1);
    m_data = reinterpret_cast<char *>(start);
    m_size = size;
#ifdef MADV_HUGEPAGE
    ::madvise(m_data, m_size, MADV_HUGEPAGE); // only advice: without it the pages are small
#endif
}

LargeBlock::~LargeBlock()
{
    if (m_map)
        ::munmap(m_map, m_mapSize);
}

void RecordStream::newChunk(qsizetype n)
{
    constexpr qsizetype kChunk = 4 << 20;
    if (!m_chunks.empty())
        m_used.append(m_cur - m_chunks.back().data());
    m_chunks.emplace_back(size_t(std::max(kChunk, n)));
    m_starts.append(m_size);
    m_cur = m_chunks.back().data();
    m_end = m_cur + m_chunks.back().size();
}

qsizetype RecordStream::used(qsizetype chunk) const
{
    return chunk + 1 < qsizetype(m_chunks.size()) ? m_used.at(chunk)
                                                  : qsizetype(m_cur - m_chunks.back().data());
}

qsizetype RecordStream::chunkOf(qsizetype pos) const
{
    const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), pos);
    return qsizetype(it - m_starts.cbegin()) - 1;
}

char *RecordStream::at(qsizetype pos)
{
    const qsizetype c = chunkOf(pos);
    return m_chunks[size_t(c)].data() + (pos - m_starts.at(c));
}

QByteArrayList RecordStream::pieces(qsizetype from, qsizetype to) const
{
    QByteArrayList out;
    for (qsizetype c = 0; c < qsizetype(m_chunks.size()); ++c) {
        const qsizetype begin = std::max(from, m_starts.at(c));
        const qsizetype end = std::min(to, m_starts.at(c) + used(c));
        if (begin < end)
            out.append(QByteArray::fromRawData(
                m_chunks[size_t(c)].data() + (begin - m_starts.at(c)), end - begin));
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

namespace
{

// A quick hash of the text's UTF-16 bytes, eight at a time. With Copy, the bytes are also
// copied to dst while they are read, in whole words: up to 8 bytes past the text's end are
// overwritten there.
template <bool Copy> uint32_t hashText(const char16_t *chars, qsizetype length, char *dst = nullptr)
{
    const char *p = reinterpret_cast<const char *>(chars);
    size_t n = size_t(length) * 2;
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t k;
        std::memcpy(&k, p, 8);
        if constexpr (Copy) {
            std::memcpy(dst, &k, 8);
            dst += 8;
        }
        h = (h ^ k) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t k = 0;
    // The rest, at most three characters, one character at a time (no call for a few bytes).
    for (size_t i = 0; i < n; i += 2) {
        uint16_t c;
        std::memcpy(&c, p + i, 2);
        k |= uint64_t(c) << (8 * i);
    }
    if constexpr (Copy)
        std::memcpy(dst, &k, 8);
    h = (h ^ k) * 0xC4CEB9FE1A85EC53ull;
    return uint32_t(h ^ (h >> 29));
}

uint32_t textHash(const char16_t *chars, qsizetype length)
{
    return hashText<false>(chars, length);
}

} // namespace

uint32_t StringTable::add(const QString &text)
{
    resolve(); // texts keep the order they came in
    const auto *chars = reinterpret_cast<const char16_t *>(text.constData());
    return add(chars, text.size(), textHash(chars, text.size()));
}

void StringTable::addLater(const QString &text, char *field)
{
    const qsizetype n = text.size();
    if (n > kBatchChars) {
        const uint32_t index = add(text);
        for (int i = 0; i < 4; ++i)
            field[i] = char(index >> (8 * i));
        return;
    }
    if (m_laterCount == kBatch || m_batchUsed + n > kBatchChars)
        resolve();
    if (!m_batchChars)
        m_batchChars.reset(new char16_t[size_t(kBatchChars) + 4]); // 4: room for a last word
    // The caller's text may not outlive this call: its characters are kept until the batch is
    // entered, copied while they are read for the hash.
    const uint32_t hash =
        hashText<true>(reinterpret_cast<const char16_t *>(text.constData()), n,
                       reinterpret_cast<char *>(m_batchChars.get() + m_batchUsed));
    if (m_slotCount > 0)
        __builtin_prefetch(slotTable() + (hash & (m_slotCount - 1)));
    m_later[m_laterCount++] = {field, hash, uint32_t(m_batchUsed), uint32_t(n)};
    m_batchUsed += n;
}

void StringTable::resolve()
{
    for (int k = 0; k < m_laterCount; ++k) {
        const Later &later = m_later[k];
        const uint32_t index = add(m_batchChars.get() + later.offset, later.length, later.hash);
        for (int i = 0; i < 4; ++i)
            later.field[i] = char(index >> (8 * i));
    }
    m_laterCount = 0;
    m_batchUsed = 0;
}

uint32_t StringTable::add(const char16_t *chars, qsizetype n, uint32_t hash)
{
    if (size_t(m_count + 1) * 4 > m_slotCount * 3) // at most three quarters full
        grow();
    Slot *const table = slotTable();
    const size_t mask = m_slotCount - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = table[i];
        if (slot.ref == 0) {
            const auto index = uint32_t(m_count);
            const qsizetype bytes = recordBytes(n); // at most 64 KB: always fits a block
            if (m_room < bytes) {
                if (!m_blocks.empty())
                    m_blockUsed.push_back(m_free - m_blocks.back().data());
                // Records are named in 32 bits: 2^32 units of 4 bytes.
                if (m_blocks.size() >= (size_t(1) << (32 - (kBlockBits - 2))) - 1)
                    throw std::bad_alloc();
                m_blocks.emplace_back(size_t(kBlockBytes)); // filled as texts come
                m_free = m_blocks.back().data();
                m_room = kBlockBytes;
            }
            const auto ref = uint32_t((m_blocks.size() - 1) << (kBlockBits - 2)) |
                             uint32_t((m_free - m_blocks.back().data()) / 4);
            const uint32_t word = uint32_t(n) | (detail::isLatin1(chars, n) ? kLatin1Bit : 0);
            std::memcpy(m_free, &index, 4);
            std::memcpy(m_free + 4, &word, 4);
            std::memcpy(m_free + kRecordHead, chars, size_t(n) * 2);
            m_free += bytes;
            m_room -= bytes;
            ++m_count;
            slot = {hash, ref + 1};
            return index;
        }
        if (slot.hash == hash) {
            const char *rec = record(slot.ref - 1);
            if ((load32(rec + 4) & kLengthMask) == uint32_t(n) &&
                std::memcmp(chars, rec + kRecordHead, size_t(n) * 2) == 0)
                return load32(rec);
        }
    }
}

void StringTable::grow()
{
    const LargeBlock old = std::move(m_slots);
    const Slot *const oldSlots = reinterpret_cast<const Slot *>(old.data());
    const size_t oldCount = m_slotCount;
    // The first table fills one huge page, which the first slot written faults in whole
    // anyway: smaller tables would cost the same memory and be grown and copied again and again.
    m_slotCount = std::max<size_t>(oldCount * 2, kHugePage / sizeof(Slot));
    m_slots = LargeBlock(m_slotCount * sizeof(Slot)); // all empty
    Slot *const table = slotTable();
    const size_t mask = m_slotCount - 1;
    // In the order of the old table: a slot's texts land near slot i or i + old size, so the
    // new table is filled front to back instead of at random places.
    for (size_t k = 0; k < oldCount; ++k) {
        const Slot &s = oldSlots[k];
        if (s.ref == 0)
            continue;
        size_t i = s.hash & mask;
        while (table[i].ref != 0)
            i = (i + 1) & mask;
        table[i] = s;
    }
}

void StringTable::clear()
{
    m_laterCount = 0;
    m_batchUsed = 0;
    m_blocks.clear();
    m_blockUsed.clear();
    m_free = nullptr;
    m_room = 0;
    m_count = 0;
    m_slots = LargeBlock();
    m_slotCount = 0;
}

} // namespace dv::xlsw::detail
