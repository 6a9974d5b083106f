// SPDX-License-Identifier: GPL-3.0-or-later
// Exchanges over real UDP on 127.0.0.1 against the simulated game server.
#include "protocol/ServerLink.h"
#include "support/TestSupport.h"

#include "SimServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <optional>

using namespace ot;
using ot::sim::SimServer;
using ot::test::Printable;
using ot::test::WaitUntil;

namespace {

// Fixture shared by the tests here. GoogleTest builds a new object for each test, so server
// settings such as silent or chunkSize, and the log of received packets, start afresh and don't
// leak from one test into the next.
class ServerLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that didn't start.
        ASSERT_TRUE(server.start());
        // Short, because an exchange that gets no answer lasts this long. Tests that compare
        // against the time-out either rely on these 250 ms or set their own value.
        link.setReadTimeout(250);
    }

    // Runs one command exchange to its end.
    CommandExchange exchange(ConnectionMode mode, const QByteArray& password,
                             const QByteArray& command)
    {
        // Filled by the callback while WaitUntil runs. The optional tells "not ended yet" apart
        // from an exchange that ended with an empty reply.
        std::optional<CommandExchange> result;
        // Two ways of reporting: a request refused up front returns its reason here, while the
        // outcome of an accepted one arrives later through the callback.
        const QString error =
            link.sendCommand(mode, "127.0.0.1", server.portText(), password, command,
                             [&](const CommandExchange& e) { result = e; });
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
        // If the wait ran out, the failure is already recorded. A default object then lets the
        // caller's own checks run instead of reading an empty optional.
        return result.value_or(CommandExchange{});
    }

    // Status counterpart of exchange(): the same wait for a callback, but with no mode, password
    // or command, and with a StatusAnswer as the result.
    StatusAnswer status()
    {
        std::optional<StatusAnswer> result;
        EXPECT_TRUE(link.queryStatus("127.0.0.1", server.portText(),
                                     [&](const StatusAnswer& a) { result = a; })
                        .isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }));
        return result.value_or(StatusAnswer{});
    }

    // Members are destroyed in reverse order, so the link goes first and the server is still there
    // while the link shuts down.
    SimServer server;
    ServerLink link;
};

TEST_F(ServerLinkTest, PacketBytesAreExact)
{
    // The quotes and the semicolon must reach the server as typed, neither escaped nor split into
    // two commands. Each call waits for its end, so the packets below are logged in the order of
    // these calls.
    exchange(ConnectionMode::Rcon, "pw", "kick \"a b\";x");
    exchange(ConnectionMode::Moderator, "mp", "say hi");
    exchange(ConnectionMode::Rcon, "", "status");
    status();
    // Fatal on purpose: the indexing below would run past the end of a shorter list.
    ASSERT_EQ(server.received().size(), 4);
    const QByteArray ff(4, '\xFF');
    EXPECT_EQ(server.received()[0].data, ff + "rcon pw kick \"a b\";x");
    EXPECT_EQ(server.received()[1].data, ff + "mod mp say hi");
    EXPECT_EQ(server.received()[2].data, ff + "rcon  status"); // empty password: two blanks
    EXPECT_EQ(server.received()[3].data, ff + "getstatus");
}

