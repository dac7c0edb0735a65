#include "platform/dbui/DataLink.h"

#include <QTimer>

namespace dv::dbui
{

DataLink::DataLink(QWidget *control) : m_control(control) {}

DataLink::~DataLink()
{
    disconnectSource();
}

void DataLink::setDataSource(db::DataSource *source)
{
    if (m_source == source)
        return;
    disconnectSource();
    m_source = source;
    connectSource();
    reset();
}

void DataLink::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    reset();
}

void DataLink::bind(db::DataSource *source, const QString &fieldName)
{
    m_fieldName = fieldName;
    if (m_source == source) {
        reset();
        return;
    }
    setDataSource(source);
}

db::Dataset *DataLink::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

db::Field *DataLink::field() const
{
    db::Dataset *ds = dataset();
    if (!ds || !ds->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return ds->findField(m_fieldName);
}

void DataLink::setLinkReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    refreshReadOnly();
}

bool DataLink::canModify() const
{
    const db::Field *f = field();
    if (!f || m_readOnly || f->isReadOnly() || f->dataset()->isReadOnly())
        return false;
    // Without a current row there is nothing to change (an empty cellar): typing would only
    // meet the engine's refusal. A new row being entered is a current row.
    const db::Dataset *ds = f->dataset();
    return !ds->isEmpty() || ds->state() == db::DatasetState::Insert;
}

void DataLink::reset()
{
    m_modified = false;
    m_loading = true;
    try {
        db::Field *f = field();
        // A dataset without a current row reads as null; show nothing rather than a default.
        if (f && f->dataset()->isEmpty() && f->dataset()->state() != db::DatasetState::Insert)
            f = nullptr;
        readValue(f);
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    refreshReadOnly();
}

QString DataLink::fittedText(const db::Field &field, const QString &text) const
{
    if (!onTextCut || field.type() != db::FieldType::Alpha || field.size() <= 0 ||
        text.size() <= field.size())
        return text;
    QString stored = text.left(field.size());
    while (!stored.isEmpty() && stored.back().isSpace())
        stored.chop(1);
    onTextCut(stored);
    return stored;
}

void DataLink::commit()
{
    if (!m_modified)
        return;
    db::Field *f = field();
    db::Dataset *ds = dataset();
    if (!f || !ds || !ds->isEditing())
        return;
    m_writing = true;
    try {
        writeValue(*f);
    } catch (...) {
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_modified = false;
}

void DataLink::commitOnLeave()
{
    try {
        commit();
    } catch (...) {
        // Not at once: the focus is still on its way to the next control, and the message
        // about the refusal comes first.
        QTimer::singleShot(0, m_control, [this] {
            if (!m_modified || !m_control->isVisible() || !m_control->isEnabled())
                return;
            m_control->setFocus(Qt::OtherFocusReason);
            selectValue();
        });
        throw;
    }
}

bool DataLink::userChanged()
{
    if (m_loading)
        return false;
    bool editing = false;
    if (canModify()) {
        m_inUserChange = true;
        try {
            editing = m_source->edit();
        } catch (...) {
            m_inUserChange = false;
            reset();
            throw;
        }
        m_inUserChange = false;
    }
    if (!editing) {
        reset();
        return false;
    }
    m_modified = true;
    return true;
}

void DataLink::connectSource()
{
    if (!m_source)
        return;
    m_state = QObject::connect(m_source, &db::DataSource::stateChanged, m_control,
                               [this] { onStateChanged(); });
    m_data = QObject::connect(m_source, &db::DataSource::dataChanged, m_control,
                              [this](db::Field *f) { onDataChanged(f); });
    m_update = QObject::connect(m_source, &db::DataSource::updateData, m_control,
                                [this] { onUpdateData(); });
}

void DataLink::disconnectSource()
{
    QObject::disconnect(m_state);
    QObject::disconnect(m_data);
    QObject::disconnect(m_update);
}

void DataLink::onStateChanged()
{
    // Leaving edit state (post, cancel) reloads through dataChanged; here only the
    // read-only state and a closed dataset matter.
    db::Dataset *ds = dataset();
    if (!ds || !ds->isActive())
        reset();
    else
        refreshReadOnly();
}

void DataLink::onDataChanged(db::Field *changed)
{
    if (m_inUserChange || m_writing)
        return;
    if (changed && changed != field()) {
        // Lookup and calculated fields follow the fields they are made of.
        const db::Field *own = field();
        if (!own || own->kind() == db::Field::Data)
            return;
    }
    reset();
}

void DataLink::onUpdateData()
{
    commit();
}

void DataLink::refreshReadOnly()
{
    applyReadOnly(!canModify());
}

} // namespace dv::dbui
