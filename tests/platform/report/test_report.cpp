// The band report engine, judged from outside: pages and texts of the PDF it writes read back
// with pdfinfo and pdftotext, barcodes with zbarimg, the preview window offscreen.
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"

#include "platform/db/DataSource.h"
#include "tests/platform/db/DbFixture.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ScriptedShell.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dv::report;
using dv::test::pdfPageCount;
using dv::test::pdfPageText;
using dv::test::pdfText;

namespace
{

// Counts up to `rows` through a need-data callback; the band's text shows the number.
struct Counter {
    int rows = 0;
    int current = 0;
    // Returns true `rows` times, moving current from 1 up to rows, then false from then on;
    // Counter{7} feeds seven detail rows.
    bool next() { return current < rows ? (++current, true) : false; }
};

QString writeToTemp(const QTemporaryDir &dir, const Document &doc, const char *name = "r.pdf")
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    // writePdf throws ReportError when the file cannot be written, which ends the test there.
    writePdf(doc, path);
    return path;
}

// The y position (mm) of the element printing `text` on the page, -1 when there is none.
double topOf(const Page &page, const QString &text)
{
    // The first element with matching printed text wins; rect is in page coordinates, so the top
    // margin is part of the value.
    for (const auto &e : page.elements)
        if (e->printedText() == text)
            return e->rect.top();
    return -1;
}

// The fixture supplies `shell`, whose scripted file dialogs and prompter the saving, printing and
// preview tests feed and inspect.
class ReportTest : public dv::test::ShellTest
{
protected:
    QTemporaryDir dir;
};

TEST_F(ReportTest, TwoColumnDetailFillsRowsLeftToRightAndBreaksPages)
{
    Report report;
    report.columns = 2;
    report.columnSpacing = 10;
    Band *header = report.addBand(BandType::PageHeader, 10);
    header->addText(QRectF(0, 0, 100, 8), QStringLiteral("Kartenbogen"));
    Band *footer = report.addBand(BandType::PageFooter, 10);
    // The page number is printed after the element's own text, giving "Seite 1" and "Seite 2".
    footer->addText(QRectF(0, 2, 60, 6), QStringLiteral("Seite "))->systemData =
        TextElement::SystemData::PageNumber;
    // 277 mm printable, 20 mm for header and footer: three rows of 80 mm, six cards a page.
    Counter counter{7};
    Band *detail = report.addBand(BandType::Detail, 80);
    // needData is asked before each detail band and ends the detail run by returning false;
    // beforePrint then sets the card text from the row needData just advanced to.
    detail->needData = [&] { return counter.next(); };
    TextElement *card = detail->addText(QRectF(2, 2, 60, 8), QString());
    detail->beforePrint = [&] {
        card->text = QStringLiteral("Karte %1").arg(counter.current);
        return true;
    };

    const QString pdf = writeToTemp(dir, report.run());
    EXPECT_EQ(pdfPageCount(pdf), 2);
    const QString first = pdfPageText(pdf, 1, true);
    // Page 1 text is split into lines so lineOf can tell which row a card landed on: equal indices
    // mean the same row, so cards fill both columns of a row before moving down.
    const QStringList lines = first.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    auto lineOf = [&](const QString &text) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    };
    EXPECT_GE(lineOf(QStringLiteral("Karte 1")), 0);
    EXPECT_EQ(lineOf(QStringLiteral("Karte 1")), lineOf(QStringLiteral("Karte 2")))
        << "cards 1 and 2 share the first row\n"
        << first.toStdString();
    EXPECT_LT(lineOf(QStringLiteral("Karte 2")), lineOf(QStringLiteral("Karte 3")));
    EXPECT_EQ(lineOf(QStringLiteral("Karte 5")), lineOf(QStringLiteral("Karte 6")));
    EXPECT_TRUE(first.contains(QStringLiteral("Seite 1")));
    EXPECT_FALSE(first.contains(QStringLiteral("Karte 7")));
    const QString second = pdfPageText(pdf, 2);
    EXPECT_TRUE(second.contains(QStringLiteral("Kartenbogen")));
    EXPECT_TRUE(second.contains(QStringLiteral("Karte 7")));
    EXPECT_TRUE(second.contains(QStringLiteral("Seite 2")));
}

