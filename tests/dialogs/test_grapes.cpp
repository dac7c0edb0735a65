// The grape-variety dialog: the tree in its four filters, the detail lists and the synonym
// jump, the five slots with their picks and the blend they give back, a posted grape announced by
// the data module.
#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "dialogs/DVSorten.h"
#include "tests/data/test_damo_fixture.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace
{

// Collects the column-0 text of each top-level item of TreeViewSorten in display order, so a test
// can compare the visible nodes against an expected list in name order.
QStringList NodeTexts(TSorten_Dlg &d)
{
    auto *tree = d.findChild<QTreeWidget *>(QStringLiteral("TreeViewSorten"));
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

QTreeWidget *Tree(TSorten_Dlg &d)
{
    return d.findChild<QTreeWidget *>(QStringLiteral("TreeViewSorten"));
}

// Returns the texts of the named list widget in row order. When bold is given, each text whose
// item font is bold is also appended to it, which is how the tests pick out the origin country and
// the marked parent synonym.
QStringList ListItems(TSorten_Dlg &d, const char *name, QStringList *bold = nullptr)
{
    auto *list = d.findChild<QListWidget *>(QString::fromLatin1(name));
    QStringList items;
    for (int i = 0; i < list->count(); ++i) {
        items << list->item(i)->text();
        if (bold && list->item(i)->font().bold())
            *bold << list->item(i)->text();
    }
    return items;
}

// Slots are numbered 1 to 5 and found by object name, so k selects one of Edit_Rebsorte1 to
// Edit_Rebsorte5, and the percentage helper below one of SpinRebsorte1 to SpinRebsorte5.
QLineEdit *SlotName(TSorten_Dlg &d, int k)
{
    return d.findChild<QLineEdit *>(QStringLiteral("Edit_Rebsorte%1").arg(k));
}
QSpinBox *SlotPercent(TSorten_Dlg &d, int k)
{
    return d.findChild<QSpinBox *>(QStringLiteral("SpinRebsorte%1").arg(k));
}
// Reports whether the QAction with this object name is enabled; the navigation and record actions
// are checked this way rather than through their buttons.
bool Enabled(TSorten_Dlg &d, const char *item)
{
    return d.findChild<QAction *>(QString::fromLatin1(item))->isEnabled();
}
QToolButton *Button(TSorten_Dlg &d, const char *name)
{
    return d.findChild<QToolButton *>(QString::fromLatin1(name));
}

} // namespace

class GrapeDialogTest : public dv::test::DaMoTest
{
protected:
    void SetUp() override
    {
        DaMoTest::SetUp();
        // Three countries with their ISO3 codes let the country list show names; no country row
        // exists for XYZ.
        for (const auto &[name, iso] : {std::pair{"Frankreich", "FRA"}, std::pair{"Italien", "ITA"},
                                        std::pair{"Österreich", "AUT"}})
            insert(QStringLiteral("WLand"), {{QStringLiteral("L_Name"), QString::fromUtf8(name)},
                                             {QStringLiteral("L_ISO3"), QString::fromUtf8(iso)}});
        // Only Merlot and Cabernet Sauvignon keep their row ids, for SelectById, PickForWine and
        // the VarietyID checks. The five rows cover red, white, two synonym rows and an origin
        // code without a country.
        merlot = grape("Merlot", true, false, false, "Merlot Noir, Bigney", "FRA, ITA", "FRA");
        grape("Grüner Veltliner", false, true, false, "Weißgipfler", "AUT", "AUT");
        // In the two synonym rows the synonyms field names the main variety with a trailing "!",
        // and the detail test expects that entry in bold.
        grape("Merlot Noir", true, false, true, "Merlot!", "FRA", "");
        grape("Weißgipfler", false, true, true, "Grüner Veltliner!", "AUT", "");
        cabernet = grape("Cabernet Sauvignon", true, false, false, "", "FRA, XYZ", "XYZ");
        // createModule runs after the inserts, so the module is built over the filled tables.
        createModule();
    }

    // Inserts one WSorten row and returns its id. countries is a comma-separated list of ISO3
    // codes; origin is a single code, or empty for the synonym rows.
    int grape(const char *name, bool red, bool white, bool synonym, const char *synonyms,
              const char *countries, const char *origin)
    {
        return int(insert(QStringLiteral("WSorten"),
                          {{QStringLiteral("S_Name"), QString::fromUtf8(name)},
                           {QStringLiteral("S_Rot"), red},
                           {QStringLiteral("S_Weiss"), white},
                           {QStringLiteral("S_IsSyno"), synonym},
                           {QStringLiteral("S_Synonyme"), QString::fromUtf8(synonyms)},
                           {QStringLiteral("S_Vorkommen"), QString::fromUtf8(countries)},
                           {QStringLiteral("S_Origin"), QString::fromUtf8(origin)},
                           {QStringLiteral("S_Text"), QStringLiteral("Beschreibung")}}));
    }

    // Reads S_Name from the module's grape table, so it tells which row the dialog has made
    // current.
    QString currentGrape() { return damo->TSorten.field(QStringLiteral("S_Name"))->asString(); }

    int merlot = 0;
    int cabernet = 0;
};

TEST_F(GrapeDialogTest, FiltersListTheirVarietiesAndNavigationFollowsTheNode)
{
    TSorten_Dlg d(nullptr, damo.get());
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Rebsorten-Datenbank"));
    EXPECT_EQ(d.StatusText(2), QStringLiteral(" Filter: - ohne -"));

    // Each case holds a filter mode, the node texts expected in name order and the status text.
    // Mode 0 comes last, so the code after the loop works on all five nodes.
    const struct {
        int mode;
        QStringList nodes;
        const char *filterText;
    } cases[] = {
        {1, {"Cabernet Sauvignon", "Merlot", "Merlot Noir"}, " Filter: Rotweintrauben"},
        {2, {"Grüner Veltliner", "Weißgipfler"}, " Filter: Weißweintrauben"},
        {3, {"Cabernet Sauvignon", "Grüner Veltliner", "Merlot"}, " Filter: Ohne Synonyme"},
        {0,
         {"Cabernet Sauvignon", "Grüner Veltliner", "Merlot", "Merlot Noir", "Weißgipfler"},
         " Filter: - ohne -"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // Each switch rebuilds the tree and selects its first node, so the position restarts at
        // "1/N", bd_Erster is disabled and bd_Letzter stays enabled.
        d.m_Filter_AlleClick(c.mode);
        EXPECT_EQ(d.FilterMode(), c.mode);
        EXPECT_EQ(NodeTexts(d), c.nodes);
        EXPECT_EQ(d.StatusText(2), QString::fromUtf8(c.filterText));
        // The first node is selected and is the grape table's current row.
        EXPECT_EQ(currentGrape(), c.nodes.front());
        EXPECT_EQ(d.StatusText(0), QStringLiteral("1/%1").arg(c.nodes.size()));
        EXPECT_FALSE(Enabled(d, "bd_Erster"));
        EXPECT_TRUE(Enabled(d, "bd_Letzter"));
    }

    // Synonyms in grey, varieties in the text colour.
    const QTreeWidgetItem *synonym = Tree(d)->topLevelItem(3);
    // With all five nodes shown, index 3 is the synonym row Merlot Noir and index 2 is Merlot. The
    // grey is the palette's disabled window-text colour, so it follows the palette rather than a
    // fixed colour.
    EXPECT_EQ(synonym->foreground(0).color(),
              d.palette().color(QPalette::Disabled, QPalette::WindowText));
    EXPECT_EQ(Tree(d)->topLevelItem(2)->foreground(0).color(),
              d.palette().color(QPalette::WindowText));

    // bd_Letzter moves to the fifth node, Weißgipfler. There bd_Vorwaerts is disabled and the
    // position reads "5/5".
    d.bd_LetzterClick();
    EXPECT_EQ(currentGrape(), QStringLiteral("Weißgipfler"));
    EXPECT_EQ(d.StatusText(0), QStringLiteral("5/5"));
    EXPECT_TRUE(Enabled(d, "bd_Zurueck"));
    EXPECT_FALSE(Enabled(d, "bd_Vorwaerts"));
    d.bd_VorwaertsClick(); // disabled: nothing
    EXPECT_EQ(d.StatusText(0), QStringLiteral("5/5"));
    // One step back from 5/5 lands on node 4, Merlot Noir, and enables both bd_Erster and
    // bd_Vorwaerts again.
    d.bd_ZurueckClick();
    EXPECT_EQ(currentGrape(), QStringLiteral("Merlot Noir"));
    EXPECT_TRUE(Enabled(d, "bd_Erster") && Enabled(d, "bd_Vorwaerts"));
    // New, delete, print and save never work here.
    for (const char *item : {"bd_Neu", "bd_Loeschen", "bd_Drucken", "bd_Speichern"})
        EXPECT_FALSE(Enabled(d, item)) << item;

    // A single node: the rule of the last node wins.
    d.SetNavigationState(1, 1);
    EXPECT_TRUE(Enabled(d, "bd_Erster") && Enabled(d, "bd_Zurueck"));
    EXPECT_FALSE(Enabled(d, "bd_Vorwaerts") || Enabled(d, "bd_Letzter"));
    // After a reject the grape table is left without the filter the dialog applied.
    d.reject();
    EXPECT_FALSE(damo->TSorten.isFiltered());
}

TEST_F(GrapeDialogTest, DetailListsSynonymsAndCountriesAndJumpsToTheParentAndBack)
{
    TSorten_Dlg d(nullptr, damo.get());
    d.show();
    // SelectVarietyByName returns whether a node was found and selected; the test stops here if
    // Merlot cannot be reached.
    ASSERT_TRUE(d.SelectVarietyByName(QStringLiteral("Merlot")));
    QStringList bold;
    // The synonyms "Merlot Noir, Bigney" come back split and in name order, with the space inside
    // a name made non-breaking.
    EXPECT_EQ(ListItems(d, "ListBox1"),
              (QStringList{"Bigney", QStringLiteral("Merlot\u00A0Noir")}));
    // FRA and ITA are shown as their WLand names, and only the origin code FRA is bold.
    EXPECT_EQ(ListItems(d, "ListBox2", &bold), (QStringList{"Frankreich", "Italien"}));
    EXPECT_EQ(bold, QStringList{"Frankreich"});
    // Merlot is not a synonym row, so it has no parent to jump to.
    EXPECT_FALSE(Button(d, "SBGoToSyno")->isEnabled());

    // An unknown country stays a code, and is the origin here.
    d.SelectById(cabernet);
    bold.clear();
    EXPECT_EQ(ListItems(d, "ListBox2", &bold), (QStringList{"Frankreich", "XYZ"}));
    EXPECT_EQ(bold, QStringList{"XYZ"});

    ASSERT_TRUE(d.SelectVarietyByName(QStringLiteral("Merlot Noir")));
    bold.clear();
    EXPECT_EQ(ListItems(d, "ListBox1", &bold), QStringList{"Merlot!"});
    EXPECT_EQ(bold, QStringList{"Merlot!"});
    ASSERT_TRUE(Button(d, "SBGoToSyno")->isEnabled());
    EXPECT_FALSE(Button(d, "SBBackToSynco")->isEnabled());
    // The jump goes from the synonym row Merlot Noir to Merlot and only then enables
    // SBBackToSynco. That button returns to the synonym and disables itself again.
    Button(d, "SBGoToSyno")->click();
    EXPECT_EQ(currentGrape(), QStringLiteral("Merlot"));
    ASSERT_TRUE(Button(d, "SBBackToSynco")->isEnabled());
    Button(d, "SBBackToSynco")->click();
    EXPECT_EQ(currentGrape(), QStringLiteral("Merlot Noir"));
    EXPECT_FALSE(Button(d, "SBBackToSynco")->isEnabled());

    // A filter change gives up the way back.
    Button(d, "SBGoToSyno")->click();
    ASSERT_TRUE(Button(d, "SBBackToSynco")->isEnabled());
    d.m_Filter_AlleClick(1);
    EXPECT_FALSE(Button(d, "SBBackToSynco")->isEnabled());
    // Weißgipfler is white, so it has no node under the red filter, and the name search fails.
    EXPECT_FALSE(d.SelectVarietyByName(QStringLiteral("Weißgipfler")));
    d.reject();
}

TEST_F(GrapeDialogTest, OtherLanguagesShowDigraphsAndReachTheExactRow)
{
    // The global Language is swapped for one with filter EN and restored after the inner scope,
    // where the dialog is destroyed.
    TDVLanguage english(folder);
    english.Filter = QStringLiteral("EN");
    TDVLanguage *previous = Language;
    Language = &english;
    {
        TSorten_Dlg d(nullptr, damo.get());
        d.show();
        // Under EN the node texts spell ü as ue and ß as ss. The table rows keep the stored
        // spelling, as currentGrape shows.
        EXPECT_EQ(NodeTexts(d), (QStringList{"Cabernet Sauvignon", "Gruener Veltliner", "Merlot",
                                             "Merlot Noir", "Weissgipfler"}));
        Tree(d)->setCurrentItem(Tree(d)->topLevelItem(1));
        EXPECT_EQ(currentGrape(), QStringLiteral("Grüner Veltliner"));
        EXPECT_EQ(ListItems(d, "ListBox1"), QStringList{"Weissgipfler"});
        // The stored name and the shown text both find the node.
        EXPECT_TRUE(d.SelectVarietyByName(QStringLiteral("Weißgipfler")));
        // The synonym list shows the parent in its digraph form, with the non-breaking space and
        // the "!" marker.
        EXPECT_EQ(ListItems(d, "ListBox1"), QStringList{"Gruener\u00A0Veltliner!"});
        // The jump from Weißgipfler reaches its main variety, Grüner Veltliner.
        Button(d, "SBGoToSyno")->click();
        EXPECT_EQ(currentGrape(), QStringLiteral("Grüner Veltliner"));
        // A slot takes the node's shown text rather than the stored name, so slot 2 receives the
        // digraph spelling.
        d.GetRebsorteBtnClick(2);
        EXPECT_EQ(SlotName(d, 2)->text(), QStringLiteral("Gruener Veltliner"));
        d.reject();
    }
    Language = previous;
}

TEST_F(GrapeDialogTest, SlotsComeFromTheWineAndGoBackAsItsBlend)
{
    TSorten_Dlg d(nullptr, damo.get());
    // The blend is read as 60 for slot 1, whose name comes from VarietyName, then Merlot at 30 and
    // Cabernet Franc at 10 in slots 2 and 3. Slots 4 and 5 stay empty at 0.
    d.VarietyName = QStringLiteral("Cabernet Sauvignon");
    d.Blend = QStringLiteral("60%/ Merlot 30%/ Cabernet Franc 10%");
    d.show();
    // show selects the node named by VarietyName.
    EXPECT_EQ(currentGrape(), QStringLiteral("Cabernet Sauvignon"));
    const QStringList names = {"Cabernet Sauvignon", "Merlot", "Cabernet Franc", "", ""};
    const QList<int> percents = {60, 30, 10, 0, 0};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(SlotName(d, k)->text(), names[k - 1]) << k;
        EXPECT_EQ(SlotPercent(d, k)->value(), percents[k - 1]) << k;
    }
    // Slot 1 cannot be typed into and changes only through a pick.
    EXPECT_TRUE(SlotName(d, 1)->isReadOnly());
    // Accepted unchanged: the same blend, and no variety id to write back.
    d.OKBtnClick();
    EXPECT_TRUE(d.Accepted);
    EXPECT_EQ(d.Blend, QStringLiteral("60%/ Merlot 30%/ Cabernet Franc 10%"));
    EXPECT_EQ(d.VarietyName, QStringLiteral("Cabernet Sauvignon"));
    EXPECT_EQ(d.VarietyID, 0);

    // The next showing: Riesling alone gives an empty blend.
    d.VarietyName = QStringLiteral("Riesling");
    d.Blend.clear();
    d.show();
    EXPECT_FALSE(d.Accepted);
    EXPECT_EQ(SlotName(d, 1)->text(), QStringLiteral("Riesling"));
    EXPECT_EQ(SlotPercent(d, 1)->value(), 0);
    EXPECT_TRUE(SlotName(d, 2)->text().isEmpty());

    // Picks: a double click fills the first empty slot, a button its own; percentages stay.
    d.SelectById(merlot);
    // The double-click signal is emitted directly on the tree and fills slot 2, because slot 1 is
    // taken.
    Tree(d)->itemDoubleClicked(Tree(d)->currentItem(), 0);
    EXPECT_EQ(SlotName(d, 2)->text(), QStringLiteral("Merlot"));
    SlotPercent(d, 2)->setValue(35);
    d.SelectById(cabernet);
    // The button puts the current node's name into its own slot and keeps the percentage typed
    // before.
    d.GetRebsorteBtnClick(2);
    EXPECT_EQ(SlotName(d, 2)->text(), QStringLiteral("Cabernet Sauvignon"));
    EXPECT_EQ(SlotPercent(d, 2)->value(), 35);
    d.SelectById(merlot);
    // A pick into slot 1 also sets VarietyID to the picked row, and OK reports that id.
    d.GetRebsorteBtnClick(1);
    SlotPercent(d, 1)->setValue(65);
    EXPECT_EQ(d.VarietyID, merlot);
    // Each double click fills the next empty slot, so three of them put Merlot into slots 3, 4 and
    // 5.
    for (int k = 3; k <= 5; ++k)
        Tree(d)->itemDoubleClicked(Tree(d)->currentItem(), 0);
    EXPECT_EQ(SlotName(d, 5)->text(), QStringLiteral("Merlot"));
    SlotName(d, 4)->clear();
    SlotName(d, 5)->clear();
    SlotPercent(d, 5)->setValue(15); // a percentage without a name is dropped
    // Traced: slot 1 gives "65%" with its name left out, and slot 2 gives "Cabernet Sauvignon
    // 35%". Slot 3 gives "Merlot " because a 0 percentage adds nothing after the space. Slots 4
    // and 5 are skipped as nameless, and the parts are joined by "/ ".
    d.OKBtnClick();
    EXPECT_TRUE(d.Accepted);
    EXPECT_EQ(d.VarietyName, QStringLiteral("Merlot"));
    EXPECT_EQ(d.Blend, QStringLiteral("65%/ Cabernet Sauvignon 35%/ Merlot "));
    EXPECT_EQ(d.VarietyID, merlot);
}

TEST_F(GrapeDialogTest, ABlendThatCannotBeStoredIsRefusedWithAMessage)
{
    TSorten_Dlg d(nullptr, damo.get());
    d.VarietyName = QStringLiteral("Merlot");
    d.show();
    // A slash in a name would split the blend, so OK refuses, keeps the dialog open and reports
    // slot 3 through the prompter.
    SlotName(d, 3)->setText(QStringLiteral("Rot/Weiss"));
    d.OKBtnClick();
    EXPECT_FALSE(d.Accepted);
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Der Name der 3. Rebsorte darf weder \"/\" noch \"%\" enthalten, "
                             "weil diese Zeichen die Angaben zum Cuvée trennen."));

    // Slot 1 at 0% gives an empty part, slot 2 gives 30 y plus a space (31) and slot 3 gives 40 x
    // plus a space (41). With two "/ " separators that is 0+2+31+2+41 = 76, over the limit of 64.
    SlotName(d, 3)->setText(QString(40, QLatin1Char('x')));
    SlotName(d, 2)->setText(QString(30, QLatin1Char('y')));
    d.OKBtnClick();
    EXPECT_FALSE(d.Accepted);
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_TRUE(shell.prompter->messages[1].text.startsWith(
        QStringLiteral("Die Angaben zum Cuvée sind 76 Zeichen lang; gespeichert werden können "
                       "höchstens 64.")));
    // A refused OK leaves Blend as it was, here still empty.
    EXPECT_EQ(d.Blend, QString());
    d.reject();
}

