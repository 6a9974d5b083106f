// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestScheduler.h"

#include "Packets.h"
#include "PeerAddress.h"
#include "ServerLink.h"
#include "base/AddressText.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>

namespace ot {

namespace {

void SystemLookup(const QByteArray& host, QObject* context,
                  const RequestScheduler::LookupDone& done)
{
    QHostInfo::lookupHost(QString::fromLatin1(host), context, [done](const QHostInfo& info) {
        const auto addresses = info.addresses();
        for (const QHostAddress& a : addresses) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                done(a, {});
                return;
            }
        }
        done({}, info.error() != QHostInfo::NoError ? info.errorString()
                                                    : QStringLiteral("Host not found"));
    });
}

} // namespace

ScheduledRequest ScheduledRequest::status(const QByteArray& host, const QByteArray& port)
{
    return {host, port, BuildStatusQueryPacket(), true};
}

struct RequestScheduler::Exchange
{
    enum class Stage
    {
        Waiting,   // not started
        LookingUp, // the name lookup runs; the read timer counts it
        Turn,      // waits for its turn in the server's budget
        Reading,   // sent; the read timer runs
        Pausing,   // between a read time-out and the next try
        Done
    };

    ScheduledRequest request;
    QList<qsizetype> indices; // the results this exchange fills
    quint16 port = 0;
    QHostAddress address;
    Stage stage = Stage::Waiting;
    std::unique_ptr<QObject> lookupContext; // gone: the lookup's answer is ignored
    std::unique_ptr<QUdpSocket> socket;
    QTimer timer;
    QElapsedTimer sentAt;
    QElapsedTimer lookupTime;
    qint64 lookupMs = 0;
    int order = 0; // place among the exchanges, for the spread
    int datagrams = 0;
    std::optional<AnswerEnd> end; // a command's, from its first send
    ScheduledResult result;
};

RequestScheduler::RequestScheduler(QObject* parent)
    : RequestScheduler(ServerBudgetRegistry::processDefault(), parent)
{
}

RequestScheduler::RequestScheduler(ServerBudgetRegistry& budgets, QObject* parent)
    : QObject(parent), m_budgets(budgets), m_lookup(SystemLookup)
{
}

RequestScheduler::~RequestScheduler() = default;

void RequestScheduler::start(const QList<ScheduledRequest>& requests, Callback done)
{
    m_done = std::move(done);
    m_results = QList<ScheduledResult>(requests.size());
    m_exchanges.clear();
    m_waiting.clear();
    m_inFlight = 0;
    m_peakInFlight = 0;
    m_reported = false;
    m_runClock.start();

    // Requests for the same server with the same packet share one exchange.
    std::map<std::tuple<QByteArray, quint16, QByteArray>, Exchange*> shared;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const ScheduledRequest& request = requests[i];
        if (const QString refused = RefusedAddressMessage(request.host); !refused.isEmpty()) {
            m_results[i].error = refused;
            continue;
        }
        QString error;
        const std::optional<quint16> port = PeerPortNumber(request.port, &error);
        if (!port) {
            m_results[i].error = error;
            continue;
        }
        QHostAddress literal;
        const QByteArray where = ParseLiteralAddress(request.host, &literal)
                                     ? literal.toString().toLatin1()
                                     : request.host.toLower();
        const auto key = std::make_tuple(where, *port, request.packet);
        if (const auto it = shared.find(key); it != shared.end()) {
            it->second->indices.append(i);
            continue;
        }
        auto exchange = std::make_unique<Exchange>();
        exchange->request = request;
        exchange->port = *port;
        exchange->address = literal;
        exchange->indices.append(i);
        exchange->order = static_cast<int>(m_exchanges.size());
        exchange->timer.setSingleShot(true);
        // A budget wait or an answer's silence must not end early, as a
        // coarse timer may.
        exchange->timer.setTimerType(Qt::PreciseTimer);
        Exchange* e = exchange.get();
        connect(&exchange->timer, &QTimer::timeout, this, [this, e] { onTimer(*e); });
        shared.emplace(key, e);
        m_waiting.push_back(e);
        m_exchanges.push_back(std::move(exchange));
    }
    pump();
    reportIfDone();
}

