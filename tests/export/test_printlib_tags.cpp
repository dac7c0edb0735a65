// Bottle-tag lists (TForm8) printed from the assistant: texts read back with pdftotext, every
// barcode read back from the rendered page with zbarimg; the rows of each mode.
#include "tests/export/test_printlib_fixture.h"

#include "export/Form8Tags.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QRegularExpression>

using namespace dv::exportlib;
using dv::test::code128InImage;
using dv::test::pdfPagePng;
using dv::test::PrintLibTest;

namespace
{

TEST_F(PrintLibTest, TagListsOfEachMode)
{
    auto dm = makeDaMo();
    // Reads each row of the chosen mode's tag query as "code name", in the order the query returns
    // them.
    auto codes = [&](int mode) {
        const std::unique_ptr<dv::db::Dataset> tags = dm->OpenTagList(mode);
        QStringList out;
        for (tags->first(); !tags->eof(); tags->next())
            out << tags->field(QStringLiteral("v_tagcode"))->asString() + QLatin1Char(' ') +
                       tags->field(QStringLiteral("w_name"))->asString();
        return out;
    };
    // Mode 1 leaves out the consumed K0001001 and sorts by tag code.
    EXPECT_EQ(codes(1), (QStringList{"K0001002 Kirchberg Riesling", "K0001003 Kirchberg Riesling",
                                     "K0001004 Ahr Spätburgunder"}))
        << "a tag whose flag was never set is in use";
    // Mode 2 sorts by wine name, so Ahr's K0001004 comes first.
    EXPECT_EQ(codes(2), (QStringList{"K0001004 Ahr Spätburgunder", "K0001002 Kirchberg Riesling",
                                     "K0001003 Kirchberg Riesling"}));
    // Mode 3 includes the consumed tag and sorts by code again.
    EXPECT_EQ(codes(3), (QStringList{"K0001001 Lune Rouge", "K0001002 Kirchberg Riesling",
                                     "K0001003 Kirchberg Riesling", "K0001004 Ahr Spätburgunder"}));
}

// An output that refuses every report, as a printer does that went away.
class RefusingOutput : public TReportOutput
{
public:
    // Both paths throw the same ReportError, so a test can check how the assistant handles a
    // failed run.
    void Print(dv::report::Report &) override { Refuse(); }
    void Preview(dv::report::Report &) override { Refuse(); }

private:
    [[noreturn]] static void Refuse()
    {
        throw dv::report::ReportError(QStringLiteral("Der Drucker antwortet nicht."));
    }
};

class TagListTest : public dv::test::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        openAssistant(QStringLiteral("Cuvorá Tags"));
    }

    // The codes of every barcode of the first page, sorted (zbarimg reports them bottom up).
    QStringList barcodes()
    {
        // Renders page 1 of the last run and decodes its Code 128 barcodes. Sorting removes the
        // dependence on the order of the decoded list.
        QStringList codes = code128InImage(pdfPagePng(output.runs.last().file, 1, 200));
        codes.sort();
        return codes;
    }
};

TEST_F(TagListTest, TagsInUseWithBarcodesTheQuickWithdrawalReads)
{
    const QString text = preview();
    ASSERT_EQ(output.runs.size(), 1);
    EXPECT_EQ(output.runs[0].title,
              QStringLiteral("Dorvane 2000 - Anhänger pro Flasche (Bestand)"));
    EXPECT_EQ(output.runs[0].pages, 1);
    // Each barcode holds the tag code without its leading "K": K0001002 becomes 0001002.
    EXPECT_EQ(barcodes(), (QStringList{"0001002", "0001003", "0001004"}));
    for (const char *caption :
         {"Barcode", "Cuvorá Tag", "Name / Jahrgang", "Lager-Nr.", "Lagerplatz",
          "Liste aller Anhänger im Gebrauch", "V1.0", "Seite 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption;
    const QStringList first = linesWith(text, QStringLiteral("K0001002"));
    ASSERT_EQ(first.size(), 1);
    // The row holds the name with the vintage in brackets, followed by further columns ending in
    // the place.
    EXPECT_TRUE(first[0].contains(QStringLiteral("Kirchberg Riesling (2015) 1 A1")))
        << first[0].toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("02.05.2023")));
    EXPECT_TRUE(text.contains(QStringLiteral("Geschenk")));
    EXPECT_FALSE(text.contains(QStringLiteral("K0001001"))) << "consumed";
}

TEST_F(TagListTest, ByWineNamesEachWineOnceAndShowsEveryTagsOwnPlace)
{
    chooseEntry(1);
    // The same preview runs twice; a count above 1 on the second run would mean rows left over
    // from the first run.
    for (int run = 0; run < 2; ++run) { // nothing carries over from one run to the next
        const QString text = preview();
        EXPECT_EQ(text.count(QStringLiteral("Kirchberg Riesling (2015)")), 1);
        EXPECT_EQ(text.count(QStringLiteral("Ahr Spätburgunder (2019)")), 1);
        EXPECT_TRUE(
            linesWith(text, QStringLiteral("K0001002")).value(0).endsWith(QStringLiteral("A1")));
        EXPECT_TRUE(
            linesWith(text, QStringLiteral("K0001003")).value(0).endsWith(QStringLiteral("A2")));
        // This entry sorts by wine name, so Ahr's tag comes before Kirchberg's.
        EXPECT_LT(text.indexOf(QStringLiteral("K0001004")),
                  text.indexOf(QStringLiteral("K0001002")))
            << "Ahr before Kirchberg";
    }
    EXPECT_EQ(barcodes(), (QStringList{"0001002", "0001003", "0001004"}));
}

