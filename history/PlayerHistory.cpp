// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerHistory.h"

#include "HistorySchema.h"

#include "base/TextHelpers.h"
#include "platform/OwnerOnlyFiles.h"
#include "protocol/PlayerDetails.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ot::history {

namespace {

// SQLite's primary result codes that mean the file is no usable database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADatabase = 26;

QString NextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("ot_history_%1").arg(++counter);
}

bool MeansBroken(const QSqlError& error)
{
    const int code = error.nativeErrorCode().toInt() & 0xFF;
    return code == kSqliteCorrupt || code == kSqliteNotADatabase || code == kSqliteCantOpen;
}

QVariant Millis(const QDateTime& time)
{
    return QVariant(time.toMSecsSinceEpoch());
}

QDateTime FromMillis(const QVariant& value)
{
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), QTimeZone::utc());
}

QVariant OrNull(const QByteArray& text)
{
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                          : QVariant(QString::fromLatin1(text));
}

// The quoted FTS5 string for a name part: searched as it stands, never read
// as query syntax.
QString FtsPhrase(const QString& part)
{
    QString quoted = part;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// A free name beside `path` for it and its -wal and -shm files.
QString AsideName(const QString& path)
{
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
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

struct OpenSighting
{
    qint64 playerId = 0;
    qint64 sightingId = 0; // 0: none open
    qint64 firstSeen = 0;
    qint64 lastSeen = 0;
    int slot = -1;
    QByteArray address;
};

} // namespace

struct PlayerHistory::Impl
{
    QString connection;
    QString path;
    QString error;
    bool recording = true;
    // What the recording needs again at every poll, so a poll of players
    // already seen costs one update each.
    QHash<QPair<QByteArray, quint16>, qint64> servers;
    QHash<QPair<qint64, QByteArray>, OpenSighting> open;
    // The statements of every poll, prepared once.
    std::unique_ptr<QSqlQuery> touch;  // only the time moves on
    std::unique_ptr<QSqlQuery> extend; // the slot or the address came too
    std::unique_ptr<QSqlQuery> start;

    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    // The longest time a sighting has lasted, read once and then kept up
    // by the recording; -1 until read.
    qint64 longest = -1;

    // After a rollback or a delete the open sightings are read again.
    void forgetCaches()
    {
        servers.clear();
        open.clear();
        longest = -1;
    }

    qint64 longestSighting()
    {
        if (longest < 0) {
            QSqlQuery q(db());
            longest = q.exec(QStringLiteral("SELECT max(last_seen - first_seen) FROM sightings")) &&
                              q.next()
                          ? q.value(0).toLongLong()
                          : 0;
        }
        return longest;
    }

    bool exec(QSqlQuery& query)
    {
        if (query.exec())
            return true;
        error = query.lastError().text();
        return false;
    }

    bool exec(const QString& statement)
    {
        QSqlQuery query(db());
        if (query.exec(statement))
            return true;
        error = query.lastError().text();
        return false;
    }

    // Opens the connection and brings the schema up to date; the error, or
    // nothing. `broken` tells whether the error means an unusable file.
    QString tryOpen(bool* broken);
    void drop();
    void tighten() const;
    qint64 serverId(const ServerKey& server);
    bool loadOpenSighting(qint64 serverId, const SeenPlayer& player, OpenSighting* out);
};

void PlayerHistory::Impl::drop()
{
    if (connection.isEmpty())
        return;
    // The prepared statements go before the connection they belong to.
    touch.reset();
    extend.reset();
    start.reset();
    {
        QSqlDatabase database = db();
        if (database.isOpen())
            database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    connection.clear();
    forgetCaches();
}

void PlayerHistory::Impl::tighten() const
{
    for (const char* suffix : {"", "-wal", "-shm"}) {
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
            if (!query.exec(QStringLiteral("PRAGMA quick_check(1)")) || !query.next()) {
                *broken = MeansBroken(query.lastError());
                error = query.lastError().text();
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
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

QString PlayerHistory::Impl::tryOpen(bool* broken)
{
    *broken = false;
    if (QFileInfo::exists(path)) {
        if (QString found = CheckExisting(path, broken); !found.isEmpty())
            return found;
    }
    connection = NextConnectionName();
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!database.isValid())
        return QStringLiteral("The SQLite driver of Qt SQL is not installed");
    // A new file is made for its owner alone before SQLite writes to it;
    // SQLite gives its -wal and -shm files the rights of the database.
    PrepareOwnerOnlyFile(path);
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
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
    if (query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("The database cannot use write-ahead logging");
    if (!query.exec(QStringLiteral("PRAGMA synchronous = NORMAL")) ||
        !query.exec(QStringLiteral("PRAGMA foreign_keys = ON")))
        return fail(query.lastError());
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return fail(query.lastError());
    if (query.value(0).toInt() > kSchemaVersion)
        return QStringLiteral("The database was made by a newer version of the program");
    query.finish();
    const QString migrateError = MigrateSchema(database, kSchemaVersion);
    if (!migrateError.isEmpty()) {
        *broken = MeansBroken(database.lastError());
        return migrateError;
    }
    tighten();
    return {};
}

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
    servers.insert(key, id);
    return id;
}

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
            out->slot = query.value(3).isNull() ? -1 : query.value(3).toInt();
            out->firstSeen = query.value(4).toLongLong();
        }
        return true;
    }
    const QString clean = CleanName(player.name);
    const QString folded = FoldedName(clean);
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

QString HistoryFilePath(const QString& programDir)
{
    return QDir(programDir).filePath(QString::fromLatin1(kHistoryFileName));
}

void AttachSlotDetails(QList<SeenPlayer>& players, const QList<PlayerDetail>& details)
{
    QHash<QByteArray, int> count;
    QHash<QByteArray, const PlayerDetail*> only;
    for (const PlayerDetail& detail : details) {
        ++count[detail.name];
        only.insert(detail.name, &detail);
    }
    for (SeenPlayer& player : players) {
        const QByteArray name = PlayerTableName(player.name);
        if (count.value(name) != 1)
            continue;
        const PlayerDetail* detail = only.value(name);
        player.slot = detail->slot;
        player.address = detail->ip();
    }
}

QString CleanName(const QByteArray& sent)
{
    return QString::fromLatin1(PlayerTableName(sent));
}

QString FoldedName(const QString& clean)
{
    return clean.toCaseFolded();
}

namespace {

// A typed or pasted name part as the stored names are kept: colour codes
// removed until none is left, as the player list removes them.
QString WithoutColourCodes(QString text)
{
    static const QRegularExpression code(QStringLiteral("\\^[0-9]"));
    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.remove(code);
    }
    return text;
}

} // namespace

HistoryQuery QueryFromText(const QString& text)
{
    HistoryQuery query;
    query.address = ParseAddressPattern(text);
    if (query.address && query.address->kind == AddressPattern::Kind::Block)
        query.address.reset();
    if (!query.address)
        query.namePart = text.trimmed();
    return query;
}

PlayerHistory::PlayerHistory() : d(std::make_unique<Impl>()) {}

PlayerHistory::~PlayerHistory()
{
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

void PlayerHistory::setRecording(bool on)
{
    d->recording = on;
}

bool PlayerHistory::recording() const
{
    return d->recording;
}

HistoryOpenResult PlayerHistory::open(const QString& path, bool moveAsideBroken)
{
    close();
    d->path = path;
    HistoryOpenResult result;
    bool broken = false;
    QString error = d->tryOpen(&broken);
    if (error.isEmpty()) {
        result.status = HistoryOpenResult::Status::Opened;
        return result;
    }
    d->drop();
    if (!broken || !moveAsideBroken) {
        result.error = error;
        d->error = error;
        return result;
    }
    // Moved aside, never deleted: what it holds may still be read by hand.
    const QString aside = AsideName(path);
    if (aside.isEmpty() || !QFile::rename(path, aside)) {
        result.error = QStringLiteral("%1; it could not be moved aside").arg(error);
        d->error = result.error;
        return result;
    }
    result.movedTo = aside;
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFileInfo::exists(file))
            QFile::rename(file, aside + QLatin1String(suffix));
    }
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

bool PlayerHistory::recordPoll(const PollRecord& poll)
{
    if (!isOpen() || !d->recording)
        return true;
    QSqlDatabase database = d->db();
    if (!database.transaction()) {
        d->error = database.lastError().text();
        return false;
    }
    const qint64 now = poll.time.toMSecsSinceEpoch();
    const qint64 gap = 2 * qint64(poll.periodMs);
    const auto rollback = [&] {
        database.rollback();
        d->forgetCaches();
        return false;
    };
    const qint64 server = d->serverId(poll.server);
    if (server == 0)
        return rollback();

    if (!d->touch) {
        d->touch = std::make_unique<QSqlQuery>(database);
        d->touch->prepare(QStringLiteral("UPDATE sightings SET last_seen = ? WHERE id = ?"));
        d->extend = std::make_unique<QSqlQuery>(database);
        d->extend->prepare(QStringLiteral("UPDATE sightings SET last_seen = ?, slot = ?, "
                                          "address = ? WHERE id = ?"));
        d->start = std::make_unique<QSqlQuery>(database);
        d->start->prepare(QStringLiteral("INSERT INTO sightings (player_id, first_seen, "
                                         "last_seen, slot, address) VALUES (?, ?, ?, ?, ?)"));
    }
    QSqlQuery& touch = *d->touch;
    QSqlQuery& extend = *d->extend;
    QSqlQuery& start = *d->start;
    QSet<QByteArray> done;
    for (const SeenPlayer& player : poll.players) {
        // Two players with one name are one sighting of that name.
        if (player.name.isEmpty() || done.contains(player.name))
            continue;
        done.insert(player.name);
        const QPair<qint64, QByteArray> key{server, player.name};
        auto it = d->open.find(key);
        if (it == d->open.end()) {
            OpenSighting loaded;
            if (!d->loadOpenSighting(server, player, &loaded))
                return rollback();
            it = d->open.insert(key, loaded);
        }
        OpenSighting& state = *it;
        const QVariant slot =
            player.slot >= 0 ? QVariant(player.slot) : QVariant(QMetaType(QMetaType::Int));
        const bool sameAddress =
            player.address.isEmpty() || state.address.isEmpty() || state.address == player.address;
        if (state.sightingId != 0 && now >= state.lastSeen && now - state.lastSeen <= gap &&
            sameAddress) {
            // Most polls only move the time on: one column, one index.
            const bool news = (player.slot >= 0 && player.slot != state.slot) ||
                              (!player.address.isEmpty() && state.address.isEmpty());
            if (news) {
                extend.addBindValue(now);
                extend.addBindValue(player.slot >= 0  ? slot
                                    : state.slot >= 0 ? QVariant(state.slot)
                                                      : QVariant(QMetaType(QMetaType::Int)));
                extend.addBindValue(
                    OrNull(player.address.isEmpty() ? state.address : player.address));
                extend.addBindValue(state.sightingId);
                if (!d->exec(extend))
                    return rollback();
            } else {
                touch.addBindValue(now);
                touch.addBindValue(state.sightingId);
                if (!d->exec(touch))
                    return rollback();
            }
        } else {
            start.addBindValue(state.playerId);
            start.addBindValue(now);
            start.addBindValue(now);
            start.addBindValue(slot);
            start.addBindValue(OrNull(player.address));
            if (!d->exec(start))
                return rollback();
            state.sightingId = start.lastInsertId().toLongLong();
            state.address.clear();
            state.slot = -1;
            state.firstSeen = now;
        }
        state.lastSeen = now;
        if (d->longest >= 0)
            d->longest = std::max(d->longest, now - state.firstSeen);
        if (!player.address.isEmpty())
            state.address = player.address;
        if (player.slot >= 0)
            state.slot = player.slot;
    }
    if (!database.commit()) {
        d->error = database.lastError().text();
        return rollback();
    }
    return true;
}

namespace {

// Whether the names that `names` (a query of name ids, one value) picks
// are so many that walking all sightings from the newest finds `limit` of
// theirs sooner than sorting all of theirs: with m of N names and S
// sightings, about limit * N / m rows against m * S / N.
bool IsBroadName(const QSqlDatabase& db, const QString& names, const QVariant& value, int limit)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT (SELECT max(id) FROM names), "
                               "(SELECT max(id) FROM sightings)")) ||
        !q.next())
        return false;
    const double total = q.value(0).toDouble();
    const double sightings = q.value(1).toDouble();
    if (total <= 0 || sightings <= 0)
        return false;
    const double threshold = total * std::sqrt(double(limit) / sightings);
    q.prepare(
        QStringLiteral("SELECT count(*) FROM (%1 LIMIT %2)").arg(names).arg(qint64(threshold) + 1));
    q.addBindValue(value);
    return q.exec() && q.next() && q.value(0).toDouble() > threshold;
}

} // namespace

