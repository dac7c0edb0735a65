// The search for wines on the main window: F3 opens it, a chosen hit selects the wine's node
// while the dialog stays open.
#include "app/DVMain.h"
#include "core/DVLNGClass.h"
#include "dialogs/DVSuchen.h"
#include "tests/app/test_tree_fixture.h"

#include <QApplication>
#include <QComboBox>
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
