// The main window over a small cellar in a temporary folder, with a new user's settings and
// scripted shell services.
#pragma once

#include "app/DVMain.h"
#include "app/Startup.h"
#include "core/DVLNGClass.h"
#include "core/DVSystem.h"
#include "core/DVTypes.h"
#include "core/Secrets.h"
#include "core/SetupPara.h"
#include "data/CreateDatabase.h"
#include "data/DVDBUnit.h"
#include "platform/dbui/DBControls.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using dv::shell::MsgResult;

class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        ASSERT_TRUE(dv::data::createDatabase(folder, TablePassword(), [](dv::db::Database &db) {
            dv::data::ensureSystemRow(db, QStringLiteral("DE"));
        }));
        setup = std::make_unique<TSetupPara>(folder);
        ::Setup = setup.get();
        language = std::make_unique<TDVLanguage>(folder);
        language->LoadLanguage(QStringLiteral("Deutsch"));
        Language = language.get();
        ResetApplicationTermination();
    }

    void TearDown() override
    {
        form.reset();
        damo.reset();
        Language = nullptr;
        ::Setup = nullptr;
        ResetApplicationTermination();
    }

    void createModule()
    {
        damo = CreateDataModule([] {}, folder);
        ASSERT_FALSE(damo->DatabaseFailed);
    }

    // A wine saved as the user saves one (AskOnChange is on: the save is agreed to).
    void addWine(const QString &name)
    {
        damo->TWein.append();
        damo->TWein.field(QStringLiteral("W_Name"))->setAsString(name);
        shell.prompter->answers << MsgResult::Yes;
        damo->TWein.post();
        shell.prompter->messages.clear();
    }

    TMainForm &show()
    {
        form = std::make_unique<TMainForm>();
        if (damo)
            form->SetDataModule(damo.get());
        form->show();
        // The quotations library is not delivered: its box 300 ms after showing has a test of
        // its own and must not land in the middle of another test's dialogs.
        form->ZitateTimer.stop();
        return *form;
    }

    // The window as the result tree and the wine commands reach it.
    TWineWindow &treeWindow() const { return *form; }

    // A menu of the menu bar opened with a click on its title, as the user opens it (its
    // items follow the window's state then), and closed again with Escape.
    void openAndCloseMenu(const char *name)
    {
        auto *menu = form->findChild<QMenu *>(QString::fromLatin1(name));
        ASSERT_TRUE(menu) << name;
        QMenuBar *bar = form->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(menu->isVisible()) << name;
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_FALSE(menu->isVisible()) << name;
    }
    // An item of a menu chosen (the action behind the item triggered).
    void chooseItem(const char *name)
    {
        auto *item = form->findChild<QAction *>(QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        item->trigger();
    }
    // A button of the window clicked.
    void clickButton(const char *name)
    {
        auto *button = form->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    bool enabled(const char *name) const
    {
        return form->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled();
    }

    QStringList dishes() const
    {
        return form->findChild<dv::dbui::DBRadioGroup *>(QStringLiteral("DBSpeisenMenu"))->items();
    }

    dv::test::TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<TSetupPara> setup;
    std::unique_ptr<TDVLanguage> language;
    std::unique_ptr<TDaMo> damo;
    std::unique_ptr<TMainForm> form;
};

// The same with the test's folder as the program folder (libraries, skins, the update program).
class ProgramFolderMainFormTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        savedProgDir = ProgDir;
        ProgDir = folder;
    }
    void TearDown() override
    {
        MainFormTest::TearDown();
        ProgDir = savedProgDir;
    }
    QString savedProgDir;
};
