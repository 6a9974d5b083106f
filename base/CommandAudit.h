// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The audit log's record of a command that left the program, and the one
// place of the process that keeps them. Every sender hands its record over
// once, when the exchange has ended; the sink writes it off the sender's
// thread.
namespace ot {

struct AuditedCommand
{
    QDateTime when;
    QString account; // who: the account and the host it ran on
    QString host;
    QByteArray serverName; // as stored; empty for a server given by address
    QByteArray ip;
    QByteArray port;
    QString mode;       // "rcon" or "mod"
    QByteArray command; // its secrets masked
    QString outcome;    // "answered", "incomplete", "refused password", "no answer", "failed: ..."
    QString sender;     // "main window", "overview", "command line", "watcher", "sync"
};

class CommandAuditSink
{
public:
    virtual ~CommandAuditSink() = default;
    virtual void audit(const AuditedCommand& command) = 0;
};

// The process's sink (none at first): records handed over while there is
// none are not kept.
void SetCommandAuditSink(CommandAuditSink* sink);
// Sets it back to none only when it is still `sink`.
void ClearCommandAuditSink(CommandAuditSink* sink);

// Fills in who and when (when not set), masks the command's secrets and
// hands it to the sink.
void AuditCommand(AuditedCommand command);

// The command as the audit log keeps it: the value after every password
// variable's name hidden, and a command that may set a secret in a way the
// masking cannot see (a vstr, a quoted word) hidden after its first word.
QByteArray AuditCommandText(const QByteArray& command);

// The account the program runs under and the host's name.
QString AuditAccount();
QString AuditHost();

} // namespace ot