void RequestScheduler::pump()
{
    while (m_inFlight < m_maxInFlight && !m_waiting.empty()) {
        Exchange& next = *m_waiting.front();
        if (m_spread > 0) {
            const qint64 due = static_cast<qint64>(m_spread) * next.order /
                               static_cast<qint64>(m_exchanges.size());
            const qint64 now = m_runClock.elapsed();
            if (due > now) {
                if (!m_wakePending) {
                    m_wakePending = true;
                    QTimer::singleShot(static_cast<int>(due - now), this, [this] {
                        m_wakePending = false;
                        pump();
                    });
                }
                return;
            }
        }
        m_waiting.pop_front();
        ++m_inFlight;
        m_peakInFlight = std::max(m_peakInFlight, m_inFlight);
        begin(next);
    }
}

void RequestScheduler::begin(Exchange& exchange)
{
    if (!exchange.address.isNull()) {
        send(exchange);
        return;
    }
    exchange.stage = Exchange::Stage::LookingUp;
    exchange.timer.start(m_readTimeout);
    exchange.lookupTime.start();
    exchange.lookupContext = std::make_unique<QObject>();
    Exchange* e = &exchange;
    m_lookup(exchange.request.host, exchange.lookupContext.get(),
             [this, e](const QHostAddress& address, const QString& error) {
                 if (e->stage != Exchange::Stage::LookingUp)
                     return;
                 e->timer.stop();
                 if (address.isNull()) {
                     finish(*e, QStringLiteral("Cannot look up %1: %2")
                                    .arg(QString::fromLatin1(e->request.host), error));
                     return;
                 }
                 e->address = address;
                 e->lookupMs = e->lookupTime.elapsed();
                 // Not from inside the lookup's own call.
                 QTimer::singleShot(0, this, [this, e] {
                     if (e->stage == Exchange::Stage::LookingUp)
                         send(*e);
                 });
             });
}

void RequestScheduler::send(Exchange& exchange)
{
    exchange.stage = Exchange::Stage::Turn;
    const qint64 wait = m_budgets.reserve(exchange.address, exchange.port);
    if (wait > 0) {
        exchange.timer.start(static_cast<int>(wait));
        return;
    }
    writePacket(exchange);
}

void RequestScheduler::writePacket(Exchange& exchange)
{
    if (!exchange.socket) {
        auto socket = std::make_unique<QUdpSocket>();
        Exchange* e = &exchange;
        connect(socket.get(), &QUdpSocket::readyRead, this, [this, e] { onReadyRead(*e); });
        connect(socket.get(), &QUdpSocket::errorOccurred, this,
                [this, e](QAbstractSocket::SocketError error) {
                    if (e->stage == Exchange::Stage::Done)
                        return;
                    if (error == QAbstractSocket::ConnectionRefusedError)
                        finish(*e, {}, true);
                    else if (error != QAbstractSocket::TemporaryError &&
                             e->stage == Exchange::Stage::Reading)
                        finish(*e, e->socket->errorString());
                });
        // A connected socket: the system hands it only its server's datagrams
        // and tells it when the port is closed.
        socket->connectToHost(exchange.address, exchange.port, QIODevice::ReadWrite);
        if (socket->state() != QAbstractSocket::ConnectedState) {
            finish(exchange, socket->errorString());
            return;
        }
        exchange.socket = std::move(socket);
    }
    exchange.stage = Exchange::Stage::Reading;
    const QByteArray& packet = exchange.request.packet;
    if (exchange.socket->write(packet) != packet.size()) {
        if (exchange.stage != Exchange::Stage::Done)
            finish(exchange, exchange.socket->errorString());
        return;
    }
    // The name lookup counts inside the first try's read time-out.
    const qint64 lookupMs = exchange.result.attempts == 0 ? exchange.lookupMs : 0;
    ++exchange.result.attempts;
    exchange.sentAt.start();
    const int wait = static_cast<int>(std::max<qint64>(1, m_readTimeout - lookupMs));
    if (!exchange.request.isStatus && !exchange.end)
        exchange.end.emplace(AnswerEnd::SilenceForPacket(packet, m_answerSilence), wait,
                             m_readTimeout, m_limits);
    exchange.timer.start(wait);
}

