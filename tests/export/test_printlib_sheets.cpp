// Cellar-book and tasting sheets (TForm3): printed from the assistant into PDF files read back
// with poppler, and the tasting sheet's boxes read from the finished document.
#include "tests/export/test_printlib_fixture.h"

#include "data/RatingStrings.h"
#include "export/Form3Sheets.h"

#include <QRadioButton>
#include <QSpinBox>

using namespace dv::exportlib;
using dv::test::pdfPageCount;
using dv::test::pdfPageText;

namespace dv::test
{
// Gives the tasting string that SetUp writes into W_Punkte_20. The ticked boxes and points checked
// below come from it.
QString KirchbergTasting(); // test_printlib_cards.cpp
}

namespace
{

// Keeps the finished pages instead of writing them.
class DocumentOutput : public TReportOutput
{
public:
    // Holds one laid-out document per Print or Preview call, in call order.
    std::vector<std::unique_ptr<dv::report::Document>> documents;
    // Print goes the same way as Preview, so both buttons can be captured.
    void Print(dv::report::Report &report) override { Preview(report); }
    void Preview(dv::report::Report &report) override
    {
        // report.run() lays out the pages. Keeping the result lets a test inspect its page
        // elements, such as check boxes, after the run.
        documents.push_back(std::make_unique<dv::report::Document>(report.run()));
    }
};

TEST(SheetBoxes, ChoicesTickTheirBoxWhiteAndRedRowsShareOne)
{
    // Klarheit: five items, five boxes; colour and sweetness: nine items in two rows.
    EXPECT_EQ(TForm3::BoxCount(0), 5);
    // Criteria 0, 3 and 11 have five boxes each; criterion 4 has four.
    EXPECT_EQ(TForm3::BoxCount(3), 5);
    EXPECT_EQ(TForm3::BoxCount(11), 5);
    EXPECT_EQ(TForm3::BoxCount(4), 4);
    // Each tuple is criterion, choice and expected box, and choice -1 maps to -1. For criterion 3,
    // choices 1 and 2 tick boxes 0 and 1, while 7 and 8 tick boxes 3 and 4, so one white choice
    // and one red choice share each box.
    const std::tuple<int, int, int> cases[] = {
        {0, -1, -1}, {0, 0, 0}, {0, 4, 4},  {3, 1, 0},  {3, 2, 1},
        {3, 7, 3},   {3, 8, 4}, {11, 5, 2}, {12, 3, 3},
    };
    for (const auto &[criterion, choice, box] : cases)
        EXPECT_EQ(TForm3::BoxOf(criterion, choice), box) << criterion << " " << choice;
}

class SheetTest : public dv::test::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        openAssistant(QStringLiteral("Formulare"));
        // Stores a full tasting and a point string for wine 1, Kirchberg, before anything is
        // printed.
        damo->DbDV.execute(QStringLiteral("update WWein set W_Punkte_20 = '%1', "
                                          "W_Punkte_DLG = '3,50;1;1;1;1;1;1;6;7;8;9;;' "
                                          "where W_WeinID = 1")
                               .arg(dv::test::KirchbergTasting()));
        // Sets the current sort key again right after the direct update, as every test here does
        // after changing the table.
        damo->SetSortKey(damo->SortKey());
    }
};

TEST_F(SheetTest, CellarBookSheetHoldsEveryValueOfEachWine)
{
    chooseEntry(1);
    preview();
    const QString file = output.runs.last().file;
    EXPECT_EQ(output.runs.last().title, QStringLiteral("Dorvane 2000 - Kellerbuchblatt"));
    // The pages run in name order: Ahr 1, Kirchberg 2, Lune Rouge 3, Zeltinger 4.
    ASSERT_EQ(pdfPageCount(file), 4) << "one page per wine";
    // simplified() joins the words pdftotext breaks into separate lines, so phrases across line
    // ends still match.
    const QString kirchberg = pdfPageText(file, 2).simplified();
    for (const char *s : {"Stammdaten", "Lagerdaten", "Bewertung", "Notizen",
                          "Dieses Formular enthält alle erfaßten Daten", "Kirchberg Riesling",
                          "Deutschland", "Mosel", "Rotwein", "12,50 €", "15,00 €", "3,50",
                          "Punkte von 20 16", "Öchsle g/l", "9 °C", "Seite 2", "V2.2"})
        EXPECT_TRUE(kirchberg.contains(QString::fromUtf8(s))) << s;
    const QString lune = pdfPageText(file, 3).simplified();
    EXPECT_TRUE(lune.contains(QStringLiteral("20,00 €")));
    // Lune Rouge's page holds only the 20,00 € purchase price.
    EXPECT_EQ(lune.count(QStringLiteral("€")), 1) << "a current value of 0 is no price";
    EXPECT_TRUE(lune.contains(QStringLiteral("Weißwein"))) << "W_Typ 2";
    EXPECT_FALSE(pdfPageText(file, 4).contains(QStringLiteral("Rotwein")))
        << "Zeltinger has no type";
}

