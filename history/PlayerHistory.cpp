// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerHistory.h"

#include "HistoryImpl.h"
#include "HistorySchema.h"

#include "base/ColourCodes.h"
#include "platform/OwnerOnlyFiles.h"
#include "protocol/PlayerDetails.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace ot::history {

namespace {

// SQLite's primary result codes that mean the file is no usable database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADatabase = 26;

QString NextConnectionName()
{
    // Qt keeps connections in one process-wide registry, where adding a name already in use
    // replaces the earlier connection. The atomic counter gives each call its own name, from
    // whichever thread: the first is ot_history_1.
    static std::atomic<int> counter{0};
    return QStringLiteral("ot_history_%1").arg(++counter);
}

bool MeansBroken(const QSqlError& error)
{
    // SQLite's extended codes hold the primary code in their low byte: 267 & 0xFF is 11, so a
    // detailed corruption error counts as corruption too. An error without a native code gives 0,
    // which is not broken.
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    // "Can't open" counts as broken as well, so tryOpen() rules out folders and missing write
    // rights before it gets as far as SQLite.
    return code == kSqliteCorrupt || code == kSqliteNotADatabase || code == kSqliteCantOpen;
}

QVariant OrNull(const QByteArray& text)
{
    // An empty text becomes a typed null, stored as SQL NULL for "not known". Latin-1 maps each
    // byte to one character, so toLatin1() on reading gives the same bytes back.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                          : QVariant(QString::fromLatin1(text));
}

// A free name beside `path` for it and its -wal and -shm files.
QString AsideName(const QString& path)
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // A second file set aside within the same second gets -1 after the stamp, the next -2. After
    // 1000 taken names the result is empty, which open() treats as a failed move.
    for (int n = 0; n < 1000; ++n) {
        QString candidate = path + QStringLiteral(".broken-") + stamp;
        if (n > 0)
            candidate += QStringLiteral("-%1").arg(n);
        if (!QFileInfo::exists(candidate) &&
            !QFileInfo::exists(candidate + QStringLiteral("-wal")) &&
            !QFileInfo::exists(candidate + QStringLiteral("-shm")))
            return candidate;
    }
    return {};
}

} // namespace

void PlayerHistory::Impl::drop()
{
    // An empty connection name means closed, so drop() may be called again, or after a tryOpen()
    // that failed before it took a name.
    if (connection.isEmpty())
        return;
    // The prepared statements go before the connection they belong to.
    touch.reset();
    extend.reset();
    start.reset();
    {
        // The handle lives in its own block because removeDatabase() needs every QSqlDatabase and
        // QSqlQuery on the connection gone first.
        QSqlDatabase database = db();
        if (database.isOpen())
            database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    connection.clear();
    // Row ids and sighting states remembered from this file would point at wrong or missing rows
    // in the next one opened.
    forgetCaches();
}

void PlayerHistory::Impl::tighten() const
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
        // The empty suffix stands for the database itself. Files that do not exist are skipped, so
        // this call does not create them.
        const QString file = path + QLatin1String(suffix);
        if (QFileInfo::exists(file))
            PrepareOwnerOnlyFile(file);
    }
}

namespace {

// Reads an existing database through a read-only connection first: a
// writing connection would, on closing, fold its -wal file into a damaged
// file and delete it, and what is moved aside must be what was found. The
// error, or nothing.
QString CheckExisting(const QString& path, bool* broken)
{
    // SQLite takes a zero-byte file for a new database, so there is nothing to check. With a -wal
    // file beside it there may be content, and the check runs.
    if (QFileInfo(path).size() == 0 && !QFileInfo::exists(path + QStringLiteral("-wal")))
        return {};
    const QString name = NextConnectionName();
    QString error;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        database.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (!database.open()) {
            *broken = MeansBroken(database.lastError());
            error = database.lastError().text();
        } else {
            QSqlQuery query(database);
            // quick_check leaves out the slow comparison of indexes with their tables, and the
            // argument 1 stops it at the first problem. A sound file gives the single row "ok".
            if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next()) {
                *broken = MeansBroken(query.lastError());
                error = query.lastError().text();
                // A query can yield no row and still report no error. The empty string means
                // "sound" to the caller, so a text has to be put in here.
                if (error.isEmpty())
                    error = QStringLiteral("The database could not be read");
            } else if (query.value(0).toString() != QLatin1String("ok")) {
                *broken = true;
                error =
                    QStringLiteral("The database is damaged: %1").arg(query.value(0).toString());
            }
            query.finish();
            database.close();
        }
    }
    // Done only after the block above has destroyed the query and the database handle, which would
    // otherwise still be using the connection.
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

