// Helpers shared by the data module's source files.
#pragma once

#include "data/DVDBUnit.h"

#include <QLoggingCategory>
#include <QString>

#include <cstdint>

Q_DECLARE_LOGGING_CATEGORY(lcDaMo)

namespace dv::damo
{

// The text of a language id, or the German default.
QString Translate(int id, const char *germanDefault);
// The language code of the loaded language file ("DE" without one).
QString LanguageCode();
// The definition's spelling of a table or of one of its columns; TableNotFound or
// FieldNotFound for a name that is not one.
QString CheckedTable(const QString &table);
QString CheckedColumn(const QString &table, const QString &column);

} // namespace dv::damo

// Query1 prepared for one statement of the data module: closed, without filter, parameters and
// text cleared. Closed again at the end, with its filter text and switch put back, so that the
// view filter another window left on it never meets a statement it was not made for.
class TDaMo::Query1Use
{
public:
    explicit Query1Use(dv::db::Query &q) : m_q(q), m_filter(q.filter()), m_filtered(q.isFiltered())
    {
        m_q.close();
        m_q.setFiltered(false);
        m_q.clearParams();
        m_q.clearSql();
    }
    ~Query1Use()
    {
        try {
            m_q.close();
            m_q.setFilter(m_filter);
            m_q.setFiltered(m_filtered);
        } catch (const std::exception &e) {
            qCWarning(lcDaMo) << "Query1 not restored:" << e.what();
        }
    }
    Query1Use(const Query1Use &) = delete;
    Query1Use &operator=(const Query1Use &) = delete;

private:
    dv::db::Query &m_q;
    QString m_filter;
    bool m_filtered;
};
