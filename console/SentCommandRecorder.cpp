// SPDX-License-Identifier: GPL-3.0-or-later
#include "SentCommandRecorder.h"

#include "base/SecretCommand.h"
#include "protocol/ExchangeAudit.h"
#include "storage/CommandHistory.h"
#include "storage/ProgramSettings.h"

namespace ot {

// Hands what was sent and what came back to the command history, the audit log and the session
// log, and turns a failed write into a text for the user. The history and the session log are each
// behind a setting and a check for secrets. An empty text means either that the write went well or
// that the record was left out on purpose.
SentCommandRecorder::SentCommandRecorder(CommandHistory& history, const ProgramSettings& settings)
    : m_history(history), m_settings(settings)
{
}

QString SentCommandRecorder::historyFailure(const QString& error)
{
    return QStringLiteral("The command history could not be saved.\n") + error;
}

QString SentCommandRecorder::logFailure(const QString& error)
{
    return QStringLiteral("The session log could not be written.\n") + error;
}

QString SentCommandRecorder::commandSent(const QByteArray& ip, const QByteArray& port,
                                         const QByteArray& command)
{
    if (!m_settings.commandHistory || CarriesSecret(command))
        return {};
    const WriteResult result = m_history.add(CommandHistory::serverKey(ip, port), command);
    return result.ok() ? QString() : historyFailure(result.error);
}

QString SentCommandRecorder::exchangeDone(const QByteArray& serverName,
                                          const CommandExchange& exchange, const QDateTime& when)
{
    // Ahead of the early return, so an exchange is audited even with the session log off or a
    // secret in the command.
    AuditExchange(exchange, serverName, m_sender);
    if (!m_settings.sessionLog || CarriesSecret(exchange.command))
        return {};
    const WriteResult result = m_log.writeExchange(serverName, exchange, when);
    return result.ok() ? QString() : logFailure(result.error);
}

QString SentCommandRecorder::record(const QByteArray& serverName, const CommandExchange& exchange)
{
    // Both calls run before either text is looked at, so a failed history write does not keep the
    // exchange out of the log.
    const QString history = commandSent(exchange.ip, exchange.port, exchange.command);
    const QString log = exchangeDone(serverName, exchange);
    // When both fail, only the history's text is returned.
    return history.isEmpty() ? log : history;
}

QString SentCommandRecorder::localLines(const QByteArray& serverName, const QByteArray& ip,
                                        const QByteArray& port, const QByteArray& lines,
                                        const QDateTime& when)
{
    // The check for secrets in these lines is made in SessionLog::writeLines.
    if (!m_settings.sessionLog)
        return {};
    const WriteResult result = m_log.writeLines(serverName, ip, port, lines, when);
    return result.ok() ? QString() : logFailure(result.error);
}

} // namespace ot
