// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventDetector.h"

#include "base/ColourCodes.h"
#include "core/ServerStatus.h"

namespace ot::watch {

namespace {

// A player the slot list did not name has slot -1 and an empty address. Those never match, or any
// two unlisted players would pair up as a rename.
bool SameSlot(const history::SeenPlayer& a, const history::SeenPlayer& b)
{
    return a.slot >= 0 && !a.address.isEmpty() && a.slot == b.slot && a.address == b.address;
}

} // namespace

ServerReading ServerReading::answer(const ServerStatus& status,
                                    const std::optional<QList<PlayerDetail>>& slotList)
{
    ServerReading reading;
    reading.answered = true;
    reading.map = status.map().value_or(QByteArray());
    for (const ServerStatus::Player& player : status.players())
        reading.players.append({player.sentName, -1, {}});
    // Without a slot list all players keep slot -1, so a changed name then comes out as
    // player_left plus player_joined.
    if (slotList)
        history::AttachSlotDetails(reading.players, *slotList);
    return reading;
}

QList<WatchEvent> EventDetector::apply(const EventServer& server, const ServerReading& reading,
                                       const QDateTime& time)
{
    QList<WatchEvent> events;
    // The reference points into `events` and holds only until the next append, so fill in one
    // event before raising another.
    const auto event = [&](WatchEventKind kind) -> WatchEvent& {
        events.append(WatchEvent{kind, time.toUTC(), server, {}, {}, {}, {}, {}});
        return events.last();
    };

    const auto found = m_servers.find(server.address);
    const bool first = found == m_servers.end();
    Known& known = first ? *m_servers.insert(server.address, {}) : *found;

    // The last answer and the watchlist matches stay untouched here, so the answer that ends the
    // outage is compared with the one before it. A first reading without an answer raises nothing,
    // but the next answer then gives server_up.
    if (!reading.answered) {
        if (!first && known.answered)
            event(WatchEventKind::ServerDown);
        known.answered = false;
        return events;
    }

    if (!first && !known.answered)
        event(WatchEventKind::ServerUp).map = reading.map;
    if (!first) {
        // A server known only from unanswered readings is compared with an empty player list and
        // its own map: everyone there gives player_joined, and the map gives no event.
        const ServerReading before =
            known.hadAnswer ? known.lastAnswer : ServerReading{true, reading.map, {}};
        if (known.hadAnswer && before.map != reading.map) {
            WatchEvent& changed = event(WatchEventKind::MapChanged);
            changed.map = reading.map;
            changed.previousMap = before.map;
        }

        // Each player of the answer before is the first one still unpaired
        // with the same name in this answer.
        QList<bool> stayedBefore(before.players.size(), false);
        QList<bool> stayedNow(reading.players.size(), false);
        // Pairing is one to one. With A, A, B before and A, B now, the first A and B pair up and
        // the second A is left over as gone.
        for (int n = 0; n < reading.players.size(); ++n)
            for (int b = 0; b < before.players.size(); ++b)
                if (!stayedBefore[b] && before.players[b].name == reading.players[n].name) {
                    stayedBefore[b] = stayedNow[n] = true;
                    break;
                }
        QList<int> renamedFrom(reading.players.size(), -1);
        QList<bool> renamedBefore(before.players.size(), false);
        // Renames are sought only after all names are paired, so a player who kept the name is
        // never taken for the source of a rename. Ann gone from slot 3 and Bob new on slot 3 with
        // the same address give renamedFrom the index of Ann.
        for (int n = 0; n < reading.players.size(); ++n) {
            if (stayedNow[n])
                continue;
            for (int b = 0; b < before.players.size(); ++b)
                if (!stayedBefore[b] && !renamedBefore[b] &&
                    SameSlot(before.players[b], reading.players[n])) {
                    renamedFrom[n] = b;
                    renamedBefore[b] = true;
                    break;
                }
        }
        for (int b = 0; b < before.players.size(); ++b)
            if (!stayedBefore[b] && !renamedBefore[b])
                event(WatchEventKind::PlayerLeft).player = before.players[b];
        for (int n = 0; n < reading.players.size(); ++n)
            if (renamedFrom[n] >= 0) {
                WatchEvent& renamed = event(WatchEventKind::PlayerRenamed);
                renamed.player = reading.players[n];
                renamed.previousName = before.players[renamedFrom[n]].name;
            }
        for (int n = 0; n < reading.players.size(); ++n)
            if (!stayedNow[n] && renamedFrom[n] < 0)
                event(WatchEventKind::PlayerJoined).player = reading.players[n];
    }

    // This stands outside the check for a first reading, so watched players already present are
    // reported too.
    for (const history::WatchArrival& match :
         m_arrivals.match(server.address, m_watchlist, reading.players)) {
        if (!match.arrived)
            continue;
        WatchEvent& hit = event(WatchEventKind::WatchHit);
        hit.player = reading.players.at(match.player);
        hit.watch = m_watchlist.at(match.entry);
    }

    // Stored last, because the comparisons above need the earlier answer.
    known.answered = true;
    known.hadAnswer = true;
    known.lastAnswer = reading;
    return events;
}

// Both stores are keyed by address and are cleared together, so that events and watchlist matches
// start anew alike.
void EventDetector::forget(const QByteArray& address)
{
    m_servers.remove(address);
    m_arrivals.forget(address);
}

} // namespace ot::watch