// Returns an empty string on success. On failure `broken` tells open() whether the file itself is
// at fault and may be moved aside. The connection may be left half set up by then, so the caller
// must call drop().
QString PlayerHistory::Impl::tryOpen(bool* broken)
{
    *broken = false;
    // A folder in its place is no damaged database: it is left alone.
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("%1 is a folder, not a file").arg(file.fileName());
    // Nor is one that cannot be written, or whose folder cannot take its
    // log files: it is kept as it is and said so.
    if (file.exists() && !file.isWritable())
        return QStringLiteral("%1 is read-only").arg(file.fileName());
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("the folder of %1 is read-only").arg(file.fileName());
    // A missing file skips the check: the read-only connection could not create it and would
    // report an error for what is simply a new database.
    if (checkFirst && QFileInfo::exists(path)) {
        if (QString found = CheckExisting(path, broken); !found.isEmpty())
            return found;
    }
    // From here on isOpen() is true, even if a later step fails, until drop() clears the name.
    connection = NextConnectionName();
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!database.isValid())
        return QStringLiteral("The SQLite driver of Qt SQL is not installed");
    // A new file is made for its owner alone before SQLite writes to it;
    // SQLite gives its -wal and -shm files the rights of the database.
    PrepareOwnerOnlyFile(path);
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!database.open()) {
        *broken = MeansBroken(database.lastError());
        return database.lastError().text();
    }
    QSqlQuery query(database);
    const auto fail = [&](const QSqlError& e) {
        *broken = MeansBroken(e);
        return e.text().isEmpty() ? QStringLiteral("The database could not be read") : e.text();
    };
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next())
        return fail(query.lastError());
    // SQLite answers with the mode now in force and need not raise an error when it cannot switch,
    // so the row has to be compared. `broken` stays false here: the file is kept where it is.
    if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The database cannot use write-ahead logging");
    // With write-ahead logging, NORMAL syncs at checkpoints rather than at each commit: a power
    // cut may lose the last polls but does not damage the file. Foreign keys are a setting of the
    // connection, so every open has to turn them on.
    if (!query.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) ||
        !query.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
        return fail(query.lastError());
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fail(query.lastError());
    // Checked before the migration, so that a newer layout is not touched. `broken` stays false,
    // and open() therefore leaves the file in place.
    if (query.value(0).toInt() > kSchemaVersion)
        return QStringLiteral("The database was made by a newer version of the program");
    // An unfinished read would keep its read transaction open while the migration changes the
    // tables.
    query.finish();
    const QString migrateError = MigrateSchema(database, kSchemaVersion);
    if (!migrateError.isEmpty()) {
        *broken = MeansBroken(database.lastError());
        return migrateError;
    }
    // Comes last, when SQLite has had reason to make its -wal and -shm files, so that they are
    // covered as well.
    tighten();
    return {};
}

// Gives the row id of a server and adds the row when there is none. 0 means a database error, as
// SQLite numbers such rows from 1.
qint64 PlayerHistory::Impl::serverId(const ServerKey& server)
{
    const QPair<QByteArray, quint16> key{server.address, server.port};
    if (const auto it = servers.constFind(key); it != servers.cend())
        return *it;
    QSqlQuery query(db());
    query.prepare(QStringLiteral("SELECT id FROM servers WHERE address = ? AND port = ?"));
    query.addBindValue(QString::fromLatin1(server.address));
    query.addBindValue(server.port);
    if (!exec(query))
        return 0;
    qint64 id = 0;
    if (query.next()) {
        id = query.value(0).toLongLong();
    } else {
        query.prepare(QStringLiteral("INSERT INTO servers (address, port) VALUES (?, ?)"));
        query.addBindValue(QString::fromLatin1(server.address));
        query.addBindValue(server.port);
        if (!exec(query))
            return 0;
        id = query.lastInsertId().toLongLong();
    }
    // The id may come from a row inserted in a transaction that is still open. If that is rolled
    // back the row is gone, which is why recordPolls() then clears the caches.
    servers.insert(key, id);
    return id;
}

