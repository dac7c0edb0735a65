/*
 * Parses a spreadsheet format string into up to four token sections. SetMask splits the string at
 * semicolons outside double quotes and gives each non-empty piece to a SectionParser. The parser
 * walks the piece one character or one run of letters at a time, appending tokens and setting the
 * section's flags. It then marks where the number begins in finish. lastDateToken links the date
 * steps: an m after an hour becomes minutes, and an s turns a preceding month back into minutes.
 */
#include "exchange/ExcelMask.h"

namespace
{

using K = TMaskTokenKind;

// ElapsedHours is included so that the mm in "[h]:mm" is read as minutes.
bool isHour(K k)
{
    return k == K::Hour || k == K::Hour2 || k == K::Hour12 || k == K::Hour2_12 ||
           k == K::ElapsedHours;
}

bool isElapsed(K k)
{
    return k == K::ElapsedHours || k == K::ElapsedMinutes || k == K::ElapsedSeconds;
}

// Lets a "." after seconds start a fraction of a second rather than a decimal point.
bool isSecond(K k)
{
    return k == K::Second || k == K::Second2 || k == K::ElapsedSeconds;
}

bool isDigit(K k)
{
    return k == K::DigitOptional || k == K::DigitZero || k == K::DigitBlank;
}

struct ColourName {
    const char *name;
    QRgb rgb;
};

// Compared with the upper-cased bracket content; content matching neither these nor an elapsed
// code adds nothing.
constexpr ColourName colourNames[] = {
    {"BLACK", qRgb(0, 0, 0)},       {"CYAN", qRgb(0, 255, 255)},   {"MAGENTA", qRgb(255, 0, 255)},
    {"WHITE", qRgb(255, 255, 255)}, {"BLUE", qRgb(0, 0, 255)},     {"GREEN", qRgb(0, 255, 0)},
    {"RED", qRgb(255, 0, 0)},       {"YELLOW", qRgb(255, 255, 0)},
};

// Keeps a reference to the text, so the text must outlive parse().
class SectionParser
{
public:
    explicit SectionParser(const QString &text) : s(text) {}

    TMaskSection parse()
    {
        while (i < s.size())
            step();
        finish();
        return sec;
    }

private:
    const QString &s;
    qsizetype i = 0;
    TMaskSection sec;
    int lastDateToken = -1; // index of the last date/time token in sec.tokens

    void add(K kind, const QString &text = QString()) { sec.tokens.append({kind, text}); }

    void addDate(K kind)
    {
        add(kind);
        lastDateToken = int(sec.tokens.size()) - 1;
        sec.dateTime = true;
    }

    // Only # and 0 after the point count as decimals. Each placeholder resets the scale, so only
    // commas after the last one count: in "#,##0,," the scale ends at 2.
    void digit(K kind)
    {
        add(kind);
        if (sec.decimalPoint && kind != K::DigitBlank)
            ++sec.decimals;
        sec.thousandsScale = 0;
    }

    void step()
    {
        const QChar c = s[i];
        // Format codes are read without regard to case, as spreadsheet programs read them:
        // DD.MM.YYYY is the same date as dd.mm.yyyy.
        switch (c.toLower().unicode()) {
        // A quote without its closing quote drops the rest of the section.
        case '"': {
            const qsizetype end = s.indexOf(QLatin1Char('"'), i + 1);
            if (end < 0) {
                i = s.size();
                return;
            }
            add(K::LiteralString, s.mid(i + 1, end - i - 1));
            i = end + 1;
            return;
        }
        case '#':
            digit(K::DigitOptional);
            break;
        case '0':
            digit(K::DigitZero);
            break;
        case '?':
            digit(K::DigitBlank);
            break;
        // "ss.00" with i on the dot gives n = 2, a SecondFraction with text "00", and i moves
        // forward by 3.
        case '.':
            // Tenths, hundredths or thousandths of a second (mm:ss.0): part of the time, not
            // a number's decimals.
            if (!sec.tokens.isEmpty() && isSecond(sec.tokens.last().kind) && i + 1 < s.size() &&
                s[i + 1] == QLatin1Char('0')) {
                qsizetype n = 1;
                while (i + 1 + n < s.size() && s[i + 1 + n] == QLatin1Char('0'))
                    ++n;
                addDate(K::SecondFraction);
                sec.tokens.last().text = QString(n, QLatin1Char('0'));
                i += 1 + n;
                return;
            }
            sec.decimalPoint = true;
            add(K::DecimalPoint);
            sec.decimalPos = int(sec.tokens.size()) - 1;
            break;
        // Adds no token; only the flags and the scale record the comma.
        case ',':
            sec.thousands = true;
            ++sec.thousandsScale;
            break;
        case '%':
            sec.percent = true;
            add(K::Percent);
            break;
        // Skipped; the fill character after it is read on the next step like any other.
        case '*':
            break;
        // Takes the next character as a literal and skips both; at the end of the text i passes
        // the size and the loop stops.
        case '\\':
            if (i + 1 < s.size())
                add(K::Literal, QString(s[i + 1]));
            i += 2;
            return;
        // Stands for one blank; the character after the underscore is skipped.
        case '_':
            add(K::Literal, QStringLiteral(" "));
            i += 2;
            return;
        case '[':
            bracket();
            return;
        case 'd':
        case 'h':
        case 'm':
        case 's':
        case 'y':
            dateRun(c.toLower().toLatin1());
            return;
        // An 'a' that starts no AM/PM marker is kept as a literal.
        case 'a':
            if (ampm())
                return;
            add(K::Literal, QString(c));
            break;
        default:
            add(K::Literal, QString(c));
            break;
        }
        ++i;
    }

