// SPDX-License-Identifier: GPL-3.0-or-later
#include "MultiStatusQuery.h"

#include "base/AddressText.h"
#include "protocol/Packets.h"
#include "protocol/PeerAddress.h"
#include "protocol/ServerLink.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

namespace ot::cli {

// The state of one server's query. Each is held by pointer in m_pending, so its address stays the
// same and the timer and lookup callbacks can keep a plain pointer to it.
struct MultiStatusQuery::Pending
{
    qsizetype index = 0;
    QByteArray host;
    quint16 port = 0;
    QHostAddress address; // null until known
    QTimer timer;
    QElapsedTimer sentAt; // since the last query went out
    // Tells the two uses of `timer` apart: false while it measures the read time-out, true during
    // the pause before the next query.
    bool waitingToRetry = false;
    bool done = false;
    int lookupId = -1;
};

MultiStatusQuery::MultiStatusQuery(QObject* parent) : QObject(parent) {}

// Stops lookups that are still running, as their callbacks point into m_pending.
MultiStatusQuery::~MultiStatusQuery()
{
    for (const auto& pending : m_pending)
        if (pending->lookupId >= 0)
            QHostInfo::abortHostLookup(pending->lookupId);
}

// An object is good for one run, because m_reported is not cleared here.
void MultiStatusQuery::start(const QList<Server>& servers, Callback done)
{
    m_done = std::move(done);
    m_results = QList<StatusResult>(servers.size());
    m_pending.clear();
    // All entries are made before the first query goes out. A send that fails at once calls
    // finishAllIfDone(), which would report too early if later servers were not in the list yet.
    for (qsizetype i = 0; i < servers.size(); ++i) {
        auto pending = std::make_unique<Pending>();
        pending->index = i;
        pending->host = servers[i].host;
        pending->timer.setSingleShot(true);
        Pending* p = pending.get();
        connect(&pending->timer, &QTimer::timeout, this, [this, p] { onTimedOut(*p); });
        m_pending.push_back(std::move(pending));
    }

    QString socketError;
    auto* socket = new QUdpSocket(this);
    // If binding fails, m_socket stays null and every server is finished with the same error
    // below, so send() is never reached without a socket.
    if (socket->bind(QHostAddress::AnyIPv4, 0)) {
        m_socket = socket;
        connect(m_socket, &QUdpSocket::readyRead, this, &MultiStatusQuery::onReadyRead);
    } else {
        socketError = socket->errorString();
        delete socket;
    }

    for (qsizetype i = 0; i < servers.size(); ++i) {
        Pending& pending = *m_pending[static_cast<size_t>(i)];
        if (!socketError.isEmpty()) {
            finish(pending, socketError);
            continue;
        }
        if (const QString refused = RefusedAddressMessage(servers[i].host); !refused.isEmpty()) {
            finish(pending, refused);
            continue;
        }
        QString error;
        const std::optional<quint16> port = PeerPortNumber(servers[i].port, &error);
        if (!port) {
            finish(pending, error);
            continue;
        }
        pending.port = *port;
        resolve(pending);
    }
    // Covers the servers refused in the loop, and an empty list, which would otherwise never
    // report.
    finishAllIfDone();
}

void MultiStatusQuery::resolve(Pending& pending)
{
    QHostAddress address;
    // A literal address needs no lookup and is sent from here directly; a name is sent from the
    // lookup's callback.
    if (ParseLiteralAddress(pending.host, &address)) {
        pending.address = address;
        send(pending);
        return;
    }
    Pending* p = &pending;
    pending.lookupId = QHostInfo::lookupHost(
        QString::fromLatin1(pending.host), this, [this, p](const QHostInfo& info) {
            p->lookupId = -1;
            if (p->done)
                return;
            const auto addresses = info.addresses();
            for (const QHostAddress& a : addresses) {
                // The socket is bound to IPv4 only, so the first IPv4 address is taken and others
                // are passed over.
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    p->address = a;
                    send(*p);
                    return;
                }
            }
            finish(*p, info.error() != QHostInfo::NoError ? info.errorString()
                                                          : QStringLiteral("Host not found"));
            finishAllIfDone();
        });
}

void MultiStatusQuery::send(Pending& pending)
{
    const QByteArray packet = BuildStatusQueryPacket();
    if (m_socket->writeDatagram(packet, pending.address, pending.port) != packet.size()) {
        finish(pending, m_socket->errorString());
        finishAllIfDone();
        return;
    }
    // Counts only queries that were written in full. The clock restarts with each one, so a late
    // answer to an earlier query is timed from the latest.
    ++m_results[pending.index].attempts;
    pending.sentAt.start();
    pending.timer.start(m_readTimeout);
}

void MultiStatusQuery::onTimedOut(Pending& pending)
{
    if (pending.done)
        return;
    // With one retry and a time-out of 1500 ms, queries go out at 0 and 2000 ms (1500 plus the 500
    // ms pause), and the server is given up at 3500 ms.
    if (pending.waitingToRetry) {
        pending.waitingToRetry = false;
        send(pending);
        return;
    }
    // `attempts` includes the first query, so with no retries 1 <= 0 fails and the server is
    // finished at once.
    if (m_results[pending.index].attempts <= m_retries) {
        // An answer that comes during the pause is still taken.
        pending.waitingToRetry = true;
        pending.timer.start(kRetrySpacingMs);
        return;
    }
    // Finished with neither answer nor error, which stands for silence.
    finish(pending);
    finishAllIfDone();
}

void MultiStatusQuery::onReadyRead()
{
    // Reads until nothing is waiting, since one signal can stand for several datagrams.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(ServerLink::kMaxDatagramSize);
        if (!datagram.isValid())
            return;
        const QByteArray payload = datagram.data();
        if (!payload.startsWith(kStatusAnswerPrefix))
            continue;
        // Finished entries are skipped, so when the same address was given twice, each answer
        // fills one entry and a second answer goes to the other.
        for (const auto& pending : m_pending) {
            if (pending->done || pending->address.isNull() ||
                !IsFromPeer(datagram.senderAddress(), datagram.senderPort(), pending->address,
                            pending->port))
                continue;
            m_results[pending->index].answer = payload;
            m_results[pending->index].pingNs = pending->sentAt.nsecsElapsed();
            finish(*pending);
            break;
        }
    }
    finishAllIfDone();
}

// Only the first call counts. It does not check whether the run is over, so callers follow it with
// finishAllIfDone().
void MultiStatusQuery::finish(Pending& pending, const QString& error)
{
    if (pending.done)
        return;
    pending.done = true;
    pending.timer.stop();
    if (pending.lookupId >= 0) {
        QHostInfo::abortHostLookup(pending.lookupId);
        pending.lookupId = -1;
    }
    m_results[pending.index].error = error;
}

void MultiStatusQuery::finishAllIfDone()
{
    if (m_reported)
        return;
    for (const auto& pending : m_pending)
        if (!pending->done)
            return;
    // Set before the report is queued, so further calls cannot queue a second one.
    m_reported = true;
    // Always from the event loop, so `done` never runs inside start().
    QTimer::singleShot(0, this, [this] {
        if (m_done)
            m_done(m_results);
    });
}

} // namespace ot::cli
