// Captions set on widgets by their kind, in the old convention of "&" marks (core/Mnemonic.h).
#pragma once

#include <QString>

class QObject;

// Sets the caption of a widget, action, menu or page by its kind:
//  - QAction, QMenu, QAbstractButton (push, tool, check and radio buttons), QGroupBox: as it
//    stands (Qt reads the marks the same way);
//  - QLabel: LabelCaption;
//  - a page of a tab bar (a widget shown in a QTabWidget or a TPageControl): the tab's text;
//  - any other widget: its window title, with the marks removed.
// Returns false when the object is of no kind that shows a caption.
bool SetCaption(QObject *target, const QString &caption);
// The caption a target shows now, in the same convention (for tests and the language switch).
QString CaptionOf(const QObject *target);
