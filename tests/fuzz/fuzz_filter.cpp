// Filter texts come from settings, language files and program code: any text must either parse
// and evaluate, or raise the engine's error.
#include "platform/db/Error.h"
#include "platform/db/Filter.h"

#include <QDate>
#include <QString>

#include <cstdint>

using namespace dv::db;

// Bytes that are not valid UTF-8 still become a text, with replacement characters where sequences
// break, so the parser meets every kind of input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Each field's index in this table is the position the resolver hands out and the index into
    // the row below, so the two lists must stay in the same order.
    static const struct {
        const char *name;
        FieldType type;
    } fields[] = {{"W_Katalog", FieldType::Alpha},      {"W_Jahr", FieldType::Short},
                  {"W_Verstecken", FieldType::Logical}, {"W_Preis", FieldType::Number},
                  {"K_Datum", FieldType::Date},         {"W_Datum_A", FieldType::DateTime}};
    // Names match without regard to case, so "w_preis" gives position 3 and type Number; an
    // unknown name returns false and leaves pos and type as they were.
    const FilterExpression::Resolver resolver = [](const QString &name, int &pos, FieldType &type) {
        for (int i = 0; i < int(std::size(fields)); ++i)
            if (name.compare(QLatin1String(fields[i].name), Qt::CaseInsensitive) == 0) {
                pos = i;
                type = fields[i].type;
                return true;
            }
        return false;
    };
    try {
        const auto expr = FilterExpression::parse(text, resolver);
        // A null result is a text that parsed to no expression, which leaves nothing to evaluate.
        if (!expr)
            return 0;
        // The DateTime field holds a null value, so comparisons against a missing value run
        // alongside the typed ones.
        const QVariant row[] = {QStringLiteral("Dorvane"), qint64(1997), true, 12.5,
                                QDate(2024, 5, 1),         QVariant()};
        expr->matches([&row](int pos) { return row[pos]; });
        // The same expression is then evaluated with every field null.
        expr->matches([](int) { return QVariant(); });
    } catch (const EngineError &) {
    }
    return 0;
}
