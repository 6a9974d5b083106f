// SPDX-License-Identifier: GPL-3.0-or-later
// The audit log of sent commands and each server's choice of ban list.
#include "HistoryImpl.h"

#include "base/CommandAudit.h"

namespace ot::history {

// Writes each sent command as a row of the audit table, reads those rows back in time order, and
// keeps one row per server with the ban list chosen for it. Values are bound by position, so the
// column list, the binds and the column numbers read in auditLog() must stay in the same order. A
// closed or failing database gives false from the writers and an empty log or the default method
// from the readers. The text of a failed statement's error is kept in the shared state by exec().
bool PlayerHistory::recordAudit(const AuditedCommand& c)
{
    if (!isOpen())
        return false;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral(
        "INSERT INTO audit (at, account, host, server_name, address, port, mode, command, "
        "outcome, sender) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(Millis(c.when));
    q.addBindValue(TextValue(c.account));
    q.addBindValue(TextValue(c.host));
    q.addBindValue(BlobValue(c.serverName));
    q.addBindValue(TextValue(QString::fromLatin1(c.ip)));
    q.addBindValue(TextValue(QString::fromLatin1(c.port)));
    q.addBindValue(TextValue(c.mode));
    q.addBindValue(BlobValue(c.command));
    q.addBindValue(TextValue(c.outcome));
    q.addBindValue(TextValue(c.sender));
    return d->exec(q);
}

QList<AuditedCommand> PlayerHistory::auditLog(const QDateTime& since,
                                              const QByteArray& server) const
{
    QList<AuditedCommand> out;
    if (!isOpen())
        return out;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral(
        "SELECT at, account, host, server_name, address, port, mode, command, outcome, sender "
        "FROM audit WHERE at >= ? AND (? OR CAST(server_name AS TEXT) = ? OR "
        "address || ':' || port = ?) ORDER BY at, id"));
    const QString serverText = QString::fromLatin1(server);
    // An invalid `since` becomes 0, the epoch, so the log is read from its start.
    q.addBindValue(since.isValid() ? since.toMSecsSinceEpoch() : qint64(0));
    q.addBindValue(server.isEmpty() ? 1 : 0);
    q.addBindValue(serverText);
    q.addBindValue(serverText);
    if (!d->exec(q))
        return out;
    while (q.next()) {
        AuditedCommand c;
        c.when = FromMillis(q.value(0));
        c.account = q.value(1).toString();
        c.host = q.value(2).toString();
        c.serverName = q.value(3).toByteArray();
        c.ip = q.value(4).toString().toLatin1();
        c.port = q.value(5).toString().toLatin1();
        c.mode = q.value(6).toString();
        c.command = q.value(7).toByteArray();
        c.outcome = q.value(8).toString();
        c.sender = q.value(9).toString();
        out.append(c);
    }
    return out;
}

// The default also stands in for a server without a row and for a stored name that
// BanMethodFromName() does not know.
BanMethod PlayerHistory::banMethod(const ServerKey& server) const
{
    if (!isOpen())
        return kDefaultBanMethod;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral("SELECT method FROM ban_methods WHERE address = ? AND port = ?"));
    q.addBindValue(QString::fromLatin1(server.address));
    q.addBindValue(server.port);
    if (!d->exec(q) || !q.next())
        return kDefaultBanMethod;
    return BanMethodFromName(q.value(0).toString()).value_or(kDefaultBanMethod);
}

bool PlayerHistory::setBanMethod(const ServerKey& server, BanMethod method)
{
    if (!isOpen())
        return false;
    QSqlQuery q(d->db());
    // The conflict clause needs a unique key on address and port; a second choice for the same
    // server overwrites the first.
    q.prepare(QStringLiteral("INSERT INTO ban_methods (address, port, method) VALUES (?, ?, ?) "
                             "ON CONFLICT (address, port) DO UPDATE SET method = excluded.method"));
    q.addBindValue(QString::fromLatin1(server.address));
    q.addBindValue(server.port);
    q.addBindValue(BanMethodName(method));
    return d->exec(q);
}

} // namespace ot::history
