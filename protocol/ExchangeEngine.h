// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AnswerEnd.h"
#include "ServerBudget.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ot {

// One request to one server: where it goes, what is sent, how its answer is
// read.
struct ExchangeRequest
{
    enum class Kind
    {
        Status,    // one "statusResponse" datagram
        Command,   // "print" datagrams until AnswerEnd's silence passes
        Background // a command's answer, read the same way; a command goes first
    };
    // Looks `host` up and calls `done` once with its IPv4 address, or a null
    // address and why not. `done` must not be called once `context` is gone.
    using LookupDone = std::function<void(const QHostAddress& address, const QString& error)>;
    using Lookup =
        std::function<void(const QByteArray& host, QObject* context, const LookupDone& done)>;

    Kind kind = Kind::Status;
    QByteArray host; // a dotted quad, another literal IPv4 address or a name
    QByteArray port; // the text it was given, for messages
    quint16 portNumber = 0;
    QByteArray packet;
    ServerBudgetRegistry* budgets = nullptr; // the process's when null
    int readTimeoutMs = 1500; // for the first datagram; a name lookup counts inside it
    int retries = 0;          // a silent server is asked again this many times
    // A command's answer: the shortest silence that ends it and the longest
    // wait after a datagram (AnswerEnd), and its caps.
    int silenceMs = 0;
    int longestMs = 0;
    AnswerLimits limits;
    Lookup lookup;                          // the system's when empty
    std::function<void(int ms)> onTurnWait; // the request waits `ms` for its budget turn
    // Keeps the lane's socket open after this request, until release(holder):
    // a console that talks to one server keeps one local port.
    const void* holder = nullptr;
};

// What a request handed back.
struct ExchangeResult
{
    QByteArray answer;    // the status datagram, or the command's datagrams joined
    QString error;        // non-empty: it could not be asked
    QString cut;          // non-empty: a command's answer reached a cap and was cut (why)
    bool offline = false; // the system said the port is closed
    int attempts = 0;     // datagrams actually sent
    qint64 pingNs = -1;   // from the last send to the answer's first datagram
};

// The one engine every exchange of this thread goes through: the main
// window's console, the overview's polls, several-server sends and the
// command line alike.
// - Each server (IPv4 address and port) has one lane: its requests are
//   answered one after another, whoever asked, so exchanges with one server
//   never overlap; a command goes before background requests still waiting.
// - Every send takes its turn in the server's budget.
// - A lane's socket is connected to its server, so only that server's
//   datagrams reach it and a closed port is known at once; it is opened for
//   the lane's first request and closed when the lane has nothing left.
// - A name lookup counts inside its request's read time-out.
// - One timer serves every wait of every request.
// Nothing here blocks; results come through the callbacks, from the event
// loop, never from inside submit().
class ExchangeEngine final : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const ExchangeResult&)>;
    using Ticket = quint64;

    static constexpr int kRetrySpacingMs = 500;
    // Largest payload taken from one datagram.
    static constexpr int kMaxDatagramSize = 16384;

    // The engine of this thread, made when first asked for and kept while
    // anything holds it.
    static std::shared_ptr<ExchangeEngine> forThisThread();

    ExchangeEngine();
    ~ExchangeEngine() override;

    // Queues a request; `done` runs once, from the event loop. The host and
    // port must have been checked (RefusedAddressMessage, PeerPortNumber).
    Ticket submit(ExchangeRequest request, Done done);
    // Forgets a request: its callback never runs. Nothing happens for a
    // ticket that is done already.
    void cancel(Ticket ticket);

    // Lets go of the lanes `holder` kept open; each closes once idle.
    void release(const void* holder);
    // The local port of the socket of a lane `holder` keeps open, 0 when none.
    quint16 heldPort(const void* holder) const;
    // Ends the current request of `ipv4`:`port`'s lane with `error`, as a
    // failing socket does (tests).
    void failLane(quint32 ipv4, quint16 port, const QString& error);

    // Requests not done yet (tests, benchmarks).
    int pending() const { return static_cast<int>(m_exchanges.size()); }
    // The local port of the socket of `ipv4`:`port`'s lane, 0 when none is open.
    quint16 lanePort(quint32 ipv4, quint16 port) const;

private:
    struct Exchange;
    struct Lane;
    enum class Stage;

    void lookUp(Exchange& exchange);
    void enterLane(Exchange& exchange, quint32 ipv4);
    void startLane(Lane& lane);
    void takeTurn(Exchange& exchange);
    void sendPacket(Exchange& exchange);
    void readLane(Lane& lane);
    bool takeDatagram(Exchange& exchange, const QByteArray& payload);
    void onDeadline(Exchange& exchange);
    void finish(Exchange& exchange, const QString& error = {}, bool offline = false);
    void setDeadline(Exchange& exchange, qint64 inMs);
    void clearDeadline(Exchange& exchange);
    void armTimer();
    void onTimer();
    void retire(Ticket ticket);
    void deliverLater();

    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_armedFor = -1; // the deadline the timer is set for
    Ticket m_nextTicket = 1;
    std::unordered_map<Ticket, std::unique_ptr<Exchange>> m_exchanges;
    std::unordered_map<quint64, std::unique_ptr<Lane>> m_lanes;
    std::multimap<qint64, Exchange*> m_deadlines;
    // Finished requests whose callbacks run next from the event loop.
    std::vector<std::pair<Done, ExchangeResult>> m_finished;
    std::vector<std::unique_ptr<Exchange>> m_retired;
    bool m_deliveryPending = false;
};

} // namespace ot
