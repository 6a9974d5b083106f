// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistorySchema.h"

#include "PlayerHistory.h"

#include "protocol/PlayerDetails.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace ot::history {

namespace {

// A step done here rather than in SQL: SQLite's lower() folds ASCII only.
constexpr char kFoldNames[] = "-- fold the names";

// Fills names from the players and points each player at its folded name. Players whose names fold
// alike share one row: the insert is ignored for the second of them, and the select finds the id
// either way. Returns the error text, or an empty string when all went well.
QString FoldNames(QSqlDatabase& db)
{
    QSqlQuery read(db);
    QSqlQuery add(db);
    QSqlQuery find(db);
    QSqlQuery link(db);
    // The conditions stop at the first failure, so the joined error texts below come down to that
    // of the statement that failed.
    if (!read.exec(QStringLiteral("SELECT id, clean FROM players")) ||
        !add.prepare(QStringLiteral("INSERT OR IGNORE INTO names (folded) VALUES (?)")) ||
        !find.prepare(QStringLiteral("SELECT id FROM names WHERE folded = ?")) ||
        !link.prepare(QStringLiteral("UPDATE players SET name_id = ? WHERE id = ?")))
        return read.lastError().text() + add.lastError().text() + find.lastError().text() +
               link.lastError().text();
    while (read.next()) {
        const QString folded = FoldedName(read.value(1).toString());
        add.addBindValue(folded);
        find.addBindValue(folded);
        if (!add.exec() || !find.exec() || !find.next())
            return add.lastError().text() + find.lastError().text();
        link.addBindValue(find.value(0));
        link.addBindValue(read.value(0));
        // The id has been bound by now, so the select can be closed before the next round runs it
        // again.
        find.finish();
        if (!link.exec())
            return link.lastError().text();
    }
    return {};
}

// Another step done here: which names carried colour codes is a rule of the
// program, not of SQL.
constexpr char kMergeCleanedDuplicates[] = "-- merge the cleaned duplicates";

// The main window once recorded the player table's names (colour codes
// removed) while the overview recorded them as sent, so one player on one
// server could be two: "RedFox" and "^1Red^7Fox". Each sighting of the
// cleaned one that overlaps in time a sighting of a coloured one with the
// same cleaned name is folded into that sighting (its times widened, its
// slot and address kept where the other had none); a cleaned player left
// without sightings goes.
QString MergeCleanedDuplicates(QSqlDatabase& db)
{
    struct Player
    {
        qint64 id = 0;
        bool coloured = false;
    };
    QSqlQuery read(db);
    if (!read.exec(QStringLiteral("SELECT id, server_id, name, clean FROM players")))
        return read.lastError().text();
    // Per server and cleaned name, its players.
    QHash<QPair<qint64, QString>, QList<Player>> groups;
    while (read.next()) {
        const QByteArray name = read.value(2).toByteArray();
        groups[{read.value(1).toLongLong(), read.value(3).toString()}].append(
            {read.value(0).toLongLong(), PlayerTableName(name) != name});
    }
    read.finish();
    QSqlQuery plainSightings(db);
    QSqlQuery overlapping(db);
    QSqlQuery widen(db);
    QSqlQuery drop(db);
    if (!plainSightings.prepare(QStringLiteral("SELECT id, first_seen, last_seen, slot, address "
                                               "FROM sightings WHERE player_id = ?")) ||
        !overlapping.prepare(QStringLiteral(
            "SELECT id FROM sightings WHERE player_id = ? AND first_seen <= ? AND last_seen >= ? "
            "ORDER BY first_seen LIMIT 1")) ||
        !widen.prepare(QStringLiteral(
            "UPDATE sightings SET first_seen = min(first_seen, ?), last_seen = max(last_seen, ?), "
            "slot = coalesce(slot, ?), address = coalesce(address, ?) WHERE id = ?")) ||
        !drop.prepare(QStringLiteral("DELETE FROM sightings WHERE id = ?")))
        return plainSightings.lastError().text() + overlapping.lastError().text() +
               widen.lastError().text() + drop.lastError().text();
    for (const QList<Player>& group : std::as_const(groups)) {
        if (group.size() < 2)
            continue;
        for (const Player& plain : group) {
            if (plain.coloured)
                continue;
            plainSightings.addBindValue(plain.id);
            if (!plainSightings.exec())
                return plainSightings.lastError().text();
            QList<QVariantList> sightings;
            while (plainSightings.next())
                sightings.append({plainSightings.value(0), plainSightings.value(1),
                                  plainSightings.value(2), plainSightings.value(3),
                                  plainSightings.value(4)});
            plainSightings.finish();
            for (const QVariantList& sighting : std::as_const(sightings)) {
                for (const Player& coloured : group) {
                    if (!coloured.coloured)
                        continue;
                    overlapping.addBindValue(coloured.id);
                    overlapping.addBindValue(sighting[2]);
                    overlapping.addBindValue(sighting[1]);
                    if (!overlapping.exec())
                        return overlapping.lastError().text();
                    if (!overlapping.next())
                        continue;
                    const QVariant into = overlapping.value(0);
                    overlapping.finish();
                    widen.addBindValue(sighting[1]);
                    widen.addBindValue(sighting[2]);
                    widen.addBindValue(sighting[3]);
                    widen.addBindValue(sighting[4]);
                    widen.addBindValue(into);
                    drop.addBindValue(sighting[0]);
                    if (!widen.exec() || !drop.exec())
                        return widen.lastError().text() + drop.lastError().text();
                    break;
                }
            }
        }
    }
    QSqlQuery orphans(db);
    if (!orphans.exec(QStringLiteral("DELETE FROM players WHERE NOT EXISTS "
                                     "(SELECT 1 FROM sightings WHERE player_id = players.id)")))
        return orphans.lastError().text();
    return {};
}

const QStringList& SchemaVersion3()
{
    static const QStringList steps{QString::fromLatin1(kMergeCleanedDuplicates)};
    return steps;
}

// The order counts. The names table and the name_id column must exist before the fold step fills
// them, and the trigram index is filled from names after that. The triggers come last because they
// keep the index in step from then on; had they existed during the fold, the fill would enter each
// name a second time.
const QStringList& SchemaVersion2()
{
    static const QStringList steps{
        QStringLiteral("CREATE INDEX sightings_address ON sightings(address)"),
        QStringLiteral("CREATE INDEX sightings_last_seen ON sightings(last_seen)"),
        // Each name once, case-folded (a name is a player of its own on every
        // server): searches, "also seen as" and "forget" compare these, and
        // a short part scans them instead of every player.
        QStringLiteral("CREATE TABLE names (id INTEGER PRIMARY KEY, folded TEXT NOT NULL UNIQUE)"),
        QStringLiteral("ALTER TABLE players ADD COLUMN name_id INTEGER NOT NULL DEFAULT 0"),
        QString::fromLatin1(kFoldNames),
        QStringLiteral("CREATE INDEX players_name ON players(name_id)"),
        // Parts of three characters or more are found through the trigram
        // index instead of a scan of every name.
        QStringLiteral("CREATE VIRTUAL TABLE name_index USING fts5(folded, content='names', "
                       "content_rowid='id', tokenize='trigram')"),
        QStringLiteral("INSERT INTO name_index(rowid, folded) SELECT id, folded FROM names"),
        QStringLiteral("CREATE TRIGGER names_added AFTER INSERT ON names BEGIN "
                       "INSERT INTO name_index(rowid, folded) VALUES (new.id, new.folded); END"),
        QStringLiteral("CREATE TRIGGER names_removed AFTER DELETE ON names BEGIN "
                       "INSERT INTO name_index(name_index, rowid, folded) "
                       "VALUES ('delete', old.id, old.folded); END"),
        QStringLiteral("CREATE TABLE watchlist (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, "
                       "pattern TEXT NOT NULL, note TEXT NOT NULL DEFAULT '', "
                       "added INTEGER NOT NULL, UNIQUE (kind, pattern))"),
    };
    return steps;
}

// The audit log of sent commands and the servers' choice of ban list.
const QStringList& SchemaVersion4()
{
    static const QStringList steps{
        QStringLiteral("CREATE TABLE audit (id INTEGER PRIMARY KEY, at INTEGER NOT NULL, "
                       "account TEXT NOT NULL, host TEXT NOT NULL, server_name BLOB NOT NULL, "
                       "address TEXT NOT NULL, port TEXT NOT NULL, mode TEXT NOT NULL, "
                       "command BLOB NOT NULL, outcome TEXT NOT NULL, sender TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX audit_at ON audit(at)"),
        QStringLiteral("CREATE TABLE ban_methods (address TEXT NOT NULL, port INTEGER NOT NULL, "
                       "method TEXT NOT NULL, PRIMARY KEY (address, port))"),
        // The shared ban list: a ban with no server rows is for every stored
        // server. A lifted ban stays, so a sync can take it off the servers.
        QStringLiteral("CREATE TABLE bans (id INTEGER PRIMARY KEY, block TEXT NOT NULL, "
                       "name TEXT NOT NULL DEFAULT '', reason TEXT NOT NULL DEFAULT '', "
                       "added_by TEXT NOT NULL, added INTEGER NOT NULL, expires INTEGER, "
                       "lifted INTEGER)"),
        QStringLiteral("CREATE TABLE ban_servers (ban_id INTEGER NOT NULL REFERENCES bans(id), "
                       "address TEXT NOT NULL, port INTEGER NOT NULL, "
                       "PRIMARY KEY (ban_id, address, port))"),
        // Each server's outcome of the last sync of each ban.
        QStringLiteral("CREATE TABLE ban_outcomes (ban_id INTEGER NOT NULL REFERENCES bans(id), "
                       "address TEXT NOT NULL, port INTEGER NOT NULL, outcome TEXT NOT NULL, "
                       "at INTEGER NOT NULL, PRIMARY KEY (ban_id, address, port))"),
    };
    return steps;
}

} // namespace

