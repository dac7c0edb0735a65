// Packages written by python3 (make_packages.py): every name and size type, empty names, and
// the faults the reader must catch before anything is written; and the target checks that
// keep every written file inside the allowed folders.
#include "update/Package.h"
#include "update/UpdateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dv::update;

namespace
{

// A file that cannot be opened reads as empty, so the size and hash checks fail instead of
// crashing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture packages are built once for the whole suite. Each test gets a fresh, empty target
// folder.
class Packages : public ::testing::Test
{
protected:
    // Runs make_packages.py from the test data folder, which writes the fixture packages into the
    // suite's temporary folder. A failed ASSERT here leaves the tests without fixtures and makes
    // them fail.
    static void SetUpTestSuite()
    {
        fixtures = new QTemporaryDir;
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(DV_TEST_DATA_DIR "/make_packages.py"), fixtures->path()});
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    }
    // Deleting the QTemporaryDir removes the fixture folder and everything in it.
    static void TearDownTestSuite()
    {
        delete fixtures;
        fixtures = nullptr;
    }
    static QString fixture(const char *name)
    {
        return fixtures->filePath(QString::fromLatin1(name));
    }

    // The package copied into a fresh folder, as the installation places it.
    QString placed(const char *name)
    {
        // The copy lies inside the target folder, so filesIn always lists the package itself
        // beside whatever was unpacked.
        const QString path = target.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(QFile::copy(fixture(name), path));
        return path;
    }
    // The target folder is the only allowed folder.
    QStringList allowed() const { return {target.path()}; }
    QStringList filesIn(const QString &folder) const
    {
        // Hidden entries are listed too, so a leftover temporary file would show. The listing is
        // sorted by name, which fixes the order of the expected lists.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                      QDir::Name);
    }

    // One folder shared by all tests of the suite, created in SetUpTestSuite.
    static inline QTemporaryDir *fixtures = nullptr;
    QTemporaryDir target;
};

TEST_F(Packages, EveryNameAndSizeTypeUnpacks)
{
    const QString package = placed("all_types.pck");
    const UnpackResult r = UnpackPackage(package, allowed());
    ASSERT_EQ(r.status, UnpackResult::Status::Unpacked);

    // Each manifest line holds name, size and SHA-256 hex, separated by tabs. SkipEmptyParts drops
    // the empty part after the last newline.
    const QStringList manifest = QString::fromUtf8(readAll(fixture("all_types.pck.txt")))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(manifest.size(), 6);
    // Six manifest members: a.txt, b.bin, sub\\c.txt and the three files with non-ASCII names.
    // Together with the package and the folder "sub", this gives the seven entries below.
    ASSERT_EQ(r.written.size(), 6);
    for (const QString &line : manifest) {
        const QStringList f = line.split(QLatin1Char('\t'));
        SCOPED_TRACE(f[0].toStdString());
        const QByteArray content = readAll(target.filePath(f[0]));
        EXPECT_EQ(content.size(), f[1].toInt());
        EXPECT_EQ(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex(),
                  f[2].toLatin1());
    }
    // The member names with "\" land in their subfolder; nothing else was made beside them.
    EXPECT_EQ(filesIn(target.path()),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("all_types.pck"),
                           QStringLiteral("b.bin"), QStringLiteral("sub"),
                           QString::fromUtf8("ä-wide.txt"), QString::fromUtf8("ö-ansi.txt"),
                           QString::fromUtf8("ü8.txt")}));
}

