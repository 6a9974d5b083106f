// SPDX-License-Identifier: GPL-3.0-or-later
// Runs only through run-credential-test.sh, which gives each phase a private
// HOME, XDG folders and either a throw-away Secret Service (gnome-keyring on
// its own session bus) or no session bus at all. Nothing here touches the
// real user's keyring or configuration folder.
#include "StorageTestSupport.h"

#include "platform/CredentialStore.h"
#include "storage/PasswordProtection.h"
#include "storage/Records.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace ot;
using ot::test::ReadBytes;

namespace {

const QByteArray kRcon = "keyring-Rc0n!";
const QByteArray kMod = "keyring-M0d";

class CredentialTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("OT_TEST_CREDENTIAL_MODE") != QLatin1String(mode()))
            GTEST_SKIP() << "run through tests/storage/run-credential-test.sh " << mode();
        m_state = qEnvironmentVariable("OT_TEST_STATE_DIR");
        ASSERT_FALSE(m_state.isEmpty());
        // The real system store and the default key-file folder, inside the
        // wrapper's private XDG_CONFIG_HOME.
        PasswordProtection::setCredentialStore(nullptr);
        PasswordProtection::setConfigFolder(QString());
        ASSERT_TRUE(PasswordProtection::keyFilePath().startsWith(
            QDir::toNativeSeparators(qEnvironmentVariable("XDG_CONFIG_HOME"))));
    }
    void TearDown() override { PasswordProtection::reset(); }

    virtual const char* mode() const = 0;
    QString servers() const { return m_state + QStringLiteral("/servers.db"); }
    static QString keyFile()
    {
        return QDir::fromNativeSeparators(PasswordProtection::keyFilePath());
    }

    QString m_state;
};

class SecretServiceTest : public CredentialTest
{
protected:
    const char* mode() const override { return "keyring"; }
};

// First process: the key is created in the keyring and used to save.
class SecretServiceWrite : public SecretServiceTest
{
};

TEST_F(SecretServiceWrite, StoreKeepsSecrets)
{
    auto store = CreateSystemCredentialStore(QStringLiteral("Ostrel Tarvex test"), 20000);
    EXPECT_EQ(store->readKey(QStringLiteral("absent")).status, CredentialStore::Status::NotFound);
    const QByteArray secret("\x00\x01\xFFsecret", 9);
    EXPECT_EQ(store->writeKey(QStringLiteral("probe"), secret), QString());
    const CredentialStore::ReadResult read = store->readKey(QStringLiteral("probe"));
    EXPECT_EQ(read.status, CredentialStore::Status::Found) << read.error.toStdString();
    EXPECT_EQ(read.secret, secret);
}

TEST_F(SecretServiceWrite, SavesWithTheKeyringKey)
{
    QString error;
    ASSERT_TRUE(PasswordProtection::ensureKey(&error)) << error.toStdString();
    EXPECT_TRUE(PasswordProtection::keyLocation().contains(QStringLiteral("Secret Service")))
        << PasswordProtection::keyLocation().toStdString();
    EXPECT_TRUE(PasswordProtection::takeNotice().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(keyFile()));

    ASSERT_TRUE(WriteServerTable(servers(), {ServerColumns(),
                                             {"Keyring", "127.0.0.1", "27960", kMod, kRcon},
                                             {"Second", "127.0.0.2", "27961", "", kRcon + "2"}})
                    .ok());
    const QByteArray bytes = ReadBytes(servers());
    EXPECT_FALSE(bytes.contains(kRcon));
    EXPECT_FALSE(bytes.contains(kMod));
    const ServerListResult list = ReadServerList(servers());
    ASSERT_EQ(list.servers.size(), 2);
    EXPECT_EQ(list.servers[0].RconPass, kRcon);
}

// Second process, fresh session bus and daemon on the same keyring files:
// the same key comes back and opens what the first one saved.
class SecretServiceRead : public SecretServiceTest
{
};

TEST_F(SecretServiceRead, ReadsWhatTheLastRunSaved)
{
    ASSERT_TRUE(QFileInfo::exists(servers())) << "the write phase runs first";
    const ServerListResult list = ReadServerList(servers());
    ASSERT_TRUE(list.ok()) << list.error.toStdString();
    ASSERT_EQ(list.servers.size(), 2);
    EXPECT_EQ(list.servers[0].ModPass, kMod);
    EXPECT_EQ(list.servers[0].RconPass, kRcon);
    EXPECT_EQ(list.servers[1].RconPass, kRcon + "2");
    EXPECT_TRUE(list.lostPasswordServers().isEmpty());
    EXPECT_TRUE(PasswordProtection::takeNotice().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(keyFile()));

    auto store = CreateSystemCredentialStore(QStringLiteral("Ostrel Tarvex test"), 20000);
    EXPECT_EQ(store->readKey(QStringLiteral("probe")).status, CredentialStore::Status::Found);
}

