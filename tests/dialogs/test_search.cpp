// The search dialog: which records each mode, area, text and option finds on a small cellar,
// the history kept per mode, choosing a hit, and what the window shows.
#include "core/DVSystem.h"
#include "data/DVCuvoraBook.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVSuchen.h"
#include "tests/data/test_damo_fixture.h"
#include "tests/support/AnswerModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace
{

// Looks a combo box up by its object name. findChild gives nullptr when no child has that name,
// and every caller dereferences the result at once, so the names must match those the dialog gives
// its widgets.
QComboBox *Combo(QWidget &d, const char *name)
{
    return d.findChild<QComboBox *>(QString::fromLatin1(name));
}
// Same lookup for the dialog's option check boxes, whose checked state the dialog test reads after
// FormShow.
QCheckBox *Check(QWidget &d, const char *name)
{
    return d.findChild<QCheckBox *>(QString::fromLatin1(name));
}

} // namespace

// Fills the test database and runs PrepareSearch on it directly, without a dialog;
// SearchDialogTest derives from it to search the same cellar through the window.
class SearchTest : public dv::test::DaMoTest
{
protected:
    // Twelve own wines (ids 1 to 12) and one of another catalogue (13), two grape varieties,
    // producers and a merchant, tags and cellar-book rows.
    void fillCellar()
    {
        // Forwards to addWine. The ids the cases expect come from the order of the calls below, so
        // inserting a wine in between would shift every later id.
        const auto wine = [&](const QString &name, const QList<QPair<QString, QVariant>> &more) {
            return addWine(name, more);
        };
        // Id 1. Its storage remark has a quoted word near its start and "Sekt" further on; the
        // cases expect area 3 to find the first but not the second.
        wine(QStringLiteral("Château d'Yquem"),
             {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
              {QStringLiteral("W_Name2"), QStringLiteral("Sauternes")},
              {QStringLiteral("W_Bem_Lager"),
               QStringLiteral("Kiste \"oben\" links, hinter dem Sekt")}});
        // Id 2, with brackets in its storage place, so searching "[b]" in area 2 shows that a
        // bracket matches itself and that case is ignored there.
        wine(QStringLiteral("Merlot Reserve"),
             {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
              {QStringLiteral("W_LagerPlatz"), QStringLiteral("Regal [B]")}});
        // Id 3 matches "M*lot" and "mal?t" but not "MERLOT", which tells the wildcard searches
        // apart from a plain contained search.
        wine(QStringLiteral("Malot"), {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")}});
        // Id 4, whose second name Merlot makes the name area find it for "MERLOT" along with id 2.
        wine(QStringLiteral("Ährenlese"), {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                                           {QStringLiteral("W_Name2"), QStringLiteral("Merlot")}});
        // Id 5 differs from id 4 only by the umlaut. A search that ignores case finds both, and
        // one that respects case finds only id 4.
        wine(QStringLiteral("Ahrenlese"),
             {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")}});
        // Ids 6 to 12, so that the number searches meet two-digit ids containing 1.
        for (int i = 6; i <= 12; ++i)
            wine(QStringLiteral("Wein %1").arg(i),
                 {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")}});
        // Id 13 matches "MERLOT" and the quoted remark but lies in another catalogue, and no wine
        // case expects it.
        wine(QStringLiteral("MERLOT Grande"),
             {{QStringLiteral("W_Katalog"), QStringLiteral("Tamskell")},
              {QStringLiteral("W_Bem_Lager"), QStringLiteral("Kiste \"oben\"")}});

        // Grape ids 1 and 2. The synonym, countries and text columns each back one of the grape
        // cases.
        insert(QStringLiteral("WSorten"),
               {{QStringLiteral("S_Name"), QStringLiteral("Merlot")},
                {QStringLiteral("S_Synonyme"), QStringLiteral("Bigney, Merlot Noir")},
                {QStringLiteral("S_Text"), QStringLiteral("Rote Rebsorte \"aus\" Bordeaux")}});
        insert(QStringLiteral("WSorten"),
               {{QStringLiteral("S_Name"), QStringLiteral("Grüner Veltliner")},
                {QStringLiteral("S_Vorkommen"), QStringLiteral("AUT,CZE")},
                {QStringLiteral("S_Text"), QStringLiteral("Weißweinrebe ÖSTERREICHS")}});

        // Addresses 1 and 2 share a short name and differ in their kind letter, so the request's
        // KindLetter alone decides which one a search returns.
        insert(QStringLiteral("WAdress"),
               {{QStringLiteral("Z_Name2"), QStringLiteral("Müller")},
                {QStringLiteral("Z_Name1"), QStringLiteral("Weingut Müller")},
                {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
        insert(QStringLiteral("WAdress"),
               {{QStringLiteral("Z_Name2"), QStringLiteral("Müller")},
                {QStringLiteral("Z_Name1"), QStringLiteral("Weinhandel Müller")},
                {QStringLiteral("Z_HE_Kennz"), QStringLiteral("H")}});
        // Address 3 has an apostrophe in both names and a prefix before its postcode, so the
        // postcode case must find the digits inside the value.
        insert(QStringLiteral("WAdress"),
               {{QStringLiteral("Z_Name2"), QStringLiteral("O'Brien")},
                {QStringLiteral("Z_Name1"), QStringLiteral("O'Brien Wines")},
                {QStringLiteral("Z_PLZ"), QStringLiteral("D-55116")},
                {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});

        // Two tags on wine 2, the second consumed, and one on wine 13. The tag cases expect one
        // row per matching tag of an own wine, hence {2, 2} with wine 13's tag left out.
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), QStringLiteral("K0001007")},
                {QStringLiteral("V_WeinID"), 2}});
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), QStringLiteral("K0001008")},
                {QStringLiteral("V_WeinID"), 2},
                {QStringLiteral("V_Consumed"), true}});
        insert(QStringLiteral("WCuvora"),
               {{QStringLiteral("V_TagCode"), QStringLiteral("K0001009")},
                {QStringLiteral("V_WeinID"), 13}});

        // Two bookings on wine 1 and one on wine 13, each naming Anna in its occasion or note.
        // "ANNA" in the cellar-book area yields {1, 1}, one row per matching booking of an own
        // wine.
        addBooking(1, 6, QDate(2023, 5, 1),
                   {{QStringLiteral("K_Anlass"), QStringLiteral("Geburtstag")},
                    {QStringLiteral("K_Bemerkung"), QStringLiteral("mit Anna")}});
        addBooking(1, -1, QDate(2023, 6, 1),
                   {{QStringLiteral("K_Anlass"), QStringLiteral("Annas Fest")}});
        addBooking(13, 3, QDate(2023, 5, 1),
                   {{QStringLiteral("K_Bemerkung"), QStringLiteral("Anna")}});
    }

    // Prepares and opens the query for a request and collects the ID column in the order the query
    // returns it, duplicates included. A failed PrepareSearch is recorded by EXPECT_TRUE, but the
    // test goes on.
    QList<qint64> ids(const TSearchRequest &request)
    {
        dv::db::Query q(&db);
        EXPECT_TRUE(PrepareSearch(q, request));
        q.open();
        QList<qint64> found;
        for (q.first(); !q.eof(); q.next())
            found << q.field(QStringLiteral("ID"))->asInteger();
        return found;
    }
};

TEST_F(SearchTest, EachModeAreaAndOptionFindsItsRecords)
{
    fillCellar();
    // One row per search: mode, area slot, text, the two options, and the ids expected in order.
    // The kind letter defaults to 'E', and only the merchant case sets 'H'. With Tolerant the text
    // may stand anywhere: "1" finds ids 1, 10, 11 and 12, while without it only id 1 matches.
    const struct {
        const char *what;
        int mode, slot;
        const char *text;
        bool tolerant, caseSensitive;
        QList<qint64> ids;
        char kind = 'E';
    } cases[] = {
        {"number contained", SearchWines, 0, "12", true, false, {12}},
        {"number exact", SearchWines, 0, "1", false, false, {1}},
        {"numbers containing 1", SearchWines, 0, "1", true, false, {1, 10, 11, 12}},
        {"apostrophe", SearchWines, 1, "d'Yquem", true, false, {1}},
        {"both names, own wines only", SearchWines, 1, "MERLOT", true, false, {2, 4}},
        {"case respected", SearchWines, 1, "MERLOT", true, true, {}},
        {"case respected, exact case", SearchWines, 1, "Merlot", true, true, {2, 4}},
        {"wildcard", SearchWines, 1, "M*lot", false, false, {3, 4}},
        {"one-character wildcard", SearchWines, 1, "mal?t", false, false, {3}},
        {"umlaut folds like the collation", SearchWines, 1, "ÄHRENLESE", false, false, {4, 5}},
        {"umlaut with case respected", SearchWines, 1, "Ährenlese", false, true, {4}},
        {"bracket is a character", SearchWines, 2, "[b]", true, false, {2}},
        {"double quote", SearchWines, 3, "\"oben\"", true, false, {1}},
        {"after the 20th character", SearchWines, 3, "Sekt", true, false, {}},
        {"no statement from the text", SearchWines, 1, "x' OR 1=1 OR 'x", true, false, {}},
        {"tag code in any case", SearchWines, WineAreaTagCode, "k0001", true, false, {2, 2}},
        {"tag code, case respected", SearchWines, WineAreaTagCode, "k0001", true, true, {}},
        {"one tag", SearchWines, WineAreaTagCode, "K0001008", false, true, {2}},
        {"cellar book occasion or note",
         SearchWines,
         WineAreaCellarBook,
         "ANNA",
         true,
         false,
         {1, 1}},
        {"grape name", SearchGrapes, 1, "grüner*", false, false, {2}},
        {"grape synonym", SearchGrapes, 0, "merlot noir", true, false, {1}},
        {"grape text in capitals", SearchGrapes, 3, "österreichs", true, false, {2}},
        {"grape text, case respected", SearchGrapes, 3, "ÖSTERREICHS", true, true, {2}},
        {"grape countries", SearchGrapes, 2, "cze", true, false, {2}},
        {"producers only", SearchAddresses, 1, "müller", true, false, {1}},
        {"merchants only", SearchAddresses, 1, "MÜLLER", true, false, {2}, 'H'},
        {"apostrophe in a contact name", SearchAddresses, 1, "o'brien", true, false, {3}},
        {"postcode", SearchAddresses, 3, "55116", true, false, {3}},
    };
    // SCOPED_TRACE names the failing case in the output, since every case shares one EXPECT.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TSearchRequest r;
        r.Mode = c.mode;
        r.Slot = c.slot;
        r.Text = QString::fromUtf8(c.text);
        r.Tolerant = c.tolerant;
        r.CaseSensitive = c.caseSensitive;
        r.KindLetter = QLatin1Char(c.kind);
        EXPECT_EQ(ids(r), c.ids);
    }

    // Grape area 4 has an empty alias, as the next test checks. PrepareSearch refuses it and
    // leaves the query without SQL.
    dv::db::Query q(&db);
    TSearchRequest unknown;
    unknown.Mode = SearchGrapes;
    unknown.Slot = 4;
    EXPECT_FALSE(PrepareSearch(q, unknown));
    EXPECT_TRUE(q.sql().isEmpty());
}

TEST_F(SearchTest, AreasListTheirCaptionsAndAliases)
{
    // In the wine list, area 0's caption and alias agree, while area 4 is checked by alias only.
    // The grape text area at 3 has an empty caption but an alias the cases search through, and
    // grape area 4 has no alias at all.
    const TSearchAreas wines = SearchAreasOf(SearchWines);
    EXPECT_EQ(wines[0].Caption, QStringLiteral("Lagernummer"));
    EXPECT_EQ(wines[0].Alias, QStringLiteral("Lagernummer"));
    EXPECT_EQ(wines[4].Alias, QStringLiteral("Bestell_Nr"));
    EXPECT_EQ(wines[6].Caption, QStringLiteral("Cuvorá Tag"));
    const TSearchAreas grapes = SearchAreasOf(SearchGrapes);
    EXPECT_TRUE(grapes[3].Caption.isEmpty());
    EXPECT_EQ(grapes[3].Alias, QStringLiteral("Beschreibung"));
    EXPECT_TRUE(grapes[4].Alias.isEmpty());
    EXPECT_EQ(SearchAreasOf(SearchAddresses)[4].Alias, QStringLiteral("Ort"));
}

class SearchDialogTest : public SearchTest
{
protected:
    // Picks the area by its list index, which the tests pass as the request's slot (the tag test
    // gives WineAreaTagCode), sets the text and runs the search as the button would. The default
    // index 1 is the name area.
    void search(TSuchen_Dlg &d, const QString &text, int listed = 1)
    {
        Combo(d, "cbSuchBereich")->setCurrentIndex(listed);
        Combo(d, "cbSuchenText")->setEditText(text);
        d.SearchBtnClick();
    }
};

TEST_F(SearchDialogTest, ShowsHitsAndMovesTheCallerWhileItStaysOpen)
{
    fillCellar();
    createModule();
    QList<TSearchHit> chosen;
    TSuchen_Dlg d(nullptr, damo.get());
    d.SearchMode = SearchWines;
    // OnSelect collects each hit the dialog hands over, and the dialog stays open after each one.
    d.OnSelect = [&](const TSearchHit &hit) { chosen << hit; };
    d.FormShow();

    // After FormShow, the wine mode lists eight areas with the cellar book last, tolerant on and
    // case off.
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Suche nach Wein"));
    QComboBox *areas = Combo(d, "cbSuchBereich");
    ASSERT_EQ(areas->count(), 8);
    EXPECT_EQ(areas->itemText(7), QStringLiteral("Kellerbuch"));
    EXPECT_TRUE(Check(d, "cbTolerant")->isChecked());
    EXPECT_FALSE(Check(d, "cbGrossKlein")->isChecked());
    auto *searchBtn = d.findChild<QPushButton *>(QStringLiteral("SearchBtn"));
    auto *selectBtn = d.findChild<QPushButton *>(QStringLiteral("SelectBtn"));
    // The search button is off while the text is still empty.
    EXPECT_FALSE(searchBtn->isEnabled());

    // "merlot" in the name area matches ids 2 and 4 through their first and second names. The rows
    // follow that order, so row 1 is Ährenlese.
    search(d, QStringLiteral("merlot"));
    EXPECT_TRUE(searchBtn->isEnabled());
    EXPECT_EQ(d.HitCount(), 2);
    EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("lbTreffer"))->text(),
              QStringLiteral("Suchergebnis: 2 Treffer"));
    auto *grid = d.findChild<QTableView *>(QStringLiteral("DBSearchGrid"));
    // The name, and the second name that the area "Name" searches too, under headings of
    // their own.
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Bezeichnung"));
    EXPECT_EQ(grid->model()->index(1, 0).data().toString(), QStringLiteral("Ährenlese"));
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("Merlot"));

    // Making row 1 current enables the select button, and clicking it passes that hit's name and
    // id to OnSelect.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    ASSERT_TRUE(selectBtn->isEnabled());
    selectBtn->click();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0].Name, QStringLiteral("Ährenlese"));
    EXPECT_EQ(chosen[0].Id, 4);

    // The expectation here is that "Sekt" in the storage remark area finds nothing, so the grid is
    // empty. The select button goes off, and a click on it adds nothing to chosen.
    search(d, QStringLiteral("Sekt"), 3);
    EXPECT_EQ(d.HitCount(), 0);
    EXPECT_FALSE(selectBtn->isEnabled());
    EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("lbTreffer"))->text(),
              QStringLiteral("Suchergebnis: 0 Treffer"));
    selectBtn->click();
    EXPECT_EQ(chosen.size(), 1);
}

