// The start-up's database-update window: when it shows, which conversions run for which recorded
// program version, what they do to the wines, and the convert log it leaves.
#include "app/DBCheckerSplash.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/HSCrypt.h"
#include "core/Secrets.h"
#include "data/CreateDatabase.h"
#include "data/DVDBUnit.h"
#include "data/TableDefs.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/shell/ScriptedServices.h"

#include "tests/support/TempRegistry.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include "tests/data/test_dbchk_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using dv::db::Database;
using dv::shell::MsgIcon;

namespace
{

const QString ProgramName = QStringLiteral("dorvane");

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    int shown = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

class CheckerWindowTest : public dv::test::RegistryTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DBPath = dir.path() + QLatin1Char('/');
        DBAccessErrorText = QStringLiteral("Fehler beim Zugriff auf Pdoxusrs.net");
        shell.clock->current = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 15));
        ASSERT_TRUE(
            dv::data::createDatabase(dir.path(), TablePassword(), [](Database &db) { Fill(db); }));
    }
    void TearDown() override { DBPath.clear(); }

    static void Write(Database &db, const char *table, const QStringList &columns,
                      const QList<QVariantList> &rows)
    {
        dv::data::RowWriter writer(db, QString::fromLatin1(table), columns);
        for (const QVariantList &r : rows)
            writer.write(r);
    }

    // A database that an earlier release made: it carries no record of the conversions.
    static void AsEarlierRelease(Database &db)
    {
        db.execute(QStringLiteral("DROP TABLE IF EXISTS dv_conversions"));
    }

    // Two kinds, a site, a country, a region, a grape, and two wines of an older version, which
    // name them by their short keys.
    static void Fill(Database &db)
    {
        AsEarlierRelease(db);
        THSCrypt crypt;
        const QByteArray siteKey = BuildDataKey(DataKeyConstant());
        Write(db, "WArten", {"A_Name", "A_Key"}, {{"Rotwein", "RW"}, {"Weißwein", "WW"}});
        Write(db, "WLagen", {"La_Key", "La_Name"},
              {{"BK",
                crypt.Processed(EncodeCp1252(QStringLiteral("Bernkasteler Doctor")), siteKey)}});
        Write(db, "WLand", {"L_Key", "L_Name"}, {{"D", "Deutschland"}});
        Write(db, "WGebiet", {"G_Key", "G_Name"}, {{"MO", "Mosel"}});
        Write(db, "WSorten", {"S_Key", "S_Name"}, {{"RI", "Riesling"}});
        Write(db, "WWein",
              {"W_Name", "W_Art", "W_Art_ID", "W_Lage", "W_Lage_Txt", "W_Land", "W_LandID",
               "W_Gebiet", "W_Rebsorte", "W_Menue", "W_Subskript", "W_System", "W_Verstecken"},
              {{"Doctor", "ww", QVariant(), "BK", "alt", "D", QVariant(), "MO", "RI", "00", true,
                true, true},
               {"Ohne Art", "XX", 7, QVariant(), "Eigene Lage", QVariant(), 5, QVariant(),
                QVariant(), "01", false, false, true}});
    }

    // Kinds, a country, a region and a grape as this program keeps them, and two wines that
    // name them by their numbers alone, with their flags set and a course of the menu.
    static void FillCurrent(Database &db)
    {
        Write(db, "WArten", {"A_Name"}, {{"Rotwein"}, {"Weißwein"}});
        Write(db, "WLand", {"L_Name"}, {{"Deutschland"}});
        Write(db, "WGebiet", {"G_Name", "G_LandID"}, {{"Mosel", 1}});
        Write(db, "WSorten", {"S_Name"}, {{"Riesling"}});
        Write(db, "WWein", CurrentColumns(), CurrentWines());
    }
    static QStringList CurrentColumns()
    {
        return {"W_Name",  "W_Art_ID",    "W_LandID",    "W_GebietID", "W_RebID",     "W_Lage_Txt",
                "W_Menue", "W_Menue_Txt", "W_Subskript", "W_System",   "W_Verstecken"};
    }
    static QList<QVariantList> CurrentWines()
    {
        return {{"Doctor", 2, 1, 1, 1, "Bernkasteler Doctor", "00", "Hauptgang", true, true, true},
                {"Spätburgunder", 1, 1, QVariant(), QVariant(), QVariant(), "03", QVariant(), true,
                 false, true}};
    }

    // Gives the table the shape of an earlier release: without these indexes and fields (and
    // the indexes over the fields).
    void OlderShape(const char *table, const QStringList &indexes, const QStringList &fields = {})
    {
        dv::db::TableDef def = *dv::data::tableDef(QString::fromLatin1(table));
        def.fields.erase(
            std::remove_if(def.fields.begin(), def.fields.end(),
                           [&](const dv::db::FieldDef &f) { return fields.contains(f.name); }),
            def.fields.end());
        def.indexes.erase(std::remove_if(def.indexes.begin(), def.indexes.end(),
                                         [&](const dv::db::IndexDef &i) {
                                             return indexes.contains(i.name) ||
                                                    std::any_of(i.fields.begin(), i.fields.end(),
                                                                [&](const QString &f) {
                                                                    return fields.contains(f);
                                                                });
                                         }),
                          def.indexes.end());
        Db().restructure(def);
    }

    Database &Db()
    {
        if (!db) {
            db = std::make_unique<Database>();
            db->setFolder(dir.path());
            db->setPassword(TablePassword());
            db->open();
        }
        return *db;
    }

    // The named fields of the wines, in key order, as text.
    QList<QStringList> Wines(const QStringList &columns)
    {
        dv::db::Query q(&Db());
        q.setSql(QStringLiteral("SELECT %1 FROM WWein ORDER BY W_WeinID")
                     .arg(columns.join(QLatin1String(", "))));
        q.open();
        QList<QStringList> rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList row;
            for (int c = 0; c < columns.size(); ++c)
                row << (q.field(c)->isNull() ? QStringLiteral("null") : q.field(c)->asString());
            rows << row;
        }
        return rows;
    }

    void Execute(const QString &sql) { Db().execute(sql); }

    // One start: the window with the start values, its check, its release. Returns the log.
    // A null version leaves the registry without a value. Errors of the check are thrown.
    QStringList Start(bool upd, const QString &version)
    {
        if (!version.isNull())
            WriteVersionValue(ProgramName, version);
        db.reset(); // the start-up runs before anything else has the database open
        auto window = std::make_unique<TDBCheckerSplash>();
        window->Update.Start.UpdateFlag = upd;
        window->Update.Start.CheckActionText =
            QStringLiteral("Die Datenbank \"%s\" wird aktualisiert...");
        window->Update.Start.IndexRepairText =
            QStringLiteral("Fehler in Datenbank-Index \"%s\" wird beseitigt...");
        window->Update.Start.ConvertText = QStringLiteral("Die \"%s\" werden konvertiert...");
        window->Update.Start.ConvertDoneText =
            QStringLiteral("Die Konvertierung ist abgeschlossen...");
        window->Update.Start.ConvertErrorText =
            QStringLiteral("Fehler [%s] bei der Datenbankinitialisierung aufgetreten...");
        window->Update.Start.DatabaseConvertText =
            QStringLiteral("Ihre \"Redovodazived\" wird konvertiert...");
        window->Update.VersionValueName = ProgramName;
        ShowCounter counter;
        window->installEventFilter(&counter);
        window->Update.DVDBChecker->Check();
        wasShown = counter.shown > 0;
        visibleAtEnd = window->isVisible();
        const QStringList log = window->Update.ConvertLog();
        window->removeEventFilter(&counter);
        window.reset();
        return log;
    }

    // The messages of the log lines after the header, without their time stamp.
    static QStringList Messages(const QStringList &log)
    {
        QStringList out;
        for (const QString &line : log.mid(3))
            out << line.section(QStringLiteral(" - "), 1);
        return out;
    }

    static QStringList ConversionsRun(const QStringList &log)
    {
        QStringList out;
        for (const QString &m : Messages(log))
            if (m.startsWith(QLatin1String("- MakeDBUpdate")) &&
                m.endsWith(QLatin1String(" start")))
                out << m.mid(2, 15);
        return out;
    }

    QStringList LogFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("DBUpd*")}, QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    dv::shell::ScriptedServices shell;
    std::unique_ptr<Database> db;
    bool wasShown = false;
    bool visibleAtEnd = false;
};

