// One row appended to a table of a test database through a cursor of its own, as a user's
// post would store it; returns the row's auto-increment key.
#pragma once

#include "platform/db/Table.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace dv::test
{

inline qint64 insertRow(dv::db::Database &db, const QString &table,
                        const QList<QPair<QString, QVariant>> &values)
{
    dv::db::Table t(&db);
    t.setTableName(table);
    t.open();
    t.append();
    for (const auto &[name, value] : values)
        t.field(name)->setValue(value);
    return t.post();
}

} // namespace dv::test
