// The cellar-book card (TForm7): the page texts of a card, and cards printed from the assistant
// into PDF files read back with poppler.
#include "tests/export/test_printlib_fixture.h"

#include "export/Form7Card.h"

#include <QRadioButton>

using namespace dv::exportlib;
using dv::test::pdfPageCount;
using dv::test::pdfPageText;

namespace
{

// The cases fix where pages break: up to 8 movements fit one page, 9 need two, 18 still fit two
// and 19 need three, so the first page takes 8 and each following page 10; a wine without
// movements still gets one page.
TEST(CardPages, PageTextsFollowTheBlocksAPageHolds)
{
    const std::pair<int, QStringList> cases[] = {
        {0, {"1/1"}},
        {1, {"1/1"}},
        {8, {"1/1"}},
        {9, {"1/2", "2/2"}},
        {17, {"1/2", "2/2"}},
        {18, {"1/2", "2/2"}},
        {19, {"1/3", "2/3", "3/3"}},
    };
    for (const auto &[movements, texts] : cases)
        EXPECT_EQ(TForm7::CardPageTexts(movements), texts) << movements;
}

class CardTest : public dv::test::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        openAssistant(QStringLiteral("Karteikarten"));
        // Writes the cellar book: Kirchberg gets ten movements dated 1 to 10 January 2022, the
        // first with status E and count 12, the other nine with status A and count 1, each with
        // its own occasion, enough to push it onto a second page.
        dv::data::RowWriter book(damo->DbDV, QStringLiteral("WKeller"),
                                 {QStringLiteral("W_WeinID"), QStringLiteral("K_Status"),
                                  QStringLiteral("K_Anzahl"), QStringLiteral("K_Datum"),
                                  QStringLiteral("K_Anlass"), QStringLiteral("K_Bemerkung")});
        for (int i = 1; i <= 10; ++i)
            book.write({dv::test::Kirchberg, i == 1 ? "E" : "A", i == 1 ? 12 : 1, QDate(2022, 1, i),
                        QStringLiteral("Anlass %1").arg(i), QVariant()});
        // Zeltinger gets a single movement with a remark and no occasion, and the remark must show
        // on its one page.
        book.write({dv::test::Zeltinger, "E", 6, QDate(2023, 4, 1), QVariant(),
                    QStringLiteral("Kiste oben")});
        chooseEntry(1);
    }
};

TEST_F(CardTest, EachWineStartsAPageAndLongBooksContinue)
{
    preview();
    ASSERT_EQ(output.runs.size(), 1);
    const QString file = output.runs[0].file;
    EXPECT_EQ(output.runs[0].title, QStringLiteral("Dorvane 2000 - Kellerbuchkarte"));
    // Ahr (no movements), Kirchberg (10: two pages), Lune Rouge, Zeltinger.
    ASSERT_EQ(pdfPageCount(file), 5);
    // Page numbers passed to pdfPageText start at 1; simplified() folds the PDF's line breaks into
    // single spaces, so phrases split across lines still match.
    const QString ahr = pdfPageText(file, 1).simplified();
    EXPECT_TRUE(ahr.contains(QStringLiteral("Wein Nr. 5"))) << ahr.toStdString();
    EXPECT_TRUE(ahr.contains(QStringLiteral("Seite 1/1")));
    EXPECT_TRUE(ahr.contains(QStringLiteral("Kellerbuchkarte")));

    const QString first = pdfPageText(file, 2).simplified();
    EXPECT_TRUE(first.contains(QStringLiteral("Kirchberg Riesling")));
    EXPECT_TRUE(first.contains(QStringLiteral("Deutschland\\Mosel\\Kirchberg")));
    EXPECT_TRUE(first.contains(QStringLiteral("/ #10"))) << "movements of the wine";
    // Movements print as date and running number; the first page ends at #8, matching the split
    // CardPageTexts gives for ten movements.
    EXPECT_TRUE(first.contains(QStringLiteral("01.01.2022 / #1")));
    EXPECT_TRUE(first.contains(QStringLiteral("08.01.2022 / #8")));
    EXPECT_FALSE(first.contains(QStringLiteral("#9")));
    EXPECT_FALSE(first.contains(QStringLiteral("Fortsetzung")));
    EXPECT_TRUE(first.contains(QStringLiteral("Seite 1/2")));

    const QString next = pdfPageText(file, 3).simplified();
    // The continuation page repeats the wine's name with its vintage and marks it as continued.
    EXPECT_TRUE(next.contains(QStringLiteral("Kirchberg Riesling - 2015 (Fortsetzung)")));
    EXPECT_TRUE(next.contains(QStringLiteral("09.01.2022 / #9")));
    EXPECT_TRUE(next.contains(QStringLiteral("Anlass 10")));
    EXPECT_TRUE(next.contains(QStringLiteral("Seite 2/2")));

    EXPECT_TRUE(pdfPageText(file, 4).contains(QStringLiteral("Lune Rouge")));
    const QString last = pdfPageText(file, 5).simplified();
    EXPECT_TRUE(last.contains(QStringLiteral("Zeltinger")));
    EXPECT_TRUE(last.contains(QStringLiteral("Kiste oben")));
    EXPECT_TRUE(last.contains(QStringLiteral("Seite 1/1")));
    EXPECT_FALSE(last.contains(QStringLiteral("Fortsetzung")));
}

TEST_F(CardTest, MarkingPrintsTheMarkedWineOnly)
{
    // Switching to the marked wine narrows the print to one wine, Zeltinger, out of the four that
    // fill five pages otherwise.
    form->findChild<QRadioButton *>(QStringLiteral("RBPrintMark"))->click();
    const QString text = preview();
    EXPECT_EQ(pdfPageCount(output.runs.last().file), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Zeltinger")));
    EXPECT_FALSE(text.contains(QStringLiteral("Kirchberg")));
}

} // namespace