// forceNewPage starts each detail row on a new page, so three rows give three pages; page header,
// column header and footer repeat on each, the Title band only on page 1.
TEST_F(ReportTest, ForcedPageBreakStartsEachRowOnANewPageWithTheTitleOnlyOnTheFirst)
{
    Report report;
    report.title = QStringLiteral("Dorvane 2000 - Probe");
    report.addBand(BandType::PageHeader, 8)
        ->addText(QRectF(0, 0, 80, 6), QStringLiteral("Kopfzeile"));
    report.addBand(BandType::Title, 12)
        ->addText(QRectF(0, 0, 80, 10), QStringLiteral("Titelblock"));
    report.addBand(BandType::ColumnHeader, 8)
        ->addText(QRectF(0, 0, 80, 6), QStringLiteral("Spalten"));
    Counter counter{3};
    Band *detail = report.addBand(BandType::Detail, 20);
    detail->forceNewPage = true;
    detail->needData = [&] { return counter.next(); };
    TextElement *row = detail->addText(QRectF(0, 0, 80, 8), QString());
    detail->beforePrint = [&] {
        row->text = QStringLiteral("Zeile %1").arg(counter.current);
        return true;
    };
    report.addBand(BandType::PageFooter, 8)
        ->addText(QRectF(0, 0, 40, 6), QStringLiteral("S. "))
        ->systemData = TextElement::SystemData::PageNumber;

    const QString pdf = writeToTemp(dir, report.run());
    ASSERT_EQ(pdfPageCount(pdf), 3);
    for (int p = 1; p <= 3; ++p) {
        const QString text = pdfPageText(pdf, p);
        EXPECT_TRUE(text.contains(QStringLiteral("Kopfzeile"))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Spalten"))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("Zeile %1").arg(p))) << p;
        EXPECT_TRUE(text.contains(QStringLiteral("S. %1").arg(p))) << p;
        EXPECT_EQ(text.contains(QStringLiteral("Titelblock")), p == 1) << p;
    }
}

// A master table with a sub-detail table that follows it, as the cellar-book card has.
class ReportDataTest : public dv::db::test::DbTest
{
protected:
    dv::shell::ScriptedServices shell;
    QTemporaryDir out;
};

// book follows the current wine through the DataSource on W_ID, so the sub-detail band prints that
// wine's bookings right under it; Gamma has none and prints only its own line.
TEST_F(ReportDataTest, SubDetailPrintsTheRowsOfEachMasterRowBelowIt)
{
    const qint64 a = addWine(QStringLiteral("Alpha"), 2001);
    const qint64 b = addWine(QStringLiteral("Beta"), 2002);
    addWine(QStringLiteral("Gamma"), 2003);
    addBooking(a, QDate(2020, 1, 2), 11);
    addBooking(a, QDate(2020, 3, 4), 12);
    addBooking(b, QDate(2021, 5, 6), 21);

    dv::db::Table wines(&db);
    wines.setTableName(QStringLiteral("TWine"));
    wines.setIndexName(QStringLiteral("W_Name_Idx"));
    wines.open();
    dv::db::DataSource source;
    source.setDataset(&wines);
    dv::db::Table book(&db);
    book.setTableName(QStringLiteral("TBook"));
    book.setMasterSource(&source, QStringLiteral("W_ID"));
    book.open();

    Report report;
    Band *detail = report.addBand(BandType::Detail, 10);
    detail->dataset = &wines;
    detail->addField(QRectF(0, 0, 60, 8), QStringLiteral("W_Name"));
    detail->addField(QRectF(70, 0, 30, 8), QStringLiteral("W_Jahr"));
    Band *sub = report.addBand(BandType::SubDetail, 8);
    sub->dataset = &book;
    sub->addText(QRectF(10, 0, 20, 6), QStringLiteral("Buchung"));
    sub->addField(QRectF(40, 0, 30, 6), QStringLiteral("B_Anzahl"));
    sub->addField(QRectF(80, 0, 40, 6), QStringLiteral("B_Datum"));

    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 1u);
    // Dates of the booking field print as dd.MM.yyyy, and the sub-detail's fixed text repeats once
    // per booking.
    EXPECT_EQ(doc.pages[0].texts(), (QStringList{"Alpha", "2001", "Buchung", "11", "02.01.2020",
                                                 "Buchung", "12", "04.03.2020", "Beta", "2002",
                                                 "Buchung", "21", "06.05.2021", "Gamma", "2003"}));
    // Bands follow one another down the page.
    EXPECT_DOUBLE_EQ(topOf(doc.pages[0], QStringLiteral("Alpha")), 10.0);
    // Worked positions: Alpha's 10 mm band starts at 10, so its first booking sits at 20; two 8 mm
    // booking bands end at 36, where Beta starts.
    EXPECT_DOUBLE_EQ(topOf(doc.pages[0], QStringLiteral("11")), 20.0);
    EXPECT_DOUBLE_EQ(topOf(doc.pages[0], QStringLiteral("Beta")), 36.0);

    const QString pdf = out.filePath(QStringLiteral("sub.pdf"));
    writePdf(doc, pdf);
    const QString text = pdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Alpha 2001 Buchung 11 02.01.2020 Buchung 12 04.03.2020 Beta")))
        << text.toStdString();
}

