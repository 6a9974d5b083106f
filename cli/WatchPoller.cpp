// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchPoller.h"

#include "core/ServerStatus.h"

#include <QSet>

namespace ot::cli {

// Keeps one server's polling state between periods and sends nothing itself. nextPeriod() and
// slotListStale() tell when slotListCommand() is due, takeSlotList() stores what came back, and
// reading() joins that list to a status answer. answered() and silent() update the figures that
// metrics() hands out. Once a slot list counts as refused, neither test asks for one again.
WatchPoller::WatchPoller(watch::EventServer server, QByteArray host, QByteArray port,
                         QByteArray rconPassword)
    : m_server(std::move(server)), m_host(std::move(host)), m_port(std::move(port)),
      m_rconPassword(std::move(rconPassword))
{
    m_status.server = m_server.name;
    m_status.address = m_server.address;
}

bool WatchPoller::nextPeriod(int every)
{
    // With every = 6 the list is due on periods 0, 6 and 12; max() keeps a zero from becoming the
    // divisor.
    const bool due = readsSlotList() && m_periods % std::max(every, 1) == 0;
    ++m_periods;
    return due;
}

bool WatchPoller::slotListStale(const ServerStatus& status) const
{
    if (!readsSlotList())
        return false;
    QSet<QByteArray> listed;
    if (m_slotList) {
        for (const PlayerDetail& d : *m_slotList)
            listed.insert(d.name);
    }
    // Only arrivals and new names count: a listed player who left changes nothing, and with no
    // list yet any player makes it stale.
    for (const ServerStatus::Player& p : status.players()) {
        if (!listed.contains(PlayerTableName(p.sentName)))
            return true;
    }
    return false;
}

bool WatchPoller::takeSlotList(const QByteArray& answer)
{
    std::optional<QList<PlayerDetail>> list = ParsePlayersAnswer(answer);
    if (!list)
        list = ParseEngineStatusAnswer(answer);
    if (list) {
        m_slotList = std::move(list);
        return true;
    }
    if (!m_engineStatus && !answer.contains("Bad rconpassword")) {
        // An older server that does not know "players": its engine's
        // "status" lists the slots, from the next reading on.
        m_engineStatus = true;
        return true;
    }
    // Nothing clears this flag again, yet the last good list stays and reading() goes on using it.
    m_slotListRefused = true;
    return false;
}

watch::ServerReading WatchPoller::reading(const ServerStatus& status) const
{
    return watch::ServerReading::answer(status, m_slotList);
}

void WatchPoller::answered(const ServerStatus& status, qint64 pingNs, const QDateTime& now)
{
    m_lastAnswer = now;
    m_status.up = true;
    m_status.players = static_cast<int>(status.players().size());
    m_status.maxPlayers = status.maximum();
    m_status.pingNs = pingNs;
    m_status.map = status.map().value_or("Not Found");
    m_status.name = status.hostName().value_or(QByteArray());
}

void WatchPoller::silent()
{
    // Players, map and ping keep their last values, and m_lastAnswer stays too, so the age in
    // metrics() grows.
    m_status.up = false;
}

watch::WatchedServerMetrics WatchPoller::metrics(const QDateTime& now) const
{
    watch::WatchedServerMetrics m;
    m.status = m_status;
    if (m_lastAnswer.isValid())
        m.secondsSinceAnswer = double(m_lastAnswer.msecsTo(now)) / 1000.0;
    return m;
}

} // namespace ot::cli
