// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ServerStatus.h"
#include "protocol/PlayerDetails.h"
#include "watch/EventDetector.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace ot::watch::test {

// A player of a fixture: the name as sent and, for the slot list, its slot
// and IP (slot -1: the slot list does not have it).
struct Fixture
{
    Fixture(QByteArray sent, int slotNumber = -1, QByteArray address = {})
        : name(std::move(sent)), slot(slotNumber), ip(std::move(address))
    {
    }
    QByteArray name;
    int slot = -1;
    QByteArray ip;
};

// The status answer a server sends with `map` and `players`.
inline QByteArray StatusAnswer(const QByteArray& map, const QList<Fixture>& players)
{
    QByteArray answer = "\xff\xff\xff\xffstatusResponse\n\\sv_hostname\\Test\\sv_maxclients\\16";
    if (!map.isEmpty())
        answer += "\\mapname\\" + map;
    answer += '\n';
    for (const Fixture& p : players)
        answer += "0 50 \"" + p.name + "\"\n";
    return answer;
}

// The engine's rcon "status" answer for the players with a slot.
inline QByteArray EngineStatusAnswer(const QByteArray& map, const QList<Fixture>& players)
{
    QByteArray answer =
        "\xff\xff\xff\xffprint\nmap: " + map +
        "\n"
        "cl score ping name            address                                 rate \n"
        "-- ----- ---- --------------- --------------------------------------- -----\n";
    for (const Fixture& p : players)
        if (p.slot >= 0)
            answer += QByteArray::number(p.slot).rightJustified(2) + "     0   50 " + p.name +
                      " ^7" + p.ip + ":27960 25000\n";
    return answer;
}

// A reading read through the real parsers: the status answer and, when
// `withSlots`, the slot list of the engine's "status".
inline ServerReading Reading(const QByteArray& map, const QList<Fixture>& players,
                             bool withSlots = false)
{
    std::optional<QList<PlayerDetail>> slotList;
    if (withSlots)
        slotList = ParseEngineStatusAnswer(EngineStatusAnswer(map, players));
    return ServerReading::answer(ServerStatus::parse(StatusAnswer(map, players)), slotList);
}

} // namespace ot::watch::test