TEST_F(ServerLinkTest, OutcomesInBothModes)
{
    // The password argument is ignored here, so the "Bad rconpassword." and "Bad modpassword."
    // replies checked below are the simulated server's own and not this handler's.
    server.commandHandler = [](const QByteArray&, const QByteArray& command) -> QByteArray {
        if (command == "full")
            return "line one\nline two\n";
        if (command == "cut")
            return "no line feed at the end";
        return {};
    };
    for (const auto mode : {ConnectionMode::Rcon, ConnectionMode::Moderator}) {
        // Each mode has its own password, and the "full" reply below shows that the server
        // accepted it.
        const QByteArray pw = mode == ConnectionMode::Rcon ? "secret" : "modpass";
        const CommandExchange full = exchange(mode, pw, "full");
        EXPECT_EQ(full.outcome, ReplyOutcome::Complete);
        // The reply is kept raw: the four 0xFF bytes and the "print" line stay in front of the
        // text.
        EXPECT_EQ(full.reply, QByteArray(4, '\xFF') + "print\nline one\nline two\n");
        EXPECT_EQ(full.mode, mode);
        EXPECT_EQ(full.command, "full");
        EXPECT_EQ(full.port, server.portText());

        // Completeness is judged by the final line feed. This text arrives whole but doesn't end
        // in one, so it counts as Incomplete.
        EXPECT_EQ(exchange(mode, pw, "cut").outcome, ReplyOutcome::Incomplete);
        // Only the print line: still complete, an empty block follows.
        EXPECT_EQ(exchange(mode, pw, "nothing").outcome, ReplyOutcome::Complete);
        EXPECT_EQ(exchange(mode, "wrong", "full").reply,
                  QByteArray(4, '\xFF') + (mode == ConnectionMode::Rcon
                                               ? "print\nBad rconpassword.\n"
                                               : "print\nBad modpassword.\n"));
    }
    // From here on nothing is answered, so the password plays no part and "secret" can serve both
    // modes.
    server.silent = true;
    for (const auto mode : {ConnectionMode::Rcon, ConnectionMode::Moderator}) {
        const CommandExchange none = exchange(mode, "secret", "full");
        // Running into the read time-out is an outcome of its own, not an error: the reply and the
        // error text both stay empty.
        EXPECT_EQ(none.outcome, ReplyOutcome::Empty);
        EXPECT_TRUE(none.reply.isEmpty());
        EXPECT_TRUE(none.error.isEmpty());
    }
}

TEST_F(ServerLinkTest, SeveralDatagramsAreJoinedInOrder)
{
    // The answer has 26 letters and a line feed, 27 bytes, so it goes out in pieces of 7, 7, 7 and
    // 6. The 20 ms gaps stay far below the 250 ms read time-out, so a pause between pieces doesn't
    // end the exchange.
    server.chunkSize = 7;
    server.gapMs = 20;
    server.commandHandler = [](const QByteArray&, const QByteArray&) -> QByteArray {
        return "abcdefghijklmnopqrstuvwxyz\n";
    };
    const CommandExchange e = exchange(ConnectionMode::Rcon, "secret", "x");
    const QByteArray p = QByteArray(4, '\xFF') + "print\n";
    // Each datagram carries its own header and "print" line, and joining leaves them in place, so
    // the prefix shows up four times.
    EXPECT_EQ(e.reply, p + "abcdefg" + p + "hijklmn" + p + "opqrstu" + p + "vwxyz\n")
        << Printable(e.reply).toStdString();
    EXPECT_EQ(e.outcome, ReplyOutcome::Complete);

    // Losing the last datagram leaves an answer without its final line feed.
    server.dropLastChunk = true;
    // Without the fourth piece the reply ends in "opqrstu".
    EXPECT_EQ(exchange(ConnectionMode::Rcon, "secret", "x").outcome, ReplyOutcome::Incomplete);
}

TEST_F(ServerLinkTest, EmptyDatagramEndsCollectionAtOnce)
{
    // The server sends its answer, then a datagram of zero bytes, then one more print. If the
    // empty datagram didn't end the collection, "after the end" would be appended to the reply.
    server.trailingEmptyDatagram = true;
    server.afterAnswer = {QByteArray(4, '\xFF') + "print\nafter the end\n"};
    server.commandHandler = [](const QByteArray&, const QByteArray&) -> QByteArray {
        return "before\n";
    };
    const CommandExchange e = exchange(ConnectionMode::Rcon, "secret", "x");
    EXPECT_EQ(e.reply, QByteArray(4, '\xFF') + "print\nbefore\n");
    // The datagram after the empty one belongs to nobody and is dropped
    // before the next exchange.
    server.afterAnswer.clear();
    // With both extras switched off, any "after the end" in the next reply could only be left over
    // from the first exchange.
    server.trailingEmptyDatagram = false;
    EXPECT_EQ(exchange(ConnectionMode::Rcon, "secret", "y").reply,
              QByteArray(4, '\xFF') + "print\nbefore\n");
}

