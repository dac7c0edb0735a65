// Fixtures of the handheld export. HotSyncRegistryTest: a private registry with a new user's
// settings, scripted shell services and the synchronisation software's keys on request.
// PalmTest adds a small cellar with lookups and three wines that cover the script's cases
// (names of 20 and 21 characters, a quote and a tab in a text, no price, a foreign currency
// and one outside the table, an unknown producer, the drunk-up flag true, false and never set).
#pragma once

#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"
#include "data/CreateDatabase.h"
#include "platform/db/Table.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <vector>

namespace dv::test
{

// A private registry with a new user's settings (every default), scripted shell services and
// the synchronisation software's keys on request.
class HotSyncRegistryTest : public ::testing::Test
{
protected:
    // ASSERT_TRUE returns from SetUp before any settings are saved when the temporary folder could
    // not be made; the settings get that folder, with a trailing separator, so every path they
    // derive stays inside it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        TSetupPara(dir.path() + QLatin1Char('/')).SaveToRegistry();
    }

    // The synchronisation software's keys for a user, with or without quick install; returns
    // the software's folder.
    QString registerHotSync(const QString &user, bool quickInstall)
    {
        using dv::registry::RegKey;
        using dv::registry::Root;
        // The stored Path has no trailing separator, while the returned folder adds one, so
        // callers can append file names directly.
        const QString base = dir.path() + QStringLiteral("/Palm Desktop");
        // Create mode opens the key or makes it when missing, so the helper works on the empty
        // private registry.
        RegKey::open(Root::CurrentUser,
                     QStringLiteral("Software\\U.S. Robotics\\Pilot Desktop\\Core"),
                     RegKey::Mode::Create)
            .writeString(QStringLiteral("Path"), base);
        RegKey::open(Root::CurrentUser,
                     QStringLiteral("Software\\U.S. Robotics\\Pilot Desktop\\Preferences"),
                     RegKey::Mode::Create)
            .writeString(QStringLiteral("LastUserName"), user);
        // The quick install key is only created and gets no values; its presence alone is what the
        // flag controls.
        if (quickInstall)
            RegKey::open(Root::CurrentUser,
                         QStringLiteral("Software\\U.S. Robotics\\Palm Quick Install"),
                         RegKey::Mode::Create);
        return base + QLatin1Char('/');
    }

    // Declared first, so the private registry exists before the shell services and folder are
    // built and is destroyed after them.
    dv::test::TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir dir;
};