QList<Sighting> PlayerHistory::search(const HistoryQuery& query) const
{
    QList<Sighting> out;
    if (!isOpen())
        return out;
    QStringList where;
    QVariantList values;
    const QString part = FoldedName(WithoutColourCodes(query.namePart).trimmed());
    bool broadName = false;
    if (!part.isEmpty()) {
        // Parts of three characters or more through the trigram index; a
        // shorter one has no trigram and is looked for in every name.
        const QString names =
            part.size() >= 3
                ? QStringLiteral("SELECT rowid FROM name_index WHERE name_index MATCH ?")
                : QStringLiteral("SELECT id FROM names WHERE instr(folded, ?) > 0");
        const QVariant value = part.size() >= 3 ? QVariant(FtsPhrase(part)) : QVariant(part);
        where << QStringLiteral("p.name_id IN (%1)").arg(names);
        values << value;
        broadName = IsBroadName(d->db(), names, value, std::max(1, query.limit));
    }
    if (query.address) {
        const QByteArray prefix = query.address->textPrefix();
        if (query.address->bits == 32) {
            where << QStringLiteral("s.address = ?");
            values << QString::fromLatin1(prefix);
        } else if (!prefix.isEmpty()) {
            // Every address that starts with "203.0.113.": up to the next
            // character after the dot.
            QByteArray end = prefix;
            end.back() = char(end.back() + 1);
            where << QStringLiteral("s.address >= ? AND s.address < ?");
            values << QString::fromLatin1(prefix) << QString::fromLatin1(end);
        }
    }
    if (query.server) {
        where << QStringLiteral("sv.address = ? AND sv.port = ?");
        values << QString::fromLatin1(query.server->address) << query.server->port;
    }
    if (query.from.isValid()) {
        where << QStringLiteral("s.last_seen >= ?");
        values << Millis(query.from);
    }
    if (query.to.isValid()) {
        // No sighting that began by `to` ends later than the longest one
        // lasted: a bound the index by last seen can walk from.
        where << QStringLiteral("s.first_seen <= ? AND s.last_seen <= ?");
        values << Millis(query.to) << query.to.toMSecsSinceEpoch() + d->longestSighting();
    }
    // A name part that many players share, or only a server or dates, is
    // answered by walking the sightings from the newest (or from the end of
    // the dates) until the limit is reached; a rarer name or an address by
    // their own sightings, sorted.
    const bool walk = broadName || (part.isEmpty() && !query.address);
    QString sql =
        QStringLiteral(
            "SELECT p.name, p.clean, sv.address, sv.port, s.address, s.slot, s.first_seen, "
            "s.last_seen, (SELECT sum(t.last_seen - t.first_seen) FROM sightings t WHERE "
            "t.player_id = p.id) FROM sightings s %1 players p ON p.id = s.player_id JOIN servers "
            "sv ON sv.id = p.server_id")
            .arg(walk ? QStringLiteral("INDEXED BY sightings_last_seen CROSS JOIN")
                      : QStringLiteral("JOIN"));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY s.last_seen DESC, s.id DESC LIMIT ?");
    values << std::max(1, query.limit);

    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!d->exec(q))
        return out;
    while (q.next()) {
        Sighting s;
        s.name = q.value(0).toByteArray();
        s.cleanName = q.value(1).toString();
        s.server = {q.value(2).toString().toLatin1(), quint16(q.value(3).toUInt())};
        s.address = q.value(4).toString().toLatin1();
        s.slot = q.value(5).isNull() ? -1 : q.value(5).toInt();
        s.firstSeen = FromMillis(q.value(6));
        s.lastSeen = FromMillis(q.value(7));
        s.totalMs = q.value(8).toLongLong();
        out.append(s);
    }
    return out;
}