TEST_F(ServerLinkTest, ForeignSendersAreIgnored)
{
    // Datagrams from other senders must neither end the exchange nor show up in its reply, which
    // has to hold the server's own text alone.
    server.strangerDatagrams = 3;
    const CommandExchange e = exchange(ConnectionMode::Rcon, "secret", "hello");
    EXPECT_EQ(e.reply, QByteArray(4, '\xFF') + "print\nrcon ok: hello\n");

    // An answer from another port than the one asked is no answer.
    server.strangerDatagrams = 0;
    server.fromOtherPort = true;
    EXPECT_EQ(exchange(ConnectionMode::Rcon, "secret", "hello").outcome, ReplyOutcome::Empty);
    EXPECT_TRUE(status().answer.isEmpty());
}

TEST_F(ServerLinkTest, BadPortFailsBeforeAnythingIsSent)
{
    // Shared by all the refused requests below: a refusal is given through the return value, and
    // the callback must not run as well.
    bool called = false;
    QSignalSpy busy(&link, &ServerLink::commandBusyChanged);
    // A trailing blank, a letter among the digits and an empty text all fail as numbers. For the
    // empty one the message reads "'' is not a valid integer value".
    for (const QByteArray& port : {QByteArray("27960 "), QByteArray("27a60"), QByteArray()}) {
        const QString error =
            link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", port, "secret", "status",
                             [&](const CommandExchange&) { called = true; });
        EXPECT_EQ(
            error,
            QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(port)));
        EXPECT_FALSE(
            link.queryStatus("127.0.0.1", port, [&](const StatusAnswer&) { called = true; })
                .isEmpty());
    }
    // A number that is no port fails the same way instead of wrapping round.
    for (const QByteArray& port : {QByteArray("70000"), QByteArray("0"), QByteArray("-1")})
        EXPECT_EQ(
            link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", port, "secret", "status",
                             [&](const CommandExchange&) { called = true; }),
            QStringLiteral("Port %1 is out of range (1 to 65535)").arg(QString::fromLatin1(port)));
    // Runs the event loop for a while, so that a stray packet or a late callback would have time
    // to appear before the checks that nothing happened.
    ot::test::RunFor(100);
    EXPECT_FALSE(called);
    EXPECT_TRUE(server.received().isEmpty());
    // A refused command must not even flicker the busy state.
    EXPECT_EQ(busy.count(), 0);
    EXPECT_TRUE(link.isIdle());

    // A leading blank is fine.
    std::optional<CommandExchange> e;
    EXPECT_TRUE(link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", " " + server.portText(),
                                 "secret", "status", [&](const CommandExchange& x) { e = x; })
                    .isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return e.has_value(); }));
    EXPECT_EQ(e->outcome, ReplyOutcome::Complete);
}

TEST_F(ServerLinkTest, QueuedRequestsNeverOverlap)
{
    // Spreads each command's answer over time: "first done" with its line feed is 11 bytes, so it
    // leaves as 4, 4 and 3 bytes with 30 ms between them. A request sent too early would fall into
    // such a gap.
    server.gapMs = 30;
    server.chunkSize = 4;
    server.commandHandler = [](const QByteArray&, const QByteArray& c) -> QByteArray {
        return c + " done\n";
    };
    QSignalSpy busy(&link, &ServerLink::commandBusyChanged);
    QList<QByteArray> finished;
    int receivedWhileBusy = 0;
    // Every packet the server sees must arrive after the previous request ended.
    QObject::connect(&server, &SimServer::packetReceived, [&] {
        // The packet just received is already in the log. For the first one that gives 1 = 0 + 1,
        // and for the third 3 = 2 + 1. A larger log means that a request went out before the
        // previous one had ended.
        if (server.received().size() != finished.size() + 1)
            ++receivedWhileBusy;
    });
    auto onDone = [&](const CommandExchange& e) { finished.append(e.command); };
    link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret", "first",
                     onDone);
    // The first 18 bytes are the four 0xFF bytes and the 14 letters of "statusResponse", enough to
    // identify the answer without its changing contents.
    link.queryStatus("127.0.0.1", server.portText(),
                     [&](const StatusAnswer& a) { finished.append(a.answer.left(18)); });
    link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret", "second",
                     onDone);
    // Both states are read before the event loop runs again, so they reflect what has been queued
    // and not what has been answered.
    EXPECT_TRUE(link.commandPending());
    EXPECT_TRUE(link.statusPending());
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished,
              (QList<QByteArray>{"first", QByteArray(4, '\xFF') + "statusResponse", "second"}));
    EXPECT_EQ(receivedWhileBusy, 0);
    EXPECT_TRUE(link.isIdle());
    // Busy went on once and off once for the whole queue.
    ASSERT_EQ(busy.count(), 2);
    // The end of "first" must not switch busy off, because "second" is still queued behind the
    // status query.
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
}

