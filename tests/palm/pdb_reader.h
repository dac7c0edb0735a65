// Reads a handheld database file with python3's struct module, independent of our writer:
// the header fields and whether the record list is sound (offsets rising, inside the file).
#pragma once

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace dv::test
{

inline constexpr char kPdbDump[] = R"(
import struct, sys
data = open(sys.argv[1], 'rb').read()
name, attr, ver, created, modified, backup, modnum, appinfo, sortinfo, typ, creator, seed, nextlist, count = \
    struct.unpack('>32sHHIIIIII4s4sIIH', data[:78])
offsets = [struct.unpack('>I', data[78 + 8 * i:82 + 8 * i])[0] for i in range(count)]
first = 78 + 8 * count + 2
sound = all(first <= a <= b <= len(data) for a, b in zip(offsets, offsets[1:] + [len(data)]))
print('%s|%d|%d|%s|%s|%d|%s' % (name.split(b'\0')[0].decode('cp1252'), attr, ver,
      typ.decode(), creator.decode(), count, 'sound' if sound and offsets and offsets[0] == first else 'broken'))
)";

// "name|attributes|version|type|creator|records|sound" of the file.
inline QString DumpPdbHeader(const QString &file)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kPdbDump), file});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

} // namespace dv::test
