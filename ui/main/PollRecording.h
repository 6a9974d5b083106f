// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/PlayerHistory.h"

#include <QByteArray>
#include <QList>

namespace ot {
class ConsoleDocument;
class ServerStatus;
class PlayerTableModel;
struct PlayerDetails;
} // namespace ot

namespace ot::ui {

struct WatchHit;

// The players of an applied poll as the server sent them (colour codes
// kept: the history derives the shown name itself), with the slots and
// addresses of a slot list no older than two poll periods.
QList<history::SeenPlayer> PolledPlayers(const ServerStatus& status, int periodMs,
                                         const PlayerDetails& details);

// Marks the rows of the watched players among `polled` (row n + 1 of the
// table is player n of the status) and says each arrival in the console.
void ShowWatchHits(const QList<WatchHit>& hits, const QList<history::SeenPlayer>& polled,
                   const QByteArray& server, PlayerTableModel& table, ConsoleDocument& console);

} // namespace ot::ui
