// The wine import without its window: sheets written by python3-xlwt (fixtures/
// make_import_fixtures.py) read by the workbook reader and imported into a small cellar, with
// the settings of a new user.
#include "data/DVCuvoraBook.h"
#include "exchange/DVImport.h"
#include "exchange/WineImport.h"
#include "exchange/XLSRead.h"
#include "tests/data/stock_rule_cases.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/exchange/test_xlsread_support.h"
#include "tests/support/PdfTools.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

using dv::test::StockRuleCase;
using dv::test::StoreStockRuleWine;
using testing::HasSubstr;
using xlsread_test::fixture;

namespace
{

// Type captions handed to the import, where index n is the caption of wine type n and index 0 is
// empty. A row whose type text matches "Weißwein" gets type 2. The tests show that the match
// ignores case.
const std::array<QString, 9> TypeCaptions{QString(),
                                          QStringLiteral("Rotwein"),
                                          QStringLiteral("Weißwein"),
                                          QStringLiteral("Rosé"),
                                          QStringLiteral("Perl- / Schaumwein"),
                                          QStringLiteral("Süßwein"),
                                          QStringLiteral("Likörwein"),
                                          QStringLiteral("Obstwein"),
                                          QStringLiteral("Sonstige")};

// Reads a fixture workbook into `sheet` and returns its records. The sheet is connected before
// `Read`, which is what fills it. A reader that stops early fails the test non-fatally, with its
// stop reason, and whatever the sheet holds is still returned.
QList<TImportRecord> ReadSheet(const char *file, TImportSheet &sheet)
{
    TXLSRead reader;
    reader.FileName = fixture(file);
    sheet.Connect(reader);
    reader.Read();
    EXPECT_TRUE(reader.Complete()) << reader.StopReason().toStdString();
    return sheet.ImportRecords();
}

// Fixture for the import tests. `SetUp` stores three countries, the Mosel region in Germany and
// the Riesling grape, whose keys the tests compare with the imported wines' links. The data module
// is not made here: each test calls `createModule` after storing its own rows.
class ImportTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        // `insert` gives back the new row's key, kept for the comparisons below.
        germany = insert(QStringLiteral("WLand"),
                         {{QStringLiteral("L_Name"), QStringLiteral("Deutschland")}});
        france = insert(QStringLiteral("WLand"),
                        {{QStringLiteral("L_Name"), QStringLiteral("Frankreich")}});
        italy = insert(QStringLiteral("WLand"),
                       {{QStringLiteral("L_Name"), QStringLiteral("Italien")}});
        mosel =
            insert(QStringLiteral("WGebiet"), {{QStringLiteral("G_Name"), QStringLiteral("Mosel")},
                                               {QStringLiteral("G_LandID"), germany}});
        riesling = insert(QStringLiteral("WSorten"),
                          {{QStringLiteral("S_Name"), QStringLiteral("Riesling")}});
    }

    // Reads the sheet and imports it; the row errors are kept, and answered with `goOn`.
    TImportCounts runImport(const char *file, bool update = true, bool goOn = true)
    {
        TImportSheet sheet;
        const QList<TImportRecord> records = ReadSheet(file, sheet);
        TWineImport importer(*damo, TypeCaptions);
        // `update` decides whether rows matching a stored wine change it or are passed over; see
        // the test of updates.
        importer.Update = update;
        // Each refused row's message is collected, and `goOn` is the answer. True carries on with
        // the next row. False stops the import at that row, as the test of a stopped import shows.
        importer.OnRowError = [this, goOn](int, const QString &message) {
            rowErrors << message;
            return goOn;
        };
        return importer.Run(records);
    }

    // The key of the wine with that exact name. A missing row gives a null value, which converts
    // to 0, so 0 means "no such wine".
    qint64 wineNamed(const QString &name)
    {
        return scalar(QStringLiteral("select w_weinid from wwein where w_name = ?"), {name})
            .toLongLong();
    }
    // The column name is put into the SQL text, because a column cannot be bound as a parameter.
    // It is only ever given literal names from these tests.
    QVariant wineValue(qint64 wine, const char *column)
    {
        return scalar(QStringLiteral("select %1 from wwein where w_weinid = ?")
                          .arg(QString::fromLatin1(column)),
                      {wine});
    }
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return scalar(sql, params).toLongLong();
    }
    // Wines whose stock is not the sum of their cellar book.
    qint64 stockOffBook()
    {
        return count(QStringLiteral(
            "select count(*) from wwein w where w.w_bestand <> "
            "coalesce((select sum(k.k_anzahl) from wkeller k where k.w_weinid = w.w_weinid), 0)"));
    }

    qint64 germany = 0, france = 0, italy = 0, mosel = 0, riesling = 0;
    // Collects the row error messages of `runImport`. Not cleared between calls, so the tests
    // clear it before a second run.
    QStringList rowErrors;
};

// The sheet's records reach down to the last row with a running number, with each cell's text kept
// as written.
TEST(ImportSheet, RowsReachToTheLastNumberedRowAndKeepTheirTexts)
{
    TImportSheet sheet;
    QList<int> counts;
    // Called with the record count as it grows. The last value is the total.
    sheet.OnRecordCount = [&](int n) { counts << n; };
    const QList<TImportRecord> rows = ReadSheet("import_wines.xls", sheet);
    EXPECT_FALSE(sheet.HeadingError());
    // Sheet rows 2 to 7: the number 0 in row 8 and the rows below it do not count.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(counts.last(), 6);
    EXPECT_EQ(rows[0].RunningNumber, 1);
    EXPECT_EQ(rows[0].Text[icName], QStringLiteral("Riesling Kabinett"));
    EXPECT_EQ(rows[0].Text[icProducer], QStringLiteral("Weingut \"Zum Hahn\""));
    // The order number is kept as text, leading zeros included.
    EXPECT_EQ(rows[0].Text[icOrderNumber], QStringLiteral("00123")) << "leading zeros kept";
    EXPECT_EQ(rows[0].Number[icVintage], 2019);
    EXPECT_DOUBLE_EQ(rows[0].Number[icPrice], 12.5);
    // A numeric cell gives its digits as text, with no decimal part.
    EXPECT_EQ(rows[1].Text[icOrderNumber], QStringLiteral("4711")) << "a number's digits";
    EXPECT_DOUBLE_EQ(rows[1].Number[icPrice], 7.8) << "a price written as text with a comma";
    // The row without a running number is still among the six records, with number 0. The import
    // is what passes it over later.
    EXPECT_EQ(rows[2].RunningNumber, 0) << "the row without number is passed over";
    EXPECT_EQ(rows[3].Text[icName], QStringLiteral("1999")) << "a name written as a number";
    // The reader keeps 1899 as it stands; only the import checks the range.
    EXPECT_EQ(rows[4].Number[icDrinkFrom], 1899);
}

