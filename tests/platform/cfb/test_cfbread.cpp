// Compound-file reading: signature test, root entries, stream reads and seeks, damaged files.
#include "platform/cfb/CfbReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using dv::cfb::CfbError;
using dv::cfb::CfbReader;

namespace
{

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
    r.close(); // the stream keeps its file
    QByteArray all(int(s->size()), '\0');
    EXPECT_EQ(s->read(all.data(), s->size() + 100), s->size());
    EXPECT_EQ(all.left(6), QByteArray::fromHex("090810000006")); // BIFF8 BOF
    EXPECT_EQ(s->read(all.data(), 10), 0);                       // at the end
    EXPECT_FALSE(s->seek(s->size() + 1));
    EXPECT_FALSE(s->seek(-1));
    ASSERT_TRUE(s->seek(2));
    char two[2];
    EXPECT_EQ(s->read(two, 2), 2);
    EXPECT_EQ(QByteArray(two, 2), QByteArray::fromHex("1000"));
    EXPECT_EQ(s->pos(), 4);
}

TEST(CfbRead, LoopedSectorChainFailsTheRead)
{
    // The Workbook stream's second sector points back at its first: the directory is sound,
    // so the file opens and lists the stream, but its bytes cannot be delivered, neither at
    // once nor piece by piece, and never more of them than the stream holds.
    CfbReader r;
    r.open(fixture("cycle.xls"));
    auto s = r.openStream(QStringLiteral("Workbook"));
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->size(), 4096);
    QByteArray all(int(s->size()), '\0');
    EXPECT_EQ(s->read(all.data(), s->size()), -1);

    ASSERT_TRUE(s->seek(0));
    QByteArray buf(4096, '\0');
    qint64 total = 0, last = 0;
    for (int i = 0; i < 100; ++i) {
        last = s->read(buf.data(), buf.size());
        if (last <= 0)
            break;
        total += last;
    }
    EXPECT_EQ(last, -1);
    EXPECT_LT(total, s->size());
}

TEST(CfbRead, TruncatedFileIsRefusedAtOpening)
{
    // The allocation table and the directory sit at the end of the file: a file cut anywhere
    // loses them and must be refused with the container's message, never opened with streams
    // that read as shorter or shifted data.
    QFile in(fixture("xlwt8.xls"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QTemporaryDir dir;
    for (const qsizetype keep :
         {qsizetype(512), bytes.size() / 2, bytes.size() - 512, bytes.size() - 100}) {
        const QString path = dir.filePath(QStringLiteral("cut%1.xls").arg(keep));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(keep));
        out.close();
        CfbReader r;
        std::string message;
        try {
            r.open(path);
        } catch (const CfbError &e) {
            message = e.what();
        }
        EXPECT_FALSE(message.empty()) << keep;
        EXPECT_FALSE(r.isOpen()) << keep;
        EXPECT_TRUE(r.entries().isEmpty()) << keep;
    }
}

} // namespace
