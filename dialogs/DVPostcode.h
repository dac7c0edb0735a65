// The town of a German postcode, read from the two postcode files of the database folder:
//
//   "plzzahl.dat"  13-byte records in file order: bytes 0-4 the postcode, bytes 5-10 the
//                  position of the town name as decimal digits (leading blanks allowed),
//                  bytes 11-12 not read.
//   "plzort.dat"   town names in code page 1252, each ended by a zero byte; the name of a
//                  record starts at byte (position - 10).
//
// The first record whose postcode equals the first five characters of the text wins; a text of
// fewer than five characters never matches. The files come with the installation but may be
// damaged: a partial record, a position before the start or past the end of the names, or a
// name without its zero byte gives no town, never a read outside the file.
#pragma once

#include <QString>

#include <optional>

class QIODevice;

inline constexpr const char *PostcodeFileName = "plzzahl.dat";
inline constexpr const char *PostcodeTownFileName = "plzort.dat";

// folder ends with "/". Nothing when the postcode is not listed or the files are missing or
// damaged.
std::optional<QString> TownOfPostcode(const QString &folder, const QString &postcode);
// The same over two open devices that can seek: the postcode records and the town names.
std::optional<QString> TownOfPostcode(QIODevice &codes, QIODevice &towns, const QString &postcode);
