// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatchedServers.h"

namespace ot {

// Keeps a hash from parsed address to one shared server object. A viewer enters through watch(),
// which finds or creates the object, and leaves through release(), which unlists and retires it
// after the last one. Both timing settings are stored here as well as passed on, so a server
// created later starts with the same values.
WatchedServers::WatchedServers(ServerBudgetRegistry& budgets, QObject* parent)
    : QObject(parent), m_budgets(budgets)
{
}

WatchedServers::~WatchedServers() = default;

WatchedServer* WatchedServers::watch(const ServerRecord& record, const void* viewer, int periodMs,
                                     int firstPollMs, QString* error)
{
    const std::optional<ServerAddress> address =
        ServerAddress::parse(record.IP, record.Port, error);
    if (!address)
        return nullptr;
    // For a new address operator[] inserts a null pointer, and the assignment below fills that
    // slot through the reference, so m_servers must not change in between.
    WatchedServer*& server = m_servers[*address];
    if (!server) {
        server = new WatchedServer(*address, record, m_budgets, this);
        // Owned by the registry: one still watched, or let go with an
        // exchange still out, goes with it.
        server->setParent(this);
        server->setReadTimeout(m_readTimeout);
        if (m_answerSilence >= 0)
            server->setAnswerSilence(m_answerSilence);
    } else {
        server->setRecord(record);
    }
    server->setViewer(viewer, periodMs, firstPollMs);
    return server;
}

void WatchedServers::release(WatchedServer* server, const void* viewer)
{
    if (!server)
        return;
    server->dropViewer(viewer);
    if (server->hasViewers())
        return;
    // Erased only while the entry still holds this very server, and before it retires, so that a
    // later watch() of the address creates a new object instead of finding one that no longer
    // polls.
    auto it = m_servers.find(server->address());
    if (it != m_servers.end() && it.value() == server)
        m_servers.erase(it);
    server->retire();
}

void WatchedServers::setReadTimeout(int ms)
{
    m_readTimeout = ms;
    for (WatchedServer* server : std::as_const(m_servers))
        server->setReadTimeout(ms);
}

void WatchedServers::setAnswerSilence(int ms)
{
    m_answerSilence = ms;
    for (WatchedServer* server : std::as_const(m_servers))
        server->setAnswerSilence(ms);
}

void WatchedServers::noteAnswered(WatchedServer* server, const ServerStatus& status)
{
    emit pollAnswered(server, status);
}

} // namespace ot
