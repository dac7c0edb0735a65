// Storage labels (TForm2): the sequence of label positions, and the sheets printed from the
// assistant into PDF files read back with poppler.
#include "tests/export/test_printlib_fixture.h"

#include "export/Form2Labels.h"

#include <QRadioButton>
#include <QSpinBox>

using namespace dv::exportlib;
using dv::test::pdfPageCount;
using dv::test::pdfPageText;
using Kind = TLabelSlot::Kind;

namespace
{

TEST(LabelSequence, PositionsHoldFreePlacesBlankLabelsOrBottles)
{
    // A slot holds its kind, the wine's index in the stock list and the bottle number counted from
    // 1; free places and blank labels use -1 and 0.
    const TLabelSlot free{Kind::Free, -1, 0};
    const TLabelSlot blank{Kind::Blank, -1, 0};
    // Wines of stock 3, 0 and 2 with 5 positions left free: the free places take no bottle.
    std::vector<TLabelSlot> expected(5, free);
    for (int b = 1; b <= 3; ++b)
        expected.push_back({Kind::Bottle, 0, b});
    expected.push_back({Kind::Bottle, 2, 1});
    expected.push_back({Kind::Bottle, 2, 2});
    // Bottle mode with 5 free places and stocks 3, 0 and 2: the 5 free slots come first, then
    // bottles 1 to 3 of wine 0 and bottles 1 and 2 of wine 2. Wine 1, with no stock, gets no slot,
    // and the list is not padded to the sheet size.
    EXPECT_EQ(TForm2::Sequence(true, 5, {3, 0, 2}, 21), expected);
    EXPECT_TRUE(TForm2::Sequence(true, 0, {0, 0}, 21).empty());

    // Blank labels fill the sheets asked for; free places are part of them.
    std::vector<TLabelSlot> sheet = TForm2::Sequence(false, 5, {}, 21);
    ASSERT_EQ(sheet.size(), 21u);
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), free), 5);
    EXPECT_EQ(sheet[4], free);
    EXPECT_EQ(sheet[5], blank);
    EXPECT_EQ(TForm2::Sequence(false, 0, {}, 42).size(), 42u);
}

TEST(LabelSequence, FreePositionsAsEntered)
{
    // The number is trimmed, capped at 20, and any negative or non-numeric entry counts as 0.
    const std::pair<const char *, int> cases[] = {
        {"0", 0}, {"5", 5}, {" 7 ", 7}, {"20", 20}, {"25", 20}, {"-3", 0}, {"", 0}, {"fünf", 0},
    };
    for (const auto &[entered, free] : cases)
        EXPECT_EQ(TForm2::FreePositions(QString::fromUtf8(entered)), free) << entered;
}

class LabelTest : public dv::test::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // Every test here starts with the label assistant open.
        openAssistant(QStringLiteral("Etiketten"));
    }
};

TEST_F(LabelTest, BottleLabelsNumberEachBottleAndLeaveTheFreePlacesEmpty)
{
    chooseEntry(1);
    shell.prompter->inputAnswers << QStringLiteral("20");
    const QString text = preview();
    ASSERT_EQ(shell.prompter->inputs.size(), 1);
    EXPECT_EQ(shell.prompter->inputs[0].title, QStringLiteral("Etiketten drucken"));
    EXPECT_EQ(shell.prompter->inputs[0].prompt, QStringLiteral("zu Beginn freilassen (max. 20)"));
    // The prompt proposes no free places by default.
    EXPECT_EQ(shell.prompter->inputs[0].value, QStringLiteral("0"));
    ASSERT_EQ(output.runs.size(), 1);
    EXPECT_EQ(output.runs[0].title, QStringLiteral("Dorvane 2000 - Einlagerungsetikett"));
    const QString file = output.runs[0].file;

    // 20 free places and the 21st label on the first sheet; the other nine bottles follow:
    // Ahr 6, Kirchberg 3, Lune Rouge 1, Zeltinger none.
    EXPECT_EQ(pdfPageCount(file), 2);
    const QString first = pdfPageText(file, 1);
    // The only label on the first sheet is Ahr's first bottle, since Ahr sorts first by name.
    EXPECT_EQ(first.count(QStringLiteral("Lager-Nr.")), 1);
    EXPECT_TRUE(first.contains(QStringLiteral("1/6")));
    const QString second = pdfPageText(file, 2);
    EXPECT_EQ(second.count(QStringLiteral("Lager-Nr.")), 9);
    for (const char *bottle : {"2/6", "6/6", "1/3", "2/3", "3/3", "1/1"})
        EXPECT_TRUE(second.contains(QString::fromLatin1(bottle))) << bottle;
    // Zeltinger has stock 0, so no label numbered out of 0 appears.
    EXPECT_FALSE(text.contains(QStringLiteral("/0")));
    // Kirchberg's values.
    for (const char *value : {"12,50", "2020 [-2025]", "Riesling Kabinett", "Weinhaus Kiefer"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(value))) << value;
    EXPECT_TRUE(second.contains(QStringLiteral("V2.2")));
    EXPECT_TRUE(second.contains(dv::exportlib::CopyrightNotice()));
}

