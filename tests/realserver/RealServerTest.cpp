// SPDX-License-Identifier: GPL-3.0-or-later
// Status and command exchanges against the real Quake III engine server
// (Debian's openarena-server) on 127.0.0.1. The server is started once for
// the whole program and always stopped at the end. The engine lets one
// address send bursts of 10 requests and about one per second after that,
// so every request here waits its turn.
#include "base/SecretCommand.h"
#include "base/TextHelpers.h"
#include "core/StatusTable.h"
#include "protocol/PlayerDetails.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/ReplyText.h"
#include "protocol/ServerLink.h"
#include "protocol/StatusQuery.h"
#include "protocol/StatusSnapshot.h"
#include "storage/ProgramFolder.h"
#include "support/SecretSpellings.h"
#include "support/TestSupport.h"
#include "ui/common/AppContext.h"
#include "ui/main/PlayerActionQueue.h"
#include "ui/overview/OverviewModel.h"
#include "ui/overview/TOverviewForm.h"

#include "EngineServer.h"
#include "UdpDelay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <csignal>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <vector>

using namespace ot;

namespace {

constexpr int kReadTimeout = 1000;
constexpr int kRequestSpacingMs = 1100;

using test::FreeUdpPort;

class RealServer final : public ::testing::Environment
{
public:
    // Set while static objects are initialised, before gtest runs anything, so the fixture can use
    // it without a null check.
    static RealServer* instance;

    QByteArray port;
    QByteArray rconPassword;
    // Empty means the server came up. Otherwise it holds the text the fixture shows, either as a
    // skip or, when failedToStart() is true, as a failure.
    QString skipReason;

    void SetUp() override
    {
        m_engine.start();
        port = m_engine.port;
        rconPassword = m_engine.rconPassword;
        skipReason = m_engine.skipReason;
    }

    void TearDown() override { m_engine.stop(); }

    bool failedToStart() const { return m_engine.failedToStart(); }
    bool running() const { return m_engine.running(); }

    // Waits until the engine's rate limit lets this address send again.
    void pace()
    {
        // The timer is invalid until the first request, which therefore goes out at once. Later,
        // if 400 ms have passed since the last turn, left is 1100 - 400 = 700 and the call waits
        // 700 ms; after 1100 ms or more it does not wait.
        if (m_sinceLastRequest.isValid()) {
            const qint64 left = kRequestSpacingMs - m_sinceLastRequest.elapsed();
            if (left > 0)
                test::RunFor(static_cast<int>(left));
        }
        // Restarted after the wait, so the next gap is measured from this turn and not from the
        // previous one.
        m_sinceLastRequest.start();
    }

private:
    test::EngineServer m_engine;
    QElapsedTimer m_sinceLastRequest;
};

RealServer* RealServer::instance = nullptr;

// gtest owns the environment; it starts before the first test and stops
// after the last one.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(RealServer::instance = new RealServer);

class RealServerTest : public ::testing::Test
{
protected:
    ServerLink link;

    void SetUp() override
    {
        // A fatal failure or a skip in SetUp keeps gtest from running the test body, so the bodies
        // can rely on a running server and a filled port and password.
        RealServer& server = *RealServer::instance;
        // A server that is installed but will not run is a failure, not a skip.
        ASSERT_FALSE(server.failedToStart()) << server.skipReason.toStdString();
        if (!server.skipReason.isEmpty())
            GTEST_SKIP() << server.skipReason.toStdString();
        // Catches a server that came up but ended during an earlier test.
        ASSERT_TRUE(server.running());
        link.setReadTimeout(kReadTimeout);
    }

    const QByteArray& port() const { return RealServer::instance->port; }

    // Sends one status request and waits up to 10 seconds for its callback. The checks are EXPECT
    // because gtest's ASSERT macros need a function that returns void; on a timeout the failure is
    // recorded and the caller gets a default answer.
    StatusAnswer status()
    {
        RealServer::instance->pace();
        std::optional<StatusAnswer> answer;
        EXPECT_EQ(
            QueryStatus(link, "127.0.0.1", port(), [&](const StatusAnswer& a) { answer = a; }),
            QString());
        EXPECT_TRUE(test::WaitUntil([&] { return answer.has_value(); }, 10000));
        return answer.value_or(StatusAnswer{});
    }