// Fills `out` with the player's id and newest sighting, adding the player when the name is new on
// this server. Without a sighting, sightingId keeps its initial value, and writePoll() takes 0
// there as "none to continue". False means a database error.
bool PlayerHistory::Impl::loadOpenSighting(qint64 server, const SeenPlayer& player,
                                           OpenSighting* out)
{
    QSqlQuery query(db());
    query.prepare(QStringLiteral("SELECT id FROM players WHERE server_id = ? AND name = ?"));
    query.addBindValue(server);
    query.addBindValue(player.name);
    if (!exec(query))
        return false;
    if (query.next()) {
        out->playerId = query.value(0).toLongLong();
        query.prepare(QStringLiteral("SELECT id, last_seen, address, slot, first_seen FROM "
                                     "sightings WHERE player_id = ? ORDER BY last_seen DESC "
                                     "LIMIT 1"));
        query.addBindValue(out->playerId);
        if (!exec(query))
            return false;
        if (query.next()) {
            out->sightingId = query.value(0).toLongLong();
            out->lastSeen = query.value(1).toLongLong();
            out->address = query.value(2).toString().toLatin1();
            // toInt() turns NULL into 0, which would pass for a known slot, so NULL is mapped to
            // -1 by hand.
            out->slot = query.value(3).isNull() ? -1 : query.value(3).toInt();
            out->firstSeen = query.value(4).toLongLong();
        }
        return true;
    }
    const QString clean = CleanName(player.name);
    const QString folded = FoldedName(clean);
    // Names that differ only in colour codes or case share one folded row. When it exists already
    // nothing is inserted and lastInsertId() would not give its id, so the next statement looks
    // the id up by its text.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO names (folded) VALUES (?)"));
    query.addBindValue(folded);
    if (!exec(query))
        return false;
    query.prepare(QStringLiteral("INSERT INTO players (server_id, name, clean, name_id) VALUES "
                                 "(?, ?, ?, (SELECT id FROM names WHERE folded = ?))"));
    query.addBindValue(server);
    query.addBindValue(player.name);
    query.addBindValue(clean);
    query.addBindValue(folded);
    if (!exec(query))
        return false;
    out->playerId = query.lastInsertId().toLongLong();
    return true;
}

bool IsBusyError(const QString& error)
{
    // Searched for as parts of the text because Qt's error text can join the driver's own words to
    // those of SQLite.
    return error.contains(QLatin1String("database is locked")) ||
           error.contains(QLatin1String("database table is locked")) ||
           error.contains(QLatin1String("database is busy"));
}

QString HistoryErrorCause(const QString& error)
{
    // SQLite's own texts of its result codes.
    static const struct
    {
        // Matched anywhere in the error. The entry about a newer version matches the message that
        // tryOpen() and openForReading() write themselves, so rewording it there means changing it
        // here.
        const char* text;
        const char* cause;
    } causes[] = {
        {"database or disk is full", "the disk is full"},
        {"readonly database", "players.sqlite is read-only"},
        {"disk I/O error", "the disk could not be written"},
        {"unable to open database file", "players.sqlite could not be opened"},
        {"newer version of the program", "it was made by a newer version of the program"},
    };
    if (IsBusyError(error))
        return QStringLiteral("another program has players.sqlite open");
    for (const auto& c : causes)
        if (error.contains(QLatin1String(c.text)))
            return QLatin1String(c.cause);
    return {};
}

QString HistoryFilePath(const QString& programDir)
{
    return QDir(programDir).filePath(QString::fromLatin1(kHistoryFileName));
}

