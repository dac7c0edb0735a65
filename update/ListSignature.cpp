/*
 * Signs and verifies update lists with Ed25519 through OpenSSL, and provides the publisher's
 * command-line tools for creating a key pair and signing a list file. OpenSSL objects are held in
 * unique_ptr wrappers with their free functions, so every early return releases them, and each
 * operation clears the OpenSSL error queue before it returns. RunPublisherTool dispatches on its
 * first argument to SignListFile or MakeKeyFiles, which read and write files and report in German.
 * SignListFile signs only a list whose version and entries the update-list readers accept.
 */
#include "update/ListSignature.h"

#include "update/UpdateList.h"

#include <QFile>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace dv::update
{

namespace
{

// Deleters that let unique_ptr release each OpenSSL object with its matching free function.
struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
using Bio = std::unique_ptr<BIO, BioFree>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// A key file protected by a passphrase is not asked for one: it cannot be used here.
int noPassphrase(char *, int, int, void *)
{
    // Returning -1 tells the PEM reader that no passphrase is available, so an encrypted key fails
    // to load rather than prompting.
    return -1;
}

Bio memoryOf(const QByteArray &bytes)
{
    // The memory BIO reads the array's buffer in place, so the bytes must outlive the BIO; the
    // callers keep both within one scope.
    return Bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

Key ed25519(EVP_PKEY *key)
{
    // Ownership is taken first, so a key of another type is freed by reset rather than leaked.
    Key owned(key);
    if (owned && EVP_PKEY_get_id(owned.get()) != EVP_PKEY_ED25519)
        owned.reset();
    // Failed reads leave their reasons behind; they are not ours to report later.
    ERR_clear_error();
    return owned;
}

Key publicKey(const QByteArray &pem)
{
    // Empty or oversized PEM text is refused before OpenSSL parses it.
    if (pem.isEmpty() || pem.size() > MaxKeyFileBytes)
        return {};
    const Bio bio = memoryOf(pem);
    return ed25519(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, noPassphrase, nullptr) : nullptr);
}

Key privateKey(const QByteArray &pem)
{
    if (pem.isEmpty() || pem.size() > MaxKeyFileBytes)
        return {};
    const Bio bio = memoryOf(pem);
    return ed25519(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr)
                       : nullptr);
}

// Runs the given PEM writer against a memory BIO and copies the result out; a writer that does not
// return 1 yields an empty array, which the callers treat as failure.
QByteArray pemOf(const std::function<int(BIO *)> &write)
{
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return {};
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // QByteArray copies the BIO's data, which is freed together with the BIO on return.
    return QByteArray(data, qsizetype(size));
}

bool readSmallFile(const QString &path, qint64 limit, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads one byte past the limit, so a larger file is detected without reading it whole; a file
    // of exactly limit bytes passes.
    bytes = file.read(limit + 1);
    return bytes.size() <= limit;
}

} // namespace

SignatureCheck VerifyListSignature(const QByteArray &publicKeyPem, const QByteArray &list,
                                   const QByteArray &signature)
{
    // The key is checked before the signature length, so a bad key is reported even when the
    // signature is wrong as well.
    const Key key = publicKey(publicKeyPem);
    if (!key)
        return SignatureCheck::BadKey;
    if (signature.size() != ListSignatureBytes)
        return SignatureCheck::NoSignature;
    const Ctx ctx(EVP_MD_CTX_new());
    // Ed25519 signs the message itself, so the one-shot verify is used with no digest named.
    const bool valid =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                         size_t(signature.size()),
                         reinterpret_cast<const unsigned char *>(list.constData()),
                         size_t(list.size())) == 1;
    ERR_clear_error();
    return valid ? SignatureCheck::Valid : SignatureCheck::Invalid;
}

QByteArray SignList(const QByteArray &privateKeyPem, const QByteArray &list)
{
    const Key key = privateKey(privateKeyPem);
    if (!key)
        return {};
    const Ctx ctx(EVP_MD_CTX_new());
    // The buffer is sized for the expected signature up front; the length check after signing
    // rejects any other size OpenSSL reports.
    QByteArray signature(ListSignatureBytes, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    const bool signed_ =
        ctx && EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(list.constData()),
                       size_t(list.size())) == 1 &&
        length == size_t(ListSignatureBytes);
    ERR_clear_error();
    return signed_ ? signature : QByteArray();
}

