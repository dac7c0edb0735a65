/*
 * Writes and reads blend strings. BuildBlend puts slot 1's percentage first, then a "/ name
 * percent" part for each further named slot. ParseBlend splits on "/" with GetToken and reads each
 * part with ParsePart. BlendFitsSlots rebuilds the parsed slots and compares, and CheckBlend flags
 * names or lengths that would not survive storage.
 */
#include "core/GrapeBlend.h"

#include "core/DVSystem.h"

#include <algorithm>

namespace
{

constexpr QChar PartSeparator = QLatin1Char('/');
constexpr QChar PercentSign = QLatin1Char('%');

// A part without its percentage: the number directly before the last "%" (blanks between
// allowed) and that "%" are taken out, the rest is the name. Without "%" the part is the name.
TBlendSlot ParsePart(const QString &rawPart)
{
    const QString part = rawPart.trimmed();
    // Example: for "Merlot 30%", the sign is at 9, no blank precedes it, the digits "30" start at
    // 7, and the name is left(7) trimmed, "Merlot".
    const qsizetype sign = part.lastIndexOf(PercentSign);
    if (sign < 0)
        return {part, 0};
    qsizetype digitsEnd = sign;
    while (digitsEnd > 0 && part[digitsEnd - 1] == QLatin1Char(' '))
        --digitsEnd;
    qsizetype digitsStart = digitsEnd;
    // Only ASCII 0 to 9 count, so other Unicode digits stay in the name.
    while (digitsStart > 0 && part[digitsStart - 1].isDigit() &&
           part[digitsStart - 1] < QChar(0x80))
        --digitsStart;
    int percent = 0;
    if (digitsStart < digitsEnd) {
        bool ok = false;
        const int value = part.mid(digitsStart, digitsEnd - digitsStart).toInt(&ok);
        // A digit run too long for int fails toInt and counts as 100, the same value the clamp
        // gives any larger number.
        percent = ok ? std::clamp(value, 0, 100) : 100;
    } else {
        // A "%" with no number before it is removed alone; "Merlot %" gives Merlot with 0.
        digitsStart = sign;
    }
    const QString name = (part.left(digitsStart) + part.mid(sign + 1)).trimmed();
    return {name, percent};
}

// The text without its blanks: the blend's own spacing ("/ Merlot 30%") and that of a string
// typed by hand ("/Merlot30%") say the same.
QString WithoutBlanks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

} // namespace

QString BlendPercentText(int percent)
{
    if (percent <= 0)
        return {};
    if (percent < 10)
        return QString::number(percent) + QStringLiteral("% ");
    return QString::number(percent) + PercentSign;
}

QString BuildBlend(const TBlend &grapes)
{
    QString blend = BlendPercentText(grapes[0].Percent);
    for (int k = 1; k < BlendSlotCount; ++k) {
        const QString name = grapes[k].Name.trimmed();
        if (!name.isEmpty())
            blend += QStringLiteral("/ ") + name + QLatin1Char(' ') +
                     BlendPercentText(grapes[k].Percent);
    }
    return blend;
}

TBlendSlot ParseBlendSlot(const QString &varietyName, const QString &blend, int slot)
{
    if (slot < 1 || slot > BlendSlotCount)
        return {};
    // Part 0's name text, if any, is dropped here; BlendFitsSlots catches that case.
    if (slot == 1)
        return {varietyName, ParsePart(GetToken(blend, PartSeparator, 0)).Percent};
    return ParsePart(GetToken(blend, PartSeparator, slot - 1));
}

TBlend ParseBlend(const QString &varietyName, const QString &blend)
{
    TBlend grapes;
    for (int k = 1; k <= BlendSlotCount; ++k)
        grapes[k - 1] = ParseBlendSlot(varietyName, blend, k);
    return grapes;
}

bool BlendFitsSlots(const TBlend &grapes, const QString &blend)
{
    // Example: "Merlot 60%/ Cabernet 40%" reads back as slot 1 with 60 and rebuilds as "60%/
    // Cabernet 40%", so the result is false.
    return WithoutBlanks(BuildBlend(grapes)) == WithoutBlanks(blend);
}

bool BlendFitsSlots(const QString &varietyName, const QString &blend)
{
    return BlendFitsSlots(ParseBlend(varietyName, blend), blend);
}

TBlendCheck CheckBlend(const TBlend &grapes)
{
    TBlendCheck check;
    // Starts at slot 2 because slot 1's name never enters the string.
    for (int k = 1; k < BlendSlotCount; ++k) {
        const QString &name = grapes[k].Name;
        if (name.contains(PartSeparator) || name.contains(PercentSign)) {
            check.Fault = BlendFault::NameWithSeparator;
            check.Slot = k + 1;
            break;
        }
    }
    check.Length = int(BuildBlend(grapes).size());
    // Length is always filled, but TooLong is reported only when no name fault was found first.
    if (check.Fault == BlendFault::None && check.Length > BlendFieldSize)
        check.Fault = BlendFault::TooLong;
    return check;
}
