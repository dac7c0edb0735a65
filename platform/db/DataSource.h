// Links one dataset to its data-aware controls (and to detail tables). Controls listen to the
// signals; a control that the user types into calls edit() (which starts editing only when
// autoEdit is on) and, before a post, every control writes its value back on updateData().
#pragma once

#include <QObject>
#include <QPointer>

namespace dv::db
{

class Dataset;
class Field;

class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }
    bool autoEdit = true;
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // Starts editing the current row when autoEdit is on and the dataset browses; returns
    // whether the dataset is now in edit or insert state.
    bool edit();

signals:
    // The dataset opened, closed or changed its state.
    void stateChanged();
    // field null: the current row changed (scroll, post, cancel, refresh); otherwise that
    // field's value changed.
    void dataChanged(dv::db::Field *field);
    // Controls write their pending text into their fields (sent before a post).
    void updateData();

private:
    friend class Dataset;
    QPointer<Dataset> m_dataset;
    bool m_enabled = true;
};

} // namespace dv::db
