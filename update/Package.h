// Package files: several files in one download, unpacked into the package's own folder.
//
// A package is a sequence of members up to its end. Each member is a name, and when the name
// is not empty a size and that many bytes of content:
//
//   name  one type byte, then   6: a length byte and that many bytes of text
//                              12: a 4-byte little-endian length and that many bytes
//                              18: a 4-byte little-endian count of UTF-16 units, twice as
//                                  many bytes
//                              20: a 4-byte little-endian byte count of UTF-8 text
//   size  one type byte, then   2: 1 byte, 3: 2 bytes, 4: 4 bytes, little-endian, signed
//   data  exactly size bytes
//
// Narrow names (6, 12) are UTF-8 when valid, else Windows-1252. Any other type byte is an
// error. Every length and size is checked against what is left of the package before it is
// used; a negative one is an error. An empty package cannot be read: its first name is missing.
// The whole package is read and its member names checked before the first member is written.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace dv::update
{

struct PackageMember {
    QString name;
    qsizetype offset = 0; // of the content in the package
    qsizetype size = 0;
};

enum class PackageError {
    None,
    Truncated,   // a name, size or content runs past the end (also: an empty package)
    BadType,     // a type byte that is none of the above
    BadLength,   // a negative length or size
};

struct PackageContents {
    QList<PackageMember> members; // members with an empty name are not listed
    PackageError error = PackageError::None;
    qsizetype errorOffset = 0; // where the fault was found
};

PackageContents ReadPackage(const QByteArray &bytes);

struct UnpackResult {
    enum class Status { Unpacked, Unreadable, BadMember, WriteFailed } status = Status::Unpacked;
    PackageError error = PackageError::None; // Unreadable: why (None: the file cannot be opened)
    QString member;                          // BadMember, WriteFailed: which
    QStringList written;                     // absolute paths, in package order
};

// Reads the package and checks its member names as targets below `folder`, as UnpackPackage
// does, without writing anything: Unpacked when UnpackPackage would start writing.
UnpackResult CheckPackage(const QByteArray &bytes, const QString &folder,
                          const QStringList &allowedFolders);

// Reads the package at `packagePath`, checks every member's name as a target below the
// package's folder (UpdateFiles.h: CheckTarget with `allowedFolders`, relative names only), and
// only then writes the members, each atomically. A failed write stops there; the members
// written before it stay.
UnpackResult UnpackPackage(const QString &packagePath, const QStringList &allowedFolders);

} // namespace dv::update
