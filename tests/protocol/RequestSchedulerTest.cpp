// SPDX-License-Identifier: GPL-3.0-or-later
// Requests to many servers over real UDP on 127.0.0.1 against simulated game
// servers: shared queries, the bound on requests in flight, name lookups
// inside the time-out, closed ports, and the per-server budget shared with
// the exchange queue.
#include "protocol/RequestScheduler.h"
#include "protocol/Packets.h"
#include "protocol/ServerBudget.h"
#include "protocol/ServerLink.h"
#include "support/TestSupport.h"

#include "SimServer.h"

#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace ot;
using ot::sim::SimServer;
using ot::test::WaitUntil;

namespace {

// Runs the scheduler to its end; nothing when it did not end in `ms`.
std::optional<QList<ScheduledResult>>
RunAll(RequestScheduler& scheduler, const QList<ScheduledRequest>& requests, int ms = 10000)
{
    std::optional<QList<ScheduledResult>> results;
    scheduler.start(requests, [&](const QList<ScheduledResult>& r) { results = r; });
    if (!WaitUntil([&] { return results.has_value(); }, ms))
        return std::nullopt;
    return results;
}

int StatusQueries(const SimServer& server)
{
    int n = 0;
    for (const auto& packet : server.received())
        n += packet.data == kOobPrefix + "getstatus";
    return n;
}

TEST(ServerBudgetTest, BurstOfTenThenOneASecondInTurnOrder)
{
    qint64 now = 0;
    ServerBudgetRegistry budgets;
    budgets.setClock([&now] { return now; });
    const QHostAddress a(QStringLiteral("127.0.0.1"));
    // A second a token, and a margin so that none reaches the server early.
    const qint64 step = ServerBudget::kRefillMs + ServerBudget::kMarginMs;
    for (int i = 0; i < ServerBudget::kBurst; ++i)
        EXPECT_EQ(budgets.reserve(a, 27960), 0) << i;
    // Past the burst each request gets the next second, in turn.
    EXPECT_EQ(budgets.reserve(a, 27960), step);
    EXPECT_EQ(budgets.reserve(a, 27960), 2 * step);
    // Another server, or another port of it, has a budget of its own.
    EXPECT_EQ(budgets.reserve(a, 27961), 0);
    EXPECT_EQ(budgets.reserve(QHostAddress(QStringLiteral("127.0.0.2")), 27960), 0);
    // The bucket refills at one a second, never past its burst.
    now = 5 * step; // five tokens came back, two of them were taken ahead
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(budgets.reserve(a, 27960), 0) << i;
    EXPECT_EQ(budgets.reserve(a, 27960), step);
    now = 100000;
    for (int i = 0; i < ServerBudget::kBurst; ++i)
        EXPECT_EQ(budgets.reserve(a, 27960), 0) << i;
    EXPECT_EQ(budgets.reserve(a, 27960), step);
    // A burst of 0 turns the limit off.
    budgets.setLimit(0, 1000);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(budgets.reserve(a, 27960), 0) << i;
}

TEST(RequestSchedulerTest, ServerGivenManyTimesIsAskedOnceAndEveryCopyGetsTheAnswer)
{
    SimServer server;
    ASSERT_TRUE(server.start());
    server.rateLimit = true;
    SimServer other;
    ASSERT_TRUE(other.start());
    ServerBudgetRegistry budgets;
    RequestScheduler scheduler(budgets);
    scheduler.setReadTimeout(1000);
    QList<ScheduledRequest> requests;
    // Twelve copies, one written with leading zeros: the same server.
    for (int i = 0; i < 11; ++i)
        requests.append(ScheduledRequest::status("127.0.0.1", server.portText()));
    requests.insert(5, ScheduledRequest::status("127.000.0.001", server.portText()));
    requests.insert(3, ScheduledRequest::status("127.0.0.1", other.portText()));
    const auto results = RunAll(scheduler, requests);
    ASSERT_TRUE(results);
    ASSERT_EQ(results->size(), 13);
    for (qsizetype i = 0; i < results->size(); ++i) {
        EXPECT_TRUE(results->at(i).answer.startsWith(kStatusAnswerPrefix)) << i;
        EXPECT_EQ(results->at(i).error, QString()) << i;
    }
    EXPECT_EQ(StatusQueries(server), 1);
    EXPECT_EQ(StatusQueries(other), 1);
    EXPECT_EQ(server.droppedByLimit(), 0);
}

TEST(RequestSchedulerTest, AtMostTwentyInFlightAndEveryServerAskedOnce)
{
    std::vector<std::unique_ptr<SimServer>> servers;
    QList<ScheduledRequest> requests;
    for (int i = 0; i < 30; ++i) {
        servers.push_back(std::make_unique<SimServer>());
        ASSERT_TRUE(servers.back()->start());
        servers.back()->silent = true;
        requests.append(ScheduledRequest::status("127.0.0.1", servers.back()->portText()));
    }
    const auto asked = [&] {
        int n = 0;
        for (const auto& s : servers)
            n += !s->received().isEmpty();
        return n;
    };
    RequestScheduler scheduler;
    scheduler.setReadTimeout(20000);
    std::optional<QList<ScheduledResult>> results;
    scheduler.start(requests, [&](const QList<ScheduledResult>& r) { results = r; });
    ASSERT_TRUE(WaitUntil([&] { return asked() >= RequestScheduler::kMaxInFlight; }));
    // The others wait while the first twenty are out.
    ot::test::WaitUntil([] { return false; }, 300);
    EXPECT_EQ(asked(), RequestScheduler::kMaxInFlight);
    // As the servers answer, the rest are asked, each once.
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& s : servers) {
                if (s->silent && !s->received().isEmpty()) {
                    s->silent = false;
                    s->sendToLastSender(s->buildStatusAnswer());
                }
            }
            return results.has_value();
        },
        10000));
    EXPECT_EQ(scheduler.peakInFlight(), RequestScheduler::kMaxInFlight);
    for (size_t i = 0; i < servers.size(); ++i) {
        EXPECT_EQ(servers[i]->received().size(), 1) << i;
        EXPECT_TRUE(results->at(static_cast<qsizetype>(i)).answer.startsWith(kStatusAnswerPrefix))
            << i;
    }
}

