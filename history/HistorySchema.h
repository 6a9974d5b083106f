// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>

// The tables of players.sqlite and the steps from each schema version to
// the next (PRAGMA user_version). Version 1 held the servers, players and
// sightings; version 2 added the folded names with their trigram index for
// searches by part of a name, the indexes by address and by time, and the
// watchlist; version 3 merged the players that the main window had
// recorded under their cleaned names into the same players as sent;
// version 4 added the audit log of sent commands, each server's choice of
// ban list and the shared ban list.
namespace ot::history {

// The statements that made a version-1 database, as it shipped.
const QStringList& SchemaVersion1();

// Brings `db` from its version up to `target` inside one transaction; an
// empty database starts at version 0. The error text when a step fails
// (nothing of the failed step stays).
QString MigrateSchema(QSqlDatabase& db, int target);

} // namespace ot::history
