// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHostAddress>

#include <functional>
#include <map>
#include <utility>

namespace ot {

// What a game server lets one client address send: a burst of kBurst
// requests, then one every kRefillMs (status, info and commands together,
// with the right password or a wrong one). Past that the server drops the
// request without a word, so the program keeps below it itself.
//
// A token bucket that hands out turns: reserve() takes the next turn and says
// how long to wait before sending. Turns are kept in the order they were
// taken, so a request never overtakes one that waits already.
class ServerBudget final
{
public:
    static constexpr int kBurst = 10;
    static constexpr int kRefillMs = 1000;
    // Added to every refill: a send past the burst must never reach the
    // server before its token, whatever the timers' and the network's jitter.
    static constexpr int kMarginMs = 50;

    using Clock = std::function<qint64()>; // milliseconds, never decreasing

    ServerBudget(Clock clock, int burst, int refillMs);

    // Takes one request's turn; the milliseconds until it may go (0: now).
    qint64 reserve();

private:
    Clock m_clock;
    int m_burst;
    int m_refillMs;
    // The bucket is full again at this time (it holds m_burst tokens less
    // one for every m_refillMs still to come); a request adds m_refillMs.
    qint64 m_fullAt;
};

// One budget per server (IPv4 address and port) for the whole program: every
// part that sends to a server takes its turns from here, so the main window,
// the overview and the command line never add up to more than the server
// allows. A program holds one registry; code that is given none uses the
// process's (processDefault()).
class ServerBudgetRegistry final
{
public:
    ServerBudgetRegistry();

    // The registry shared by everything in this process that is given none.
    static ServerBudgetRegistry& processDefault();

    // Burst and refill of the budgets made from now on; a burst of 0 turns
    // the limit off (benchmarks against a simulated server that has none).
    void setLimit(int burst, int refillMs);
    // The time source (tests); milliseconds, never decreasing.
    void setClock(ServerBudget::Clock clock);

    // Takes a turn from the budget of `address`:`port`; the milliseconds to
    // wait before the request may be sent.
    qint64 reserve(const QHostAddress& address, quint16 port);

private:
    ServerBudget::Clock m_clock;
    int m_burst = ServerBudget::kBurst;
    int m_refillMs = ServerBudget::kRefillMs;
    std::map<std::pair<quint32, quint16>, ServerBudget> m_budgets;
};

} // namespace ot