// Headings must match exactly, case included. The cells of a data row may arrive in any order.
TEST(ImportSheet, HeadingsAreComparedExactly)
{
    TImportSheet sheet;
    ReadSheet("import_heading.xls", sheet);
    ASSERT_TRUE(sheet.HeadingError());
    // Column 1 holds "name" where "Name" is expected, which is enough for a heading error.
    EXPECT_EQ(sheet.ErrorRec().Column, 1);
    EXPECT_EQ(sheet.ErrorRec().Expected, QStringLiteral("Name"));
    EXPECT_EQ(sheet.ErrorRec().Found, QStringLiteral("name"));

    // Cells in any order: a row's cells before its number still belong to it.
    TImportSheet unordered;
    // The arguments read as column, row, value. Row 3 receives its name and stock before its
    // running number 7, and still ends up with all three. The records span rows 1 to 3, so the
    // empty row 2 appears with running number 0.
    unordered.StringCell(1, 3, QStringLiteral("Spät"));
    unordered.NumberCell(11, 3, 4);
    unordered.NumberCell(0, 3, 7);
    unordered.NumberCell(0, 1, 1);
    const QList<TImportRecord> rows = unordered.ImportRecords();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2].RunningNumber, 7);
    EXPECT_EQ(rows[2].Text[icName], QStringLiteral("Spät"));
    EXPECT_EQ(rows[2].Number[icStock], 4);
    EXPECT_EQ(rows[1].RunningNumber, 0);
    // -1 is a number like any other.
    unordered.NumberCell(15, 1, -1);
    unordered.NumberCell(21, 1, -1);
    EXPECT_EQ(unordered.ImportRecords()[0].Number[icAlcohol], -1);
    EXPECT_EQ(unordered.ImportRecords()[0].Text[icOrderNumber], QStringLiteral("-1"));
}