void AttachSlotDetails(QList<SeenPlayer>& players, const QList<PlayerDetail>& details)
{
    QHash<QByteArray, int> count;
    // Holds pointers into `details`, which stays unchanged for the whole call. A repeated name
    // overwrites the earlier pointer, but its count of 2 keeps it from being used.
    QHash<QByteArray, const PlayerDetail*> only;
    for (const PlayerDetail& detail : details) {
        ++count[detail.name];
        only.insert(detail.name, &detail);
    }
    for (SeenPlayer& player : players) {
        const QByteArray name = PlayerTableName(player.name);
        // A name missing from the list counts 0 and an ambiguous one 2 or more. Either way the
        // player keeps the slot and address it came with.
        if (count.value(name) != 1)
            continue;
        const PlayerDetail* detail = only.value(name);
        player.slot = detail->slot;
        player.address = detail->ip();
    }
}

QString CleanName(const QByteArray& sent)
{
    return QString::fromLatin1(StripColourCodes(sent));
}

QString FoldedName(const QString& clean)
{
    return clean.toCaseFolded();
}

HistoryQuery QueryFromText(const QString& text)
{
    HistoryQuery query;
    query.address = ParseAddressPattern(text);
    // A block pattern is not searched as an address here. Its text falls through to the name
    // search below.
    if (query.address && query.address->kind == AddressPattern::Kind::Block)
        query.address.reset();
    if (!query.address)
        query.namePart = text.trimmed();
    return query;
}

PlayerHistory::PlayerHistory() : d(std::make_unique<Impl>()) {}

PlayerHistory::~PlayerHistory()
{
    // Qt's registry would otherwise keep the connection after this object is gone.
    close();
}

void PlayerHistory::close()
{
    d->drop();
}

bool PlayerHistory::isOpen() const
{
    return !d->connection.isEmpty();
}

QString PlayerHistory::path() const
{
    return d->path;
}

QString PlayerHistory::lastError() const
{
    return d->error;
}

void PlayerHistory::setBusyTimeout(int ms)
{
    d->busyTimeoutMs = ms;
}

void PlayerHistory::setPageLimit(int pages)
{
    // The limit is not remembered here and does nothing while closed, so it has to be set again
    // after each open. SQLite does not lower it below the file's present size.
    if (isOpen())
        d->exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages > 0 ? pages : 0x3FFFFFFF));
}

void PlayerHistory::setRecording(bool on)
{
    d->recording = on;
}

bool PlayerHistory::recording() const
{
    return d->recording;
}

// Tries the file once; if it is broken and may be moved, renames it and tries once more with a new
// one. The result starts as Failed, so the early returns need only set the error.
HistoryOpenResult PlayerHistory::open(const QString& path, bool moveAsideBroken, bool checkFirst)
{
    close();
    d->path = path;
    d->checkFirst = checkFirst;
    HistoryOpenResult result;
    bool broken = false;
    QString error = d->tryOpen(&broken);
    if (error.isEmpty()) {
        result.status = HistoryOpenResult::Status::Opened;
        return result;
    }
    // The file has to be closed before the rename, since Windows refuses to rename a file that is
    // open.
    d->drop();
    // A locked, read-only or newer database is a failure but not a broken file, so it stays where
    // it is.
    if (!broken || !moveAsideBroken) {
        result.error = error;
        d->error = error;
        return result;
    }
    // Moved aside, never deleted: what it holds may still be read by hand.
    const QString aside = AsideName(path);
    // The database goes first: if it cannot be renamed, its log files have not been touched and
    // the set stays together.
    if (aside.isEmpty() || !QFile::rename(path, aside)) {
        result.error = QStringLiteral("%1; it could not be moved aside").arg(error);
        d->error = result.error;
        return result;
    }
    result.movedTo = aside;
    // The -wal file can hold commits not yet in the database, and SQLite looks for it under the
    // database's own name plus the suffix, so it has to take the matching new name.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFileInfo::exists(file))
            QFile::rename(file, aside + QLatin1String(suffix));
    }
    // The second attempt overwrites `error`. A Recreated result still reports why the old file was
    // given up.
    const QString reason = error;
    error = d->tryOpen(&broken);
    if (!error.isEmpty()) {
        d->drop();
        result.error = error;
        d->error = error;
        return result;
    }
    result.status = HistoryOpenResult::Status::Recreated;
    result.error = reason;
    return result;
}

