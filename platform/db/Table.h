// A cursor on one table of the database, in the order of one index.
//
// Order: setIndexName() chooses a catalogue index by name ("" = the primary index);
// setIndexFieldNames("G_LandID;G_Name") orders by fields (an index with those leading fields
// gives its flags: case-insensitive, descending; without such an index text fields are ordered
// case-insensitively by the international collation). Without either the order is the primary
// index, else the order of insertion.
//
// Master-detail: setMasterSource(source, "W_WeinID") keeps only the rows whose detail fields
// (the same names unless given) equal the master's current values; it follows every master
// scroll and post (also a new master's auto-increment key), and a new detail row gets the
// master's values. While the master's controls are disabled the detail waits and follows at
// the last enableControls().
//
// Key search on the current index: findKey() moves to the first row whose leading key fields
// equal the values (case-insensitive on a case-insensitive index) and returns false without
// moving when there is none; findNearest() moves to the first row at or after the values, or
// the last row when every row sorts before them. Both search the view (filter and range).
//
// Ranges: setRange(start, end) keeps the rows whose leading key fields lie between start and
// end (both included); cancelRange() removes it.
//
// Every open table holds the shared lock of its table; setExclusive(true) makes open() take the
// exclusive lock instead (TableInUse while any other cursor has the table open).
#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Dataset.h"

#include <QStringList>

#include <map>
#include <vector>

struct sqlite3_stmt;

namespace dv::db
{

class Table : public Dataset
{
    Q_OBJECT
public:
    explicit Table(Database *db, QObject *parent = nullptr);
    ~Table() override;

    // "WWein", "WWein.DB", "wwein": all name the same table.
    void setTableName(const QString &name);
    QString tableName() const { return m_tableName; }
    void setIndexName(const QString &name);
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString &fieldsSeparatedBySemicolons);
    void setExclusive(bool exclusive) { m_exclusive = exclusive; }
    bool isExclusive() const { return m_exclusive; }

    void setMasterSource(DataSource *master, const QString &masterFields,
                         const QString &detailFields = QString());

    bool findKey(const QVariantList &values);
    void findNearest(const QVariantList &values);

    void setRange(const QVariantList &start, const QVariantList &end);
    void cancelRange();

    // The auto-increment key of the last row this cursor posted (0 before any).
    qint64 lastPostedKey() const { return m_lastKey; }

    // The table's structure as the catalogue records it (the table need not be open).
    TableDef tableDef() const;

    void refresh() override;

protected:
    void doOpen(std::vector<ColumnInfo> &columns) override;
    void loadRows() override;
    void doClose() override;
    qint64 writeRow(bool inserting, const std::vector<QVariant> &values,
                    const std::vector<bool> &changed, qint64 rowid) override;
    void removeRow(qint64 rowid) override;
    QVariant readOnDemand(qint64 rowid, int column) const override;
    std::unique_ptr<Row> fetchRow(qint64 rowid) const override;
    qint64 autoIncKey(qint64 rowid) const override;
    int compareRows(const Row &a, const Row &b) const override;
    bool inRange(const Row &row) const override;
    void prepareNewRow(std::vector<QVariant> &values) override;

private:
    struct KeyPart {
        int column;
        bool caseInsensitive;
        bool descending;
    };
    void resolveOrder();
    void masterChanged();
    int compareKey(const Row &row, const QVariantList &values, int parts) const;
    std::vector<Row *>::iterator seek(const QVariantList &values, int &parts);
    void reloadToFirst();
    QVariantList masterValues() const;
    // The prepared insert (shape's last entry set) or update of the columns `which`.
    sqlite3_stmt *writeStatement(const std::vector<bool> &shape, const std::vector<size_t> &which);
    void finalizeWrites();

    QString m_tableName;
    QString m_indexName;
    QStringList m_indexFieldNames;
    bool m_exclusive = false;
    TableDef m_def;
    std::vector<KeyPart> m_key;
    QString m_orderBy;
    QString m_selectList;
    QPointer<DataSource> m_master;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QVariantList m_linkValues;
    bool m_hasRange = false;
    QVariantList m_rangeStart, m_rangeEnd;
    TableLock m_lock;
    int m_autoIncColumn = -1;
    qint64 m_lastKey = 0;
    mutable sqlite3_stmt *m_fetch = nullptr; // reads a posted row back
    static constexpr size_t MaxWriteStatements = 32;
    std::map<std::vector<bool>, sqlite3_stmt *> m_writes; // by the columns written, then insert
};

} // namespace dv::db
