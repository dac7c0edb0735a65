/*
 * Reads the package format described in Package.h through a Reader that tracks its own position
 * and throws Failure on any bad head, so parsing code never checks return values. Walk drives
 * every reading pass: it reads each member's name and size, hands the member to a visitor, then
 * seeks past the content, and turns a thrown Failure into an error with its offset. ReadPackage
 * collects the members, CheckPackage runs CheckTarget and the forbidden list on each name, and
 * UnpackPackage runs CheckPackage first and then walks the same file a second time, copying each
 * content range out.
 */
#include "update/Package.h"

#include "core/DVLNGClass.h"
#include "update/UpdateFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <functional>

namespace dv::update
{

namespace
{

// Thrown by Reader, readName and readSize, and caught only in walk, so no Failure ever leaves this
// file.
struct Failure {
    PackageError error;
};

// Reads a package from its device: small pieces for the heads, a seek over every content.
class Reader
{
public:
    // The size is taken once, and reads start at position zero, so walk seeks the device to 0
    // before building a Reader.
    explicit Reader(QIODevice &device) : m_device(device), m_size(device.size()) {}

    qint64 pos() const { return m_pos; }
    qint64 left() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }

    QByteArray read(qint64 count)
    {
        // Checked against what is left before the device is asked, so a huge length from a bad
        // head never becomes a huge read.
        if (count > left())
            throw Failure{PackageError::Truncated};
        const QByteArray part = m_device.read(count);
        if (part.size() != count)
            throw Failure{PackageError::Truncated};
        m_pos += count;
        return part;
    }

    quint8 byte() { return static_cast<quint8>(read(1).at(0)); }

    // A signed little-endian number of `width` bytes (1, 2 or 4).
    qint64 number(int width)
    {
        const QByteArray raw = read(width);
        quint32 u = 0;
        for (int i = 0; i < width; ++i)
            u |= quint32(static_cast<quint8>(raw[i])) << (8 * i);
        switch (width) {
        case 1:
            return static_cast<qint8>(u);
        case 2:
            return static_cast<qint16>(u);
        default:
            return static_cast<qint32>(u);
        }
    }

    // Seeks to an absolute position computed from m_pos, so it does not matter where a visitor
    // left the device.
    void skip(qint64 count)
    {
        if (count > left() || !m_device.seek(m_pos + count))
            throw Failure{PackageError::Truncated};
        m_pos += count;
    }

private:
    QIODevice &m_device;
    qint64 m_size;
    qint64 m_pos = 0;
};

QString readName(Reader &in)
{
    const quint8 type = in.byte();
    qint64 length = 0;
    int unit = 1;
    switch (type) {
    case 6:
        length = in.byte();
        break;
    case 12:
    case 20:
        length = in.number(4);
        break;
    case 18:
        length = in.number(4);
        unit = 2;
        break;
    default:
        throw Failure{PackageError::BadType};
    }
    if (length < 0)
        throw Failure{PackageError::BadLength};
    // Compares against left()/unit before multiplying, so a truncated package reports Truncated
    // even when its length is also over MaxMemberNameBytes; for type 18 a length of 3 reads 6
    // bytes.
    if (length > in.left() / unit)
        throw Failure{PackageError::Truncated};
    if (length * unit > MaxMemberNameBytes)
        throw Failure{PackageError::BadLength};
    const QByteArray raw = in.read(length * unit);
    switch (type) {
    case 18:
        return QStringDecoder(QStringDecoder::Utf16LE).decode(raw);
    case 20:
        return QString::fromUtf8(raw);
    default:
        return DecodeLegacyText(raw);
    }
}

// Type 2 reads 1 byte, 3 reads 2 and 4 reads 4; a size of 0x80 in one byte is -128 and fails as
// BadLength.
qint64 readSize(Reader &in)
{
    const quint8 type = in.byte();
    if (type < 2 || type > 4)
        throw Failure{PackageError::BadType};
    const qint64 size = in.number(type == 2 ? 1 : type == 3 ? 2 : 4);
    if (size < 0)
        throw Failure{PackageError::BadLength};
    if (size > in.left())
        throw Failure{PackageError::Truncated};
    return size;
}

// Calls `visit` for every member with a name, in order; false from `visit` stops the walk.
// The device is positioned at the member's content when `visit` is called.
PackageContents walk(QIODevice &device, const std::function<bool(const PackageMember &)> &visit)
{
    PackageContents contents;
    if (!device.seek(0)) {
        contents.error = PackageError::Truncated;
        return contents;
    }
    Reader in(device);
    try {
        // The first name is read before the end is looked at.
        do {
            PackageMember member;
            member.name = readName(in);
            // In a do-while, continue goes to the end test, so an empty name with nothing after it
            // ends the walk cleanly; an empty name has no size or content.
            if (member.name.isEmpty())
                continue;
            member.size = readSize(in);
            member.offset = in.pos();
            if (!visit(member))
                return contents;
            in.skip(member.size);
        } while (!in.atEnd());
    } catch (const Failure &f) {
        contents.error = f.error;
        // The position after the last successful read, e.g. just past a bad type byte.
        contents.errorOffset = in.pos();
    }
    return contents;
}

// Exact, case-sensitive comparison with the absolute path that CheckTarget produced.
bool isForbidden(const QString &path, const QStringList &forbidden)
{
    return std::any_of(forbidden.cbegin(), forbidden.cend(),
                       [&path](const QString &f) { return path == f; });
}

} // namespace

