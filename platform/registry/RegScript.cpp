/*
 * Converts registry script bytes into a list of entries and back. decodeRegText chooses the text
 * encoding. parseRegScript walks the lines, joining continued hex lines, and hands key and value
 * lines to LineParser. LineParser remembers the current key and appends entries or "line N:"
 * errors to the RegScript it refers to. applyRegScript replays the entries on a RegTree in order,
 * and writeRegScript prints a tree in the same form, which this parser reads back.
 */
#include "platform/registry/RegScript.h"

#include <QStringDecoder>

namespace dv::registry
{

namespace
{

// Windows-1252 in 0x80..0x9F; 0 marks the five unassigned bytes, which map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString fromCp1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        char16_t u = b;
        if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0)
            u = kCp1252High[b - 0x80];
        out.append(QChar(u));
    }
    return out;
}

QString decodeBytes(const QByteArray &bytes, bool utf16)
{
    if (utf16)
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // The fallback decodes the whole input, so a single invalid UTF-8 sequence turns all of it
    // into Windows-1252 text.
    return utf8.hasError() ? fromCp1252(bytes) : text;
}

const QString kHeader4 = QStringLiteral("REGEDIT4");
const QString kHeader5 = QStringLiteral("Windows Registry Editor Version 5.00");

// Reads a quoted text starting at pos (on the opening quote); pos ends after the closing one.
bool readQuoted(const QString &line, qsizetype &pos, QString &out)
{
    // When pos is not on a quote, it returns false and leaves pos unchanged.
    if (pos >= line.size() || line.at(pos) != QLatin1Char('"'))
        return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const QChar c = line.at(pos++);
        if (c == QLatin1Char('"'))
            return true;
        if (c == QLatin1Char('\\') && pos < line.size()) {
            const QChar n = line.at(pos);
            if (n == QLatin1Char('\\') || n == QLatin1Char('"')) {
                out.append(n);
                ++pos;
                continue;
            }
        }
        out.append(c);
    }
    // With no closing quote, out holds the text read so far and pos stands at the end of the line.
    return false;
}

bool parseHexBytes(const QString &text, QByteArray &out)
{
    out.clear();
    // Each comma-separated part must be one or two hex digits: "00,ff" gives two bytes, while
    // "0ff", an empty part between commas or a trailing comma fails the whole block.
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString &raw : parts) {
        const QString p = raw.trimmed();
        // An empty part is accepted only when it is the sole part.
        if (p.isEmpty() && parts.size() == 1)
            return true; // "hex:" alone is an empty block
        bool ok = false;
        const uint b = p.toUInt(&ok, 16);
        if (!ok || p.size() > 2 || b > 0xFF)
            return false;
        out.append(static_cast<char>(b));
    }
    return true;
}

QString stringFromRegBytes(QByteArray bytes, bool utf16)
{
    // Registry strings carry their terminating zero.
    if (utf16) {
        // Exactly one terminator is removed: UTF-16 bytes 41 00 00 00 become 41 00, which is "A";
        // UTF-8 bytes 41 00 become "A".
        if (bytes.size() >= 2 && bytes.endsWith(QByteArray(2, '\0')))
            bytes.chop(2);
    } else if (bytes.endsWith('\0')) {
        bytes.chop(1);
    }
    return decodeBytes(bytes, utf16);
}

// The inverse of readQuoted: a\b"c becomes "a\\b\"c", quotes included.
QString escapeQuoted(const QString &s)
{
    QString out;
    out.reserve(s.size() + 2);
    out.append(QLatin1Char('"'));
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    out.append(QLatin1Char('"'));
    return out;
}

// Characters below 0x20 and DEL count, so tabs and line breaks do too.
bool hasControlChar(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// "hex:" or "hex(1):" followed by the bytes, wrapped as regedit wraps long blocks.
QString hexData(const QString &prefix, const QByteArray &bytes, qsizetype firstColumn)
{
    // `column` counts the characters on the current output line, starting after the lead and the
    // prefix. Each byte but the last adds "xx," (3 characters), and once the count passes 76 a
    // backslash, a newline and a two-space indent follow. With the lead "Data"= (7) plus "hex:",
    // counting starts at 11, so the first line breaks after 22 bytes (11+66=77) and later lines
    // after 25 (2+75=77).
    QString out = prefix;
    qsizetype column = firstColumn + prefix.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const QString b = QString::asprintf("%02x", static_cast<unsigned char>(bytes[i]));
        if (i + 1 < bytes.size()) {
            out += b + QLatin1Char(',');
            column += 3;
            if (column > 76) {
                out += QStringLiteral("\\\n  ");
                column = 2;
            }
        } else {
            // The last byte gets no comma and never triggers a break, so a block never ends in a
            // backslash.
            out += b;
        }
    }
    return out;
}

// Holds the state that carries from line to line: the encoding chosen by the header and the
// current key. haveKey is false before the first key line, after a key line that failed, and after
// a key deletion.
struct LineParser {
    RegScript &script;
    bool utf16 = false;
    bool haveKey = false;
    Root root = Root::CurrentUser;
    QString path;

