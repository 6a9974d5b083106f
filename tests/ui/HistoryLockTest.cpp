// SPDX-License-Identifier: GPL-3.0-or-later
// Another program (an SQLite browser, a script) holds a write transaction
// on players.sqlite for ten seconds while the main window and the overview
// poll a server: the window thread goes on answering, and every poll
// answered meanwhile is in the history once the database frees.
#include "UiFixture.h"

#include "history/HistoryTestSupport.h"

#include "history/HistoryRecorder.h"
#include "ui/common/HistoryService.h"
#include "ui/overview/TOverviewForm.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace ot::test {
namespace {

class HistoryLockTest : public UiFixture
{
protected:
    void TearDown() override
    {
        m_windows.overviewForm.reset();
        UiFixture::TearDown();
    }
};

TEST_F(HistoryLockTest, AWriteLockHeldElsewhereNeitherStallsTheWindowsNorLosesAPoll)
{
    sim::SimServer& server = startServer();
    server.players = {{5, 40, "^1Red^7Fox"}, {2, 60, "Other"}};
    writeServers({{"Fox", "127.0.0.1", server.portText(), "m", "r"}});
    ui::HistoryService& service = ui::App().playerHistory();
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    // Every answered poll handed to the history (once, though both windows
    // show the server), and every one written.
    int handed = 0;
    int written = 0;
    QObject::connect(&service.recorder(), &history::HistoryRecorder::written,
                     [&](int polls) { written += polls; });
    QObject counting;
    QObject::connect(&ui::App().watched, &WatchedServers::pollAnswered, &counting,
                     [&] { ++handed; });
    createWindows();
    m_windows.createOverviewForm();
    ui::TOverviewForm* overview = m_windows.overviewForm.get();
    overview->setPollPeriodMs(1000);
    overview->showOverview();
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());
    InfoTimer(*m_main).setInterval(1000);
    ASSERT_TRUE(WaitUntil([&] { return Players(*m_main).gridRowCount() == 3; }));

    QSignalSpy failed(&service, &ui::HistoryService::recordingFailed);

    // The window thread's pulse: the longest gap between two ticks of a
    // 5 ms timer is how long the thread was held.
    QElapsedTimer pulse;
    qint64 longestGap = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, pulse.restart()); });

    {
        WriteLock lock(m_dir.path() + QStringLiteral("/players.sqlite"));
        ASSERT_TRUE(lock.ok());
        const int handedBefore = handed;
        const int mainPolls = overview->pollsDone();
        pulse.start();
        ticks.start();
        RunFor(10000);
        ticks.stop();
        // A poll a second for 10 s (one, whichever windows show the server),
        // less the odd one a loaded machine moves past the end.
        EXPECT_GE(handed - handedBefore, 8) << "polls answered while the lock was held";
        EXPECT_GT(overview->pollsDone(), mainPolls);
        // The history said once that it cannot write, in the main window.
        EXPECT_EQ(failed.size(), 1);
        EXPECT_TRUE(m_main->statusBar()->currentMessage().startsWith(
            QStringLiteral("The player history cannot be written")))
            << m_main->statusBar()->currentMessage().toStdString();
    }
    // The window thread was never held for the busy time-out: a lock used
    // to freeze it about 1.9 s at every poll.
    EXPECT_LT(longestGap, 300);
    std::printf("longest gap on the window thread while locked: %lld ms\n",
                static_cast<long long>(longestGap));

    // Once free, everything kept is written.
    overview->hide();
    InfoTimer(*m_main).stop();
    service.recorder().flush();
    ASSERT_TRUE(WaitUntil([&] { return service.recorder().pendingPolls() == 0; }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return written == handed; }, 15000)) << written << " of " << handed;

    // One sighting per player across the lock, to within a poll period of
    // its end: no stretch of polls went missing.
    history::HistoryQuery query = history::QueryFromText(QStringLiteral("redfox"));
    const QList<history::Sighting> fox = service.database().search(query);
    ASSERT_EQ(fox.size(), 1);
    EXPECT_GE(fox.first().seenMs(), 9000);
}

} // namespace
} // namespace ot::test
