#include "core/DVFileInfo.h"
#include "tests/support/ElfFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FileInfo, VersionRecordFromTheFilesBlock)
{
    struct Case {
        const char *what;
        QList<QByteArray> lines; // empty: a file without a block
        TVersionRec expected;
    };
    // ShortVersion joins the second and third parts of FileVersion with a dot. A version without
    // dots, such as "7", or no version at all yields just ".". Key names match regardless of case,
    // but "Special Build" with a blank is not SpecialBuild.
    const Case cases[] = {
        {"no block", {}, {"", "", "", "", ".", "", ""}},
        {"full block",
         {"CompanyName=Talvern", "LegalCopyright=(c) Talvern", "FileDescription=Dorvane 2000",
          "FileVersion=2.5.5.0", "Comments=Testlauf", "SpecialBuild=Beta 3"},
         {"Talvern", "(c) Talvern", "Dorvane 2000", "2.5.5.0", "5.5", "Testlauf", "Beta 3"}},
        {"version without dots", {"FileVersion=7"}, {"", "", "", "7", ".", "", ""}},
        {"keys in other case",
         {"companyname=T", "FILEVERSION=2.10.0.0"},
         {"T", "", "", "2.10.0.0", "10.0", "", ""}},
        {"special build under another name",
         {"FileVersion=1.2.3.4", "Special Build=x"},
         {"", "", "", "1.2.3.4", "2.3", "", ""}},
    };
    // A single file path is rewritten for each case. Plain text stands in for a file that has no
    // version block.
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("file");
        ASSERT_TRUE(dv::test::writeFile(path, c.lines.isEmpty()
                                                  ? QByteArray("plain text\n")
                                                  : dv::test::makeVersionedElf(c.lines)));
        TVersionRec rec;
        rec.FileVersion = "stale"; // every field is replaced
        GetVersionInfo(rec, path);
        const TVersionRec &want = c.expected;
        EXPECT_EQ(rec.CompanyName, want.CompanyName);
        EXPECT_EQ(rec.LegalCopyright, want.LegalCopyright);
        EXPECT_EQ(rec.FileDescription, want.FileDescription);
        EXPECT_EQ(rec.FileVersion, want.FileVersion);
        EXPECT_EQ(rec.ShortVersion, want.ShortVersion);
        EXPECT_EQ(rec.Comments, want.Comments);
        EXPECT_EQ(rec.SpecialBuild, want.SpecialBuild);
    }
}

TEST(FileInfo, ReadsTheBlocksTheBuildWrote)
{
    // Built beside this test by tests/platform/version: a shared library and an executable.
    const QString dir = QCoreApplication::applicationDirPath();
    struct Case {
        QString file, original;
    };
    // The shared library and the executable carry the same block. Only OriginalFileName differs
    // between them: it is each file's own name.
    for (const Case &c : {Case{dir + "/libDVVersionProbe.so", "libDVVersionProbe.so"},
                          Case{dir + "/test_version", "test_version"}}) {
        SCOPED_TRACE(c.file.toStdString());
        TFileVersionInfo info;
        TFileInfo(c.file).GetInfo(info);
        EXPECT_EQ(info.FileVersion, "2.10.0.0");
        EXPECT_EQ(info.ProductName, "Dorvane 2000");
        EXPECT_EQ(info.OriginalFileName, c.original);
        EXPECT_FALSE(info.FileType.isEmpty());
        // FileType must be filled in and must be no longer than 80 characters.
        EXPECT_LE(info.FileType.size(), 80);
        EXPECT_TRUE(info.PrivateBuild.isEmpty());

        TVersionRec rec;
        GetVersionInfo(rec, c.file);
        EXPECT_EQ(rec.ShortVersion, "10.0");
        EXPECT_EQ(rec.CompanyName, "Talvern");
    }
    // A file that does not exist clears Comments even though it held a stale value, and leaves
    // FileType empty.
    TFileVersionInfo missing;
    missing.Comments = "stale";
    TFileInfo(dir + "/no-such-file").GetInfo(missing);
    EXPECT_TRUE(missing.FileType.isEmpty());
    EXPECT_TRUE(missing.Comments.isEmpty());
}
