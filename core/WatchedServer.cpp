// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchedServer.h"

#include "WatchedServers.h"
#include "protocol/Packets.h"
#include "storage/CommandHistory.h"

#include <utility>

namespace ot {

// Polls one server at the shortest period its viewers ask for, sends commands to it, and tracks
// its last answer, ping and run of unanswered polls. A poll goes out on m_poller when the link is
// idle and otherwise queues in m_link; both routes come back through pollEnded() before the result
// is announced. Commands given while m_poller is busy wait in m_waiting until then. After retire()
// the object deletes itself once it is idle.
WatchedServer::WatchedServer(ServerAddress address, ServerRecord record,
                             ServerBudgetRegistry& budgets, WatchedServers* registry)
    : m_address(std::move(address)), m_record(std::move(record)), m_registry(registry),
      m_link(budgets), m_poller(budgets)
{
    m_pollTimer.setObjectName(QStringLiteral("InfoTimer"));
    connect(&m_pollTimer, &QTimer::timeout, this, &WatchedServer::poll);
    m_firstPoll.setSingleShot(true);
    // The one-shot delay before regular polling: with a delay of 300 ms and a period of 2000,
    // polls fall due at 300, 2300 and 4300 ms.
    connect(&m_firstPoll, &QTimer::timeout, this, [this] {
        if (m_period <= 0)
            return;
        m_pollTimer.start(m_period);
        poll();
    });
    connect(&m_link, &ServerLink::commandBusyChanged, this, &WatchedServer::commandBusyChanged);
    connect(&m_link, &ServerLink::budgetWait, this, &WatchedServer::budgetWait);
}

WatchedServer::~WatchedServer() = default;

QByteArray WatchedServer::historyKey() const
{
    return CommandHistory::serverKey(m_record.IP, m_record.Port);
}

void WatchedServer::setViewer(const void* viewer, int periodMs, int firstPollMs)
{
    // A viewer that is already known gets its period replaced. Zero or less is stored as 0: the
    // viewer stays listed but asks for no polls.
    m_viewers.insert(viewer, periodMs > 0 ? periodMs : 0);
    updatePeriod(firstPollMs);
}

void WatchedServer::dropViewer(const void* viewer)
{
    m_viewers.remove(viewer);
    updatePeriod(kAfterPeriod);
}

void WatchedServer::retire()
{
    // Set before the calls below, since both read it: updatePeriod() then stops the timers and
    // exchangeEnded() lets the object go if nothing is out.
    m_retired = true;
    m_viewers.clear();
    updatePeriod(kAfterPeriod);
    exchangeEnded();
}

void WatchedServer::exchangeEnded()
{
    // Checked once the link has moved on from the exchange that ended.
    if (m_retired)
        QTimer::singleShot(0, this, [this] {
            // If something is still out, nothing happens here; the end of that exchange brings
            // another check.
            if (isIdle())
                deleteLater();
        });
}

void WatchedServer::updatePeriod(int firstPollMs)
{
    // 0 stands for "no polling", so viewers with 0 are passed over: 0, 5000 and 2000 give 2000.
    int period = 0;
    for (const int p : std::as_const(m_viewers))
        if (p > 0 && (period == 0 || p < period))
            period = p;
    // Read before m_period changes below.
    const bool wasPolling = m_period > 0;
    if (period == 0 || m_retired) {
        m_period = 0;
        m_pollTimer.stop();
        m_firstPoll.stop();
        return;
    }
    if (period != m_period) {
        m_period = period;
        // On a running timer this restarts the wait, so the next poll comes one full new period
        // from now.
        m_pollTimer.setInterval(period);
    }
    // A timer that is already running keeps going, so another viewer joining causes no extra poll.
    if (m_pollTimer.isActive() || m_firstPoll.isActive())
        return;
    // A negative delay means the first poll comes after a whole period, 0 means at once, and a
    // positive one goes through m_firstPoll.
    if (wasPolling || firstPollMs < 0) {
        m_pollTimer.start();
    } else if (firstPollMs == 0) {
        // Started before poll(), because a handler of its signals may come back into this method
        // and should find the timer active.
        m_pollTimer.start();
        poll();
    } else {
        m_firstPoll.start(firstPollMs);
    }
}

void WatchedServer::setReadTimeout(int ms)
{
    // Set on both, since a poll may take either route.
    m_link.setReadTimeout(ms);
    m_poller.setReadTimeout(ms);
}

void WatchedServer::setAnswerSilence(int ms)
{
    m_link.setAnswerSilence(ms);
    m_poller.setAnswerSilence(ms);
}

void WatchedServer::pollNow()
{
    poll();
}

void WatchedServer::poll()
{
    // A poll still out answers for this one: at most one is ever waiting.
    if (m_pollOut)
        return;
    // Set before pollSent is emitted, so a handler that asks for a poll returns at the check above
    // instead of sending a second one.
    m_pollOut = true;
    ++m_pollsSent;
    if (!m_firstAsked.isValid())
        m_firstAsked = QDateTime::currentDateTime();
    emit pollSent();
    if (m_link.isIdle()) {
        // Nothing else is out to this server: the poll goes alone, with its
        // ping and a closed port known at once.
        m_onPoller = true;
        m_poller.start({ScheduledRequest::status(m_address.host(), m_address.portText())},
                       [this](const QList<ScheduledResult>& results) { onScheduled(results); });
        return;
    }
    // Behind the commands in the link's queue, in turn.
    const QString error =
        m_link.queryStatus(m_address.host(), m_address.portText(),
                           [this](const StatusAnswer& answer) { onLinkStatus(answer); });
    if (!error.isEmpty()) {
        // Clears the flag before the signal, so a handler of pollFailed can poll again.
        pollEnded();
        emit pollFailed(error);
    }
}

void WatchedServer::onScheduled(const QList<ScheduledResult>& results)
{
    // value(0) gives a default result for an empty list, where an index would be out of range.
    const ScheduledResult result = results.value(0);
    pollEnded();
    // The ping is cut to whole milliseconds: 23900000 ns becomes 23. An answer without the status
    // prefix counts as silence unless an error came with it, and an offline server counts as
    // silence even then.
    if (result.answer.startsWith(kStatusAnswerPrefix))
        takeAnswer(result.answer,
                   result.pingNs >= 0 ? static_cast<int>(result.pingNs / 1000000) : -1);
    else if (!result.offline && !result.error.isEmpty())
        takeFailure(result.error);
    else
        takeSilence(result.offline);
}

void WatchedServer::onLinkStatus(const StatusAnswer& answer)
{
    pollEnded();
    if (!answer.error.isEmpty())
        takeFailure(answer.error);
    else if (answer.answer.isEmpty())
        takeSilence(false);
    else
        // Waited behind other exchanges: the time is no ping.
        takeAnswer(answer.answer, -1);
}

void WatchedServer::takeAnswer(const QByteArray& answer, int pingMs)
{
    // Must be read before the counter is reset below.
    const bool wasSilent = silent();
    m_lastStatus = ServerStatus::parse(answer);
    m_lastAnswer = QDateTime::currentDateTime();
    // A poll that went through the link brings -1, and the last measured ping stays.
    if (pingMs >= 0)
        m_pingMs = pingMs;
    m_unanswered = 0;
    m_offline = false;
    // A copy, so the signal and the registry get the same status even if a handler causes
    // m_lastStatus to be replaced.
    const ServerStatus status = *m_lastStatus;
    emit answered(status);
    if (wasSilent)
        emit silenceChanged(false);
    if (m_registry)
        m_registry->noteAnswered(this, status);
}

void WatchedServer::takeSilence(bool offline)
{
    ++m_unanswered;
    m_offline = offline;
    emit unanswered();
    // Equality, not "at least", so the change is announced once per silence, however long it
    // lasts.
    if (m_unanswered == kSilentAfter)
        emit silenceChanged(true);
}

void WatchedServer::takeFailure(const QString& error)
{
    // Not asked is not answered either: it counts toward the silence.
    ++m_unanswered;
    emit pollFailed(error);
    if (m_unanswered == kSilentAfter)
        emit silenceChanged(true);
}

void WatchedServer::pollEnded()
{
    // Both flags are cleared before the waiting commands run, so a command given from one of their
    // callbacks goes straight to the link.
    m_pollOut = false;
    m_onPoller = false;
    exchangeEnded(); // a server let go goes after its answer has been said
    // The commands given meanwhile go now, in their order.
    std::deque<std::function<void()>> waiting = std::exchange(m_waiting, {});
    // Runs over a list already taken out of m_waiting: commands added meanwhile go into the
    // emptied member and do not disturb this loop.
    for (const std::function<void()>& send : waiting)
        send();
}

QString WatchedServer::silenceText() const
{
    if (!m_lastAnswer.isValid())
        return QStringLiteral("No answer yet");
    return QStringLiteral("No answer since %1")
        .arg(m_lastAnswer.toString(QStringLiteral("HH:mm:ss")));
}

QString WatchedServer::sendCommand(ConnectionMode mode, const QByteArray& password,
                                   const QByteArray& command, ServerLink::CommandCallback done)
{
    return queueCommand(mode, password, command, std::move(done), false);
}

QString WatchedServer::sendBackground(ConnectionMode mode, const QByteArray& password,
                                      const QByteArray& command, ServerLink::CommandCallback done)
{
    return queueCommand(mode, password, command, std::move(done), true);
}

QString WatchedServer::queueCommand(ConnectionMode mode, const QByteArray& password,
                                    const QByteArray& command, ServerLink::CommandCallback done,
                                    bool background)
{
    // Holds copies of the mode, password and command, because it may run long after this call has
    // returned.
    auto send = [this, mode, password, command, background](ServerLink::CommandCallback then) {
        const QByteArray& host = m_address.host();
        const QByteArray port = m_address.portText();
        // The caller's callback runs first, then the check that lets a retired server go.
        auto ended = [this, then = std::move(then)](const CommandExchange& exchange) {
            if (then)
                then(exchange);
            exchangeEnded();
        };
        return background ? m_link.sendBackground(mode, host, port, password, command, ended)
                          : m_link.sendCommand(mode, host, port, password, command, ended);
    };
    if (!m_onPoller)
        return send(std::move(done));
    // A poll is out on its own socket: the command waits for its answer.
    if (!background) {
        // Only the first waiting command announces busy, and only when the link has no command
        // pending: two commands given during one poll emit it once.
        if (m_waitingCommands++ == 0 && !m_link.commandPending())
            emit commandBusyChanged(true);
    }
    m_waiting.push_back([this, send, done = std::move(done), background]() {
        if (!background)
            --m_waitingCommands;
        // The caller was already answered with an empty text, so a refusal at this point can reach
        // it only through its callback, as an exchange that has just the error set.
        const QString error = send(done);
        if (!error.isEmpty() && done) {
            CommandExchange failed;
            failed.error = error;
            done(failed);
        }
    });
    // Empty here means accepted for later, not yet sent.
    return {};
}

} // namespace ot