// The same with the cellar database.
class PalmTest : public HotSyncRegistryTest
{
protected:
    void SetUp() override
    {
        HotSyncRegistryTest::SetUp();
        // The database folder ends with a separator and must be created successfully before the
        // connection is pointed at it and opened.
        folder = dir.path() + QStringLiteral("/db/");
        ASSERT_TRUE(dv::data::createDatabase(folder, TablePassword()));
        db.setFolder(folder);
        db.setPassword(TablePassword());
        db.open();
        // Currencies is global, so it is saved here and restored in TearDown; the table gets only
        // two entries, which puts the third wine's currency 7 outside it.
        previousCurrencies = Currencies;
        Currencies = {{1.0, QStringLiteral("€"), QStringLiteral("Euro")},
                      {1.95583, QStringLiteral("DM"), QStringLiteral("Deutsche Mark")}};

        // The wines refer to these rows by number (W_RebID 1 and 2, W_GebietID 1 and 2, W_Erzeuger
        // 1, W_Haendler 2), which relies on the rows getting ids in insertion order.
        insert("WSorten", {{"S_Name", QStringLiteral("Riesling")}});
        insert("WSorten", {{"S_Name", QStringLiteral("Chardonnay")}});
        insert("WGebiet", {{"G_Name", QStringLiteral("Rheingau")}});
        insert("WGebiet", {{"G_Name", QStringLiteral("Bourgogne")}});
        insert("WArten", {{"A_Name", QStringLiteral("Weißwein")}});
        insert("WAdress", {{"Z_Name2", QStringLiteral("Weingut Kessler")}});
        insert("WAdress", {{"Z_Name2", QStringLiteral("Vinothek am Markt")}});

        // The fully filled wine: its name has 20 characters, it has no price, and its drunk-up
        // flag is explicitly false.
        insert("WWein", {{"W_Name", QStringLiteral("Riesling Spätlese GG")},
                         {"W_Name2", QStringLiteral("Rüdesheimer Berg Rottland")},
                         {"W_Jahrgang", 2015},
                         {"W_TrinkIdeal", 2022},
                         {"W_TrinkVon", 2019},
                         {"W_TrinkBis", 2030},
                         {"W_TrinkTemp", 10.0},
                         {"W_Art", QStringLiteral("WW")},
                         {"W_Art_ID", 1},
                         {"W_Praedikat", QStringLiteral("Spätlese")},
                         {"W_Erzeuger", 1},
                         {"W_Haendler", 2},
                         {"W_GebietID", 1},
                         {"W_Lage_Txt", QStringLiteral("Berg Rottland")},
                         {"W_RebID", 1},
                         {"W_Rebsorten", QStringLiteral("100% Riesling")},
                         {"W_Bestand", 6},
                         {"W_Flasche", QStringLiteral("0,75 l")},
                         {"W_LagerPlatz", QStringLiteral("Regal A3")},
                         {"W_Glas", QStringLiteral("Riesling-Glas")},
                         {"W_Datum_E", QDate(2020, 5, 2)},
                         {"W_Land", QStringLiteral("D")},
                         {"W_Verstecken", false}});
        // Its name has 21 characters including the two quotes; producer 999 matches no address
        // row, the price is in currency 1 (the second table entry), the storage place holds a tab,
        // and W_Verstecken is never set.
        insert("WWein", {{"W_Name", QStringLiteral("Domaine \"Pellé\" Blanc")},
                         {"W_Jahrgang", 2018},
                         {"W_TrinkIdeal", 2021},
                         {"W_TrinkVon", 2020},
                         {"W_TrinkBis", 2025},
                         {"W_TrinkTemp", 11.5},
                         {"W_Art", QStringLiteral("WW")},
                         {"W_Art_ID", 1},
                         {"W_Erzeuger", 999},
                         {"W_Haendler", 2},
                         {"W_GebietID", 2},
                         {"W_RebID", 2},
                         {"W_Rebsorten", QStringLiteral("Chardonnay")},
                         {"W_Bestand", 2},
                         {"W_Flasche", QStringLiteral("0,75 l")},
                         {"W_Preis_Kauf", 10.5},
                         {"W_Waehrung", 1},
                         {"W_LagerPlatz", QStringLiteral("Regal B1\tunten")},
                         {"W_Land", QStringLiteral("F")}});
        // A sparse wine with no producer, region or grape, an empty stock, an out-of-table
        // currency and the drunk-up flag true.
        insert("WWein", {{"W_Name", QStringLiteral("Alter Portwein")},
                         {"W_Jahrgang", 1985},
                         {"W_TrinkIdeal", 2000},
                         {"W_Preis_Kauf", 20.0},
                         {"W_Waehrung", 7},
                         {"W_Bestand", 0},
                         {"W_Verstecken", true}});
    }

    // Without this restore, the two-entry currency table would leak into later tests that share
    // the global.
    void TearDown() override { Currencies = previousCurrencies; }

    // Opens the named table, appends one row, sets each listed field and posts it; every name must
    // be a real field, because the result of field() is dereferenced unchecked.
    void insert(const char *table, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        dv::db::Table t(&db);
        t.setTableName(QString::fromLatin1(table));
        t.open();
        t.append();
        for (const auto &[name, value] : values)
            t.field(QString::fromLatin1(name))->setValue(value);
        t.post();
    }

    // Writes NoneBottleLeft as true under the program's view key, creating the key when missing;
    // because the registry is private, the setting lasts only for the current test.
    void hideDrunkUpWines()
    {
        dv::registry::RegKey::open(dv::registry::Root::CurrentUser,
                                   QStringLiteral("Software\\Talvern\\Dorvane\\2000\\View"),
                                   dv::registry::RegKey::Mode::Create)
            .writeBool(QStringLiteral("NoneBottleLeft"), true);
    }

    QString folder;
    dv::db::Database db;
    // Holds the global currency table as it was before SetUp, for TearDown.
    std::vector<TMyCurrency> previousCurrencies;
};

} // namespace dv::test
