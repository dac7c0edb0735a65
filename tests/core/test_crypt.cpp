// The stream cipher of the site names and the keys built from the settings.
#include "core/DVSystem.h"
#include "core/HSCrypt.h"
#include "core/Secrets.h"

#include "tests/support/TempRegistry.h"

#include <QSet>

#include <gtest/gtest.h>

namespace
{

const TEncryptionLevel Levels[] = {elWeak32bit, elMedium64bit, elStrong96bit};

// Keys of every length class, and keys whose registers would start on a value that shifts
// down to zero.
const QByteArray Keys[] = {
    QByteArray(),
    QByteArray("a"),
    QByteArray("ab"),
    QByteArray("abcd"),
    QByteArray("forestgrove"),
    QByteArray("a key of more than twelve bytes"),
    QByteArray("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 12),
    QByteArray("\x01\x02\x03\x04\x80\x00\x00\x00\x20\x00\x00\x00", 12),
    QByteArray("\x80\x00\x00\x00\xE0\x00\x00\x00\x40\x00\x00\x00", 12),
};

QByteArray AllByteValues()
{
    QByteArray data(256, 0);
    for (int i = 0; i < 256; ++i)
        data[i] = char(i);
    return data;
}

QByteArray KeyStream(TEncryptionLevel level, const QByteArray &key, qsizetype size,
                     bool longKeys = false)
{
    THSCrypt crypt;
    crypt.EncryptionLevel = level;
    crypt.SupportLongKeys = longKeys;
    return crypt.Processed(QByteArray(size, 0), key);
}

TEST(HSCrypt, RoundTripOfEveryByteValueAtEveryLevel)
{
    const QByteArray plain = AllByteValues();
    for (TEncryptionLevel level : Levels)
        for (const QByteArray &key : Keys)
            for (bool longKeys : {false, true}) {
                SCOPED_TRACE(testing::Message() << "level " << level << " key "
                                                << key.toHex().constData() << " long " << longKeys);
                THSCrypt crypt;
                crypt.EncryptionLevel = level;
                crypt.SupportLongKeys = longKeys;
                const QByteArray cipher = crypt.Processed(plain, key);
                EXPECT_EQ(cipher.size(), plain.size());
                EXPECT_NE(cipher, plain);
                EXPECT_EQ(crypt.Processed(cipher, key), plain);
            }
}

TEST(HSCrypt, ShortKeysAreStretchedToTwelveBytes)
{
    // At the strongest level all twelve bytes of the stretched key fill the registers.
    const struct {
        const char *key;
        const char *stretched;
    } cases[] = {
        {"ab", "abababababab"},
        {"abcd", "abcdaabcdaab"},
        {"abcdefgh", "abcdefghaabc"},
        {"abcde", "abcdeabcdeab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(KeyStream(elStrong96bit, c.key, 64), KeyStream(elStrong96bit, c.stretched, 64));
    }
    // The extra first byte matters: plain repetition would be another key.
    EXPECT_NE(KeyStream(elStrong96bit, "abcd", 64), KeyStream(elStrong96bit, "abcdabcdabcd", 64));
}

TEST(HSCrypt, LongKeysAdvanceTheGeneratorOnlyWhenAsked)
{
    // Only the first twelve bytes fill the registers; with long keys each further byte lets
    // the generator run one byte ahead.
    const QByteArray a("twelve bytes and more");
    const QByteArray b("twelve bytes");
    EXPECT_EQ(KeyStream(elStrong96bit, a, 64), KeyStream(elStrong96bit, b, 64));
    EXPECT_EQ(KeyStream(elStrong96bit, a, 64, true), KeyStream(elStrong96bit, b, 73, true).mid(9));
}

TEST(HSCrypt, RegistersThatWouldShiftToZeroStartLikeZeroRegisters)
{
    // A register whose bits would all fall out on its first plain shift takes the same seed
    // as a register of 0, instead of freezing at 0.
    const QByteArray ab("\x01\x02\x03\x04\x05\x06\x07\x09", 8);
    const struct {
        TEncryptionLevel level;
        QByteArray key;
        QByteArray zeroKey;
    } cases[] = {
        {elMedium64bit, QByteArray("\x01\x02\x03\x04\x80\x00\x00\x00\x11\x12\x13\x14", 12),
         QByteArray("\x01\x02\x03\x04\x00\x00\x00\x00\x11\x12\x13\x14", 12)},
        {elStrong96bit, ab + QByteArray("\x20\x00\x00\x00", 4), ab + QByteArray(4, 0)},
        {elStrong96bit, ab + QByteArray("\xE0\x00\x00\x00", 4), ab + QByteArray(4, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toHex().constData());
        EXPECT_EQ(KeyStream(c.level, c.key, 256), KeyStream(c.level, c.zeroKey, 256));
    }
}

TEST(HSCrypt, KeyIsUsedForOneCallOnly)
{
    THSCrypt a;
    THSCrypt b;
    a.Processed(QByteArray("Rosenberg"), QByteArray("forestgrove"));
    // Without a key both use the built-in seeds.
    EXPECT_EQ(a.Processed(QByteArray(32, 0), QByteArray()),
              b.Processed(QByteArray(32, 0), QByteArray()));
    EXPECT_NE(a.Processed(QByteArray(32, 0), QByteArray()),
              a.Processed(QByteArray(32, 0), QByteArray("forestgrove")));
}

TEST(HSCrypt, KeyStreamNeverSettlesOverOneMegabyte)
{
    constexpr qsizetype Size = 1 << 20;
    for (TEncryptionLevel level : Levels)
        for (const QByteArray &key : Keys) {
            SCOPED_TRACE(testing::Message()
                         << "level " << level << " key " << key.toHex().constData());
            const QByteArray stream = KeyStream(level, key, Size);
            // Not constant, not stuck at a few values ...
            QSet<char> values;
            for (char c : stream)
                values.insert(c);
            EXPECT_GT(values.size(), 32);
            // ... and the opening bytes never come round again within the megabyte, nor does
            // the stream fall into a short cycle at its end.
            const QByteArray head = stream.left(64);
            EXPECT_EQ(stream.indexOf(head, 1), -1);
            const QByteArray tail = stream.right(64);
            EXPECT_EQ(stream.left(Size - 64).indexOf(tail), -1);
        }
}

class SecretsTest : public dv::test::RegistryTest
{
};

TEST_F(SecretsTest, BuiltInDefaultsAreUsedUntilTheSettingsNameOthers)
{
    const QString builtIn = TablePassword();
    EXPECT_EQ(builtIn.size(), 13);
    EXPECT_EQ(DataKeyConstant().size(), 7);

    RegString(true, QStringLiteral("Setup"), QStringLiteral("TablePassword"),
              PasswordToStored(QStringLiteral("another secret")));
    RegString(true, QStringLiteral("Setup"), QStringLiteral("DataKeyConstant"),
              QStringLiteral("Xy7pQr2"));
    EXPECT_EQ(TablePassword(), QStringLiteral("another secret"));
    EXPECT_EQ(DataKeyConstant(), QStringLiteral("Xy7pQr2"));
    // The password never stands in the registry file in plain.
    EXPECT_FALSE(registry.fileContent().contains("another secret"));

    RegString(true, QStringLiteral("Setup"), QStringLiteral("TablePassword"), QString());
    RegString(true, QStringLiteral("Setup"), QStringLiteral("DataKeyConstant"), QString());
    EXPECT_EQ(TablePassword(), builtIn);
    EXPECT_EQ(DataKeyConstant().size(), 7);
}

TEST(Secrets, DataKeyIsTheConstantUnderTheDesignTimeKey)
{
    const QString constant = QStringLiteral("Xy7pQr2");
    const QByteArray key = BuildDataKey(constant);
    EXPECT_EQ(key.size(), 7);
    EXPECT_NE(key, constant.toLatin1());
    THSCrypt crypt;
    EXPECT_EQ(crypt.Processed(key, QByteArray("forestgrove")), constant.toLatin1());
    // A site name enciphered with the data key comes back.
    const QByteArray stored = crypt.Processed(QByteArray("Rosenberg"), key);
    EXPECT_EQ(crypt.Processed(stored, key), QByteArray("Rosenberg"));
}

TEST(SiteNames, EveryStoredByteComesBackThroughTheShownName)
{
    // A stored name is deciphered to text for the user and enciphered again when saved: no
    // byte value may be lost on the way (a text codec that drops or merges bytes would).
    const QByteArray key = BuildDataKey(QStringLiteral("Qz4rTb9"));
    THSCrypt cipher;
    const QByteArray stored = AllByteValues();
    const QString shown = DecipherSiteName(cipher, key, stored);
    EXPECT_EQ(shown.size(), 256);
    EXPECT_EQ(EncipherSiteName(cipher, key, shown), stored);
    const QString name = QStringLiteral("Wehlener Sonnenuhr – Ürziger Würzgarten");
    EXPECT_EQ(DecipherSiteName(cipher, key, EncipherSiteName(cipher, key, name)),
              QStringLiteral("Wehlener Sonnenuhr – Ürziger Würzgarten"));
}

} // namespace
