// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Watchlist entries and how they match the players of a poll.
namespace ot::history {

struct SeenPlayer;

struct WatchEntry
{
    enum class Kind
    {
        Name,   // a part of the cleaned name, any case
        Address // "203.0.113.7", "203.0.113.*" or "203.0.113.0/24"
    };
    qint64 id = 0; // 0 until stored
    Kind kind = Kind::Name;
    QString pattern;
    QString note;
    QDateTime added;

    // An entry for a player's name as the server sent it (colour codes
    // removed, the 8-bit text taken as Latin-1).
    static WatchEntry forServerName(const QByteArray& sent, const QString& note,
                                    const QDateTime& added);
};

// The pattern as stored: a name trimmed, an address pattern written back
// ("203.0.113.*"); empty when it is not valid for its kind.
QString NormalizedWatchPattern(WatchEntry::Kind kind, const QString& pattern);

struct WatchMatch
{
    int player = 0; // index into the players
    int entry = 0;  // index into the entries
};

// Every pair of a player and an entry that matches it, in the players'
// order.
QList<WatchMatch> MatchWatchlist(const QList<WatchEntry>& entries,
                                 const QList<SeenPlayer>& players);
// The same with the players' folded names (FoldedName of CleanName) given,
// one for each player: for a caller that keeps them between polls.
QList<WatchMatch> MatchWatchlist(const QList<WatchEntry>& entries, const QList<SeenPlayer>& players,
                                 const QStringList& folded);

// "kind,pattern,note,added" and one line per entry, UTF-8, the added time as
// ISO 8601 in UTC. A pattern or note that begins with =, +, -, @, a tab or a
// carriage return (what a spreadsheet runs as a formula), or with an
// apostrophe, is written quoted with an apostrophe in front; reading takes
// that apostrophe off again.
QByteArray WatchlistCsv(const QList<WatchEntry>& entries);

struct WatchCsvRead
{
    QList<WatchEntry> entries;
    QStringList errors; // "Line 3: ..." for each bad line
};

WatchCsvRead ReadWatchlistCsv(const QByteArray& csv);

} // namespace ot::history
