// Bottle-tag codes: how a code is made from the prefix of its sequence and its number, and
// which characters its barcode carries. The tag windows, the quick withdrawal and the printed
// tag lists all follow these rules, so that a printed barcode is what the scanner types.
//
// A code is a prefix followed by a three-digit number ("K0001" and 250 give "K0001250"). Tags
// are made in sequences of 250 whose numbers start at 0, 250, 500 or 750. New prefixes are one
// letter and four digits: the barcode holds only the code's digits, seven of them, and two
// prefixes that differ only in the letter would give two tags the same barcode; the tag windows
// refuse such a sequence. Older prefixes of four or five characters as typed stay readable.
#pragma once

#include <QString>

inline constexpr int TagSequenceLength = 250;
inline constexpr int TagNumberLimit = 1000;
// Digits of a barcode made from a well-formed code.
inline constexpr int TagBarcodeLength = 7;

// The prefix as codes carry it: only the first character turned to upper case.
QString TagPrefix(const QString &typed);
// One ASCII letter followed by four digits (after TagPrefix, so "k0001" is one).
bool IsTagPrefix(const QString &prefix);
// Prefix (made upper case at its first character) and the number with three digits.
QString TagCode(const QString &prefix, int number);
// The code without its last three characters, and its number (the last three); -1 when they
// are not three digits.
QString TagCodePrefix(const QString &code);
int TagCodeNumber(const QString &code);
// The start code of the sequence a code belongs to ("A0001873" gives "A0001750"); the code
// itself when its number is not three digits.
QString TagSequenceStart(const QString &code);
// The text of a tag's barcode: the code's digits alone.
QString TagBarcodeText(const QString &code);
