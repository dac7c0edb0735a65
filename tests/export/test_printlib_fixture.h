// A small cellar for the print library's tests: reference names, producers and merchants, and
// wines that cover the cases the layouts and the assistant's filters tell apart (a drunk-up
// wine, a wine whose flag was never set, a wine of another catalogue, a wine without origin).
// The registry and every shell service are the test's own.
#pragma once

#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "data/CreateDatabase.h"
#include "export/ExportDaMo.h"
#include "export/ExportMain.h"
#include "export/ReportLayout.h"
#include "platform/db/Database.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TempRegistry.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace dv::test
{

// The wines of the cellar, by W_WeinID (the order they are written in).
enum Wine : int {
    Kirchberg = 1, // Riesling from the Mosel, stock 3 of minimum 2, merchant and producer
    LuneRouge = 2, // Bordeaux, stock 1 below minimum 4, subscription, drunk up
    Zeltinger = 3, // stock 0, no minimum, flags never set
    Foreign = 4,   // another catalogue: never listed
    Ahr = 5,       // no country, region, grape or kind
};

// Writes report documents as PDF files instead of printing or showing them.
class PdfOutput : public dv::exportlib::TReportOutput
{
public:
    explicit PdfOutput(const QString &folder) : m_folder(folder) {}

    struct Run {
        bool print = false;
        QString title;
        int copies = 0;
        int pages = 0;
        QString file;
    };
    QList<Run> runs;

    void Print(dv::report::Report &report) override { write(report, true); }
    void Preview(dv::report::Report &report) override { write(report, false); }

private:
    void write(dv::report::Report &report, bool print)
    {
        const dv::report::Document doc = report.run();
        Run run{print, doc.title, doc.copies, int(doc.pages.size()),
                QDir(m_folder).filePath(QStringLiteral("run%1.pdf").arg(runs.size() + 1))};
        dv::report::writePdf(doc, run.file, print);
        // For a developer's look at the layouts (see saveShot).
        const QString shots = qEnvironmentVariable("DV_SHOT_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots))
            QFile::copy(run.file, QDir(shots).filePath(dv::report::pdfFileName(doc)));
        runs << run;
    }
    QString m_folder;
};

class PrintLibTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dbDir = dir.filePath(QStringLiteral("db/"));
        progDir = dir.filePath(QStringLiteral("prog/"));
        QDir().mkpath(progDir);
        ASSERT_TRUE(dv::data::createDatabase(dbDir, TablePassword(),
                                             [](dv::db::Database &db) { fill(db); }));
        SetParaText(para.LanguageFile, QStringLiteral("Deutsch"));
        para.StartMode = 1;
        SetParaText(para.DbDir, dbDir);
        SetParaText(para.WorkDir, progDir);
        para.WineID = Zeltinger;
        para.MustWeightUnit = 0;
        SetParaText(para.TempUnit, QStringLiteral("°C"));
    }

    static void fill(dv::db::Database &db)
    {
        using dv::data::RowWriter;
        RowWriter countries(db, QStringLiteral("WLand"), {QStringLiteral("L_Name")});
        countries.write({QStringLiteral("Deutschland")});
        countries.write({QStringLiteral("Frankreich")});
        RowWriter regions(db, QStringLiteral("WGebiet"),
                          {QStringLiteral("G_LandID"), QStringLiteral("G_Name")});
        regions.write({1, QStringLiteral("Mosel")});
        regions.write({2, QStringLiteral("Bordeaux")});
        RowWriter grapes(db, QStringLiteral("WSorten"), {QStringLiteral("S_Name")});
        grapes.write({QStringLiteral("Riesling")});
        grapes.write({QStringLiteral("Merlot")});
        RowWriter kinds(db, QStringLiteral("WArten"), {QStringLiteral("A_Name")});
        kinds.write({QStringLiteral("Weißwein")});
        kinds.write({QStringLiteral("Rotwein")});
        RowWriter addresses(db, QStringLiteral("WAdress"),
                            {QStringLiteral("Z_Name2"), QStringLiteral("Z_Name1"),
                             QStringLiteral("Z_PLZ"), QStringLiteral("Z_Ort"),
                             QStringLiteral("Z_HE_Kennz")});
        addresses.write({QStringLiteral("Weinhaus Kiefer"), QStringLiteral("Inh. M. Kiefer"),
                         QStringLiteral("54470"), QStringLiteral("Bernkastel"),
                         QStringLiteral("H")});
        addresses.write({QStringLiteral("Gut Talberg"), QString(), QStringLiteral("54492"),
                         QStringLiteral("Zeltingen"), QStringLiteral("E")});
        addresses.write({QStringLiteral("Château Lune"), QString(), QStringLiteral("33000"),
                         QStringLiteral("Bordeaux"), QStringLiteral("E")});
        addresses.write({QStringLiteral("Aachener Weinkontor"), QString(), QStringLiteral("52062"),
                         QStringLiteral("Aachen"), QStringLiteral("H")});

        const QStringList columns{"W_Katalog",     "W_Name",      "W_Jahrgang",   "W_Bestand",
                                  "W_Bestand_Min", "W_LandID",    "W_GebietID",   "W_RebID",
                                  "W_Art_ID",      "W_Haendler",  "W_Erzeuger",   "W_Preis_Kauf",
                                  "W_Preis_Zeit",  "W_Subskript", "W_Verstecken", "W_LagerPlatz",
                                  "W_TrinkIdeal",  "W_TrinkBis",  "W_TrinkTemp",  "W_Lage_Txt",
                                  "W_Rebsorten",   "W_Typ"};
        RowWriter wines(db, QStringLiteral("WWein"), columns);
        const QVariant null;
        wines.write({"Dorvane",  "Kirchberg Riesling",
                     2015,       3,
                     2,          1,
                     1,          1,
                     1,          1,
                     2,          12.5,
                     15.0,       false,
                     false,      "A1",
                     2020,       2025,
                     9,          "Kirchberg",
                     "Kabinett", 1});
        wines.write({"Dorvane", "Lune Rouge", 2010, 1,    4,    2,    2,    2,    2,    4,    3,
                     20.0,      0.0,          true, true, "B2", 2018, 2022, null, null, null, 2});
        wines.write({"Dorvane", "Zeltinger", 2018, 0,    null, 1,    1,    1,    1,    null, 2,
                     null,      null,        null, null, "A2", null, null, null, null, null, null});
        wines.write({"Fremd", "Aus dem Katalog",
                     2000,    5,
                     null,    null,
                     null,    null,
                     null,    null,
                     null,    null,
                     null,    false,
                     false,   null,
                     null,    null,
                     null,    null,
                     null,    null});
        wines.write({"Dorvane", "Ahr Spätburgunder",
                     2019,      6,
                     null,      null,
                     null,      null,
                     null,      null,
                     null,      9.99,
                     null,      false,
                     false,     "C3",
                     null,      null,
                     null,      null,
                     null,      null});

        RowWriter tags(db, QStringLiteral("WCuvora"),
                       {QStringLiteral("V_TagCode"), QStringLiteral("V_WeinID"),
                        QStringLiteral("V_Consumed"), QStringLiteral("V_Lagerplatz"),
                        QStringLiteral("V_DInUse"), QStringLiteral("V_DConsumed"),
                        QStringLiteral("V_Text")});
        tags.write({"K0001002", Kirchberg, false, "A1", QDate(2023, 5, 2), null, "Geschenk"});
        tags.write(
            {"K0001001", LuneRouge, true, "B2", QDate(2021, 1, 10), QDate(2023, 12, 24), null});
        tags.write({"K0001003", Kirchberg, null, "A2", null, null, null});
        tags.write({"K0001004", Ahr, false, "C3", null, null, null});
    }

    // The data module over the cellar, as the entry point makes it.
    std::unique_ptr<dv::exportlib::TDaMo> makeDaMo(bool hideFinished = false)
    {
        auto dm = std::make_unique<dv::exportlib::TDaMo>(dbDir);
        dm->HideFinished = hideFinished;
        dm->ShowAllWines();
        return dm;
    }

    // The W_Name of every wine of QWein, from the first.
    static QStringList names(dv::db::Dataset &ds, const char *field = "W_Name")
    {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.field(QString::fromLatin1(field))->asString();
        return out;
    }

    TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir dir;
    QString dbDir, progDir;
    TExDLLPara para{};
};

