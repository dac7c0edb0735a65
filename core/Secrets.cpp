/*
 * Supplies the table password and the site-name key, each preferring a Setup setting over a
 * built-in value. Setup texts come through SetupText, which turns a registry error into an empty
 * text, treated like a missing value. A password typed during the run is kept in a function-local
 * static and takes precedence over the setting through SessionTablePassword.
 */
#include "core/Secrets.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/HSCrypt.h"

#include "platform/registry/RegTypes.h"

namespace
{

const QByteArray DesignTimeKey = QByteArrayLiteral("forestgrove");

// The built-in table password, kept scrambled (passed through the cipher under the design-time
// key) so that it does not stand in the program file in plain.
const QByteArray ScrambledTablePassword =
    QByteArrayLiteral("\xE7\x16\x63\x89\x1D\x2B\x23\xE7\xCC\x70\x70\xB5\x15");

const QString BuiltInDataKeyConstant = QStringLiteral("Qz4rTb9");

QString SetupText(const QString &name)
{
    try {
        return RegString(false, QStringLiteral("Setup"), name);
    } catch (const dv::registry::RegistryError &) {
        return QString();
    }
}

} // namespace

QString TablePassword()
{
    const QString stored = SetupText(QStringLiteral("TablePassword"));
    if (!stored.isEmpty()) {
        // A stored value that decodes to empty counts as missing and falls through to the built-in
        // password.
        const QString password = StoredToPassword(stored);
        if (!password.isEmpty())
            return password;
    }
    THSCrypt crypt;
    // The built-in password is recovered at run time by passing the scrambled bytes through the
    // cipher under the design-time key.
    return QString::fromLatin1(crypt.Processed(ScrambledTablePassword, DesignTimeKey));
}

namespace
{
QString &SessionPassword()
{
    static QString typed;
    return typed;
}
} // namespace

QString SessionTablePassword()
{
    // The setting is read again on each call while no typed password is held.
    const QString typed = SessionPassword();
    return typed.isEmpty() ? TablePassword() : typed;
}

void SetSessionTablePassword(const QString &password)
{
    // Storing empty for the setting's own password lets later calls follow the setting again.
    SessionPassword() = password == TablePassword() ? QString() : password;
}

QString DataKeyConstant()
{
    const QString stored = SetupText(QStringLiteral("DataKeyConstant"));
    return stored.isEmpty() ? BuiltInDataKeyConstant : stored;
}

QByteArray BuildDataKey(const QString &constant)
{
    THSCrypt crypt;
    return crypt.Processed(EncodeCp1252(constant), DesignTimeKey);
}

QByteArray EncipherSiteName(const THSCrypt &cipher, const QByteArray &key, const QString &name)
{
    // Each call starts from a copy of the given cipher, so the const argument itself is not used
    // to process.
    THSCrypt crypt = cipher;
    return crypt.Processed(EncodeCp1252(name), key);
}

QString DecipherSiteName(const THSCrypt &cipher, const QByteArray &key, const QByteArray &stored)
{
    THSCrypt crypt = cipher;
    return DecodeCp1252(crypt.Processed(stored, key));
}
