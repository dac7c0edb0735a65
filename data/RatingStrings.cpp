/*
 * Defines the 20-point tasting card's criteria and pages as compile-time tables, and reads and
 * writes both that card and a DLG rating as a line of ';'-terminated fields. Each criterion names
 * its page, its field slot in the line and its item table. Items carry their points in halves, so
 * every sum stays an integer until it is divided by 2.0 for display. Parse is lenient: missing or
 * unreadable fields become no choice, an empty remark or the last page. Format clamps every value
 * back into range before writing. The DLG part turns scale positions into scores, a quality
 * number, a verdict and an award.
 */
#include "data/RatingStrings.h"

#include "core/DVSystem.h"
#include "core/NumberFormat.h"
#include "core/TextFormat.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

// Points are given in half points: {id, design text, language default, half points}.
constexpr TRatingChoice kKlarheit[] = {
    {40212, "trüb", "trüb", 0},         {40213, "mit Schwebeteilchen", "mit Schwebteilchen", 0},
    {40214, "stumpf", "stumpf", 0},     {40215, "klar", "klar", 1},
    {40216, "funkelnd", "funkelnd", 2},
};
constexpr TRatingChoice kFarbint[] = {
    {40219, "wäßrig", "wässrig", 0}, {40220, "hell", "hell", 1},     {40221, "mittel", "mittel", 1},
    {40222, "tief", "tief", 2},      {40223, "dunkel", "dunkel", 2},
};
constexpr TRatingChoice kKonsistenz[] = {
    {40226, "spritzig", "spritzig", 0}, {40227, "dünn", "dünn", 0}, {40228, "normal", "normal", 1},
    {40229, "dick", "dick", 2},         {40230, "ölig", "ölig", 1},
};
// Nine items in two rows: white wines on the even indexes, red wines on the odd ones. Item 7
// is the red row's blank: choosing it means the colour earns nothing.
constexpr TRatingChoice kFarbe[] = {
    {40233, "grünlich", "grünlich", 1}, {40239, "purpur", "purpur", 1},
    {40234, "blaßgelb", "blaßgelb", 2}, {40240, "rot", "rot", 2},
    {40235, "gelb", "gelb", 2},         {40241, "bräunl-rot", "bräunl. rot", 1},
    {40236, "gold", "gold", 2},         {0, "", "-", 0},
    {40237, "braun", "braun", 1},
};
constexpr TRatingChoice kEindruck[] = {
    {40252, "neutral", "neutral", 0},
    {40253, "sauber", "sauber", 1},
    {40254, "ansprechend", "ansprechend", 2},
    {40255, "stichig", "stichig", 0},
};
constexpr TRatingChoice kFruchtaroma[] = {
    {40259, "fehlend", "fehlend", 0},
    {40260, "schwach", "schwach", 1},
    {40261, "kräftig", "kräftig", 2},
    {40262, "typisch", "typisch", 3},
};
constexpr TRatingChoice kBukett[] = {
    {40265, "fehlend", "flach", 0},
    {40266, "angenehm", "angenehm", 1},
    {40267, "vielfältig", "vielfältig", 2},
    {40268, "stark", "stark", 3},
};
constexpr TRatingChoice kSaeure[] = {
    {40302, "flach", "flach", 1},
    {40303, "erfrischend", "erfrischend", 2},
    {40304, "ausgeprägt", "ausgeprägt", 1},
    {40305, "hart", "hart", 0},
};
constexpr TRatingChoice kKoerper[] = {
    {40308, "schwach/dünn", "schwach/dünn", 0},
    {40309, "leicht", "leicht", 1},
    {40310, "mittel", "mittel", 1},
    {40311, "körperreich", "körperreich", 2},
    {40312, "schwer", "schwer", 3},
};
constexpr TRatingChoice kAbgang[] = {
    {40315, "schwach", "schwach", 1},
    {40316, "erfreulich", "erfreulich", 2},
    {40317, "anhaltend", "anhaltend", 3},
    {40318, "nachhaltig", "nachhaltig", 4},
};
constexpr TRatingChoice kAusgewogenheit[] = {
    {40321, "unausgewogen", "unausgewogen", 1},
    {40322, "Gleichgewicht", "Gleichgewicht", 2},
    {40323, "fein u. rund", "fein u. rund", 3},
    {40324, "vollendet", "vollendet", 4},
};
// Two rows as with the colour: white wines even, red wines odd.
constexpr TRatingChoice kSuesse[] = {
    {40327, "trocken", "trocken", 5},   {40332, "adstring.", "adstring.", 1},
    {40328, "herb", "herb", 4},         {40333, "hart", "hart", 2},
    {40329, "mittel", "mittel", 3},     {40334, "herb", "herb", 3},
    {40330, "lieblich", "lieblich", 2}, {40335, "weich", "weich", 5},
    {40331, "süß", "süß", 1},
};
constexpr TRatingChoice kCharakter[] = {
    {40340, "rauh", "rauh", 2},
    {40341, "charakterarm", "charakterarm", 3},
    {40342, "erfreulich", "erfreulich", 5},
    {40343, "fein", "fein", 5},
    {40344, "vorzüglich", "vorzüglich", 6},
};

} // namespace

