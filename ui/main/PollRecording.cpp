// SPDX-License-Identifier: GPL-3.0-or-later
#include "PollRecording.h"

#include "base/ColourCodes.h"
#include "ui/common/HistoryService.h"

namespace ot::ui {

// Turns watchlist matches into name marks and arrival lines: each hit's index is looked up in
// `polled`, and one outside the list is skipped.
WatchNews WatchHitNews(const QList<WatchHit>& hits, const QList<history::SeenPlayer>& polled,
                       const QByteArray& server)
{
    WatchNews news;
    for (const WatchHit& hit : hits) {
        if (hit.player < 0 || hit.player >= polled.size())
            continue;
        const history::SeenPlayer& player = polled.at(hit.player);
        // Names equal without colour codes share one mark, and the later note replaces the
        // earlier.
        news.marks.insert(StripColourCodes(player.name), hit.entry.note);
        if (hit.arrived)
            news.arrivals.append(WatchAlertText(server, history::CleanName(player.name),
                                                player.address, hit.entry.note));
    }
    return news;
}

} // namespace ot::ui
