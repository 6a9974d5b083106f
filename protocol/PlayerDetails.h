// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

// Player details from the two rcon answers that list the clients by slot:
// Urban Terror's "players" (4.2 and later) and the engine's "status".
namespace ot {

struct PlayerDetail
{
    int slot = -1;
    QByteArray name;    // as the live table shows it: no colour codes, no quotes
    QByteArray team;    // "RED", "BLUE", "SPECTATOR", "FREE"; empty from "status"
    QByteArray address; // "ip:port", or the engine's word for a bot ("bot")

    // The address without its port; empty for a bot or a local client.
    QByteArray ip() const;
};

// One answer's worth of details, with when it was taken.
struct PlayerDetails
{
    QList<PlayerDetail> players;
    QDateTime taken;
};

// The name as the live table shows it: quotes removed, then the colour codes
// (StripColourCodes).
QByteArray PlayerTableName(const QByteArray& name);

// A collected answer to "players" (print prefixes and all), or nullopt when
// the text is not such an answer (an older server says "unknown command").
std::optional<QList<PlayerDetail>> ParsePlayersAnswer(const QByteArray& reply);

// A collected answer to the engine's "status": the client table under its
// "score ping name" header, with or without the older "lastmsg" and "qport"
// columns. nullopt when the header is missing.
std::optional<QList<PlayerDetail>> ParseEngineStatusAnswer(const QByteArray& reply);

} // namespace ot