HistoryOpenResult PlayerHistory::openForReading(const QString& path)
{
    close();
    d->path = path;
    d->connection = NextConnectionName();
    int version = 0;
    // The connection's handle is let go before a failure drops it.
    const QString error = [&]() -> QString {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), d->connection);
        if (!database.isValid())
            return QStringLiteral("The SQLite driver of Qt SQL is not installed");
        database.setDatabaseName(path);
        // A read-only connection does not create a missing file: opening fails instead. The wait
        // for locks is fixed at two seconds here, whatever setBusyTimeout() was given.
        database.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (!database.open())
            return database.lastError().text();
        QSqlQuery query(database);
        // SQLite reads little or nothing of the file when it opens it, so this first query is
        // where a file that is no database shows itself.
        if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
            const QString text = query.lastError().text();
            return text.isEmpty() ? QStringLiteral("The database could not be read") : text;
        }
        version = query.value(0).toInt();
        if (version > kSchemaVersion)
            return QStringLiteral("The database was made by a newer version of the program");
        return {};
    }();
    HistoryOpenResult result;
    if (!error.isEmpty()) {
        d->drop();
        d->error = error;
        result.error = error;
        return result;
    }
    if (version < kSchemaVersion) {
        // An older file is brought up to date once, as the windows would.
        d->drop();
        // Passing false keeps a reader from moving the file aside. What comes back is a writing
        // connection, opened with the integrity check.
        return open(path, false);
    }
    result.status = HistoryOpenResult::Status::Opened;
    return result;
}

bool PlayerHistory::recordPoll(const PollRecord& poll)
{
    return recordPolls({poll});
}

bool PlayerHistory::recordPolls(const QList<PollRecord>& polls)
{
    // Having nothing to record, or recording being off, is no failure: false is kept for database
    // errors.
    if (!isOpen() || !d->recording || polls.isEmpty())
        return true;
    QSqlDatabase database = d->db();
    if (!database.transaction()) {
        d->error = database.lastError().text();
        return false;
    }
    for (const PollRecord& poll : polls) {
        if (!d->writePoll(poll)) {
            database.rollback();
            // The polls written before the failure have already changed the cached ids and times,
            // which no longer match the rolled-back tables. The next poll reads them afresh.
            d->forgetCaches();
            return false;
        }
    }
    if (!database.commit()) {
        d->error = database.lastError().text();
        // A commit that fails, for instance on a lock, can leave the transaction open, and the
        // next transaction() would then fail.
        database.rollback();
        d->forgetCaches();
        return false;
    }
    return true;
}

