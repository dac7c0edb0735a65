/*
 * Sets and reads the visible caption of a Qt object by testing its kind in a fixed order: actions,
 * menus, buttons, group boxes, labels, then any other widget. A widget that is a page of a tab bar
 * has its caption as the tab's text, which tabOfPage finds; any other widget uses its window
 * title. SetCaption and CaptionOf test the kinds in the same order, so a caption one of them sets
 * is read back from the same place by the other.
 */
#include "ui/Captions.h"

#include "core/Mnemonic.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace
{

// A page is shown by a QTabWidget (through its stacked widget) or by a page control whose
// stacked widget sits beside a tab bar named "PageTabs"; a page that scrolls stands in the
// stack as its scroll area.
QTabBar *tabOfPage(const QWidget *page, int &index)
{
    // A scrolling page's parent is the scroll area's viewport, and the viewport's parent is the
    // area. The area, not the page, is the stack's entry, so it must be the widget passed to
    // indexOf.
    const QWidget *viewport = page->parentWidget();
    if (auto *scroll = viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
        scroll && scroll->widget() == page)
        page = scroll;
    auto *stack =
        page->parentWidget() ? qobject_cast<QStackedWidget *>(page->parentWidget()) : nullptr;
    if (!stack)
        return nullptr;
    if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
        index = tabs->indexOf(const_cast<QWidget *>(page));
        return tabs->tabBar();
    }
    if (QWidget *owner = stack->parentWidget()) {
        // Only a direct child of the stack's owner counts. The tab index is taken to be the page's
        // stack index, and the bar is returned only while it has more tabs than that index.
        if (auto *bar = owner->findChild<QTabBar *>(QStringLiteral("PageTabs"),
                                                    Qt::FindDirectChildrenOnly)) {
            index = stack->indexOf(const_cast<QWidget *>(page));
            return index < bar->count() ? bar : nullptr;
        }
    }
    return nullptr;
}

} // namespace

bool SetCaption(QObject *target, const QString &caption)
{
    if (!target)
        return false;
    // QMenu and the other kinds tested here are also QWidgets, so each is tested before the
    // general QWidget branch at the end. Moving that branch up would turn their captions into
    // window titles.
    if (auto *action = qobject_cast<QAction *>(target)) {
        action->setText(caption);
        return true;
    }
    if (auto *menu = qobject_cast<QMenu *>(target)) {
        menu->setTitle(caption);
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(target)) {
        button->setText(caption);
        return true;
    }
    if (auto *box = qobject_cast<QGroupBox *>(target)) {
        box->setTitle(caption);
        return true;
    }
    if (auto *label = qobject_cast<QLabel *>(target)) {
        // The label's text is run through LabelCaption, which is also told whether a buddy is set.
        // CaptionOf returns the label's text as it stands after this.
        label->setText(LabelCaption(caption, label->buddy() != nullptr));
        return true;
    }
    if (auto *widget = qobject_cast<QWidget *>(target)) {
        int index = -1;
        // A page of a tab bar shows its caption on its tab and not as a window title.
        if (QTabBar *bar = tabOfPage(widget, index)) {
            bar->setTabText(index, caption);
            return true;
        }
        // The "&" marks are removed for window titles, so CaptionOf returns such a title without
        // them.
        widget->setWindowTitle(StripMnemonic(caption));
        return true;
    }
    return false;
}

QString CaptionOf(const QObject *target)
{
    if (auto *action = qobject_cast<const QAction *>(target))
        return action->text();
    if (auto *menu = qobject_cast<const QMenu *>(target))
        return menu->title();
    if (auto *button = qobject_cast<const QAbstractButton *>(target))
        return button->text();
    if (auto *box = qobject_cast<const QGroupBox *>(target))
        return box->title();
    if (auto *label = qobject_cast<const QLabel *>(target))
        return label->text();
    if (auto *widget = qobject_cast<const QWidget *>(target)) {
        int index = -1;
        if (QTabBar *bar = tabOfPage(widget, index))
            return bar->tabText(index);
        return widget->windowTitle();
    }
    return QString();
}
