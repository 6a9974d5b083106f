// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

namespace ot::test {

// A small HTTP/1.1 server on 127.0.0.1 for the web endpoints: one request per
// connection, answered by a handler, every request recorded.
class LocalHttpServer final : public QObject
{
public:
    // What parse() could read from a request head. A body is not kept: answer() gets just the
    // bytes before the blank line.
    struct Request
    {
        QByteArray method;
        QByteArray target;                    // path and query as sent
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };
    // What a handler returns. A delayMs above zero holds the answer back that many milliseconds,
    // for a client that has to wait.
    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/html";
        int delayMs = 0;
    };
    using Handler = std::function<Response(const Request&)>;

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
    }

    // Port 0 lets the system pick a free port, so port() and baseUrl() are of use only once this
    // has returned true.
    bool start() { return m_server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0); }
    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    // Stands in until a test sets its own. The braces fill status and body; the content type and
    // the delay keep their defaults.
    Handler handler = [](const Request&) { return Response{404, "not found"}; };
    QList<Request> requests;

    QList<QByteArray> targets() const
    {
        QList<QByteArray> out;
        for (const Request& r : requests)
            out.append(r.target);
        return out;
    }

private:
    void onConnection()
    {
        // One signal can stand for several waiting connections, so the queue is emptied here.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            // Shared with the lambda, which outlives this call: a head may arrive in pieces over
            // several readyRead signals.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // Bounded: a request head is small.
                if (buffer->size() > 65536) {
                    socket->abort();
                    return;
                }
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                answer(socket, parse(buffer->left(end)));
                // Drops the answered head, so that bytes arriving later do not find it and answer
                // it again.
                buffer->clear();
            });
        }
    }

    // "GET /a?b=1 HTTP/1.1" gives the method "GET" and the target "/a?b=1". value() yields an
    // empty string for a missing part, so a malformed first line does no harm to the parsing.
    // Trimming takes off the "\r" that splitting at "\n" leaves.
    static Request parse(const QByteArray& head)
    {
        Request request;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(),
                                       line.mid(colon + 1).trimmed());
        }
        return request;
    }

    void answer(QTcpSocket* socket, const Request& request)
    {
        // Recorded before the handler runs, so a handler that looks at the list finds its own
        // request there.
        requests.append(request);
        const Response response = handler(request);
        // During a delay the client may hang up and the socket be deleted; the guard is then null
        // and nothing is sent.
        QPointer<QTcpSocket> guard(socket);
        auto send = [guard, response] {
            if (!guard)
                return;
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) +
                             (response.status == 200 ? " OK" : " Error") + "\r\n";
            out += "Content-Type: " + response.contentType + "\r\n";
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            out += "Connection: close\r\n\r\n";
            out += response.body;
            guard->write(out);
            // Closes once the written bytes have gone out, so the answer is not cut short.
            guard->disconnectFromHost();
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, this, send);
        else
            send();
    }

    QTcpServer m_server;
};

} // namespace ot::test
