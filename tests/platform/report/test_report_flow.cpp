// How the band report engine fits texts, stretches bands, breaks pages and hands pages on:
// judged from the finished pages and from the PDF files read back with poppler.
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"

#include "tests/support/AnswerModal.h"
#include "tests/support/PdfTools.h"
#include "tests/support/ScriptedShell.h"

#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dv::report;
using dv::test::pdfPageCount;
using dv::test::pdfPageText;
using dv::test::pdfText;

namespace
{

// Each test builds a Report from bands and elements, runs it and checks the laid-out Document: the
// text each element prints, its rectangle, its font and the words it places. Rows come from a
// needData/beforePrint pair that share a counter, so each row loads the next case into the same
// elements before it prints. Several tests also write the pages to a PDF in the fixture's
// temporary directory and read the text back, or send them to a PageSink, a PageSpool, the preview
// or a QPrinter. Geometry is in millimetres on an A4 portrait page (210 × 297) with 10 mm margins
// unless a test sets others.
const QChar kEllipsis(0x2026);

// Fixture that adds a temporary directory to ShellTest, so each test's PDF files are created in a
// fresh place.
class FlowTest : public dv::test::ShellTest
{
protected:
    // Writes `doc` as a PDF named `name` inside the temporary directory and returns the path, so
    // it can be read back at once; a second call with the same name writes over the first file.
    QString pdf(const Document &doc, const char *name = "r.pdf")
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        writePdf(doc, path);
        return path;
    }
    // Created per test; QTemporaryDir removes itself and its files when the fixture is destroyed.
    QTemporaryDir dir;
};

// The element printing `text` on the page, nullptr when none does.
const Element *find(const Page &page, const QString &text)
{
    // Returns the first element whose printed text matches exactly, so a text that was cut with an
    // ellipsis or joined from several lines is only found in its printed form.
    for (const auto &e : page.elements)
        if (e->printedText() == text)
            return e.get();
    return nullptr;
}

// Footer top of an A4 portrait page with 10 mm margins and a footer of `footer` mm.
constexpr double footerTop(double footer)
{
    // 297 mm page height minus the 10 mm bottom margin minus the footer; for example,
    // footerTop(10) is 277, the lowest bottom the flow may reach.
    return 297 - 10 - footer;
}

TEST_F(FlowTest, TextsThatDoNotFitEndInAnEllipsisAndWholeTextsHaveNone)
{
    // One row per case: the text, the rectangle it gets, whether it wraps, and whether the printed
    // form must end in the ellipsis.
    struct Case {
        const char *text;
        double width, height;
        bool wrap;
        bool cut;
    };
    const Case cases[] = {
        {"Regal 3 / Fach 12", 60, 5, false, false},
        {"Regal 3 / Fach 12", 14, 5, false, true}, // the old card slot: "Regal 3 / Fach"
        {"1,5 l Magnum", 30, 5, false, false},
        {"Zinfandel 80%/ Syrah 10%/ Spätburgunder 10%", 30, 9, true, true}, // two lines of three
        {"Zinfandel 80%/ Syrah 10%/ Spätburgunder 10%", 40, 13, true, false},
        {"erste Zeile\nzweite Zeile\ndritte Zeile", 60, 5, false, false}, // one line, blanks
        {"erste Zeile\nzweite Zeile\ndritte Zeile mit einem Rest, der nicht mehr passt", 60, 9,
         true, true},
    };
    Report report;
    std::size_t index = 0;
    Band *detail = report.addBand(BandType::Detail, 20);
    // needData and beforePrint share `index`. beforePrint takes one case and advances it, so the
    // band prints once per case and then stops.
    detail->needData = [&] { return index < std::size(cases); };
    // A single element is reused: beforePrint rewrites its text, rectangle and wrapping before
    // each row.
    TextElement *value = detail->addText(QRectF(0, 0, 10, 5), QString());
    detail->beforePrint = [&] {
        const Case &c = cases[index++];
        value->text = QString::fromUtf8(c.text);
        value->rect = QRectF(0, 0, c.width, c.height);
        value->wordWrap = c.wrap;
        return true;
    };
    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 1u);
    const QStringList printed = doc.pages[0].texts();
    // One printed text per row is expected, so a case that produced no text or two would shift
    // every later comparison.
    ASSERT_EQ(printed.size(), qsizetype(std::size(cases)));
    const QString text = pdfText(pdf(doc));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        // Line breaks are compared as spaces, because a text that fits is expected to print with
        // its lines joined by blanks.
        const QString whole =
            QString::fromUtf8(c.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString shown = printed[qsizetype(i)];
        EXPECT_EQ(shown.endsWith(kEllipsis), c.cut) << c.text << " as " << shown.toStdString();
        if (c.cut) {
            // chopped(1) drops the ellipsis and trimmed() the blank before it; what is left must
            // be the start of the whole text, so the cut only removes characters from the end.
            EXPECT_TRUE(whole.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
            // The last four characters include the ellipsis, so the cut mark must survive into the
            // PDF as text and not only in the laid-out page.
            EXPECT_TRUE(text.contains(shown.right(4))) << "the mark is in the PDF: " << c.text;
        } else {
            EXPECT_EQ(shown, whole);
        }
    }
    EXPECT_TRUE(text.contains(QStringLiteral("1,5 l Magnum")));
    EXPECT_TRUE(text.contains(QStringLiteral("Regal 3 / Fach 12")));
}

