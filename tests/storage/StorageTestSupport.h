// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/CredentialStore.h"
#include "storage/PasswordProtection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace ot::test {

// An in-memory credential store whose contents the test can look at, so no
// test touches the user's real keyring.
struct FakeStoreState
{
    QMap<QString, QByteArray> secrets;
    bool unavailable = false; // every call fails as a bus-less session does
    bool refuseWrites = false;
    int reads = 0;
    int writes = 0;
};

class FakeCredentialStore final : public CredentialStore
{
public:
    explicit FakeCredentialStore(std::shared_ptr<FakeStoreState> state) : m_state(std::move(state))
    {
    }

    ReadResult readKey(const QString& name) override
    {
        ++m_state->reads;
        if (m_state->unavailable)
            return {Status::Unavailable, {}, QStringLiteral("no session bus")};
        if (!m_state->secrets.contains(name))
            return {Status::NotFound, {}, {}};
        return {Status::Found, m_state->secrets.value(name), {}};
    }

    QString writeKey(const QString& name, const QByteArray& secret) override
    {
        ++m_state->writes;
        if (m_state->unavailable || m_state->refuseWrites)
            return QStringLiteral("the store refused");
        m_state->secrets.insert(name, secret);
        return {};
    }

    QString displayName() const override { return QStringLiteral("the test store"); }

private:
    std::shared_ptr<FakeStoreState> m_state;
};

// Installs a fresh fake store and a key-file folder inside `root`.
inline std::shared_ptr<FakeStoreState> InstallFakeStore(const QString& configFolder)
{
    auto state = std::make_shared<FakeStoreState>();
    PasswordProtection::setCredentialStore(std::make_unique<FakeCredentialStore>(state));
    PasswordProtection::setConfigFolder(configFolder);
    return state;
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The permission bits of a file or folder, e.g. 0600.
inline int ModeBits(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Files larger than `bytes` cannot be written while this lives: a full disk,
// even for root, where permission tricks do not fail.
class ScopedFileSizeLimit final
{
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// A temporary program folder with its data/ sub-folder, and a fake store.
class StorageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("program/data")));
        m_store = InstallFakeStore(m_root.filePath(QStringLiteral("config/ostrel-tarvex")));
    }
    void TearDown() override { PasswordProtection::reset(); }

    QString programFolder() const { return m_root.filePath(QStringLiteral("program")); }
    QString dataFile(const QString& name) const
    {
        return programFolder() + QStringLiteral("/data/") + name;
    }
    QString configFolder() const { return m_root.filePath(QStringLiteral("config/ostrel-tarvex")); }
    // Inside a regular file, so no file can ever be created there.
    QString impossiblePath(const QString& name)
    {
        const QString blocker = m_root.filePath(QStringLiteral("not-a-folder"));
        WriteBytes(blocker, "x");
        return blocker + QLatin1Char('/') + name;
    }
    // Names in `folder`, to see that a failed write left no temporary file.
    static QStringList Entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_root;
    std::shared_ptr<FakeStoreState> m_store;
};

} // namespace ot::test
