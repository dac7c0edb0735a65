// What a database records of the start-up's data conversions (data/DBUpdate.h): the table
// "dv_conversions" holds one row for each conversion done, with its time. A database that this
// program makes holds the data of its own version from the start, so it is made with every
// conversion recorded as done; the start-up then never converts it, whatever version the
// settings record.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

namespace dv::db
{
class Database;
}

namespace dv::data
{

// The conversions, in the order they run.
inline constexpr const char *Conversion416 = "MakeDBUpdate416";
inline constexpr const char *Conversion500 = "MakeDBUpdate500";
inline constexpr const char *Conversion550 = "MakeDBUpdate550";
inline constexpr std::array<const char *, 3> ConversionNames = {Conversion416, Conversion500,
                                                                Conversion550};

// The conversions recorded as done, by name (none while the table does not exist).
QStringList conversionsDone(dv::db::Database &db);
// Records the conversion as done at `when` (the table is made when missing). Meant to go with
// the conversion's own changes in one transaction.
void recordConversionDone(dv::db::Database &db, const QString &name, const QDateTime &when);
// Records every conversion as done: for a database made with the data of this version.
void recordAllConversionsDone(dv::db::Database &db, const QDateTime &when);

// The table of the conversions done, and the one of the conversions found due at a start and
// not done yet (a failed one is tried again at the next start).
inline constexpr const char *ConversionTable = "dv_conversions";
inline constexpr const char *ConversionDueTable = "dv_conversions_due";

// The steps recorded in one of these tables (none while it does not exist).
QStringList recordedSteps(dv::db::Database &db, const char *table);

} // namespace dv::data