    // Works like status() for one command in the given mode. An empty return from sendCommand
    // means the request was accepted; how the exchange itself went is in the error and outcome of
    // the result.
    CommandExchange command(ConnectionMode mode, const QByteArray& password, const QByteArray& text)
    {
        RealServer::instance->pace();
        std::optional<CommandExchange> done;
        EXPECT_EQ(link.sendCommand(mode, "127.0.0.1", port(), password, text,
                                   [&](const CommandExchange& e) { done = e; }),
                  QString());
        EXPECT_TRUE(test::WaitUntil([&] { return done.has_value(); }, 15000));
        return done.value_or(CommandExchange{});
    }

    struct CliResult
    {
        // Stays -1 when the tool did not start or had to be killed, which none of the expected
        // exit codes (0, 3 and 4) can match.
        int exitCode = -1;
        QByteArray out, err;
    };

    CliResult runCli(const QStringList& args, const QByteArray& input = {})
    {
        RealServer::instance->pace();
        QProcess cli;
        cli.start(QStringLiteral(OT_CLI_PATH), args);
        CliResult result;
        if (!cli.waitForStarted(5000))
            return result;
        cli.write(input);
        cli.closeWriteChannel();
        // The event loop runs meanwhile: a relay in this process passes the
        // program's datagrams on.
        if (!test::WaitUntil([&] { return cli.state() == QProcess::NotRunning; }, 15000)) {
            cli.kill();
            cli.waitForFinished(2000);
            return result;
        }
        result.exitCode = cli.exitCode();
        result.out = cli.readAllStandardOutput();
        result.err = cli.readAllStandardError();
        return result;
    }
};

TEST_F(RealServerTest, StatusFillsDisplaysAndTable)
{
    const StatusAnswer answer = status();
    ASSERT_EQ(answer.error, QString());
    ASSERT_FALSE(answer.answer.isEmpty());

    StatusSnapshot view;
    PlayerTableModel table;
    // The true here and the false further down choose between the two orders of applying a reply;
    // the displays must come out the same.
    ApplyStatusReply(answer.answer, true, view, table);
    EXPECT_EQ(view.mapText, "oa_dm1");
    EXPECT_EQ(view.passFlagText, "0");
    EXPECT_FALSE(view.padlockVisible);
    EXPECT_EQ(view.maxPlayersText, " / 12");
    EXPECT_EQ(view.barMaximum, 12);
    EXPECT_EQ(view.playerCountText, "2");
    EXPECT_EQ(view.barPosition, 2);
    // The players' cells start at row 1. The names are sorted before the comparison because the
    // order of the two bots is not part of what is tested.
    QByteArrayList names{table.cell(1, PlayerTableModel::NameCol),
                         table.cell(2, PlayerTableModel::NameCol)};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QByteArrayList{"Grism", "Sarge"}));
    // The number column counts the rows from 1; it is not the engine's slot, which is 0 and 1 for
    // the same two bots.
    EXPECT_EQ(table.cell(1, PlayerTableModel::NumCol), "1");
    EXPECT_EQ(table.cell(2, PlayerTableModel::NumCol), "2");
    // Poll order on the same answer gives the same displays.
    StatusSnapshot polled;
    // Uses a fresh snapshot, so the values checked next can only come from this second call.
    ApplyStatusReply(answer.answer, false, polled, table);
    EXPECT_EQ(polled.mapText, "oa_dm1");
    EXPECT_EQ(polled.playerCountText, "2");
}

// A server name that holds the words of the variables read changes nothing
// the windows or the command line read. (This engine build happens to send
// sv_hostname after mapname and sv_maxclients; others send it before them,
// as the simulated server does.)
TEST_F(RealServerTest, ServerNamesThatHoldVariableNames)
{
    const QByteArray password = RealServer::instance->rconPassword;
    const QString target = QStringLiteral("127.0.0.1:") + QString::fromLatin1(port());
    const char* const names[] = {"We love mapname ut4_casa", "Best sv_maxclients server"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const CommandExchange set =
            command(ConnectionMode::Rcon, password, QByteArray("sv_hostname \"") + name + '"');
        ASSERT_EQ(set.error, QString());
        const StatusAnswer answer = status();
        ASSERT_FALSE(answer.answer.isEmpty());
        const QList<QPair<QByteArray, QByteArray>> variables =
            ServerStatus::parse(answer.answer).variables();
        ASSERT_TRUE(variables.contains(QPair<QByteArray, QByteArray>("sv_hostname", name)));
        StatusSnapshot view;
        PlayerTableModel table;
        ApplyStatusReply(answer.answer, true, view, table);
        EXPECT_EQ(view.mapText, "oa_dm1");
        EXPECT_EQ(view.maxPlayersText, " / 12");
        EXPECT_EQ(view.playerCountText, "2");
        const CliResult r = runCli({QStringLiteral("status"), target});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.out.startsWith("map\toa_dm1\nneedpass\t0\nmaxclients\t12\nplayers\t2\n"))
            << r.out.constData();
    }
    command(ConnectionMode::Rcon, password, "sv_hostname noname");
}