// A database already at version 1 never runs these again, so a change to the tables belongs in a
// later list. In players, name holds the bytes as sent and clean the readable text.
const QStringList& SchemaVersion1()
{
    static const QStringList steps{
        QStringLiteral("CREATE TABLE servers (id INTEGER PRIMARY KEY, address TEXT NOT NULL, "
                       "port INTEGER NOT NULL, UNIQUE (address, port))"),
        QStringLiteral("CREATE TABLE players (id INTEGER PRIMARY KEY, server_id INTEGER NOT NULL "
                       "REFERENCES servers(id), name BLOB NOT NULL, clean TEXT NOT NULL, "
                       "UNIQUE (server_id, name))"),
        QStringLiteral("CREATE TABLE sightings (id INTEGER PRIMARY KEY, player_id INTEGER NOT "
                       "NULL REFERENCES players(id), first_seen INTEGER NOT NULL, last_seen "
                       "INTEGER NOT NULL, slot INTEGER, address TEXT)"),
        QStringLiteral("CREATE INDEX sightings_player ON sightings(player_id)"),
    };
    return steps;
}

QString MigrateSchema(QSqlDatabase& db, int target)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return query.lastError().text();
    int version = query.value(0).toInt();
    const QList<const QStringList*> steps{&SchemaVersion1(), &SchemaVersion2(), &SchemaVersion3(),
                                          &SchemaVersion4()};
    while (version < target) {
        if (!db.transaction())
            return db.lastError().text();
        for (const QString& statement : *steps[version]) {
            const QString error = statement == QLatin1String(kFoldNames) ? FoldNames(db)
                                  : statement == QLatin1String(kMergeCleanedDuplicates)
                                      ? MergeCleanedDuplicates(db)
                                  : query.exec(statement) ? QString()
                                                          : query.lastError().text();
            if (!error.isEmpty()) {
                query.finish();
                db.rollback();
                return error;
            }
        }
        ++version;
        if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)) || !db.commit()) {
            const QString error = query.lastError().text();
            db.rollback();
            return error.isEmpty() ? db.lastError().text() : error;
        }
    }
    return {};
}

} // namespace ot::history
