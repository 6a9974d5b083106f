// SPDX-License-Identifier: GPL-3.0-or-later
// The searches of the player history and what deletes from it.
#include "HistoryImpl.h"

#include "base/ColourCodes.h"
#include "base/TextHelpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ot::history {

namespace {

// The quoted FTS5 string for a name part: searched as it stands, never read
// as query syntax.
QString FtsPhrase(const QString& part)
{
    QString quoted = part;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

namespace {

// Whether the names that `names` (a query of name ids, one value) picks
// are so many that walking all sightings from the newest finds `limit` of
// theirs sooner than sorting all of theirs: with m of N names and S
// sightings, about limit * N / m rows against m * S / N.
bool IsBroadName(const QSqlDatabase& db, const QString& names, const QVariant& value, int limit)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT (SELECT max(id) FROM names), "
                               "(SELECT max(id) FROM sightings)")) ||
        !q.next())
        return false;
    const double total = q.value(0).toDouble();
    const double sightings = q.value(1).toDouble();
    if (total <= 0 || sightings <= 0)
        return false;
    const double threshold = total * std::sqrt(double(limit) / sightings);
    q.prepare(
        QStringLiteral("SELECT count(*) FROM (%1 LIMIT %2)").arg(names).arg(qint64(threshold) + 1));
    q.addBindValue(value);
    return q.exec() && q.next() && q.value(0).toDouble() > threshold;
}

} // namespace

QList<Sighting> PlayerHistory::search(const HistoryQuery& query) const
{
    QList<Sighting> out;
    if (!isOpen())
        return out;
    QStringList where;
    QVariantList values;
    // No stored name holds a NUL (the engine ends its texts there): one in
    // the part is dropped rather than finding nothing.
    QString typed = query.namePart;
    typed.remove(QChar(u'\0'));
    const QString part = FoldedName(StripColourCodes(typed).trimmed());
    bool broadName = false;
    if (!part.isEmpty()) {
        // Parts of three characters or more through the trigram index; a
        // shorter one has no trigram and is looked for in every name.
        const QString names =
            part.size() >= 3
                ? QStringLiteral("SELECT rowid FROM name_index WHERE name_index MATCH ?")
                : QStringLiteral("SELECT id FROM names WHERE instr(folded, ?) > 0");
        const QVariant value = part.size() >= 3 ? QVariant(FtsPhrase(part)) : QVariant(part);
        where << QStringLiteral("p.name_id IN (%1)").arg(names);
        values << value;
        broadName = IsBroadName(d->db(), names, value, std::max(1, query.limit));
    }
    if (query.address) {
        const QByteArray prefix = query.address->textPrefix();
        if (query.address->bits == 32) {
            where << QStringLiteral("s.address = ?");
            values << QString::fromLatin1(prefix);
        } else if (!prefix.isEmpty()) {
            // Every address that starts with "203.0.113.": up to the next
            // character after the dot.
            QByteArray end = prefix;
            end.back() = char(end.back() + 1);
            where << QStringLiteral("s.address >= ? AND s.address < ?");
            values << QString::fromLatin1(prefix) << QString::fromLatin1(end);
        }
    }
    if (query.server) {
        where << QStringLiteral("sv.address = ? AND sv.port = ?");
        values << QString::fromLatin1(query.server->address) << query.server->port;
    }
    if (query.from.isValid()) {
        where << QStringLiteral("s.last_seen >= ?");
        values << Millis(query.from);
    }
    if (query.to.isValid()) {
        // No sighting that began by `to` ends later than the longest one
        // lasted: a bound the index by last seen can walk from.
        where << QStringLiteral("s.first_seen <= ? AND s.last_seen <= ?");
        values << Millis(query.to) << query.to.toMSecsSinceEpoch() + d->longestSighting();
    }
    // A name part that many players share, or only a server or dates, is
    // answered by walking the sightings from the newest (or from the end of
    // the dates) until the limit is reached; a rarer name or an address by
    // their own sightings, sorted.
    const bool walk = broadName || (part.isEmpty() && !query.address);
    QString sql =
        QStringLiteral(
            "SELECT p.name, p.clean, sv.address, sv.port, s.address, s.slot, s.first_seen, "
            "s.last_seen, (SELECT sum(t.last_seen - t.first_seen) FROM sightings t WHERE "
            "t.player_id = p.id) FROM sightings s %1 players p ON p.id = s.player_id JOIN servers "
            "sv ON sv.id = p.server_id")
            .arg(walk ? QStringLiteral("INDEXED BY sightings_last_seen CROSS JOIN")
                      : QStringLiteral("JOIN"));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY s.last_seen DESC, s.id DESC LIMIT ?");
    values << std::max(1, query.limit);

    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!d->exec(q))
        return out;
    while (q.next()) {
        Sighting s;
        s.name = q.value(0).toByteArray();
        s.cleanName = q.value(1).toString();
        s.server = {q.value(2).toString().toLatin1(), quint16(q.value(3).toUInt())};
        s.address = q.value(4).toString().toLatin1();
        s.slot = q.value(5).isNull() ? -1 : q.value(5).toInt();
        s.firstSeen = FromMillis(q.value(6));
        s.lastSeen = FromMillis(q.value(7));
        s.totalMs = q.value(8).toLongLong();
        out.append(s);
    }
    return out;
}