// Writes one poll inside the transaction of recordPolls(). Each name either widens its current
// sighting or starts a new one, and the cached state follows what was written. False leaves the
// rollback to the caller.
bool PlayerHistory::Impl::writePoll(const PollRecord& poll)
{
    const QSqlDatabase database = db();
    const qint64 now = poll.time.toMSecsSinceEpoch();
    // Widened to 64 bits before anything is added to it. A period of 30000 ms gives a gap of 60000
    // ms.
    const qint64 gap = 2 * qint64(poll.periodMs);
    const qint64 server = serverId(poll.server);
    if (server == 0)
        return false;

    // The three statements are prepared together on the first poll and reused until drop(), so
    // testing one of them is enough.
    if (!touch) {
        touch = std::make_unique<QSqlQuery>(database);
        // Another connection on the same file (the windows beside a
        // watcher) may have moved the sighting on: its times only widen.
        touch->prepare(QStringLiteral("UPDATE sightings SET first_seen = MIN(first_seen, ?), "
                                      "last_seen = MAX(last_seen, ?) WHERE id = ?"));
        extend = std::make_unique<QSqlQuery>(database);
        extend->prepare(QStringLiteral("UPDATE sightings SET first_seen = MIN(first_seen, ?), "
                                       "last_seen = MAX(last_seen, ?), slot = ?, "
                                       "address = ? WHERE id = ?"));
        start = std::make_unique<QSqlQuery>(database);
        start->prepare(QStringLiteral("INSERT INTO sightings (player_id, first_seen, "
                                      "last_seen, slot, address) VALUES (?, ?, ?, ?, ?)"));
    }
    QSqlQuery& touchTime = *touch;
    QSqlQuery& extendSighting = *extend;
    QSqlQuery& startSighting = *start;
    QSet<QByteArray> done;
    for (const SeenPlayer& player : poll.players) {
        // Two players with one name are one sighting of that name.
        if (player.name.isEmpty() || done.contains(player.name))
            continue;
        done.insert(player.name);
        // The key is the name as sent, so the same name in other colours is another player with
        // its own sightings.
        const QPair<qint64, QByteArray> key{server, player.name};
        auto it = open.find(key);
        if (it == open.end()) {
            OpenSighting loaded;
            if (!loadOpenSighting(server, player, &loaded))
                return false;
            it = open.insert(key, loaded);
        }
        // A reference into the cache: the changes below are what the next poll compares with.
        // Nothing may be inserted into `open` while it is in use, as that could move the entry.
        OpenSighting& state = *it;
        const QVariant slot =
            player.slot >= 0 ? QVariant(player.slot) : QVariant(QMetaType(QMetaType::Int));
        // The poll falls within the sighting, or within two periods of it
        // (polls of another connection may come late, in batches).
        const auto continues = [&](const OpenSighting& s) {
            // An unknown address on either side fits any other. Only two known addresses that
            // differ split the sighting.
            const bool sameAddress =
                player.address.isEmpty() || s.address.isEmpty() || s.address == player.address;
            // With a gap of 60000 and a sighting last seen at 1000000, a poll at 1060000 still
            // continues it and one at 1060001 does not. The lower bound keeps a late poll from
            // stretching a newer sighting far back.
            return s.sightingId != 0 && now >= s.firstSeen - gap && now <= s.lastSeen + gap &&
                   sameAddress;
        };
        if (!continues(state)) {
            // Another connection may have started or moved on a sighting
            // since this one last looked: the store's newest one decides.
            OpenSighting stored;
            // Read only when the cached state does not fit, so a player who simply stays on costs
            // no query here.
            if (!loadOpenSighting(server, player, &stored))
                return false;
            state = stored;
        }
        if (continues(state)) {
            // Most polls only move the time on: one column, one index.
            const bool news = (player.slot >= 0 && player.slot != state.slot) ||
                              (!player.address.isEmpty() && state.address.isEmpty());
            if (news) {
                extendSighting.addBindValue(now);
                extendSighting.addBindValue(now);
                // The statement sets both slot and address, so the one this poll does not know is
                // written again from the cached state. With slot 3 cached and only an address new,
                // 3 is stored again rather than NULL.
                extendSighting.addBindValue(player.slot >= 0 ? slot
                                            : state.slot >= 0
                                                ? QVariant(state.slot)
                                                : QVariant(QMetaType(QMetaType::Int)));
                extendSighting.addBindValue(
                    OrNull(player.address.isEmpty() ? state.address : player.address));
                extendSighting.addBindValue(state.sightingId);
                if (!exec(extendSighting))
                    return false;
            } else {
                touchTime.addBindValue(now);
                touchTime.addBindValue(now);
                touchTime.addBindValue(state.sightingId);
                if (!exec(touchTime))
                    return false;
            }
        } else {
            startSighting.addBindValue(state.playerId);
            // Bound twice, as first and last time: a new sighting has no length until a later poll
            // widens it.
            startSighting.addBindValue(now);
            startSighting.addBindValue(now);
            startSighting.addBindValue(slot);
            startSighting.addBindValue(OrNull(player.address));
            if (!exec(startSighting))
                return false;
            state.sightingId = startSighting.lastInsertId().toLongLong();
            // The old sighting's address and slot must not carry over into the new one. The lines
            // after this branch fill in what this poll knows.
            state.address.clear();
            state.slot = -1;
            state.firstSeen = now;
            state.lastSeen = now;
        }
        // Mirrors the MIN and MAX of the statements. For a sighting from 1000 to 5000, a late poll
        // at 4000 changes neither end.
        state.firstSeen = std::min(state.firstSeen, now);
        state.lastSeen = std::max(state.lastSeen, now);
        // A negative `longest` is left as it is. Otherwise it grows to the length this sighting
        // has reached at this poll.
        if (longest >= 0)
            longest = std::max(longest, now - state.firstSeen);
        if (!player.address.isEmpty())
            state.address = player.address;
        if (player.slot >= 0)
            state.slot = player.slot;
    }
    return true;
}

} // namespace ot::history
