// The names the wine import looks a sheet's cells up by, read from the database as it is now:
// the wines' order numbers, the countries, regions and grape varieties by name, and the
// addresses by short name and kind. Each list holds every row of its table in the order of the
// table's key, names as stored (an empty text for none); which of several rows of one name
// wins is the caller's choice. Errors of the engine are thrown.
//
//     for (const TKeyedName &c : TImportLookups::Countries(daMo.DbDV))
//         byName.insert(c.Name.toCaseFolded(), c.Key);
#pragma once

#include <QList>
#include <QString>

namespace dv::db
{
class Database;
}

struct TKeyedName {
    QString Name;
    qint64 Key = 0;
    qint64 Parent = 0; // a region's country (G_LandID); 0 elsewhere
    QString Kind;      // an address's kind (Z_HE_Kennz: "E" producer, "H" merchant)
};

struct TImportLookups {
    // W_Bestell_Nr of the wines that have one, with their W_WeinID.
    static QList<TKeyedName> OrderNumbers(dv::db::Database &db);
    // L_Name with L_LandID.
    static QList<TKeyedName> Countries(dv::db::Database &db);
    // G_Name with G_GebietID and its country G_LandID.
    static QList<TKeyedName> Regions(dv::db::Database &db);
    // S_Name with S_SortenID.
    static QList<TKeyedName> Grapes(dv::db::Database &db);
    // Z_Name2 with W_AdressID and Z_HE_Kennz.
    static QList<TKeyedName> Addresses(dv::db::Database &db);
};