TEST_F(FlowTest, AFormsOwnTextShrinksToFitWhereAValueWouldBeCut)
{
    // The same texts as a value and as the form's own: the value is cut, the own text prints
    // whole in a smaller type, inside its rectangle.
    struct Case {
        // Each text is printed twice at the same size, once as a plain value and once with
        // shrinkToFit set, 100 mm to the right, so the only difference between the two is that
        // flag.
        const char *text;
        double width, height;
        bool wrap;
    };
    const Case cases[] = {
        {"Farbe (Weiß- / Rotwein)", 20, 5, false},
        {"Dorvane 2000 - Weinkellerverwaltung - http://www.dorvane.example", 40, 3.5, false},
        {"Der Wein spricht über Auge, Nase und Zunge drei Sinne an. Dieses Registerblatt "
         "vermittelt eine Anleitung zur Analyse des Eindrucks.",
         50, 8, true},
    };
    Report report;
    Band *detail = report.addBand(BandType::Detail, 100);
    std::vector<std::pair<TextElement *, TextElement *>> pairs; // value, own text
    double y = 0;
    for (const Case &c : cases) {
        TextElement *value =
            detail->addText(QRectF(0, y, c.width, c.height), QString::fromUtf8(c.text));
        TextElement *own =
            detail->addText(QRectF(100, y, c.width, c.height), QString::fromUtf8(c.text));
        for (TextElement *t : {value, own}) {
            t->font.setPointSizeF(9);
            t->wordWrap = c.wrap;
        }
        own->shrinkToFit = true;
        pairs.emplace_back(value, own);
        // Rows 15 mm apart keep the pairs apart whatever height each case has.
        y += 15;
    }
    // A check box whose caption is too long for 20 mm, and below it a shrinking text that already
    // fits, to show that shrinking only happens when it is needed.
    auto *box = detail->add<CheckBoxElement>(QRectF(0, y, 20, 3.2));
    box->caption = QStringLiteral("mit Schwebteilchen");
    box->font.setPointSizeF(9);
    TextElement *fits = detail->addText(QRectF(0, y + 10, 60, 5), QStringLiteral("Lagerplatz"));
    fits->font.setPointSizeF(9);
    fits->shrinkToFit = true;

    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 1u);
    const Page &page = doc.pages[0];
    // Elements keep the order they were added: 2 × 3 case elements, then the check box, then the
    // fitting text, which makes 8; this is why the box is at index 6 and that text at index 7.
    ASSERT_EQ(page.elements.size(), 2 * std::size(cases) + 2);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString whole = QString::fromUtf8(cases[i].text);
        const auto *value = dynamic_cast<const TextElement *>(page.elements[2 * i].get());
        const auto *own = dynamic_cast<const TextElement *>(page.elements[2 * i + 1].get());
        ASSERT_TRUE(value && own);
        EXPECT_TRUE(value->printedText().endsWith(kEllipsis)) << cases[i].text;
        // The own text must not be cut, and its printed words, with spaces normalised, must give
        // back the whole text.
        EXPECT_FALSE(own->cut) << cases[i].text;
        EXPECT_EQ(own->printedText().simplified(), whole) << cases[i].text;
        EXPECT_LT(own->font.pointSizeF(), 9) << cases[i].text;
        // The shrinking stops at TextElement::kMinShrinkPoints, so the size lies between that
        // floor and the 9 points it was given.
        EXPECT_GE(own->font.pointSizeF(), TextElement::kMinShrinkPoints) << cases[i].text;
        for (const PrintedWord &w : own->printedWords()) {
            // A 0.01 mm tolerance on every side absorbs rounding in the word boxes.
            EXPECT_TRUE(own->rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(w.box))
                << w.text.toStdString() << " leaves its rectangle";
        }
    }
    const auto *printedBox = dynamic_cast<const CheckBoxElement *>(page.elements[6].get());
    ASSERT_NE(printedBox, nullptr);
    EXPECT_EQ(printedBox->caption, QStringLiteral("mit Schwebteilchen"));
    EXPECT_LT(printedBox->font.pointSizeF(), 9);
    for (const PrintedWord &w : printedBox->printedWords())
        EXPECT_LE(w.box.right(), printedBox->rect.right() + 0.01) << w.text.toStdString();
    const auto *whole = dynamic_cast<const TextElement *>(page.elements[7].get());
    ASSERT_NE(whole, nullptr);
    // A shrinking text that fits keeps the size it was given exactly.
    EXPECT_EQ(whole->font.pointSizeF(), 9) << "a text that fits keeps its size";

    const QString text = pdfText(pdf(doc));
    EXPECT_TRUE(text.contains(QStringLiteral("Farbe (Weiß- / Rotwein)")));
}

