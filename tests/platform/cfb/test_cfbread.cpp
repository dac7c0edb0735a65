// Compound-file reading: signature test, root entries, stream reads and seeks, damaged files.
#include "platform/cfb/CfbReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dv::cfb::CfbError;
using dv::cfb::CfbReader;

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(DV_SOURCE_DIR "/tests/exchange/fixtures/") + QLatin1String(name);
}

TEST(CfbRead, RecognisesCompoundFiles)
{
    EXPECT_TRUE(CfbReader::isCompoundFile(fixture("xlwt8.xls")));
    EXPECT_FALSE(CfbReader::isCompoundFile(fixture("biff4.xls")));
    EXPECT_FALSE(CfbReader::isCompoundFile(fixture("no-such-file.xls")));
    CfbReader r;
    EXPECT_THROW(r.open(fixture("biff4.xls")), CfbError);
    EXPECT_FALSE(r.isOpen());
}

TEST(CfbRead, ListsAndReadsStreams)
{
    CfbReader r;
    r.open(fixture("bookandworkbook.xls"));
    QStringList names;
    for (const auto &e : r.entries()) {
        names.append(e.name);
        EXPECT_FALSE(e.isStorage);
        EXPECT_GT(e.size, 4096);
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Book")));
    EXPECT_TRUE(names.contains(QStringLiteral("Workbook")));
    EXPECT_EQ(r.openStream(QStringLiteral("Nothing")), nullptr);

    auto s = r.openStream(QStringLiteral("Workbook"));
    ASSERT_NE(s, nullptr);
    r.close();  // the stream keeps its file
    QByteArray all(int(s->size()), '\0');
    EXPECT_EQ(s->read(all.data(), s->size() + 100), s->size());
    EXPECT_EQ(all.left(6), QByteArray::fromHex("090810000006"));  // BIFF8 BOF
    EXPECT_EQ(s->read(all.data(), 10), 0);                           // at the end
    EXPECT_FALSE(s->seek(s->size() + 1));
    EXPECT_FALSE(s->seek(-1));
    ASSERT_TRUE(s->seek(2));
    char two[2];
    EXPECT_EQ(s->read(two, 2), 2);
    EXPECT_EQ(QByteArray(two, 2), QByteArray::fromHex("1000"));
    EXPECT_EQ(s->pos(), 4);
}

TEST(CfbRead, LoopedSectorChainNeverReadsPastIt)
{
    CfbReader r;
    try {
        r.open(fixture("cycle.xls"));
        auto s = r.openStream(QStringLiteral("Workbook"));
        if (!s)
            return;
        QByteArray buf(4096, '\0');
        qint64 total = 0;
        for (int i = 0; i < 100000; ++i) {
            const qint64 n = s->read(buf.data(), buf.size());
            if (n <= 0)
                break;
            total += n;
        }
        EXPECT_LE(total, s->size());
    } catch (const CfbError &) {
        SUCCEED();
    }
}

TEST(CfbRead, TruncatedFileFailsToOpenOrRead)
{
    QFile in(fixture("xlwt8.xls"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.xls"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2));
    out.close();
    CfbReader r;
    try {
        r.open(path);
        auto s = r.openStream(QStringLiteral("Workbook"));
        if (!s)
            return;
        QByteArray all(int(s->size()), '\0');
        EXPECT_NE(s->read(all.data(), s->size()), s->size());
    } catch (const CfbError &) {
        SUCCEED();
    }
}

} // namespace
