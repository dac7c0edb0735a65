// The print library's data module: the catalogue query with its orders and filters, the name
// lists, the default currency and the German report of a database it cannot open.
#include "tests/export/test_printlib_fixture.h"

#include "core/DVCurrency.h"
#include "core/DVSystem.h"
#include "core/ErrorText.h"
#include "export/ExportMain.h"
#include "platform/registry/RegKey.h"

using namespace dv::exportlib;
using dv::test::PrintLibTest;

namespace
{

TEST_F(PrintLibTest, CatalogueHoldsOwnWinesInTheOrderOfEachSortKey)
{
    // makeDaMo opens the fixture database; QWein lists only the wines of the own catalogue, in
    // name order before any sort key is set.
    auto dm = makeDaMo();
    const QStringList byName{"Ahr Spätburgunder", "Kirchberg Riesling", "Lune Rouge", "Zeltinger"};
    EXPECT_EQ(names(dm->QWein), byName) << "the foreign catalogue's wine is not listed";

    struct Case {
        int key;
        QStringList order;
    };
    // Keys that select no field, such as 99 and -1, leave the list in name order, the same as a
    // fresh module.
    const Case cases[] = {
        {1, {"Zeltinger", "Lune Rouge", "Kirchberg Riesling", "Ahr Spätburgunder"}}, // stock
        {2,
         {"Ahr Spätburgunder", "Lune Rouge", "Kirchberg Riesling", "Zeltinger"}}, // producer name
        {3, {"Ahr Spätburgunder", "Lune Rouge", "Kirchberg Riesling", "Zeltinger"}}, // region name
        {4,
         {"Ahr Spätburgunder", "Zeltinger", "Lune Rouge", "Kirchberg Riesling"}}, // merchant name
        {5, {"Lune Rouge", "Kirchberg Riesling", "Zeltinger", "Ahr Spätburgunder"}}, // vintage
        {8, {"Ahr Spätburgunder", "Kirchberg Riesling", "Zeltinger", "Lune Rouge"}}, // country name
        {10, {"Ahr Spätburgunder", "Lune Rouge", "Kirchberg Riesling", "Zeltinger"}}, // grape name
        {13, {"Kirchberg Riesling", "Lune Rouge", "Zeltinger", "Ahr Spätburgunder"}}, // number
        {99, byName},
        {-1, byName},
    };
    for (const Case &c : cases) {
        dm->SetSortKey(c.key);
        EXPECT_EQ(names(dm->QWein), c.order) << "sort key " << c.key;
    }
    // SortFieldName maps a key to the column it orders by: 8 to the country and 15 to the name.
    EXPECT_EQ(TDaMo::SortFieldName(8), QStringLiteral("W_Land"));
    EXPECT_EQ(TDaMo::SortFieldName(15), QStringLiteral("W_Name"));
}

TEST_F(PrintLibTest, NameListsGiveTheNameOfAnIdAndNothingForAMissingOne)
{
    auto dm = makeDaMo();
    EXPECT_EQ(dm->CountryNames.Lookup(2), QStringLiteral("Frankreich"));
    EXPECT_EQ(dm->RegionNames.Lookup(1), QStringLiteral("Mosel"));
    EXPECT_EQ(dm->GrapeNames.Lookup(2), QStringLiteral("Merlot"));
    EXPECT_EQ(dm->KindNames.Lookup(1), QStringLiteral("Weißwein"));
    EXPECT_EQ(dm->AddressNames.Lookup(3), QStringLiteral("Château Lune"));
    // An unknown id and id 0 both give an empty string rather than failing.
    EXPECT_EQ(dm->AddressNames.Lookup(77), QString());
    EXPECT_EQ(dm->CountryNames.Lookup(0), QString());
}

TEST_F(PrintLibTest, HiddenFilterKeepsWinesWithoutAFlagAndOutlastsEveryOrder)
{
    // With true the module hides wines whose flag is set: Lune Rouge has it, Zeltinger never did
    // and stays.
    auto dm = makeDaMo(true);
    EXPECT_TRUE(dm->HidesFinished());
    const QStringList shown{"Ahr Spätburgunder", "Kirchberg Riesling", "Zeltinger"};
    EXPECT_EQ(names(dm->QWein), shown) << "Zeltinger's flag was never set";
    // Changing the order keeps the filter: still three wines, now by vintage.
    dm->SetSortKey(5);
    EXPECT_EQ(names(dm->QWein),
              (QStringList{"Kirchberg Riesling", "Zeltinger", "Ahr Spätburgunder"}));
    EXPECT_EQ(dm->QWein.recordCount(), 3);

    // Showing a marked wine lifts the filter and lists only that wine, even Lune Rouge, which is
    // otherwise hidden; ShowAllWines then brings back the filtered list of three.
    dm->ShowMarkedWine(dv::test::LuneRouge);
    EXPECT_FALSE(dm->HidesFinished());
    EXPECT_EQ(names(dm->QWein), QStringList{"Lune Rouge"}) << "a marked wine prints even drunk up";
    dm->ShowAllWines();
    EXPECT_EQ(dm->QWein.recordCount(), 3);

    // A module made with false never filters, so all four own wines count.
    auto all = makeDaMo(false);
    EXPECT_FALSE(all->HidesFinished());
    EXPECT_EQ(all->QWein.recordCount(), 4);
}

TEST_F(PrintLibTest, DefaultCurrencyOutsideTheTableIsTheBaseCurrency)
{
    {
        // The block closes the key before the currencies are read; the value adds a second
        // currency, Franken, beside the base one, so indices 0 and 1 exist.
        auto key = dv::registry::RegKey::open(dv::registry::Root::CurrentUser,
                                              ProgramSubkey(QStringLiteral("Currency")),
                                              dv::registry::RegKey::Mode::Create);
        key.writeString(QStringLiteral("Franken"), QStringLiteral("CHF=0,95"));
    }
    InitCurrencies(dv::registry::Root::CurrentUser);
    ASSERT_EQ(Currencies.size(), 2u);
    EXPECT_EQ(ReadDefCurrency(), 0) << "no value";
    auto setup = dv::registry::RegKey::open(dv::registry::Root::CurrentUser,
                                            ProgramSubkey(QStringLiteral("Setup")),
                                            dv::registry::RegKey::Mode::Create);
    // Stored 1 names the second currency; 2 is past the two entries and -1 below them, so both
    // fall back to 0, the base currency.
    for (const auto &[stored, expected] : {std::pair{1, 1}, {2, 0}, {-1, 0}, {0, 0}}) {
        setup.writeInteger(QStringLiteral("DefCurrency"), stored);
        EXPECT_EQ(ReadDefCurrency(), expected) << stored;
    }
    // The same number stored as a string is not taken as a setting and gives 0.
    setup.writeString(QStringLiteral("DefCurrency"), QStringLiteral("1"));
    EXPECT_EQ(ReadDefCurrency(), 0) << "a value of another type";
}

TEST_F(PrintLibTest, ADatabaseThatCannotBeOpenedIsReportedInGermanAndNoWindowOpens)
{
    // An existing but empty folder, so the report is about the missing database.
    const QString empty = dir.filePath(QStringLiteral("leer"));
    QDir().mkpath(empty);
    try {
        TDaMo dm(empty);
        ADD_FAILURE() << "an empty folder has no database";
    } catch (const dv::UserError &e) {
        // The folder is named, as the program names it in the same case.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Fehler [Im Verzeichnis \"%1\" liegt keine Datenbank.] bei der "
                                 "Datenbankinitialisierung aufgetreten...")
                      .arg(QDir::cleanPath(empty)));
    }
    // The export dialog, given the same folder, reports the error through the shell's prompter
    // once, as an error message, instead of opening a window.
    SetParaText(para.DbDir, empty);
    ShowExportDialog(para);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
    EXPECT_TRUE(shell.prompter->messages[0].text.startsWith(
        QStringLiteral("Fehler [Im Verzeichnis \"%1\" liegt keine Datenbank.]")
            .arg(QDir::cleanPath(empty))));
    // Failing to open must not leave a database file in the folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(empty).filePath(QStringLiteral("Dorvane.db"))))
        << "nothing is created";
}

} // namespace
