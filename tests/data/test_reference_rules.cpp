// The rules of the country, region and site lists on a small fixture: what a delete takes with
// it and what wines keep, the short keys of new rows, site names through the table, and the
// data module reading the lists again.
#include "data/ReferenceRules.h"

#include "core/CompanionLibs.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/Secrets.h"
#include "data/DVDBUnit.h"
#include "platform/db/Database.h"
#include "platform/db/Table.h"
#include "tests/data/test_damo_fixture.h"

namespace
{

using dv::test::DaMoTest;

// A country with two regions, three sites, a quality level and vintage rows with and without
// a region id; a second country with one of each beside it; wines on both.
class ReferenceRulesTest : public DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        land = insert("WLand", {{"L_Name", QStringLiteral("Deutschland")}, {"L_Key", "D"}});
        mosel = region(land, "Mosel", "MOS");
        ahr = region(land, "Ahr", "AHR");
        for (const char *key : {"L001", "L002"})
            site(mosel, key);
        site(ahr, "L003");
        quality =
            insert("WKlass", {{"Q_LandID", land}, {"Q_Name", QStringLiteral("Qualitätswein")}});
        vintage(land, mosel, "Mosel", 2001);
        vintage(land, QVariant(), "Mosel", 2002); // made in the assistant: text only
        vintage(land, QVariant(), "Deutschland gesamt", 2003);
        vintage(land, ahr, "Ahr", 2004);

        other = insert("WLand", {{"L_Name", QStringLiteral("Frankreich")}, {"L_Key", "F"}});
        alsace = region(other, "Elsass", "ELS");
        site(alsace, "L004");
        vintage(other, alsace, "Elsass", 2005);
        // A site of another country that shares a key with a Mosel site.
        site(alsace, "L001");

        moselWine = addWine(QStringLiteral("Riesling"), {{"W_LandID", land},
                                                         {"W_Land", "D"},
                                                         {"W_GebietID", mosel},
                                                         {"W_Gebiet", "MOS"},
                                                         {"W_Lage", "L002"},
                                                         {"W_Klass", quality}});
        sharedKeyWine = addWine(QStringLiteral("Auxerrois"), {{"W_Lage", "L001"}});
        frenchWine = addWine(QStringLiteral("Gewürztraminer"), {{"W_LandID", other},
                                                                {"W_Land", "F"},
                                                                {"W_GebietID", alsace},
                                                                {"W_Gebiet", "ELS"},
                                                                {"W_Lage", "L004"}});
    }

    qint64 insert(const char *table, const QList<QPair<const char *, QVariant>> &values)
    {
        QList<QPair<QString, QVariant>> named;
        for (const auto &[name, value] : values)
            named.append({QString::fromLatin1(name), value});
        return DaMoTest::insert(QString::fromLatin1(table), named);
    }
    qint64 addWine(const QString &name, const QList<QPair<const char *, QVariant>> &values)
    {
        QList<QPair<QString, QVariant>> named;
        for (const auto &[field, value] : values)
            named.append({QString::fromLatin1(field), value});
        return DaMoTest::addWine(name, named);
    }
    qint64 region(qint64 country, const char *name, const char *key)
    {
        return insert("WGebiet",
                      {{"G_LandID", country}, {"G_Name", QString::fromUtf8(name)}, {"G_Key", key}});
    }
    qint64 site(qint64 region, const char *key)
    {
        return insert(
            "WLagen",
            {{"La_GebietID", region}, {"La_Key", key}, {"La_Name", QByteArray("\x01\x02", 2)}});
    }
    void vintage(qint64 country, const QVariant &region, const char *text, int year)
    {
        insert("WJahr", {{"J_LandID", country},
                         {"J_GebietID", region},
                         {"J_Gebiet_TXT", QString::fromUtf8(text)},
                         {"J_Jahr", year},
                         {"J_Bewertung", 90}});
    }

    // Runs the dependants' rule and deletes the row itself, as the table's delete does.
    int deleteRow(const char *table, const char *keyField, qint64 id,
                  int (*rule)(dv::db::Database &, qint64))
    {
        dv::db::Transaction tx(db);
        const int changed = rule(db, id);
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("DELETE FROM %1 WHERE %2 = :ID")
                     .arg(QString::fromLatin1(table), QString::fromLatin1(keyField)));
        q.setParam(QStringLiteral("ID"), id);
        q.execSql();
        tx.commit();
        return changed;
    }

    QStringList column(const QString &sql)
    {
        dv::db::Query q(&db);
        q.setSql(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.field(0)->asString();
        return out;
    }

    // The references of a wine: country id and key, region id and key, site key, quality.
    QStringList references(qint64 wine)
    {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("SELECT W_LandID, W_Land, W_GebietID, W_Gebiet, W_Lage, W_Klass "
                                "FROM WWein WHERE W_WeinID = :ID"));
        q.setParam(QStringLiteral("ID"), wine);
        q.open();
        QStringList out;
        for (int i = 0; i < q.fieldCount(); ++i)
            out << (q.field(i)->isNull() ? QStringLiteral("-") : q.field(i)->asString());
        return out;
    }

    qint64 land = 0, mosel = 0, ahr = 0, quality = 0, other = 0, alsace = 0;
    qint64 moselWine = 0, sharedKeyWine = 0, frenchWine = 0;
};

