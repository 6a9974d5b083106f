// SPDX-License-Identifier: GPL-3.0-or-later
// A program killed while it records loses at most the poll it was
// recording: a helper records polls until it is killed with SIGKILL at a
// random moment; the database must then pass its integrity check and hold
// every poll the helper reported done.
#include "HistoryTestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

using namespace ot::history;

namespace {

TEST(KillDuringRecordTest, LosesAtMostTheLastPollAndPassesTheIntegrityCheck)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("players.sqlite"));
    QRandomGenerator random(20261215);
    int lastDone = 0;
    for (int round = 0; round < 12; ++round) {
        QProcess helper;
        helper.start(QStringLiteral(OT_RECORD_LOOP_HELPER), {path});
        ASSERT_TRUE(helper.waitForStarted(10000));
        ASSERT_TRUE(helper.waitForReadyRead(20000)) << "the helper never recorded";
        QThread::usleep(random.bounded(0, 60000));
        helper.kill(); // SIGKILL: no handler, no flush
        ASSERT_TRUE(helper.waitForFinished(10000));
        ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit);
        const QList<QByteArray> lines = helper.readAllStandardOutput().trimmed().split('\n');
        lastDone = lines.last().trimmed().toInt();
        ASSERT_GT(lastDone, 0);

        ASSERT_EQ(ot::test::RawValue(path, QStringLiteral("PRAGMA integrity_check")),
                  QVariant(QStringLiteral("ok")))
            << "round " << round;
        PlayerHistory history;
        const HistoryOpenResult opened = history.open(path);
        ASSERT_EQ(opened.status, HistoryOpenResult::Status::Opened) << opened.error.toStdString();
        HistoryQuery newest;
        newest.limit = 1;
        const QList<Sighting> found = history.search(newest);
        ASSERT_EQ(found.size(), 1);
        // Every poll reported done is there (one more may be, if the kill
        // came between its commit and its report).
        const qint64 lastSeen = ot::test::At(0).secsTo(found[0].lastSeen);
        EXPECT_GE(lastSeen, lastDone) << "round " << round;
        EXPECT_LE(lastSeen, lastDone + 1) << "round " << round;
    }
}

} // namespace
