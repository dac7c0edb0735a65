/*
 * Shared helpers for the program's deliverables: a 16-bit-keyed byte scrambler for stored
 * passwords, 1-based string routines, German umlaut transliteration, a comma-text writer and
 * reader that round-trip lists, a file-in-use probe built on POSIX locks and office lock files,
 * and registry access below the program key. Registry reads go through readOr, so a RegistryError
 * or a missing value yields a default, while writes let the error propagate. PasswordToStored and
 * StoredToPassword chain the codec with PasswordKey, so writer and reader must see the same Setup
 * value.
 */
#include "core/DVSystem.h"

#include "platform/registry/RegKey.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{

// Multiplier and addend of the codec's key stream. Values written by one deliverable are read
// by another, so these never change.
constexpr uint32_t CodecMultiplier = 40503;
constexpr uint32_t CodecAddend = 13849;

// Each output byte is the input XORed with the high byte of k. k then advances from the enciphered
// byte, which is the output when enciphering and the input when deciphering, so both directions
// walk the same key stream. Example: key 0x1234 and input 'A' (0x41) give 0x41 ^ 0x12 = 0x53.
QByteArray runCodec(const QByteArray &text, uint16_t key, bool encipher)
{
    QByteArray out(text.size(), '\0');
    uint32_t k = key;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto in = static_cast<uint8_t>(text[i]);
        const auto o = static_cast<uint8_t>(in ^ static_cast<uint8_t>(k >> 8));
        out[i] = static_cast<char>(o);
        const uint32_t c = encipher ? o : in;
        // k + c is at most 0xFFFF + 0xFF, so the product stays below 2^32 before the mask cuts k
        // back to 16 bits.
        k = ((k + c) * CodecMultiplier + CodecAddend) & 0xFFFFu;
    }
    return out;
}

} // namespace

QByteArray EncodeStr(const QByteArray &text, uint16_t key)
{
    return runCodec(text, key, true);
}

QByteArray DecodeStr(const QByteArray &text, uint16_t key)
{
    return runCodec(text, key, false);
}

QString GetToken(const QString &text, QChar separator, int n)
{
    if (n < 0)
        return {};
    // split keeps empty parts, so with '.' the text "1..3" gives an empty token 1 and "3" as token
    // 2.
    const QStringList parts = text.split(separator);
    return n < parts.size() ? parts.at(n) : QString();
}

QString AddBackslash(const QString &path)
{
    // An empty path stays empty rather than becoming "/", the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString PadStr(const QString &text, QChar side, QChar fill, int width)
{
    if (text.size() >= width)
        return text;
    // rightJustified puts the fill on the left: "7", 'L', '0', 3 gives "007".
    if (side == QLatin1Char('L'))
        return text.rightJustified(width, fill);
    if (side == QLatin1Char('R'))
        return text.leftJustified(width, fill);
    return text;
}

QString LettersOnly(const QString &text)
{
    static const QString german = QStringLiteral("ÄÖÜäöüß");
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || german.contains(c))
            out.append(c);
    }
    return out;
}

int PosFrom(const QString &sub, const QString &text, int start)
{
    if (sub.isEmpty() || start < 1 || start > text.size())
        return 0;
    // The 1-based start maps to index start - 1: PosFrom("b", "abcb", 3) searches from index 2,
    // finds index 3 and returns 4.
    const qsizetype i = text.indexOf(sub, start - 1);
    return i < 0 ? 0 : static_cast<int>(i) + 1;
}

void ReplaceAll(QString &text, const QString &oldText, const QString &newText)
{
    if (oldText.isEmpty() || oldText == newText)
        return;
    qsizetype from = 0;
    for (;;) {
        const qsizetype i = text.indexOf(oldText, from);
        if (i < 0)
            return;
        text.replace(i, oldText.size(), newText);
        // Searching resumes behind the inserted text, so a newText holding oldText cannot loop:
        // "aXa" with "a" -> "ab" gives "abXa", then "abXab", then stops.
        from = i + newText.size();
    }
}

QString PadCaption(const QString &text)
{
    return QStringLiteral("  ") + text + QStringLiteral("  ");
}

