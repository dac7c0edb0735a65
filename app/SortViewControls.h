// The sort views as the main window offers them: for each view its item in the Sort menu
// (component name and key, pressed with Ctrl+Alt) and the information page that its group nodes
// show. The window builds its Sort menu from this table, each item choosing its view, and the
// result tree takes the pages from it. What a view reads and how it groups and orders its wines
// is data/SortViewRows.
#pragma once

#include "app/DVMainControls.h"
#include "core/SortViewId.h"
#include "data/SortViewRows.h"

#include <Qt>

#include <array>

struct TSortViewControl {
    SortView::Id View;
    const char *MenuItem; // component name of the Sort menu item
    Qt::Key Key;          // its shortcut with Ctrl+Alt
    // The information page of the group nodes, in the window's table of controls (nullptr:
    // the view does not group).
    QWidget *TMainControls::*Page;
};

// The views in the order of the view box, one entry per view.
extern const std::array<TSortViewControl, SortViewCount> SortViewControls;

// The information page of the view's group nodes in the window of that table; nullptr for a
// view without one or outside the views.
QWidget *SortViewPage(const TMainControls &controls, int view);
