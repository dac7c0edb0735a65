// Dialogs of the main window: F3 searches the wines and a chosen hit selects the wine's node
// while the dialog stays open; Ctrl+R composes the wine's grapes in the grape-variety dialog.
#include "app/DVMain.h"
#include "core/DVLNGClass.h"
#include "dialogs/DVSorten.h"
#include "dialogs/DVSuchen.h"
#include "tests/app/test_tree_fixture.h"
#include "tests/support/AnswerModal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace
{

// The main window over the cellar of the tree tests, with the built-in German texts, and the
// kept grape-variety dialog.
class MainDialogsTest : public dv::test::TreeTest
{
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        createModule();
        language = std::make_unique<TDVLanguage>(folder);
        language->LoadLanguage(QStringLiteral("Deutsch"));
        Language = language.get();
        form = std::make_unique<TMainForm>();
        form->SetDataModule(damo.get());
        grapes = std::make_unique<TSorten_Dlg>(form.get(), damo.get());
        form->show();
        // The quotations box 300 ms after showing must not land among this test's dialogs.
        form->ZitateTimer.stop();
    }
    void TearDown() override
    {
        grapes.reset();
        form.reset();
        Language = nullptr;
        TreeTest::TearDown();
    }

    // A key as the user presses it in the main window (shortcuts reach the active window).
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QApplication::setActiveWindow(form.get());
        QTest::keyClick(form.get(), key, modifiers);
    }

    std::unique_ptr<TDVLanguage> language;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TSorten_Dlg> grapes;
};

} // namespace

TEST_F(MainDialogsTest, F3SearchesTheWinesAndAChosenHitSelectsItsNode)
{
    QString title, selected;
    bool stillOpen = false;
    dv::test::AnswerModalWhenShown<TSuchen_Dlg>(form.get(), [&](TSuchen_Dlg &d) {
        title = d.windowTitle();
        d.findChild<QComboBox *>(QStringLiteral("cbSuchBereich"))->setCurrentIndex(1);
        d.findChild<QComboBox *>(QStringLiteral("cbSuchenText"))
            ->setEditText(QStringLiteral("BERGW"));
        d.SearchBtnClick();
        d.SelectBtnClick();
        selected = form->Controls().TreeViewWeine->currentItem()->text(0);
        stillOpen = d.isVisible();
        d.reject();
    });
    press(Qt::Key_F3);
    EXPECT_EQ(title, QStringLiteral("Suche nach Wein"));
    EXPECT_EQ(selected, QStringLiteral("Bergwein"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));
}

TEST_F(MainDialogsTest, CtrlRComposesTheWinesGrapesAndWritesThemByTheirIds)
{
    QTreeWidgetItemIterator it(form->Controls().TreeViewWeine);
    while (*it && (*it)->text(0) != QLatin1String("Crianza"))
        ++it;
    ASSERT_TRUE(*it);
    form->Controls().TreeViewWeine->setCurrentItem(*it);
    ASSERT_EQ(currentWine(), QStringLiteral("Crianza"));

    // Cancel changes nothing.
    dv::test::AnswerModalWhenShown<TSorten_Dlg>(form.get(), [](TSorten_Dlg &d) { d.reject(); });
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(damo->TWein.isEditing());

    QString shownVariety;
    dv::test::AnswerModalWhenShown<TSorten_Dlg>(form.get(), [&](TSorten_Dlg &d) {
        shownVariety =
            d.findChild<QTreeWidget *>(QStringLiteral("TreeViewSorten"))->currentItem()->text(0);
        d.SelectVarietyByName(QStringLiteral("Rieslaner"));
        d.GetRebsorteBtnClick(1);
        d.findChild<QSpinBox *>(QStringLiteral("SpinRebsorte1"))->setValue(80);
        d.findChild<QLineEdit *>(QStringLiteral("Edit_Rebsorte2"))
            ->setText(QStringLiteral("Garnacha"));
        d.findChild<QSpinBox *>(QStringLiteral("SpinRebsorte2"))->setValue(20);
        d.OKBtnClick();
    });
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(shownVariety, QStringLiteral("Tempranillo"));
    EXPECT_TRUE(damo->TWein.isEditing());
    const qint64 rieslaner =
        scalar(QStringLiteral("select S_SortenID from WSorten where S_Name = 'Rieslaner'"))
            .toLongLong();
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_RebID"))->asInteger(), rieslaner);
    EXPECT_EQ(damo->TWein.field(QStringLiteral("W_Rebsorten"))->asString(),
              QStringLiteral("80%/ Garnacha 20%"));
    damo->TWein.cancel();
}