TEST_F(ReferenceRulesTest, ACountryTakesEverythingUnderItAndItsWinesLoseTheReferences)
{
    EXPECT_GT(deleteRow("WLand", "L_LandID", land, &dv::data::DeleteCountryDependants), 0);

    EXPECT_EQ(column("SELECT G_Name FROM WGebiet"), QStringList{"Elsass"});
    EXPECT_EQ(column("SELECT La_Key FROM WLagen ORDER BY La_Key"), (QStringList{"L001", "L004"}));
    EXPECT_EQ(column("SELECT count(*) FROM WKlass"), QStringList{"0"});
    EXPECT_EQ(column("SELECT J_Jahr FROM WJahr"), QStringList{"2005"});
    EXPECT_EQ(references(moselWine), QStringList(6, QStringLiteral("-")));
    // A site key that a site of another country still carries stays.
    EXPECT_EQ(references(sharedKeyWine).at(4), QStringLiteral("L001"));
    EXPECT_EQ(references(frenchWine), (QStringList{QString::number(other), "F",
                                                   QString::number(alsace), "ELS", "L004", "-"}));
}

TEST_F(ReferenceRulesTest, ARegionTakesItsSitesAndItsVintageRowsWithAndWithoutId)
{
    // Which row of the chart or of the sites a window shows does not matter: the rule reads
    // the stored rows.
    EXPECT_GT(deleteRow("WGebiet", "G_GebietID", mosel, &dv::data::DeleteRegionDependants), 0);

    EXPECT_EQ(column("SELECT G_Name FROM WGebiet ORDER BY G_Name"), (QStringList{"Ahr", "Elsass"}));
    EXPECT_EQ(column("SELECT La_Key FROM WLagen ORDER BY La_Key"),
              (QStringList{"L001", "L003", "L004"}));
    EXPECT_EQ(column("SELECT J_Jahr FROM WJahr ORDER BY J_Jahr"),
              (QStringList{"2003", "2004", "2005"}));
    EXPECT_EQ(references(moselWine),
              (QStringList{QString::number(land), "D", "-", "-", "-", QString::number(quality)}));
    EXPECT_EQ(references(sharedKeyWine).at(4), QStringLiteral("L001"));
}

