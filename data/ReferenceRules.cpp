/*
 * Keeps wines and reference tables consistent when reference rows go away or are added. Before the
 * caller deletes a country, region, site or quality level, the matching Delete...Dependants
 * function runs a fixed list of statements that clear the wines' links to it and delete the
 * reference rows under it, returning how many wine rows those statements changed. NewShortKey
 * picks a free four-character key from a name, VintageYears lists the years of one vintage chart
 * entry, and RefreshReferenceLists reads the data module's lists again afterwards, clearing links
 * to vanished rows in a wine still being edited.
 */
#include "data/ReferenceRules.h"

#include "core/DVLNGClass.h"
#include "core/ErrorText.h"
#include "data/DVDBUnit.h"
#include "platform/db/Query.h"
#include "platform/db/Values.h"

#include <QLoggingCategory>
#include <QSet>
#include <QVariant>

#include <algorithm>

Q_LOGGING_CATEGORY(lcReference, "dorvane.data.reference")

namespace dv::data
{

namespace
{

// Runs one statement with the row's id as :ID; returns the rows it changed.
int Run(dv::db::Database &db, const char *sql, qint64 id)
{
    // Each call prepares its own query; :ID is the only parameter the statements use.
    dv::db::Query q(&db);
    q.setSql(QString::fromLatin1(sql));
    q.setParam(QStringLiteral("ID"), id);
    q.execSql();
    return q.rowsAffected();
}

// Statements that run before the rows they look at are deleted; the wine statements change
// wines, the others only reference rows.
struct Step {
    const char *sql;
    bool wines;
};

// Steps run in list order. Only wine steps add to the result, and a wine changed by two steps
// counts twice: a wine losing both W_Land and W_LandID adds 2.
int RunSteps(dv::db::Database &db, std::initializer_list<Step> steps, qint64 id)
{
    int wines = 0;
    for (const Step &s : steps) {
        const int n = Run(db, s.sql, id);
        if (s.wines)
            wines += n;
    }
    return wines;
}

// The regions of country :ID.
#define REGIONS_OF_COUNTRY "SELECT G_GebietID FROM WGebiet WHERE G_LandID = :ID"

} // namespace

int DeleteCountryDependants(dv::db::Database &db, qint64 countryId)
{
    // A short key is cleared only when no row outside this country carries the same key, a region
    // or site with no parent counting as outside. The WJahr and WLagen deletes find regions
    // through REGIONS_OF_COUNTRY, so they run before WGebiet is emptied; the WLand row itself is
    // left to the caller.
    return RunSteps(
        db,
        {
            // Short keys first, while the rows that carry them are still there.
            {"UPDATE WWein SET W_Land = NULL WHERE W_Land IN "
             "(SELECT L_Key FROM WLand WHERE L_LandID = :ID) AND NOT EXISTS "
             "(SELECT 1 FROM WLand l WHERE l.L_Key = WWein.W_Land AND l.L_LandID <> :ID)",
             true},
            {"UPDATE WWein SET W_Gebiet = NULL WHERE W_Gebiet IN "
             "(SELECT G_Key FROM WGebiet WHERE G_LandID = :ID) AND NOT EXISTS "
             "(SELECT 1 FROM WGebiet g WHERE g.G_Key = WWein.W_Gebiet AND "
             "(g.G_LandID IS NULL OR g.G_LandID <> :ID))",
             true},
            {"UPDATE WWein SET W_Lage = NULL WHERE W_Lage IN "
             "(SELECT La_Key FROM WLagen WHERE La_GebietID IN (" REGIONS_OF_COUNTRY ")) AND "
             "NOT EXISTS (SELECT 1 FROM WLagen s WHERE s.La_Key = WWein.W_Lage AND "
             "(s.La_GebietID IS NULL OR s.La_GebietID NOT IN (" REGIONS_OF_COUNTRY ")))",
             true},
            {"UPDATE WWein SET W_GebietID = NULL WHERE W_GebietID IN (" REGIONS_OF_COUNTRY ")",
             true},
            {"UPDATE WWein SET W_Klass = NULL WHERE W_Klass IN "
             "(SELECT Q_ID FROM WKlass WHERE Q_LandID = :ID)",
             true},
            {"UPDATE WWein SET W_LandID = NULL WHERE W_LandID = :ID", true},
            {"DELETE FROM WJahr WHERE J_LandID = :ID OR J_GebietID IN (" REGIONS_OF_COUNTRY ")",
             false},
            {"DELETE FROM WLagen WHERE La_GebietID IN (" REGIONS_OF_COUNTRY ")", false},
            {"DELETE FROM WKlass WHERE Q_LandID = :ID", false},
            {"DELETE FROM WGebiet WHERE G_LandID = :ID", false},
        },
        countryId);
}

int DeleteRegionDependants(dv::db::Database &db, qint64 regionId)
{
    // Vintage rows with no region id go too when their country and region text match this region;
    // the WGebiet row itself is left to the caller.
    return RunSteps(
        db,
        {
            {"UPDATE WWein SET W_Gebiet = NULL WHERE W_Gebiet IN "
             "(SELECT G_Key FROM WGebiet WHERE G_GebietID = :ID) AND NOT EXISTS "
             "(SELECT 1 FROM WGebiet g WHERE g.G_Key = WWein.W_Gebiet AND g.G_GebietID <> :ID)",
             true},
            {"UPDATE WWein SET W_Lage = NULL WHERE W_Lage IN "
             "(SELECT La_Key FROM WLagen WHERE La_GebietID = :ID) AND NOT EXISTS "
             "(SELECT 1 FROM WLagen s WHERE s.La_Key = WWein.W_Lage AND "
             "(s.La_GebietID IS NULL OR s.La_GebietID <> :ID))",
             true},
            {"UPDATE WWein SET W_GebietID = NULL WHERE W_GebietID = :ID", true},
            // The region text of a vintage row holds at most 32 characters of the name.
            {"DELETE FROM WJahr WHERE J_GebietID = :ID OR (J_GebietID IS NULL AND EXISTS "
             "(SELECT 1 FROM WGebiet g WHERE g.G_GebietID = :ID AND g.G_LandID = WJahr.J_LandID "
             "AND substr(g.G_Name, 1, 32) = WJahr.J_Gebiet_TXT))",
             false},
            {"DELETE FROM WLagen WHERE La_GebietID = :ID", false},
        },
        regionId);
}

int DeleteSiteDependants(dv::db::Database &db, qint64 siteId)
{
    // Only W_Lage is touched, and only when no other site shares the key.
    return RunSteps(db,
                    {{"UPDATE WWein SET W_Lage = NULL WHERE W_Lage IN "
                      "(SELECT La_Key FROM WLagen WHERE La_LageID = :ID) AND NOT EXISTS "
                      "(SELECT 1 FROM WLagen s WHERE s.La_Key = WWein.W_Lage AND "
                      "s.La_LageID <> :ID)",
                      true}},
                    siteId);
}

int DeleteQualityDependants(dv::db::Database &db, qint64 qualityId)
{
    // W_Klass holds the quality id itself, so no shared-key check is needed.
    return RunSteps(db, {{"UPDATE WWein SET W_Klass = NULL WHERE W_Klass = :ID", true}}, qualityId);
}

#undef REGIONS_OF_COUNTRY

QString NewShortKey(dv::db::Database &db, const QString &table, const QString &keyField,
                    const QString &name, const QString &fallback)
{
    constexpr int KeySize = 4;
    // Taken keys are upper-cased, so keys differing only in case count as taken.
    QSet<QString> taken;
    {
        dv::db::Query q(&db);
        const QString field = dv::db::quoteId(keyField);
        q.setSql(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IS NOT NULL")
                     .arg(field, dv::db::quoteId(table)));
        q.open();
        for (q.first(); !q.eof(); q.next())
            taken.insert(q.field(0)->asString().toUpper());
    }

    // Letters and digits of the name, accents taken off their letters.
    QString base;
    // Decomposition splits an accented letter into its base letter and a mark, and the mark is
    // dropped as no ASCII letter or digit: Österreich gives OST. The base holds at most three
    // characters, so a free base is returned as a three-character key.
    for (const QChar c : name.normalized(QString::NormalizationForm_D)) {
        if (base.size() == KeySize - 1)
            break;
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            base += c.toUpper();
    }
    if (!base.isEmpty() && !taken.contains(base))
        return base;
    // With no usable character, the first three characters of fallback are used unfiltered,
    // upper-cased; an empty fallback leaves an all-digit key, 0001 onwards.
    if (base.isEmpty())
        base = fallback.left(KeySize - 1).toUpper();
    // Numbered: "BAD1" ... "BA10" ..., a one-letter start filled with zeros ("L001").
    for (int n = 1; n < 10000; ++n) {
        const QString number = QString::number(n);
        // digits is the larger of the number's length and the places the base leaves: for base BAD
        // and n = 10, digits = max(2, 1) = 2, giving BA plus 10. At most 9999 numbers are tried.
        const int digits = std::max<int>(int(number.size()), KeySize - int(base.size()));
        const QString key =
            base.left(KeySize - digits) + number.rightJustified(digits, QLatin1Char('0'));
        if (!taken.contains(key))
            return key;
    }
    throw UserError(
        LangText(90220, "Für den neuen Eintrag ist kein freier Kurzschlüssel mehr vorhanden."));
}

QSet<qint64> VintageYears(dv::db::Database &db, const QVariant &countryId,
                          const QString &regionText)
{
    // countryId is bound as given; a null one matches no row, since SQL equality with NULL is
    // never true.
    dv::db::Query q(&db);
    q.setSql(QStringLiteral("SELECT J_Jahr FROM WJahr WHERE J_LandID = :Land AND "
                            "J_Gebiet_TXT = :Region AND J_Jahr IS NOT NULL"));
    q.setParam(QStringLiteral("Land"), countryId);
    q.setParam(QStringLiteral("Region"), regionText);
    q.open();
    QSet<qint64> years;
    for (q.first(); !q.eof(); q.next())
        years.insert(q.field(0)->asInteger());
    return years;
}

void RefreshReferenceLists(TDaMo &dm, bool winesChanged)
{
    try {
        // Only lists that are open are read again.
        for (dv::db::Table *t : {&dm.TLand, &dm.TGebiet, &dm.TLagen, &dm.TKlass})
            if (t->isActive())
                t->refresh();
        // Country names and ISO3 codes are read afresh into CountryMap.
        if (dm.DbDV.isOpen())
            dm.CountryMap = dm.FillLookup(QStringLiteral("l_name"), QStringLiteral("l_ISO3"),
                                          QStringLiteral("wland"), false);
        if (dm.QJahrTab.isActive())
            dm.QJahrTab.refresh();
        // Wines are read again only when a step changed them.
        if (!winesChanged || !dm.TWein.isActive())
            return;
        if (!dm.TWein.isEditing()) {
            dm.TWein.refresh();
            return;
        }
        // The wine being edited would write its old references back with its next save.
        const struct {
            const char *wineField, *table, *keyField;
        } references[] = {{"W_LandID", "WLand", "L_LandID"},       {"W_Land", "WLand", "L_Key"},
                          {"W_GebietID", "WGebiet", "G_GebietID"}, {"W_Gebiet", "WGebiet", "G_Key"},
                          {"W_Lage", "WLagen", "La_Key"},          {"W_Klass", "WKlass", "Q_ID"}};
        // For each reference field that is set, the target table is counted for its value; when no
        // row is left, the field is cleared in the edit buffer.
        for (const auto &r : references) {
            dv::db::Field *f = dm.TWein.field(QString::fromLatin1(r.wineField));
            if (f->isNull())
                continue;
            dv::db::Query q(&dm.DbDV);
            q.setSql(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :Value")
                         .arg(QString::fromLatin1(r.table), QString::fromLatin1(r.keyField)));
            q.setParam(QStringLiteral("Value"), f->value());
            q.open();
            if (q.field(0)->asInteger() == 0)
                f->clear();
        }
    } catch (const std::exception &e) {
        // The lists show what they read before; the next refresh catches up.
        qCWarning(lcReference) << "reference lists not read again:" << e.what();
    }
}

} // namespace dv::data