TEST_F(Packages, FaultsAreFoundBeforeAnythingIsWritten)
{
    struct Case {
        const char *file;
        UnpackResult::Status status;
        PackageError error;
        const char *member;
    };
    using S = UnpackResult::Status;
    // Every length and type fault makes the package Unreadable and names no member. A member whose
    // name would leave the folder gives BadMember with error None, because the package itself was
    // read without fault.
    const Case cases[] = {
        {"empty.pck", S::Unreadable, PackageError::Truncated, ""},
        {"negative_size.pck", S::Unreadable, PackageError::BadLength, ""},
        {"negative_name.pck", S::Unreadable, PackageError::BadLength, ""},
        {"huge_name.pck", S::Unreadable, PackageError::Truncated, ""},
        {"huge_wide_name.pck", S::Unreadable, PackageError::Truncated, ""},
        {"truncated.pck", S::Unreadable, PackageError::Truncated, ""},
        {"truncated_size.pck", S::Unreadable, PackageError::Truncated, ""},
        {"bad_name_type.pck", S::Unreadable, PackageError::BadType, ""},
        {"bad_size_type.pck", S::Unreadable, PackageError::BadType, ""},
        // The first member of this one is good, and is not written either.
        {"parent.pck", S::BadMember, PackageError::None, "..\\escaped.txt"},
        {"absolute.pck", S::BadMember, PackageError::None, "/tmp/escaped.txt"},
        {"drive.pck", S::BadMember, PackageError::None, "C:\\escaped.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir folder;
        const QString package = folder.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(QFile::copy(fixture(c.file), package));
        // Only this case's own folder is allowed, so no case can write into another's.
        const UnpackResult r = UnpackPackage(package, {folder.path()});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.member, QString::fromLatin1(c.member));
        EXPECT_TRUE(r.written.isEmpty());
        // Nothing is left in the folder but the copied package.
        EXPECT_EQ(filesIn(folder.path()), QStringList{QString::fromLatin1(c.file)});
        // CheckPackage, given the bytes, the folder and the allowed folders, reaches the same
        // status without writing anything.
        EXPECT_EQ(CheckPackage(readAll(package), folder.path(), {folder.path()}).status, c.status);
    }
    // The absolute member name was not written at its own path either.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/escaped.txt")));
}

TEST_F(Packages, OnlyEmptyNamesWriteNothing)
{
    // Members whose names are all empty still leave the package Unpacked, with nothing written.
    const UnpackResult r = UnpackPackage(placed("only_empty_names.pck"), allowed());
    EXPECT_EQ(r.status, UnpackResult::Status::Unpacked);
    EXPECT_TRUE(r.written.isEmpty());
}

TEST_F(Packages, MemberBehindALinkOutOfTheFolderIsRefused)
{
    QTemporaryDir outside;
    // "sub" becomes a link to a folder outside, so the member sub\\c.txt would resolve there.
    ASSERT_TRUE(QFile::link(outside.path(), target.filePath(QStringLiteral("sub"))));
    const UnpackResult r = UnpackPackage(placed("all_types.pck"), allowed());
    EXPECT_EQ(r.status, UnpackResult::Status::BadMember);
    EXPECT_EQ(r.member, QStringLiteral("sub\\c.txt"));
    EXPECT_TRUE(filesIn(outside.path()).isEmpty());
    // a.txt comes earlier in the same package and passes the check, but it is not written either:
    // the refusal comes before any writing.
    EXPECT_FALSE(QFile::exists(target.filePath(QStringLiteral("a.txt"))));
}

