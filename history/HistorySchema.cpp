// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistorySchema.h"

#include "PlayerHistory.h"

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

// Runs one list of statements for each missing version, each list in a transaction of its own.
// From version 0 to target 2 that is steps[0], then steps[1]; if the second fails, the database
// stays a complete version 1. A version at or above the target changes nothing, and the target may
// not exceed the number of lists.
QString MigrateSchema(QSqlDatabase& db, int target)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return query.lastError().text();
    int version = query.value(0).toInt();
    const QList<const QStringList*> steps{&SchemaVersion1(), &SchemaVersion2()};
    while (version < target) {
        if (!db.transaction())
            return db.lastError().text();
        for (const QString& statement : *steps[version]) {
            // The marker is a plain SQL comment, compared here so that the folding runs in its
            // place among the statements and inside the same transaction.
            const QString error = statement == QLatin1String(kFoldNames) ? FoldNames(db)
                                  : query.exec(statement)                ? QString()
                                                                         : query.lastError().text();
            if (!error.isEmpty()) {
                // The statement is closed first so that it is not pending during the rollback.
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
