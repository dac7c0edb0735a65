// The common part of every data-aware control: the link to one field of the dataset behind a
// data source. A control is an ordinary Qt widget that also derives from DataLink and
// implements the three hooks:
//
//   readValue(field)   shows the field's value (nullptr: no current row, closed or unbound:
//                      the control shows empty)
//   writeValue(field)  stores the value the user entered
//   applyReadOnly(ro)  lets the user change the value or not
//
// The link does the rest: the control shows the current row after every scroll, post, cancel
// and refresh; a change by the user first puts the dataset into edit state (only when the
// data source's autoEdit allows it; otherwise the change is taken back); before a post every
// modified control writes its value into its field; a control is read-only while its dataset is
// closed, read-only or without a current row (empty, and no new row being entered), its field
// is read-only (auto-increment, lookup, calculated), or the control's own flag
// (setLinkReadOnly) is set.
#pragma once

#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <QWidget>
#include <functional>

namespace dv::dbui
{

class DataLink
{
public:
    explicit DataLink(QWidget *control);
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }
    void setDataField(const QString &fieldName);
    QString dataField() const { return m_fieldName; }
    // Source and field in one call.
    void bind(db::DataSource *source, const QString &fieldName);

    db::Dataset *dataset() const;
    // The bound field of the open dataset; nullptr when unbound, closed or the name is unknown.
    db::Field *field() const;

    // Set, a text that is longer than the field holds is not refused while the user types: it
    // is stored cut to the field's size, without blanks at its end, and the function gets the
    // stored text, so that the user is told. Unset, the control takes no more characters than
    // the field holds.
    std::function<void(const QString &stored)> onTextCut;

    void setLinkReadOnly(bool readOnly);
    bool isLinkReadOnly() const { return m_readOnly; }
    // Whether the user may change the value now (see the header comment).
    bool canModify() const;
    // Whether the control holds a value the user changed and that is not yet in the field.
    bool hasPendingChange() const { return m_modified; }

    // Shows the field's value again, dropping a change not yet written.
    void reset();
    // Writes a pending change into the field now (the control loses the focus, a list item
    // is chosen). Engine errors (a value out of range, a text that is no number) reach the
    // caller; the change stays pending.
    void commit();

protected:
    // commit() as the user leaves the control. A value the field refuses keeps the user in
    // the control: once the refusal is shown (the error goes on to the caller), the control
    // takes the focus back with its text selected, so that the next keys type over it rather
    // than go to another control.
    void commitOnLeave();
    // Selects the whole text the control shows (for commitOnLeave).
    virtual void selectValue() {}

    // The text as the field stores it (see onTextCut).
    QString fittedText(const db::Field &field, const QString &text) const;

    virtual void readValue(const db::Field *field) = 0;
    virtual void writeValue(db::Field &field) { (void)field; }
    virtual void applyReadOnly(bool readOnly) { (void)readOnly; }

    // To be called by the control when the user changed its value. Puts the dataset into edit
    // state; returns false, and shows the field's value again, when that is not possible.
    bool userChanged();
    // True while the link fills the control (its own change signals are to be ignored).
    bool loading() const { return m_loading; }
    QWidget *control() const { return m_control; }

private:
    void connectSource();
    void disconnectSource();
    void onStateChanged();
    void onDataChanged(db::Field *changed);
    void onUpdateData();
    void refreshReadOnly();

    QWidget *m_control;
    QPointer<db::DataSource> m_source;
    QString m_fieldName;
    QMetaObject::Connection m_state, m_data, m_update;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_loading = false;
    bool m_inUserChange = false;
    bool m_writing = false;
};

} // namespace dv::dbui