    void error(int line, const QString &what, bool unread = true)
    {
        // unread is false only for values that stand outside a key, which are reported but not
        // listed as unread.
        script.errors.append(QStringLiteral("line %1: %2").arg(line).arg(what));
        if (unread)
            script.unreadLines.append(line);
    }

    void keyLine(const QString &line, int lineNo)
    {
        // lastIndexOf keeps any "]" inside the path; text after the last "]" is dropped.
        const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
        if (close < 0) {
            error(lineNo, QStringLiteral("key line without \"]\""));
            haveKey = false;
            return;
        }
        QString inner = line.mid(1, close - 1);
        const bool remove = inner.startsWith(QLatin1Char('-'));
        if (remove)
            inner.remove(0, 1);
        // The root name is the text up to the first backslash; a line with no backslash names the
        // root itself, with an empty path.
        const qsizetype cut = inner.indexOf(QLatin1Char('\\'));
        const QString rootText = cut < 0 ? inner : inner.left(cut);
        const auto r = rootFromName(rootText);
        if (!r) {
            error(lineNo, QStringLiteral("unknown root key \"%1\"").arg(rootText));
            haveKey = false;
            return;
        }
        RegScriptEntry e;
        e.kind = remove ? RegScriptEntry::Kind::DeleteKey : RegScriptEntry::Kind::Key;
        e.root = *r;
        e.path = cut < 0 ? QString() : normalizeKeyPath(inner.mid(cut + 1));
        // The bounds are checked on the normalized path; a failure also clears haveKey, so the
        // values below this line are skipped.
        if (!keyPathWithinBounds(e.path)) {
            error(lineNo,
                  QStringLiteral("key path deeper than %1 levels or longer than %2 characters")
                      .arg(MaxKeyDepth)
                      .arg(MaxKeyPathLength));
            haveKey = false;
            return;
        }
        e.line = lineNo;
        script.entries.append(e);
        // Values after a deleted key have no key to go to.
        haveKey = !remove;
        root = e.root;
        path = e.path;
    }

    bool typedData(const QString &data, RegValue &v)
    {
        if (data.startsWith(QLatin1String("dword:"))) {
            // Up to 8 hex digits: "dword:ff" gives 255, while an empty field or 9 digits is
            // rejected.
            const QString digits = data.mid(6).trimmed();
            bool ok = false;
            const quint32 n = digits.toUInt(&ok, 16);
            if (!ok || digits.size() > 8)
                return false;
            v.type = ValueType::DWord;
            v.dword = n;
            return true;
        }
        if (!data.startsWith(QLatin1String("hex")))
            return false;
        // The number in parentheses is read as hex, so "hex(b):" gives 11, which ends up as
        // binary.
        int kind = 3; // plain "hex:" is a byte block
        qsizetype colon = data.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        const QString head = data.left(colon);
        if (head != QLatin1String("hex")) {
            if (!head.startsWith(QLatin1String("hex(")) || !head.endsWith(QLatin1Char(')')))
                return false;
            bool ok = false;
            kind = head.mid(4, head.size() - 5).toInt(&ok, 16);
            if (!ok)
                return false;
        }
        QByteArray bytes;
        if (!parseHexBytes(data.mid(colon + 1), bytes))
            return false;
        // hex(4) with exactly 4 bytes is read little-endian, so "01,00,00,00" gives 1; any other
        // count falls through to binary.
        if (kind == 1 || kind == 2) {
            v.type = ValueType::String;
            v.text = stringFromRegBytes(bytes, utf16);
        } else if (kind == 4 && bytes.size() == 4) {
            v.type = ValueType::DWord;
            v.dword = quint32(quint8(bytes[0])) | quint32(quint8(bytes[1])) << 8 |
                      quint32(quint8(bytes[2])) << 16 | quint32(quint8(bytes[3])) << 24;
        } else {
            v.type = ValueType::Binary;
            v.bytes = bytes;
        }
        return true;
    }

    void valueLine(const QString &line, int lineNo)
    {
        // A value with no current key is reported but not counted as unread.
        if (!haveKey) {
            error(lineNo, QStringLiteral("value outside of a key"), false);
            return;
        }
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            // The @ form leaves the name empty; writeRegScript turns an empty name back into @.
            pos = 1;
        } else if (!readQuoted(line, pos, name)) {
            error(lineNo, QStringLiteral("value name not closed"));
            return;
        }
        // Spaces are allowed on both sides of "=".
        while (pos < line.size() && line.at(pos).isSpace())
            ++pos;
        if (pos >= line.size() || line.at(pos) != QLatin1Char('=')) {
            error(lineNo, QStringLiteral("\"=\" missing after the value name"));
            return;
        }
        ++pos;
        while (pos < line.size() && line.at(pos).isSpace())
            ++pos;
        const QString data = line.mid(pos).trimmed();

