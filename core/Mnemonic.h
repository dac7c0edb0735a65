// Captions carry the old convention: "&x" marks x as the mnemonic, "&&" stands for one "&".
// Qt reads the same convention on buttons, menu items, menus, check and radio buttons, group
// boxes and tab captions, but a label without a buddy, a list item, a memo line and a window
// title show every "&" as it stands. These helpers give each kind of widget the text that shows
// what the user always saw.
#pragma once

#include <QString>

class QObject;

// The caption without its marks: "&Datei" -> "Datei", "Scampi && Hummer" -> "Scampi & Hummer".
QString StripMnemonic(const QString &caption);
// A text shown as it stands on a widget that reads marks: every "&" doubled.
QString EscapeMnemonic(const QString &text);
// The caption for a label: with a buddy Qt reads the marks itself; without one they are
// removed and "&&" shows as "&".
QString LabelCaption(const QString &caption, bool hasBuddy);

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
