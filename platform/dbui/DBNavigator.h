// Buttons that move through a dataset and edit it: first, prior, next, last, insert, delete,
// edit, post, cancel, refresh (object names "nbFirst" ... "nbRefresh"). Each button is enabled
// only when its step is possible in the dataset's current state and position.
//
// A click runs, in this order: beforeAction (false abandons the click silently), for Delete the
// standard question when confirmDelete is set (anything but OK abandons it), the step itself,
// and onClick. A window can thus ask its own question before a delete, or follow an insert with
// its own input, without knowing how the navigator is built.
#pragma once

#include "platform/db/DataSource.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <array>
#include <exception>
#include <functional>

namespace dv::dbui
{

class DBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh, Count };

    explicit DBNavigator(QWidget *parent = nullptr);
    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }
    QToolButton *button(Button b) const { return m_buttons[size_t(b)]; }
    // Shows only these buttons (all by default), in their usual order.
    void setVisibleButtons(const QList<Button> &buttons);
    // Runs a button's step (as a click does).
    void click(Button b);

    // Called before the step; returning false abandons the click.
    std::function<bool(Button)> beforeAction;
    // Called after the step (after an insert, the new row is there).
    std::function<void(Button)> onClick;
    // Asks deleteQuestion (OK and Cancel) before deleting; off by default.
    bool confirmDelete = false;
    QString deleteQuestion = QStringLiteral("Datensatz löschen?");
    // An error of a step started by a button (not by click()). Without a handler the error
    // travels on to the application. A silent stop (db::Abort) is never reported.
    std::function<void(const std::exception &)> onError;

private:
    void buttonClicked(Button b);
    void updateButtons();
    QPointer<db::DataSource> m_source;
    QMetaObject::Connection m_state, m_data;
    std::array<QToolButton *, Count> m_buttons{};
};

} // namespace dv::dbui