const QStringList AllThree = {"MakeDBUpdate416", "MakeDBUpdate500", "MakeDBUpdate550"};

TEST_F(CheckerWindowTest, AMatchingDatabaseWithoutTheSwitchLeavesNoTrace)
{
    const QStringList log = Start(false, QStringLiteral("2.4.0.0"));
    EXPECT_FALSE(wasShown);
    EXPECT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(0), "Dorvane database convert logfile");
    EXPECT_EQ(log.at(1), "[R5.5] database path = " + DBPath);
    EXPECT_TRUE(LogFiles().isEmpty());
    EXPECT_TRUE(shell.clock->sleeps.isEmpty());
    EXPECT_EQ(Wines({"W_Verstecken"}), QList<QStringList>({{"True"}, {"True"}}));
}

TEST_F(CheckerWindowTest, TheRecordedVersionDecidesWhichConversionsRun)
{
    const struct {
        const char *version; // nullptr: no value recorded
        bool emptyCellar;
        QStringList run;
        QStringList done;
    } cases[] = {
        // No version, or one that is no number: the wines' old keys decide.
        {nullptr, false, AllThree, AllThree},
        {"abc", false, AllThree, AllThree},
        // Nothing to convert: recorded as done without running.
        {nullptr, true, {}, AllThree},
        {"2.4.50.0", false, AllThree, AllThree},
        {"2.5.0.1", false, {"MakeDBUpdate550"}, {"MakeDBUpdate550"}},
        {"2.5.5.0", false, {}, {}},
        {"2.10.0.0", false, {}, {}}, // numbers, not text: 10 is above 5
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version ? c.version : "none");
        dv::test::TempRegistry freshRegistry;
        db.reset();
        ASSERT_TRUE(dir.remove());
        ASSERT_TRUE(dv::data::createDatabase(dir.path(), TablePassword(), [&](Database &d) {
            if (c.emptyCellar)
                AsEarlierRelease(d);
            else
                Fill(d);
        }));

        const QStringList log = Start(true, c.version ? QString::fromLatin1(c.version) : QString());
        EXPECT_EQ(ConversionsRun(log), c.run);
        EXPECT_EQ(Messages(log).value(0), c.version ? c.version : "")
            << "the version line comes first";
        EXPECT_EQ(TDBUpdate::ConversionsDone(Db()), c.done);
        EXPECT_FALSE(wasShown) << "no table needed a change";
        if (!c.emptyCellar) {
            const bool reset = c.run.contains(QStringLiteral("MakeDBUpdate500"));
            EXPECT_EQ(Wines({"W_Verstecken"}), QList<QStringList>(2, {reset ? "False" : "True"}));
        }
    }
}

