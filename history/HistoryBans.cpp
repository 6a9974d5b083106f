// SPDX-License-Identifier: GPL-3.0-or-later
// The shared ban list.
#include "HistoryImpl.h"

namespace ot::history {

// Keeps bans, the servers each applies to and the last outcome per ban and server in three tables
// tied by the ban's id. A ban is added in one transaction with its servers, after its block is
// brought to normal form and compared with the bans in force. Lifting only stamps the row, so
// bans() still returns lifted and expired bans and callers must test for themselves which are in
// force. A missing expiry or lift time is NULL in the table and an invalid QDateTime in a
// BanEntry.
WatchEdit PlayerHistory::addBan(BanEntry& entry)
{
    const std::optional<QByteArray> block = NormalBanBlock(entry.block);
    if (!block)
        return {WatchEdit::Result::NotValid};
    if (!isOpen())
        return {WatchEdit::Result::Failed};
    // This one time is both stored as the start and used to judge which older bans are still in
    // force.
    const QDateTime now = entry.added.isValid() ? entry.added : QDateTime::currentDateTimeUtc();
    for (const BanEntry& other : bans())
        if (other.block == *block && other.inForce(now))
            return {WatchEdit::Result::AlreadyListed};
    QSqlDatabase db = d->db();
    if (!db.transaction()) {
        d->error = db.lastError().text();
        return {WatchEdit::Result::Failed};
    }
    QSqlQuery add(db);
    add.prepare(QStringLiteral("INSERT INTO bans (block, name, reason, added_by, added, expires) "
                               "VALUES (?, ?, ?, ?, ?, ?)"));
    add.addBindValue(QString::fromLatin1(*block));
    add.addBindValue(TextValue(entry.name));
    add.addBindValue(TextValue(entry.reason));
    add.addBindValue(TextValue(entry.addedBy));
    add.addBindValue(Millis(now));
    add.addBindValue(entry.expires.isValid() ? Millis(entry.expires) : QVariant());
    bool ok = d->exec(add);
    // Read before the server rows are inserted, as they refer to it. After a failed insert the
    // value means nothing, but the loop below then stops before using it.
    const qint64 id = add.lastInsertId().toLongLong();
    QSqlQuery server(db);
    // A server named twice in the entry gives one row instead of failing the whole ban.
    server.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO ban_servers (ban_id, address, port) VALUES (?, ?, ?)"));
    for (const ServerKey& s : std::as_const(entry.servers)) {
        if (!ok)
            break;
        server.addBindValue(id);
        server.addBindValue(QString::fromLatin1(s.address));
        server.addBindValue(s.port);
        ok = d->exec(server);
    }
    // A failed statement has already left its error through exec(), so only a failed commit needs
    // its text saved, and that before the rollback can replace it.
    if (!ok || !db.commit()) {
        if (ok)
            d->error = db.lastError().text();
        db.rollback();
        return {WatchEdit::Result::Failed};
    }
    // The caller's entry changes only after the commit; on any failure it is as it was passed in.
    entry.id = id;
    entry.block = *block;
    entry.added = now;
    return {WatchEdit::Result::Done};
}

WatchEdit PlayerHistory::liftBan(qint64 id, const QDateTime& when)
{
    if (!isOpen())
        return {WatchEdit::Result::Failed};
    QSqlQuery q(d->db());
    // The conditions sit in the update itself, so testing and lifting are one step. A ban expiring
    // exactly at `when` counts as over: with expires 5000 and when 5000 it is not lifted, with
    // when 4999 it is.
    q.prepare(QStringLiteral("UPDATE bans SET lifted = ? WHERE id = ? AND lifted IS NULL AND "
                             "(expires IS NULL OR expires > ?)"));
    q.addBindValue(Millis(when));
    q.addBindValue(id);
    q.addBindValue(Millis(when));
    if (!d->exec(q))
        return {WatchEdit::Result::Failed};
    // No row changed means an unknown id, a ban already lifted or one already expired; the three
    // are not told apart.
    return {q.numRowsAffected() > 0 ? WatchEdit::Result::Done : WatchEdit::Result::NotListed};
}

QList<BanEntry> PlayerHistory::bans() const
{
    QList<BanEntry> out;
    if (!isOpen())
        return out;
    QSqlQuery q(d->db());
    if (!q.exec(QStringLiteral("SELECT id, block, name, reason, added_by, added, expires, lifted "
                               "FROM bans ORDER BY id"))) {
        d->error = q.lastError().text();
        return out;
    }
    // Maps a ban's id to its place in `out`, so one second query can hand out all servers without
    // a query per ban.
    QHash<qint64, qsizetype> index;
    while (q.next()) {
        BanEntry b;
        b.id = q.value(0).toLongLong();
        b.block = q.value(1).toString().toLatin1();
        b.name = q.value(2).toString();
        b.reason = q.value(3).toString();
        b.addedBy = q.value(4).toString();
        b.added = FromMillis(q.value(5));
        if (!q.value(6).isNull())
            b.expires = FromMillis(q.value(6));
        if (!q.value(7).isNull())
            b.lifted = FromMillis(q.value(7));
        // Must come before the append, while the size is still the place the ban is about to take.
        index.insert(b.id, out.size());
        out.append(b);
    }
    QSqlQuery servers(d->db());
    if (!servers.exec(QStringLiteral("SELECT ban_id, address, port FROM ban_servers "
                                     "ORDER BY ban_id, address, port"))) {
        // The bans read so far are returned with empty server lists; the error text is the only
        // sign of it.
        d->error = servers.lastError().text();
        return out;
    }
    while (servers.next())
        if (const auto at = index.constFind(servers.value(0).toLongLong()); at != index.cend())
            out[*at].servers.append(
                {servers.value(1).toString().toLatin1(), quint16(servers.value(2).toUInt())});
    return out;
}

bool PlayerHistory::setBanOutcome(qint64 id, const ServerKey& server, const QString& outcome,
                                  const QDateTime& when)
{
    if (!isOpen())
        return false;
    QSqlQuery q(d->db());
    // Replacing keeps one outcome per ban and server, the latest, provided the table has a unique
    // key on those three columns.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO ban_outcomes (ban_id, address, port, "
                             "outcome, at) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(id);
    q.addBindValue(QString::fromLatin1(server.address));
    q.addBindValue(server.port);
    q.addBindValue(TextValue(outcome));
    q.addBindValue(Millis(when));
    return d->exec(q);
}

// An empty text can mean a closed database, a failed query, no outcome recorded or an empty
// outcome stored.
QString PlayerHistory::banOutcome(qint64 id, const ServerKey& server) const
{
    if (!isOpen())
        return {};
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral(
        "SELECT outcome FROM ban_outcomes WHERE ban_id = ? AND address = ? AND port = ?"));
    q.addBindValue(id);
    q.addBindValue(QString::fromLatin1(server.address));
    q.addBindValue(server.port);
    if (!d->exec(q) || !q.next())
        return {};
    return q.value(0).toString();
}

} // namespace ot::history