TEST_F(FlowTest, AValueCutBeforeItsWholeTailKeepsTheTail)
{
    struct Case {
        const char *text;
        int tail;
        double width;
        // The expected end of the printed text, or nullptr when the whole text must print.
        const char *endsWith; // nullptr: prints whole
    };
    const QString ellipsis(kEllipsis);
    // The text " (2019)" has 7 characters, so a tail of 7 keeps the year. The cases are: the tail
    // kept after the ellipsis, a tail of 0 giving a plain cut, a text short enough to print whole,
    // and a column of 6 mm too narrow for even the tail.
    const Case cases[] = {
        {"Johannisberger Schloßberg Riesling Spätlese (2019)", 7, 40, "… (2019)"},
        {"Johannisberger Schloßberg Riesling Spätlese (2019)", 0, 40, "…"},
        {"Kirchberg (2019)", 7, 60, nullptr},
        {"Johannisberger Schloßberg (2019)", 7, 6, "…"}, // the tail alone does not fit
    };
    Report report;
    std::size_t index = 0;
    Band *detail = report.addBand(BandType::Detail, 8);
    detail->needData = [&] { return index < std::size(cases); };
    TextElement *value = detail->addText(QRectF(0, 0, 10, 5), QString());
    detail->beforePrint = [&] {
        const Case &c = cases[index++];
        value->text = QString::fromUtf8(c.text);
        // How many characters at the end are kept when the text is cut; 0 cuts only at the end.
        value->wholeTail = c.tail;
        value->rect = QRectF(0, 0, c.width, 5);
        return true;
    };
    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 1u);
    const QStringList printed = doc.pages[0].texts();
    ASSERT_EQ(printed.size(), qsizetype(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const QString shown = printed[qsizetype(i)];
        if (!c.endsWith) {
            EXPECT_EQ(shown, QString::fromUtf8(c.text));
            continue;
        }
        EXPECT_TRUE(shown.endsWith(QString::fromUtf8(c.endsWith))) << shown.toStdString();
        // The start and width checks only apply where the tail was kept; a bare ellipsis says
        // nothing about them.
        if (c.tail && QString::fromUtf8(c.endsWith) != ellipsis) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Johannisberger"))) << shown.toStdString();
            // There is one element per row, so element i of the page is the text of case i.
            const auto &t = dynamic_cast<const TextElement &>(*doc.pages[0].elements[i]);
            // The head, the ellipsis and the kept tail together must still fit the column, with
            // 0.05 mm tolerance.
            EXPECT_LE(textWidth(t.font, shown), c.width + 0.05) << shown.toStdString();
        }
    }
}

