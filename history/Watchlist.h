// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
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

struct WatchArrival
{
    int player = 0;       // index into the poll's players
    int entry = 0;        // index into the entries
    bool arrived = false; // not matched by the poll before on that server
};

// Which watchlist matches of a poll are new: a watched player is told once
// per stay on a server, not at every poll. Kept per server as the matches of
// its last poll ("entry id/folded name"); what the windows and the watcher
// both go by.
class WatchArrivals final
{
public:
    // The matches of `players` (one poll of `server`) in the players' order,
    // each marked arrived when the server's poll before did not have it.
    QList<WatchArrival> match(const QByteArray& server, const QList<WatchEntry>& entries,
                              const QList<SeenPlayer>& players);
    // The server is no longer watched: its next poll starts afresh.
    void forget(const QByteArray& server) { m_matched.remove(server); }
    void clear() { m_matched.clear(); }

private:
    // The folded name of each name as sent, kept between polls: the same
    // players come back at every poll of every server.
    const QString& foldedName(const QByteArray& sent);
    QHash<QByteArray, QString> m_folded;
    static constexpr int kMaxFoldedNames = 50000;
    QHash<QByteArray, QSet<QString>> m_matched;
};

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