TEST(RequestSchedulerTest, NameLookupEndsWithinTheTimeOutAndTheErrorNamesTheTarget)
{
    SimServer server;
    ASSERT_TRUE(server.start());
    RequestScheduler scheduler;
    scheduler.setReadTimeout(300);
    scheduler.setRetries(3);
    // A resolver that never answers one name and knows another.
    scheduler.setLookup(
        [](const QByteArray& host, QObject*, const RequestScheduler::LookupDone& done) {
            if (host == "known.example")
                done(QHostAddress(QStringLiteral("127.0.0.1")), {});
        });
    const auto results = RunAll(scheduler,
                                {ScheduledRequest::status("hangs.example", "27960"),
                                 ScheduledRequest::status("known.example", server.portText()),
                                 ScheduledRequest::status("127.0.0.1", server.portText())},
                                5000);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->at(0).error,
              QStringLiteral("The name lookup of hangs.example did not end within 300 ms"));
    EXPECT_EQ(results->at(0).attempts, 0);
    // The name and the address are one server only once looked up: both asked.
    EXPECT_TRUE(results->at(1).answer.startsWith(kStatusAnswerPrefix));
    EXPECT_TRUE(results->at(2).answer.startsWith(kStatusAnswerPrefix));
    EXPECT_EQ(StatusQueries(server), 2);

    // A failed lookup names its target too.
    scheduler.setLookup([](const QByteArray&, QObject*, const RequestScheduler::LookupDone& done) {
        done({}, QStringLiteral("Host not found"));
    });
    const auto failed = RunAll(scheduler, {ScheduledRequest::status("nowhere.example", "1")});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->at(0).error,
              QStringLiteral("Cannot look up nowhere.example: Host not found"));
}