    void bracket()
    {
        const qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
        if (end < 0) {
            i = s.size();
            return;
        }
        const QString content = s.mid(i + 1, end - i - 1).toUpper();
        i = end + 1;
        if (content == QLatin1String("H") || content == QLatin1String("HH"))
            add(K::ElapsedHours);
        else if (content == QLatin1String("M") || content == QLatin1String("MM"))
            add(K::ElapsedMinutes);
        else if (content == QLatin1String("S") || content == QLatin1String("SS"))
            add(K::ElapsedSeconds);
        else
            for (const ColourName &cn : colourNames)
                if (content == QLatin1String(cn.name))
                    sec.colour = cn.rgb;
        // Only an elapsed token makes the section a time; a colour bracket leaves the flags alone.
        if (!sec.tokens.isEmpty() && isElapsed(sec.tokens.last().kind)) {
            sec.dateTime = true;
            lastDateToken = int(sec.tokens.size()) - 1;
        }
    }

    K lastDateKind() const
    {
        return lastDateToken >= 0 ? sec.tokens[lastDateToken].kind : K::Literal;
    }

    // Counts the run case-insensitively: "yyy" gives n = 3 and Year4, "mmmmm" gives MonthLetter,
    // and four or more d give DayLong.
    void dateRun(char letter)
    {
        qsizetype n = 0;
        while (i + n < s.size() && s[i + n].toLower() == QLatin1Char(letter))
            ++n;
        i += n;
        switch (letter) {
        case 'y':
            addDate(n <= 2 ? K::Year2 : K::Year4);
            break;
        case 'd':
            addDate(n == 1 ? K::DayNumber : n == 2 ? K::Day2 : n == 3 ? K::DayShort : K::DayLong);
            break;
        case 'h':
            addDate(n == 1 ? K::Hour : K::Hour2);
            break;
        // Literals such as ':' do not move lastDateToken, so in "hh:mm" the m follows Hour2 and
        // becomes Minute2.
        case 'm':
            if (isHour(lastDateKind()))
                addDate(n == 1 ? K::Minute : K::Minute2);
            else
                addDate(n == 1   ? K::MonthNumber
                        : n == 2 ? K::Month2
                        : n == 3 ? K::MonthShort
                        : n == 4 ? K::MonthLong
                                 : K::MonthLetter);
            break;
        // In "mm:ss" the mm was read as Month2 because no hour came before it; the s turns it into
        // Minute2.
        case 's':
            if (lastDateKind() == K::MonthNumber)
                sec.tokens[lastDateToken].kind = K::Minute;
            else if (lastDateKind() == K::Month2)
                sec.tokens[lastDateToken].kind = K::Minute2;
            addDate(n == 1 ? K::Second : K::Second2);
            break;
        }
    }

    // Tries "am/pm" before "a/p". The nearest earlier Hour or Hour2 becomes its 12-hour kind.
    bool ampm()
    {
        static const char *const markers[] = {"am/pm", "a/p"};
        for (const char *m : markers) {
            const QLatin1String marker(m);
            const QString text = s.mid(i, marker.size());
            if (text.compare(marker, Qt::CaseInsensitive) != 0)
                continue;
            add(K::AmPm, text);
            sec.dateTime = true;
            for (int t = int(sec.tokens.size()) - 2; t >= 0; --t) {
                K &k = sec.tokens[t].kind;
                if (k == K::Hour || k == K::Hour2) {
                    k = (k == K::Hour) ? K::Hour12 : K::Hour2_12;
                    break;
                }
            }
            lastDateToken = int(sec.tokens.size()) - 1;
            i += marker.size();
            return true;
        }
        return false;
    }

    // Inserts NumberStart before the first digit placeholder or decimal point and shifts
    // decimalPos past it. When that token is a digit placeholder, the section counts as a number
    // even if it holds date tokens.
    void finish()
    {
        for (int t = 0; t < sec.tokens.size(); ++t) {
            const K k = sec.tokens[t].kind;
            if (!isDigit(k) && k != K::DecimalPoint)
                continue;
            sec.tokens.insert(t, {K::NumberStart, QString()});
            if (sec.decimalPos >= t)
                ++sec.decimalPos;
            if (isDigit(k))
                sec.dateTime = false;
            break;
        }
        if (sec.thousandsScale > 4)
            sec.thousandsScale = 4;
    }
};

} // namespace

// The sections are cleared before the length check, so a throw leaves none.
void TExcelMask::SetMask(const QString &mask)
{
    for (auto &slot : m_sections)
        slot.reset();
    m_mask.clear();
    if (mask.size() > MaxMaskLength)
        throw EExcelMask(QStringLiteral("Format string more than 255 characthers"));
    m_mask = mask;

    int slot = 0;
    qsizetype start = 0;
    bool inQuotes = false;
    // Runs to i == size so that the last section is closed. Sections after the fourth are ignored.
    for (qsizetype i = 0; i <= mask.size() && slot < 4; ++i) {
        const bool atEnd = i == mask.size();
        if (!atEnd && mask[i] == QLatin1Char('"'))
            inQuotes = !inQuotes;
        if (!atEnd && (inQuotes || mask[i] != QLatin1Char(';')))
            continue;
        const QString text = mask.mid(start, i - start);
        // An empty piece still uses a slot: ";;0" fills only slot 2.
        if (!text.isEmpty())
            m_sections[slot] = SectionParser(text).parse();
        ++slot;
        start = i + 1;
    }
}
