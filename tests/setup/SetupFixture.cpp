/*
 * Builds each settings-dialog test on a temporary program folder and the private registry of the
 * base fixture. SetUp checks the folder exists, creates the cellar database in its Data folder
 * with the table password, and checks that loading settings from the registry succeeds. open then
 * loads a fresh TSetupPara for a folder, keeps it alive in m_setups, points setup at it and shows
 * the dialog over it, while stored reloads what the registry holds now for comparison. The write
 * helpers put values straight into the Setup, Currency or WebSearch keys before a dialog is
 * opened.
 */
#include "tests/setup/SetupFixture.h"

#include "core/DVSystem.h"
#include "core/Secrets.h"
#include "data/CreateDatabase.h"
#include "platform/registry/RegKey.h"
#include "platform/registry/RegistryFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

using dv::registry::RegKey;
using dv::registry::Root;

namespace dv::test
{

void SetupTest::SetUp()
{
    // m_prog is a QTemporaryDir; if it could not be created, every path built from prog() is
    // meaningless, so the test stops here.
    ASSERT_TRUE(m_prog.isValid());
    ASSERT_TRUE(dv::data::createDatabase(dataFolder(), TablePassword()));
    // The main program has run before: a new user's settings are in the registry.
    ASSERT_TRUE(TSetupPara(prog()).LoadFromRegistry());
}

std::unique_ptr<dv::setup::TSetup_Dlg> SetupTest::open(const QString &programFolder)
{
    const QString folder = programFolder.isEmpty() ? prog() : programFolder;
    // The settings are kept in m_setups for the fixture's whole life, because the dialog is built
    // over a reference to them; opening a second dialog leaves the first one's settings valid.
    m_setups.push_back(std::make_unique<TSetupPara>(folder));
    setup = m_setups.back().get();
    setup->LoadFromRegistry();
    auto dialog = std::make_unique<dv::setup::TSetup_Dlg>(*setup, folder);
    dialog->show();
    // Lets the shown dialog handle its pending events, so checks made right after open see the
    // widgets as they are once shown.
    QCoreApplication::processEvents();
    return dialog;
}

TSetupPara SetupTest::stored() const
{
    // A separate TSetupPara, so the dialog's own settings in setup are not touched and only what
    // was actually written is seen.
    TSetupPara s(prog());
    s.LoadFromRegistry();
    return s;
}

QList<dv::registry::RegValue> SetupTest::values(const char *subkey)
{
    // Reads a snapshot of the whole user registry file and looks the key up in it; a key that does
    // not exist yet gives an empty list, so before-and-after comparisons still work.
    const dv::registry::RegTree tree = dv::registry::RegistryFile::forUser()->snapshot();
    const auto *key = tree.findKey(Root::CurrentUser, ProgramSubkey(QString::fromLatin1(subkey)));
    return key ? key->values : QList<dv::registry::RegValue>();
}

namespace
{
RegKey setupKey()
{
    // Mode::Create makes the Setup key if it is missing, so the write helpers work before any
    // dialog has saved.
    return RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Setup")),
                        RegKey::Mode::Create);
}
} // namespace

void SetupTest::writeSetupBool(const char *name, bool value)
{
    setupKey().writeBool(QString::fromLatin1(name), value);
}

void SetupTest::writeSetupText(const char *name, const QString &value)
{
    setupKey().writeString(QString::fromLatin1(name), value);
}

void SetupTest::writeSetupInteger(const char *name, int value)
{
    setupKey().writeInteger(QString::fromLatin1(name), value);
}

void SetupTest::writeCurrency(const QString &name, const QString &data)
{
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Currency")), RegKey::Mode::Create)
        .writeString(name, data);
}

TWebSearchRec SetupTest::engine(const char *lang, const char *name)
{
    TWebSearchRec rec;
    rec.LangCode = QString::fromLatin1(lang);
    rec.Name = QString::fromUtf8(name);
    rec.Description = rec.Name + QStringLiteral(" Suche");
    rec.HomeURL = QStringLiteral("www.") + rec.Name.toLower() + QStringLiteral(".example");
    rec.QueryURL = rec.HomeURL + QStringLiteral("/?q=%s");
    rec.FontName = QStringLiteral("Arial");
    rec.FontSize = 8;
    rec.Color = 0x00800000;
    return rec;
}

void SetupTest::writeEngine(const TWebSearchRec &rec)
{
    // Works on a local copy, leaving the caller's record untouched.
    TWebSearchRec copy = rec;
    RegWebSearchEntry(true, QStringLiteral("WebSearch"), rec.Name, copy);
}

void SetupTest::writeLanguage(const QString &fileName, const QByteArray &content) const
{
    QFile f(prog() + fileName);
    // A fatal assertion here only returns from this helper; the calling test carries on after it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void SetupTest::typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    // selectAll comes first, so typed text replaces the old text; for an empty text one Backspace
    // deletes the selection, since keyClicks with an empty string would send no key at all.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

} // namespace dv::test
