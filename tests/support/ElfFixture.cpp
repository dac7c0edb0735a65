/*
 * Assembles a minimal little-endian ELF image in memory: the header, the section contents back to
 * back, the section-name table padded to a multiple of 8 bytes, then the section header table.
 * Header indices are fixed: entry 0 is the null section, entries 1..n are the given sections in
 * order, and entry n+1 is the name table. makeVersionedElf wraps its lines into a NUL-terminated
 * block that follows a filler .text section.
 */
#include "tests/support/ElfFixture.h"

#include <QFile>

#include <elf.h>

#include <cstring>

namespace dv::test
{

namespace
{
template <typename T> void append(QByteArray &out, const T &v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

template <typename Ehdr, typename Shdr>
QByteArray build(const QList<QPair<QByteArray, QByteArray>> &sections, unsigned char elfClass)
{
    // Starts with one NUL so that offset 0 is the empty name of the null header. For example,
    // sections .text and .dv_version get name offsets 1 and 7.
    QByteArray names(1, '\0');
    QList<quint32> nameOffsets;
    for (const auto &s : sections) {
        nameOffsets.append(quint32(names.size()));
        names += s.first + '\0';
    }
    const quint32 shstrName = quint32(names.size());
    names += QByteArray(".shstrtab") + '\0';

    QByteArray body;
    QList<quint64> offsets;
    for (const auto &s : sections) {
        offsets.append(sizeof(Ehdr) + quint64(body.size()));
        body += s.second;
    }
    const quint64 namesOffset = sizeof(Ehdr) + quint64(body.size());
    body += names;
    // Pads the body to a multiple of 8 bytes; with the 64-byte 64-bit header, this puts the
    // section headers on an 8-byte boundary.
    while (body.size() % 8)
        body += '\0';

    Ehdr h;
    std::memset(&h, 0, sizeof h);
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = elfClass;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof(Ehdr);
    h.e_shoff = sizeof(Ehdr) + body.size();
    h.e_shentsize = sizeof(Shdr);
    // The count includes the null entry and the name table besides the given sections, and
    // e_shstrndx points at the last entry, the name table.
    h.e_shnum = quint16(sections.size() + 2);
    h.e_shstrndx = quint16(sections.size() + 1);

    QByteArray out;
    append(out, h);
    out += body;
    Shdr null;
    std::memset(&null, 0, sizeof null);
    append(out, null);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        Shdr s = null;
        s.sh_name = nameOffsets[i];
        s.sh_type = SHT_PROGBITS;
        s.sh_offset = offsets[i];
        s.sh_size = sections[i].second.size();
        append(out, s);
    }
    Shdr str = null;
    str.sh_name = shstrName;
    str.sh_type = SHT_STRTAB;
    str.sh_offset = namesOffset;
    str.sh_size = names.size();
    append(out, str);
    return out;
}
} // namespace

QByteArray makeElf(const QList<QPair<QByteArray, QByteArray>> &sections, bool is64)
{
    return is64 ? build<Elf64_Ehdr, Elf64_Shdr>(sections, ELFCLASS64)
                : build<Elf32_Ehdr, Elf32_Shdr>(sections, ELFCLASS32);
}

QByteArray makeVersionedElf(const QList<QByteArray> &lines)
{
    QByteArray block("DV-VERSION-BLOCK 1\n");
    for (const QByteArray &l : lines)
        block += l + '\n';
    block += '\0';
    // Sixteen filler bytes give the image a .text section ahead of the version section.
    return makeElf({{".text", QByteArray(16, '\x90')}, {".dv_version", block}});
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace dv::test
