// SPDX-License-Identifier: GPL-3.0-or-later
#include "UdpDelay.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

namespace ot::sim {

// Carries UDP datagrams between clients and one server and holds each back for a while. A client's
// datagram enters through onClientDatagrams, which finds or creates the sender's Client; relay
// queues it with a due time and starts a timer, and deliver sends it from that client's own
// upstream socket. Answers reach that socket and go through relay and deliver the other way, out
// of m_listen. m_clients owns the Client objects, while m_order, m_lastClient and the callbacks
// hold plain pointers to them, so an entry must outlive them all.
struct UdpDelay::Client
{
    QHostAddress address;
    quint16 port = 0;
    std::unique_ptr<QUdpSocket> upstream;
    Direction toServer;
    Direction toClient;
    QList<Forwarded> answers;
    QList<qint64> requests;
};

UdpDelay::UdpDelay(QObject* parent) : QObject(parent)
{
    m_clock.start();
}

UdpDelay::~UdpDelay() = default;

bool UdpDelay::start(const QHostAddress& server, quint16 serverPort, quint16 port)
{
    m_server = server;
    m_serverPort = serverPort;
    m_listen = new QUdpSocket(this);
    if (!m_listen->bind(QHostAddress(QHostAddress::LocalHost), port))
        return false;
    connect(m_listen, &QUdpSocket::readyRead, this, &UdpDelay::onClientDatagrams);
    return true;
}

quint16 UdpDelay::port() const
{
    return m_listen ? m_listen->localPort() : 0;
}

void UdpDelay::setServer(const QHostAddress& server, quint16 serverPort)
{
    m_server = server;
    m_serverPort = serverPort;
}

void UdpDelay::setDelay(int delayMs, int jitterMs)
{
    m_delayMs = std::max(0, delayMs);
    // Jitter is capped at the base delay so that no wait can turn negative: setDelay(50, 80) keeps
    // 50 and 50, giving waits of 0 to 100 ms.
    m_jitterMs = std::clamp(jitterMs, 0, m_delayMs);
}

int UdpDelay::nextDelayMs()
{
    if (m_jitterMs == 0)
        return m_delayMs;
    // bounded() excludes its upper limit, hence the + 1: with 100 and 20 it draws 0 to 40, so the
    // result runs from 80 to 120.
    return m_delayMs - m_jitterMs + static_cast<int>(m_random.bounded(2 * m_jitterMs + 1));
}

void UdpDelay::onClientDatagrams()
{
    while (m_listen->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_listen->receiveDatagram();
        if (!d.isValid())
            return;
        const auto key =
            std::make_pair(d.senderAddress().toIPv4Address(), static_cast<quint16>(d.senderPort()));
        auto it = m_clients.find(key);
        if (it == m_clients.end()) {
            auto client = std::make_unique<Client>();
            client->address = d.senderAddress();
            client->port = static_cast<quint16>(d.senderPort());
            client->upstream = std::make_unique<QUdpSocket>();
            // Without an upstream socket the client is not registered and this datagram is
            // dropped; the sender's next one tries again.
            if (!client->upstream->bind(QHostAddress(QHostAddress::LocalHost), 0))
                continue;
            // The plain pointer stays valid after the move into m_clients, since only the
            // unique_ptr moves and not the Client it owns.
            Client* c = client.get();
            connect(client->upstream.get(), &QUdpSocket::readyRead, this, [this, c] {
                while (c->upstream->hasPendingDatagrams()) {
                    const QNetworkDatagram answer = c->upstream->receiveDatagram();
                    if (answer.isValid())
                        relay(*c, false, answer.data());
                }
            });
            m_order.append(c);
            it = m_clients.emplace(key, std::move(client)).first;
        }
        m_lastClient = it->second.get();
        // Taken on arrival, before any delay is added.
        m_lastClient->requests.append(m_clock.nsecsElapsed());
        relay(*it->second, true, d.data());
    }
}

void UdpDelay::relay(Client& client, bool toServer, const QByteArray& payload)
{
    Direction& way = toServer ? client.toServer : client.toClient;
    const qint64 now = m_clock.nsecsElapsed();
    // Never before the datagram ahead of it: one path keeps the order.
    const qint64 due = std::max(way.lastDueNs, now + qint64(nextDelayMs()) * 1000000);
    // If one datagram is due at 120 ms and the next draws 90 ms, the next is also due at 120.
    way.lastDueNs = due;
    way.queue.emplace_back(due, payload);
    // Rounds up to whole milliseconds so the timer isn't set short: 1500001 ns left gives 2 ms.
    const int waitMs = static_cast<int>((due - now + 999999) / 1000000);
    Client* c = &client;
    // One timer per datagram; each hands on the oldest one that is due.
    QTimer::singleShot(waitMs, Qt::PreciseTimer, this,
                       [this, c, toServer] { deliver(*c, toServer); });
}

void UdpDelay::deliver(Client& client, bool toServer)
{
    Direction& way = toServer ? client.toServer : client.toClient;
    if (way.queue.empty())
        return;
    const QByteArray payload = way.queue.front().second;
    way.queue.pop_front();
    if (toServer) {
        // The server is read at sending time, so datagrams still queued when setServer is called
        // go to the new one.
        client.upstream->writeDatagram(payload, m_server, m_serverPort);
        return;
    }
    m_listen->writeDatagram(payload, client.address, client.port);
    client.answers.append({payload, m_clock.nsecsElapsed()});
}

QList<QList<UdpDelay::Forwarded>> UdpDelay::answers() const
{
    QList<QList<Forwarded>> out;
    for (const Client* c : m_order)
        out.append(c->answers);
    return out;
}

QList<UdpDelay::Forwarded> UdpDelay::lastClientAnswers() const
{
    return m_lastClient ? m_lastClient->answers : QList<Forwarded>{};
}

QList<UdpDelay::Forwarded> UdpDelay::answersTo(quint16 clientPort) const
{
    for (const Client* c : m_order)
        if (c->port == clientPort)
            return c->answers;
    return {};
}

QList<qint64> UdpDelay::requestsFrom(quint16 clientPort) const
{
    for (const Client* c : m_order)
        if (c->port == clientPort)
            return c->requests;
    return {};
}

quint16 UdpDelay::newestClientPort() const
{
    return m_order.isEmpty() ? 0 : m_order.constLast()->port;
}

quint16 UdpDelay::lastClientPort() const
{
    return m_lastClient ? m_lastClient->port : 0;
}

// Empties only the records. Clients, their sockets and queued datagrams stay, so an answer still
// waiting is recorded after the call.
void UdpDelay::clear()
{
    for (Client* c : m_order) {
        c->answers.clear();
        c->requests.clear();
    }
}

} // namespace ot::sim
