// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/PlayerDetails.h"
#include "watch/EventDetector.h"
#include "watch/WatchEvent.h"
#include "watch/WatchMetrics.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

namespace ot {
class ServerStatus;
}

namespace ot::cli {

// One watched server's polling state between the watcher's periods: where
// it is, its rcon password (when one is stored), when its slot list is read
// again, its latest slot list and what the metrics page says of it.
class WatchPoller final
{
public:
    WatchPoller(watch::EventServer server, QByteArray host, QByteArray port,
                QByteArray rconPassword);

    const watch::EventServer& server() const { return m_server; }
    const QByteArray& host() const { return m_host; }
    const QByteArray& port() const { return m_port; }
    const QByteArray& rconPassword() const { return m_rconPassword; }
    bool readsSlotList() const { return !m_rconPassword.isEmpty() && !m_slotListRefused; }

    // Moves on one period; true when this period's poll also reads the slot
    // list: the first poll, then every `every`-th one.
    bool nextPeriod(int every);
    // Whether the answer names a player that the latest slot list does not:
    // someone came or took a new name, and the slot list is read now.
    bool slotListStale(const ServerStatus& status) const;
    // The rcon command that lists the slots: Urban Terror's "players", or the
    // engine's "status" for a server that does not know it.
    QByteArray slotListCommand() const { return m_engineStatus ? "status" : "players"; }
    // An answer to slotListCommand(); false when it was none (a refused
    // password, an older server), which is told once by the caller.
    bool takeSlotList(const QByteArray& answer);

    // The reading of a status answer, with the slot details of the latest
    // slot list for the names it has.
    watch::ServerReading reading(const ServerStatus& status) const;

    void answered(const ServerStatus& status, qint64 pingNs, const QDateTime& now);
    void silent();
    watch::WatchedServerMetrics metrics(const QDateTime& now) const;

private:
    watch::EventServer m_server;
    QByteArray m_host;
    QByteArray m_port;
    QByteArray m_rconPassword;
    int m_periods = 0;
    bool m_engineStatus = false;
    bool m_slotListRefused = false;
    std::optional<QList<PlayerDetail>> m_slotList;
    watch::PrometheusTarget m_status;
    QDateTime m_lastAnswer;
};

} // namespace ot::cli