TEST_F(GrapeDialogTest, TheRefusalsOfABlendComeFromTheLanguageFile)
{
    QFile file(folder + QStringLiteral("Test.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Texts 40567 and 40568 replace the German messages: %d takes the slot number or the two
    // lengths, and "%%" in the file yields a single "%".
    file.write("[System]\nDescription=English\nFilter=EN\n[Texts]\n"
               "40567=Grape %d may contain neither \"/\" nor \"%%\".\n"
               "40568=The blend is %d characters long, at most %d fit.\n");
    file.close();
    TDVLanguage english(folder);
    english.LoadLanguage(QStringLiteral("Test.lng"));
    TDVLanguage *previous = Language;
    Language = &english;
    {
        TSorten_Dlg d(nullptr, damo.get());
        d.VarietyName = QStringLiteral("Merlot");
        d.show();
        auto *ok = d.findChild<QPushButton *>(QStringLiteral("OKBtn"));
        ASSERT_NE(ok, nullptr);
        SlotName(d, 3)->setText(QStringLiteral("Rot/Weiss"));
        // A mouse click on OKBtn runs the same checks as OKBtnClick, each refusal adding one
        // message.
        QTest::mouseClick(ok, Qt::LeftButton);
        SlotName(d, 3)->setText(QString(40, QLatin1Char('x')));
        SlotName(d, 2)->setText(QString(30, QLatin1Char('y')));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(d.Accepted);
        ASSERT_EQ(shell.prompter->messages.size(), 2);
        EXPECT_EQ(shell.prompter->messages[0].text,
                  QStringLiteral("Grape 3 may contain neither \"/\" nor \"%\"."));
        EXPECT_EQ(shell.prompter->messages[1].text,
                  QStringLiteral("The blend is 76 characters long, at most 64 fit."));
        d.reject();
    }
    Language = previous;
}

TEST_F(GrapeDialogTest, PickForWineGivesATypedResultOrNothing)
{
    TSorten_Dlg d(nullptr, damo.get());
    // PickForWine runs the dialog modally, so this zero-delay timer fires inside its event loop.
    // The lambda picks Cabernet into slot 1 and accepts.
    QTimer::singleShot(0, &d, [&] {
        d.SelectById(cabernet);
        d.GetRebsorteBtnClick(1);
        d.OKBtnClick();
    });
    const auto pick = d.PickForWine(QStringLiteral("Merlot"), QStringLiteral("80%"), merlot);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->VarietyName, QStringLiteral("Cabernet Sauvignon"));
    // "80%" held only slot 1's percentage, which a pick keeps, so the blend comes back unchanged
    // while name and id follow the pick.
    EXPECT_EQ(pick->Blend, QStringLiteral("80%"));
    EXPECT_EQ(pick->VarietyID, cabernet);

    // The node of the wine's own variety is found by its id.
    QString selected;
    QTimer::singleShot(0, &d, [&] {
        selected = currentGrape();
        d.reject();
    });
    // The passed name matches no row, yet Merlot's node is selected through the id argument. After
    // a reject the result is empty and VarietyName keeps the passed text.
    EXPECT_FALSE(d.PickForWine(QStringLiteral("irgendwas"), QString(), merlot).has_value());
    EXPECT_EQ(selected, QStringLiteral("Merlot"));
    EXPECT_EQ(d.VarietyName, QStringLiteral("irgendwas"));
}

TEST_F(GrapeDialogTest, APostedGrapeRowIsShownAndSelected)
{
    TSorten_Dlg d(nullptr, damo.get());
    d.show();
    // The row is appended and posted directly on the module's table; the dialog reacts by adding a
    // sixth node and selecting it.
    damo->TSorten.append();
    damo->TSorten.field(QStringLiteral("S_Name"))->setAsString(QStringLiteral("Blaufränkisch"));
    damo->TSorten.post();
    EXPECT_EQ(NodeTexts(d).size(), 6);
    EXPECT_EQ(Tree(d)->currentItem()->text(0), QStringLiteral("Blaufränkisch"));
    EXPECT_EQ(currentGrape(), QStringLiteral("Blaufränkisch"));
    d.reject();
}

// A blend typed by hand that the five slots cannot hold whole: "Übernehmen" without a change of
// the slots keeps it as it stands; a change replaces it only after the user agreed.
TEST_F(GrapeDialogTest, AHandTypedBlendStaysUntilTheUserAgreesToReplaceIt)
{
    TSorten_Dlg d(nullptr, damo.get());
    // Clicks OKBtn with the mouse, so the blend checks and questions run as they would for a user.
    const auto clickOk = [&d] {
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("OKBtn")), Qt::LeftButton);
    };
    // An OK without a change of the slots returns each of these texts unchanged, and with no pick
    // VarietyID stays 0.
    for (const char *typed : {"Merlot, Cabernet Franc", "Merlot 60%/ Cabernet 40%",
                              "60%/ Merlot 30%/ Cabernet Franc 10%"}) {
        SCOPED_TRACE(typed);
        QTimer::singleShot(0, &d, clickOk);
        const auto pick = d.PickForWine(QStringLiteral("Merlot"), QString::fromUtf8(typed), merlot);
        ASSERT_TRUE(pick.has_value());
        EXPECT_EQ(pick->Blend, QString::fromUtf8(typed));
        EXPECT_EQ(pick->VarietyID, 0);
    }
    // Picking another main variety leaves the blend's slots alone: the text stays too.
    QTimer::singleShot(0, &d, [&] {
        d.SelectById(cabernet);
        // Rebsorte1Btn puts Cabernet into slot 1. Slot 1's name is not part of the blend, so the
        // text survives and no question is asked.
        QTest::mouseClick(Button(d, "Rebsorte1Btn"), Qt::LeftButton);
        clickOk();
    });
    auto pick =
        d.PickForWine(QStringLiteral("Merlot"), QStringLiteral("Merlot, Cabernet Franc"), merlot);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->Blend, QStringLiteral("Merlot, Cabernet Franc"));
    EXPECT_EQ(pick->VarietyID, cabernet);
    EXPECT_TRUE(shell.prompter->messages.isEmpty());

    // A changed percentage: the user is asked; No keeps the dialog open, Yes replaces the text.
    shell.prompter->answers << dv::shell::MsgResult::No << dv::shell::MsgResult::Yes;
    bool openAfterNo = false;
    QTimer::singleShot(0, &d, [&] {
        QSpinBox *percent = SlotPercent(d, 1);
        percent->setFocus();
        // One step up on slot 1's percentage counts as a change of the slots, so OK must ask
        // before it replaces the typed text.
        QTest::keyClick(percent, Qt::Key_Up);
        clickOk();
        // After the No the dialog is still visible; the second click gets Yes and closes it.
        openAfterNo = d.isVisible();
        clickOk();
    });
    pick =
        d.PickForWine(QStringLiteral("Merlot"), QStringLiteral("Merlot 60%/ Cabernet 40%"), merlot);
    EXPECT_TRUE(openAfterNo);
    ASSERT_TRUE(pick.has_value());
    // The replacement is the text built from the slots, and both clicks asked the question, which
    // gives two messages.
    EXPECT_EQ(pick->Blend, QStringLiteral("65%/ Cabernet 40%"));
    ASSERT_EQ(shell.prompter->messages.size(), 2);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Die bisherigen Angaben zum Cuvée \"Merlot 60%/ Cabernet 40%\" passen "
                             "nicht vollständig in die fünf Rebsorten. Sollen sie durch \"65%/ "
                             "Cabernet 40%\" ersetzt werden?"));
    // The question is asked with Yes and No buttons, matching the two queued answers.
    EXPECT_EQ(shell.prompter->messages[0].buttons, dv::shell::kYesNo);
}

