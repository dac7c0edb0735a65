/*
 * Fills buttons and a menu from the program's shared tables: the currency list, a list of icons
 * and the web-search entries. Each function stores the chosen position in the widget's "Tag"
 * property so that handlers can read it back.
 */
#include "ui/Buttons.h"

#include "core/DVCurrency.h"
#include "platform/shell/Prompter.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

void SetCurrencyButton(QAbstractButton *button, int index)
{
    // Stepping past the last currency wraps to the first: with 3 currencies, index 3 becomes 0.
    // Any other index goes to CurrencyAt unchanged.
    const int n = int(Currencies.size());
    if (index == n)
        index = 0;
    const TMyCurrency *c = CurrencyAt(index);
    // The message is shown even when button is null, because the null test comes only after this
    // one.
    if (!c) {
        dv::shell::showMessage(
            QString::fromUtf8("Das angeforderte Währungsformat ist nicht verfügbar!"));
        return;
    }
    if (!button)
        return;
    button->setText(c->Symbol);
    button->setToolTip(c->Name);
    button->setProperty("Tag", index);
}

void SetGlyph(QAbstractButton *button, const QList<QIcon> &images, int index)
{
    if (!button)
        return;
    // An index outside the list clears the icon but is still stored as Tag: -1 with 5 images gives
    // no icon and Tag -1.
    button->setIcon(index >= 0 && index < images.size() ? images.at(index) : QIcon());
    button->setProperty("Tag", index);
}

void BuildWebSearchMenu(QMenu *menu, const QString &langCode,
                        const std::function<void(QAction *)> &onClick)
{
    int count = 0;
    LoadSaveWebSearch(count, 0);
    if (WebSearchEntries.empty() || !menu)
        return;
    menu->clear();
    for (size_t i = 0; i < WebSearchEntries.size(); ++i) {
        const TWebSearchRec &rec = WebSearchEntries[i];
        if (rec.LangCode != langCode)
            continue;
        QAction *item = menu->addAction(rec.Name + QStringLiteral(" - ") + rec.Description +
                                        QStringLiteral(" (") + rec.LangCode + QLatin1Char(')'));
        // Tag holds the index into the whole WebSearchEntries table, not the menu position,
        // because entries of other languages are skipped.
        item->setProperty("Tag", int(i));
        if (onClick)
            QObject::connect(item, &QAction::triggered, menu, [onClick, item] { onClick(item); });
    }
}
