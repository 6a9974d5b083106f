// SPDX-License-Identifier: GPL-3.0-or-later
#include "StorageTestSupport.h"

#include "storage/PasswordProtection.h"
#include "storage/Records.h"
#include "storage/TableFile.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace ot;
using ot::test::Printable;
using ot::test::ReadBytes;
using ot::test::WriteBytes;

namespace {

// Checks how server passwords are protected on their way into the table files and opened again on
// reading. The key comes from a credential store, here a fake one the tests can inspect or switch
// off, or else from a private key file. PasswordProtection holds its state for the whole process,
// so a test that plays a later run first changes the store or the key file and then calls reset(),
// after which the key is looked up again. Values that cannot be opened must come back empty and
// flagged as lost, never as the stored text.
const QByteArray kRcon = "Rc0n-S3cret!";
const QByteArray kMod = "M0d-Pa55";

class PasswordProtectionTest : public ot::test::StorageTest
{
protected:
    QString keyFile() const { return configFolder() + QStringLiteral("/password.key"); }

    // The empty ModPass of the second server lets tests tell an unset password from a lost one.
    // The check is an EXPECT because gtest's ASSERT macros need a function that returns void.
    QString writeTwoServers()
    {
        const QString path = dataFile(QStringLiteral("servers.db"));
        const TableRows rows{ServerColumns(),
                             {"First", "1.2.3.4", "27960", kMod, kRcon},
                             {"Second", "5.6.7.8", "27961", "", kRcon + "2"}};
        EXPECT_TRUE(WriteServerTable(path, rows).ok());
        return path;
    }
};

TEST_F(PasswordProtectionTest, StoredFormIsMarkedBase64WithAFreshNonce)
{
    const std::optional<QByteArray> a = ProtectPassword(kRcon);
    const std::optional<QByteArray> b = ProtectPassword(kRcon);
    // Both values are dereferenced below, which is undefined for an empty optional, so the test
    // has to stop here if either is missing.
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b); // a random nonce for every value
    // This alphabet has no comma, quote or line break, so a protected value fits in a
    // comma-separated field as it is.
    static const QRegularExpression form(QStringLiteral("^otp1:[A-Za-z0-9+/]+=*$"));
    EXPECT_TRUE(form.match(QString::fromLatin1(*a)).hasMatch()) << a->toStdString();
    EXPECT_FALSE(a->contains(kRcon));
    EXPECT_EQ(UnprotectPassword(*a), kRcon);
    EXPECT_EQ(UnprotectPassword(*b), kRcon);

    // Empty stays empty, plain values pass, 8-bit bytes survive.
    EXPECT_EQ(ProtectPassword(""), QByteArray());
    EXPECT_EQ(UnprotectPassword(""), QByteArray());
    // Starting from true shows that a plain value clears the flag rather than leaving it
    // untouched.
    bool lost = true;
    EXPECT_EQ(UnprotectPassword("plain, old \"pass\"", &lost), "plain, old \"pass\"");
    EXPECT_FALSE(lost);
    // The explicit length counts seven bytes, among them the table's own comma, quote and line
    // break.
    const QByteArray bytes("\x01\xFF,\"\r\n\x80", 7);
    EXPECT_EQ(UnprotectPassword(*ProtectPassword(bytes)), bytes);

    // The key sits in the store, not in a file, and nobody needs telling.
    EXPECT_EQ(m_store->secrets.size(), 1);
    EXPECT_EQ(m_store->secrets.first().size(), 32);
    EXPECT_FALSE(QFileInfo::exists(keyFile()));
    EXPECT_TRUE(PasswordProtection::takeNotice().isEmpty());
    EXPECT_EQ(PasswordProtection::keyLocation(), QStringLiteral("the test store"));
}

TEST_F(PasswordProtectionTest, FilesNeverHoldThePasswords)
{
    const QString path = writeTwoServers();
    const QString first = dataFile(QStringLiteral("first.db"));
    ASSERT_TRUE(WriteFirstServer(first, {"Only", "9.9.9.9", "1", kMod, kRcon, false, false}).ok());
    for (const QString& file : {path, first}) {
        const QByteArray bytes = ReadBytes(file);
        EXPECT_FALSE(bytes.contains(kRcon)) << Printable(bytes).toStdString();
        EXPECT_FALSE(bytes.contains(kMod)) << Printable(bytes).toStdString();
        // A positive check, so the two above cannot pass on an empty file. The comma shows that
        // the marker opens its field with no quote before it.
        EXPECT_TRUE(bytes.contains(",otp1:"));
    }
    const ServerListResult list = ReadServerList(path);
    ASSERT_EQ(list.servers.size(), 2);
    EXPECT_EQ(list.servers[0].ModPass, kMod);
    EXPECT_EQ(list.servers[0].RconPass, kRcon);
    EXPECT_TRUE(list.servers[1].ModPass.isEmpty());
    EXPECT_EQ(list.servers[1].RconPass, kRcon + "2");
    EXPECT_TRUE(list.lostPasswordServers().isEmpty());
    EXPECT_TRUE(list.lostPasswordMessage().isEmpty());
}

