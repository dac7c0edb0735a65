// The ZIP writer judged by Info-ZIP's unzip: what it lists and tests, and that a failed or
// cancelled archive leaves nothing under the archive's name.
#include "platform/zip/ZipWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dv::zip::ZipError;
using dv::zip::ZipFailure;
using dv::zip::ZipWriter;

namespace
{

// Each test works in its own temporary directory; unzip from the PATH judges the archives.
class ZipTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Returns the full path so it can go straight to addFile.
    QString writeFile(const QString &name, const QByteArray &content) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }

    // unzip's exit code and output.
    static std::pair<int, QString> unzip(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("unzip"), args);
        // waitForFinished gives up after 30 seconds.
        p.waitForFinished(30000);
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput())};
    }

    static QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // Fixed seed 7, so every run gets the same bytes, which hardly compress.
        QRandomGenerator gen(7);
        for (char &c : bytes)
            c = char(gen.bounded(256));
        return bytes;
    }

    QTemporaryDir dir;
};

TEST_F(ZipTest, ArchiveHoldsTheFilesDeflatedWithoutFolders)
{
    // 5000 repeats of the phrase compress well; the size bound allows a tenth of the text plus all
    // 70000 random bytes plus 1000 bytes of overhead.
    const QByteArray text = QByteArray("Riesling Spätlese ").repeated(5000);
    const QString a = writeFile(QStringLiteral("a.db"), text);
    const QString b = writeFile(QStringLiteral("b.bin"), randomBytes(70000));
    const QString archive = path(QStringLiteral("out.zip"));

    QList<double> steps;
    {
        ZipWriter zip(archive);
        zip.addFile(QStringLiteral("Dorvane.db"), a);
        zip.addFile(QStringLiteral("zufall.bin"), b);
        // The callback gets the fraction done and returns true to go on; its last report must be
        // exactly 1.0.
        zip.finish([&](double done) {
            steps << done;
            return true;
        });
    }
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_DOUBLE_EQ(steps.last(), 1.0);

    const auto [testCode, testOut] = unzip({QStringLiteral("-t"), archive});
    EXPECT_EQ(testCode, 0) << testOut.toStdString();
    const auto [listCode, listing] = unzip({QStringLiteral("-v"), archive});
    EXPECT_EQ(listCode, 0);
    // unzip -v prints the method per entry, so two "Defl:" mean both files were deflated.
    EXPECT_EQ(listing.count(QStringLiteral("Defl:")), 2) << listing.toStdString();
    const auto [namesCode, names] = unzip({QStringLiteral("-Z1"), archive});
    // unzip -Z1 lists one name per line; entries carry the names given to addFile, not the source
    // paths.
    EXPECT_EQ(names, QStringLiteral("Dorvane.db\nzufall.bin\n")) << "no folders in the archive";
    // The text compresses well; the archive is far smaller than the two files.
    EXPECT_LT(QFileInfo(archive).size(), text.size() / 10 + 70000 + 1000);

    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, QStringLiteral("Dorvane.db")});
    p.waitForFinished(30000);
    EXPECT_EQ(p.readAllStandardOutput(), text);
}

TEST_F(ZipTest, AnExistingArchiveIsNotOverwrittenUnlessReplaced)
{
    const QString archive = writeFile(QStringLiteral("old.zip"), "old archive");
    try {
        // Without Replace, the constructor throws Exists for an existing file and leaves its
        // content untouched.
        ZipWriter zip(archive);
        FAIL() << "an existing archive was opened for writing";
    } catch (const ZipError &e) {
        EXPECT_EQ(e.reason(), ZipFailure::Exists);
    }
    QFile f(archive);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old archive"));
    f.close();

    const QString src = writeFile(QStringLiteral("new.txt"), "new content");
    ZipWriter zip(archive, ZipWriter::Replace);
    zip.addFile(QStringLiteral("new.txt"), src);
    zip.finish();
    EXPECT_EQ(unzip({QStringLiteral("-t"), archive}).first, 0);
}

TEST_F(ZipTest, FailedOrCancelledArchivesLeaveNothingBehind)
{
    // 2 MiB of data so the cancel case has work under way when it stops.
    const QString src = writeFile(QStringLiteral("data.bin"), randomBytes(2 * 1024 * 1024));

    struct Case {
        const char *name;
        bool missingSource;
        bool cancel;
        ZipFailure expected;
    };
    for (const Case &c : {Case{"missing source", true, false, ZipFailure::Read},
                          Case{"cancelled", false, true, ZipFailure::Cancelled}}) {
        SCOPED_TRACE(c.name);
        // A new archive, and a replacement of an older one that must survive.
        for (const bool replace : {false, true}) {
            const QString archive = path(QStringLiteral("x.zip"));
            // Removed first because the earlier replace pass left a file that the new-archive pass
            // must not find.
            QFile::remove(archive);
            if (replace)
                writeFile(QStringLiteral("x.zip"), "previous");
            try {
                ZipWriter zip(archive, replace ? ZipWriter::Replace : ZipWriter::CreateNew);
                zip.addFile(QStringLiteral("data.bin"),
                            c.missingSource ? path(QStringLiteral("gone.bin")) : src);
                // Returning false once done is above 0 cancels after work has started; the
                // missing-source case never cancels.
                zip.finish([&](double done) { return !(c.cancel && done > 0.0); });
                // Reached only if finish returned without throwing.
                ADD_FAILURE() << "the archive was reported as written";
            } catch (const ZipError &e) {
                EXPECT_EQ(e.reason(), c.expected) << e.what();
            }
            if (replace) {
                QFile f(archive);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), QByteArray("previous"));
            } else {
                EXPECT_FALSE(QFile::exists(archive));
            }
            // No temporary file of libzip's is left either.
            EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("x.zip*")}, QDir::Files).size(),
                      replace ? 1 : 0);
        }
    }
}

TEST_F(ZipTest, AnArchiveInAFolderThatCannotExistFails)
{
    // Below a plain file no folder can be made, whoever runs the test.
    writeFile(QStringLiteral("plain"), "x");
    try {
        // The try covers construction, addFile and finish, so the Open failure may come from any
        // of them.
        ZipWriter zip(path(QStringLiteral("plain/sub/a.zip")));
        zip.addFile(QStringLiteral("a"), path(QStringLiteral("plain")));
        zip.finish();
        FAIL() << "an archive below a file was reported as written";
    } catch (const ZipError &e) {
        EXPECT_EQ(e.reason(), ZipFailure::Open) << e.what();
    }
}

} // namespace
