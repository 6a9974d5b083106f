// SPDX-License-Identifier: GPL-3.0-or-later
// The slot lists of Urban Terror's "players" and the engine's "status", from
// answers as servers send them.
#include "protocol/PlayerDetails.h"

#include <gtest/gtest.h>

using namespace ot;

namespace {

// Four FF bytes and "print" open each datagram of an answer. It must stay above kCases, which is
// built from it: globals in one source file are initialised in the order they are written.
const QByteArray P = QByteArray(4, '\xFF') + "print\n";

// One slot as the parser should report it. The engine's status has no teams, so team is empty
// there; a bot has the address "bot" and an empty ip.
struct Expected
{
    int slot;
    QByteArray name;
    QByteArray team;
    QByteArray address;
    QByteArray ip;
};

struct DetailsCase
{
    const char* what;
    // True picks ParsePlayersAnswer, false ParseEngineStatusAnswer.
    bool players; // which parser
    QByteArray reply;
    // Tells an empty server from a refusal: an empty server is recognised with an empty list, a
    // refusal gives no list at all and its expected rows are not looked at.
    bool recognised;
    QList<Expected> expected;
};

const DetailsCase kCases[] = {
    {"ioquake3 status with two bots (openarena-server on loopback)",
     false,
     P + "map: oa_dm1\n"
         "cl score ping name            address                                 rate \n"
         "-- ----- ---- --------------- --------------------------------------- -----\n"
         " 0     0    0 Sarge           ^7bot                                     16384\n"
         " 1     0    0 Grism           ^7bot                                     16384\n\n",
     true,
     {{0, "Sarge", "", "bot", ""}, {1, "Grism", "", "bot", ""}}},
    {"ioquake3 status: coloured name with a blank, long name, connecting client",
     false,
     P + "map: ut4_turnpike\n"
         "cl score ping name            address                                 rate \n"
         "-- ----- ---- --------------- --------------------------------------- -----\n"
         " 4    12   48 ^1Alpha ^7Beta    ^781.2.3.4:27960                           25000\n"
         "11    -3 CNCT AVeryLongPlayerName ^710.0.0.7:27961                     8000\n",
     true,
     {{4, "Alpha Beta", "", "81.2.3.4:27960", "81.2.3.4"},
      {11, "AVeryLongPlayerName", "", "10.0.0.7:27961", "10.0.0.7"}}},
    {"older engine status with lastmsg and qport",
     false,
     P + "map: q3dm17\n"
         "num score ping name            lastmsg address               qport rate\n"
         "--- ----- ---- --------------- ------- --------------------- ----- -----\n"
         "  2     5   40 Alpha Beta^7     0 127.0.0.12:27960 1234 25000\n",
     true,
     {{2, "Alpha Beta", "", "127.0.0.12:27960", "127.0.0.12"}}},
    {"status cut by the engine inside a line, over two datagrams",
     false,
     P + "map: oa_dm1\ncl score ping name            address      rate \n--- \n 3     1   20 Sar" +
         P + "ge           ^7192.168.0.3:27960          25000\n",
     true,
     {{3, "Sarge", "", "192.168.0.3:27960", "192.168.0.3"}}},
    {"status of an empty server",
     false,
     P + "map: oa_dm1\ncl score ping name            address   rate \n-- ----- ----\n\n",
     true,
     {}},
    {"status refused", false, P + "Bad rconpassword.\n", false, {}},
    {"Urban Terror players with team, blank and colour codes",
     true,
     P + "Map: ut4_turnpike\nPlayers: 2\nGameType: TS\nScores: R:3 B:1\nMatchMode: OFF\n"
         "WarmupPhase: NO\nGameTime: 00:04:12\n"
         "0:^1Alpha ^7Beta TEAM:RED KILLS:5 DEATHS:2 ASSISTS:1 PING:48 AUTH:--- "
         "IP:81.2.3.4:27960\n"
         "7:X TEAM:SPECTATOR KILLS:0 DEATHS:0 ASSISTS:0 PING:999 AUTH:xauth IP:10.1.2.3:1025\n",
     true,
     {{0, "Alpha Beta", "RED", "81.2.3.4:27960", "81.2.3.4"},
      {7, "X", "SPECTATOR", "10.1.2.3:1025", "10.1.2.3"}}},
    {"Urban Terror players without assists, a bot",
     true,
     P + "Map: ut4_abbey\nPlayers: 1\n3:Boa TEAM:BLUE KILLS:-2 DEATHS:4 PING:0 AUTH:--- IP:bot\n",
     true,
     {{3, "Boa", "BLUE", "bot", ""}}},
    {"Urban Terror players on an empty server", true, P + "Map: ut4_abbey\nPlayers: 0\n", true, {}},
    {"a server that does not know players", true, P + "unknown command: players\n", false, {}},
};

TEST(PlayerDetailsTest, AnswersAsServersSendThem)
{
    for (const DetailsCase& c : kCases) {
        // Adds the case's description to any failure below, since the checks themselves do not say
        // which row they belong to.
        SCOPED_TRACE(c.what);
        const std::optional<QList<PlayerDetail>> got =
            c.players ? ParsePlayersAnswer(c.reply) : ParseEngineStatusAnswer(c.reply);
        // Compared before the list is opened; a refused answer that was expected ends its case at
        // the continue.
        ASSERT_EQ(got.has_value(), c.recognised);
        if (!got)
            continue;
        // An assertion rather than an expectation, because the loop indexes both lists by the same
        // i.
        ASSERT_EQ(got->size(), c.expected.size());
        for (qsizetype i = 0; i < got->size(); ++i) {
            const PlayerDetail& d = got->at(i);
            const Expected& e = c.expected[i];
            EXPECT_EQ(d.slot, e.slot);
            EXPECT_EQ(d.name, e.name);
            EXPECT_EQ(d.team, e.team);
            EXPECT_EQ(d.address, e.address);
            EXPECT_EQ(d.ip(), e.ip);
        }
    }
}

// Were the wrong parser to return an empty list instead of nothing, a server full of players would
// look empty.
TEST(PlayerDetailsTest, EachParserRefusesTheOthersAnswer)
{
    // Neither answer has a player row, so the refusal has to come from the heading lines. The
    // first lines differ just in the case of "map".
    const QByteArray status = P + "map: x\ncl score ping name address rate \n";
    const QByteArray players = P + "Map: x\nPlayers: 0\n";
    // An optional converts to true even when it holds an empty list, so this demands that there is
    // no list.
    EXPECT_FALSE(ParsePlayersAnswer(status));
    EXPECT_FALSE(ParseEngineStatusAnswer(players));
}

} // namespace