TEST_F(ServerLinkTest, LateAnswerOfAnEarlierExchangeIsNotTakenForAStatus)
{
    // The exchange gives up at 250 ms, so its answer comes about 150 ms after its end.
    server.delayMs = 400; // answers arrive after the 250 ms read time-out
    const CommandExchange late = exchange(ConnectionMode::Rcon, "secret", "slow");
    EXPECT_EQ(late.outcome, ReplyOutcome::Empty);
    server.delayMs = 0;
    // The late "print" lands while the status query waits; it is not its answer.
    link.setReadTimeout(600);
    const StatusAnswer s = status();
    // The prefix settles it: a late command answer would start with "print" instead.
    EXPECT_TRUE(s.answer.startsWith(QByteArray(4, '\xFF') + "statusResponse\n"))
        << Printable(s.answer).toStdString();
}

TEST_F(ServerLinkTest, StatusReadsOneDatagram)
{
    // With a player set, the whole answer is compared byte for byte with what the server builds
    // from its current state.
    server.players = {{3, 48, "A"}};
    const StatusAnswer s = status();
    EXPECT_EQ(s.answer, server.buildStatusAnswer());
    server.silent = true;
    EXPECT_TRUE(status().answer.isEmpty());
}

TEST_F(ServerLinkTest, FloodingServerCannotHoldAnExchangeOpen)
{
    // The first limit counts datagrams, the second counts bytes. At 1 MiB the byte limit is out of
    // reach here, so the count of 5 decides.
    link.setReplyLimits(5, 1 << 20);
    // One character per datagram turns the 11 bytes of the answer into 11 datagrams, more than
    // twice the limit.
    server.chunkSize = 1;
    server.commandHandler = [](const QByteArray&, const QByteArray&) -> QByteArray {
        return "0123456789\n";
    };
    const CommandExchange e = exchange(ConnectionMode::Rcon, "secret", "x");
    const QByteArray p = QByteArray(4, '\xFF') + "print\n";
    EXPECT_EQ(e.reply, p + "0" + p + "1" + p + "2" + p + "3" + p + "4");
    // The cut falls after "4", so the final line feed is not in the reply.
    EXPECT_EQ(e.outcome, ReplyOutcome::Incomplete);

    link.setReplyLimits(1000, 30); // the byte cap
    // Each datagram is 11 bytes: 10 of prefix and 1 of text. After two the reply holds 22 bytes,
    // below the cap of 30. The third brings it to 33 and ends the collection, so the last datagram
    // is kept whole and the reply may exceed the cap.
    EXPECT_EQ(exchange(ConnectionMode::Rcon, "secret", "x").reply.size(), 33);
}

