// Values as long as a real cellar holds them print whole in every layout: the cellar-book
// sheet's lines grow and its notes go on over the page, the list's rows grow, the card and the
// label have room; what still does not fit a fixed slot ends in "…". And the assistant says
// when the printer cannot print a layout to the paper's edge.
#include "tests/export/test_printlib_fixture.h"

#include "platform/db/Query.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <algorithm>

using dv::test::pdfPageCount;
using dv::test::pdfPageText;
using dv::test::pdfText;

namespace
{

const QChar kEllipsis(0x2026);

class WholeValueTest : public dv::test::LayoutTest
{
protected:
    // Kirchberg gets values of the length the generated cellars hold.
    void longValues(const QString &leaf)
    {
        openAssistant(leaf);
        dv::db::Query update(&damo->DbDV);
        update.setSql(QStringLiteral(
            "update WWein set W_Name = :name, W_Name2 = :name2, W_Rebsorten = :blend, "
            "W_Flasche = :bottle, W_LagerPlatz = :place, W_Praedikat = :quality, "
            "W_Bem_Notizen = :notes where W_WeinID = 1"));
        update.setParam(QStringLiteral("name"), QStringLiteral("Château Saint-Pierre"));
        update.setParam(QStringLiteral("name2"), QStringLiteral("Weißburgunder Premier Cru"));
        update.setParam(QStringLiteral("blend"),
                        QStringLiteral("80%/ Syrah 10%/ Spätburgunder 10%"));
        update.setParam(QStringLiteral("bottle"), QStringLiteral("1,5 l Magnum"));
        update.setParam(QStringLiteral("place"), QStringLiteral("Regal 3 / Fach 12"));
        update.setParam(QStringLiteral("quality"), QStringLiteral("Trockenbeerenauslese"));
        update.setParam(QStringLiteral("notes"), notes().join(QLatin1Char('\n')));
        update.execSql();
        damo->SetSortKey(damo->SortKey());
    }

    static QStringList notes()
    {
        QStringList entries;
        for (int i = 1; i <= 40; ++i)
            entries << QStringLiteral("Eintrag %1: mit Freunden probiert, Abgang lang").arg(i);
        return entries;
    }

    static const QString &grapes()
    {
        static const QString text = QStringLiteral("Riesling 80%/ Syrah 10%/ Spätburgunder 10%");
        return text;
    }
};

TEST_F(WholeValueTest, CellarBookSheetPrintsLongNamesAndGrapesAndGoesOnWithTheNotes)
{
    longValues(QStringLiteral("Formulare"));
    chooseEntry(1);
    const QString text = preview().simplified();
    const QString file = output.runs.last().file;
    // Ahr, Kirchberg on two pages, Lune Rouge, Zeltinger.
    ASSERT_EQ(pdfPageCount(file), 5);
    EXPECT_TRUE(text.contains(QStringLiteral("Château Saint-Pierre Weißburgunder Premier Cru")));
    EXPECT_TRUE(text.contains(grapes()));
    qsizetype at = -1;
    for (const QString &entry : notes()) {
        const qsizetype found = text.indexOf(entry + QLatin1Char(' '));
        EXPECT_GT(found, at) << entry.toStdString() << " once, after the one before";
        EXPECT_EQ(text.count(entry + QLatin1Char(' ')), 1) << entry.toStdString();
        at = found;
    }
    EXPECT_FALSE(text.contains(kEllipsis));
    // The continuation page: the sheet's header and foot, the last notes and what follows them.
    const QString next = pdfPageText(file, 3).simplified();
    EXPECT_TRUE(next.contains(QStringLiteral("Kellerbuchblatt")));
    EXPECT_TRUE(next.contains(QStringLiteral("Seite 3")));
    EXPECT_TRUE(next.contains(notes().last()));
    EXPECT_TRUE(next.contains(QStringLiteral("Erfasst am")));
    EXPECT_FALSE(next.contains(QStringLiteral("Stammdaten")));
    EXPECT_TRUE(pdfPageText(file, 4).contains(QStringLiteral("Lune Rouge")));
}

TEST_F(WholeValueTest, StockListRowsGrowToHoldTheirValues)
{
    longValues(QStringLiteral("Listen"));
    damo->DbDV.execute(
        QStringLiteral("update WWein set W_LagerPlatz = 'Regal 26 / Fach 18' where W_WeinID = 5"));
    damo->SetSortKey(damo->SortKey());
    const QString text = preview();
    for (const QString &value :
         {QStringLiteral("1,5 l Magnum"), QStringLiteral("Regal 3 / Fach 12"),
          QStringLiteral("Regal 26 / Fach 18"), QStringLiteral("Trockenbeerenauslese"), grapes(),
          QStringLiteral("Château Saint-Pierre")})
        EXPECT_TRUE(text.contains(value)) << value.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(kEllipsis));

