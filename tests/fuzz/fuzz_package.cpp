// Packages come from the update server: any bytes must be read without a crash, every member
// the reader reports must lie inside the package, and the check of the member names must
// accept exactly the names that land as files inside the package's folder.
//
// The names are judged against a real folder, made once per process:
//
//   pkg/          the package's folder, the only one allowed
//   pkg/sub/      a folder: a member may go into it but not replace it
//   pkg/in        link to pkg/sub
//   pkg/out       link to outside/, which is not allowed
//   pkg/gone      link to a path that does not exist
//   outside/
//
// and pkg/DVUpdate is a forbidden target. Nothing is written.
#include "update/Package.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace dv::update;

namespace
{

struct Folders {
    QTemporaryDir root;
    QString pkg;
    QString forbidden;

    Folders()
    {
        const QDir top(root.path());
        if (!root.isValid() || !top.mkpath(QStringLiteral("pkg/sub")) ||
            !top.mkpath(QStringLiteral("outside")))
            std::abort();
        pkg = QDir(top.filePath(QStringLiteral("pkg"))).canonicalPath();
        const auto link = [this](const char *target, const char *name) {
            if (!QFile::link(QString::fromLatin1(target),
                             pkg + QLatin1Char('/') + QLatin1String(name)))
                std::abort();
        };
        link("sub", "in");
        link("../outside", "out");
        link("../missing", "gone");
        forbidden = pkg + QStringLiteral("/DVUpdate");
    }
};

const Folders &folders()
{
    static const Folders f;
    return f;
}

// Whether a member of this name would be written as a file inside pkg/, told from the layout
// above: a relative path without control characters and parent steps that neither leaves the
// folder through a link nor names one of its folders or the forbidden file.
bool landsInside(const QString &name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('/')))
        return false;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return false; // a drive
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("..")))
        return false;
    parts.removeAll(QStringLiteral("."));
    if (parts.isEmpty())
        return false; // pkg/ itself
    const QString &first = parts.first();
    if (first == QLatin1String("out") || first == QLatin1String("gone"))
        return false;
    if (parts.size() == 1 && (first == QLatin1String("sub") || first == QLatin1String("in") ||
                              first == QLatin1String("DVUpdate")))
        return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const PackageContents contents = ReadPackage(bytes);
    if (contents.error != PackageError::None && !contents.members.isEmpty())
        std::abort();
    for (const PackageMember &m : contents.members) {
        if (m.name.isEmpty() || m.offset < 0 || m.size < 0 || m.offset > bytes.size() ||
            m.size > bytes.size() - m.offset)
            std::abort();
    }

    const Folders &f = folders();
    const UnpackResult check = CheckPackage(bytes, f.pkg, {f.pkg}, {f.forbidden});
    if (!check.written.isEmpty())
        std::abort();
    switch (check.status) {
    case UnpackResult::Status::Unpacked:
        // Every name is good, and the whole package was read.
        if (contents.error != PackageError::None)
            std::abort();
        for (const PackageMember &m : contents.members)
            if (!landsInside(m.name))
                std::abort();
        break;
    case UnpackResult::Status::BadMember:
        // The first bad name stops the check, before a fault further on is reached.
        if (landsInside(check.member))
            std::abort();
        if (contents.error == PackageError::None) {
            const PackageMember *firstBad = nullptr;
            for (const PackageMember &m : contents.members)
                if (!firstBad && !landsInside(m.name))
                    firstBad = &m;
            if (!firstBad || firstBad->name != check.member)
                std::abort();
        }
        break;
    case UnpackResult::Status::Unreadable:
        if (contents.error == PackageError::None || check.error != contents.error)
            std::abort();
        break;
    case UnpackResult::Status::WriteFailed:
        std::abort(); // the check writes nothing
    }
    return 0;
}
