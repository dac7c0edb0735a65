// What the update assistant's window tests share: a program folder with its database folder
// and the publisher's public key, a registry holding what the installation writes, scripted
// shell services, and an update server on the loopback (update_server.py, run by the system's
// python3) whose lists are signed with a key pair made for the test run.
#pragma once

#include "tests/support/TempRegistry.h"
#include "update/DVUpdate_Main.h"
#include "update/ListSignature.h"

#include "platform/shell/ScriptedServices.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace dv::test
{

class UpdateServer
{
public:
    // Serves the files of `folder`.
    explicit UpdateServer(const QString &folder);
    ~UpdateServer();
    bool running() const { return m_port > 0; }
    QString url(const QString &path) const;

private:
    QProcess m_process;
    int m_port = 0;
};

class UpdateTest : public ::testing::Test
{
public:
    void SetUp() override;

    // "<program folder>/", the database folder below it, the files the server offers.
    QString prog() const { return progDir.path() + QLatin1Char('/'); }
    QString data() const { return prog() + QStringLiteral("Data/"); }
    QString web() const { return webDir.path() + QLatin1Char('/'); }

    // The update list address points at the server's "dvupdate%s.ini".
    void useServer();
    // The stored update list address.
    static void setHomeUrl(const QString &address);
    // Writes the server's update list for the product of the default ProID and "DE", with its
    // signature by the test key: `ini` below the line "ListVersion=<listVersion>".
    void serveList(const QByteArray &ini, qint64 listVersion = 1);
    // The list with the signature `signature` beside it (none when it is empty).
    void serveListSignedAs(const QByteArray &ini, const QByteArray &signature);
    // The test run's key pair; its public half is the publisher's key of every program folder.
    static const dv::update::ListKeyPair &testKeys();
    // The paths the server was asked for, in order.
    QStringList requests() const;
    void serveFile(const QString &name, const QByteArray &bytes);
    static QString sha256(const QByteArray &bytes);

    std::unique_ptr<dv::update::TMainForm> makeForm();
    // A form whose check found the served list.
    std::unique_ptr<dv::update::TMainForm> checkedForm();

    static QByteArray readFile(const QString &path);
    static void writeFile(const QString &path, const QByteArray &bytes);
    void setVersion(const QString &name, const QString &value);
    QString version(const QString &name) const;

    // Every message box text so far, joined.
    QString messages() const;

    TempRegistry registry;
    dv::shell::ScriptedServices shell;
    QTemporaryDir progDir;
    QTemporaryDir webDir;
    std::unique_ptr<UpdateServer> server;
};

} // namespace dv::test
