// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchMetrics.h"

namespace ot::watch {

namespace {

// Builds the watcher's metrics page in one buffer: the status series from PrometheusText come
// first, then the watcher's own families. Family writes the HELP and TYPE lines, so it has to be
// called before the samples of its metric are appended.
void Family(QByteArray& out, const char* name, const char* type, const char* help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + '\n';
    out += QByteArray("# TYPE ") + name + ' ' + type + '\n';
}

} // namespace

QByteArray WatchMetricsText(const QList<WatchedServerMetrics>& servers, const EventCounts& events,
                            const QList<quint64>& webhookFailures)
{
    QList<PrometheusTarget> targets;
    for (const WatchedServerMetrics& server : servers)
        targets.append(server.status);
    QByteArray out = PrometheusText(targets);

    Family(out, "ostrel_server_last_answer_seconds", "gauge",
           "Seconds since the server last answered the status query.");
    QSet<QPair<QByteArray, QByteArray>> seen;
    for (const WatchedServerMetrics& server : servers) {
        const QPair<QByteArray, QByteArray> key{server.status.server, server.status.address};
        // A server without an answer time is skipped before its key is recorded, so a later entry
        // with the same labels can still supply the sample. Writing both would repeat a series.
        if (!server.secondsSinceAnswer || seen.contains(key))
            continue;
        seen.insert(key);
        out += "ostrel_server_last_answer_seconds" +
               PrometheusServerLabels(server.status.server, server.status.address) + ' ' +
               QByteArray::number(*server.secondsSinceAnswer, 'f', 3) + '\n';
    }

    Family(out, "ostrel_watch_events_total", "counter", "Events told since the watcher started.");
    // Walks the full list of kinds, so a kind that has not occurred yet is present with 0.
    for (const WatchEventKind kind : kAllWatchEventKinds)
        out += "ostrel_watch_events_total{event=\"" + WatchEventName(kind) + "\"} " +
               QByteArray::number(events.of(kind)) + '\n';

    Family(out, "ostrel_webhook_failures_total", "counter",
           "Failed deliveries to the webhook (by its place among the webhooks given).");
    // The label is the list position plus one: index 0 becomes webhook="1". The caller has to keep
    // the order steady between pages, or a counter would continue under another webhook's label.
    for (qsizetype i = 0; i < webhookFailures.size(); ++i)
        out += "ostrel_webhook_failures_total{webhook=\"" + QByteArray::number(i + 1) + "\"} " +
               QByteArray::number(webhookFailures.at(i)) + '\n';
    return out;
}

} // namespace ot::watch