TEST_F(ReferenceRulesTest, SitesAndQualityLevelsLeaveTheirWines)
{
    EXPECT_EQ(column("SELECT La_LageID FROM WLagen WHERE La_Key = 'L002'").size(), 1);
    const qint64 l002 =
        column("SELECT La_LageID FROM WLagen WHERE La_Key = 'L002'")[0].toLongLong();
    EXPECT_EQ(deleteRow("WLagen", "La_LageID", l002, &dv::data::DeleteSiteDependants), 1);
    EXPECT_EQ(deleteRow("WKlass", "Q_ID", quality, &dv::data::DeleteQualityDependants), 1);
    EXPECT_EQ(references(moselWine),
              (QStringList{QString::number(land), "D", QString::number(mosel), "MOS", "-", "-"}));
    // Nothing pointed at the first Mosel site by a key of its own.
    const qint64 l001 =
        column("SELECT La_LageID FROM WLagen WHERE La_Key = 'L001' ORDER BY La_LageID")[0]
            .toLongLong();
    EXPECT_EQ(deleteRow("WLagen", "La_LageID", l001, &dv::data::DeleteSiteDependants), 0);
}

TEST_F(ReferenceRulesTest, AFailingDeleteLeavesEverythingAsItWas)
{
    {
        dv::db::Transaction tx(db);
        dv::data::DeleteCountryDependants(db, land);
        // The delete of the row itself fails: the transaction is never committed.
    }
    EXPECT_EQ(column("SELECT count(*) FROM WGebiet"), QStringList{"3"});
    EXPECT_EQ(column("SELECT count(*) FROM WJahr"), QStringList{"5"});
    EXPECT_EQ(references(moselWine).at(0), QString::number(land));
}

TEST_F(ReferenceRulesTest, NewShortKeysAreFreeAndAtMostFourCharacters)
{
    insert("WLand", {{"L_Name", QStringLiteral("x")}, {"L_Key", "BAD"}});
    insert("WLand", {{"L_Name", QStringLiteral("y")}, {"L_Key", "bad1"}});
    for (int i = 2; i <= 9; ++i)
        insert("WLand",
               {{"L_Name", QStringLiteral("z")}, {"L_Key", QStringLiteral("BAD%1").arg(i)}});
    const struct {
        const char *name;
        const char *expected;
    } cases[] = {
        {"Neuseeland", "NEU"},  {"Ägypten", "AGY"},
        {"Deutschland", "DEU"}, {"D", "D001"}, // "D" is taken
        {"Baden", "BA10"},      {"Côte d'Or", "COT"},
        {"", "L001"},           {"日本", "L001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dv::data::NewShortKey(db, QStringLiteral("WLand"), QStringLiteral("L_Key"),
                                        QString::fromUtf8(c.name), QStringLiteral("L")),
                  QString::fromLatin1(c.expected))
            << c.name;
    // Site keys never come from the name, which is stored enciphered.
    EXPECT_EQ(dv::data::NewShortKey(db, QStringLiteral("WLagen"), QStringLiteral("La_Key"),
                                    QString(), QStringLiteral("L")),
              QStringLiteral("L005"));
}

TEST_F(ReferenceRulesTest, WhenEveryShortKeyIsTakenTheUserReadsWhyAlsoInALibrary)
{
    // Every key a site can get: L001 to L999, then 1000 to 9999.
    {
        dv::db::Transaction tx(db);
        dv::db::Query q(&db);
        q.setSql(QStringLiteral(
            "INSERT INTO WLagen (La_Key) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 9999) SELECT CASE WHEN i < 1000 THEN 'L' || substr('00' || i, -3) "
            "ELSE CAST(i AS TEXT) END FROM n"));
        q.execSql();
        tx.commit();
    }
    const auto newSiteKey = [this] {
        return dv::data::NewShortKey(db, QStringLiteral("WLagen"), QStringLiteral("La_Key"),
                                     QString(), QStringLiteral("L"));
    };
    const QString why =
        QStringLiteral("Für den neuen Eintrag ist kein freier Kurzschlüssel mehr vorhanden.");
    try {
        newSiteKey();
        ADD_FAILURE() << "no key is free";
    } catch (const std::exception &e) {
        EXPECT_EQ(dv::ErrorText(e), why);
    }
    // A companion library's entry point that meets the error shows the same text, not the
    // general one.
    EXPECT_EQ(dv::companion::RunLibraryEntry(
                  [&] {
                      newSiteKey();
                      return 0;
                  },
                  -1),
              -1);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text, why);
    EXPECT_EQ(shell.prompter->messages[0].icon, dv::shell::MsgIcon::Error);
}

