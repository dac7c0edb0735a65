// The engine's international collation, the same on every machine (no locale, no ICU):
// letters compare without regard to case; accented Latin letters sort with their base letter
// ("é" with "e", "ä" with "a", "ß" as "ss", "æ" as "ae", "ø" with "o"); when two texts are equal
// that way, the accented letter sorts after the plain one, so "Muller" < "Müller" < "Mullerb".
// Texts that differ only in case are equal.
#pragma once

#include <QString>
#include <QStringList>

namespace dv::db
{

// Compares two UTF-8 texts; < 0, 0 or > 0.
int intlCompare(const char *a, int aLength, const char *b, int bLength);
int intlCompare(const QString &a, const QString &b);

// Sorts the list by the collation and keeps the first of texts it holds equal.
void sortUniqueIntl(QStringList &list);

// The text folded as the collation compares it first (lower case, base letters).
QString intlFold(const QString &text);

// Lower and upper case of every letter (not only ASCII), as the engine's lower()/upper().
QString engineLower(const QString &text);
QString engineUpper(const QString &text);

} // namespace dv::db
