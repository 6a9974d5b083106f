// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AnswerEnd.h"
#include "ExchangeEngine.h"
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

// What one request handed back (the engine's result: the answer, or why
// there is none).
using ScheduledResult = ExchangeResult;

// Sends requests to many servers and collects their answers, keeping to what
// servers and the machine allow:
// - requests to the same server (address or name, port) with the same packet
//   are sent once, and every one of them gets that answer;
// - at most maxInFlight() requests are out at a time (a burst of hundreds of
//   answers would overflow the receive buffer of a busy machine);
// - every send takes its turn in the server's budget (ServerBudgetRegistry);
// - each request goes through the thread's ExchangeEngine, which asks one
//   server one thing at a time, over a socket connected to it (a closed port
//   is known at once);
// - a name lookup counts inside its request's read time-out;
// - a silent server is asked again up to retries() times, kRetrySpacingMs
//   after each read time-out.
// The results come in the order the requests were given.
class RequestScheduler final : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<void(const QList<ScheduledResult>&)>;
    // The name lookup's form (ExchangeRequest::Lookup).
    using LookupDone = ExchangeRequest::LookupDone;
    using Lookup = ExchangeRequest::Lookup;

    static constexpr int kMaxInFlight = 20;
    static constexpr int kRetrySpacingMs = ExchangeEngine::kRetrySpacingMs;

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
    struct Job;

    void pump();
    void submit(Job& job);
    void reportIfDone();

    std::shared_ptr<ExchangeEngine> m_engine;
    ServerBudgetRegistry& m_budgets;
    Lookup m_lookup;
    int m_readTimeout = 1500;
    int m_answerSilence = AnswerEnd::kDefaultSilenceMs;
    AnswerLimits m_limits;
    int m_retries = 0;
    int m_maxInFlight = kMaxInFlight;
    int m_spread = 0;
    std::vector<std::unique_ptr<Job>> m_jobs;
    std::deque<Job*> m_waiting;
    int m_inFlight = 0;
    int m_peakInFlight = 0;
    bool m_wakePending = false;
    QElapsedTimer m_runClock;
    QList<ScheduledResult> m_results;
    Callback m_done;
    bool m_reported = false;
    quint64 m_run = 0; // bumped by every start(): answers of an earlier run are dropped
};

} // namespace ot
