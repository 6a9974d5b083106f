// SPDX-License-Identifier: GPL-3.0-or-later
// The shared ban list against two real engine servers on 127.0.0.1: a sync
// puts a ban on both lists (read back), puts it back on a server that
// restarted, says a wrong stored password for that server alone, and takes
// a lifted ban off. The engine lets one address send bursts of 10 requests
// and about one a second after that: the runs leave it time between them.
#include "EngineServer.h"
#include "cli/CliProcess.h"

#include "CliRequest.h"
#include "storage/Records.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ot::cli {
namespace {

class BansSyncTest : public ::testing::Test
{
protected:
    KeyFileScope keys;
    QTemporaryDir dir;
    test::EngineServer first;
    test::EngineServer second;

    void SetUp() override
    {
        first.start(false);
        second.start(false);
        if (!first.skipReason.isEmpty() || !second.skipReason.isEmpty()) {
            ASSERT_FALSE(first.failedToStart() || second.failedToStart())
                << (first.skipReason + second.skipReason).toStdString();
            GTEST_SKIP() << (first.skipReason + second.skipReason).toStdString();
        }
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    }

    void store(const QByteArray& secondPassword)
    {
        TableRows rows{ServerColumns()};
        rows.append({"First", "127.0.0.1", first.port, "", first.rconPassword});
        rows.append({"Second", "127.0.0.1", second.port, "", secondPassword});
        ASSERT_TRUE(WriteServerTable(dir.filePath(QStringLiteral("data/servers.db")), rows).ok());
    }

    CliRun run(const QStringList& words, const QByteArray& input = {})
    {
        test::RunFor(3000); // the engine's rate limit refills
        return RunCli(QStringList{QStringLiteral("--program-dir"), dir.path()} + words, input);
    }

    // The server's own list, as listbans gives it.
    QByteArray listed(const test::EngineServer& server)
    {
        return run({QStringLiteral("rcon"), QStringLiteral("--password-file"), QStringLiteral("-"),
                    QStringLiteral("127.0.0.1:") + QString::fromLatin1(server.port),
                    QStringLiteral("listbans")},
                   server.rconPassword + '\n')
            .out;
    }

    QByteArray sync()
    {
        const CliRun r = run({QStringLiteral("bans"), QStringLiteral("sync")});
        EXPECT_TRUE(r.finished);
        return r.out;
    }
};

TEST_F(BansSyncTest, BothListsHoldTheBanARestartGetsItBackAndALiftTakesItOff)
{
    store(second.rconPassword);
    ASSERT_EQ(run({QStringLiteral("bans"), QStringLiteral("add"), QStringLiteral("203.0.113.0/24"),
                   QStringLiteral("--reason"), QStringLiteral("test")})
                  .exitCode,
              kExitOk);
    EXPECT_EQ(sync(), "First\t203.0.113.0/24\tverified\nSecond\t203.0.113.0/24\tverified\n");
    EXPECT_TRUE(listed(first).contains("Ban #1: 203.0.113.0/24"));
    EXPECT_TRUE(listed(second).contains("Ban #1: 203.0.113.0/24"));

    // Restarted, the engine keeps its ban file but lists nothing from it
    // until it is reloaded: the sync reloads it, and adds nothing twice.
    second.stop();
    second.start(false);
    ASSERT_TRUE(second.running()) << second.skipReason.toStdString();
    EXPECT_FALSE(listed(second).contains("203.0.113.0/24"));
    EXPECT_EQ(sync(), "First\t203.0.113.0/24\tverified\nSecond\t203.0.113.0/24\tverified\n");
    const QByteArray after = listed(second);
    EXPECT_EQ(after.count("203.0.113.0/24"), 1) << after.constData();

    // A wrong stored password is that server's outcome alone.
    store("wrong");
    EXPECT_EQ(sync(),
              "First\t203.0.113.0/24\tverified\nSecond\t203.0.113.0/24\trefused password\n");

    store(second.rconPassword);
    ASSERT_EQ(run({QStringLiteral("bans"), QStringLiteral("lift"), QStringLiteral("1")}).exitCode,
              kExitOk);
    EXPECT_EQ(sync(), "First\t203.0.113.0/24\tlifted\nSecond\t203.0.113.0/24\tlifted\n");
    EXPECT_FALSE(listed(first).contains("203.0.113.0/24"));
    EXPECT_FALSE(listed(second).contains("203.0.113.0/24"));
}

} // namespace
} // namespace ot::cli
