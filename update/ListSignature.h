// The publisher's signature of the update list.
//
// The update list names the files to install with their SHA-256 digests and sizes, so only a
// list that the publisher signed is trusted. The signature holds for every list he ever signed;
// the list's version inside the signed bytes (UpdateList.h) keeps an older one out. The
// signature is an Ed25519 signature over the list's exact bytes, 64 bytes as they stand, kept
// on the server beside the list under the list's address plus ".sig". It is checked with the
// publisher's public key, which the installation puts into the program folder as "DVUpdate.pub"
// (a PEM public key); no update may replace that file. The private half stays with the
// publisher, who signs a list with "DVUpdate --sign-list".
//
// The cryptography is OpenSSL's; nothing of it is done here.
#pragma once

#include <QByteArray>
#include <QString>

namespace dv::update
{

// The publisher's public key, in the program folder.
inline constexpr char PublisherKeyFile[] = "DVUpdate.pub";
// A key file is small; a larger one is no key.
inline constexpr qint64 MaxKeyFileBytes = 16 * 1024;
// An Ed25519 signature.
inline constexpr qint64 ListSignatureBytes = 64;

enum class SignatureCheck {
    Valid,
    BadKey,      // the public key cannot be read as an Ed25519 key
    NoSignature, // no signature at all (empty, or not 64 bytes)
    Invalid,     // the signature does not belong to these bytes under this key
};

// Checks `signature` of `list` with the PEM public key `publicKeyPem`.
SignatureCheck VerifyListSignature(const QByteArray &publicKeyPem, const QByteArray &list,
                                   const QByteArray &signature);

// Signs `list` with the PEM private Ed25519 key `privateKeyPem` (without a passphrase). Empty
// when the key cannot be used.
QByteArray SignList(const QByteArray &privateKeyPem, const QByteArray &list);

// A new Ed25519 key pair, both halves in PEM; empty halves when none could be made.
struct ListKeyPair {
    QByteArray privatePem;
    QByteArray publicPem;
};
ListKeyPair MakeListKeyPair();

// The publisher's tools, for "DVUpdate --sign-list <private key> <list>" (writes <list>.sig;
// refuses a list without its ListVersion, or with an entry that lacks a valid SHA256 or Size,
// which the assistant would not accept) and "DVUpdate --make-keys <private key file> <public
// key file>" (the private key file gets mode 0600; an existing file is never overwritten). Each
// returns the process's exit code and writes what it did, or why not, to `report`.
int SignListFile(const QString &privateKeyFile, const QString &listFile, QString &report);
int MakeKeyFiles(const QString &privateKeyFile, const QString &publicKeyFile, QString &report);

// When the command line names one of the publisher's tools: runs it, prints its report and
// sets `exitCode`. False for any other command line, which the window ignores.
bool RunPublisherTool(int argc, char **argv, int &exitCode);

} // namespace dv::update