// A full first import into a cellar that holds only the lookups. New wines link to the stored
// country, region and grape. New addresses are made for producers and dealers, each row's log goes
// into the notes, and each stock gets its first booking. Then the same sheet again updates instead
// of doubling.
TEST_F(ImportTest, NewWinesWithLookupsAddressesLogAndFirstBooking)
{
    createModule();
    // A filter is set on the wine table, so the test can check that the import puts it back.
    damo->TWein.setFilter(QStringLiteral("w_verstecken <> 'true'"));
    damo->TWein.setFiltered(true);
    // The field limits are kept to check that the import leaves them as it found them.
    const QVariant fromBefore = damo->TWein.field(QStringLiteral("W_TrinkVon"))->minValue;
    const QVariant idealBefore = damo->TWein.field(QStringLiteral("W_TrinkIdeal"))->minValue;
    ASSERT_TRUE(setup->AskOnChange) << "a new user is asked before a save";

    // No window stands beside the fields: the data module names them as the user knows them.
    const int statesHeard = notices.recordStates.size();
    const TImportCounts counts = runImport("import_wines.xls");
    // The windows heard nothing of the rows being edited and posted.
    EXPECT_EQ(notices.recordStates.size(), statesHeard);
    // The counts are new, updated, passed over and invalid, in that order. Of the six records:
    // four new, one invalid (the drink year 1899), and the row without a number counted nowhere.
    EXPECT_EQ(counts, (TImportCounts{4, 0, 0, 1}));

    // The drink window from 1899 is refused: its row is reported, saying why, and nothing of it
    // stays.
    ASSERT_EQ(rowErrors.size(), 1);
    EXPECT_EQ(rowErrors[0],
              QStringLiteral("Fehler im Datensatz Nr. 5 \n [Der Wert 1899 ist für das Feld "
                             "\"Trinkreif von\" zu klein (erlaubt: 1900 bis 2060).]"));
    // The refused row left nothing behind, not even the new producer address it names.
    EXPECT_EQ(wineNamed(QStringLiteral("Zu alt")), 0);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from wadress where z_name2 = 'Neuer Erzeuger'")), 0);
    // Setting, limits, filter and the windows' notices are back.
    EXPECT_TRUE(setup->AskOnChange);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_TrinkVon"))->minValue, fromBefore);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_TrinkIdeal"))->minValue, idealBefore);
    EXPECT_TRUE(damo->TWein.isFiltered());
    damo->TWein.first();
    damo->TWein.edit();
    // Editing after the import sends one notice again, so the windows hear record changes once
    // more.
    EXPECT_EQ(notices.recordStates.size(), statesHeard + 1);
    damo->TWein.cancel();
    // The import asked nothing through the prompter: row errors go to `OnRowError` alone.
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << "no question while importing";

    const qint64 kabinett = wineNamed(QStringLiteral("Riesling Kabinett"));
    ASSERT_NE(kabinett, 0);
    EXPECT_EQ(wineValue(kabinett, "w_name2").toString(), QStringLiteral("Bernkasteler Doctor"));
    EXPECT_EQ(wineValue(kabinett, "w_jahrgang").toInt(), 2019);
    EXPECT_EQ(wineValue(kabinett, "w_typ").toInt(), 2);
    EXPECT_EQ(wineValue(kabinett, "w_landid").toLongLong(), germany);
    EXPECT_EQ(wineValue(kabinett, "w_gebietid").toLongLong(), mosel);
    EXPECT_EQ(wineValue(kabinett, "w_rebid").toLongLong(), riesling);
    EXPECT_EQ(wineValue(kabinett, "w_bestell_nr").toString(), QStringLiteral("00123"));
    EXPECT_EQ(wineValue(kabinett, "w_katalog").toString(), QStringLiteral("Dorvane"));
    EXPECT_DOUBLE_EQ(wineValue(kabinett, "w_preis_kauf").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(wineValue(kabinett, "w_trinktemp").toDouble(), 9);
    EXPECT_EQ(wineValue(kabinett, "w_bestand").toInt(), 6);
    // The producer and dealer addresses made for this row. The next checks show the producer
    // marked "E" and the dealer marked "H".
    const qint64 hahn = wineValue(kabinett, "w_erzeuger").toLongLong();
    const qint64 sued = wineValue(kabinett, "w_haendler").toLongLong();
    EXPECT_EQ(scalar(QStringLiteral(
                         "select z_name2 || '/' || z_he_kennz from wadress where w_adressid = ?"),
                     {hahn})
                  .toString(),
              QStringLiteral("Weingut \"Zum Hahn\"/E"));
    EXPECT_EQ(scalar(QStringLiteral("select z_he_kennz from wadress where w_adressid = ?"), {sued})
                  .toString(),
              QStringLiteral("H"));
    // The first booking of the stock.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select k_status || ' ' || k_anzahl || ' ' || k_bestand || ' ' || k_preis "
                         "|| ' ' || k_anlass || ' ' || k_datum from wkeller where w_weinid = ?"),
                     {kabinett})
                  .toString(),
              QStringLiteral("E 6 0 12.5 Excelimport: 15.03.2024 2024-03-15"));
    // The log of the row in the notes, every line quoted.
    const QString log = wineValue(kabinett, "w_bem_notizen").toString();
    // The `arg` calls fill %1 to %5 in order, with the keys of the country, region, grape,
    // producer and dealer the row was linked to.
    EXPECT_EQ(log,
              QStringLiteral(
                  "\"Exelimport: 15.03.2024 10:30:00\",\"Lfd.: 0\",\"Name: Riesling Kabinett\","
                  "\"Bezeichnung: Bernkasteler Doctor\",\"Jahrgang: 2019\",\"Typ: 2\","
                  "\"Land: %1\",\"Gebiet: %2\",\"Lage: Doctor\",\"Rebsorte: %3\","
                  "\"Erzeuger: %4\",\"Händler: %5\",\"Flasche: 0,75 l\",\"Kaufpreis: 12,5\","
                  "\"Zeitwert: 15\",\"Alkohol: 8,5\",\"Trinkreif von: 2021\","
                  "\"Trinkreif bis: 2030\",\"Trinkreif ideal: 2025\",\"Trinktemp.: 9\","
                  "\"Prädikat: Kabinett\",\"Bestell-Nr.: 00123\",\"Lagerplatz: A1\","
                  "\"Bemerkung: Geschenk\"")
                  .arg(germany)
                  .arg(mosel)
                  .arg(riesling)
                  .arg(hahn)
                  .arg(sued));

    // The 40-character producer is one address, cut to its field, for both wines naming it.
    const qint64 chablis = wineNamed(QStringLiteral("Chablis"));
    // The 40-character producer is shared by two wines, and only one address was made for it.
    const qint64 named1999 = wineNamed(QStringLiteral("1999"));
    ASSERT_NE(named1999, 0) << "a name written as a number keeps its digits";
    EXPECT_EQ(wineValue(chablis, "w_erzeuger"), wineValue(named1999, "w_erzeuger"));
    EXPECT_EQ(wineValue(named1999, "w_haendler").toLongLong(), sued);
    // Two producer addresses in all: the one for "Zum Hahn" and the one for the long name.
    EXPECT_EQ(count(QStringLiteral("select count(*) from wadress where z_he_kennz = 'E'")), 2);
    EXPECT_EQ(wineValue(chablis, "w_typ").toInt(), 2) << "type captions without regard to case";
    EXPECT_EQ(wineValue(chablis, "w_bestell_nr").toString(), QStringLiteral("4711"));
    EXPECT_TRUE(wineValue(chablis, "w_gebietid").isNull());
    // No booking for Chablis, while the Kabinett's stock of 6 got one.
    EXPECT_EQ(count(QStringLiteral("select count(*) from wkeller where w_weinid = ?"), {chablis}),
              0);
    // A grape that is not in the list leaves none; a region name found in another country only.
    const qint64 last = wineNamed(QStringLiteral("Letzter"));
    EXPECT_EQ(wineValue(last, "w_landid").toLongLong(), italy);
    EXPECT_TRUE(wineValue(last, "w_rebid").isNull());
    // The row without a number, the row with number 0 and the row below it are not imported.
    EXPECT_EQ(wineNamed(QStringLiteral("Ohne Nummer")), 0);
    EXPECT_EQ(wineNamed(QStringLiteral("Unterhalb")), 0);
    EXPECT_EQ(wineNamed(QStringLiteral("Null")), 0);
    EXPECT_EQ(stockOffBook(), 0);

    // The same sheet again: the rows with order numbers update their wines, the others are
    // new; no address is made twice, and wines with a cellar book are not booked again.
    rowErrors.clear();
    // Second run: the two rows with order numbers (00123 and 4711) update their wines. The other
    // two rows are new once more, and the 1899 row is still refused.
    EXPECT_EQ(runImport("import_wines.xls"), (TImportCounts{2, 2, 0, 1}));
    // Still three addresses: the lookup found the ones made in the first run.
    EXPECT_EQ(count(QStringLiteral("select count(*) from wadress")), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wkeller where w_weinid = ?"), {kabinett}),
              1);
    // The Kabinett already has a cellar book, so it is not booked again and its stock stays 6.
    EXPECT_EQ(wineValue(kabinett, "w_bestand").toInt(), 6);
    // The new log is appended after a blank line, below the first run's log.
    EXPECT_THAT(wineValue(kabinett, "w_bem_notizen").toString().toStdString(),
                testing::StartsWith((log + QStringLiteral("\n\n\"Exelimport:")).toStdString()));
    EXPECT_EQ(stockOffBook(), 0);
}

