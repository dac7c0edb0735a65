// Buttons and menus that show the settings' tables: the currency of a price, a wine-type
// picture, the web-search engines.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QMenu;

// The button shows the currency's symbol, its hint the name, its "Tag" property the number.
// The number equal to the table's size wraps to 0 (stepping with Tag + 1); a number outside
// shows "Das angeforderte Währungsformat ist nicht verfügbar!" and leaves the button alone.
void SetCurrencyButton(QAbstractButton *button, int index);

// The button shows picture index of the list; its "Tag" property becomes index.
void SetGlyph(QAbstractButton *button, const QList<QIcon> &images, int index);

// Reloads the engines; when there are any, the menu is cleared and gets one item per engine of
// that language code: "Name - Description (LangCode)", its "Tag" property the entry's index,
// triggering onClick. Without engines the menu keeps its items.
void BuildWebSearchMenu(QMenu *menu, const QString &langCode,
                        const std::function<void(QAction *)> &onClick);