TEST_F(ServerLinkTest, LeadingZerosInADottedQuadAreDecimal)
{
    // 127.0.0.010 is 127.0.0.10, where this server listens; read as octal it
    // would be 127.0.0.8, where nothing does.
    SimServer tenth;
    // A second server on its own loopback address. The fixture's server stays on as a check that
    // nothing goes to the wrong place.
    ASSERT_TRUE(tenth.start(0, QHostAddress(QStringLiteral("127.0.0.10"))));
    std::optional<CommandExchange> e;
    ASSERT_EQ(link.sendCommand(ConnectionMode::Rcon, "127.0.0.010", tenth.portText(), "secret",
                               "status", [&](const CommandExchange& x) { e = x; }),
              QString());
    ASSERT_TRUE(WaitUntil([&] { return e.has_value(); }));
    EXPECT_EQ(e->outcome, ReplyOutcome::Complete);
    EXPECT_EQ(e->ip, "127.0.0.010"); // the error line keeps the text as written

    std::optional<StatusAnswer> s;
    ASSERT_EQ(
        link.queryStatus("127.0.0.010", tenth.portText(), [&](const StatusAnswer& a) { s = a; }),
        QString());
    ASSERT_TRUE(WaitUntil([&] { return s.has_value(); }));
    EXPECT_EQ(s->answer, tenth.buildStatusAnswer());
    // One command and one status query, so both kinds of request read the address the same way.
    EXPECT_EQ(tenth.received().size(), 2);
    EXPECT_TRUE(server.received().isEmpty());
}

TEST_F(ServerLinkTest, DigitsAndDotsThatAreNoDottedQuadAreRefused)
{
    // The system's parser would read 127.0.0.0010 as octal 127.0.0.8 and
    // 127.1 or 0177.0.0.1 as 127.0.0.1, where this server listens.
    SimServer octal;
    // With a real listener on the octal reading, a misread address would show up as a received
    // packet instead of passing as silence.
    ASSERT_TRUE(octal.start(0, QHostAddress(QStringLiteral("127.0.0.8"))));
    bool called = false;
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"127.0.0.0010", octal.portText()}, {"127.1", server.portText()},
        {"0177.0.0.1", server.portText()},  {"2130706433", server.portText()},
        {"1.2.3.4.5", server.portText()},   {"256.0.0.1", server.portText()},
        {"127..0.1", server.portText()},    {".", server.portText()},
    };
    for (const auto& [ip, port] : cases) {
        const QString message =
            QStringLiteral("'%1' is not a valid IPv4 address (four groups of 1 to 3 decimal "
                           "digits, each 0 to 255)")
                .arg(QString::fromLatin1(ip));
        EXPECT_EQ(link.sendCommand(ConnectionMode::Rcon, ip, port, "secret", "status",
                                   [&](const CommandExchange&) { called = true; }),
                  message);
        EXPECT_EQ(link.queryStatus(ip, port, [&](const StatusAnswer&) { called = true; }), message);
    }
    ot::test::RunFor(150);
    EXPECT_FALSE(called);
    EXPECT_TRUE(octal.received().isEmpty());
    EXPECT_TRUE(server.received().isEmpty());
    EXPECT_TRUE(link.isIdle());
}

TEST_F(ServerLinkTest, SocketErrorWhileWaitingEndsTheExchangeWithItsText)
{
    // An exchange waits on a silent server for longer than this test runs,
    // until its socket reports an error.
    exchange(ConnectionMode::Rcon, "secret", "status");
    server.silent = true;
    // Forgets the packet of the first exchange, since otherwise the wait below would be satisfied
    // before "kick x" had gone out.
    server.clearReceived();
    link.setReadTimeout(60000);
    std::optional<CommandExchange> e;
    link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret", "kick x",
                     [&](const CommandExchange& x) { e = x; });
    // The packet's arrival proves that the exchange has been sent and is now waiting, which is the
    // state the error has to hit.
    ASSERT_TRUE(WaitUntil([&] { return !server.received().isEmpty(); }));
    link.engine().failLane(QHostAddress(QHostAddress::LocalHost).toIPv4Address(), server.port(),
                           QStringLiteral("Network error"));
    // Far below the 60 s read time-out, so an end within 5 s must come from the reported error.
    ASSERT_TRUE(WaitUntil([&] { return e.has_value(); }, 5000));
    // Unlike a time-out, which leaves the error text empty, a socket error is passed on to the
    // callback.
    EXPECT_FALSE(e->error.isEmpty());
    EXPECT_EQ(e->command, "kick x");
    EXPECT_TRUE(link.isIdle());
    // The link goes on working.
    server.silent = false;
    link.setReadTimeout(250);
    EXPECT_EQ(exchange(ConnectionMode::Rcon, "secret", "status").outcome, ReplyOutcome::Complete);
}