// The import's first booking is a booking like any other: the wine's stock, finished flag and
// last store-in date follow the stock rule, for a wine of the cellar without a cellar book as
// for a new wine.
TEST_F(ImportTest, TheFirstBookingLeavesTheWineAsTheStockRuleSays)
{
    // One import run: a stock rule case, the stored wine the row updates (0 for a new wine), and
    // the text used as the row's name and, for updates, its order number.
    struct Run {
        const StockRuleCase *c;
        qint64 wine = 0; // the wine of the cellar the row updates; 0: a new wine
        QString name;
    };
    QList<Run> runs;
    for (const StockRuleCase &c : dv::test::StockRuleCases) {
        // Only the cases an import can reach are used.
        if (!c.importCan())
            continue;
        // Each run gets its own order number, "SR-0", "SR-1" and so on, so each row matches
        // exactly one stored wine.
        const QString order = QStringLiteral("SR-%1").arg(runs.size());
        runs.append(
            {&c, StoreStockRuleWine(db, c, {{QStringLiteral("W_Bestell_Nr"), order}}).wine, order});
        // A new wine starts as the wine of the case does when it holds nothing yet.
        if (c.before == dv::test::WineStock{})
            runs.append({&c, 0, QStringLiteral("Neu %1").arg(runs.size())});
    }
    // At least three runs, so the loop below cannot pass by checking nothing.
    ASSERT_GE(runs.size(), 3);
    // The module is made after all the case wines are stored, so its cursor holds them.
    createModule();
    for (const Run &r : runs) {
        const StockRuleCase &c = *r.c;
        SCOPED_TRACE(std::string(c.name) + (r.wine ? " (update)" : " (new wine)"));
        // Each case brings its own setting for whether an empty wine counts as finished.
        setup->DefSetEmty = c.emptyIsFinished;
        TImportRecord rec;
        rec.RunningNumber = 1;
        rec.Text[icName] = r.name;
        // A new-wine run gets no order number, so it cannot match a stored wine and must be
        // inserted.
        rec.Text[icOrderNumber] = r.wine ? r.name : QString();
        rec.Number[icStock] = c.quantity;
        TWineImport importer(*damo, TypeCaptions);
        // The wine is posted once, its booking and figures with it.
        int winePosts = 0;
        // The module's own `afterPost` is wrapped so the posts can be counted. The wrapper still
        // calls the original, and the original is put back after the run.
        const dv::db::Dataset::Event afterPost = damo->TWein.afterPost;
        damo->TWein.afterPost = [&](dv::db::Dataset &d) {
            ++winePosts;
            afterPost(d);
        };
        EXPECT_EQ(importer.Run({rec}),
                  r.wine ? (TImportCounts{0, 1, 0, 0}) : (TImportCounts{1, 0, 0, 0}));
        damo->TWein.afterPost = afterPost;
        EXPECT_EQ(winePosts, 1);
        const qint64 wine = r.wine ? r.wine : wineNamed(r.name);
        ASSERT_NE(wine, 0);
        // Stock, finished flag and last entry date are stored exactly as the stock rule says for
        // this case, together with the change stamp.
        EXPECT_EQ(dv::test::StoredWineStock(db, wine), c.after);
        EXPECT_EQ(dv::test::StoredChangeStamp(db, wine), dv::test::StockNow);
        // The wine's cursor shows what is stored.
        ASSERT_TRUE(damo->TWein.findKey({wine}));
        EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Bestand"))->asInteger(), c.after.stock);
        EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Verstecken"))->asBoolean(), c.after.finished);
        EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Datum_E"))->asDate(), c.after.lastStored);
        // The first booking is an entry of the row's quantity, dated the import's day.
        EXPECT_EQ(scalar(QStringLiteral("select k_status || ' ' || k_anzahl || ' ' || k_datum "
                                        "from wkeller where w_weinid = ?"),
                         {wine})
                      .toString(),
                  QStringLiteral("E %1 2024-03-15").arg(c.quantity));
    }
    EXPECT_TRUE(rowErrors.isEmpty());
}

// An update changes only the wine whose order number matches, even when that wine is hidden by the
// window's filter. The wines next to it in key order stay as they were. Without the update option
// the matching rows are passed over.
TEST_F(ImportTest, UpdatesTouchOnlyTheMatchedWine)
{
    // A-100 is shown, A-200 is finished and so outside the window's filter; its neighbours in
    // key order must not be touched.
    const qint64 before = addWine(QStringLiteral("Nachbar davor"));
    const qint64 shown = addWine(QStringLiteral("Riesling alt"),
                                 {{QStringLiteral("W_Bestell_Nr"), QStringLiteral("A-100")},
                                  {QStringLiteral("W_LandID"), germany},
                                  {QStringLiteral("W_Typ"), 2},
                                  {QStringLiteral("W_Bestand"), 3}});
    // A-200 is also a subscription, entered long ago: the sheet names none of that.
    const qint64 hidden =
        addWine(QStringLiteral("Versteckt alt"),
                {{QStringLiteral("W_Bestell_Nr"), QStringLiteral("a-200")},
                 {QStringLiteral("W_Verstecken"), true},
                 {QStringLiteral("W_Subskript"), true},
                 {QStringLiteral("W_Datum_A"), QDateTime(QDate(2019, 11, 4), QTime(18, 5))}});
    // The hidden wine gets a cellar book of 4 bottles, so the import must not book it again.
    addBooking(hidden, 4, QDate(2023, 1, 2));
    const qint64 after = addWine(QStringLiteral("Nachbar danach"));

    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "update" : "no update");
        // A fresh module on each pass, each with the window's filter.
        createModule();
        damo->TWein.setFilter(QStringLiteral("w_verstecken <> 'true'"));
        damo->TWein.setFiltered(true);
        // The cursor is placed on the neighbour after the matched wines. An update written into
        // the current record instead of the matched one would show on this wine.
        damo->TWein.findKey({after});
        rowErrors.clear();
        const TImportCounts counts = runImport("import_update.xls", update);
        EXPECT_TRUE(rowErrors.isEmpty()) << rowErrors.join(QLatin1Char('\n')).toStdString();
        // Both passes bring two new wines. The two matching rows are updated with the option on
        // and passed over without it.
        EXPECT_EQ(counts, (update ? TImportCounts{2, 2, 0, 0} : TImportCounts{2, 0, 2, 0}));
        EXPECT_EQ(wineValue(before, "w_name").toString(), QStringLiteral("Nachbar davor"));
        EXPECT_EQ(wineValue(after, "w_name").toString(), QStringLiteral("Nachbar danach"));
        EXPECT_TRUE(wineValue(after, "w_bem_notizen").isNull());
        if (!update) {
            EXPECT_EQ(wineValue(shown, "w_name").toString(), QStringLiteral("Riesling alt"));
            EXPECT_EQ(wineValue(hidden, "w_name").toString(), QStringLiteral("Versteckt alt"));
            // The new wines of this run go, so that the next run makes them again.
            damo.reset();
            for (const char *sql :
                 {"delete from wkeller where w_weinid in (select w_weinid from wwein where "
                  "w_name in ('Neuer Wein', 'Ohne Bestellnummer'))",
                  "delete from wwein where w_name in ('Neuer Wein', 'Ohne Bestellnummer')"})
                db.execute(QString::fromLatin1(sql));
        }
    }
    EXPECT_EQ(wineValue(shown, "w_name").toString(), QStringLiteral("Riesling neu"));
    EXPECT_EQ(wineValue(shown, "w_typ").toInt(), 1);
    // An empty cell keeps the link.
    EXPECT_EQ(wineValue(shown, "w_landid").toLongLong(), germany);
    // Stock 3 without a cellar book: the row books its 5 bottles, and the stock is the book's.
    EXPECT_EQ(wineValue(shown, "w_bestand").toInt(), 5);
    // One booking of 5 bottles with 0 before it. The stored stock of 3 without a book was replaced
    // by the book's figure, not added to.
    EXPECT_EQ(scalar(QStringLiteral(
                         "select k_anzahl || ' ' || k_bestand from wkeller where w_weinid = ?"),
                     {shown})
                  .toString(),
              QStringLiteral("5 0"));
    // The finished wine outside the filter was the one updated; its cellar book stays alone.
    EXPECT_EQ(wineValue(hidden, "w_name").toString(), QStringLiteral("Versteckt neu"));
    // The update keeps what the sheet does not name: still finished, still a subscription,
    // entered when it was; a new wine is shown, bought normally and entered now.
    EXPECT_EQ(wineValue(hidden, "w_verstecken").toInt(), 1);
    EXPECT_EQ(wineValue(hidden, "w_subskript").toInt(), 1);
    EXPECT_EQ(wineValue(hidden, "w_datum_a").toDateTime(),
              QDateTime(QDate(2019, 11, 4), QTime(18, 5)));
    const qint64 added = wineNamed(QStringLiteral("Neuer Wein"));
    EXPECT_EQ(wineValue(added, "w_verstecken").toInt(), 0);
    EXPECT_EQ(wineValue(added, "w_subskript").toInt(), 0);
    EXPECT_EQ(wineValue(added, "w_datum_a").toDateTime(),
              QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    EXPECT_EQ(wineValue(added, "w_katalog").toString(), QStringLiteral("Dorvane"));
    // The hidden wine keeps its single booking and its stock of 4: the sheet's stock did not book
    // it again.
    EXPECT_EQ(count(QStringLiteral("select count(*) from wkeller where w_weinid = ?"), {hidden}),
              1);
    EXPECT_EQ(wineValue(hidden, "w_bestand").toInt(), 4);
    EXPECT_EQ(stockOffBook(), 0);
}

