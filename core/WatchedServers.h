// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/WatchedServer.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace ot {

// The watched servers of a run, one per address and port: every viewer of a
// server gets the same object, so a server shown in several places is polled
// once per period and every place shows the same answer. A server is let go
// (its polls stop) when its last viewer leaves.
class WatchedServers final : public QObject
{
    Q_OBJECT
public:
    // Takes its sends from `budgets`, which must outlive it.
    explicit WatchedServers(ServerBudgetRegistry& budgets, QObject* parent = nullptr);
    ~WatchedServers() override;

    // The watched server of `record`'s address and port, with `viewer` in its
    // viewers at `periodMs` (WatchedServer::setViewer). Null, with `error`
    // saying why, when the record's address does not parse. The record is
    // taken as the one the server came from.
    WatchedServer* watch(const ServerRecord& record, const void* viewer, int periodMs,
                         int firstPollMs = WatchedServer::kAfterPeriod, QString* error = nullptr);
    // `viewer` leaves `server`; a server without viewers is let go: its polls
    // stop and it is deleted from the event loop (a caller inside one of its
    // signals stays safe) once a poll still out has been answered.
    void release(WatchedServer* server, const void* viewer);

    // The server watched at `address`, or null.
    WatchedServer* find(const ServerAddress& address) const { return m_servers.value(address); }
    int count() const { return static_cast<int>(m_servers.size()); }

    // The read time-out and answer silence of every server, now and later.
    void setReadTimeout(int ms);
    void setAnswerSilence(int ms);
    int readTimeout() const { return m_readTimeout; }
    int answerSilence() const { return m_answerSilence; }

    // Said by a server once its own viewers have heard of the answer: each
    // answered poll once, whoever shows the server (the player history
    // records it from here).
    void noteAnswered(WatchedServer* server, const ServerStatus& status);

signals:
    void pollAnswered(ot::WatchedServer* server, const ot::ServerStatus& status);

private:
    ServerBudgetRegistry& m_budgets;
    QHash<ServerAddress, WatchedServer*> m_servers;
    int m_readTimeout = ServerLink::kMinReadTimeout;
    int m_answerSilence = -1; // the link's own until set
};

} // namespace ot