TEST_F(ReferenceRulesTest, SiteNamesKeepEveryByteThroughTheTable)
{
    // Every byte value as stored ciphertext, 32 bytes a row: deciphered for the user and
    // enciphered again, each comes back as it was.
    const QByteArray key = BuildDataKey(DataKeyConstant());
    THSCrypt cipher;
    dv::db::Table sites(&db);
    sites.setTableName(QStringLiteral("WLagen"));
    sites.open();
    QList<qint64> ids;
    for (int chunk = 0; chunk < 8; ++chunk) {
        QByteArray stored(32, 0);
        for (int i = 0; i < 32; ++i)
            stored[i] = char(chunk * 32 + i);
        const QString shown = DecipherSiteName(cipher, key, stored);
        sites.append();
        sites.field(QStringLiteral("La_Name"))->setAsBytes(EncipherSiteName(cipher, key, shown));
        ids << sites.post();
    }
    for (int chunk = 0; chunk < 8; ++chunk) {
        dv::db::Query q(&db);
        q.setSql(QStringLiteral("SELECT La_Name FROM WLagen WHERE La_LageID = :ID"));
        q.setParam(QStringLiteral("ID"), ids[chunk]);
        q.open();
        const QByteArray back = q.field(0)->asBytes();
        ASSERT_EQ(back.size(), 32) << chunk;
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(quint8(back[i]), chunk * 32 + i);
    }
}

TEST_F(ReferenceRulesTest, TheDataModuleReadsTheListsAgainAndDropsGoneReferences)
{
    TDaMo &dm = createModule();
    ASSERT_TRUE(dm.TWein.locate({QStringLiteral("W_WeinID")}, {moselWine}));
    dm.TWein.edit();
    dm.TWein.field(QStringLiteral("W_Name"))->setAsString(QStringLiteral("Riesling Kabinett"));

    insert("WLand", {{"L_Name", QStringLiteral("Neuseeland")}, {"L_ISO3", "NZL"}});
    deleteRow("WLand", "L_LandID", land, &dv::data::DeleteCountryDependants);
    dv::data::RefreshReferenceLists(dm, true);

    EXPECT_TRUE(dm.CountryMap.contains(QStringLiteral("NZL=Neuseeland")));
    EXPECT_FALSE(dm.TLand.locate({QStringLiteral("L_LandID")}, {land}));
    // The wine being edited keeps its new name and loses what is gone.
    EXPECT_EQ(dm.TWein.state(), dv::db::DatasetState::Edit);
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_Name"))->asString(),
              QStringLiteral("Riesling Kabinett"));
    for (const char *field : {"W_LandID", "W_Land", "W_GebietID", "W_Gebiet", "W_Lage", "W_Klass"})
        EXPECT_TRUE(dm.TWein.field(QString::fromLatin1(field))->isNull()) << field;
    dm.TWein.cancel();
    // A wine that is only looked at shows the stored state.
    dv::data::RefreshReferenceLists(dm, true);
    ASSERT_TRUE(dm.TWein.locate({QStringLiteral("W_WeinID")}, {frenchWine}));
    EXPECT_EQ(dm.TWein.field(QStringLiteral("W_LandID"))->asInteger(), other);
    ASSERT_TRUE(dm.TWein.locate({QStringLiteral("W_WeinID")}, {moselWine}));
    EXPECT_TRUE(dm.TWein.field(QStringLiteral("W_LandID"))->isNull());
}

} // namespace
