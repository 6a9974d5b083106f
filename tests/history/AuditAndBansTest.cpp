// SPDX-License-Identifier: GPL-3.0-or-later
// The audit log and the ban list's commands, on real database files.
#include "HistoryTestSupport.h"
#include "history/BanCommands.h"
#include "history/HistoryRecorder.h"
#include "protocol/ExchangeAudit.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ot::history {
namespace {

// Checks how a ban block is brought to one normal form, turned into a command for either kind of
// ban list and read back from that list's answer, then how bans, ban methods and audited commands
// are kept in a database. The block tests are plain calls on text. The store tests open a
// PlayerHistory on a file in the fixture's folder, and rely on the normal form to tell whether two
// bans are the same. In the audit test a HistoryRecorder writes the file and is closed before a
// PlayerHistory reads it back.
TEST(BanBlockTest, NormalFormsAndRefusals)
{
    struct Case
    {
        const char* text;
        const char* block; // nullptr: refused
    };
    const Case cases[] = {
        {"203.0.113.7", "203.0.113.7/32"},
        {" 203.0.113.7/24 ", "203.0.113.0/24"}, // host bits cleared
        {"198.51.*.*", "198.51.0.0/16"},
        {"10.0.0.0/8", "10.0.0.0/8"},
        {"10.1.2.3/31", "10.1.2.2/31"},
        {"0.0.0.0/0", nullptr}, // every address
        {"*.*.*.*", nullptr},
        {"1.2.*.4", nullptr}, // a wildcard only at the end
        {"1.2.3", nullptr},
        {"256.1.1.1", nullptr},
        {"1.2.3.4/33", nullptr},
        {"1.2.3.4/+8", nullptr},
        {"5", nullptr}, // banaddr would read it as a slot
        {"somebody", nullptr},
        {"1.2.3.*/24", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> block = NormalBanBlock(c.text);
        // The fallback "(refused)" equals no expected block, so a wrong refusal fails the
        // comparison and is named in the message.
        if (c.block)
            EXPECT_EQ(block.value_or("(refused)"), QByteArray(c.block)) << c.text;
        else
            EXPECT_FALSE(block) << c.text;
    }
}

TEST(BanBlockTest, CommandsAndReadBackOfBothLists)
{
    EXPECT_EQ(BanAddCommand(BanMethod::EngineList, "203.0.113.0/24"), "banaddr 203.0.113.0/24");
    // The free last octet of a /24 becomes a star, while a /32 keeps all four octets. A /23 covers
    // 203.0.112 and 203.0.113, which no single pattern can say, so the command comes back empty.
    EXPECT_EQ(BanAddCommand(BanMethod::GameFilter, "203.0.113.0/24"), "addip 203.0.113.*");
    EXPECT_EQ(BanAddCommand(BanMethod::GameFilter, "203.0.113.5/32"), "addip 203.0.113.5");
    // The game module's list holds whole octets only.
    EXPECT_EQ(BanAddCommand(BanMethod::GameFilter, "203.0.112.0/23"), QByteArray());

    // The answers as the engine server gave them.
    const QByteArray listbans = "Ban #1: 203.0.113.0/24\nBan #2: 198.51.100.7/32\n"
                                "Except #1: 203.0.113.9/32\n";
    // The "Except" line has the same shape but is no ban, so it must not be listed.
    EXPECT_EQ(ListedBanBlocks(BanMethod::EngineList, listbans),
              (QByteArrayList{"203.0.113.0/24", "198.51.100.7/32"}));
    const QByteArray banIps = "\"g_banIPs\" is:\"192.0.2.6 198.51.*.* ^7\" default:\"^7\"\n";
    // Only addresses from the current value count: the colour code ^7 and the default after it are
    // dropped.
    EXPECT_EQ(ListedBanBlocks(BanMethod::GameFilter, banIps),
              (QByteArrayList{"192.0.2.6/32", "198.51.0.0/16"}));
    EXPECT_TRUE(ListedBanBlocks(BanMethod::EngineList, "Bad rconpassword.\n").isEmpty());
}

struct StoreTest : ::testing::Test
{
    // The test framework builds a new fixture for each test, so every test starts with an empty
    // folder.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("players.sqlite")); }
};

TEST_F(StoreTest, BanMethodIsStoredPerServerWithTheEngineListByDefault)
{
    {
        // The inner scope ends this connection, so the values checked below come from the file and
        // not from memory.
        PlayerHistory db;
        ASSERT_TRUE(db.open(path()).ok());
        EXPECT_EQ(db.banMethod(test::Server(27960)), BanMethod::EngineList);
        ASSERT_TRUE(db.setBanMethod(test::Server(27961), BanMethod::GameFilter));
        // Storing the same method again must succeed and not fail on the entry already there.
        ASSERT_TRUE(db.setBanMethod(test::Server(27961), BanMethod::GameFilter));
    }
    PlayerHistory db;
    ASSERT_TRUE(db.open(path()).ok());
    EXPECT_EQ(db.banMethod(test::Server(27961)), BanMethod::GameFilter);
    EXPECT_EQ(db.banMethod(test::Server(27960)), BanMethod::EngineList);
}

// Added, refused twice while in force, lifted once; a lifted or expired ban
// stays listed for the sync, and its block can be banned again.
TEST_F(StoreTest, BanListAddsLiftsAndKeepsWhatALaterSyncNeeds)
{
    PlayerHistory db;
    ASSERT_TRUE(db.open(path()).ok());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    BanEntry one;
    one.block = "203.0.113.7/24";
    one.reason = QStringLiteral("aim bot");
    one.addedBy = QStringLiteral("admin@host");
    one.added = now;
    one.servers = {test::Server(27960), test::Server(27961)};
    // addBan changes its argument: the block comes back in normal form, and the entry's id is what
    // liftBan takes later.
    ASSERT_TRUE(db.addBan(one));
    EXPECT_EQ(one.block, "203.0.113.0/24");
    BanEntry again = one;
    // Another host of the same /24 comes to the same block, so duplicates are found by normal
    // form, not by the text typed.
    again.block = "203.0.113.200/24";
    EXPECT_EQ(db.addBan(again).result, WatchEdit::Result::AlreadyListed);
    BanEntry bad;
    bad.block = "7";
    EXPECT_EQ(db.addBan(bad).result, WatchEdit::Result::NotValid);
    BanEntry temporary;
    temporary.block = "198.51.100.7";
    // Added two hours ago and expired one hour ago: it is accepted and listed, but is never in
    // force here.
    temporary.added = now.addSecs(-7200);
    temporary.expires = now.addSecs(-3600);
    ASSERT_TRUE(db.addBan(temporary));

    QList<BanEntry> all = db.bans();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].servers, one.servers);
    EXPECT_EQ(all[0].reason, QStringLiteral("aim bot"));
    EXPECT_FALSE(all[0].expires.isValid());
    EXPECT_TRUE(all[0].inForce(now));
    EXPECT_TRUE(all[1].servers.isEmpty()); // every stored server
    EXPECT_FALSE(all[1].inForce(now));
    // An expired ban cannot be lifted, and gets the same result as one lifted already.
    EXPECT_EQ(db.liftBan(temporary.id, now).result, WatchEdit::Result::NotListed);