ListKeyPair MakeListKeyPair()
{
    const Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    ListKeyPair pair;
    if (key) {
        pair.privatePem = pemOf([&](BIO *bio) {
            // Written without a cipher or passphrase, which matches what noPassphrase allows on
            // the reading side.
            return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
        pair.publicPem = pemOf([&](BIO *bio) { return PEM_write_bio_PUBKEY(bio, key.get()); });
    }
    ERR_clear_error();
    // If either PEM failed, the pair as a whole is empty, so callers need to test only one field.
    if (pair.privatePem.isEmpty() || pair.publicPem.isEmpty())
        return {};
    return pair;
}

int SignListFile(const QString &privateKeyFile, const QString &listFile, QString &report)
{
    QByteArray keyPem;
    if (!readSmallFile(privateKeyFile, MaxKeyFileBytes, keyPem)) {
        report = QStringLiteral("Der private Schlüssel \"%1\" kann nicht gelesen werden.")
                     .arg(privateKeyFile);
        return 1;
    }
    QFile list(listFile);
    if (!list.open(QIODevice::ReadOnly)) {
        report = QStringLiteral("Die Update-Liste \"%1\" kann nicht gelesen werden.").arg(listFile);
        return 1;
    }
    // Reading one byte past MaxUpdateListBytes is enough to catch lists the assistant would refuse
    // for their size.
    const QByteArray bytes = list.read(MaxUpdateListBytes + 1);
    if (bytes.size() > MaxUpdateListBytes) {
        report = QStringLiteral("Die Update-Liste \"%1\" ist größer als %2 Bytes; der "
                                "Update-Assistent lädt keine so große Liste.")
                     .arg(listFile)
                     .arg(MaxUpdateListBytes);
        return 1;
    }
    // What the assistant would refuse is not signed: a list without its version, an entry it
    // would not install.
    const qint64 version = ReadListVersion(bytes);
    // A negative value from ReadListVersion means no valid version was found, and such a list is
    // not signed.
    if (version < 0) {
        report = QStringLiteral("Die Update-Liste \"%1\" nennt keine gültige Listenversion: Über "
                                "dem ersten Abschnitt fehlt die Zeile \"ListVersion=<Zahl>\" mit "
                                "einer höheren Zahl als in der zuletzt veröffentlichten Liste.")
                     .arg(listFile);
        return 1;
    }
    for (const TUpdateSection &entry : ReadUpdateEntries(bytes, QString())) {
        // Each entry needs a digest and a non-negative size; the first entry without them is
        // named, and nothing is signed.
        if (entry.Info.Digest().isEmpty() || entry.Info.FileSize() < 0) {
            report = QStringLiteral("Der Eintrag \"%1\" der Update-Liste \"%2\" nennt keine "
                                    "gültige SHA-256-Prüfsumme (\"SHA256=\") oder keine gültige "
                                    "Größe in Bytes (\"Size=\") seiner Datei.")
                         .arg(entry.Name, listFile);
            return 1;
        }
    }
    // SignList returns empty both for an unusable key and for a failed signing, so both cases get
    // the key message.
    const QByteArray signature = SignList(keyPem, bytes);
    if (signature.isEmpty()) {
        report = QStringLiteral("\"%1\" ist kein privater Ed25519-Schlüssel ohne Passwort.")
                     .arg(privateKeyFile);
        return 1;
    }
    const QString sigFile = listFile + QStringLiteral(".sig");
    QFile out(sigFile);
    // The signature goes next to the list with .sig appended; an existing file is truncated, and a
    // short write or a failed flush counts as failure.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(signature) != signature.size() || !out.flush()) {
        report = QStringLiteral("Die Signatur \"%1\" kann nicht geschrieben werden.").arg(sigFile);
        return 1;
    }
    report =
        QStringLiteral("Signatur geschrieben: %1 (Listenversion %2)").arg(sigFile).arg(version);
    return 0;
}

int MakeKeyFiles(const QString &privateKeyFile, const QString &publicKeyFile, QString &report)
{
    // Both paths are checked before a key is generated, so a refusal leaves no file behind.
    for (const QString &path : {privateKeyFile, publicKeyFile}) {
        if (QFile::exists(path)) {
            report =
                QStringLiteral("\"%1\" besteht bereits und wird nicht überschrieben.").arg(path);
            return 1;
        }
    }
    const ListKeyPair pair = MakeListKeyPair();
    if (pair.privatePem.isEmpty()) {
        report = QStringLiteral("Es konnte kein Schlüsselpaar erzeugt werden.");
        return 1;
    }
    QFile priv(privateKeyFile);
    // Readable by its owner alone from the start.
    if (!priv.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFile::ReadOwner | QFile::WriteOwner) ||
        priv.write(pair.privatePem) != pair.privatePem.size() || !priv.flush()) {
        report = QStringLiteral("\"%1\" kann nicht geschrieben werden.").arg(privateKeyFile);
        return 1;
    }
    QFile pub(publicKeyFile);
    if (!pub.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        pub.write(pair.publicPem) != pair.publicPem.size() || !pub.flush()) {
        report = QStringLiteral("\"%1\" kann nicht geschrieben werden.").arg(publicKeyFile);
        return 1;
    }
    report = QStringLiteral("Privater Schlüssel: %1\nÖffentlicher Schlüssel: %2")
                 .arg(privateKeyFile, publicKeyFile);
    return 0;
}

bool RunPublisherTool(int argc, char **argv, int &exitCode)
{
    // False for anything but the two tool switches, so the caller can carry on with its normal
    // start; true means a tool was handled and exitCode is set.
    if (argc < 2)
        return false;
    const QString tool = QString::fromLocal8Bit(argv[1]);
    const bool sign = tool == QLatin1String("--sign-list");
    if (!sign && tool != QLatin1String("--make-keys"))
        return false;
    QString report;
    // A wrong argument count prints the usage text with exit code 2, apart from the tools' failure
    // code 1.
    if (argc != 4) {
        report = QStringLiteral(
            "Aufruf: DVUpdate --sign-list <privater Schlüssel> <Update-Liste>\n"
            "       DVUpdate --make-keys <privater Schlüssel> <öffentlicher Schlüssel>");
        exitCode = 2;
    } else {
        const QString first = QString::fromLocal8Bit(argv[2]);
        const QString second = QString::fromLocal8Bit(argv[3]);
        exitCode = sign ? SignListFile(first, second, report) : MakeKeyFiles(first, second, report);
    }
    // Success goes to standard output; usage text and errors go to standard error.
    std::fprintf(exitCode == 0 ? stdout : stderr, "%s\n", report.toLocal8Bit().constData());
    return true;
}

} // namespace dv::update
