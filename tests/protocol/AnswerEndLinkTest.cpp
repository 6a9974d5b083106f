// SPDX-License-Identifier: GPL-3.0-or-later
// Quick answers through both engines (the exchange queue and the scheduler)
// against simulated servers on 127.0.0.1, straight and across a delaying
// relay: every answer is the whole of what the server sent, and an answer
// that drips on for ever is cut at its time cap.
#include "protocol/ReplyText.h"
#include "protocol/RequestScheduler.h"
#include "protocol/ServerLink.h"
#include "support/TestSupport.h"

#include "SimServer.h"
#include "UdpDelay.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ot;
using ot::sim::SimServer;
using ot::sim::UdpDelay;
using ot::test::Printable;
using ot::test::RunFor;
using ot::test::WaitUntil;

namespace {

constexpr int kReadTimeout = 1500;

enum class Engine
{
    Link,
    Scheduler
};

struct Collected
{
    QByteArray answer;
    ReplyOutcome outcome = ReplyOutcome::Empty;
    QString cut;
};

class AnswerEndLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        budgets.setLimit(0, 1000);
        ASSERT_TRUE(server.start());
        ASSERT_TRUE(relay.start(QHostAddress(QHostAddress::LocalHost), server.port()));
    }

    // One command through `engine` to the relay, with the default settings.
    Collected run(Engine engine, const QByteArray& command, const AnswerLimits& limits = {})
    {
        std::optional<Collected> done;
        if (engine == Engine::Link) {
            ServerLink link(budgets);
            link.setReadTimeout(kReadTimeout);
            link.setAnswerLimits(limits);
            EXPECT_EQ(link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", relay.portText(),
                                       "secret", command,
                                       [&](const CommandExchange& e) {
                                           done = Collected{e.reply, e.outcome, e.cut};
                                       }),
                      QString());
            EXPECT_TRUE(WaitUntil([&] { return done.has_value(); }, 20000));
        } else {
            RequestScheduler scheduler(budgets);
            scheduler.setReadTimeout(kReadTimeout);
            scheduler.setAnswerLimits(limits);
            scheduler.start({{"127.0.0.1", relay.portText(),
                              BuildCommandPacket(ConnectionMode::Rcon, "secret", command), false}},
                            [&](const QList<ScheduledResult>& r) {
                                done =
                                    Collected{r.first().answer,
                                              JudgeCollectedReply(r.first().answer, r.first().cut),
                                              r.first().cut};
                            });
            EXPECT_TRUE(WaitUntil([&] { return done.has_value(); }, 20000));
        }
        return done.value_or(Collected{});
    }

    // Everything the server sent to the client that asked last, once the
    // server has sent `expected` (its text without the print lines) in full.
    QByteArray sentInFull(const QByteArray& expected)
    {
        QByteArray joined;
        const auto text = [&] {
            joined.clear();
            for (const UdpDelay::Forwarded& f : relay.lastClientAnswers())
                joined += f.payload;
            return CleanReply(joined);
        };
        EXPECT_TRUE(WaitUntil([&] { return text().size() >= CleanReply(expected).size(); }, 5000));
        // A late datagram past the whole text would show here too.
        RunFor(300);
        EXPECT_EQ(text(), CleanReply(expected));
        return joined;
    }

    void expectWhole(const char* what, const QByteArray& command, const QByteArray& text)
    {
        for (const Engine engine : {Engine::Link, Engine::Scheduler}) {
            SCOPED_TRACE(std::string(what) + (engine == Engine::Link ? " through the exchange queue"
                                                                     : " through the scheduler"));
            const Collected c = run(engine, command);
            EXPECT_EQ(c.outcome, ReplyOutcome::Complete);
            EXPECT_TRUE(c.cut.isEmpty());
            const QByteArray all = sentInFull(text);
            EXPECT_EQ(c.answer.size(), all.size());
            EXPECT_TRUE(c.answer == all) << Printable(c.answer.right(200)).toStdString();
        }
    }

    void expectEveryShapeWhole()
    {
        server.useShape(SimServer::AnswerShape::Spaced);
        expectWhole("pieces at line ends, 100 ms apart", "cvarlist",
                    SimServer::LongAnswer(SimServer::kSpacedBytes));
        // The same gaps, the pieces cut inside lines.
        server.linePieceSize = 0;
        server.chunkSize = 700;
        expectWhole("pieces inside lines, 100 ms apart", "cvarlist",
                    SimServer::LongAnswer(SimServer::kSpacedBytes));
        server.useShape(SimServer::AnswerShape::Large);
        expectWhole("64 KiB in 40 datagrams", "cvarlist",
                    SimServer::LongAnswer(SimServer::kLargeBytes));
        server.useShape(SimServer::AnswerShape::Plain);
        expectWhole("one datagram", "say hi", "rcon ok: say hi\n");
    }

    ServerBudgetRegistry budgets;
    SimServer server;
    UdpDelay relay;
};

TEST_F(AnswerEndLinkTest, EveryAnswerIsWholeOnLoopback)
{
    expectEveryShapeWhole();
}

TEST_F(AnswerEndLinkTest, EveryAnswerIsWholeAcrossADelayedLink)
{
    relay.setDelay(100, 20);
    expectEveryShapeWhole();
}

// A server that sends a datagram every 200 ms, each one inside a line, for
// longer than the cap: the answer stops at its time cap, incomplete and cut,
// in both engines.
TEST_F(AnswerEndLinkTest, DrippingAnswerIsCutAtTheTimeCap)
{
    server.chunkSize = 5;
    server.gapMs = 200;
    server.commandHandler = [](const QByteArray&, const QByteArray&) {
        return QByteArray(64, 'd') + '\n';
    };
    for (const Engine engine : {Engine::Link, Engine::Scheduler}) {
        SCOPED_TRACE(engine == Engine::Link ? "exchange queue" : "scheduler");
        AnswerLimits limits;
        limits.totalMs = 900;
        const Collected c = run(engine, "drip", limits);
        EXPECT_EQ(c.outcome, ReplyOutcome::Incomplete);
        EXPECT_EQ(c.cut, QStringLiteral("The answer was cut: it was still coming 0.9 s after its "
                                        "first datagram."));
        const int datagrams = static_cast<int>(c.answer.count(kPrintAnswerPrefix));
        EXPECT_GE(datagrams, 3);
        EXPECT_LE(datagrams, 7);
        RunFor(2500); // the rest of the drip, before the next engine asks
    }
}

} // namespace
