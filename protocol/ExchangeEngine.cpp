// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExchangeEngine.h"

#include "Packets.h"
#include "PeerAddress.h"
#include "platform/DatagramSocket.h"

#include <QHostInfo>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace ot {

namespace {

// Runs requests to servers on one thread's event loop, from name lookup to answer, without
// blocking. submit() puts a request into the lane of its address and port, where one request at a
// time waits for its budget turn, is sent and collects its answer. Waits are entries in one
// deadline map served by a single timer. finish() stores the result, and a zero-length timer later
// runs the callbacks, frees ended exchanges and moves the lanes on, so code further up the stack
// can still use an exchange that has just ended.
void SystemLookup(const QByteArray& host, QObject* context, const ExchangeRequest::LookupDone& done)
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

quint64 LaneKey(quint32 ipv4, quint16 port)
{
    return (static_cast<quint64>(ipv4) << 16) | port;
}

} // namespace

// A literal address skips LookingUp. Turn, Reading and Pausing repeat for a retry, and Done is
// final.
enum class ExchangeEngine::Stage
{
    LookingUp, // the name lookup runs; its deadline is the read time-out
    Queued,    // in its lane, behind another request
    Turn,      // its lane's current request, waiting for its budget turn
    Reading,   // sent; the answer is awaited
    Pausing,   // between a read time-out and the next try
    Done
};

// Owned by m_exchanges until retire() moves it to m_retired. Lanes and the deadline map hold plain
// pointers to it, so it must leave both before it is freed.
struct ExchangeEngine::Exchange
{
    Ticket ticket = 0;
    ExchangeRequest request;
    Done done;
    Stage stage = Stage::LookingUp;
    quint32 ipv4 = 0;
    Lane* lane = nullptr;
    bool timed = false;
    // Valid only while `timed` is true; erasing through it at another time would be undefined
    // behaviour.
    std::multimap<qint64, Exchange*>::iterator deadline;
    std::unique_ptr<QObject> lookupContext; // gone: the lookup's answer is ignored
    QElapsedTimer lookupTime;
    qint64 lookupMs = 0;
    QElapsedTimer sentAt;
    int datagrams = 0;
    std::optional<AnswerEnd> end; // a command's, from its first send
    ExchangeResult result;
};

// One server's socket and the requests that share it. A datagram is credited to `active`, so a
// second request must not be sent before the first has ended.
struct ExchangeEngine::Lane
{
    quint32 ipv4 = 0;
    quint16 port = 0;
    std::deque<Exchange*> queue;
    Exchange* active = nullptr;
    bool due = false; // looked at again once the current callbacks have run
    // Owners that keep the socket, and with it the local port, open while no request is queued. An
    // owner is listed once per lane.
    std::vector<const void*> holders;
    DatagramSocket socket;
};

std::shared_ptr<ExchangeEngine> ExchangeEngine::forThisThread()
{
    // Weak, so the engine lives as long as some caller holds it; a call after the last one let go
    // makes a new engine.
    thread_local std::weak_ptr<ExchangeEngine> engine;
    std::shared_ptr<ExchangeEngine> held = engine.lock();
    if (!held) {
        held = std::make_shared<ExchangeEngine>();
        engine = held;
    }
    return held;
}

ExchangeEngine::ExchangeEngine()
{
    m_clock.start();
    m_timer.setSingleShot(true);
    // A budget wait or an answer's silence must not end early, as a coarse
    // timer may.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ExchangeEngine::onTimer);
}

ExchangeEngine::~ExchangeEngine()
{
    // Lookups still running answer to nothing from here on.
    for (auto& [ticket, exchange] : m_exchanges)
        exchange->lookupContext.reset();
}

quint16 ExchangeEngine::lanePort(quint32 ipv4, quint16 port) const
{
    const auto it = m_lanes.find(LaneKey(ipv4, port));
    return it == m_lanes.end() ? 0 : it->second->socket.localPort();
}

