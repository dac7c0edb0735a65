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
#include <QTimer>

using dv::test::TreeTest;

TEST_F(TreeTest, F3SearchesTheWinesAndAChosenHitSelectsItsNode)
{
    createModule();
    TDVLanguage language(folder);
    language.LoadLanguage(QStringLiteral("Deutsch"));
    Language = &language;
    {
        TMainForm form;
        form.SetDataModule(damo.get());
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        QString title, selected;
        bool stillOpen = false;
        QTimer::singleShot(0, &form, [&] {
            auto *d = qobject_cast<TSuchen_Dlg *>(QApplication::activeModalWidget());
            if (!d)
                return;
            title = d->windowTitle();
            d->findChild<QComboBox *>(QStringLiteral("cbSuchBereich"))->setCurrentIndex(1);
            d->findChild<QComboBox *>(QStringLiteral("cbSuchenText"))
                ->setEditText(QStringLiteral("BERGW"));
            d->SearchBtnClick();
            d->SelectBtnClick();
            selected = form.TreeViewWeine->currentItem()->text(0);
            stillOpen = d->isVisible();
            d->reject();
        });
        QTest::keyClick(&form, Qt::Key_F3);
        EXPECT_EQ(title, QStringLiteral("Suche nach Wein"));
        EXPECT_EQ(selected, QStringLiteral("Bergwein"));
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(currentWine(), QStringLiteral("Bergwein"));
    }
    Language = nullptr;
}

TEST_F(TreeTest, CtrlRComposesTheWinesGrapesAndWritesThemByTheirIds)
{
    createModule();
    TDVLanguage language(folder);
    language.LoadLanguage(QStringLiteral("Deutsch"));
    Language = &language;
    {
        TMainForm form;
        form.SetDataModule(damo.get());
        TSorten_Dlg grapes(&form, damo.get());
        form.show();
        // The shortcut reaches the window the user works in.
        const auto pressCtrlR = [&form] {
            QApplication::setActiveWindow(&form);
            QTest::keyClick(&form, Qt::Key_R, Qt::ControlModifier);
        };
        QTreeWidgetItemIterator it(form.TreeViewWeine);
        while (*it && (*it)->text(0) != QLatin1String("Crianza"))
            ++it;
        ASSERT_TRUE(*it);
        form.TreeViewWeine->setCurrentItem(*it);
        ASSERT_EQ(currentWine(), QStringLiteral("Crianza"));

        // Cancel changes nothing.
        dv::test::AnswerModalWhenShown<TSorten_Dlg>(&form, [](TSorten_Dlg &d) { d.reject(); });
        pressCtrlR();
        EXPECT_FALSE(damo->TWein.isEditing());

        QString shownVariety;
        dv::test::AnswerModalWhenShown<TSorten_Dlg>(&form, [&](TSorten_Dlg &d) {
            shownVariety = d.findChild<QTreeWidget *>(QStringLiteral("TreeViewSorten"))
                               ->currentItem()
                               ->text(0);
            d.SelectVarietyByName(QStringLiteral("Rieslaner"));
            d.GetRebsorteBtnClick(1);
            d.findChild<QSpinBox *>(QStringLiteral("SpinRebsorte1"))->setValue(80);
            d.findChild<QLineEdit *>(QStringLiteral("Edit_Rebsorte2"))
                ->setText(QStringLiteral("Garnacha"));
            d.findChild<QSpinBox *>(QStringLiteral("SpinRebsorte2"))->setValue(20);
            d.OKBtnClick();
        });
        pressCtrlR();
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
    Language = nullptr;
}
