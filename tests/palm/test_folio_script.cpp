// The folio script of the handheld export over the three-wine cellar: the whole script against
// a reference file, the drunk-up wine and the prices, translated texts, and the compiled file.
#include "palm/FolioScript.h"
#include "palm/mktlinfo/FolioCompiler.h"
#include "tests/palm/palm_fixture.h"
#include "tests/palm/pdb_reader.h"

#include <QFile>

namespace
{

using dv::palm::TFolioScript;
using dv::palm::TFolioSettings;

// Fixture that builds folio scripts over the database `db` provided by `PalmTest`.
class FolioScriptTest : public dv::test::PalmTest
{
protected:
    // Every field is fixed, `Now` included, so the built text can be compared byte for byte with a
    // stored reference file.
    TFolioSettings settings(bool hideHidden)
    {
        TFolioSettings s;
        s.HideHidden = hideHidden;
        s.TempUnit = QStringLiteral("°C");
        s.LanguageCode = QStringLiteral("DE");
        s.Website = QStringLiteral("www.talvern.de");
        s.FileVersion = QStringLiteral("2.10.0.0");
        s.Notice = QStringLiteral("Copyright (c) Talvern, alle Rechte vorbehalten");
        s.Now = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 5));
        return s;
    }
    // The lines are joined with newlines and one more newline is appended, so the text ends the
    // way a file with a final line break does.
    QString build(const TFolioSettings &s)
    {
        TFolioScript script(db, s);
        return script.Build().join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
};

TEST_F(FolioScriptTest, ScriptOfTheCellarMatchesTheReference)
{
    // With `HideHidden` true, the drunk-up wine is left out, so two wines are counted and two
    // steps are reported.
    TFolioScript script(db, settings(true));
    QList<int> steps;
    QList<QPair<int, int>> progress;
    // Both callbacks capture the local lists by reference, so they are only valid while `script`
    // and these lists live together in this test.
    script.OnStep = [&](int id, const QString &) { steps << id; };
    script.OnProgress = [&](int position, int maximum) {
        progress << qMakePair(position, maximum);
    };
    const QString text = script.Build().join(QLatin1Char('\n')) + QLatin1Char('\n');

    QFile reference(QStringLiteral(DV_TEST_DATA_DIR "/fixtures/folio_two_wines.txt"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.toStdString(), reference.readAll().toStdString());
    EXPECT_EQ(script.WineCount(), 2);
    // Each step id appears once, in this order; a repeated or skipped step would change the list.
    EXPECT_EQ(steps, (QList<int>{42906, 42907}));
    // Rows of each pass, then the detail resources and the filled template.
    EXPECT_EQ(progress.first(), qMakePair(1, 10));
    // Only the ends of the progress are pinned: the maximum is 10 from the first report on, and
    // the last position is 6, not 10.
    EXPECT_EQ(progress.last(), qMakePair(6, 10));
}

TEST_F(FolioScriptTest, DrunkUpWinesStayInWhenTheViewShowsThem)
{
    // With `HideHidden` false, the drunk-up wine stays in: its row text and its popup id `@id_p3`
    // each occur three times in the script.
    const QString text = build(settings(false));
    EXPECT_EQ(text.count(QStringLiteral("\t\"Alter Portwein\"\t\"1985\"\t\"2000\"")), 3);
    EXPECT_EQ(text.count(QStringLiteral("@id_p3")), 3);
    // Its currency number lies outside the table: the stored price in the base currency.
    EXPECT_TRUE(text.contains(QStringLiteral("\t\"0 FL. -  - 20 €\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("\tTRES id_f3\n\tTEXT \"Lan:  | Art:  | Bes: 0\"")));
}

TEST_F(FolioScriptTest, TranslatedTextsFillTheTemplate)
{
    TFolioSettings s = settings(true);
    s.LanguageCode = QStringLiteral("EN");
    // Ids not listed return the given text unchanged, so the rest of the template keeps its own
    // wording.
    s.Translate = [](int id, const QString &text) {
        switch (id) {
        case 1000:
            return QStringLiteral("Sorted by");
        case 10604:
            return QStringLiteral("&Maturity");
        case 13001:
            return QStringLiteral("Country");
        case 13084:
            return QStringLiteral("No. \"x\"");
        default:
            return text;
        }
    };
    const QStringList lines = TFolioScript(db, s).Build();
    // These indices are fixed positions in the built script, so any line added before them shifts
    // the expectations.
    EXPECT_EQ(lines[26], QStringLiteral("\t\t\"V 2.10.0.0 - EN\""));
    EXPECT_EQ(lines[45], QStringLiteral("\tTEXT\t\" Sorted by...\""));
    EXPECT_EQ(lines[63], QStringLiteral("\t\t\"Maturity\""));
    EXPECT_TRUE(lines.contains(QStringLiteral("\tTEXT \"Cou: D | Art: WW | Bes: 6\"")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\t\"No. \\\"x\\\" 1 - Regal A3\"")));
}

TEST_F(FolioScriptTest, TheScriptCompilesToAHandheldDatabase)
{
    QString error;
    // On failure, `ParseFolio` returns an empty result and leaves the reason in `error`, which the
    // assertion prints.
    const auto objects = dv::palm::ParseFolio(build(settings(true)), error);
    ASSERT_TRUE(objects) << error.toStdString();
    // Two windows, two labels, the sort list, the wine list, footer and popup of each wine.
    ASSERT_EQ(objects->size(), 11);
    const dv::palm::FolioObject &list = (*objects)[4];
    EXPECT_EQ(list.name, QStringLiteral("wine"));
    ASSERT_EQ(list.blocks.size(), 3);
    // The first column of the first block is cut short and ends in "...", while the vintage
    // columns stay whole.
    EXPECT_EQ(list.blocks[0][0].columns,
              (QStringList{QStringLiteral("Domaine \"Pellé\" Blan..."), QStringLiteral("2018"),
                           QStringLiteral("2021")}));
    EXPECT_EQ(list.blocks[1][0].columns[0], QStringLiteral("Riesling Spätlese GG"));
    const dv::palm::FolioObject &popup = (*objects)[7];
    EXPECT_EQ(popup.name, QStringLiteral("id_p2"));
    EXPECT_TRUE(popup.compress);
    EXPECT_EQ(popup.blocks[0][7].columns[0], QStringLiteral("Nr. 2 - Regal B1\tunten"));

    // The 3 passed here and the 11 parsed objects both reappear in the dumped header below.
    const auto pdb = dv::palm::BuildPdb(
        *objects, {QString::fromLatin1(dv::palm::EditionTitle), 3, QDateTime::currentDateTimeUtc()},
        error);
    ASSERT_TRUE(pdb) << error.toStdString();
    QFile file(dir.path() + QStringLiteral("/WWein.pdb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*pdb);
    file.close();
    EXPECT_EQ(dv::test::DumpPdbHeader(file.fileName()),
              QStringLiteral("Dorvane 2000 'Brascot'|8|3|Info|TlIf|11|sound"));
}

} // namespace
