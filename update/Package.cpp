#include "update/Package.h"

#include "core/DVLNGClass.h"
#include "update/UpdateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace dv::update
{

namespace
{

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}

    qsizetype pos() const { return m_pos; }
    qsizetype left() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

    bool byte(quint8 &out)
    {
        if (left() < 1)
            return false;
        out = static_cast<quint8>(m_bytes[m_pos++]);
        return true;
    }

    // A signed little-endian number of `width` bytes (1, 2 or 4).
    bool number(int width, qint64 &out)
    {
        if (left() < width)
            return false;
        quint32 u = 0;
        for (int i = 0; i < width; ++i)
            u |= quint32(static_cast<quint8>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += width;
        switch (width) {
        case 1: out = static_cast<qint8>(u); break;
        case 2: out = static_cast<qint16>(u); break;
        default: out = static_cast<qint32>(u); break;
        }
        return true;
    }

    QByteArray take(qsizetype count)
    {
        const QByteArray part = m_bytes.mid(m_pos, count);
        m_pos += count;
        return part;
    }

    void skip(qsizetype count) { m_pos += count; }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

struct Failure {
    PackageError error;
};

QString readName(Reader &in)
{
    quint8 type = 0;
    if (!in.byte(type))
        throw Failure{PackageError::Truncated};
    qint64 length = 0;
    int unit = 1;
    switch (type) {
    case 6: {
        quint8 n = 0;
        if (!in.byte(n))
            throw Failure{PackageError::Truncated};
        length = n;
        break;
    }
    case 12:
    case 20:
        if (!in.number(4, length))
            throw Failure{PackageError::Truncated};
        break;
    case 18:
        if (!in.number(4, length))
            throw Failure{PackageError::Truncated};
        unit = 2;
        break;
    default:
        throw Failure{PackageError::BadType};
    }
    if (length < 0)
        throw Failure{PackageError::BadLength};
    if (length > in.left() / unit)
        throw Failure{PackageError::Truncated};
    const QByteArray raw = in.take(length * unit);
    switch (type) {
    case 18: return QStringDecoder(QStringDecoder::Utf16LE).decode(raw);
    case 20: return QString::fromUtf8(raw);
    default: return DecodeLegacyText(raw);
    }
}

qint64 readSize(Reader &in)
{
    quint8 type = 0;
    if (!in.byte(type))
        throw Failure{PackageError::Truncated};
    if (type < 2 || type > 4)
        throw Failure{PackageError::BadType};
    const int width = type == 2 ? 1 : type == 3 ? 2 : 4;
    qint64 size = 0;
    if (!in.number(width, size))
        throw Failure{PackageError::Truncated};
    if (size < 0)
        throw Failure{PackageError::BadLength};
    if (size > in.left())
        throw Failure{PackageError::Truncated};
    return size;
}

} // namespace

PackageContents ReadPackage(const QByteArray &bytes)
{
    PackageContents contents;
    Reader in(bytes);
    try {
        // The first name is read before the end is looked at.
        do {
            PackageMember member;
            member.name = readName(in);
            if (member.name.isEmpty())
                continue;
            member.size = readSize(in);
            member.offset = in.pos();
            in.skip(member.size);
            contents.members.append(member);
        } while (!in.atEnd());
    } catch (const Failure &f) {
        contents.members.clear();
        contents.error = f.error;
        contents.errorOffset = in.pos();
    }
    return contents;
}

namespace
{

UnpackResult planMembers(const QByteArray &bytes, const QString &folder,
                         const QStringList &allowedFolders, PackageContents &contents,
                         QStringList &targets)
{
    UnpackResult result;
    contents = ReadPackage(bytes);
    if (contents.error != PackageError::None) {
        result.status = UnpackResult::Status::Unreadable;
        result.error = contents.error;
        return result;
    }
    for (const PackageMember &m : contents.members) {
        const TargetCheck check = CheckTarget(m.name, folder, allowedFolders, true);
        if (!check.ok()) {
            result.status = UnpackResult::Status::BadMember;
            result.member = m.name;
            return result;
        }
        targets.append(check.path);
    }
    return result;
}

} // namespace

UnpackResult CheckPackage(const QByteArray &bytes, const QString &folder,
                          const QStringList &allowedFolders)
{
    PackageContents contents;
    QStringList targets;
    return planMembers(bytes, folder, allowedFolders, contents, targets);
}

UnpackResult UnpackPackage(const QString &packagePath, const QStringList &allowedFolders)
{
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        UnpackResult result;
        result.status = UnpackResult::Status::Unreadable;
        return result;
    }
    const QByteArray bytes = file.readAll();
    PackageContents contents;
    QStringList targets;
    UnpackResult result = planMembers(bytes, QFileInfo(packagePath).path(), allowedFolders,
                                      contents, targets);
    if (result.status != UnpackResult::Status::Unpacked)
        return result;
    for (qsizetype i = 0; i < contents.members.size(); ++i) {
        const PackageMember &m = contents.members[i];
        if (!WriteFileAtomically(targets[i], bytes.mid(m.offset, m.size))) {
            result.status = UnpackResult::Status::WriteFailed;
            result.member = m.name;
            return result;
        }
        result.written.append(targets[i]);
    }
    return result;
}

} // namespace dv::update