// The print assistant over the cellar, its reports written as PDF files.
class LayoutTest : public PrintLibTest
{
protected:
    void openAssistant(const QString &leaf, bool hideFinished = false)
    {
        damo = makeDaMo(hideFinished);
        form = std::make_unique<dv::exportlib::TExportForm>(para, *damo);
        form->SetReportOutput(&output);
        pick(leaf);
    }

    void pick(const QString &leaf)
    {
        auto *tree = form->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        tree->setCurrentItem(tree->findItems(leaf, Qt::MatchExactly | Qt::MatchRecursive).value(0));
    }

    void chooseEntry(int position)
    {
        form->findChild<QComboBox *>(QStringLiteral("CBPrintItem"))->setCurrentIndex(position);
        form->CBPrintItemChange();
    }

    // Runs the preview and returns the text of the PDF it made, words of a line kept apart.
    QString preview()
    {
        form->findChild<QAbstractButton *>(QStringLiteral("VorschauBtn"))->click();
        EXPECT_FALSE(output.runs.isEmpty());
        return output.runs.isEmpty() ? QString() : pdfText(output.runs.last().file, true);
    }

    // The layout's context as the assistant hands it over.
    dv::exportlib::TLayoutContext &context()
    {
        return const_cast<dv::exportlib::TLayoutContext &>(form->Context());
    }

    // The lines of the text that hold `word`, blanks squeezed.
    static QStringList linesWith(const QString &text, const QString &word)
    {
        QStringList out;
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.contains(word))
                out << line.simplified();
        return out;
    }

    PdfOutput output{dir.path()};
    std::unique_ptr<dv::exportlib::TDaMo> damo;
    std::unique_ptr<dv::exportlib::TExportForm> form;
};

} // namespace dv::test