TEST_F(TagListTest, ByWineListsTheVintagesOfOneWineUnderOneName)
{
    // A second vintage of Kirchberg Riesling with a tag of its own.
    damo->DbDV.execute(
        QStringLiteral("insert into WWein (W_Katalog, W_Name, W_Jahrgang, W_Bestand) "
                       "values ('Dorvane', 'Kirchberg Riesling', 2016, 1)"));
    // The tag points to the wine just inserted, which the test expects to get ID 6.
    damo->DbDV.execute(QStringLiteral("insert into WCuvora (V_TagCode, V_WeinID, V_Consumed, "
                                      "V_Lagerplatz) values ('K0001005', 6, 0, 'A3')"));
    chooseEntry(1);
    const QString text = preview();
    // The count of "Kirchberg Riesling (" stays at 1. The 2016 tag row below it carries only its
    // own tag code and place.
    EXPECT_EQ(text.count(QStringLiteral("Kirchberg Riesling (")), 1)
        << "rows are told apart by the wine's name\n"
        << text.toStdString();
    const QStringList vintage2016 = linesWith(text, QStringLiteral("K0001005"));
    ASSERT_EQ(vintage2016.size(), 1);
    EXPECT_TRUE(vintage2016[0].endsWith(QStringLiteral("A3"))) << vintage2016[0].toStdString();
    EXPECT_FALSE(vintage2016[0].contains(QStringLiteral("Kirchberg")));
    // The 2016 tag follows the 2015 tags under the same name.
    EXPECT_GT(text.indexOf(QStringLiteral("K0001005")), text.indexOf(QStringLiteral("K0001003")));
}

TEST_F(TagListTest, ANameTooLongForItsColumnIsCutAndTheVintageStaysWhole)
{
    damo->DbDV.execute(QStringLiteral("update WWein set W_Name = 'Johannisberger Schloßberg "
                                      "Riesling Spätlese trocken Alte Reben', W_Jahrgang = 2019 "
                                      "where W_WeinID = 1"));
    // Every entry cuts the long name the same way.
    for (int entry : {0, 1, 2}) {
        chooseEntry(entry);
        const QString text = preview();
        const QStringList row = linesWith(text, QStringLiteral("K0001002"));
        ASSERT_EQ(row.size(), 1) << entry;
        // "Johannisberger Schloßberg Ries… (2019) 1 A1"
        static const QRegularExpression cut(
            QStringLiteral("Johannisberger \\S.*… \\(2019\\) 1 A1"));
        EXPECT_TRUE(cut.match(row[0]).hasMatch()) << entry << ": " << row[0].toStdString();
    }
}

TEST_F(TagListTest, AllTagsShowConsumedOnesWithTheirDate)
{
    chooseEntry(2);
    const QString text = preview();
    // Entry 2 also lists consumed tags, so K0001001's barcode is back.
    EXPECT_EQ(barcodes(), (QStringList{"0001001", "0001002", "0001003", "0001004"}));
    EXPECT_TRUE(linesWith(text, QStringLiteral("K0001001"))
                    .value(0)
                    .contains(QStringLiteral("Lune Rouge (2010) 2 B2")));
    EXPECT_TRUE(text.contains(QStringLiteral("24.12.2023")));
    // For a consumed tag, the consumed date takes the place of the date of use.
    EXPECT_FALSE(text.contains(QStringLiteral("10.01.2021"))) << "the date of use gives way";
}

TEST_F(TagListTest, AnEmptyTagTableGivesTheHeadersOnly)
{
    // With no tags, the list still prints one page holding the column headers and no barcodes.
    damo->DbDV.execute(QStringLiteral("delete from WCuvora"));
    const QString text = preview();
    EXPECT_EQ(output.runs.last().pages, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Cuvorá Tag")));
    EXPECT_TRUE(barcodes().isEmpty());
}

TEST_F(TagListTest, AFailedRunIsReportedAndTheNextRunListsTheTagsAgain)
{
    RefusingOutput refusing;
    // The refusing output throws on the Preview click. The error text reaches one message, and the
    // form is enabled again afterwards.
    form->SetReportOutput(&refusing);
    form->findChild<QAbstractButton *>(QStringLiteral("VorschauBtn"))->click();
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_TRUE(
        shell.prompter->messages[0].text.contains(QStringLiteral("Der Drucker antwortet nicht.")))
        << shell.prompter->messages[0].text.toStdString();
    EXPECT_TRUE(form->isEnabled());

    // Switching back to the recording output shows that the failed run left nothing behind: three
    // tags and three barcodes again.
    form->SetReportOutput(&output);
    const QString text = preview();
    EXPECT_EQ(barcodes(), (QStringList{"0001002", "0001003", "0001004"}));
    EXPECT_EQ(linesWith(text, QStringLiteral("K000100")).size(), 3);
}

} // namespace
