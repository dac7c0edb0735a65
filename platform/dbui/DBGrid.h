// A grid over the rows of a dataset: a QTableView on DatasetModel. The grid's current row is
// the dataset's current row in both directions (clicking a row moves the dataset; a scroll of
// the dataset moves the grid). The grid shows; it does not edit.
//
// Cell painting: onDrawColumnCell is called for every painted cell while the dataset's fields
// read that cell's row (Dataset::RowPeek); it may paint the cell itself and return true, or
// paint a background and return false to have the text drawn the default way on top. A
// selected cell (the current row while the grid has the focus) left to the default way is
// drawn selected, over whatever the handler painted.
#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace dv::dbui
{

struct GridColumn {
    QString fieldName;
    QString title{}; // empty: the field name
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int width = 0; // 0: the view's default
    bool boldTitle = false;
};

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }
    db::Dataset *dataset() const { return m_source ? m_source->dataset() : nullptr; }
    // Without columns every field of the dataset is a column.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const { return m_columns; }
    // The field of a column (nullptr when the dataset is closed or lacks it).
    db::Field *columnField(int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // The dataset's current row (0-based view position; -1 without one) after a change.
    void currentRowChanged(int row);

private:
    void onDataChanged(db::Field *field);
    QPointer<db::DataSource> m_source;
    QMetaObject::Connection m_state, m_data;
    QList<GridColumn> m_columns;
    int m_rows = 0;
};

class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_model.dataSource(); }
    void setColumns(const QList<GridColumn> &columns);
    DatasetModel &model() { return m_model; }

    // painter, cell rectangle, view row, column, selected (the row is current and the grid has
    // the focus). Returns whether the cell is finished.
    std::function<bool(QPainter &, const QRect &, int, int, bool)> onDrawColumnCell;

private:
    class Delegate;
    void followDataset(int row);
    DatasetModel m_model;
    bool m_following = false;
};

} // namespace dv::dbui
