// Captions carry the old convention: "&x" marks x as the mnemonic, "&&" stands for one "&".
// Qt reads the same convention on buttons, menu items, menus, check and radio buttons, group
// boxes and tab captions, but a label without a buddy, a list item, a memo line and a window
// title show every "&" as it stands. These helpers give each kind of widget the text that shows
// what the user always saw; ui/Captions.h sets them on the widgets.
#pragma once

#include <QString>

// The caption without its marks: "&Datei" -> "Datei", "Scampi && Hummer" -> "Scampi & Hummer".
QString StripMnemonic(const QString &caption);
// A text shown as it stands on a widget that reads marks: every "&" doubled.
QString EscapeMnemonic(const QString &text);
// The caption for a label: with a buddy Qt reads the marks itself; without one they are
// removed and "&&" shows as "&".
QString LabelCaption(const QString &caption, bool hasBuddy);