// Two links to one server share its queue: their exchanges never overlap,
// whoever queued them, and a wait of over a second for the budget is said.
TEST_F(ServerLinkTest, LinksToOneServerShareItsQueueAndSayLongBudgetWaits)
{
    // Both links take this registry, and changes made to it later in the test still affect them.
    // Declared before them, it is also destroyed after them.
    ServerBudgetRegistry budgets;
    budgets.setLimit(0, 1000); // no budget: only the queue orders them
    ServerLink first(budgets);
    ServerLink second(budgets);
    // The fixture's 250 ms read time-out was set on its own link and not on these two.
    server.delayMs = 300;
    QElapsedTimer clock;
    clock.start();
    QStringList order;
    QList<qint64> at;
    const QList<std::pair<ServerLink*, QByteArray>> sends = {
        {&first, "a"}, {&second, "b"}, {&first, "c"}};
    for (const auto& [l, command] : sends)
        ASSERT_TRUE(l->sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret",
                                   command,
                                   [&](const CommandExchange& e) {
                                       order.append(QString::fromLatin1(e.command));
                                       at.append(clock.elapsed());
                                   })
                        .isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 3; }, 10000));
    EXPECT_EQ(order, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // Each was sent only once the answer before it had come.
    EXPECT_GE(at[1] - at[0], 250);
    EXPECT_GE(at[2] - at[1], 250);

    // A budget that stands still: the second request waits a whole refill.
    server.delayMs = 0;
    // With the clock fixed at 0 no time ever counts as elapsed, so the announced wait can't shrink
    // with the speed of the machine.
    budgets.setClock([] { return qint64(0); });
    budgets.setLimit(1, 1000);
    QSignalSpy waits(&second, &ServerLink::budgetWait);
    int answered = 0;
    for (int i = 0; i < 2; ++i)
        second.sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret", "d",
                           [&](const CommandExchange&) { ++answered; });
    ASSERT_TRUE(WaitUntil([&] { return answered == 2; }, 10000));
    // Two requests but one signal: the first fits the budget of one and goes out without a notice.
    ASSERT_EQ(waits.size(), 1);
    EXPECT_GT(waits[0][0].toInt(), 1000);
}

// The system's word that nothing listens on the port ends a request as no
// answer (never as an error that would stop a console's polling).
TEST_F(ServerLinkTest, AClosedPortIsNoAnswer)
{
    quint16 closed = 0;
    {
        // Binding to port 0 lets the system pick a free port. The probe closes at the end of this
        // block, which leaves a port number that was free a moment ago.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        closed = probe.localPort();
    }
    link.setReadTimeout(60000); // only the closed port can end it in time
    std::optional<StatusAnswer> status;
    std::optional<CommandExchange> command;
    const QByteArray port = QByteArray::number(closed);
    link.queryStatus("127.0.0.1", port, [&](const StatusAnswer& a) { status = a; });
    link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", port, "secret", "status",
                     [&](const CommandExchange& e) { command = e; });
    ASSERT_TRUE(WaitUntil([&] { return status && command; }, 5000));
    // The closed port is reported through its own flag, which tells it apart from plain silence,
    // while the error text stays empty.
    EXPECT_TRUE(status->offline);
    EXPECT_TRUE(status->answer.isEmpty());
    EXPECT_TRUE(status->error.isEmpty());
    EXPECT_TRUE(command->offline);
    EXPECT_EQ(command->outcome, ReplyOutcome::Empty);
    EXPECT_TRUE(command->error.isEmpty());
}

TEST_F(ServerLinkTest, HostNamesAreLookedUp)
{
    // The name is resolved before the request can be sent, so the callback is what shows that the
    // lookup led to the server.
    std::optional<CommandExchange> e;
    link.sendCommand(ConnectionMode::Rcon, "localhost", server.portText(), "secret", "status",
                     [&](const CommandExchange& x) { e = x; });
    ASSERT_TRUE(WaitUntil([&] { return e.has_value(); }));
    EXPECT_EQ(e->outcome, ReplyOutcome::Complete);
}

} // namespace