AlsoSeenAs PlayerHistory::alsoSeenAs(const Sighting& sighting) const
{
    AlsoSeenAs out;
    if (!isOpen())
        return out;
    const QString folded = FoldedName(sighting.cleanName);
    QSqlQuery q(d->db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT DISTINCT s.address FROM names n JOIN players p ON "
                             "p.name_id = n.id JOIN sightings s ON s.player_id = p.id WHERE "
                             "n.folded = ? AND s.address IS NOT NULL ORDER BY s.address"));
    q.addBindValue(folded);
    if (!d->exec(q))
        return out;
    QStringList addresses;
    while (q.next())
        addresses << q.value(0).toString();
    if (!sighting.address.isEmpty() && !addresses.contains(QString::fromLatin1(sighting.address)))
        addresses << QString::fromLatin1(sighting.address);
    for (const QString& address : std::as_const(addresses))
        if (address != QString::fromLatin1(sighting.address))
            out.addresses << address.toLatin1();
    if (addresses.isEmpty())
        return out;
    QStringList marks;
    for (qsizetype i = 0; i < addresses.size(); ++i)
        marks << QStringLiteral("?");
    q.prepare(QStringLiteral("SELECT DISTINCT p.clean FROM sightings s JOIN players p ON p.id = "
                             "s.player_id JOIN names n ON n.id = p.name_id WHERE s.address IN "
                             "(%1) AND n.folded <> ? ORDER BY p.clean")
                  .arg(marks.join(u',')));
    for (const QString& address : std::as_const(addresses))
        q.addBindValue(address);
    q.addBindValue(folded);
    if (!d->exec(q))
        return out;
    while (q.next())
        out.names << q.value(0).toString();
    return out;
}

