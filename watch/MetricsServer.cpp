// SPDX-License-Identifier: GPL-3.0-or-later
#include "MetricsServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace ot::watch {

namespace {

constexpr char kMetricsType[] = "text/plain; version=0.0.4; charset=utf-8";

// Hands the HTTP server connections it may read: no more than `maxOpen` at
// once, each closed when it sends more than `maxBytes` between two answers.
class BoundedTcpServer final : public QTcpServer
{
public:
    BoundedTcpServer(qint64 maxBytes, int maxOpen, QObject* parent)
        : QTcpServer(parent), m_maxBytes(maxBytes), m_maxOpen(maxOpen)
    {
    }

protected:
    // The socket takes over the descriptor before the limit is checked, so that abort() also
    // closes a connection that is one too many.
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(handle) || m_open >= m_maxOpen) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++m_open;
        // Counted down when the socket object is destroyed, not when it disconnects, so a closed
        // socket holds its place until it is deleted. Refused sockets return earlier and are never
        // counted.
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        // Connected before the HTTP server's own reading: what is available
        // at each signal is what came since the last one.
        auto received = std::make_shared<qint64>(0);
        // The sum runs over several signals: 10000 bytes and then 7000 make 17000, above the limit
        // of 16384, and the connection is dropped.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            *received += socket->bytesAvailable();
            if (*received > m_maxBytes)
                socket->abort();
        });
        // Bytes going out start the count again, so a connection kept open for many requests is
        // not closed for their total.
        connect(socket, &QTcpSocket::bytesWritten, this, [received] { *received = 0; });
        // An override of incomingConnection must queue the socket itself, or the HTTP server would
        // never be handed it.
        addPendingConnection(socket);
    }

private:
    qint64 m_maxBytes;
    int m_maxOpen;
    int m_open = 0;
};

} // namespace

MetricsServer::MetricsServer(Source source, QObject* parent)
    : QAbstractHttpServer(parent), m_source(std::move(source))
{
}

// The listener is deleted when listening fails, after its error text is read, so nothing is left
// over from the attempt. The port is read back after listen(), since asking for 0 lets the system
// choose one.
bool MetricsServer::start(const ListenAddress& where, QString* error)
{
    auto* server = new BoundedTcpServer(kMaxRequestBytes, kMaxConnections, this);
    if (!server->listen(where.address, where.port)) {
        *error = QStringLiteral("Cannot listen on %1 port %2: %3")
                     .arg(where.address.toString())
                     .arg(where.port)
                     .arg(server->errorString());
        delete server;
        return false;
    }
    m_port = server->serverPort();
    bind(server);
    return true;
}

// Returning false passes the request on to missingHandler; true means it has been answered here.
// Only the path is compared, so a query after /metrics does not matter.
bool MetricsServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (request.url().path() != QLatin1String("/metrics"))
        return false;
    QHttpServerResponder responder = makeResponder(request, socket);
    if (request.method() != QHttpServerRequest::Method::Get) {
        responder.write(QByteArrayLiteral("Only GET is served here.\n"),
                        {{"Content-Type", "text/plain; charset=utf-8"}, {"Allow", "GET"}},
                        QHttpServerResponder::StatusCode::MethodNotAllowed);
        return true;
    }
    // The source is called for each GET and must not be empty, as calling an empty std::function
    // throws.
    responder.write(m_source(), kMetricsType);
    return true;
}

void MetricsServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket)
        .write(QByteArrayLiteral("Not found: the page is /metrics.\n"), "text/plain; charset=utf-8",
               QHttpServerResponder::StatusCode::NotFound);
}

} // namespace ot::watch

// C linkage keeps the exported name unmangled, so the lookup by string in MakeMetricsEndpoint
// finds it. The object gets no parent here: the caller has to delete it.
extern "C" Q_DECL_EXPORT ot::watch::MetricsEndpoint*
otCreateMetricsEndpointV1(ot::watch::MetricsEndpoint::Source source)
{
    return new ot::watch::MetricsServer(std::move(source));
}