TEST_F(PasswordProtectionTest, PlainFileIsUsedAndProtectedOnSave)
{
    const QString path = dataFile(QStringLiteral("servers.db"));
    WriteBytes(path, "ServerName,IP,Port,ModPass,RconPass\r\nHand,1.2.3.4,27960,mod1,rcon1\r\n");
    ServerListResult list = ReadServerList(path);
    ASSERT_EQ(list.servers.size(), 1);
    EXPECT_EQ(list.servers[0].RconPass, "rcon1");
    EXPECT_FALSE(list.servers[0].passwordLost());
    EXPECT_EQ(m_store->reads, 0); // plain values need no key

    // One save through the list window's path protects both columns.
    TableReadResult table = ReadTableFile(path);
    UnprotectServerGrid(table.rows);
    ASSERT_TRUE(WriteServerTable(path, table.rows).ok());
    const QByteArray bytes = ReadBytes(path);
    EXPECT_FALSE(bytes.contains("rcon1"));
    EXPECT_FALSE(bytes.contains("mod1"));
    // One data row with two password columns gives two marked values.
    EXPECT_EQ(bytes.count("otp1:"), 2);
    list = ReadServerList(path);
    EXPECT_EQ(list.servers[0].ModPass, "mod1");
    EXPECT_EQ(list.servers[0].RconPass, "rcon1");
}

TEST_F(PasswordProtectionTest, WrongKeyOrDamageNeverYieldsAPassword)
{
    const QString path = writeTwoServers();

    // Another account's key: every protected value is lost and flagged.
    ot::test::InstallFakeStore(m_root.filePath(QStringLiteral("other-config")));
    ServerListResult list = ReadServerList(path);
    ASSERT_EQ(list.servers.size(), 2);
    for (const ServerRecord& server : list.servers) {
        EXPECT_TRUE(server.RconPass.isEmpty());
        EXPECT_TRUE(server.rconPassLost);
        EXPECT_FALSE(server.RconPass.startsWith("otp1:"));
    }
    EXPECT_TRUE(list.servers[0].modPassLost);
    EXPECT_FALSE(list.servers[1].modPassLost); // it was empty, nothing lost
    EXPECT_EQ(list.lostPasswordServers(), (QByteArrayList{"First", "Second"}));
    EXPECT_TRUE(list.lostPasswordMessage().contains(QStringLiteral("\"First\", \"Second\"")));

    TableReadResult table = ReadTableFile(path);
    // The numbers are row indexes into the table with its header at 0, so 1 and 2 are First and
    // Second. Column 4 in the next check is RconPass, counted from ServerName at 0.
    EXPECT_EQ(UnprotectServerGrid(table.rows), (QList<qsizetype>{1, 2}));
    EXPECT_TRUE(table.rows[1][4].isEmpty());

    // Damaged values under the right key.
    PasswordProtection::reset();
    ot::test::InstallFakeStore(configFolder());
    const QByteArray stored = *ProtectPassword(kRcon);
    QByteArray flipped = stored;
    // A character in the middle: the one before "=" padding may carry unused bits.
    flipped[20] = flipped[20] == 'A' ? 'B' : 'A';
    // From here the same key protects and opens, so a loss comes from the damage alone: one
    // changed character, a cut tail, the marker with no data, text outside the base64 alphabet,
    // and valid base64 that decodes to just 15 bytes.
    const QByteArrayList damaged{flipped, stored.left(stored.size() - 8),
                                 "otp1:", "otp1:%%%notbase64", "otp1:" + QByteArray(20, 'A')};
    for (const QByteArray& value : damaged) {
        bool lost = false;
        EXPECT_TRUE(UnprotectPassword(value, &lost).isEmpty()) << value.toStdString();
        EXPECT_TRUE(lost) << value.toStdString();
    }
}

