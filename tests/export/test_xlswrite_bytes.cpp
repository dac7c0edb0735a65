// The writer's files stay byte for byte what they were: the reference workbook of each version
// is written again and compared with the file checked in under fixtures/ (how those were made
// is told in test_xlswrite_reference.h). Work on the writer's speed must not change a byte.
#include "export/XLSWrite.h"
#include "test_xlswrite_readers.h"
#include "test_xlswrite_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace dv::xlsw;
using namespace xlswtest;

namespace
{

struct Reference {
    TXLSVersion version;
    const char *fixture;
};

class XLSWriteBytes : public ::testing::TestWithParam<Reference>
{
protected:
    QTemporaryDir dir;
};

TEST_P(XLSWriteBytes, FileEqualsTheReferenceByteForByte)
{
    const Reference ref = GetParam();
    const QByteArray expected =
        fileBytes(QStringLiteral(DV_TEST_DATA_DIR "/fixtures/") + QLatin1String(ref.fixture));
    ASSERT_FALSE(expected.isEmpty()) << ref.fixture;
    const QString path = dir.filePath(QStringLiteral("DVExcel.xls"));
    writeReferenceBook(path, ref.version);
    const QByteArray actual = fileBytes(path);

    qsizetype firstDiff = 0;
    while (firstDiff < std::min(actual.size(), expected.size()) &&
           actual.at(firstDiff) == expected.at(firstDiff))
        ++firstDiff;
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(firstDiff, expected.size()) << "first differing byte at offset " << firstDiff;
}

// The reference files hold what the table says, as another program reads them.
TEST_P(XLSWriteBytes, ReferenceHoldsItsTable)
{
    const Reference ref = GetParam();
    const QJsonObject book =
        readWithXlrd(QStringLiteral(DV_TEST_DATA_DIR "/fixtures/") + QLatin1String(ref.fixture));
    ASSERT_FALSE(book.isEmpty());
    const int sheets = ref.version == TXLSVersion::xls40 ? 1 : 2;
    ASSERT_EQ(book["sheets"].toArray().size(), sheets);
    for (int s = 0; s < sheets; ++s) {
        QMap<QPair<int, int>, QString> expected;
        for (const ReferenceCell &c : referenceCells(ref.version)) {
            if (c.sheet == s && !c.text.isEmpty()) {
                QString text = c.text;
                if (ref.version != TXLSVersion::xls97)
                    text.replace(QStringLiteral("日本"), QStringLiteral("??"));
                expected.insert({c.row, c.col}, text);
            }
        }
        EXPECT_EQ(xlrdCells(book, s), expected) << "sheet " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllVersions, XLSWriteBytes,
    ::testing::Values(Reference{TXLSVersion::xls40, "xlswrite-reference-40.xls"},
                      Reference{TXLSVersion::xls50, "xlswrite-reference-50.xls"},
                      Reference{TXLSVersion::xls97, "xlswrite-reference-97.xls"}),
    [](const auto &info) {
        return info.param.version == TXLSVersion::xls40   ? "Excel40"
               : info.param.version == TXLSVersion::xls50 ? "Excel50"
                                                          : "Excel97";
    });

} // namespace
