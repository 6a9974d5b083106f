// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ot::watch {

// Where --metrics listens: "PORT" or ":PORT" on the loopback address,
// "ADDRESS:PORT" or "[IPv6]:PORT" on that address ("localhost" is the
// loopback one). Nothing, with a message in `error`, for anything else (a
// host name is no address to listen on; port 0 is refused).
struct ListenAddress
{
    QHostAddress address;
    quint16 port = 0;
};
std::optional<ListenAddress> ParseListenAddress(const QString& text, QString* error);

// The /metrics page over HTTP. GET /metrics answers 200 with the page the
// source gives at that moment (WatchMetricsText), as text/plain version
// 0.0.4; another method on /metrics answers 405 (with Allow: GET), any other
// path 404. A connection that sends more than kMaxRequestBytes before it is
// answered is closed, and at most kMaxConnections are open at once, so that
// a listener on a public address keeps its memory bounded.
//
// It runs on Qt's HTTP server, which lives in a module of its own beside the
// program (ot_metrics), loaded by MakeMetricsEndpoint: a run that serves no
// metrics, such as a command-line status query, never loads it.
class MetricsEndpoint
{
public:
    using Source = std::function<QByteArray()>;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;
    static constexpr int kMaxConnections = 16;

    virtual ~MetricsEndpoint() = default;
    // False, with a message in `error`, when it cannot listen there (the
    // port is taken, the address is not this machine's).
    virtual bool start(const ListenAddress& where, QString* error) = 0;
    // The port listened on (the one chosen when 0 was asked); 0 before start().
    virtual quint16 port() const = 0;
};

// The endpoint of the metrics module; nothing, with why in `error`, when the
// module cannot be loaded.
std::unique_ptr<MetricsEndpoint> MakeMetricsEndpoint(MetricsEndpoint::Source source,
                                                     QString* error);

} // namespace ot::watch

// What the metrics module exports: one C function that makes the endpoint,
// found by name; the name carries the interface's version.
extern "C" ot::watch::MetricsEndpoint*
otCreateMetricsEndpointV1(ot::watch::MetricsEndpoint::Source source);
