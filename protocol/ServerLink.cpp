// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerLink.h"

#include "PeerAddress.h"
#include "base/AddressText.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

namespace ot {

ServerLink::ServerLink(QObject* parent) : ServerLink(ServerBudgetRegistry::processDefault(), parent)
{
}

ServerLink::ServerLink(ServerBudgetRegistry& budgets, QObject* parent)
    : QObject(parent), m_budgets(budgets)
{
    m_readTimer.setSingleShot(true);
    // A coarse timer may end a silence early, and an early end may cut.
    m_readTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_readTimer, &QTimer::timeout, this, &ServerLink::onReadTimeout);
    m_turnTimer.setSingleShot(true);
    m_turnTimer.setTimerType(Qt::PreciseTimer); // a coarse one may fire early
    connect(&m_turnTimer, &QTimer::timeout, this, [this] {
        if (m_current)
            sendCurrent();
    });
}

ServerLink::~ServerLink()
{
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

void ServerLink::setReplyLimits(int datagrams, qsizetype bytes)
{
    m_limits.datagrams = std::max(1, datagrams);
    m_limits.bytes = std::max<qsizetype>(1, bytes);
}

void ServerLink::setReadTimeout(int ms)
{
    m_readTimeout = ms > 0 ? ms : 1;
}

quint16 ServerLink::localPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

QString ServerLink::sendCommand(ConnectionMode mode, const QByteArray& ip, const QByteArray& port,
                                const QByteArray& password, const QByteArray& command,
                                CommandCallback done)
{
    return queueCommand(mode, ip, port, password, command, std::move(done), false);
}

QString ServerLink::sendBackground(ConnectionMode mode, const QByteArray& ip,
                                   const QByteArray& port, const QByteArray& password,
                                   const QByteArray& command, CommandCallback done)
{
    return queueCommand(mode, ip, port, password, command, std::move(done), true);
}

QString ServerLink::queueCommand(ConnectionMode mode, const QByteArray& ip, const QByteArray& port,
                                 const QByteArray& password, const QByteArray& command,
                                 CommandCallback done, bool background)
{
    if (QString refused = RefusedAddressMessage(ip); !refused.isEmpty())
        return refused;
    QString error;
    const std::optional<quint16> portNumber = PeerPortNumber(port, &error);
    if (!portNumber)
        return error;
    auto request = commandRequest(mode, ip, *portNumber, password, command, std::move(done));
    request->exchange.port = port;
    request->isBackground = background;
    enqueue(std::move(request));
    return {};
}

std::unique_ptr<ServerLink::Request> ServerLink::commandRequest(ConnectionMode mode,
                                                                const QByteArray& ip, quint16 port,
                                                                const QByteArray& password,
                                                                const QByteArray& command,
                                                                CommandCallback done)
{
    auto request = std::make_unique<Request>();
    request->exchange.mode = mode;
    request->exchange.command = command;
    request->exchange.ip = ip;
    request->packet = BuildCommandPacket(mode, password, command);
    request->port = port;
    request->commandDone = std::move(done);
    return request;
}

AnswerEnd ServerLink::answerEnd(const Request& request) const
{
    // A background answer never waits longer than its own short silence.
    if (request.isBackground) {
        const int longest = std::min(kBackgroundSilenceMs, m_readTimeout);
        return AnswerEnd(m_answerSilence > 0 ? m_answerSilence : longest, m_readTimeout, longest,
                         m_limits);
    }
    return AnswerEnd(AnswerEnd::SilenceForPacket(request.packet, m_answerSilence), m_readTimeout,
                     m_readTimeout, m_limits);
}

QString ServerLink::queryStatus(const QByteArray& ip, const QByteArray& port, StatusCallback done)
{
    if (QString refused = RefusedAddressMessage(ip); !refused.isEmpty())
        return refused;
    QString error;
    const std::optional<quint16> portNumber = PeerPortNumber(port, &error);
    if (!portNumber)
        return error;
    auto request = std::make_unique<Request>();
    request->isStatus = true;
    request->exchange.ip = ip;
    request->exchange.port = port;
    request->packet = BuildStatusQueryPacket();
    request->port = *portNumber;
    request->statusDone = std::move(done);
    enqueue(std::move(request));
    return {};
}

void ServerLink::enqueue(std::unique_ptr<Request> request)
{
    if (request->isStatus) {
        ++m_pendingStatus;
    } else if (request->isBackground) {
        ++m_pendingBackground;
    } else if (m_pendingCommands++ == 0) {
        emit commandBusyChanged(true);
    }
    // A command the user waits for goes before background requests that have
    // not started yet.
    auto at = m_queue.end();
    if (!request->isStatus && !request->isBackground)
        at = std::find_if(m_queue.begin(), m_queue.end(),
                          [](const std::unique_ptr<Request>& r) { return r->isBackground; });
    m_queue.insert(at, std::move(request));
    if (!m_current)
        startNext();
}

void ServerLink::startNext()
{
    while (!m_current && !m_queue.empty()) {
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        Request& req = *m_current;
        if (ParseLiteralAddress(req.exchange.ip, &req.address)) {
            sendCurrent();
            continue;
        }
        m_lookupId = QHostInfo::lookupHost(
            QString::fromLatin1(req.exchange.ip), this, [this](const QHostInfo& info) {
                m_lookupId = -1;
                if (!m_current)
                    return;
                const auto addresses = info.addresses();
                for (const QHostAddress& a : addresses) {
                    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                        m_current->address = a;
                        sendCurrent();
                        return;
                    }
                }
                finishCurrent(info.error() != QHostInfo::NoError
                                  ? info.errorString()
                                  : QStringLiteral("Host not found"));
            });
        return;
    }
}

