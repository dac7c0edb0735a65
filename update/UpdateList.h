// The update list: the INI file the update server offers for a product and language, one
// section per downloadable entry, and the rules that decide which entries are needed.
//
// The list comes from the network, so nothing in it is trusted: values are cut to 255
// characters, any bytes parse (a line that is no section and no key is skipped), and where a
// target lands is decided later by the installation's path checks (UpdateFiles.h), not here.
//
// Keys of a section: SaveAsPath, UpdateURL, WhileDownShow, ReadmeUpdate, ReadmeNoUpdate,
// RegVersionVal (default "0.0.0.0"), RegVersionName, SHA256, the hexadecimal SHA-256 digest
// of the file behind UpdateURL, and Size, its exact length in bytes. Readers that do not know
// SHA256 and Size ignore them; this one installs no entry without both, and reads a list only
// when its publisher's signature holds (ListSignature.h).
//
// Above the first section the list carries its own version, "ListVersion=<number>", a whole
// number that the publisher raises with every list he signs. It lies inside the signed bytes
// and in no section, so it is no entry. A signature holds for every list ever signed; the
// version lets the assistant refuse one older than the last it accepted.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace dv::update
{

// Values of the list are cut to this many characters.
inline constexpr int UpdateValueCapacity = 255;
// A list is a few kilobytes; no list larger than this is fetched or read.
inline constexpr qint64 MaxUpdateListBytes = 2 * 1024 * 1024;

// A whole number written with decimal digits alone (blanks around them allowed), at most 18 of
// them; -1 for anything else.
qint64 ReadWholeNumber(const QString &text);

// The two characters of the product id taken from the registry value System\ProID: the ProID
// (4224 when empty or not a number) plus 2341 as an unsigned 16-bit number, written in
// decimal; its first two and its next two digits are character codes. A sum of fewer than
// four digits gives what its digits give (one or no second character).
QString ProductIdChars(const QString &proId);
// "DVR5" + "5" + ProductIdChars + "-D": nine characters for every usual ProID.
QString ProductId(const QString &proId);
// The address of the list: every "%s" of the stored address replaced by the product id and the
// language code, percent-encoded, since the id may hold any character from code 10 to 99.
QString UpdateListAddress(const QString &homeUrl, const QString &productId,
                          const QString &languageCode);

// Whether an entry offered in version `offered` is needed when `installed` is recorded:
// versions compare number by number, missing parts counting as 0 ("1.2" is below "1.2.3",
// "1.2.1" above "1.2"); nothing recorded means nothing installed, so every offer is needed.
bool IsVersionOlder(const QString &installed, const QString &offered);

// An INI text read the way the list's readers expect: section names in file order (a repeated
// section adds its keys to the first one), keys and section names without regard to case,
// blanks around names and values trimmed, a value in double quotes loses them, CR LF and LF
// lines, ";" comments. Bytes are UTF-8 when valid, else Windows-1252.
class IniText
{
public:
    explicit IniText(const QByteArray &bytes);
    const QStringList &sections() const { return m_sections; }
    // The value, cut to UpdateValueCapacity characters; `defaultValue` when the key is missing.
    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;
    // A value of the lines above the first section, read the same way.
    QString headValue(const QString &key) const;

private:
    QStringList m_sections;
    QHash<QString, QHash<QString, QString>> m_values; // lower-case section -> lower-case key
    QHash<QString, QString> m_head;                   // lower-case key
};

// The list's version (ListVersion above the first section); -1 when it is missing or no whole
// number.
qint64 ReadListVersion(const QByteArray &listBytes);

// One entry of the list.
struct TUpdateInfo {
    QString SaveAsPath; // target, "%DBPath%" replaced (see ReadUpdateEntries)
    QString UpdateURL;
    QString WhileDownShow;
    QString ReadmeNoUpdate;
    QString ReadmeUpdate;
    QByteArray ReadmeUpdateText;   // cached rich text of ReadmeUpdate
    QByteArray ReadmeNoUpdateText; // cached rich text of ReadmeNoUpdate
    QString RegVersionVal;
    QString RegVersionName;
    QString Sha256;       // as the list gives it; empty when none is given
    QString Size;         // the file's length in bytes as the list gives it; empty when none
    QString TempFileName; // temporary file of the last transfer for this entry
    bool Needed = false;

    // The value name under the Version key: RegVersionName, or the file name of SaveAsPath.
    QString VersionValueName() const;
    // Size as a number of bytes; -1 when it is missing or no whole number.
    qint64 FileSize() const { return ReadWholeNumber(Size); }
    // The 32 bytes of the digest Sha256 names; empty when it is missing or not 64 hexadecimal
    // digits.
    QByteArray Digest() const;
};

struct TUpdateSection {
    QString Name; // the section name, the text of the list line
    TUpdateInfo Info;
};

// The entries of a list file's text, in file order, Needed not yet decided. In SaveAsPath
// "%DBPath%" becomes `dbFolder` (which ends with "/"), then "\" and doubled separators become
// one "/".
QList<TUpdateSection> ReadUpdateEntries(const QByteArray &listBytes, const QString &dbFolder);

} // namespace dv::update
