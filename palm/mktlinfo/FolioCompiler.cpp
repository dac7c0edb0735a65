/*
 * Compiles a line-based folio script into a handheld database. ParseFolio tokenizes each line and
 * builds a list of FolioObjects: an object keyword opens one, and the keyword lines after it set
 * its numbers, styles, tabs, links, button text and TEXT blocks. CheckLinks then checks references
 * and link counts across the whole list. BuildPdb writes each object as one big-endian record
 * through Writer and prepends the database header and record list. RunFolioCompiler drives both
 * stages from command-line arguments and returns 0, 1 for script or build errors, or 2 for usage
 * and file errors.
 */
#include "palm/mktlinfo/FolioCompiler.h"

#include "core/DVLNGClass.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <limits>

namespace dv::palm
{

namespace
{

// Word is a bare word, Text a quoted string with its escapes resolved, and Reference an @name
// stored without the @.
struct Token {
    enum Type { Word, Text, Reference };
    Type type;
    QString value;
};

struct Keyword {
    const char *name;
    uint8_t number; // number property id, 0 for the others
};

// Ids 1 to 9 are written as the property byte of a record. Id 0 is never used, so NumberProperty's
// 0 result can mean that the word is not a number property.
constexpr Keyword kNumberProperties[] = {
    {"X", 1}, {"Y", 2}, {"W", 3}, {"H", 4}, {"BX", 5}, {"BY", 6}, {"BW", 7}, {"BH", 8}, {"FONT", 9},
};

// The position in this array is the bit set in FolioObject::styles: ALIGN_LEFT is bit 0 and
// STROKE_FIND bit 12. Reordering the array changes the bits written.
constexpr std::array<const char *, 13> kStyleFlags = {
    "ALIGN_LEFT",         "ALIGN_CENTER",      "ALIGN_RIGHT",    "ALIGN_LEFT_START",
    "ALIGN_CENTER_START", "ALIGN_RIGHT_START", "ALIGN_LEFT_END", "ALIGN_CENTER_END",
    "ALIGN_RIGHT_END",    "INVERTED",          "NO_BORDER",      "BUTTON_SCROLL",
    "STROKE_FIND",
};

// The kind of the matched entry is written as the first byte of the object's record.
constexpr std::array<std::pair<const char *, FolioObject::Kind>, 6> kObjects = {{
    {"POPWINDOW", FolioObject::PopWindow},
    {"WINDOW", FolioObject::Window},
    {"LABEL", FolioObject::Label},
    {"POPLIST", FolioObject::PopList},
    {"LIST", FolioObject::List},
    {"TRES", FolioObject::TextResource},
}};

std::optional<FolioObject::Kind> ObjectKind(const QString &word)
{
    // The comparison is exact, so ParseFolio uppercases the word before calling.
    for (const auto &[name, kind] : kObjects)
        if (word == QLatin1String(name))
            return kind;
    return std::nullopt;
}

uint8_t NumberProperty(const QString &word)
{
    for (const Keyword &k : kNumberProperties)
        if (word == QLatin1String(k.name))
            return k.number;
    return 0;
}

// The bit of a style flag, or -1.
int StyleBit(const QString &word)
{
    for (size_t i = 0; i < kStyleFlags.size(); ++i)
        if (word.compare(QLatin1String(kStyleFlags[i]), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Splits a line at spaces and tabs into words, quoted texts and @references. The result is
// appended to tokens; on failure, why receives the German reason and false is returned.
bool Tokenize(const QString &line, QList<Token> &tokens, QString &why)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            ++i;
            continue;
        }
        // Tabs were skipped just above, so only the other control characters and DEL are rejected
        // here.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            why = QStringLiteral("Steuerzeichen im Text");
            return false;
        }
        if (c == QLatin1Char('"')) {
            QString text;
            bool closed = false;
            ++i;
            while (i < n) {
                const QChar d = line.at(i++);
                if (d == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                // Inside quotes a literal tab is kept; any other control character is an error.
                if (d.unicode() < 0x20 && d != QLatin1Char('\t')) {
                    why = QStringLiteral("Steuerzeichen im Text");
                    return false;
                }
                if (d != QLatin1Char('\\')) {
                    text += d;
                    continue;
                }
                // A backslash at the very end of the line stops the scan with closed still false,
                // so it is reported as a missing closing quote.
                if (i >= n)
                    break;
                const QChar e = line.at(i++);
                // Only \", \\, \t and \n are known escapes. For example, "a\tb" yields a, a tab
                // and b.
                if (e == QLatin1Char('"') || e == QLatin1Char('\\'))
                    text += e;
                else if (e == QLatin1Char('t'))
                    text += QLatin1Char('\t');
                else if (e == QLatin1Char('n'))
                    text += QLatin1Char('\n');
                else {
                    why = QStringLiteral("unbekannte Escape-Folge \\%1").arg(e);
                    return false;
                }
            }
            if (!closed) {
                why = QStringLiteral("Text ohne schließendes Anführungszeichen");
                return false;
            }
            tokens.append({Token::Text, text});
            continue;
        }
        const qsizetype start = i;
        // A word also stops at a quote, so TEXT"x" gives the word TEXT followed by the text x.
        while (i < n && line.at(i) != QLatin1Char(' ') && line.at(i) != QLatin1Char('\t') &&
               line.at(i) != QLatin1Char('"'))
            ++i;
        const QString word = line.mid(start, i - start);
        // "@wines" becomes a Reference "wines"; a lone "@" is rejected.
        if (word.startsWith(QLatin1Char('@'))) {
            if (word.size() == 1) {
                why = QStringLiteral("Verweis ohne Namen");
                return false;
            }
            tokens.append({Token::Reference, word.mid(1)});
        } else {
            tokens.append({Token::Word, word});
        }
    }
    return true;
}

std::optional<int> Number(const Token &t, int min, int max)
{
    // Only bare words can be numbers. toInt rejects "12abc", and the bounds are inclusive, so
    // "40000" fails for -32768..32767.
    if (t.type != Token::Word)
        return std::nullopt;
    bool ok = false;
    const int v = t.value.toInt(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// One entry from the tokens from `first` on: one reference, or one or more texts.
bool MakeEntry(const QList<Token> &tokens, qsizetype first, FolioEntry &entry, QString &why)
{
    // Requires first < tokens.size(). ParseFolio calls with 0 only on a non-empty list, and with 1
    // only when TEXT has arguments.
    if (tokens.at(first).type == Token::Reference) {
        if (tokens.size() - first != 1) {
            why = QStringLiteral("nach einem Verweis darf nichts folgen");
            return false;
        }
        entry.reference = tokens.at(first).value;
        return true;
    }
    // Each quoted text becomes one column, so "a" "b" gives two columns. Any entry built here
    // therefore has at least one column.
    for (qsizetype i = first; i < tokens.size(); ++i) {
        if (tokens.at(i).type != Token::Text) {
            why = QStringLiteral("ein Eintrag besteht aus Texten in Anführungszeichen");
            return false;
        }
        entry.columns << tokens.at(i).value;
    }
    return true;
}

// The number of choices an object gives to the objects that link to it.
std::optional<qint64> Choices(const FolioObject &o, QString &why)
{
    // A PopList offers one choice per entry of its only block.
    if (o.kind == FolioObject::PopList) {
        if (o.blocks.size() != 1) {
            why = QStringLiteral("die Auswahlliste \"%1\" braucht genau einen TEXT-Block")
                      .arg(o.name);
            return std::nullopt;
        }
        return o.blocks.first().size();
    }
    // A List offers one choice per row, and all of its blocks must have the same number of rows. A
    // List with no blocks offers 0 choices.
    if (o.kind == FolioObject::List) {
        const qint64 rows = o.blocks.isEmpty() ? 0 : o.blocks.first().size();
        for (const auto &block : o.blocks)
            if (block.size() != rows) {
                why =
                    QStringLiteral("die Blöcke der Liste \"%1\" sind verschieden lang").arg(o.name);
                return std::nullopt;
            }
        return rows;
    }
    why = QStringLiteral("\"%1\" ist keine Liste und kann nicht verknüpft werden").arg(o.name);
    return std::nullopt;
}

// Checks two rules across all objects. Every @reference must name a TextResource. An object with
// LINKS must have as many TEXT blocks as the product of its linked objects' choices: linking a
// PopList of 3 entries and a List of 4 rows requires 12 blocks.
bool CheckLinks(const QList<FolioObject> &objects, QString &error)
{
    QHash<QString, int> byName;
    for (int i = 0; i < objects.size(); ++i)
        if (!objects[i].name.isEmpty())
            byName.insert(objects[i].name, i);
    const auto fail = [&error](int line, const QString &why) {
        error = QStringLiteral("Zeile %1: %2").arg(line).arg(why);
        return false;
    };
    for (const FolioObject &o : objects) {
        for (const auto &block : o.blocks)
            for (const FolioEntry &e : block)
                if (!e.reference.isEmpty()) {
                    const auto it = byName.constFind(e.reference);
                    if (it == byName.cend() || objects[*it].kind != FolioObject::TextResource)
                        return fail(
                            o.line,
                            QStringLiteral("die Textressource \"%1\" fehlt").arg(e.reference));
                }
        if (o.links.isEmpty())
            continue;
        qint64 expected = 1;
        for (const QString &link : o.links) {
            const auto it = byName.constFind(link);
            if (it == byName.cend())
                return fail(o.line, QStringLiteral("das verknüpfte Objekt \"%1\" fehlt").arg(link));
            // Names are unique, because ParseFolio rejects duplicates, so an equal name means the
            // object links to itself.
            if (objects[*it].name == o.name)
                return fail(o.line, QStringLiteral("ein Objekt kann nicht mit sich selbst "
                                                   "verknüpft werden"));
            QString why;
            const auto choices = Choices(objects[*it], why);
            if (!choices)
                return fail(o.line, why);
            // The product is capped at the int maximum so that a long chain of links cannot
            // overflow it.
            expected = std::min<qint64>(expected * *choices, std::numeric_limits<int>::max());
        }
        if (o.blocks.size() != expected)
            return fail(o.line, QStringLiteral("%1 TEXT-Blöcke erwartet, %2 gefunden")
                                    .arg(expected)
                                    .arg(o.blocks.size()));
    }
    return true;
}

// --- Writing ------------------------------------------------------------------------------

class Writer
{
public:
    // Holds the record bytes written so far, most significant byte first. error is filled only by
    // count().
    QByteArray bytes;
    QString error;

    void u8(unsigned v) { bytes.append(char(v & 0xff)); }
    // Writes the high byte first, so 0x1234 becomes 12 34.
    void u16(unsigned v)
    {
        u8(v >> 8);
        u8(v);
    }
    void u32(quint32 v)
    {
        u16(v >> 16);
        u16(v & 0xffff);
    }
    // Each string is encoded by EncodeCp1252 and followed by a zero byte.
    void text(const QString &s) { bytes.append(EncodeCp1252(s)).append('\0'); }
    // A count that must fit its field; false (and an error) when it does not.
    bool count(qsizetype n, qsizetype max, const QString &what, int line)
    {
        if (n > max) {
            error =
                QStringLiteral("Zeile %1: zu viele %2 (höchstens %3)").arg(line).arg(what).arg(max);
            return false;
        }
        return true;
    }
};

// Writes one record in this order: kind, compress flag, name, numbers as id and 16-bit value
// pairs, 32-bit styles, tabs, links, button text, then the blocks. Each list is preceded by its
// count, and any count too large for its field stops the write with false and w.error set.
bool WriteObject(Writer &w, const FolioObject &o, const QHash<QString, int> &index)
{
    w.u8(o.kind);
    w.u8(o.compress ? 1 : 0);
    w.text(o.name);
    if (!w.count(o.numbers.size(), 255, QStringLiteral("Zahlen"), o.line))
        return false;
    w.u8(unsigned(o.numbers.size()));
    for (const auto &[id, value] : o.numbers) {
        w.u8(id);
        // The signed value is stored in two's complement, so -1 is written as FF FF.
        w.u16(uint16_t(value));
    }
    w.u32(o.styles);
    if (!w.count(o.tabs.size(), 255, QStringLiteral("Tabulatoren"), o.line))
        return false;
    w.u8(unsigned(o.tabs.size()));
    for (uint16_t t : o.tabs)
        w.u16(t);
    if (!w.count(o.links.size(), 255, QStringLiteral("Verknüpfungen"), o.line))
        return false;
    w.u8(unsigned(o.links.size()));
    for (const QString &l : o.links)
        w.u16(unsigned(index.value(l)));
    w.text(o.buttonText);
    if (!w.count(o.blocks.size(), 65535, QStringLiteral("TEXT-Blöcke"), o.line))
        return false;
    w.u16(unsigned(o.blocks.size()));
    for (const auto &block : o.blocks) {
        if (!w.count(block.size(), 65535, QStringLiteral("Einträge"), o.line))
            return false;
        w.u16(unsigned(block.size()));
        for (const FolioEntry &e : block) {
            if (!e.reference.isEmpty()) {
                // A text entry always has at least one column, so a column count of 0 marks a
                // reference followed by the text resource's position.
                w.u8(0);
                w.u16(unsigned(index.value(e.reference)));
                continue;
            }
            if (!w.count(e.columns.size(), 255, QStringLiteral("Spalten"), o.line))
                return false;
            w.u8(unsigned(e.columns.size()));
            for (const QString &c : e.columns)
                w.text(c);
        }
    }
    return true;
}

// Converts to seconds since 1904-01-01 UTC, so 1904-01-02 gives 86400. An invalid time gives 0,
// earlier times clamp to 0, and times beyond 32 bits clamp to the maximum.
quint32 PalmSeconds(const QDateTime &t)
{
    static const QDateTime epoch(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 s = t.isValid() ? epoch.secsTo(t) : 0;
    return quint32(std::clamp<qint64>(s, 0, std::numeric_limits<quint32>::max()));
}

} // namespace

// Produces the quoted form that Tokenize reads back, so a"b becomes "a\"b" and a newline becomes
// \n.
QString FolioQuote(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue; // CR and other control characters have no place on the device
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Reads the script line by line. inText lets entry lines follow a TEXT keyword until the next
// keyword line. afterStyle lets a line of bare style flags continue a STYLE line. Blank and #
// lines are skipped without changing either state. Returns the objects, or nullopt with error set
// to "Zeile <n>: <reason>".
std::optional<QList<FolioObject>> ParseFolio(const QString &script, QString &error)
{
    QList<FolioObject> objects;
    bool inText = false;
    bool afterStyle = false;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (qsizetype li = 0; li < lines.size(); ++li) {
        const int lineNo = int(li) + 1;
        QString line = lines.at(li);
        // Lines ending in CR LF are read the same as lines ending in LF.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto fail = [&](const QString &why) {
            error = QStringLiteral("Zeile %1: %2").arg(lineNo).arg(why);
            return std::nullopt;
        };
        const QString trimmed = line.trimmed();
        // # starts a comment only as the first non-blank character; elsewhere it is an ordinary
        // character.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        QList<Token> tokens;
        QString why;
        if (!Tokenize(line, tokens, why))
            return fail(why);
        // A non-blank line either fails to tokenize or yields at least one token, so first is
        // always valid here.
        const Token &first = tokens.first();

        if (first.type != Token::Word) {
            if (!inText || objects.isEmpty())
                return fail(QStringLiteral("Eintrag außerhalb eines TEXT-Blocks"));
            FolioEntry entry;
            if (!MakeEntry(tokens, 0, entry, why))
                return fail(why);
            // blocks.last() exists, because inText is set only by a TEXT line, which appends a
            // block first.
            objects.last().blocks.last().append(entry);
            continue;
        }

        // Keywords are matched in any case; names and texts keep their case.
        const QString word = first.value.toUpper();
        if (const auto kind = ObjectKind(word)) {
            FolioObject o;
            o.kind = *kind;
            o.line = lineNo;
            // "LIST wines" is accepted; "LIST "wines"" and "LIST a b" are rejected.
            if (tokens.size() > 2 || (tokens.size() == 2 && tokens[1].type != Token::Word))
                return fail(QStringLiteral("nach %1 darf nur ein Name stehen").arg(word));
            if (tokens.size() == 2)
                o.name = tokens[1].value;
            // Only Window, PopWindow and Label may be unnamed.
            const bool needsName = o.kind == FolioObject::PopList || o.kind == FolioObject::List ||
                                   o.kind == FolioObject::TextResource;
            if (needsName && o.name.isEmpty())
                return fail(QStringLiteral("%1 braucht einen Namen").arg(word));
            // Names must be unique across the whole script, because CheckLinks and BuildPdb look
            // objects up by name.
            if (!o.name.isEmpty())
                for (const FolioObject &other : std::as_const(objects))
                    if (other.name == o.name)
                        return fail(
                            QStringLiteral("der Name \"%1\" ist schon vergeben").arg(o.name));
            objects.append(o);
            // A new object ends both the TEXT block and the STYLE continuation.
            inText = afterStyle = false;
            continue;
        }

        // A line of style flags alone continues the STYLE line before it.
        if (afterStyle && StyleBit(word) >= 0) {
            // Every token of a continuation line must be a style flag, so "ALIGN_LEFT X" fails.
            // afterStyle stays set, so several continuation lines may follow one STYLE line.
            for (const Token &t : std::as_const(tokens)) {
                const int bit = t.type == Token::Word ? StyleBit(t.value) : -1;
                if (bit < 0)
                    return fail(QStringLiteral("unbekannter Stil \"%1\"").arg(t.value));
                objects.last().styles |= 1u << bit;
            }
            continue;
        }
        if (objects.isEmpty())
            return fail(QStringLiteral("\"%1\" steht vor dem ersten Objekt").arg(first.value));
        FolioObject &o = objects.last();
        // Any other keyword line ends both the TEXT block and the STYLE continuation.
        afterStyle = false;
        inText = false;
        const qsizetype args = tokens.size() - 1;

        if (const uint8_t id = NumberProperty(word)) {
            // "X 10" is accepted; "X" and "X 1 2" fail. A repeated property is appended again, and
            // both values are written.
            const auto v = args == 1 ? Number(tokens[1], -32768, 32767) : std::nullopt;
            if (!v)
                return fail(QStringLiteral("%1 braucht eine ganze Zahl").arg(word));
            o.numbers.append({id, int16_t(*v)});
        } else if (word == QLatin1String("BTEXT")) {
            if (args != 1 || tokens[1].type != Token::Text)
                return fail(QStringLiteral("BTEXT braucht einen Text in Anführungszeichen"));
            o.buttonText = tokens[1].value;
        } else if (word == QLatin1String("STYLE")) {
            if (args < 1)
                return fail(QStringLiteral("STYLE braucht mindestens einen Stil"));
            for (qsizetype i = 1; i < tokens.size(); ++i) {
                const int bit = tokens[i].type == Token::Word ? StyleBit(tokens[i].value) : -1;
                if (bit < 0)
                    return fail(QStringLiteral("unbekannter Stil \"%1\"").arg(tokens[i].value));
                o.styles |= 1u << bit;
            }
            afterStyle = true;
        } else if (word == QLatin1String("TABS")) {
            if (args < 1)
                return fail(QStringLiteral("TABS braucht mindestens eine Position"));
            for (qsizetype i = 1; i < tokens.size(); ++i) {
                const auto v = Number(tokens[i], 0, 65535);
                if (!v)
                    return fail(QStringLiteral("TABS braucht ganze Zahlen"));
                o.tabs << uint16_t(*v);
            }
        } else if (word == QLatin1String("LINKS")) {
            if (args < 1)
                return fail(QStringLiteral("LINKS braucht mindestens einen Namen"));
            for (qsizetype i = 1; i < tokens.size(); ++i) {
                if (tokens[i].type != Token::Word)
                    return fail(QStringLiteral("LINKS braucht Namen"));
                o.links << tokens[i].value;
            }
        } else if (word == QLatin1String("COMPRESS")) {
            if (args != 0)
                return fail(QStringLiteral("nach COMPRESS darf nichts stehen"));
            o.compress = true;
        } else if (word == QLatin1String("TEXT")) {
            // Each TEXT line opens a new block; entries on the same line are optional and go into
            // that block.
            o.blocks.append(QList<FolioEntry>());
            inText = true;
            if (args > 0) {
                FolioEntry entry;
                if (!MakeEntry(tokens, 1, entry, why))
                    return fail(why);
                o.blocks.last().append(entry);
            }
        } else {
            return fail(QStringLiteral("unbekanntes Schlüsselwort \"%1\"").arg(first.value));
        }
    }
    // Links are checked only after all lines are read, because an object may link to one defined
    // later.
    if (!CheckLinks(objects, error))
        return std::nullopt;
    return objects;
}

std::optional<QByteArray> BuildPdb(const QList<FolioObject> &objects, const PdbOptions &options,
                                   QString &error)
{
    const QByteArray name = EncodeCp1252(options.databaseName);
    // The encoded name must be 1 to PdbNameSize - 1 bytes, which leaves room for a terminating
    // zero in the fixed-size name field.
    if (name.isEmpty() || name.size() > PdbNameSize - 1) {
        error = QStringLiteral("Der Datenbankname muss 1 bis %1 Zeichen lang sein.")
                    .arg(PdbNameSize - 1);
        return std::nullopt;
    }
    if (objects.size() > 65535) {
        error = QStringLiteral("Zu viele Objekte (höchstens 65535).");
        return std::nullopt;
    }

    // Maps each name to its position in the object list, which WriteObject uses for links and
    // references.
    QHash<QString, int> index;
    for (int i = 0; i < objects.size(); ++i)
        if (!objects[i].name.isEmpty())
            index.insert(objects[i].name, i);
    QList<QByteArray> records;
    for (const FolioObject &o : objects) {
        Writer w;
        if (!WriteObject(w, o, index)) {
            error = w.error;
            return std::nullopt;
        }
        records << w.bytes;
    }

    Writer file;
    // The name is padded with zero bytes to the fixed field size.
    file.bytes.append(name.leftJustified(PdbNameSize, '\0'));
    const quint32 stamp = PalmSeconds(options.created);
    file.u16(0x0008); // attributes: back the database up at each synchronisation
    file.u16(options.version);
    file.u32(stamp); // created
    file.u32(stamp); // modified
    file.u32(0);     // last backup
    file.u32(0);     // modification number
    file.u32(0);     // application info
    file.u32(0);     // sort info
    // The two four-byte codes are written raw.
    file.bytes.append("Info", 4);
    file.bytes.append("TlIf", 4);
    file.u32(quint32(records.size())); // unique-id seed
    file.u32(0);                       // next record list
    file.u16(unsigned(records.size()));
    // Every header field must add up exactly to PdbHeaderSize; this is checked only in debug
    // builds.
    Q_ASSERT(file.bytes.size() == PdbHeaderSize);

    // The first record starts after the header, 8 bytes per record-list entry and the 2-byte gap.
    // With 3 records, that is PdbHeaderSize + 26, and each later offset grows by the size of the
    // record before it.
    quint32 offset = quint32(PdbHeaderSize + 8 * records.size() + 2);
    for (int i = 0; i < records.size(); ++i) {
        file.u32(offset);
        file.u8(0); // record attributes
        file.u8(0); // unique id, 3 bytes
        // The 3-byte unique id is a zero high byte followed by i + 1, so ids start at 1.
        file.u16(unsigned(i + 1));
        offset += quint32(records[i].size());
    }
    file.u16(0); // the customary gap before the first record
    for (const QByteArray &r : std::as_const(records))
        file.bytes.append(r);
    return file.bytes;
}

// Options of the form /v<n> may appear anywhere and set the version; the remaining arguments are
// positional. The export passes script, output and a database name.
int RunFolioCompiler(const QStringList &arguments, QString &messages)
{
    const QString usage = QStringLiteral(
        "Aufruf: mktlinfo <Skript> <Ausgabe.pdb> [<Datenbankname> [<Bild.pdb>]] [/v<Version>]\n");
    QStringList positional;
    uint16_t version = 0;
    for (const QString &a : arguments) {
        // The prefix is matched in any case, so /V12 gives version 12. A bare "/v" fails toUInt
        // and returns 2.
        if (a.startsWith(QLatin1String("/v"), Qt::CaseInsensitive)) {
            bool ok = false;
            const uint v = a.mid(2).toUInt(&ok);
            if (!ok || v > 65535) {
                messages += QStringLiteral("Ungültige Version \"%1\".\n").arg(a) + usage;
                return 2;
            }
            version = uint16_t(v);
        } else {
            positional << a;
        }
    }
    // The banner follows option parsing, so a bad /v message is not preceded by it.
    messages += QLatin1String(CompilerBanner) + QLatin1Char('\n');
    if (positional.size() < 2 || positional.size() > 4) {
        messages += usage;
        return 2;
    }
    if (positional.size() == 4) {
        // A fourth positional, an image database, is refused with code 2.
        messages += QStringLiteral("Bilddatenbanken werden nicht unterstützt.\n");
        return 2;
    }

    const QString input = positional[0];
    const QString output = positional[1];
    QFile in(input);
    // Scripts larger than 256 MiB are refused before reading, and reported as unreadable.
    constexpr qint64 maxScript = 256LL * 1024 * 1024;
    if (!in.open(QIODevice::ReadOnly) || in.size() > maxScript) {
        messages += QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.\n").arg(input);
        return 2;
    }
    const QString script = DecodeLegacyText(in.readAll());
    in.close();

    QString error;
    const auto objects = ParseFolio(script, error);
    if (!objects) {
        messages += QStringLiteral("%1: %2\n").arg(input, error);
        return 1;
    }
    PdbOptions options;
    // Without a third positional, the database name is the output's base name: "out/WWein.pdb"
    // gives "WWein" and "a.b.pdb" gives "a.b".
    options.databaseName =
        positional.size() >= 3 ? positional[2] : QFileInfo(output).completeBaseName();
    options.version = version;
    options.created = QDateTime::currentDateTimeUtc();
    const auto pdb = BuildPdb(*objects, options, error);
    if (!pdb) {
        messages += error + QLatin1Char('\n');
        return 1;
    }

    // QSaveFile replaces the output file only on a successful commit, so a failed write leaves any
    // earlier file untouched.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly) || out.write(*pdb) != pdb->size() || !out.commit()) {
        messages += QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.\n").arg(output);
        return 2;
    }
    messages +=
        QStringLiteral("%1 Objekte nach \"%2\" geschrieben.\n").arg(objects->size()).arg(output);
    return 0;
}

} // namespace dv::palm