// `done` is not called from within submit(), even when the request fails at once: the result waits
// for the delivery timer. The caller therefore has the ticket before its callback runs.
ExchangeEngine::Ticket ExchangeEngine::submit(ExchangeRequest request, Done done)
{
    auto owned = std::make_unique<Exchange>();
    Exchange& exchange = *owned;
    exchange.ticket = m_nextTicket++;
    exchange.request = std::move(request);
    exchange.done = std::move(done);
    m_exchanges.emplace(exchange.ticket, std::move(owned));
    QHostAddress literal;
    if (ParseLiteralAddress(exchange.request.host, &literal))
        enterLane(exchange, literal.toIPv4Address());
    else
        lookUp(exchange);
    const Ticket ticket = exchange.ticket; // `exchange` may be done already
    armTimer();
    return ticket;
}

void ExchangeEngine::lookUp(Exchange& exchange)
{
    exchange.stage = Stage::LookingUp;
    exchange.lookupTime.start();
    exchange.lookupContext = std::make_unique<QObject>();
    setDeadline(exchange, exchange.request.readTimeoutMs);
    // The callback keeps the ticket rather than a reference, since the exchange may have been
    // cancelled and freed by the time the lookup answers.
    const Ticket ticket = exchange.ticket;
    const ExchangeRequest::Lookup& lookup =
        exchange.request.lookup ? exchange.request.lookup : SystemLookup;
    lookup(exchange.request.host, exchange.lookupContext.get(),
           [this, ticket](const QHostAddress& address, const QString& error) {
               const auto it = m_exchanges.find(ticket);
               if (it == m_exchanges.end() || it->second->stage != Stage::LookingUp)
                   return;
               Exchange& e = *it->second;
               clearDeadline(e);
               if (address.isNull()) {
                   finish(e, QStringLiteral("Cannot look up %1: %2")
                                 .arg(QString::fromLatin1(e.request.host), error));
                   return;
               }
               e.lookupMs = e.lookupTime.elapsed();
               enterLane(e, address.toIPv4Address());
               armTimer();
           });
}

void ExchangeEngine::enterLane(Exchange& exchange, quint32 ipv4)
{
    exchange.ipv4 = ipv4;
    exchange.stage = Stage::Queued;
    std::unique_ptr<Lane>& slot = m_lanes[LaneKey(ipv4, exchange.request.portNumber)];
    if (!slot) {
        slot = std::make_unique<Lane>();
        slot->ipv4 = ipv4;
        slot->port = exchange.request.portNumber;
        Lane* lane = slot.get();
        // The handler may keep this pointer: the lane is on the heap, and its socket goes with it.
        lane->socket.setReadHandler([this, lane] { readLane(*lane); });
    }
    Lane& lane = *slot;
    exchange.lane = &lane;
    if (const void* holder = exchange.request.holder;
        holder && std::find(lane.holders.begin(), lane.holders.end(), holder) == lane.holders.end())
        lane.holders.push_back(holder);
    // A command the user waits for goes before background requests that have
    // not started yet.
    auto at = lane.queue.end();
    // With commands A and C and a background request B, a queue of A, B becomes A, C, B. Commands
    // keep their order among themselves and do not pass a queued status request.
    if (exchange.request.kind == ExchangeRequest::Kind::Command)
        at = std::find_if(lane.queue.begin(), lane.queue.end(), [](const Exchange* e) {
            return e->request.kind == ExchangeRequest::Kind::Background;
        });
    lane.queue.insert(at, &exchange);
    // A lane marked due is started by the delivery round instead, after the result of its previous
    // request has been handed out.
    if (!lane.active && !lane.due)
        startLane(lane);
}

// The loop goes on when takeTurn() ends the request at once, as a failed send does, because
// finish() has then cleared `active`.
void ExchangeEngine::startLane(Lane& lane)
{
    while (!lane.active && !lane.queue.empty()) {
        Exchange& next = *lane.queue.front();
        lane.queue.pop_front();
        lane.active = &next;
        QString error;
        if (!lane.socket.isOpen() && !lane.socket.open(lane.ipv4, lane.port, &error)) {
            // finish() has marked the lane due, so the delivery round tries the next request, with
            // a fresh attempt to open the socket.
            finish(next, error);
            return;
        }
        takeTurn(next);
    }
}

// Reserves the budget once for each try. If there is a wait, onDeadline() sends when it ends
// without asking the budget again.
void ExchangeEngine::takeTurn(Exchange& exchange)
{
    exchange.stage = Stage::Turn;
    ServerBudgetRegistry& budgets = exchange.request.budgets
                                        ? *exchange.request.budgets
                                        : ServerBudgetRegistry::processDefault();
    const qint64 wait = budgets.reserve(QHostAddress(exchange.ipv4), exchange.request.portNumber);
    if (wait > 0) {
        if (wait > 1000 && exchange.request.onTurnWait)
            exchange.request.onTurnWait(static_cast<int>(wait));
        setDeadline(exchange, wait);
        return;
    }
    sendPacket(exchange);
}