TEST_F(CheckerWindowTest, TheConversionsBringOldWinesUpToDate)
{
    Start(true, QStringLiteral("2.4.50.0"));
    EXPECT_EQ(
        Wines({"W_Art_ID", "W_Lage_Txt", "W_LandID", "W_GebietID", "W_RebID", "W_Menue_Txt",
               "W_Subskript", "W_System", "W_Verstecken"}),
        QList<QStringList>(
            {{"2", "Bernkasteler Doctor", "1", "1", "1", "Amuse geule", "False", "False", "False"},
             // unknown kind: no kind; no site key: the site text stays;
             // no country key: the country number stays
             {"null", "Eigene Lage", "5", "null", "null", "null", "False", "False", "False"}}));
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}

TEST_F(CheckerWindowTest, ASecondStartRunsNoConversionAgain)
{
    Start(true, QStringLiteral("2.4.50.0"));
    Execute(QStringLiteral("UPDATE WWein SET W_Verstecken = 1, W_Art_ID = 9"));

    // The version value still names the old release (it was lost, or an older program ran).
    const QStringList log = Start(true, QStringLiteral("2.4.50.0"));
    EXPECT_TRUE(ConversionsRun(log).isEmpty());
    EXPECT_EQ(Messages(log), QStringList({"2.4.50.0", "- MakeDBUpdate416 skipped, done before",
                                          "- MakeDBUpdate500 skipped, done before",
                                          "- MakeDBUpdate550 skipped, done before"}));
    EXPECT_EQ(Wines({"W_Verstecken", "W_Art_ID"}), QList<QStringList>(2, {"True", "9"}));
}

// A start with an older version value (a restored settings file) finds every conversion done:
// nothing is noted as due, so the later starts on the matching database leave no log; a note
// left by an earlier release goes without a word.
TEST_F(CheckerWindowTest, ConversionsFoundDoneLeaveNoLogAtLaterStarts)
{
    Start(true, QStringLiteral("2.4.50.0"));
    ASSERT_EQ(TDBUpdate::ConversionsDone(Db()), AllThree);
    ASSERT_EQ(LogFiles().size(), 1);
    Start(true, QStringLiteral("2.4.50.0"));
    EXPECT_TRUE(TDBUpdate::ConversionsDue(Db()).isEmpty());

    for (int minute : {31, 32}) {
        shell.clock->current = QDateTime(QDate(2024, 3, 15), QTime(10, minute, 15));
        const QStringList before = LogFiles();
        const QStringList log = Start(false, QStringLiteral("2.10.0.0"));
        EXPECT_EQ(log.size(), 3) << Messages(log).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(LogFiles(), before);
    }

    // A note of a done conversion that an earlier release left in the database.
    Execute(QStringLiteral("INSERT INTO dv_conversions_due (step) VALUES ('MakeDBUpdate500')"));
    ASSERT_EQ(TDBUpdate::ConversionsDue(Db()), QStringList{"MakeDBUpdate500"});
    shell.clock->current = QDateTime(QDate(2024, 3, 15), QTime(10, 33, 15));
    const QStringList before = LogFiles();
    const QStringList log = Start(false, QStringLiteral("2.10.0.0"));
    EXPECT_EQ(log.size(), 3) << Messages(log).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(LogFiles(), before);
    EXPECT_TRUE(TDBUpdate::ConversionsDue(Db()).isEmpty());
}