TEST_F(FlowTest, AGrowingTextStretchesItsBandAndMovesWhatLiesBelowIt)
{
    Report report;
    Band *detail = report.addBand(BandType::Detail, 20);
    // The frame is 12 mm high and covers both the note and the row that starts 6 mm lower, so it
    // has to grow with the note.
    detail->add<ShapeElement>(QRectF(0, 0, 135, 12)); // a frame round the value and the row below
    detail->addText(QRectF(0, 0, 30, 5), QStringLiteral("Bemerkung"));
    TextElement *note = detail->addText(QRectF(30, 0, 100, 5), QString());
    note->canGrow = true;
    QStringList lines;
    for (int i = 1; i <= 6; ++i)
        lines << QStringLiteral("Notiz %1").arg(i);
    note->text = lines.join(QLatin1Char('\n'));
    detail->addText(QRectF(0, 6, 30, 5), QStringLiteral("Danach"));   // a caption below
    detail->addText(QRectF(30, 6, 100, 5), QStringLiteral("Wert"));   // below the note
    detail->addText(QRectF(140, 8, 40, 5), QStringLiteral("Spalte")); // below, in another column
    Band *next = report.addBand(BandType::SubDetail, 10);
    next->addText(QRectF(0, 0, 40, 5), QStringLiteral("Nächster"));

    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 1u);
    const Page &page = doc.pages[0];
    // The six lines print joined by blanks, so that is the text to look for.
    const Element *grown = find(page, lines.join(QLatin1Char(' ')));
    ASSERT_NE(grown, nullptr) << page.texts().join(QLatin1Char('|')).toStdString();
    const double growth = grown->rect.height() - 5;
    // The note starts 5 mm high, so a growth above 10 mm means it reached more than 15 mm.
    EXPECT_GT(growth, 10) << "six lines need more than 15 mm";
    // The page's flow starts at the 10 mm margin.
    EXPECT_DOUBLE_EQ(grown->rect.top(), 10);
    // The band starts at the 10 mm margin. Elements placed at 6 mm lie at 16 mm before growth, and
    // each must move down by exactly the growth.
    EXPECT_NEAR(find(page, QStringLiteral("Danach"))->rect.top(), 16 + growth, 1e-6);
    EXPECT_NEAR(find(page, QStringLiteral("Wert"))->rect.top(), 16 + growth, 1e-6);
    EXPECT_NEAR(find(page, QStringLiteral("Spalte"))->rect.top(), 18 + growth, 1e-6)
        << "what starts below the grown text moves, whichever column it is in";
    // The next band follows the 20 mm detail band at 30 mm, and the whole amount of the growth
    // pushes it down.
    EXPECT_NEAR(find(page, QStringLiteral("Nächster"))->rect.top(), 30 + growth, 1e-6);
    const Element *frame = page.elements.front().get();
    // The frame's bottom, 10 + 12 = 22 mm, stretches by the same growth.
    EXPECT_NEAR(frame->rect.bottom(), 22 + growth, 1e-6) << "the frame holds what grew";

    const QString text = pdfText(pdf(doc), true);
    for (const QString &line : lines)
        EXPECT_EQ(text.count(line), 1) << line.toStdString();
    EXPECT_FALSE(text.contains(kEllipsis));
}

// Whether two printed words of a page lie on each other (boxes touching at an edge do not).
bool overlap(const PrintedWord &a, const PrintedWord &b)
{
    // Shrinking `a` by 0.01 mm on each side keeps boxes that only touch at an edge from counting
    // as overlap.
    return a.box.adjusted(0.01, 0.01, -0.01, -0.01).intersects(b.box);
}

TEST_F(FlowTest, AGrowingCellPushesEveryLineBelowItAndTheRowsLinesStayLevel)
{
    // A row of three lines in four columns, as the stock list prints a wine: line 1 holds a
    // value in every column, line 2 in three of them, line 3 in two. Each case lets other cells
    // take more lines (line breaks, so that the number of lines does not depend on the font).
    struct Cell {
        int column, line;
    };
    struct Case {
        const char *name;
        // For each cell that grows, the number of lines it prints; every other cell prints one
        // line.
        std::vector<std::pair<Cell, int>> grown; // cell and the lines it takes
    };
    const Case cases[] = {
        {"a merchant of two lines: the origin and the grapes go down", {{{3, 0}, 2}}},
        {"the name of two lines", {{{0, 0}, 2}}},
        {"a kind of three lines beside a merchant of two", {{{1, 0}, 3}, {{3, 0}, 2}}},
        {"a quality of two lines in line 2", {{{1, 1}, 2}}},
        {"the grapes and the place of two lines each", {{{0, 2}, 2}, {{2, 0}, 2}}},
    };
    const double lineHeight = 4;
    const double left[] = {0, 70, 110, 140};
    const double width[] = {68, 38, 28, 40};
    const std::vector<Cell> cells{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1},
                                  {1, 1}, {3, 1}, {0, 2}, {2, 2}};

    Report report;
    std::size_t index = 0;
    // 3 × 4 + 0.5 = 12.5 mm, room for the three lines when nothing grows.
    Band *row = report.addBand(BandType::Detail, 3 * lineHeight + 0.5);
    row->needData = [&] { return index < std::size(cases); };
    std::vector<TextElement *> texts;
    for (const Cell &c : cells) {
        TextElement *t = row->addText(
            QRectF(left[c.column], c.line * lineHeight, width[c.column], lineHeight), QString());
        t->canGrow = true;
        texts.push_back(t);
    }
    row->beforePrint = [&] {
        const Case &c = cases[index++];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            int lines = 1;
            for (const auto &[cell, n] : c.grown)
                if (cell.column == cells[i].column && cell.line == cells[i].line)
                    lines = n;
            QStringList parts;
            for (int l = 1; l <= lines; ++l)
                parts << QStringLiteral("R%1S%2Z%3T%4")
                             .arg(index)
                             .arg(cells[i].column)
                             .arg(cells[i].line)
                             .arg(l);
            texts[i]->text = parts.join(QLatin1Char('\n'));
        }
        return true;
    };
    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 1u);

    // The cells of each case's row, in the order they were added.
    std::vector<const TextElement *> placed;
    for (const auto &e : doc.pages[0].elements)
        if (const auto *t = dynamic_cast<const TextElement *>(e.get()))
            placed.push_back(t);
    // 9 cells × 5 rows = 45 text elements, in the order the rows printed.
    ASSERT_EQ(placed.size(), cells.size() * std::size(cases));
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(cases[c].name);
        // Maps a cell number to its element in row c, since each row adds the nine cells in the
        // order they were created.
        auto at = [&](std::size_t cell) { return placed[c * cells.size() + cell]; };
        for (std::size_t i = 0; i < cells.size(); ++i) {
            for (std::size_t j = 0; j < cells.size(); ++j) {
                const Cell &a = cells[i], &b = cells[j];
                if (a.line == b.line) {
                    EXPECT_NEAR(at(i)->rect.top(), at(j)->rect.top(), 1e-6)
                        << "line " << a.line + 1 << " stays level";
                } else if (a.line < b.line) {
                    EXPECT_LE(at(i)->rect.bottom(), at(j)->rect.top() + 1e-6)
                        << "column " << a.column << " line " << a.line + 1 << " above column "
                        << b.column << " line " << b.line + 1;
                }
            }
        }
    }
    // Whatever the fonts, no printed word lies on another.
    std::vector<PrintedWord> words;
    for (const auto &e : doc.pages[0].elements)
        for (const PrintedWord &w : e->printedWords())
            words.push_back(w);
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j)
            EXPECT_FALSE(overlap(words[i], words[j]))
                << words[i].text.toStdString() << " on " << words[j].text.toStdString();
}

