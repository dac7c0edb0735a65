// The main window's print command: the print library is loaded from the program folder and
// its print assistant called with the current wine; a missing library is reported.
#include "tests/app/test_tree_fixture.h"

#include "app/DVMain.h"
#include "core/CompanionLibs.h"
#include "core/DVTypes.h"

#include <QAction>

using dv::test::TreeTest;

namespace
{

// Holds what the fake print assistant last received; the test resets it with `lastCall = {}` and
// reads `calls` to see whether the assistant ran at all.
struct PrintCall {
    QString languageFile, dbDir, workDir, tempUnit;
    int startMode = 0;
    int wineId = 0;
    int calls = 0;
} lastCall;

// Stands in for the print library's assistant entry: it copies each parameter out of the
// TExDLLPara, turning the text fields through ParaText, and counts the call.
void FakeShowExportDLL(const TExDLLPara *para)
{
    lastCall.languageFile = ParaText(para->LanguageFile);
    lastCall.dbDir = ParaText(para->DbDir);
    lastCall.workDir = ParaText(para->WorkDir);
    lastCall.tempUnit = ParaText(para->TempUnit);
    lastCall.startMode = para->StartMode;
    lastCall.wineId = para->WineID;
    ++lastCall.calls;
}

TEST_F(TreeTest, PrintCommandCallsThePrintAssistantWithTheCurrentWine)
{
    auto *item = new QAction(window.Form());
    item->setObjectName(QStringLiteral("m_Datei_Druckassistent"));
    open();
    select(QStringLiteral("Crianza"));
    const QString path = ProgDir + QString::fromLatin1(dv::companion::ExportLibrary);
    // The fake library is registered under the program folder joined with the export library name,
    // so the loaded path checked below is exactly this key.
    shell.libraries->libraries[path] = {
        {dv::companion::ShowExportDLLName, reinterpret_cast<void *>(&FakeShowExportDLL)}};
    setup->TempUnit = QStringLiteral("°F");
    lastCall = {};
    window.action("m_Datei_Druckassistent")->trigger();
    ASSERT_EQ(lastCall.calls, 1);
    EXPECT_EQ(shell.libraries->loaded, QStringList{path});
    EXPECT_EQ(shell.libraries->unloadedCount(), 1) << "freed right after the call";
    EXPECT_EQ(lastCall.startMode, 1);
    EXPECT_EQ(lastCall.dbDir, DBPath);
    EXPECT_EQ(lastCall.workDir, ProgDir);
    EXPECT_EQ(lastCall.tempUnit, QStringLiteral("°F"));
    EXPECT_EQ(lastCall.wineId, int(damo->TWein.field(QStringLiteral("W_WeinID"))->asInteger()));
    EXPECT_EQ(currentWine(), QStringLiteral("Crianza"));

    // With no library registered, the second trigger must not reach the assistant, so `calls`
    // stays at 1, and it must show exactly one not-found message instead.
    shell.libraries->libraries.clear();
    window.action("m_Datei_Druckassistent")->trigger();
    EXPECT_EQ(lastCall.calls, 1);
    ASSERT_EQ(shell.prompter->messages.size(), 1);
    EXPECT_EQ(shell.prompter->messages[0].text,
              QStringLiteral("Funktion oder DLL libDVExport.so nicht gefunden!"));
}

} // namespace