    ASSERT_TRUE(db.liftBan(one.id, now));
    EXPECT_EQ(db.liftBan(one.id, now).result, WatchEdit::Result::NotListed);
    all = db.bans();
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0].lifted.isValid());
    EXPECT_TRUE(db.addBan(again)) << "a lifted ban's block can be banned again";
}

CommandExchange Exchange(const QByteArray& command, const QByteArray& reply,
                         ReplyOutcome outcome = ReplyOutcome::Complete)
{
    CommandExchange e;
    e.command = command;
    e.ip = "127.0.0.1";
    e.port = "27960";
    e.reply = reply;
    e.outcome = outcome;
    return e;
}

// The recorder is the sink while it is open: each exchange is written once,
// on its thread, its secret masked, with its outcome; retention removes the
// old records with the old sightings.
TEST_F(StoreTest, RecorderWritesEachExchangeOnceMaskedAndRetentionRemovesOldOnes)
{
    HistoryRecorder recorder;
    recorder.open(path(), 0, true);
    ASSERT_TRUE(recorder.isOpen());
    AuditExchange(Exchange("g_password x", "\xff\xff\xff\xffprint\n"), "Alpha",
                  QStringLiteral("main window"));
    AuditExchange(Exchange("status", "\xff\xff\xff\xffprint\nBad rconpassword.\n"), "Alpha",
                  QStringLiteral("overview"));
    CommandExchange silent = Exchange("set rconpassword \"y z\"", {}, ReplyOutcome::Empty);
    silent.port = "27961";
    AuditExchange(silent, "Beta", QStringLiteral("command line"));
    // Records are written on the recorder's thread, so it is closed before the file is read and
    // counted.
    recorder.close();
    // Closed: no sink, nothing written.
    AuditExchange(Exchange("status", {}), "Alpha", QStringLiteral("main window"));

    PlayerHistory db;
    ASSERT_TRUE(db.open(path()).ok());
    const QList<AuditedCommand> all = db.auditLog({}, {});
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].command, "g_password ********");
    EXPECT_EQ(all[0].outcome, QStringLiteral("answered"));
    EXPECT_EQ(all[0].sender, QStringLiteral("main window"));
    EXPECT_EQ(all[0].serverName, "Alpha");
    EXPECT_EQ(all[0].mode, QStringLiteral("rcon"));
    EXPECT_FALSE(all[0].account.isEmpty());
    EXPECT_FALSE(all[0].host.isEmpty());
    // This exchange was Complete too, so the refusal is taken from the reply's text.
    EXPECT_EQ(all[1].outcome, QStringLiteral("refused password"));
    // Everything after the opening quote is masked, so a password with a space does not show its
    // second half.
    EXPECT_EQ(all[2].command, "set rconpassword \"********");
    EXPECT_EQ(all[2].outcome, QStringLiteral("no answer"));
    for (const AuditedCommand& c : all)
        EXPECT_FALSE(c.command.contains(" x") || c.command.contains("y z")) << c.command.data();
    // The second argument matches a server's name or its address with port; "Beta" was sent to
    // port 27961, which leaves two for 27960.
    EXPECT_EQ(db.auditLog({}, "Beta").size(), 1);
    EXPECT_EQ(db.auditLog({}, "127.0.0.1:27960").size(), 2);
    EXPECT_TRUE(db.auditLog(all[2].when.addSecs(1), {}).isEmpty());
    EXPECT_EQ(QFile::permissions(path()) & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());

    // An old record goes with the retention period, a new one stays.
    AuditedCommand old = all[0];
    old.when = QDateTime::currentDateTimeUtc().addDays(-40);
    ASSERT_TRUE(db.recordAudit(old));
    ASSERT_EQ(db.auditLog({}, {}).size(), 4);
    // At 40 days the copied record is past the 30 kept, so four records become three.
    db.purge(QDateTime::currentDateTimeUtc(), 30);
    EXPECT_EQ(db.auditLog({}, {}).size(), 3);
}

} // namespace
} // namespace ot::history