TEST_F(CheckerWindowTest, AFailedConversionIsUndoneReportedAndTheNextOnesRun)
{
    Execute(QStringLiteral("DROP TABLE WSorten")); // the third statement of the last step fails
    const QStringList log = Start(true, QStringLiteral("2.4.50.0"));
    EXPECT_EQ(ConversionsRun(log), AllThree);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    const dv::shell::MessageRequest box = shell.prompter->messages.front();
    EXPECT_EQ(box.icon, MsgIcon::Error);
    EXPECT_TRUE(
        box.text.startsWith(QLatin1String("Fehler [")) &&
        box.text.contains(QLatin1String("WSorten")) &&
        box.text.endsWith(QLatin1String("] bei der Datenbankinitialisierung aufgetreten...")))
        << box.text.toStdString();
    EXPECT_TRUE(Messages(log).contains(box.text));
    EXPECT_EQ(Messages(log).last(), "- MakeDBUpdate550 end");
    // The first two statements of the failed step were taken back with it.
    EXPECT_EQ(Wines({"W_LandID", "W_Menue_Txt", "W_Art_ID"}),
              QList<QStringList>({{"null", "null", "2"}, {"5", "null", "null"}}));
    EXPECT_EQ(TDBUpdate::ConversionsDone(Db()),
              QStringList({"MakeDBUpdate416", "MakeDBUpdate500"}));
}

TEST_F(CheckerWindowTest, AMissingTableIsNotCreatedAndTurnsTheConversionsOff)
{
    Db().dropTable(QStringLiteral("WAbc"));
    const QStringList log = Start(true, QStringLiteral("2.4.50.0"));
    EXPECT_TRUE(wasShown);
    EXPECT_FALSE(visibleAtEnd);
    EXPECT_EQ(Messages(log), QStringList({"Die Datenbank \"WAbc\" wird aktualisiert..."}));
    EXPECT_FALSE(Database::holdsTable(dir.path(), QStringLiteral("WAbc")));
    EXPECT_EQ(shell.clock->sleeps, QList<int>({750}));
    EXPECT_EQ(Wines({"W_Verstecken"}), QList<QStringList>(2, {"True"}));
}

TEST_F(CheckerWindowTest, ARestructuredTableTurnsTheConversionsOnWithoutTheSwitch)
{
    dv::db::TableDef adress = *dv::data::tableDef(QStringLiteral("WAdress"));
    adress.fields[7].size = 5; // Z_PLZ
    Db().restructure(adress);
    const QStringList log = Start(false, QStringLiteral("2.5.0.1"));
    EXPECT_TRUE(wasShown);
    EXPECT_FALSE(visibleAtEnd);
    EXPECT_EQ(Messages(log),
              QStringList({"Die Datenbank \"WAdress\" wird aktualisiert...",
                           "Die Datenbank \"WAdress\" wird aktualisiert...", "2.5.0.1",
                           "- MakeDBUpdate550 start", "Ihre \"Redovodazived\" wird konvertiert...",
                           "- MakeDBUpdate550 end"}));
    EXPECT_EQ(shell.clock->sleeps, QList<int>({750, 750, 750}));
    EXPECT_EQ(Db().tableDef(QStringLiteral("WAdress")).fields[7].size, 8);

    // The log file, named by the time the window went (three pauses later), holds the lines,
    // each with the time of its step.
    ASSERT_EQ(LogFiles(), QStringList({"DBUpd1730.log"}));
    QFile file(dir.filePath(QStringLiteral("DBUpd1730.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), log.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_EQ(log.at(3), "15.03.2024 10:30:15 - Die Datenbank \"WAdress\" wird aktualisiert...");
}

TEST_F(CheckerWindowTest, StartsInTheSameMinuteAndSecondKeepEachTheirLog)
{
    Start(true, QStringLiteral("2.6.0.0"));
    shell.clock->current = shell.clock->current.addSecs(3600); // an hour later: same "ssnn"
    Start(true, QStringLiteral("2.7.0.0"));
    ASSERT_EQ(LogFiles(), QStringList({"DBUpd1530.log", "DBUpd1530_2.log"}));
    for (const auto &[name, version] : {std::pair{"DBUpd1530.log", "10:30:15 - 2.6.0.0"},
                                        std::pair{"DBUpd1530_2.log", "11:30:15 - 2.7.0.0"}}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QLatin1String(version))) << name;
    }
}

