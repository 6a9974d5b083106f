// SPDX-License-Identifier: GPL-3.0-or-later
// The watched servers: one object per address and port whoever shows it,
// polled once per period at the shortest period asked, let go with its last
// viewer; its silence, its answers and its commands in order.
#include "core/WatchedServer.h"
#include "SimServer.h"
#include "core/WatchedServers.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ot;
using ot::sim::SimServer;
using ot::test::RunFor;
using ot::test::WaitUntil;

namespace {

int StatusQueries(const SimServer& server)
{
    return static_cast<int>(std::count_if(
        server.received().cbegin(), server.received().cend(),
        [](const ot::sim::ReceivedPacket& p) { return p.data.contains("getstatus"); }));
}

// Runs the event loop, deferred deletes included, until `server` is gone.
bool Deleted(const QPointer<WatchedServer>& server)
{
    return WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return server.isNull();
    });
}

ServerRecord Record(const SimServer& server, const char* name = "Sim")
{
    return {name, "127.0.0.1", server.portText(), "modpass", "secret"};
}

class WatchedServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.start());
        m_servers.setReadTimeout(150);
    }

    ServerBudgetRegistry m_budgets;
    WatchedServers m_servers{m_budgets};
    SimServer m_sim;
    const int m_viewerA = 0;
    const int m_viewerB = 0;
};

// Two viewers of one address and port share one object, polled at the
// shorter of their periods and only once per period; the record it came
// from is kept. Once the last viewer leaves, nothing more is sent.
TEST_F(WatchedServerTest, OneObjectPerAddressPolledOncePerPeriodUntilItsLastViewerLeaves)
{
    QString error;
    WatchedServer* a = m_servers.watch(Record(m_sim, "First"), &m_viewerA, 400,
                                       WatchedServer::kAfterPeriod, &error);
    ASSERT_NE(a, nullptr) << error.toStdString();
    WatchedServer* b = m_servers.watch(Record(m_sim, "Second"), &m_viewerB, 200);
    EXPECT_EQ(a, b);
    EXPECT_EQ(m_servers.count(), 1);
    EXPECT_EQ(a->periodMs(), 200);
    EXPECT_EQ(a->record().ServerName, "Second");
    EXPECT_EQ(a->address().text(), "127.0.0.1:" + m_sim.portText());

    ASSERT_TRUE(WaitUntil([&] { return a->pollsSent() >= 5; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return !a->pollPending(); }));
    EXPECT_EQ(StatusQueries(m_sim), a->pollsSent()) << "each poll asked once, for both viewers";

    m_servers.release(a, &m_viewerB);
    EXPECT_EQ(m_servers.find(a->address()), a);
    EXPECT_EQ(a->periodMs(), 400);
    QPointer<WatchedServer> gone = a;
    m_servers.release(a, &m_viewerA);
    const ServerAddress address = a->address();
    EXPECT_EQ(m_servers.find(address), nullptr);
    ASSERT_TRUE(Deleted(gone));
    ASSERT_TRUE(WaitUntil([&] { return !m_sim.received().isEmpty(); }));
    const int asked = StatusQueries(m_sim);
    RunFor(600);
    EXPECT_EQ(StatusQueries(m_sim), asked);

    // A port that is not one is refused with why.
    EXPECT_EQ(m_servers.watch({"Bad", "127.0.0.1", "99999", {}, {}}, &m_viewerA, 400,
                              WatchedServer::kAfterPeriod, &error),
              nullptr);
    EXPECT_FALSE(error.isEmpty());
}

// Two unanswered polls make the server silent, said once; the next answer
// clears it and brings the status, its time and its ping.
TEST_F(WatchedServerTest, SilenceAfterTwoUnansweredPollsUntilTheNextAnswer)
{
    m_sim.silent = true;
    m_sim.variables = {{"mapname", "ut4_turnpike"}, {"g_needpass", "1"}};
    WatchedServer* s = m_servers.watch(Record(m_sim), &m_viewerA, 0);
    QSignalSpy silence(s, &WatchedServer::silenceChanged);
    EXPECT_EQ(s->silenceText(), QStringLiteral("No answer yet"));
    s->pollNow();
    ASSERT_TRUE(WaitUntil([&] { return s->unansweredPolls() == 1; }));
    EXPECT_FALSE(s->silent());
    EXPECT_EQ(s->silenceText(), QStringLiteral("No answer yet"));
    EXPECT_TRUE(s->firstAsked().isValid());
    s->pollNow();
    ASSERT_TRUE(WaitUntil([&] { return s->unansweredPolls() == 2; }));
    EXPECT_TRUE(s->silent());
    s->pollNow();
    ASSERT_TRUE(WaitUntil([&] { return s->unansweredPolls() == 3; }));
    ASSERT_EQ(silence.count(), 1);
    EXPECT_TRUE(silence.at(0).at(0).toBool());
    EXPECT_FALSE(s->lastStatus().has_value());

    m_sim.silent = false;
    s->pollNow();
    ASSERT_TRUE(WaitUntil([&] { return s->lastStatus().has_value(); }));
    EXPECT_FALSE(s->silent());
    ASSERT_EQ(silence.count(), 2);
    EXPECT_FALSE(silence.at(1).at(0).toBool());
    EXPECT_EQ(s->lastStatus()->map(), "ut4_turnpike");
    EXPECT_EQ(s->lastStatus()->needsPassword(), true);
    EXPECT_TRUE(s->lastAnswer().isValid());
    EXPECT_GE(s->pingMs(), 0);
    m_sim.silent = true;
    for (int poll = 1; poll <= 2; ++poll) {
        s->pollNow();
        ASSERT_TRUE(WaitUntil([&] { return s->unansweredPolls() == poll; }));
    }
    EXPECT_EQ(s->silenceText(), QStringLiteral("No answer since ") +
                                    s->lastAnswer().toString(QStringLiteral("HH:mm:ss")));
}

