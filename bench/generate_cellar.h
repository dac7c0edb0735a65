// A large test cellar for the benchmarks: the installation's reference content, and on it wines
// with realistic field values, their cellar books, producers and merchants and bottle tags.
// The same seed always gives the same cellar.
#pragma once

#include <QString>

namespace dv::bench
{

struct CellarSize {
    int wines = 50000;
    int bookings = 250000; // cellar-book rows; every wine has at least one when there are enough
    int addresses = 10000; // producers and merchants
    int tags = 20000;      // bottle tags, in sequences of 250
};

// The standard cellar's proportions for another number of wines.
CellarSize cellarSizeForWines(int wines);

struct CellarCounts {
    qint64 wines = 0;
    qint64 bookings = 0;
    qint64 addresses = 0;
    qint64 tags = 0;
    qint64 countries = 0;
    qint64 regions = 0;
    qint64 kinds = 0;
    qint64 grapes = 0;
    qint64 bottlesInStock = 0;
    qint64 fileBytes = 0; // size of the database file
    double seconds = 0;   // time taken to fill it
};

// Creates the database of `folder` (made when missing) protected by `password` and fills it in
// one transaction. Throws dv::db::EngineError, also when the folder holds a database already.
CellarCounts generateCellar(const QString &folder, const QString &password,
                            const CellarSize &size = {}, quint32 seed = 1);

// One line per table with its row count, then the file size, for benchmark logs.
QString describeCellar(const CellarCounts &counts);

// The standard cellar in `home`/db/ under a registry of its own in `home` (so the table
// password is the setting's default), with its description logged. Returns the database
// folder, ending in "/".
QString generateCellarWithOwnRegistry(const QString &home, CellarCounts *counts = nullptr);

} // namespace dv::bench