void ExchangeEngine::sendPacket(Exchange& exchange)
{
    DatagramSocket& socket = exchange.lane->socket;
    // Whatever arrived before this request (late answers of an earlier one)
    // is not part of its answer.
    socket.drain();
    QString error;
    switch (socket.send(exchange.request.packet, &error)) {
    case DatagramSocket::Result::Ok:
        break;
    case DatagramSocket::Result::Refused:
        finish(exchange, {}, true);
        return;
    default:
        finish(exchange, error);
        return;
    }
    // The name lookup counts inside the first try's read time-out.
    const qint64 lookupMs = exchange.result.attempts == 0 ? exchange.lookupMs : 0;
    // Counted after a successful send, so a failed one leaves the number as it was.
    ++exchange.result.attempts;
    exchange.sentAt.start();
    const ExchangeRequest& request = exchange.request;
    // With a read time-out of 2000 ms and a lookup that took 1500, the first try waits 500 and a
    // retry the full 2000. The floor of 1 covers a lookup that used up the whole time.
    const int wait = static_cast<int>(std::max<qint64>(1, request.readTimeoutMs - lookupMs));
    // Kept across retries. That is sound because a retry follows only when no datagram was taken,
    // so it holds no times measured from an earlier send.
    if (request.kind != ExchangeRequest::Kind::Status && !exchange.end)
        exchange.end.emplace(request.silenceMs, wait, request.longestMs, request.limits);
    exchange.stage = Stage::Reading;
    setDeadline(exchange, wait);
}

// Called by the socket, and by onDeadline() before a silence is believed. Datagrams nobody waits
// for are still read, which empties the socket, and then dropped.
void ExchangeEngine::readLane(Lane& lane)
{
    QByteArray payload;
    // A bounded number of datagrams per wake, so one flooding server cannot
    // hold the event loop.
    for (int i = 0; i < 256; ++i) {
        QString error;
        const DatagramSocket::Result read = lane.socket.read(&payload, kMaxDatagramSize, &error);
        if (read == DatagramSocket::Result::None)
            break;
        // Looked up again for each datagram, because the previous one may have ended the request
        // and cleared `active`.
        Exchange* exchange = lane.active;
        const bool awaited =
            exchange && (exchange->stage == Stage::Reading || exchange->stage == Stage::Pausing);
        if (read == DatagramSocket::Result::Ok) {
            if (awaited)
                takeDatagram(*exchange, payload);
            continue;
        }
        if (awaited) {
            if (read == DatagramSocket::Result::Refused)
                finish(*exchange, {}, true);
            else
                finish(*exchange, error);
        }
        if (read == DatagramSocket::Result::Failed)
            break;
    }
    armTimer();
}

// Returns whether the datagram belonged to the answer. One with an unexpected prefix is ignored
// and leaves the deadline alone, so stray traffic cannot prolong the wait.
bool ExchangeEngine::takeDatagram(Exchange& exchange, const QByteArray& payload)
{
    ExchangeResult& result = exchange.result;
    if (exchange.request.kind == ExchangeRequest::Kind::Status) {
        if (!payload.startsWith(kStatusAnswerPrefix))
            return false;
        result.answer = payload;
        result.pingNs = exchange.sentAt.nsecsElapsed();
        finish(exchange);
        return true;
    }
    if (!payload.isEmpty() && !payload.startsWith(kPrintAnswerPrefix))
        return false;
    // The answer came during the pause before a retry. Back in Reading, its new deadline replaces
    // the pause and the retry is not sent.
    if (exchange.stage == Stage::Pausing)
        exchange.stage = Stage::Reading;
    // An empty datagram ends a command's answer at once, with whatever was collected so far.
    if (payload.isEmpty()) {
        finish(exchange);
        return true;
    }
    // The ping is the time to the first piece; later pieces leave it unchanged.
    if (result.answer.isEmpty())
        result.pingNs = exchange.sentAt.nsecsElapsed();
    result.answer += payload;
    ++exchange.datagrams;
    const int silence = exchange.end->take(payload, exchange.sentAt.elapsed());
    if (silence < 0) {
        result.cut = exchange.end->cutReason();
        finish(exchange);
        return true;
    }
    setDeadline(exchange, silence);
    return true;
}