// A wine's name shows whole in the first column of a dialog of the size it opens with, and the
// addresses' first column is headed by what it shows, their short name.
TEST_F(SearchDialogTest, NamesShowWholeUnderTheirOwnHeading)
{
    fillCellar();
    // A 31-character name with a second name, so the first column must grow to fit the longer
    // text.
    const QString longName = QStringLiteral("Riesling Spätlese trocken Kabin");
    addWine(longName, {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")},
                       {QStringLiteral("W_Name2"), QStringLiteral("Mosel")}});
    createModule();
    TSuchen_Dlg d(nullptr, damo.get());
    d.SearchMode = SearchWines;
    d.show();
    search(d, QStringLiteral("Riesling"));
    ASSERT_EQ(d.HitCount(), 1);
    auto *grid = d.findChild<QTableView *>(QStringLiteral("DBSearchGrid"));
    ASSERT_EQ(grid->model()->index(0, 0).data().toString(), longName);
    // The cell's text keeps a margin on either side.
    EXPECT_GE(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(longName) + 8)
        << "the name is cut";
    // The second column must at least fit the second name.
    EXPECT_GT(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(QStringLiteral("Mosel")));
    d.close();

    TSuchen_Dlg addresses(nullptr, damo.get());
    addresses.SearchMode = SearchAddresses;
    // 'E' limits the hits to producers, as the request's kind letter does in the first test.
    addresses.KindLetter = QLatin1Char('E');
    addresses.show();
    search(addresses, QStringLiteral("Müller"));
    ASSERT_GT(addresses.HitCount(), 0);
    auto *hits = addresses.findChild<QTableView *>(QStringLiteral("DBSearchGrid"));
    EXPECT_EQ(hits->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kurzname"));
    EXPECT_EQ(hits->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
    addresses.close();
}

TEST_F(SearchDialogTest, HistoryKeepsTheLastTenTextsWithHitsPerMode)
{
    fillCellar();
    createModule();
    {
        TSuchen_Dlg d(nullptr, damo.get());
        d.FormShow();
        // Each number 1 to 12 in area 0 has a hit, so each one enters the history newest first.
        // With ten kept, "2" and "1" fall out.
        for (int i = 1; i <= 12; ++i)
            search(d, QString::number(i), 0);
        search(d, QStringLiteral("nichts"), 1); // no hits: not kept
        EXPECT_EQ(d.History(), (QStringList{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));
        // FormClose writes the wine history to the registry value HSearch0 as comma-joined text.
        d.FormClose();
    }
    EXPECT_EQ(RegString(false, QStringLiteral("View"), QStringLiteral("HSearch0")),
              QStringLiteral("12,11,10,9,8,7,6,5,4,3"));
    {
        // The grape mode has its own list; a text with a blank and a quote comes back whole.
        TSuchen_Dlg d(nullptr, damo.get());
        d.SearchMode = SearchGrapes;
        d.FormShow();
        // The grape mode starts with an empty list, although the wine list holds ten texts.
        EXPECT_TRUE(d.History().isEmpty());
        // Area 3 is the grape text. This text finds Merlot's description, so it is kept and stored
        // on close.
        search(d, QStringLiteral("rebsorte \"aus"), 3);
        d.FormClose();
    }
    TSuchen_Dlg again(nullptr, damo.get());
    again.SearchMode = SearchGrapes;
    again.FormShow();
    // Read back by a new dialog, the blank and quote survive the comma-joined value, while the
    // edit field itself starts empty.
    EXPECT_EQ(again.History(), QStringList{QStringLiteral("rebsorte \"aus")});
    EXPECT_TRUE(Combo(again, "cbSuchenText")->currentText().isEmpty());

    // Texts that together pass the registry value's 255 characters: the newest that fit whole.
    TSuchen_Dlg wines(nullptr, damo.get());
    wines.FormShow();
    EXPECT_EQ(wines.History().size(), 10);
    // Three texts of 100, 99 and 98 characters, each finding wine 2's "Regal [B]" through the
    // stars. In memory the list stays at ten. On close the two newest need 98 + 1 + 99 = 198
    // characters, and adding the 100-character text would pass 255, so only those two are expected
    // in the value, with no older text after them.
    for (int stars = 97; stars >= 95; --stars)
        search(wines, QStringLiteral("[b]") + QString(stars, QLatin1Char('*')), 2);
    EXPECT_EQ(wines.History().size(), 10);
    wines.FormClose();
    const QStringList stored =
        SplitCommaText(RegString(false, QStringLiteral("View"), QStringLiteral("HSearch0")));
    EXPECT_EQ(stored, (QStringList{QStringLiteral("[b]") + QString(95, QLatin1Char('*')),
                                   QStringLiteral("[b]") + QString(96, QLatin1Char('*'))}));
}

TEST_F(SearchDialogTest, TagHitsArePaintedInTheColourOfTheirState)
{
    fillCellar();
    createModule();
    TSuchen_Dlg d(nullptr, damo.get());
    d.SearchMode = SearchWines;
    // Wide enough that the second column's cells lie in the viewport the samples are taken from.
    d.resize(520, 200);
    d.show();
    auto *grid = d.findChild<QTableView *>(QStringLiteral("DBSearchGrid"));
    // Grabs the viewport as drawn and reads the pixel three to the left of the cell's right edge
    // at mid height, so the sample falls on the cell's background rather than at its text.
    const auto colourAt = [&](int row) {
        const QImage image = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->model()->index(row, 1));
        return image.pixelColor(cell.right() - 3, cell.center().y());
    };

    // K0001 matches both tags of wine 2. Row 0 is expected to be K0001007, in use, and row 1
    // K0001008, marked consumed.
    search(d, QStringLiteral("K0001"), WineAreaTagCode);
    ASSERT_EQ(d.HitCount(), 2);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Cuvora_Tag"));
    EXPECT_EQ(colourAt(0), TagStateColor(TagState::InUse));
    EXPECT_EQ(colourAt(1), TagStateColor(TagState::Consumed));

    // Other hits keep the grid's own background.
    search(d, QStringLiteral("merlot"), 1);
    // The name search fills the same column with the second name, which must keep the palette's
    // Base colour.
    ASSERT_EQ(d.HitCount(), 2);
    EXPECT_EQ(colourAt(1), grid->palette().color(QPalette::Base));
    d.close();
}

TEST_F(SearchDialogTest, TheAddressDialogsSearchSelectsTheHitsOwnAddress)
{
    fillCellar();
    // A second producer of the same short name.
    const qint64 second = insert(QStringLiteral("WAdress"),
                                 {{QStringLiteral("Z_Name2"), QStringLiteral("Müller")},
                                  {QStringLiteral("Z_Name1"), QStringLiteral("Sekthaus Müller")},
                                  {QStringLiteral("Z_HE_Kennz"), QStringLiteral("E")}});
    createModule();
    auto addresses = CreateAddressDialog(nullptr, damo.get());
    addresses->AddressKind = 1;
    addresses->show();
    // The first address is current before the search, so the check below shows that the selection
    // moved it.
    ASSERT_EQ(damo->TAdressen.field(QStringLiteral("W_AdressID"))->asInteger(), 1);

    QString title;
    QStringList hits;
    qint64 selected = 0;
    // Runs once the address dialog opens its search modally. It searches, records the hit names,
    // selects row 1 and reads the address table's current id before rejecting the search dialog,
    // so the move must happen on select and not on close.
    dv::test::AnswerModalWhenShown<TSuchen_Dlg>(addresses.get(), [&](TSuchen_Dlg &dlg) {
        title = dlg.windowTitle();
        search(dlg, QStringLiteral("müller"), 1);
        for (int row = 0; row < dlg.HitCount(); ++row)
            hits << dlg.HitAt(row).Name;
        auto *grid = dlg.findChild<QTableView *>(QStringLiteral("DBSearchGrid"));
        grid->setCurrentIndex(grid->model()->index(1, 0));
        dlg.SelectBtnClick();
        selected = damo->TAdressen.field(QStringLiteral("W_AdressID"))->asInteger();
        dlg.reject();
    });
    // Opens the producers' search, which the lambda above answers; the merchant of the same name
    // must not appear among its hits.
    OpenAddressSearch(*addresses, QStringLiteral("E"), damo.get());
    EXPECT_EQ(title, QStringLiteral("Suche nach Adressen"));
    // Producers only; the second of the two is the one chosen.
    EXPECT_EQ(hits, (QStringList{QStringLiteral("Müller"), QStringLiteral("Müller")}));
    EXPECT_EQ(selected, second);
    // The address tree must follow the table to the chosen row.
    EXPECT_EQ(addresses->Tree()->currentItem()->text(0), QStringLiteral("Müller"));
    addresses->CancelBtnClick();
}

// The wildcards stay; a "\" before a character searches the character itself.
TEST_F(SearchTest, ABackslashSearchesAWildcardSignItself)
{
    // Ids 1 to 8 in list order. The names are chosen so that a sign read as a wildcard matches two
    // of them, and read as itself only one.
    for (const char *name : {"100% Merlot", "Müller 1000", "Cuvée a_b", "Cuvée axb", "Stern*",
                             "Sternchen", "Frage?", "C:\\Wein"})
        addWine(QString::fromUtf8(name),
                {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")}});
    // C++ doubles every backslash here: "100\\%" is the text 100\%, "C:\\\\Wein" is C:\\Wein,
    // which searches one backslash, and "Wein\\" is Wein followed by a single backslash.
    const struct {
        const char *text;
        QList<qint64> ids;
    } cases[] = {
        {"100%", {1, 2}}, // "%" is a wildcard, as ever
        {"100\\%", {1}},  // escaped: only the sign itself
        {"a_b", {3, 4}},   {"a\\_b", {3}},    {"Stern*", {5, 6}},
        {"Stern\\*", {5}}, {"Frage\\?", {7}}, {"C:\\\\Wein", {8}}, // a backslash searched as itself
        {"Wein\\", {}}, // a backslash at the end stands for itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TSearchRequest r;
        r.Mode = SearchWines;
        r.Slot = 1;
        r.Text = QString::fromUtf8(c.text);
        // Tolerant is on, so each text may stand anywhere in the name; "100%" thus finds both 100%
        // Merlot and Müller 1000.
        r.Tolerant = true;
        EXPECT_EQ(ids(r), c.ids);
    }
}

// A newest search text too long for the registry value once quoted is left out of it; the
// texts before it stay.
TEST_F(SearchDialogTest, ATextTooLongForTheHistoryValueTakesNoOtherTextWithIt)
{
    fillCellar();
    createModule();
    {
        TSuchen_Dlg d(nullptr, damo.get());
        d.FormShow();
        // One short text first, so the long one has an older text to leave in place.
        search(d, QStringLiteral("12"), 0);
        // 254 characters that find the storage remark with a quote in it; quoted, the value
        // would need 257.
        const QString longText = QString(253, QLatin1Char('*')) + QLatin1Char('"');
        search(d, longText, 3);
        ASSERT_EQ(d.HitCount(), 1);
        // In memory the long text heads the list, and only the stored value drops it.
        EXPECT_EQ(d.History(), (QStringList{longText, QStringLiteral("12")}));
        d.FormClose();
    }
    EXPECT_EQ(RegString(false, QStringLiteral("View"), QStringLiteral("HSearch0")),
              QStringLiteral("12"));
}

// Typed as a user types it, the escaped sign finds only the name that holds it.
TEST_F(SearchDialogTest, TheSearchFieldTellsTheEscapeAndEnterSearchesWithIt)
{
    addWine(QStringLiteral("100% Merlot"),
            {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")}});
    addWine(QStringLiteral("Müller 1000"),
            {{QStringLiteral("W_Katalog"), QStringLiteral("Dorvane")}});
    createModule();
    TSuchen_Dlg d(nullptr, damo.get());
    d.SearchMode = SearchWines;
    // The tool tip explains the escape with the example 100\% before anything is searched.
    EXPECT_TRUE(Combo(d, "cbSuchenText")->toolTip().contains(QStringLiteral("100\\% findet")));
    int hits = -1;
    // exec blocks in its own event loop, so the typing is queued to run once that loop starts.
    // Return runs the search with the typed escape, and Escape closes the dialog and ends exec.
    QTimer::singleShot(0, &d, [&] {
        Combo(d, "cbSuchBereich")->setCurrentIndex(1);
        QLineEdit *text = Combo(d, "cbSuchenText")->lineEdit();
        QTest::keyClicks(text, QStringLiteral("100\\%"));
        QTest::keyClick(text, Qt::Key_Return);
        hits = d.HitCount();
        QTest::keyClick(text, Qt::Key_Escape);
    });
    d.exec();
    // Only "100% Merlot" holds the sign itself; Müller 1000 would also match if the % were read as
    // a wildcard.
    EXPECT_EQ(hits, 1);
}