TEST(RequestSchedulerTest, ClosedPortIsOfflineAtOnce)
{
    // A port that was just free: nothing listens there.
    quint16 closed = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        closed = probe.localPort();
    }
    SimServer server;
    ASSERT_TRUE(server.start());
    RequestScheduler scheduler;
    // Far longer than the wait below: only the system's word can end it.
    scheduler.setReadTimeout(30000);
    scheduler.setRetries(2);
    const auto results = RunAll(scheduler,
                                {ScheduledRequest::status("127.0.0.1", QByteArray::number(closed)),
                                 ScheduledRequest::status("127.0.0.1", server.portText())},
                                10000);
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->at(0).offline);
    EXPECT_EQ(results->at(0).attempts, 1);
    EXPECT_EQ(results->at(0).error,
              QStringLiteral("127.0.0.1:%1 is offline (its port is closed)").arg(closed));
    EXPECT_FALSE(results->at(1).offline);
    EXPECT_TRUE(results->at(1).answer.startsWith(kStatusAnswerPrefix));
}

TEST(RequestSchedulerTest, CommandsCollectPrintDatagramsUntilSilence)
{
    SimServer server;
    ASSERT_TRUE(server.start());
    server.chunkSize = 4;
    SimServer refusing;
    ASSERT_TRUE(refusing.start());
    RequestScheduler scheduler;
    scheduler.setReadTimeout(300);
    const auto results =
        RunAll(scheduler, {{"127.0.0.1", server.portText(),
                            BuildCommandPacket(ConnectionMode::Rcon, "secret", "say hi"), false},
                           {"127.0.0.1", refusing.portText(),
                            BuildCommandPacket(ConnectionMode::Rcon, "wrong", "x"), false}});
    ASSERT_TRUE(results);
    EXPECT_EQ(results->at(0).answer, kPrintAnswerPrefix + "\nrcon" + kPrintAnswerPrefix +
                                         "\n ok:" + kPrintAnswerPrefix + "\n say" +
                                         kPrintAnswerPrefix + "\n hi\n");
    EXPECT_EQ(results->at(1).answer, kPrintAnswerPrefix + "\nBad rconpassword.\n");
}

// Quick answers are on by default: a command's answer ends long before the
// read time-out would have ended it; switched off, the read time-out ends it.
TEST(RequestSchedulerTest, CommandAnswersEndSoonAfterTheirLastDatagramByDefault)
{
    SimServer server;
    ASSERT_TRUE(server.start());
    ServerBudgetRegistry budgets;
    RequestScheduler scheduler(budgets);
    const QList<ScheduledRequest> request = {
        {"127.0.0.1", server.portText(), BuildCommandPacket(ConnectionMode::Rcon, "secret", "x"),
         false}};
    for (const bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "default" : "off");
        scheduler.setAnswerSilence(quick ? AnswerEnd::kDefaultSilenceMs : 0);
        scheduler.setReadTimeout(quick ? 5000 : 800);
        QStringList order;
        QTimer marker;
        marker.setSingleShot(true);
        QObject::connect(&marker, &QTimer::timeout,
                         [&] { order.append(QStringLiteral("marker")); });
        marker.start(quick ? 2500 : 400);
        scheduler.start(request, [&](const QList<ScheduledResult>& r) {
            EXPECT_EQ(r.first().answer, kPrintAnswerPrefix + "\nrcon ok: x\n");
            order.append(QStringLiteral("answer"));
        });
        ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }, 8000));
        EXPECT_EQ(order, quick ? (QStringList{QStringLiteral("answer"), QStringLiteral("marker")})
                               : (QStringList{QStringLiteral("marker"), QStringLiteral("answer")}));
    }
}

TEST(RequestSchedulerTest, SpreadSendsTheFirstQueriesOverThePeriod)
{
    std::vector<std::unique_ptr<SimServer>> servers;
    QList<ScheduledRequest> requests;
    for (int i = 0; i < 4; ++i) {
        servers.push_back(std::make_unique<SimServer>());
        ASSERT_TRUE(servers.back()->start());
        requests.append(ScheduledRequest::status("127.0.0.1", servers.back()->portText()));
    }
    RequestScheduler scheduler;
    scheduler.setReadTimeout(1000);
    scheduler.setSpread(3000);
    std::optional<QList<ScheduledResult>> results;
    scheduler.start(requests, [&](const QList<ScheduledResult>& r) { results = r; });
    ASSERT_TRUE(WaitUntil([&] { return !servers[0]->received().isEmpty(); }));
    // The last one is due 2.25 s into the period, not with the first.
    EXPECT_TRUE(servers[3]->received().isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return results.has_value(); }, 10000));
    for (const auto& r : *results)
        EXPECT_TRUE(r.answer.startsWith(kStatusAnswerPrefix));
}

