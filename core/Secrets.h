// The two secrets every deliverable that opens the cellar tables shares: the table password
// and the constant from which the key of the enciphered site names is built. Both are
// settings under "Setup" whose defaults are the values the installation's data was made with.
#pragma once

#include <QByteArray>
#include <QString>

class THSCrypt;

// Setup value "TablePassword" (stored scrambled like the proxy password, see
// PasswordToStored); a missing, empty or unreadable value gives the built-in password.
QString TablePassword();

// The table password of this run: the one the user typed when the tables refused the setting's
// password (the start-up's structure check asks for it), else TablePassword(). Every connection
// the program opens after the check uses it, as the engine's session kept a typed password for
// the whole run.
QString SessionTablePassword();
// Remembers a password that opened the tables; one equal to TablePassword() or empty forgets it.
void SetSessionTablePassword(const QString &password);

// Setup value "DataKeyConstant" (plain text); a missing or empty value gives the built-in
// 7-character constant.
QString DataKeyConstant();

// The key of the site names: the constant passed through the stream cipher under its
// design-time key "forestgrove" (default level, long keys off). Built at run time only.
QByteArray BuildDataKey(const QString &constant);

// Site names as stored: the name in code page 1252, passed through the cipher under the key.
// Ciphertext stays bytes; every byte value comes back as it was.
QByteArray EncipherSiteName(const THSCrypt &cipher, const QByteArray &key, const QString &name);
QString DecipherSiteName(const THSCrypt &cipher, const QByteArray &key, const QByteArray &stored);
