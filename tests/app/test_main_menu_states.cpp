// Every item of the main window's menus is on exactly when it can do something: in an empty
// cellar, with a wine shown, and while a new wine is typed.
#include "tests/app/test_eventloop_driver.h"
#include "tests/support/TypeText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMap>

namespace
{

class MenuStatesTest : public MainEventLoopTest
{
protected:
    // An item's name; a submenu's item goes by the menu's.
    static QString nameOf(const QAction *item)
    {
        return item->menu() ? item->menu()->objectName() : item->objectName();
    }
    // The items of a menu as the user sees them, opened, and those of its submenus, each
    // opened by a click on its item. Items of a list the program fills (skins, search engines)
    // have no name and are left out.
    void readOpenMenu(QMenu *menu, QMap<QString, bool> &seen)
    {
        for (QAction *item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible() || nameOf(item).isEmpty())
                continue;
            seen.insert(nameOf(item), item->isEnabled());
            QMenu *sub = item->menu();
            if (!sub)
                continue;
            if (!item->isEnabled()) {
                readClosedMenu(sub, seen);
                continue;
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            // The submenu comes up a moment after the click.
            for (int wait = 0; wait < 50 && !sub->isVisible(); ++wait)
                QTest::qWait(20);
            ASSERT_TRUE(sub->isVisible()) << nameOf(item).toStdString();
            readOpenMenu(sub, seen);
            QTest::keyClick(sub, Qt::Key_Escape);
        }
    }
    // A menu that cannot be opened: all its items are off to the user.
    static void readClosedMenu(QMenu *menu, QMap<QString, bool> &seen)
    {
        for (QAction *item : menu->actions()) {
            if (item->isSeparator() || !item->isVisible() || nameOf(item).isEmpty())
                continue;
            seen.insert(nameOf(item), false);
            if (item->menu())
                readClosedMenu(item->menu(), seen);
        }
    }
    QMap<QString, bool> shownItems()
    {
        QMap<QString, bool> seen;
        EXPECT_EQ(RunInEventLoop([&] {
                      for (QAction *title : form->menuBar()->actions()) {
                          QMenu *menu = title->menu();
                          seen.insert(menu->objectName(), title->isEnabled());
                          if (!title->isEnabled()) {
                              readClosedMenu(menu, seen);
                              continue;
                          }
                          readOpenMenu(openMenu(menu->objectName().toLatin1().constData()), seen);
                          closeMenu(menu);
                      }
                  }),
                  BodyDone);
        return seen;
    }
};

TEST_F(MenuStatesTest, EveryItemFollowsWhatItCanDo)
{
    // Each item and submenu: on in an empty cellar, with a wine shown (the first of two, no
    // stock, no label), while a new wine is typed.
    struct Item {
        const char *name;
        bool empty, wine, typing;
    };
    const Item items[] = {
        {"M_Datei", true, true, true},
        {"m_Datei_Datensicherung", true, true, false},
        {"m_Datei_Importieren", true, true, false},
        {"m_Datei_Export", true, true, false},
        {"m_ExcelEx95", true, true, false},
        {"m_ExcelEx97", true, true, false},
        {"m_PalmEx", false, false, false}, // no handheld library in the program folder
        {"m_Datei_Drucken", true, true, true},
        {"m_Datei_Druckassistent", true, true, false},
        {"m_Datei_Einstellungen", true, true, false},
        {"m_Datei_Beenden", true, true, true},

        {"M_Bearbeiten", true, true, true},
        {"m_Bearb_Kopieren", true, true, true},
        {"m_Bearb_Einfuegen", true, true, true},
        {"m_Bearb_Ausschneiden", true, true, true},
        {"m_Bearb_Zugangbuchen", false, true, true},   // a new wine is saved first
        {"m_Bearb_Abgangbuchen", false, false, false}, // nothing in stock
        {"m_Bearb_Duplizieren", false, true, false},
        {"m_Bearb_Adressen", true, true, true},
        {"m_Bearb_m_Erzeuger", true, true, true}, // the address book, also without a wine
        {"m_Bearb_m_Haendler", true, true, true},
        {"m_Bearb_Weinarten", true, true, true},
        {"m_Bearb_Bewert", true, true, true},
        {"m_Bearbeiten_m_DLG", true, true, true}, // the tasting cards, also without a wine
        {"m_Bearbeiten_m_20Punkte", true, true, true},
        {"m_Bearb_Etikett", true, true, true},
        {"puEtikett_einfuegen", false, false, false}, // the clipboard is empty
        {"puEtikett_kopieren", false, false, false},  // no label yet
        {"puEtikett_loeschen", false, false, false},
        {"puEtikett_einpassen", false, false, false},
        {"puEtikett_import", false, true, true},
        {"puEtikett_export", false, false, false},
        {"m_Bearb_Trinktemp", true, true, true}, // the temperature guide
        {"m_Bearb_CuvoraTagInfo", false, true, true},
        {"m_Bearb_Weintyp", false, true, true},
        {"m_WeinType1", false, true, true},
        {"m_WeinType2", false, true, true},
        {"m_WeinType3", false, true, true},
        {"m_WeinType4", false, true, true},
        {"m_WeinType5", false, true, true},
        {"m_WeinType6", false, true, true},
        {"m_WeinType7", false, true, true},
        {"m_WeinType8", false, true, true},

        {"M_Datensatz", true, true, true},
        {"m_Data_neu", true, true, false},
        {"m_Data_suchen", false, true, false},
        {"m_Data_erster", false, false, false},
        {"m_Data_zurueck", false, false, false},
        {"m_Data_vor", false, true, false},
        {"m_Data_letzter", false, true, false},
        {"m_Data_loeschen", false, true, false},
        {"m_Data_speichern", false, false, true},
        {"m_Data_Websuche", false, true, true}, // searches the wine's name

        {"M_Ansicht", true, true, false},
        {"m_Ans_NameSchutz", true, true, false},
        {"m_Ans_Jahrzahlen", true, true, false},
        {"m_Ans_Getrunken", true, true, false},
        {"m_Ans_Etikettpassen", true, true, false},
        {"m_Ans_WebSuche", true, true, false},
        {"m_ansicht_btn", true, true, false},

        {"M_Sortieren", false, true, false},
        {"m_sort_Auf", false, true, false},
        {"m_sort_Ab", false, true, false},
        {"m_Sort_Name", false, true, false},
        {"m_Sort_Bestand", false, true, false},
        {"m_Sort_Erzeuger", false, true, false},
        {"m_Sort_Gebiet", false, true, false},
        {"m_Sort_Haendler", false, true, false},
        {"m_Sort_Jahrgang", false, true, false},
        {"m_Sort_Kaufpreis", false, true, false},
        {"m_Sort_Lagerplatz", false, true, false},
        {"m_Sort_Land", false, true, false},
        {"m_Sort_Praedikat", false, true, false},
        {"m_Sort_Rebsorte", false, true, false},
        {"m_Sort_Speisen", false, true, false},
        {"m_Sort_Trinkreife", false, true, false},
        {"m_Sort_Weinart", false, true, false},
        {"m_Sort_Weintyp", false, true, false},

        {"M_Funktionen", true, true, true},
        {"m_Fkt_QuickBook", true, true, false},
        {"m_Fkt_Cuvora", true, true, true},
        {"m_Fkt_LGL", true, true, true},
        {"m_Fkt_Rebsorten", true, true, true},
        {"m_Fkt_Weinzitate", true, true, true},
        {"m_Fkt_Weinkunde", true, true, true},
        {"m_Fkt_EssenTrinken", true, true, true},
        {"m_Fkt_UpdateAssi", true, true, true},

        {"M_Statistik", false, true, true},
        {"m_Stat_Lagerwert", false, true, true},
        {"m_Stat_Weinflasch", false, true, true},
        {"m_Stat_Weintyp", false, true, true},
        {"m_Stat_Trinkreife", false, true, true},
        {"m_Stat_Verbrauch", false, true, true},

        {"M_Hilfe", true, true, true},
        {"m_Hilfe_Index", true, true, true},
        {"m_Hilfe_TipsTricks", true, true, true},
        {"m_Hilfe_WhatsNew", true, true, true},
        {"m_Hilfe_Hompage", true, true, true},
        {"m_Hilfe_m_Homepage", true, true, true},
        {"m_Hilfe_m_Support", true, true, true},
        {"m_Hilfe_m_FAQ", true, true, true},
        {"m_Hilfe_m_Handbuch", true, true, true},
        {"m_Hilfe_Info", true, true, true},
    };
    const auto check = [&](const char *state, bool Item::*column) {
        SCOPED_TRACE(state);
        const QMap<QString, bool> seen = shownItems();
        QStringList expected;
        for (const Item &item : items) {
            const QString name = QString::fromLatin1(item.name);
            expected << name;
            ASSERT_TRUE(seen.contains(name)) << item.name;
            EXPECT_EQ(seen.value(name), item.*column) << item.name;
            // What a shortcut of the item does follows the same state.
            if (auto *a = form->findChild<QAction *>(name); a && !a->menu() && item.*column) {
                EXPECT_TRUE(a->isEnabled()) << item.name;
            }
        }
        QStringList shown = seen.keys();
        expected.sort();
        EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(),
                  expected.join(QLatin1Char(' ')).toStdString())
            << "every item the menus show is in the table";
    };

