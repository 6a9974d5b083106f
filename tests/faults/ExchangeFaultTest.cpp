// SPDX-License-Identifier: GPL-3.0-or-later
// A misbehaving network around one console: floods from the server and from
// strangers, datagrams too large or cut short, late answers, a server that
// answers every other query. Real UDP on 127.0.0.1 against the simulated
// server; every case checks that the console keeps working and loses nothing.
#include "core/StatusTable.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/ReplyText.h"
#include "protocol/ServerLink.h"
#include "protocol/StatusQuery.h"
#include "protocol/StatusSnapshot.h"
#include "support/TestSupport.h"

#include "SimServer.h"

#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace ot;
using ot::sim::SimServer;
using ot::test::Printable;
using ot::test::WaitUntil;

namespace {

const QByteArray kFF(4, '\xFF');
const QByteArray kPrint = kFF + "print\n";

// The simulated server's answer to a command it has no handler for.
QByteArray Echo(const QByteArray& command)
{
    return kPrint + "rcon ok: " + command + "\n";
}

class ExchangeFaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        link.setReadTimeout(300);
    }

    CommandExchange exchange(const QByteArray& command)
    {
        std::optional<CommandExchange> result;
        EXPECT_TRUE(link.sendCommand(ConnectionMode::Rcon, "127.0.0.1", server.portText(), "secret",
                                     command, [&](const CommandExchange& e) { result = e; })
                        .isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }, 10000));
        return result.value_or(CommandExchange{});
    }

    StatusAnswer status()
    {
        std::optional<StatusAnswer> result;
        EXPECT_TRUE(link.queryStatus("127.0.0.1", server.portText(),
                                     [&](const StatusAnswer& a) { result = a; })
                        .isEmpty());
        EXPECT_TRUE(WaitUntil([&] { return result.has_value(); }, 10000));
        return result.value_or(StatusAnswer{});
    }

    // Sends `perTick` datagrams to the console's socket every millisecond
    // from a socket of its own, until stopped or `total` were sent.
    void startStrangerFlood(QUdpSocket& stranger, QTimer& timer, int perTick, int total,
                            const QByteArray& payload)
    {
        ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
        ASSERT_NE(link.localPort(), 0);
        auto sent = std::make_shared<int>(0);
        QObject::connect(&timer, &QTimer::timeout, &stranger,
                         [this, sent, perTick, total, payload, &stranger, &timer] {
                             for (int i = 0; i < perTick && *sent < total; ++i, ++*sent)
                                 stranger.writeDatagram(payload, QHostAddress::LocalHost,
                                                        link.localPort());
                             if (*sent >= total)
                                 timer.stop();
                         });
        timer.start(1);
    }

    SimServer server;
    ServerLink link;
};

// A long answer in many datagrams, while strangers flood the console's port
// with answers that look real: every byte of the server's answer arrives, in
// order, and nothing of the strangers'.
TEST_F(ExchangeFaultTest, FloodFromStrangersDuringAnExchangeLosesNothing)
{
    status(); // opens the socket, so the strangers know its port
    QByteArray text;
    for (int i = 0; i < 120; ++i)
        text += "line " + QByteArray::number(i) + " of the answer\n";
    server.chunkSize = 40;
    server.gapMs = 1;
    server.strangerDatagrams = 20; // the server's other port joins in
    server.commandHandler = [&](const QByteArray&, const QByteArray&) { return text; };
    // Caps well below the flood: strangers must not count against them.
    link.setReplyLimits(200, 1 << 20);

    QUdpSocket stranger;
    QTimer flood;
    startStrangerFlood(stranger, flood, 5, 600, kPrint + "FORGED\n");
    const CommandExchange e = exchange("long");
    flood.stop();

    EXPECT_EQ(e.outcome, ReplyOutcome::Complete);
    EXPECT_EQ(CleanReply(e.reply), text) << Printable(e.reply.left(400)).toStdString();
    EXPECT_FALSE(e.reply.contains("FORGED"));

    // Still usable afterwards, for both kinds of request.
    server.strangerDatagrams = 0;
    server.chunkSize = 0;
    server.commandHandler = {};
    EXPECT_EQ(exchange("again").reply, Echo("again"));
    EXPECT_EQ(status().answer, server.buildStatusAnswer());
}

// The server itself floods: the caps end the exchange with what came, marked
// incomplete, and the next exchange gets its own answer, not the rest of
// the flood.
TEST_F(ExchangeFaultTest, FloodFromTheServerIsCappedAndTheNextExchangeIsClean)
{
    link.setReplyLimits(50, 1 << 20);
    server.chunkSize = 1;
    server.commandHandler = [](const QByteArray&, const QByteArray& command) -> QByteArray {
        return command == "flood" ? QByteArray(400, 'x') + "\n" : command + "\n";
    };
    const CommandExchange flooded = exchange("flood");
    EXPECT_EQ(flooded.outcome, ReplyOutcome::Incomplete);
    EXPECT_EQ(CleanReply(flooded.reply), QByteArray(50, 'x'));

    server.chunkSize = 0;
    link.setReplyLimits(ServerLink::kMaxReplyDatagrams, ServerLink::kMaxReplyBytes);
    EXPECT_EQ(exchange("next").reply, kPrint + "next\n");
}