TEST_F(RealServerTest, RconStatusAndWrongPassword)
{
    const CommandExchange good =
        command(ConnectionMode::Rcon, RealServer::instance->rconPassword, "status");
    EXPECT_EQ(good.error, QString());
    EXPECT_EQ(good.outcome, ReplyOutcome::Complete);
    const QByteArray cleaned = CleanReply(good.reply);
    EXPECT_TRUE(cleaned.startsWith("map: oa_dm1\n")) << test::Printable(cleaned).toStdString();
    EXPECT_TRUE(cleaned.contains("Sarge") && cleaned.contains("Grism"));
    EXPECT_FALSE(cleaned.contains("^7")); // "^7bot" in the address column
    // The slot list read from the same answer: both bots, by slot.
    const std::optional<QList<PlayerDetail>> listed = ParseEngineStatusAnswer(good.reply);
    // Without this stop, the loop below would dereference an empty optional when the answer is not
    // recognised as a slot list.
    ASSERT_TRUE(listed.has_value());
    QStringList seen;
    for (const PlayerDetail& d : *listed)
        seen.append(QStringLiteral("%1 %2 %3")
                        .arg(d.slot)
                        .arg(QString::fromLatin1(d.name), QString::fromLatin1(d.address)));
    // Sorting the joined texts makes the check independent of the order of the list, while the
    // slot in front still ties each name to its number.
    seen.sort();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0 Sarge bot"), QStringLiteral("1 Grism bot")}))
        << seen.join(QLatin1Char('|')).toStdString();
    // This engine does not know Urban Terror's "players".
    const CommandExchange players =
        command(ConnectionMode::Rcon, RealServer::instance->rconPassword, "players");
    EXPECT_FALSE(ParsePlayersAnswer(players.reply).has_value());

    // A refusal is an ordinary reply on the wire, so the outcome is Complete, and only the text
    // tells a wrong password from success.
    const CommandExchange bad = command(ConnectionMode::Rcon, "wrong", "status");
    EXPECT_EQ(bad.outcome, ReplyOutcome::Complete);
    EXPECT_EQ(CleanReply(bad.reply), QByteArray("Bad rconpassword.\n"));
}

TEST_F(RealServerTest, LongAnswerOverSeveralDatagramsIsJoinedComplete)
{
    const CommandExchange e =
        command(ConnectionMode::Rcon, RealServer::instance->rconPassword, "cvarlist");
    EXPECT_EQ(e.outcome, ReplyOutcome::Complete);
    // The header the engine puts in front of each printed datagram: four 0xFF bytes, then "print"
    // and a newline. Counting it in the raw reply counts the datagrams, so more than one shows
    // that the answer was split.
    const QByteArray printLine = QByteArray(4, '\xFF') + "print\n";
    EXPECT_GT(e.reply.count(printLine), 1) << "expected an answer in several datagrams";
    const QByteArray cleaned = CleanReply(e.reply);
    // A header left at a joint would show up in the middle of the text, so cleaning must remove
    // each one and not just the first.
    EXPECT_FALSE(cleaned.contains(printLine));
    EXPECT_TRUE(cleaned.contains("sv_maxclients"));
    // This summary closes the list, so finding it shows that reading went on to the last datagram.
    EXPECT_TRUE(cleaned.contains("total cvars\n"));
}

TEST_F(RealServerTest, ModPacketGetsNoAnswer)
{
    const CommandExchange e = command(ConnectionMode::Moderator, "whatever", "status");
    // Silence is not an error: the request was sent, and the exchange ends with the outcome Empty
    // and no reply bytes.
    EXPECT_EQ(e.error, QString());
    EXPECT_EQ(e.outcome, ReplyOutcome::Empty);
    EXPECT_TRUE(e.reply.isEmpty());
}