TEST_F(LabelTest, RangeChoosesWinesByTheirPlaceInTheQuery)
{
    chooseEntry(1);
    form->findChild<QRadioButton *>(QStringLiteral("RBPrintRange"))->click();
    // From 2 to 2 selects only the second wine in the query's order, Kirchberg with stock 3, so
    // three labels appear and none of Ahr's labels numbered out of 6.
    form->findChild<QSpinBox *>(QStringLiteral("SPEDruckenVon"))->setValue(2);
    form->findChild<QSpinBox *>(QStringLiteral("SPEDruckenBis"))->setValue(2);
    shell.prompter->inputAnswers << QStringLiteral("0");
    const QString text = preview();
    EXPECT_EQ(text.count(QStringLiteral("Lager-Nr.")), 3) << "Kirchberg only";
    EXPECT_TRUE(text.contains(QStringLiteral("3/3")));
    EXPECT_FALSE(text.contains(QStringLiteral("/6")));
}

TEST_F(LabelTest, BlankLabelsFillWholeSheetsForEachCopyOnce)
{
    chooseEntry(0);
    // Two copies with 5 free places: the first sheet has 5 free places and 16 labels, and the
    // second sheet is a full 21. The free places are left only on the first sheet.
    form->findChild<QSpinBox *>(QStringLiteral("SPEAnzahlKopien"))->setValue(2);
    shell.prompter->inputAnswers << QStringLiteral("5");
    preview();
    ASSERT_EQ(output.runs.size(), 1);
    const QString file = output.runs[0].file;
    // Both sheets are already in the label list, so the output run asks for one copy.
    EXPECT_EQ(output.runs[0].copies, 1) << "the copies are the sheets already";
    EXPECT_EQ(pdfPageCount(file), 2);
    EXPECT_EQ(pdfPageText(file, 1).count(QStringLiteral("Lager-Nr.")), 16);
    EXPECT_EQ(pdfPageText(file, 2).count(QStringLiteral("Lager-Nr.")), 21);
    EXPECT_EQ(pdfPageText(file, 2).count(QStringLiteral("Trinkreife")), 21);
    // Blank labels carry no wine values, only their headings.
    EXPECT_FALSE(pdfPageText(file, 1).contains(QStringLiteral("Riesling")));
}

TEST_F(LabelTest, CancelledPromptPrintsNothingAndAnUnknownModeIsRefused)
{
    chooseEntry(1);
    // A cancelled free-places box stops before any output run.
    shell.prompter->inputAnswers << std::nullopt;
    form->findChild<QAbstractButton *>(QStringLiteral("VorschauBtn"))->click();
    EXPECT_TRUE(output.runs.isEmpty());

    TForm2 labels(context());
    TPrintRequest request;
    // The label form is called directly with a request whose mode it does not handle; it shows the
    // refusal message and prints nothing.
    request.Mode = 3;
    labels.PrintReport(request);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("Mode [3] wird nicht unterstützt"));
    EXPECT_TRUE(output.runs.isEmpty());
}

} // namespace
