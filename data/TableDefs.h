// The thirteen tables of a cellar database, as data: fields in record order with their Paradox
// type and size, required flags, defaults, indexes and block sizes. Creating a database, the
// structure check, test fixtures and the benchmark cellar all start from these definitions.
#pragma once

#include "platform/db/TableDef.h"

#include <QList>
#include <QString>

// Own wines carry this marker in W_Katalog; every list, statistic and export selects it.
inline constexpr const char *CatalogMarker = "Dorvane";

namespace dv::data
{

// Every table of a cellar database: first the twelve tables that the maintenance commands pack
// and re-index, in their order (WWein, WAdress, WKeller, WSorten, WAbc, WArten, WLand, WGebiet,
// WLagen, WCuvora, WSystem, WKlass), then the vintage chart WJahr.
const QList<dv::db::TableDef> &tableDefs();

// The definition of one table by name, compared without regard to case; a trailing ".DB" (as in
// "WWein.DB") is accepted. nullptr for a name that is not a table of the database.
const dv::db::TableDef *tableDef(const QString &name);

} // namespace dv::data
