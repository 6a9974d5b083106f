// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace ot {
class ConsoleDocument;
class PlayerTableModel;
struct PlayerDetails;
} // namespace ot

namespace ot::ui {

class HistoryService;

// Records the players of an applied poll in the player history under the
// names the server sent (`sentNames`, in the order of the table's rows), with
// the slots and addresses of a slot list no older than two poll periods;
// marks the rows of watched players and says each arrival in the console.
void RecordPollInHistory(HistoryService& history, const QByteArray& server, int periodMs,
                         PlayerTableModel& table, const QByteArrayList& sentNames,
                         const PlayerDetails& details, ConsoleDocument& console);

} // namespace ot::ui
