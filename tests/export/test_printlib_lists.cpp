// The lists (TForm5) printed from the assistant into PDF files and read back with poppler.
#include "tests/export/test_printlib_fixture.h"

#include "core/DVSystem.h"
#include "export/ExportMain.h"
#include "export/Form5Lists.h"
#include "platform/registry/RegKey.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace dv::exportlib;
using dv::test::pdfPageCount;
using dv::test::pdfText;

namespace
{

// Every test starts with the list assistant open and a second currency stored in the registry, so
// each price the lists print goes through the conversion.
class ListTest : public dv::test::LayoutTest
{
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // Prices shown in francs at 0.95.
        dv::registry::RegKey::open(dv::registry::Root::CurrentUser,
                                   ProgramSubkey(QStringLiteral("Currency")),
                                   dv::registry::RegKey::Mode::Create)
            .writeString(QStringLiteral("Franken"), QStringLiteral("CHF=0,95"));
        // Makes the added currency the default, so the stock list prints CHF: 9.99 × 0.95 =
        // 9.4905, shown as "9,49 CHF".
        dv::registry::RegKey::open(dv::registry::Root::CurrentUser,
                                   ProgramSubkey(QStringLiteral("Setup")),
                                   dv::registry::RegKey::Mode::Create)
            .writeInteger(QStringLiteral("DefCurrency"), 1);
        openAssistant(QStringLiteral("Listen"), true);
    }
};

TEST_F(ListTest, StockListShowsEveryWineWithItsNamesPricesAndMarks)
{
    shell.clock->current = QDateTime(QDate(2024, 3, 15), QTime(9, 0));
    const QString text = preview();
    // A preview is recorded as a single run with print unset. The Print button sets print, as the
    // test for that button checks.
    ASSERT_EQ(output.runs.size(), 1);
    EXPECT_FALSE(output.runs[0].print);
    EXPECT_EQ(output.runs[0].title, QStringLiteral("Dorvane 2000 - Bestandsliste"));
    EXPECT_EQ(output.runs[0].copies, 1);
    EXPECT_EQ(pdfPageCount(output.runs[0].file), 1);

    EXPECT_TRUE(text.contains(QStringLiteral("Bestandsliste")));
    EXPECT_TRUE(text.contains(QStringLiteral("Weine sortiert nach Name")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lfd.")));
    EXPECT_TRUE(text.contains(QStringLiteral("Name-Herkunft-Rebsorte(n)")));
    // Drunk-up Lune Rouge is hidden; the rows are numbered as they print.
    EXPECT_FALSE(text.contains(QStringLiteral("Lune Rouge")));
    // Exactly one line is expected, so the wine's name shows up only once on the page.
    const QStringList first = linesWith(text, QStringLiteral("Ahr Spätburgunder"));
    ASSERT_EQ(first.size(), 1);
    // Rows follow the name order, so Ahr is first.
    EXPECT_TRUE(first[0].startsWith(QStringLiteral("1 Ahr Spätburgunder")))
        << first[0].toStdString();
    // (pdftotext drops the blanks around the stock's "/")
    EXPECT_TRUE(QString(first[0]).remove(QLatin1Char(' ')).contains(QStringLiteral("6/-")))
        << "no minimum";
    EXPECT_TRUE(first[0].contains(QStringLiteral("9,49 CHF"))) << "9.99 at 0.95";
    const QStringList kirchberg = linesWith(text, QStringLiteral("Kirchberg Riesling"));
    ASSERT_EQ(kirchberg.size(), 1);
    EXPECT_TRUE(kirchberg[0].startsWith(QStringLiteral("2 Kirchberg Riesling")));
    // Kirchberg's 12.50 × 0.95 = 11.875 is printed as "11,88 CHF". The row also holds the type,
    // the vintage, the "2020/2025" window, the merchant and the place.
    for (const char *value :
         {"Weißwein", "2015", "11,88 CHF", "2020/2025", "Weinhaus Kiefer", "A1"})
        EXPECT_TRUE(kirchberg[0].contains(QString::fromUtf8(value))) << value;
    // The stock is printed as "stock/minimum": 3 bottles with a minimum of 2.
    EXPECT_TRUE(QString(kirchberg[0]).remove(QLatin1Char(' ')).contains(QStringLiteral("3/2")));
    // The C++ escapes stand for single backslashes, so the printed origin reads
    // Deutschland\Mosel\Kirchberg.
    EXPECT_TRUE(text.contains(QStringLiteral("Deutschland\\Mosel\\Kirchberg")));
    EXPECT_TRUE(text.contains(QStringLiteral("Riesling Kabinett")));
    // 15.00 × 0.95 = 14.25.
    EXPECT_TRUE(text.contains(QStringLiteral("14,25 CHF"))) << "the current value is converted too";
    EXPECT_TRUE(text.contains(QStringLiteral("9 °C")));
    EXPECT_TRUE(text.contains(QStringLiteral("Gut Talberg")));
    // Zeltinger gets 3 and not 4: the hidden Lune Rouge sorts between Kirchberg and Zeltinger but
    // takes no number.
    EXPECT_TRUE(
        linesWith(text, QStringLiteral("Zeltinger")).value(0).startsWith(QStringLiteral("3 ")));
    // The foot of the page.
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("15.03.2024")));
    EXPECT_TRUE(text.contains(CopyrightNotice()));
    EXPECT_TRUE(text.contains(QStringLiteral("2.1")));
}

