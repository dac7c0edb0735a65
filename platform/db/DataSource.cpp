/*
 * Keeps the source linked to at most one dataset: setDataset and the destructor unregister it from
 * the previous one, and edit() starts editing only on an active dataset.
 */
#include "platform/db/DataSource.h"

#include "platform/db/Dataset.h"

namespace dv::db
{

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::~DataSource()
{
    if (m_dataset)
        m_dataset->detachSource(this);
}

void DataSource::setDataset(Dataset *dataset)
{
    if (m_dataset == dataset)
        return;
    if (m_dataset)
        m_dataset->detachSource(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->attachSource(this);
    emit stateChanged();
    // A null field tells controls the whole current row changed, so they reload from the new
    // dataset, or from none.
    emit dataChanged(nullptr);
}

bool DataSource::edit()
{
    if (!m_dataset || !m_dataset->isActive())
        return false;
    if (autoEdit && m_dataset->state() == DatasetState::Browse)
        m_dataset->edit();
    return m_dataset->isEditing();
}

} // namespace dv::db