void RequestScheduler::onReadyRead(Exchange& exchange)
{
    QUdpSocket* socket = exchange.socket.get();
    // The first read comes without a look first: peeking would take the
    // socket's pending error (the port is closed) and drop it unseen.
    bool first = true;
    while (socket && exchange.stage != Exchange::Stage::Done &&
           (first || socket->hasPendingDatagrams())) {
        first = false;
        const QNetworkDatagram datagram = socket->receiveDatagram(ServerLink::kMaxDatagramSize);
        if (!datagram.isValid())
            return; // its error has been reported
        if (!IsFromPeer(datagram.senderAddress(), datagram.senderPort(), exchange.address,
                        exchange.port))
            continue;
        const QByteArray payload = datagram.data();
        ScheduledResult& result = exchange.result;
        if (exchange.request.isStatus) {
            if (!payload.startsWith(kStatusAnswerPrefix))
                continue;
            result.answer = payload;
            result.pingNs = exchange.sentAt.nsecsElapsed();
            finish(exchange);
            return;
        }
        if (!payload.isEmpty() && !payload.startsWith(kPrintAnswerPrefix))
            continue;
        if (exchange.stage == Exchange::Stage::Pausing)
            exchange.stage = Exchange::Stage::Reading;
        if (payload.isEmpty()) {
            finish(exchange);
            return;
        }
        if (result.answer.isEmpty())
            result.pingNs = exchange.sentAt.nsecsElapsed();
        result.answer += payload;
        ++exchange.datagrams;
        const int silence = exchange.end->take(payload, exchange.sentAt.elapsed());
        if (silence < 0) {
            result.cut = exchange.end->cutReason();
            finish(exchange);
            return;
        }
        exchange.timer.start(silence);
    }
}

void RequestScheduler::onTimer(Exchange& exchange)
{
    switch (exchange.stage) {
    case Exchange::Stage::LookingUp:
        exchange.lookupContext.reset();
        finish(exchange, QStringLiteral("The name lookup of %1 did not end within %2 ms")
                             .arg(QString::fromLatin1(exchange.request.host))
                             .arg(m_readTimeout));
        return;
    case Exchange::Stage::Turn:
        writePacket(exchange);
        return;
    case Exchange::Stage::Pausing:
        send(exchange);
        return;
    case Exchange::Stage::Reading:
        // A datagram already waiting on the socket is read before the
        // silence may end the answer.
        if (exchange.socket && exchange.socket->hasPendingDatagrams()) {
            onReadyRead(exchange);
            if (exchange.stage != Exchange::Stage::Reading || exchange.timer.isActive())
                return;
        }
        // A command's answer ends with the silence after its last datagram.
        if (exchange.datagrams == 0 && exchange.result.attempts <= m_retries) {
            // An answer that comes during the pause is still taken.
            exchange.stage = Exchange::Stage::Pausing;
            exchange.timer.start(kRetrySpacingMs);
            return;
        }
        if (exchange.end && exchange.end->expire())
            exchange.result.cut = exchange.end->cutReason();
        finish(exchange);
        return;
    case Exchange::Stage::Waiting:
    case Exchange::Stage::Done:
        return;
    }
}

void RequestScheduler::finish(Exchange& exchange, const QString& error, bool offline)
{
    if (exchange.stage == Exchange::Stage::Done)
        return;
    const bool started = exchange.stage != Exchange::Stage::Waiting;
    exchange.stage = Exchange::Stage::Done;
    exchange.timer.stop();
    exchange.lookupContext.reset();
    if (exchange.socket) {
        // Possibly inside one of the socket's own signals.
        exchange.socket->disconnect(this);
        exchange.socket.release()->deleteLater();
    }
    ScheduledResult& result = exchange.result;
    result.offline = offline;
    if (offline) {
        result.answer.clear();
        result.error = QStringLiteral("%1:%2 is offline (its port is closed)")
                           .arg(QString::fromLatin1(exchange.request.host),
                                QString::fromLatin1(exchange.request.port));
    } else {
        result.error = error;
    }
    for (const qsizetype i : exchange.indices)
        m_results[i] = result;
    if (started)
        --m_inFlight;
    pump();
    reportIfDone();
}

void RequestScheduler::reportIfDone()
{
    if (m_reported || m_inFlight > 0 || !m_waiting.empty())
        return;
    m_reported = true;
    // Always from the event loop, so `done` never runs inside start().
    QTimer::singleShot(0, this, [this] {
        if (m_done)
            m_done(m_results);
    });
}

} // namespace ot
