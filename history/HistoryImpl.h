// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PlayerHistory.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

#include <memory>

// What the parts of PlayerHistory share: its connection, the state the
// recording keeps between polls, and the time columns (milliseconds since
// the epoch, UTC).
namespace ot::history {

inline QVariant Millis(const QDateTime& time)
{
    return QVariant(time.toMSecsSinceEpoch());
}

// A text column's value: an empty text, never NULL (a null QString binds as NULL).
inline QVariant TextValue(const QString& text)
{
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

inline QVariant BlobValue(const QByteArray& bytes)
{
    return QVariant(bytes.isNull() ? QByteArray("") : bytes);
}

inline QDateTime FromMillis(const QVariant& value)
{
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), QTimeZone::utc());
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

struct PlayerHistory::Impl
{
    QString connection;
    QString path;
    QString error;
    bool recording = true;
    int busyTimeoutMs = 2000;
    bool checkFirst = true;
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
    // One poll's writes inside the transaction the caller holds.
    bool writePoll(const PollRecord& poll);
    bool loadOpenSighting(qint64 serverId, const SeenPlayer& player, OpenSighting* out);
};

} // namespace ot::history