bool ServerLink::ensureSocket(QString* error)
{
    if (m_socket)
        return true;
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress::AnyIPv4, 0)) {
        *error = socket->errorString();
        delete socket;
        return false;
    }
    m_socket = socket;
    connect(m_socket, &QUdpSocket::readyRead, this, &ServerLink::onReadyRead);
    // A socket error while an answer is awaited ends that exchange with the
    // error's text (a failed send is reported where it happens).
    connect(m_socket, &QUdpSocket::errorOccurred, this, [this] {
        if (m_current && m_collecting)
            finishCurrent(m_socket->errorString());
    });
    return true;
}

void ServerLink::drainSocket()
{
    while (m_socket->hasPendingDatagrams())
        m_socket->receiveDatagram(0);
}

void ServerLink::sendCurrent()
{
    QString error;
    if (!ensureSocket(&error)) {
        finishCurrent(error);
        return;
    }
    Request& req = *m_current;
    // The request keeps its place in the queue while it waits for its turn:
    // exchanges stay one at a time.
    if (!req.turnTaken) {
        req.turnTaken = true;
        const qint64 wait = m_budgets.reserve(req.address, req.port);
        if (wait > 0) {
            if (wait > 1000)
                emit budgetWait(static_cast<int>(wait));
            m_turnTimer.start(static_cast<int>(wait));
            return;
        }
    }
    // Whatever arrived before this request (late answers of an earlier one,
    // strangers) is not part of its answer.
    drainSocket();
    const qint64 sent = m_socket->writeDatagram(req.packet, req.address, req.port);
    if (sent != req.packet.size()) {
        finishCurrent(m_socket->errorString());
        return;
    }
    req.sentAt.start();
    if (!req.isStatus)
        req.end.emplace(answerEnd(req));
    m_collecting = true;
    m_readTimer.start(m_readTimeout);
}

void ServerLink::onReadyRead()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(kMaxDatagramSize);
        if (!datagram.isValid())
            return; // a failed read; its error has been reported
        if (!m_current || !m_collecting)
            continue;
        Request& req = *m_current;
        if (!IsFromPeer(datagram.senderAddress(), datagram.senderPort(), req.address, req.port))
            continue;
        const QByteArray payload = datagram.data();
        if (!payload.isEmpty() &&
            !payload.startsWith(req.isStatus ? kStatusAnswerPrefix : kPrintAnswerPrefix))
            continue;
        if (req.isStatus) {
            req.exchange.reply = payload;
            finishCurrent();
            return;
        }
        if (payload.isEmpty()) {
            finishCurrent();
            return;
        }
        req.exchange.reply += payload;
        const int silence = req.end->take(payload, req.sentAt.elapsed());
        if (silence < 0) {
            finishCurrent();
            return;
        }
        m_readTimer.start(silence);
    }
}

void ServerLink::onReadTimeout()
{
    // A datagram that is already waiting on the socket belongs to the answer
    // even when the timer got its turn first.
    if (m_socket && m_current && m_socket->hasPendingDatagrams()) {
        onReadyRead();
        if (!m_current || m_readTimer.isActive())
            return;
    }
    if (m_current && m_current->end)
        m_current->end->expire();
    finishCurrent();
}

void ServerLink::finishCurrent(const QString& error)
{
    m_readTimer.stop();
    m_turnTimer.stop();
    m_collecting = false;
    if (!m_current)
        return;
    std::unique_ptr<Request> done = std::move(m_current);
    done->exchange.error = error;
    if (done->end && done->end->cut())
        done->exchange.cut = done->end->cutReason();
    if (done->isBackground) {
        --m_pendingBackground;
        done->exchange.outcome = JudgeCollectedReply(done->exchange.reply, done->exchange.cut);
        if (done->commandDone)
            done->commandDone(done->exchange);
    } else if (done->isStatus) {
        --m_pendingStatus;
        if (done->statusDone)
            done->statusDone(
                StatusAnswer{error.isEmpty() ? done->exchange.reply : QByteArray(), error});
    } else {
        done->exchange.outcome = JudgeCollectedReply(done->exchange.reply, done->exchange.cut);
        if (done->commandDone)
            done->commandDone(done->exchange);
        if (--m_pendingCommands == 0)
            emit commandBusyChanged(false);
    }
    // Defer the next start so a long queue never recurses through callbacks.
    if (!m_current && !m_queue.empty())
        QTimer::singleShot(0, this, [this] { startNext(); });
}

} // namespace ot
