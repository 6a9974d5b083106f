// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AnswerEnd.h"
#include "ExchangeEngine.h"
#include "Packets.h"
#include "ServerBudget.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <set>

namespace ot {

// What a finished command exchange hands back.
struct CommandExchange
{
    ConnectionMode mode = ConnectionMode::Rcon;
    QByteArray command;
    QByteArray ip;
    QByteArray port;
    QByteArray reply;
    ReplyOutcome outcome = ReplyOutcome::Empty;
    QString error;        // non-empty when the exchange failed (lookup or socket error)
    QString cut;          // non-empty when the answer reached a cap and was cut: why
    bool offline = false; // the system said the server's port is closed: no answer
};

// What a finished status query hands back: one datagram's payload, or empty.
struct StatusAnswer
{
    QByteArray answer;
    QString error;
    bool offline = false; // the system said the server's port is closed: no answer
};

// A console's queue of exchanges, on the thread's ExchangeEngine: requests
// to one server are answered one after another (with everyone else's to that
// server), a command goes before background requests still waiting, and the
// link keeps its server's socket open while it talks to it. A command's
// answer ends as AnswerEnd decides (the read time-out without a first
// datagram, then a silence chosen from the link). A command takes only
// "print" datagrams (and the empty datagram that ends it), a status query only
// a "statusResponse", so a late answer to one never passes for the other.
class ServerLink final : public QObject
{
    Q_OBJECT
public:
    using CommandCallback = std::function<void(const CommandExchange&)>;
    using StatusCallback = std::function<void(const StatusAnswer&)>;

    // Largest payload taken from one datagram.
    static constexpr int kMaxDatagramSize = ExchangeEngine::kMaxDatagramSize;
    // A reply is cut after this many datagrams or bytes, or once it has
    // come for AnswerLimits::kTotalMs, so a server that floods or drips
    // cannot hold an exchange open for ever; a cut reply is Incomplete.
    static constexpr int kMaxReplyDatagrams = AnswerLimits::kDatagrams;
    static constexpr qsizetype kMaxReplyBytes = AnswerLimits::kBytes;

    // Lowers the caps above (tests).
    void setReplyLimits(int datagrams, qsizetype bytes);
    void setAnswerLimits(const AnswerLimits& limits) { m_limits = limits; }

    static constexpr int kMinReadTimeout = 1500;
    static constexpr int kMaxReadTimeout = 5000;

    // Takes its sends from the process's budgets
    // (ServerBudgetRegistry::processDefault()).
    explicit ServerLink(QObject* parent = nullptr);
    // Takes its sends from `budgets`, which must outlive the link.
    explicit ServerLink(ServerBudgetRegistry& budgets, QObject* parent = nullptr);
    ~ServerLink() override;

    // The read time-out of the exchanges started from now on. Any positive
    // value is accepted (tests use short ones).
    void setReadTimeout(int ms);
    int readTimeout() const { return m_readTimeout; }

    // Queues a command exchange. The port text is converted first: when it is
    // not an integer the conversion error is returned and nothing is queued.
    // Digits and dots that are no dotted quad are refused the same way, never
    // handed to the system's address parser (RefusedAddressMessage).
    QString sendCommand(ConnectionMode mode, const QByteArray& ip, const QByteArray& port,
                        const QByteArray& password, const QByteArray& command,
                        CommandCallback done);

    // Queues a status query (one datagram is read). Same address and port rules.
    QString queryStatus(const QByteArray& ip, const QByteArray& port, StatusCallback done);

    // Queues a background command: its answer is collected like a command's
    // but ends after kBackgroundSilenceMs without a datagram, it never counts
    // as a command in progress, and commands queued after it go first.
    QString sendBackground(ConnectionMode mode, const QByteArray& ip, const QByteArray& port,
                           const QByteArray& password, const QByteArray& command,
                           CommandCallback done);
    static constexpr int kBackgroundSilenceMs = 250;
    bool backgroundPending() const { return m_pendingBackground > 0; }

    // Quick answers: the shortest silence that ends a command's answer
    // (AnswerEnd; 0: the read time-out after every datagram). The read
    // time-out still ends an exchange that gets no datagram at all.
    void setAnswerSilence(int ms) { m_answerSilence = AnswerEnd::SilenceFromSetting(ms); }
    int answerSilence() const { return m_answerSilence; }

    bool isIdle() const { return m_tickets.empty(); }
    bool commandPending() const { return m_pendingCommands > 0; }
    bool statusPending() const { return m_pendingStatus > 0; }

    // The local port of the socket of the server last asked, 0 before the
    // first request.
    quint16 localPort() const;
    ExchangeEngine& engine() { return *m_engine; }

signals:
    // True from the moment a command is queued until the last queued command
    // has been answered.
    void commandBusyChanged(bool busy);
    // A request waits `ms` milliseconds for its turn in the server's budget;
    // said only when the wait passes a second.
    void budgetWait(int ms);

private:
    enum class Kind
    {
        Status,
        Command,
        Background
    };
    // Checks the address and port and hands the request to the engine.
    QString submit(Kind kind, const QByteArray& ip, const QByteArray& port, QByteArray packet,
                   std::function<void(const ExchangeResult&)> done);
    QString queueCommand(ConnectionMode mode, const QByteArray& ip, const QByteArray& port,
                         const QByteArray& password, const QByteArray& command,
                         CommandCallback done, bool background);
    void settle(Kind kind);

    std::shared_ptr<ExchangeEngine> m_engine;
    ServerBudgetRegistry& m_budgets;
    int m_readTimeout = kMinReadTimeout;
    AnswerLimits m_limits;
    std::set<ExchangeEngine::Ticket> m_tickets;
    int m_pendingCommands = 0;
    int m_pendingStatus = 0;
    int m_pendingBackground = 0;
    int m_answerSilence = AnswerEnd::kDefaultSilenceMs;
    quint32 m_heldAddress = 0; // the server whose socket the link keeps open
    quint16 m_heldPort = 0;
};

} // namespace ot
