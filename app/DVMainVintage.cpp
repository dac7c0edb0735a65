// The vintage-table page TSJahrgang of the main window: the rated vintages of the year chosen
// in the tree, of one country or of all, the year cells in their maturity colours.
#include "app/DVMain.h"

#include "core/Colors.h"
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "data/DVDBUnit.h"
#include "data/DVStatistics.h"
#include "dialogs/DVTree.h"
#include "platform/dbui/DBControls.h"
#include "platform/dbui/DBGrid.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTreeWidget>

#include <functional>
#include <utility>

namespace
{

// The memos of the page pass the focus on to the grid as soon as they get it.
class FocusToGrid : public QObject
{
public:
    // Parented to the form, so the filter is deleted with it; the callback runs on each focus-in
    // of any watched object.
    FocusToGrid(QObject *form, std::function<void()> toGrid)
        : QObject(form), m_toGrid(std::move(toGrid))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_toGrid();
        // The base filter does not consume the event, so the memo still receives its focus event
        // before the callback moves the focus away.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_toGrid;
};

} // namespace

void TMainForm::ConnectVintagePage()
{
    auto *countries = m_ui.cbJahrFilter;
    connect(countries, &QComboBox::currentIndexChanged, this, [this] { cbJahrFilterChange(); });
    connect(m_ui.m_KarteiAnsicht, &QAction::triggered, this, [this] { m_KarteiAnsichtClick(); });

    auto *grid = m_ui.DBGridJahre;
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Returns true only for column 3, which is painted in full here; column 1 gets just its
    // background and pen.
    grid->onDrawColumnCell = [this](QPainter &painter, const QRect &rect, int row, int column,
                                    bool selected) {
        return DBGridJahreDrawColumnCell(painter, rect, row, column, selected);
    };
    // One filter object serves all four memos.
    auto *focus = new FocusToGrid(this, [this] { NoEnterForMemos(); });
    for (QPlainTextEdit *memo : std::initializer_list<QPlainTextEdit *>{m_ui.Memo9, m_ui.Memo10,
                                                                        m_ui.Memo13, m_ui.DBMemo4})
        memo->installEventFilter(focus);

    // The vintage chart may have changed since the page showed last (the country, region and
    // site assistant keeps it): the list of countries follows.
    connect(PageControl, &TPageControl::changed, this, [this] {
        if (PageControl->activePage() != m_ui.TSJahrgang)
            return;
        auto *box = m_ui.cbJahrFilter;
        // Index 0 is the "Alle" entry, so an empty string means all countries were chosen.
        const QString chosen = box->currentIndex() > 0 ? box->currentText() : QString();
        FillVintageCountryFilter();
        // The refill leaves the box on index 0 with signals blocked. If the country is found again
        // (e.g. at index 2), setting that index emits currentIndexChanged and refilters. If it is
        // gone (findText gives -1), the box stays on "Alle", and the filter is redone by hand so
        // the table drops the vanished country.
        const int again = chosen.isEmpty() ? 0 : box->findText(chosen);
        if (again > 0)
            box->setCurrentIndex(again);
        else if (!chosen.isEmpty())
            cbJahrFilterChange();
    });
}

void TMainForm::FillVintageCountryFilter()
{
    // Does nothing while the database is closed; the box keeps its old items.
    TDaMo *dm = DataModule();
    if (!dm || !dm->DbDV.isOpen())
        return;
    const QStringList countries = RatedCountries(dm->DbDV);
    auto *box = m_ui.cbJahrFilter;
    {
        // Without the blocker, each clear and add would fire cbJahrFilterChange.
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItem(LangText(41011, "Alle"));
        box->addItems(countries);
        box->setCurrentIndex(0);
    }
    // The filter text itself is set by FilterVintageTable.
    dm->QJahrTab.setFiltered(true);
    auto *grid = m_ui.DBGridJahre;
    // Guarded because a grid with no columns has no column 0 to size.
    if (grid->model().columnCount() > 0)
        grid->setColumnWidth(0, 280);
}

void TMainForm::FilterVintageTable(int year)
{
    TDaMo *dm = DataModule();
    if (!dm)
        return;
    const auto *box = m_ui.cbJahrFilter;
    dm->QJahrTab.setFilter(
        VintageFilterText(year, box->currentIndex() > 0 ? box->currentText() : QString()));
}

void TMainForm::cbJahrFilterChange()
{
    // With no current tree item the year passed is 0.
    const TNodeData *node = NodeData(TreeViewWeine->currentItem());
    FilterVintageTable(node ? node->Year : 0);
}

bool TMainForm::DBGridJahreDrawColumnCell(QPainter &painter, const QRect &rect, int row, int column,
                                          bool selected)
{
    (void)row;
    TDaMo *dm = DataModule();
    if (!dm || !dm->QJahrTab.isActive())
        return false;
    const QPalette &colours = palette();
    if (column == 1) {
        const dv::db::Field *maturity = dm->QJahrTab.field(QStringLiteral("j_trinkreife"));
        // The maturity value maps to a colour stored in BGR order, which is converted before
        // filling.
        painter.fillRect(rect, ColorFromBGR(MaturityColorOf(maturity->asInteger())));
        painter.setPen(colours.color(QPalette::WindowText));
        return false;
    }
    if (column == 3) {
        painter.fillRect(rect, colours.color(selected ? QPalette::Highlight : QPalette::Base));
        // The memo shows below the grid; its column only tells that there is one.
        if (!dm->QJahrTab.field(QStringLiteral("j_memo"))->isNull()) {
            const QIcon icon = style()->standardIcon(QStyle::SP_FileDialogInfoView);
            // The icon is at most 16 pixels and shrinks with the row, leaving a 1-pixel margin (a
            // 14-pixel row gives a 12-pixel icon).
            const int size = std::min(16, rect.height() - 2);
            painter.drawPixmap(rect.left() + 20, rect.top() + 1, icon.pixmap(size, size));
        }
        return true;
    }
    return false;
}

void TMainForm::NoEnterForMemos()
{
    m_ui.DBGridJahre->setFocus();
}

void TMainForm::m_KarteiAnsichtClick()
{
    // showPage emits changed even when the page is already active, so the country list is
    // refreshed on every click.
    PageControl->showPage(m_ui.TSJahrgang);
}
