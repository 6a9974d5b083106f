// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerBudget.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace ot {

ServerBudget::ServerBudget(Clock clock, int burst, int refillMs)
    : m_clock(std::move(clock)), m_burst(burst), m_refillMs(refillMs + kMarginMs),
      m_fullAt(m_clock())
{
}

qint64 ServerBudget::reserve()
{
    if (m_burst <= 0)
        return 0;
    const qint64 now = m_clock();
    // A full bucket holds no more than its burst, however long it waited.
    m_fullAt = std::max(m_fullAt, now) + m_refillMs;
    // Within the burst the request goes now; past it, when its token comes.
    return std::max<qint64>(0, m_fullAt - now - static_cast<qint64>(m_burst) * m_refillMs);
}

ServerBudgetRegistry::ServerBudgetRegistry()
{
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    m_clock = [elapsed] { return elapsed->elapsed(); };
}

ServerBudgetRegistry& ServerBudgetRegistry::processDefault()
{
    static ServerBudgetRegistry registry;
    return registry;
}

void ServerBudgetRegistry::setLimit(int burst, int refillMs)
{
    m_burst = std::max(0, burst);
    m_refillMs = std::max(1, refillMs);
    m_budgets.clear();
}

void ServerBudgetRegistry::setClock(ServerBudget::Clock clock)
{
    m_clock = std::move(clock);
    m_budgets.clear();
}

qint64 ServerBudgetRegistry::reserve(const QHostAddress& address, quint16 port)
{
    const std::pair<quint32, quint16> key{address.toIPv4Address(), port};
    auto it = m_budgets.find(key);
    if (it == m_budgets.end())
        it = m_budgets.emplace(key, ServerBudget(m_clock, m_burst, m_refillMs)).first;
    return it->second.reserve();
}

} // namespace ot
