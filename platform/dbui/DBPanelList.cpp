/*
 * Shows a dataset as a column of panels beside a vertical scroll bar, with m_top the zero-based
 * row in the first panel, while the dataset's recNo() counts from 1. follow() runs on every
 * stateChanged and dataChanged of the source and after each rebuild: it moves m_top so that the
 * current row stays in view, sets the scroll bar without triggering its handler, and repaints.
 * repaintPanels() hides the contents of panels past the last row, colours the current row's panel
 * and calls onPaintPanel for each filled panel. Mouse presses on any widget inside a panel reach
 * eventFilter() through watch() and make that panel's row current.
 */
#include "platform/dbui/DBPanelList.h"

#include "platform/db/Dataset.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace dv::dbui
{

DBPanelList::DBPanelList(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    m_selected = palette().color(QPalette::Highlight).lighter(160);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    m_area = new QWidget(this);
    auto *column = new QVBoxLayout(m_area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Panels of a fixed height stand at the top; the stretch takes what is left below them.
    column->addStretch(0);
    row->addWidget(m_area, 1);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    row->addWidget(m_scroll);
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        // Set while follow() moves the scroll bar itself, so that its own setValue does not move
        // the current record again.
        if (m_scrolling)
            return;
        m_top = value;
        // The current row follows into view, as the list always shows it.
        db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
        if (ds && ds->isActive() && !ds->isEditing()) {
            // With m_top 10 and 5 panels, a current row of 3 becomes recNo 11 (the first shown
            // row), and a current row of 20 becomes recNo 15 (the last shown row).
            const int cur = ds->recNo() - 1;
            if (cur < m_top)
                ds->setRecNo(m_top + 1);
            else if (cur >= m_top + rowCount())
                ds->setRecNo(m_top + rowCount());
        }
        repaintPanels();
    });
    // The list starts with five panels until setRowCount() or a panel height changes that.
    buildPanels(5);
}

void DBPanelList::setDataSource(db::DataSource *source)
{
    QObject::disconnect(m_state);
    QObject::disconnect(m_data);
    m_source = source;
    if (source) {
        m_state = connect(source, &db::DataSource::stateChanged, this, [this] { follow(); });
        m_data = connect(source, &db::DataSource::dataChanged, this, [this] { follow(); });
    }
    // A new source starts from its first row, unless follow() has to scroll to its current row.
    m_top = 0;
    follow();
}

void DBPanelList::setRowCount(int rows)
{
    // Counts below 1 become 1; an unchanged count skips the rebuild, which would delete the panels
    // together with the contents onCreatePanel built.
    rows = std::max(1, rows);
    if (rows != rowCount())
        buildPanels(rows);
}

void DBPanelList::setPanelHeight(int height)
{
    m_panelHeight = std::max(0, height);
    auto *column = static_cast<QVBoxLayout *>(m_area->layout());
    // The stretch is the column's last item.
    column->setStretch(column->count() - 1, m_panelHeight > 0 ? 1 : 0);
    for (QFrame *p : m_panels) {
        if (m_panelHeight > 0)
            p->setFixedHeight(m_panelHeight);
        else {
            // Undoes an earlier fixed height, so that the panel can grow again.
            p->setMinimumHeight(0);
            p->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    }
    fitRows();
}

void DBPanelList::setHeader(QWidget *header)
{
    delete m_header;
    m_header = header;
    if (header) {
        header->setParent(m_area);
        static_cast<QVBoxLayout *>(m_area->layout())->insertWidget(0, header);
    }
    fitRows();
}

void DBPanelList::fitRows()
{
    if (m_panelHeight <= 0)
        return;
    const QMargins margins = layout()->contentsMargins();
    // With a content height of 200, margins of 1 and 1 and a 22-pixel header, room is 176; panels
    // of 40 pixels give 4 rows, and a list lower than one panel still gets 1.
    const int room = contentsRect().height() - margins.top() - margins.bottom() -
                     (m_header ? m_header->sizeHint().height() : 0);
    setRowCount(std::max(1, room / m_panelHeight));
}

QSize DBPanelList::minimumSizeHint() const
{
    QSize least = QFrame::minimumSizeHint();
    if (m_panelHeight <= 0)
        return least;
    const QMargins margins = layout()->contentsMargins();
    // Counts both frame edges, the margins, the header, and the larger of one panel and the scroll
    // bar's own minimum.
    least.setHeight(2 * frameWidth() + margins.top() + margins.bottom() +
                    (m_header ? m_header->sizeHint().height() : 0) +
                    std::max(m_panelHeight, m_scroll->minimumSizeHint().height()));
    return least;
}

void DBPanelList::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitRows();
}

void DBPanelList::setOnCreatePanel(PanelCallback create)
{
    m_createPanel = std::move(create);
    buildPanels(rowCount());
}