// Datagrams larger than one read takes are cut to 16384 bytes; the largest
// UDP datagram does no harm; one cut short in its prefix is no answer.
TEST_F(ExchangeFaultTest, OversizedAndTruncatedDatagrams)
{
    const QByteArray big = QByteArray(30000, 'b') + "\n";
    server.commandHandler = [&](const QByteArray&, const QByteArray&) { return big; };
    CommandExchange e = exchange("big");
    EXPECT_EQ(e.reply.size(), ServerLink::kMaxDatagramSize);
    EXPECT_EQ(e.reply, (kPrint + big).left(ServerLink::kMaxDatagramSize));
    EXPECT_EQ(e.outcome, ReplyOutcome::Incomplete);

    const QByteArray largest = QByteArray(65507 - kPrint.size(), 'L');
    server.commandHandler = [&](const QByteArray&, const QByteArray&) { return largest; };
    EXPECT_EQ(exchange("largest").reply.size(), ServerLink::kMaxDatagramSize);

    // Cut inside the prefix: neither a print answer nor a status answer.
    server.commandHandler = {};
    for (const QByteArray& cut : {kFF.left(2), kFF + "pri", kFF + "statusResp"}) {
        server.rawStatusAnswer = cut;
        server.afterAnswer = {cut};
        EXPECT_EQ(exchange("x").reply, Echo("x")) << Printable(cut).toStdString();
        EXPECT_TRUE(status().answer.isEmpty()) << Printable(cut).toStdString();
    }

    // A status answer cut anywhere still parses without harm; the displays
    // take what is there: every whole player line as the whole answer shows
    // it, and at most one more row for a line cut short.
    server.afterAnswer.clear();
    server.rawStatusAnswer.reset();
    server.players = {{5, 40, "Alpha"}, {7, 50, "Bravo"}};
    const QByteArray whole = server.buildStatusAnswer();
    StatusSnapshot fullView;
    PlayerTableModel full;
    ApplyStatusReply(whole, false, fullView, full);
    ASSERT_EQ(full.gridRowCount(), 3);
    ASSERT_EQ(full.cell(2, PlayerTableModel::NameCol), "Bravo");
    const qsizetype playersFrom = whole.indexOf('\n', kFF.size() + 15) + 1;
    for (qsizetype n = kFF.size() + 14; n <= whole.size(); ++n) {
        SCOPED_TRACE(n);
        StatusSnapshot view;
        PlayerTableModel table;
        const QByteArray cut = whole.left(n);
        ApplyStatusReply(cut, false, view, table);
        // The maximum (16) is unknown, whole, or the digit that came.
        EXPECT_TRUE((QList<int>{0, 1, 16}.contains(view.barMaximum))) << view.barMaximum;
        const int complete =
            n > playersFrom ? static_cast<int>(cut.mid(playersFrom).count('\n')) : 0;
        EXPECT_LE(table.gridRowCount(), complete + 2);
        for (int row = 0; row <= complete; ++row)
            for (int col = 1; col <= PlayerTableModel::NameCol; ++col)
                EXPECT_EQ(table.cell(row, col), full.cell(row, col)) << row << ',' << col;
    }
}

// Answers that arrive after their exchange gave up land in a request of the
// other kind, which never takes them; the next answers are whole.
TEST_F(ExchangeFaultTest, LateAnswersOfAnEarlierExchange)
{
    server.delayMs = 450; // after the 300 ms read time-out
    EXPECT_EQ(exchange("slow").outcome, ReplyOutcome::Empty);
    EXPECT_TRUE(status().answer.isEmpty());
    server.delayMs = 0;
    link.setReadTimeout(700);
    // The late status answer lands during this command, the late print
    // during the status query below: each is refused by the other kind.
    const CommandExchange next = exchange("next");
    EXPECT_TRUE(next.reply.startsWith(kPrint)) << Printable(next.reply).toStdString();
    EXPECT_FALSE(next.reply.contains("statusResponse"));
    EXPECT_EQ(next.reply, Echo("next")) << Printable(next.reply).toStdString();
    EXPECT_EQ(status().answer, server.buildStatusAnswer());
}

// A server that answers every other query: the polls that get nothing change
// nothing, the others refresh the displays, and the link never stalls.
TEST_F(ExchangeFaultTest, ServerAnsweringEveryOtherQuery)
{
    server.answerEvery = 2;
    server.variables = ot::sim::DefaultVariables("ut4_abbey", 20, true);
    StatusSnapshot view;
    PlayerTableModel table;
    int answered = 0;
    for (int poll = 0; poll < 12; ++poll) {
        server.players.clear();
        for (int p = 0; p <= poll % 5; ++p)
            server.players.append({p, 30 + p, "P" + QByteArray::number(p)});
        const StatusAnswer a = status();
        ASSERT_TRUE(a.error.isEmpty());
        if (a.answer.isEmpty()) {
            // Unchanged from the last answer.
            EXPECT_EQ(view.playerCountText, QByteArray::number(answered ? (poll - 1) % 5 + 1 : 0));
            continue;
        }
        ++answered;
        ApplyStatusReply(a.answer, false, view, table);
        EXPECT_EQ(view.playerCountText, QByteArray::number(poll % 5 + 1));
        EXPECT_EQ(view.mapText, "ut4_abbey");
        EXPECT_TRUE(view.padlockVisible);
    }
    EXPECT_EQ(answered, 6);
    EXPECT_TRUE(link.isIdle());
    // Commands are answered every other time too; the unanswered ones end
    // empty after one time-out, never hang.
    int empty = 0;
    for (int i = 0; i < 4; ++i)
        empty += exchange("c").outcome == ReplyOutcome::Empty;
    EXPECT_EQ(empty, 2);
}

} // namespace