// With the bottle-tag option on and 10 free tags, each imported booking takes one free tag per
// bottle for its wine.
TEST_F(ImportTest, ImportedBookingsGiveTheirBottlesTags)
{
    setup->DefSetCuvora = true;
    for (int n = 0; n < 10; ++n)
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"),
                 QStringLiteral("A0001%1").arg(n, 3, 10, QLatin1Char('0'))},
                {QStringLiteral("V_Consumed"), false},
                {QStringLiteral("V_Locked"), false}});
    createModule();
    EXPECT_EQ(runImport("import_update.xls"), (TImportCounts{4, 0, 0, 0}));
    const qint64 wine = wineNamed(QStringLiteral("Riesling neu"));
    // The wine with 5 bottles holds 5 unconsumed tags.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from wcuvora where v_weinid = ? and v_consumed = 0"),
              {wine}),
        5);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wcuvora where v_consumed = 1")), 0);
    // Eight tags are used across all new wines, none consumed, and two stay free.
    EXPECT_EQ(count(QStringLiteral("select count(*) from wcuvora where v_weinid is not null")), 8);
}

// With 250 new wines of one bottle each and too few free tags, the shortage is reported once for
// the whole import. A booking made outside an import still reports it at once.
TEST_F(ImportTest, TooFewBottleTagsAreToldOnceForTheWholeImport)
{
    // 250 new wines of one bottle each, with the tag option on.
    setup->DefSetCuvora = true;
    struct Case {
        int tags;
        const char *message;
    };
    for (const Case &c : {Case{3, "Es sind nicht genügend freie Anhänger (nur 3) zum "
                                  "\"anhängen\" an 250 Weinflaschen verfügbar!"},
                          Case{0, "Bitte legen Sie zuerst eine Sequence an!"}}) {
        SCOPED_TRACE(c.tags);
        // The module is dropped before the raw deletes, so each case starts from an empty cellar
        // with only its own tags.
        damo.reset();
        for (const char *sql : {"delete from wkeller", "delete from wwein", "delete from wcuvora"})
            db.execute(QString::fromLatin1(sql));
        for (int n = 0; n < c.tags; ++n)
            insert(QStringLiteral("WCuvora"),
                   {{QStringLiteral("V_TagCode"),
                     QStringLiteral("A0001%1").arg(n, 3, 10, QLatin1Char('0'))},
                    {QStringLiteral("V_Consumed"), false},
                    {QStringLiteral("V_Locked"), false}});
        createModule();
        shell.prompter->messages.clear();
        // The shortage does not stop the import: all 250 wines are stored.
        EXPECT_EQ(runImport("import_many.xls"), (TImportCounts{250, 0, 0, 0}));
        ASSERT_EQ(shell.prompter->messages.size(), 1) << shell.prompter->shownTexts().toStdString();
        // One message for the whole import, naming the free tags against all 250 bottles. With no
        // tags at all a different message is shown.
        EXPECT_EQ(shell.prompter->messages[0].text, QString::fromUtf8(c.message));
        // Exactly the free tags were used, so none was wasted and none was given twice.
        EXPECT_EQ(count(QStringLiteral("select count(*) from wcuvora where v_weinid is not null")),
                  c.tags);
        EXPECT_EQ(stockOffBook(), 0);
    }

    // A booking of its own, outside an import, still says it at once.
    insert(QStringLiteral("WCuvora"), {{QStringLiteral("V_TagCode"), QStringLiteral("A0002000")},
                                       {QStringLiteral("V_Consumed"), false},
                                       {QStringLiteral("V_Locked"), false}});
    shell.prompter->messages.clear();
    // A single booking of 2 bottles with 1 free tag: the message comes at once and names those two
    // numbers.
    damo->Tags().AssignTags(0, int(wineNamed(QStringLiteral("Wein 1"))), 2, 0);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Es sind nicht genügend freie Anhänger (nur 1) zum \"anhängen\" an "
                             "2 Weinflaschen verfügbar!"));
}

