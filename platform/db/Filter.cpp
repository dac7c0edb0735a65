/*
 * Compiles a filter text into a tree of Nodes once, then evaluates that tree against each row.
 * tokenize splits the text into names, quoted texts, numbers, parentheses and comparison
 * operators. The recursive-descent Parser builds the tree with the precedence or, and, not,
 * comparison. The caller's Resolver maps each field name to a position and a FieldType, and
 * literals compared with a field are converted to that field's type while parsing, so bad literals
 * fail before any row is read. matches then fetches field values by position through an Accessor
 * and orders them with compareValues, where null sorts first. Syntax errors and bad literals throw
 * EngineError ParseError, and unknown names throw FieldNotFound.
 */
#include "platform/db/Filter.h"

#include "platform/db/Error.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <vector>

namespace dv::db
{

QString filterLiteral(const QString &text)
{
    QString quoted = text;
    // Doubling the single quote matches the tokenizer's escape rule, so O'Brien becomes 'O''Brien'
    // and reads back unchanged.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace
{

enum class Tok { End, Name, Text, Number, LParen, RParen, Op };

struct Token {
    Tok kind = Tok::End;
    QString text;
    // pos is the offset of the token's first character; the closing End token takes the text
    // length.
    int pos = 0;
};

// Marked noreturn so that switch cases ending in fail need no return after it.
[[noreturn]] void fail(const QString &filter, const QString &why)
{
    throw EngineError(
        ParseError,
        QStringLiteral("Filter expression cannot be read: %1 (\"%2\")").arg(why, filter));
}

std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            t.kind = c == QLatin1Char('(') ? Tok::LParen : Tok::RParen;
            ++i;
        } else if (c == QLatin1Char('[')) {
            const int close = int(s.indexOf(QLatin1Char(']'), i + 1));
            if (close < 0)
                fail(s, QStringLiteral("missing ]"));
            t.kind = Tok::Name;
            t.text = s.mid(i + 1, close - i - 1).trimmed();
            if (t.text.isEmpty())
                fail(s, QStringLiteral("empty field name"));
            i = close + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            t.kind = Tok::Text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s.at(i) == c) {
                    if (i + 1 < n && s.at(i + 1) == c) {
                        t.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += s.at(i++);
            }
            if (!closed)
                fail(s, QStringLiteral("unterminated text"));
        } else if (c.isDigit() || (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1).isDigit())) {
            t.kind = Tok::Number;
            int j = i + 1;
            while (j < n && s.at(j).isDigit())
                ++j;
            // A point belongs to the number only when a digit follows it, so "3." yields 3 and
            // then fails on the '.'.
            if (j + 1 < n && s.at(j) == QLatin1Char('.') && s.at(j + 1).isDigit()) {
                ++j;
                while (j < n && s.at(j).isDigit())
                    ++j;
            }
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            t.kind = Tok::Name;
            int j = i + 1;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
                ++j;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('=')) {
            t.kind = Tok::Op;
            t.text = QStringLiteral("=");
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            t.kind = Tok::Op;
            QString op(c);
            // Two-character operators are <=, >=, <>, !=. "!=" is stored as "<>" and a lone '!' is
            // rejected.
            if (i + 1 < n && (s.at(i + 1) == QLatin1Char('=') ||
                              (c == QLatin1Char('<') && s.at(i + 1) == QLatin1Char('>'))))
                op += s.at(i + 1);
            if (op == QLatin1String("!"))
                fail(s, QStringLiteral("unexpected !"));
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            t.text = op;
            // By this point an operator that began with '!' is always "!=", so it takes two
            // characters as well.
            i += int(op.size() == 2 || c == QLatin1Char('!') ? 2 : 1);
        } else {
            fail(s, QStringLiteral("unexpected character '%1'").arg(c));
        }
        out.push_back(t);
    }
    // The End sentinel lets peek and take run past the last real token without going out of range.
    out.push_back(Token{Tok::End, QString(), int(n)});
    return out;
}

