// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/PlayerHistory.h"
#include "history/Watchlist.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

// What the watcher tells about a watched server: one event per change it saw
// between two readings, written one JSON object per line (EventJson) to the
// events file and posted to the webhooks.
namespace ot::watch {

enum class WatchEventKind
{
    ServerUp,
    ServerDown,
    MapChanged,
    PlayerJoined,
    PlayerLeft,
    PlayerRenamed,
    WatchHit,
};

inline constexpr WatchEventKind kAllWatchEventKinds[] = {
    WatchEventKind::ServerUp,     WatchEventKind::ServerDown, WatchEventKind::MapChanged,
    WatchEventKind::PlayerJoined, WatchEventKind::PlayerLeft, WatchEventKind::PlayerRenamed,
    WatchEventKind::WatchHit,
};

// "server_up", "server_down", "map_changed", "player_joined", "player_left",
// "player_renamed", "watch_hit".
QByteArray WatchEventName(WatchEventKind kind);

// The schema version of EventJson; raised when a field changes meaning or
// goes away (new fields do not raise it).
inline constexpr int kWatchEventVersion = 1;

// A watched server as the events name it.
struct EventServer
{
    QByteArray name;    // as stored in the server list (8-bit text)
    QByteArray address; // HOST:PORT
};

struct WatchEvent
{
    WatchEventKind kind = WatchEventKind::ServerUp;
    QDateTime time; // UTC
    EventServer server;
    // player_joined, player_left, player_renamed (the new name), watch_hit:
    // the name as sent (colour codes kept) and, where the slot list named
    // the player, the slot and address (the IP without its port).
    std::optional<history::SeenPlayer> player;
    QByteArray previousName; // player_renamed: the name before, as sent
    // server_up, map_changed: the map (colour codes removed), where known;
    // map_changed also the one before.
    QByteArray map;
    QByteArray previousMap;
    std::optional<history::WatchEntry> watch; // watch_hit: the entry that matched
};

// One line of the events file, without its line feed: a compact JSON object
// with "version", "event", "time" (ISO 8601 in UTC with milliseconds,
// "2027-01-03T13:40:00.123Z"), "server" {"name", "address"} and, by kind,
// "player" {"name" as sent, "shown" without colour codes, "slot" and
// "address" where known}, "previous_name" {"name", "shown"}, "map",
// "previous_map", "watch" {"kind", "pattern", "note"}. The server's 8-bit
// text is read as Latin-1; JSON escapes every control character.
QByteArray EventJson(const WatchEvent& event);

} // namespace ot::watch
