// The assistant's window: its start checks, its stored values, the proxy, its keys and look.
#include "tests/update/UpdateFixture.h"

#include "core/DVSystem.h"
#include "platform/registry/RegKey.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

using dv::registry::RegKey;
using dv::registry::Root;
using dv::shell::MsgIcon;

namespace
{

class UpdateWindow : public dv::test::UpdateTest
{
};

TEST_F(UpdateWindow, LooksRightWhenShown)
{
    auto form = makeForm();
    form->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->QuitRequested());
    EXPECT_TRUE(shell.prompter->messages.isEmpty()) << messages().toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("  Dorvane 2000 \"Update-Assistent\"  "));
    EXPECT_EQ(form->aCheckForUpdates->text(), QStringLiteral("Auf &Updates prüfen"));
    EXPECT_FALSE(form->aDownloadSelected->isEnabled());
    form->grab().save(QStringLiteral("/tmp/dvupdate-window.png"));
}

} // namespace
