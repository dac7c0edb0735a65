// The publisher's signature of the update list: the check against OpenSSL's own command-line
// tool, and the publisher's tools of the assistant's program file.
#include "update/ListSignature.h"
#include "update/UpdateList.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dv::update;

namespace
{

// A file that cannot be opened reads as empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT only leaves this helper; the test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

struct ToolRun {
    // -1 stays when the tool did not finish within 30 seconds.
    int code = -1;
    QString out;
};

ToolRun run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Error output is merged in, so out also holds a tool's messages on failure; trimming removes
    // the final newline.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ToolRun r;
    if (p.waitForFinished(30000)) {
        r.code = p.exitCode();
        r.out = QString::fromUtf8(p.readAll()).trimmed();
    }
    return r;
}

const QString Assistant = QStringLiteral(DV_PROGDIR "DVUpdate");
const QString OpenSsl = QStringLiteral("/usr/bin/openssl");

TEST(ListSignature, HoldsOnlyForTheSignedBytesUnderTheSignersKey)
{
    // Two fresh key pairs: "other" gives a well-formed key that did not sign.
    const ListKeyPair keys = MakeListKeyPair();
    const ListKeyPair other = MakeListKeyPair();
    ASSERT_FALSE(keys.publicPem.isEmpty());
    const QByteArray list = "[Rebsorten]\r\nSaveAsPath=%DBPath%\\Rebsorten.dat\r\n";
    const QByteArray signature = SignList(keys.privatePem, list);
    // An Ed25519 signature has 64 bytes.
    ASSERT_EQ(signature.size(), ListSignatureBytes);

    QByteArray flipped = list;
    // XOR 1 turns list[3], the "b" of "Rebsorten", into "c".
    flipped[3] = char(flipped[3] ^ 1);
    QByteArray damaged = signature;
    damaged[10] = char(damaged[10] ^ 0x40);
    struct Case {
        const char *what;
        QByteArray key, bytes, sig;
        SignatureCheck expected;
    };
    // Only a wrong length or an empty signature gives NoSignature. Right-length signatures that do
    // not match give Invalid. Anything that is not a usable public key gives BadKey.
    const Case cases[] = {
        {"as signed", keys.publicPem, list, signature, SignatureCheck::Valid},
        {"one bit of the list changed", keys.publicPem, flipped, signature,
         SignatureCheck::Invalid},
        {"a byte more", keys.publicPem, list + "\n", signature, SignatureCheck::Invalid},
        {"another key", other.publicPem, list, signature, SignatureCheck::Invalid},
        {"a damaged signature", keys.publicPem, list, damaged, SignatureCheck::Invalid},
        {"a signature cut short", keys.publicPem, list, signature.left(63),
         SignatureCheck::NoSignature},
        {"no signature", keys.publicPem, list, QByteArray(), SignatureCheck::NoSignature},
        {"the private key as public key", keys.privatePem, list, signature, SignatureCheck::BadKey},
        {"no key", QByteArray(), list, signature, SignatureCheck::BadKey},
        {"text that is no key", "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
         list, signature, SignatureCheck::BadKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VerifyListSignature(c.key, c.bytes, c.sig), c.expected);
    }
    EXPECT_TRUE(SignList(keys.publicPem, list).isEmpty()); // a public key signs nothing
}

// Keys of other kinds are no publisher's keys, even when their signatures hold.
TEST(ListSignature, OnlyEd25519KeysCount)
{
    QTemporaryDir dir;
    const QString priv = dir.filePath(QStringLiteral("rsa.pem"));
    const QString pub = dir.filePath(QStringLiteral("rsa.pub"));
    // An RSA key pair made by OpenSSL.
    ASSERT_EQ(run(OpenSsl, {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024",
                            "-out", priv})
                  .code,
              0);
    ASSERT_EQ(run(OpenSsl, {"pkey", "-in", priv, "-pubout", "-out", pub}).code, 0);
    // The RSA private key signs nothing.
    EXPECT_TRUE(SignList(readFile(priv), "list").isEmpty());
    // The filler has the 64 bytes of a signature, so the verdict rests on the kind of key alone.
    EXPECT_EQ(VerifyListSignature(readFile(pub), "list", QByteArray(64, 'x')),
              SignatureCheck::BadKey);
}