// With no rows the detail band never looks up its field, so only the column header prints; the
// unknown W_Nix fails only once a row exists.
TEST_F(ReportDataTest, AnEmptyDatasetPrintsTheHeadersOnlyAndAnUnknownFieldIsAnError)
{
    dv::db::Table wines(&db);
    wines.setTableName(QStringLiteral("TWine"));
    wines.open();
    Report report;
    report.addBand(BandType::ColumnHeader, 8)->addText(QRectF(0, 0, 40, 6), QStringLiteral("Name"));
    Band *detail = report.addBand(BandType::Detail, 8);
    detail->dataset = &wines;
    detail->addField(QRectF(0, 0, 40, 6), QStringLiteral("W_Nix"));
    Document empty = report.run();
    ASSERT_EQ(empty.pages.size(), 1u);
    EXPECT_EQ(empty.pages[0].texts(), QStringList{QStringLiteral("Name")});

    addWine(QStringLiteral("Alpha"));
    wines.refresh();
    try {
        report.run();
        ADD_FAILURE() << "an unknown field must be reported";
    } catch (const ReportError &e) {
        // The error is a ReportError carrying a German message that names the field.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Das Feld \"W_Nix\" ist im Bericht nicht vorhanden."));
    }
}

// beforePrint returning false vetoes a row so it takes no room; the child band follows its parent
// only while enabled, which is for row 3 alone. Worked positions: row 1 at 10, row 3 at 20, its 6
// mm child at 30, row 4 at 36; afterPrint runs for every row with printed false for the vetoed
// one.
TEST_F(ReportTest, VetoedBandsTakeNoRoomChildrenFollowTheirParentAndColoursFillTheBand)
{
    Report report;
    report.margins = QMarginsF(10, 10, 10, 10);
    Counter counter{4};
    Band *detail = report.addBand(BandType::Detail, 10);
    detail->needData = [&] { return counter.next(); };
    TextElement *text = detail->addText(QRectF(0, 0, 50, 8), QString());
    Band *child = detail->child();
    child->height = 6;
    child->addText(QRectF(0, 0, 50, 5), QStringLiteral("Zusatz"));
    QList<std::pair<int, bool>> after;
    detail->beforePrint = [&] {
        text->text = QStringLiteral("Zeile %1").arg(counter.current);
        // The colour is set before printing each row: odd rows grey, even rows white.
        detail->color = counter.current % 2 ? QColor(224, 224, 224) : QColor(Qt::white);
        child->enabled = counter.current == 3;
        return counter.current != 2;
    };
    detail->afterPrint = [&](bool printed) { after.append({counter.current, printed}); };

    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 1u);
    const Page &page = doc.pages[0];
    EXPECT_EQ(page.texts(), (QStringList{"Zeile 1", "Zeile 3", "Zusatz", "Zeile 4"}));
    EXPECT_DOUBLE_EQ(topOf(page, QStringLiteral("Zeile 1")), 10.0);
    EXPECT_DOUBLE_EQ(topOf(page, QStringLiteral("Zeile 3")), 20.0);
    EXPECT_DOUBLE_EQ(topOf(page, QStringLiteral("Zusatz")), 30.0);
    EXPECT_DOUBLE_EQ(topOf(page, QStringLiteral("Zeile 4")), 36.0);
    EXPECT_EQ(after, (QList<std::pair<int, bool>>{{1, true}, {2, false}, {3, true}, {4, true}}));

    // Row 1 is grey from edge to edge of the printable width, row 4 white.
    const QImage image = renderPage(doc, 0, 254); // 10 dots a millimetre
    // At 10 dots per mm, (105, 195) is 10.5 mm across and 19.5 mm down: inside row 1's band (10–20
    // mm) but below its 8 mm text rectangle.
    EXPECT_EQ(image.pixelColor(105, 195), QColor(224, 224, 224)) << "beside the text of row 1";
    // 199.5 mm across, near the right edge of the printable width, is still grey, so the colour
    // fills the band's full width.
    EXPECT_EQ(image.pixelColor(1995, 105), QColor(224, 224, 224));
    EXPECT_EQ(image.pixelColor(1000, 400), QColor(Qt::white)) << "row 4";
    // 5 mm across lies in the 10 mm left margin, which the band colour does not reach.
    EXPECT_EQ(image.pixelColor(50, 105), QColor(Qt::white)) << "margin";
}

