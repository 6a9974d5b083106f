// SPDX-License-Identifier: GPL-3.0-or-later
// The recorder on its own thread: polls gathered into one transaction, kept
// while another program holds the database, said once, written when it
// frees. Real database files, a second connection as the other program.
#include "HistoryTestSupport.h"

#include "history/HistoryRecorder.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ot;
using namespace ot::history;
using ot::test::Poll;
using ot::test::RawValue;
using ot::test::Seen;
using ot::test::Server;
using ot::test::WriteLock;

namespace {

class HistoryRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QString::fromLatin1(kHistoryFileName));
        QSignalSpy opened(&recorder, &HistoryRecorder::opened);
        recorder.open(path, 0, true);
        ASSERT_EQ(opened.size(), 1);
        ASSERT_TRUE(recorder.isOpen());
    }

    // The sightings on `server`, as another reader sees the file.
    int sightings(quint16 port) const
    {
        return RawValue(path, QStringLiteral("SELECT count(*) FROM sightings s JOIN players p ON "
                                             "p.id = s.player_id JOIN servers v ON v.id = "
                                             "p.server_id WHERE v.port = %1")
                                  .arg(port))
            .toInt();
    }

    QTemporaryDir folder;
    QString path;
    HistoryRecorder recorder;
};

TEST_F(HistoryRecorderTest, ThePollsOfOnePeriodGoInOneTransaction)
{
    recorder.setBatchInterval(300);
    QSignalSpy written(&recorder, &HistoryRecorder::written);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (quint16 port = 1; port <= 5; ++port)
        recorder.record(Poll(now, {Seen("^1Red^7Fox"), Seen("Other")}, Server(port), 2500));
    // Nothing is written before the period ends.
    EXPECT_EQ(sightings(1), 0);
    EXPECT_EQ(recorder.pendingPolls(), 5);
    ASSERT_TRUE(written.wait(5000));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.first().first().toInt(), 5);
    EXPECT_EQ(recorder.pendingPolls(), 0);
    for (quint16 port = 1; port <= 5; ++port)
        EXPECT_EQ(sightings(port), 2) << port;

    // A search answers by signal and finds the players as sent.
    QSignalSpy searched(&recorder, &HistoryRecorder::searched);
    const quint64 number = recorder.search(QueryFromText(QStringLiteral("redfox")));
    ASSERT_TRUE(searched.wait(5000));
    EXPECT_EQ(searched.first().at(0).toULongLong(), number);
    const auto found = searched.first().at(1).value<QList<Sighting>>();
    ASSERT_EQ(found.size(), 5);
    EXPECT_EQ(found.first().name, "^1Red^7Fox");

    // Closing writes what is still kept.
    recorder.record(Poll(now.addSecs(1), {Seen("Late")}, Server(9), 2500));
    recorder.close();
    EXPECT_EQ(sightings(9), 1);
}

// Another program holds a write transaction: the polls are kept, the
// failure is said once however often the write is tried, and everything
// kept is written when the database frees. Beyond the bound the oldest
// polls go first, and that is said at once.
TEST_F(HistoryRecorderTest, ABusyDatabaseKeepsThePollsSaysItOnceAndWritesWhenFree)
{
    recorder.setBatchInterval(50);
    recorder.setLastingFailureMs(1);
    QSignalSpy failing(&recorder, &HistoryRecorder::failing);
    QSignalSpy recovered(&recorder, &HistoryRecorder::recovered);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        WriteLock lock(path);
        ASSERT_TRUE(lock.ok());
        for (int i = 0; i < 3; ++i)
            recorder.record(Poll(now.addSecs(i), {Seen("Kept")}, Server(1), 2500));
        ASSERT_TRUE(failing.wait(10000));
        // Tried again meanwhile (every second), said no more.
        test::RunFor(2500);
        EXPECT_EQ(failing.size(), 1);
        EXPECT_EQ(recorder.pendingPolls(), 3);
        EXPECT_EQ(sightings(1), 0);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return recovered.size() == 1; }, 10000));
    EXPECT_EQ(recorder.pendingPolls(), 0);
    EXPECT_EQ(RawValue(path, QStringLiteral("SELECT max(last_seen) FROM sightings")).toLongLong(),
              now.addSecs(2).toMSecsSinceEpoch());

    recorder.setMaxPendingPolls(2);
    {
        WriteLock lock(path);
        ASSERT_TRUE(lock.ok());
        for (quint16 port = 11; port <= 14; ++port)
            recorder.record(Poll(now, {Seen("Many")}, Server(port), 2500));
        EXPECT_EQ(failing.size(), 2);
        EXPECT_EQ(recorder.pendingPolls(), 2);
    }
    ASSERT_TRUE(test::WaitUntil([&] { return recovered.size() == 2; }, 10000));
    EXPECT_EQ(sightings(11) + sightings(12), 0);
    EXPECT_EQ(sightings(13) + sightings(14), 2);
}