void ExchangeEngine::onDeadline(Exchange& exchange)
{
    switch (exchange.stage) {
    case Stage::LookingUp:
        exchange.lookupContext.reset();
        finish(exchange, QStringLiteral("The name lookup of %1 did not end within %2 ms")
                             .arg(QString::fromLatin1(exchange.request.host))
                             .arg(exchange.request.readTimeoutMs));
        return;
    case Stage::Turn:
        sendPacket(exchange);
        return;
    case Stage::Pausing:
        takeTurn(exchange);
        return;
    case Stage::Reading: {
        // A datagram already waiting on the socket is read before the
        // silence may end the answer.
        const int before = exchange.datagrams;
        readLane(*exchange.lane);
        // The read may have ended the exchange or given it a new deadline. Looking at it is still
        // valid then, since retire() keeps it until the delivery round.
        if (exchange.stage != Stage::Reading || exchange.datagrams != before)
            return;
        // The send just made is already counted: with 2 retries, attempts of 1 and 2 pass and 3
        // does not, so at most three packets go out. Once a datagram has come, the request is not
        // repeated.
        if (exchange.datagrams == 0 && exchange.result.attempts <= exchange.request.retries) {
            // An answer that comes during the pause is still taken.
            exchange.stage = Stage::Pausing;
            setDeadline(exchange, kRetrySpacingMs);
            return;
        }
        if (exchange.end && exchange.end->expire())
            exchange.result.cut = exchange.end->cutReason();
        finish(exchange);
        return;
    }
    // A queued request has no deadline of its own; its time starts when it becomes the lane's
    // current one.
    case Stage::Queued:
    case Stage::Done:
        return;
    }
}

// Ends an exchange once; a second call returns at the stage check. The callback and the result are
// moved out here, so callers must not read `result` afterwards.
void ExchangeEngine::finish(Exchange& exchange, const QString& error, bool offline)
{
    if (exchange.stage == Stage::Done)
        return;
    exchange.stage = Stage::Done;
    clearDeadline(exchange);
    exchange.lookupContext.reset();
    ExchangeResult& result = exchange.result;
    result.offline = offline;
    if (offline) {
        // A part of the answer that had already arrived is dropped when the port turns out to be
        // closed.
        result.answer.clear();
        result.error = QStringLiteral("%1:%2 is offline (its port is closed)")
                           .arg(QString::fromLatin1(exchange.request.host),
                                QString::fromLatin1(exchange.request.port));
    } else {
        result.error = error;
    }
    if (Lane* lane = exchange.lane; lane && lane->active == &exchange) {
        lane->active = nullptr;
        // The next request is left to the delivery round. Starting it here would put a new active
        // request under the loop in readLane(), which could credit it with datagrams meant for
        // this one.
        lane->due = true;
    }
    m_finished.emplace_back(std::move(exchange.done), std::move(exchange.result));
    retire(exchange.ticket);
}

// Drops the request without calling its callback. One that has already finished is no longer found
// here, and its stored result is still delivered.
void ExchangeEngine::cancel(Ticket ticket)
{
    const auto it = m_exchanges.find(ticket);
    if (it == m_exchanges.end())
        return;
    Exchange& exchange = *it->second;
    clearDeadline(exchange);
    exchange.lookupContext.reset();
    if (Lane* lane = exchange.lane) {
        if (lane->active == &exchange) {
            lane->active = nullptr;
            lane->due = true;
            deliverLater();
        } else {
            // The lane holds a plain pointer, which must go before the exchange is freed.
            lane->queue.erase(std::remove(lane->queue.begin(), lane->queue.end(), &exchange),
                              lane->queue.end());
        }
    }
    exchange.stage = Stage::Done;
    retire(ticket);
    armTimer();
}

void ExchangeEngine::retire(Ticket ticket)
{
    // Kept until the callbacks run: whoever finished it may still look at it.
    const auto it = m_exchanges.find(ticket);
    m_retired.push_back(std::move(it->second));
    m_exchanges.erase(it);
    deliverLater();
}