TEST_F(CheckerWindowTest, AFailedRestructureStopsTheStartWithTheEngineError)
{
    // Duplicate keys: the table cannot take its auto-increment key back.
    dv::db::TableDef adress = *dv::data::tableDef(QStringLiteral("WAdress"));
    adress.fields[0].type = dv::db::FieldType::Integer;
    adress.indexes.removeFirst();
    Db().restructure(adress);
    {
        dv::db::Transaction tx(Db());
        Write(Db(), "WAdress", {"W_AdressID", "Z_Name2"}, {{3, "Erste"}, {3, "Zweite"}});
        tx.commit();
    }
    try {
        Start(true, QStringLiteral("2.4.50.0"));
        ADD_FAILURE() << "the start went on";
    } catch (const dv::db::EngineError &e) {
        EXPECT_EQ(e.code(), dv::db::KeyViolation);
    }
    EXPECT_EQ(Wines({"W_Verstecken"}), QList<QStringList>(2, {"True"})) << "no conversion ran";
    EXPECT_EQ(Db().tableDef(QStringLiteral("WAdress")).fields[0].type, dv::db::FieldType::Integer);
    ASSERT_EQ(LogFiles().size(), 1);
}

// A conversion that failed is tried again at the next start, although that start records the
// current version and needs no restructure: the database notes it as due until it has run.
TEST_F(CheckerWindowTest, AFailedConversionIsTriedAgainAtTheNextStart)
{
    Execute(QStringLiteral("DROP TABLE WSorten"));
    Start(true, QStringLiteral("2.4.50.0"));
    EXPECT_EQ(TDBUpdate::ConversionsDue(Db()), QStringList({"MakeDBUpdate550"}));
    Db().createTable(*dv::data::tableDef(QStringLiteral("WSorten")));
    {
        dv::db::Transaction tx(Db());
        Write(Db(), "WSorten", {"S_Key", "S_Name"}, {{"RI", "Riesling"}});
        tx.commit();
    }

    // The start-up recorded this program's version after the first start.
    QStringList log = Start(false, QStringLiteral("2.10.0.0"));
    EXPECT_EQ(ConversionsRun(log), QStringList({"MakeDBUpdate550"}));
    EXPECT_EQ(TDBUpdate::ConversionsDone(Db()), AllThree);
    EXPECT_TRUE(TDBUpdate::ConversionsDue(Db()).isEmpty());
    EXPECT_EQ(Wines({"W_LandID", "W_RebID", "W_Menue_Txt"}),
              QList<QStringList>({{"1", "1", "Amuse geule"}, {"5", "null", "null"}}));

    log = Start(false, QStringLiteral("2.10.0.0"));
    EXPECT_TRUE(ConversionsRun(log).isEmpty());
    EXPECT_EQ(log.size(), 3) << "nothing to do, nothing logged";
}

// A restructure that would cut values asks first, naming a copy of the whole database made
// just before; a refusal leaves the table as it is, an agreement cuts them while the copy keeps
// them.
TEST_F(CheckerWindowTest, ARestructureThatLosesValuesAsksAndKeepsACopy)
{
    for (const bool agree : {false, true}) {
        SCOPED_TRACE(agree ? "agreed" : "refused");
        shell.clock->current = QDateTime(QDate(2024, 3, 15), QTime(10, 30, 15));
        db.reset();
        ASSERT_TRUE(dir.remove());
        ASSERT_TRUE(dv::data::createDatabase(dir.path(), TablePassword(), [](Database &) {}));
        dv::db::TableDef adress = *dv::data::tableDef(QStringLiteral("WAdress"));
        adress.fields[7].size = 12; // Z_PLZ of a newer version
        Db().restructure(adress);
        {
            dv::db::Transaction tx(Db());
            Write(Db(), "WAdress", {"Z_Name2", "Z_PLZ"},
                  {{"Lang", "D-54470-1234"}, {"Kurz", "54470"}});
            tx.commit();
        }
        shell.prompter->messages.clear();
        shell.prompter->answers << (agree ? dv::shell::MsgResult::Yes : dv::shell::MsgResult::No);
        Start(false, QStringLiteral("2.10.0.0"));

        const QStringList copies =
            QDir(dir.path()).entryList({QStringLiteral("Dorvane-Kopie-*.db")}, QDir::Files);
        ASSERT_EQ(copies, QStringList({"Dorvane-Kopie-20240315-103015.db"}));
        const QString copy = QDir::toNativeSeparators(dir.filePath(copies.front()));
        ASSERT_EQ(shell.prompter->messages.size(), 1);
        EXPECT_EQ(shell.prompter->messages.front().buttons, dv::shell::kYesNo);
        EXPECT_EQ(shell.prompter->messages.front().text,
                  "Die Tabelle \"WAdress\" muss an diese Programmversion angepasst werden. Dabei "
                  "gehen Werte verloren, die in ihre neuen Felder nicht passen.\r\nEine Kopie der "
                  "Datenbank liegt unter \"" +
                      copy + "\".\r\nSoll die Tabelle jetzt angepasst werden?");

        dv::db::Query q(&Db());
        q.setSql(QStringLiteral("SELECT Z_PLZ FROM WAdress ORDER BY W_AdressID"));
        q.open();
        EXPECT_EQ(q.field(0)->asString(), agree ? "D-54470-" : "D-54470-1234");
        q.close();
        EXPECT_EQ(Db().tableDef(QStringLiteral("WAdress")).fields[7].size, agree ? 8 : 12);

        // The copy is a database of its own with the values as they were.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("kopie")));
        ASSERT_TRUE(QFile::rename(dir.filePath(copies.front()),
                                  dir.filePath(QStringLiteral("kopie/Dorvane.db"))));
        Database kept;
        kept.setFolder(dir.filePath(QStringLiteral("kopie")));
        kept.setPassword(TablePassword());
        kept.open();
        dv::db::Query old(&kept);
        old.setSql(QStringLiteral("SELECT Z_PLZ FROM WAdress ORDER BY W_AdressID"));
        old.open();
        EXPECT_EQ(old.field(0)->asString(), "D-54470-1234");
    }
}

