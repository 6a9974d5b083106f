// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace ot::test {

// A minimal HTTP receiver: reads each request whole (headers, then the body
// by Content-Length), answers the first `failFirst` with 503 and the rest
// with `status`, and keeps the requests it answered 2xx.
class Receiver final : public QObject
{
public:
    struct Post
    {
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    // Compared with the running count in requests, so with 3 the first three are refused and the
    // fourth gets `status`. Set to 0 in mid-test, it ends the failures from the next request on.
    int failFirst = 0;
    int status = 200;
    int requests = 0;
    QList<Post> accepted;

    Receiver()
    {
        // Port 0 lets the system choose a free port; url() reads it back from the server.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The sockets now live as long as the receiver, so no pointer used as a key in
                // m_buffers comes back for another connection.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QUrl url() const
    {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1/hook/secret-token").arg(m_server.serverPort()));
    }

private:
    void read(QTcpSocket* socket)
    {
        // A request may arrive over several readyRead signals, so its bytes gather here until it
        // is whole.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Post post;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // Starts at 1 to skip the request line. The split leaves a '\r' at line ends, which
        // trimmed() removes.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                post.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                    lines[i].mid(colon + 1).trimmed());
        }
        // Without the header this is 0, and the request counts as whole right after the blank
        // line.
        const qsizetype length = post.headers.value("content-length").toLongLong();
        if (buffer.size() < end + 4 + length)
            return;
        post.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        ++requests;
        const int answer = requests <= failFirst ? 503 : status;
        if (answer >= 200 && answer < 300)
            accepted.append(post);
        socket->write("HTTP/1.1 " + QByteArray::number(answer) +
                      " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace ot::test
