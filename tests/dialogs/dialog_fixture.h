// What the record dialogs find in the running program for a new user: the built-in German
// texts, the default settings, and every shell service scripted.
#pragma once

#include "core/DVLNGClass.h"
#include "core/DVTypes.h"
#include "core/SetupPara.h"
#include "tests/support/ScriptedShell.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace dv::test
{

class NewUserDialogTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        setup = std::make_unique<TSetupPara>(folder);
        ::Setup = setup.get();
        language = std::make_unique<TDVLanguage>(folder);
        language->LoadLanguage(setup->LNGFile);
        ::Language = language.get();
    }
    // Loads a language file of the given content in place of the built-in texts.
    void useLanguageFile(const QByteArray &content)
    {
        QFile f(folder + QStringLiteral("Test.lng"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        language = std::make_unique<TDVLanguage>(folder);
        language->LoadLanguage(QStringLiteral("Test.lng"));
        ::Language = language.get();
    }
    void TearDown() override
    {
        ::Language = nullptr;
        ::Setup = nullptr;
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<TSetupPara> setup;
    std::unique_ptr<TDVLanguage> language;
};

} // namespace dv::test
