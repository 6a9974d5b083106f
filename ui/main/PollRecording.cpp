// SPDX-License-Identifier: GPL-3.0-or-later
#include "PollRecording.h"

#include "console/ConsoleDocument.h"
#include "history/PlayerHistory.h"
#include "protocol/PlayerDetails.h"
#include "protocol/PlayerTableModel.h"
#include "ui/common/HistoryService.h"
#include "ui/common/Look.h"

#include <QBrush>
#include <QDateTime>
#include <QHash>

namespace ot::ui {

void RecordPollInHistory(HistoryService& history, const QByteArray& server, int periodMs,
                         PlayerTableModel& table, const QByteArrayList& sentNames,
                         const PlayerDetails& details, ConsoleDocument& console)
{
    if (!history.isOpen() && !history.isOpening())
        return;
    QList<history::SeenPlayer> seen;
    QList<int> rows;
    for (int row = 1; row < table.gridRowCount(); ++row) {
        const QByteArray shown = table.cell(row, PlayerTableModel::NameCol);
        if (shown.isEmpty())
            continue;
        // The history keeps names as the server sent them, colour codes and
        // all, as the overview's polls record them: the row's own when the
        // table was built from these names.
        const bool sentKnown = sentNames.size() == table.gridRowCount() - 1 &&
                               PlayerTableName(sentNames.at(row - 1)) == shown;
        seen.append({sentKnown ? sentNames.at(row - 1) : shown, -1, {}});
        rows.append(row);
    }
    if (details.taken.isValid() &&
        details.taken.msecsTo(QDateTime::currentDateTime()) <= 2 * qint64(periodMs))
        history::AttachSlotDetails(seen, details.players);
    QHash<int, QString> marks;
    for (const WatchHit& hit : history.recordPoll(server, periodMs, seen)) {
        marks.insert(rows.at(hit.player), hit.entry.note);
        if (hit.arrived)
            console.appendText(WatchAlertText(server, history::CleanName(seen.at(hit.player).name),
                                              seen.at(hit.player).address, hit.entry.note)
                                   .toLatin1());
    }
    table.setWatchMarks(marks, QBrush(kWatchMark));
}

} // namespace ot::ui
