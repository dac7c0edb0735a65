// Rules of the reference lists of countries (WLand), their regions (WGebiet), the regions'
// sites (WLagen), the countries' quality levels (WKlass) and the vintage chart (WJahr), and the
// reads of those lists that the reference assistant makes (the years a region's chart holds).
//
// Deleting keeps the lists whole: the dependants' statements below run from a table's
// before-delete event, so that they and the row itself are stored together or not at all (the
// engine runs the event inside the delete's transaction). They decide by the stored rows alone,
// never by what a window happens to show:
//  - a country takes its regions, their sites and vintage rows, its quality levels and every
//    vintage row of the country with it;
//  - a region takes its sites and its vintage rows: those with its id, and those of its country
//    without a region id whose region text is its name (rows made by older releases of the
//    assistant name their region only by text);
//  - wines that pointed at a removed row by id (W_LandID, W_GebietID, W_Klass) lose the
//    reference; a short key (W_Land, W_Gebiet, W_Lage) goes when no remaining row carries it.
// Each returns the number of wines changed, so that a caller knows whether the wines it shows
// must be read again.
#pragma once

#include <QSet>
#include <QString>
#include <QVariant>
#include <QtGlobal>

class TDaMo;

namespace dv::db
{
class Database;
}

namespace dv::data
{

int DeleteCountryDependants(dv::db::Database &db, qint64 countryId);
int DeleteRegionDependants(dv::db::Database &db, qint64 regionId);
int DeleteSiteDependants(dv::db::Database &db, qint64 siteId);
int DeleteQualityDependants(dv::db::Database &db, qint64 qualityId);

// A short key (at most four characters) for a new row of the table that no row of it carries
// yet: the first three letters and digits of the name (accents dropped, upper case), else the
// same shortened with a running number ("BAD1", "BA10"). A name without such characters gives
// fallback with a number filled to four characters ("L001"). The table and field are names of
// this program, never a user's text. When every key is taken: dv::UserError (text 90220).
QString NewShortKey(dv::db::Database &db, const QString &table, const QString &keyField,
                    const QString &name, const QString &fallback);

// The years the vintage chart holds for a region: the rows of the country (countryId) whose
// region text J_Gebiet_TXT is regionText; rows without a year are left out.
QSet<qint64> VintageYears(dv::db::Database &db, const QVariant &countryId,
                          const QString &regionText);

// After the reference lists changed behind the data module (the assistant wrote them with its
// own cursors): its country, region, site and quality tables and its CountryMap are read again,
// and so are the wines when winesChanged (one being edited only drops references to rows that
// are gone, keeping the user's other changes).
void RefreshReferenceLists(TDaMo &dm, bool winesChanged);

} // namespace dv::data
