// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ServerAddress.h"
#include "core/ServerStatus.h"
#include "protocol/PlayerDetails.h"
#include "protocol/RequestScheduler.h"
#include "protocol/ServerLink.h"
#include "storage/Records.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace ot {

class WatchedServers;

// One server being watched, whoever shows it: its address and port, the
// stored record it came from, its status polls, whether it answers, its last
// status and the commands sent to it. Every exchange with the server goes
// through here one after another: a poll never overlaps a command.
//
// The viewers (a window's connection, an overview row) each say how often
// they want it polled; it is polled at the shortest of those periods, once
// per period whoever shows it, and not at all while no viewer wants polls.
class WatchedServer final : public QObject
{
    Q_OBJECT
public:
    // Polls in a row left unanswered before the server is taken as silent
    // ("not responding").
    static constexpr int kSilentAfter = 2;

    // A viewer's polls start after one period.
    static constexpr int kAfterPeriod = -1;

    WatchedServer(ServerAddress address, ServerRecord record, ServerBudgetRegistry& budgets,
                  WatchedServers* registry);
    ~WatchedServer() override;

    // Polling stops for good; the server is deleted from the event loop once
    // no exchange is out or queued (their answers are still said).
    void retire();

    const ServerAddress& address() const { return m_address; }
    // The stored record this server was last asked for.
    const ServerRecord& record() const { return m_record; }
    void setRecord(const ServerRecord& record) { m_record = record; }
    // The record's "address:port" as stored: the key of its command and
    // player history.
    QByteArray historyKey() const;

    // A viewer wants polls every `periodMs` (0: it keeps the server but
    // wants no polls now). When that turns polling on, the first poll goes
    // `firstPollMs` from now (0: at once), or after one period: a viewer of
    // many servers spreads their first polls, and so all their polls, over
    // the period instead of sending them in one burst. A server polled
    // already keeps its rhythm.
    void setViewer(const void* viewer, int periodMs, int firstPollMs = kAfterPeriod);
    void dropViewer(const void* viewer);
    bool hasViewer(const void* viewer) const { return m_viewers.contains(viewer); }
    bool hasViewers() const { return !m_viewers.isEmpty(); }
    // The period it is polled at; 0 while it is not.
    int periodMs() const { return m_period; }
    QTimer& pollTimer() { return m_pollTimer; }

    // Asks the status now, unless a poll is still out (it then answers for
    // this one too).
    void pollNow();
    bool pollPending() const { return m_pollOut; }
    // A poll is out, or a first one is due.
    bool pollDue() const { return m_pollOut || m_firstPoll.isActive(); }
    int pollsSent() const { return m_pollsSent; }

    void setReadTimeout(int ms);
    void setAnswerSilence(int ms);

    // What the polls found.
    const std::optional<ServerStatus>& lastStatus() const { return m_lastStatus; }
    // When the last answer came; null before the first.
    const QDateTime& lastAnswer() const { return m_lastAnswer; }
    // When the first poll went out; null before it.
    const QDateTime& firstAsked() const { return m_firstAsked; }
    // The last answer's time from the send, -1 when unknown.
    int pingMs() const { return m_pingMs; }
    int unansweredPolls() const { return m_unanswered; }
    bool silent() const { return m_unanswered >= kSilentAfter; }
    // The system said the port is closed at the last poll.
    bool offline() const { return m_offline; }
    // "No answer since HH:mm:ss" (the last answer), or "No answer yet".
    QString silenceText() const;

    // The slot list a viewer fetched (rcon), recorded with the next polls
    // while it is no older than two periods.
    void setPlayerDetails(const PlayerDetails& details) { m_details = details; }
    const PlayerDetails& playerDetails() const { return m_details; }

    // Commands, in the order given, never overlapping a poll. The error is
    // that of ServerLink's (nothing queued).
    QString sendCommand(ConnectionMode mode, const QByteArray& password, const QByteArray& command,
                        ServerLink::CommandCallback done);
    QString sendBackground(ConnectionMode mode, const QByteArray& password,
                           const QByteArray& command, ServerLink::CommandCallback done);
    bool commandPending() const { return m_link.commandPending() || m_waitingCommands > 0; }
    bool backgroundPending() const { return m_link.backgroundPending(); }
    bool isIdle() const { return m_link.isIdle() && !m_pollOut && m_waiting.empty(); }
    ServerLink& link() { return m_link; }

signals:
    // A poll went out.
    void pollSent();
    // A poll was answered: lastStatus() and lastAnswer() hold it.
    void answered(const ot::ServerStatus& status);
    // A poll got no answer (unansweredPolls() counts it).
    void unanswered();
    // A poll could not be sent (the address cannot be looked up).
    void pollFailed(const QString& error);
    // kSilentAfter polls in a row unanswered, or the first answer after them.
    void silenceChanged(bool silent);
    void commandBusyChanged(bool busy);
    void budgetWait(int ms);

private:
    void updatePeriod(int firstPollMs);
    void poll();
    void onScheduled(const QList<ScheduledResult>& results);
    void onLinkStatus(const StatusAnswer& answer);
    void takeAnswer(const QByteArray& answer, int pingMs);
    void takeSilence(bool offline);
    void takeFailure(const QString& error);
    void pollEnded();
    void exchangeEnded();
    QString queueCommand(ConnectionMode mode, const QByteArray& password, const QByteArray& command,
                         ServerLink::CommandCallback done, bool background);

    ServerAddress m_address;
    ServerRecord m_record;
    WatchedServers* m_registry = nullptr;
    ServerLink m_link;
    RequestScheduler m_poller; // polls while the link is idle: ping and closed port
    QTimer m_pollTimer;
    QTimer m_firstPoll; // a staggered start
    QHash<const void*, int> m_viewers;
    int m_period = 0;
    bool m_pollOut = false;
    bool m_onPoller = false; // the poll out is the poller's
    bool m_retired = false;
    int m_pollsSent = 0;
    std::optional<ServerStatus> m_lastStatus;
    QDateTime m_lastAnswer;
    QDateTime m_firstAsked;
    int m_pingMs = -1;
    int m_unanswered = 0;
    bool m_offline = false;
    PlayerDetails m_details;
    // Commands given while a poll was out on the poller, sent once it ends.
    std::deque<std::function<void()>> m_waiting;
    int m_waitingCommands = 0;
};

} // namespace ot
