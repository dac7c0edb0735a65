// The record pages: page changes, look-ups and their Delete key, the lists refilled at every
// drop-down, the steppers, the currency menu and the write-back of the record dialogs.
#include "app/DVRecordControls.h"
#include "core/DVCurrency.h"
#include "dialogs/DVAdress.h"
#include "dialogs/DVPunkte20.h"
#include "dialogs/DVTamsk95.h"
#include "dialogs/DVTemp.h"
#include "tests/app/test_main_fixture.h"
#include "tests/support/AnswerModal.h"

#include <QAbstractButton>
#include <QAction>
#include <QFocusEvent>
#include <QMenu>
#include <QProcess>
#include <QTest>

namespace
{

using dv::db::Field;

// Fixture with one stored wine shown in the main form; each test reaches the record page's
// controller through `record` and rewrites the wine's row directly in SQL through `store`.
class RecordPagesTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        createModule();
        addWine(QStringLiteral("Riesling Spätlese"));
        // Kept so that `store` can address this wine by key after other wines are added and the
        // dataset has moved.
        wineId = damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger();
        show();
        record = form->findChild<TRecordControls *>();
        ASSERT_NE(record, nullptr);
    }

    Field *wine(const char *name) const { return damo->TWein.field(QString::fromLatin1(name)); }
    template <typename T = QWidget> T *control(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    // Stored values of the wine, as the user left them last.
    void store(const QString &assignments)
    {
        // The update goes around the dataset, so `refresh` is needed for TWein to show the new
        // values; `assignments` is pasted in as SQL text.
        damo->DbDV.execute(
            QStringLiteral("update WWein set %1 where W_WeinID = %2").arg(assignments).arg(wineId));
        damo->TWein.refresh();
    }
    qint64 insertRow(const QString &sql)
    {
        // Runs the insert and reads back `last_insert_rowid()` on the same connection, which gives
        // the key SQLite assigned to the new row.
        damo->DbDV.execute(sql);
        dv::db::Query q(&damo->DbDV);
        q.setSql(QStringLiteral("select last_insert_rowid()"));
        q.open();
        return q.field(0)->asInteger();
    }
    static void focus(QWidget *w, QEvent::Type type)
    {
        // Sending the event directly triggers the look-up's focus handling without moving real
        // keyboard focus.
        QFocusEvent event(type, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(w, &event);
    }
    // Browse means no pending edit; tests use it to check that opening or leaving a control did
    // not start editing the wine.
    bool browsing() const { return damo->TWein.state() == dv::db::DatasetState::Browse; }

    qint64 wineId = 0;
    TRecordControls *record = nullptr;
};

// --- Site list --------------------------------------------------------------------------------

TEST_F(RecordPagesTest, SiteListMergesDecipheredSitesWithTheWinesOwnSitesSortedOnce)
{
    // Mosel receives three sites; Ahr gets none and must yield an empty list.
    const qint64 region =
        insertRow(QStringLiteral("insert into WGebiet (G_Name, G_LandID) values ('Mosel', 1)"));
    const qint64 empty =
        insertRow(QStringLiteral("insert into WGebiet (G_Name, G_LandID) values ('Ahr', 1)"));
    // Site names are stored enciphered; one of them is the site text of a wine as well.
    for (const char *site : {"Zeltinger Sonnenuhr", "Ürziger Würzgarten", "Brauneberger Juffer"})
        damo->DbDV.execute(
            QStringLiteral("insert into WLagen (La_Name, La_GebietID) values "
                           "(X'%1', %2)")
                .arg(QString::fromLatin1(damo->DecodeName(QString::fromUtf8(site), true).toHex()))
                .arg(region));
    // Querying for the plain name proves that the sites went in as DecodeName's output, so
    // SiteList has to decipher them to list them.
    dv::db::Query stored(&damo->DbDV);
    stored.setSql(
        QStringLiteral("select count(*) from WLagen where La_Name = 'Zeltinger Sonnenuhr'"));
    stored.open();
    ASSERT_EQ(stored.field(0)->asInteger(), 0) << "the fixture's names are enciphered";

    // The first wine's site text equals a stored site; the three added wines bring one new site
    // twice and the first site again in lower case.
    store(QStringLiteral("W_GebietID = %1, W_Lage_Txt = 'Zeltinger Sonnenuhr'").arg(region));
    for (const char *site : {"Bernkasteler Doctor", "zeltinger sonnenuhr", "Bernkasteler Doctor"}) {
        addWine(QStringLiteral("Noch einer"));
        damo->DbDV.execute(QStringLiteral("update WWein set W_GebietID = %1, W_Lage_Txt = '%2' "
                                          "where W_WeinID = %3")
                               .arg(region)
                               .arg(QString::fromUtf8(site))
                               .arg(damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger()));
    }

    // Expected: the three deciphered sites plus Bernkasteler Doctor, each once; the lower-case
    // Zeltinger adds no fifth line, and Ürziger sorts before Zeltinger, which plain code-point
    // order of Ü and Z would not give.
    EXPECT_EQ(
        record->SiteList(region),
        (QStringList{QStringLiteral("Bernkasteler Doctor"), QStringLiteral("Brauneberger Juffer"),
                     QStringLiteral("Ürziger Würzgarten"), QStringLiteral("Zeltinger Sonnenuhr")}));
    EXPECT_TRUE(record->SiteList(empty).isEmpty());

    // The drop-down shows the list of the wine's region and leaves the wine unchanged.
    damo->TWein.refresh();
    // The added wines moved the dataset; findKey returns it to the first wine, so the drop-down
    // belongs to that wine's region.
    ASSERT_TRUE(damo->TWein.findKey({wineId}));
    auto *sites = control<dv::dbui::DBComboBox>("DBCBLage");
    // Opening the popup refills the list; closing it must keep the stored site as the current text
    // and leave the dataset in Browse.
    sites->showPopup();
    sites->hidePopup();
    EXPECT_EQ(sites->count(), 4);
    EXPECT_EQ(sites->currentText(), QStringLiteral("Zeltinger Sonnenuhr"));
    EXPECT_TRUE(browsing());
}

// --- Delete key -------------------------------------------------------------------------------

TEST_F(RecordPagesTest, DeleteKeyClearsTheFieldsOfTheLookup)
{
    struct Case {
        const char *lookup;
        QStringList cleared;
    };
    // Every look-up field, so each case also checks that the fields outside its own group stay
    // filled.
    const QStringList all = {"W_LandID", "W_GebietID", "W_Lage_Txt", "W_Erzeuger", "W_Haendler",
                             "W_Art_ID", "W_RebID",    "W_Flasche",  "W_Klass"};
    // Country clears region and site with it, region clears the site, and every other look-up
    // clears only its own field.
    const Case cases[] = {
        {"DBLCLand", {"W_LandID", "W_GebietID", "W_Lage_Txt"}},
        {"DBLCGebiet", {"W_GebietID", "W_Lage_Txt"}},
        {"DBLCErzeuger", {"W_Erzeuger"}},
        {"DBLHaendler", {"W_Haendler"}},
        {"DBLCArt", {"W_Art_ID"}},
        {"DBLCBRebsorte", {"W_RebID"}},
        {"DBFlasche", {"W_Flasche"}},
        {"DBLCQualitaet", {"W_Klass"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lookup);
        // The previous case left the wine in Edit; cancelling first lets `store`'s refresh start
        // each case from the written row.
        damo->TWein.cancel();
        store(QStringLiteral("W_LandID = 3, W_GebietID = 4, W_Lage_Txt = 'Doctor', W_Erzeuger = 5, "
                             "W_Haendler = 6, W_Art_ID = 7, W_RebID = 8, W_Flasche = '0,75 l', "
                             "W_Klass = 9"));
        // One Delete key press on the look-up both starts editing and nulls its fields.
        QTest::keyClick(control(c.lookup), Qt::Key_Delete);
        EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Edit);
        for (const QString &name : all)
            EXPECT_EQ(damo->TWein.field(name)->isNull(), c.cleared.contains(name))
                << name.toStdString();
    }
}

// --- Look-up filters --------------------------------------------------------------------------

TEST_F(RecordPagesTest, LookupsFilterOnEnterAndShowAllAgainOnExit)
{
    // Two producers flagged E and one merchant flagged H make the filters visible in the counts.
    insertRow(
        QStringLiteral("insert into WAdress (Z_Name2, Z_HE_Kennz) values ('Weingut A', 'E')"));
    insertRow(
        QStringLiteral("insert into WAdress (Z_Name2, Z_HE_Kennz) values ('Weingut B', 'E')"));
    insertRow(QStringLiteral("insert into WAdress (Z_Name2, Z_HE_Kennz) values ('Vinothek', 'H')"));
    const qint64 mosel =
        insertRow(QStringLiteral("insert into WGebiet (G_Name, G_LandID) values ('Mosel', 1)"));
    insertRow(QStringLiteral("insert into WGebiet (G_Name, G_LandID) values ('Nahe', 1)"));
    insertRow(QStringLiteral("insert into WGebiet (G_Name, G_LandID) values ('Wachau', 2)"));
    damo->TAdressen.refresh();
    damo->TGebiet.refresh();
    store(QStringLiteral("W_LandID = 2, W_GebietID = %1").arg(mosel));

    auto *producer = control<dv::dbui::DBLookupComboBox>("DBLCErzeuger");
    // On entry the producer look-up narrows the addresses to the two E rows.
    focus(producer, QEvent::FocusIn);
    EXPECT_EQ(damo->TAdressen.recordCount(), 2);
    // On exit the filter stays switched on but with an empty condition, so all three addresses
    // show again.
    focus(producer, QEvent::FocusOut);
    EXPECT_TRUE(damo->TAdressen.isFiltered());
    EXPECT_EQ(damo->TAdressen.recordCount(), 3) << "an empty condition lets every address pass";

    auto *merchant = control<dv::dbui::DBLookupComboBox>("DBLHaendler");
    focus(merchant, QEvent::FocusIn);
    // Opening the popup fills the merchant list, which holds only the H address.
    merchant->showPopup();
    merchant->hidePopup();
    EXPECT_EQ(merchant->count(), 1);
    EXPECT_EQ(merchant->itemText(0), QStringLiteral("Vinothek"));
    focus(merchant, QEvent::FocusOut);

    // The regions follow the wine's country, wherever the country table stands.
    damo->TLand.first();
    // TLand was moved to its first row; the region list must still follow the wine's W_LandID of
    // 2, giving only Wachau of the three regions.
    auto *region = control<dv::dbui::DBLookupComboBox>("DBLCGebiet");
    focus(region, QEvent::FocusIn);
    region->showPopup();
    region->hidePopup();
    EXPECT_EQ(region->count(), 1);
    EXPECT_EQ(region->itemText(0), QStringLiteral("Wachau"));
    focus(region, QEvent::FocusOut);
    // After leaving, the region table counts three rows again, unfiltered.
    EXPECT_EQ(damo->TGebiet.recordCount(), 3);
    EXPECT_TRUE(browsing()) << "entering and opening a look-up changes nothing";
}

// --- Drop-down lists --------------------------------------------------------------------------

TEST_F(RecordPagesTest, ListsAreRefilledFromTheWinesWithoutChangingTheWine)
{
    // The first wine has storage Regal 1, Kabinett under country 1 and course code 05; the two
    // added wines share Auslese, country 2 and the dish Hauptgang, with storage Regal 1 and
    // Keller.
    store(QStringLiteral("W_LagerPlatz = 'Regal 1', W_Praedikat = 'Kabinett', W_LandID = 1, "
                         "W_Menue = '05'"));
    for (const char *place : {"Regal 1", "Keller"}) {
        addWine(QStringLiteral("Weiterer"));
        damo->DbDV.execute(QStringLiteral("update WWein set W_LagerPlatz = '%1', W_Praedikat = "
                                          "'Auslese', W_LandID = 2, W_Menue_Txt = 'Hauptgang' "
                                          "where W_WeinID = %2")
                               .arg(QString::fromUtf8(place))
                               .arg(damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger()));
    }
    damo->TWein.refresh();
    ASSERT_TRUE(damo->TWein.findKey({wineId}));
    // Opens and closes one drop-down to trigger its refill, then returns its entries in order.
    const auto items = [this](const char *name) {
        auto *box = control<dv::dbui::DBComboBox>(name);
        box->showPopup();
        box->hidePopup();
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    // Storage places come sorted with the duplicate Regal 1 folded into one; with ShowDuplStock
    // set, the same refill keeps one entry per wine.
    EXPECT_EQ(items("DBCBLagerplatz"), (QStringList{"Keller", "Regal 1"}));
    setup->ShowDuplStock = true;
    EXPECT_EQ(items("DBCBLagerplatz"), (QStringList{"Keller", "Regal 1", "Regal 1"}));
    // Auslese belongs only to wines of country 2, so the first wine's list holds just its own
    // Kabinett.
    EXPECT_EQ(items("DBCBPraedikat"), QStringList{"Kabinett"}) << "the wine's own country only";
    EXPECT_EQ(items("DBCBoxMenue"), (QStringList{"Amuse geule", "Hauptgang"}));
    EXPECT_TRUE(browsing());
    EXPECT_EQ(control<dv::dbui::DBComboBox>("DBCBLagerplatz")->currentText(),
              QStringLiteral("Regal 1"));

    // A course picked from the menu list replaces the dish.
    auto *menu = control<dv::dbui::DBComboBox>("DBCBoxMenue");
    menu->showPopup();
    menu->hidePopup();
    // Emitting activated with index 1 stands in for the user picking Hauptgang; the pick writes
    // the text and sets the course code from 05 to 00.
    emit menu->activated(1);
    EXPECT_EQ(wine("W_Menue_Txt")->asString(), QStringLiteral("Hauptgang"));
    EXPECT_EQ(wine("W_Menue")->asString(), QStringLiteral("00"));
}

// --- Steppers ---------------------------------------------------------------------------------

TEST_F(RecordPagesTest, SteppersMoveByTheirStepWithinTheFieldsLimits)
{
    struct Case {
        const char *button;
        const char *field;
        int before;
        int after;
    };
    // The expected values fix step and limits: Bestand_Min goes from 10 to 16, 4 down stops at 0
    // and 95 up at 99; DekantZeit goes from 30 to 60, 20 down stops at 0 and 990 up at 999.
    const Case cases[] = {
        {"UpDBestand_Min_Up", "W_Bestand_Min", 10, 16},
        {"UpDBestand_Min_Down", "W_Bestand_Min", 4, 0},
        {"UpDBestand_Min_Up", "W_Bestand_Min", 95, 99},
        {"UpDDekant_Up", "W_DekantZeit", 30, 60},
        {"UpDDekant_Down", "W_DekantZeit", 20, 0},
        {"UpDDekant_Up", "W_DekantZeit", 990, 999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        damo->TWein.cancel();
        store(QStringLiteral("%1 = %2").arg(QLatin1String(c.field)).arg(c.before));
        // A click on the stepper both starts editing and writes the field.
        control<QAbstractButton>(c.button)->click();
        EXPECT_EQ(damo->TWein.state(), dv::db::DatasetState::Edit);
        EXPECT_EQ(wine(c.field)->asInteger(), c.after);
    }
}

// --- Currency ---------------------------------------------------------------------------------

TEST_F(RecordPagesTest, CurrencyPickChangesTheCurrencyAndLeavesThePriceAlone)
{
    // The middle entry has rate 0 and an empty name and is left out of the menu, so the D-Mark
    // entry is item 1 of the menu but number 2 of Currencies.
    Currencies = {{1.0, QStringLiteral("€"), QStringLiteral("Euro")},
                  {0.0, QStringLiteral("?"), QString()},
                  {1.95583, QStringLiteral("DM"), QStringLiteral("D-Mark")}};
    store(QStringLiteral("W_Preis_Kauf = 10, W_Waehrung = 0"));
    record->FillCurrencyMenu();
    const QList<QAction *> items = control<QMenu>("PopUpWaehrung")->actions();
    ASSERT_EQ(items.size(), 2);
    // Each item shows the price of 10 converted: 10 × 1 gives 10,00 Euro, and 10 × 1.95583 =
    // 19.5583 rounds to 19,56 D-Mark, with a comma as the decimal mark.
    EXPECT_EQ(items[0]->text(), QStringLiteral("= 10,00 -  Euro"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("= 19,56 -  D-Mark"));

    items[1]->trigger();
    EXPECT_EQ(wine("W_Waehrung")->asInteger(), 2) << "the entry's number, not its position";
    // The stored price stays 10; only its display in DBPreis_Kauf is converted to 19,56, and both
    // price buttons show the symbol DM.
    EXPECT_DOUBLE_EQ(wine("W_Preis_Kauf")->asFloat(), 10.0);
    EXPECT_EQ(control<QAbstractButton>("Preis_KaufBtn")->text(), QStringLiteral("DM"));
    EXPECT_EQ(control<QAbstractButton>("Preis_WertBtn")->text(), QStringLiteral("DM"));
    EXPECT_EQ(control<QLineEdit>("DBPreis_Kauf")->text(), QStringLiteral("19,56"));
}

// --- Pages ------------------------------------------------------------------------------------

TEST_F(RecordPagesTest, PageChangeOpensTheVintageTableOnlyOnItsPageAndRemembersRecordTabs)
{
    TPageControl *pages = form->Controls().PageControl;
    // Only the vintage page opens QJahrTab; being an information sheet, it is not remembered, so
    // the remembered page stays TSStamm.
    pages->setActivePage(control("TSJahrgang"));
    EXPECT_TRUE(damo->QJahrTab.isActive());
    EXPECT_EQ(treeWindow().RememberedPage(), control("TSStamm"))
        << "an information sheet is not remembered";
    // Leaving the vintage page closes QJahrTab; DBL_GLand is shown on the country page and hidden
    // on the notes page.
    pages->setActivePage(control("TSLand"));
    EXPECT_FALSE(damo->QJahrTab.isActive());
    EXPECT_FALSE(control("DBL_GLand")->isHidden());
    pages->setActivePage(control("TSNotizen"));
    EXPECT_TRUE(control("DBL_GLand")->isHidden());
    // TSNotizen is a record tab and becomes the remembered page.
    EXPECT_EQ(treeWindow().RememberedPage(), control("TSNotizen"));
}

// --- Dialogs ----------------------------------------------------------------------------------

TEST_F(RecordPagesTest, AddressWriteBackGoesByTheChosenId)
{
    // The two addresses share a name and differ only in their keys, so the write-back has to use
    // the key the dialog returns rather than the name.
    const qint64 first = insertRow(
        QStringLiteral("insert into WAdress (Z_Name2, Z_HE_Kennz) values ('Weingut Müller', 'E')"));
    const qint64 second = insertRow(
        QStringLiteral("insert into WAdress (Z_Name2, Z_HE_Kennz) values ('Weingut Müller', 'E')"));
    damo->TAdressen.refresh();
    store(QStringLiteral("W_Erzeuger = %1").arg(first));
    auto dialog = CreateAddressDialog(form.get(), damo.get());

    // Cancel: nothing changes and the wine is not edited.
    record->ShowDialog = [](QDialog &) { return int(QDialog::Rejected); };
    // With ShowDialog answering Rejected, OpenAddressDialog(1) must leave the wine unedited.
    record->OpenAddressDialog(1);
    EXPECT_TRUE(browsing());

    int kind = 0;
    QString shown;
    // Records what the dialog was given, then returns the second address's key under the same
    // short name.
    record->ShowDialog = [&](QDialog &d) {
        auto &a = dynamic_cast<TAdress_Dlg &>(d);
        kind = a.AddressKind;
        shown = a.ShortName;
        a.ShortName = QStringLiteral("Weingut Müller");
        a.AddressID = int(second);
        return int(QDialog::Accepted);
    };
    // The producer button opens the dialog with AddressKind 1 and the current producer's name as
    // ShortName.
    control<QAbstractButton>("Erzeuger_SBtn")->click();
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(shown, QStringLiteral("Weingut Müller"));
    EXPECT_EQ(wine("W_Erzeuger")->asInteger(), second) << "the same name, another producer";
    // Only the producer field is written; the merchant stays null.
    EXPECT_TRUE(wine("W_Haendler")->isNull());
}

// The producer's dialog opened on a wine whose producer shares its name with another: OK at once
// leaves the wine with its own producer and unedited.
TEST_F(RecordPagesTest, AddressDialogOpensOnTheWinesOwnRecordAmongEqualNames)
{
    const qint64 own = insertRow(
        QStringLiteral("insert into WAdress (Z_Name2, Z_HE_Kennz) values ('Weingut Müller', 'E')"));
    const qint64 other = insertRow(
        QStringLiteral("insert into WAdress (Z_Name2, Z_HE_Kennz) values ('Weingut Müller', 'E')"));
    // The wine's own producer has the lower key of the two equal names.
    ASSERT_LT(own, other);
    damo->TAdressen.refresh();
    store(QStringLiteral("W_Erzeuger = %1").arg(own));
    auto dialog = CreateAddressDialog(form.get(), damo.get());
    QString selected;
    // The selected address row is read while the modal dialog is up, before OK is clicked.
    dv::test::AnswerModalWhenShown<TAdress_Dlg>(form.get(), [&](TAdress_Dlg &d) {
        selected = damo->TAdressen.field(QStringLiteral("W_AdressID"))->asString();
        QTest::mouseClick(d.findChild<QAbstractButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    });
    QTest::mouseClick(control<QAbstractButton>("Erzeuger_SBtn"), Qt::LeftButton);
    // OK at once must keep the wine's own key and leave the dataset in Browse.
    EXPECT_EQ(selected, QString::number(own));
    EXPECT_EQ(wine("W_Erzeuger")->asInteger(), own);
    EXPECT_TRUE(browsing());
}

// A temperature chosen under Celsius, opened while the settings say Fahrenheit: taking it over
// unchanged leaves the wine as it is.
TEST_F(RecordPagesTest, TemperatureTakenOverUnchangedLeavesTheWineAlone)
{
    store(QStringLiteral("W_TrinkTemp = 12"));
    ::Setup->SetTempUnit(false);
    // The dialog is confirmed with SBOK as soon as it appears, without its value being touched.
    dv::test::AnswerModalWhenShown<TTemp_Dlg>(form.get(), [](TTemp_Dlg &d) {
        QTest::mouseClick(d.findChild<QAbstractButton *>(QStringLiteral("SBOK")), Qt::LeftButton);
    });
    QTest::mouseClick(control<QAbstractButton>("TempBtn"), Qt::LeftButton);
    // The wine keeps 12 and stays unedited after the unit change.
    EXPECT_EQ(wine("W_TrinkTemp")->asInteger(), 12);
    EXPECT_TRUE(browsing());
}

TEST_F(RecordPagesTest, TastingCardAndTemperatureWriteTheirResult)
{
    store(QStringLiteral("W_Punkte_20 = '15,5;', W_TrinkTemp = 12, W_Jahrgang = 2019"));
    QString heading;
    // One ShowDialog hook serves both dialogs, telling them apart by dynamic_cast, and fills each
    // dialog's result fields as the user would.
    record->ShowDialog = [&](QDialog &d) {
        if (auto *card = dynamic_cast<T_20Punkte_Dlg *>(&d)) {
            // Joining rating, wine name and vintage checks all three inputs of the card in one
            // comparison: 15,5;|Riesling Spätlese|2019.
            heading =
                card->Rating + QLatin1Char('|') + card->WineName + QLatin1Char('|') + card->Vintage;
            card->Rating = QStringLiteral("17;");
            card->Accepted = true;
        } else if (auto *temp = dynamic_cast<TTemp_Dlg *>(&d)) {
            // The dialog receives the stored 12 and returns 9, which must land in W_TrinkTemp.
            EXPECT_EQ(temp->Temperature, 12);
            temp->Temperature = 9;
            temp->Accepted = true;
        }
        return int(QDialog::Accepted);
    };
    control<QAbstractButton>("Punkte20_Btn")->click();
    EXPECT_EQ(heading, QStringLiteral("15,5;|Riesling Spätlese|2019"));
    EXPECT_EQ(wine("W_Punkte_20")->asString(), QStringLiteral("17;"));
    control<QAbstractButton>("TempBtn")->click();
    EXPECT_EQ(wine("W_TrinkTemp")->asInteger(), 9);
}

TEST_F(RecordPagesTest, WineGuideEntryGoesIntoTheNotesAsTheUserAnswers)
{
    struct Case {
        const char *notes; // stored notes; nullptr: none
        bool accepted;     // the guide's OK
        std::optional<MsgResult> answer;
        const char *expected; // notes afterwards
        bool editing;         // the wine is edited afterwards
    };
    // Without stored notes the entry is written without a question; with notes, Yes appends it
    // after a CRLF, No replaces them, Cancel keeps them unedited, and a rejected guide asks
    // nothing.
    const Case cases[] = {
        {nullptr, true, std::nullopt, "**** Mosel ****", true},
        {"alt", true, MsgResult::Yes, "alt\r\n**** Mosel ****", true},
        {"alt", true, MsgResult::No, "**** Mosel ****", true},
        {"alt", true, MsgResult::Cancel, "alt", false},
        {"alt", false, std::nullopt, "alt", false},
    };
    for (const Case &c : cases) {
        // The trace names the stored notes, or a dash for none, and marks the cases that have a
        // scripted answer.
        SCOPED_TRACE(std::string(c.notes ? c.notes : "-") + (c.answer ? " answered" : ""));
        damo->TWein.cancel();
        store(c.notes ? QStringLiteral("W_Bem_Notizen = '%1'").arg(QLatin1String(c.notes))
                      : QStringLiteral("W_Bem_Notizen = null"));
        shell.prompter->messages.clear();
        // The fake prompter hands out the queued answer to the one question the guide entry may
        // raise.
        if (c.answer)
            shell.prompter->answers << *c.answer;
        QString searched;
        record->ShowDialog = [&](QDialog &d) {
            auto &guide = dynamic_cast<TTamsk95_Dlg &>(d);
            searched = guide.SearchText;
            guide.EntryText = QStringLiteral("**** Mosel ****");
            guide.Accepted = c.accepted;
            return int(c.accepted ? QDialog::Accepted : QDialog::Rejected);
        };
        // Called with an empty search text, the guide is opened with 1. as its search text.
        record->OpenWineGuide(QString());
        EXPECT_EQ(searched, QStringLiteral("1."));
        EXPECT_EQ(wine("W_Bem_Notizen")->asString(), QString::fromLatin1(c.expected));
        EXPECT_EQ(damo->TWein.isEditing(), c.editing);
        // A question is raised only when notes already exist and the guide was accepted: one
        // Bestätigung box with Yes, No and Cancel.
        if (c.answer) {
            ASSERT_EQ(shell.prompter->messages.size(), 1);
            EXPECT_EQ(shell.prompter->messages[0].title, QStringLiteral("Bestätigung"));
            EXPECT_EQ(shell.prompter->messages[0].buttons, dv::shell::kYesNoCancel);
        } else {
            EXPECT_TRUE(shell.prompter->messages.isEmpty());
        }
    }

    // Cancel keeps what the user changed before.
    damo->TWein.cancel();
    // Here the wine is already being edited with a new name before the guide opens; answering
    // Cancel must keep that edit and the name, and the notes stay alt from the last loop case.
    damo->TWein.edit();
    wine("W_Name")->setAsString(QStringLiteral("Neuer Name"));
    shell.prompter->answers << MsgResult::Cancel;
    record->ShowDialog = [](QDialog &d) {
        auto &guide = dynamic_cast<TTamsk95_Dlg &>(d);
        guide.EntryText = QStringLiteral("Eintrag");
        guide.Accepted = true;
        return int(QDialog::Accepted);
    };
    record->OpenWineGuide(QStringLiteral("Mosel"));
    EXPECT_TRUE(damo->TWein.isEditing());
    EXPECT_EQ(wine("W_Name")->asString(), QStringLiteral("Neuer Name"));
    EXPECT_EQ(wine("W_Bem_Notizen")->asString(), QStringLiteral("alt"));
}

TEST_F(RecordPagesTest, DoubleClickOnTheNotesLooksUpTheWordWhileTheGuideIsThere)
{
    store(QStringLiteral("W_Bem_Notizen = 'Würzgarten! trocken'"));
    form->Controls().PageControl->setActivePage(control("TSNotizen"));
    auto *notes = control<QPlainTextEdit>("DBMemo1");
    // A point inside the first word, at its rz, so that the double click lands on Würzgarten.
    const QPoint onFirstWord =
        notes->cursorRect(notes->document()->find(QStringLiteral("rz"))).center();
    QStringList searched;
    // Each opening of the guide adds its search text; rejecting it leaves the notes alone.
    record->ShowDialog = [&](QDialog &d) {
        searched << dynamic_cast<TTamsk95_Dlg &>(d).SearchText;
        return int(QDialog::Rejected);
    };

    // A hidden guide button stands for no guide installed, and a double click must then not open
    // the guide.
    control("Tamskell_Btn")->setVisible(false); // no guide installed
    QTest::mouseDClick(notes->viewport(), Qt::LeftButton, {}, onFirstWord);
    // processEvents lets work queued by the double click run before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(searched.isEmpty());

    control("Tamskell_Btn")->setVisible(true);
    QTest::mouseDClick(notes->viewport(), Qt::LeftButton, {}, onFirstWord);
    QCoreApplication::processEvents();
    // The searched word is Würzgarten without the following exclamation mark, and the wine stays
    // in Browse.
    EXPECT_EQ(searched, QStringList{QStringLiteral("Würzgarten")});
    EXPECT_TRUE(browsing());
}

} // namespace
