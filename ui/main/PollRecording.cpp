// SPDX-License-Identifier: GPL-3.0-or-later
#include "PollRecording.h"

#include "console/ConsoleDocument.h"
#include "core/ServerStatus.h"
#include "protocol/PlayerDetails.h"
#include "protocol/PlayerTableModel.h"
#include "ui/common/HistoryService.h"
#include "ui/common/Look.h"

#include <QBrush>
#include <QDateTime>
#include <QHash>

namespace ot::ui {

QList<history::SeenPlayer> PolledPlayers(const ServerStatus& status, int periodMs,
                                         const PlayerDetails& details)
{
    QList<history::SeenPlayer> seen;
    for (const ServerStatus::Player& player : status.players())
        seen.append({player.sentName, -1, {}});
    if (details.taken.isValid() &&
        details.taken.msecsTo(QDateTime::currentDateTime()) <= 2 * qint64(periodMs))
        history::AttachSlotDetails(seen, details.players);
    return seen;
}

void ShowWatchHits(const QList<WatchHit>& hits, const QList<history::SeenPlayer>& polled,
                   const QByteArray& server, PlayerTableModel& table, ConsoleDocument& console)
{
    // The table has a row for each player of the status, in its order.
    const bool rowPerPlayer = table.gridRowCount() - 1 == polled.size();
    QHash<int, QString> marks;
    for (const WatchHit& hit : hits) {
        if (hit.player < 0 || hit.player >= polled.size())
            continue;
        if (rowPerPlayer)
            marks.insert(hit.player + 1, hit.entry.note);
        const history::SeenPlayer& player = polled.at(hit.player);
        if (hit.arrived)
            console.appendText(WatchAlertText(server, history::CleanName(player.name),
                                              player.address, hit.entry.note)
                                   .toLatin1());
    }
    table.setWatchMarks(marks, QBrush(kWatchMark));
}

} // namespace ot::ui
