// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>

#include <deque>
#include <map>
#include <memory>
#include <utility>

class QUdpSocket;

namespace ot::sim {

// A UDP relay on loopback that delays every datagram, both ways, by a base
// delay plus or minus an even jitter: a long, jittery link between a client
// and a server on this machine. Datagrams keep their order in each
// direction (a jittered one waits for the one before it), as on one path.
// Every client gets an upstream socket of its own, so the server sees one
// sender per client and its answers go back to the client that asked.
//
// It also keeps what the server sent to each client, with the time it was
// handed on: the whole answer, however late its last datagram.
class UdpDelay final : public QObject
{
    Q_OBJECT
public:
    struct Forwarded
    {
        QByteArray payload;
        qint64 atNs = 0; // on clock(), when handed to the client
    };

    explicit UdpDelay(QObject* parent = nullptr);
    ~UdpDelay() override;

    // Listens on 127.0.0.1 at `port` (0: a free one) and relays to `server`.
    bool start(const QHostAddress& server, quint16 serverPort, quint16 port = 0);
    quint16 port() const;
    QByteArray portText() const { return QByteArray::number(port()); }

    // Relays to another server from now on (the clients keep their sockets).
    void setServer(const QHostAddress& server, quint16 serverPort);
    // Each datagram waits delayMs ± jitterMs (evenly spread) each way.
    void setDelay(int delayMs, int jitterMs);
    void setSeed(quint32 seed) { m_random.seed(seed); }

    // The relay's clock, started with it.
    const QElapsedTimer& clock() const { return m_clock; }

    // What the server sent to each client so far, in the order handed on;
    // the clients in the order they first sent.
    QList<QList<Forwarded>> answers() const;
    // What went to the client that sent last (empty when none did).
    QList<Forwarded> lastClientAnswers() const;
    // What went to the client at that local port of 127.0.0.1, and when its
    // datagrams reached the relay (ns on clock()); the port of the client
    // that first sent most recently (0: none).
    QList<Forwarded> answersTo(quint16 clientPort) const;
    QList<qint64> requestsFrom(quint16 clientPort) const;
    quint16 newestClientPort() const;
    // The local port of the client that sent last (0: none).
    quint16 lastClientPort() const;
    void clear();

private:
    struct Client;
    struct Direction
    {
        std::deque<std::pair<qint64, QByteArray>> queue; // due (ns on clock()), payload
        qint64 lastDueNs = 0;
    };

    void onClientDatagrams();
    void relay(Client& client, bool toServer, const QByteArray& payload);
    void deliver(Client& client, bool toServer);
    int nextDelayMs();

    QUdpSocket* m_listen = nullptr;
    QHostAddress m_server;
    quint16 m_serverPort = 0;
    int m_delayMs = 0;
    int m_jitterMs = 0;
    QRandomGenerator m_random{20270103};
    QElapsedTimer m_clock;
    std::map<std::pair<quint32, quint16>, std::unique_ptr<Client>> m_clients;
    QList<Client*> m_order;
    Client* m_lastClient = nullptr;
};

} // namespace ot::sim