TEST_F(SheetTest, BlankSheetsForEachCopyCarryTheCaptionsOnly)
{
    chooseEntry(0);
    // Two copies come out as two pages in one run, and the run itself keeps a copy count of 1.
    form->findChild<QSpinBox *>(QStringLiteral("SPEAnzahlKopien"))->setValue(2);
    preview();
    const QString file = output.runs.last().file;
    EXPECT_EQ(output.runs.last().copies, 1);
    ASSERT_EQ(pdfPageCount(file), 2);
    const QString text = pdfPageText(file, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Lagerplatz")));
    EXPECT_FALSE(text.contains(QStringLiteral("Kirchberg")));
    EXPECT_FALSE(text.contains(QStringLiteral("€")));
}

TEST_F(SheetTest, TastingSheetShowsThePointsAndTicksTheChosenBoxes)
{
    DocumentOutput documents;
    // The captured document is read directly, so checkbox states can be checked, which PDF text
    // does not carry.
    form->SetReportOutput(&documents);
    chooseEntry(3);
    form->findChild<QRadioButton *>(QStringLiteral("RBPrintRange"))->click();
    form->findChild<QSpinBox *>(QStringLiteral("SPEDruckenVon"))->setValue(2);
    // The range 2–3 picks Kirchberg and Lune Rouge.
    form->findChild<QSpinBox *>(QStringLiteral("SPEDruckenBis"))->setValue(3);
    form->findChild<QAbstractButton *>(QStringLiteral("VorschauBtn"))->click();
    ASSERT_EQ(documents.documents.size(), 1u);
    const dv::report::Document &doc = *documents.documents[0];
    ASSERT_EQ(doc.pages.size(), 2u) << "Kirchberg and Lune Rouge";

    // Collects the captions of checked boxes in the order the page holds its elements.
    auto ticked = [&](std::size_t page) {
        QStringList boxes;
        for (const auto &e : doc.pages[page].elements)
            if (auto *box = dynamic_cast<const dv::report::CheckBoxElement *>(e.get());
                box && box->checked)
                boxes << box->caption;
        return boxes;
    };
    EXPECT_EQ(ticked(0), (QStringList{"funkelnd", "hell", "normal", "blaßgelb / rot", "ansprechend",
                                      "typisch", "angenehm", "erfrischend", "körperreich",
                                      "anhaltend", "fein u. rund", "trocken / adstring.", "fein"}));
    EXPECT_TRUE(ticked(1).isEmpty()) << "no tasting";

    // Joining with '|' makes each caption sit next to its value, so "caption:|value" checks that
    // the two belong together.
    const QString text = doc.pages[0].texts().join(QLatin1Char('|'));
    for (const char *s :
         {"Punkte (max. 4):|3", "Punkte (max. 9):|7,5", "Punkte (max. 3):|2,5", "Gesamtpunkte:|16",
          "Bemerkung|Bemerkung Geschmack", "Farbe (Weiß- / Rotwein)", "Gebrauch der Karte"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    const QString lune = doc.pages[1].texts().join(QLatin1Char('|'));
    // The caption is followed directly by the next caption, with no value between them.
    EXPECT_TRUE(lune.contains(QStringLiteral("Punkte (max. 4):|Bemerkung|Klarheit")))
        << "no points";
}

TEST_F(SheetTest, BlankTastingSheetAndAnUnknownMode)
{
    chooseEntry(2);
    const QString text = preview();
    EXPECT_EQ(pdfPageCount(output.runs.last().file), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Klarheit")));
    EXPECT_TRUE(text.contains(QStringLiteral("mit Schwebteilchen")));
    EXPECT_FALSE(text.contains(QStringLiteral("Kirchberg")));

    // The form is built directly so PrintReport can be given a mode that no entry offers; the
    // refusal shows one message with the mode in brackets.
    TForm3 sheets(context());
    TPrintRequest request;
    request.Mode = 5;
    sheets.PrintReport(request);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("Mode [5] wird nicht unterstützt"));
}

} // namespace
