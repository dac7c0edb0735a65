// Index cards (TForm4) printed from the assistant into PDF files read back with poppler.
#include "tests/export/test_printlib_fixture.h"

#include "data/RatingStrings.h"
#include "export/Form4Cards.h"

#include <QRadioButton>
#include <QSpinBox>

using namespace dv::exportlib;
using dv::test::pdfPageCount;
using dv::test::pdfPageText;

namespace dv::test
{

// A 20-point tasting with a remark on every page: points 3, 3, 7,5 and 2,5, total 16.
QString KirchbergTasting()
{
    // The thirteen choices and the four remarks feed Format(), whose text the index-card test
    // stores in W_Punkte_20; the two subtotal checks make sure the points the cards must show are
    // what the rating computes, with a decimal comma.
    TRating20 r;
    r.Total = QStringLiteral("16");
    r.Choice = {4, 1, 2, 2, 2, 3, 1, 1, 3, 2, 2, 0, 3};
    r.Remark = {QStringLiteral("Bemerkung Aussehen"), QStringLiteral("Bemerkung Aroma"),
                QStringLiteral("Bemerkung Geschmack"), QStringLiteral("Bemerkung Charakter")};
    EXPECT_EQ(r.PageSubtotalText(1), QStringLiteral("3"));
    EXPECT_EQ(r.PageSubtotalText(3), QStringLiteral("7,5"));
    return r.Format();
}

} // namespace dv::test

namespace
{

class IndexCardTest : public dv::test::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        openAssistant(QStringLiteral("Karteikarten"));
        // Gives the Kirchberg wine (id 1) the tasting, a dish and an alcohol value of 11.5, which
        // the card prints as 11,5.
        damo->DbDV.execute(QStringLiteral("update WWein set W_Punkte_20 = '%1', W_Speise = "
                                          "'Forelle blau', W_Alkohol = 11.5 where W_WeinID = 1")
                               .arg(dv::test::KirchbergTasting()));
        // A fifth wine in the own catalogue, so that five cards need a second sheet.
        dv::data::RowWriter(damo->DbDV, QStringLiteral("WWein"),
                            {QStringLiteral("W_Katalog"), QStringLiteral("W_Name")})
            .write({"Dorvane", "Bacharacher Hahn"});
        // Sets the current sort key again so that the catalogue, read before the insert, is read
        // anew with the fifth wine.
        damo->SetSortKey(damo->SortKey());
    }
};

TEST_F(IndexCardTest, FourCardsASheetWithTheTastingPoints)
{
    preview();
    ASSERT_EQ(output.runs.size(), 1);
    const QString file = output.runs[0].file;
    EXPECT_EQ(output.runs[0].title, QStringLiteral("Dorvane 2000 - Kellerkarteikarte"));
    ASSERT_EQ(pdfPageCount(file), 2) << "five wines";
    const QString first = pdfPageText(file, 1);
    // Four cards fill the first sheet, each with its title once; the fifth lands alone on the
    // second.
    EXPECT_EQ(first.count(QStringLiteral("Kellerkarteikarte")), 4);
    EXPECT_EQ(pdfPageText(file, 2).count(QStringLiteral("Kellerkarteikarte")), 1);
    EXPECT_TRUE(pdfPageText(file, 2).contains(QStringLiteral("Zeltinger")));

    // Kirchberg: the points of the groups, not the remarks stored beside them.
    const QString text = first.simplified();
    for (const char *s : {"Aussehen", "Aroma", "Geschmack", "Charakter", "7,5", "2,5",
                          "Forelle blau", "11,5", "Deutschland\\Mosel\\Kirchberg", "9 °C"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    // The remarks stored with the tasting must not appear; only group names and points do.
    EXPECT_FALSE(text.contains(QStringLiteral("Bemerkung Aussehen")));
    // Ahr: no origin and no temperature.
    EXPECT_TRUE(text.contains(QStringLiteral("\\\\"))) << "country and region empty";
    EXPECT_TRUE(text.contains(QStringLiteral("___ °C")));
    EXPECT_TRUE(text.contains(CopyrightNotice()));
}

TEST_F(IndexCardTest, RangePrintsTheWinesOfItsPlaces)
{
    // Places 2 and 3 of the list in its current order are Bacharacher Hahn and Kirchberg Riesling,
    // so two cards fit on one sheet and Ahr is left out.
    form->findChild<QRadioButton *>(QStringLiteral("RBPrintRange"))->click();
    form->findChild<QSpinBox *>(QStringLiteral("SPEDruckenVon"))->setValue(2);
    form->findChild<QSpinBox *>(QStringLiteral("SPEDruckenBis"))->setValue(3);
    const QString text = preview();
    EXPECT_EQ(pdfPageCount(output.runs[0].file), 1);
    EXPECT_EQ(text.count(QStringLiteral("Kellerkarteikarte")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Bacharacher Hahn")));
    EXPECT_TRUE(text.contains(QStringLiteral("Kirchberg Riesling")));
    EXPECT_FALSE(text.contains(QStringLiteral("Ahr")));
}

} // namespace
