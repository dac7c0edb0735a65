#include "data/DBUpdate.h"

#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/ErrorText.h"
#include "core/NumberFormat.h"
#include "core/Secrets.h"
#include "core/TextFormat.h"
#include "data/ConversionRecord.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/shell/Services.h"
#include "platform/version/VersionCompare.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDbUpdate, "dorvane.data.dbupdate")

using dv::db::Database;
using dv::db::EngineError;

namespace
{

using dv::data::ConversionDueTable;

// The wines each conversion works on: those that still hold the short keys of the releases
// before the key numbers, which it maps from. A wine of this program holds none of them, so a
// conversion never touches it, whatever version the settings record.
//
// The kind and the site by their keys (MakeDBUpdate416).
const char *const WinesWithOldKindOrSite = "(W_Art <> '' OR W_Lage <> '')";
// Country, region and grape by their keys, or the old menu course "00" without a text
// (MakeDBUpdate550); this program gives the course "00" always with its text.
const char *const WinesWithOldOrigin = "(W_Land <> '' OR W_Gebiet <> '' OR W_Rebsorte <> '' OR "
                                       "(W_Menue = '00' AND coalesce(W_Menue_Txt, '') = ''))";
// Wines of an older release: any short key (MakeDBUpdate500 resets their flags).
const char *const WinesOfAnOlderRelease =
    "(W_Art <> '' OR W_Lage <> '' OR W_Land <> '' OR W_Gebiet <> '' OR W_Rebsorte <> '')";

// The fields of the wines that the conversions fill. A restructure that adds one of them meets
// wines of a release before the conversions.
const char *const ConvertedFields[] = {"W_Art_ID",    "W_Lage_Txt", "W_LandID",
                                       "W_GebietID",  "W_RebID",    "W_Menue_Txt",
                                       "W_Subskript", "W_System",   "W_Verstecken"};

// Whether a restructure of the table may meet data that the conversions must bring up to date:
// a field of another type or size, or a new field that a conversion fills. New indexes, validity
// checks and rules bring no data with them, nor do fields that only move or new fields that no
// conversion fills (the program fills them itself).
bool ChangeCallsForConversions(const QString &table, const IChkDifferences &differences)
{
    if (!differences.ModifiedFields.isEmpty())
        return true;
    if (table.compare(QLatin1String("WWein"), Qt::CaseInsensitive) != 0)
        return false;
    for (const QString &field : differences.AddedFields)
        for (const char *converted : ConvertedFields)
            if (field.compare(QLatin1String(converted), Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The log line's time stamp: the short date, a blank and the long time; at exactly midnight
// the date alone.
QString LogStamp(const QDateTime &now)
{
    QString stamp = FormatDate(now.date());
    if (now.time() != QTime(0, 0))
        stamp += QLatin1Char(' ') + now.time().toString(QStringLiteral("hh:mm:ss"));
    return stamp;
}

void CreateDueTable(Database &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (step TEXT PRIMARY KEY)")
                   .arg(QLatin1String(ConversionDueTable)));
}

QString MessageOf(const std::exception &e)
{
    qCWarning(lcDbUpdate).noquote() << e.what();
    return dv::ErrorText(e);
}

} // namespace

// --- TKeyList ----------------------------------------------------------------------------------

void TKeyList::Sort()
{
    std::stable_sort(m_pairs.begin(), m_pairs.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    m_index.clear();
    for (const auto &[key, value] : m_pairs) {
        const QString folded = key.toCaseFolded();
        if (!m_index.contains(folded))
            m_index.insert(folded, value);
    }
}

QString TKeyList::Value(const QString &key) const
{
    return m_index.value(key.toCaseFolded());
}

// --- Update ------------------------------------------------------------------------------------

TDBUpdate::TDBUpdate(std::function<void()> terminateApplication, QObject *parent) : QObject(parent)
{
    DVDBChecker = new TDBCheck(this);
    DVDBChecker->setObjectName(QStringLiteral("DVDBChecker"));
    DVDBChecker->CheckOptions = IChkOptions{coValChecks, coRefInt};
    DVDBChecker->SetLoadDatabase(QStringLiteral("DV2000"));
    DVDBChecker->SetLoadFiles({QStringLiteral("wabc.db"), QStringLiteral("wkeller.db"),
                               QStringLiteral("wwein.db"), QStringLiteral("wadress.db")});
    DVDBChecker->OnComplete = [this](QObject *) { DVDBCheckerComplete(); };
    DVDBChecker->OnError = [this](QObject *, quint16 code) { DVDBCheckerError(code); };
    DVDBChecker->OnCheckAction = [this](QObject *, const QString &table, IChkAction action,
                                        bool &accept) {
        DVDBCheckerCheckAction(table, action, accept);
    };
    DVDBChecker->OnModifyIndex = [this](QObject *, const QString &table, const QString &index) {
        DVDBCheckerModifyIndex(table, index);
    };
    DVDBChecker->OnModifyTable = [this](QObject *, const QString &table) {
        DVDBCheckerModifyTable(table);
    };
    DVDBChecker->OnDataLoss = [this](QObject *, const QString &table, const QString &copy,
                                     bool &accept) { DVDBCheckerDataLoss(table, copy, accept); };
    VersionValueName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();

    m_log << QStringLiteral("Dorvane database convert logfile")
          << QStringLiteral("[R5.5] database path = ") + DBPath << QString();
    try {
        // The session: the folder under its alias, the table password, the expected tables.
        AddSessionAlias(QStringLiteral("DV2000X"), DBPath);
        DVDBChecker->Password = SessionTablePassword();
        QBuffer descriptor;
        descriptor.setData(ShippedDescriptor());
        descriptor.open(QIODevice::ReadOnly);
        DVDBChecker->ReadDescriptor(descriptor);
    } catch (const std::exception &e) {
        const QString text =
            FormatText(DBAccessErrorText + QStringLiteral(":\r\n%s!"), MessageOf(e));
        AddLog(text);
        dv::shell::messageDlg(text, dv::shell::MsgIcon::Information, dv::shell::kOk);
        if (terminateApplication)
            terminateApplication();
    }
    Start.UpdateFlag = false;
    DVDBChecker->SetLoadDatabase(QString());
    DVDBChecker->CompDatabase = DBPath;
}

TDBUpdate::~TDBUpdate()
{
    m_db.reset();
    if (m_log.size() > 3)
        WriteLogFile();
}

QString TDBUpdate::AddLog(const QString &message)
{
    m_log << LogStamp(dv::shell::clockService().now()) + QStringLiteral(" - ") + message;
    return message;
}

void TDBUpdate::WriteLogFile()
{
    // Named by seconds and minutes; a name taken by an earlier start gets a number, so no
    // log of an earlier start is ever replaced.
    const QString stem = DBPath + QStringLiteral("DBUpd") +
                         dv::shell::clockService().now().toString(QStringLiteral("ssmm"));
    const QByteArray content = (m_log.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    for (int n = 1; n < 1000; ++n) {
        const QString name =
            n == 1 ? stem + QStringLiteral(".log") : stem + QStringLiteral("_%1.log").arg(n);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            qCWarning(lcDbUpdate).noquote()
                << "convert log not written:" << name << file.errorString();
            return;
        }
        if (file.write(content) != content.size() || !file.flush())
            qCWarning(lcDbUpdate).noquote()
                << "convert log incomplete:" << name << file.errorString();
        return;
    }
}

void TDBUpdate::ShowStep(const QString &text, int pauseMs)
{
    if (OnStep)
        OnStep(text);
    AddLog(text);
    dv::shell::clockService().sleep(pauseMs);
}

void TDBUpdate::ConvertError(const QString &message)
{
    const QString text = AddLog(FormatText(Start.ConvertErrorText, message));
    dv::shell::messageDlg(text, dv::shell::MsgIcon::Error, dv::shell::kOk);
}

// --- Checker handlers --------------------------------------------------------------------------

void TDBUpdate::DVDBCheckerCheckAction(const QString &table, IChkAction action, bool &accept)
{
    // A missing table is never created at start-up, and the data conversions do not follow; a
    // differing one is always brought into shape, and then they follow, unless the change
    // brings no data of an older version with it (new indexes, new fields that no conversion
    // fills): that one leaves the request as it was.
    if (action == caTableCreate)
        accept = false;
    else if (action == caTableModify)
        accept = true;
    if (action != caTableModify || ChangeCallsForConversions(table, DVDBChecker->Differences()))
        Start.UpdateFlag = accept;
    if (OnChangeStarts)
        OnChangeStarts();
    ShowStep(FormatText(Start.CheckActionText, table), StepPauseMs);
}

void TDBUpdate::DVDBCheckerModifyTable(const QString &table)
{
    ShowStep(FormatText(Start.CheckActionText, table), StepPauseMs);
}

void TDBUpdate::DVDBCheckerModifyIndex(const QString &, const QString &index)
{
    ShowStep(FormatText(Start.IndexRepairText, index), IndexPauseMs);
}

void TDBUpdate::DVDBCheckerDataLoss(const QString &table, const QString &copyFile, bool &accept)
{
    if (copyFile.isEmpty()) {
        accept = false;
        const QString text = AddLog(FormatText(
            LangText(90146, "Die Tabelle \"%s\" müsste an diese Programmversion angepasst "
                            "werden; dabei gingen Werte verloren, die in ihre neuen Felder nicht "
                            "passen. Weil keine Kopie der Datenbank angelegt werden konnte, wurde "
                            "nichts geändert."),
            table));
        dv::shell::messageDlg(text, dv::shell::MsgIcon::Warning, dv::shell::kOk);
        return;
    }
    const QString question = AddLog(FormatText(
        LangText(90145, "Die Tabelle \"%s\" muss an diese Programmversion angepasst werden. "
                        "Dabei gehen Werte verloren, die in ihre neuen Felder nicht passen.\r\n"
                        "Eine Kopie der Datenbank liegt unter \"%s\".\r\n"
                        "Soll die Tabelle jetzt angepasst werden?"),
        table, copyFile));
    accept = dv::shell::messageDlg(question, dv::shell::MsgIcon::Warning, dv::shell::kYesNo) ==
             dv::shell::MsgResult::Yes;
    AddLog(accept ? QStringLiteral("- %1 adjusted").arg(table)
                  : QStringLiteral("- %1 left as it was").arg(table));
}

void TDBUpdate::DVDBCheckerError(quint16 code)
{
    if (const std::optional<EngineError> &error = DVDBChecker->LastError();
        error && error->code() == code)
        throw *error;
    throw EngineError(code, DVDBChecker->LastErrorMessage());
}

void TDBUpdate::DVDBCheckerComplete()
{
    const struct {
        const char *name;
        const char *below;
        void (TDBUpdate::*run)();
        const char *wines; // the wines it converts
    } steps[] = {
        {dv::data::Conversion416, Update416Below, &TDBUpdate::MakeDBUpdate416,
         WinesWithOldKindOrSite},
        {dv::data::Conversion500, Update500Below, &TDBUpdate::MakeDBUpdate500,
         WinesOfAnOlderRelease},
        {dv::data::Conversion550, Update550Below, &TDBUpdate::MakeDBUpdate550, WinesWithOldOrigin},
    };
    QStringList done, pending;
    bool connected = false;
    try {
        // Only an existing database is looked into: the check never makes a file.
        if (Database::exists(DBPath)) {
            Database &db = Connection();
            connected = true;
            done = ConversionsDone(db);
            pending = ConversionsDue(db);
        }
    } catch (const EngineError &e) {
        // The conversions report what keeps them from running.
        qCWarning(lcDbUpdate).noquote() << e.message();
    }
    QStringList due;
    if (Start.UpdateFlag) {
        // A missing value, or one that is no number, counts as lower than every threshold; which
        // wines a due conversion changes is told by their data (HoldsWines and the conversions).
        const QString version = AddLog(ReadVersionValue(VersionValueName));
        for (const auto &step : steps)
            if (dv::version::versionLess(version, QLatin1String(step.below)))
                due << QString::fromLatin1(step.name);
    }
    // A conversion that failed at an earlier start is due until it has run. A note of one that
    // is done (noted at a start that found it done already) is stale: it goes without a word,
    // so that a later start on a matching database leaves no log.
    QStringList stale;
    for (const QString &name : std::as_const(pending)) {
        if (done.contains(name))
            stale << name;
        else if (!due.contains(name))
            due << name;
    }
    if (connected) {
        try {
            QStringList toNote;
            for (const QString &name : std::as_const(due))
                if (!done.contains(name))
                    toNote << name;
            ClearConversionsDue(Connection(), stale);
            NoteConversionsDue(Connection(), toNote);
        } catch (const EngineError &e) {
            qCWarning(lcDbUpdate).noquote() << "conversions due not noted:" << e.message();
        }
    }
    for (const auto &step : steps) {
        const QString name = QString::fromLatin1(step.name);
        if (!due.contains(name))
            continue;
        if (done.contains(name)) {
            AddLog(QStringLiteral("- %1 skipped, done before").arg(name));
            continue;
        }
        if (!HoldsWines(step.wines)) {
            // No wine of an older release is left for it: the database is recorded as
            // converted, so that no later start looks again.
            AddLog(QStringLiteral("- %1 skipped, nothing to convert").arg(name));
            try {
                RunConversion(step.name, [](Database &) {});
            } catch (const std::exception &e) {
                qCWarning(lcDbUpdate).noquote() << "conversion not recorded:" << e.what();
            }
            continue;
        }
        (this->*step.run)();
    }
    if (OnFinished)
        OnFinished();
}

// --- Conversions -------------------------------------------------------------------------------

Database &TDBUpdate::Connection()
{
    if (!m_db) {
        auto db = std::make_unique<Database>();
        db->setFolder(DBPath);
        db->setPassword(DVDBChecker->Password);
        db->open();
        m_db = std::move(db);
    }
    return *m_db;
}

QStringList TDBUpdate::ConversionsDone(Database &db)
{
    return dv::data::conversionsDone(db);
}

QStringList TDBUpdate::ConversionsDue(Database &db)
{
    return dv::data::recordedSteps(db, ConversionDueTable);
}

bool TDBUpdate::HoldsWines(const char *condition)
{
    try {
        dv::db::Query q(&Connection());
        q.setSql(
            QStringLiteral("SELECT 1 FROM WWein WHERE %1 LIMIT 1").arg(QLatin1String(condition)));
        q.open();
        return !q.isEmpty();
    } catch (const EngineError &e) {
        // The conversion itself reports what keeps it from running.
        qCWarning(lcDbUpdate).noquote() << e.message();
        return true;
    }
}

void TDBUpdate::NoteConversionsDue(Database &db, const QStringList &steps)
{
    if (steps.isEmpty())
        return;
    dv::db::Transaction tx(db);
    CreateDueTable(db);
    dv::db::Query note(&db);
    note.setSql(QStringLiteral("INSERT OR IGNORE INTO %1 (step) VALUES (:Step)")
                    .arg(QLatin1String(ConversionDueTable)));
    for (const QString &step : steps) {
        note.setParam(QStringLiteral("Step"), step);
        note.execSql();
    }
    tx.commit();
}

void TDBUpdate::ClearConversionsDue(Database &db, const QStringList &steps)
{
    if (steps.isEmpty())
        return;
    dv::db::Transaction tx(db);
    dv::db::Query clear(&db);
    clear.setSql(
        QStringLiteral("DELETE FROM %1 WHERE step = :Step").arg(QLatin1String(ConversionDueTable)));
    for (const QString &step : steps) {
        clear.setParam(QStringLiteral("Step"), step);
        clear.execSql();
    }
    tx.commit();
}

void TDBUpdate::RunConversion(const char *name, const std::function<void(Database &)> &work)
{
    Database &db = Connection();
    dv::db::Transaction tx(db);
    work(db);
    dv::data::recordConversionDone(db, QString::fromLatin1(name), dv::shell::clockService().now());
    // Done: no longer due. The note stays when the conversion fails, for the next start.
    CreateDueTable(db);
    dv::db::Query clear(&db);
    clear.setSql(
        QStringLiteral("DELETE FROM %1 WHERE step = :Step").arg(QLatin1String(ConversionDueTable)));
    clear.setParam(QStringLiteral("Step"), QString::fromLatin1(name));
    clear.execSql();
    tx.commit();
}

void TDBUpdate::FillKeyList(TKeyList &list, const QString &keyColumn, const QString &valueColumn,
                            const QString &table, bool decipher)
{
    // The column and table names are the program's own constants, never outside input.
    dv::db::Query q(&Connection());
    q.setSql(QStringLiteral("select %1, %2 from %3").arg(keyColumn, valueColumn, table));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString key = q.field(0)->asString();
        // A row without a key matches no wine (a wine without a key gets no value).
        if (key.isEmpty())
            continue;
        QString value;
        if (decipher)
            value = DecodeCp1252(HSCrypt1.Processed(q.field(1)->asBytes().left(255), DataKey));
        else
            value = q.field(1)->asString();
        list.Add(key, value);
    }
    list.Sort();
    q.close();
}

void TDBUpdate::MakeDBUpdate416()
{
    DataKey = BuildDataKey(DataKeyConstant());
    AddLog(QStringLiteral("- MakeDBUpdate416 start"));
    const QString kinds = QStringLiteral("Weinarten");
    ShowStep(FormatText(Start.ConvertText, kinds), StepPauseMs);
    try {
        RunConversion(dv::data::Conversion416, [&](Database &db) {
            TKeyList kindIds, siteNames;
            FillKeyList(kindIds, QStringLiteral("a_key"), QStringLiteral("a_artenid"),
                        QStringLiteral("warten"), false);
            FillKeyList(siteNames, QStringLiteral("la_key"), QStringLiteral("la_name"),
                        QStringLiteral("wlagen"), true);
            dv::db::Query wines(&db);
            wines.setSql(QStringLiteral("SELECT W_WeinID, W_Art, W_Lage FROM WWein WHERE %1 "
                                        "ORDER BY W_WeinID")
                             .arg(QLatin1String(WinesWithOldKindOrSite)));
            wines.open();
            dv::db::Query setKind(&db);
            setKind.setSql(
                QStringLiteral("UPDATE WWein SET W_Art_ID = :Kind WHERE W_WeinID = :ID"));
            dv::db::Query setSite(&db);
            setSite.setSql(
                QStringLiteral("UPDATE WWein SET W_Lage_Txt = :Site WHERE W_WeinID = :ID"));
            for (wines.first(); !wines.eof(); wines.next()) {
                const qint64 id = wines.field(0)->asInteger();
                // A wine without a kind key keeps its kind; an unknown key leaves none.
                if (const QString key = wines.field(1)->asString(); !key.isEmpty()) {
                    const QString kind = kindIds.Value(key);
                    setKind.setParam(QStringLiteral("Kind"),
                                     kind.isEmpty() ? QVariant() : QVariant(kind.toLongLong()));
                    setKind.setParam(QStringLiteral("ID"), id);
                    setKind.execSql();
                }
                if (wines.field(2)->isNull())
                    continue;
                const QString site = siteNames.Value(wines.field(2)->asString());
                if (site.isEmpty())
                    continue;
                // W_Lage_Txt holds 32 characters.
                setSite.setParam(QStringLiteral("Site"), site.left(32));
                setSite.setParam(QStringLiteral("ID"), id);
                setSite.execSql();
            }
        });
        ShowStep(FormatText(Start.ConvertDoneText, kinds), StepPauseMs);
    } catch (const std::exception &e) {
        ConvertError(MessageOf(e));
    }
    AddLog(QStringLiteral("- MakeDBUpdate416 end"));
}

void TDBUpdate::MakeDBUpdate500()
{
    AddLog(QStringLiteral("- MakeDBUpdate500 start"));
    ShowStep(Start.DatabaseConvertText, StepPauseMs);
    try {
        RunConversion(dv::data::Conversion500, [](Database &db) {
            dv::db::Query q(&db);
            q.setSql(QStringLiteral("UPDATE WWein SET W_Subskript = :Off, W_System = :Off, "
                                    "W_Verstecken = :Off WHERE %1")
                         .arg(QLatin1String(WinesOfAnOlderRelease)));
            q.setParam(QStringLiteral("Off"), false);
            q.execSql();
        });
    } catch (const std::exception &e) {
        ConvertError(MessageOf(e));
    }
    AddLog(QStringLiteral("- MakeDBUpdate500 end"));
}

void TDBUpdate::MakeDBUpdate550()
{
    AddLog(QStringLiteral("- MakeDBUpdate550 start"));
    ShowStep(Start.DatabaseConvertText, StepPauseMs);
    try {
        // All four statements or none: a failure leaves the wines as they were. Each changes
        // only the wines that hold the key it maps from; an unknown key leaves no number.
        RunConversion(dv::data::Conversion550, [](Database &db) {
            dv::db::Query q(&db);
            for (const char *sql : {"UPDATE WWein SET W_LandID = (SELECT L_LandID FROM WLand WHERE "
                                    "L_Key = WWein.W_Land) WHERE W_Land <> ''",
                                    "UPDATE WWein SET W_GebietID = (SELECT G_GebietID FROM WGebiet "
                                    "WHERE G_Key = WWein.W_Gebiet) WHERE W_Gebiet <> ''",
                                    "UPDATE WWein SET W_RebID = (SELECT S_SortenID FROM WSorten "
                                    "WHERE S_Key = WWein.W_Rebsorte) WHERE W_Rebsorte <> ''"}) {
                q.setSql(QString::fromLatin1(sql));
                q.execSql();
                q.clearSql();
            }
            // A course with its text (as this program keeps every course) keeps it.
            q.setSql(QStringLiteral("UPDATE WWein SET W_Menue_Txt = :Text WHERE W_Menue = :Code "
                                    "AND coalesce(W_Menue_Txt, '') = ''"));
            q.setParam(QStringLiteral("Text"), QStringLiteral("Amuse geule"));
            q.setParam(QStringLiteral("Code"), QStringLiteral("00"));
            q.execSql();
        });
    } catch (const std::exception &e) {
        ConvertError(MessageOf(e));
    }
    AddLog(QStringLiteral("- MakeDBUpdate550 end"));
}

void RunDBUpdate(TDBUpdate &update, const TDBCheckerStart &start)
{
    update.Start = start;
    // Without a database there is nothing to check or convert, and no log to write: the data
    // module tells the user, and the folder stays as it was. So with another program's
    // database under the cellar's name.
    if (Database::exists(DBPath) && !Database::isForeign(DBPath))
        update.DVDBChecker->Check();
    // A password the user typed for the tables holds for the rest of the run.
    SetSessionTablePassword(update.DVDBChecker->Password);
}