// A commit that fails partway leaves the counts matching what is stored. The import stops, with
// the rows before it kept and the rest counted as not stored.
TEST_F(ImportTest, ACommitThatFailsKeepsTheCountsOfWhatIsStored)
{
    // The disk fills up while the second group of rows is committed.
    createModule();
    TImportSheet sheet;
    const QList<TImportRecord> records = ReadSheet("import_many.xls", sheet);
    ASSERT_EQ(records.size(), 250);
    int commits = 0;
    // A commit hook that returns non-zero makes SQLite roll that commit back. The counter lets the
    // first commit through and fails the second.
    sqlite3_commit_hook(
        damo->DbDV.handle(), [](void *n) { return ++*static_cast<int *>(n) == 2 ? 1 : 0; },
        &commits);
    TWineImport importer(*damo, TypeCaptions);
    const TImportCounts counts = importer.Run(records);
    // The hook is removed before the checks, so later writes commit normally.
    sqlite3_commit_hook(damo->DbDV.handle(), nullptr, nullptr);

    // The import stores its rows in groups. The first commit held 100 rows, the second (rows 101
    // to 200) was rolled back, and the import stopped there: 250 - 100 = 150 not stored.
    EXPECT_EQ(counts, (TImportCounts{100, 0, 0, 0}));
    EXPECT_EQ(importer.NotStored(), 150);
    EXPECT_FALSE(importer.Failure().isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from wwein")), 100);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wkeller")), 100);
    EXPECT_EQ(wineNamed(QStringLiteral("Wein 101")), 0);
    EXPECT_EQ(stockOffBook(), 0);
    // The window's cursor shows what is stored, and the next import goes on from there.
    EXPECT_EQ(damo->TWein.recordCount(), 100);
    // With the hook gone, the same sheet imports fully.
    EXPECT_EQ(runImport("import_many.xls"), (TImportCounts{250, 0, 0, 0}));
}

// An empty sheet imports nothing and reports no progress. Stopping at a refused row keeps the rows
// before it.
TEST_F(ImportTest, EmptySheetsAndAStoppedImportStoreWhatTheyShould)
{
    createModule();
    TImportSheet sheet;
    EXPECT_TRUE(ReadSheet("import_norows.xls", sheet).isEmpty());
    TWineImport importer(*damo, TypeCaptions);
    int progress = 0;
    importer.OnProgress = [&](int) { ++progress; };
    // An empty record list gives all-zero counts and never calls `OnProgress`.
    EXPECT_EQ(importer.Run({}), TImportCounts{});
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wwein")), 0);

    // Cancel at the refused row: the rows before it are stored, the rows after it are not.
    EXPECT_EQ(runImport("import_wines.xls", true, false), (TImportCounts{3, 0, 0, 1}));
    EXPECT_EQ(wineNamed(QStringLiteral("Letzter")), 0);
    EXPECT_NE(wineNamed(QStringLiteral("1999")), 0);
    EXPECT_EQ(stockOffBook(), 0);
}

} // namespace

// --- The wizard ---------------------------------------------------------------------------------

namespace
{

// Runs the import wizard on a module made for each test.
class ImportWizardTest : public ImportTest
{
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        createModule();
        // The last chosen file is kept in a static member shared by all wizards. It is cleared so
        // each test starts from the configured import folder.
        TImport_DLG::LastDialogFile.clear();
        // The folder from which the file box's first proposal is formed.
        setup->PathImport = QStringLiteral("/home/keller/import");
    }

    template <typename T> T *child(TImport_DLG &dlg, const char *name)
    {
        T *w = dlg.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(TImport_DLG &dlg, const char *label) { return child<QLabel>(dlg, label)->text(); }
    void click(TImport_DLG &dlg, const char *button)
    {
        // Clicked as a `QAbstractButton`, so push buttons and other button types alike can be
        // named.
        child<QAbstractButton>(dlg, button)->click();
    }
    QWidget *page(TImport_DLG &dlg)
    {
        // The page the wizard's stack currently shows, named by its object name.
        return child<QStackedWidget>(dlg, "PageControl1")->currentWidget();
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto &m : shell.prompter->messages)
            out << m.text;
        return out;
    }
    // Opens the wizard with the file in its box and reads it (step 1 to step 2).
    void readFile(TImport_DLG &dlg, const QString &file)
    {
        dlg.show();
        // The path is put in quotes, the way the wizard itself fills the box.
        child<QLineEdit>(dlg, "edReadDlg")->setText(QLatin1Char('"') + file + QLatin1Char('"'));
        click(dlg, "SBOK");
    }
};