QString RemoveChar(QChar c, const QString &text)
{
    QString out = text;
    out.remove(c);
    return out;
}

namespace
{
struct Digraph {
    const char16_t *pair;
    const char16_t *umlaut;
};
// Replacements run over the whole text, also inside words: "Dauer" becomes "Daür" and "Wasser"
// becomes "Waßer".
constexpr Digraph Digraphs[] = {{u"ae", u"ä"}, {u"Ae", u"Ä"}, {u"oe", u"ö"}, {u"Oe", u"Ö"},
                                {u"ue", u"ü"}, {u"Ue", u"Ü"}, {u"ss", u"ß"}};
} // namespace

QString DigraphsToUmlauts(const QString &text)
{
    QString out = text;
    for (const Digraph &d : Digraphs)
        ReplaceAll(out, QString::fromUtf16(d.pair), QString::fromUtf16(d.umlaut));
    return out;
}

QString UmlautsToDigraphs(const QString &text)
{
    QString out = text;
    for (const Digraph &d : Digraphs)
        ReplaceAll(out, QString::fromUtf16(d.umlaut), QString::fromUtf16(d.pair));
    return out;
}

QString StripSeparators(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char('-'))
            out.append(c);
    }
    return out;
}

namespace
{
// Blanks and control characters end an unquoted item of comma text.
bool IsCommaTextBlank(QChar c)
{
    // NUL is left out because SplitCommaText stops reading at a NUL instead.
    return c.unicode() >= 1 && c.unicode() <= ' ';
}
} // namespace

QString CommaText(const QStringList &items)
{
    // Joined normally, one empty item would give an empty text, which SplitCommaText reads as no
    // items at all; two quotes read back as one empty item.
    if (items.size() == 1 && items.front().isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    parts.reserve(items.size());
    for (const QString &item : items) {
        const bool quote = std::any_of(item.cbegin(), item.cend(), [](QChar c) {
            // The test covers NUL and every control character up to the blank, so items holding
            // what the reader would treat as a separator survive the round trip inside quotes.
            return c.unicode() <= ' ' || c == QLatin1Char(',') || c == QLatin1Char('"');
        });
        if (quote) {
            QString q = item;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts << QLatin1Char('"') + q + QLatin1Char('"');
        } else {
            parts << item;
        }
    }
    return parts.join(QLatin1Char(','));
}

QStringList SplitCommaText(const QString &text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipBlanks = [&] {
        while (i < n && IsCommaTextBlank(text[i]))
            ++i;
    };
    skipBlanks();
    // A NUL ends reading, and blanks outside quotes split items: "a b" gives "a" and "b".
    while (i < n && !text[i].isNull()) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    // Two quotes in a row stand for one quote character; any other quote closes
                    // the item.
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsCommaTextBlank(text[i]) && text[i] != QLatin1Char(',') &&
                   !text[i].isNull())
                ++i;
            item = text.mid(start, i - start);
        }
        items << item;
        skipBlanks();
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            // Only a comma that is the very last character adds a trailing empty item: "a," gives
            // "a" and "", but "a, " gives just "a".
            if (i == n)
                items << QString();
            skipBlanks();
        }
    }
    return items;
}

QString DigitsOnly(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    }
    return out;
}

void FillNumberList(QStringList &list, int start, int step, int count)
{
    list.clear();
    // The loop runs count + 1 times: start 10, step 2, count 3 gives 10, 8, 6, 4.
    for (int i = 0; i <= count; ++i)
        list.append(QString::number(start - i * step));
}

int AdjustStock(int direction, int stock, int quantity)
{
    int result = stock;
    if (direction == 0)
        result = stock + quantity;
    else if (direction == 1)
        result = stock - quantity;
    // Example: stock 3, taking out 5 gives -2, returned as 0.
    return result < 0 ? 0 : result;
}

bool DirExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

