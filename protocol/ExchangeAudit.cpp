// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExchangeAudit.h"

#include "ReplyText.h"

namespace ot {

// Turns an ended exchange into one audit record. AuditExchange() copies the address, mode and
// command and takes the outcome from ExchangeOutcomeText(), which recognises a refused password by
// the cleaned answer.
bool IsBadPasswordAnswer(const QByteArray& cleaned)
{
    const QByteArray text = cleaned.trimmed();
    return text == "Bad rconpassword." || text == "Bad modpassword.";
}

QString ExchangeOutcomeText(const CommandExchange& exchange)
{
    // The order matters: an offline exchange may carry an error text as well, and would otherwise
    // be logged as failed.
    if (exchange.offline)
        return QStringLiteral("offline");
    if (!exchange.error.isEmpty())
        return QStringLiteral("failed: ") + exchange.error;
    switch (exchange.outcome) {
    case ReplyOutcome::Empty:
        return QStringLiteral("no answer");
    case ReplyOutcome::Incomplete:
        return QStringLiteral("incomplete");
    case ReplyOutcome::Complete:
        break;
    }
    // The answer is cleaned first, because the comparison is with the whole bare line and a print
    // prefix would defeat it.
    return IsBadPasswordAnswer(CleanReply(exchange.reply)) ? QStringLiteral("refused password")
                                                           : QStringLiteral("answered");
}

void AuditExchange(const CommandExchange& exchange, const QByteArray& serverName,
                   const QString& sender)
{
    AuditedCommand c;
    c.serverName = serverName;
    c.ip = exchange.ip;
    c.port = exchange.port;
    c.mode = exchange.mode == ConnectionMode::Rcon ? QStringLiteral("rcon") : QStringLiteral("mod");
    c.command = exchange.command;
    c.outcome = ExchangeOutcomeText(exchange);
    c.sender = sender;
    AuditCommand(c);
}

} // namespace ot