void DBPanelList::buildPanels(int rows)
{
    // Deleting a panel also deletes the widgets inside it; rowCountChanged then tells the owner
    // that the panels are new.
    qDeleteAll(m_panels);
    m_panels.clear();
    for (int i = 0; i < rows; ++i) {
        auto *p = new QFrame(m_area);
        p->setAutoFillBackground(true);
        p->setFrameShape(QFrame::NoFrame);
        if (m_panelHeight > 0)
            p->setFixedHeight(m_panelHeight);
        // Before the stretch, which stays the column's last item.
        static_cast<QVBoxLayout *>(m_area->layout())->insertWidget(i + (m_header ? 1 : 0), p);
        // Shown with the list at once, not at the layout's later turn: the panels are filled
        // now.
        p->show();
        m_panels << p;
        if (m_createPanel)
            m_createPanel(*p, i);
        // Called after onCreatePanel, so that the widgets it put into the panel are filtered as
        // well; only children present at this point are watched.
        watch(p);
    }
    // Fills the new panels and brings the current row into view among them.
    follow();
    emit rowCountChanged(rows);
}

void DBPanelList::watch(QObject *object)
{
    object->installEventFilter(this);
    for (QObject *child : object->children())
        if (child->isWidgetType())
            watch(child);
}

void DBPanelList::setSelectedColor(const QColor &color)
{
    m_selected = color;
    repaintPanels();
}

int DBPanelList::panelIndex() const
{
    db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    if (!ds || !ds->isActive() || ds->isEmpty())
        return -1;
    // With recNo 13 and m_top 10 the current row is in panel 2; with 5 panels, recNo 16 gives 5,
    // which lies outside the panels, so the result is -1.
    const int at = ds->recNo() - 1 - m_top;
    return at >= 0 && at < rowCount() ? at : -1;
}

void DBPanelList::follow()
{
    db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    const int count = ds && ds->isActive() ? ds->recordCount() : 0;
    const int cur = count > 0 ? ds->recNo() - 1 : -1;
    // With 12 records and 5 panels the top stops at 7, so the last page is full; with fewer
    // records than panels it is 0.
    const int maxTop = std::max(0, count - rowCount());
    // A current row above the view becomes the first panel's row; one below it becomes the last
    // panel's row. With 5 panels, m_top 0 and row 8, m_top becomes 4. On an empty dataset cur is
    // -1, and neither branch applies.
    if (cur >= 0 && cur < m_top)
        m_top = cur;
    else if (cur >= m_top + rowCount())
        m_top = cur - rowCount() + 1;
    m_top = std::clamp(m_top, 0, maxTop);
    m_scrolling = true;
    m_scroll->setRange(0, maxTop);
    // A page step of one screenful of panels.
    m_scroll->setPageStep(rowCount());
    m_scroll->setValue(m_top);
    m_scrolling = false;
    repaintPanels();
}

void DBPanelList::repaintPanels()
{
    db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    const int count = ds && ds->isActive() ? ds->recordCount() : 0;
    const int current = panelIndex();
    for (int i = 0; i < rowCount(); ++i) {
        QFrame *p = m_panels.at(i);
        const int row = m_top + i;
        const bool shown = row < count;
        // Panels without a row stay empty: their contents are hidden.
        for (QObject *child : p->children())
            if (auto *w = qobject_cast<QWidget *>(child))
                w->setVisible(shown);
        QPalette pal = palette();
        // Panels that do not show the current row take the list's Base colour.
        pal.setColor(QPalette::Window, i == current ? m_selected : palette().color(QPalette::Base));
        p->setPalette(pal);
        if (shown && onPaintPanel) {
            // While the peek lives, through the callback only, the dataset's fields read this
            // panel's row.
            const db::Dataset::RowPeek peek(*ds, row);
            onPaintPanel(*p, i);
        }
    }
}

int DBPanelList::panelOf(QObject *object) const
{
    // Walks up from the widget that got the event to the panel that holds it; reaching the list
    // itself means the event came from no panel.
    for (QObject *o = object; o; o = o->parent()) {
        const int i = m_panels.indexOf(static_cast<QFrame *>(o));
        if (i >= 0)
            return i;
        if (o == this)
            break;
    }
    return -1;
}

bool DBPanelList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const int i = panelOf(watched);
        db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
        // Clicks on panels beyond the last row are ignored.
        if (i >= 0 && ds && ds->isActive() && m_top + i < ds->recordCount()) {
            // Takes the focus, so that arrow keys then go to keyPressEvent().
            setFocus();
            if (ds->recNo() != m_top + i + 1)
                ds->setRecNo(m_top + i + 1);
            if (event->type() == QEvent::MouseButtonDblClick)
                emit panelDoubleClicked(i);
        }
    }
    // The event is not consumed: the widget that was clicked still gets it.
    return QFrame::eventFilter(watched, event);
}

void DBPanelList::keyPressEvent(QKeyEvent *event)
{
    db::Dataset *ds = m_source ? m_source->dataset() : nullptr;
    // While a row is being edited, arrow keys go to the base class and the record stays where it
    // is.
    if (ds && ds->isActive() && !ds->isEditing()) {
        if (event->key() == Qt::Key_Down) {
            ds->next();
            return;
        }
        if (event->key() == Qt::Key_Up) {
            ds->prior();
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

} // namespace dv::dbui
