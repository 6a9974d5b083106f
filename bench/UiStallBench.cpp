// SPDX-License-Identifier: GPL-3.0-or-later
// The window thread's longest stall, measured by a 1 ms timer probe, while
// the main window waits on a silent server: a command waiting out its read
// time-out, and polls (with their pings) that get no status answer; first,
// as a baseline, while nothing is waited for. The smoke run (OT_BENCH_SMOKE=1) waits out one
// command and one poll. Last, the servers overview of the window set, its
// polls recorded in the player history as the program's are, polling 500
// servers that five simulated-server processes run (100 each): its first
// poll and the later ones apart.
#include "BenchLimit.h"
#include "BenchWindows.h"
#include "SimServer.h"
#include "history/HistoryRecorder.h"
#include "storage/ProgramFolder.h"
#include "ui/common/AppContext.h"
#include "ui/main/TMainForm.h"
#include "ui/overview/TOverviewForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Records the longest gap between ticks of a 1 ms timer.
class StallProbe final : public QObject
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
            ++m_ticks;
        });
    }
    void start()
    {
        m_longest = 0;
        m_ticks = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longestMs() const { return m_longest / 1e6; }
    long ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    long m_ticks = 0;
};

// Starts `ot-simserver --count 100` and reads the ports it listens on.
QByteArrayList StartHundredServers(QProcess& process)
{
    process.start(QStringLiteral(OT_SIMSERVER_PATH),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--count"),
                   QStringLiteral("100"), QStringLiteral("--players"), QStringLiteral("12")});
    QByteArrayList ports;
    QElapsedTimer waited;
    waited.start();
    QByteArray output;
    while (ports.size() < 100 && waited.elapsed() < 10000 && process.waitForReadyRead(2000)) {
        output += process.readAllStandardOutput();
        ports.clear();
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("listening on ") && line.contains(':'))
                ports.append(line.mid(line.lastIndexOf(':') + 1).trimmed());
    }
    return ports;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The smoke run: one command and one poll instead of three and four.
    const bool smoke = ot::bench::SmokeRun();
    const int commands = smoke ? 1 : 3;
    const int pollMs = smoke ? 2800 : 10500;
    const ot::bench::TimeLimit limit("ot_bench_uistall", 120);

    ot::sim::SimServer server;
    server.start();
    server.silent = true;
    ot::bench::BenchWindows windows("Silent", server.portText(), 1500);
    // The baseline: the same probe while the program waits for nothing. On a
    // busy machine the scheduler alone makes stalls of this size.
    StallProbe probe;
    probe.start();
    if (!windows.run(pollMs))
        return 2;
    probe.stop();
    const double idleMs = probe.longestMs();
    const long idleTicks = probe.ticks();
    if (!windows.connectInRcon() || !windows.run(2000)) // the first status query times out
        return 2;

    std::printf(
        "Window-thread stall while waiting on a silent server (1 ms probe, budget 20 ms)\n");
    std::printf("  baseline, nothing to wait for, %.1f s: longest stall %.2f ms over %ld ticks\n",
                pollMs / 1000.0, idleMs, idleTicks);
    for (int i = 0; i < commands; ++i) {
        probe.start();
        if (!windows.click("StatusBtn") || !windows.run(1800))
            return 2;
        probe.stop();
        std::printf("  command waiting 1500 ms: longest stall %.2f ms over %ld ticks\n",
                    probe.longestMs(), probe.ticks());
    }
    windows.main().findChild<ot::ui::ConnectionPart*>()->infoTimer().start();
    probe.start();
    if (!windows.run(pollMs)) // each poll a ping and a status query with no answer
        return 2;
    probe.stop();
    std::printf("  polling a silent server for %.1f s (%d polls and pings): longest stall %.2f ms "
                "over %ld ticks\n",
                pollMs / 1000.0, pollMs / 2500, probe.longestMs(), probe.ticks());
    windows.main().findChild<ot::ui::ConnectionPart*>()->infoTimer().stop();

    // The overview over 500 answering servers, polled every 5 s, with the
    // player history recording every answer.
    constexpr int kFarms = 5;
    std::vector<std::unique_ptr<QProcess>> farms;
    QByteArray rows;
    for (int i = 0; i < kFarms; ++i) {
        farms.push_back(std::make_unique<QProcess>());
        const QByteArrayList ports = StartHundredServers(*farms.back());
        for (const QByteArray& port : ports)
            rows += "Farm " + port + ",127.0.0.1," + port + ",,\r\n";
    }
    QFile list(ot::DataFilePath(QLatin1String(ot::kServersFile)));
    if (!list.open(QIODevice::Append))
        return 2;
    list.write(rows);
    list.close();
    if (!ot::ui::App().servers.load(list.fileName()).ok())
        return 2;
    // A watchlist as an admin keeps one: a few names and addresses, matched
    // against every player of every answer on the window thread.
    ot::ui::HistoryService& history = ot::ui::App().playerHistory();
    for (const char* name : {"cheater", "spammer", "^1Griefer", "aimbot", "wallhack"})
        history.database().addWatch(
            ot::history::WatchEntry::forServerName(name, QStringLiteral("bench"), {}));
    for (const char* address : {"203.0.113.*", "198.51.100.0/24"})
        history.database().addWatch({0,
                                     ot::history::WatchEntry::Kind::Address,
                                     QString::fromLatin1(address),
                                     QStringLiteral("bench"),
                                     {}});
    history.reloadWatchlist();
    ot::history::HistoryRecorder& recorder = history.recorder();
    long written = 0;
    int transactions = 0;
    QObject::connect(&recorder, &ot::history::HistoryRecorder::written, [&](int polls) {
        written += polls;
        ++transactions;
    });
    ot::ui::TOverviewForm& overview = windows.overview();
    overview.setPollPeriodMs(5000);
    // The first poll: the rows made, every server asked, every answer
    // applied and handed to the history.
    probe.start();
    overview.showOverview();
    if (!windows.run(4000))
        return 2;
    probe.stop();
    const double firstMs = probe.longestMs();
    const long firstTicks = probe.ticks();
    const int firstPolls = overview.pollsDone();
    probe.start();
    if (!windows.run(pollMs))
        return 2;
    probe.stop();
    int answering = 0;
    for (const ot::ui::OverviewServer& s : overview.model().servers())
        answering += s.state == ot::ui::OverviewServer::State::Answering ? 1 : 0;
    const int servers = static_cast<int>(overview.model().servers().size());
    std::printf("  overview polling %d servers every 5 s, recorded in the player history with %d "
                "watchlist entries (%d answering):\n",
                servers, static_cast<int>(history.database().watchlist().size()), answering);
    std::printf("    first poll, 4 s from showing: longest stall %.2f ms over %ld ticks (%d rounds "
                "of polls)\n",
                firstMs, firstTicks, firstPolls);
    std::printf("    the next %.1f s: longest stall %.2f ms over %ld ticks (%d rounds of polls)\n",
                pollMs / 1000.0, probe.longestMs(), probe.ticks(),
                overview.pollsDone() - firstPolls);
    std::printf("    history: %ld polls written in %d transactions, %d waiting\n", written,
                transactions, recorder.pendingPolls());
    overview.hide();
    for (auto& farm : farms) {
        farm->terminate();
        farm->waitForFinished(3000);
    }
    return 0;
}
