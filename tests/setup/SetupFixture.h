// A settings dialog over a private registry and a program folder whose "Data" folder holds a
// cellar database; every shell service scripted.
#pragma once

#include "setup/DVSetupMain.h"

#include "core/DVCurrency.h"
#include "core/SetupPara.h"
#include "platform/registry/RegTypes.h"
#include "platform/shell/ScriptedServices.h"
#include "tests/support/TempRegistry.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace dv::test
{

class SetupTest : public RegistryTest
{
protected:
    void SetUp() override;

    QString prog() const { return m_prog.path() + QLatin1Char('/'); }
    QString dataFolder() const { return prog() + QStringLiteral("Data"); }

    // Loads the settings as the library does and shows the dialog over them.
    std::unique_ptr<dv::setup::TSetup_Dlg> open(const QString &programFolder = QString());
    // The settings as the registry holds them now.
    TSetupPara stored() const;
    // The values of a key of the program, in their order.
    static QList<dv::registry::RegValue> values(const char *subkey);

    static void writeSetupBool(const char *name, bool value);
    static void writeSetupText(const char *name, const QString &value);
    static void writeSetupInteger(const char *name, int value);
    static void writeCurrency(const QString &name, const QString &data);
    static TWebSearchRec engine(const char *lang, const char *name);
    static void writeEngine(const TWebSearchRec &rec);
    // Writes a language file into the program folder.
    void writeLanguage(const QString &fileName, const QByteArray &content) const;

    // Replaces the edit's text as a user would, key by key.
    static void typeInto(QLineEdit *edit, const QString &text);

    template <typename T> static T *child(QWidget &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    dv::shell::ScriptedServices shell;
    TSetupPara *setup = nullptr; // the settings of the dialog opened last

private:
    std::vector<std::unique_ptr<TSetupPara>> m_setups; // kept as long as their dialogs
    QTemporaryDir m_prog;
};

} // namespace dv::test