TEST_F(RealServerTest, CommandLineStatusAndRcon)
{
    const QString target = QStringLiteral("127.0.0.1:") + QString::fromLatin1(port());
    CliResult r = runCli({QStringLiteral("status"), target});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("map\toa_dm1\nneedpass\t0\nmaxclients\t12\nplayers\t2\n"))
        << r.out.constData();
    // Then the server's name and the response time, and the two players.
    EXPECT_TRUE(r.out.contains("\nname\t")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("\nping_ms\t")) << r.out.constData();
    EXPECT_EQ(r.out.count('\n'), 8);

    // The password travels on standard input, never on the command line.
    r = runCli({QStringLiteral("rcon"), QStringLiteral("--password-file"), QStringLiteral("-"),
                target, QStringLiteral("status")},
               RealServer::instance->rconPassword + '\n');
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("map: oa_dm1\n")) << r.out.constData();
    EXPECT_TRUE(r.err.startsWith("Command: status - ")) << r.err.constData();

    r = runCli({QStringLiteral("--timeout"), QStringLiteral("500"), QStringLiteral("mod"), target,
                QStringLiteral("status")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, "ostrel-tarvex-cli: No answer from " + target.toLatin1() + '\n');

    // The engine's refusal of a wrong password has its own exit status.
    r = runCli({QStringLiteral("rcon"), QStringLiteral("--password-file"), QStringLiteral("-"),
                target, QStringLiteral("status")},
               "wrong\n");
    EXPECT_EQ(r.exitCode, 4) << r.err.constData();
    EXPECT_EQ(r.out, QByteArray("Bad rconpassword.\n"));

    // The engine's own cvarlist: the password's value is masked, unless
    // asked for.
    const QByteArray& password = RealServer::instance->rconPassword;
    for (const bool show : {false, true}) {
        QStringList args{QStringLiteral("rcon"),     QStringLiteral("--password-file"),
                         QStringLiteral("-"),        target,
                         QStringLiteral("cvarlist"), QStringLiteral("rcon*")};
        if (show)
            args.prepend(QStringLiteral("--show-secrets"));
        r = runCli(args, password + '\n');
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(r.out.contains("rconPassword")) << r.out.constData();
        EXPECT_EQ(r.out.contains(password), show) << r.out.constData();
        EXPECT_EQ(r.out.contains("rconPassword ********"), !show) << r.out.constData();
    }
}

// Quick answers, as the windows and the command line use them by default,
// against the engine, straight and across a link of 100 ± 20 ms each way:
// every answer is the whole of what the engine sent for it. Each request
// goes out from a socket of its own, and the relay keeps what the engine
// sent to each one; once every request is done and five seconds have passed
// without a datagram, what the relay kept is what the five-second rule would
// have collected.
class QuickAnswerCheck
{
public:
    explicit QuickAnswerCheck(const QByteArray& enginePort)
    {
        EXPECT_TRUE(m_straight.start(QHostAddress(QHostAddress::LocalHost),
                                     static_cast<quint16>(enginePort.toUInt())));
        EXPECT_TRUE(m_delayed.start(QHostAddress(QHostAddress::LocalHost),
                                    static_cast<quint16>(enginePort.toUInt())));
        m_delayed.setDelay(100, 20);
    }

    sim::UdpDelay& relay(bool delayed) { return delayed ? m_delayed : m_straight; }

    // Notes an answer that came through `relay` for the request its client
    // at local port `clientPort` sent after `sinceNs` (on the relay's clock).
    // A client's port may be taken again later by another: each answer is
    // what came between its request and the next from that port.
    void note(const std::string& what, bool delayed, quint16 clientPort, qint64 sinceNs,
              const QByteArray& answer)
    {
        m_answers.push_back({what, delayed, clientPort, sinceNs, answer});
    }

