// SPDX-License-Identifier: GPL-3.0-or-later
#include "RequestScheduler.h"

#include "Packets.h"
#include "PeerAddress.h"
#include "base/AddressText.h"

#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ot {

// Collapses a list of server requests into as few exchanges as it can and gathers the answers in
// request order. start() checks the requests and builds one job per distinct server and packet;
// pump() passes waiting jobs to the engine while there is a free slot and their spread time has
// come. Each answer fills its job's result slots, frees a slot and pumps again, until
// reportIfDone() finds nothing waiting or out. m_jobs owns the jobs, while m_waiting and the
// engine callbacks hold plain pointers to them, so m_run must be compared before such a pointer is
// used.
ScheduledRequest ScheduledRequest::status(const QByteArray& host, const QByteArray& port)
{
    return {host, port, BuildStatusQueryPacket(), true};
}

// Requests of a run that go to the same server with the same packet.
struct RequestScheduler::Job
{
    ScheduledRequest request;
    quint16 port = 0;
    QList<qsizetype> indices; // the results this job fills
    int order = 0;            // place among the jobs, for the spread
    ExchangeEngine::Ticket ticket = 0;
    bool done = false;
};

RequestScheduler::RequestScheduler(QObject* parent)
    : RequestScheduler(ServerBudgetRegistry::processDefault(), parent)
{
}

RequestScheduler::RequestScheduler(ServerBudgetRegistry& budgets, QObject* parent)
    : QObject(parent), m_engine(ExchangeEngine::forThisThread()), m_budgets(budgets)
{
}

RequestScheduler::~RequestScheduler()
{
    // A ticket of 0 marks a job that was not submitted yet. The others are cancelled because their
    // callbacks capture this scheduler.
    for (const auto& job : m_jobs)
        if (job->ticket && !job->done)
            m_engine->cancel(job->ticket);
}

void RequestScheduler::start(const QList<ScheduledRequest>& requests, Callback done)
{
    for (const auto& job : m_jobs)
        if (job->ticket && !job->done)
            m_engine->cancel(job->ticket);
    // The new number must be set before a callback of the old run can fire: m_jobs.clear() below
    // frees the jobs those callbacks point to.
    ++m_run;
    m_done = std::move(done);
    m_results = QList<ScheduledResult>(requests.size());
    m_jobs.clear();
    m_waiting.clear();
    m_inFlight = 0;
    m_peakInFlight = 0;
    m_reported = false;
    m_runClock.start();

    // Requests for the same server with the same packet share one exchange:
    // a literal address is keyed by its number and port, a name by its text.
    std::unordered_map<quint64, std::vector<Job*>> byAddress;
    std::map<std::pair<QByteArray, quint16>, std::vector<Job*>> byName;
    byAddress.reserve(static_cast<size_t>(requests.size()));
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const ScheduledRequest& request = requests[i];
        if (const QString refused = RefusedAddressMessage(request.host); !refused.isEmpty()) {
            // A refused request gets no job; its error already sits in its slot.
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
        std::vector<Job*>& same =
            ParseLiteralAddress(request.host, &literal)
                ? byAddress[static_cast<quint64>(literal.toIPv4Address()) << 16 | *port]
                : byName[{request.host.toLower(), *port}];
        const auto it = std::find_if(same.begin(), same.end(), [&](const Job* j) {
            return j->request.packet == request.packet;
        });
        if (it != same.end()) {
            (*it)->indices.append(i);
            continue;
        }
        auto job = std::make_unique<Job>();
        job->request = request;
        job->port = *port;
        job->indices.append(i);
        job->order = static_cast<int>(m_jobs.size());
        // The plain pointers stay good when the unique_ptr moves into m_jobs, since the job itself
        // stays where it is on the heap.
        same.push_back(job.get());
        m_waiting.push_back(job.get());
        m_jobs.push_back(std::move(job));
    }
    pump();
    // Needed for an empty list or one with every request refused, where no answer will come to
    // trigger the report.
    reportIfDone();
}

void RequestScheduler::pump()
{
    while (m_inFlight < m_maxInFlight && !m_waiting.empty()) {
        Job& next = *m_waiting.front();
        if (m_spread > 0) {
            // With a spread of 1000 ms and 4 jobs the due times are 0, 250, 500 and 750 ms after
            // start().
            const qint64 due =
                static_cast<qint64>(m_spread) * next.order / static_cast<qint64>(m_jobs.size());
            const qint64 now = m_runClock.elapsed();
            if (due > now) {
                // Jobs wait in due order, so one timer for the front job is enough; the flag keeps
                // each arriving answer from adding another.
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
        submit(next);
    }
}

void RequestScheduler::submit(Job& job)
{
    ExchangeRequest request;
    request.kind =
        job.request.isStatus ? ExchangeRequest::Kind::Status : ExchangeRequest::Kind::Command;
    request.host = job.request.host;
    request.port = job.request.port;
    request.portNumber = job.port;
    request.packet = job.request.packet;
    request.budgets = &m_budgets;
    request.readTimeoutMs = m_readTimeout;
    request.retries = m_retries;
    request.silenceMs = AnswerEnd::SilenceForPacket(job.request.packet, m_answerSilence);
    request.longestMs = m_readTimeout;
    request.limits = m_limits;
    request.lookup = m_lookup;
    const quint64 run = m_run;
    Job* j = &job;
    job.ticket = m_engine->submit(std::move(request), [this, run, j](const ExchangeResult& r) {
        if (run != m_run)
            return;
        j->done = true;
        // Duplicates share the job, so each of their slots gets a copy of the one result.
        for (const qsizetype i : j->indices)
            m_results[i] = r;
        --m_inFlight;
        pump();
        reportIfDone();
    });
}

void RequestScheduler::reportIfDone()
{
    if (m_reported || m_inFlight > 0 || !m_waiting.empty())
        return;
    m_reported = true;
    // Always from the event loop, so `done` never runs inside start().
    QTimer::singleShot(0, this, [this, run = m_run] {
        // A start() made after this was posted changes m_run, and the report of the replaced run
        // is dropped.
        if (run == m_run && m_done)
            m_done(m_results);
    });
}

} // namespace ot
