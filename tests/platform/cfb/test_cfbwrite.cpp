// Compound files written by CfbWriter, read back with libgsf's own reader; and the promise that
// a failed write never leaves a broken file under the target's name.
#include "platform/cfb/CfbWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <gtest/gtest.h>

#include <algorithm>

using dv::cfb::CfbError;
using dv::cfb::CfbWriter;

namespace
{

// name -> content of every stream in the root storage, in directory order of names.
QList<std::pair<QString, QByteArray>> readStreams(const QString &path)
{
    // libgsf is initialised before any of its calls.
    gsf_init();
    QList<std::pair<QString, QByteArray>> out;
    GError *err = nullptr;
    GsfInput *file = gsf_input_stdio_new(path.toLocal8Bit().constData(), &err);
    if (!file) {
        ADD_FAILURE() << (err ? err->message : "cannot open");
        return out;
    }
    // A file that libgsf does not accept as a compound file is reported with libgsf's own message
    // when it gives one.
    GsfInfile *ole = gsf_infile_msole_new(file, &err);
    g_object_unref(file);
    if (!ole) {
        ADD_FAILURE() << (err ? err->message : "not a compound file");
        return out;
    }
    for (int i = 0; i < gsf_infile_num_children(ole); ++i) {
        GsfInput *child = gsf_infile_child_by_index(ole, i);
        // Each stream is read whole into a buffer of its full reported size.
        QByteArray bytes(qsizetype(gsf_input_size(child)), '\0');
        gsf_input_read(child, size_t(bytes.size()), reinterpret_cast<guint8 *>(bytes.data()));
        out.append({QString::fromUtf8(gsf_infile_name_by_index(ole, i)), bytes});
        g_object_unref(child);
    }
    g_object_unref(ole);
    return out;
}

// Byte i is (i × 31 + seed) mod 256; for example, seed 7 gives byte 1 the value 38. Different
// seeds keep the streams' contents apart, so swapped contents would be noticed.
QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xFF);
    return b;
}

QStringList entries(const QString &dir)
{
    // Hidden entries are listed too, so a temporary file left beside the target cannot go
    // unnoticed.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(CfbWriter, StreamsReadBackWithTheirContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    // Below and above the size at which streams leave the small-block area.
    const QList<std::pair<QString, QByteArray>> streams = {
        {QStringLiteral("Book"), pattern(100, 1)},
        {QStringLiteral("Workbook"), pattern(300000, 7)},
        {QStringLiteral("Leer"), QByteArray()},
    };
    CfbWriter w(path);
    w.open();
    for (const auto &[name, data] : streams)
        w.addStream(name, data);
    w.commit();

    auto read = readStreams(path);
    // Both lists are sorted by name, then by content, so the comparison does not depend on the
    // order in which libgsf lists the children.
    std::sort(read.begin(), read.end());
    auto expected = streams;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(read.size(), expected.size());
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read.at(i).first, expected.at(i).first);
        EXPECT_TRUE(read.at(i).second == expected.at(i).second) << read.at(i).first.toStdString();
    }
    // Only the target file may remain in the folder after the commit.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.xls")});
}

TEST(CfbWriter, TargetChangesOnlyWhenCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    {
        CfbWriter w(path);
        w.open();
        w.addStream(QStringLiteral("Workbook"), pattern(5000, 3));
        // Before `commit`, the target still holds its old content.
        EXPECT_EQ(contents(path), QByteArray("old"));
    } // dropped without commit
    EXPECT_EQ(contents(path), QByteArray("old"));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.xls")});

    CfbWriter w(path);
    w.open();
    w.addStream(QStringLiteral("Workbook"), pattern(5000, 3));
    w.commit();
    const auto read = readStreams(path);
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read.at(0).second == pattern(5000, 3));
}

TEST(CfbWriter, FailuresAreReportedAndLeaveNothingBehind)
{
    QTemporaryDir dir;
    // A folder that does not exist: reported when opening.
    CfbWriter missing(dir.filePath(QStringLiteral("nowhere/out.xls")));
    EXPECT_THROW(missing.open(), CfbError);
    EXPECT_FALSE(missing.isOpen());

    // The name is taken by a folder when the file is to replace it.
    const QString path = dir.filePath(QStringLiteral("out.xls"));
    CfbWriter w(path);
    w.open();
    w.addStream(QStringLiteral("Workbook"), pattern(1000, 5));
    // A folder with content takes the target's name, so the commit cannot put its file there.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out.xls/inner")));
    try {
        w.commit();
        ADD_FAILURE() << "commit succeeded";
    } catch (const CfbError &e) {
        EXPECT_STRNE(e.what(), "");
    }
    // No partial or temporary file is left beside the folder.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.xls")});
    EXPECT_TRUE(QFileInfo(path).isDir());
    // After the failed commit, the writer has nothing open, so a second commit also throws.
    EXPECT_THROW(w.commit(), CfbError); // nothing open any more
}

} // namespace