// A cellar book of the shape before its indexes on the booking date and on the count (as every
// database of an earlier release has it) gets them at the next start: without a question, with
// no data conversion, whether the settings record the version of this program, an old one, one
// that is no number or none, and with every row and flag as it was. New indexes never turn the
// conversions on, not even on wines that still hold old short keys.
TEST_F(CheckerWindowTest, AnOldCellarBookGetsItsNewIndexesWithoutAQuestionOrAConversion)
{
    const QStringList newIndexes = {"K_Datum_Anzahl_Idx", "K_Anzahl_Idx"};
    for (const char *version : {"2.10.0.0", "2.4.0.0", "abc", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(version ? version : "no version recorded");
        dv::test::TempRegistry freshRegistry;
        shell.prompter->messages.clear();
        db.reset();
        ASSERT_TRUE(dir.remove());
        ASSERT_TRUE(dv::data::createDatabase(dir.path(), TablePassword(), [](Database &d) {
            Fill(d);
            Write(d, "WKeller",
                  {"W_WeinID", "K_Status", "K_Anzahl", "K_Haendler", "K_Preis", "K_Waehrung",
                   "K_Bestand", "K_Datum", "K_Anlass", "K_Bemerkung"},
                  {{1, "E", 12, "Weinhaus", 9.5, 0, 0, QDate(2019, 4, 1), "Kauf", "Kiste"},
                   {1, "A", -2, QVariant(), QVariant(), 0, 12, QDate(2020, 12, 24), "Fest", ""},
                   {2, "E", 6, "Winzer", 14.0, 1, 0, QDate(2021, 6, 30), QVariant(), QVariant()},
                   {2, "A", -1, QVariant(), QVariant(), QVariant(), 6, QVariant(), "Probe",
                    "ohne Datum"}});
        }));
        OlderShape("WKeller", newIndexes);
        ASSERT_EQ(Db().tableDef(QStringLiteral("WKeller")).indexes.size(), 2);
        const auto everything = [&] {
            QStringList rows;
            for (const char *table : {"WWein", "WKeller"}) {
                dv::db::Query q(&Db());
                q.setSql(QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid")
                             .arg(QLatin1String(table)));
                q.open();
                for (q.first(); !q.eof(); q.next()) {
                    QStringList cells;
                    for (int c = 0; c < q.fieldCount(); ++c)
                        cells << (q.field(c)->isNull() ? QStringLiteral("null")
                                                       : q.field(c)->asString());
                    rows << QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
                }
            }
            return rows;
        };
        const QStringList before = everything();
        ASSERT_EQ(before.size(), 6);
        const auto indexNames = [&] {
            QStringList names;
            for (const dv::db::IndexDef &i : Db().tableDef(QStringLiteral("WKeller")).indexes)
                names << i.name;
            return names;
        };
        ASSERT_FALSE(indexNames().contains(newIndexes.front()));

        const QStringList log = Start(false, version ? QString::fromLatin1(version) : QString());

        EXPECT_TRUE(shell.prompter->messages.isEmpty()) << "asked";
        EXPECT_TRUE(shell.prompter->inputs.isEmpty()) << "asked";
        EXPECT_TRUE(ConversionsRun(log).isEmpty());
        EXPECT_TRUE(TDBUpdate::ConversionsDone(Db()).isEmpty());
        EXPECT_EQ(Messages(log).value(0), "Die Datenbank \"WKeller\" wird aktualisiert...");
        EXPECT_EQ(everything(), before);
        // The wines' flags, which a conversion would have reset, are still set.
        EXPECT_EQ(Wines({"W_Subskript", "W_System", "W_Verstecken"}),
                  QList<QStringList>({{"True", "True", "True"}, {"False", "False", "True"}}));
        // The catalogue and the file hold the indexes.
        for (const QString &name : newIndexes)
            EXPECT_TRUE(indexNames().contains(name)) << name.toStdString();
        dv::db::Query files(&Db());
        files.setSql(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                    "tbl_name = 'WKeller' AND sql IS NOT NULL"));
        files.open();
        // The key, the order of the cellar-book page and the two new ones.
        EXPECT_EQ(files.field(0)->asInteger(), 4);
        files.close();

        // A second start finds the table as it must be: nothing more happens.
        const QStringList again = Start(false, QStringLiteral("2.10.0.0"));
        EXPECT_EQ(again.size(), 3);
        EXPECT_EQ(everything(), before);
    }
}