bool isKeyword(const Token &t, const char *kw)
{
    return t.kind == Tok::Name && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // Formats are tried in order and the first valid one wins, so "05.03.2024" is read as 5 March
    // and "03/05/2024" as 3 May.
    for (const char *f : {"yyyy-MM-dd", "dd.MM.yyyy", "d.M.yyyy", "dd.MM.yy", "MM/dd/yyyy"}) {
        QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) {
            // Two-digit years are read as 19xx, so below 1950 they move up a century: "01.02.30"
            // gives 2030, while "01.02.60" stays 1960.
            if (QLatin1String(f) == QLatin1String("dd.MM.yy") && d.year() < 1950)
                d = d.addYears(100);
            return d;
        }
    }
    return {};
}

QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    for (const char *f : {"yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm",
                          "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm"}) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    // A text with no time part falls back to the date at midnight.
    const QDate d = parseDate(t);
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

} // namespace

struct FilterExpression::Node {
    // Or and And use a and b, and Not uses only a. Compare uses op, left and right. IsNull tests
    // only left, with negate for "is not null".
    enum Kind { Or, And, Not, Compare, IsNull } kind = Compare;
    std::unique_ptr<Node> a, b;
    // Compare and IsNull
    QString op;
    bool negate = false;
    struct Operand {
        // The position comes from the resolver, and type is only meaningful for field operands.
        int field = -1; // position or -1 for a literal
        FieldType type = FieldType::Alpha;
        QVariant value; // literal, converted to the other side's type
        bool isNull = false;
    } left, right;
};

namespace
{

using Node = FilterExpression::Node;

QVariant coerce(const QString &filter, const QVariant &literal, FieldType type)
{
    // A failed conversion throws ParseError naming the literal. Types not listed keep the
    // literal's text, so 5 compared with an Alpha field becomes "5".
    const QString text = literal.toString();
    bool ok = true;
    switch (type) {
    case FieldType::Logical: {
        if (literal.typeId() == QMetaType::Bool)
            return literal;
        const QString t = text.trimmed().toLower();
        // Logical literals accept true/t/1 and false/f/0 in any case.
        if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("0"))
            return false;
        fail(filter, QStringLiteral("'%1' is not a logical value").arg(text));
    }
    case FieldType::Integer:
    case FieldType::Short:
    case FieldType::AutoInc: {
        const qint64 v = text.trimmed().toLongLong(&ok);
        if (ok)
            return v;
        // A non-integer literal for an integer field stays a double with a comma or point, so
        // "2,5" compares as 2.5.
        const double d =
            QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        if (ok)
            return d;
        fail(filter, QStringLiteral("'%1' is not a number").arg(text));
    }
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::BCD: {
        const double d =
            QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
        if (ok)
            return d;
        fail(filter, QStringLiteral("'%1' is not a number").arg(text));
    }
    case FieldType::Date: {
        const QDate d = parseDate(text);
        if (d.isValid())
            return d;
        fail(filter, QStringLiteral("'%1' is not a date").arg(text));
    }
    case FieldType::DateTime: {
        const QDateTime d = parseDateTime(text);
        if (d.isValid())
            return d;
        fail(filter, QStringLiteral("'%1' is not a date").arg(text));
    }
    case FieldType::Time: {
        // Times must be exactly hh:mm:ss; "8:30" fails.
        const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("hh:mm:ss"));
        if (t.isValid())
            return t;
        fail(filter, QStringLiteral("'%1' is not a time").arg(text));
    }
    default:
        return text;
    }
}

double asDouble(const QVariant &v)
{
    return v.toDouble();
}

bool numeric(const QVariant &v)
{
    const int t = v.typeId();
    // Bool counts as numeric, so true compares equal to 1.
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
           t == QMetaType::Bool || t == QMetaType::ULongLong || t == QMetaType::UInt;
}