// Polls of `players` new names each, as a server whose names all change.
QList<PollRecord> Churn(const QDateTime& from, int polls, int players, int tag)
{
    QList<PollRecord> out;
    for (int i = 0; i < polls; ++i) {
        QList<SeenPlayer> seen;
        for (int p = 0; p < players; ++p)
            seen.append(Seen(QByteArray("Churner-") + QByteArray::number(tag) + '-' +
                                 QByteArray::number(i) + '-' + QByteArray::number(p),
                             "192.0.2." + QByteArray::number(p + 1)));
        out.append(Poll(from.addMSecs(qint64(i) * 2500), seen, Server(1), 2500));
    }
    return out;
}

// A full disk (the file held at its size by SQLite's page limit) is said
// at once, with its cause, not after a wait meant for another program's
// lock; the polls are kept and written once there is room.
TEST_F(HistoryRecorderTest, AFullDatabaseIsSaidAtOnceWithItsCauseAndThePollsKept)
{
    recorder.setBatchInterval(20);
    recorder.setLastingFailureMs(600000);
    QSignalSpy failing(&recorder, &HistoryRecorder::failing);
    QSignalSpy recovered(&recorder, &HistoryRecorder::recovered);
    const int pages = RawValue(path, QStringLiteral("PRAGMA page_count")).toInt();
    recorder.setPageLimit(pages);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const PollRecord& poll : Churn(now, 20, 64, 1))
        recorder.record(poll);
    ASSERT_TRUE(failing.wait(5000));
    const QString error = failing.first().first().toString();
    EXPECT_EQ(HistoryErrorCause(error), QStringLiteral("the disk is full")) << error.toStdString();
    EXPECT_EQ(recorder.pendingPolls(), 20);
    test::RunFor(1500);
    EXPECT_EQ(failing.size(), 1) << "said once";

    recorder.setPageLimit(0);
    ASSERT_TRUE(test::WaitUntil([&] { return recovered.size() == 1; }, 10000));
    EXPECT_EQ(recorder.pendingPolls(), 0);
    EXPECT_EQ(sightings(1), 20 * 64);
}

// Past its size bound the oldest sightings go, after the write, until it
// holds nine tenths of the bound; said by trimmed().
TEST_F(HistoryRecorderTest, PastItsSizeBoundTheOldestSightingsGoFirst)
{
    recorder.setBatchInterval(20);
    QSignalSpy written(&recorder, &HistoryRecorder::written);
    QSignalSpy trimmed(&recorder, &HistoryRecorder::trimmed);
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    for (const PollRecord& poll : Churn(start, 40, 64, 2))
        recorder.record(poll);
    recorder.flush();
    ASSERT_TRUE(test::WaitUntil([&] { return recorder.pendingPolls() == 0; }, 10000));
    ASSERT_TRUE(test::WaitUntil([&] { return !written.isEmpty(); }, 10000));
    const qint64 pageSize = RawValue(path, QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 used = RawValue(path, QStringLiteral("PRAGMA page_count")).toLongLong() * pageSize;
    EXPECT_TRUE(trimmed.isEmpty());

    const qint64 bound = used / 2;
    recorder.setMaxBytes(bound);
    for (const PollRecord& poll : Churn(start.addSecs(3600), 4, 64, 3))
        recorder.record(poll);
    ASSERT_TRUE(trimmed.wait(10000));
    const int gone = trimmed.first().first().toInt();
    EXPECT_GT(gone, 0);
    const qint64 after = (RawValue(path, QStringLiteral("PRAGMA page_count")).toLongLong() -
                          RawValue(path, QStringLiteral("PRAGMA freelist_count")).toLongLong()) *
                         pageSize;
    EXPECT_LE(after, bound / 10 * 9);
    // The newest poll is whole; every sighting left is newer than any gone.
    EXPECT_EQ(RawValue(path, QStringLiteral("SELECT count(*) FROM sightings WHERE first_seen >= %1")
                                 .arg(start.addSecs(3600).toMSecsSinceEpoch()))
                  .toInt(),
              4 * 64);
    EXPECT_EQ(sightings(1), 44 * 64 - gone);
    const qint64 oldestLeft =
        RawValue(path, QStringLiteral("SELECT min(last_seen) FROM sightings")).toLongLong();
    EXPECT_GE(oldestLeft, start.addMSecs(qint64(gone / 64 - 1) * 2500).toMSecsSinceEpoch());
    // Nothing left behind that only the deleted sightings needed.
    EXPECT_EQ(RawValue(path, QStringLiteral("SELECT count(*) FROM players")).toInt(), sightings(1));
}

} // namespace