TEST_F(PasswordProtectionTest, NoStoreFallsBackToAPrivateKeyFileAndSaysSoOnce)
{
    m_store->unavailable = true;
    const QByteArray stored = *ProtectPassword(kRcon);
    ASSERT_TRUE(QFileInfo::exists(keyFile()));
    EXPECT_EQ(ot::test::ModeBits(keyFile()), 0600);
    EXPECT_EQ(ot::test::ModeBits(configFolder()), 0700);
    EXPECT_EQ(ReadBytes(keyFile()).size(), 32);

    const QString notice = PasswordProtection::takeNotice();
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(keyFile()))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("no session bus"))) << notice.toStdString();
    EXPECT_TRUE(PasswordProtection::takeNotice().isEmpty());
    EXPECT_EQ(PasswordProtection::keyLocation(), QDir::toNativeSeparators(keyFile()));

    // A later run finds the same file: same key, nothing new to tell.
    PasswordProtection::reset();
    EXPECT_EQ(UnprotectPassword(stored), kRcon);
    EXPECT_TRUE(PasswordProtection::takeNotice().isEmpty());
    EXPECT_TRUE(m_store->secrets.isEmpty());

    // A damaged key file: reading makes no key (it would open nothing);
    // the next password stored replaces the file, and the user is told.
    WriteBytes(keyFile(), "short");
    PasswordProtection::reset();
    bool lost = false;
    EXPECT_TRUE(UnprotectPassword(stored, &lost).isEmpty());
    EXPECT_TRUE(lost);
    EXPECT_EQ(ReadBytes(keyFile()), "short");
    ASSERT_TRUE(ProtectPassword(kMod));
    EXPECT_EQ(ReadBytes(keyFile()).size(), 32);
    EXPECT_TRUE(PasswordProtection::takeNotice().contains(QStringLiteral("damaged")));
}

TEST_F(PasswordProtectionTest, StoreAdoptsAnEarlierKeyFile)
{
    m_store->unavailable = true;
    const QByteArray stored = *ProtectPassword(kRcon);
    const QByteArray fileKey = ReadBytes(keyFile());
    (void)PasswordProtection::takeNotice();

    // The store is back and empty: reading uses the file; the next password
    // stored gives the store the file's key, and the file goes.
    m_store->unavailable = false;
    PasswordProtection::reset();
    EXPECT_EQ(UnprotectPassword(stored), kRcon);
    EXPECT_TRUE(m_store->secrets.isEmpty());
    ASSERT_TRUE(ProtectPassword(kMod));
    ASSERT_EQ(m_store->secrets.size(), 1);
    EXPECT_EQ(m_store->secrets.first(), fileKey);
    EXPECT_EQ(UnprotectPassword(stored), kRcon);
    EXPECT_FALSE(QFileInfo::exists(keyFile()));
    EXPECT_TRUE(PasswordProtection::takeNotice().contains(QStringLiteral("has been removed")));

    // A store key plus a key file from a run without the store: both open.
    m_store->secrets.clear();
    PasswordProtection::reset();
    const QByteArray withStoreKey = *ProtectPassword(kMod);
    m_store->unavailable = true;
    PasswordProtection::reset();
    // (An earlier version made a second key here; this one refuses, see
    // below. The file of such a run is made as that version made it.)
    ASSERT_TRUE(QFile::remove(configFolder() + QStringLiteral("/key-in-credential-store")));
    const QByteArray withFileKey = *ProtectPassword(kRcon);
    m_store->unavailable = false;
    PasswordProtection::reset();
    EXPECT_EQ(UnprotectPassword(withStoreKey), kMod);
    EXPECT_EQ(UnprotectPassword(withFileKey), kRcon);
    EXPECT_TRUE(QFileInfo::exists(keyFile()));

    // A damaged store entry is never overwritten; the file serves instead.
    m_store->secrets.first() = "short";
    PasswordProtection::reset();
    EXPECT_EQ(UnprotectPassword(withFileKey), kRcon);
    EXPECT_EQ(m_store->secrets.first(), "short");
}

