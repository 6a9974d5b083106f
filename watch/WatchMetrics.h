// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PrometheusText.h"
#include "WatchEvent.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <optional>

namespace ot::watch {

// Events told so far, by kind.
class EventCounts final
{
public:
    void count(WatchEventKind kind) { ++m_counts[static_cast<size_t>(kind)]; }
    quint64 of(WatchEventKind kind) const { return m_counts[static_cast<size_t>(kind)]; }

private:
    std::array<quint64, std::size(kAllWatchEventKinds)> m_counts{};
};

// One watched server's part of the page.
struct WatchedServerMetrics
{
    PrometheusTarget status;                  // its latest reading, as the status run writes it
    std::optional<double> secondsSinceAnswer; // nothing when it never answered
};

// The watcher's /metrics page (text exposition format 0.0.4): the status
// run's series (PrometheusText), then
// - ostrel_server_last_answer_seconds (gauge, `server` and `address`),
//   for each server that answered once;
// - ostrel_watch_events_total (counter, `event`: every kind, zeros too);
// - ostrel_webhook_failures_total (counter, `webhook`: the webhook's
//   number, 1 for the first --webhook, since the address of a chat webhook
//   is itself a credential), the failed attempts.
QByteArray WatchMetricsText(const QList<WatchedServerMetrics>& servers, const EventCounts& events,
                            const QList<quint64>& webhookFailures);

} // namespace ot::watch
