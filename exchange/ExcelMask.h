// Spreadsheet number-format codes (0.00, #,##0, dd.mm.yyyy, [h]:mm:ss ...) parsed into up to four
// sections of tokens. The workbook reader keeps one mask per FORMAT record and asks whether the
// first section shows a date or a time.
#pragma once

#include <QList>
#include <QRgb>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>

class EExcelMask : public std::runtime_error
{
public:
    explicit EExcelMask(const QString &message) : std::runtime_error(message.toStdString()) {}
};

enum class TMaskTokenKind {
    Literal,       // one character
    LiteralString, // quoted text
    DigitOptional, // #
    DigitZero,     // 0
    DigitBlank,    // ?
    DecimalPoint,
    Percent,
    Year2,
    Year4,
    MonthNumber,
    Month2,
    MonthShort,
    MonthLong,
    MonthLetter,
    DayNumber,
    Day2,
    DayShort,
    DayLong,
    Hour,
    Hour2,
    Hour12,
    Hour2_12,
    Minute,
    Minute2,
    Second,
    Second2,
    ElapsedHours,
    ElapsedMinutes,
    ElapsedSeconds,
    AmPm, // the marker's own spelling is kept in the token's text: AM/PM, am/pm, A/P, a/p ...
    NumberStart,
    SecondFraction, // the zeros after the seconds' decimal point (ss.0, ss.00), kept in the text
};

struct TMaskToken {
    TMaskTokenKind kind = TMaskTokenKind::Literal;
    QString text; // the literal character or string, or the AM/PM marker as written
};

struct TMaskSection {
    QList<TMaskToken> tokens;
    QRgb colour = qRgb(0, 0, 0);
    bool thousands = false;
    bool decimalPoint = false;
    bool percent = false;
    bool dateTime = false;
    int decimalPos = -1;    // index of the decimal point in tokens
    int decimals = 0;       // digit placeholders (# and 0) after the decimal point
    int thousandsScale = 0; // separators after the last digit placeholder, each a factor 1000
};

class TExcelMask
{
public:
    static constexpr int MaxMaskLength = 255;

    TExcelMask() = default;
    explicit TExcelMask(const QString &mask) { SetMask(mask); }

    // Throws EExcelMask for a text longer than 255 characters; the old sections are gone then.
    void SetMask(const QString &mask);
    const QString &Mask() const { return m_mask; }

    int FormatNumber = 0;

    // Slot 0 positive, 1 negative, 2 zero, 3 text; empty where the format has no such section.
    const std::array<std::optional<TMaskSection>, 4> &Sections() const { return m_sections; }

    // The first section exists and shows a date or a time.
    bool IsDateTime() const { return m_sections[0] && m_sections[0]->dateTime; }

private:
    QString m_mask;
    std::array<std::optional<TMaskSection>, 4> m_sections;
};
