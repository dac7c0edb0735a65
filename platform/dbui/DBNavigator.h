// Buttons that move through a dataset and edit it: first, prior, next, last, insert, delete,
// edit, post, cancel, refresh (object names "nbFirst" ... "nbRefresh"). Each button is enabled
// only when its step is possible in the dataset's current state and position.
#pragma once

#include "platform/db/DataSource.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <array>

namespace dv::dbui {

class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, Count };

    explicit DBNavigator(QWidget *parent = nullptr);
    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }
    QToolButton *button(Button b) const { return m_buttons[size_t(b)]; }
    // Runs a button's step (as a click does).
    void click(Button b);

private:
    void updateButtons();
    QPointer<db::DataSource> m_source;
    QMetaObject::Connection m_state, m_data;
    std::array<QToolButton *, Count> m_buttons{};
};

} // namespace dv::dbui
