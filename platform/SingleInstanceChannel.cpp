// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstanceChannel.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>

namespace ot {

namespace {

// Bounds in bytes what either side reads of the other's line.
constexpr qsizetype kMaxLine = 512;

// An activation token as desktops make them: printable, without blanks.
bool PlainToken(const QByteArray& token)
{
    // The size stays below 256, so a request with its word and newline fits in kMaxLine. An empty
    // token passes, since all_of holds for no characters.
    return token.size() < kMaxLine / 2 &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; });
}
constexpr int kServerReadMs = 2000;

} // namespace

SingleInstanceChannel::SingleInstanceChannel(QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this))
{
    // Has to be set before listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceChannel::onNewConnection);
}

SingleInstanceChannel::~SingleInstanceChannel() = default;

bool SingleInstanceChannel::listen(const QString& name)
{
    // Only the holder of the lock listens, so a socket of that name is left
    // over from a copy that ended without cleaning up.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void SingleInstanceChannel::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that never finishes its line is dropped; nothing waits on it.
        QTimer::singleShot(kServerReadMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A line may come in pieces: a partial one stays buffered until the next readyRead,
            // unless it has already outgrown the limit.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLine)
                    socket->abort();
                return;
            }
            const QByteArray request = socket->readLine(kMaxLine).trimmed();
            // "show abc" splits into the word "show" and the token "abc"; a bare "show" gives an
            // empty token, which is still a valid request.
            const qsizetype blank = request.indexOf(' ');
            const QByteArray word = blank < 0 ? request : request.left(blank);
            const QByteArray token = blank < 0 ? QByteArray() : request.mid(blank + 1).trimmed();
            QString answer;
            if (word == kShowRequest && PlainToken(token) && m_handler)
                answer = m_handler(token);
            // The newline goes out even for an empty answer, so the asker ends its wait at once
            // instead of running into its time-out. disconnectFromServer() lets the pending bytes
            // leave before it closes.
            socket->write(answer.toUtf8() + '\n');
            socket->disconnectFromServer();
        });
    }
}

QString SingleInstanceChannel::askToShow(const QString& name, int timeoutMs,
                                         const QByteArray& activationToken)
{
    QByteArray request = kShowRequest;
    // A token that is not plain is left out and the request still goes, as a blank or newline in
    // it would break the line's format.
    if (PlainToken(activationToken) && !activationToken.isEmpty())
        request += ' ' + activationToken;
    request += '\n';
    QLocalSocket socket;
    QEventLoop loop;
    QByteArray reply;
    bool done = false;
    auto finish = [&] {
        done = true;
        loop.quit();
    };
    QObject::connect(&socket, &QLocalSocket::connected, &socket, [&] { socket.write(request); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&] {
        reply += socket.read(kMaxLine - reply.size());
        if (reply.contains('\n') || reply.size() >= kMaxLine)
            finish();
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &socket,
                     [&](QLocalSocket::LocalSocketError) { finish(); });
    QObject::connect(&socket, &QLocalSocket::disconnected, &socket, [&] {
        // Picks up bytes that arrived together with the close.
        if (socket.isOpen())
            reply += socket.read(kMaxLine - reply.size());
        finish();
    });
    // One limit for the whole exchange, connecting included.
    QTimer::singleShot(timeoutMs, &loop, finish);
    socket.connectToServer(name);
    // Connecting can fail inside connectToServer() itself, before the loop runs. A quit() then has
    // no effect, so without this check exec() would sit until the time-out.
    if (!done)
        loop.exec();
    const qsizetype end = reply.indexOf('\n');
    // Only a line closed by its newline counts; an answer cut short is treated as none.
    return end < 0 ? QString() : QString::fromUtf8(reply.left(end));
}

} // namespace ot