// A database of this program holds its wines by their numbers and no old short key: whatever
// version the settings record (an old one, one that is no number, none) and whether a table
// needs a change or the switch asks for the conversions, every wine keeps its kind, country,
// region, grape, site, menu and flags. A database made now records the conversions as done; one
// of an earlier release, which carries no such record, is kept by its data alone.
TEST_F(CheckerWindowTest, ADatabaseOfThisProgramKeepsEveryWineWhateverVersionIsRecorded)
{
    const QList<QStringList> wines = {
        {"Doctor", "2", "1", "1", "1", "Bernkasteler Doctor", "00", "Hauptgang", "True", "True",
         "True"},
        {"Spätburgunder", "1", "1", "null", "null", "null", "03", "null", "True", "False", "True"}};
    for (const bool earlierRelease : {false, true}) {
        for (const bool upd : {false, true}) {
            for (const char *version : {"2.4.0.0", "abc", static_cast<const char *>(nullptr)}) {
                SCOPED_TRACE(std::string(earlierRelease ? "earlier release" : "made now") +
                             (upd ? ", -upd, " : ", ") + (version ? version : "no version"));
                dv::test::TempRegistry freshRegistry;
                shell.prompter->messages.clear();
                db.reset();
                ASSERT_TRUE(dir.remove());
                ASSERT_TRUE(dv::data::createDatabase(dir.path(), TablePassword(), [&](Database &d) {
                    FillCurrent(d);
                    if (earlierRelease)
                        AsEarlierRelease(d);
                }));
                ASSERT_EQ(Wines(CurrentColumns()), wines);
                if (!earlierRelease) {
                    EXPECT_EQ(TDBUpdate::ConversionsDone(Db()), AllThree)
                        << "a new database is recorded as converted";
                }
                // The cellar book of the release before its new indexes: the check changes it.
                OlderShape("WKeller", {"K_Datum_Anzahl_Idx", "K_Anzahl_Idx"});

                const QStringList log =
                    Start(upd, version ? QString::fromLatin1(version) : QString());

                EXPECT_TRUE(ConversionsRun(log).isEmpty())
                    << Messages(log).join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(Wines(CurrentColumns()), wines);
                EXPECT_TRUE(shell.prompter->messages.isEmpty())
                    << shell.prompter->shownTexts().toStdString();

                // The next start with the switch finds nothing to do either.
                Start(true, version ? QString::fromLatin1(version) : QString());
                EXPECT_EQ(Wines(CurrentColumns()), wines);
            }
        }
    }
}

// A database of the release before the key numbers, whose wines name kind, country, region and
// grape by their short keys, is converted at its first start with this program: the check adds
// the fields the conversions fill, and whatever version the settings record (an old one, one
// that is no number, none) the three conversions bring the wines up to date.
TEST_F(CheckerWindowTest, AnOldFormatDatabaseIsConvertedWhateverVersionIsRecorded)
{
    for (const char *version : {"2.4.0.0", "abc", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(version ? version : "no version");
        dv::test::TempRegistry freshRegistry;
        shell.prompter->messages.clear();
        db.reset();
        ASSERT_TRUE(dir.remove());
        ASSERT_TRUE(
            dv::data::createDatabase(dir.path(), TablePassword(), [](Database &d) { Fill(d); }));
        OlderShape("WWein", {}, {"W_Art_ID", "W_LandID", "W_GebietID", "W_RebID", "W_Menue_Txt"});

        const QStringList log = Start(false, version ? QString::fromLatin1(version) : QString());

        EXPECT_EQ(ConversionsRun(log), AllThree);
        EXPECT_EQ(Wines({"W_Art_ID", "W_Lage_Txt", "W_LandID", "W_GebietID", "W_RebID",
                         "W_Menue_Txt", "W_Subskript", "W_System", "W_Verstecken"}),
                  QList<QStringList>({{"2", "Bernkasteler Doctor", "1", "1", "1", "Amuse geule",
                                       "False", "False", "False"},
                                      {"null", "Eigene Lage", "null", "null", "null", "null",
                                       "False", "False", "False"}}));
        EXPECT_EQ(TDBUpdate::ConversionsDone(Db()), AllThree);
        EXPECT_TRUE(shell.prompter->messages.isEmpty())
            << shell.prompter->shownTexts().toStdString();
    }
}

// Which change of an old-format table turns the conversions on without the switch: a field the
// conversions fill does; a field that none of them fills does not, nor do new indexes (see the
// cellar-book test above).
TEST_F(CheckerWindowTest, OnlyAChangeOfWhatTheConversionsFillTurnsThemOn)
{
    const struct {
        const char *missing;
        QStringList run;
    } cases[] = {
        {"W_Bestell_Nr", {}},
        {"W_TrinkTemp", {}},
        {"W_RebID", AllThree},
        {"W_Verstecken", AllThree},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.missing);
        dv::test::TempRegistry freshRegistry;
        db.reset();
        ASSERT_TRUE(dir.remove());
        ASSERT_TRUE(
            dv::data::createDatabase(dir.path(), TablePassword(), [](Database &d) { Fill(d); }));
        OlderShape("WWein", {}, {QString::fromLatin1(c.missing)});

        const QStringList log = Start(false, QStringLiteral("2.4.0.0"));

        EXPECT_TRUE(Messages(log).contains("Die Datenbank \"WWein\" wird aktualisiert..."));
        EXPECT_EQ(ConversionsRun(log), c.run);
        if (c.run.isEmpty()) {
            EXPECT_EQ(Wines({"W_Art_ID", "W_LandID", "W_Subskript", "W_System"}),
                      QList<QStringList>(
                          {{"null", "null", "True", "True"}, {"7", "5", "False", "False"}}));
        }
    }
}

