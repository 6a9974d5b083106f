// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/PlayerHistory.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

namespace ot::ui {

struct WatchHit;

// What the watchlist's matches among `polled` show: the note of each watched
// player by shown name (the table's name, so a list held still is marked
// too), and a line for each one who arrived.
struct WatchNews
{
    QHash<QByteArray, QString> marks;
    QStringList arrivals;
};
WatchNews WatchHitNews(const QList<WatchHit>& hits, const QList<history::SeenPlayer>& polled,
                       const QByteArray& server);

} // namespace ot::ui
