// SPDX-License-Identifier: GPL-3.0-or-later
// The watchlist's storage beside the player history.
#include "HistoryImpl.h"

namespace ot::history {

// Stores the watchlist in the history database and moves it in and out as CSV. Single additions
// and CSV rows go through the same insert helper, which normalizes the pattern, looks for an entry
// that already has it and then writes the row; a change makes the same checks around an update.
// Changes and imports each run in a transaction, so a failure part way leaves the stored list as
// it was. Outcomes come back as result codes, with error text kept in the shared `d->error` or,
// for imports, in the returned result.
QList<WatchEntry> PlayerHistory::watchlist() const
{
    QList<WatchEntry> out;
    if (!isOpen())
        return out;
    QSqlQuery q(d->db());
    if (!q.exec(QStringLiteral("SELECT id, kind, pattern, note, added FROM watchlist ORDER BY id")))
        return out;
    while (q.next()) {
        // Any stored kind other than "address" reads back as a name.
        out.append({q.value(0).toLongLong(),
                    q.value(1).toString() == QLatin1String("address") ? WatchEntry::Kind::Address
                                                                      : WatchEntry::Kind::Name,
                    q.value(2).toString(), q.value(3).toString(), FromMillis(q.value(4))});
    }
    return out;
}

namespace {

using Result = WatchEdit::Result;

QString KindColumn(WatchEntry::Kind kind)
{
    return kind == WatchEntry::Kind::Address ? QStringLiteral("address") : QStringLiteral("name");
}

// Whether an entry other than `except` has the pattern (already normalized);
// names match in any case, so one in another case is listed already.
Result CheckListed(QSqlDatabase database, WatchEntry::Kind kind, const QString& pattern,
                   qint64 except, QString* error)
{
    QSqlQuery q(database);
    q.prepare(QStringLiteral("SELECT id, pattern FROM watchlist WHERE kind = ?"));
    q.addBindValue(KindColumn(kind));
    if (!q.exec()) {
        *error = q.lastError().text();
        return Result::Failed;
    }
    const QString folded = FoldedName(pattern);
    while (q.next()) {
        // An entry being changed must not count as its own duplicate.
        if (q.value(0).toLongLong() == except)
            continue;
        const QString other = q.value(1).toString();
        // With "RedFox" listed, the name "redfox" folds to the same text and is a duplicate. The
        // table's UNIQUE (kind, pattern) compares exact text and would let it in. Addresses are
        // compared as they stand.
        if (kind == WatchEntry::Kind::Name ? FoldedName(other) == folded : other == pattern)
            return Result::AlreadyListed;
    }
    return Result::Done;
}

// Inserts one entry.
Result InsertWatch(QSqlDatabase database, const WatchEntry& entry, QString* error)
{
    const QString pattern = NormalizedWatchPattern(entry.kind, entry.pattern);
    if (pattern.isEmpty()) {
        *error = QStringLiteral("\"%1\" is not a valid pattern").arg(entry.pattern);
        return Result::NotValid;
    }
    // SQLite numbers these rows from 1, so passing 0 exempts no entry.
    if (const Result listed = CheckListed(database, entry.kind, pattern, 0, error);
        listed != Result::Done)
        return listed;
    QSqlQuery q(database);
    q.prepare(QStringLiteral("INSERT OR IGNORE INTO watchlist (kind, pattern, note, added) "
                             "VALUES (?, ?, ?, ?)"));
    q.addBindValue(KindColumn(entry.kind));
    q.addBindValue(pattern);
    // Never NULL: the column is NOT NULL, and OR IGNORE would drop the row.
    q.addBindValue(entry.note.isNull() ? QStringLiteral("") : entry.note);
    // An entry without a valid date counts as added now.
    q.addBindValue(entry.added.isValid() ? entry.added.toMSecsSinceEpoch()
                                         : QDateTime::currentMSecsSinceEpoch());
    if (!q.exec()) {
        *error = q.lastError().text();
        return Result::Failed;
    }
    // OR IGNORE turns a clash with the UNIQUE constraint into a successful statement that affects
    // no row, so the row count tells the two apart.
    return q.numRowsAffected() > 0 ? Result::Done : Result::AlreadyListed;
}

} // namespace

WatchEdit PlayerHistory::addWatch(const WatchEntry& entry)
{
    d->error.clear();
    if (!isOpen()) {
        d->error = QStringLiteral("The player history is not open");
        return {Result::Failed};
    }
    return {InsertWatch(d->db(), entry, &d->error)};
}

// Rewrites the kind, pattern and note of entry `id`; its added time stays. The duplicate check and
// the update share one transaction.
WatchEdit PlayerHistory::changeWatch(qint64 id, const WatchEntry& entry)
{
    d->error.clear();
    const QString pattern = NormalizedWatchPattern(entry.kind, entry.pattern);
    if (pattern.isEmpty())
        return {Result::NotValid};
    if (!isOpen()) {
        d->error = QStringLiteral("The player history is not open");
        return {Result::Failed};
    }
    QSqlDatabase database = d->db();
    if (!database.transaction()) {
        d->error = database.lastError().text();
        return {Result::Failed};
    }
    // Every return after the transaction has begun must go through here, or it would stay open on
    // the connection. A failed commit turns Done into Failed.
    const auto done = [&](Result result) {
        if (result != Result::Done)
            database.rollback();
        else if (!database.commit()) {
            d->error = database.lastError().text();
            database.rollback();
            result = Result::Failed;
        }
        return WatchEdit{result};
    };
    // Passing `id` lets an entry keep its pattern while only its note or the case of its name
    // changes.
    if (const Result listed = CheckListed(database, entry.kind, pattern, id, &d->error);
        listed != Result::Done)
        return done(listed);
    QSqlQuery q(database);
    q.prepare(QStringLiteral("UPDATE watchlist SET kind = ?, pattern = ?, note = ? WHERE id = ?"));
    q.addBindValue(KindColumn(entry.kind));
    q.addBindValue(pattern);
    q.addBindValue(entry.note.isNull() ? QStringLiteral("") : entry.note);
    q.addBindValue(id);
    if (!q.exec()) {
        d->error = q.lastError().text();
        return done(Result::Failed);
    }
    // SQLite counts rows matched by WHERE even when their values stay the same, so zero means that
    // no entry has this id.
    return done(q.numRowsAffected() > 0 ? Result::Done : Result::NotListed);
}

bool PlayerHistory::removeWatch(qint64 id)
{
    d->error.clear();
    if (!isOpen())
        return false;
    QSqlQuery q(d->db());
    q.prepare(QStringLiteral("DELETE FROM watchlist WHERE id = ?"));
    q.addBindValue(id);
    // An id that matches no entry gives false too, just as a failed delete does.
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
    // One unreadable row refuses the whole import before the database is touched.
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
    // Each insert sees the rows before it, so a pattern repeated within the file is added once and
    // then counted as already there.
    for (const WatchEntry& entry : read.entries) {
        const Result added = InsertWatch(database, entry, &d->error);
        if (added != Result::Done && added != Result::AlreadyListed) {
            database.rollback();
            // The rollback also undoes the rows inserted so far, hence the zero counts.
            return WatchImportResult{0, 0, {d->error}};
        }
        result.added += added == Result::Done;
        result.alreadyThere += added == Result::AlreadyListed;
    }
    if (!database.commit()) {
        database.rollback();
        return WatchImportResult{0, 0, {database.lastError().text()}};
    }
    return result;
}

} // namespace ot::history
