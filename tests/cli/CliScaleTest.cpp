// SPDX-License-Identifier: GPL-3.0-or-later
// "status --all" over 500 simulated servers on loopback (five processes of a
// hundred, with the engine's request limit on) while both cores are kept busy
// by a load the test starts itself: every answer must arrive.
#include "CliProcess.h"
#include "CliRequest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ot;
using namespace ot::cli;

namespace {

// UDP "RcvbufErrors" of /proc/net/snmp: datagrams the system dropped because
// a socket's receive buffer was full. -1 when it cannot be read.
long long ReceiveBufferDrops()
{
    QFile snmp(QStringLiteral("/proc/net/snmp"));
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = snmp.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("Udp: ") || !lines[i + 1].startsWith("Udp: "))
            continue;
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        const qsizetype at = names.indexOf("RcvbufErrors");
        return at >= 0 && at < values.size() ? values[at].toLongLong() : -1;
    }
    return -1;
}

struct Processes
{
    std::vector<std::unique_ptr<QProcess>> list;
    ~Processes()
    {
        for (const auto& p : list) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    QProcess& start(const QString& program, const QStringList& args)
    {
        list.push_back(std::make_unique<QProcess>());
        list.back()->start(program, args);
        return *list.back();
    }
};

TEST(ScaleTest, StatusAllOverFiveHundredServersUnderLoadGetsEveryAnswer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    Processes processes;

    // Five simulated-server processes of a hundred servers each.
    QByteArray list = "ServerName,IP,Port,ModPass,RconPass\r\n";
    int servers = 0;
    for (int p = 0; p < 5; ++p) {
        QProcess& sim = processes.start(QStringLiteral(OT_SIMSERVER_PATH),
                                        {QStringLiteral("--count"), QStringLiteral("100"),
                                         QStringLiteral("--players"), QStringLiteral("8"),
                                         QStringLiteral("--rate-limit")});
        ASSERT_TRUE(sim.waitForStarted(5000));
        QByteArray out;
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                out += sim.readAllStandardOutput();
                return out.count("listening on ") >= 100;
            },
            30000));
        for (const QByteArray& line : out.split('\n')) {
            if (!line.startsWith("listening on "))
                continue;
            const QByteArray address = line.mid(13);
            const qsizetype colon = address.lastIndexOf(':');
            list += "Sim " + QByteArray::number(servers++) + ',' + address.left(colon) + ',' +
                    address.mid(colon + 1) + ",,\r\n";
        }
    }
    ASSERT_EQ(servers, 500);
    QFile file(dir.filePath(QStringLiteral("data/servers.db")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(list);
    file.close();

    // The load: a busy loop on every core, each ending by itself within a
    // minute and killed with the test. The loop is the started process
    // itself: a loop under a wrapper (timeout) outlived the wrapper's kill
    // and went on loading the machine after the test.
    const int cores = std::max(2, QThread::idealThreadCount());
    for (int i = 0; i < cores; ++i)
        ASSERT_TRUE(
            processes
                .start(QStringLiteral("bash"),
                       {QStringLiteral("-c"), QStringLiteral("while ((SECONDS < 60)); do :; done")})
                .waitForStarted(5000));

    // Three runs: a lost answer shows as a missing block.
    for (int run = 0; run < 3; ++run) {
        const long long dropsBefore = ReceiveBufferDrops();
        const CliRun r =
            RunCli({QStringLiteral("--program-dir"), dir.path(), QStringLiteral("--timeout=5000"),
                    QStringLiteral("status"), QStringLiteral("--all")});
        const long long dropsAfter = ReceiveBufferDrops();
        ASSERT_TRUE(r.finished) << run;
        EXPECT_EQ(r.exitCode, kExitOk) << run << ' ' << r.err.left(400).constData();
        EXPECT_EQ(r.out.count("server\tSim "), 500) << run;
        EXPECT_EQ(r.out.count("\nmap\tut4_turnpike\n"), 500) << run;
        EXPECT_EQ(r.out.count("error\t"), 0) << run;
        RecordProperty("receive_buffer_drops_run" + std::to_string(run),
                       std::to_string(dropsAfter - dropsBefore));
        std::printf("run %d: receive-buffer drops on this machine during the run: %lld\n", run,
                    dropsAfter - dropsBefore);
    }
}

} // namespace
