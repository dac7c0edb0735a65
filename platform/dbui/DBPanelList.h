// A list of equal panels, one per row of a dataset, rowCount() of them visible at a time with a
// scroll bar beside them: the panel list of the cellar-book page. The owner builds the
// contents of each panel once (onCreatePanel) and fills them for the row a panel shows
// (onPaintPanel, called while the dataset's fields read that row). The panel of the current
// row has the selection colour; clicking a panel makes its row current; the list keeps the
// current row in view when the dataset scrolls.
#pragma once

#include "platform/db/DataSource.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QScrollBar>

#include <functional>

namespace dv::dbui
{

class DBPanelList : public QFrame
{
    Q_OBJECT
public:
    explicit DBPanelList(QWidget *parent = nullptr);

    void setDataSource(db::DataSource *source);
    db::DataSource *dataSource() const { return m_source; }

    // Number of panels shown at a time (at least 1); a new number rebuilds the panels.
    void setRowCount(int rows);
    // Panels of this height in pixels, as many of them as the list's height holds (at least
    // one), stacked from the top; 0 (the default): the panels share the list's height and
    // their number stays as set.
    void setPanelHeight(int height);
    int panelHeight() const { return m_panelHeight; }
    // A heading above the panels, inside the list's frame, so that it lines up with them; the
    // list keeps it.
    void setHeader(QWidget *header);
    QWidget *header() const { return m_header; }
    int rowCount() const { return int(m_panels.size()); }
    QFrame *panel(int index) const { return m_panels.value(index); }
    // The panel that shows the current row, -1 when none does.
    int panelIndex() const;
    // The view position of the row in the first panel.
    int topRow() const { return m_top; }
    void setSelectedColor(const QColor &color);
    QColor selectedColor() const { return m_selected; }
    QScrollBar *scrollBar() const { return m_scroll; }
    // With panels of a fixed height: the heading and one panel, however many the list holds
    // now, so that a list made higher can be made lower again.
    QSize minimumSizeHint() const override;

    using PanelCallback = std::function<void(QFrame &panel, int panelIndex)>;
    // Builds the contents of a new panel; setting it builds the panels again with it.
    void setOnCreatePanel(PanelCallback create);
    PanelCallback onPaintPanel;

    // Fills every panel again.
    void repaintPanels();

signals:
    void panelDoubleClicked(int panelIndex);
    // The panels were built again, rows of them.
    void rowCountChanged(int rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int panelOf(QObject *object) const;
    void follow();
    void watch(QObject *object);
    void buildPanels(int rows);
    void fitRows();
    PanelCallback m_createPanel;
    QPointer<db::DataSource> m_source;
    QMetaObject::Connection m_state, m_data;
    QList<QFrame *> m_panels;
    QWidget *m_area = nullptr;
    QWidget *m_header = nullptr;
    QScrollBar *m_scroll = nullptr;
    QColor m_selected;
    int m_top = 0;
    int m_panelHeight = 0;
    bool m_scrolling = false;
};

} // namespace dv::dbui