// Each row gives a name, an id, the caption, the page from 1 to 4, the field index in the stored
// line and the item table. Field indexes run 1–4, 6–8, 10–14 and 16. This leaves 0 for the total
// and 5, 9, 15 and 17, which match the page rows below.
extern constexpr std::array<TRatingCriterion, Rating20CriterionCount> Rating20Criteria = {{
    {"RGKlarheit", 40211, "Klarheit", 1, 1, kKlarheit},
    {"RGFarbint", 40218, "Farbintensität", 1, 2, kFarbint},
    {"RGKonsistenz", 40325, "Konsistenz", 1, 3, kKonsistenz},
    {"RGFarbe", 40232, "Farbe", 1, 4, kFarbe},
    {"RGEindruck", 40251, "Allgemeiner Eindruck", 2, 6, kEindruck},
    {"RGFruchtaroma", 40358, "Fruchtaroma", 2, 7, kFruchtaroma},
    {"RGBukett", 40264, "Bukett", 2, 8, kBukett},
    {"RGSaeure", 40301, "Säure", 3, 10, kSaeure},
    {"RGKoerper", 40307, "Körper", 3, 11, kKoerper},
    {"RGAbgang", 40314, "Abgang", 3, 12, kAbgang},
    {"RGAusgewogenheit", 40320, "Ausgewogenheit", 3, 13, kAusgewogenheit},
    {"RGSuesse", 40326, "Süsse / Gerbstoff", 3, 14, kSuesse},
    {"RGCharakter", 40338, "Charakter", 4, 16, kCharakter},
}};

extern constexpr std::array<TRatingPage, Rating20PageCount> Rating20Pages = {{
    {40210, "Aussehen", 4, 5, 50},
    {40250, "Aroma", 4, 9, 50},
    {40300, "Geschmack", 9, 15, 50},
    {40338, "Charakter", 3, 17, 64},
}};

namespace
{

// The most points a page's items can give, in half points.
constexpr int MaxHalves(int page)
{
    // Takes each criterion's best item rather than its last, because the tables are not sorted by
    // points. For page 3 that is 2 + 3 + 4 + 4 + 5 = 18 halves, or 9 points.
    int sum = 0;
    for (const TRatingCriterion &c : Rating20Criteria)
        if (c.Page == page) {
            int best = 0;
            for (const TRatingChoice &item : c.Choices)
                best = std::max(best, item.Halves);
            sum += best;
        }
    return sum;
}

// The longest string Format can write: the total, an index of two characters ("-1") per
// criterion, every remark at its length, a one-digit page and a ";" after each field.
constexpr int LongestRating20()
{
    // The total field is reserved TotalLength characters. Each criterion index costs at most two
    // ("-1", or a single digit, since no table has more than nine items). The last page costs one
    // digit, and FieldCount adds one ';' per field. Format's static_assert checks that the sum
    // fits Capacity.
    int n = TRating20::TotalLength + 2 * Rating20CriterionCount + 1 + TRating20::FieldCount;
    for (const TRatingPage &p : Rating20Pages)
        n += p.RemarkLength;
    return n;
}

// Index of a stored field when it names an item of the criterion, otherwise -1.
int ChoiceOf(const QString &field, const TRatingCriterion &criterion)
{
    // Accepts only an index inside the criterion's item table. For a table of five, "3" gives 3,
    // while "7", "-1", "" or text give -1, meaning no choice.
    bool ok = false;
    const int index = field.trimmed().toInt(&ok);
    return ok && index >= 0 && index < int(criterion.Choices.size()) ? index : -1;
}

// A remark as a field: no separator inside, at most its length.
QString RemarkField(const QString &remark, int length)
{
    QString text = remark;
    // ';' ends a field, so a remark's own semicolons become commas before truncation. Otherwise a
    // later Parse would split the remark into extra fields and shift every field after it.
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    return text.left(length);
}

// A total the card can show, in half points: a number from 0 to 20 in steps of one half,
// written with a comma or a point.
std::optional<int> TotalHalves(const QString &text)
{
    // "17,5" becomes 17.5, which is 35 halves. "17,3" gives 34.6 halves and is rejected. "25"
    // gives 50 halves, which is over 40, and is rejected too. "-2" and "1e1" fail the pattern
    // before any conversion.
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,2}(\\.[0-9]+)?$"));
    if (!plain.match(number).hasMatch())
        return std::nullopt;
    const double halves = number.toDouble() * 2;
    if (halves < 0 || halves > 2 * 20 || halves != std::floor(halves))
        return std::nullopt;
    return int(halves);
}

