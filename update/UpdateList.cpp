/*
 * Builds the product id and the list address, compares versions, and parses the list text into
 * entries. IniText reads the bytes once into one hash per section plus one for the head; value and
 * headValue only look values up in them. ReadListVersion and ReadUpdateEntries each build their
 * own IniText from the raw bytes. ReadUpdateEntries copies each section's keys into a
 * TUpdateSection in file order and reshapes only SaveAsPath. Digest and FileSize check the text
 * later, when it is used.
 */
#include "update/UpdateList.h"

#include "core/DVLNGClass.h"
#include "platform/version/VersionCompare.h"

#include <QFileInfo>
#include <QUrl>

namespace dv::update
{

QString ProductIdChars(const QString &proId)
{
    bool ok = false;
    qint32 number = proId.toInt(&ok, 10);
    if (!ok)
        number = 4224;
    // The sum wraps modulo 65536 through the unsigned casts. Example: "100" gives 2441, so the
    // digit pairs "24" and "41" become the character codes 24 and 41. "-3000" gives 64877, and
    // only "64" and "87" are used.
    const quint16 sum = static_cast<quint16>(static_cast<quint32>(number) + 2341u);
    const QString digits = QString::number(sum);
    QString chars;
    for (qsizetype at = 0; at < 4 && at < digits.size(); at += 2)
        chars.append(QChar(char16_t(digits.mid(at, 2).toUInt())));
    return chars;
}

QString ProductId(const QString &proId)
{
    return QStringLiteral("DVR55") + ProductIdChars(proId) + QStringLiteral("-D");
}

QString UpdateListAddress(const QString &homeUrl, const QString &productId,
                          const QString &languageCode)
{
    // The stored address is filled by replacement, never used as a format: it may hold "%"
    // escapes of its own.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(productId + languageCode));
    QString address = homeUrl;
    return address.replace(QLatin1String("%s"), id);
}

bool IsVersionOlder(const QString &installed, const QString &offered)
{
    // A blank installed version is answered before versionLess sees it.
    if (installed.trimmed().isEmpty())
        return true;
    return dv::version::versionLess(installed, offered);
}

qint64 ReadWholeNumber(const QString &text)
{
    const QString digits = text.trimmed();
    // At most 18 digits always fit in a qint64, whose largest value has 19 digits, so toLongLong
    // cannot overflow. Only ASCII digits pass the loop below.
    if (digits.isEmpty() || digits.size() > 18)
        return -1;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return digits.toLongLong();
}

IniText::IniText(const QByteArray &bytes)
{
    const QString text = DecodeLegacyText(bytes);
    QHash<QString, QString> *current = nullptr;
    // Each line is trimmed, which also removes the "\r" of a CR LF line.
    for (QStringView raw : QStringView(text).split(QLatin1Char('\n'))) {
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            const QString name =
                (close < 0 ? line.mid(1) : line.mid(1, close - 1)).trimmed().toString();
            const QString folded = name.toLower();
            if (!m_values.contains(folded))
                m_sections.append(name);
            // `current` is taken again after every operator[], so it never points into the outer
            // hash across an insertion that could move its entries.
            current = &m_values[folded];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is skipped, and so is one whose key before it is empty.
        if (eq <= 0)
            continue;
        // Keys above the first section belong to the list itself.
        QHash<QString, QString> *values = current ? current : &m_head;
        const QString key = line.left(eq).trimmed().toString().toLower();
        QStringView value = line.mid(eq + 1).trimmed();
        // Quotes are dropped only when they stand at both ends. A lone `"` value is kept as it is.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // The first line of a key counts, as the list's other readers take it.
        if (!values->contains(key))
            values->insert(key, value.toString());
    }
}

QString IniText::value(const QString &section, const QString &key,
                       const QString &defaultValue) const
{
    const auto s = m_values.constFind(section.toLower());
    // The default is cut like a stored value, so a caller never gets more than UpdateValueCapacity
    // characters.
    if (s == m_values.cend())
        return defaultValue.left(UpdateValueCapacity);
    const auto v = s->constFind(key.toLower());
    return (v == s->cend() ? defaultValue : *v).left(UpdateValueCapacity);
}

QString IniText::headValue(const QString &key) const
{
    return m_head.value(key.toLower()).left(UpdateValueCapacity);
}

qint64 ReadListVersion(const QByteArray &listBytes)
{
    // Example: "ListVersion = 42" gives 42, while "4x2" or a missing key gives -1.
    return ReadWholeNumber(IniText(listBytes).headValue(QStringLiteral("ListVersion")));
}

QString TUpdateInfo::VersionValueName() const
{
    // Example: with no RegVersionName, a SaveAsPath of "sub/data.db" gives "data.db".
    return RegVersionName.isEmpty() ? QFileInfo(SaveAsPath).fileName() : RegVersionName;
}

QByteArray TUpdateInfo::Digest() const
{
    const QByteArray hex = Sha256.toLatin1();
    const QByteArray digest = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hexadecimal, and toLatin1 turns non-Latin-1 characters
    // into "?". Re-encoding the digest and comparing it with the lower-cased input refuses any
    // such character, and so does the length test.
    if (Sha256.size() != 64 || digest.size() != 32 || digest.toHex() != hex.toLower())
        return {};
    return digest;
}

QList<TUpdateSection> ReadUpdateEntries(const QByteArray &listBytes, const QString &dbFolder)
{
    const IniText ini(listBytes);
    QList<TUpdateSection> entries;
    for (const QString &section : ini.sections()) {
        TUpdateSection entry;
        entry.Name = section;
        TUpdateInfo &info = entry.Info;
        QString target = ini.value(section, QStringLiteral("SaveAsPath"));
        // "%DBPath%" is replaced before the separators are reshaped, because dbFolder ends with
        // "/". Example: "%DBPath%\x.db" becomes ".../\x.db", then ".../x.db".
        target.replace(QLatin1String("%DBPath%"), dbFolder);
        // The list spells folders the Windows way; one separator stays of every run of them.
        target.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (target.contains(QLatin1String("//")))
            target.replace(QLatin1String("//"), QLatin1String("/"));
        // The cut comes after the replacement, so the 255 characters count the inserted folder as
        // well.
        info.SaveAsPath = target.left(UpdateValueCapacity);
        info.UpdateURL = ini.value(section, QStringLiteral("UpdateURL"));
        info.WhileDownShow = ini.value(section, QStringLiteral("WhileDownShow"));
        info.ReadmeUpdate = ini.value(section, QStringLiteral("ReadmeUpdate"));
        info.ReadmeNoUpdate = ini.value(section, QStringLiteral("ReadmeNoUpdate"));
        info.RegVersionVal =
            ini.value(section, QStringLiteral("RegVersionVal"), QStringLiteral("0.0.0.0"));
        info.RegVersionName = ini.value(section, QStringLiteral("RegVersionName"));
        info.Sha256 = ini.value(section, QStringLiteral("SHA256")).trimmed();
        info.Size = ini.value(section, QStringLiteral("Size")).trimmed();
        entries.append(entry);
    }
    return entries;
}

} // namespace dv::update