namespace {

// Runs a delete of sightings and then of what no sighting needs any more,
// in one transaction; the sightings deleted, or -1.
int DeleteSightings(QSqlDatabase database, const QString& sql, const QVariantList& values,
                    QString* error)
{
    if (!database.transaction()) {
        *error = database.lastError().text();
        return -1;
    }
    QSqlQuery q(database);
    q.prepare(sql);
    for (const QVariant& value : values)
        q.addBindValue(value);
    if (!q.exec()) {
        *error = q.lastError().text();
        database.rollback();
        return -1;
    }
    const int deleted = q.numRowsAffected();
    q.finish();
    QSqlQuery orphans(database);
    if (!orphans.exec(QStringLiteral("DELETE FROM players WHERE NOT EXISTS "
                                     "(SELECT 1 FROM sightings WHERE player_id = players.id)")) ||
        !orphans.exec(QStringLiteral("DELETE FROM names WHERE NOT EXISTS "
                                     "(SELECT 1 FROM players WHERE name_id = names.id)")) ||
        !orphans.exec(QStringLiteral("DELETE FROM servers WHERE NOT EXISTS "
                                     "(SELECT 1 FROM players WHERE server_id = servers.id)"))) {
        *error = orphans.lastError().text();
        database.rollback();
        return -1;
    }
    if (!database.commit()) {
        *error = database.lastError().text();
        database.rollback();
        return -1;
    }
    return deleted;
}

} // namespace

