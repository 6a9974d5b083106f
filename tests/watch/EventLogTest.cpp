// SPDX-License-Identifier: GPL-3.0-or-later
// The events file: its lines, real files in a temporary folder.
#include "watch/EventLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

namespace ot::watch {
namespace {

// An event made to be hard to write as JSON: Latin-1 bytes, quotes, a control character and a time
// outside UTC. In these literals a \x escape takes in all the hex digits that follow it, so the
// character after \xe9 must not be one.
WatchEvent Renamed()
{
    WatchEvent e;
    e.kind = WatchEventKind::PlayerRenamed;
    // The zone is 3600 seconds ahead of UTC, so 13:40:00.005 here must come out as 12:40:00.005Z.
    e.time = QDateTime(QDate(2027, 1, 3), QTime(13, 40, 0, 5), QTimeZone(3600));
    e.server = {"Caf\xe9 \"one\"", "203.0.113.5:27960"};
    e.player = history::SeenPlayer{"^1N\xe9w\x01", 3, "10.0.0.1"};
    e.previousName = "^2Old";
    return e;
}

TEST(EventJsonTest, OneCompactLineWithTheSchemaFields)
{
    const QByteArray line = EventJson(Renamed());
    // The whole line is compared, so the order of the keys counts, and it is alphabetical. The
    // name keeps its colour code while "shown" drops it, the byte \xe9 becomes a UTF-8 é, and \x01
    // is escaped in both.
    EXPECT_EQ(line, QByteArray(R"({"event":"player_renamed",)"
                               R"("player":{"address":"10.0.0.1","name":"^1Néw\u0001",)"
                               R"("shown":"Néw\u0001","slot":3},)"
                               R"("previous_name":{"name":"^2Old","shown":"Old"},)"
                               R"("server":{"address":"203.0.113.5:27960","name":"Café \"one\""},)"
                               R"("time":"2027-01-03T12:40:00.005Z","version":1})"));

    // A map change and a watch hit carry their own fields, a player with
    // no slot list neither slot nor address.
    WatchEvent map;
    map.kind = WatchEventKind::MapChanged;
    map.time = QDateTime::currentDateTimeUtc();
    map.map = "ut4_casa";
    map.previousMap = "ut4_abbey";
    QJsonObject o = QJsonDocument::fromJson(EventJson(map)).object();
    EXPECT_EQ(o[QStringLiteral("map")], QStringLiteral("ut4_casa"));
    EXPECT_EQ(o[QStringLiteral("previous_map")], QStringLiteral("ut4_abbey"));
    // The field is left out altogether, not written as null.
    EXPECT_FALSE(o.contains(QStringLiteral("player")));

    WatchEvent hit;
    hit.kind = WatchEventKind::WatchHit;
    hit.time = map.time;
    // Slot -1 and an empty address are how a player looks when there was no slot list.
    hit.player = history::SeenPlayer{"Bob", -1, {}};
    // The kind is left at its default, which the last check expects to be written as "name".
    hit.watch = history::WatchEntry{};
    hit.watch->pattern = QStringLiteral("bob");
    hit.watch->note = QStringLiteral("griefer");
    o = QJsonDocument::fromJson(EventJson(hit)).object();
    // The full set of keys is compared, so a slot of -1 written out would fail here.
    EXPECT_EQ(o[QStringLiteral("player")].toObject().keys(),
              (QStringList{QStringLiteral("name"), QStringLiteral("shown")}));
    EXPECT_EQ(o[QStringLiteral("watch")].toObject()[QStringLiteral("note")],
              QStringLiteral("griefer"));
    EXPECT_EQ(o[QStringLiteral("watch")].toObject()[QStringLiteral("kind")],
              QStringLiteral("name"));
}

// Covers a file that exists, one that does not, and one that cannot be made.
TEST(EventLogTest, AppendsWholeLinesToAnOwnerOnlyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("events.jsonl"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("{\"earlier\":1}\n");
    // Opened up to group and others first, so the check further down shows that opening the log
    // narrows an existing file.
    old.setPermissions(old.permissions() | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    old.close();

    QString error;
    {
        // The log is still open when the file is read below, so the lines cannot have come from
        // closing it.
        EventLog log;
        ASSERT_TRUE(log.open(path, &error)) << error.toStdString();
        EXPECT_TRUE(log.write(Renamed()));
        EXPECT_TRUE(log.write(Renamed()));
        // Written through at once: a reader sees both lines while it runs.
        QFile reader(path);
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        // The earlier line is still first: opening adds to the file and does not empty it.
        EXPECT_EQ(reader.readAll(),
                  "{\"earlier\":1}\n" + EventJson(Renamed()) + '\n' + EventJson(Renamed()) + '\n');
    }
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFileInfo(path).permissions() & others);

    const QString fresh = dir.filePath(QStringLiteral("new.jsonl"));
    EventLog log;
    ASSERT_TRUE(log.open(fresh, &error));
    // A file the log makes itself must be as closed to others as one it found.
    EXPECT_FALSE(QFileInfo(fresh).permissions() & others);

    EventLog nowhere;
    // Missing folders are not made; opening fails and the error names the path.
    EXPECT_FALSE(nowhere.open(dir.filePath(QStringLiteral("no/such/folder/e.jsonl")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no/such/folder"))) << error.toStdString();
    // Writing after a failed open reports false, so a caller can go on without a log.
    EXPECT_FALSE(nowhere.write(Renamed()));
}

} // namespace
} // namespace ot::watch
