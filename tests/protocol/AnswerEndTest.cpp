// SPDX-License-Identifier: GPL-3.0-or-later
// The rule for the end of a command's answer, on a made-up clock.
#include "protocol/AnswerEnd.h"
#include "protocol/Packets.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ot;

namespace {

// Checks when a command's answer counts as finished by feeding AnswerEnd datagrams with invented
// arrival times, so no socket or real wait is involved. Piece and Lines build the payloads; take()
// gets a datagram with its time and returns how many milliseconds to wait for the next, or -1 once
// a cap is reached. When a wait runs out, expire() tells whether the time cap ended the answer
// (true) or plain silence did (false). The remaining tests cover how a cut changes the verdict on
// the collected text, and which command packets switch the quick silence off.
QByteArray Piece(const QByteArray& text)
{
    return kPrintAnswerPrefix + '\n' + text;
}

// Gives exactly `bytes` bytes ending in a newline, for `bytes` of 1 or more. For 1000 the loop
// stops at 1024 (32 lines of 32), then 999 bytes are kept and a newline added, so a full-size
// piece cannot be mistaken for one that stops inside a line.
QByteArray Lines(qsizetype bytes)
{
    QByteArray out;
    while (out.size() < bytes)
        out += QByteArray(31, 'x') + '\n';
    return out.left(bytes - 1) + '\n';
}

struct Arrival
{
    QByteArray text;
    // Counted from the request at 0, so the first arrival is also the round trip: 210 gives a wait
    // of 210.
    qint64 atMs;
};

struct RuleCase
{
    const char* what;
    // 0 selects the plain rule, where the read time-out follows each datagram.
    int silence;
    std::vector<Arrival> datagrams;
    std::vector<int> waits; // after each datagram
};

TEST(AnswerEndTest, SilenceAfterEachDatagram)
{
    const QByteArray full = Lines(1000);
    const RuleCase cases[] = {
        {"the plain rule waits the read time-out after every datagram",
         0,
         {{"a\n", 1}, {"b\n", 2}},
         {1500, 1500}},
        {"a short answer on a short link: the shortest silence", 60, {{"map: x\n", 1}}, {60}},
        {"a long round trip lengthens it", 60, {{"map: x\n", 210}}, {210}},
        {"a gap between datagrams: twice the longest one",
         60,
         {{"a\n", 1}, {"b\n", 101}, {"c\n", 121}},
         {60, 200, 200}},
        {"a datagram that stops inside a line says more is coming",
         60,
         {{"half a li", 1}, {"ne\n", 2}},
         {1500, 60}},
        {"a full piece says more is coming; the smaller last one may end it",
         60,
         {{full, 1}, {full, 101}, {"last\n", 201}},
         {1500, 1500, 200}},
        {"held to the read time-out", 60, {{"a\n", 1}, {"b\n", 1001}}, {60, 1500}},
        {"the setting is held to its range", 5, {{"a\n", 1}}, {kMinAnswerSilenceMs}},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, since the longest gap is remembered: arrivals at 1, 101 and
        // 121 still give 200 after the last gap of 20.
        AnswerEnd end(c.silence, 1500);
        EXPECT_EQ(end.firstWait(), 1500);
        // Must stop the test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(c.datagrams.size(), c.waits.size());
        for (size_t i = 0; i < c.datagrams.size(); ++i)
            EXPECT_EQ(end.take(Piece(c.datagrams[i].text), c.datagrams[i].atMs), c.waits[i])
                << "datagram " << i;
        EXPECT_FALSE(end.expire());
        EXPECT_FALSE(end.cut());
    }
}

TEST(AnswerEndTest, CapsCutTheAnswer)
{
    {
        SCOPED_TRACE("datagrams");
        // The limits are datagrams, bytes and milliseconds since the first datagram; the two not
        // under test are set too high to be reached.
        AnswerEnd end(60, 1500, 1500, AnswerLimits{3, 1 << 20, 30000});
        EXPECT_GT(end.take(Piece("a\n"), 1), 0);
        EXPECT_GT(end.take(Piece("b\n"), 2), 0);
        EXPECT_EQ(end.take(Piece("c\n"), 3), -1);
        EXPECT_EQ(end.cutReason(), QStringLiteral("The answer was cut at 3 datagrams."));
    }
    {
        SCOPED_TRACE("bytes");
        AnswerEnd end(60, 1500, 1500, AnswerLimits{100, 30, 30000});
        EXPECT_GT(end.take(Piece("a\n"), 1), 0);
        EXPECT_EQ(end.take(Piece(QByteArray(20, 'x') + '\n'), 2), -1);
        // The datagram that crosses the cap is counted whole: 12 bytes, then 31, make 43 against a
        // limit of 30.
        EXPECT_EQ(end.cutReason(), QStringLiteral("The answer was cut at 43 bytes."));
    }
    {
        // A server that drips a datagram every 1.4 s: each one would keep the
        // answer open, but the wait never passes the time cap.
        SCOPED_TRACE("time");
        AnswerEnd end(60, 1500, 1500, AnswerLimits{1024, 1 << 20, 5000});
        qint64 at = 10;
        EXPECT_EQ(end.take(Piece("drip\n"), at), 60);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(end.take(Piece("drip\n"), at += 1400), 1500);
        // Now at 4210 with the cap at 5010: a full 1500 would overrun it, so 800 is left.
        EXPECT_EQ(end.take(Piece("drip\n"), at += 1400), 800); // up to 5 s after the first
        EXPECT_TRUE(end.expire());
        EXPECT_EQ(end.cutReason(), QStringLiteral("The answer was cut: it was still coming 5 s "
                                                  "after its first datagram."));
    }
    {
        // A silence that passes in full ends the answer, even next to the cap.
        SCOPED_TRACE("silence before the cap");
        AnswerEnd end(60, 1500, 1500, AnswerLimits{1024, 1 << 20, 5000});
        EXPECT_EQ(end.take(Piece("a\n"), 10), 60);
        // The gap of 1990 doubled is held to 1500, which ends at 3500, before the cap at 5010.
        EXPECT_EQ(end.take(Piece("b\n"), 2000), 1500);
        EXPECT_FALSE(end.expire());
        EXPECT_FALSE(end.cut());
    }
}

TEST(AnswerEndTest, CutAnswerIsNeverComplete)
{
    EXPECT_EQ(JudgeCollectedReply(Piece("a\n"), {}), ReplyOutcome::Complete);
    // The text ends in a newline and would pass as whole; the cut reason alone makes it
    // incomplete.
    EXPECT_EQ(JudgeCollectedReply(Piece("a\n"), QStringLiteral("cut")), ReplyOutcome::Incomplete);
    EXPECT_EQ(JudgeCollectedReply(Piece("a"), QStringLiteral("cut")), ReplyOutcome::Incomplete);
    EXPECT_EQ(JudgeCollectedReply({}, {}), ReplyOutcome::Empty);
}

} // namespace