// The publisher's tools, as a publisher calls them; OpenSSL's command-line tool judges their
// work, and the assistant accepts what OpenSSL signed.
TEST(ListSignature, PublishersToolsAgreeWithOpenSsl)
{
    QTemporaryDir dir;
    const QString priv = dir.filePath(QStringLiteral("privat.pem"));
    const QString pub = dir.filePath(QStringLiteral("DVUpdate.pub"));
    const QString list = dir.filePath(QStringLiteral("dvupdateDVR55AA-DDE.ini"));
    const QByteArray entry =
        "[Regionen]\r\nSaveAsPath=%DBPath%\\Regionen.db\r\nRegVersionVal=2.0\r\n"
        "SHA256=2d711642b726b04401627ca9fbac32f5c8530fb1903cc4db02258717921a4881"
        "\r\n";
    writeFile(list, "ListVersion=2024061501\r\n" + entry + "Size=21\r\n");

    // --make-keys writes the private key to the first path and the public key to the second.
    ToolRun r = run(Assistant, {QStringLiteral("--make-keys"), priv, pub});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    // The private key file must not be readable or writable by group or others.
    EXPECT_EQ(QFileInfo(priv).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    r = run(Assistant, {QStringLiteral("--sign-list"), priv, list});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    // The tool reports the .sig file beside the list and the ListVersion it read.
    EXPECT_EQ(r.out, QStringLiteral("Signatur geschrieben: ") + list +
                         QStringLiteral(".sig (Listenversion 2024061501)"));
    // -rawin is needed because Ed25519 signs the message itself, not a hash of it.
    r = run(OpenSsl, {"pkeyutl", "-verify", "-pubin", "-inkey", pub, "-rawin", "-in", list,
                      "-sigfile", list + QStringLiteral(".sig")});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Signature Verified Successfully"));

    // Signed by OpenSSL with the same key: the assistant's check holds.
    const QString sslSig = dir.filePath(QStringLiteral("openssl.sig"));
    r = run(OpenSsl, {"pkeyutl", "-sign", "-inkey", priv, "-rawin", "-in", list, "-out", sslSig});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
    // The signature OpenSSL made from the same key passes the assistant's check.
    EXPECT_EQ(VerifyListSignature(readFile(pub), readFile(list), readFile(sslSig)),
              SignatureCheck::Valid);

    // What the tools refuse.
    r = run(Assistant,
            {QStringLiteral("--make-keys"), priv, dir.filePath(QStringLiteral("neu.pub"))});
    // The existing private key file is not overwritten.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QStringLiteral("\"") + priv +
                         QStringLiteral("\" besteht bereits und wird nicht überschrieben."));
    // A public key file is refused for signing.
    r = run(Assistant, {QStringLiteral("--sign-list"), pub, list});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, QStringLiteral("\"") + pub +
                         QStringLiteral("\" ist kein privater Ed25519-Schlüssel ohne Passwort."));
    // What the assistant would refuse: a list without its version, an entry without its size.
    const QString sigFile = list + QStringLiteral(".sig");
    // The signature from above is removed, so the checks below show that a refused list leaves no
    // new .sig.
    QFile::remove(sigFile);
    const struct {
        QByteArray list;
        QString out;
    } refused[] = {
        {entry + "Size=21\r\n",
         QStringLiteral("Die Update-Liste \"") + list +
             QStringLiteral("\" nennt keine gültige Listenversion: Über dem ersten Abschnitt fehlt "
                            "die Zeile \"ListVersion=<Zahl>\" mit einer höheren Zahl als in der "
                            "zuletzt veröffentlichten Liste.")},
        {"ListVersion=2024061502\r\n" + entry,
         QStringLiteral("Der Eintrag \"Regionen\" der Update-Liste \"") + list +
             QStringLiteral("\" nennt keine gültige SHA-256-Prüfsumme (\"SHA256=\") oder keine "
                            "gültige Größe in Bytes (\"Size=\") seiner Datei.")},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.list.toStdString());
        writeFile(list, c.list);
        r = run(Assistant, {QStringLiteral("--sign-list"), priv, list});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_FALSE(QFile::exists(sigFile));
    }
    // One byte over MaxUpdateListBytes is refused before signing.
    writeFile(list, QByteArray(MaxUpdateListBytes + 1, ';'));
    r = run(Assistant, {QStringLiteral("--sign-list"), priv, list});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("ist größer als 2097152 Bytes")))
        << r.out.toStdString();
    // With the list argument missing, the tool exits with 2 and prints its usage.
    r = run(Assistant, {QStringLiteral("--sign-list"), priv});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Aufruf: DVUpdate --sign-list")))
        << r.out.toStdString();
}

// The key the installation ships is an Ed25519 public key; its private half is not shipped.
TEST(ListSignature, TheShippedKeyIsAPublicEd25519Key)
{
    const QByteArray shipped =
        readFile(QStringLiteral(DV_PROGDIR) + QLatin1String(PublisherKeyFile));
    ASSERT_TRUE(shipped.startsWith("-----BEGIN PUBLIC KEY-----")) << shipped.constData();
    // The result is Invalid, not BadKey, so the shipped file parses as a public Ed25519 key.
    EXPECT_EQ(VerifyListSignature(shipped, "x", QByteArray(64, '\0')), SignatureCheck::Invalid);
    // Signing with the shipped public key gives nothing.
    EXPECT_TRUE(SignList(shipped, "x").isEmpty());
}

} // namespace
