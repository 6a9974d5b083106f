// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerLink.h"

#include "PeerAddress.h"
#include "base/AddressText.h"

#include <algorithm>

namespace ot {

// Passes one console's commands, background commands and status queries to the thread's exchange
// engine and turns the results into what the callers expect. The public calls all end in submit(),
// which returns an error text when the address or port is refused, or queues the request and
// returns an empty string. When the engine answers, the callback made in submit() drops the
// ticket, lowers the counter of that kind through settle() and runs the wrapper that fills a
// CommandExchange or StatusAnswer. m_tickets and the pending counters describe the work under way,
// and m_heldAddress and m_heldPort the server last asked.
ServerLink::ServerLink(QObject* parent) : ServerLink(ServerBudgetRegistry::processDefault(), parent)
{
}

ServerLink::ServerLink(ServerBudgetRegistry& budgets, QObject* parent)
    : QObject(parent), m_engine(ExchangeEngine::forThisThread()), m_budgets(budgets)
{
}

ServerLink::~ServerLink()
{
    // The callbacks capture this link, so requests still under way are cancelled before it goes
    // away.
    for (const ExchangeEngine::Ticket ticket : m_tickets)
        m_engine->cancel(ticket);
    m_engine->release(this);
}

void ServerLink::setReplyLimits(int datagrams, qsizetype bytes)
{
    // Both caps are at least 1, so a zero or negative argument cannot ask for an answer of no
    // size. The other limits in m_limits stay as they are.
    m_limits.datagrams = std::max(1, datagrams);
    m_limits.bytes = std::max<qsizetype>(1, bytes);
}

void ServerLink::setReadTimeout(int ms)
{
    m_readTimeout = ms > 0 ? ms : 1;
}

quint16 ServerLink::localPort() const
{
    // The engine finds the socket by the holder pointer, the same one submit() puts in each
    // request.
    return m_engine->heldPort(this);
}

QString ServerLink::sendCommand(ConnectionMode mode, const QByteArray& ip, const QByteArray& port,
                                const QByteArray& password, const QByteArray& command,
                                CommandCallback done)
{
    return queueCommand(mode, ip, port, password, command, std::move(done), false);
}

QString ServerLink::sendBackground(ConnectionMode mode, const QByteArray& ip,
                                   const QByteArray& port, const QByteArray& password,
                                   const QByteArray& command, CommandCallback done)
{
    return queueCommand(mode, ip, port, password, command, std::move(done), true);
}

QString ServerLink::queueCommand(ConnectionMode mode, const QByteArray& ip, const QByteArray& port,
                                 const QByteArray& password, const QByteArray& command,
                                 CommandCallback done, bool background)
{
    CommandExchange exchange;
    exchange.mode = mode;
    exchange.command = command;
    exchange.ip = ip;
    exchange.port = port;
    // The exchange is captured by value with the request's details filled in, so the result has
    // only to add the answer. The password goes into the packet and is not part of what the
    // callback receives.
    return submit(background ? Kind::Background : Kind::Command, ip, port,
                  BuildCommandPacket(mode, password, command),
                  [exchange, done = std::move(done)](const ExchangeResult& result) mutable {
                      exchange.reply = result.answer;
                      exchange.cut = result.cut;
                      exchange.offline = result.offline;
                      // A closed port is no answer, as a silent server's.
                      if (!result.offline)
                          exchange.error = result.error;
                      // The outcome is judged from the reply and the cut reason, so both must be
                      // set before this.
                      exchange.outcome = JudgeCollectedReply(exchange.reply, exchange.cut);
                      if (done)
                          done(exchange);
                  });
}

QString ServerLink::queryStatus(const QByteArray& ip, const QByteArray& port, StatusCallback done)
{
    return submit(Kind::Status, ip, port, BuildStatusQueryPacket(),
                  [done = std::move(done)](const ExchangeResult& result) {
                      StatusAnswer answer;
                      answer.offline = result.offline;
                      if (!result.offline)
                          answer.error = result.error;
                      // Answer bytes are passed on only without an error. A closed port shows in
                      // `offline`, with the error text left empty.
                      if (result.error.isEmpty())
                          answer.answer = result.answer;
                      if (done)
                          done(answer);
                  });
}

QString ServerLink::submit(Kind kind, const QByteArray& ip, const QByteArray& port,
                           QByteArray packet, std::function<void(const ExchangeResult&)> done)
{
    // Both checks come before any counter or ticket changes, so a refused request leaves no trace
    // and its callback does not run; the caller learns of it from the returned text.
    if (QString refused = RefusedAddressMessage(ip); !refused.isEmpty())
        return refused;
    QString error;
    const std::optional<quint16> portNumber = PeerPortNumber(port, &error);
    if (!portNumber)
        return error;

    ExchangeRequest request;
    request.host = ip;
    request.port = port;
    request.portNumber = *portNumber;
    request.budgets = &m_budgets;
    request.readTimeoutMs = m_readTimeout;
    request.limits = m_limits;
    request.onTurnWait = [this](int ms) { emit budgetWait(ms); };
    request.holder = this;
    switch (kind) {
    case Kind::Status:
        request.kind = ExchangeRequest::Kind::Status;
        ++m_pendingStatus;
        break;
    case Kind::Background: {
        // A background answer never waits longer than its own short silence.
        const int longest = std::min(kBackgroundSilenceMs, m_readTimeout);
        request.kind = ExchangeRequest::Kind::Background;
        // With quick answers off (0) the silence equals the longest wait: 250 ms at a read
        // time-out of 1500 ms, or 100 ms at a time-out of 100 ms.
        request.silenceMs = m_answerSilence > 0 ? m_answerSilence : longest;
        request.longestMs = longest;
        ++m_pendingBackground;
        break;
    }
    case Kind::Command:
        request.kind = ExchangeRequest::Kind::Command;
        // This reads the packet, so it must stay ahead of the std::move below.
        request.silenceMs = AnswerEnd::SilenceForPacket(packet, m_answerSilence);
        request.longestMs = m_readTimeout;
        // Signals only the step from 0 to 1: three commands queued together say busy once, and
        // settle() says idle once after the third.
        if (m_pendingCommands++ == 0)
            emit commandBusyChanged(true);
        break;
    }
    request.packet = std::move(packet);

    // The link keeps one server's socket open: the one it talks to now.
    QHostAddress literal;
    const quint32 address = ParseLiteralAddress(ip, &literal) ? literal.toIPv4Address() : 0;
    if (address != m_heldAddress || *portNumber != m_heldPort) {
        m_engine->release(this);
        m_heldAddress = address;
        m_heldPort = *portNumber;
    }

    // The callback needs its ticket number, which is known only when the engine's submit()
    // returns, so both share this cell. It relies on the callback running after that return;
    // otherwise it would erase 0 and the insert below would keep a finished ticket.
    auto ticket = std::make_shared<ExchangeEngine::Ticket>(0);
    *ticket = m_engine->submit(
        std::move(request), [this, kind, ticket, done = std::move(done)](const ExchangeResult& r) {
            // Erased before the callback runs, so isIdle() is already true inside the callback of
            // the last request.
            m_tickets.erase(*ticket);
            // A command counts as in progress until its
            // callback has run.
            if (kind != Kind::Command)
                settle(kind);
            done(r);
            // Settling after the callback keeps the link busy when that callback queues a
            // follow-up command: the count goes 1, 2, 1 and no idle signal comes in between.
            if (kind == Kind::Command)
                settle(kind);
        });
    m_tickets.insert(*ticket);
    return {};
}

void ServerLink::settle(Kind kind)
{
    switch (kind) {
    case Kind::Status:
        --m_pendingStatus;
        break;
    case Kind::Background:
        --m_pendingBackground;
        break;
    case Kind::Command:
        // The counterpart of the increment in submit(): idle is signalled when the last pending
        // command is settled.
        if (--m_pendingCommands == 0)
            emit commandBusyChanged(false);
        break;
    }
}

} // namespace ot
