// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerStatus.h"

namespace ot {

class PlayerTableModel;
class StatusView;

// Rebuilds the table from the status's players: the header row "Score Ping
// Name", then one numbered row per player with its score, ping and shown
// name; with no player the table keeps one blank row. Always four columns.
void FillGridFromLines(const ServerStatus& status, PlayerTableModel& table);

// Fills the displays and the player table from a status: the map ("Not
// Found" when missing), the password flag ("Not Found" when missing), the
// maximum (" / ?" and an empty bar when unknown), the players, the count and
// the padlock (shown exactly when needsPassword() is true). A first show sets
// map, password flag, then maximum; a poll sets the maximum first.
void ApplyStatusReply(const ServerStatus& status, bool firstShow, StatusView& view,
                      PlayerTableModel& table);
// The same for a non-empty answer, read with ServerStatus::parse.
void ApplyStatusReply(const QByteArray& reply, bool firstShow, StatusView& view,
                      PlayerTableModel& table);

} // namespace ot