int PlayerHistory::purge(const QDateTime& now, int retentionDays)
{
    if (!isOpen())
        return 0;
    d->forgetCaches();
    const qint64 limit = now.toMSecsSinceEpoch() - qint64(std::max(0, retentionDays)) * 86400000;
    return std::max(0, DeleteSightings(d->db(),
                                       QStringLiteral("DELETE FROM sightings WHERE last_seen < ?"),
                                       {QVariant(limit)}, &d->error));
}

int PlayerHistory::forgetName(const QString& name)
{
    if (!isOpen())
        return 0;
    d->forgetCaches();
    const QString folded = FoldedName(CleanName(name.toLatin1()).trimmed());
    return std::max(
        0,
        DeleteSightings(
            d->db(),
            QStringLiteral(
                "DELETE FROM sightings WHERE player_id IN "
                "(SELECT p.id FROM players p JOIN names n ON n.id = p.name_id WHERE n.folded = ?)"),
            {QVariant(folded)}, &d->error));
}

int PlayerHistory::forgetAddress(const QByteArray& address)
{
    if (!isOpen())
        return 0;
    d->forgetCaches();
    return std::max(
        0, DeleteSightings(d->db(), QStringLiteral("DELETE FROM sightings WHERE address = ?"),
                           {QVariant(QString::fromLatin1(PlainAddressText(address)))}, &d->error));
}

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
    return isOpen() && InsertWatch(d->db(), entry, &d->error) == 1;
}

bool PlayerHistory::removeWatch(qint64 id)
{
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
