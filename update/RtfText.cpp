/*
 * Turns RTF bytes into runs of text, each with one bold, italic and underline look. Parser reads
 * the bytes once, keeping a stack of State, one per open group, so a group inherits its parent's
 * look and skip flag and loses its changes at '}'. Plain bytes are buffered and decoded as
 * Windows-1252 only on a flush, which happens before every group change, look change or Unicode
 * character, so each buffered piece gets the look it was written in. Adjacent text of the same
 * look is merged into one run. Input that does not begin with "{\rtf" is decoded as plain text
 * instead.
 */
#include "update/RtfText.h"

#include "core/DVLNGClass.h"

#include <QHash>
#include <QSet>
#include <QVector>

#include <algorithm>

namespace dv::update
{

namespace
{

// Destinations whose content is not text of the document.
const QSet<QByteArray> &skippedDestinations()
{
    // Matched against the control word as read, case-sensitive; a match sets skip on the current
    // group, which drops its text until the group closes.
    static const QSet<QByteArray> names = {"fonttbl",
                                           "colortbl",
                                           "stylesheet",
                                           "info",
                                           "pict",
                                           "object",
                                           "header",
                                           "headerl",
                                           "headerr",
                                           "headerf",
                                           "footer",
                                           "footerl",
                                           "footerr",
                                           "footerf",
                                           "listtable",
                                           "listoverridetable",
                                           "rsidtbl",
                                           "generator",
                                           "xmlnstbl",
                                           "themedata",
                                           "colorschememapping",
                                           "datastore",
                                           "latentstyles",
                                           "pgdsctbl",
                                           "fldinst",
                                           "filetbl",
                                           "revtbl",
                                           "mmathPr",
                                           "bkmkstart",
                                           "bkmkend",
                                           "footnote",
                                           "annotation",
                                           "field_inst"};
    return names;
}

// Copied onto each new group, so a group starts with its parent's look and skip flag.
struct State {
    bool skip = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int unicodeSkip = 1; // characters that stand in for a "\u" character
};

// Deeper nesting than this is read into the innermost kept group.
constexpr int kMaxDepth = 256;

class Parser
{
public:
    explicit Parser(const QByteArray &bytes) : m_in(bytes) {}

    QList<RtfRun> run()
    {
        // The root state is never popped, so a stray '}' cannot empty the stack.
        m_states.append(State());
        while (m_pos < m_in.size()) {
            const char c = m_in[m_pos++];
            switch (c) {
            case '{':
                flushBytes();
                if (m_states.size() < kMaxDepth)
                    m_states.append(m_states.last());
                else
                    ++m_overflow;
                break;
            case '}':
                flushBytes();
                if (m_overflow > 0)
                    --m_overflow;
                else if (m_states.size() > 1)
                    m_states.removeLast();
                break;
            case '\\':
                control();
                break;
            // Raw line breaks are not text in RTF; breaks come from "\par" and the like.
            case '\r':
            case '\n':
                break;
            default:
                byteChar(static_cast<quint8>(c));
                break;
            }
        }
        flushBytes();
        return m_runs;
    }

private:
    State &state() { return m_states.last(); }

    void control()
    {
        // A backslash as the last byte is dropped.
        if (m_pos >= m_in.size())
            return;
        const char c = m_in[m_pos];
        if (!isLetter(c)) {
            ++m_pos;
            symbol(c);
            return;
        }
        const qsizetype start = m_pos;
        // Words are cut at 32 letters; a longer word continues as plain text.
        while (m_pos < m_in.size() && isLetter(m_in[m_pos]) && m_pos - start < 32)
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        if (m_pos < m_in.size() && m_in[m_pos] == '-') {
            negative = true;
            ++m_pos;
        }
        int digits = 0;
        while (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
            if (digits++ < 10)
                param = param * 10 + (m_in[m_pos] - '0');
            hasParam = true;
            ++m_pos;
        }
        if (negative)
            param = -param;
        // One space after a control word is its delimiter, not text.
        if (m_pos < m_in.size() && m_in[m_pos] == ' ')
            ++m_pos;
        controlWord(word, hasParam, param);
    }

    void symbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            byteChar(static_cast<quint8>(c));
            break;
        case '\'': {
            int value = 0;
            int n = 0;
            // Up to two hex digits: "\'e9" gives 0xE9, "\'4" before a non-hex byte gives 0x04,
            // none gives nothing.
            while (n < 2 && m_pos < m_in.size() && hexValue(m_in[m_pos]) >= 0) {
                value = value * 16 + hexValue(m_in[m_pos++]);
                ++n;
            }
            if (n > 0)
                byteChar(static_cast<quint8>(value));
            break;
        }
        case '~':
            text(QString(QChar(0x00A0)));
            break;
        case '_':
            text(QString(QChar(0x2011)));
            break;
        // Marks the rest of the current group as skipped, since the State is per group this ends
        // at its '}'.
        case '*':
            state().skip = true;
            break;
        case '\r':
        case '\n':
            text(QStringLiteral("\n"));
            break;
        default: // "\-" and everything unknown: nothing to show
            break;
        }
    }

