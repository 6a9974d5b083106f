// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>

class QTcpServer;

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

// The /metrics page over HTTP, on Qt's HTTP server. GET /metrics answers
// 200 with the page `source` gives at that moment (WatchMetricsText), as
// text/plain version 0.0.4; another method on /metrics answers 405 (with
// Allow: GET), any other path 404. Qt's server reads a request's body
// whole, however long: a connection that sends more than kMaxRequestBytes
// before it is answered is closed, and at most kMaxConnections are open at
// once, so that a listener on a public address keeps its memory bounded.
// The watcher makes one, calls start() with the --metrics address, and
// keeps its source current.
class MetricsServer final : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Source = std::function<QByteArray()>;
    static constexpr qint64 kMaxRequestBytes = 16 * 1024;
    static constexpr int kMaxConnections = 16;
    explicit MetricsServer(Source source, QObject* parent = nullptr);

    // False, with a message in `error`, when it cannot listen there (the
    // port is taken, the address is not this machine's).
    bool start(const ListenAddress& where, QString* error);
    // The port listened on (the one chosen when 0 was asked); 0 before start().
    quint16 port() const { return m_port; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Source m_source;
    quint16 m_port = 0;
};

} // namespace ot::watch
