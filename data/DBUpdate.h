// The database update of the start-up, without its window: it runs the structure check of the
// tables WAbc, WAdress, WKeller and WWein before the data module opens the database, tells each
// table it changes, and afterwards brings the data of older program versions up to date by three
// numbered conversions. The start-up's window (app/DBCheckerSplash.h) shows the steps it tells;
// it stays invisible unless a table needs a change. What was done goes to a convert log in the
// database folder ("DBUpd" + seconds and minutes + ".log").
//
// Each conversion runs in one transaction with its record in the table "dv_conversions" of the
// database (data/ConversionRecord.h), so it is done at most once per database: a lost or reset
// version value never runs a conversion again that already ran. A database made by this program
// is made with every conversion recorded. A conversion that is due is first noted in the table
// "dv_conversions_due"; the note goes with its record, so a conversion that failed is tried
// again at the next start.
//
// The conversions map the short keys of the older releases (kind, site, country, region,
// grape) to their numbers and texts: each changes only the wines that still hold such keys, and
// one whose wines hold none is recorded as done without running. A restructure turns the
// conversions on only when it may meet data of an older release: new indexes and new fields
// that no conversion fills leave the request as it was.
//
// A restructure that would lose data (values the new fields cannot take) is made only after a
// copy of the whole database was written beside it and the user agreed (text 90145, naming the
// copy); without a copy the table stays as it is (text 90146).
//
// Typical use (the start-up, through its window):
//
//     RunDBCheckerSplash(startValues, TerminateApplication);
#pragma once

#include "core/HSCrypt.h"
#include "core/Secrets.h"
#include "data/DBUpdateStart.h"
#include "data/DbChk.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace dv::db
{
class Database;
}

// Key-value pairs of a look-up, sorted by key; a look-up finds the first pair whose key
// matches without regard to case.
class TKeyList
{
public:
    void Add(const QString &key, const QString &value) { m_pairs.append({key, value}); }
    void Sort();
    QString Value(const QString &key) const;
    int Count() const { return int(m_pairs.size()); }

private:
    QList<QPair<QString, QString>> m_pairs;
    QHash<QString, QString> m_index;
};

class TDBUpdate : public QObject
{
    Q_OBJECT
public:
    // `terminateApplication` is asked when the session cannot be set up: the program ends as
    // soon as its message loop runs.
    explicit TDBUpdate(std::function<void()> terminateApplication = {}, QObject *parent = nullptr);
    ~TDBUpdate() override;

    // Thresholds of the conversions: each runs on a database of a lower recorded version.
    static constexpr const char *Update416Below = "2.4.50.1";
    static constexpr const char *Update500Below = "2.5.0.1";
    static constexpr const char *Update550Below = "2.5.5.0";
    static constexpr int StepPauseMs = 750;
    static constexpr int IndexPauseMs = 1500;

    // The switch and the step texts; UpdateFlag also becomes the user's answer to a change.
    TDBCheckerStart Start;
    // The registry value under "Version" that holds the version of the previous run: the file
    // name of the running program, as the start-up records it.
    QString VersionValueName;

    TDBCheck *DVDBChecker = nullptr;

    // What a window of the update learns: a table needs a change (the window shows), the text
    // of each step (shown for the step's pause), the end of the check (the window hides).
    std::function<void()> OnChangeStarts;
    std::function<void(const QString &text)> OnStep;
    std::function<void()> OnFinished;

    // Appends a log line (date, time, " - ", message) and returns the message.
    QString AddLog(const QString &message);
    const QStringList &ConvertLog() const { return m_log; }
    // The log file written when the window went away, or would be written now.
    QString LogFileName() const { return m_logFile; }

    void MakeDBUpdate416();
    void MakeDBUpdate500();
    void MakeDBUpdate550();
    // Fills the list with key column = value column of every row of the table ("select %s, %s
    // from %s"); deciphered values go through the site-name cipher under DataKey.
    void FillKeyList(TKeyList &list, const QString &keyColumn, const QString &valueColumn,
                     const QString &table, bool decipher);

    // The conversions recorded as done in the database of the folder, and those noted as due
    // (chosen at a start and not yet done).
    static QStringList ConversionsDone(dv::db::Database &db);
    static QStringList ConversionsDue(dv::db::Database &db);

private:
    void DVDBCheckerComplete();
    void DVDBCheckerError(quint16 code);
    void DVDBCheckerCheckAction(const QString &table, IChkAction action, bool &accept);
    void DVDBCheckerModifyIndex(const QString &table, const QString &index);
    void DVDBCheckerModifyTable(const QString &table);
    void DVDBCheckerDataLoss(const QString &table, const QString &copyFile, bool &accept);

    // The window and the log show the text; the pause keeps it readable.
    void ShowStep(const QString &text, int pauseMs);
    void ConvertError(const QString &message);
    void NoteConversionsDue(dv::db::Database &db, const QStringList &steps);
    // Takes the notes of these steps away (they are done).
    void ClearConversionsDue(dv::db::Database &db, const QStringList &steps);
    // Runs one conversion in a transaction together with its record.
    void RunConversion(const char *name, const std::function<void(dv::db::Database &)> &work);
    // Whether a wine meets the condition (an SQL expression over WWein); true when the
    // database cannot tell, so that the conversion reports why.
    bool HoldsWines(const char *condition);
    dv::db::Database &Connection();
    void WriteLogFile();

    QStringList m_log;
    QString m_logFile;
    THSCrypt HSCrypt1;
    std::unique_ptr<dv::db::Database> m_db;
};

// Runs the check of a TDBUpdate with the start values. Errors of the check are thrown.
void RunDBUpdate(TDBUpdate &update, const TDBCheckerStart &start);
