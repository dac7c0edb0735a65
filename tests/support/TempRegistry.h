// Points DORVANE_REGISTRY at a fresh file in a private temporary folder for the lifetime of
// the object, and restores the previous setting afterwards. Child processes started meanwhile
// inherit the setting and so share the file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dv::test
{

class TempRegistry
{
public:
    TempRegistry();
    ~TempRegistry();
    TempRegistry(const TempRegistry &) = delete;
    TempRegistry &operator=(const TempRegistry &) = delete;

    const QString &path() const { return m_path; }
    // The file's bytes as they are on disk now (empty when it does not exist yet).
    QByteArray fileContent() const;
    // Replaces the file's bytes, as another program or the user would.
    void setFileContent(const QByteArray &bytes) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// A test fixture with its own registry file.
class RegistryTest : public ::testing::Test
{
protected:
    TempRegistry registry;
};

} // namespace dv::test