TEST_F(FlowTest, LinesBreakBetweenWordsAndInsideAWordOnlyWhenItIsWiderThanItsColumn)
{
    // Each column is as wide as a part of its text, so that the cases hold in every font.
    struct Case {
        const char *text;
        // The column is set to this prefix's width plus 0.2 mm, so the prefix fits but the next
        // part of the text does not, whatever the font.
        const char *fitsWidthOf; // the column's width: this text's, and a little more
        QStringList lines;
    };
    const Case cases[] = {
        {"Deutschland\\Mosel\\Kirchberg",
         "Deutschland\\Mosel\\Kirch",
         {"Deutschland\\Mosel\\", "Kirchberg"}},
        {"3,0 l Doppelmagnum", "Doppelmagnum", {"3,0 l", "Doppelmagnum"}},
        {"Schaumwein (Flaschengärung)",
         "Schaumwein (Flaschengärun",
         {"Schaumwein", "(Flaschengärung)"}},
        {"Cabernet Sauvignon/Merlot/Cabernet Franc",
         "Cabernet Sauvignon/Merlot/",
         {"Cabernet Sauvignon/Merlot/", "Cabernet Franc"}},
        {"Doppelmagnum", "Doppelmag", {"Doppelmag", "num"}}, // a word wider than its column
    };
    Report report;
    std::size_t index = 0;
    Band *detail = report.addBand(BandType::Detail, 5);
    detail->needData = [&] { return index < std::size(cases); };
    TextElement *value = detail->addText(QRectF(0, 0, 10, 5), QString());
    value->canGrow = true;
    detail->beforePrint = [&] {
        const Case &c = cases[index++];
        value->text = QString::fromUtf8(c.text);
        // The column width is measured in the element's own font, the same font used to lay it
        // out.
        value->rect.setWidth(textWidth(value->font, QString::fromUtf8(c.fitsWidthOf)) + 0.2);
        return true;
    };
    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 1u);
    std::size_t i = 0;
    for (const auto &e : doc.pages[0].elements) {
        const auto *t = dynamic_cast<const TextElement *>(e.get());
        ASSERT_NE(t, nullptr);
        ASSERT_LT(i, std::size(cases));
        // The lines are compared as a list: both where the breaks fall and how many lines there
        // are.
        EXPECT_EQ(t->lines, cases[i].lines) << cases[i].text;
        for (const PrintedWord &w : t->printedWords())
            EXPECT_LE(w.box.right(), t->rect.right() + 0.01) << w.text.toStdString();
        ++i;
    }
    // Every case must have produced exactly one element.
    EXPECT_EQ(i, std::size(cases));
}

