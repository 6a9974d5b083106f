// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WatchEvent.h"
#include "history/PlayerHistory.h"
#include "history/Watchlist.h"
#include "protocol/PlayerDetails.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>

#include <optional>

namespace ot {
class ServerStatus;
}

namespace ot::watch {

// One reading of a server as the detector compares it: whether it answered
// and, when it did, its map and players (with the slot and address of those
// the slot list named).
struct ServerReading
{
    bool answered = false;
    QByteArray map; // colour codes removed; empty when the server does not say
    QList<history::SeenPlayer> players;

    static ServerReading unanswered() { return {}; }
    // A status answer read, with the slot list ("status" or "players" over
    // rcon) where one as new as the answer was read: each player whose name
    // the list has exactly once gets its slot and address.
    static ServerReading answer(const ServerStatus& status,
                                const std::optional<QList<PlayerDetail>>& slotList = std::nullopt);
};

// The events between the readings of each watched server. The watcher calls
// apply() with every reading of a server, in order; the detector keeps the
// server's last reading and its watchlist matches.
//
// A server's first reading is where the watching starts: it gives no
// server_up, server_down or player_joined (nothing changed yet), only a
// watch_hit for each watched player already there. After that:
// - server_down when a server stops answering, server_up when it answers
//   again; while it does not answer nothing else is told, and the answer
//   that ends it is compared with the last one before it (who left, who
//   came, the map), so an outage hides no change;
// - map_changed when the map differs from the last answer's;
// - players are told apart by the name as sent (a name twice is two
//   players): player_left for a name gone, player_joined for a new one,
//   except that a name gone and a new name on the same slot and address
//   (both known, from the slot lists of the two readings) are one
//   player_renamed;
// - watch_hit for each watchlist match that the server's answer before did
//   not have (history::WatchArrivals).
// Events of one reading come in this order: server_up or server_down,
// map_changed, player_left, player_renamed, player_joined, watch_hit; the
// players of each kind in the readings' order.
class EventDetector final
{
public:
    void setWatchlist(QList<history::WatchEntry> entries) { m_watchlist = std::move(entries); }
    const QList<history::WatchEntry>& watchlist() const { return m_watchlist; }

    QList<WatchEvent> apply(const EventServer& server, const ServerReading& reading,
                            const QDateTime& time);
    // The server is no longer watched (the server list was read again
    // without it): its next reading is a first one.
    void forget(const QByteArray& address);

private:
    struct Known
    {
        bool answered = false;
        ServerReading lastAnswer; // the last reading that answered
        bool hadAnswer = false;
    };
    QHash<QByteArray, Known> m_servers; // by address
    QList<history::WatchEntry> m_watchlist;
    history::WatchArrivals m_arrivals;
};

} // namespace ot::watch
