// The engine's filter syntax.
//
//   filter     := or
//   or         := and { "or" and }
//   and        := not { "and" not }
//   not        := "not" not | "(" or ")" | comparison
//   comparison := operand ( "=" | "<>" | "<" | ">" | "<=" | ">=" ) operand
//               | operand "is" [ "not" ] "null"
//   operand    := field | "[" field "]" | 'text' | number | true | false | null
//
// Keywords and field names are case-insensitive. A literal compared with a field takes the
// field's type: 'TRUE', 'true', true and 'FALSE' for Logical fields, '1997' for numbers,
// '2024-05-01' or '01.05.2024' for dates. "= null" means "is null" and "<> null" "is not null".
// A null field equals nothing but null and sorts before every value, so "field <> 'x'" keeps
// rows where the field is null. Text comparisons respect case. Numbers may touch a following
// keyword ("1997and"). Anything else raises EngineError(ParseError); an unknown field name raises
// FieldNotFound. Empty text is no filter.
#pragma once

#include "platform/db/TableDef.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace dv::db
{

// A text as one literal of the syntax: in single quotes, a quote inside doubled, so that a
// value can never end the literal and add a condition of its own.
QString filterLiteral(const QString &text);

class FilterExpression
{
public:
    // Finds a field by name (any case): its position and type; false when there is none.
    using Resolver = std::function<bool(const QString &name, int &position, FieldType &type)>;
    // Value of the field at that position in the row being judged (null: invalid QVariant).
    using Accessor = std::function<QVariant(int position)>;

    static std::unique_ptr<FilterExpression> parse(const QString &text, const Resolver &resolver);
    ~FilterExpression();

    bool matches(const Accessor &value) const;

    struct Node;

private:
    FilterExpression() = default;
    std::unique_ptr<Node> m_root;
};

} // namespace dv::db
