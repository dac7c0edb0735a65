// The two rating strings: what a stored W_Punkte_20 or W_Punkte_DLG means, what the cards write,
// and that a written string always fits its column and reads back field for field.
#include "core/DVSystem.h"
#include "data/RatingStrings.h"
#include "data/TableDefs.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace
{

// The best item of every criterion.
TRating20 AllBest()
{
    TRating20 r;
    // Picks, for each criterion, the item worth the most half points; the strict comparison keeps
    // the earlier item on a tie, so criterion 12, whose items 2 and 3 are both worth 5 halves,
    // gets index 2.
    for (int c = 0; c < Rating20CriterionCount; ++c) {
        int best = 0;
        const auto items = Rating20Criteria[c].Choices;
        for (int i = 0; i < int(items.size()); ++i)
            if (items[i].Halves > items[best].Halves)
                best = i;
        r.Choice[c] = best;
    }
    return r;
}

int ColumnSize(const char *field)
{
    // The field must exist in the WWein table definition, since the result of field() is used
    // without a check; the result is the declared column size that Capacity is compared with.
    return dv::data::tableDef(QStringLiteral("WWein"))->field(QString::fromLatin1(field))->size;
}

// Sets the default QLocale for one scope and restores the previous default when the scope ends.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    // This member is default-constructed before the constructor body runs, so it holds the default
    // locale that was in force before the new one was set.
    QLocale m_previous;
};

} // namespace

