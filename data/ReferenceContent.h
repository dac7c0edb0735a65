// The reference content that a new cellar database is delivered with: countries, wine regions
// and vineyard sites, quality levels, a vintage chart, grape varieties with their synonyms,
// wine kinds, the wine lexicon and the system texts and pictures of each language.
//
// The content lives as UTF-8 CSV files (header row of field names, RFC 4180 quoting, so memos
// may hold line breaks) in the folder "Referenzdaten" of the program directory (the build copies
// them there from resources/db of the source tree):
//
//   countries.csv   WLand      L_Key is the short key other files refer to
//   regions.csv     WGebiet    G_LandKey names the country; G_Key is referred to below
//   sites.csv       WLagen     La_GebietKey names the region; La_Name is written enciphered
//   qualities.csv   WKlass     Q_LandKey names the country
//   vintages.csv    WJahr      J_GebietKey names the region (text, country id and ISO code follow)
//   grapes.csv      WSorten    S_Synonyme lists the synonyms; each becomes a synonym row
//   wine_kinds.csv  WArten
//   lexicon.csv     WAbc
//   system.csv      WSystem    *_Img columns name PNG files in pictures/
//
// Site names are stored as the stream cipher of their Windows-1252 bytes under the site-name
// key (BuildDataKey of the DataKeyConstant setting), the form in which every deliverable reads
// and writes them.
#pragma once

#include "platform/db/Database.h"

#include <QByteArray>
#include <QString>

namespace dv::data
{

// How many rows of each kind were written.
struct ReferenceContentCounts {
    int countries = 0;
    int regions = 0;
    int sites = 0;
    int qualityLevels = 0;
    int vintages = 0;
    int grapes = 0; // varieties, without their synonym rows
    int synonyms = 0;
    int wineKinds = 0;
    int lexicon = 0;
    int systemRows = 0;
};

// The folder of the program directory that holds the delivered content files.
inline constexpr const char *ReferenceContentFolderName = "Referenzdaten";
QString referenceContentFolder(const QString &programDir);

// Writes the content of `folder` into the freshly created database `db`, which must still be
// empty: the installation fills only a new database, never one that a user works with. Meant
// to run inside the transaction that creates the database. Site names are enciphered with
// `siteKey`; the overload without it uses the key of the current settings.
//
// A missing or malformed file, a text longer than its field, a duplicate key or a reference to
// an unknown key throws dv::db::EngineError (EngineFailure) naming the file and line, so that a
// broken content file never yields a half-filled installation.
ReferenceContentCounts loadReferenceContent(dv::db::Database &db, const QString &folder);
ReferenceContentCounts loadReferenceContent(dv::db::Database &db, const QString &folder,
                                            const QByteArray &siteKey);

} // namespace dv::data
