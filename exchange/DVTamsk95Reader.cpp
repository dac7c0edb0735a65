#include "exchange/DVTamsk95Reader.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>

namespace
{

// The guide's letters: code page 437, the same letter in Windows-1252, and the letter the key
// index folds it to (0: dropped from keys).
struct GuideChar {
    uint8_t dos;
    uint8_t ansi;
    char fold;
};
constexpr GuideChar kGuideChars[] = {
    {0x26, 0x26, '&'}, {0x81, 0xFC, 'u'}, {0x82, 0xE9, 'e'}, {0x83, 0xE2, 'a'},  {0x84, 0xE4, 'a'},
    {0x85, 0xE0, 'a'}, {0x87, 0xE7, 'c'}, {0x88, 0xEA, 'e'}, {0x89, 0xEB, 'e'},  {0x8A, 0xE8, 'e'},
    {0x8B, 0xEF, 'e'}, {0x8C, 0xEE, 'i'}, {0x8D, 0xEC, 'i'}, {0x93, 0xF4, 'o'},  {0x94, 0xF6, 'o'},
    {0x95, 0xF2, 'o'}, {0x96, 0xFB, 'o'}, {0x97, 0xF9, 'u'}, {0xA0, 0xE1, 'a'},  {0xA1, 0xED, 'i'},
    {0xA2, 0xF3, 'o'}, {0xA3, 0xFA, 'u'}, {0xA4, 0xF1, 'n'}, {0xAE, 0xAB, 0x7F}, {0xAF, 0xBB, 0x7F},
    {0xE1, 0xDF, 's'}, {0x8E, 0xC4, 0},   {0x90, 0xC9, 0},   {0x99, 0xD6, 0},    {0x9A, 0xDC, 0},
    {0xFE, 0x95, 0},
};
// Titles also carry ÿ.
constexpr GuideChar kTitleOnly = {0x98, 0xFF, 0};

// Byte-for-byte translation tables, built once.
struct Tables {
    std::array<uint8_t, 256> fold{}; // 0: dropped
    std::array<uint8_t, 256> text{}; // code page 437 -> Windows-1252
    std::array<uint8_t, 256> title{};
    QHash<QChar, uint8_t> fromUnicode; // the guide's letters as typed
    Tables()
    {
        for (int b = 0; b < 256; ++b) {
            text[b] = title[b] = uint8_t(b);
            if ((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z'))
                fold[b] = uint8_t(b);
            else if (b >= 'A' && b <= 'Z')
                fold[b] = uint8_t(b + 32);
        }
        for (const GuideChar &c : kGuideChars) {
            fold[c.dos] = uint8_t(c.fold);
            text[c.dos] = title[c.dos] = c.ansi;
            fromUnicode.insert(DecodeCp1252(QByteArray(1, char(c.ansi))).at(0), c.dos);
        }
        title[kTitleOnly.dos] = kTitleOnly.ansi;
        for (auto *t : {&text, &title})
            (*t)[0x1A] = (*t)[0xFF] = ' ';
    }
};
const Tables &Table()
{
    static const Tables t;
    return t;
}

QString Convert(QByteArrayView bytes, const std::array<uint8_t, 256> &table)
{
    const qsizetype end = bytes.indexOf('\0');
    QByteArray out(end < 0 ? bytes.size() : end, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(table[uint8_t(bytes[i])]);
    return DecodeCp1252(out);
}

// A file of the guide opened for reading, with its size; not usable when it cannot be opened
// or is empty.
struct GuideFile {
    QFile file;
    qint64 size = 0;
    explicit GuideFile(const QString &path) : file(path)
    {
        if (file.open(QIODevice::ReadOnly))
            size = file.size();
    }
    bool usable() const { return file.isOpen() && size > 0; }
    // Exactly `length` bytes at `offset`, when the file holds them.
    bool readAt(qint64 offset, qint64 length, QByteArray &out)
    {
        if (offset < 0 || length < 0 || offset > size || length > size - offset ||
            !file.seek(offset))
            return false;
        out = file.read(length);
        return out.size() == length;
    }
};

// The folded key of entry n; false when the index points outside the key file or the key has
// no end.
bool ReadGuideKey(GuideFile &mb, GuideFile &vl, int n, QByteArray &key)
{
    QByteArray record;
    if (!mb.readAt(qint64(n) * TPocketGuide::KeyRecordSize, 4, record))
        return false;
    const qint64 offset = qFromLittleEndian<quint32>(record.constData());
    if (offset >= vl.size || !vl.file.seek(offset))
        return false;
    QByteArray raw;
    for (;;) {
        const QByteArray chunk = vl.file.read(256);
        if (chunk.isEmpty())
            return false; // no zero byte before the end of the file
        const qsizetype zero = chunk.indexOf('\0');
        if (zero >= 0) {
            raw += chunk.left(zero);
            break;
        }
        raw += chunk;
    }
    key = NormalizeGuideKey(raw);
    return true;
}

} // namespace

QByteArray NormalizeGuideKey(QByteArrayView cp437)
{
    const Tables &t = Table();
    QByteArray key;
    key.reserve(cp437.size());
    for (char c : cp437)
        if (const uint8_t folded = t.fold[uint8_t(c)])
            key.append(char(folded));
    return key;
}

QByteArray GuideTermKey(const QString &typed)
{
    const Tables &t = Table();
    QByteArray dos;
    dos.reserve(typed.size());
    for (QChar ch : typed) {
        if (ch.unicode() < 0x80)
            dos.append(char(ch.unicode()));
        else if (const auto it = t.fromUnicode.constFind(ch); it != t.fromUnicode.constEnd())
            dos.append(char(*it));
    }
    return NormalizeGuideKey(QByteArrayView(dos));
}

QString DosToAnsiTitle(QByteArrayView title)
{
    return Convert(title, Table().title);
}

QString DosToAnsiText(QByteArrayView text)
{
    return Convert(text, Table().text);
}

TPocketGuide::TPocketGuide(const QString &folder) : m_folder(AddBackslash(folder)) {}

QString TPocketGuide::FilePath(const char *name) const
{
    // Without a folder there is no guide: a bare file name would be looked for wherever the
    // program happens to run.
    return m_folder.isEmpty() ? QString() : m_folder + QString::fromLatin1(name);
}

QString TPocketGuide::MissingFile() const
{
    for (const char *name : {"WTk95.DB", "WTk95.MB", "WTk95.VL", "WTk95.PX"})
        if (FilePath(name).isEmpty() || !QFile::exists(FilePath(name)))
            return QString::fromLatin1(name);
    return {};
}

int TPocketGuide::FindGuideKey(const QByteArray &key, bool &found) const
{
    found = false;
    GuideFile mb(FilePath("WTk95.MB"));
    GuideFile vl(FilePath("WTk95.VL"));
    if (!mb.usable() || !vl.usable())
        return -1;
    const int count = int(std::min<qint64>(mb.size / KeyRecordSize, MaxEntries));
    if (count == 0)
        return -1;

    int lo = 0;
    int hi = count - 1;
    int mid = 0;
    int order = 0;
    while (!found && hi >= lo) {
        mid = (lo + hi) / 2;
        QByteArray k;
        if (!ReadGuideKey(mb, vl, mid, k))
            return -1;
        // Compared as byte strings, a prefix before the longer string.
        order = k.left(key.size()).compare(key);
        if (order > 0)
            hi = mid - 1;
        else if (order < 0)
            lo = mid + 1;
        else
            found = true;
    }
    // The term stands behind the last key compared: show the entry that follows it.
    if (!found && order < 0 && mid + 1 < count)
        ++mid;
    return mid;
}

int TPocketGuide::ReadGuideEntry(int &n, QByteArray &title, QByteArray &text) const
{
    GuideFile px(FilePath("WTk95.PX"));
    if (!px.usable())
        return 0;
    const int records = int(std::min<qint64>(px.size / EntryRecordSize, MaxEntries + 1));
    // The last record only closes the index: an entry needs the record after it.
    if (records < 2)
        return 0;
    const int entry = std::clamp(n, 0, records - 2);
    GuideFile db(FilePath("WTk95.DB"));
    if (!db.usable())
        return 0;
    QByteArray record;
    if (!px.readAt(qint64(entry) * EntryRecordSize, EntryRecordSize, record))
        return 0;
    const char *r = record.constData();
    const qint64 offset = qFromLittleEndian<quint32>(r);
    const qint64 titleLength = uint8_t(r[4]);
    const qint64 textLength = qFromLittleEndian<quint16>(r + 5);
    QByteArray bytes;
    if (!db.readAt(offset, titleLength + textLength, bytes))
        return 0;

    QByteArray out;
    out.reserve(textLength * 2);
    for (qsizetype i = titleLength; i < bytes.size(); ++i) {
        if (uint8_t(bytes[i]) == 0xFC)
            out.append("\r\n");
        else
            out.append(bytes[i]);
    }
    if (out.isEmpty())
        return 0;
    n = entry;
    title = bytes.left(titleLength);
    text = out;
    return int(text.size());
}

int TPocketGuide::LookupGuide(const QString &term, QByteArray &title, QByteArray &text, int &n,
                              bool &found) const
{
    found = false;
    const QByteArray key = GuideTermKey(term);
    if (key.isEmpty())
        return 0;
    int entry = FindGuideKey(key, found);
    if (entry < 0)
        return 0;
    const int length = ReadGuideEntry(entry, title, text);
    if (length > 0)
        n = entry;
    return length;
}
