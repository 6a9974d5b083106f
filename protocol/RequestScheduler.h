// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AnswerEnd.h"
#include "ServerBudget.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace ot {

// One request of a scheduled run: where it goes and what is sent.
struct ScheduledRequest
{
    QByteArray host; // a dotted quad, another literal IPv4 address or a name
    QByteArray port;
    QByteArray packet;
    // A status query takes one "statusResponse" datagram; a command takes
    // "print" datagrams until AnswerEnd's silence passes without one (or an
    // empty datagram ends it), as the exchange queue does.
    bool isStatus = true;

    static ScheduledRequest status(const QByteArray& host, const QByteArray& port);
};

// What one request handed back.
struct ScheduledResult
{
    QByteArray answer;    // the status datagram, or the command's datagrams joined
    QString error;        // non-empty: it could not be asked (or the port is closed)
    QString cut;          // non-empty: a command's answer reached a cap and was cut (why)
    bool offline = false; // the system said the port is closed
    int attempts = 0;     // datagrams actually sent
    qint64 pingNs = -1;   // from the last send to the answer's first datagram
};

// Sends requests to many servers and collects their answers, keeping to what
// servers and the machine allow:
// - requests to the same server (address or name, port) with the same packet
//   are sent once, and every one of them gets that answer;
// - at most maxInFlight() requests are out at a time (a burst of hundreds of
//   answers would overflow the receive buffer of a busy machine);
// - every send takes its turn in the server's budget (ServerBudgetRegistry);
// - each request has its own socket, connected to its server, so only that
//   server's datagrams reach it and a closed port is known at once;
// - a name lookup counts inside its request's read time-out;
// - a silent server is asked again up to retries() times, kRetrySpacingMs
//   after each read time-out.
// The results come in the order the requests were given.
class RequestScheduler final : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QList<ScheduledResult>&)>;
    // Looks `host` up and calls `done` once with its IPv4 address, or a null
    // address and why not. `done` must not be called once `context` is gone.
    using LookupDone = std::function<void(const QHostAddress& address, const QString& error)>;
    using Lookup =
        std::function<void(const QByteArray& host, QObject* context, const LookupDone& done)>;

    static constexpr int kMaxInFlight = 20;
    static constexpr int kRetrySpacingMs = 500;

    explicit RequestScheduler(QObject* parent = nullptr);
    // Takes its sends from `budgets`, which must outlive the scheduler.
    explicit RequestScheduler(ServerBudgetRegistry& budgets, QObject* parent = nullptr);
    ~RequestScheduler() override;

    void setReadTimeout(int ms) { m_readTimeout = ms > 0 ? ms : 1; }
    void setRetries(int retries) { m_retries = retries > 0 ? retries : 0; }
    // The shortest silence that ends a command's answer (AnswerEnd; 0: the
    // read time-out after every datagram).
    void setAnswerSilence(int ms) { m_answerSilence = AnswerEnd::SilenceFromSetting(ms); }
    int answerSilence() const { return m_answerSilence; }
    // Lowers the caps of a command's answer (tests).
    void setAnswerLimits(const AnswerLimits& limits) { m_limits = limits; }
    void setMaxInFlight(int n) { m_maxInFlight = n > 0 ? n : 1; }
    int maxInFlight() const { return m_maxInFlight; }
    // Spreads the first sends of a run evenly over `ms` milliseconds (a
    // periodic poll of many servers over its period) instead of one burst.
    void setSpread(int ms) { m_spread = ms > 0 ? ms : 0; }
    // The name lookup (tests replace it); the system's by default.
    void setLookup(Lookup lookup) { m_lookup = std::move(lookup); }

    // Starts a run; `done` runs once, from the event loop, when every request
    // has its answer, its error or no answer left to wait for. One run at a
    // time per scheduler.
    void start(const QList<ScheduledRequest>& requests, Callback done);

    // The most requests that were out at the same time in the last run.
    int peakInFlight() const { return m_peakInFlight; }

private:
    struct Exchange;

    void pump();
    void begin(Exchange& exchange);
    void send(Exchange& exchange);
    void writePacket(Exchange& exchange);
    void onReadyRead(Exchange& exchange);
    void onTimer(Exchange& exchange);
    void finish(Exchange& exchange, const QString& error = {}, bool offline = false);
    void reportIfDone();

    ServerBudgetRegistry& m_budgets;
    Lookup m_lookup;
    int m_readTimeout = 1500;
    int m_answerSilence = AnswerEnd::kDefaultSilenceMs;
    AnswerLimits m_limits;
    int m_retries = 0;
    int m_maxInFlight = kMaxInFlight;
    int m_spread = 0;
    std::vector<std::unique_ptr<Exchange>> m_exchanges;
    std::deque<Exchange*> m_waiting;
    int m_inFlight = 0;
    int m_peakInFlight = 0;
    bool m_wakePending = false;
    QElapsedTimer m_runClock;
    QList<ScheduledResult> m_results;
    Callback m_done;
    bool m_reported = false;
};

} // namespace ot
