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
// used; a negative one, and a name longer than MaxMemberNameBytes, is an error. An empty
// package cannot be read: its first name is missing.
//
// The package is read from its file a member head at a time and its contents are copied in
// pieces, so that a package of any size takes little memory. It is read through twice: first
// every member name is checked, and only when all are good are the members written.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace dv::update
{

// No file name is this long; a longer one is not read into memory.
inline constexpr qint64 MaxMemberNameBytes = 4096;

struct PackageMember {
    QString name;
    qint64 offset = 0; // of the content in the package
    qint64 size = 0;
};

enum class PackageError {
    None,
    Truncated, // a name, size or content runs past the end (also: an empty package)
    BadType,   // a type byte that is none of the above
    BadLength, // a negative length or size, or a name longer than MaxMemberNameBytes
};

struct PackageContents {
    QList<PackageMember> members; // members with an empty name are not listed
    PackageError error = PackageError::None;
    qint64 errorOffset = 0; // where the fault was found
};

// The members of a package in memory (the fuzz target's and the tests' view).
PackageContents ReadPackage(const QByteArray &bytes);

struct UnpackResult {
    enum class Status { Unpacked, Unreadable, BadMember, WriteFailed } status = Status::Unpacked;
    PackageError error = PackageError::None; // Unreadable: why (None: the file cannot be opened)
    QString member;                          // BadMember, WriteFailed: which
    QStringList written;                     // absolute paths, in package order
};

// Reads the package and checks its member names as targets below `folder`, as UnpackPackage
// does, without writing anything: Unpacked when UnpackPackage would start writing. A name in
// `forbidden` (absolute paths) is a bad member too.
UnpackResult CheckPackage(QIODevice &package, const QString &folder,
                          const QStringList &allowedFolders,
                          const QStringList &forbidden = QStringList());
UnpackResult CheckPackage(const QByteArray &bytes, const QString &folder,
                          const QStringList &allowedFolders,
                          const QStringList &forbidden = QStringList());

// Reads the package at `packagePath`, checks every member's name as a target below the
// package's folder (UpdateFiles.h: CheckTarget with `allowedFolders`, relative names only, none
// of `forbidden`), and only then writes the members, each atomically. A failed write stops
// there; the members written before it stay.
UnpackResult UnpackPackage(const QString &packagePath, const QStringList &allowedFolders,
                           const QStringList &forbidden = QStringList());

} // namespace dv::update
