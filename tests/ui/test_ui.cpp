// The widget helpers over the settings' tables: the currency button, the wine-type picture,
// the web-search menu.
#include "core/DVCurrency.h"
#include "core/DVSystem.h"
#include "platform/registry/RegKey.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"
#include "tests/support/WebSearchOracle.h"
#include "ui/Buttons.h"

#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using dv::registry::RegKey;
using dv::registry::Root;
using dv::test::WebSearchEngine;

namespace
{

// Fixture for tests that fill the process-wide currency and web-search tables on top of a
// temporary registry.
class UiRegistry : public dv::test::RegistryTest
{
protected:
    void TearDown() override
    {
        // These tables outlive a test, so entries left behind would change the next test's button
        // or menu.
        Currencies.clear();
        CurrencyList.clear();
        WebSearchEntries.clear();
    }
};

TEST_F(UiRegistry, CurrencyButtonButtonShowsTheCurrencyOrRefusesAnUnknownNumber)
{
    // One stored currency, "US-Dollar" with value "$=0,95". After InitCurrencies the button shows
    // it at index 1 and the euro at Tag 0, so the table holds two entries.
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Currency")), RegKey::Mode::Create)
        .writeString(QStringLiteral("US-Dollar"), QStringLiteral("$=0,95"));
    InitCurrencies(Root::CurrentUser);
    // Collects the message boxes shown while it lives in prompter->messages, which the test counts
    // to see refusals.
    dv::shell::ScriptedServices shell;
    QToolButton button;

    // The text comes from the value's part before "=", the tooltip from the name, and the index is
    // kept in the "Tag" property.
    SetCurrencyButton(&button, 1);
    EXPECT_EQ(button.text(), QStringLiteral("$"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("US-Dollar"));
    EXPECT_EQ(button.property("Tag").toInt(), 1);

    // Stepping past the last currency wraps to the euro.
    SetCurrencyButton(&button, 2);
    EXPECT_EQ(button.text(), QString::fromUtf8("€"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Euro"));
    EXPECT_EQ(button.property("Tag").toInt(), 0);
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    // 3 and -1 both lie outside the table: each is refused with a box and leaves the euro with Tag
    // 0, unlike index 2, which wrapped without a box.
    for (int index : {3, -1}) {
        SCOPED_TRACE(index);
        SetCurrencyButton(&button, index);
        EXPECT_EQ(button.text(), QString::fromUtf8("€"));
        EXPECT_EQ(button.property("Tag").toInt(), 0);
    }
    // Two boxes, one for 3 and one for -1.
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QString::fromUtf8("Das angeforderte Währungsformat ist nicht verfügbar!"));
}

TEST(Glyph, ShowsThePictureAndKeepsTheIndex)
{
    // Two solid-colour pictures, so the picture shown can be told apart by one pixel's colour.
    QPixmap red(8, 8), blue(8, 8);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    const QList<QIcon> images{QIcon(red), QIcon(blue)};
    QPushButton button;
    SetGlyph(&button, images, 1);
    EXPECT_EQ(button.property("Tag").toInt(), 1);
    // Pixel (2,2) of the shown icon is blue, proving the picture at index 1 was set and not only
    // the Tag.
    EXPECT_EQ(button.icon().pixmap(8, 8).toImage().pixelColor(2, 2), QColor(Qt::blue));
}

TEST_F(UiRegistry, WebSearchMenuListsTheEnginesOfTheLanguage)
{
    QMenu menu;
    menu.addAction(QStringLiteral("old item"));
    // count is only passed through by reference; its value is not checked.
    int count = 0;
    // No engines: the menu keeps its items.
    BuildWebSearchMenu(&menu, QStringLiteral("DE"), nullptr);
    ASSERT_EQ(menu.actions().size(), 1);

    WebSearchEntries = {
        WebSearchEngine(QStringLiteral("DE"), QStringLiteral("Zeta"),
                        QStringLiteral("zeta.example/?q=%s")),
        WebSearchEngine(QStringLiteral("EN"), QStringLiteral("Alpha"),
                        QStringLiteral("alpha.example/?q=%s")),
        WebSearchEngine(QStringLiteral("DE"), QStringLiteral("Mitte"),
                        QStringLiteral("mitte.example/%s")),
    };
    // The table is emptied right after this call, so the three entries counted at the end must
    // come back through BuildWebSearchMenu reloading what this call kept.
    LoadSaveWebSearch(count, 1);
    WebSearchEntries.clear();

    QList<int> clicked;
    // The old item is gone. Only the "DE" engines get items, in table order (Zeta before Mitte,
    // not sorted), each labelled "Name - Name Suche (LANG)".
    BuildWebSearchMenu(&menu, QStringLiteral("DE"),
                       [&](QAction *item) { clicked << item->property("Tag").toInt(); });
    const QList<QAction *> items = menu.actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Zeta - Zeta Suche (DE)"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Mitte - Mitte Suche (DE)"));
    // Mitte was third in the table; its Tag 2 shows that items keep their index in the full table,
    // counting the skipped English engine at 1.
    items[1]->trigger();
    EXPECT_EQ(clicked, QList<int>{2});
    // The English engine is loaded although it gets no item.
    EXPECT_EQ(WebSearchEntries.size(), 3u);
}

} // namespace
