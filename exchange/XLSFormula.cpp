// Parsed formulas (reverse Polish token arrays) turned back into formula text.
#include "exchange/XLSInternal.h"

#include <cstring>

namespace
{

// Turns a zero-based column into letters counting A to Z, then AA on. For example, col 27 gives c
// = 28, which yields 'B', then c = 1 yields 'A', so "AB".
QString columnName(int col)
{
    QString name;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// Absolute parts get a leading $, and the row is shown one-based. For example, row 4, col 2, both
// absolute gives "$C$5".
QString cellText(int row, int col, bool rowRel, bool colRel)
{
    return (colRel ? QString() : QStringLiteral("$")) + columnName(col) +
           (rowRel ? QString() : QStringLiteral("$")) + QString::number(row + 1);
}

// Inner quotes are doubled, so a"b becomes "a""b".
QString quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// Formula text of the token array; the operand layouts depend on the file version.
class FormulaDecoder
{
public:
    // Clears the shared chain store, so chains from an earlier decode are no longer valid; only
    // one decoder may use a store at a time.
    FormulaDecoder(XLSTextChains &chains, int version, const quint8 *tokens, int length,
                   const quint8 *extra, int extraLength, int baseRow, int baseCol)
        : chains(chains), v(version), t(tokens), len(length), x(extra), xlen(extraLength),
          baseRow(baseRow), baseCol(baseCol)
    {
        // The store is owned by the reader and reused for every formula, which is why the decoder
        // only refers to it.
        chains.clear();
    }

    // Hooks into the reader's lists and texts.
    std::function<QString(int)> errorText;
    std::function<QString(const quint8 *, int, bool)> text8or16;
    std::function<QString(int)> name;
    std::function<QString(int)> externName;
    std::function<QString(int, int, int, bool)> sheetRef; // (index, first, last, biff8)
    QString strTrue, strFalse;
    QChar sep;

    // Decodes the tokens; the text is then resultLength() characters long and made by text().
    void run();
    // Used by DecodeFormula to charge the result's size against the work budget.
    qint64 resultLength() const { return stack.empty() ? 0 : stack.back().length; }
    QString text() const
    {
        // Only the top entry is the result, and anything left below it is ignored.
        return stack.empty() ? QStringLiteral("[ERROR]") : chains.text(stack.back());
    }

private:
    using Chain = XLSTextChains::Chain;

    XLSTextChains &chains;
    int v;
    const quint8 *t;
    int len;
    const quint8 *x;
    int xlen;
    int baseRow, baseCol;
    // pos walks the tokens and xpos walks the extra data, which array tokens consume in the order
    // they appear.
    int pos = 0;
    int xpos = 0;
    std::vector<Chain> stack;
    // Set by the older-version tokens 0x1A and 0x1B; while set, name tokens look up external
    // names.
    bool inExternal = false;
    bool done = false;

    static const QString missing;

    bool has(int n) const { return pos + n <= len; }
    bool hasExtra(int n) const { return xpos + n <= xlen; }
    void push(const QString &text) { stack.push_back(chains.make(text)); }
    // The pushed text becomes the result, because run() stops at once.
    void end(const QString &text)
    {
        push(text);
        done = true;
    }
    void unknown(int token) { end(QStringLiteral("Unknown ptg[%1]").arg(hex2(token))); }
    // An empty stack yields the placeholder instead of failing, so malformed tokens still give
    // text.
    Chain pop()
    {
        if (stack.empty())
            return chains.make(missing);
        const Chain c = stack.back();
        stack.pop_back();
        return c;
    }
    // The top text with the given texts around it.
    void wrapTop(const QString &before, const QString &after)
    {
        Chain c = pop();
        if (!before.isEmpty())
            chains.prepend(c, before);
        if (!after.isEmpty())
            chains.append(c, after);
        stack.push_back(c);
    }

    QString ref(bool relative);
    QString area(bool relative);
    void binary(const QString &op);
    void function(int index, int count, bool fixed);
    bool arrayConstant();
    void ref3d(bool isArea, bool isError);
};

const QString FormulaDecoder::missing = QStringLiteral("<Val missing>");

// In version 6 the row is 16-bit and the column word carries 0x4000 for a relative row and 0x8000
// for a relative column. Relative offsets used for shared formulas are added to the base and wrap,
// so base row 10 with stored 0xFFFF gives 9.
QString FormulaDecoder::ref(bool relative)
{
    int row, col;
    bool rowRel, colRel;
    if (v == 6) {
        row = le16(t + pos);
        const int c = le16(t + pos + 2);
        rowRel = c & 0x4000;
        colRel = c & 0x8000;
        col = c & (relative ? 0xFF : 0x3FFF);
        if (relative && rowRel)
            row = (baseRow + qint16(row)) & 0xFFFF;
        if (relative && colRel)
            col = (baseCol + qint8(col)) & 0xFF;
        pos += 4;
    } else {
        // Older versions keep the flags in the row word (0x8000 for row, 0x4000 for column) and a
        // column byte. The 14-bit row is signed at 0x2000, so 0x3FFF means -1.
        const int r = le16(t + pos);
        rowRel = r & 0x8000;
        colRel = r & 0x4000;
        row = r & 0x3FFF;
        col = t[pos + 2];
        if (relative && rowRel)
            row = (baseRow + ((row & 0x2000) ? row - 0x4000 : row)) & 0x3FFF;
        if (relative && colRel)
            col = (baseCol + qint8(col)) & 0xFF;
        pos += 3;
    }
    return cellText(row, col, rowRel, colRel);
}

QString FormulaDecoder::area(bool relative)
{
    int r1, r2, c1, c2;
    if (v == 6) {
        r1 = le16(t + pos);
        r2 = le16(t + pos + 2);
        c1 = le16(t + pos + 4);
        c2 = le16(t + pos + 6);
        pos += 8;
    } else {
        // The older flags are moved into bits 0x4000 and 0x8000 of the column value so the corner
        // lambda handles both layouts alike.
        const int a = le16(t + pos), b = le16(t + pos + 2);
        // Move the older layout's flags to where the newer one keeps them.
        r1 = a & 0x3FFF;
        r2 = b & 0x3FFF;
        c1 = t[pos + 4] | ((a & 0x8000) ? 0x4000 : 0) | ((a & 0x4000) ? 0x8000 : 0);
        c2 = t[pos + 5] | ((b & 0x8000) ? 0x4000 : 0) | ((b & 0x4000) ? 0x8000 : 0);
        pos += 6;
    }
    auto corner = [&](int row, int c) {
        const bool rowRel = c & 0x4000, colRel = c & 0x8000;
        int col = c & (relative ? 0xFF : 0x3FFF);
        if (relative && rowRel) {
            const int off = v == 6 ? qint16(row) : ((row & 0x2000) ? row - 0x4000 : row);
            row = (baseRow + off) & (v == 6 ? 0xFFFF : 0x3FFF);
        }
        if (relative && colRel)
            col = (baseCol + qint8(col)) & 0xFF;
        return cellText(row, col, rowRel, colRel);
    };
    return corner(r1, c1) + QLatin1Char(':') + corner(r2, c2);
}

// The right operand is popped first because it was pushed last, and no parentheses are added;
// those come from token 0x15. For example, A1 and B1 with "+" give "A1+B1". With fewer than two
// entries the placeholder is pushed.
void FormulaDecoder::binary(const QString &op)
{
    if (stack.size() < 2) {
        push(missing);
        return;
    }
    const Chain right = pop();
    Chain left = pop();
    chains.append(left, op);
    chains.join(left, right);
    stack.push_back(left);
}

// Fixed-argument functions take their count from TExcelFunctions MinArgs; an unknown index prints
// "?<n>?" and takes one argument. Too few stack entries clear the stack and end decoding. For
// example, two arguments "A1" and "B1" of SUM give "SUM(A1,B1)" with a comma separator.
void FormulaDecoder::function(int index, int count, bool fixed)
{
    QString fname;
    if (index < 0 || index >= ExcelFunctionCount) {
        fname = QStringLiteral("?<%1>?").arg(index);
        if (fixed)
            count = 1;
    } else {
        fname = QString::fromLatin1(TExcelFunctions[index].Name);
        if (fixed)
            count = TExcelFunctions[index].MinArgs;
    }
    if (count > int(stack.size())) {
        stack.clear();
        end(missing);
        return;
    }
    auto arg = stack.end() - count;
    Chain call;
    if (!fixed && count > 0 && !fname.isEmpty() && fname[0].isDigit()) {
        // A call through the first argument (add-in and macro functions).
        call = *arg++;
        chains.append(call, QStringLiteral("("));
    } else {
        call = chains.make(fname + QLatin1Char('('));
    }
    for (bool first = true; arg != stack.end(); ++arg, first = false) {
        if (!first)
            chains.append(call, QString(sep));
        chains.join(call, *arg);
    }
    chains.append(call, QStringLiteral(")"));
    // The arguments are dropped only after the call text is built from them.
    stack.resize(stack.size() - size_t(count));
    stack.push_back(call);
}

// Reads a column count minus 1 (a byte) and a row count minus 1 (16-bit) from the extra data, then
// each element in row order. Running out of extra data returns false, which makes the caller end
// with [ERROR]. An unknown element type ends decoding with its own message and returns true.
bool FormulaDecoder::arrayConstant()
{
    if (!hasExtra(3))
        return false;
    int cols = x[xpos] + 1;
    if (v < 6 && cols == 1 && x[xpos] == 0xFF)
        cols = 256;
    const int rows = le16(x + xpos + 1) + 1;
    xpos += 3;
    QStringList rowTexts;
    for (int r = 0; r < rows; ++r) {
        QStringList elems;
        for (int c = 0; c < cols; ++c) {
            if (!hasExtra(1))
                return false;
            const int type = x[xpos++];
            if (type == 1) {
                if (!hasExtra(8))
                    return false;
                double d;
                std::memcpy(&d, x + xpos, 8);
                xpos += 8;
                elems.append(xlsFormatNumber(d));
            } else if (type == 2) {
                int n;
                bool wide = false;
                // Version 6 strings have a 16-bit length and an option byte; older ones have a
                // one-byte length.
                if (v == 6) {
                    if (!hasExtra(3))
                        return false;
                    n = le16(x + xpos);
                    wide = x[xpos + 2] & 0x01;
                    xpos += 3;
                } else {
                    if (!hasExtra(1))
                        return false;
                    n = x[xpos++];
                }
                const int bytes = wide ? 2 * n : n;
                if (!hasExtra(bytes))
                    return false;
                elems.append(quoted(text8or16(x + xpos, n, wide)));
                xpos += bytes;
            } else {
                end(QStringLiteral("Bad element ID#%1 in array").arg(type));
                return true;
            }
        }
        rowTexts.append(elems.join(sep));
    }
    // One row gives "{1,2}"; several give "{{1,2},{3,4}}" when the separator is a comma.
    if (rows == 1)
        push(QLatin1Char('{') + rowTexts.first() + QLatin1Char('}'));
    else
        push(QStringLiteral("{{") + rowTexts.join(QLatin1String("}") + sep + QLatin1String("{")) +
             QStringLiteral("}}"));
    return true;
}

// Version 6 stores a 16-bit EXTERNSHEET index. Older versions use a 14-byte header: a signed
// extern index at 0 and signed first and last sheets at 10 and 12. Error variants step over the
// cell bytes and show #REF!, and the cells are always decoded as absolute.
void FormulaDecoder::ref3d(bool isArea, bool isError)
{
    QString sheet;
    if (v == 6) {
        sheet = sheetRef(le16(t + pos), 0, 0, true);
        pos += 2;
    } else {
        const int ext = qint16(le16(t + pos));
        const int first = qint16(le16(t + pos + 10));
        const int last = qint16(le16(t + pos + 12));
        sheet = sheetRef(ext, first, last, false);
        pos += 14;
    }
    QString target;
    if (isError) {
        pos += isArea ? (v == 6 ? 8 : 6) : (v == 6 ? 4 : 3);
        target = QStringLiteral("#REF!");
    } else {
        target = isArea ? area(false) : ref(false);
    }
    push(sheet + QLatin1Char('!') + target);
}

void FormulaDecoder::run()
{
    const int refSize = v == 6 ? 4 : 3;
    const int areaSize = v == 6 ? 8 : 6;
    while (pos < len && !done) {
        const int token = t[pos++];
        // Tokens from 0x20 up fold their 0x40 and 0x60 variants onto 0x20 to 0x3F. For example,
        // both 0x44 and 0x64 become 0x24.
        const int base = token >= 0x20 ? ((token & 0x1F) | 0x20) : token;
        // A missing operand ends decoding with [ERROR] rather than reading past the tokens.
        auto need = [&](int n) {
            if (has(n))
                return true;
            end(QStringLiteral("[ERROR]"));
            return false;
        };
        switch (base) {
        case 0x00:
            done = true;
            break;
        case 0x01:
            // A shared formula marker ends decoding, since the text lives in the shared formula
            // record.
            end(QStringLiteral("<Shared>"));
            break;
        case 0x03:
            binary(QStringLiteral("+"));
            break;
        case 0x04:
            binary(QStringLiteral("-"));
            break;
        case 0x05:
            binary(QStringLiteral("*"));
            break;
        case 0x06:
            binary(QStringLiteral("/"));
            break;
        case 0x07:
            binary(QStringLiteral("^"));
            break;
        case 0x08:
            binary(QStringLiteral("&"));
            break;
        case 0x09:
            binary(QStringLiteral("<"));
            break;
        case 0x0A:
            binary(QStringLiteral("<="));
            break;
        case 0x0B:
            binary(QStringLiteral("="));
            break;
        case 0x0C:
            binary(QStringLiteral(">="));
            break;
        case 0x0D:
            binary(QStringLiteral(">"));
            break;
        case 0x0E:
            binary(QStringLiteral("<>"));
            break;
        case 0x0F:
            binary(QStringLiteral(" "));
            break;
        case 0x10:
            binary(QString(sep));
            break;
        case 0x11:
            binary(QStringLiteral(":"));
            break;
        case 0x12:
            // Token 0x12 leaves the stack as it is.
            break;
        case 0x13:
            wrapTop(QStringLiteral("-"), QString());
            break;
        case 0x14:
            wrapTop(QString(), QStringLiteral("%"));
            break;
        case 0x15:
            wrapTop(QStringLiteral("("), QStringLiteral(")"));
            break;
        case 0x16:
            push(QString());
            break;
        case 0x17: {
            if (!need(v == 6 ? 2 : 1))
                break;
            const int n = t[pos++];
            const bool wide = v == 6 && (t[pos++] & 0x01);
            if (!need(wide ? 2 * n : n))
                break;
            push(quoted(text8or16(t + pos, n, wide)));
            pos += wide ? 2 * n : n;
            break;
        }
        // Option 0x04 steps over a jump table of data + 1 entries, each 1 or 2 bytes by version.
        // Option 0x10 wraps the top in SUM(). Any other option only steps over the header.
        case 0x19: {
            if (!need(v <= 1 ? 2 : 3))
                break;
            const int option = t[pos];
            const int data = v <= 1 ? t[pos + 1] : le16(t + pos + 1);
            pos += v <= 1 ? 2 : 3;
            if (option & 0x04)
                pos += (data + 1) * (v <= 1 ? 1 : 2); // jump table of CHOOSE
            else if (option & 0x10)
                wrapTop(QStringLiteral("SUM("), QStringLiteral(")"));
            break;
        }
        case 0x1A:
        case 0x1B:
            // Valid only up to version 3; 0x1A turns external name lookup on and 0x1B turns it
            // off.
            if (v > 3) {
                unknown(token);
                break;
            }
            inExternal = base == 0x1A;
            pos += base == 0x1A ? (v <= 1 ? 4 : 10) : (v <= 1 ? 3 : 4);
            break;
        case 0x1C:
            if (need(1))
                push(errorText(t[pos++]));
            break;
        case 0x1D:
            if (need(1))
                push(t[pos++] ? strTrue : strFalse);
            break;
        case 0x1E:
            if (need(2)) {
                push(QString::number(le16(t + pos)));
                pos += 2;
            }
            break;
        case 0x1F:
            if (need(8)) {
                double d;
                std::memcpy(&d, t + pos, 8);
                pos += 8;
                push(xlsFormatNumber(d));
            }
            break;
        // The token's own bytes are stepped over; the values come from the extra data.
        case 0x20:
            if (!need(v <= 1 ? 6 : 7))
                break;
            pos += v <= 1 ? 6 : 7;
            if (!arrayConstant())
                end(QStringLiteral("[ERROR]"));
            break;
        case 0x21: {
            // The function index is one byte up to version 2 and two bytes later.
            const int size = v <= 2 ? 1 : 2;
            if (!need(size))
                break;
            const int index = size == 1 ? t[pos] : le16(t + pos);
            pos += size;
            function(index, 0, true);
            break;
        }
        case 0x22: {
            const int size = v <= 2 ? 1 : 2;
            if (!need(1 + size))
                break;
            // The low 7 bits give the argument count and the low 15 bits of the index are kept.
            const int count = t[pos] & 0x7F;
            const int index = size == 1 ? t[pos + 1] : (le16(t + pos + 1) & 0x7FFF);
            pos += 1 + size;
            function(index, count, false);
            break;
        }
        case 0x23: {
            // The operand size is 7, 10, 14 or 4 bytes by version, and the name index is always
            // its first two bytes.
            const int size = v <= 1 ? 7 : v <= 3 ? 10 : v <= 5 ? 14 : 4;
            if (!need(size))
                break;
            const int index = le16(t + pos);
            pos += size;
            push(v <= 3 && inExternal ? externName(index) : name(index));
            break;
        }
        case 0x24:
            if (need(refSize))
                push(ref(false));
            break;
        case 0x25:
            if (need(areaSize))
                push(area(false));
            break;
        // The operands of a reference sub-expression follow as ordinary tokens: only the
        // sub-expression's header is stepped over.
        case 0x26:
        case 0x27:
        case 0x28:
            if (need(v <= 1 ? 4 : 6))
                pos += v <= 1 ? 4 : 6;
            break;
        case 0x29:
        case 0x2E:
        case 0x2F:
            if (need(v <= 1 ? 1 : 2))
                pos += v <= 1 ? 1 : 2;
            break;
        case 0x2A:
            if (need(refSize)) {
                pos += refSize;
                push(QStringLiteral("#REF!"));
            }
            break;
        case 0x2B:
            if (need(areaSize)) {
                pos += areaSize;
                push(QStringLiteral("#REF!"));
            }
            break;
        case 0x2C:
            if (need(refSize))
                push(ref(true));
            break;
        case 0x2D:
            if (need(areaSize))
                push(area(true));
            break;
        case 0x39:
            if (v < 4) {
                unknown(token);
            } else if (need(v == 6 ? 6 : 24)) {
                // The name index sits at 2 in version 6 and at 10 in older versions, inside an
                // operand of 6 or 24 bytes.
                const int index = le16(t + pos + (v == 6 ? 2 : 10));
                pos += v == 6 ? 6 : 24;
                push(externName(index));
            }
            break;
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D: {
            // 0x3C and 0x3D are the error forms of 0x3A and 0x3B.
            const bool isArea = base == 0x3B || base == 0x3D;
            if (v < 4) {
                unknown(token);
                break;
            }
            const int size = (v == 6 ? 2 : 14) + (isArea ? areaSize : refSize);
            if (need(size))
                ref3d(isArea, base >= 0x3C);
            break;
        }
        default:
            unknown(token);
            break;
        }
    }
}

} // namespace

bool TXLSRead::DecodeFormula(const quint8 *tokens, int length, const quint8 *extra, int extraLength,
                             int baseRow, int baseCol, QString &text)
{
    // A negative budget means it has already run out, so every later formula is left out without
    // decoding.
    if (m_formulaWorkLeft < 0)
        return false;
    // A record shorter than its tokens gives a negative extra length, which is treated as none.
    extraLength = std::max(extraLength, 0);
    // The chain store is created on first use and reused across formulas.
    if (!m_formulaChains)
        m_formulaChains = std::make_unique<XLSTextChains>();
    FormulaDecoder d(*m_formulaChains, m_version, tokens, length, extra, extraLength, baseRow,
                     baseCol);
    d.strTrue = StrTRUE;
    d.strFalse = StrFALSE;
    d.sep = FuncArgSeparator;
    d.errorText = [this](int code) { return ErrorText(code); };
    d.text8or16 = [this](const quint8 *p, int n, bool wide) {
        if (!wide)
            return EightBitText(reinterpret_cast<const char *>(p), n);
        QString s(n, Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            s[i] = QChar(char16_t(p[2 * i] | (p[2 * i + 1] << 8)));
        return s;
    };
    d.name = [this](int index) {
        return index >= 0 && index < m_names.size() ? m_names[index]
                                                    : QStringLiteral("<Np%1>").arg(index);
    };
    d.externName = [this](int index) {
        return index >= 0 && index < m_externNames.size() ? m_externNames[index]
                                                          : QStringLiteral("<Ep%1>").arg(index);
    };
    // In version 6 the index goes through EXTERNSHEET, and only entries whose supporting book is
    // internal are named. In older versions a positive index is external, and other values name
    // the first and last sheet. Negative sheet numbers give [DELETED]. For example, sheets 0 and 2
    // give their names joined by a colon.
    d.sheetRef = [this](int index, int first, int last, bool biff8) -> QString {
        auto sheetName = [this](int i) {
            return i >= 0 && i < m_sheets.size() ? m_sheets[i].name : QString();
        };
        if (biff8) {
            if (m_externSheets.isEmpty()) {
                // Without an EXTERNSHEET table the index is taken as the sheet's number.
                return index < m_sheets.size() ? m_sheets[index].name
                                               : QStringLiteral("<??? Ref3d>");
            }
            if (index >= m_externSheets.size())
                return QStringLiteral("<??? Ref3d>");
            const ExternSheet &e = m_externSheets[index];
            const bool internal =
                e.supbook < m_supbookInternal.size() && m_supbookInternal[e.supbook];
            if (!internal)
                return QStringLiteral("[EXTERN ???]");
            first = e.first;
            last = e.last;
        } else if (index > 0) {
            return QStringLiteral("[EXTERN ???]:") +
                   (first == last ? sheetName(first) : sheetName(first) + ':' + sheetName(last));
        }
        if (first < 0 || last < 0)
            return QStringLiteral("[DELETED]");
        const QString a = sheetName(first), b = sheetName(last);
        if (a.isEmpty() || b.isEmpty())
            return QStringLiteral("<??? Ref3d>");
        return first == last ? a : a + QLatin1Char(':') + b;
    };
    d.run();
    // Each decoded formula is paid for by its size, the size of its text and a share for the
    // event it raises, so that a small file cannot keep the reader busy (a long shared formula
    // over a large range, or many of them).
    constexpr qint64 perFormula = 16;
    // For example, 30 token bytes, no extra data and a 25-character text cost 16 + 30 + 0 + 25 =
    // 71.
    const qint64 cost = perFormula + length + extraLength + d.resultLength();
    if (cost > m_formulaWorkLeft) {
        // Setting -1 makes every later call return false at once, so the error is reported only
        // once.
        m_formulaWorkLeft = -1;
        HandleError(QStringLiteral("Too many formula texts, the rest are left out"), m_recordNo);
        return false;
    }
    m_formulaWorkLeft -= cost;
    text = d.text();
    return true;
}