// A command that loads a map or runs a script stops the engine in the middle
// of its answer: its answer ends by the plain rule; every other keeps the
// quick one.
TEST(AnswerEndTest, MapLoadsKeepThePlainRule)
{
    // The first word decides, as a whole word, with leading spaces, a slash and letter case
    // ignored: "mapname" and "say map change soon" stay quick.
    const struct
    {
        ConnectionMode mode;
        const char* command;
        bool plain;
    } cases[] = {
        {ConnectionMode::Rcon, "map oa_dm1", true},
        {ConnectionMode::Rcon, "  /MAP ut4_casa", true},
        {ConnectionMode::Rcon, "devmap x", true},
        {ConnectionMode::Rcon, "map_restart", true},
        {ConnectionMode::Moderator, "cyclemap", true},
        {ConnectionMode::Rcon, "exec server.cfg", true},
        {ConnectionMode::Rcon, "status", false},
        {ConnectionMode::Rcon, "say map change soon", false},
        {ConnectionMode::Rcon, "mapname", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const QByteArray packet = BuildCommandPacket(c.mode, "pw", c.command);
        EXPECT_EQ(AnswerEnd::SilenceForPacket(packet, 60), c.plain ? 0 : 60);
    }
    EXPECT_EQ(AnswerEnd::SilenceForPacket(kOobPrefix + "getstatus", 60), 60);
}
