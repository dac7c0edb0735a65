// The blend string of a wine (W_Rebsorten): the grape make-up as up to five slots of a variety
// name and a percentage. Slot 1 is the main variety; its name travels in the wine's W_RebID,
// so the string holds only slot 1's percentage, followed by one part per further named slot:
//
//     slot 1 Cabernet Sauvignon 60, slot 2 Merlot 30, slot 3 Cabernet Franc 10
//         -> "60%/ Merlot 30%/ Cabernet Franc 10%"
//     slot 2 Merlot without a percentage, nothing else
//         -> "/ Merlot "
//
// A percentage p is written as nothing (0), the digit, "%" and a blank (1 to 9), or the digits
// and "%" (10 to 100). A slot without a name gives no part, so its percentage is dropped and the
// slots after it move up when the string is read back.
//
// Reading is lenient with strings typed by hand or written by older releases: a part's
// percentage is the number directly before its last "%", and everything else of the part is the
// name, so names with digits ("Cot 2") come back whole. What cannot come back - a name holding
// "/" (the separator) or "%", or a string longer than the field - is found by CheckBlend before
// anything is stored.
//
// Not every stored string fits the slots: a blend typed by hand ("Merlot, Cabernet Franc",
// "Merlot 60%/ Cabernet 40%") holds a name in part 0, where only slot 1's percentage goes, or
// more parts than there are slots. BlendFitsSlots tells such a string apart, so that it is kept
// as it stands until the user agrees to replace it.
#pragma once

#include <QString>

#include <array>

inline constexpr int BlendSlotCount = 5;
// Characters the wine's blend field W_Rebsorten holds.
inline constexpr int BlendFieldSize = 64;

struct TBlendSlot {
    QString Name;
    int Percent = 0; // 0 to 100
    bool operator==(const TBlendSlot &) const = default;
};

// Slot 1 to 5 at index 0 to 4.
using TBlend = std::array<TBlendSlot, BlendSlotCount>;

// "", "5% ", "30%", "100%".
QString BlendPercentText(int percent);

// The blend string of the five slots (names are taken without surrounding blanks).
QString BuildBlend(const TBlend &grapes);

// Slot k (1 to 5) read back: slot 1 is the main variety's name with the percentage of the
// string's part 0; slot k > 1 is the string's part k - 1 (parts separated by "/"; missing parts
// are empty slots).
TBlendSlot ParseBlendSlot(const QString &varietyName, const QString &blend, int slot);
TBlend ParseBlend(const QString &varietyName, const QString &blend);

// Whether the slots read from the string give the string back (blanks aside): false when
// reading it would drop or change any of its text.
bool BlendFitsSlots(const TBlend &grapes, const QString &blend);
bool BlendFitsSlots(const QString &varietyName, const QString &blend);

enum class BlendFault {
    None,
    NameWithSeparator, // a name of slots 2 to 5 holds "/" or "%"
    TooLong,           // the string would not fit the field
};

struct TBlendCheck {
    BlendFault Fault = BlendFault::None;
    int Slot = 0;   // NameWithSeparator: the slot (2 to 5)
    int Length = 0; // the string's length
};

// Whether every name of the slots comes back whole from their blend string and the string fits
// the field.
TBlendCheck CheckBlend(const TBlend &grapes);
