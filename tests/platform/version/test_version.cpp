/*
 * Tests version-number comparison and the reader of the ELF version block. Comparison is checked
 * in both directions from one table of expected signs. The reader runs on the probe library and
 * this test executable, which the build stamps with the project version, and on synthetic ELF
 * images from ElfFixture that lack the section, are cut short or carry another block format.
 */
#include "platform/version/VersionBlock.h"
#include "platform/version/VersionCompare.h"
#include "tests/support/ElfFixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dv::version;

namespace
{
// The project version of the top CMakeLists.txt, as the build wrote it into every block.
const QString kProjectVersion = QStringLiteral("2.10.0.0");
} // namespace

TEST(VersionCompare, NumberByNumberNeverAsText)
{
    struct Case {
        const char *a, *b;
        int sign;
    };
    for (const Case &c : {
             Case{"2.10.0.0", "2.4.50.1", 1},
             Case{"2.10.0.0", "2.5.0.1", 1},
             Case{"2.10.0.0", "2.5.5.0", 1},
             Case{"2.5.5.0", "2.5.5.0", 0},
             Case{"2.5", "2.5.0.0", 0},
             Case{"2.4.50.1", "2.5.0.1", -1},
             Case{"2.5.0.1", "2.5.5.0", -1},
             Case{"", "0.0.0.1", -1},
             Case{"2.5b.0", "2.5.0", 0},
             Case{"x.1", "0.1", 0},
             Case{"99999999999999999999999.1", "1.1", 1},
         }) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int r = compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Only the sign is checked, and the swapped call must give the opposite sign.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        const int back = compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a));
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(VersionBlock, BuiltLibraryAndExecutableCarryTheirBlocks)
{
    struct Case {
        QString file, internalName, originalName;
    };
    const QString dir = QCoreApplication::applicationDirPath();
    // The probe library is expected beside the test binary; its internal name drops the lib prefix
    // and .so suffix, while the executable's names are both its plain file name.
    for (const Case &c :
         {Case{dir + "/libDVVersionProbe.so", "DVVersionProbe", "libDVVersionProbe.so"},
          Case{QCoreApplication::applicationFilePath(), "test_version", "test_version"}}) {
        SCOPED_TRACE(c.file.toStdString());
        const auto block = readVersionBlock(c.file);
        ASSERT_TRUE(block.has_value());
        EXPECT_EQ(block->value("FileVersion"), kProjectVersion);
        EXPECT_EQ(block->value("ProductVersion"), kProjectVersion);
        EXPECT_EQ(block->value("companyname"), "Talvern");
        EXPECT_EQ(block->value("InternalName"), c.internalName);
        EXPECT_EQ(block->value("OriginalFilename"), c.originalName);
        EXPECT_TRUE(block->contains("LegalCopyright"));
        EXPECT_TRUE(block->contains("SpecialBuild"));
        EXPECT_FALSE(block->contains("PrivateBuild"));
    }
}

TEST(VersionBlock, FilesWithoutAWellFormedBlockGiveNothing)
{
    QTemporaryDir dir;
    // A well-formed image, then two copies damaged one way each: the last 10 bytes cut, losing the
    // section headers, and the magic line changed to another format number.
    const QByteArray good = dv::test::makeVersionedElf({"FileVersion=1.2.3.4"});
    QByteArray truncated = good.left(good.size() - 10);
    QByteArray wrongMagic = good;
    wrongMagic.replace("DV-VERSION-BLOCK 1", "DV-VERSION-BLOCK 9");
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    for (const Case &c : {
             Case{"text file", QByteArray("FileVersion=1.2.3.4\n")},
             Case{"empty file", QByteArray()},
             Case{"ELF without the section", dv::test::makeElf({{".text", "abc"}})},
             Case{"section headers cut off", truncated},
             Case{"other block format", wrongMagic},
             Case{"ELF header only", good.left(64)},
         }) {
        SCOPED_TRACE(c.what);
        // Each image is read both from memory and from a file; a missing path also gives nothing.
        EXPECT_FALSE(readVersionBlockFromBytes(c.bytes).has_value());
        const QString path = dir.filePath("f");
        ASSERT_TRUE(dv::test::writeFile(path, c.bytes));
        EXPECT_FALSE(readVersionBlock(path).has_value());
    }
    EXPECT_FALSE(readVersionBlock(dir.filePath("missing")).has_value());

    // Both ELF classes are read; values keep their order and text.
    for (bool is64 : {true, false}) {
        // Lines without = are skipped, only the first = splits a line so later ones stay in the
        // value, and non-ASCII text is kept.
        const QByteArray elf = dv::test::makeElf(
            {{".dv_version", "DV-VERSION-BLOCK 1\nFileVersion=2.5.5.0\nComments=a=b ü\nbroken\n"}},
            is64);
        const auto block = readVersionBlockFromBytes(elf);
        ASSERT_TRUE(block.has_value()) << is64;
        EXPECT_EQ(block->values,
                  (QList<QPair<QString, QString>>{{"FileVersion", "2.5.5.0"},
                                                  {"Comments", QStringLiteral(u"a=b ü")}}));
    }
}