TEST(UpdateFiles, TargetChecks)
{
    QTemporaryDir prog, db, outside;
    const auto canonical = [](const QTemporaryDir &d) {
        return QFileInfo(d.path()).canonicalFilePath();
    };
    // p is the canonical program folder with a trailing slash. Accepted targets are expected in
    // their resolved form, with links and any link in the temporary path itself followed.
    const QString p = canonical(prog) + QLatin1Char('/');
    const QString dbFile = canonical(db) + QStringLiteral("/WWein.DB");
    QDir().mkpath(p + QStringLiteral("Bilder"));
    // "out" and "file-out.txt" point outside, "in" points to Bilder inside, and "dangling" points
    // to a path in the program folder that does not exist.
    QFile::link(outside.path(), p + QStringLiteral("out"));
    QFile::link(p + QStringLiteral("Bilder"), p + QStringLiteral("in"));
    QFile::link(p + QStringLiteral("nowhere"), p + QStringLiteral("dangling"));
    QFile::link(outside.filePath(QStringLiteral("x.txt")), p + QStringLiteral("file-out.txt"));
    // The allowed folders are given uncanonical, so CheckTarget must resolve them itself.
    const QStringList allowed{prog.path(), db.path()};

    struct Case {
        QString target;
        TargetProblem problem;
        QString resolved; // for accepted targets
    };
    // Relative targets are taken against p, with "\\" read as a path separator and "." steps
    // dropped, and "in/" resolves through its link to Bilder. Any ".." step in these cases gives
    // ParentStep. Drive and UNC paths, and paths through the outward links, are Outside. So is
    // "dangling", although its target path would lie inside. An existing folder gives Folder; an
    // empty name, a trailing slash or a newline gives Invalid.
    const Case cases[] = {
        {QStringLiteral("DVUpdate.rtf"), TargetProblem::None, p + QStringLiteral("DVUpdate.rtf")},
        {QStringLiteral("neu\\sub\\x.db"), TargetProblem::None, p + QStringLiteral("neu/sub/x.db")},
        {dbFile, TargetProblem::None, dbFile},
        {QStringLiteral("in/bild.jpg"), TargetProblem::None, p + QStringLiteral("Bilder/bild.jpg")},
        {QStringLiteral("./a/./b.txt"), TargetProblem::None, p + QStringLiteral("a/b.txt")},
        {QStringLiteral("../x.txt"), TargetProblem::ParentStep, {}},
        {QStringLiteral("a\\..\\..\\x.txt"), TargetProblem::ParentStep, {}},
        {outside.filePath(QStringLiteral("x.txt")), TargetProblem::Outside, {}},
        {QStringLiteral("/etc/passwd"), TargetProblem::Outside, {}},
        {QStringLiteral("C:\\Windows\\x.dll"), TargetProblem::Outside, {}},
        {QStringLiteral("\\\\server\\share\\x"), TargetProblem::Outside, {}},
        {QStringLiteral("out/x.txt"), TargetProblem::Outside, {}},
        {QStringLiteral("file-out.txt"), TargetProblem::Outside, {}},
        {QStringLiteral("dangling/x.txt"), TargetProblem::Outside, {}},
        {QStringLiteral("Bilder"), TargetProblem::Folder, {}},
        {QString(), TargetProblem::Invalid, {}},
        {QStringLiteral("neu/"), TargetProblem::Invalid, {}},
        {QStringLiteral("a\nb.txt"), TargetProblem::Invalid, {}},
        // A folder whose name only begins like an allowed one is outside.
        {canonical(prog) + QStringLiteral("-other/x"), TargetProblem::Outside, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // p is the folder that relative targets are taken against; allowed are the folders a
        // resolved target must lie in.
        const TargetCheck check = CheckTarget(c.target, p, allowed);
        EXPECT_EQ(check.problem, c.problem);
        // A refused target comes back with an empty path.
        EXPECT_EQ(check.path, c.resolved);
    }
    // Package members may only be relative.
    EXPECT_EQ(CheckTarget(p + QStringLiteral("x"), p, allowed, true).problem,
              TargetProblem::Absolute);
}

TEST(UpdateFiles, ReplacesAtomicallyAndCreatesFolders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("neu/tief/x.bin"));
    // The folders neu/tief do not exist yet and are created on the way.
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(readAll(path), QByteArray("second"));
    const QString source = dir.filePath(QStringLiteral("source"));
    ASSERT_TRUE(WriteFileAtomically(source, QByteArray(200000, 'z')));
    // The 200000-byte source is copied over the earlier "second".
    ASSERT_TRUE(CopyFileAtomically(source, path));
    EXPECT_EQ(readAll(path), QByteArray(200000, 'z'));
    // Only the targets are left: no half-written files beside them.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("neu/tief"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("x.bin")});
    // A failed copy leaves the old file whole.
    EXPECT_FALSE(CopyFileAtomically(dir.filePath(QStringLiteral("missing")), path));
    // The file still has its earlier 200000 bytes.
    EXPECT_EQ(readAll(path).size(), 200000);
}

} // namespace
