// The two rating strings of a wine and the scorer tables behind them.
//
// W_Punkte_20 holds the whole state of the 20-point tasting card, W_Punkte_DLG that of the DLG
// card. Both are fields each followed by ";" (the last one too); field 0 is the rating that
// lists, windows and printed sheets show. The cards, the data module's display text and the
// print layouts read and write the strings only through TRating20 and TRatingDLG, so that every
// reader agrees on what a field means:
//
//   - Parse never fails. A missing or damaged field reads as "nothing chosen" (an item index
//     outside its criterion, a slider position outside 1..10, a last page outside 1..4), so a
//     stored string can never pick an item or a page that does not exist.
//   - Format always fits the column (W_Punkte_20 264, W_Punkte_DLG 64 characters) and never
//     lets a remark shift the later fields: a ";" in a remark is written as ",".
//   - Numbers are written with the German decimal comma whatever the machine's locale
//     ("12,5", "3,50"), as every list and sheet of the program shows them.
//
// Points are kept as half points (whole numbers): every score of both cards is a multiple of
// one half, and the DLG award thresholds compare exactly.
#pragma once

#include "core/DVLNGClass.h"

#include <QString>

#include <array>
#include <span>

// --- 20-point card: scorer tables ---------------------------------------------------------------

struct TRatingChoice {
    int TextId;         // language text of the item
    const char *Design; // the card's own wording, shown when no language file is in use
    const char *Text;   // default of the language text
    int Halves;         // points of the item, in half points
};

struct TRatingCriterion {
    const char *Group; // component name of the card's radio group
    int TextId;
    const char *Text;
    int Page;  // 1..4
    int Field; // field of its item index in W_Punkte_20
    std::span<const TRatingChoice> Choices;
};

struct TRatingPage {
    int TextId;
    const char *Text;
    int MaxPoints;
    int RemarkField;  // field of the page's remark in W_Punkte_20
    int RemarkLength; // characters a remark keeps
};

inline constexpr int Rating20CriterionCount = 13;
inline constexpr int Rating20PageCount = 4;
// In card order: Klarheit, Farbintensität, Konsistenz, Farbe / Allgemeiner Eindruck,
// Fruchtaroma, Bukett / Säure, Körper, Abgang, Ausgewogenheit, Süsse / Gerbstoff / Charakter.
extern const std::array<TRatingCriterion, Rating20CriterionCount> Rating20Criteria;
// Aussehen, Aroma, Geschmack, Charakter.
extern const std::array<TRatingPage, Rating20PageCount> Rating20Pages;

// "%g": the shortest decimal form with the German comma (12.5 -> "12,5", 20 -> "20").
QString FormatRatingPoints(double points);

// --- 20-point card: W_Punkte_20 -----------------------------------------------------------------

class TRating20
{
public:
    static constexpr int FieldCount = 19;
    static constexpr int LastPageField = 18;
    static constexpr int Capacity = 264;  // the column's size
    static constexpr int TotalLength = 4; // "19,5"

    // Field 0 as stored: the total the card showed ("14", "12,5"), empty for an unrated wine.
    QString Total;
    // Item index of each criterion (Rating20Criteria order), -1 without a choice; always a valid
    // index of its criterion.
    std::array<int, Rating20CriterionCount> Choice;
    // Remark of each page.
    std::array<QString, Rating20PageCount> Remark;
    // The page the card showed last, 1..4.
    int LastPage = 4;

    TRating20() { Choice.fill(-1); }

    static TRating20 Parse(const QString &stored);
    // The 19 fields; the total as TotalText gives it, an empty one written as "0".
    QString Format() const;

    // The total as the card shows and stores it: Total when the card can reach it (0 to 20 in
    // half points; "12.5" is written "12,5"), the total of the choices when Total is any other
    // text ("999", "1e308", a word), empty when Total is empty.
    QString TotalText() const;

    // Points of the chosen item of the criterion (0 without a choice), in half points.
    int CriterionHalves(int criterion) const;
    // Sum of the chosen items of the page (1..4).
    double PageSubtotal(int page) const;
    bool PageHasChoice(int page) const;
    // The page's subtotal as the card and the sheets show it; empty when nothing on the page
    // was chosen.
    QString PageSubtotalText(int page) const;
    // Sum of all chosen items.
    double ChoiceTotal() const;
};

// --- DLG card: W_Punkte_DLG ---------------------------------------------------------------------

class TRatingDLG
{
public:
    static constexpr int FieldCount = 12;
    static constexpr int PrerequisiteCount = 6;
    static constexpr int CriterionCount = 3; // smell, taste, harmony
    static constexpr int MinPosition = 1;
    static constexpr int MaxPosition = 10;
    static constexpr int Capacity = 64;     // the column's size
    static constexpr int QualityLength = 4; // "4,83"
    // What is left for the date when every other field has its longest form.
    static constexpr int DateLength =
        Capacity - FieldCount - QualityLength - PrerequisiteCount - 2 * CriterionCount - 1;

    // Field 0 as stored: the quality number the card showed ("3,50"), "0" when not every
    // prerequisite was met, empty for an unrated wine.
    QString Quality;
    std::array<bool, PrerequisiteCount> Yes{};
    // Slider positions of smell, taste and harmony, always 1..10.
    std::array<int, CriterionCount> Position{1, 1, 1};
    QString Date; // tasting date as shown

    // Prerequisites answered "ja". Derived from the answers, so the stored count always
    // agrees with them.
    int YesCount() const;

    static TRatingDLG Parse(const QString &stored);
    // The 12 fields; the quality number is "0" while YesCount() is below 6.
    QString Format() const;
};

// Score of a slider position in half points: half the position, except that position 1
// scores 0.
int DlgScoreHalves(int position);
// The same in points.
double DlgScore(int position);
// Verdict under a slider: 40721 "nicht zufriedenstellend" .. 40725 "hervorragend".
TLangText DlgVerdict(int position);
// Quality number: the mean of the three scores.
double DlgQualityNumber(const std::array<int, TRatingDLG::CriterionCount> &positions);
// The quality number as the card shows and stores it ("3,50").
QString FormatQualityNumber(double quality);
// The award the quality number of these positions reaches (40733 .. 40737).
TLangText DlgAward(const std::array<int, TRatingDLG::CriterionCount> &positions);
