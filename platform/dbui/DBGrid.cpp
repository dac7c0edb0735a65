/*
 * Presents a dataset as a read-only table and keeps the view's current row and the dataset's
 * current record in step. DatasetModel listens to the data source's stateChanged and dataChanged
 * signals, resets itself or repaints the cursor row, and then emits currentRowChanged. DBGrid
 * moves its selection to that row, and a selection the user makes moves the dataset through
 * setRecNo. m_following stops those two paths from feeding each other. The Delegate lets
 * onDrawColumnCell paint cells while a RowPeek points the fields at the painted row.
 */
#include "platform/dbui/DBGrid.h"

#include <QFont>
#include <QHeaderView>
#include <QPainter>

namespace dv::dbui
{

// --- DatasetModel ----------------------------------------------------------------------------

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataSource(db::DataSource *source)
{
    // The old source's connections are cut first, so its signals stop resetting this model once it
    // has been replaced.
    QObject::disconnect(m_state);
    QObject::disconnect(m_data);
    m_source = source;
    if (source) {
        m_state = connect(source, &db::DataSource::stateChanged, this,
                          [this] { onDataChanged(nullptr); });
        m_data = connect(source, &db::DataSource::dataChanged, this,
                         [this](db::Field *f) { onDataChanged(f); });
    }
    // A null field always takes the reset branch, so the row count is rebuilt and the current row
    // is emitted for the new source, or for none.
    onDataChanged(nullptr);
}

void DatasetModel::setColumns(const QList<GridColumn> &columns)
{
    // A reset is needed because the column count, titles and alignments all change with the list.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

db::Field *DatasetModel::columnField(int column) const
{
    db::Dataset *ds = dataset();
    if (!ds || !ds->isActive() || column < 0)
        return nullptr;
    // With no columns set, column i is field i; with columns set, the field is found by name, so a
    // name the dataset lacks gives nullptr and an empty cell.
    if (m_columns.isEmpty())
        return column < ds->fieldCount() ? ds->field(column) : nullptr;
    return column < m_columns.size() ? ds->findField(m_columns.at(column).fieldName) : nullptr;
}

void DatasetModel::onDataChanged(db::Field *field)
{
    db::Dataset *ds = dataset();
    const bool active = ds && ds->isActive();
    int rows = active ? ds->recordCount() : 0;
    // A row being inserted into the view is not counted yet; it shows at the cursor.
    if (active && ds->state() == db::DatasetState::Insert && rows == 0)
        rows = 1;
    // A changed row count or any state change (field is null) resets the model; a single field
    // change only repaints the cursor row, e.g. recNo 3 repaints view row 2 across all columns.
    if (rows != m_rows || !field) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (ds) {
        const int row = ds->recNo() - 1;
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    emit currentRowChanged(active ? ds->recNo() - 1 : -1);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (!m_columns.isEmpty())
        return int(m_columns.size());
    db::Dataset *ds = dataset();
    return ds && ds->isActive() ? ds->fieldCount() : 0;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    db::Dataset *ds = dataset();
    if (!index.isValid() || !ds || !ds->isActive())
        return QVariant();
    // Alignment comes only from defined columns; without them the default alignment applies.
    if (role == Qt::TextAlignmentRole && index.column() < m_columns.size())
        return QVariant::fromValue(m_columns.at(index.column()).alignment);
    if (role != Qt::DisplayRole)
        return QVariant();
    db::Field *f = columnField(index.column());
    if (!f)
        return QVariant();
    // The peek points the fields at this row; it lives until the return, so displayText reads the
    // requested row and not the cursor row.
    const db::Dataset::RowPeek peek(*ds, index.row());
    return f->displayText();
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only defined columns can have a bold title; the font returned is the default font made bold.
    if (orientation == Qt::Horizontal && role == Qt::FontRole && section < m_columns.size() &&
        m_columns.at(section).boldTitle) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < m_columns.size())
        return m_columns.at(section).title.isEmpty() ? m_columns.at(section).fieldName
                                                     : m_columns.at(section).title;
    const db::Field *f = columnField(section);
    return f ? f->name() : QVariant();
}

// --- DBGrid ----------------------------------------------------------------------------------

class DBGrid::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(DBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        db::Dataset *ds = m_grid->m_model.dataset();
        if (m_grid->onDrawColumnCell && ds && ds->isActive()) {
            // A cell counts as selected only while the grid has the focus, so an unfocused grid
            // passes false to the handler.
            const bool selected = (option.state & QStyle::State_Selected) && m_grid->hasFocus();
            bool done = false;
            {
                const db::Dataset::RowPeek peek(*ds, index.row());
                // save and restore keep pen, brush and clip changes made by the handler out of the
                // default painting that may follow.
                painter->save();
                done = m_grid->onDrawColumnCell(*painter, option.rect, index.row(), index.column(),
                                                selected);
                painter->restore();
            }
            if (done)
                return;
            // A selected cell is drawn the default way with its selection colours, which cover
            // what the handler painted.
            if (selected) {
                QStyledItemDelegate::paint(painter, option, index);
                return;
            }
            // With no background brush and the selected state cleared, the default painting adds
            // only the text over the handler's background.
            QStyleOptionViewItem plain = option;
            plain.backgroundBrush = Qt::NoBrush;
            plain.state &= ~QStyle::State_Selected;
            QStyledItemDelegate::paint(painter, plain, index);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    DBGrid *m_grid;
};

DBGrid::DBGrid(QWidget *parent) : QTableView(parent)
{
    setModel(&m_model);
    setItemDelegate(new Delegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    // The row height is the font height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(&m_model, &DatasetModel::currentRowChanged, this, &DBGrid::followDataset);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                db::Dataset *ds = m_model.dataset();
                // Changes made while following the dataset are skipped, and setRecNo runs only
                // when the record differs, so the view's 0-based row maps to recNo row+1.
                if (m_following || !current.isValid() || !ds || !ds->isActive())
                    return;
                if (ds->recNo() != current.row() + 1)
                    ds->setRecNo(current.row() + 1);
            });
}

void DBGrid::setDataSource(db::DataSource *source)
{
    m_model.setDataSource(source);
}

void DBGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model.setColumns(columns);
    // Index i of the list is view column i; a width of 0 or less leaves that column at the default
    // width.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).width > 0)
            setColumnWidth(i, columns.at(i).width);
    db::Dataset *ds = m_model.dataset();
    // The model reset clears the current index, so the selection is put back on the dataset's row.
    followDataset(ds && ds->isActive() ? ds->recNo() - 1 : -1);
}

void DBGrid::followDataset(int row)
{
    // The flag makes the selection model's currentRowChanged handler ignore this change, so it
    // does not write back to the dataset.
    m_following = true;
    if (row >= 0 && row < m_model.rowCount()) {
        // The current column is kept, or column 0 when there is no current index (its column is
        // -1).
        const QModelIndex at = m_model.index(row, std::max(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        scrollTo(at);
    } else {
        selectionModel()->clearSelection();
    }
    m_following = false;
    // Repainting the viewport lets onDrawColumnCell redraw cells for the new current row.
    viewport()->update();
}

} // namespace dv::dbui