// Null sorts first and equals only null.
int compareValues(const QVariant &a, const QVariant &b)
{
    // Null equals only null and sorts before every value: null against 0 gives -1.
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Any two numeric kinds are compared as doubles, so qint64 3 equals double 3.0.
    if (numeric(a) && numeric(b)) {
        const double x = asDouble(a), y = asDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : (a.toDate() > b.toDate() ? 1 : 0);
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QTime && b.typeId() == QMetaType::QTime)
        return a.toTime() < b.toTime() ? -1 : (a.toTime() > b.toTime() ? 1 : 0);
    // When one side is bytes, the other side's text is UTF-8 encoded and the bytes are compared.
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray) {
        const QByteArray x =
            a.typeId() == QMetaType::QByteArray ? a.toByteArray() : a.toString().toUtf8();
        const QByteArray y =
            b.typeId() == QMetaType::QByteArray ? b.toByteArray() : b.toString().toUtf8();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Everything left is compared as text, case-sensitively.
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

class Parser
{
public:
    Parser(const QString &text, const FilterExpression::Resolver &resolver)
        : m_text(text), m_resolver(resolver), m_toks(tokenize(text))
    {
    }

    std::unique_ptr<Node> parse()
    {
        auto n = parseOr();
        if (peek().kind != Tok::End)
            fail(m_text, QStringLiteral("unexpected '%1'").arg(peek().text));
        return n;
    }

private:
    const Token &peek() const { return m_toks[m_pos]; }
    // take never moves past the End sentinel, so repeated takes at the end keep returning End.
    Token take() { return m_toks[m_pos < m_toks.size() - 1 ? m_pos++ : m_pos]; }

    // Counts nesting through parseOr and parseNot. A depth over 200 throws ParseError instead of
    // recursing further on long chains of parentheses or "not". parseAnd always sits between two
    // guarded calls.
    struct DepthGuard {
        explicit DepthGuard(Parser &p) : p(p)
        {
            if (++p.m_depth > 200)
                fail(p.m_text, QStringLiteral("nested too deeply"));
        }
        ~DepthGuard() { --p.m_depth; }
        Parser &p;
    };

    std::unique_ptr<Node> parseOr()
    {
        DepthGuard g(*this);
        auto left = parseAnd();
        // Or is left-associative: "a or b or c" builds Or(Or(a, b), c).
        while (isKeyword(peek(), "or")) {
            take();
            auto n = std::make_unique<Node>();
            n->kind = Node::Or;
            n->a = std::move(left);
            n->b = parseAnd();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        while (isKeyword(peek(), "and")) {
            take();
            auto n = std::make_unique<Node>();
            n->kind = Node::And;
            n->a = std::move(left);
            n->b = parseNot();
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> parseNot()
    {
        DepthGuard g(*this);
        // not applies only to the next not, parenthesis or comparison, so "not a = 1 and b = 2"
        // becomes And(Not(a = 1), b = 2).
        if (isKeyword(peek(), "not")) {
            take();
            auto n = std::make_unique<Node>();
            n->kind = Node::Not;
            n->a = parseNot();
            return n;
        }
        if (peek().kind == Tok::LParen) {
            take();
            // Parentheses restart at the lowest precedence.
            auto n = parseOr();
            if (peek().kind != Tok::RParen)
                fail(m_text, QStringLiteral("missing )"));
            take();
            return n;
        }
        return parseComparison();
    }

    Node::Operand operand()
    {
        const Token t = take();
        Node::Operand o;
        switch (t.kind) {
        case Tok::Text:
            o.value = t.text;
            return o;
        case Tok::Number:
            // Numbers with a point become doubles. Others become qint64, falling back to double
            // when too large for qint64.
            if (t.text.contains(QLatin1Char('.')))
                o.value = t.text.toDouble();
            else {
                bool ok = false;
                const qint64 v = t.text.toLongLong(&ok);
                o.value = ok ? QVariant(v) : QVariant(t.text.toDouble());
            }
            return o;
        case Tok::Name:
            // Keywords are checked before the resolver. Because bracketed names are Name tokens
            // too, a field called null, true or false cannot be referenced even in brackets.
            if (isKeyword(t, "null")) {
                o.isNull = true;
                return o;
            }
            if (isKeyword(t, "true") || isKeyword(t, "false")) {
                o.value = isKeyword(t, "true");
                return o;
            }
            // A missing resolver or an unknown name gives FieldNotFound rather than ParseError.
            if (!m_resolver || !m_resolver(t.text, o.field, o.type))
                throw EngineError(
                    FieldNotFound,
                    QStringLiteral("Field '%1' not found (filter \"%2\")").arg(t.text, m_text));
            return o;
        default:
            fail(m_text, t.kind == Tok::End ? QStringLiteral("unexpected end")
                                            : QStringLiteral("unexpected '%1'").arg(t.text));
        }
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto n = std::make_unique<Node>();
        n->left = operand();
        // Covers "x is null" and "x is not null"; any other word after is fails.
        if (isKeyword(peek(), "is")) {
            take();
            n->kind = Node::IsNull;
            if (isKeyword(peek(), "not")) {
                take();
                n->negate = true;
            }
            if (!isKeyword(peek(), "null"))
                fail(m_text, QStringLiteral("null expected after is"));
            take();
            return n;
        }
        if (peek().kind != Tok::Op)
            fail(m_text, peek().kind == Tok::End
                             ? QStringLiteral("comparison expected")
                             : QStringLiteral("unexpected '%1'").arg(peek().text));
        n->op = take().text;
        n->right = operand();
        // Two null literals are rejected outright.
        if (n->left.isNull && n->right.isNull)
            fail(m_text, QStringLiteral("null compared with null"));
        // "field = null" and "field <> null" are null tests.
        if (n->left.isNull || n->right.isNull) {
            // Only = and <> are allowed with null. The null side is swapped to the right so IsNull
            // always reads left, which lets "null = x" work.
            if (n->op != QLatin1String("=") && n->op != QLatin1String("<>"))
                fail(m_text, QStringLiteral("null can only be compared with = or <>"));
            n->kind = Node::IsNull;
            n->negate = n->op == QLatin1String("<>");
            if (n->left.isNull)
                std::swap(n->left, n->right);
            return n;
        }
        // Only a literal facing a field is converted. Two fields or two literals are compared as
        // they are.
        if (n->left.field >= 0 && n->right.field < 0)
            n->right.value = coerce(m_text, n->right.value, n->left.type);
        else if (n->right.field >= 0 && n->left.field < 0)
            n->left.value = coerce(m_text, n->left.value, n->right.type);
        return n;
    }

    QString m_text;
    const FilterExpression::Resolver &m_resolver;
    std::vector<Token> m_toks;
    size_t m_pos = 0;
    int m_depth = 0;
};

QVariant operandValue(const Node::Operand &o, const FilterExpression::Accessor &value)
{
    return o.field >= 0 ? value(o.field) : o.value;
}

bool eval(const Node &n, const FilterExpression::Accessor &value)
{
    switch (n.kind) {
    case Node::Or:
        // Evaluation short-circuits, so the right branch is skipped once the left branch decides
        // the result.
        return eval(*n.a, value) || eval(*n.b, value);
    case Node::And:
        return eval(*n.a, value) && eval(*n.b, value);
    case Node::Not:
        return !eval(*n.a, value);
    case Node::IsNull: {
        const QVariant v = operandValue(n.left, value);
        const bool isNull = !v.isValid() || v.isNull();
        return n.negate ? !isNull : isNull;
    }
    case Node::Compare: {
        const int c = compareValues(operandValue(n.left, value), operandValue(n.right, value));
        if (n.op == QLatin1String("="))
            return c == 0;
        if (n.op == QLatin1String("<>"))
            return c != 0;
        if (n.op == QLatin1String("<"))
            return c < 0;
        if (n.op == QLatin1String(">"))
            return c > 0;
        if (n.op == QLatin1String("<="))
            return c <= 0;
        // The tokenizer yields only six operators, so anything left here is ">=".
        return c >= 0;
    }
    }
    return false;
}

} // namespace

std::unique_ptr<FilterExpression> FilterExpression::parse(const QString &text,
                                                          const Resolver &resolver)
{
    // Blank or whitespace-only text gives nullptr, not an expression.
    if (text.trimmed().isEmpty())
        return nullptr;
    Parser p(text, resolver);
    auto root = p.parse();
    std::unique_ptr<FilterExpression> e(new FilterExpression);
    e->m_root = std::move(root);
    return e;
}

FilterExpression::~FilterExpression() = default;

bool FilterExpression::matches(const Accessor &value) const
{
    // A missing root matches every row.
    return !m_root || eval(*m_root, value);
}

} // namespace dv::db