namespace {

// The order in which an exchange and a marker timer ended.
QStringList EndOrder(ServerLink& link, SimServer& server, int markerMs)
{
    QStringList order;
    QTimer marker;
    marker.setSingleShot(true);
    QObject::connect(&marker, &QTimer::timeout, [&] { order.append(QStringLiteral("marker")); });
    marker.start(markerMs);
    EXPECT_TRUE(
        link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret", "echo",
                         [&](const CommandExchange&) { order.append(QStringLiteral("answer")); })
            .isEmpty());
    // Waits for both entries, so the result shows a full order, and neither callback is still due
    // when the locals they refer to go away.
    EXPECT_TRUE(WaitUntil([&] { return order.size() == 2; }, 10000));
    return order;
}

TEST_F(ServerLinkTest, QuickAnswersEndSoonAfterTheLastDatagramButWaitForAFirstOne)
{
    link.setReadTimeout(3000);
    // Once a datagram has come, 100 ms without another end the exchange. The marker at 1500 ms
    // lies between that and the 3000 ms read time-out, so "answer" comes first only if the silence
    // rule is at work.
    link.setAnswerSilence(100);
    server.chunkSize = 4; // several datagrams, still one burst
    EXPECT_EQ(EndOrder(link, server, 1500),
              (QStringList{QStringLiteral("answer"), QStringLiteral("marker")}));
    // Nothing at all: the read time-out still decides.
    server.silent = true;
    link.setReadTimeout(1500);
    // If the silence were counted from the sending, the exchange would end at about 100 ms, before
    // the marker at 500. Ending after it shows that the 100 ms start only with a first datagram.
    EXPECT_EQ(EndOrder(link, server, 500),
              (QStringList{QStringLiteral("marker"), QStringLiteral("answer")}));
}

TEST_F(ServerLinkTest, BackgroundRequestsGiveWayAndNeverCountAsCommands)
{
    link.setReadTimeout(3000);
    QSignalSpy busy(&link, &ServerLink::commandBusyChanged);
    QStringList order;
    // A status query holds the socket while the rest queue up behind it.
    ASSERT_TRUE(
        link.queryStatus("127.0.0.1", server.portText(),
                         [&](const StatusAnswer&) { order.append(QStringLiteral("status")); })
            .isEmpty());
    // Queued before the command but expected to run after it: a waiting background request lets a
    // later command pass.
    ASSERT_TRUE(link.sendBackground(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret",
                                    "players",
                                    [&](const CommandExchange& e) {
                                        // Skips the 10 bytes of prefix, four 0xFF and "print" with
                                        // its line feed, and keeps the first four characters of
                                        // the text, here "Map:".
                                        order.append(QStringLiteral("background ") +
                                                     QString::fromLatin1(e.reply.mid(10, 4)));
                                    })
                    .isEmpty());
    EXPECT_TRUE(link.backgroundPending());
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_FALSE(link.commandPending());
    ASSERT_TRUE(
        link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret", "say hi",
                         [&](const CommandExchange&) { order.append(QStringLiteral("command")); })
            .isEmpty());
    // The background answer ends after its short silence, far inside the
    // read time-out of 3000 ms that the command waits out.
    QTimer marker;
    marker.setSingleShot(true);
    QObject::connect(&marker, &QTimer::timeout, [&] { order.append(QStringLiteral("marker")); });
    // Two entries mean that the status query and the command are done, so the marker started next
    // times the background request alone.
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }));
    marker.start(1500);
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 4; }, 10000));
    // Had the background request waited out the 3000 ms, the marker at 1500 ms would stand before
    // it.
    EXPECT_EQ(order, (QStringList{QStringLiteral("status"), QStringLiteral("command"),
                                  QStringLiteral("background Map:"), QStringLiteral("marker")}));
    EXPECT_EQ(busy.size(), 2); // on and off, for the command alone
}

} // namespace