// No session bus: the store fails at once and the key file takes over.
class KeyFileFallback : public CredentialTest
{
protected:
    const char* mode() const override { return "nobus"; }
};

// The libraries mapped into this process.
QByteArray MappedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

// Declared first, so that no store has been asked yet in this process.
TEST_F(KeyFileFallback, StoreModuleLoadedByTheFirstCall)
{
    ASSERT_TRUE(MappedLibraries().contains("libQt6Core"));
    EXPECT_FALSE(MappedLibraries().contains("keychain"));
    auto store = CreateSystemCredentialStore(QStringLiteral("Ostrel Tarvex test"), 20000);
    EXPECT_FALSE(MappedLibraries().contains("keychain"));

    // No session bus: the module answers, and the store is unavailable.
    const CredentialStore::ReadResult read = store->readKey(QStringLiteral("absent"));
    EXPECT_EQ(read.status, CredentialStore::Status::Unavailable);
    EXPECT_FALSE(read.error.isEmpty());
    EXPECT_TRUE(MappedLibraries().contains("ot_keychain"));
    EXPECT_TRUE(MappedLibraries().contains("qt6keychain"));
}

TEST_F(KeyFileFallback, PrivateKeyFileAndOneNotice)
{
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"));
    QString error;
    ASSERT_TRUE(PasswordProtection::ensureKey(&error)) << error.toStdString();
    ASSERT_TRUE(QFileInfo::exists(keyFile()));
    EXPECT_EQ(ot::test::ModeBits(keyFile()), 0600);
    EXPECT_EQ(ot::test::ModeBits(QFileInfo(keyFile()).path()), 0700);
    EXPECT_EQ(ReadBytes(keyFile()).size(), 32);
    EXPECT_EQ(QFileInfo(keyFile()).path(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  QStringLiteral("/ostrel-tarvex"));

    const QString notice = PasswordProtection::takeNotice();
    EXPECT_TRUE(notice.contains(PasswordProtection::keyFilePath())) << notice.toStdString();
    EXPECT_TRUE(PasswordProtection::takeNotice().isEmpty());

    ASSERT_TRUE(
        WriteFirstServer(servers(), {"NoBus", "127.0.0.1", "27960", kMod, kRcon, false, false})
            .ok());
    EXPECT_FALSE(ReadBytes(servers()).contains(kRcon));

    // The next run reads the same key from the file and has nothing to tell.
    PasswordProtection::reset();
    const ServerListResult list = ReadServerList(servers());
    ASSERT_EQ(list.servers.size(), 1);
    EXPECT_EQ(list.servers[0].RconPass, kRcon);
    EXPECT_EQ(list.servers[0].ModPass, kMod);
    EXPECT_TRUE(PasswordProtection::takeNotice().isEmpty());
}

// A keyring daemon without a login keyring: reading asks nothing to be made;
// storing finds the store unable to take the key, says why in words (not the
// bus's own text), is not asked again in the run, and offers the key file.
class NoLoginKeyring : public SecretServiceTest
{
};

TEST_F(NoLoginKeyring, TheStoreIsAskedOnlyToStoreAndItsRefusalIsSaidInWords)
{
    const QByteArray foreign = "otp1:" + QByteArray(48, 'k').toBase64();
    bool lost = false;
    EXPECT_TRUE(UnprotectPassword(foreign, &lost).isEmpty());
    EXPECT_TRUE(lost);
    EXPECT_FALSE(QFileInfo::exists(keyFile()));

    QStringList offers;
    PasswordProtection::setKeyFileOffer([&](const QString& reason) {
        offers << reason;
        return false;
    });
    QString error;
    EXPECT_FALSE(ProtectPassword(kRcon, &error));
    ASSERT_EQ(offers.size(), 1);
    // In words: the daemon refuses (its prompt cannot be shown here) or has
    // no keyring to keep it in, as the desktop has it.
    EXPECT_TRUE(offers[0] == QStringLiteral("the desktop keyring (Secret Service) did not take "
                                            "the key (access was refused)") ||
                offers[0].startsWith(QStringLiteral("the desktop keyring (Secret Service) did not "
                                                    "take the key (it has no keyring")))
        << offers[0].toStdString();
    EXPECT_FALSE(offers[0].contains(QStringLiteral("/org/freedesktop"))) << "no bus text";
    EXPECT_FALSE(QFileInfo::exists(keyFile()));
    // Accepted the second time: the key file, without the store again.
    PasswordProtection::setKeyFileOffer([&](const QString& reason) {
        offers << reason;
        return true;
    });
    const std::optional<QByteArray> stored = ProtectPassword(kRcon, &error);
    ASSERT_TRUE(stored) << error.toStdString();
    EXPECT_EQ(offers.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(keyFile()));
    EXPECT_EQ(UnprotectPassword(*stored), kRcon);
    PasswordProtection::setKeyFileOffer({});
}

} // namespace