        RegScriptEntry e;
        e.root = root;
        e.path = path;
        e.line = lineNo;
        e.atLine = line.startsWith(QLatin1Char('@'));
        e.value.name = name;
        if (data == QLatin1String("-")) {
            // The entry carries only the name, which is what applyRegScript's removeValue uses.
            e.kind = RegScriptEntry::Kind::DeleteValue;
        } else if (data.startsWith(QLatin1Char('"'))) {
            qsizetype p = 0;
            // The string must end at its closing quote: "a" x is rejected.
            if (!readQuoted(data, p, e.value.text) || p != data.size()) {
                error(lineNo, QStringLiteral("string value not closed"));
                return;
            }
            e.kind = RegScriptEntry::Kind::Value;
            e.value.type = ValueType::String;
        } else if (typedData(data, e.value)) {
            e.kind = RegScriptEntry::Kind::Value;
        } else {
            error(lineNo, QStringLiteral("value data not understood"));
            return;
        }
        script.entries.append(e);
    }
};

} // namespace

QString decodeRegText(const QByteArray &bytes)
{
    // After a byte-order mark, the text is decoded without the Windows-1252 fallback; without one,
    // decodeBytes tests the text for valid UTF-8.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    return decodeBytes(bytes, false);
}

RegScript parseRegScript(const QByteArray &bytes)
{
    RegScript script;
    const QString text = decodeRegText(bytes);
    // The parser starts with no key, and with utf16 off until a version-5 header turns it on.
    LineParser parser{script, false, false, Root::CurrentUser, QString()};
    // The text is split on "\n" only; the trim below drops the "\r" of CRLF line ends.
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool firstContent = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i + 1);
        QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // Only the first non-blank, non-comment line is checked. When it is not a header, the
        // error is recorded and the line is still parsed below.
        if (firstContent) {
            firstContent = false;
            if (line == kHeader4 || line == kHeader5) {
                script.hasHeader = true;
                // This makes later hex(1)/hex(2) data decode as UTF-16LE.
                parser.utf16 = line == kHeader5;
                continue;
            }
            script.errors.append(QStringLiteral("line %1: header missing").arg(lineNo));
        }
        if (line.startsWith(QLatin1Char('['))) {
            parser.keyLine(line, lineNo);
        } else if (line.startsWith(QLatin1Char('"')) || line.startsWith(QLatin1Char('@'))) {
            // A hex block may go on over several lines, each but the last ending in "\".
            const bool hexBlock = line.contains(QLatin1String("=hex"));
            // The continuation lines are consumed through ++i, so the entry keeps the number of
            // its first line and those lines are not visited again.
            while (hexBlock && line.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                line.chop(1);
                line += lines[++i].trimmed();
            }
            parser.valueLine(line, lineNo);
        } else {
            // Such lines are recorded as errors only, not as unread.
            script.errors.append(QStringLiteral("line %1: not a key or value line").arg(lineNo));
        }
    }
    return script;
}

void applyRegScript(const RegScript &script, RegTree &tree)
{
    // Order matters: [-K] followed by [K] leaves an empty K, while the reverse order leaves K
    // removed.
    for (const auto &e : script.entries) {
        switch (e.kind) {
        case RegScriptEntry::Kind::Key:
            tree.ensureKey(e.root, e.path);
            break;
        case RegScriptEntry::Kind::DeleteKey:
            tree.removeKey(e.root, e.path);
            break;
        case RegScriptEntry::Kind::Value:
            tree.setValue(e.root, e.path, e.value);
            break;
        case RegScriptEntry::Kind::DeleteValue:
            tree.removeValue(e.root, e.path, e.value.name);
            break;
        }
    }
}

QByteArray writeRegScript(const RegTree &tree)
{
    // The header is always REGEDIT4, so reading the output back keeps utf16 off and decodes hex(1)
    // data as UTF-8, as it is written below.
    QString out = kHeader4 + QLatin1Char('\n');
    for (const auto &key : tree.keys()) {
        // Each key is preceded by a blank line.
        out += QLatin1String("\n[") + rootName(key.root);
        if (!key.path.isEmpty())
            out += QLatin1Char('\\') + key.path;
        out += QLatin1String("]\n");
        for (const auto &v : key.values) {
            const QString lead =
                (v.name.isEmpty() ? QStringLiteral("@") : escapeQuoted(v.name)) + QLatin1Char('=');
            QString data;
            switch (v.type) {
            case ValueType::String:
                if (hasControlChar(v.text))
                    data = hexData(QStringLiteral("hex(1):"), v.text.toUtf8() + '\0', lead.size());
                else
                    data = escapeQuoted(v.text);
                break;
            case ValueType::DWord:
                // The word is zero-padded to 8 lowercase hex digits: 255 gives dword:000000ff.
                data = QStringLiteral("dword:%1").arg(v.dword, 8, 16, QLatin1Char('0'));
                break;
            case ValueType::Binary:
                data = hexData(QStringLiteral("hex:"), v.bytes, lead.size());
                break;
            }
            out += lead + data + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

} // namespace dv::registry
