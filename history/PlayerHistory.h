// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AddressPattern.h"
#include "BanCommands.h"
#include "Watchlist.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace ot {
struct PlayerDetail;
struct AuditedCommand;
} // namespace ot

// The player history: every player seen on every server the program
// watches, kept in players.sqlite of the program folder, with the
// watchlist beside it. One continuous stretch of a name on a server is a
// sighting; the name seen again after a gap of more than two poll periods
// starts a new one.
namespace ot::history {

inline constexpr char kHistoryFileName[] = "players.sqlite";

// players.sqlite in a program folder.
QString HistoryFilePath(const QString& programDir);

struct ServerKey
{
    QByteArray address; // as the server list has it
    quint16 port = 0;
    bool operator==(const ServerKey&) const = default;
};

// One player of a poll: the name as sent and, when the rcon slot list
// names them, its slot and address.
struct SeenPlayer
{
    QByteArray name;    // as sent, colour codes kept
    int slot = -1;      // -1: not known
    QByteArray address; // the IP without its port; empty: not known
};

// What one applied poll saw.
struct PollRecord
{
    ServerKey server;
    QDateTime time;
    int periodMs = 0; // the poll's period
    QList<SeenPlayer> players;
};

// Gives each player the slot and address of the slot list's entry with its
// name (colour codes removed), when exactly one entry of the list has it.
void AttachSlotDetails(QList<SeenPlayer>& players, const QList<PlayerDetail>& details);

// The name as a person reads it: colour codes removed (StripColourCodes, the
// rule of every display), the server's 8-bit text as Latin-1.
QString CleanName(const QByteArray& sent);
// CleanName case-folded: what name searches and the watchlist compare.
QString FoldedName(const QString& clean);

struct HistoryQuery
{
    QString namePart;                      // any case, colour codes ignored
    std::optional<AddressPattern> address; // one address or a prefix
    std::optional<ServerKey> server;
    QDateTime from; // invalid: open
    QDateTime to;
    int limit = 500;
};

// The query a typed text stands for: an address or a prefix when it reads
// as one, else a part of a name.
HistoryQuery QueryFromText(const QString& text);

// One sighting, as a search lists it.
struct Sighting
{
    QByteArray name; // as sent
    QString cleanName;
    ServerKey server;
    QByteArray address; // empty: not known
    int slot = -1;
    QDateTime firstSeen;
    QDateTime lastSeen;
    qint64 totalMs = 0; // every sighting of this name on this server
    qint64 seenMs() const { return firstSeen.msecsTo(lastSeen); }
};

// The other names seen from a player's addresses and the other addresses
// seen with its name, on any server.
struct AlsoSeenAs
{
    QStringList names;
    QByteArrayList addresses;
};

struct HistoryOpenResult
{
    enum class Status
    {
        Opened,    // the database as it was (migrated if older)
        Recreated, // the old one could not be used: moved aside, a new one started
        Failed     // no history this run: see error
    };
    Status status = Status::Failed;
    QString movedTo; // where the unusable database went (Recreated, or Failed after the move)
    QString error;
    bool ok() const { return status != Status::Failed; }
};

// How a watchlist edit went; true when it was made.
struct WatchEdit
{
    enum class Result
    {
        Done,
        AlreadyListed, // another entry has that pattern (names in any case)
        NotValid,      // the pattern is not valid for its kind
        NotListed,     // the entry to change is no longer there
        Failed         // a database error: lastError()
    };
    Result result = Result::Failed;
    explicit operator bool() const { return result == Result::Done; }
};

// What a database error means for the user, as a few words ("the disk is
// full"), from SQLite's text of it; empty when it has no plainer words.
QString HistoryErrorCause(const QString& error);
// The error is another connection's lock: it frees by itself.
bool IsBusyError(const QString& error);

// One entry of the shared ban list.
struct BanEntry
{
    qint64 id = 0;
    QByteArray block; // "A.B.C.D/N", as NormalBanBlock gives it
    QString name;     // the player's, when known
    QString reason;
    QString addedBy; // account@host
    QDateTime added;
    QDateTime expires;        // invalid: never
    QDateTime lifted;         // invalid: not lifted
    QList<ServerKey> servers; // empty: every stored server
    bool inForce(const QDateTime& now) const
    {
        return !lifted.isValid() && (!expires.isValid() || expires > now);
    }
};

struct WatchImportResult
{
    int added = 0;
    int alreadyThere = 0;
    QStringList errors; // non-empty: nothing was imported
};

class PlayerHistory final
{
public:
    static constexpr int kSchemaVersion = 4;