// The whole wizard: choose and read the file, import it, and read the report. The counts on the
// report are those of the direct import test.
TEST_F(ImportWizardTest, ThreeStepsFromFileToReport)
{
    TImport_DLG dlg(nullptr, damo.get());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Weindatensätze importieren"));
    EXPECT_EQ(text(dlg, "lbStatusHeader"), QStringLiteral("1. Schritt: Importdatei prüfen..."));
    // The first proposal is the configured folder with a default file name, in quotes.
    EXPECT_EQ(child<QLineEdit>(dlg, "edReadDlg")->text(),
              QStringLiteral("\"/home/keller/import/DVImport.xls\""));
    // The file chosen in the dialog is the one the next wizard of this run proposes.
    const QString file = fixture("import_wines.xls");
    // The fake file dialog answers the next open request with this file.
    shell.fileDialogs->openAnswers << file;
    click(dlg, "edReadDlgButton");
    ASSERT_EQ(shell.fileDialogs->opened.size(), 1);
    EXPECT_EQ(shell.fileDialogs->opened[0].title, QStringLiteral("Excel-Importdatei öffnen..."));
    EXPECT_EQ(shell.fileDialogs->opened[0].filter, QStringLiteral("Microsoft Excel (*.xls)|*.xls"));
    EXPECT_EQ(child<QLineEdit>(dlg, "edReadDlg")->text(),
              QLatin1Char('"') + file + QLatin1Char('"'));
    {
        // A wizard opened afterwards proposes the same file, through the static member cleared in
        // `SetUp`.
        TImport_DLG next(nullptr, damo.get());
        next.show();
        EXPECT_EQ(child<QLineEdit>(next, "edReadDlg")->text(),
                  QLatin1Char('"') + file + QLatin1Char('"'));
    }

    click(dlg, "SBOK");
    EXPECT_EQ(page(dlg)->objectName(), QStringLiteral("TabSheetImport"));
    EXPECT_EQ(text(dlg, "lbStatusHeader"), QStringLiteral("2. Schritt: Datensätze importieren..."));
    EXPECT_EQ(text(dlg, "lblSchritt2"), QStringLiteral("Die Überprüfung ist abgeschlossen:"));
    EXPECT_EQ(text(dlg, "lblDatei"), QStringLiteral("Datei: ") + file);
    EXPECT_EQ(text(dlg, "lblVersion"), QStringLiteral("Version: Excel 97"));
    // The count of the sheet's records, the unnumbered row included.
    EXPECT_EQ(text(dlg, "lblRecords"), QStringLiteral("Datensätze: 6"));
    EXPECT_TRUE(child<QCheckBox>(dlg, "cbMakeUpdate")->isChecked());
    EXPECT_EQ(child<QPushButton>(dlg, "SBOK")->text(), QStringLiteral("Import"));
    ASSERT_TRUE(child<QPushButton>(dlg, "SBOK")->isEnabled());

    // The main window holds the wine controls; the import gives them back once.
    damo->TWein.disableControls();
    // Answers the row error question with Ok, which goes on with the import.
    shell.prompter->answers << dv::shell::MsgResult::Ok;
    click(dlg, "SBOK");
    EXPECT_FALSE(damo->TWein.controlsDisabled());
    EXPECT_EQ(page(dlg)->objectName(), QStringLiteral("TabSheetReady"));
    EXPECT_EQ(text(dlg, "lbStatusHeader"), QStringLiteral("3. Schritt: Importbericht..."));
    EXPECT_EQ(text(dlg, "lbImport"), QStringLiteral("Der Import ist abgeschlossen:"));
    // The report shows the counts of the direct import: 4 new, 0 updated, 0 passed over, 1
    // invalid.
    EXPECT_EQ(text(dlg, "lblStatusInsert"), QStringLiteral("Datensätze importiert: 4"));
    EXPECT_EQ(text(dlg, "lblStatusUpdate"), QStringLiteral("Datensätze aktualisiert: 0"));
    EXPECT_EQ(text(dlg, "lblStatusNothing"), QStringLiteral("Datensätze übergangen: 0"));
    EXPECT_EQ(text(dlg, "lblStatusError"), QStringLiteral("Datensätze ungültig: 1"));
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].buttons, dv::shell::kOkCancel);
    EXPECT_THAT(shell.prompter->messages[0].text.toStdString(),
                HasSubstr("Fehler im Datensatz Nr. 5 \n [Der Wert 1899 ist für das Feld "
                          "\"Trinkreif von\" zu klein"));
    // The fake clock recorded a sleep of 300 among its sleeps.
    EXPECT_TRUE(shell.clock->sleeps.contains(300));
    // After the import the OK button becomes Close, Cancel is hidden and the progress bar is gone.
    EXPECT_EQ(child<QPushButton>(dlg, "SBOK")->text(), QStringLiteral("Schließen"));
    EXPECT_TRUE(child<QPushButton>(dlg, "SBCancel")->isHidden());
    EXPECT_FALSE(child<QProgressBar>(dlg, "ProgressBar")->isVisible());

    click(dlg, "SBOK");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.Cancelled);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wwein")), 4);
}

// Files that cannot be imported stop the wizard with OK disabled, leaving Cancel. A file that is
// not there keeps step 1.
TEST_F(ImportWizardTest, FilesThatCannotBeImportedLeaveCancelAndHelp)
{
    struct Case {
        const char *file;
        const char *message;
    };
    // Only the heading message names the full path in place of "%1". The other two name the file
    // alone.
    const Case cases[] = {
        {"import_heading.xls",
         "Der Spaltenname in Zelle B1 in der Exceldatei \"%1\" ist falsch definiert !!!\r\n"
         "Anstelle der Spalte \"name\" wird \"Name\" erwartet...\r\n"},
        {"import_bad.xls",
         "Die Datei \"import_bad.xls\" kann nicht vollständig gelesen werden: die Datei ist "
         "keine lesbare Excel-Arbeitsmappe.\r\nEs wird nichts importiert."},
        {"encrypted.xls",
         "Die Datei \"encrypted.xls\" kann nicht vollständig gelesen werden: die Datei ist "
         "verschlüsselt.\r\nEs wird nichts importiert."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        shell.prompter->messages.clear();
        TImport_DLG dlg(nullptr, damo.get());
        readFile(dlg, fixture(c.file));
        EXPECT_EQ(messages(), QStringList{QString::fromUtf8(c.message).replace(QStringLiteral("%1"),
                                                                               fixture(c.file))});
        // These files reach step 2, but with OK disabled, Cancel enabled and no record count.
        EXPECT_EQ(page(dlg)->objectName(), QStringLiteral("TabSheetImport"));
        EXPECT_FALSE(child<QPushButton>(dlg, "SBOK")->isEnabled());
        EXPECT_TRUE(child<QPushButton>(dlg, "SBCancel")->isEnabled());
        EXPECT_EQ(text(dlg, "lblRecords"), QStringLiteral("Datensätze: - "));
    }

    // A damaged record stops the reading: nothing is asked, since the rest could not be
    // imported anyway, and the refusal names the record.
    {
        // Two records built with the test helper are spliced into a valid workbook after its first
        // ten bytes. The reader must stop at the damage and name the record.
        const QByteArray number =
            xlsread_test::record(0x0203, QByteArray("\x05\x00\x00\x00\x00\x00", 6) +
                                             QByteArray::fromHex("000000000000f03f"));
        const QByteArray badLabel =
            xlsread_test::record(0x0204, QByteArray("\x05\x00\x00\x00\x00\x00\x20\x00"
                                                    "abc",
                                                    11));
        const QByteArray biff4 = xlsread_test::fixtureBytes("biff4.xls");
        const xlsread_test::TempFile damaged(biff4.left(10) + number + badLabel + biff4.mid(10));
        shell.prompter->messages.clear();
        TImport_DLG dlg(nullptr, damo.get());
        readFile(dlg, damaged.path);
        EXPECT_EQ(messages(),
                  QStringList{QStringLiteral(
                      "Die Datei \"book.xls\" kann nicht vollständig gelesen werden: die Datei "
                      "ist im Satz Nr. 2 beschädigt.\r\nEs wird nichts importiert.")});
        EXPECT_FALSE(child<QPushButton>(dlg, "SBOK")->isEnabled());
    }

    // A file that is not there: step 1 stays, with the reason.
    shell.prompter->messages.clear();
    TImport_DLG dlg(nullptr, damo.get());
    readFile(dlg, QStringLiteral("/home/keller/fehlt.xls"));
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral(
                  "Die ausgewählte Importdatei \"fehlt.xls\" wurde nicht gefunden !!!\r\n"
                  "Bitte geben Sie einen gültigen Dateipfad an...\r\n")});
    // A missing file leaves the wizard on its first page.
    EXPECT_EQ(page(dlg)->objectName(), QStringLiteral("TabSheetEinlesen"));

    // Cancel: nothing was imported, and the main window need not rebuild its tree.
    click(dlg, "SBCancel");
    // `Cancelled` tells the main window that nothing changed.
    EXPECT_TRUE(dlg.Cancelled);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wwein")), 0);
}