QString Fields(const QStringList &fields)
{
    QString out;
    for (const QString &f : fields)
        out += f + QLatin1Char(';');
    return out;
}

} // namespace

QString FormatRatingPoints(double points)
{
    return FormatText(QStringLiteral("%g"), points);
}

TRating20 TRating20::Parse(const QString &stored)
{
    const QStringList fields = stored.split(QLatin1Char(';'));
    // Indexes past the end read as empty, so a short or empty line parses to no choices, empty
    // remarks and the last page.
    const auto field = [&fields](int n) { return n < fields.size() ? fields.at(n) : QString(); };
    TRating20 r;
    r.Total = field(0);
    for (int c = 0; c < Rating20CriterionCount; ++c)
        r.Choice[c] = ChoiceOf(field(Rating20Criteria[c].Field), Rating20Criteria[c]);
    for (int p = 0; p < Rating20PageCount; ++p)
        r.Remark[p] = field(Rating20Pages[p].RemarkField);
    bool ok = false;
    const int page = field(LastPageField).trimmed().toInt(&ok);
    // A missing, non-numeric or out-of-range page falls back to the last page.
    r.LastPage = ok && page >= 1 && page <= Rating20PageCount ? page : Rating20PageCount;
    return r;
}

QString TRating20::Format() const
{
    static_assert(LongestRating20() <= Capacity);
    static_assert(MaxHalves(1) == 2 * 4 && MaxHalves(2) == 2 * 4 && MaxHalves(3) == 2 * 9 &&
                  MaxHalves(4) == 2 * 3);
    QStringList fields(FieldCount);
    const QString total = TotalText();
    // An empty total is written as "0", so the first field is never blank.
    fields[0] = total.isEmpty() ? QStringLiteral("0") : total;
    for (int c = 0; c < Rating20CriterionCount; ++c) {
        // An index past the item table becomes -1, and std::max lifts anything below -1 to -1.
        // Only -1 up to the table's last index is ever written.
        const int choice = Choice[c] < int(Rating20Criteria[c].Choices.size()) ? Choice[c] : -1;
        fields[Rating20Criteria[c].Field] = QString::number(std::max(choice, -1));
    }
    for (int p = 0; p < Rating20PageCount; ++p)
        fields[Rating20Pages[p].RemarkField] =
            RemarkField(Remark[p], Rating20Pages[p].RemarkLength);
    fields[LastPageField] = QString::number(
        LastPage >= 1 && LastPage <= Rating20PageCount ? LastPage : Rating20PageCount);
    return Fields(fields);
}

QString TRating20::TotalText() const
{
    // A blank total stays blank, and a valid one is rewritten through FormatRatingPoints, so
    // "17,5" becomes 17.5. Any other text is replaced by the sum of the chosen items, so a typed
    // "abc" shows the computed total.
    if (Total.trimmed().isEmpty())
        return {};
    if (const std::optional<int> halves = TotalHalves(Total))
        return FormatRatingPoints(*halves / 2.0);
    return FormatRatingPoints(ChoiceTotal());
}

int TRating20::CriterionHalves(int criterion) const
{
    if (criterion < 0 || criterion >= Rating20CriterionCount)
        return 0;
    const int choice = Choice[criterion];
    const std::span<const TRatingChoice> items = Rating20Criteria[criterion].Choices;
    // An out-of-range criterion, or an index of -1 or past the table, counts as 0 halves, so the
    // sums accept a partly filled card.
    return choice >= 0 && choice < int(items.size()) ? items[choice].Halves : 0;
}

double TRating20::PageSubtotal(int page) const
{
    int halves = 0;
    for (int c = 0; c < Rating20CriterionCount; ++c)
        if (Rating20Criteria[c].Page == page)
            halves += CriterionHalves(c);
    // For page 1 with "klar", "tief" and "normal" chosen and no colour: 1 + 2 + 1 + 0 = 4 halves,
    // which is a subtotal of 2.0.
    return halves / 2.0;
}

bool TRating20::PageHasChoice(int page) const
{
    for (int c = 0; c < Rating20CriterionCount; ++c)
        if (Rating20Criteria[c].Page == page && Choice[c] >= 0)
            return true;
    return false;
}

QString TRating20::PageSubtotalText(int page) const
{
    // A page with nothing chosen shows an empty subtotal instead of 0. PageSubtotal alone cannot
    // tell that apart from a page whose choices all earn 0 halves.
    return PageHasChoice(page) ? FormatRatingPoints(PageSubtotal(page)) : QString();
}

double TRating20::ChoiceTotal() const
{
    double sum = 0;
    for (int page = 1; page <= Rating20PageCount; ++page)
        sum += PageSubtotal(page);
    return sum;
}

