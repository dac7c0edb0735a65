// Table maintenance: packing and re-indexing one table with exclusive use, and the two memo
// helpers of the main window.
#include "data/DVDBUnit.h"

#include <QAbstractScrollArea>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

namespace
{

// Leaves the table closed and shared whatever happens in between.
class ExclusiveUse
{
public:
    explicit ExclusiveUse(dv::db::Table &table) : m_table(table)
    {
        m_table.close();
        m_table.setExclusive(true);
        // Opening exclusively fails with TableInUse while anybody else has the table open.
        try {
            m_table.open();
        } catch (...) {
            m_table.setExclusive(false);
            throw;
        }
        m_table.close();
    }
    ~ExclusiveUse()
    {
        try {
            m_table.close();
        } catch (...) {
        }
        m_table.setExclusive(false);
    }
    ExclusiveUse(const ExclusiveUse &) = delete;
    ExclusiveUse &operator=(const ExclusiveUse &) = delete;

private:
    dv::db::Table &m_table;
};

// Gives the protected setter of the viewport's margins to the helpers below.
struct ScrollAreaAccess : QAbstractScrollArea {
    using QAbstractScrollArea::setViewportMargins;
};

QTextDocument *MemoDocument(QAbstractScrollArea *memo)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(memo))
        return plain->document();
    if (auto *rich = qobject_cast<QTextEdit *>(memo))
        return rich->document();
    return nullptr;
}

} // namespace

void PackTable(dv::db::Table &table)
{
    dv::db::Database *db = table.database();
    const QString name = table.tableName();
    ExclusiveUse use(table);
    // The engine takes the table's exclusive lock itself for the rewrite.
    db->pack(name);
}

void PackTables(dv::db::Table &spare, const QStringList &tables,
                const std::function<void(const QString &table)> &before)
{
    for (const QString &name : tables) {
        if (before)
            before(name);
        spare.setTableName(name);
        // Fails with the engine's error while anybody else has the table open.
        ExclusiveUse use(spare);
    }
    spare.database()->pack(tables);
}

void RegenIndexes(dv::db::Table &table)
{
    dv::db::Database *db = table.database();
    const QString name = table.tableName();
    {
        ExclusiveUse use(table);
        db->regenerateIndexes(name);
    }
    table.open();
}

void SetMemoMargins(QAbstractScrollArea *memo, int left, int right)
{
    if (!memo)
        return;
    // The strip beside the text takes the text's background, as the inner margin of an edit
    // control does.
    memo->setBackgroundRole(QPalette::Base);
    memo->setAutoFillBackground(true);
    using Setter = void (QAbstractScrollArea::*)(int, int, int, int);
    const Setter setMargins = &ScrollAreaAccess::setViewportMargins;
    (memo->*setMargins)(left, 0, right, 0);
    memo->viewport()->update();
}

void SetMemoScrollBars(QAbstractScrollArea *memo, int lines)
{
    QTextDocument *doc = MemoDocument(memo);
    if (!doc)
        return;
    memo->setVerticalScrollBarPolicy(doc->blockCount() > lines ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAlwaysOff);
}