TEST_F(FlowTest, AGrowingTextTallerThanThePageGoesOnOnTheNextPages)
{
    Report report;
    report.addBand(BandType::PageHeader, 10)
        ->addText(QRectF(0, 0, 80, 8), QStringLiteral("Kopfzeile"));
    report.addBand(BandType::PageFooter, 10)
        ->addText(QRectF(0, 2, 60, 6), QStringLiteral("Seite "))
        ->systemData = TextElement::SystemData::PageNumber;
    Band *detail = report.addBand(BandType::Detail, 30);
    detail->addText(QRectF(0, 0, 40, 6), QStringLiteral("Notizen"));
    TextElement *notes = detail->addText(QRectF(40, 0, 140, 24), QString());
    notes->canGrow = true;
    notes->alignment = Qt::AlignLeft | Qt::AlignTop;
    QStringList entries;
    // 120 lines are far more than one page can hold under the 10 mm header and above the 10 mm
    // footer.
    for (int i = 1; i <= 120; ++i)
        entries << QStringLiteral("Eintrag %1: Probe mit Freunden").arg(i);
    notes->text = entries.join(QLatin1Char('\n'));
    // "Ende" lies below the notes in the same band, so it must follow their last part onto the
    // last page.
    detail->addText(QRectF(0, 25, 180, 5), QStringLiteral("Ende"));

    const Document doc = report.run();
    ASSERT_GE(doc.pages.size(), 2u);
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        for (const auto &e : doc.pages[p].elements) {
            // The page number is the one element of the footer band, which lies below footerTop;
            // every other element must end above it.
            if (e->printedText() != QStringLiteral("Seite %1").arg(p + 1)) {
                EXPECT_LE(e->rect.bottom(), footerTop(10) + 1e-6)
                    << "page " << p + 1 << ": " << e->printedText().left(30).toStdString();
            }
        }
    }

    const QString file = pdf(doc);
    const int pages = pdfPageCount(file);
    QString all;
    for (int p = 1; p <= pages; ++p) {
        const QString page = pdfPageText(file, p);
        // Each page of the PDF repeats the header and carries its own number.
        EXPECT_TRUE(page.contains(QStringLiteral("Kopfzeile"))) << p;
        EXPECT_TRUE(page.contains(QStringLiteral("Seite %1").arg(p))) << p;
        all += page;
    }
    qsizetype at = -1;
    for (const QString &entry : entries) {
        // Searching with the line break that follows requires each entry to be whole. Positions in
        // the joined text must rise, so the entries appear once each and in order, across page
        // breaks. The first search must find something, since `at` starts at -1.
        const qsizetype found = all.indexOf(entry + QLatin1Char('\n'));
        EXPECT_GT(found, at) << entry.toStdString() << " once, after the one before";
        at = found;
    }
    // "Ende" must come after the last entry.
    EXPECT_GT(all.indexOf(QStringLiteral("Ende")), at) << "what follows the notes follows them";
    // A text that continues onto the next pages is never cut.
    EXPECT_FALSE(all.contains(kEllipsis));
}

TEST_F(FlowTest, ABandThatDoesNotFitInALaterColumnStartsTheNextPage)
{
    Report report;
    // Bands are laid out in three columns across the page.
    report.columns = 3;
    report.addBand(BandType::PageFooter, 10)->addText(QRectF(0, 2, 40, 6), QStringLiteral("Fuß"));
    // Rows of 80 mm: three fit above the footer (267 mm of flow). The fifth card of the third
    // row is 120 mm high and would reach 280 mm.
    int n = 0;
    Band *card = report.addBand(BandType::Detail, 80);
    // Nine cards fill three rows of three.
    card->needData = [&] { return n < 9; };
    TextElement *label = card->addText(QRectF(2, 0, 40, 6), QString());
    TextElement *foot = card->addText(QRectF(2, 70, 40, 6), QString());
    card->beforePrint = [&] {
        ++n;
        // Only card 8 is 120 mm high. In the third row, which starts at 10 + 160 = 170 mm, it
        // would end at 290 mm, below the footer's top at 277 mm, although the second column still
        // has room at the top of that row.
        card->height = n == 8 ? 120 : 80;
        // Keeps the foot 10 mm above the card's bottom: at 70 mm for 80 mm cards and at 110 mm for
        // card 8.
        foot->rect.moveTop(card->height - 10);
        label->text = QStringLiteral("Karte %1").arg(n);
        foot->text = QStringLiteral("Ende %1").arg(n);
        return true;
    };
    const Document doc = report.run();
    ASSERT_EQ(doc.pages.size(), 2u);
    for (const auto &page : doc.pages) {
        for (const auto &e : page.elements) {
            if (e->printedText() != QStringLiteral("Fuß")) {
                EXPECT_LE(e->rect.bottom(), footerTop(10) + 1e-6) << e->printedText().toStdString();
            }
        }
    }
    EXPECT_NE(find(doc.pages[0], QStringLiteral("Karte 7")), nullptr);
    // Card 8 must not start on the first page at all, not even in part.
    EXPECT_EQ(find(doc.pages[0], QStringLiteral("Karte 8")), nullptr);
    ASSERT_NE(find(doc.pages[1], QStringLiteral("Karte 8")), nullptr);
    // The 10 mm margin plus the label's 2 mm offset: card 8 opens the new page's first column.
    EXPECT_DOUBLE_EQ(find(doc.pages[1], QStringLiteral("Karte 8"))->rect.left(), 12)
        << "the first column of the new page";
}