// --- DLG
// ------------------------------------------------------------------------------------------

int TRatingDLG::YesCount() const
{
    return int(std::count(Yes.begin(), Yes.end(), true));
}

TRatingDLG TRatingDLG::Parse(const QString &stored)
{
    const QStringList fields = stored.split(QLatin1Char(';'));
    const auto field = [&fields](int n) {
        return n < fields.size() ? fields.at(n).trimmed() : QString();
    };
    TRatingDLG r;
    r.Quality = field(0);
    for (int i = 0; i < PrerequisiteCount; ++i)
        r.Yes[i] = field(1 + i) == QLatin1String("1");
    for (int i = 0; i < CriterionCount; ++i)
        r.Position[i] = std::clamp(field(7 + i).toInt(), MinPosition, MaxPosition);
    // Field 10 repeats YesCount() and is not read back: the answers decide.
    r.Date = field(11);
    return r;
}

QString TRatingDLG::Format() const
{
    static_assert(DateLength >= 10, "a dd.mm.yyyy date must fit");
    QStringList fields;
    fields.reserve(FieldCount);
    const QString quality = RemoveChar(QLatin1Char(';'), Quality).left(QualityLength);
    // The quality is written only when every prerequisite was answered yes and some text remains
    // after removing ';' and truncating. Otherwise "0" is stored.
    fields.append(YesCount() < PrerequisiteCount || quality.isEmpty() ? QStringLiteral("0")
                                                                      : quality);
    for (bool yes : Yes)
        fields.append(yes ? QStringLiteral("1") : QStringLiteral("0"));
    for (int p : Position)
        fields.append(QString::number(std::clamp(p, MinPosition, MaxPosition)));
    fields.append(QString::number(YesCount()));
    fields.append(RemoveChar(QLatin1Char(';'), Date).left(DateLength));
    return Fields(fields);
}

int DlgScoreHalves(int position)
{
    const int p = std::clamp(position, TRatingDLG::MinPosition, TRatingDLG::MaxPosition);
    // Position 1 is the only one that does not give its own value in halves: it gives 0. So
    // position 1 scores 0.0, while position 6 would score 3.0.
    return p == 1 ? 0 : p;
}

double DlgScore(int position)
{
    return DlgScoreHalves(position) / 2.0;
}

TLangText DlgVerdict(int position)
{
    static constexpr TLangText verdicts[] = {
        {40721, "nicht zufriedenstellend"},
        {40722, "zufriedenstellend"},
        {40723, "gut"},
        {40724, "sehr gut"},
        {40725, "hervorragend"},
    };
    const int p = std::clamp(position, TRatingDLG::MinPosition, TRatingDLG::MaxPosition);
    // Positions share a verdict in pairs: after clamping, 1 and 2 give index 0, 3 and 4 give index
    // 1, and so on.
    return verdicts[(p - 1) / 2];
}

namespace
{
int SumHalves(const std::array<int, TRatingDLG::CriterionCount> &positions)
{
    int sum = 0;
    for (int p : positions)
        sum += DlgScoreHalves(p);
    return sum;
}
} // namespace

double DlgQualityNumber(const std::array<int, TRatingDLG::CriterionCount> &positions)
{
    // This is the mean score over the criteria. With positions giving 6, 7 and 8 halves, the sum
    // is 21 and the number is 21 / 6 = 3.5.
    return SumHalves(positions) / (2.0 * TRatingDLG::CriterionCount);
}

QString FormatQualityNumber(double quality)
{
    return FormatF(quality);
}

TLangText DlgAward(const std::array<int, TRatingDLG::CriterionCount> &positions)
{
    // The thresholds 1.5, 3.5, 4.0 and 4.5 of the quality number, as sums of half points of
    // the three scores (q = sum / 6), so that a mean of exactly 3.5 reaches bronze.
    const int sum = SumHalves(positions);
    // The integer sums avoid floating-point error at the edges. A sum of 21, where q is exactly
    // 3.5, passes the < 21 test and reaches bronze. A sum of 20, about 3.33, stays in the A.P.-Nr.
    // band.
    if (sum < 9)
        return {40733, "Amtliche Prüfnummer (A.P.-Nr.) und keine \"Medaille\""};
    if (sum < 21)
        return {40734, "Ab 1.50 bekommt der Wein die Amtliche Prüfnummer (A.P.-Nr.)"};
    if (sum < 24)
        return {40735, "Ab 3.50 bekommt der Wein die \"Bronzemedaille\""};
    if (sum < 27)
        return {40736, "Ab 4.00 bekommt der Wein die \"Silbermedaille\""};
    return {40737, "Ab 4.50 bekommt der Wein die \"Goldmedaille\" und den \"Großen Preis\""};
}