// A closed port is known at once as offline.
TEST_F(WatchedServerTest, ClosedPortIsOffline)
{
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const QByteArray port = QByteArray::number(probe.localPort());
    probe.close();
    WatchedServer* s = m_servers.watch({"Closed", "127.0.0.1", port, {}, {}}, &m_viewerA, 0);
    s->pollNow();
    ASSERT_TRUE(WaitUntil([&] { return s->unansweredPolls() == 1; }));
    EXPECT_TRUE(s->offline());
}

// Commands go in their order, and one given while a poll is out waits for
// its answer: the server never has two exchanges of the console at once.
TEST_F(WatchedServerTest, CommandsGoInOrderAndNeverOverlapAPoll)
{
    m_sim.delayMs = 250;
    m_servers.setReadTimeout(1500);
    WatchedServer* s = m_servers.watch(Record(m_sim), &m_viewerA, 0);
    QStringList done;
    s->pollNow();
    ASSERT_TRUE(s->pollPending());
    for (const char* command : {"say one", "say two"})
        ASSERT_TRUE(s->sendCommand(ConnectionMode::Rcon, "secret", command,
                                   [&done, command](const CommandExchange& e) {
                                       EXPECT_TRUE(e.error.isEmpty());
                                       done << QLatin1String(command);
                                   })
                        .isEmpty());
    EXPECT_TRUE(s->commandPending());
    RunFor(150);
    ASSERT_EQ(m_sim.received().size(), 1) << "only the poll is out";
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 2; }, 8000));
    EXPECT_EQ(done, QStringList({QStringLiteral("say one"), QStringLiteral("say two")}));
    ASSERT_EQ(m_sim.received().size(), 3);
    EXPECT_TRUE(m_sim.received().at(0).data.contains("getstatus"));
    EXPECT_TRUE(m_sim.received().at(1).data.contains("say one"));
    EXPECT_TRUE(m_sim.received().at(2).data.contains("say two"));
    EXPECT_TRUE(s->lastStatus().has_value());
}

// A server let go with a poll out still says that answer (the history
// records it under the address asked), then goes.
TEST_F(WatchedServerTest, ServerLetGoWithAPollOutSaysItsAnswerThenGoes)
{
    m_sim.delayMs = 200;
    m_servers.setReadTimeout(1500);
    WatchedServer* s = m_servers.watch(Record(m_sim), &m_viewerA, 0);
    QSignalSpy answered(&m_servers, &WatchedServers::pollAnswered);
    s->pollNow();
    QPointer<WatchedServer> gone = s;
    m_servers.release(s, &m_viewerA);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(gone.isNull()) << "kept while its poll is out";
    ASSERT_TRUE(WaitUntil([&] { return answered.count() == 1; }));
    EXPECT_EQ(answered.at(0).at(0).value<WatchedServer*>(), s);
    EXPECT_TRUE(Deleted(gone));
}

// A viewer of many servers says when each is first polled (0: at once);
// a server polled already keeps its rhythm when another viewer comes.
TEST_F(WatchedServerTest, FirstPollAtTheTimeTheViewerGivesThenEveryPeriod)
{
    WatchedServer* now = m_servers.watch(Record(m_sim), &m_viewerA, 10000, 0);
    EXPECT_TRUE(now->pollPending()) << "asked at once";
    EXPECT_EQ(now->pollsSent(), 1);
    m_servers.watch(Record(m_sim), &m_viewerB, 5000, 0);
    EXPECT_EQ(now->pollsSent(), 1) << "polled already: no second poll";
    EXPECT_EQ(now->pollTimer().interval(), 5000);

    SimServer other;
    ASSERT_TRUE(other.start());
    WatchedServer* later = m_servers.watch(Record(other), &m_viewerA, 10000, 300);
    EXPECT_FALSE(later->pollPending());
    EXPECT_TRUE(later->pollDue());
    RunFor(150);
    EXPECT_EQ(StatusQueries(other), 0);
    ASSERT_TRUE(WaitUntil([&] { return StatusQueries(other) == 1; }));
    EXPECT_TRUE(later->pollTimer().isActive());
}

} // namespace