// Records the pages as they arrive and how far the data had been read by then.
class Recorder : public PageSink
{
public:
    // Holds a reference to the test's row counter, which must outlive the recorder; each page
    // records how many rows had been read when it arrived.
    explicit Recorder(const int &rows) : m_rows(rows) {}
    QList<int> rowsAtPage;
    QList<QStringList> texts;
    DocumentInfo info;
    void begin(const DocumentInfo &i) override { info = i; }
    // Only the row count and the page's texts are kept; the page itself is not stored.
    void addPage(Page &&page) override
    {
        rowsAtPage << m_rows;
        texts << page.texts();
    }

private:
    const int &m_rows;
};

TEST_F(FlowTest, PagesGoToTheirOutputAsTheyAreLaidOutAndTheSpoolGivesThemBack)
{
    int rows = 0;
    Report report;
    report.title = QStringLiteral("Dorvane 2000 - Probe");
    report.copies = 2;
    Band *detail = report.addBand(BandType::Detail, 50);
    // With 277 mm of flow, five 50 mm rows fit on a page (250 mm), so 20 rows make 4 pages.
    detail->needData = [&] { return rows < 20; };
    TextElement *text = detail->addText(QRectF(0, 0, 60, 8), QString());
    detail->beforePrint = [&] {
        text->text = QStringLiteral("Zeile %1").arg(++rows);
        return true;
    };

    Recorder recorder(rows);
    EXPECT_EQ(report.run(recorder), 4) << "five rows of 50 mm a page";
    // Row 6 has already been read when page 1 is handed on, because only after reading it does the
    // engine know that it does not fit. The last page comes after row 20.
    EXPECT_EQ(recorder.rowsAtPage, (QList<int>{6, 11, 16, 20}))
        << "each page is handed on when the next row does not fit on it";
    EXPECT_EQ(recorder.info.title, QStringLiteral("Dorvane 2000 - Probe"));
    EXPECT_EQ(recorder.info.copies, 2);

    // needData reads `rows`, so it is reset before the report runs again; otherwise needData would
    // report no rows at the first call.
    rows = 0;
    PageSpool spool;
    report.run(spool);
    ASSERT_EQ(spool.pageCount(), 4);
    EXPECT_EQ(spool.info().title, QStringLiteral("Dorvane 2000 - Probe"));
    // The pages are fetched out of order to show the spool gives any page back, each one equal to
    // what the recorder saw.
    for (int p : {3, 0, 2, 1})
        EXPECT_EQ(spool.page(p).texts(), recorder.texts[p]) << p;

    // The spool written as the printer's file: the two copies one after the other.
    const QString file = dir.filePath(QStringLiteral("spool.pdf"));
    writePdf(spool, file, true);
    // 4 pages × 2 copies. Page 5 opens the second copy with row 1, and page 8 ends it with row 20.
    ASSERT_EQ(pdfPageCount(file), 8);
    EXPECT_TRUE(pdfPageText(file, 5).contains(QStringLiteral("Zeile 1\n")));
    EXPECT_TRUE(pdfPageText(file, 8).contains(QStringLiteral("Zeile 20")));

    // A report run straight into a file writes each copy in turn as well.
    rows = 0;
    const QString direct = dir.filePath(QStringLiteral("direct.pdf"));
    // Written straight from the report, the return value is the 4 laid-out pages, while the file
    // holds both copies.
    EXPECT_EQ(writePdf(report, direct, true), 4);
    EXPECT_EQ(pdfPageCount(direct), 8);
}