TEST_F(ListTest, MinimumStockSubscriptionAndRangeChooseTheirRows)
{
    // Print-all mode, with finished wines no longer hidden and every wine shown, puts the drunk-up
    // Lune Rouge back among the candidates.
    form->findChild<QRadioButton *>(QStringLiteral("RBPrintAll"))->click();
    damo->HideFinished = false;
    damo->ShowAllWines();
    // Entry 1 lists only wines below their minimum. A wine with no minimum never qualifies, as the
    // WineRowPrints table below also shows.
    chooseEntry(1);
    QString text = preview();
    EXPECT_TRUE(text.contains(QStringLiteral("Mindestbestand")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lune Rouge"))) << "1 below 4";
    EXPECT_FALSE(text.contains(QStringLiteral("Kirchberg"))) << "3 is not below 2";
    EXPECT_FALSE(text.contains(QStringLiteral("Zeltinger"))) << "no minimum";
    // Numbering starts again from 1 in a filtered list.
    EXPECT_TRUE(
        linesWith(text, QStringLiteral("Lune Rouge")).value(0).startsWith(QStringLiteral("1 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Subskription")));
    EXPECT_TRUE(text.contains(QStringLiteral("ausgetrunken!")));

    // Entry 2 keeps Lune Rouge and drops Ahr.
    chooseEntry(2);
    text = preview();
    EXPECT_TRUE(text.contains(QStringLiteral("Lune Rouge")));
    EXPECT_FALSE(text.contains(QStringLiteral("Ahr")));

    // A range counts positions in the full sorted list: Ahr 1, Kirchberg 2, Lune Rouge 3,
    // Zeltinger 4. So 2–3 keeps Kirchberg and Lune Rouge, which are renumbered 1 and 2.
    chooseEntry(0);
    form->findChild<QRadioButton *>(QStringLiteral("RBPrintRange"))->click();
    form->findChild<QSpinBox *>(QStringLiteral("SPEDruckenVon"))->setValue(2);
    form->findChild<QSpinBox *>(QStringLiteral("SPEDruckenBis"))->setValue(3);
    text = preview();
    EXPECT_FALSE(text.contains(QStringLiteral("Ahr Spätburgunder")));
    EXPECT_TRUE(linesWith(text, QStringLiteral("Kirchberg Riesling"))
                    .value(0)
                    .startsWith(QStringLiteral("1 ")));
    EXPECT_TRUE(
        linesWith(text, QStringLiteral("Lune Rouge")).value(0).startsWith(QStringLiteral("2 ")));
    EXPECT_FALSE(text.contains(QStringLiteral("Zeltinger")));
}

TEST_F(ListTest, AddressListsHoldMerchantsOrProducersInNameOrder)
{
    // Entry 3 lists merchants only, sorted by name, so Aachener comes before Weinhaus. The run
    // title names the chosen list.
    chooseEntry(3);
    QString text = preview();
    EXPECT_TRUE(text.contains(QStringLiteral("Adressliste der Weinhändler")));
    EXPECT_TRUE(linesWith(text, QStringLiteral("Aachener Weinkontor"))
                    .value(0)
                    .startsWith(QStringLiteral("1 ")));
    EXPECT_TRUE(linesWith(text, QStringLiteral("Weinhaus Kiefer"))
                    .value(0)
                    .startsWith(QStringLiteral("2 ")));
    EXPECT_TRUE(text.contains(QStringLiteral("Inh. M. Kiefer")));
    EXPECT_FALSE(text.contains(QStringLiteral("Gut Talberg")));
    EXPECT_EQ(output.runs.last().title,
              QStringLiteral("Dorvane 2000 - Adressliste der Weinhändler"));

    // Entry 4 switches to producers and leaves the merchants out.
    chooseEntry(4);
    text = preview();
    EXPECT_TRUE(
        linesWith(text, QStringLiteral("Château Lune")).value(0).startsWith(QStringLiteral("1 ")));
    EXPECT_TRUE(
        linesWith(text, QStringLiteral("Gut Talberg")).value(0).startsWith(QStringLiteral("2 ")));
    EXPECT_FALSE(text.contains(QStringLiteral("Weinhaus Kiefer")));
}

TEST_F(ListTest, PrintGoesToTheOutputsPrinterAndAnUnknownModeIsRefused)
{
    form->findChild<QAbstractButton *>(QStringLiteral("DruckenBtn"))->click();
    ASSERT_EQ(output.runs.size(), 1);
    EXPECT_TRUE(output.runs[0].print);

    // The form is built directly, without the assistant, so PrintReport can be given a mode that
    // no entry offers.
    TForm5 lists(context());
    TPrintRequest request;
    request.Mode = 6;
    lists.PrintReport(request);
    // The refusal shows one message with the mode in brackets and adds no run; the count stays at
    // the earlier print's one.
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text, QStringLiteral("Mode [6] wird nicht unterstützt"));
    EXPECT_EQ(output.runs.size(), 1);
}

TEST(ListRows, WhichWineRowsPrint)
{
    struct Case {
        int mode, stock, minimum;
        bool subscription, inRange, prints;
    };
    // Mode 1 depends only on inRange. Mode 2 prints only when stock is below a nonzero minimum,
    // whatever inRange says: 1 < 4 prints, 4 < 4 does not. Mode 3 depends on the subscription
    // flag.
    const Case cases[] = {
        {1, 5, 0, false, true, true},  {1, 5, 0, false, false, false},
        {2, 1, 4, false, false, true}, {2, 4, 4, false, true, false}, // at its minimum: not listed
        {2, 0, 0, false, true, false},                                // no minimum
        {3, 0, 0, true, false, true},  {3, 9, 0, false, true, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TForm5::WineRowPrints(c.mode, c.stock, c.minimum, c.subscription, c.inRange),
                  c.prints)
            << c.mode << " " << c.stock << "/" << c.minimum;
}

} // namespace