    // The five-second rule, then every answer against what the engine sent.
    void expectWhole()
    {
        const auto lastForwarded = [this] {
            qint64 last = 0;
            for (sim::UdpDelay* r : {&m_straight, &m_delayed})
                for (const auto& client : r->answers())
                    for (const sim::UdpDelay::Forwarded& f : client)
                        last = std::max(last, f.atNs);
            return last;
        };
        qint64 last = lastForwarded();
        test::RunFor(5000);
        EXPECT_EQ(lastForwarded(), last) << "a datagram came more than 5 s after the last one";
        for (const Noted& n : m_answers) {
            SCOPED_TRACE(n.what + (n.delayed ? " across the delayed link" : " on loopback"));
            sim::UdpDelay& r = relay(n.delayed);
            const QList<qint64> requests = r.requestsFrom(n.clientPort);
            const auto asked = std::find_if(requests.begin(), requests.end(),
                                            [&](qint64 at) { return at >= n.sinceNs; });
            ASSERT_NE(asked, requests.end());
            const auto next =
                std::find_if(asked, requests.end(), [&](qint64 at) { return at > *asked; });
            const qint64 until =
                next == requests.end() ? std::numeric_limits<qint64>::max() : *next;
            QByteArray sent;
            for (const sim::UdpDelay::Forwarded& f : r.answersTo(n.clientPort))
                if (f.atNs >= *asked && f.atNs < until)
                    sent += f.payload;
            EXPECT_FALSE(sent.isEmpty());
            EXPECT_EQ(n.answer.size(), sent.size());
            EXPECT_TRUE(n.answer == sent) << test::Printable(n.answer.right(300)).toStdString();
        }
    }

private:
    struct Noted
    {
        std::string what;
        bool delayed;
        quint16 clientPort;
        qint64 sinceNs;
        QByteArray answer;
    };
    sim::UdpDelay m_straight;
    sim::UdpDelay m_delayed;
    std::vector<Noted> m_answers;
};

TEST_F(RealServerTest, QuickAnswersAreWholeOnLoopbackAndAcrossADelayedLink)
{
    QuickAnswerCheck check(port());
    const QByteArray& password = RealServer::instance->rconPassword;
    const QByteArrayList commands = {"status", "cvarlist", "serverinfo"};
    for (const bool delayed : {false, true}) {
        sim::UdpDelay& relay = check.relay(delayed);
        for (const QByteArray& c : commands) {
            // The exchange queue of the main window, with its default rule.
            RealServer::instance->pace();
            ServerLink fresh;
            fresh.setReadTimeout(kReadTimeout);
            std::optional<CommandExchange> done;
            const qint64 since = relay.clock().nsecsElapsed();
            ASSERT_EQ(fresh.sendCommand(ConnectionMode::Rcon, "127.0.0.1", relay.portText(),
                                        password, c, [&](const CommandExchange& e) { done = e; }),
                      QString());
            ASSERT_TRUE(test::WaitUntil([&] { return done.has_value(); }, 15000));
            EXPECT_EQ(done->outcome, ReplyOutcome::Complete) << c.constData();
            check.note("window " + c.toStdString(), delayed, fresh.localPort(), since, done->reply);
            // The command line, with its defaults (password values shown as
            // sent, so that the text compares with the engine's).
            const qint64 cliSince = relay.clock().nsecsElapsed();
            const CliResult r =
                runCli({QStringLiteral("--show-secrets"), QStringLiteral("rcon"),
                        QStringLiteral("--password-file"), QStringLiteral("-"),
                        QStringLiteral("127.0.0.1:") + QString::fromLatin1(relay.portText()),
                        QString::fromLatin1(c)},
                       password + '\n');
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            QByteArray sent;
            for (const sim::UdpDelay::Forwarded& f : relay.answersTo(relay.lastClientPort()))
                if (f.atNs >= cliSince)
                    sent += f.payload;
            check.note("command line " + c.toStdString(), delayed, relay.lastClientPort(), cliSince,
                       sent);
            EXPECT_EQ(r.out, CleanReply(sent)) << c.constData();
        }
    }
    check.expectWhole();
}

// Every map the engine has, in turn: the answer to "map" (printed while the
// map loads, in pieces far apart) and to "serverinfo" are whole, through the
// window's exchange queue on loopback.
TEST_F(RealServerTest, EveryMapsAnswersAreWhole)
{
    const QByteArray& password = RealServer::instance->rconPassword;
    const CommandExchange listed = command(ConnectionMode::Rcon, password, "dir maps bsp");
    QByteArrayList maps;
    for (const QByteArray& line : CleanReply(listed.reply).split('\n'))
        if (line.trimmed().endsWith(".bsp"))
            maps.append(line.trimmed().chopped(4));
    ASSERT_GT(maps.size(), 10) << CleanReply(listed.reply).constData();
    QuickAnswerCheck check(port());
    sim::UdpDelay& relay = check.relay(false);
    for (const QByteArray& map : maps) {
        for (const QByteArray& c : {"map " + map, QByteArray("serverinfo")}) {
            RealServer::instance->pace();
            ServerLink fresh;
            fresh.setReadTimeout(kReadTimeout);
            std::optional<CommandExchange> done;
            const qint64 since = relay.clock().nsecsElapsed();
            ASSERT_EQ(fresh.sendCommand(ConnectionMode::Rcon, "127.0.0.1", relay.portText(),
                                        password, c, [&](const CommandExchange& e) { done = e; }),
                      QString());
            ASSERT_TRUE(test::WaitUntil([&] { return done.has_value(); }, 30000));
            check.note(c.toStdString(), false, fresh.localPort(), since, done->reply);
            if (c == "serverinfo") {
                EXPECT_TRUE(CleanReply(done->reply).contains(map)) << map.constData();
            }
        }
    }
    check.expectWhole();
    command(ConnectionMode::Rcon, password, "map oa_dm1");
}