// The main window's exchange queue and a scheduled run share the server's
// budget: with the engine's limit on, nothing is dropped and every answer
// arrives, the late ones after their wait.
TEST(RequestSchedulerTest, BudgetSharedWithTheExchangeQueueNothingDropped)
{
    SimServer server;
    ASSERT_TRUE(server.start());
    server.rateLimit = true;
    ServerBudgetRegistry budgets;
    RequestScheduler scheduler(budgets);
    scheduler.setReadTimeout(500);
    ServerLink link(budgets);
    link.setReadTimeout(300);
    QSignalSpy waits(&link, &ServerLink::budgetWait);
    // Ten scheduled runs use the burst up...
    for (int i = 0; i < ServerBudget::kBurst; ++i) {
        const auto results =
            RunAll(scheduler, {ScheduledRequest::status("127.0.0.1", server.portText())});
        ASSERT_TRUE(results);
        EXPECT_TRUE(results->first().answer.startsWith(kStatusAnswerPrefix)) << i;
    }
    // ...so the window's poll and commands wait their turns.
    std::optional<StatusAnswer> polled;
    EXPECT_EQ(link.queryStatus("127.0.0.1", server.portText(),
                               [&](const StatusAnswer& a) { polled = a; }),
              QString());
    QList<CommandExchange> commands;
    for (const char* command : {"say one", "say two"})
        EXPECT_EQ(link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret",
                                   command, [&](const CommandExchange& e) { commands.append(e); }),
                  QString());
    ASSERT_TRUE(WaitUntil([&] { return commands.size() == 2; }, 10000));
    ASSERT_TRUE(polled);
    EXPECT_TRUE(polled->answer.startsWith(kStatusAnswerPrefix));
    EXPECT_EQ(commands[0].reply, kPrintAnswerPrefix + "\nrcon ok: say one\n");
    EXPECT_EQ(commands[1].reply, kPrintAnswerPrefix + "\nrcon ok: say two\n");
    EXPECT_EQ(server.droppedByLimit(), 0);
    EXPECT_EQ(server.received().size(), ServerBudget::kBurst + 3);
    // The last command waited about three seconds, and the window was told.
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_GT(waits.last().first().toInt(), 1000);
}

// The windows make their links without a registry: those take their turns
// from the process's one, as the scheduler does by default.
TEST(RequestSchedulerTest, LinksAndSchedulersWithoutARegistryShareTheProcessBudget)
{
    SimServer server;
    ASSERT_TRUE(server.start());
    server.rateLimit = true;
    RequestScheduler scheduler;
    for (int i = 0; i < ServerBudget::kBurst; ++i)
        ASSERT_TRUE(RunAll(scheduler, {ScheduledRequest::status("127.0.0.1", server.portText())}));
    ServerLink link;
    link.setReadTimeout(300);
    QSignalSpy waits(&link, &ServerLink::budgetWait);
    std::optional<StatusAnswer> polled;
    link.queryStatus("127.0.0.1", server.portText(), [&](const StatusAnswer& a) { polled = a; });
    ASSERT_TRUE(WaitUntil([&] { return polled.has_value(); }));
    EXPECT_TRUE(polled->answer.startsWith(kStatusAnswerPrefix));
    EXPECT_EQ(waits.size(), 1);
    EXPECT_EQ(server.droppedByLimit(), 0);
}

// Without the budget the simulated server drops what the engine would: the
// check above sees drops when there are any.
TEST(RequestSchedulerTest, SimulatedLimitDropsPastTheBurst)
{
    SimServer server;
    ASSERT_TRUE(server.start());
    server.rateLimit = true;
    ServerBudgetRegistry unlimited;
    unlimited.setLimit(0, 1000);
    ServerLink link(unlimited);
    link.setReadTimeout(100);
    int answered = 0;
    int done = 0;
    for (int i = 0; i < 12; ++i)
        link.queryStatus("127.0.0.1", server.portText(), [&](const StatusAnswer& a) {
            answered += !a.answer.isEmpty();
            ++done;
        });
    ASSERT_TRUE(WaitUntil([&] { return done == 12; }, 10000));
    EXPECT_EQ(answered, 10);
    EXPECT_EQ(server.droppedByLimit(), 2);
}

} // namespace