// Gives up the holder's claim on its lanes. An idle lane is closed by the next delivery round if
// nobody else holds it; a busy one is looked at when its request ends.
void ExchangeEngine::release(const void* holder)
{
    for (auto& [key, lane] : m_lanes) {
        auto& holders = lane->holders;
        const auto it = std::find(holders.begin(), holders.end(), holder);
        if (it == holders.end())
            continue;
        holders.erase(it);
        if (!lane->active) {
            lane->due = true;
            deliverLater();
        }
    }
}

quint16 ExchangeEngine::heldPort(const void* holder) const
{
    for (const auto& [key, lane] : m_lanes)
        if (std::find(lane->holders.begin(), lane->holders.end(), holder) != lane->holders.end())
            return lane->socket.localPort();
    return 0;
}

void ExchangeEngine::failLane(quint32 ipv4, quint16 port, const QString& error)
{
    const auto it = m_lanes.find(LaneKey(ipv4, port));
    // Ends the current request alone; those queued behind it get their turn in the delivery round.
    if (it != m_lanes.end() && it->second->active)
        finish(*it->second->active, error);
    armTimer();
}

void ExchangeEngine::deliverLater()
{
    if (m_deliveryPending)
        return;
    m_deliveryPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the callbacks run, so that whatever they finish can schedule another
        // round.
        m_deliveryPending = false;
        m_retired.clear();
        // Callbacks may queue further requests or finish others.
        std::vector<std::pair<Done, ExchangeResult>> finished;
        // Swapped out because a callback may add to m_finished, which would invalidate the loop's
        // iterators.
        finished.swap(m_finished);
        for (auto& [done, result] : finished)
            if (done)
                done(result);
        // Lanes whose current request ended go on with the next, or close.
        for (auto it = m_lanes.begin(); it != m_lanes.end();) {
            Lane& lane = *it->second;
            if (lane.due && !lane.active) {
                lane.due = false;
                // A lane is closed only here, when it has no active request, no queue and no
                // holder.
                if (lane.queue.empty() && lane.holders.empty()) {
                    it = m_lanes.erase(it);
                    continue;
                }
                startLane(lane);
            }
            ++it;
        }
        armTimer();
    });
}

// Replaces the exchange's previous deadline, so it has at most one entry in the map. The timer is
// not touched: the entry points call armTimer() when they are through.
void ExchangeEngine::setDeadline(Exchange& exchange, qint64 inMs)
{
    clearDeadline(exchange);
    exchange.deadline =
        m_deadlines.emplace(m_clock.elapsed() + std::max<qint64>(0, inMs), &exchange);
    exchange.timed = true;
}

void ExchangeEngine::clearDeadline(Exchange& exchange)
{
    if (!exchange.timed)
        return;
    m_deadlines.erase(exchange.deadline);
    exchange.timed = false;
}

void ExchangeEngine::armTimer()
{
    if (m_deadlines.empty()) {
        // A timer still set fires for nothing and is not set again.
        return;
    }
    // The timer is set again only for an earlier deadline than it waits
    // for: one that fires early for a deadline that went sets itself anew.
    const qint64 earliest = m_deadlines.begin()->first;
    if (m_timer.isActive() && m_armedFor <= earliest)
        return;
    m_armedFor = earliest;
    // An overdue deadline gives 0 and fires on the next pass of the event loop.
    m_timer.start(static_cast<int>(std::max<qint64>(0, earliest - m_clock.elapsed())));
}

void ExchangeEngine::onTimer()
{
    m_armedFor = -1;
    const qint64 now = m_clock.elapsed();
    // Tickets are collected first because onDeadline() adds and removes map entries, and may end
    // exchanges, while the due ones are worked through.
    std::vector<Ticket> due;
    for (auto it = m_deadlines.begin(); it != m_deadlines.end() && it->first <= now; ++it)
        due.push_back(it->second->ticket);
    for (const Ticket ticket : due) {
        const auto it = m_exchanges.find(ticket);
        if (it == m_exchanges.end())
            continue;
        Exchange& exchange = *it->second;
        if (!exchange.timed || exchange.deadline->first > now)
            continue; // moved on meanwhile
        // Cleared before the stage is handled, so onDeadline() may set a new deadline or leave
        // none.
        clearDeadline(exchange);
        onDeadline(exchange);
    }
    armTimer();
}

} // namespace ot