    useProgramFolder(folder);
    QGuiApplication::clipboard()->clear();
    createModule();
    show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    check("leerer Keller", &Item::empty);
    // The shortcuts of the items that are off do nothing either.
    ASSERT_EQ(RunInEventLoop([&] {
                  QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
                  QTest::keyClick(form.get(), Qt::Key_Insert, Qt::ControlModifier);
              }),
              BodyDone);
    EXPECT_FALSE(damo->TWein.isEditing());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The user enters two wines.
    for (const char *name : {"Chianti", "Barolo"}) {
        ASSERT_EQ(RunInEventLoop([&] {
                      QTest::keyClick(form.get(), Qt::Key_F2);
                      dv::test::typeText(find("DBName"), QString::fromLatin1(name));
                      shell.prompter->answers << MsgResult::Yes;
                      QTest::keyClick(form.get(), Qt::Key_F10);
                  }),
                  BodyDone);
        ASSERT_FALSE(damo->TWein.isEditing()) << shell.prompter->shownTexts().toStdString();
    }
    ASSERT_EQ(RunInEventLoop([&] { clickNode(QStringLiteral("Barolo")); }), BodyDone);
    ASSERT_EQ(form->Controls().TreeViewWeine->indexOfTopLevelItem(
                  form->Controls().TreeViewWeine->currentItem()),
              0);
    check("ein Wein", &Item::wine);

    ASSERT_EQ(RunInEventLoop([&] {
                  QTest::keyClick(form.get(), Qt::Key_F2);
                  dv::test::typeText(find("DBName"), QStringLiteral("Amarone"));
              }),
              BodyDone);
    ASSERT_EQ(damo->TWein.state(), dv::db::DatasetState::Insert);
    check("neuer Wein", &Item::typing);

    // Cancelled, the first wine is shown again with its commands.
    ASSERT_EQ(RunInEventLoop([&] { QTest::keyClick(form.get(), Qt::Key_Escape); }), BodyDone);
    ASSERT_EQ(RunInEventLoop([&] { clickNode(QStringLiteral("Barolo")); }), BodyDone);
    check("abgebrochen", &Item::wine);
}

} // namespace
