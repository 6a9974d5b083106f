// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/PlayerHistory.h"

#include <QDateTime>
#include <QTimeZone>

namespace ot::test {

inline QDateTime At(int minutes, int seconds = 0)
{
    return QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc())
        .addSecs(qint64(minutes) * 60 + seconds);
}

inline history::ServerKey Server(quint16 port = 27960)
{
    return {"127.0.0.1", port};
}

inline history::SeenPlayer Seen(const QByteArray& name, const QByteArray& address = {},
                                int slot = -1)
{
    return {name, slot, address};
}

inline history::PollRecord Poll(const QDateTime& time, QList<history::SeenPlayer> players,
                                history::ServerKey server = Server(), int periodMs = 60000)
{
    return {std::move(server), time, periodMs, std::move(players)};
}

} // namespace ot::test