PackageContents ReadPackage(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<PackageMember> members;
    PackageContents contents = walk(buffer, [&members](const PackageMember &m) {
        members.append(m);
        return true;
    });
    // On an error the members read before it are not returned.
    if (contents.error == PackageError::None)
        contents.members = members;
    return contents;
}

UnpackResult CheckPackage(QIODevice &package, const QString &folder,
                          const QStringList &allowedFolders, const QStringList &forbidden)
{
    UnpackResult result;
    const PackageContents contents = walk(package, [&](const PackageMember &m) {
        // The visitor stops the walk at the first bad name, so a bad member ahead of a truncation
        // is reported as BadMember.
        const TargetCheck check = CheckTarget(m.name, folder, allowedFolders, true);
        if (check.ok() && !isForbidden(check.path, forbidden))
            return true;
        result.status = UnpackResult::Status::BadMember;
        result.member = m.name;
        return false;
    });
    if (contents.error != PackageError::None) {
        // A read error replaces the whole result, member name included.
        result = UnpackResult();
        result.status = UnpackResult::Status::Unreadable;
        result.error = contents.error;
    }
    return result;
}

UnpackResult CheckPackage(const QByteArray &bytes, const QString &folder,
                          const QStringList &allowedFolders, const QStringList &forbidden)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return CheckPackage(buffer, folder, allowedFolders, forbidden);
}

UnpackResult UnpackPackage(const QString &packagePath, const QStringList &allowedFolders,
                           const QStringList &forbidden)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        UnpackResult result;
        result.status = UnpackResult::Status::Unreadable;
        return result;
    }
    // Members are targets below the folder that holds the package file.
    const QString folder = QFileInfo(packagePath).path();
    UnpackResult result = CheckPackage(file, folder, allowedFolders, forbidden);
    if (result.status != UnpackResult::Status::Unpacked)
        return result;
    // The names were good; now the members, each from its place in the package.
    walk(file, [&](const PackageMember &m) {
        const TargetCheck check = CheckTarget(m.name, folder, allowedFolders, true);
        if (!check.ok() || isForbidden(check.path, forbidden) ||
            !CopyRangeAtomically(file, m.offset, m.size, check.path)) {
            result.status = UnpackResult::Status::WriteFailed;
            result.member = m.name;
            return false;
        }
        // Only members actually written are listed, so after WriteFailed this shows what stays on
        // disk.
        result.written.append(check.path);
        return true;
    });
    return result;
}

} // namespace dv::update
