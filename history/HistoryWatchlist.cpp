// SPDX-License-Identifier: GPL-3.0-or-later
// The watchlist's storage beside the player history.
#include "HistoryImpl.h"

namespace ot::history {

QList<WatchEntry> PlayerHistory::watchlist() const
{
    QList<WatchEntry> out;
    if (!isOpen())
        return out;
    QSqlQuery q(d->db());
    if (!q.exec(QStringLiteral("SELECT id, kind, pattern, note, added FROM watchlist ORDER BY id")))
        return out;
    while (q.next()) {
        out.append({q.value(0).toLongLong(),
                    q.value(1).toString() == QLatin1String("address") ? WatchEntry::Kind::Address
                                                                      : WatchEntry::Kind::Name,
                    q.value(2).toString(), q.value(3).toString(), FromMillis(q.value(4))});
    }
    return out;
}

namespace {

// Inserts one entry; 1 added, 0 already listed, -1 an error.
int InsertWatch(QSqlDatabase database, const WatchEntry& entry, QString* error)
{
    const QString pattern = NormalizedWatchPattern(entry.kind, entry.pattern);
    if (pattern.isEmpty()) {
        *error = QStringLiteral("\"%1\" is not a valid pattern").arg(entry.pattern);
        return -1;
    }
    QSqlQuery q(database);
    // Names match in any case, so one in another case is already listed.
    if (entry.kind == WatchEntry::Kind::Name) {
        if (!q.exec(QStringLiteral("SELECT pattern FROM watchlist WHERE kind = 'name'"))) {
            *error = q.lastError().text();
            return -1;
        }
        const QString folded = FoldedName(pattern);
        while (q.next())
            if (FoldedName(q.value(0).toString()) == folded)
                return 0;
    }
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO watchlist (kind, pattern, note, added) "
                             "VALUES (?, ?, ?, ?)"));
    q.addBindValue(entry.kind == WatchEntry::Kind::Address ? QStringLiteral("address")
                                                           : QStringLiteral("name"));
    q.addBindValue(pattern);
    // Never NULL: the column is NOT NULL, and OR IGNORE would drop the row.
    q.addBindValue(entry.note.isNull() ? QStringLiteral("") : entry.note);
    q.addBindValue(entry.added.isValid() ? entry.added.toMSecsSinceEpoch()
                                         : QDateTime::currentMSecsSinceEpoch());
    if (!q.exec()) {
        *error = q.lastError().text();
        return -1;
    }
    return q.numRowsAffected() > 0 ? 1 : 0;
}

} // namespace

bool PlayerHistory::addWatch(const WatchEntry& entry)
{
    d->error.clear();
    return isOpen() && InsertWatch(d->db(), entry, &d->error) == 1;
}

bool PlayerHistory::removeWatch(qint64 id)
{
    d->error.clear();
    if (!isOpen())
        return false;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral("DELETE FROM watchlist WHERE id = ?"));
    q.addBindValue(id);
    return d->exec(q) && q.numRowsAffected() > 0;
}

QByteArray PlayerHistory::exportWatchlist() const
{
    return WatchlistCsv(watchlist());
}

WatchImportResult PlayerHistory::importWatchlist(const QByteArray& csv)
{
    WatchImportResult result;
    const WatchCsvRead read = ReadWatchlistCsv(csv);
    result.errors = read.errors;
    if (!result.errors.isEmpty())
        return result;
    if (!isOpen()) {
        result.errors << QStringLiteral("The player history is not open");
        return result;
    }
    QSqlDatabase database = d->db();
    if (!database.transaction()) {
        result.errors << database.lastError().text();
        return result;
    }
    for (const WatchEntry& entry : read.entries) {
        const int added = InsertWatch(database, entry, &d->error);
        if (added < 0) {
            database.rollback();
            return WatchImportResult{0, 0, {d->error}};
        }
        result.added += added;
        result.alreadyThere += added == 0;
    }
    if (!database.commit()) {
        database.rollback();
        return WatchImportResult{0, 0, {database.lastError().text()}};
    }
    return result;
}

} // namespace ot::history