// The secret filter's table, judged by the engine: every row that sets
// g_password there is one the filter keeps out of the history and the log,
// and the value read back is masked in the log. Rows the engine refuses or
// ignores must leave the password as it was.
TEST_F(RealServerTest, SecretSpellingsAsTheEngineReadsThem)
{
    const QByteArray& password = RealServer::instance->rconPassword;
    // "g_password" is:"value^7" default:"^7", or is:"^7", the default
    const auto readBack = [&]() -> std::optional<QByteArray> {
        const QByteArray answer = command(ConnectionMode::Rcon, password, "g_password").reply;
        const QByteArray is = "\"g_password\" is:\"";
        const qsizetype start = answer.indexOf(is);
        // Searching from start finds the end of the current value and not of the default after it.
        // For is:"abc^7" default:"^7" the result is abc; for is:"^7" the end directly follows the
        // opening quote and the result is an empty value, which differs from nullopt for an
        // unreadable answer.
        const qsizetype end = answer.indexOf("^7\"", start);
        if (start < 0 || end < 0)
            return std::nullopt;
        const QByteArray value = answer.mid(start + is.size(), end - start - is.size());
        // Runs on each read, so masking is checked against every password value the rows leave
        // behind.
        const QByteArray logged = MaskSecretValues(CleanReply(answer));
        EXPECT_TRUE(logged.startsWith("g_password ********")) << logged.constData();
        return value;
    };
    std::optional<QByteArray> before = readBack();
    ASSERT_TRUE(before.has_value());
    for (const test::SecretSpelling& row : test::kSecretSpellings) {
        // These rows are not sent to the engine at all.
        if (row.engine == test::EngineReads::NotAsked)
            continue;
        SCOPED_TRACE(test::Printable(row.command).toStdString());
        const CommandExchange sent = command(ConnectionMode::Rcon, password, row.command);
        // Such a row does not set the password by itself. The engine's vstr command runs the text
        // held in variable y, and that is what sets it.
        if (row.engine == test::EngineReads::SetsThroughVstr)
            command(ConnectionMode::Rcon, password, "vstr y");
        const std::optional<QByteArray> after = readBack();
        ASSERT_TRUE(after.has_value());
        switch (row.engine) {
        case test::EngineReads::Sets:
        case test::EngineReads::SetsThroughVstr:
            // If the password already had the row's value, reading it back would prove nothing.
            // Neighbouring rows that set it therefore need different values.
            ASSERT_NE(*before, QByteArray(row.value)) << "the row must change the password";
            EXPECT_EQ(*after, QByteArray(row.value));
            // Ties the two sides together: a spelling the engine accepts as setting the password
            // must also be one the filter recognises.
            EXPECT_TRUE(CarriesSecret(row.command)) << "set on the engine, kept by the filter";
            break;
        case test::EngineReads::UnknownCommand:
            EXPECT_TRUE(CleanReply(sent.reply).startsWith("unknown command: "))
                << CleanReply(sent.reply).constData();
            EXPECT_EQ(*after, *before);
            break;
        // NotAsked rows were passed over at the top of the loop; the label is here only so that
        // the switch names that value too.
        case test::EngineReads::LeavesAlone:
        case test::EngineReads::NotAsked:
            EXPECT_EQ(*after, *before);
            break;
        }
        // The next row is compared with the password as it is now, not with the one from before
        // the loop.
        before = after;
    }
    // Back to no join password for the other tests.
    command(ConnectionMode::Rcon, password, "g_password \"\"");
}

} // namespace