TEST_F(GrapeDialogTest, EveryFilterItemTakesItsTextFromTheLanguageFile)
{
    QFile file(folder + QStringLiteral("Test.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Ids 40560, 40561, 40562 and 40566 give the texts of the four filter menu items.
    file.write("[System]\nDescription=English\nFilter=EN\n[Texts]\n40560=- none -\n"
               "40561=Red grapes\n40562=White grapes\n40566=Without synonyms\n");
    file.close();
    TDVLanguage english(folder);
    english.LoadLanguage(QStringLiteral("Test.lng"));
    TDVLanguage *previous = Language;
    Language = &english;
    {
        TSorten_Dlg d(nullptr, damo.get());
        d.show();
        QStringList items;
        for (const char *name :
             {"m_Filter_Ohne", "m_Filter_Rot", "m_Filter_Weiss", "m_Filter_Syno"})
            items << d.findChild<QAction *>(QString::fromLatin1(name))->text();
        EXPECT_EQ(items,
                  (QStringList{"- none -", "Red grapes", "White grapes", "Without synonyms"}));
        // Triggering the action switches the filter, and the status field takes the same language
        // text.
        d.findChild<QAction *>(QStringLiteral("m_Filter_Syno"))->trigger();
        EXPECT_EQ(d.StatusText(2), QStringLiteral(" Filter: Without synonyms"));
        d.reject();
    }
    Language = previous;
}

// Enter and Esc reach the form from its controls, but not from an open menu: Enter in the
// description stays there, Esc in the open filter menu closes only the menu, Enter in the tree
// takes the variety and Esc there cancels.
TEST_F(GrapeDialogTest, EnterAndEscReachTheFormButNotAnOpenMenu)
{
    TSorten_Dlg d(nullptr, damo.get());
    bool openAfterMemo = false;
    bool menuOpen = true;
    bool openAfterMenu = false;
    QTimer::singleShot(0, &d, [&] {
        // The window is activated first so the key clicks reach the focused widgets.
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        auto *memo = d.findChild<QWidget *>(QStringLiteral("DBMText"));
        memo->setFocus();
        // Return in DBMText stays in that field, so the dialog remains open.
        QTest::keyClick(memo, Qt::Key_Return);
        openAfterMemo = d.isVisible();
        auto *menu = d.findChild<QMenu *>(QStringLiteral("M_Filter"));
        menu->popup(d.mapToGlobal(QPoint(10, 10)));
        // Escape goes to the open menu, which closes while the dialog stays.
        QTest::keyClick(menu, Qt::Key_Escape);
        menuOpen = menu->isVisible();
        openAfterMenu = d.isVisible();
        Tree(d)->setFocus();
        // Keypad Enter on the tree accepts with the selected node. That node is Merlot because
        // PickForWine selected it by the given id.
        QTest::keyClick(Tree(d), Qt::Key_Enter, Qt::KeypadModifier);
    });
    auto pick = d.PickForWine(QStringLiteral("Merlot"), QString(), merlot);
    EXPECT_TRUE(openAfterMemo);
    EXPECT_FALSE(menuOpen);
    EXPECT_TRUE(openAfterMenu);
    ASSERT_TRUE(pick.has_value());
    EXPECT_EQ(pick->VarietyName, QStringLiteral("Merlot"));

    QTimer::singleShot(0, &d, [&] {
        Tree(d)->setFocus();
        // Escape from the tree rejects, so PickForWine returns nothing and no message is shown.
        QTest::keyClick(Tree(d), Qt::Key_Escape);
    });
    pick = d.PickForWine(QStringLiteral("Merlot"), QString(), merlot);
    EXPECT_FALSE(pick.has_value());
    EXPECT_TRUE(shell.prompter->messages.isEmpty());
}
