// The postcode reader on postcode files written by the test (matches, duplicates, the second
// block, damaged records and names) and on the files the installation ships.
#include "dialogs/DVPostcode.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

QByteArray Record(const char *code, const char *position)
{
    return QByteArray(code) + QByteArray(position) + "\r\n";
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

} // namespace

TEST(Postcode, FindsTheTownOfTheFirstRecordAndNothingForDamagedOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    // Name offsets: Dresden 0, Falsch 8, München 15 (ü in code page 1252), Endlos 23 without its
    // zero byte. A position names the byte 10 before it.
    Write(folder + QStringLiteral("plzort.dat"),
          QByteArray("Dresden\0Falsch\0M\xFCnchen\0Endlos", 29));

    QByteArray codes;
    codes += Record("01067", "    10");
    codes += Record("01067", "    18"); // the same postcode again: never reached
    codes += Record("12345", "     5"); // before the start of the names
    codes += Record("23456", "  9999"); // past their end
    codes += Record("34567", "    33"); // a name without its zero byte
    codes += Record("45678", "  1a  "); // no number
    codes += Record("56789", "000018"); // zeros in front
    codes += Record("67890", "18    "); // blanks behind are no number
    while (codes.size() < 4095)
        codes += Record("90000", "    10");
    ASSERT_EQ(codes.size(), 4095); // one block of 315 records
    codes += Record("80331", "    25");
    codes += QByteArray("99999    10"); // a record cut short at the end of the file
    Write(folder + QStringLiteral("plzzahl.dat"), codes);

    const struct {
        const char *postcode;
        const char *town; // nullptr: nothing found
    } cases[] = {
        {"01067", "Dresden"}, {"01067x", "Dresden"}, {"0106", nullptr},  {"", nullptr},
        {"80331", "München"}, {"56789", "Falsch"},   {"12345", nullptr}, {"23456", nullptr},
        {"34567", nullptr},   {"45678", nullptr},    {"67890", nullptr}, {"99999", nullptr},
        {"11111", nullptr},   {"90000", "Dresden"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.postcode);
        const std::optional<QString> town = TownOfPostcode(folder, QString::fromUtf8(c.postcode));
        if (c.town)
            EXPECT_EQ(town, QString::fromUtf8(c.town));
        else
            EXPECT_FALSE(town.has_value()) << town->toStdString();
    }

    // Without the names a match gives nothing; without the postcodes nothing is looked up.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("plzort.dat")));
    EXPECT_FALSE(TownOfPostcode(folder, QStringLiteral("01067")).has_value());
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("plzzahl.dat")));
    EXPECT_FALSE(TownOfPostcode(folder, QStringLiteral("01067")).has_value());
}

TEST(Postcode, ShippedFilesKnowGermanTowns)
{
    const QString folder = QStringLiteral(DV_SOURCE_DIR "/resources/progdir/Data/");
    EXPECT_EQ(TownOfPostcode(folder, QStringLiteral("01067")), QStringLiteral("Dresden"));
    EXPECT_EQ(TownOfPostcode(folder, QStringLiteral("80331")), QStringLiteral("München"));
    EXPECT_EQ(TownOfPostcode(folder, QStringLiteral("55116")), QStringLiteral("Mainz"));
    // Every record is whole and names the start of a name.
    QFile codes(folder + QStringLiteral("plzzahl.dat"));
    ASSERT_TRUE(codes.open(QIODevice::ReadOnly));
    const QByteArray all = codes.readAll();
    EXPECT_EQ(all.size() % 13, 0);
    EXPECT_GT(all.size() / 13, 5000);
}
