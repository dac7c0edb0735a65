// Reads for an export that walks the user's own wines without a window (the handheld export):
// the wines of the own catalogue (W_Katalog "Dorvane") in one of three orders, and the names of
// the reference rows their ids point at. Each read is a statement of its own on the connection;
// its rows are a snapshot that later writes do not change.
#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace dv::db
{
class Database;
class Dataset;
} // namespace dv::db

namespace dv::data
{

// The orders of the wine list: by name (the international collation), by vintage, by the ideal
// drinking year; wines of the same key by W_WeinID.
enum class TOwnWineOrder { Name, Vintage, Maturity };

// Every column of the own wines, opened, in the order. With hideFinished the wines marked drunk
// up (W_Verstecken) stay out; a wine whose flag was never set is not drunk up.
std::unique_ptr<dv::db::Dataset> OpenOwnWines(dv::db::Database &db, TOwnWineOrder order,
                                              bool hideFinished);

// The reference rows whose names a wine's ids stand for: grapes (W_RebID), regions
// (W_GebietID), kinds (W_Art_ID), addresses (W_Erzeuger, W_Haendler).
enum class TNameTable { Grapes, Regions, Kinds, Addresses };

// The name of every row of the table by its id; a row without id is left out.
QHash<qint64, QString> ReadNames(dv::db::Database &db, TNameTable table);

} // namespace dv::data