// "Grüner" holds a character Code 128 cannot encode, so its barcode prints nothing while its label
// still prints, and the decoder finds exactly the other three codes.
TEST_F(ReportTest, BarcodesPrintTheirTextAndUnencodableTextPrintsNothing)
{
    Report report;
    const QStringList codes{QStringLiteral("K0001250"), QStringLiteral("A0000001"),
                            QStringLiteral("Grüner"), QStringLiteral("Z9999499")};
    int index = -1;
    Band *detail = report.addBand(BandType::Detail, 20);
    // index starts at -1 and is incremented before the bounds test, so needData yields the four
    // codes in turn.
    detail->needData = [&] { return ++index < codes.size(); };
    auto *bars = detail->add<BarcodeElement>(QRectF(10, 2, 120, 12));
    bars->moduleWidth = 0.4;
    TextElement *label = detail->addText(QRectF(140, 2, 40, 8), QString());
    detail->beforePrint = [&] {
        bars->data = codes[index];
        label->text = codes[index];
        return true;
    };
    const QString pdf = writeToTemp(dir, report.run());
    // Page 1 is rendered to a 300 dpi PNG for the barcode reader; an empty path means the
    // rendering failed.
    const QString png = dv::test::pdfPagePng(pdf, 1, 300);
    ASSERT_FALSE(png.isEmpty());
    QStringList read = dv::test::code128InImage(png);
    read.sort();
    EXPECT_EQ(read, (QStringList{"A0000001", "K0001250", "Z9999499"}));
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Grüner")));
}

// copies is kept on the Document rather than multiplied into its pages: saving writes the two
// pages once, printing writes 3 × 2 = 6.
TEST_F(ReportTest, CopiesRepeatThePagesOfAPdfOnlyWhenPrinted)
{
    Report report;
    report.copies = 3;
    Counter counter{2};
    Band *detail = report.addBand(BandType::Detail, 10);
    detail->forceNewPage = true;
    detail->needData = [&] { return counter.next(); };
    detail->addText(QRectF(0, 0, 40, 8), QStringLiteral("Blatt"));
    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.copies, 3);

    const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
    shell.fileDialogs->saveAnswers << saved;
    EXPECT_TRUE(savePdfAs(doc));
    EXPECT_EQ(pdfPageCount(saved), 2) << "a saved preview is the document once";
    ASSERT_EQ(shell.fileDialogs->saved.size(), 1);
    EXPECT_EQ(shell.fileDialogs->saved[0].defaultSuffix, QStringLiteral("pdf"));

    // A printer that writes PDF without a file asks for one; cancelling writes nothing.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    shell.fileDialogs->saveAnswers << std::nullopt;
    // The queued nullopt answer cancels the save dialog, so nothing is written and printDocument
    // returns false.
    EXPECT_FALSE(printDocument(doc, printer));
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    shell.fileDialogs->saveAnswers << printed;
    EXPECT_TRUE(printDocument(doc, printer));
    EXPECT_EQ(pdfPageCount(printed), 6) << "three copies of two pages";

    // A printer with a file of its own writes there without asking.
    const QString named = dir.filePath(QStringLiteral("named.pdf"));
    printer.setOutputFileName(named);
    EXPECT_TRUE(printDocument(doc, printer));
    EXPECT_EQ(pdfPageCount(named), 6);
    // Three dialogs were shown: one for savePdfAs and two for the printDocument calls without an
    // output file; the printer with its own file asked none.
    EXPECT_EQ(shell.fileDialogs->saved.size(), 3);
}