AlsoSeenAs PlayerHistory::alsoSeenAs(const Sighting& sighting) const
{
    AlsoSeenAs out;
    if (!isOpen())
        return out;
    const QString folded = FoldedName(sighting.cleanName);
    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT DISTINCT s.address FROM names n JOIN players p ON "
                             "p.name_id = n.id JOIN sightings s ON s.player_id = p.id WHERE "
                             "n.folded = ? AND s.address IS NOT NULL ORDER BY s.address"));
    q.addBindValue(folded);
    if (!d->exec(q))
        return out;
    QStringList addresses;
    while (q.next())
        addresses << q.value(0).toString();
    if (!sighting.address.isEmpty() && !addresses.contains(QString::fromLatin1(sighting.address)))
        addresses << QString::fromLatin1(sighting.address);
    for (const QString& address : std::as_const(addresses))
        if (address != QString::fromLatin1(sighting.address))
            out.addresses << address.toLatin1();
    if (addresses.isEmpty())
        return out;
    QStringList marks;
    for (qsizetype i = 0; i < addresses.size(); ++i)
        marks << QStringLiteral("?");
    q.prepare(QStringLiteral("SELECT DISTINCT p.clean FROM sightings s JOIN players p ON p.id = "
                             "s.player_id JOIN names n ON n.id = p.name_id WHERE s.address IN "
                             "(%1) AND n.folded <> ? ORDER BY p.clean")
                  .arg(marks.join(u',')));
    for (const QString& address : std::as_const(addresses))
        q.addBindValue(address);
    q.addBindValue(folded);
    if (!d->exec(q))
        return out;
    while (q.next())
        out.names << q.value(0).toString();
    return out;
}

namespace {

// Runs a delete of sightings and then of what no sighting needs any more,
// in one transaction; the sightings deleted, or -1.
int DeleteSightings(QSqlDatabase database, const QString& sql, const QVariantList& values,
                    QString* error)
{
    if (!database.transaction()) {
        *error = database.lastError().text();
        return -1;
    }
    QSqlQuery q(database);
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        *error = q.lastError().text();
        database.rollback();
        return -1;
    }
    const int deleted = q.numRowsAffected();
    q.finish();
    QSqlQuery orphans(database);
    if (!orphans.exec(QStringLiteral("DELETE FROM players WHERE NOT EXISTS "
                                     "(SELECT 1 FROM sightings WHERE player_id = players.id)")) ||
        !orphans.exec(QStringLiteral("DELETE FROM names WHERE NOT EXISTS "
                                     "(SELECT 1 FROM players WHERE name_id = names.id)")) ||
        !orphans.exec(QStringLiteral("DELETE FROM servers WHERE NOT EXISTS "
                                     "(SELECT 1 FROM players WHERE server_id = servers.id)"))) {
        *error = orphans.lastError().text();
        database.rollback();
        return -1;
    }
    if (!database.commit()) {
        *error = database.lastError().text();
        database.rollback();
        return -1;
    }
    return deleted;
}

} // namespace