// The servers overview's row of the engine server: its map, its two bots of
// twelve slots, no padlock, a response time and the answering state, from
// getstatus alone.
TEST_F(RealServerTest, OverviewRowOfTheEngineServer)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("data"))));
    QFile list(folder.filePath(QStringLiteral("data/servers.db")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("ServerName,IP,Port,ModPass,RconPass\r\nEngine,127.0.0.1," + port() + ",,\r\n");
    list.close();
    SetProgramFolder(folder.path());
    ui::App() = ui::AppContext{};
    ASSERT_TRUE(ui::App().servers.load(folder.filePath(QStringLiteral("data/servers.db"))).ok());
    {
        ui::TOverviewForm overview;
        overview.setPollPeriodMs(60000);
        RealServer::instance->pace();
        // Shown, it watches its rows: one row is asked at once.
        overview.show();
        overview.pollNow();
        ASSERT_TRUE(test::WaitUntil([&] { return overview.pollsDone() == 1; }, 10000));
        const ui::OverviewModel& m = overview.model();
        ASSERT_EQ(m.rowCount(), 1);
        auto cell = [&](int column, int role = Qt::DisplayRole) {
            return m.index(0, column).data(role);
        };
        EXPECT_EQ(cell(ui::OverviewModel::Name).toString(), QStringLiteral("Engine"));
        EXPECT_EQ(cell(ui::OverviewModel::Map).toString(), QStringLiteral("oa_dm1"));
        EXPECT_EQ(cell(ui::OverviewModel::Players).toString(), QStringLiteral("2 / 12"));
        EXPECT_TRUE(cell(ui::OverviewModel::Password, Qt::DecorationRole).isNull());
        EXPECT_TRUE(cell(ui::OverviewModel::Response).toString().endsWith(QStringLiteral(" ms")));
        EXPECT_EQ(cell(ui::OverviewModel::State).toString(), QStringLiteral("Answering"));
        QStringList names;
        for (const ServerStatus::Player& p : m.server(0).playerList)
            names << QString::fromLatin1(p.shownName);
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Grism"), QStringLiteral("Sarge")}))
            << names.join(QLatin1Char(',')).toStdString();
    }
    ui::App() = ui::AppContext{};
    SetProgramFolder(QString());
}

// A bot the engine names "^^77": the table shows him without a name, which
// the engine would read as slot 0 (another bot) in a quoted kick. The name
// does not stand alone; a slot list asked for after the pick gives his slot,
// and the kick by that slot removes him and no one else.
TEST_F(RealServerTest, PlayerWithANameReadAsASlotIsKickedBySlot)
{
    const QByteArray& password = RealServer::instance->rconPassword;
    command(ConnectionMode::Rcon, password, "addbot sarge 1 free 0 ^^77");
    const auto players = [&] { return ServerStatus::parse(status().answer).players(); };
    const auto rawNames = [&](const QList<ServerStatus::Player>& list) {
        QByteArrayList names;
        for (const ServerStatus::Player& p : list)
            names << p.sentName;
        return names;
    };
    QList<ServerStatus::Player> seen;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            seen = players();
            return rawNames(seen).contains("^^77");
        },
        20000))
        << rawNames(seen).join(' ').toStdString();
    const QByteArray shown = PlayerTableName("^^77");
    EXPECT_EQ(shown, "");
    QByteArrayList others = rawNames(seen);
    others.removeOne("^^77");
    EXPECT_FALSE(ui::NameReadAsItself(shown, "^^77", others));

    ui::PickedPlayer picked;
    picked.onRow = true;
    picked.name = shown;
    EXPECT_EQ(ui::ResolveActionTarget(picked, std::nullopt).kind, ui::ActionTarget::Kind::Refuse);
    const std::optional<QList<PlayerDetail>> list =
        ParseEngineStatusAnswer(command(ConnectionMode::Rcon, password, "status").reply);
    ASSERT_TRUE(list.has_value());
    const ui::ActionTarget target = ui::ResolveActionTarget(picked, list);
    ASSERT_EQ(target.kind, ui::ActionTarget::Kind::Send);
    EXPECT_NE(target.text, "0");
    command(ConnectionMode::Rcon, password, "kick " + target.text);
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            seen = players();
            return !rawNames(seen).contains("^^77");
        },
        20000));
    QStringList left;
    for (const QByteArray& name : rawNames(seen))
        left << QString::fromLatin1(PlayerTableName(name));
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Grism"), QStringLiteral("Sarge")}));
}