TEST(Rating20, StoredStringsReadAndWriteBack)
{
    const struct {
        const char *what;
        const char *stored;
        const char *written;
        const char *total;
        double choiceTotal;
        // Subtotal texts of pages 1 to 4, in the same order as PageSubtotalText(1) to
        // PageSubtotalText(4).
        const char *pages[4];
        int lastPage;
    } cases[] = {
        {"unrated wine",
         "",
         "0;-1;-1;-1;-1;;-1;-1;-1;;-1;-1;-1;-1;-1;;-1;;4;",
         "",
         0,
         {"", "", "", ""},
         4},
        {"card example",
         "14;3;2;2;4;;1;2;2;;1;3;2;2;4;;2;;3;",
         "14;3;2;2;4;;1;2;2;;1;3;2;2;4;;2;;3;",
         "14",
         14,
         {"2,5", "2,5", "6,5", "2,5"},
         3},
        {"half points and remarks",
         "12,5;4;;;;sehr klar;-1;3;;;;;;;;;0;Abgang kurz;1;",
         "12,5;4;-1;-1;-1;sehr klar;-1;3;-1;;-1;-1;-1;-1;-1;;0;Abgang kurz;1;",
         "12,5",
         3.5,
         {"1", "1,5", "", "1"},
         1},
        // Indexes outside their criterion and a page that does not exist read as no choice and
        // the usage page.
        {"damaged",
         "7;5;-3;x;9;;4;;;;;5;;;9;;5;;0;",
         "7;-1;-1;-1;-1;;-1;-1;-1;;-1;-1;-1;-1;-1;;-1;;4;",
         "7",
         0,
         {"", "", "", ""},
         4},
        // The colour's blank item is a choice worth nothing.
        {"blank colour",
         "0;;;;7;;;;;;;;;;;;;;2;",
         "0;-1;-1;-1;7;;-1;-1;-1;;-1;-1;-1;-1;-1;;-1;;2;",
         "0",
         0,
         {"0", "", "", ""},
         2},
        {"cut short",
         "3;4",
         "3;4;-1;-1;-1;;-1;-1;-1;;-1;-1;-1;-1;-1;;-1;;4;",
         "3",
         1,
         {"1", "", "", ""},
         4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The written layout is the total, then 4, 3, 5 and 1 choice indexes with a remark after
        // each group, then the last page, so there are 18 fields. Missing or empty choice fields
        // read as -1, and a missing last page reads as 4. For "half points and remarks", the page
        // subtotals 1 + 1.5 + 0 + 1 give the choice total 3.5.
        const TRating20 r = TRating20::Parse(QString::fromUtf8(c.stored));
        EXPECT_EQ(r.Total, QString::fromUtf8(c.total));
        // An exact double comparison works here because every value is a whole number of half
        // points.
        EXPECT_EQ(r.ChoiceTotal(), c.choiceTotal);
        for (int p = 1; p <= Rating20PageCount; ++p)
            EXPECT_EQ(r.PageSubtotalText(p), QString::fromUtf8(c.pages[p - 1])) << "page " << p;
        EXPECT_EQ(r.LastPage, c.lastPage);
        EXPECT_EQ(r.Format(), QString::fromUtf8(c.written));
        // Formatting must be a fixed point: reading the written string again and writing it gives
        // the same text.
        EXPECT_EQ(TRating20::Parse(r.Format()).Format(), r.Format());
    }
}

// Field 0 holds only a total the card can reach: 0 to 20 in half points. Any other text gives
// way to the total of the choices.
TEST(Rating20, TheTotalIsZeroToTwentyInHalfPoints)
{
    const struct {
        const char *total;
        const char *shown;
        const char *written; // field 0
    } cases[] = {
        {"", "", "0"},
        {"0", "0", "0"},
        {"14", "14", "14"},
        {"12,5", "12,5", "12,5"},
        {"12.5", "12,5", "12,5"},
        {" 20 ", "20", "20"},
        {"999", "3", "3"},
        {"1e308", "3", "3"},
        {"1e30", "3", "3"},
        {"20,5", "3", "3"},
        {"-1", "3", "3"},
        {"12,3", "3", "3"},
        {"gut", "3", "3"},
        {"inf", "3", "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        // Klarheit "funkelnd" (1) and Abgang "nachhaltig" (2) chosen.
        TRating20 r = TRating20::Parse(QStringLiteral("0;4;"));
        r.Choice[9] = 3;
        r.Total = QString::fromUtf8(c.total);
        EXPECT_EQ(r.TotalText(), QString::fromUtf8(c.shown));
        // GetToken returns field 0 of the semicolon-separated string. An empty total is shown
        // empty but written as "0".
        EXPECT_EQ(GetToken(r.Format(), QLatin1Char(';'), 0), QString::fromUtf8(c.written));
    }
}

TEST(Rating20, EveryBestItemMakesTwentyAndEachPageItsMaximum)
{
    const TRating20 r = AllBest();
    EXPECT_EQ(FormatRatingPoints(r.ChoiceTotal()), QStringLiteral("20"));
    for (int p = 1; p <= Rating20PageCount; ++p)
        EXPECT_EQ(r.PageSubtotal(p), Rating20Pages[p - 1].MaxPoints);
    // The two 2.5-point characters.
    EXPECT_EQ(Rating20Criteria[12].Choices[2].Halves, 5);
    EXPECT_EQ(Rating20Criteria[12].Choices[3].Halves, 5);
}

TEST(Rating20, RemarksNeverShiftTheFieldsAfterThem)
{
    TRating20 r = AllBest();
    r.Total = QStringLiteral("20");
    r.Remark = {QStringLiteral("klar; funkelnd"), QStringLiteral(";;;"), QString(),
                QStringLiteral("lang;anhaltend")};
    r.LastPage = 2;
    // Semicolons inside a remark are written as commas, so the remark stays one field and the
    // choices and last page after it still parse at their own positions. The empty Remark[2] keeps
    // its place.
    const TRating20 back = TRating20::Parse(r.Format());
    EXPECT_EQ(back.Remark[0], QStringLiteral("klar, funkelnd"));
    EXPECT_EQ(back.Remark[1], QStringLiteral(",,,"));
    EXPECT_EQ(back.Remark[3], QStringLiteral("lang,anhaltend"));
    EXPECT_EQ(back.Choice, r.Choice);
    EXPECT_EQ(back.LastPage, 2);
    EXPECT_EQ(back.ChoiceTotal(), 20.0);
}

TEST(Rating20, LongestStringFillsTheColumnAndKeepsItsLastFields)
{
    ASSERT_EQ(ColumnSize("W_Punkte_20"), TRating20::Capacity);
    // Each remark is far too long, so Format has to cut remarks until the whole string is exactly
    // Capacity characters. The trailing last-page field must survive the cut.
    TRating20 r; // every index -1: two characters each
    r.Total = QStringLiteral("19,5");
    for (int p = 0; p < Rating20PageCount; ++p)
        r.Remark[p] = QString(300, QChar(u'ä'));
    r.LastPage = 1;
    const QString written = r.Format();
    EXPECT_EQ(written.size(), TRating20::Capacity);
    const TRating20 back = TRating20::Parse(written);
    EXPECT_EQ(back.Total, QStringLiteral("19,5"));
    // The remarks are cut to unequal lengths, here 50 characters for the first remark and 64 for
    // the last one.
    EXPECT_EQ(back.Remark[0].size(), 50);
    EXPECT_EQ(back.Remark[3].size(), 64);
    EXPECT_EQ(back.LastPage, 1);
}

TEST(RatingStrings, NumbersAreWrittenTheSameUnderEveryLocale)
{
    // The German, US English and C locales differ in their decimal separator, yet the written
    // strings always use a comma.
    for (const QLocale &l : {QLocale(QLocale::German),
                             QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(l.name().toStdString());
        const LocaleScope scope(l);
        EXPECT_EQ(FormatRatingPoints(12.5), QStringLiteral("12,5"));
        EXPECT_EQ(FormatRatingPoints(0.5), QStringLiteral("0,5"));
        // The slider table below gives positions 6, 8 and 7 the scores 3, 4 and 3.5, whose mean is
        // 3.5, written with two decimals.
        EXPECT_EQ(FormatQualityNumber(DlgQualityNumber({6, 8, 7})), QStringLiteral("3,50"));
    }
}

TEST(RatingDLG, StoredStringsReadAndWriteBack)
{
    const struct {
        const char *what;
        const char *stored;
        const char *written;
        int yes;
        int positions[3];
        const char *date;
    } cases[] = {
        {"card example",
         "3,50;1;1;1;1;1;1;6;8;7;6;12.03.2024;",
         "3,50;1;1;1;1;1;1;6;8;7;6;12.03.2024;",
         6,
         {6, 8, 7},
         "12.03.2024"},
        // The count of answers is the answers', whatever the stored count says; with one "nein"
        // the quality number is 0.
        {"count disagrees",
         "4,00;1;1;1;1;0;1;8;8;8;6;01.02.2003;",
         "0;1;1;1;1;0;1;8;8;8;5;01.02.2003;",
         5,
         {8, 8, 8},
         "01.02.2003"},
        {"unrated wine", "", "0;0;0;0;0;0;0;1;1;1;0;;", 0, {1, 1, 1}, ""},
        // Slider positions outside 1..10 and answers other than 1.
        {"damaged", "x;2;1;ja;1;1;1;0;abc;11;9;;", "0;0;1;0;1;1;1;1;1;10;4;;", 4, {1, 1, 10}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The layout is the quality number, six answers, three slider positions, the count of yes
        // answers and the date. In "damaged", only the exact answer "1" counts as yes, so there
        // are 4 yes answers. Positions 0, "abc" and 11 become 1, 1 and 10. The quality number is
        // written as 0 because not every answer is yes.
        const TRatingDLG r = TRatingDLG::Parse(QString::fromUtf8(c.stored));
        EXPECT_EQ(r.YesCount(), c.yes);
        EXPECT_EQ(r.Position, (std::array<int, 3>{c.positions[0], c.positions[1], c.positions[2]}));
        EXPECT_EQ(r.Date, QString::fromUtf8(c.date));
        EXPECT_EQ(r.Format(), QString::fromUtf8(c.written));
    }
}

TEST(RatingDLG, LongestStringFitsTheColumn)
{
    ASSERT_EQ(ColumnSize("W_Punkte_DLG"), TRatingDLG::Capacity);
    TRatingDLG r;
    r.Yes.fill(true);
    r.Position = {10, 10, 10};
    r.Quality = QStringLiteral("5,000000");
    r.Date = QString(80, QLatin1Char('9'));
    const QString written = r.Format();
    EXPECT_EQ(written.size(), TRatingDLG::Capacity);
    const TRatingDLG back = TRatingDLG::Parse(written);
    // The stored "5,000000" comes back with two decimals, and the over-long date is cut to
    // DateLength.
    EXPECT_EQ(back.Quality, QStringLiteral("5,00"));
    EXPECT_EQ(back.Position, (std::array<int, 3>{10, 10, 10}));
    EXPECT_EQ(back.Date.size(), TRatingDLG::DateLength);
}

TEST(RatingDLG, SliderPositionsScoreAndNameTheirVerdict)
{
    const struct {
        int position;
        double score;
        int verdict;
    } cases[] = {{0, 0, 40721}, {1, 0, 40721},   {2, 1, 40721},  {3, 1.5, 40722},
                 {4, 2, 40722}, {5, 2.5, 40723}, {6, 3, 40723},  {7, 3.5, 40724},
                 {8, 4, 40724}, {9, 4.5, 40725}, {10, 5, 40725}, {11, 5, 40725}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(DlgScore(c.position), c.score);
        EXPECT_EQ(DlgVerdict(c.position).Id, c.verdict);
    }
}
