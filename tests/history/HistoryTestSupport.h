// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/PlayerHistory.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>

namespace ot::test {

// Builds the fixed times, servers, players and polls that the history tests record, and opens side
// connections to the same database file, either to read one value back or to hold its write lock.
// The builders nest: a poll wraps a server key and a list of seen players with a time and a
// period. The side connections are registered with Qt under fixed names, so one of a kind must be
// removed before the next is opened.
inline QDateTime At(int minutes, int seconds = 0)
{
    return QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc())
        .addSecs(qint64(minutes) * 60 + seconds);
}

inline history::ServerKey Server(quint16 port = 27960)
{
    return {"127.0.0.1", port};
}

inline history::SeenPlayer Seen(const QByteArray& name, const QByteArray& address = {},
                                int slot = -1)
{
    return {name, slot, address};
}

inline history::PollRecord Poll(const QDateTime& time, QList<history::SeenPlayer> players,
                                history::ServerKey server = Server(), int periodMs = 60000)
{
    return {std::move(server), time, periodMs, std::move(players)};
}

// The first value `sql` gives on a connection of its own to the database
// file, as any other reader would see it; the error text when it fails.
inline QVariant RawValue(const QString& path, const QString& sql)
{
    const QString name = QStringLiteral("raw-test-connection");
    QVariant value;
    {
        // Lives in this inner block because Qt wants no connection object or query left when the
        // name is removed below.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            value = q.exec(sql) ? (q.next() ? q.value(0) : QVariant()) : q.lastError().text();
            q.finish();
            db.close();
        } else {
            value = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// Another program's connection holding a write transaction on the
// database file until released (or destroyed).
class WriteLock
{
public:
    explicit WriteLock(const QString& path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        // BEGIN IMMEDIATE takes the write lock at once, not at the first change. The inserted row
        // goes away with the rollback in release().
        m_ok = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE")) &&
               QSqlQuery(db).exec(QStringLiteral("INSERT INTO watchlist (kind, pattern, added) "
                                                 "VALUES ('name', 'lock', 0)"));
    }
    ~WriteLock() { release(); }
    bool ok() const { return m_ok; }
    void release()
    {
        // Makes a second call harmless, such as the destructor's after an explicit release.
        if (!QSqlDatabase::contains(kName))
            return;
        {
            QSqlDatabase db = QSqlDatabase::database(kName);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kName);
    }

private:
    static inline const QString kName = QStringLiteral("other-program");
    bool m_ok = false;
};

} // namespace ot::test