// A file nobody may write to, not even the superuser the tests may run as (who writes to a
// file whatever its permission bits say, but not to an immutable one).
class ReadOnlyCopy
{
public:
    // Copies the file and leaves it readable by all and writable by none. When running as root, it
    // also sets the immutable flag, which even root cannot write through. `m_immutable` records
    // whether that worked.
    ReadOnlyCopy(const QString &source, const QString &target) : m_path(target)
    {
        // `QFile::copy` does not overwrite an existing target, so the target path must be new.
        QFile::copy(source, target);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
        if (::geteuid() == 0)
            m_immutable = SetImmutable(true);
    }
    ~ReadOnlyCopy()
    {
        // The flag is cleared only if it was set. An immutable file cannot be deleted, and would
        // stay behind when the temporary folder is removed.
        if (m_immutable)
            SetImmutable(false);
    }
    // Whether the file really cannot be opened for writing here.
    bool Writable() const
    {
        // True when the file can still be opened for reading and writing. The test then skips,
        // since the file system could not make it read-only.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }

private:
    bool SetImmutable(bool on)
    {
        // Opened read-only: the flags can be changed through such a descriptor, and the file may
        // not allow writing. Setting the immutable flag needs privileges, so it is only tried as
        // root.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        // The current flags are read first, so only the immutable bit changes. Success needs both
        // the read and the write of the flags.
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_immutable = false;
};

// A read-only workbook is read and imported fully through the wizard. The only word is the one
// message about too few free tags for the 250 bottles.
TEST_F(ImportWizardTest, AReadOnlySheetIsImportedWithOneWordOnTooFewTags)
{
    // The user imports 250 wines from a sheet that is read-only (a file from a CD, or of
    // another user), with the bottle-tag option on and 3 free tags left.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("Weine.xls"));
    const ReadOnlyCopy readOnly(fixture("import_many.xls"), file);
    // Where the file can still be written, the test cannot show what it is about, so it skips.
    if (readOnly.Writable())
        GTEST_SKIP() << "this file system cannot make a file read-only for this user";
    setup->DefSetCuvora = true;
    for (int n = 0; n < 3; ++n)
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"),
                 QStringLiteral("A0001%1").arg(n, 3, 10, QLatin1Char('0'))},
                {QStringLiteral("V_Consumed"), false},
                {QStringLiteral("V_Locked"), false}});

    TImport_DLG dlg(nullptr, damo.get());
    QStringList afterReading, report;
    // The script runs inside the modal loop started by `exec`. Its last click closes the wizard,
    // which ends `exec`.
    QTimer::singleShot(0, &dlg, [&] {
        auto *edit = child<QLineEdit>(dlg, "edReadDlg");
        edit->setFocus();
        edit->selectAll();
        // The path is typed without quotes over the selected proposal.
        QTest::keyClicks(edit, file);
        auto *ok = child<QPushButton>(dlg, "SBOK");
        QTest::mouseClick(ok, Qt::LeftButton); // read and check
        afterReading << page(dlg)->objectName() << text(dlg, "lblRecords") << ok->text();
        QTest::mouseClick(ok, Qt::LeftButton); // import
        for (const char *label :
             {"lblStatusInsert", "lblStatusUpdate", "lblStatusNothing", "lblStatusError"})
            report << text(dlg, label);
        // "0": the label for rows not stored stays hidden when every row was stored.
        report << QString::number(child<QLabel>(dlg, "lblStatusLost")->isVisible());
        dv::test::saveShot(dlg, QStringLiteral("import-report"));
        QTest::mouseClick(ok, Qt::LeftButton); // close
    });
    dlg.exec();

    EXPECT_EQ(afterReading,
              (QStringList{QStringLiteral("TabSheetImport"), QStringLiteral("Datensätze: 250"),
                           QStringLiteral("Import")}));
    EXPECT_EQ(report, (QStringList{QStringLiteral("Datensätze importiert: 250"),
                                   QStringLiteral("Datensätze aktualisiert: 0"),
                                   QStringLiteral("Datensätze übergangen: 0"),
                                   QStringLiteral("Datensätze ungültig: 0"), QStringLiteral("0")}));
    // Reading the read-only file asked nothing: the tags message is the only one.
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Es sind nicht genügend freie Anhänger (nur 3) zum "
                                         "\"anhängen\" an 250 Weinflaschen verfügbar!")});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wwein")), 250);
}

// In the wizard, a commit that fails on the second group is reported as an error. The message and
// report show 100 rows stored and 150 not stored.
TEST_F(ImportWizardTest, AFailedCommitIsReportedWithWhatWasStoredAndWhatNot)
{
    int commits = 0;
    sqlite3_commit_hook(
        damo->DbDV.handle(), [](void *n) { return ++*static_cast<int *>(n) == 2 ? 1 : 0; },
        &commits);
    TImport_DLG dlg(nullptr, damo.get());
    readFile(dlg, fixture("import_many.xls"));
    click(dlg, "SBOK");
    // The hook is removed before the checks, so later writes commit normally.
    sqlite3_commit_hook(damo->DbDV.handle(), nullptr, nullptr);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
    EXPECT_THAT(shell.prompter->messages[0].text.toStdString(),
                testing::AllOf(testing::StartsWith("Der Import wurde abgebrochen, weil die "
                                                   "Datenbank nicht speichern konnte: "),
                               testing::EndsWith("\r\n100 Datensätze sind gespeichert, 150 "
                                                 "Datensätze wurden nicht gespeichert.")));
    EXPECT_EQ(text(dlg, "lbImport"), QStringLiteral("Der Import wurde abgebrochen:"));
    EXPECT_EQ(text(dlg, "lblStatusInsert"), QStringLiteral("Datensätze importiert: 100"));
    EXPECT_EQ(text(dlg, "lblStatusError"), QStringLiteral("Datensätze ungültig: 0"));
    // The label for rows not stored appears only when some were lost, here 150.
    EXPECT_TRUE(child<QLabel>(dlg, "lblStatusLost")->isVisible());
    EXPECT_EQ(text(dlg, "lblStatusLost"), QStringLiteral("Datensätze nicht gespeichert: 150"));
    dv::test::saveShot(dlg, QStringLiteral("import-report-not-stored"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from wwein")), 100);
}

} // namespace
