// Reads the version block that the build puts into every deliverable (cmake/DorvaneVersion.cmake):
// the ELF section ".dv_version" holding the line "DV-VERSION-BLOCK 1" and then lines
// "Key=Value" (FileVersion, ProductVersion, CompanyName, FileDescription, InternalName,
// OriginalFilename, LegalCopyright, ProductName, Comments, SpecialBuild).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace dv::version
{

struct VersionBlock {
    QList<QPair<QString, QString>> values; // in the order of the block

    // The value of `key` (letter case ignored); empty when the block has no such key.
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
};

// The block of the file at `path`; nothing when the file cannot be read, is not an ELF file,
// or has no (well-formed) block.
std::optional<VersionBlock> readVersionBlock(const QString &path);

// The same on a file given as a reader of byte ranges: `read(offset, length)` returns fewer
// bytes than asked when the range passes the end of the file.
using RangeReader = std::function<QByteArray(quint64 offset, quint64 length)>;
std::optional<VersionBlock> readVersionBlock(const RangeReader &read);
std::optional<VersionBlock> readVersionBlockFromBytes(const QByteArray &file);

// Parses the content of the section.
std::optional<VersionBlock> parseVersionBlock(const QByteArray &section);

} // namespace dv::version