TEST_F(PasswordProtectionTest, NoKeyAtAllRefusesToWrite)
{
    m_store->unavailable = true;
    PasswordProtection::setConfigFolder(impossiblePath(QStringLiteral("ostrel-tarvex")));
    QString error;
    EXPECT_FALSE(PasswordProtection::ensureKey(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be protected"))) << error.toStdString();
    // No value means that protection failed, while an empty array is the valid result for an empty
    // password. Callers must tell the two apart.
    EXPECT_FALSE(ProtectPassword(kRcon).has_value());
    EXPECT_EQ(ProtectPassword(""), QByteArray()); // nothing to protect

    const QString path = dataFile(QStringLiteral("servers.db"));
    WriteBytes(path, "ServerName,IP,Port,ModPass,RconPass\r\n");
    const WriteResult first =
        WriteFirstServer(path, {"S", "1.2.3.4", "1", "", kRcon, false, false});
    EXPECT_FALSE(first.ok());
    EXPECT_FALSE(WriteServerTable(path, {ServerColumns(), {"S", "1.2.3.4", "1", kMod, ""}}).ok());
    // The old header is intact byte for byte, so both writers gave up without changing the file.
    EXPECT_EQ(ReadBytes(path), "ServerName,IP,Port,ModPass,RconPass\r\n");

    bool lost = false;
    EXPECT_TRUE(
        UnprotectPassword("otp1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", &lost)
            .isEmpty());
    EXPECT_TRUE(lost);
}

} // namespace

// The store is asked to read only for a stored value, and reading never
// makes a key: a new key would open nothing that is stored.
TEST_F(PasswordProtectionTest, ReadingLooksForTheKeyButNeverMakesOne)
{
    // A value protected elsewhere (its key is not here).
    const QByteArray foreign = "otp1:" + QByteArray(48, 'k').toBase64();
    bool lost = false;
    EXPECT_TRUE(UnprotectPassword(foreign, &lost).isEmpty());
    EXPECT_TRUE(lost);
    EXPECT_EQ(m_store->reads, 1);
    EXPECT_EQ(m_store->writes, 0) << "no key made to read";
    EXPECT_FALSE(QFileInfo::exists(keyFile()));
    EXPECT_TRUE(PasswordProtection::keyReady(KeyUse::Read));
    EXPECT_FALSE(PasswordProtection::keyReady(KeyUse::Store));
    // Later reads this run do not ask again.
    UnprotectPassword(foreign, &lost);
    EXPECT_EQ(m_store->reads, 1);
    // Plain values need no key at all.
    PasswordProtection::reset();
    EXPECT_EQ(UnprotectPassword("plain"), "plain");
    EXPECT_EQ(m_store->reads, 1) << "a plain value asks nothing";

    // The first password stored makes the key, in the store.
    ASSERT_TRUE(ProtectPassword(kRcon));
    EXPECT_EQ(m_store->writes, 1);
    EXPECT_FALSE(QFileInfo::exists(keyFile()));
}

// From cron or SSH the store cannot be reached. Once the key is known to
// live in the store, no second key is made, and the reason says what to do.
TEST_F(PasswordProtectionTest, AStoreOutOfReachIsSaidAndNoSecondKeyIsMade)
{
    const QByteArray stored = *ProtectPassword(kRcon);
    ASSERT_EQ(m_store->secrets.size(), 1);

    PasswordProtection::reset();
    m_store->unavailable = true;
    bool lost = false;
    EXPECT_TRUE(UnprotectPassword(stored, &lost).isEmpty());
    EXPECT_TRUE(lost);
    QString error;
    EXPECT_FALSE(PasswordProtection::ensureKey(&error, KeyUse::Read));
    for (const char* words : {"the test store", "cannot be reached", "no session bus",
                              "desktop session", "--password-file"})
        EXPECT_TRUE(error.contains(QLatin1String(words))) << words << ": " << error.toStdString();
    // Storing refuses too, rather than make a key that opens nothing stored.
    error.clear();
    EXPECT_FALSE(ProtectPassword(kMod, &error));
    EXPECT_TRUE(error.contains(QLatin1String("No second key"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(keyFile()));

    // Back in the desktop session everything reads as before.
    PasswordProtection::reset();
    m_store->unavailable = false;
    EXPECT_EQ(UnprotectPassword(stored), kRcon);
}

// The store does not take a new key (the user cancelled its prompt): it is
// not asked again this run, the key file is offered, and a key file chosen
// is kept at later starts without asking the store once more.
TEST_F(PasswordProtectionTest, ACancelledStoreIsNotAskedAgainAndTheKeyFileIsOffered)
{
    m_store->refuseWrites = true;
    QStringList offers;
    bool accept = false;
    PasswordProtection::setKeyFileOffer([&](const QString& reason) {
        offers << reason;
        return accept;
    });

    QString error;
    EXPECT_FALSE(ProtectPassword(kRcon, &error));
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0], QStringLiteral("the test store did not take the key (the store refused)"));
    EXPECT_TRUE(error.contains(offers[0])) << error.toStdString();
    EXPECT_EQ(m_store->writes, 1);
    EXPECT_FALSE(QFileInfo::exists(keyFile()));

    // Asked again only about the key file; the store is left alone.
    accept = true;
    const std::optional<QByteArray> stored = ProtectPassword(kRcon);
    ASSERT_TRUE(stored);
    EXPECT_EQ(offers.size(), 2);
    EXPECT_EQ(m_store->writes, 1);
    EXPECT_TRUE(QFileInfo::exists(keyFile()));

    // Next start: the chosen key file is used; nobody is asked.
    PasswordProtection::reset();
    m_store->refuseWrites = false;
    PasswordProtection::setKeyFileOffer([&](const QString& reason) {
        offers << reason;
        return true;
    });
    EXPECT_EQ(UnprotectPassword(*stored), kRcon);
    EXPECT_TRUE(ProtectPassword(kMod));
    EXPECT_EQ(m_store->writes, 1);
    EXPECT_EQ(offers.size(), 2);
    PasswordProtection::setKeyFileOffer({});
}