int PlayerHistory::purge(const QDateTime& now, int retentionDays)
{
    if (!isOpen())
        return 0;
    d->forgetCaches();
    const qint64 limit = now.toMSecsSinceEpoch() - qint64(std::max(0, retentionDays)) * 86400000;
    QSqlQuery audit(d->db());
    audit.prepare(QStringLiteral("DELETE FROM audit WHERE at < ?"));
    audit.addBindValue(limit);
    if (!d->exec(audit))
        return 0;
    return std::max(0, DeleteSightings(d->db(),
                                       QStringLiteral("DELETE FROM sightings WHERE last_seen < ?"),
                                       {QVariant(limit)}, &d->error));
}

qint64 PlayerHistory::usedBytes() const
{
    if (!isOpen())
        return 0;
    QSqlQuery q(d->db());
    qint64 pages = 0;
    qint64 size = 0;
    if (q.exec(QStringLiteral("PRAGMA page_count")) && q.next())
        pages = q.value(0).toLongLong();
    if (q.exec(QStringLiteral("PRAGMA freelist_count")) && q.next())
        pages -= q.value(0).toLongLong();
    if (q.exec(QStringLiteral("PRAGMA page_size")) && q.next())
        size = q.value(0).toLongLong();
    return std::max<qint64>(0, pages) * size;
}

int PlayerHistory::trimTo(qint64 bytes)
{
    if (!isOpen())
        return 0;
    int total = 0;
    // Deleted rows free whole pages only once their neighbours go too: a
    // share of the sightings at a time, as much as the excess, and again.
    for (int round = 0; round < 50; ++round) {
        const qint64 used = usedBytes();
        if (used <= bytes)
            break;
        QSqlQuery q(d->db());
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sightings")) || !q.next())
            break;
        const qint64 sightings = q.value(0).toLongLong();
        if (sightings == 0)
            break;
        q.finish();
        const qint64 share =
            std::max<qint64>(100, qint64(double(sightings) * double(used - bytes) / double(used)));
        d->forgetCaches();
        const int gone = DeleteSightings(
            d->db(),
            QStringLiteral("DELETE FROM sightings WHERE id IN (SELECT id FROM sightings INDEXED BY "
                           "sightings_last_seen ORDER BY last_seen LIMIT ?)"),
            {QVariant(share)}, &d->error);
        if (gone <= 0)
            break;
        total += gone;
        // The name index marks deletions with entries of its own: merged,
        // its pages go free too.
        d->exec(QStringLiteral("INSERT INTO name_index(name_index) VALUES ('optimize')"));
    }
    // The log of these deletions is as large as what they freed: folded
    // into the file and emptied, so the file and its log stay near the bound.
    if (total > 0)
        d->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return total;
}

int PlayerHistory::forgetName(const QString& name)
{
    if (!isOpen())
        return 0;
    d->forgetCaches();
    // Not trimmed: "Bob " is another name than "Bob".
    const QString folded = FoldedName(CleanName(name.toLatin1()));
    return std::max(
        0,
        DeleteSightings(
            d->db(),
            QStringLiteral(
                "DELETE FROM sightings WHERE player_id IN "
                "(SELECT p.id FROM players p JOIN names n ON n.id = p.name_id WHERE n.folded = ?)"),
            {QVariant(folded)}, &d->error));
}

int PlayerHistory::forgetAddress(const QByteArray& address)
{
    if (!isOpen())
        return 0;
    d->forgetCaches();
    return std::max(
        0, DeleteSightings(d->db(), QStringLiteral("DELETE FROM sightings WHERE address = ?"),
                           {QVariant(QString::fromLatin1(PlainAddressText(address)))}, &d->error));
}

} // namespace ot::history