    PlayerHistory();
    ~PlayerHistory();
    PlayerHistory(const PlayerHistory&) = delete;
    PlayerHistory& operator=(const PlayerHistory&) = delete;

    // Opens (creates, or migrates) the database at `path`. One that cannot be
    // opened or fails its check is renamed with its -wal and -shm files,
    // never deleted, and a new one is started in its place; with
    // `moveAsideBroken` false (a reader beside the program) it is only
    // reported. With `checkFirst` false the file's integrity check is left
    // out: for a file another connection has just opened and checked.
    HistoryOpenResult open(const QString& path, bool moveAsideBroken = true,
                           bool checkFirst = true);
    // Opens an existing database for searches alone: a read-only
    // connection, without the integrity check of open() (which reads the
    // whole file) and without recording. A file of an older schema is
    // opened by open() instead, which brings it up to date.
    HistoryOpenResult openForReading(const QString& path);
    void close();
    bool isOpen() const;
    QString path() const;
    QString lastError() const;

    // How long a statement waits for a lock another connection holds before
    // it fails (2 s unless set); taken at the next open.
    void setBusyTimeout(int ms);

    // The most pages SQLite lets the open file grow to (SQLite's
    // max_page_count; 0: its own bound). A write past it fails as on a
    // full disk.
    void setPageLimit(int pages);

    // Off: polls are not recorded; everything stays readable.
    void setRecording(bool on);
    bool recording() const;

    // Records one poll in one transaction. False (and nothing written) on a
    // database error.
    bool recordPoll(const PollRecord& poll);
    // Records polls, oldest first, all in one transaction: all or none.
    bool recordPolls(const QList<PollRecord>& polls);

    // Newest first.
    QList<Sighting> search(const HistoryQuery& query) const;
    AlsoSeenAs alsoSeenAs(const Sighting& sighting) const;

    // Deletes the sightings that ended before `now` less `retentionDays`,
    // and the audit log's records older than that; returns how many
    // sightings.
    int purge(const QDateTime& now, int retentionDays);
    // The bytes the database's pages hold (its free pages left out).
    qint64 usedBytes() const;
    // Deletes the oldest sightings, by when they were last seen, until the
    // pages used come to `bytes` or less; returns how many.
    int trimTo(qint64 bytes);
    // Deletes every sighting of a name (colour codes and letter case
    // ignored) or of an address, on every server; returns how many.
    // The name is taken as a search lists it (cleanName): its blanks kept.
    int forgetName(const QString& name);
    int forgetAddress(const QByteArray& address);

    QList<WatchEntry> watchlist() const;
    WatchEdit addWatch(const WatchEntry& entry);
    // Entry `id` takes the kind, pattern and note of `entry`, in one
    // transaction: on any failure it stays as it was.
    WatchEdit changeWatch(qint64 id, const WatchEntry& entry);
    // False when no entry has that id, or on a database error (lastError()).
    bool removeWatch(qint64 id);
    QByteArray exportWatchlist() const;
    // All lines or none: a bad line leaves the stored list as it was.
    WatchImportResult importWatchlist(const QByteArray& csv);

    // The audit log: one record of a sent command, as it came (masked by
    // its sender); false on a database error.
    bool recordAudit(const AuditedCommand& command);
    // Oldest first, from `since` on (invalid: all); with `server` not
    // empty, those whose stored name or "address:port" it is.
    QList<AuditedCommand> auditLog(const QDateTime& since, const QByteArray& server) const;

    // Adds `entry` (its block checked and made normal, its id set): NotValid
    // for a block that is not one, AlreadyListed when a ban in force has
    // the same block.
    WatchEdit addBan(BanEntry& entry);
    // Marks ban `id` lifted at `when`; NotListed when no ban in force has it.
    WatchEdit liftBan(qint64 id, const QDateTime& when);
    // Every ban, lifted or expired too, oldest first.
    QList<BanEntry> bans() const;
    // The outcome of ban `id` on `server` at its last sync, kept in place
    // of the one before.
    bool setBanOutcome(qint64 id, const ServerKey& server, const QString& outcome,
                       const QDateTime& when);
    // The last outcome of ban `id` on `server`; empty when never synced.
    QString banOutcome(qint64 id, const ServerKey& server) const;

    // Which ban list the server's bans go to (kDefaultBanMethod until set).
    BanMethod banMethod(const ServerKey& server) const;
    bool setBanMethod(const ServerKey& server, BanMethod method);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ot::history