// In a database that holds wines of both kinds (old ones with short keys beside new ones with
// numbers alone), the conversions change only the wines that hold the old keys: the others keep
// their numbers, their flags and the course of their menu.
TEST_F(CheckerWindowTest, TheConversionsChangeOnlyTheWinesThatHoldOldKeys)
{
    {
        dv::db::Transaction tx(Db());
        Write(Db(), "WWein", CurrentColumns(), CurrentWines());
        tx.commit();
    }
    const QStringList log = Start(true, QStringLiteral("2.4.50.0"));
    ASSERT_EQ(ConversionsRun(log), AllThree);
    EXPECT_EQ(
        Wines(CurrentColumns()),
        QList<QStringList>({{"Doctor", "2", "1", "1", "1", "Bernkasteler Doctor", "00",
                             "Amuse geule", "False", "False", "False"},
                            // an unknown kind: no kind; no country key: the number it had stays
                            {"Ohne Art", "null", "5", "null", "null", "Eigene Lage", "01", "null",
                             "False", "False", "False"},
                            {"Doctor", "2", "1", "1", "1", "Bernkasteler Doctor", "00", "Hauptgang",
                             "True", "True", "True"},
                            {"Spätburgunder", "1", "1", "null", "null", "null", "03", "null",
                             "True", "False", "True"}}));
}

// Without a copy nothing that would lose values is changed, and the user is told so.
TEST_F(CheckerWindowTest, WithoutACopyNoValueIsLost)
{
    TDBCheckerSplash window;
    bool accept = true;
    ASSERT_TRUE(window.Update.DVDBChecker->OnDataLoss);
    window.Update.DVDBChecker->OnDataLoss(window.Update.DVDBChecker, QStringLiteral("WWein"),
                                          QString(), accept);
    EXPECT_FALSE(accept);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages.front().text,
              "Die Tabelle \"WWein\" müsste an diese Programmversion angepasst werden; dabei "
              "gingen Werte verloren, die in ihre neuen Felder nicht passen. Weil keine Kopie der "
              "Datenbank angelegt werden konnte, wurde nichts geändert.");
}

// The password the user typed when the tables refused the setting's is the one the data module
// opens them with afterwards.
TEST_F(CheckerWindowTest, ThePasswordTypedAtTheCheckOpensTheDataModule)
{
    const QString other = QStringLiteral("anderes Kennwort");
    ASSERT_TRUE(dir.remove());
    ASSERT_TRUE(dv::data::createDatabase(dir.path(), other, [](Database &d) {
        dv::data::ensureSystemRow(d, QStringLiteral("DE"));
    }));
    const TDBCheckerStart start;
    shell.prompter->inputAnswers << QStringLiteral("falsch") << other;
    RunDBCheckerSplash(start);
    EXPECT_EQ(shell.prompter->inputs.size(), 2);
    EXPECT_EQ(SessionTablePassword(), other);

    const std::unique_ptr<TDaMo> damo =
        CreateDataModule([] { ADD_FAILURE() << "the start ended"; }, DBPath);
    EXPECT_FALSE(damo->DatabaseFailed);
    EXPECT_TRUE(damo->TWein.isActive());
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
    SetSessionTablePassword(QString());
    EXPECT_EQ(SessionTablePassword(), TablePassword());
}

} // namespace