namespace
{

// Another process holds a lock on the open file: a whole-file flock, or a POSIX/OFD record
// lock that would keep us from writing.
bool lockedByOther(int fd)
{
    // Any failure of the non-blocking exclusive flock counts as locked; when it succeeds, it is
    // released at once so the probe leaves no lock behind.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return true;
    ::flock(fd, LOCK_UN);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    // F_OFD_GETLK with length 0 asks about the whole file and reports a conflicting record lock
    // held through another open file description; if the call itself fails, the file counts as
    // free.
    if (::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK)
        return true;
    return false;
}

// Office programs mark a document they have open with a lock file ".~lock.<name>#" beside it.
bool officeLockFileBeside(const QFileInfo &info)
{
    return QFileInfo::exists(info.absolutePath() + QStringLiteral("/.~lock.") + info.fileName() +
                             QLatin1Char('#'));
}

} // namespace

bool FileInUse(const QString &fileName, FileAccess access)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists() || info.isDir())
        return false;
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    const int mode = access == FileAccess::Read ? O_RDONLY : O_RDWR;
    const int fd = ::open(native.constData(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return access == FileAccess::ReadWrite;
    const bool locked = lockedByOther(fd);
    ::close(fd);
    return locked || officeLockFileBeside(info);
}

QString GetTempDir()
{
    return AddBackslash(QDir::tempPath());
}

// --- Registry ------------------------------------------------------------------------------

using dv::registry::RegistryError;
using dv::registry::RegKey;
using dv::registry::Root;

QString ProgramSubkey(const QString &subkey)
{
    // ProgramKey already ends in a backslash, so the subkey is appended as it stands.
    return QString::fromLatin1(ProgramKey) + subkey;
}

namespace
{

// Reads never fail loudly: a key or file that cannot be read gives the value's default, as a
// missing value does.
template <typename T, typename Read>
T readOr(const QString &subkey, RegKey::Mode mode, T fallback, Read read)
{
    try {
        const RegKey key = RegKey::open(Root::CurrentUser, ProgramSubkey(subkey), mode);
        // Both a read that finds no value and a RegistryError from opening or reading give the
        // fallback.
        return read(key).value_or(fallback);
    } catch (const RegistryError &) {
        return fallback;
    }
}

} // namespace

QString RegString(bool write, const QString &subkey, const QString &name, const QString &value)
{
    if (write) {
        RegKey key = RegKey::open(Root::CurrentUser, ProgramSubkey(subkey), RegKey::Mode::Create);
        key.writeString(name, value);
        return {};
    }
    return readOr(subkey, RegKey::Mode::ReadOnly, QString(),
                  [&](const RegKey &key) { return key.readString(name); });
}

void WriteVersionValue(const QString &name, const QString &value)
{
    RegString(true, QStringLiteral("Version"), name, value);
}

QString ReadVersionValue(const QString &name)
{
    return RegString(false, QStringLiteral("Version"), name);
}

void WriteRegBool(const QString &subkey, const QString &name, bool value)
{
    RegKey key = RegKey::open(Root::CurrentUser, ProgramSubkey(subkey), RegKey::Mode::Create);
    key.writeBool(name, value);
}

bool ReadRegBool(const QString &subkey, const QString &name)
{
    return readOr(subkey, RegKey::Mode::Create, false,
                  [&](const RegKey &key) { return key.readBool(name); });
}

uint16_t PasswordKey()
{
    const qint32 stored =
        readOr(QStringLiteral("Setup"), RegKey::Mode::ReadOnly, qint32(-1),
               [](const RegKey &key) { return key.readInteger(QStringLiteral("CodecKey")); });
    // The fallback -1 lies outside 0..65535, so a missing Setup value, like one out of range,
    // selects DefaultPasswordKey.
    return stored >= 0 && stored <= 0xFFFF ? static_cast<uint16_t>(stored) : DefaultPasswordKey;
}

QString PasswordToStored(const QString &password)
{
    // fromLatin1 maps each byte to the character of the same code, so StoredToPassword's toLatin1
    // recovers the exact bytes, NUL included.
    return QString::fromLatin1(EncodeStr(password.toUtf8(), PasswordKey()));
}

QString StoredToPassword(const QString &stored)
{
    // Characters above U+00FF cannot come from PasswordToStored; such a value was not written
    // by us and gives no password.
    for (QChar c : stored) {
        if (c.unicode() > 0xFF)
            return {};
    }
    return QString::fromUtf8(DecodeStr(stored.toLatin1(), PasswordKey()));
}
