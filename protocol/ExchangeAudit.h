// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerLink.h"

#include "base/CommandAudit.h"

// How an ended exchange goes into the audit log: one rule for every sender.
namespace ot {

// The server's refusal of the password: its whole answer is this one line.
bool IsBadPasswordAnswer(const QByteArray& cleaned);

// "answered", "incomplete", "refused password", "no answer", "offline" or
// "failed: <why>".
QString ExchangeOutcomeText(const CommandExchange& exchange);

// Hands the ended exchange, sent by `sender` to the server stored as
// `serverName`, to the process's audit sink.
void AuditExchange(const CommandExchange& exchange, const QByteArray& serverName,
                   const QString& sender);

} // namespace ot
