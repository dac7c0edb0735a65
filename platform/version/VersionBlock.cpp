/*
 * Finds the ELF section named ".dv_version" in a file and parses its "Key=Value" lines. The
 * identification bytes fix the ELF class and byte order. The ELF header gives the section header
 * table and the index of the section-name table, which is read whole; the section headers are then
 * walked until one carries the wanted name. Every size taken from the file is bounded before it is
 * read. The input is a RangeReader, built either over a QByteArray or over an open QFile; both
 * readers clip ranges at the file's end.
 */
#include "platform/version/VersionBlock.h"

#include <QFile>
#include <QtEndian>

#include <elf.h>

#include <cstring>

namespace dv::version
{

namespace
{

const QByteArray kMagic = QByteArrayLiteral("DV-VERSION-BLOCK 1\n");
const QByteArray kSection = QByteArrayLiteral(".dv_version");
// Version blocks are a few hundred bytes; anything far larger is not ours.
constexpr quint64 kMaxSection = 64 * 1024;
// Upper bound on the section-name string table, which is read into memory whole.
constexpr quint64 kMaxNames = 1024 * 1024;

// Copies a T out of bytes at `at` only when the whole T fits, so a short read from the range
// reader fails here and never reads past the buffer.
template <typename T> bool readStruct(const QByteArray &bytes, qsizetype at, T &out)
{
    if (at < 0 || bytes.size() < at + qsizetype(sizeof(T)))
        return false;
    std::memcpy(&out, bytes.constData() + at, sizeof(T));
    return true;
}

// Section headers of either ELF class, in the file's byte order, reduced to what we use.
struct Section {
    quint32 name = 0;
    quint64 offset = 0, size = 0;
    quint32 type = 0;
};

struct ElfLayout {
    bool is64 = false;
    bool bigEndian = false;
    // qFromBigEndian and qFromLittleEndian take their width from T, so one call serves the 16-,
    // 32- and 64-bit header fields alike.
    template <typename T> T fix(T v) const
    {
        return bigEndian ? qFromBigEndian(v) : qFromLittleEndian(v);
    }
};

// Reads one section header at `offset`. An entrySize smaller than this class's header struct, or a
// short read, gives nothing. 32-bit fields are widened into Section.
std::optional<Section> sectionAt(const RangeReader &read, const ElfLayout &elf, quint64 offset,
                                 quint64 entrySize)
{
    const QByteArray raw = read(offset, entrySize);
    Section s;
    if (elf.is64) {
        Elf64_Shdr h;
        if (entrySize < sizeof h || !readStruct(raw, 0, h))
            return std::nullopt;
        s = {elf.fix(h.sh_name), elf.fix(h.sh_offset), elf.fix(h.sh_size), elf.fix(h.sh_type)};
    } else {
        Elf32_Shdr h;
        if (entrySize < sizeof h || !readStruct(raw, 0, h))
            return std::nullopt;
        s = {elf.fix(h.sh_name), elf.fix(h.sh_offset), elf.fix(h.sh_size), elf.fix(h.sh_type)};
    }
    return s;
}

struct SectionTable {
    quint64 offset;
    quint32 entrySize, count, namesIndex;
};

// Reads an Elf32_Ehdr or Elf64_Ehdr from the file's start and keeps only where the section table
// lies, its entry size and count, and which entry names the sections.
template <typename Ehdr>
std::optional<SectionTable> readHeader(const RangeReader &read, const ElfLayout &elf)
{
    Ehdr h;
    if (!readStruct(read(0, sizeof h), 0, h))
        return std::nullopt;
    return SectionTable{elf.fix(h.e_shoff), elf.fix(h.e_shentsize), elf.fix(h.e_shnum),
                        elf.fix(h.e_shstrndx)};
}

} // namespace

QString VersionBlock::value(const QString &key) const
{
    // Returns the first match in block order, so for a key that appears twice the first value
    // wins.
    for (const auto &[k, v] : values)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool VersionBlock::contains(const QString &key) const
{
    for (const auto &kv : values)
        if (kv.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<VersionBlock> parseVersionBlock(const QByteArray &section)
{
    if (!section.startsWith(kMagic))
        return std::nullopt;
    QByteArray body = section.mid(kMagic.size());
    // Everything from the first NUL byte on is dropped, so zero padding at the end of the section
    // adds no lines.
    const qsizetype end = body.indexOf('\0');
    if (end >= 0)
        body.truncate(end);
    VersionBlock block;
    for (const QByteArray &line : body.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Lines without "=", or with "=" first (an empty key), are skipped. Only the first "="
        // splits, so a value may itself contain "=". A "\r" before the newline stays in the value.
        if (eq <= 0)
            continue;
        block.values.append(
            {QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1))});
    }
    return block;
}

std::optional<VersionBlock> readVersionBlock(const RangeReader &read)
{
    const QByteArray ident = read(0, EI_NIDENT);
    if (ident.size() < EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    ElfLayout elf;
    if (ident[EI_CLASS] == ELFCLASS64)
        elf.is64 = true;
    else if (ident[EI_CLASS] != ELFCLASS32)
        return std::nullopt;
    if (ident[EI_DATA] == ELFDATA2MSB)
        elf.bigEndian = true;
    else if (ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;

    const auto header =
        elf.is64 ? readHeader<Elf64_Ehdr>(read, elf) : readHeader<Elf32_Ehdr>(read, elf);
    if (!header)
        return std::nullopt;
    const auto [shoff, shentsize, shnum, shstrndx] = *header;
    if (shoff == 0 || shnum == 0 || shstrndx >= shnum || shentsize == 0)
        return std::nullopt;
    // Guard the offset arithmetic against headers that point past any real file.
    if (shoff > (quint64(1) << 48) || shentsize > 4096)
        return std::nullopt;

    // The names section is entry shstrndx. For example, with shoff 0x1000, entry size 64 and index
    // 30, its header is read at 0x1000 + 1920 = 0x1780.
    const auto names = sectionAt(read, elf, shoff + quint64(shstrndx) * shentsize, shentsize);
    if (!names || names->size > kMaxNames)
        return std::nullopt;
    const QByteArray nameTable = read(names->offset, names->size);

    for (quint32 i = 0; i < shnum; ++i) {
        const auto s = sectionAt(read, elf, shoff + quint64(i) * shentsize, shentsize);
        if (!s)
            return std::nullopt;
        // NOBITS sections have no bytes in the file, and a name offset beyond the table cannot
        // point to a name.
        if (s->type == SHT_NOBITS || s->name >= quint64(nameTable.size()))
            continue;
        const char *name = nameTable.constData() + s->name;
        const qsizetype room = nameTable.size() - qsizetype(s->name);
        // The name must be exactly ".dv_version". qstrnlen, bounded by `room`, stops at the
        // table's end when the name has no terminator. The length test rules out longer names that
        // share the prefix.
        if (qsizetype(qstrnlen(name, size_t(room))) != kSection.size() ||
            std::memcmp(name, kSection.constData(), size_t(kSection.size())) != 0)
            continue;
        if (s->size > kMaxSection)
            return std::nullopt;
        const QByteArray content = read(s->offset, s->size);
        // A section whose bytes run past the file's end comes back short and is refused.
        if (quint64(content.size()) != s->size)
            return std::nullopt;
        // The first section with the name decides; any later one of the same name is never
        // examined.
        return parseVersionBlock(content);
    }
    return std::nullopt;
}

std::optional<VersionBlock> readVersionBlockFromBytes(const QByteArray &file)
{
    return readVersionBlock([&file](quint64 offset, quint64 length) -> QByteArray {
        if (offset >= quint64(file.size()))
            return {};
        // For example, a 100-byte file asked for 40 bytes at offset 80 yields bytes 80 to 99, 20
        // of them.
        const quint64 n = qMin<quint64>(length, quint64(file.size()) - offset);
        return file.mid(qsizetype(offset), qsizetype(n));
    });
}

std::optional<VersionBlock> readVersionBlock(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const quint64 size = quint64(f.size());
    return readVersionBlock([&f, size](quint64 offset, quint64 length) -> QByteArray {
        // A failed seek gives an empty array, which the ELF walk treats like a range past the end.
        if (offset >= size || !f.seek(qint64(offset)))
            return {};
        return f.read(qint64(qMin<quint64>(length, size - offset)));
    });
}

} // namespace dv::version
