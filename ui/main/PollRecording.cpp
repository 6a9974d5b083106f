// SPDX-License-Identifier: GPL-3.0-or-later
#include "PollRecording.h"

#include "base/ColourCodes.h"
#include "core/ServerStatus.h"
#include "protocol/PlayerDetails.h"
#include "ui/common/HistoryService.h"

#include <QDateTime>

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

WatchNews WatchHitNews(const QList<WatchHit>& hits, const QList<history::SeenPlayer>& polled,
                       const QByteArray& server)
{
    WatchNews news;
    for (const WatchHit& hit : hits) {
        if (hit.player < 0 || hit.player >= polled.size())
            continue;
        const history::SeenPlayer& player = polled.at(hit.player);
        news.marks.insert(StripColourCodes(player.name), hit.entry.note);
        if (hit.arrived)
            news.arrivals.append(WatchAlertText(server, history::CleanName(player.name),
                                                player.address, hit.entry.note));
    }
    return news;
}

} // namespace ot::ui