TEST_F(ReportTest, AFileThatCannotBeWrittenIsReportedInGerman)
{
    Report report;
    report.addBand(BandType::Detail, 10)->addText(QRectF(0, 0, 40, 8), QStringLiteral("x"));
    // The folder fehlt is never created, so the write fails; the message starts with the German
    // text naming the path, and no file is left behind.
    const QString path = dir.filePath(QStringLiteral("fehlt/r.pdf"));
    try {
        writePdf(report.run(), path);
        ADD_FAILURE() << "no error";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Die PDF-Datei \"%1\" kann nicht geschrieben werden.").arg(path)))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(ReportTest, PreviewStepsThroughThePagesAndSavesThemAsPdf)
{
    Report report;
    report.title = QStringLiteral("Dorvane 2000 - Bestandsliste");
    report.orientation = QPageLayout::Landscape;
    report.addBand(BandType::PageHeader, 12)
        ->addText(QRectF(0, 0, 120, 10), QStringLiteral("Bestandsliste"));
    Counter counter{3};
    Band *detail = report.addBand(BandType::Detail, 20);
    detail->forceNewPage = true;
    detail->needData = [&] { return counter.next(); };
    detail->addText(QRectF(0, 0, 80, 8), QStringLiteral("Zeile"));
    const Document doc = report.run();

    QPrinter printer;
    // Buttons and labels are found by object name, so these names are what the test relies on; the
    // page label counts in German.
    ReportPreview preview(doc, &printer);
    preview.show();
    auto *label = preview.findChild<QLabel *>(QStringLiteral("PageLabel"));
    auto click = [&](const char *name) {
        preview.findChild<QAbstractButton *>(QString::fromLatin1(name))->click();
    };
    EXPECT_EQ(label->text(), QStringLiteral("Seite 1 von 3"));
    // On the first page the back button is disabled, on the last the next button, keeping
    // navigation within 1..3.
    EXPECT_FALSE(preview.findChild<QWidget *>(QStringLiteral("PriorPageBtn"))->isEnabled());
    click("NextPageBtn");
    EXPECT_EQ(label->text(), QStringLiteral("Seite 2 von 3"));
    click("LastPageBtn");
    EXPECT_EQ(label->text(), QStringLiteral("Seite 3 von 3"));
    EXPECT_FALSE(preview.findChild<QWidget *>(QStringLiteral("NextPageBtn"))->isEnabled());
    const QPixmap page = preview.findChild<QLabel *>(QStringLiteral("PageView"))->pixmap();
    // The landscape orientation shows in the rendered page being wider than tall.
    EXPECT_GT(page.width(), page.height()) << "landscape";
    dv::test::saveShot(preview, QStringLiteral("report-preview"));

    const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
    shell.fileDialogs->saveAnswers << pdf;
    click("PdfBtn");
    EXPECT_EQ(pdfPageCount(pdf), 3);
    // The save dialog proposes the report title plus .pdf; an empty prompter message list means no
    // error was shown.
    EXPECT_EQ(shell.fileDialogs->saved.at(0).fileName,
              QStringLiteral("Dorvane 2000 - Bestandsliste.pdf"));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

} // namespace
