/*
 * Provides the shared fixture for the update assistant's tests, plus a test HTTP server.
 * UpdateServer runs a script as a child process that serves one folder on the loopback. UpdateTest
 * lays out the program folder, the registry values and the publisher key; it writes signed lists
 * and reads back what the assistant did. SetUp prepares the folders and the registry. useServer
 * starts the server and points the stored list address at it. serveList then writes the list that
 * the check started by checkedForm fetches from the web folder.
 */
#include "tests/update/UpdateFixture.h"

#include "core/DVSystem.h"
#include "data/install/InstallDatabase.h"
#include "platform/registry/RegKey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace dv::test
{

using dv::registry::RegKey;
using dv::registry::Root;

UpdateServer::UpdateServer(const QString &folder)
{
    // Only stderr is forwarded to the test's output; stdout stays in the process so the port line
    // can be read from it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(DV_TEST_DATA_DIR "/update_server.py"), folder});
    // If the script does not start within 10 s, m_port stays 0 and running() reports false.
    if (!m_process.waitForStarted(10000))
        return;
    // Waits in steps of up to 10 s until a whole line is there. The first line the server prints
    // is its port; if none comes, toInt of an empty line leaves the port 0.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
    }
    m_port = m_process.readLine().trimmed().toInt();
}

UpdateServer::~UpdateServer()
{
    // The server is killed rather than asked to stop; the wait of up to 5 s lets the process end
    // before the fixture's folders go.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString UpdateServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void UpdateTest::SetUp()
{
    ASSERT_TRUE(progDir.isValid() && webDir.isValid());
    ASSERT_TRUE(QDir().mkpath(data()));
    ASSERT_FALSE(testKeys().publicPem.isEmpty());
    // The public half of the run's key pair is put where the assistant reads the publisher's key,
    // so lists signed by serveList verify.
    writeFile(prog() + QLatin1String(dv::update::PublisherKeyFile), testKeys().publicPem);
    // The welcome picture the build puts into every program folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DV_PROGDIR "dvupdate.gif"),
                            prog() + QStringLiteral("dvupdate.gif")));
    // What the installation leaves behind for the assistant.
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("System")), RegKey::Mode::Create)
        .writeString(QStringLiteral("InstallPath"), progDir.path());
    dv::data::writeUpdateValues();
    // Every deliverable records its version at start; the main program has run before.
    setVersion(QStringLiteral("dorvane"), QStringLiteral("2.10.0.0"));
}

void UpdateTest::useServer()
{
    server = std::make_unique<UpdateServer>(webDir.path());
    ASSERT_TRUE(server->running());
    // The "%s" stays in the stored address for the assistant to fill; serveList writes the single
    // list name the tests expect it to produce.
    setHomeUrl(server->url(QStringLiteral("/dvupdate%s.ini")));
}

void UpdateTest::setHomeUrl(const QString &address)
{
    RegKey::open(Root::CurrentUser, ProgramSubkey(QStringLiteral("Update")), RegKey::Mode::Create)
        .writeString(QStringLiteral("HomeURLV"), address);
}

void UpdateTest::serveList(const QByteArray &ini, qint64 listVersion)
{
    // The ListVersion line is put in front before signing, so the signature covers it as well as
    // the entries.
    const QByteArray list = "ListVersion=" + QByteArray::number(listVersion) + "\r\n" + ini;
    serveListSignedAs(list, dv::update::SignList(testKeys().privatePem, list));
}

void UpdateTest::serveListSignedAs(const QByteArray &ini, const QByteArray &signature)
{
    const QString name = QStringLiteral("dvupdateDVR55AA-DDE.ini");
    serveFile(name, ini);
    // Any earlier signature is removed first, so an empty signature really leaves the list
    // unsigned instead of beside a stale one.
    QFile::remove(web() + name + QStringLiteral(".sig"));
    if (!signature.isEmpty())
        serveFile(name + QStringLiteral(".sig"), signature);
}

const dv::update::ListKeyPair &UpdateTest::testKeys()
{
    // Made once per process and shared by every test, so all program folders of the run carry the
    // same public key.
    static const dv::update::ListKeyPair keys = dv::update::MakeListKeyPair();
    return keys;
}

QStringList UpdateTest::requests() const
{
    // An empty or missing log gives an empty list, since empty parts are skipped.
    return QString::fromUtf8(readFile(web() + QStringLiteral("requests.log")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void UpdateTest::serveFile(const QString &name, const QByteArray &bytes)
{
    writeFile(web() + name, bytes);
}

QString UpdateTest::sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::unique_ptr<dv::update::TMainForm> UpdateTest::makeForm()
{
    auto form = std::make_unique<dv::update::TMainForm>(prog() + QStringLiteral("DVUpdate"));
    // The online check is forced true so the check does not depend on the machine's network.
    form->IsOnline = [] { return true; };
    form->FormShow();
    return form;
}

std::unique_ptr<dv::update::TMainForm> UpdateTest::checkedForm()
{
    auto form = makeForm();
    form->aCheckForUpdatesExecute();
    return form;
}

QByteArray UpdateTest::readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, which callers cannot tell from an empty
    // file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void UpdateTest::writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so nested names such as "updates/..." can be written; a
    // failed open ends only this helper through ASSERT_TRUE.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void UpdateTest::setVersion(const QString &name, const QString &value)
{
    WriteVersionValue(name, value);
}

QString UpdateTest::version(const QString &name) const
{
    return ReadVersionValue(name);
}

QString UpdateTest::messages() const
{
    return shell.prompter->shownTexts();
}

} // namespace dv::test
