// The large-cellar generator writes into its wines, cellar book and bottle tags only keys that
// the reference tables hold: a key the tables lack loses its meaning when the cellar is
// converted or shown (a wine of kind "LW" where the kinds table says "LIK" has no kind).
#include "bench/generate_cellar.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

qint64 Count(dv::db::Database &db, const char *sql)
{
    dv::db::Query q(&db);
    q.setSql(QString::fromLatin1(sql));
    q.open();
    return q.field(0)->asInteger();
}

TEST(GenerateCellar, EveryKeyWrittenNamesARowOfItsReferenceTable)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("keller/"));
    const QString password = QStringLiteral("Kellerbuch");
    dv::bench::generateCellar(folder, password, dv::bench::cellarSizeForWines(1500));
    dv::db::Database db;
    db.setFolder(folder);
    db.setPassword(password);
    db.open();

    const struct {
        const char *what;
        const char *used;    // rows that carry the key
        const char *missing; // those whose key, or key and id, the reference table lacks
    } keys[] = {
        {"kind", "select count(*) from WWein where W_Art is not null or W_Art_ID is not null",
         "select count(*) from WWein w where (W_Art is not null or W_Art_ID is not null) and not "
         "exists (select 1 from WArten a where a.A_Key = w.W_Art and a.A_ArtenID = w.W_Art_ID)"},
        {"country", "select count(*) from WWein where W_Land is not null or W_LandID is not null",
         "select count(*) from WWein w where (W_Land is not null or W_LandID is not null) and not "
         "exists (select 1 from WLand l where l.L_Key = w.W_Land and l.L_LandID = w.W_LandID)"},
        {"region",
         "select count(*) from WWein where W_Gebiet is not null or W_GebietID is not null",
         "select count(*) from WWein w where (W_Gebiet is not null or W_GebietID is not null) and "
         "not exists (select 1 from WGebiet g where g.G_Key = w.W_Gebiet and g.G_GebietID = "
         "w.W_GebietID and g.G_LandID = w.W_LandID)"},
        {"grape variety",
         "select count(*) from WWein where W_Rebsorte is not null or W_RebID is not null",
         "select count(*) from WWein w where (W_Rebsorte is not null or W_RebID is not null) and "
         "not exists (select 1 from WSorten s where s.S_Key = w.W_Rebsorte and s.S_SortenID = "
         "w.W_RebID)"},
        {"producer", "select count(*) from WWein where W_Erzeuger is not null",
         "select count(*) from WWein w where W_Erzeuger is not null and not exists (select 1 from "
         "WAdress a where a.W_AdressID = w.W_Erzeuger)"},
        {"merchant", "select count(*) from WWein where W_Haendler is not null",
         "select count(*) from WWein w where W_Haendler is not null and not exists (select 1 from "
         "WAdress a where a.W_AdressID = w.W_Haendler and a.Z_HE_Kennz = 'H')"},
        {"cellar book's wine", "select count(*) from WKeller",
         "select count(*) from WKeller k where not exists (select 1 from WWein w where w.W_WeinID "
         "= k.W_WeinID)"},
        {"tag's wine", "select count(*) from WCuvora where V_WeinID is not null",
         "select count(*) from WCuvora v where V_WeinID is not null and not exists (select 1 from "
         "WWein w where w.W_WeinID = v.V_WeinID)"},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.what);
        EXPECT_GT(Count(db, k.used), 0) << "the generated cellar uses the key";
        EXPECT_EQ(Count(db, k.missing), 0);
    }
}

} // namespace