    // Every word lies inside its column: a clipped value ("1,5 l Magnun") is still whole in
    // the file's text, but its last letters lie beyond the column's edge. The columns start
    // where their captions do; the last one ends at the 10 mm margin.
    const QList<dv::test::PdfWord> words = dv::test::pdfWords(output.runs.last().file, 1);
    const QStringList captions{"Lfd.",
                               "Name-Herkunft-Rebsorte(n)",
                               "Weinart-Prädikat",
                               "Jahrgang",
                               "Bestand",
                               "Kaufpreis",
                               "ideal-bis",
                               "Händler-Erzeuger",
                               "Lager-Nr.",
                               "Lagerplatz:"};
    QList<double> edges;
    double headerBottom = 0;
    for (const dv::test::PdfWord &w : words) {
        if (captions.contains(w.text)) {
            edges << w.left;
            headerBottom = std::max(headerBottom, w.bottom);
        }
    }
    ASSERT_EQ(edges.size(), captions.size());
    edges << 287.0;
    std::sort(edges.begin(), edges.end());
    int checked = 0;
    for (const dv::test::PdfWord &w : words) {
        if (w.top < headerBottom || w.top > 190) // the rows, not the header and the foot
            continue;
        const auto next = std::upper_bound(edges.begin(), edges.end(), w.left + 0.01);
        ASSERT_NE(next, edges.end()) << w.text.toStdString();
        EXPECT_LE(w.right, *next + 0.01) << w.text.toStdString() << " runs past its column";
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

TEST_F(WholeValueTest, IndexCardAndStorageLabelHaveRoomAndMarkWhatStillDoesNotFit)
{
    longValues(QStringLiteral("Karteikarten"));
    QString text = preview().simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Regal 3 / Fach 12"))) << text.toStdString();
    EXPECT_TRUE(text.contains(grapes()));
    EXPECT_FALSE(text.contains(kEllipsis));
    // Each card's print keeps 6 mm inside its 105 mm: a value that ran past its slot would
    // show beyond that, clipped ("Regal 3 / Fach").
    for (const dv::test::PdfWord &w : dv::test::pdfWords(output.runs.last().file, 1)) {
        const double card = w.left < 105 ? 0 : 105;
        EXPECT_GE(w.left, card + 6 - 0.05) << w.text.toStdString();
        EXPECT_LE(w.right, card + 99 + 0.05) << w.text.toStdString();
    }

    pick(QStringLiteral("Etiketten"));
    chooseEntry(1);
    shell.prompter->inputAnswers << QStringLiteral("0");
    text = preview().simplified();
    // On each of Kirchberg's three labels, in two lines side by side.
    EXPECT_EQ(text.count(QStringLiteral("Riesling 80%/")), 3) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Spätburgunder 10%")), 3);
    EXPECT_FALSE(text.contains(kEllipsis));

    // A place longer than a card's slot is cut with a mark, never silently.
    damo->DbDV.execute(QStringLiteral("update WWein set W_LagerPlatz = 'Regal 3 / Fach 12, "
                                      "hinten links unter der Kellertreppe' where W_WeinID = 1"));
    damo->SetSortKey(damo->SortKey());
    pick(QStringLiteral("Karteikarten"));
    text = preview().simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Regal 3 / Fach 12,"))) << text.toStdString();
    EXPECT_EQ(text.count(kEllipsis), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("Kellertreppe")));
}

// The notice comes from the language file like every other text of the assistant.
TEST_F(WholeValueTest, TheNoticeAboutThePrintersReachIsInTheLanguageOfTheLanguageFile)
{
    QFile lng(QDir(progDir).filePath(QStringLiteral("english.lng")));
    ASSERT_TRUE(lng.open(QIODevice::WriteOnly));
    lng.write("[System]\nDescription=English\nFilter=EN\n[Texts]\n41023=Labels\n"
              "41723=This printer does not print to the paper's edge: the form is printed a "
              "little smaller.\n");
    lng.close();
    SetParaText(para.LanguageFile, QStringLiteral("english.lng"));
    shell.printDialogs->unprintable = QMarginsF(5, 5, 5, 5);
    openAssistant(QStringLiteral("Labels"));
    QString shown;
    bool visible = false;
    QTimer::singleShot(0, form.get(), [&] {
        auto *notice = form->findChild<QLabel *>(QStringLiteral("LRandHinweis"));
        visible = notice->isVisible();
        shown = notice->text();
        dv::test::saveShot(*form, QStringLiteral("export-printable-notice-english"));
        QTest::keyClick(form.get(), Qt::Key_Escape);
    });
    form->exec();
    EXPECT_TRUE(visible);
    EXPECT_EQ(shown, QStringLiteral("This printer does not print to the paper's edge: the form is "
                                    "printed a little smaller."));
}

TEST_F(WholeValueTest, TheAssistantSaysWhenThePrinterCannotPrintALayoutToTheEdge)
{
    // A printer that leaves 5 mm along each edge.
    shell.printDialogs->unprintable = QMarginsF(5, 5, 5, 5);
    openAssistant(QStringLiteral("Etiketten"));
    form->show();
    auto *notice = form->findChild<QLabel *>(QStringLiteral("LRandHinweis"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible()) << "labels reach to the sheet's edge";
    EXPECT_TRUE(notice->text().contains(QStringLiteral("verkleinert")));
    dv::test::saveShot(*form, QStringLiteral("export-printable-notice"));

    // The lists keep 10 mm from the edge.
    pick(QStringLiteral("Listen"));
    EXPECT_FALSE(notice->isVisible());
    // The index cards, chosen in the drop-down list as the user does, do not fit.
    pick(QStringLiteral("Karteikarten"));
    EXPECT_TRUE(notice->isVisible());
    auto *entries = form->findChild<QComboBox *>(QStringLiteral("CBPrintItem"));
    entries->setFocus();
    QTest::keyClick(entries, Qt::Key_Down);
    ASSERT_EQ(entries->currentIndex(), 1);
    EXPECT_FALSE(notice->isVisible()) << "the cellar-book card keeps its margins";

    // Printed, the labels come out reduced into the printer's reach.
    pick(QStringLiteral("Etiketten"));
    chooseEntry(1);
    shell.prompter->inputAnswers << QStringLiteral("0");
    const QString file = dir.filePath(QStringLiteral("labels.pdf"));
    form->Printer().setOutputFileName(file);
    form->SetReportOutput(nullptr); // the assistant's own printer output
    form->findChild<QAbstractButton *>(QStringLiteral("DruckenBtn"))->click();
    const QList<dv::test::PdfWord> words = dv::test::pdfWords(file, 1);
    ASSERT_FALSE(words.isEmpty());
    for (const dv::test::PdfWord &w : words) {
        EXPECT_GE(w.left, 5.0 - 0.05) << w.text.toStdString();
        EXPECT_LE(w.right, 205.0 + 0.05) << w.text.toStdString();
        EXPECT_GE(w.top, 5.0 - 0.05) << w.text.toStdString();
        EXPECT_LE(w.bottom, 292.0 + 0.05) << w.text.toStdString();
    }
    form->hide();
}

} // namespace