TEST_F(FlowTest, ThePreviewShowsTheSpooledPagesAndPrintsThem)
{
    int rows = 0;
    Report report;
    report.title = QStringLiteral("Dorvane 2000 - Probe");
    Band *detail = report.addBand(BandType::Detail, 100);
    // Two 100 mm rows fit on a page, so 7 rows make 4 pages.
    detail->needData = [&] { return rows < 7; };
    TextElement *text = detail->addText(QRectF(0, 0, 60, 8), QString());
    detail->beforePrint = [&] {
        text->text = QStringLiteral("Zeile %1").arg(++rows);
        return true;
    };
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);

    QStringList seen;
    // The callback runs once the modal preview is shown. It records the page label at the start,
    // after jumping to the last page and after going back one page, then prints and closes the
    // preview, which lets previewReport return.
    dv::test::AnswerModalWhenShown<ReportPreview>(nullptr, [&](ReportPreview &preview) {
        auto *label = preview.findChild<QLabel *>(QStringLiteral("PageLabel"));
        seen << label->text();
        QTest::mouseClick(preview.findChild<QToolButton *>(QStringLiteral("LastPageBtn")),
                          Qt::LeftButton);
        seen << label->text();
        QTest::keyClick(&preview, Qt::Key_PageUp);
        seen << label->text();
        dv::test::saveShot(preview, QStringLiteral("report-preview-spool"));
        QTest::mouseClick(preview.findChild<QToolButton *>(QStringLiteral("PrintBtn")),
                          Qt::LeftButton);
        QTest::mouseClick(preview.findChild<QToolButton *>(QStringLiteral("CloseBtn")),
                          Qt::LeftButton);
    });
    previewReport(report, &printer);
    // Two rows of 100 mm a page.
    EXPECT_EQ(seen, (QStringList{"Seite 1 von 4", "Seite 4 von 4", "Seite 3 von 4"}));
    // The counter stops at 7, so printing from the preview used the pages it already held and did
    // not read the data again.
    EXPECT_EQ(rows, 7) << "the report ran once";
    ASSERT_EQ(pdfPageCount(printed), 4);
    EXPECT_TRUE(pdfPageText(printed, 4).contains(QStringLiteral("Zeile 7")));
}

TEST_F(FlowTest, APrinterThatCannotPrintToTheEdgeGetsTheContentReducedIntoItsReach)
{
    // A sheet whose content touches the paper's left and right edges, as label sheets do.
    auto sheet = [] {
        auto report = std::make_unique<Report>();
        report->margins = QMarginsF(0, 5, 0, 5);
        report->printMargins = QMarginsF(1, 6, 1, 6);
        Band *row = report->addBand(BandType::Detail, 20);
        row->addText(QRectF(1, 1, 60, 6), QStringLiteral("Linksaußen"));
        row->addText(QRectF(149, 1, 60, 6), QStringLiteral("Rechtsaußen"))->alignment =
            Qt::AlignRight | Qt::AlignVCenter;
        return report;
    };
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);

    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    printer.setOutputFileName(plain);
    auto first = sheet();
    // With no limit set on the printer, the print margins are within its reach.
    EXPECT_TRUE(printFitsPrinter(first->documentInfo(), printer));
    ASSERT_TRUE(printReport(*first, printer));
    const auto edge = dv::test::pdfWords(plain, 1);
    ASSERT_EQ(edge.size(), 2);
    EXPECT_LT(edge[0].left, 2.0) << "a printer without limits prints where the layout says";
    // The right-aligned text ends near 209 mm.
    EXPECT_GT(edge[1].right, 208.0);

    // From here the scripted printer cannot print within 5 mm of any edge, which the 1 mm print
    // margins go beyond.
    shell.printDialogs->unprintable = QMarginsF(5, 5, 5, 5);
    const QString reduced = dir.filePath(QStringLiteral("reduced.pdf"));
    printer.setOutputFileName(reduced);
    auto second = sheet();
    EXPECT_FALSE(printFitsPrinter(second->documentInfo(), printer));
    ASSERT_TRUE(printReport(*second, printer));
    const auto inside = dv::test::pdfWords(reduced, 1);
    ASSERT_EQ(inside.size(), 2);
    // The words keep their order, left text first.
    EXPECT_EQ(inside[0].text, QStringLiteral("Linksaußen"));
    for (const auto &w : inside) {
        // All words lie within the printer's reach of 5 to 205 mm, with 0.05 mm tolerance.
        EXPECT_GE(w.left, 5.0 - 0.05) << w.text.toStdString();
        EXPECT_LE(w.right, 205.0 + 0.05) << w.text.toStdString();
    }
    // Reduced, not shifted: the content spans the printable width.
    EXPECT_LT(inside[0].left, 5.5);
    EXPECT_GT(inside[1].right, 204.5);
}

} // namespace