    void controlWord(const QByteArray &word, bool hasParam, qint64 param)
    {
        // Words that stand for one character.
        static const QHash<QByteArray, char16_t> characters = {
            {"par", u'\n'},        {"line", u'\n'},    {"sect", u'\n'},    {"page", u'\n'},
            {"tab", u'\t'},        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"endash", 0x2013}, {"emdash", 0x2014}};
        State &s = state();
        // "\b" and "\b1" turn bold on, "\b0" turns it off.
        const bool on = !hasParam || param != 0;
        if (skippedDestinations().contains(word)) {
            s.skip = true;
        } else if (const auto c = characters.constFind(word); c != characters.cend()) {
            text(QString(QChar(*c)));
        } else if (word == "uc") {
            s.unicodeSkip = hasParam ? int(std::clamp<qint64>(param, 0, 16)) : 1;
        } else if (word == "u" && hasParam) {
            // Parameters are signed 16-bit: -3913 becomes 61623; the quint16 cast keeps only the
            // low 16 bits of anything larger.
            const quint16 unit = static_cast<quint16>(param < 0 ? param + 65536 : param);
            text(QString(QChar(unit)));
            skipFallback(s.unicodeSkip);
        } else if (word == "b" || word == "i" || word == "ul" || word == "ulnone" ||
                   word == "plain") {
            // Text so far keeps the look it was written in.
            flushBytes();
            if (word == "b" || word == "plain")
                s.bold = word == "b" && on;
            if (word == "i" || word == "plain")
                s.italic = word == "i" && on;
            if (word != "b" && word != "i")
                s.underline = word == "ul" && on;
        }
    }

    // Skips the characters that readers without "\u" show instead: plain bytes or "\'hh".
    void skipFallback(int count)
    {
        for (int i = 0; i < count && m_pos < m_in.size(); ++i) {
            const char c = m_in[m_pos];
            if (c == '{' || c == '}')
                return;
            if (c == '\\') {
                if (m_pos + 1 < m_in.size() && m_in[m_pos + 1] == '\'') {
                    m_pos += 2;
                    for (int n = 0; n < 2 && m_pos < m_in.size() && hexValue(m_in[m_pos]) >= 0; ++n)
                        ++m_pos;
                    continue;
                }
                return;
            }
            ++m_pos;
        }
    }

    void byteChar(quint8 b)
    {
        if (state().skip)
            return;
        m_bytes.append(char(b));
    }

    void text(const QString &t)
    {
        if (state().skip)
            return;
        flushBytes();
        append(t);
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QByteArray bytes = m_bytes;
        m_bytes.clear();
        // Decoded with the current look, which is why every look or group change flushes first.
        append(DecodeCp1252(bytes));
    }

    void append(const QString &t)
    {
        const State &s = state();
        // Only a change of look starts a new run, so formatting words that change nothing split no
        // text.
        if (!m_runs.isEmpty()) {
            RtfRun &last = m_runs.last();
            if (last.bold == s.bold && last.italic == s.italic && last.underline == s.underline) {
                last.text += t;
                return;
            }
        }
        m_runs.append(RtfRun{t, s.bold, s.italic, s.underline});
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // A reference to the caller's bytes: the Parser must not outlive them.
    const QByteArray &m_in;
    qsizetype m_pos = 0;
    QVector<State> m_states;
    int m_overflow = 0;
    QByteArray m_bytes; // plain bytes not yet decoded, all of the current state's look
    QList<RtfRun> m_runs;
};

} // namespace

QList<RtfRun> ReadRtf(const QByteArray &bytes)
{
    // The test is exact: leading whitespace or a byte-order mark makes the input plain text,
    // returned as one run, or none when it decodes empty.
    if (!bytes.startsWith("{\\rtf")) {
        const QString text = DecodeLegacyText(bytes);
        return text.isEmpty() ? QList<RtfRun>{} : QList<RtfRun>{RtfRun{text}};
    }
    return Parser(bytes).run();
}

// Joins the runs in order, dropping their looks.
QString RtfPlainText(const QList<RtfRun> &runs)
{
    QString text;
    for (const RtfRun &r : runs)
        text += r.text;
    return text;
}

} // namespace dv::update
